#include "AppCommandLine.h"

#include <QCoreApplication>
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
    for (const QString& argument : m_parser.positionalArguments())
        if (argument.startsWith(QLatin1String("rariraderud:"), Qt::CaseInsensitive)) {
            m_link = argument;
            break;
        }
    return Outcome::run;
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

void AppCommandLine::removeOwnOptions(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--display") != 0)
            argv[kept++] = argv[i];
    argc = kept;
    argv[argc] = nullptr;
}

void applyApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("Rarirad Erud"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RARIRAD_ERUD_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
}

} // namespace horvex
