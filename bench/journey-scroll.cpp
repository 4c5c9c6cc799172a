// The control center's journey pages scrolled end to end, in process:
//   - the longest stall of the event loop while scrolling (cards are made as they come
//     into view, their pictures drawn one per turn of the loop while on screen);
//   - resident memory after each page, and the peak;
// beside a baseline frame (one full-canvas fill and one line of text) at the window size.
// The widget journey is scrolled once for every size.
//
// usage: journey-scroll [route ...]    (widgets, clocks, displays; runs on $DISPLAY, or offscreen)

#include "ControlCenter/ControlCenterHub.h"
#include "ControlCenter/ControlCenterView.h"
#include "ControlCenter/JourneyKit.h"
#include "ControlCenter/WidgetJourneyView.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/Surface/GraphicsContext.h"
#include "EventLoopBench.h"
#include "ToolCommandLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

using namespace horvex;
using bench::baselineMs;
using bench::settle;
using bench::statusKB;

namespace {

// Scrolls a page from top to bottom a wheel notch at a time, 60 notches a second.
int scrollThrough(QScrollArea* page, bench::LoopStallWatch& watch)
{
    QScrollBar* bar = page->verticalScrollBar();
    bar->setValue(0);
    settle(300);
    watch.start();
    int scrolled = 0;
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 40);
        scrolled += 40;
        settle(16);
    }
    settle(1200);
    watch.stop();
    return scrolled;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    for (const char* name : {"RARIRAD_ERUD_FORECAST_HOST", "RARIRAD_ERUD_AIR_QUALITY_HOST", "RARIRAD_ERUD_TIDE_HOST"})
        qputenv(name, "http://127.0.0.1:9");
    QApplication app(argc, argv);
    AppLookAndFeel::install();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The control center's journey pages scrolled end to end."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("route"),
                                 QStringLiteral("widgets, clocks or displays (default: all three)."),
                                 QStringLiteral("[route...]"));
    tools::processCommandLine(parser, 0, -1);
    QStringList routes = parser.positionalArguments();
    if (routes.isEmpty())
        routes = {QStringLiteral("widgets"), QStringLiteral("clocks"), QStringLiteral("displays")};

    const QSize windowSize(1100, 760);
    const double base = baselineMs(windowSize);
    std::printf("platform              %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("baseline frame        %.3f ms at %dx%d\n", base, windowSize.width(), windowSize.height());
    std::printf("RSS at start          %.1f MB\n", statusKB("VmRSS:") / 1024.0);

    for (const QString& name : routes) {
        const auto route = fromRawValueControlCenterRoute(name);
        if (!route) {
            std::fprintf(stderr, "journey-scroll: unknown route %s\n", qPrintable(name));
            return 2;
        }
        ControlCenterView view(HorvexSettings(), false, route, std::nullopt, false, {});
        view.resize(windowSize);
        view.show();
        settle(500);
        auto* page = qobject_cast<JourneyPage*>(view.page());
        if (!page) {
            std::fprintf(stderr, "journey-scroll: %s has no journey page\n", qPrintable(name));
            continue;
        }
        PreviewClock* clock = page->findChild<PreviewClock*>();
        const quint64 drawnBefore = clock ? clock->previewsDrawn() : 0;
        bench::LoopStallWatch watch(50.0);
        int scrolled = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        if (auto* widgets = qobject_cast<WidgetJourneyView*>(page)) {
            for (int tier = 0; tier < 4; ++tier) {
                widgets->setTierIndex(tier);
                settle(200);
                scrolled += scrollThrough(page, watch);
            }
        } else {
            scrolled = scrollThrough(page, watch);
        }
        std::printf("%-10s %6d px in %5.0f ms, %4llu previews drawn; longest stall %6.1f ms = %5.1f baseline "
                    "frames, %d stalls over 50 ms; RSS %.1f MB\n",
                    qPrintable(name), scrolled, double(elapsed.elapsed()),
                    static_cast<unsigned long long>((clock ? clock->previewsDrawn() : 0) - drawnBefore), watch.longest,
                    watch.longest / base, watch.stalls, statusKB("VmRSS:") / 1024.0);
        std::printf("           longest GUI-thread CPU between two turns of the loop %.1f ms\n", watch.longestCpu);
        if (clock)
            std::printf("           slowest picture %.1f ms (%s)\n", clock->slowestPreviewMs(),
                        qPrintable(clock->slowestPreview()));
    }
    std::printf("peak RSS              %.1f MB  (target <= 150 MB)\n", statusKB("VmHWM:") / 1024.0);
    return 0;
}
