#include "Faces/NeonFace.h"

#include "Model/ClockTime.h"
#include "Platform/GraphicsContext.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <numbers>

namespace horvex {

namespace {

struct Hue {
    const char* id;
    const char* name;
    double degrees;
};

constexpr std::array<Hue, 5> hues{{
    {"blue", "Blue", 210},
    {"magenta", "Magenta", 300},
    {"cyan", "Cyan", 180},
    {"green", "Green", 130},
    {"amber", "Amber", 40},
}};

constexpr double defaultHue = 210;

QList<FacePalette> huePalettes()
{
    QList<FacePalette> list;
    for (const Hue& h : hues) {
        const Color c = Color::hsb(h.degrees / 360.0, 1, 1);
        list.append(FacePalette{QString::fromLatin1(h.id), QString::fromLatin1(h.name), c, c, Color::black(),
                                c.withOpacity(0.18), false});
    }
    return list;
}

// One segment as placed in the digit: orientation and offsets in units of W
// (the x offset) and of W and T (the y offset).
struct Placement {
    bool horizontal;
    bool right;      // x offset W − T instead of 0
    double yW;       // y offset = yW × W + yT × T
    double yT;
};

constexpr std::array<Placement, 7> placements{{
    {true, false, 0, 0},     // 0 top
    {false, false, 0, 1},    // 1 upper left
    {false, true, 0, 1},     // 2 upper right
    {true, false, 1, -0.5},  // 3 middle
    {false, false, 1, -1},   // 4 lower left
    {false, true, 1, -1},    // 5 lower right
    {true, false, 2, -1},    // 6 bottom
}};

void addHorizontal(Path& p, double a, double b, double W, double T)
{
    p.move(PointF(a, b + T / 2));
    p.addLine(PointF(a + 0.14 * W, b));
    p.addLine(PointF(a + 0.86 * W, b));
    p.addLine(PointF(a + W, b + T / 2));
    p.addLine(PointF(a + 0.86 * W, b + T));
    p.addLine(PointF(a + 0.14 * W, b + T));
    p.closeSubpath();
}

void addVertical(Path& p, double a, double b, double W, double T)
{
    p.move(PointF(a + T / 2, b));
    p.addLine(PointF(a + T, b + 0.14 * W));
    p.addLine(PointF(a + T, b + 0.86 * W));
    p.addLine(PointF(a + T / 2, b + W));
    p.addLine(PointF(a, b + 0.86 * W));
    p.addLine(PointF(a, b + 0.14 * W));
    p.closeSubpath();
}

// The segments of one digit cell whose membership in `lit` equals `wanted`,
// as one path; mirrored about the digit's bottom edge when asked.
Path segments(const std::vector<int>& lit, bool wanted, double x, double y0, double W, double T, bool mirrored)
{
    Path p;
    for (int s = 0; s < 7; ++s) {
        const bool isLit = std::find(lit.begin(), lit.end(), s) != lit.end();
        if (isLit != wanted)
            continue;
        const Placement& place = placements[size_t(s)];
        const double height = place.horizontal ? T : W;
        double dy = place.yW * W + place.yT * T;
        if (mirrored)
            dy = 4 * W - (dy + height);
        const double dx = place.right ? W - T : 0;
        if (place.horizontal)
            addHorizontal(p, x + dx, y0 + dy, W, T);
        else
            addVertical(p, x + dx, y0 + dy, W, T);
    }
    return p;
}

void addGlow(GraphicsContext& layer, Color c, double T)
{
    layer.addFilter(Filter::shadow(c, 0.4 * T));
    layer.addFilter(Filter::shadow(c, 1.2 * T));
}

// ---- Glow sprites --------------------------------------------------------------
//
// The glows are wide blurs and cost far more than everything else in a frame,
// yet each depends only on the digit, the unit, the hue and the pixel scale. So
// each is drawn once into an image of its own, at half the canvas's resolution
// (a glow has no detail a finer image would keep), and composed every frame;
// the sharp segments are then drawn again over their glow. Source-over is
// associative, so composing a cell's drawings as one finished image gives the
// same picture as drawing them one by one.

enum class SpriteKind { glow, reflection };
constexpr int colonGlyph = 10;

struct SpriteKey {
    int glyph;  // a digit, or colonGlyph
    SpriteKind kind;
    double unit;
    double hue;
    double scale;
    friend auto operator<=>(const SpriteKey&, const SpriteKey&) = default;
};

struct Sprite {
    Image image;
    RectF rect;  // where the image goes, in points relative to the cell's top-left corner
};

void colonDots(GraphicsContext& g, double W, double T, Color C)
{
    Path dots;
    dots.addEllipse(RectF(0, 0.62 * W - T / 2, T, T));
    dots.addEllipse(RectF(0, 1.38 * W - T / 2, T, T));
    g.fill(dots, Shading::color(C));
}

// The cell's drawing for a sprite, with the cell's top-left corner at the origin.
void drawSpriteContent(GraphicsContext& g, const SpriteKey& key, Color C)
{
    const double W = key.unit, T = 0.16 * W;
    if (key.glyph == colonGlyph) {
        g.drawLayer([&](GraphicsContext& layer) {
            addGlow(layer, C, T);
            colonDots(layer, W, T, C);
        });
        return;
    }
    const std::vector<int>& lit = NeonFace::digitSegments()[size_t(key.glyph)];
    if (key.kind == SpriteKind::glow) {
        g.drawLayer([&](GraphicsContext& layer) {
            addGlow(layer, C, T);
            layer.fill(segments(lit, true, 0, 0, W, T, false), Shading::color(C));
        });
        return;
    }
    // The blur and the opacity act on the reflection as one picture.
    g.drawLayer([&](GraphicsContext& outer) {
        outer.addFilter(Filter::blur(0.7 * T));
        outer.setOpacity(0.28);
        outer.drawLayer([&](GraphicsContext& layer) {
            layer.fill(segments(lit, false, 0, 0, W, T, true), Shading::color(C.withOpacity(0.03)));
            layer.drawLayer([&](GraphicsContext& inner) {
                addGlow(inner, C, T);
                inner.fill(segments(lit, true, 0, 0, W, T, true), Shading::color(C));
            });
        });
    });
}

// The share of the canvas's resolution glow images are drawn at. The narrower
// glow is a blur of 0.4 T; half the resolution still gives it several pixels,
// while a small canvas keeps every pixel. The glow image also holds the lit
// shapes under their sharp copies, so it is not taken coarser than half, or
// their soft edge would show around the sharp one. The reflection is all blur
// and can go to a quarter.
double glowResolution(double T, double scale, SpriteKind kind = SpriteKind::glow)
{
    const double sigma = 0.4 * T * scale;
    if (kind == SpriteKind::reflection && sigma >= 12)
        return 0.25;
    return sigma >= 6 ? 0.5 : 1.0;
}

Sprite renderSprite(const SpriteKey& key, Color C)
{
    const double W = key.unit, T = 0.16 * W;
    const double cellWidth = key.glyph == colonGlyph ? T : W;
    // How far the ink can reach beyond the shapes: two stacked shadows of
    // three deviations each, plus the reflection's blur.
    const double pad = key.kind == SpriteKind::glow ? 4.9 * T : 7.1 * T;
    const double top = key.kind == SpriteKind::glow ? 0 : 2 * W;
    const RectF area(-pad, top - pad, cellWidth + 2 * pad, 2 * W + 2 * pad);
    const double imageScale = key.scale * glowResolution(T, key.scale, key.kind);
    QImage image(int(std::ceil(area.width() * imageScale)), int(std::ceil(area.height() * imageScale)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    {
        GraphicsContext g(image, imageScale);
        g.translateBy(-area.x(), -area.y());
        drawSpriteContent(g, key, C);
    }
    // Keep only the rows and columns that hold ink.
    int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    }
    if (maxX < 0)
        return {};
    const QRect ink(QPoint(minX, minY), QPoint(maxX, maxY));
    return {Image(image.copy(ink)), RectF(area.x() + minX / imageScale, area.y() + minY / imageScale,
                                          ink.width() / imageScale, ink.height() / imageScale)};
}

const Sprite& sprite(const SpriteKey& key, Color C)
{
    // One cache per drawing thread: faces take no locks. A change of size,
    // hue or scale makes new keys; old ones are dropped in one go.
    thread_local std::map<SpriteKey, Sprite> cache;
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    if (cache.size() >= 48)
        cache.clear();
    return cache.emplace(key, renderSprite(key, C)).first->second;
}

void drawSprite(GraphicsContext& context, const Sprite& s, double x, double y)
{
    if (!s.image.isNull())
        context.draw(s.image, RectF(x + s.rect.x(), y + s.rect.y(), s.rect.width(), s.rect.height()));
}

// Every glow and reflection of the row, composed once a second into one image
// in canvas points: one image is far cheaper to lay under the swaying
// transform than fourteen. All of it is the one colour C, for which source-over
// composition does not depend on order, so the glows can go down before the
// sharp segments and ghosts that the frame draws over them.
struct RowKey {
    std::array<int, 6> digits;
    double unit;
    double hue;
    double scale;
    bool reflection;
    double width;
    double height;
    friend bool operator==(const RowKey&, const RowKey&) = default;
};

// The row's cells, from the left: where each starts (in points) and what it holds.
struct Cell {
    double x;
    int glyph;
};

std::array<Cell, 8> rowCells(const RowKey& key)
{
    const double W = key.unit;
    std::array<Cell, 8> cells{};
    double x = (key.width - 8.42 * W) / 2;
    int digitIndex = 0;
    for (int cell = 0; cell < 8; ++cell) {
        if (cell == 2 || cell == 5) {
            cells[size_t(cell)] = {x, colonGlyph};
            x += 0.16 * W + 0.3 * W;
            continue;
        }
        cells[size_t(cell)] = {x, key.digits[size_t(digitIndex++)]};
        x += W + 0.3 * W;
    }
    return cells;
}

const Sprite& rowSprite(const RowKey& key, Color C)
{
    struct Row {
        std::optional<RowKey> key;
        QImage pixels;
        Sprite sprite;
    };
    thread_local Row cached;
    if (cached.key && *cached.key == key)
        return cached.sprite;
    const double W = key.unit, T = 0.16 * W;
    const double pad = 7.1 * T;
    const double x0 = (key.width - 8.42 * W) / 2;
    const double y0 = (key.height - 2 * W) / 2;
    const RectF area(x0 - pad, y0 - pad, 8.42 * W + 2 * pad, 4 * W + 2 * pad);
    const double imageScale = key.scale * glowResolution(T, key.scale);
    // A row wider than any screen (an absurd canvas) has no image to make.
    const double imageWidth = std::ceil(area.width() * imageScale), imageHeight = std::ceil(area.height() * imageScale);
    const bool makeable = imageWidth >= 0 && imageWidth <= 16384 && imageHeight >= 0 && imageHeight <= 16384;
    const std::array<Cell, 8> cells = rowCells(key);

    // Within a minute only the seconds change: when nothing but some digits
    // differs from the row kept, only the columns those cells' glows can reach
    // are cleared and drawn again, in the same buffer.
    QRect redraw;
    if (cached.key && makeable && !cached.pixels.isNull()) {
        RowKey same = *cached.key;
        same.digits = key.digits;
        if (same == key) {
            const std::array<Cell, 8> before = rowCells(*cached.key);
            for (size_t i = 0; i < cells.size(); ++i) {
                if (cells[i].glyph == before[i].glyph)
                    continue;
                const double left = std::floor((cells[i].x - pad - area.x()) * imageScale) - 1;
                const double right = std::ceil((cells[i].x + W + pad - area.x()) * imageScale) + 1;
                redraw = redraw.united(QRect(int(left), 0, int(right - left), int(imageHeight)));
            }
            redraw = redraw.intersected(cached.pixels.rect());
        }
    }
    if (!makeable) {
        cached = Row{key, QImage(), Sprite{}};
        return cached.sprite;
    }
    // The kept image lets go of the buffer so that drawing on it does not copy it.
    cached.sprite = Sprite{};
    if (redraw.isEmpty()) {
        if (cached.pixels.width() != int(imageWidth) || cached.pixels.height() != int(imageHeight))
            cached.pixels = QImage(int(imageWidth), int(imageHeight), QImage::Format_ARGB32_Premultiplied);
        redraw = cached.pixels.rect();
    }
    if (!cached.pixels.isNull()) {
        {
            QPainter clear(&cached.pixels);
            clear.setCompositionMode(QPainter::CompositionMode_Source);
            clear.fillRect(redraw, Qt::transparent);
        }
        GraphicsContext g(cached.pixels, imageScale);
        g.clip(Path(RectF(redraw.x() / imageScale, redraw.y() / imageScale, redraw.width() / imageScale,
                          redraw.height() / imageScale)));
        g.translateBy(-area.x(), -area.y());
        // Glow images share the row's resolution: set on whole pixels of
        // the row they are copied rather than resampled (a shift of at
        // most half a pixel of a blur many pixels wide).
        const auto drawGlow = [&](const Sprite& s, double x, double y) {
            if (s.image.isNull())
                return;
            const double left = std::round((x + s.rect.x() - area.x()) * imageScale) / imageScale + area.x();
            const double top = std::round((y + s.rect.y() - area.y()) * imageScale) / imageScale + area.y();
            g.draw(s.image, RectF(left, top, s.image.width() / imageScale, s.image.height() / imageScale));
        };
        for (const Cell& cell : cells) {
            // Only the cells whose glow reaches the columns drawn again.
            const double left = (cell.x - pad - area.x()) * imageScale;
            const double right = (cell.x + W + pad - area.x()) * imageScale;
            if (right < redraw.left() - 1 || left > redraw.right() + 2)
                continue;
            drawGlow(sprite({cell.glyph, SpriteKind::glow, W, key.hue, key.scale}, C), cell.x, y0);
            if (key.reflection && cell.glyph != colonGlyph)
                drawSprite(g, sprite({cell.glyph, SpriteKind::reflection, W, key.hue, key.scale}, C), cell.x, y0);
        }
    }
    cached.key = key;
    cached.sprite = cached.pixels.isNull() ? Sprite{} : Sprite{Image(cached.pixels), area};
    return cached.sprite;
}

} // namespace

const FaceDescriptor& NeonFace::descriptor()
{
    static const FaceDescriptor d(QStringLiteral("neon"), QStringLiteral("Neon"),
                                  QStringLiteral("A glowing seven-segment digital clock over its own reflection."), {},
                                  {}, huePalettes(), FaceThemeBehavior::custom, FaceCadence::continuous,
                                  WidgetTier::small);
    return d;
}

const std::array<std::vector<int>, 10>& NeonFace::digitSegments()
{
    static const std::array<std::vector<int>, 10> table{{
        {0, 1, 2, 4, 5, 6},
        {2, 5},
        {0, 2, 3, 4, 6},
        {0, 2, 3, 5, 6},
        {1, 2, 3, 5},
        {0, 1, 3, 5, 6},
        {0, 1, 3, 4, 5, 6},
        {0, 2, 5},
        {0, 1, 2, 3, 4, 5, 6},
        {0, 1, 2, 3, 5, 6},
    }};
    return table;
}

std::array<int, 6> NeonFace::digits(Date date, bool useUTC)
{
    const ClockTime t(date, useUTC);
    return {t.hour / 10, t.hour % 10, t.minute / 10, t.minute % 10, t.second / 10, t.second % 10};
}

double NeonFace::hue(const QString& paletteID)
{
    for (const Hue& h : hues)
        if (paletteID == QLatin1String(h.id))
            return h.degrees;
    return defaultHue;
}

void NeonFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();

