/*
 * Lays out and paints a 16:9 board with one clock tile and a column of up to two information
 * tiles. Layout and rendering share a single routine, draw, which works out rectangles and
 * accessibility labels first and paints only if it has a context. Each tile goes through the same
 * frame step, which clips the content, restores the rounded corners and adds the outline. The
 * full-window widget holds the time its timer last read, paints a board into an image at device
 * resolution and copies that image to the window.
 */
#include "Display/DashboardBoard.h"

#include "Catalogs/HomeUtilityWidgetView.h"
#include "Catalogs/InformationCatalog.h"
#include "Faces/PlainLanguageFace.h"
#include "Faces/WordClockFace.h"
#include "Model/ClockTime.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Model/TemperatureUnit.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace horvex {

namespace {

constexpr double boardAspect = 16.0 / 9.0;
// A share of the whole board's width, not of the width left inside the padding.
constexpr double clockWidthFraction = 0.66;
constexpr double tileCorner = 22;
// The platform's standard padding around a text tile's content, and the
// text styles it uses.
constexpr double textTilePadding = 16;
constexpr double textTileSpacing = 10;
constexpr double captionSize = 12;
constexpr double title2Size = 22;
// At this limit the 22-point value text is 12.1 points, just above the 12-point caption.
constexpr double valueMinimumScale = 0.55;

const Color& tileFill()
{
    static const Color c = Color::white(1, 0.045);
    return c;
}
const Color& tileOutline()
{
    static const Color c = Color::white(1, 0.1);
    return c;
}
const Color& secondaryText()
{
    static const Color c = Color::rgb255(235, 235, 245, 0.6);
    return c;
}

// Tile origins land on whole device pixels, so faces that keep pictures as
// pixels can draw them 1:1.
double snap(double v, double scale) { return std::round(v * scale) / scale; }

RectF snapped(const RectF& r, double scale)
{
    // The edges are rounded, not the size, so equal edges of two rectangles stay equal and a width
    // may change by up to a device pixel. At scale 2, a span from 10.3 to 20.2 becomes 10.5 to 20,
    // so 9.9 turns into 9.5.
    const double x0 = snap(r.left(), scale), y0 = snap(r.top(), scale);
    const double x1 = snap(r.right(), scale), y1 = snap(r.bottom(), scale);
    return RectF(x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
}

// Words set on lines no wider than `width`; a word wider than the line stays whole.
QStringList wrapped(const GraphicsContext& context, const QString& text, const Font& font, double width)
{
    QStringList lines;
    QString line;
    // Skipping empty parts means repeated, leading and trailing spaces disappear from the result.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The check for an empty line keeps an over-wide first word from pushing a blank line
        // ahead of it.
        if (!line.isEmpty() && context.resolve(Text(candidate).font(font)).measure().width() > width) {
            lines.append(line);
            line = word;
        } else {
            line = candidate;
        }
    }
    // Empty text still yields one empty line, so callers get at least one line to measure.
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}

// The parts of a w × h rectangle outside its rounded shape: four corner pieces.
Path cornersOutside(double w, double h)
{
    const Path shape = Path::roundedRect(RectF(0, 0, w, h), tileCorner);
    // Normally 22 × 1.6 = 35.2 points. The half-side limits keep the four squares from overlapping
    // on small tiles: a 60 × 100 tile uses 30.
    const double c = std::min({tileCorner * 1.6, w / 2, h / 2});  // a continuous corner reaches past its radius
    Path corners;
    for (const RectF& square : {RectF(0, 0, c, c), RectF(w - c, 0, c, c), RectF(0, h - c, c, c), RectF(w - c, h - c, c, c)}) {
        QPainterPath piece;
        piece.addRect(square);
        // What remains of the square after the rounded shape is taken away is the sliver to be
        // painted over.
        const QPainterPath outside = piece.subtracted(shape.qtPath());
        Path part;
        part.addPath(Path([&outside](Path& p) {
            for (const QPolygonF& polygon : outside.toFillPolygons()) {
                if (polygon.isEmpty())
                    continue;
                p.move(polygon.first());
                for (qsizetype i = 1; i < polygon.size(); ++i)
                    p.addLine(polygon[i]);
                p.closeSubpath();
            }
        }));
        corners.addPath(part);
    }
    return corners;
}

// The tile's 1-point outline as one filled ring: the same picture as a
// translucent stroke, without the offscreen pass a translucent stroke needs.
Path outlineRing(double w, double h)
{
    // The ring straddles the tile's edge, half a point on each side. For a tile 100 wide, the
    // outer shape is 101 wide with radius 22.5 and the inner one 99 wide with radius 21.5, which
    // leaves a band 1 point thick.
    const QPolygonF outer = Path::roundedRect(RectF(-0.5, -0.5, w + 1, h + 1), tileCorner + 0.5).qtPath().toFillPolygon();
    QPolygonF innerRing = Path::roundedRect(RectF(0.5, 0.5, w - 1, h - 1), tileCorner - 0.5).qtPath().toFillPolygon();
    std::reverse(innerRing.begin(), innerRing.end());
    const QPolygonF& inner = innerRing;  // wound the other way: a hole under either fill rule
    return Path([&](Path& p) {
        for (const QPolygonF* polygon : {&outer, &inner}) {
            if (polygon->isEmpty())
                continue;
            p.move(polygon->first());
            for (qsizetype i = 1; i < polygon->size(); ++i)
                p.addLine((*polygon)[i]);
            p.closeSubpath();
        }
    });
}

// A tile: its fill and content clipped to the rounded shape, then the outline.
// The content is clipped to the tile's rectangle (cheap for every drawing
// operation of a face) and the rounded corners are then cut back to the board's
// background, which gives the same picture on the board's opaque background.
// Content that covers its whole rectangle with an opaque colour hides the
// tile's faint fill, so that fill is left out for it.
void drawTileFrame(GraphicsContext& context, const RectF& rect, bool opaqueContent,
                   const std::function<void(GraphicsContext&)>& content)
{
    context.drawLayer([&](GraphicsContext& tile) {
        tile.translateBy(rect.left(), rect.top());
        // The clip is set on this inner context only. The corners and the ring go to the outer
        // one, where the half point of ring beyond the rectangle is not cut away.
        tile.drawLayer([&](GraphicsContext& clipped) {
            clipped.clip(Path::rect(RectF(0, 0, rect.width(), rect.height())));
            if (!opaqueContent)
                clipped.fill(Path::roundedRect(RectF(0, 0, rect.width(), rect.height()), tileCorner),
                             Shading::color(tileFill()));
            content(clipped);
        });
        // This has to follow the content, whose square corners it covers, and come before the
        // ring, which it would otherwise paint over at the corners.
        tile.fill(cornersOutside(rect.width(), rect.height()), Shading::color(HorvexTheme::background()));
        tile.fill(outlineRing(rect.width(), rect.height()), Shading::color(tileOutline()));
    });
}

} // namespace

