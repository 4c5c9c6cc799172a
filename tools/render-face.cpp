// render-face: draws one face of the registry into a PNG file.
//
//   render-face binary --size 800x400 --date 2024-06-21T12:34:56Z -o binary.png
//
// Any face the registry can create (catalogue or further faces) can be drawn, at
// any size, instant and render environment. Faces draw through GraphicsContext
// exactly as they do in the application.

#include "ToolCommandLine.h"
#include "Model/ScreenData.h"
#include "Model/ClockFace.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Platform/Date.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <optional>

using namespace horvex;

namespace {

// Draws one clock face from the registry into a PNG file. main parses its own copy of the
// arguments, then checks face, size, scale, date, variant, language, palette and sample data in
// that order, gathering the results in a FaceEnvironment. Only after these checks does it start
// the Qt application, allocate the image and let the face draw. Each failed check returns through
// fail, so a bad argument leaves no picture behind. The face is given its size in points, while
// the GraphicsContext carries the scale.
constexpr int maximumPixels = 16384;  // per side; keeps a typo from allocating gigabytes

// Hands back the exit status, so that main can report and leave in a single return statement.
int fail(const QString& message)
{
    std::fprintf(stderr, "render-face: %s\n", qUtf8Printable(message));
    return 1;
}

// Accepts whole or decimal numbers with either x or X between them, and spaces around the whole: "
// 800x400.5 " gives 800 by 400.5. Anything else, such as "800" or "-800x400", gives nullopt.
std::optional<QSizeF> parseSize(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+(?:\\.\\d+)?)[xX](\\d+(?:\\.\\d+)?)$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const double w = match.captured(1).toDouble();
    const double h = match.captured(2).toDouble();
    // The pattern admits zero, as in "0x400", so an empty canvas is refused here.
    if (!(w > 0) || !(h > 0))
        return std::nullopt;
    return QSizeF(w, h);
}

// Used in error messages to list the valid choices, so that a face without any reads "none" and
// not an empty pair of brackets.
QString joined(const QStringList& items)
{
    return items.isEmpty() ? QStringLiteral("none") : items.join(QStringLiteral(", "));
}