    const Color C = Color::hsb(hue(env.palette.id) / 360.0, 1, 1);

    context.fill(Path::rect(RectF(0, 0, w, h)),
                 Shading::linearGradient(Gradient({Color::rgb255(19, 19, 19), Color::black()}), PointF(w / 2, 0),
                                         PointF(w / 2, h)));

    if (!env.reducedMotion) {
        const double t = date.unixSeconds();
        const double tau = 2 * std::numbers::pi;
        context.translateBy(0.02 * w * std::sin(tau * t / 30), 0);
        context.translateBy(w / 2, h / 2);
        context.rotate(0.03 * std::sin(tau * t / 40));
        context.translateBy(-w / 2, -h / 2);
    }

    const double W = std::min(h / 2.4, w / 9);
    const double T = 0.16 * W;
    const double y0 = (h - 2 * W) / 2;
    const std::array<int, 6> shown = digits(date, env.useUTC);
    const auto& table = digitSegments();

    const double hueDegrees = hue(env.palette.id);
    const Sprite& glows = rowSprite(RowKey{shown, W, hueDegrees, context.pointScale(), !env.reducedMotion, w, h}, C);
    drawSprite(context, glows, 0, 0);

    // The sharp shapes over their glows: ghosts, lit segments and colon dots.
    double x = (w - 8.42 * W) / 2;
    int digitIndex = 0;
    Path lit;
    for (int cell = 0; cell < 8; ++cell) {
        if (cell == 2 || cell == 5) {
            lit.addEllipse(RectF(x, y0 + 0.62 * W - T / 2, T, T));
            lit.addEllipse(RectF(x, y0 + 1.38 * W - T / 2, T, T));
            x += 0.16 * W + 0.3 * W;
            continue;
        }
        const std::vector<int>& segmentsLit = table[size_t(shown[size_t(digitIndex++)])];
        context.fill(segments(segmentsLit, false, x, y0, W, T, false), Shading::color(C.withOpacity(0.03)));
        lit.addPath(segments(segmentsLit, true, x, y0, W, T, false));
        x += W + 0.3 * W;
    }
    context.fill(lit, Shading::color(C));
}

} // namespace horvex
