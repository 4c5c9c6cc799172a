/*
 * Describes three showcase cards and paints them one at a time. paintCard publishes its picture
 * source and screen data in thread-local pointers, draws the card and its panel, hands the panel
 * to the scene its tag names, and sets the text below. The scenes draw their faces through
 * picture(), which reads those pointers, so they work properly only inside a paintCard call.
 * cardHeight repeats the spacing and fonts of paintCard, so a change to the layout has to be made
 * in both.
 */
#include "Host/SurfaceShowcase.h"

#include "Catalogs/SurfaceGalleryCatalog.h"
#include "Host/FacePreview.h"
#include "Model/FaceRegistry.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace horvex {

QList<SurfaceShowcaseModel> SurfaceShowcaseModel::all()
{
    const auto collections = WidgetCatalog::collections();
    // A set, because a face listed in several collections should count once in the card's detail
    // text.
    QSet<QString> distinct;
    for (const auto& c : collections)
        for (const auto& id : c.faceIDs)
            distinct.insert(id);
    const auto watch = WatchFaceCatalog::descriptors();
    QList<FaceDescriptor> room;
    // Ids the registry does not know are left out. The order matters: tvScene shows the first face
    // large and the next ones as thumbnails.
    for (const auto& id : SurfaceGalleryCatalog::roomFaceIDs())
        if (const auto d = FaceRegistry::descriptor(id))
            room.append(*d);
    // Each kind fills only the list its scene reads: collections for widgets, descriptors for the
    // other two.
    return {
        {QStringLiteral("small-glanceable"), QStringLiteral("Small & Glanceable"),
         QStringLiteral("Lock Screen, compact widgets, small square canvases"),
         QString::number(distinct.size()) + QStringLiteral(" faces"),
         {SurfaceShowcaseKind::Tag::widgets, collections, {}}},
        {QStringLiteral("wrist-round"), QStringLiteral("Wrist & Round"),
         QStringLiteral("Watch faces and circular complications"),
         QString::number(watch.size()) + QStringLiteral(" faces"), {SurfaceShowcaseKind::Tag::watch, {}, watch}},
        {QStringLiteral("wide-room"), QStringLiteral("Wide & Room"),
         QStringLiteral("Tablet, desktop, and living-room presentation"), QStringLiteral("passive display"),
         {SurfaceShowcaseKind::Tag::tv, {}, room}},
    };
}

