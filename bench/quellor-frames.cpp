// Quellor Mode on two 4K screens: one saver presentation view per screen, as the running mode
// has them, each drawing on its own thread with its own timeline, the GUI thread putting frames on screen.
//
// For each face it prints
//  - the cost of one frame per screen (median and 90th percentile, in ms, and as a ratio to
//    face-frames' baseline frame: one full-canvas fill and one line of text at the same size,
//    measured in the same run);
//  - what the running pair reaches in `--seconds` of wall time: frames per second on each
//    screen and the process's CPU use (100 % = one core).
// The target is 30 frames per second on each screen for a continuous face. A face Quellor Mode
// cannot show is named as such, not measured.
//
// With --in-x it runs itself in an X server of its own (Xvfb), one screen cut into two monitors
// of the size, pinned to two cores (--cores): each view then fills its own screen, its frames go
// from its drawer straight into its window through shared memory as Quellor Mode's do, and the
// frames a second on each screen are those the X server tells were drawn on each window.
//
// usage: quellor-frames [--seconds S] [--size WxH] [--variant id] [--in-x] [--cores LIST]
//        [face-id ...]   (default: every continuous face Quellor Mode may show; with a variant,
//        those of them that have it)

#include "AppInX.h"
#include "BenchFigures.h"
#include "FramesShown.h"
#include "Catalogs/GeneratedSurfaceCatalog.h"
#include "Display/SaverPresentationView.h"
#include "Model/FaceRegistry.h"
#include "Platform/Frames/FrameDrawer.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace horvex;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

using bench::quantile;

// The same baseline frame as face-frames, drawn the same way: on a frame drawer's thread,
// where Qt fills in place, so the ratios of the two benchmarks compare.
double baselineMs(const QSize& size)
{
    FrameDrawer drawer;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> samples;
    for (int i = 0; i < 30; ++i) {
        image.fill(QColor(4, 9, 18));
        drawer.run([&] {
            QElapsedTimer t;
            t.start();
            {
                GraphicsContext context(image);
                bench::drawBaselineFrame(context, size);
            }
            samples.push_back(double(t.nsecsElapsed()) / 1e6);
        });
    }
    return quantile(samples, 0.5);
}

