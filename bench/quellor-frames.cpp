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
// usage: quellor-frames [--seconds S] [--size WxH] [--variant id] [face-id ...]   (default: every
//        continuous face Quellor Mode may show; with a variant, those of them that have it)

#include "BenchFigures.h"
#include "Catalogs/GeneratedSurfaceCatalog.h"
#include "Display/SaverPresentationView.h"
#include "Model/FaceRegistry.h"
#include "Platform/Frames/FrameDrawer.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv)
{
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
    parser.addOption(secondsOption);
    parser.addOption(sizeOption);
    parser.addOption(variantOption);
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
    std::printf("two screens of %dx%d; baseline frame %.2f ms\n", size.width(), size.height(), baseline);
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
        const quint64 a0 = a.framesDrawn(), b0 = b.framesDrawn();
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(int(seconds * 1000), &app, &QCoreApplication::quit);
        app.exec();
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        const double cpu = (cpuSeconds() - cpu0) / elapsed * 100.0;
        a.hide();
        b.hide();
        std::printf("%-20s %9.2f %9.2f %7.1f %8.2f | %7.1f %7.1f %6.0f\n", qPrintable(name), median,
                    quantile(costs, 0.9), median / baseline, quantile(paints, 0.5),
                    double(a.framesDrawn() - a0) / elapsed, double(b.framesDrawn() - b0) / elapsed, cpu);
        std::fflush(stdout);
    }
    return 0;
}