double DashboardBoard::spacing(SizeF board)
{
    // A 1280 × 720 board gets 720 × 0.018 = 12.96; the floor of 8 applies once the shorter side is
    // below about 444.
    return std::max(std::min(board.width(), board.height()) * 0.018, 8.0);
}

double DashboardBoard::padding(SizeF board)
{
    // The same board gets 720 × 0.026 = 18.72, and the floor of 10 applies below a shorter side of
    // about 385.
    return std::max(std::min(board.width(), board.height()) * 0.026, 10.0);
}

RectF DashboardBoard::fittedBoard(SizeF offered)
{
    // Sizes that cannot be drawn leave here with an empty rectangle, which draw takes as its
    // signal to stop.
    if (!isDrawable(offered))
        return RectF();
    double w = offered.width(), h = offered.height();
    // The side that is too long is cut down and the board centred. An offer of 1000 × 1000 gives
    // 1000 × 562.5 placed 218.75 down; 1000 × 500 gives about 888.9 × 500 placed 55.6 in from the
    // left.
    if (w / h > boardAspect)
        w = h * boardAspect;
    else
        h = w / boardAspect;
    return RectF((offered.width() - w) / 2, (offered.height() - h) / 2, w, h);
}

FaceEnvironment DashboardBoard::clockEnvironment(const QString& faceID, const HorvexSettings& settings,
                                                 const ScreenData& screenData)
{
    return settings.renderEnvironment(faceID, true, false, false, screenData);
}

