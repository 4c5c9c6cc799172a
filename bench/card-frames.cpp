// Frame cost of every home utility card at its largest tier (extra large, in
// full colour, on the sample data), as milliseconds per frame and as a ratio
// to a baseline frame (one fill of the card and one line of text) measured in
// the same run, as face-frames does for faces.
//
// usage: card-frames [--frames N] [utility-id ...]

#include "BenchFigures.h"
#include "Catalogs/CardSamples.h"
#include "Catalogs/HomeUtilityWidgetView.h"
#include "Platform/Surface/GraphicsContext.h"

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

// Draws frames + 2 pictures into one reused image and times each on its own. The first two are
// drawn but not kept, so 60 frames means 62 drawings and 60 samples. main passes at least 3, so
// there are always samples to summarise.
Figures measure(QSize size, int frames, const std::function<void(GraphicsContext&, Date)>& frame)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    // A fixed start makes every run, and every card within a run, draw the same dates.
    const Date start = *Date::fromISO8601(QStringLiteral("2026-06-21T09:41:07Z"));
    for (int i = 0; i < frames + 2; ++i) {
        // Clearing happens before the timer starts, so it is not part of the figure.
        image.fill(Qt::black);
        // 7919.37 s is 131 minutes and 59.37 s, so each frame lands in a new minute and nothing
        // kept per minute carries over. 62 frames span about five and a half days.
        const Date date = start.addingTimeInterval(i * 7919.37);
        QElapsedTimer timer;
        timer.start();
        {
            // The inner scope destroys the context before the timer is read, so work done when it
            // closes is counted too.
            GraphicsContext context(image);
            frame(context, date);
        }
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        if (i >= 2)
            ms.push_back(elapsed);
    }
    return bench::figuresOf(ms);
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed. A
    // value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption framesOption(QStringLiteral("frames"), QStringLiteral("Frames per measurement."),
                                    QStringLiteral("N"), QStringLiteral("60"));
    parser.addOption(framesOption);
    parser.addPositionalArgument(QStringLiteral("utilities"), QStringLiteral("Utility ids (default: all)."));
    parser.process(app);
    // Text that is not a number converts to 0 and so becomes 3.
    const int frames = std::max(3, parser.value(framesOption).toInt());
    QStringList ids = parser.positionalArguments();
    if (ids.isEmpty())
        ids = {QStringLiteral("temperature"), QStringLiteral("rain"), QStringLiteral("seven-day-forecast"),
               QStringLiteral("tide"), QStringLiteral("golden-hour"), QStringLiteral("moon-phase"),
               QStringLiteral("world-moments")};

    const QSizeF sizeF = HomeUtilityWidgetView::defaultSize(WidgetTier::extraLarge);
    // The image needs whole pixels, while the card is laid out in the unrounded size.
    const QSize size = sizeF.toSize();
    std::printf("%-20s %-8s %10s %10s %10s %8s\n", "card", "size", "median ms", "p10 ms", "p90 ms", "ratio");
    // The baseline runs through the same measure() as the cards, so both sides of the ratio share
    // the same warm-up and context cost.
    const Figures base = measure(size, frames, [&](GraphicsContext& c, Date) {
        c.fill(Path::rect(RectF(0, 0, sizeF.width(), sizeF.height())), Shading::color(Color::rgb255(4, 9, 18)));
        c.draw(Text(QStringLiteral("12:34:56")).font(Font::system(sizeF.height() / 10.0)).foregroundColor(Color::white()),
               PointF(sizeF.width() / 2.0, sizeF.height() / 2.0));
    });
    const QString sizeText = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    std::printf("%-20s %-8s %10.3f %10.3f %10.3f %8.2f\n", "(baseline)", qPrintable(sizeText), base.median, base.p10,
                base.p90, 1.0);
    for (const QString& id : ids) {
        const Figures f = measure(size, frames, [&](GraphicsContext& c, Date date) {
            // The model is rebuilt for every frame, as a host does.
            HomeUtilityWidgetView view;
            view.utilityID = id;
            view.tier = WidgetTier::extraLarge;
            view.date = date;
            view.settings.temperatureUnit = TemperatureUnit::celsius;
            // Runs inside the timed callback, so building the sample data counts towards the
            // card's figure.
            view.data = sampleScreenData(date);
            view.render(c, sizeF);
        });
        // A median of 3 ms over a baseline of 0.5 ms prints 6.00; a zero baseline prints 0.00
        // instead of dividing.
        std::printf("%-20s %-8s %10.3f %10.3f %10.3f %8.2f\n", qPrintable(id), qPrintable(sizeText), f.median, f.p10,
                    f.p90, base.median > 0 ? f.median / base.median : 0.0);
    }
    return 0;
}