namespace SurfaceShowcase {

QColor paper() { return QColor(235, 239, 246); }
QColor panel() { return QColor(226, 232, 241); }
QColor ink() { return QColor(16, 23, 34); }
QColor blue() { return QColor(3, 105, 161); }

// The width less 24, split over three columns and held between 38 and 62: 170 gives about 48.7,
// 120 gives 38 rather than 32.
double watchSide(double w) { return std::clamp((w - 24) / 3, 38.0, 62.0); }

QStringList widgetScenePicks(const QList<WidgetCollection>& collections)
{
    // Looks for the collection by id first. If it is absent, or none of its faces has a
    // descriptor, the collection at the fallback position is used instead.
    const auto pick = [&](const QString& id, int fallback) -> QString {
        const auto first = [](const WidgetCollection& c) -> QString {
            const auto ds = WidgetCatalog::descriptors(c.faceIDs);
            return ds.isEmpty() ? QString() : ds.first().id;
        };
        for (const auto& c : collections)
            if (c.id == id) {
                const QString f = first(c);
                if (!f.isEmpty())
                    return f;
                break;
            }
        if (fallback < collections.size())
            return first(collections.at(fallback));
        // An empty id is a valid answer: faceFrame then shows just the background.
        return {};
    };
    // Three entries come back whatever the catalog holds, and widgetScene relies on that when it
    // indexes them.
    return {pick(QStringLiteral("showcase"), 2), pick(QStringLiteral("standard"), 1),
            pick(QStringLiteral("compact"), 0)};
}

namespace {

constexpr int sceneHeight = 180;

// The picture source and the screen data of the card being painted (cards are painted on
// several threads).
thread_local const FacePictures* currentPictures = nullptr;
// Both pointers refer to arguments of paintCard and are good only until it returns.
thread_local const ScreenData* currentData = nullptr;

QImage picture(const QString& faceID, const HorvexSettings& settings, Date date, QSize pixels, double ratio)
{
    // A supplied picture is asked for by id and pixel size alone; settings and date matter only
    // when the face is rendered below.
    if (currentPictures && *currentPictures) {
        QImage image = (*currentPictures)(faceID, pixels);
        // Tells Qt the image is in device pixels. Without it a picture made for a ratio of 2 would
        // be drawn at twice its size.
        image.setDevicePixelRatio(ratio);
        return image;
    }
    return renderFaceTilePreview(faceID, settings, currentData ? *currentData : ScreenData(), date, pixels, ratio);
}
constexpr int padding = 14;

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// A soft shadow: a few widening translucent copies of the frame's own shape, offset
// downwards (plain shapes, no path operations, so it costs next to nothing).
void shadow(QPainter& p, const QRectF& r, double cornerRadius, bool round, double opacity, double radius, double dy)
{
    p.save();
    p.setPen(Qt::NoPen);
    const int steps = 4;
    // Largest copy first; the overlaps add up, so the shadow is darkest near the frame. A radius
    // of 16 gives copies grown by 8, 6, 4 and 2.
    for (int i = steps; i >= 1; --i) {
        const double grow = radius * i / steps * 0.5;
        const QRectF g = r.adjusted(-grow, -grow + dy, grow, grow + dy);
        p.setBrush(QColor(0, 0, 0, int(255 * opacity / steps)));
        if (round)
            p.drawEllipse(g);
        else
            p.drawRoundedRect(g, cornerRadius + grow, cornerRadius + grow);
    }
    p.restore();
}

// A face drawn into a rounded frame with an outline and a shadow.
void faceFrame(QPainter& p, const QRectF& r, const QString& faceID, const HorvexSettings& settings, Date date,
               double ratio, double radius, double outlineOpacity, double shadowOpacity, double shadowRadius,
               double shadowY, bool round = false)
{
    QPainterPath shape;
    if (round)
        shape.addEllipse(r);
    else
        shape.addRoundedRect(r, radius, radius);
    // Before the clip is set, since the shadow lies mostly outside the shape.
    shadow(p, r, radius, round, shadowOpacity, shadowRadius, shadowY);
    p.save();
    p.setClipPath(shape);
    p.fillRect(r, HorvexTheme::background().toQColor());
    if (!faceID.isEmpty()) {
        // Rounded up so the picture covers the whole frame: 42 wide at a ratio of 1.25 is 52.5, so
        // 53 pixels. The floor of 1 avoids an empty image.
        const QSize pixels(std::max(1, int(std::ceil(r.width() * ratio))),
                           std::max(1, int(std::ceil(r.height() * ratio))));
        const QImage image = picture(faceID, settings, date, pixels, ratio);
        if (!image.isNull())
            p.drawImage(r.topLeft(), image);
    }
    // Ends the clip before the outline is drawn; otherwise the outer half of the line would be cut
    // off.
    p.restore();
    // A round frame gets a faint dark outline and ignores outlineOpacity.
    p.setPen(QPen(round ? alpha(ink(), 0.1) : alpha(Qt::white, outlineOpacity), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

// Here aspect is width over height: 176 wide at 2.05 is about 86 high.
QRectF fit(double aspect, double width, QPointF center)
{
    const double h = width / aspect;
    return {center.x() - width / 2, center.y() - h / 2, width, h};
}

void widgetScene(QPainter& p, const QRectF& scene, const SurfaceShowcaseModel& model, const HorvexSettings& s,
                 Date date, double ratio)
{
    const double w = scene.width();
    const QPointF c = scene.center();
    const QStringList picks = widgetScenePicks(model.kind.collections);
    // Painted from back to front, so each later frame covers the ones before where they overlap.
    // Sideways offsets follow the scene's width, while vertical ones are fixed because its height
    // is.
    faceFrame(p, fit(1, std::min(128.0, 0.56 * w), c + QPointF(0.18 * w, 8)), picks.at(0), s, date, ratio, 8, 0.22,
              0.2, 16, 10);
    faceFrame(p, fit(2.05, std::min(176.0, 0.72 * w), c + QPointF(-0.08 * w, -36)), picks.at(1), s, date, ratio, 8,
              0.22, 0.18, 14, 8);
    faceFrame(p, fit(1, std::min(88.0, 0.36 * w), c + QPointF(-0.25 * w, 44)), picks.at(2), s, date, ratio, 8, 0.22,
              0.16, 10, 6);
    // Lock strip.
    const double stripWidth = std::min(170.0, 0.7 * w);
    // Centred 68 below the scene's middle. With a height of 32 it ends 84 below, inside the 90
    // that half the scene leaves.
    const QRectF strip(c.x() + 0.08 * w - stripWidth / 2, c.y() + 68 - 16, stripWidth, 32);
    const auto lock = WidgetCatalog::lockDescriptors();
    const int n = int(std::min<qsizetype>(3, lock.size()));
    // Each circle takes 30 plus a gap of 8, the same 38 that x advances by. Three take 114,
    // leaving 56 of a full 170 strip for the pill.
    const double rowWidth = n * 30 + n * 8;
    double x = strip.left();
    for (int i = 0; i < n; ++i) {
        faceFrame(p, QRectF(x, strip.top() + 1, 30, 30), lock.at(i).id, s, date, ratio, 15, 0.1, 0.2, 8, 4, true);
        x += 38;
    }
    // On a narrow scene the circles can use up the strip, and the width then stops at zero instead
    // of going negative.
    const QRectF pill(strip.left() + rowWidth, strip.top() + 1, std::max(0.0, stripWidth - rowWidth), 30);
    QPainterPath pillShape;
    pillShape.addRoundedRect(pill, 6, 6);
    shadow(p, pill, 6, false, 0.14, 8, 4);
    p.fillPath(pillShape, QColor(255, 255, 255, int(0.08 * 255)));
    QFont f(QStringLiteral("JetBrains Mono"));
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(blue());
    p.drawText(pill, Qt::AlignCenter, QLocale().toString(date.toQDateTime().toLocalTime().time(), QLocale::ShortFormat));
}

void watchScene(QPainter& p, const QRectF& scene, const SurfaceShowcaseModel& model, const HorvexSettings& s,
                Date date, double ratio)
{
    const double side = watchSide(scene.width());
    const int count = int(std::min<qsizetype>(6, model.kind.descriptors.size()));
    // Rounds up, so four faces take two rows. Two rows at the largest side come to 2 * 74.4 + 10 =
    // 158.8, which fits the scene's 180.
    const int rows = (count + 2) / 3;
    const double gridW = 3 * side + 20;
    const double gridH = rows * 1.2 * side + std::max(0, rows - 1) * 10;
    const QPointF origin(scene.center().x() - gridW / 2, scene.center().y() - gridH / 2);
    for (int i = 0; i < count; ++i) {
        const QRectF cell(origin.x() + (i % 3) * (side + 10), origin.y() + (i / 3) * (1.2 * side + 10), side,
                          1.2 * side);
        QPainterPath body;
        body.addRoundedRect(cell, 18, 18);
        shadow(p, cell, 18, false, 0.24, 10, 5);
        p.fillPath(body, Qt::black);
        // The inner radius of 13 is the body's 18 less this inset of 5, which keeps the border
        // even round the corners.
        const QRectF inner = cell.adjusted(5, 5, -5, -5);
        p.save();
        QPainterPath innerShape;
        innerShape.addRoundedRect(inner, 13, 13);
        p.setClipPath(innerShape);
        const QSize pixels(int(std::ceil(inner.width() * ratio)), int(std::ceil(inner.height() * ratio)));
        const QImage image = picture(model.kind.descriptors.at(i).id, s, date, pixels, ratio);
        // Without a picture the black body stays as it is.
        if (!image.isNull())
            p.drawImage(inner.topLeft(), image);
        p.restore();
        p.setPen(QPen(QColor(255, 255, 255, int(0.2 * 255)), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(body);
    }
}

void tvScene(QPainter& p, const QRectF& scene, const SurfaceShowcaseModel& model, const HorvexSettings& s, Date date,
             double ratio)
{
    const auto& ds = model.kind.descriptors;
    const double w = scene.width();
    const double mainW = std::min(250.0, w);
    const double mainH = mainW * 9 / 16;
    const double thumbW = std::min(42.0, 0.18 * w);
    const double thumbH = thumbW * 9 / 16;
    // The main picture normally sets this height; the thumbnails lie over its lower part, 10 above
    // the shared bottom edge.
    const double stackH = std::max(mainH, thumbH + 10);
    const double bottom = scene.center().y() + stackH / 2;
    const QRectF main(scene.center().x() - mainW / 2, bottom - mainH, mainW, mainH);
    faceFrame(p, main, ds.isEmpty() ? QString() : ds.first().id, s, date, ratio, 8, 0.16, 0.28, 18, 10);
    // With no faces the size less one is -1, which the clamp turns into no thumbnails.
    const int thumbs = int(std::clamp<qsizetype>(ds.size() - 1, 0, 4));
    const double rowW = thumbs * thumbW + std::max(0, thumbs - 1) * 8;
    for (int i = 0; i < thumbs; ++i) {
        const QRectF r(scene.center().x() - rowW / 2 + i * (thumbW + 8), bottom - 10 - thumbH, thumbW, thumbH);
        // Starts at the second face, the first being the main picture, and is painted after it so
        // as to lie on top.
        faceFrame(p, r, ds.at(i + 1).id, s, date, ratio, 5, 0.16, 0.18, 7, 4);
    }
}

QFont font(int pixels, QFont::Weight weight)
{
    QFont f = qApp->font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

} // namespace

int cardHeight(int width)
{
    const QFontMetrics title(font(15, QFont::DemiBold));
    const QFontMetrics sub(font(11, QFont::Normal));
    // Measures one fixed subtitle, the wide card's, so that all cards of the same width get the
    // same height. Space for at most two lines is allowed.
    const int subH = std::min(2 * sub.lineSpacing(),
                              sub.boundingRect(QRect(0, 0, std::max(10, width - 2 * padding), 1000), Qt::TextWordWrap,
                                               QStringLiteral("Tablet, desktop, and living-room presentation"))
                                  .height());
    // Top to bottom as paintCard lays it out: padding, scene, 12, title, 12, subtitle, padding.
    // The result is not less than 246.
    return std::max(246, 2 * padding + sceneHeight + 12 + title.height() + 12 + subH);
}

void paintCard(QPainter& p, const QRectF& rect, const SurfaceShowcaseModel& model, const HorvexSettings& settings,
               Date date, double ratio, const FacePictures& pictures, const ScreenData& data)
{
    // Puts the previous pointers back on the way out, even through an exception, so a nested call
    // leaves the outer card's sources in place.
    struct Scope {
        const FacePictures* previous;
        const ScreenData* previousData;
        Scope(const FacePictures* now, const ScreenData* nowData) : previous(currentPictures), previousData(currentData)
        {
            currentPictures = now;
            currentData = nowData;
        }
        ~Scope()
        {
            currentPictures = previous;
            currentData = previousData;
        }
    } scope(&pictures, &data);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath card;
    // Half a unit in, so that the outline, one unit wide, stays within rect.
    card.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(card, paper());
    p.setPen(QPen(QColor(255, 255, 255, int(0.16 * 255)), 1));
    p.drawPath(card);

    const QRectF scene(rect.left() + padding, rect.top() + padding, rect.width() - 2 * padding, sceneHeight);
    QPainterPath panelShape;
    panelShape.addRoundedRect(scene, 8, 8);
    p.fillPath(panelShape, panel());
    // Keeps the scene's shadows and frames inside the rounded panel; the matching restore frees
    // the text below from that clip.
    p.save();
    p.setClipPath(panelShape);
    switch (model.kind.tag) {
    case SurfaceShowcaseKind::Tag::widgets: widgetScene(p, scene, model, settings, date, ratio); break;
    case SurfaceShowcaseKind::Tag::watch: watchScene(p, scene, model, settings, date, ratio); break;
    case SurfaceShowcaseKind::Tag::tv: tvScene(p, scene, model, settings, date, ratio); break;
    }
    p.restore();

    const QFont titleFont = font(15, QFont::DemiBold);
    const QFont detailFont = font(12, QFont::DemiBold);
    const QFont subFont = font(11, QFont::Normal);
    const QFontMetrics tm(titleFont), dm(detailFont);
    const double rowY = scene.bottom() + 12;
    // The detail text keeps its full width, and the title gets what remains, less a gap of 8.
    const int detailW = dm.horizontalAdvance(model.detail);
    // The title first shrinks, down to 0.82 of its size, and only then is cut. Shrinking goes
    // through the painter's scale, since pixel sizes come only in whole pixels.
    const double room = scene.width() - detailW - 8;
    const QFontMetricsF titleMetrics(titleFont);
    const double titleW = titleMetrics.horizontalAdvance(model.title);
    // With 100 of room a title of 110 shrinks to about 0.91 and fits; one of 150 would need 0.67,
    // stops at 0.82 and is cut.
    const double shrink = titleW > room ? std::max(0.82, room / titleW) : 1.0;
    p.save();
    // The origin sits at the left end of the row's middle line, so a shrunken title stays flush
    // left and vertically centred.
    p.translate(scene.left(), rowY + tm.height() / 2.0);
    p.scale(shrink, shrink);
    p.setFont(titleFont);
    p.setPen(ink());
    // Dividing by shrink undoes the painter's scale, so the box covers exactly the room on the
    // card. The extra 0.5 keeps rounding from cutting a title that was shrunk to fit.
    p.drawText(QRectF(0, -tm.height() / 2.0, room / shrink, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleW * shrink <= room + 0.5 ? model.title
                                             : titleMetrics.elidedText(model.title, Qt::ElideRight, room / shrink));
    p.restore();
    p.setFont(detailFont);
    p.setPen(blue());
    // Uses the title's height, not its own, so both texts share a middle line.
    p.drawText(QRectF(scene.right() - detailW, rowY, detailW, tm.height()), Qt::AlignRight | Qt::AlignVCenter,
               model.detail);
    p.setFont(subFont);
    p.setPen(alpha(ink(), 0.62));
    p.drawText(QRectF(scene.left(), rowY + tm.height() + 12, scene.width(), 40), Qt::TextWordWrap, model.subtitle);
    p.restore();
}

} // namespace SurfaceShowcase

} // namespace horvex