QString DashboardBoard::clockAccessibilityLabel(const QString& faceID, const HorvexSettings& settings, Date date)
{
    const std::optional<FaceDescriptor> descriptor = FaceRegistry::descriptor(faceID);
    const QString name = descriptor ? descriptor->name : QStringLiteral("Clock");
    return name + QStringLiteral(" clock, ") + ClockTime(date, settings.useUTC).timeString(settings.twelveHour);
}

QString DashboardBoard::textTileValue(const QString& informationID, Date date)
{
    if (informationID == QLatin1String("WordPhraseComplication")) {
        // The user's own clock, whatever the UTC setting says.
        const QTime local = date.toQDateTime().toLocalTime().time();
        // A date with no valid local time is phrased as midnight, 0:00.
        return PlainLanguageFace::timePhrase(local.isValid() ? local.hour() : 0, local.isValid() ? local.minute() : 0);
    }
    // Other known ids have no live value here; the tile shows the descriptor's name.
    if (const std::optional<InformationDescriptor> d = InformationCatalog::descriptor(informationID))
        return d->name;
    return QStringLiteral("Unavailable");
}

DashboardBoardLayout DashboardBoard::layout(SizeF size) const
{
    DashboardBoardLayout result;
    draw(nullptr, size, result);
    return result;
}

void DashboardBoard::render(GraphicsContext& context, SizeF size, DashboardBoardLayout* layout) const
{
    DashboardBoardLayout local;
    // draw needs a layout to fill, so a local one stands in when the caller wants none.
    draw(&context, size, layout ? *layout : local);
}

