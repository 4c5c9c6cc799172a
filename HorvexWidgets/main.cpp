// horvex-widgets: the desktop widget host. Shows every placed widget below the
// other windows and renews it on its timeline; also renders one widget to PNG
// (--snapshot) and adds a widget to the running host (--add).

#include "WidgetContent.h"
#include "WidgetHost.h"
#include "WidgetPlacements.h"
#include "WidgetsLog.h"

#include "ControlCenter/AppLookAndFeel.h"
#include "ControlCenter/SavingAtQuit.h"
#include "Platform/Desktop/TerminationSignals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

using namespace horvex;

namespace {

bool hasArgument(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], name) == 0)
            return true;
    return false;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "horvex-widgets: %s\n", qPrintable(message));
    return 2;
}

int snapshot(const QCommandLineParser& parser)
{
    const QString kind = parser.value(QStringLiteral("snapshot"));
    const auto descriptor = HorvexWidgetsBundle::widget(kind);
    if (!descriptor) {
        QStringList kinds;
        for (const WidgetDescriptor& d : HorvexWidgetsBundle::widgets())
            kinds << d.kind;
        return fail(QStringLiteral("unknown widget kind \"%1\" (one of: %2)").arg(kind, kinds.join(u", ")));
    }
    SharedWidgetFamily family = descriptor->family;
    if (parser.isSet(QStringLiteral("family"))) {
        const auto f = HorvexWidgetsBundle::familyFromName(parser.value(QStringLiteral("family")));
        if (!f)
            return fail(QStringLiteral("unknown family \"%1\" (small, medium, large, extraLarge)")
                            .arg(parser.value(QStringLiteral("family"))));
        family = *f;
    }
    const QString output = parser.value(QStringLiteral("o"));
    if (output.isEmpty())
        return fail(QStringLiteral("no output file (-o file.png)"));
    Date now = Date::now();
    if (parser.isSet(QStringLiteral("date"))) {
        const auto date = Date::fromISO8601(parser.value(QStringLiteral("date")));
        if (!date)
            return fail(QStringLiteral("not an ISO 8601 date: %1").arg(parser.value(QStringLiteral("date"))));
        now = *date;
    }
    bool scaleOK = false;
    const double scale = parser.value(QStringLiteral("scale")).toDouble(&scaleOK);
    if (!scaleOK || !(scale >= 0.25 && scale <= 4))
        return fail(QStringLiteral("the scale must lie between 0.25 and 4"));

    WidgetPlacement placement = *WidgetPlacement::make(kind, {});
    for (const QString& pair : parser.values(QStringLiteral("set"))) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq <= 0)
            return fail(QStringLiteral("--set wants key=value, got \"%1\"").arg(pair));
        placement.configuration.insert(pair.left(eq), pair.mid(eq + 1));
    }

    const bool preview = parser.isSet(QStringLiteral("preview"));
    const WidgetEnvironment environment{family, true, false};
    const QSize size = HorvexWidgetsBundle::pixelSize(family);
    QImage image;
    if (descriptor->isClock) {
        const ClockWidgetIntent intent = placement.clockIntent();
        const ClockEntry entry = preview ? FaceProvider{}.snapshot(intent, true, now)
                                         : *FaceProvider{}.timeline(intent, now).entryAt(now);
        image = WidgetContent::render(entry, environment, size, scale);
    } else {
        const UtilityProvider provider{descriptor->tier};
        const UtilityWidgetIntent intent = placement.utilityIntent();
        const UtilityEntry entry = preview ? provider.snapshot(intent, true, now) : *provider.timeline(intent, now).entryAt(now);
        image = WidgetContent::render(entry, environment, size, scale);
    }
    if (!image.save(output, "PNG"))
        return fail(QStringLiteral("could not write %1").arg(output));
    return 0;
}

// Everything the program takes on its command line.
void describeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Rarirad Erud desktop widgets."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("snapshot"), QStringLiteral("Render one widget of this kind to a PNG and exit."),
         QStringLiteral("kind")},
        {QStringLiteral("family"), QStringLiteral("Widget family: small, medium, large or extraLarge."),
         QStringLiteral("family")},
        {QStringLiteral("o"), QStringLiteral("The PNG file to write."), QStringLiteral("file")},
        {QStringLiteral("set"), QStringLiteral("A choice of the widget: face, theme, language, variant or utility."),
         QStringLiteral("key=id")},
        {QStringLiteral("date"), QStringLiteral("The instant to draw (ISO 8601)."), QStringLiteral("date")},
        {QStringLiteral("scale"), QStringLiteral("Pixels per point (default 1)."), QStringLiteral("n"),
         QStringLiteral("1")},
        {QStringLiteral("preview"), QStringLiteral("Draw with the preview settings and sample data.")},
        {QStringLiteral("add"), QStringLiteral("Place a new widget of this kind (in the running host if there is one)."),
         QStringLiteral("kind")},
        {QStringLiteral("list"), QStringLiteral("List the widget kinds and exit.")},
    });
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Rarirad Erud Widgets"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RARIRAD_ERUD_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
}

