// render-board: draws Quellor Home boards of the built-in workspace into PNG files.
//
//   render-board morning-desk --surface display --size 1920x1080 -o desk.png
//   render-board --all -o /tmp/boards     (every scene on every surface it has,
//                                          at 1920x1080 and on a 3840x2160 screen)
//
// Boards draw through GraphicsContext exactly as Quellor Mode and the display
// host show them, on the sample screen data moved to the chosen instant.

#include "ToolCommandLine.h"
#include "Catalogs/CardSamples.h"
#include "Display/QuellorHome/QuellorHomeBoardView.h"
#include "Platform/Failure.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <cstdio>

using namespace horvex;

namespace {

// Gives back the exit code, so main can report and leave in one statement.
int fail(const QString& message)
{
    std::fprintf(stderr, "render-board: %s\n", qUtf8Printable(message));
    return 1;
}

// Accepts two whole numbers from 1 to 16384 around a lower-case x. "1920x" is refused because its
// second part is empty, and "1920x1080x2" because it has three parts. The limit is in points; the
// scale is applied later in renderTo.
std::optional<QSize> parseSize(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okW = false, okH = false;
    const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return std::nullopt;
    return QSize(w, h);
}

// Draws one board at `size` points, `scale` pixels to the point, and hands `layout` to the board
// to fill in. The result tells only whether the file was saved.
bool renderTo(const QuellorHomeBoardView& board, QSizeF size, double scale, Date date, const QString& path,
              QuellorHomeBoardLayout* layout)
{
    // Rounded up, so a fractional size loses no edge: 1001 points at scale 1.5 make 1502 pixels.
    QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        // The inner block ends the context's life before the image is saved.
        GraphicsContext context(image, scale);
        board.render(context, size, date, false, layout);
    }
    return image.save(path, "PNG");
}

void describe(const QString& path, const QuellorHomeBoardLayout& layout)
{
    // The cast matches %lld whatever integer type size() returns.
    std::printf("%s: %s, variant %s, %lld tiles\n", qUtf8Printable(path), qUtf8Printable(rawValue(layout.aspect)),
                qUtf8Printable(layout.variantID.value_or(QStringLiteral("(none)"))),
                static_cast<long long>(layout.tiles.size()));
}

} // namespace