// The sample snapshot when the data layer provides one (checked at compile time,
// so the tool builds either way).
template <class Data>
std::optional<Data> sampleData()
{
    // Depends on Data being a template parameter: the branch not taken is never instantiated, so a
    // type without mock() still compiles and yields nullopt. With a concrete type in its place, a
    // missing mock() would be a compile error.
    if constexpr (requires { Data::mock(); })
        return Data::mock();
    else
        return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    // Fonts need a GUI application, but rendering needs no display. The
    // application is made only once the arguments are known to be good, so that a
    // bad argument is reported on one line without the platform's start-up chatter.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The parser runs before any application object exists, so the list cannot come from
    // QCoreApplication::arguments(). The program name stays at index 0, where parse() expects it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Declared here but filled later, so that the application, once made, lives until main returns
    // and outlasts the image declared after it.
    std::optional<QGuiApplication> app;
    const auto startApplication = [&] {
        // Built in place because QGuiApplication cannot be copied or moved. It keeps a reference
        // to argc, which the lambda captures by reference and which belongs to main, so it stays
        // valid.
        app.emplace(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("render-face"));
    };

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws one clock face into a PNG file."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("face"), QStringLiteral("Face id, e.g. binary."));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Canvas size in points (default 1200x600)."),
                                        QStringLiteral("WxH"), QStringLiteral("1200x600"));
    const QCommandLineOption dateOption(QStringLiteral("date"), QStringLiteral("Instant to draw, ISO 8601 (default now)."),
                                        QStringLiteral("ISO8601"));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("PNG file to write (default <face>.png)."), QStringLiteral("file"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"), QStringLiteral("Pixels per point (default 1)."),
                                         QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption variantOption(QStringLiteral("variant"), QStringLiteral("Variant id of the face."),
                                           QStringLiteral("id"));
    const QCommandLineOption paletteOption(QStringLiteral("palette"), QStringLiteral("Palette id."), QStringLiteral("id"));
    const QCommandLineOption languageOption(QStringLiteral("language"), QStringLiteral("Language code of the face."),
                                            QStringLiteral("code"));
    const QCommandLineOption twelveHourOption(QStringLiteral("twelve-hour"), QStringLiteral("12-hour clock."));
    const QCommandLineOption utcOption(QStringLiteral("utc"), QStringLiteral("Show UTC instead of local time."));
    const QCommandLineOption reducedMotionOption(QStringLiteral("reduced-motion"), QStringLiteral("Draw without motion."));
    const QCommandLineOption widgetCompactOption(QStringLiteral("widget-compact"), QStringLiteral("Compact widget frame."));
    const QCommandLineOption widgetRenderingOption(QStringLiteral("widget-rendering"), QStringLiteral("Widget frame."));
    const QCommandLineOption vibrantOption(QStringLiteral("vibrant"), QStringLiteral("System-tinted widget rendering."));
    const QCommandLineOption fahrenheitOption(QStringLiteral("fahrenheit"), QStringLiteral("Temperatures in °F."));
    const QCommandLineOption sampleDataOption(QStringLiteral("sample-data"),
                                              QStringLiteral("Hand the face the sample weather, tide and place."));
    const QCommandLineOption staleOption = tools::staleForOption();
    const QCommandLineOption transparentOption(
        QStringLiteral("transparent"),
        QStringLiteral("Leave the background transparent instead of laying down the palette's background."));
    parser.addOptions({sizeOption, dateOption, outputOption, scaleOption, variantOption, paletteOption, languageOption,
                       twelveHourOption, utcOption, reducedMotionOption, widgetCompactOption, widgetRenderingOption,
                       vibrantOption, fahrenheitOption, sampleDataOption, staleOption, transparentOption});

    // Unlike process(), parse() neither prints nor exits. Errors are therefore returned here by
    // hand, and --help needs its own branch below.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        // The usage text is built with the help of the application object, so one has to exist
        // first. showHelp then ends the program with status 0.
        startApplication();
        parser.showHelp(0);
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return fail(QStringLiteral("expected exactly one face id (try --help)"));
    const QString faceID = positional.first();

    // Gives nothing for an id the registry does not know. It is looked up before the options
    // because the variants, languages and palettes they may name depend on the face.
    const auto face = FaceRegistry::makeDisplayFace(faceID);
    if (!face)
        return fail(QStringLiteral("unknown face id \"%1\"").arg(faceID));
    // The checks below read from this descriptor; face is kept until the end of main, so it
    // outlives those uses.
    const FaceDescriptor& descriptor = face->faceDescriptor();

    const auto size = parseSize(parser.value(sizeOption));
    if (!size)
        return fail(QStringLiteral("bad --size \"%1\" (expected WxH, e.g. 1200x600)").arg(parser.value(sizeOption)));

    bool scaleOK = false;
    const double scale = parser.value(scaleOption).toDouble(&scaleOK);
    // NaN fails the first comparison and infinity the isfinite test. The scale has no upper bound
    // of its own, because the pixel limit below bounds the product.
    if (!scaleOK || !(scale > 0) || !std::isfinite(scale))
        return fail(QStringLiteral("bad --scale \"%1\" (expected a positive number)").arg(parser.value(scaleOption)));
    // Kept as doubles until the limit has been checked, because casting a huge value to int is
    // undefined. For example, 1200x600 at scale 1.5 gives 1800x900.
    const double pixelWidth = std::ceil(size->width() * scale);
    const double pixelHeight = std::ceil(size->height() * scale);
    if (pixelWidth > maximumPixels || pixelHeight > maximumPixels)
        return fail(QStringLiteral("image of %1x%2 pixels is too large (at most %3 per side)")
                        .arg(pixelWidth).arg(pixelHeight).arg(maximumPixels));

    Date date = Date::now();
    if (parser.isSet(dateOption)) {
        const auto parsed = Date::fromISO8601(parser.value(dateOption));
        if (!parsed)
            return fail(QStringLiteral("bad --date \"%1\" (expected ISO 8601, e.g. 2024-06-21T12:34:56Z)")
                            .arg(parser.value(dateOption)));
        date = *parsed;
    }

    FaceEnvironment env;
    env.twelveHour = parser.isSet(twelveHourOption);
    env.useUTC = parser.isSet(utcOption);
    env.reducedMotion = parser.isSet(reducedMotionOption);
    env.widgetCompact = parser.isSet(widgetCompactOption);
    env.widgetRendering = parser.isSet(widgetRenderingOption);
    env.vibrant = parser.isSet(vibrantOption);
    env.temperatureFahrenheit = parser.isSet(fahrenheitOption);

    // The ids are collected once and serve both the test and the list in the error message.
    // Without --variant, variantID keeps its default.
    if (parser.isSet(variantOption)) {
        const QString variant = parser.value(variantOption);
        QStringList known;
        for (const FaceVariant& v : descriptor.variants)
            known << v.id;
        if (!known.contains(variant))
            return fail(QStringLiteral("face \"%1\" has no variant \"%2\" (variants: %3)")
                            .arg(faceID, variant, joined(known)));
        env.variantID = variant;
    }

    if (parser.isSet(languageOption)) {
        const QString language = parser.value(languageOption);
        // Compared exactly with the codes the face declares. As with the variant, the environment
        // is touched only once the value is known to be valid.
        if (!descriptor.languages.contains(language))
            return fail(QStringLiteral("face \"%1\" has no language \"%2\" (languages: %3)")
                            .arg(faceID, language, joined(descriptor.languages)));
        env.language = language;
    }

    // Without a choice the face's default palette; with one, the face's own
    // palette of that id or any built-in palette, so every palette can be tried.
    env.palette = FacePalette::by(std::nullopt, descriptor.customPalettes);
    if (parser.isSet(paletteOption)) {
        const QString paletteID = parser.value(paletteOption);
        std::optional<FacePalette> chosen;
        // The face's own palettes are searched first and !chosen keeps the first hit, so a custom
        // palette wins over a built-in one with the same id.
        for (const QList<FacePalette>* list : {&descriptor.customPalettes, &FacePalette::builtIn()})
            for (const FacePalette& p : *list)
                if (!chosen && p.id == paletteID)
                    chosen = p;
        if (!chosen)
            return fail(QStringLiteral("unknown palette \"%1\"").arg(paletteID));
        env.palette = *chosen;
    }

    // Ageing needs a snapshot to work on, so --stale-for takes effect only together with
    // --sample-data. The empty check has to come before *env.data is used.
    if (parser.isSet(sampleDataOption)) {
        env.data = sampleData<ScreenData>();
        if (!env.data)
            return fail(QStringLiteral("--sample-data: this build has no sample screen data"));
        if (parser.isSet(staleOption) && !tools::markStale(*env.data, parser.value(staleOption), date))
            return fail(QStringLiteral("--stale-for: \"%1\" is not a number of seconds").arg(parser.value(staleOption)));
    }

    QString output = parser.value(outputOption);
    if (output.isEmpty())
        output = faceID + QStringLiteral(".png");

    // From here on only allocating the image and writing the file can end in an error. The
    // application must exist before the face draws, since text needs Qt's font system.
    startApplication();
    QImage image(int(pixelWidth), int(pixelHeight), QImage::Format_ARGB32_Premultiplied);
    // QImage reports a failed allocation as a null image and does not throw. At the limit of 16384
    // pixels per side, 4 bytes each, the buffer takes 1 GiB.
    if (image.isNull())
        return fail(QStringLiteral("cannot allocate an image of %1x%2 pixels").arg(pixelWidth).arg(pixelHeight));
    // Hosts lay down the palette's background before a face draws; do the same
    // so the picture looks as it would on screen.
    image.fill(parser.isSet(transparentOption) ? QColor(Qt::transparent) : env.palette.background.toQColor());
    {
        // The context goes out of scope before the save below. The face receives the unrounded
        // size in points, so its layout does not depend on the scale.
        GraphicsContext context(image, scale);
        face->render(context, *size, date, env);
    }
    // Writes PNG data whatever suffix the output name has.
    if (!image.save(output, "PNG"))
        return fail(QStringLiteral("cannot write \"%1\"").arg(output));
    return 0;
}