// What is left to print once the parser has printed the help, the version or its refusal.
int printOnly(const QCommandLineParser& parser)
{
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "horvex-widgets: unknown argument \"%s\" (--help lists the options)\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return 1;
    }
    for (const WidgetDescriptor& d : HorvexWidgetsBundle::widgets())
        std::printf("%-24s %-10s %s\n", qPrintable(d.kind), qPrintable(HorvexWidgetsBundle::familyName(d.family)),
                    qPrintable(d.displayName));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    TerminationSignals::ignoreFileSizeLimit();
    const bool headless = hasArgument(argc, argv, "--snapshot");
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser early;
    describeOptions(early);
    const bool understood = early.parse(arguments) && early.positionalArguments().isEmpty();
    // Nothing that only prints (the help, the list, a refusal) needs a display.
    const bool printsOnly = !understood || hasArgument(argc, argv, "--list") || hasArgument(argc, argv, "--help") ||
                            hasArgument(argc, argv, "-h") || hasArgument(argc, argv, "--version") ||
                            hasArgument(argc, argv, "-v");
    if (printsOnly && !headless) {
        // No window system at all: a platform plugin would say its own things (where its runtime
        // folder is missing, say) above the text asked for.
        QCoreApplication printer(argc, argv);
        nameApplication();
        QCommandLineParser parser;
        describeOptions(parser);
        parser.process(printer);
        return printOnly(parser);
    }
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Under Wayland the desktop placement needs X11's window states: run through
    // XWayland when it is there; otherwise the widgets are ordinary windows.
    if (!headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    nameApplication();
    QApplication::setDesktopFileName(QStringLiteral("rarirad-erud-widgets"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(app);
    if (printsOnly || !parser.positionalArguments().isEmpty())
        return printOnly(parser);
    if (headless)
        return snapshot(parser);
    // The menus and the Edit dialog look like the application's own, and the dialog's choices
    // change only on purpose: a wheel passing over one leaves it.
    AppLookAndFeel::install();

    const QString addKind = parser.value(QStringLiteral("add"));
    if (!addKind.isEmpty() && !HorvexWidgetsBundle::widget(addKind))
        return fail(QStringLiteral("unknown widget kind \"%1\"").arg(addKind));

    WidgetHost host;
    if (!host.start()) {
        // One host per session: hand the new widget to the one that runs.
        if (addKind.isEmpty()) {
            std::fprintf(stderr, "horvex-widgets: a widget host already runs for this session\n");
            return 0;
        }
        QString why;
        if (WidgetHost::handOver(addKind, &why)) {
            std::printf("horvex-widgets: the %s widget was handed to the widget host that runs on this session, "
                        "which placed it\n",
                        qPrintable(HorvexWidgetsBundle::widget(addKind)->displayName));
            return 0;
        }
        std::fprintf(stderr, "horvex-widgets: the widget was not added: %s\n", qPrintable(why));
        return 1;
    }
    if (!addKind.isEmpty()) {
        const WidgetHost::AddOutcome outcome = host.addWidget(addKind);
        if (outcome != WidgetHost::AddOutcome::added)
            std::fprintf(stderr, "horvex-widgets: the widget was not added: %s\n",
                         qPrintable(WidgetHost::refusal(outcome, addKind)));
    }
    if (host.windows().isEmpty() && host.notices().isEmpty())
        std::fprintf(stderr, "horvex-widgets: no widgets placed yet; add one with --add CompactWidget "
                             "(--list shows every kind)\n");
    // A logout or Ctrl+C ends the host through its event loop, as Quit does; then nobody is
    // left to read a window about a change that could not be saved, and stderr has to do.
    bool endedBySignal = false;
    const TerminationSignals termination([&endedBySignal](int) {
        endedBySignal = true;
        QCoreApplication::quit();
    });
    tellUnsavedBeforeQuitting([&endedBySignal] { return endedBySignal; });
    return finishWithoutSilentLoss(app.exec(), widgetsLog());
}
