// render-card: draws one home utility card into a PNG file.
//
//   render-card tide --tier medium --date 2024-06-21T12:34:56Z -o tide.png
//   render-card --all -o /tmp/cards        (every card, tier and rendering)
//
// Cards draw through GraphicsContext exactly as the widgets and dashboards
// show them, on the sample data moved to the chosen instant unless --no-data
// or --no-location asks for an empty snapshot.

#include "ToolCommandLine.h"
#include "Catalogs/CardSamples.h"
#include "Catalogs/HomeUtilityWidgetView.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <cstdio>

using namespace horvex;

namespace {

// Paints home utility cards into PNG files from command-line options. main fills one
// HomeUtilityWidgetView step by step: clock and unit settings, sample data for the chosen instant,
// then the switches that age or empty that data. With --all it reuses this view for every mix of
// id, tier and rendering mode; otherwise it sets these three once from the options. renderTo
// paints the view into an off-screen image and saves it. Errors pass through fail, whose result
// main returns as the exit status.
int fail(const QString& message)
{
    std::fprintf(stderr, "render-card: %s\n", qUtf8Printable(message));
    return 1;
}

// The --all loop walks this list and puts each id into a file name, so an id missing here is not
// drawn by --all.
const QStringList& utilityIDs()
{
    static const QStringList ids{QStringLiteral("temperature"), QStringLiteral("rain"),
                                 QStringLiteral("seven-day-forecast"), QStringLiteral("tide"),
                                 QStringLiteral("golden-hour"), QStringLiteral("moon-phase"),
                                 QStringLiteral("world-moments")};
    return ids;
}

// The position in this list is cast straight to WidgetTier, so the order must match the enum's
// numeric values: "large" has index 2 and becomes WidgetTier(2). The tier loop in main also counts
// to 4, so a new name needs that bound raised as well.
const QStringList& tierNames()
{
    static const QStringList names{QStringLiteral("small"), QStringLiteral("medium"), QStringLiteral("large"),
                                   QStringLiteral("extra-large")};
    return names;
}

bool renderTo(const HomeUtilityWidgetView& view, double scale, const QString& path)
{
    const QSizeF size = HomeUtilityWidgetView::defaultSize(view.tier);
    // Rounding up keeps a fractional last row or column in the picture: 100.5 points at scale 1.5
    // are 150.75 pixels, so the image gets 151.
    QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // An accented card has no background of its own: show it on a dark grey
    // host container so that its white ink is visible.
    image.fill(view.renderingMode == SurfacePreviewRenderingMode::accented ? QColor(38, 40, 46) : QColor(Qt::black));
    {
        // The inner block destroys the context before the image is saved, so whatever it finishes
        // on destruction is already in the picture. Drawing is in points; the scale handed over
        // here turns them into pixels.
        GraphicsContext context(image, scale);
        view.render(context, size);
    }
    // The format is named outright, so the file is a PNG whatever its suffix. A failed write comes
    // back as false, which main reports.
    return image.save(path, "PNG");
}

} // namespace

