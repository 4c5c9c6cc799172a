// Frame cost of every Quellor Home scene of the built-in workspace, on each
// surface it offers, at 1920x1080 and on a 3840x2160 screen (the same board
// at two pixels to the point), as milliseconds per frame and as a ratio to a
// baseline frame (one full-canvas fill and one line of text) of the same
// pixel size measured in the same run. Also what reading the built-in
// workspace costs: the kept import, and a fresh read and validation.
//
// usage: board-frames [--frames N] [--step S] [scene-id ...]
//
// --step is the time between frames in seconds: the default spreads frames
// over days (each one a new minute, so nothing a board keeps holds); 1 or
// 0.033 shows a running board, whose minute turns once in 60 or 1800 frames.

#include "BenchFigures.h"
#include "Catalogs/CardSamples.h"
#include "Display/QuellorHome/QuellorHomeBoardView.h"
#include "Model/ResourceBundle.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace horvex;

namespace {

using bench::Figures;

Figures measure(QSizeF points, double scale, int frames, double step,
                const std::function<void(GraphicsContext&, Date)>& frame)
{
    QImage image(int(points.width() * scale), int(points.height() * scale), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    // By default, dates spread over days and seconds so clocks and faces show varied pictures.
    const Date start = *Date::fromISO8601(QStringLiteral("2024-06-21T09:41:07Z"));
    for (int i = 0; i < frames + 2; ++i) {
        image.fill(Qt::black);
        const Date date = start.addingTimeInterval(i * step);
        QElapsedTimer timer;
        timer.start();
        {
            GraphicsContext context(image, scale);
            frame(context, date);
        }
        if (i >= 2)  // the first frames warm caches (fonts, glyphs)
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench::figuresOf(ms);
}

double microsecondsPerCall(int calls, const std::function<void()>& call)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        call();
    return double(timer.nsecsElapsed()) / 1e3 / calls;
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
                                    QStringLiteral("N"), QStringLiteral("30"));
    parser.addOption(framesOption);
    QCommandLineOption stepOption(QStringLiteral("step"), QStringLiteral("Seconds between frames."),
                                  QStringLiteral("S"), QStringLiteral("7919.37"));
    parser.addOption(stepOption);
    parser.addPositionalArgument(QStringLiteral("scenes"), QStringLiteral("Scene ids (default: all)."));
    parser.process(app);
    const int frames = std::max(3, parser.value(framesOption).toInt());
    const double step = parser.value(stepOption).toDouble();
    const QStringList wanted = parser.positionalArguments();

    QuellorHomeBoardView board;
    board.imported = QuellorHomeDefaultCatalog::load();
    board.screenData = sampleScreenData(*Date::fromISO8601(QStringLiteral("2024-06-21T09:41:07Z")));

    struct Screen {
        const char* name;
        QSizeF points;
        double scale;
    };
    const std::vector<Screen> screens{{"1920x1080", QSizeF(1920, 1080), 1}, {"3840x2160", QSizeF(1920, 1080), 2}};
    std::printf("%-28s %-10s %10s %10s %10s %8s\n", "scene/surface", "pixels", "median ms", "p10 ms", "p90 ms", "ratio");
    for (const Screen& screen : screens) {
        const Figures base = measure(screen.points, screen.scale, frames, step, [&](GraphicsContext& c, Date) {
            const QSizeF s = screen.points;
            c.fill(Path::rect(RectF(0, 0, s.width(), s.height())), Shading::color(Color::rgb255(4, 9, 18)));
            c.draw(Text(QStringLiteral("12:34:56")).font(Font::system(s.height() / 10.0)).foregroundColor(Color::white()),
                   PointF(s.width() / 2.0, s.height() / 2.0));
        });
        std::printf("%-28s %-10s %10.3f %10.3f %10.3f %8.2f\n", "(baseline)", screen.name, base.median, base.p10,
                    base.p90, 1.0);
        for (const QuellorHomeScene& scene : board.imported.workspace.scenes) {
            if (!wanted.isEmpty() && !wanted.contains(scene.id))
                continue;
            for (QuellorHomeSurface surface : allQuellorHomeSurfaces()) {
                if (!board.imported.selectVariant(scene.id, surface, QuellorHomeAspect::wide))
                    continue;
                board.sceneID = scene.id;
                board.surface = surface;
                const Figures f = measure(screen.points, screen.scale, frames, step, [&](GraphicsContext& c, Date date) {
                    board.render(c, screen.points, date);
                });
                const QString label = scene.id + u'/' + rawValue(surface);
                std::printf("%-28s %-10s %10.3f %10.3f %10.3f %8.2f\n", qPrintable(label), screen.name, f.median,
                            f.p10, f.p90, base.median > 0 ? f.median / base.median : 0.0);
            }
        }
    }

    std::printf("\nbuilt-in workspace: kept import %.2f us per load; fresh read and validation %.1f us per load\n",
                microsecondsPerCall(2000, [] { (void)QuellorHomeDefaultCatalog::load(); }),
                microsecondsPerCall(40, [] { (void)QuellorHomeDefaultCatalog::load(ResourceBundle::module()); }));
    return 0;
}
