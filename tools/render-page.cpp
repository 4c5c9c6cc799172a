// Draws one page of the control center, as the window shows it, into a PNG.

#include "ControlCenter/ControlCenterHub.h"
#include "ControlCenter/ControlCenterView.h"
#include "Model/HorvexSettings.h"
#include "ToolCommandLine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextStream>

using namespace horvex;

// Shows a real control-center window, off screen by default, and saves what it looks like as a
// picture. No event loop runs by itself here, so main shows the view, then lets events through in
// short stretches between pressing buttons, scrolling and grabbing. Those steps depend on this
// order, since each acts on what the one before has laid out. An unusable size or route returns 2,
// a failed write 1.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppLookAndFeel::install();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws a control-center page to a PNG."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("route"),
                                 QStringLiteral("widgets, displays, clocks, information, or hub"));
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                      QStringLiteral("1100x760")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("PNG file."),
                      QStringLiteral("file"), QStringLiteral("page.png")});
    parser.addOption({QStringLiteral("scroll"), QStringLiteral("Scroll the page by this fraction (0...1)."),
                      QStringLiteral("fraction"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("single"), QStringLiteral("The single-page layout (no sidebar).")});
    parser.addOption({QStringLiteral("welcome"), QStringLiteral("The hub with the welcome card a first start shows.")});
    parser.addOption({QStringLiteral("press"), QStringLiteral("Press the named button first (e.g. a segment)."),
                      QStringLiteral("name")});
    tools::processCommandLine(parser, 0, 1);
    const QStringList args = parser.positionalArguments();
    const QString routeName = args.value(0, QStringLiteral("hub"));
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    // A missing or non-numeric part becomes 0, and isEmpty refuses any side below 1, so "1100" and
    // "axb" both end in the error below.
    const QSize windowSize(size.value(0).toInt(), size.value(1).toInt());
    if (windowSize.isEmpty()) {
        QTextStream(stderr) << "bad --size\n";
        return 2;
    }
    // "hub" is accepted even without a route value; the view then receives an empty route.
    std::optional<ControlCenterRoute> route = fromRawValueControlCenterRoute(routeName);
    if (!route && routeName != QLatin1String("hub")) {
        QTextStream(stderr) << "unknown route " << routeName << "\n";
        return 2;
    }

    ControlCenterView view(HorvexSettings(), parser.isSet(QStringLiteral("welcome")), route, std::nullopt, parser.isSet(QStringLiteral("single")), {});
    view.resize(windowSize);
    view.show();
    // As the program opens: the keyboard on the page, not on the sidebar.
    view.focusPage();
    // Stands in for app.exec(): it handles events until the given time has passed, so timers,
    // layouts and repaints can proceed.
    const auto settle = [&app](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            app.processEvents(QEventLoop::AllEvents, 20);
    };
    settle(300);
    // Buttons are found by object name and clicked in the order given. Settling after each click
    // lets a later name refer to a button the click brought up. A missing one is reported, but the
    // run goes on.
    for (const QString& name : parser.values(QStringLiteral("press"))) {
        if (auto* button = view.findChild<QAbstractButton*>(name)) {
            button->click();
            settle(300);
        } else {
            QTextStream(stderr) << "no button " << name << "\n";
        }
    }
    // Comes after the presses, since a click can change the page or its height. The fraction is
    // taken of the bar's maximum: 0.25 of 800 scrolls to 200. Pages that are not scroll areas are
    // left alone.
    if (auto* area = qobject_cast<QScrollArea*>(view.page())) {
        QScrollBar* bar = area->verticalScrollBar();
        bar->setValue(int(bar->maximum() * parser.value(QStringLiteral("scroll")).toDouble()));
    }
    settle(2500);
    const QString out = parser.value(QStringLiteral("output"));
    // No format is passed, so Qt picks it from the file suffix; the default name page.png gives a
    // PNG.
    if (!view.grab().save(out)) {
        QTextStream(stderr) << "could not write " << out << "\n";
        return 1;
    }
    return 0;
}
