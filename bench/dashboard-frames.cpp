// Frame cost of every dashboard preset at 1080p and 4K, as milliseconds per
// frame and as a ratio to a baseline frame (one full-canvas fill and one line of
// text) measured in the same run; then the cost of one display configuration
// normalisation (with and without a Quellor Home scene, and decoding a stored
// record, which normalises too).
//
// 4K is drawn at 2 pixels per point, as a desktop with display scaling shows
// it, so the board's layout is the same as at 1080p with four times the pixels.
//
// usage: dashboard-frames [--frames N] [preset-id ...]

#include "BenchFigures.h"
#include "Catalogs/CardSamples.h"
#include "Display/DashboardBoard.h"
#include "Display/DisplayConfiguration.h"
#include "Display/QuellorHome/QuellorHomeNativeBridge.h"
#include "Platform/Frames/FrameDrawer.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace horvex;

namespace {

using bench::Figures;
Figures summarise(const std::vector<double>& values) { return bench::figuresOf(values); }

// A dashboard draws one frame a second. Each preset runs from several start
// instants (spread over the year, the day and the minute), a warm frame first,
// then `frames` consecutive seconds; the first frame after a minute change is
// timed apart ("cold"): it pays for what faces and cards rebuild each minute.
Figures measure(FrameDrawer& drawer, QSize pixels, double scale, int frames,
                const std::function<void(GraphicsContext&, Date)>& frame,
                double* coldMedian = nullptr)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    const auto timed = [&](Date date) {
        image.fill(Qt::black);
        qint64 ns = 0;
        drawer.run([&] {
            QElapsedTimer timer;
            timer.start();
            {
                GraphicsContext context(image, scale);
                frame(context, date);
            }
            ns = timer.nsecsElapsed();
        });
        return double(ns) / 1e6;
    };
    std::vector<double> running, cold;
    for (const char* iso : {"2024-01-03T06:12:41Z", "2024-06-21T14:37:12Z", "2024-09-30T21:58:03Z", "2024-12-24T02:25:48Z"}) {
        const Date start = *Date::fromISO8601(QString::fromLatin1(iso));
        timed(start);
        for (int i = 1; i <= frames; ++i)
            running.push_back(timed(start.addingTimeInterval(i)));
        const Date change = Date::fromUnix(std::floor(start.unixSeconds() / 60.0) * 60.0 + 120.0);
        timed(change.addingTimeInterval(-1));
        cold.push_back(timed(change));
    }
    if (coldMedian)
        *coldMedian = summarise(cold).median;
    return summarise(running);
}

// Microseconds per call, median of many.
Figures microseconds(int calls, const std::function<void()>& call)
{
    std::vector<double> us;
    for (int i = 0; i < calls + 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        call();
        if (i >= 10)
            us.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    return summarise(us);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption framesOption(QStringLiteral("frames"), QStringLiteral("Frames per measurement."),
                                    QStringLiteral("N"), QStringLiteral("8"));
    parser.addOption(framesOption);
    parser.addPositionalArgument(QStringLiteral("presets"), QStringLiteral("Preset ids (default: all)."));
    parser.process(app);
    const int frames = std::max(3, parser.value(framesOption).toInt());
    const QStringList wanted = parser.positionalArguments();

    struct Size {
        QSize pixels;
        double scale;
    };
    const std::vector<Size> sizes{{QSize(1920, 1080), 1.0}, {QSize(3840, 2160), 2.0}};
    FrameDrawer drawer; // as the dashboard view draws: on a thread where Qt fills in place
    std::printf("%-22s %-12s %10s %10s %10s %8s %10s %8s\n", "preset", "size", "median ms", "p10 ms", "p90 ms", "ratio",
                "cold ms", "cold x");
    for (const Size& size : sizes) {
        const SizeF points(size.pixels.width() / size.scale, size.pixels.height() / size.scale);
        double baseCold = 0;
        const Figures base = measure(drawer, size.pixels, size.scale, frames, [&](GraphicsContext& c, Date) {
            c.fill(Path::rect(RectF(QPointF(0, 0), points)), Shading::color(Color::rgb255(4, 9, 18)));
            c.draw(Text(QStringLiteral("12:34:56")).font(Font::system(points.height() / 10.0)).foregroundColor(Color::white()),
                   PointF(points.width() / 2.0, points.height() / 2.0));
        }, &baseCold);
        const QString sizeText = QStringLiteral("%1x%2@%3").arg(size.pixels.width()).arg(size.pixels.height()).arg(size.scale);
        std::printf("%-22s %-12s %10.3f %10.3f %10.3f %8.2f %10.3f %8.2f\n", "(baseline)", qPrintable(sizeText),
                    base.median, base.p10, base.p90, 1.0, baseCold, 1.0);
        for (const DashboardPreset& preset : DashboardPresetCatalog::presets()) {
            if (!wanted.isEmpty() && !wanted.contains(preset.id))
                continue;
            DashboardBoard board;
            board.preset = preset;
            board.settings.temperatureUnit = TemperatureUnit::celsius;
            double cold = 0;
            // The snapshot is the one the host holds: fetched once, not per frame.
            board.screenData = sampleScreenData(*Date::fromISO8601(QStringLiteral("2024-06-21T14:00:00Z")));
            const Figures f = measure(drawer, size.pixels, size.scale, frames, [&](GraphicsContext& c, Date date) {
                board.date = date;
                board.render(c, points);
            }, &cold);
            std::printf("%-22s %-12s %10.3f %10.3f %10.3f %8.2f %10.3f %8.2f\n", qPrintable(preset.id),
                        qPrintable(sizeText), f.median, f.p10, f.p90, base.median > 0 ? f.median / base.median : 0.0,
                        cold, baseCold > 0 ? cold / baseCold : 0.0);
        }
    }

    // Normalisation.
    DisplayConfiguration plain = DisplayConfiguration::defaultConfiguration();
    plain.presetID = QStringLiteral("forecast");
    plain.tiles = DashboardPresetCatalog::resolved(plain.presetID).tileContents;
    DisplayConfiguration withScene = plain;
    const QuellorHomeImport imported = QuellorHomeDefaultCatalog::load();
    withScene.workspaceID = imported.workspace.id;
    withScene.sceneID = imported.workspace.scenes.first().id;
    const QByteArray stored = withScene.normalized(Date(7e8)).encode();
    std::printf("\n%-40s %10s %10s %10s\n", "normalisation", "median us", "p10 us", "p90 us");
    const auto row = [](const char* name, const Figures& f) {
        std::printf("%-40s %10.2f %10.2f %10.2f\n", name, f.median, f.p10, f.p90);
    };
    row("normalized() without a scene", microseconds(2000, [&] { (void)plain.normalized(Date(7e8)); }));
    row("normalized() with a Quellor Home scene", microseconds(2000, [&] { (void)withScene.normalized(Date(7e8)); }));
    row("decode() of a stored record", microseconds(2000, [&] { (void)DisplayConfiguration::decode(stored); }));
    return 0;
}