// Runs this program again, without --in-x, in an Xvfb whose one screen is cut into two monitors
// of `size` side by side (as app-cost cuts its screens: Qt takes each for a screen), pinned to
// `cores`; its output is this one's.
int runInX(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    arguments.removeAll(QStringLiteral("--in-x"));
    QString cores = QStringLiteral("0,1");
    QSize size(3840, 2160);
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--cores")) {
            cores = arguments[i + 1];
            arguments.remove(i, 2);
            --i;
        } else if (arguments[i] == QLatin1String("--size")) {
            const QStringList dims = arguments[i + 1].split(QLatin1Char('x'));
            size = QSize(dims.value(0).toInt(), dims.value(1).toInt());
        }
    }
    if (size.isEmpty()) {
        std::fprintf(stderr, "quellor-frames: bad size\n");
        return 2;
    }
    bench::Desktop desktop;
    if (!desktop.start(QSize(2 * size.width(), size.height()),
                       {QRect(QPoint(0, 0), size), QRect(QPoint(size.width(), 0), size)})) {
        std::fprintf(stderr, "quellor-frames: no X server with two monitors (Debian: xvfb, x11-xserver-utils, dbus)\n");
        return 2;
    }
    QTemporaryDir home;
    QProcess program;
    program.setProcessEnvironment(desktop.environment(home.path()));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral("taskset"),
                  QStringList{QStringLiteral("-c"), cores, QCoreApplication::applicationFilePath()} + arguments);
    if (!program.waitForStarted()) {
        std::fprintf(stderr, "quellor-frames: could not start under taskset (Debian: util-linux)\n");
        return 2;
    }
    program.waitForFinished(-1);
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : 1;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--in-x") == 0)
            return runInX(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Wall time of each running pair."),
                                     QStringLiteral("S"), QStringLiteral("4"));
    QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Size of each screen."), QStringLiteral("WxH"),
                                  QStringLiteral("3840x2160"));
    QCommandLineOption variantOption(QStringLiteral("variant"),
                                     QStringLiteral("Variant id, as chosen in the settings; faces without it are left out."),
                                     QStringLiteral("id"));
    QCommandLineOption inXOption(QStringLiteral("in-x"),
                                 QStringLiteral("Run in an X server of its own with two monitors of the size, each view "
                                                "on its own, and count the frames the server shows."));
    QCommandLineOption coresOption(QStringLiteral("cores"), QStringLiteral("The cores pinned to with --in-x."),
                                   QStringLiteral("LIST"), QStringLiteral("0,1"));
    parser.addOption(secondsOption);
    parser.addOption(sizeOption);
    parser.addOption(variantOption);
    parser.addOption(inXOption);
    parser.addOption(coresOption);
    parser.addPositionalArgument(QStringLiteral("face-id"), QStringLiteral("Faces to run."));
    parser.process(app);
    const double seconds = parser.value(secondsOption).toDouble();
    const QStringList dims = parser.value(sizeOption).split(QLatin1Char('x'));
    const QSize size(dims.value(0).toInt(), dims.value(1).toInt());

    QStringList faces = parser.positionalArguments();
    if (faces.isEmpty())
        for (const QString& id : GeneratedSurfaceCatalog::roomScreenFaceIDs() + GeneratedSurfaceCatalog::afterDarkFaceIDs())
            if (SaverPresentation::isSaverFace(id))
                if (const auto d = FaceRegistry::descriptor(id); d && d->cadence == FaceCadence::continuous &&
                                                                  !faces.contains(id))
                    faces << id;

    const double baseline = baselineMs(size);
    // Under an X server with two screens (--in-x), each view fills one, and the server counts what
    // it shows of each.
    const QList<QScreen*> screens = QGuiApplication::screens();
    const bool inX = QGuiApplication::platformName() == QLatin1String("xcb") && screens.size() >= 2;
    std::printf("two screens of %dx%d%s; baseline frame %.2f ms\n", size.width(), size.height(),
                inX ? ", each view on its own in an X server (frames a second as it counts them)" : "", baseline);
    std::printf("%-20s %9s %9s %7s %8s | %7s %7s %6s\n", "face", "median ms", "p90 ms", "ratio", "paint ms", "fps A",
                "fps B", "CPU %");

    HorvexSettings settings;
    for (const QString& id : faces) {
        if (!SaverPresentation::isSaverFace(id)) {
            // Quellor Mode would show its fallback clock instead: no figures under this name.
            std::printf("%-20s not shown in Quellor Mode\n", qPrintable(id));
            std::fflush(stdout);
            continue;
        }
        QString name = id;
        if (parser.isSet(variantOption)) {
            const QString variant = parser.value(variantOption);
            const auto d = FaceRegistry::descriptor(id);
            if (!d || std::none_of(d->variants.begin(), d->variants.end(),
                                   [&](const FaceVariant& v) { return v.id == variant; })) {
                std::printf("%-20s has no variant \"%s\"\n", qPrintable(id), qPrintable(variant));
                std::fflush(stdout);
                continue;
            }
            settings.faceVariants[id] = variant;
            name = id + QLatin1Char('/') + variant;
        }
        // Cost of one frame on each screen, alternating as the two timelines do.
        SaverPresentationView a(SaverPresentation::face(id), settings, ScreenData(), QuellorHomeSurface::screensaver);
        SaverPresentationView b(SaverPresentation::face(id), settings, ScreenData(), QuellorHomeSurface::screensaver);
        a.resize(size);
        b.resize(size);
        // As Quellor Mode's windows send them: straight from the drawer, where an X server with
        // shared memory shows them (QT_QPA_PLATFORM=xcb).
        a.frames().sendStraightToWindow(true);
        b.frames().sendStraightToWindow(true);
        std::vector<double> costs;
        Date date = Date::now();
        for (int i = 0; i < 20; ++i) {
            for (SaverPresentationView* view : {&a, &b}) {
                QElapsedTimer t;
                t.start();
                view->drawFrame(date);
                costs.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            date = date.addingTimeInterval(1.0 / 30.0);
        }
        const double median = quantile(costs, 0.5);

        // Putting a drawn frame on the screen (the widget's paint and flush), per screen.
        if (inX) {
            a.setGeometry(QRect(screens[0]->geometry().topLeft(), size));
            b.setGeometry(QRect(screens[1]->geometry().topLeft(), size));
        }
        a.show();
        b.show();
        QCoreApplication::processEvents();
        std::vector<double> paints;
        for (int i = 0; i < 10; ++i)
            for (SaverPresentationView* view : {&a, &b}) {
                QElapsedTimer t;
                t.start();
                view->repaint();
                paints.push_back(double(t.nsecsElapsed()) / 1e6);
            }

        // The running pair, on their own timelines.
        std::unique_ptr<bench::FramesShown> shown;
        QTimer reading;
        if (inX) {
            shown = std::make_unique<bench::FramesShown>();
            if (!shown->start(qEnvironmentVariable("DISPLAY"), {uint32_t(a.winId()), uint32_t(b.winId())})) {
                std::fprintf(stderr, "quellor-frames: the X server does not tell what is drawn\n");
                return 1;
            }
            QObject::connect(&reading, &QTimer::timeout, [&] { shown->read(); });
            reading.start(100);
        }
        const quint64 a0 = a.framesDrawn(), b0 = b.framesDrawn();
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(int(seconds * 1000), &app, &QCoreApplication::quit);
        app.exec();
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        const double cpu = (cpuSeconds() - cpu0) / elapsed * 100.0;
        reading.stop();
        if (shown)
            shown->read();
        const double fpsA = double(shown ? quint64(shown->frames(0)) : a.framesDrawn() - a0) / elapsed;
        const double fpsB = double(shown ? quint64(shown->frames(1)) : b.framesDrawn() - b0) / elapsed;
        a.hide();
        b.hide();
        std::printf("%-20s %9.2f %9.2f %7.1f %8.2f | %7.1f %7.1f %6.0f\n", qPrintable(name), median,
                    quantile(costs, 0.9), median / baseline, quantile(paints, 0.5), fpsA, fpsB, cpu);
        std::fflush(stdout);
    }
    return 0;
}
