/*
 * Draws the still pictures shown on the TV & Displays cards into images of a requested pixel size.
 * The three image makers follow one path: allocate the image, return it null if that fails, fill
 * it, draw through a graphics context scaled from points to pixels, then tag the image with its
 * device pixel ratio. They work only from their arguments and the built-in catalogues, and keep no
 * state between calls. A dashboard is laid out at display size and shrunk, while the other two are
 * laid out at the thumbnail's own size.
 */
#include "ControlCenter/DisplayPreviews.h"

#include "Catalogs/HomeUtilityWidgetView.h"
#include "Catalogs/InformationCatalog.h"
#include "Display/DashboardBoard.h"
#include "Display/QuellorHome/QuellorHomeBoardView.h"
#include "Display/QuellorHome/QuellorHomeNativeBridge.h"
#include "Host/FacePreview.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Model/TemperatureUnit.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

namespace horvex {

void drawAfterDarkPreview(GraphicsContext& context, QSizeF size, const QString& faceID, const HorvexSettings& settings,
                          const ScreenData& data, bool reduceMotion, Date date)
{
    FaceEnvironment env;
    env.twelveHour = settings.twelveHour;
    env.useUTC = settings.useUTC;
    env.reducedMotion = reduceMotion;
    env.palette = FacePalette::by(settings.paletteID);
    env.temperatureFahrenheit = isFahrenheit(settings.temperatureUnit, QLocale());
    env.data = data;
    // An ID the registry cannot make falls back to the word clock. If that cannot be made either,
    // nothing is drawn and the caller's background stays.
    auto face = FaceRegistry::makeDisplayFace(faceID);
    if (!face)
        face = FaceRegistry::makeFace(QStringLiteral("wordclock"));
    if (face)
        face->render(context, SizeF(size.width(), size.height()), date, env);
}

QImage renderAfterDarkPreview(const QString& faceID, const HorvexSettings& settings, const ScreenData& data,
                              bool reduceMotion, Date date, QSize pixels, double devicePixelRatio)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::black);
    // The size arrives in pixels but drawing is in points, so a ratio of zero or less is replaced
    // by 1 before it is used as a divisor.
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    {
        // The context lives only inside this block, so drawing has ended before the image is
        // tagged and returned.
        GraphicsContext context(image, ratio);
        drawAfterDarkPreview(context, QSizeF(pixels.width() / ratio, pixels.height() / ratio), faceID, settings, data,
                             reduceMotion, date);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

namespace {

QImage blank(QSize pixels, const QColor& fill)
{
    // A size that cannot be allocated gives a null image, which the callers check for before they
    // draw.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(fill);
    return image;
}

} // namespace

QImage renderDashboardPreview(const DashboardPreset& preset, const HorvexSettings& settings, const ScreenData& data,
                              Date date, QSize pixels, double devicePixelRatio)
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QImage image = blank(pixels, HorvexTheme::background().toQColor());
    if (image.isNull())
        return image;
    // The board as Preview shows it, laid out at a screen's size and drawn smaller: every
    // tile has the room it has on a display (a face's date line, the word phrase), and the
    // thumbnail is that picture, not a layout of its own.
    const QSizeF thumbnail(pixels.width() / ratio, pixels.height() / ratio);
    // For 640 pixels at a ratio of 2 the thumbnail is 320 points wide and the shrink is 0.25. The
    // context then scales by 0.5 and the board is laid out 320 / 0.25 = 1280 points wide, which
    // fills the 640 pixels. A thumbnail of 1280 points or more is not shrunk.
    const double shrink = thumbnail.width() < naturalBoardWidth ? thumbnail.width() / naturalBoardWidth : 1.0;
    {
        GraphicsContext context(image, ratio * shrink);
        DashboardBoard{preset, settings, data, date}.render(
            context, SizeF(thumbnail.width() / shrink, thumbnail.height() / shrink));
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

std::optional<QuellorHomePreview> QuellorHomePreview::load()
{
    try {
        const QuellorHomeImport imported = QuellorHomeDefaultCatalog::load();
        if (imported.workspace.scenes.isEmpty())
            return std::nullopt;
        // The scene is a reference into the local import, so its ID and name go into the result
        // before the import goes out of scope.
        const QuellorHomeScene& scene = imported.workspace.scenes.first();
        return QuellorHomePreview{imported.workspace.id, imported.workspace.name, scene.id, scene.name};
    } catch (...) {
        // Any failure to read or validate the built-in workspace means it is unavailable.
        return std::nullopt;
    }
}

QImage QuellorHomePreview::render(const HorvexSettings& settings, const ScreenData& data, Date date, QSize pixels,
                                  double devicePixelRatio) const
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QImage image = blank(pixels, Qt::black);
    if (image.isNull())
        return image;
    try {
        // The workspace is loaded again for each picture, because the preview keeps only IDs and
        // names. The scene is found by the ID that load() stored.
        const QuellorHomeBoardView board{QuellorHomeDefaultCatalog::load(), sceneID, QuellorHomeSurface::display,
                                         settings, data};
        GraphicsContext context(image, ratio);
        board.render(context, QSizeF(pixels.width() / ratio, pixels.height() / ratio), date, true);
    } catch (...) {
        // The workspace became unreadable: the card keeps a black picture.
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace horvex