int main(int argc, char* argv[])
{
    // Must run before QGuiApplication is constructed, because the platform plugin is chosen there.
    // A value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws home utility cards into PNG files."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("utility"), QStringLiteral("Utility id, e.g. tide (not with --all)."));
    const QCommandLineOption tierOption(QStringLiteral("tier"), QStringLiteral("small, medium, large, extra-large."),
                                        QStringLiteral("tier"), QStringLiteral("medium"));
    const QCommandLineOption dateOption(QStringLiteral("date"), QStringLiteral("Instant, ISO 8601 (default now)."),
                                        QStringLiteral("ISO8601"));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("PNG file, or folder with --all."), QStringLiteral("path"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"), QStringLiteral("Pixels per point (default 2)."),
                                         QStringLiteral("factor"), QStringLiteral("2"));
    const QCommandLineOption accentedOption(QStringLiteral("accented"), QStringLiteral("Tinted rendering."));
    const QCommandLineOption allOption(QStringLiteral("all"),
                                       QStringLiteral("Every utility at every tier in both renderings."));
    const QCommandLineOption twelveHourOption(QStringLiteral("twelve-hour"), QStringLiteral("12-hour clock."));
    const QCommandLineOption utcOption(QStringLiteral("utc"), QStringLiteral("UTC times."));
    const QCommandLineOption fahrenheitOption(QStringLiteral("fahrenheit"), QStringLiteral("Temperatures in °F."));
    const QCommandLineOption staleOption = tools::staleForOption();
    const QCommandLineOption noDataOption(QStringLiteral("no-data"), QStringLiteral("A place but no weather or tide."));
    const QCommandLineOption noLocationOption(QStringLiteral("no-location"), QStringLiteral("No place at all."));
    parser.addOptions({tierOption, dateOption, outputOption, scaleOption, accentedOption, allOption, twelveHourOption,
                       utcOption, fahrenheitOption, staleOption, noDataOption, noLocationOption});
    // process() handles --help and unknown options itself and ends the program, so the code below
    // sees a command line that parsed.
    parser.process(app);

    Date date = Date::now();
    if (parser.isSet(dateOption)) {
        const auto parsed = Date::fromISO8601(parser.value(dateOption));
        if (!parsed)
            return fail(QStringLiteral("bad --date \"%1\"").arg(parser.value(dateOption)));
        date = *parsed;
    }
    bool scaleOK = false;
    const double scale = parser.value(scaleOption).toDouble(&scaleOK);
    // Written as !(scale > 0) so that NaN, for which every comparison is false, is refused too.
    // Infinity fails the upper bound.
    if (!scaleOK || !(scale > 0) || scale > 8)
        return fail(QStringLiteral("bad --scale \"%1\" (0 < scale <= 8)").arg(parser.value(scaleOption)));

    // Both paths share this view. What is set from here to the --all test holds for each card; id,
    // tier and rendering mode follow later.
    HomeUtilityWidgetView view;
    view.date = date;
    view.settings.twelveHour = parser.isSet(twelveHourOption);
    view.settings.useUTC = parser.isSet(utcOption);
    view.settings.temperatureUnit = parser.isSet(fahrenheitOption) ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius;
    view.data = sampleScreenData(date);
    // markStale runs only if the option is set, and before the two switches below, so a bad number
    // is reported even when the data is then emptied.
    if (parser.isSet(staleOption) && !tools::markStale(view.data, parser.value(staleOption), date))
        return fail(QStringLiteral("--stale-for: \"%1\" is not a number of seconds").arg(parser.value(staleOption)));
    // Drops the measurements but leaves the rest of the snapshot, including its place, as it was.
    if (parser.isSet(noDataOption)) {
        view.data.weather.reset();
        view.data.tide.reset();
        view.data.status = DataStatus::unavailable;
    }
    // Comes last because it replaces the whole snapshot, and so overrides --no-data and
    // --stale-for.
    if (parser.isSet(noLocationOption))
        view.data = ScreenData::locationOnly(std::nullopt);

    if (parser.isSet(allOption)) {
        const QString folder = parser.value(outputOption).isEmpty() ? QStringLiteral("cards") : parser.value(outputOption);
        // mkpath creates missing parent folders too and succeeds if the folder already exists.
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot create \"%1\"").arg(folder));
        // 7 ids, 4 tiers and 2 renderings give 56 files. The first failed write stops the run, and
        // files written before it stay.
        for (const QString& id : utilityIDs())
            for (int t = 0; t < 4; ++t)
                for (const auto mode : {SurfacePreviewRenderingMode::fullColor, SurfacePreviewRenderingMode::accented}) {
                    view.utilityID = id;
                    view.tier = WidgetTier(t);
                    view.renderingMode = mode;
                    // Gives names such as cards/tide-medium-full.png. All four values go into one
                    // arg call, so a percent sign in the folder name is not taken for a
                    // placeholder.
                    const QString path = QStringLiteral("%1/%2-%3-%4.png")
                                             .arg(folder, id, tierNames()[t],
                                                  mode == SurfacePreviewRenderingMode::fullColor ? QStringLiteral("full")
                                                                                                 : QStringLiteral("accented"));
                    if (!renderTo(view, scale, path))
                        return fail(QStringLiteral("cannot write \"%1\"").arg(path));
                }
        return 0;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return fail(QStringLiteral("expected one utility id or --all (try --help)"));
    view.utilityID = positional.first();
    // indexOf gives -1 for an unknown name, and the match is case-sensitive. Without --tier the
    // parser supplies "medium", which is index 1.
    const qsizetype tierIndex = tierNames().indexOf(parser.value(tierOption));
    if (tierIndex < 0)
        return fail(QStringLiteral("bad --tier \"%1\"").arg(parser.value(tierOption)));
    view.tier = WidgetTier(int(tierIndex));
    view.renderingMode = parser.isSet(accentedOption) ? SurfacePreviewRenderingMode::accented
                                                      : SurfacePreviewRenderingMode::fullColor;
    QString output = parser.value(outputOption);
    if (output.isEmpty())
        output = view.utilityID + QStringLiteral(".png");
    if (!renderTo(view, scale, output))
        return fail(QStringLiteral("cannot write \"%1\"").arg(output));
    // Only the single-card path prints the card's accessibility label. It goes to stdout, while
    // errors go to stderr.
    std::printf("%s\n", qUtf8Printable(view.accessibilityLabel()));
    return 0;
}
