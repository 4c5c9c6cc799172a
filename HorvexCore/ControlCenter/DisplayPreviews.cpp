#include "ControlCenter/DisplayPreviews.h"

#include "Catalogs/HomeUtilityWidgetView.h"
#include "Catalogs/InformationCatalog.h"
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
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    {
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
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(fill);
    return image;
}

// An instrument drawn as its home card at the medium size, shrunk to the tile; one that is
// not offered as a card shows its name.
void paintInformationTile(QPainter& p, const QRectF& r, const QString& informationID, const HorvexSettings& settings,
                          const ScreenData& data, Date date, double ratio)
{
    const auto d = InformationCatalog::descriptor(informationID);
    QPainterPath shape;
    shape.addRoundedRect(r, 10, 10);
    p.save();
    p.setClipPath(shape);
    if (d && d->utilityID) {
        const QSizeF natural = HomeUtilityWidgetView::defaultSize(WidgetTier::medium);
        const double scale = std::min(r.width() / natural.width(), r.height() / natural.height());
        const QSize pixels(std::max(1, int(r.width() * ratio)), std::max(1, int(r.height() * ratio)));
        QImage tile(pixels, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        {
            GraphicsContext context(tile, ratio * std::min(1.0, scale));
            const double points = ratio * std::min(1.0, scale);
            HomeUtilityWidgetView{*d->utilityID, WidgetTier::medium, date, settings, data,
                                  SurfacePreviewRenderingMode::fullColor}
                .render(context, QSizeF(pixels.width() / points, pixels.height() / points));
        }
        p.drawImage(r, tile);
    } else {
        p.fillPath(shape, QColor(255, 255, 255, 16));
        QFont f = p.font();
        f.setPixelSize(std::max(8, int(r.height() / 6)));
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(QColor(235, 235, 245, 200));
        p.drawText(r.adjusted(8, 6, -8, -6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   d ? d->name : informationID);
    }
    p.restore();
}

void paintFaceTile(QPainter& p, const QRectF& r, const QString& faceID, const HorvexSettings& settings,
                   const ScreenData& data, Date date, double ratio)
{
    QPainterPath shape;
    shape.addRoundedRect(r, 10, 10);
    p.save();
    p.setClipPath(shape);
    const QSize pixels(std::max(1, int(r.width() * ratio)), std::max(1, int(r.height() * ratio)));
    QImage face = renderFacePreview(faceID, settings, data, date, pixels, ratio);
    p.drawImage(r, face);
    p.restore();
}

} // namespace

QImage renderDashboardPreview(const DashboardPreset& preset, const HorvexSettings& settings, const ScreenData& data,
                              Date date, QSize pixels, double devicePixelRatio)
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QImage image = blank(pixels, HorvexTheme::background().toQColor());
    if (image.isNull())
        return image;
    const QSizeF size(pixels.width() / ratio, pixels.height() / ratio);
    {
        QPainter p(&image);
        p.scale(ratio, ratio);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const double gap = std::max(3.0, size.width() / 60);
        // The clock tile on the left, the instruments stacked on the right.
        QList<DashboardTileContent> information;
        std::optional<QString> clock;
        for (const auto& tile : preset.tileContents) {
            if (tile.isClock() && !clock)
                clock = tile.referencedID();
            else if (tile.isInformation())
                information << tile;
        }
        const QRectF all(gap, gap, size.width() - 2 * gap, size.height() - 2 * gap);
        QRectF clockRect = all;
        if (!information.isEmpty())
            clockRect.setWidth(all.width() * 0.58);
        if (clock)
            paintFaceTile(p, clockRect, *clock, settings, data, date, ratio);
        if (!information.isEmpty()) {
            const double x = clock ? clockRect.right() + gap : all.left();
            const double w = all.right() - x;
            const double h = (all.height() - gap * (information.size() - 1)) / information.size();
            for (qsizetype i = 0; i < information.size(); ++i)
                paintInformationTile(p, QRectF(x, all.top() + i * (h + gap), w, h),
                                     information.at(i).referencedID(), settings, data, date, ratio);
        }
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