// Checks every option value first, then loads the workspace and fills one board with settings and
// data. With --all that board is reused for each scene, surface and size; otherwise it is drawn
// once, with the tiles listed afterwards.
int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws Quellor Home boards into PNG files."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("scene"), QStringLiteral("Scene id (default: the first scene)."));
    const QCommandLineOption surfaceOption(QStringLiteral("surface"), QStringLiteral("home, display or screensaver."),
                                           QStringLiteral("surface"), QStringLiteral("display"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Board size in points (default 1920x1080)."),
                                        QStringLiteral("WxH"), QStringLiteral("1920x1080"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"), QStringLiteral("Pixels per point (default 1)."),
                                         QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption dateOption(QStringLiteral("date"), QStringLiteral("Instant, ISO 8601 (default now)."),
                                        QStringLiteral("ISO8601"));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("PNG file, or folder with --all."), QStringLiteral("path"));
    const QCommandLineOption allOption(QStringLiteral("all"), QStringLiteral("Every scene on each of its surfaces."));
    const QCommandLineOption twelveHourOption(QStringLiteral("twelve-hour"), QStringLiteral("12-hour clock."));
    const QCommandLineOption fahrenheitOption(QStringLiteral("fahrenheit"), QStringLiteral("Temperatures in °F."));
    const QCommandLineOption noWeatherOption(QStringLiteral("no-weather"), QStringLiteral("No weather known."));
    const QCommandLineOption staleOption = tools::staleForOption();
    parser.addOptions({surfaceOption, sizeOption, scaleOption, dateOption, outputOption, allOption, twelveHourOption,
                       fahrenheitOption, noWeatherOption, staleOption});
    // Prints the help or refuses an unknown option by itself and ends the program there, so the
    // code below sees only known options.
    parser.process(app);

    // Read once, so the sample data, its age and the drawing all share the same instant even when
    // many boards are drawn.
    Date date = Date::now();
    if (parser.isSet(dateOption)) {
        const auto parsed = Date::fromISO8601(parser.value(dateOption));
        if (!parsed)
            return fail(QStringLiteral("bad --date \"%1\"").arg(parser.value(dateOption)));
        date = *parsed;
    }
    bool scaleOK = false;
    const double scale = parser.value(scaleOption).toDouble(&scaleOK);
    // Written as !(scale > 0) because NaN compares false with everything: it is refused here,
    // where scale <= 0 would let it through.
    if (!scaleOK || !(scale > 0) || scale > 8)
        return fail(QStringLiteral("bad --scale \"%1\" (0 < scale <= 8)").arg(parser.value(scaleOption)));
    const auto size = parseSize(parser.value(sizeOption));
    if (!size)
        return fail(QStringLiteral("bad --size \"%1\" (expected WxH)").arg(parser.value(sizeOption)));
    // A bad surface, size or scale is refused even with --all, which otherwise uses none of the
    // three.
    const auto surface = quellorHomeSurfaceFromRawValue(parser.value(surfaceOption));
    if (!surface)
        return fail(QStringLiteral("bad --surface \"%1\"").arg(parser.value(surfaceOption)));

    QuellorHomeBoardView board;
    try {
        board.imported = QuellorHomeDefaultCatalog::load();
    } catch (const Failure<QuellorHomeImportError>& f) {
        // An import failure carries its own description, which is worth printing; anything else
        // thrown gets the general message below.
        return fail(QStringLiteral("the built-in workspace does not import: ") + f.error.debugDescription());
    } catch (...) {
        return fail(QStringLiteral("the built-in workspace cannot be read"));
    }
    board.settings.twelveHour = parser.isSet(twelveHourOption);
    board.settings.temperatureUnit =
        parser.isSet(fahrenheitOption) ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius;
    // Replaces the whole screen data, so the two options that alter it have to come after this.
    board.screenData = sampleScreenData(date);
    if (parser.isSet(noWeatherOption)) {
        board.screenData.weather.reset();
        board.screenData.status = DataStatus::unavailable;
    }
    // Comes after --no-weather, so with both options the weather stays removed and the status ends
    // as stale.
    if (parser.isSet(staleOption) && !tools::markStale(board.screenData, parser.value(staleOption), date))
        return fail(QStringLiteral("--stale-for: \"%1\" is not a number of seconds").arg(parser.value(staleOption)));
    QuellorHomeBoardLayout layout;

    if (parser.isSet(allOption)) {
        // Here the output option names a folder, "boards" in the current directory when none is
        // given.
        const QString folder = parser.value(outputOption).isEmpty() ? QStringLiteral("boards") : parser.value(outputOption);
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot create \"%1\"").arg(folder));
        for (const QuellorHomeScene& scene : board.imported.workspace.scenes)
            for (QuellorHomeSurface s : allQuellorHomeSurfaces()) {
                // A surface counts as offered when at least one of the scene's variants is made
                // for it; the others are skipped, so no file appears for them.
                bool offered = false;
                for (const QuellorHomeLayoutVariant& v : scene.variants)
                    offered = offered || v.surface == s;
                if (!offered)
                    continue;
                board.sceneID = scene.id;
                board.surface = s;
                // A 4K screen shows the board at 1920x1080 points, two pixels to the point.
                for (const auto& [name, points, pixelsPerPoint] :
                     {std::tuple{QStringLiteral("1920x1080"), QSizeF(1920, 1080), 1.0},
                      std::tuple{QStringLiteral("3840x2160"), QSizeF(1920, 1080), 2.0}}) {
                    // The name holds scene, surface and pixel size, which keeps the files of one
                    // run apart, as in boards/morning-desk-display-3840x2160.png.
                    const QString path = QStringLiteral("%1/%2-%3-%4.png").arg(folder, scene.id, rawValue(s), name);
                    // The first file that cannot be written ends the run with 1; the boards
                    // already drawn stay.
                    if (!renderTo(board, points, pixelsPerPoint, date, path, &layout))
                        return fail(QStringLiteral("cannot write \"%1\"").arg(path));
                    describe(path, layout);
                }
            }
        return 0;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return fail(QStringLiteral("expected at most one scene id (try --help)"));
    // Without an argument sceneID is left as the board has it, and the choice of scene falls to
    // the board.
    if (!positional.isEmpty())
        board.sceneID = positional.first();
    board.surface = *surface;
    QString output = parser.value(outputOption);
    // Named after the scene, such as morning-desk.png, or board.png when no scene id is set.
    if (output.isEmpty())
        output = board.sceneID.value_or(QStringLiteral("board")) + QStringLiteral(".png");
    // The size is in points, so 1920x1080 with --scale 2 gives a file of 3840x2160 pixels.
    if (!renderTo(board, QSizeF(*size), scale, date, output, &layout))
        return fail(QStringLiteral("cannot write \"%1\"").arg(output));
    describe(output, layout);
    // Lists each tile's id and spoken label from the layout just drawn, so the content can be
    // checked as text; --all prints only the summary lines.
    for (const auto& tile : layout.tiles)
        std::printf("  %s: %s\n", qUtf8Printable(tile.id), qUtf8Printable(tile.accessibilityLabel));
    return 0;
}
