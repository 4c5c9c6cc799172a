// Start-up and gallery figures of the application, in process:
//   - cold start: from the process's start to the first face frame painted on screen,
//     the window opened straight on a face (as a deep link or the open switch does);
//   - resident memory after opening the gallery, every section open, scrolled through;
//   - the longest stall of the event loop while scrolling the gallery (previews draw one
//     per turn of the loop, only while on screen);
// each beside a baseline frame (one full-canvas fill and one line of text) at the window size.
//
// usage: app-start [face-id]      (runs on $DISPLAY, or offscreen without one)

#include "ControlCenter/ControlCenterView.h"
#include "ControlCenter/ControlCenterHub.h"
#include "ControlCenter/LaunchSwitches.h"
#include "ControlCenter/RootView.h"
#include "Host/FaceGridView.h"
#include "Host/FaceHostView.h"
#include "Model/FaceRegistry.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/Surface/GraphicsContext.h"
#include "EventLoopBench.h"
#include "ToolCommandLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

using namespace horvex;
using bench::baselineMs;
using bench::settle;
using bench::statusKB;

namespace {

// Milliseconds since this process started (the kernel's start time, in clock ticks).
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = stat.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 of the whole line
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    return (up - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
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

    const double atMain = msSinceProcessStart();
    QApplication app(argc, argv);
    const double atApplication = msSinceProcessStart();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Start-up and gallery figures of the application."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("face-id"), QStringLiteral("The face to open (default: wordclock)."),
                                 QStringLiteral("[face-id]"));
    tools::processCommandLine(parser, 0, 1);
    const QString faceID = parser.positionalArguments().value(0, QStringLiteral("wordclock"));
    if (!FaceRegistry::descriptor(faceID)) {
        std::fprintf(stderr, "app-start: unknown face \"%s\"\n", qPrintable(faceID));
        return 1;
    }
    {
        HorvexSettings s;
        s.selectedFaceID = faceID;
        s.showFaceIntro = false;
        s.hasCompletedAppTour = true;
        s.save(HorvexSettings::sharedDefaults());
    }
    AppLookAndFeel::install();

    LaunchSwitches open;
    open.enabled = true;
    open.open = true;
    open.tour = false;
    QWidget window;
    window.resize(1100, 760);
    auto* root = new RootView(open, &window);
    (new QStackedLayout(&window))->addWidget(root);
    const double atRoot = msSinceProcessStart();

    double firstFrame = -1;
    FaceHostView* host = root->faceHost();
    if (!host) {
        std::fprintf(stderr, "app-start: no face host for %s\n", qPrintable(faceID));
        return 1;
    }
    QWidget* canvas = host->findChild<QWidget*>(QStringLiteral("face-canvas"));
    struct PaintWatch : QObject {
        double* out;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && *out < 0)
                QTimer::singleShot(0, [this] { if (*out < 0) *out = msSinceProcessStart(); });
            return false;
        }
    } watch;
    watch.out = &firstFrame;
    QObject::connect(host, &FaceHostView::frameDrawn, &watch, [canvas, &watch] {
        if (canvas)
            canvas->installEventFilter(&watch);
    });
    window.show();
    const double atShown = msSinceProcessStart();
    QElapsedTimer waitFrame;
    waitFrame.start();
    while (firstFrame < 0 && waitFrame.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double base = baselineMs(host->size() * host->devicePixelRatioF());

    std::printf("platform              %s\n", qPrintable(QGuiApplication::platformName()));
    // What the face's own timer says, not a guess from whether it moves: a face that changes
    // only on the minute is woken once a minute.
    const char* cadence = "30 frames a second";
    if (host->frameStep() == FrameSchedule::Step::second)
        cadence = "once a second";
    else if (host->frameStep() == FrameSchedule::Step::minute)
        cadence = "once a minute";
    std::printf("face                  %s (%s)\n", qPrintable(faceID), cadence);
    std::printf("baseline frame        %.3f ms at %dx%d\n", base, host->width(), host->height());
    std::printf("cold start to frame   %.1f ms  (target <= 400 ms)  = %.0f baseline frames\n", firstFrame,
                firstFrame / base);
    std::printf("  of which            main %.0f, application %.0f, root view %.0f, window shown %.0f ms\n", atMain,
                atApplication, atRoot, atShown);
    std::printf("RSS with a face       %.1f MB\n", statusKB("VmRSS:") / 1024.0);

    // Leave the face, open the gallery with every section open, scroll through it.
    QMetaObject::invokeMethod(host, [host] { host->perform(GestureCommand::backToIndex); });
    settle(200);
    root->controlCenter()->showGallery();
    settle(300);
    auto* gallery = root->controlCenter()->findChild<FaceGridView*>();
    if (!gallery) {
        std::fprintf(stderr, "app-start: no gallery\n");
        return 1;
    }
    QStringList sections;
    for (const auto& group : FaceGridView::visibleGroups())
        sections << QStringLiteral("clock-") + group.id;
    sections << QStringLiteral("widgets");
    for (const auto& id : sections)
        if (!gallery->expandedSectionIDs().contains(id))
            gallery->toggleSection(id);
    settle(500);

    // The longest gap between turns of the loop while scrolling: a 2 ms timer that
    // notes how late it fires, in wall time and in the GUI thread's own CPU time (the
    // work that held the loop, without the waits for a core on a loaded machine).
    bench::LoopStallWatch stalls(1000.0 / 60.0);
    QScrollBar* bar = gallery->verticalScrollBar();
    bar->setValue(0);
    settle(300);
    const quint64 drawnBefore = gallery->previewsDrawn();
    stalls.start();
    QElapsedTimer scrolling;
    scrolling.start();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 40); // a wheel notch at a time, 60 a second
        settle(16);
    }
    settle(1500);
    stalls.stop();
    const double scrollMs = double(scrolling.elapsed());
    std::printf("gallery               %d sections open, %d px scrolled in %.0f ms, %llu previews drawn\n",
                int(sections.size()), bar->maximum(), scrollMs,
                static_cast<unsigned long long>(gallery->previewsDrawn() - drawnBefore));
    std::printf("longest loop stall    %.1f ms  (%d stalls longer than a 60 Hz frame) = %.1f baseline frames\n",
                stalls.longest, stalls.stalls, stalls.longest / base);
    std::printf("  in GUI-thread CPU   %.1f ms (the loop's own work in the longest gap of CPU time)\n", stalls.longestCpu);
    std::printf("RSS gallery scrolled  %.1f MB  (target <= 150 MB), peak %.1f MB\n", statusKB("VmRSS:") / 1024.0,
                statusKB("VmHWM:") / 1024.0);
    return 0;
}