// Fills the layout and, given a context, paints from it. The tile list, rectangles and labels must
// be complete before the painting half starts, because that half reads them back instead of
// working them out again.
void DashboardBoard::draw(GraphicsContext* context, SizeF size, DashboardBoardLayout& layout) const
{
    // Resetting first keeps tiles from an earlier call out of a reused layout. If the size is not
    // drawable, the accessibility label is the only thing set.
    layout = DashboardBoardLayout();
    layout.accessibilityLabel = preset.name + QStringLiteral(" dashboard");
    const RectF board = fittedBoard(size);
    if (board.isEmpty())
        return;
    // Without a context the tiles snap to whole points, so rectangles from layout can differ by a
    // fraction of a point from those rendered at a higher scale.
    const double scale = context ? context->pointScale() : 1.0;
    layout.board = board;
    layout.spacing = spacing(board.size());
    layout.padding = padding(board.size());
    const double S = layout.spacing, P = layout.padding;

    std::optional<DashboardTileContent> clockTile;
    QList<DashboardTileContent> infoTiles;
    // The first clock and the first two information tiles win, in preset order; further ones are
    // dropped.
    for (const DashboardTileContent& t : preset.tileContents) {
        if (t.isClock() && !clockTile)
            clockTile = t;
        else if (t.isInformation() && infoTiles.size() < 2)
            infoTiles.append(t);
    }

    // The row inside the padding: the clock slot, then the information column.
    const RectF inner = board.adjusted(P, P, -P, -P);
    // With no clock tile, the information column starts at the left padding and takes the full
    // inner width.
    double columnLeft = inner.left();
    if (clockTile) {
        // On a 1280 × 720 board the clock is 844.8 wide, so the column starts at 18.72 + 844.8 +
        // 12.96 = 876.48 and is 384.8 wide.
        const double clockWidth = board.width() * clockWidthFraction;
        DashboardBoardLayout::Tile tile;
        tile.content = *clockTile;
        tile.rect = snapped(RectF(inner.left(), inner.top(), clockWidth, inner.height()), scale);
        tile.accessibilityLabel = clockAccessibilityLabel(clockTile->referencedID(), settings, date);
        // A face is made only to learn whether the id can be drawn. The fallback has to match the
        // one in the painting step, or the layout would name a face that is not on screen.
        tile.drawnFaceID = FaceRegistry::makeFace(clockTile->referencedID()) ? clockTile->referencedID()
                                                                             : WordClockFace::descriptor().id;
        layout.clock = tile;
        columnLeft = inner.left() + clockWidth + (infoTiles.isEmpty() ? 0 : S);
    }
    const double columnWidth = std::max(0.0, inner.right() - columnLeft);
    const int count = int(infoTiles.size());
    // The gaps between tiles come off before the height is shared out: with two tiles on a 1280 ×
    // 720 board, (682.56 − 12.96) / 2 = 334.8 each. The count test avoids dividing by zero.
    const double tileHeight = count > 0 ? std::max(0.0, (inner.height() - S * (count - 1)) / count) : 0;
    for (int i = 0; i < count; ++i) {
        const QString id = infoTiles[i].referencedID();
        const std::optional<InformationDescriptor> d = InformationCatalog::descriptor(id);
        DashboardBoardLayout::Tile tile;
        tile.content = infoTiles[i];
        // Each position is worked out from unrounded values and snapped on its own, so rounding
        // does not add up down the column.
        tile.rect = snapped(RectF(columnLeft, inner.top() + i * (tileHeight + S), columnWidth, tileHeight), scale);
        // A card is a tile whose descriptor exists and carries a utility id. The later steps rely
        // on this when they dereference both without checking.
        tile.isCard = d && d->utilityID;
        if (!tile.isCard) {
            tile.caption = d ? d->name : QStringLiteral("Information");
            tile.value = textTileValue(id, date);
            tile.accessibilityLabel = tile.caption + QStringLiteral(", ") + tile.value;
        }
        layout.information.append(tile);
    }

    // One view is set up once and reused for all the cards. Only utilityID differs between them,
    // so it must be set before each label or render; otherwise the previous card's id is used.
    HomeUtilityWidgetView card;
    card.tier = WidgetTier::medium;
    card.date = date;
    card.settings = settings;
    card.data = screenData;
    card.renderingMode = SurfacePreviewRenderingMode::fullColor;
    for (DashboardBoardLayout::Tile& tile : layout.information)
        if (tile.isCard) {
            card.utilityID = *InformationCatalog::descriptor(tile.content.referencedID())->utilityID;
            tile.accessibilityLabel = card.accessibilityLabel();
        }

    // The layout is complete at this point, so a call without a context ends here.
    if (!context)
        return;
    // The board has to be opaque in this colour before any tile is drawn, because the tiles'
    // corners are painted over with the same colour.
    context->fill(Path::rect(board), Shading::color(HorvexTheme::background()));

    if (layout.clock) {
        const DashboardBoardLayout::Tile& tile = *layout.clock;
        const QString faceID = tile.content.referencedID();
        const FaceEnvironment env = clockEnvironment(faceID, settings, screenData);
        drawTileFrame(*context, tile.rect, env.palette.background.opacity >= 1, [&](GraphicsContext& g) {
            const SizeF canvas = tile.rect.size();
            g.fill(Path::rect(RectF(QPointF(0, 0), canvas)), Shading::color(env.palette.background));
            std::unique_ptr<ClockFace> face = FaceRegistry::makeFace(faceID);
            // An id that yields no face is drawn as a word clock, still with the environment built
            // for the requested id.
            if (!face)
                face = std::make_unique<WordClockFace>();
            face->render(g, canvas, date, env);
        });
    }

    for (const DashboardBoardLayout::Tile& tile : layout.information) {
        // A full-colour card paints its own opaque background.
        drawTileFrame(*context, tile.rect, tile.isCard, [&](GraphicsContext& g) {
            if (tile.isCard) {
                card.utilityID = *InformationCatalog::descriptor(tile.content.referencedID())->utilityID;
                card.render(g, tile.rect.size());
                return;
            }
            // Caption over value, leading, centred vertically; the value wraps
            // and shrinks (to 0.55 at most) when the tile is too small.
            const double width = std::max(1.0, tile.rect.width() - 2 * textTilePadding);
            const double height = std::max(1.0, tile.rect.height() - 2 * textTilePadding);
            const Font captionFont = Font::system(captionSize, FontWeight::semibold);
            const ResolvedText caption = g.resolve(Text(tile.caption).font(captionFont).foregroundColor(secondaryText()));
            const double captionHeight = caption.measure().height();
            double valueScale = 1;
            QStringList lines;
            double lineHeight = 0;
            // Tries the value at full size and then in steps of 0.05, wrapping afresh each time
            // because a smaller font can fit more words on a line. It stops at the first size that
            // fits or at the minimum scale.
            for (;;) {
                const Font valueFont = Font::system(title2Size * valueScale, FontWeight::semibold, FontDesign::rounded);
                lines = wrapped(g, tile.value, valueFont, width);
                // The line height comes from a fixed sample with a tall letter and a descender, so
                // it does not vary with the words shown.
                lineHeight = g.resolve(Text(QStringLiteral("Hg")).font(valueFont)).measure().height();
                double widest = 0;
                for (const QString& line : lines)
                    widest = std::max(widest, g.resolve(Text(line).font(valueFont)).measure().width());
                // Width needs its own test because wrapped leaves a word longer than the line
                // whole.
                const bool fits = widest <= width && captionHeight + textTileSpacing + lineHeight * lines.size() <= height;
                if (fits || valueScale <= valueMinimumScale)
                    break;
                // Clamping makes the scale land exactly on the minimum, so the loop is certain to
                // end despite rounding in the repeated subtraction.
                valueScale = std::max(valueMinimumScale, valueScale - 0.05);
            }
            const Font valueFont = Font::system(title2Size * valueScale, FontWeight::semibold, FontDesign::rounded);
            const double total = captionHeight + textTileSpacing + lineHeight * lines.size();
            // If the text is too tall even at the minimum scale, this can be negative; the
            // overflow is then shared between top and bottom and cut by the tile's clip.
            double y = (tile.rect.height() - total) / 2;
            g.draw(caption, PointF(textTilePadding, y), UnitPoint::topLeading());
            y += captionHeight + textTileSpacing;
            for (const QString& line : lines) {
                g.draw(Text(line).font(valueFont).foregroundColor(HorvexTheme::cyan()), PointF(textTilePadding, y),
                       UnitPoint::topLeading());
                y += lineHeight;
            }
        });
    }
}

