// render-dashboard: draws dashboard presets into PNG files.
//
//   render-dashboard now --size 1920x1080 -o now.png
//   render-dashboard --all --size 3840x2160 -o /tmp/dash     (every preset)
//
// The board is drawn as the full-window dashboard shows it, on the sample
// environmental data moved to the chosen instant. The size is in pixels; the
// board is laid out in points of `--scale` pixels each (default: 2 from 4K up,
// as a desktop with display scaling draws it, else 1).

#include "ToolCommandLine.h"
#include "Catalogs/CardSamples.h"
#include "Display/DashboardBoard.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

using namespace horvex;

namespace {

// Paints dashboard presets into PNG files of an exact pixel size. main checks the size, settles
// how many pixels make a point, and fills one DashboardBoard with settings and sample data. That
// board is drawn once for a named preset, or again for each preset in the catalogue with --all,
// where only its preset changes between pictures. renderTo turns pixels back into points for the
// layout, and main repeats the same division when it asks for the accessibility label.
int fail(const QString& message)
{
    std::fprintf(stderr, "render-dashboard: %s\n", qUtf8Printable(message));
    return 1;
}

// The pixel size is fixed and the layout size follows from it: 3840x2160 pixels at scale 2 are
// laid out as 1920x1080 points. A larger scale therefore makes everything bigger instead of giving
// a bigger image.
bool renderTo(const DashboardBoard& board, QSize pixels, double scale, const QString& path)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        GraphicsContext context(image, scale);
        const SizeF points(pixels.width() / scale, pixels.height() / scale);
        // Has to come before board.render, or it would paint over the board. The rectangle is in
        // points, and points times scale is the full image, so it reaches every edge.
        context.fill(Path::rect(RectF(QPointF(0, 0), points)), Shading::color(HorvexTheme::background()));
        board.render(context, points);
    }
    return image.save(path, "PNG");
}

} // namespace

int main(int argc, char* argv[])
{
    // Set before the application object exists, since Qt picks its platform plugin in that
    // constructor. The offscreen plugin needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws dashboard presets into PNG files."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("preset"), QStringLiteral("Preset id, e.g. coast (not with --all)."));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Pixels, WxH (default 1920x1080)."),
                                        QStringLiteral("WxH"), QStringLiteral("1920x1080"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"), QStringLiteral("Pixels per point (default by size)."),
                                         QStringLiteral("factor"));
    const QCommandLineOption dateOption(QStringLiteral("date"), QStringLiteral("Instant, ISO 8601 (default now)."),
                                        QStringLiteral("ISO8601"));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("PNG file, or folder with --all."), QStringLiteral("path"));
    const QCommandLineOption allOption(QStringLiteral("all"), QStringLiteral("Every preset."));
    const QCommandLineOption twelveHourOption(QStringLiteral("twelve-hour"), QStringLiteral("12-hour clock."));
    const QCommandLineOption utcOption(QStringLiteral("utc"), QStringLiteral("UTC times."));
    const QCommandLineOption paletteOption(QStringLiteral("palette"), QStringLiteral("Palette id (default bio)."),
                                           QStringLiteral("id"), QStringLiteral("bio"));
    const QCommandLineOption noLocationOption(QStringLiteral("no-location"), QStringLiteral("No place at all."));
    const QCommandLineOption staleOption = tools::staleForOption();
    parser.addOptions({sizeOption, scaleOption, dateOption, outputOption, allOption, twelveHourOption, utcOption,
                       paletteOption, noLocationOption, staleOption});
    parser.process(app);

    // The anchors refuse stray text around the numbers, and five digits at most keep toInt from
    // overflowing.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(parser.value(sizeOption));
    if (!size.hasMatch())
        return fail(QStringLiteral("bad --size \"%1\"").arg(parser.value(sizeOption)));
    const QSize pixels(size.captured(1).toInt(), size.captured(2).toInt());
    // Catches what the pattern lets through, such as 0x100 or 99999x99999, before an image of that
    // size is allocated.
    if (pixels.width() < 16 || pixels.height() < 9 || pixels.width() > 16384 || pixels.height() > 16384)
        return fail(QStringLiteral("--size out of range"));
    // These are integer divisions, so both sides must reach twice 1920x1080 for scale 2. 3840x2160
    // gives min(2, 2) and scale 2; 3840x1600 gives min(2, 1) and scale 1.
    double scale = std::min(pixels.width() / 1920, pixels.height() / 1080) >= 2 ? 2.0 : 1.0;
    if (parser.isSet(scaleOption)) {
        bool ok = false;
        scale = parser.value(scaleOption).toDouble(&ok);
        if (!ok || !(scale > 0) || scale > 8)
            return fail(QStringLiteral("bad --scale (0 < scale <= 8)"));
    }
    Date date = Date::now();
    if (parser.isSet(dateOption)) {
        const auto parsed = Date::fromISO8601(parser.value(dateOption));
        if (!parsed)
            return fail(QStringLiteral("bad --date \"%1\"").arg(parser.value(dateOption)));
        date = *parsed;
    }

    DashboardBoard board;
    board.date = date;
    board.settings.twelveHour = parser.isSet(twelveHourOption);
    board.settings.useUTC = parser.isSet(utcOption);
    board.settings.paletteID = parser.value(paletteOption);
    board.settings.temperatureUnit = TemperatureUnit::celsius;
    // The snapshot is chosen first and aged afterwards, so --stale-for works on whichever of the
    // two was picked.
    board.screenData = parser.isSet(noLocationOption) ? ScreenData::locationOnly(std::nullopt) : sampleScreenData(date);
    if (parser.isSet(staleOption) && !tools::markStale(board.screenData, parser.value(staleOption), date))
        return fail(QStringLiteral("--stale-for: \"%1\" is not a number of seconds").arg(parser.value(staleOption)));

    if (parser.isSet(allOption)) {
        const QString folder = parser.value(outputOption).isEmpty() ? QStringLiteral("dashboards") : parser.value(outputOption);
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot create \"%1\"").arg(folder));
        // Only the preset changes from one picture to the next; date, settings and data stay the
        // same. A failed write ends the loop and leaves the earlier files in place.
        for (const DashboardPreset& preset : DashboardPresetCatalog::presets()) {
            board.preset = preset;
            // The pixel size is part of the name, as in dashboards/coast-1920x1080.png, so runs at
            // different sizes can share a folder.
            const QString path = QStringLiteral("%1/%2-%3x%4.png").arg(folder, preset.id).arg(pixels.width()).arg(pixels.height());
            if (!renderTo(board, pixels, scale, path))
                return fail(QStringLiteral("cannot write \"%1\"").arg(path));
        }
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return fail(QStringLiteral("expected one preset id or --all (try --help)"));
    // The lookup may find nothing, so the result is tested before it is dereferenced below.
    const std::optional<DashboardPreset> preset = DashboardPresetCatalog::preset(positional.first());
    if (!preset)
        return fail(QStringLiteral("no preset \"%1\"").arg(positional.first()));
    board.preset = *preset;
    const QString output = parser.value(outputOption).isEmpty() ? preset->id + QStringLiteral(".png") : parser.value(outputOption);
    if (!renderTo(board, pixels, scale, output))
        return fail(QStringLiteral("cannot write \"%1\"").arg(output));
    // Passes the same size in points that renderTo used, so the printed label describes the layout
    // that was drawn.
    std::printf("%s\n", qUtf8Printable(board.layout(SizeF(pixels.width() / scale, pixels.height() / scale)).accessibilityLabel));
    return 0;
}
