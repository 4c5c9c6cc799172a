/*
 * Turns the program's arguments into an outcome, a display flag and a link, and words the text for
 * help, version or a refusal. arguments() must copy argv before removeOwnOptions() shortens it, or
 * parse() would not see --display. parse() leaves its reason in m_error, which errorText() wraps
 * for printing. The link check and the face list in the help both ask FaceRegistry, so both follow
 * its ids.
 */
#include "AppCommandLine.h"

#include "Model/FaceRegistry.h"
#include "Model/RariradErudDeepLink.h"

#include <QCoreApplication>
#include <QUrl>
#include <algorithm>
#include <cstring>

namespace horvex {

AppCommandLine::AppCommandLine()
    : m_displayOption(QStringLiteral("display"),
                      QStringLiteral("Show this computer as a passive display (a television or a spare screen): the "
                                     "presentation of the synced display configuration, full screen. With the "
                                     "program already running, its window shows it."))
{
    m_parser.setApplicationDescription(
        QStringLiteral("Rarirad Erud, a desktop clock. One window per user: a later start hands its link or "
                       "--display to the window that runs."));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOption(m_displayOption);
    m_parser.addPositionalArgument(QStringLiteral("link"),
                                   QStringLiteral("A link to open: rariraderud://face/<face-id>, for example "
                                                  "rariraderud://face/binary (optionally ?source=<where-from>)."),
                                   QStringLiteral("[link]"));
}

// Serves one call per object: m_link is not cleared, so a second link is refused even in a later
// call. QCommandLineParser::parse() only reports, where process() would print and exit, so help
// and version are looked for by hand. An unknown option wins over --help, --help over --version,
// and both over a bad link.
AppCommandLine::Outcome AppCommandLine::parse(const QStringList& arguments)
{
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return Outcome::error;
    }
    if (m_parser.isSet(QStringLiteral("help")))
        return Outcome::help;
    if (m_parser.isSet(QStringLiteral("version")))
        return Outcome::version;
    m_display = m_parser.isSet(m_displayOption);
    for (const QString& argument : m_parser.positionalArguments()) {
        // The interface tests' reset switch is a launch argument; the switches are read later.
        if (argument == QLatin1String("UITEST_RESET"))
            continue;
        if (!argument.startsWith(QLatin1String("rariraderud:"), Qt::CaseInsensitive)) {
            m_error = QStringLiteral("unknown argument “%1”: give a link such as rariraderud://face/binary, or an "
                                     "option")
                          .arg(argument);
            return Outcome::error;
        }
        // A filled m_link marks that a link came earlier; the same link given twice is refused
        // too.
        if (!m_link.isEmpty()) {
            m_error = QStringLiteral("one link at a time: “%1” and “%2” were both given").arg(m_link, argument);
            return Outcome::error;
        }
        m_link = argument;
    }
    // Checked after the loop, so a stray argument behind a bad link gives `error`, not `badLink`.
    if (!m_link.isEmpty()) {
        m_error = linkProblem(m_link);
        if (!m_error.isEmpty())
            return Outcome::badLink;
    }
    return Outcome::run;
}

QString AppCommandLine::linkProblem(const QString& link)
{
    const auto parsed = RariradErudDeepLink::fromURL(QUrl(link));
    if (!parsed)
        return QStringLiteral("“%1” is not a link to a clock face (such a link reads rariraderud://face/ and the "
                              "face's name, for example rariraderud://face/binary)")
            .arg(link);
    // A well-formed link may still name an unknown face. Its message takes both texts in one arg()
    // call, because chained calls would replace a "%2" standing inside the link itself.
    if (!FaceRegistry::descriptor(parsed->faceID))
        return QStringLiteral("the link “%1” names no clock face (there is no face “%2”; horvex-app --help lists "
                              "the face ids, each beside the name the Clocks page shows)")
            .arg(link, parsed->faceID);
    return {};
}

QString AppCommandLine::helpText() const
{
    QString text = m_parser.helpText() + QStringLiteral("\nFace ids for rariraderud://face/<face-id>:\n");
    qsizetype widest = 0;
    for (const FaceDescriptor& d : FaceRegistry::descriptors())
        widest = std::max(widest, d.id.size());
    // Names line up two columns after the longest id: with a longest id of 10 characters, "binary"
    // is padded from 6 to 12.
    for (const FaceDescriptor& d : FaceRegistry::descriptors())
        text += QStringLiteral("  ") + d.id.leftJustified(widest + 2) + d.name + QLatin1Char('\n');
    return text;
}

QString AppCommandLine::versionText()
{
    return QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
}

QString AppCommandLine::errorText() const
{
    return QStringLiteral("horvex-app: %1\nTry 'horvex-app --help' for the options.").arg(m_error);
}

QStringList AppCommandLine::arguments(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

// Closes the gaps in place; `kept` never passes `i`, so no argument is overwritten before it is
// read. From {horvex-app, --display, x} the loop skips index 1 and copies x there, giving argc 2
// and a null at argv[2]. Only the exact spelling --display goes.
void AppCommandLine::removeOwnOptions(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--display") != 0)
            argv[kept++] = argv[i];
    argc = kept;
    argv[argc] = nullptr;
}

// versionText() reads back the name and version set here, so this comes first. Qt also builds
// default settings and data paths from the organization and application names, so changing either
// moves those paths.
void applyApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("Rarirad Erud"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RARIRAD_ERUD_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
}

} // namespace horvex