// ---- The full-window view ------------------------------------------------------

DashboardDisplayView::DashboardDisplayView(const DashboardPreset& preset, const HorvexSettings& settings,
                                           const ScreenData& screenData, std::function<void()> onExit, QWidget* parent)
    : QWidget(parent), m_preset(preset), m_settings(settings), m_screenData(screenData), m_onExit(std::move(onExit))
{
    setObjectName(QStringLiteral("dashboard-display-") + preset.id);
    setAccessibleName(preset.name + QStringLiteral(" dashboard"));
    // Qt does not clear the widget before painting when this is set, so paintEvent has to cover
    // the whole area itself, including the bands around the board.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_back = new QPushButton(QStringLiteral("\u2039  Back"), this);
    m_back->setObjectName(QStringLiteral("dashboard-back"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    m_back->setMinimumSize(44, 44);
    m_back->move(22, 22);
    m_back->adjustSize();
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_onExit)
            m_onExit();
    });
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &DashboardDisplayView::tick);
    m_timer.start();
    // Read once now, so that a paint before the first tick already has a time to show.
    m_date = m_clock();
}

void DashboardDisplayView::setClock(std::function<Date()> clock)
{
    // An empty function restores the system clock, so m_clock stays callable for the timer. The
    // tick that follows shows the new clock at once instead of up to a second later.
    m_clock = clock ? std::move(clock) : std::function<Date()>(&Date::now);
    tick();
}

void DashboardDisplayView::tick()
{
    // The time is stored here and not read while painting, so repaints between ticks, such as
    // during a resize, show the same moment.
    m_date = m_clock();
    update();
}

void DashboardDisplayView::paintEvent(QPaintEvent*)
{
    const double scale = devicePixelRatioF();
    // Rounding up covers a partial last pixel under fractional scaling: 1001 points at 1.25 is
    // 1251.25, which needs 1252 pixels.
    QImage image(QSize(int(std::ceil(width() * scale)), int(std::ceil(height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    // The ratio stays at 1 while drawing because the context is given the scale itself; a ratio on
    // the image as well would apply it twice.
    image.setDevicePixelRatio(1);
    const SizeF size(width(), height());
    m_drawer.run([&] {
        GraphicsContext context(image, scale);
        context.fill(Path::rect(RectF(0, 0, size.width(), size.height())), Shading::color(HorvexTheme::background()));
        const DashboardBoard board{m_preset, m_settings, m_screenData, m_date};
        board.render(context, size);
    });
    // Set only now, so that drawImage treats the pixels as device pixels and the picture appears
    // at the widget's own size.
    image.setDevicePixelRatio(scale);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), image);
}

} // namespace horvex
