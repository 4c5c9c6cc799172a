#include "Faces/NeonFace.h"
#include "Faces/PixelCoverage.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/ThreadKept.h"

#include <QPainter>
#include <QTransform>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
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

// The outline of a segment whose top-left corner is at (a, b): an elongated
// hexagon with pointed ends, wound clockwise on the screen.
std::array<PointF, 6> segmentOutline(bool horizontal, double a, double b, double W, double T)
{
    if (horizontal)
        return {PointF(a, b + T / 2), PointF(a + 0.14 * W, b), PointF(a + 0.86 * W, b), PointF(a + W, b + T / 2),
                PointF(a + 0.86 * W, b + T), PointF(a + 0.14 * W, b + T)};
    return {PointF(a + T / 2, b), PointF(a + T, b + 0.14 * W), PointF(a + T, b + 0.86 * W), PointF(a + T / 2, b + W),
            PointF(a, b + 0.86 * W), PointF(a, b + 0.14 * W)};
}

// Calls `use` with the outline of every segment of one digit cell whose
// membership in `lit` equals `wanted`; mirrored about the digit's bottom edge
// when asked.
template <typename Use>
void forEachSegment(const std::vector<int>& lit, bool wanted, double x, double y0, double W, double T, bool mirrored,
                    Use&& use)
{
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
        use(segmentOutline(place.horizontal, x + dx, y0 + dy, W, T));
    }
}

// The same segments as one path.
Path segments(const std::vector<int>& lit, bool wanted, double x, double y0, double W, double T, bool mirrored)
{
    Path p;
    forEachSegment(lit, wanted, x, y0, W, T, mirrored, [&](const std::array<PointF, 6>& outline) {
        p.move(outline[0]);
        for (size_t i = 1; i < outline.size(); ++i)
            p.addLine(outline[i]);
        p.closeSubpath();
    });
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
    // The row's image keeps the opacity of its pixels apart too, one byte a
    // pixel row by row, with fifteen bytes to spare at the end.
    const std::vector<quint8>* opacity = nullptr;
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
    const QRect ink = alphaInkBounds(image);
    if (ink.isEmpty())
        return {};
    return {Image(image.copy(ink)), RectF(area.x() + ink.x() / imageScale, area.y() + ink.y() / imageScale,
                                          ink.width() / imageScale, ink.height() / imageScale)};
}

const Sprite& sprite(const SpriteKey& key, Color C)
{
    // One cache per drawing thread: faces take no locks. A change of size,
    // hue or scale makes new keys; old ones are dropped in one go.
    thread_local ThreadKept<std::map<SpriteKey, Sprite>> cacheKept;
    std::map<SpriteKey, Sprite>& cache = *cacheKept;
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
        std::vector<quint8> opacity;
        Sprite sprite;
    };
    thread_local ThreadKept<Row> cachedKept;
    Row& cached = *cachedKept;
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
        cached = Row{key, QImage(), {}, Sprite{}};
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
        for (int y = redraw.top(); y <= redraw.bottom(); ++y)
            std::memset(cached.pixels.scanLine(y) + size_t(redraw.left()) * 4, 0, size_t(redraw.width()) * 4);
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
    if (!cached.pixels.isNull()) {
        const int width = cached.pixels.width();
        cached.opacity.resize(size_t(width) * size_t(cached.pixels.height()) + 16);
        for (int y = redraw.top(); y <= redraw.bottom(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(cached.pixels.constScanLine(y));
            quint8* to = cached.opacity.data() + size_t(y) * size_t(width);
            for (int x = redraw.left(); x <= redraw.right(); ++x)
                to[x] = quint8(line[x] >> 24);
        }
    }
    cached.key = key;
    cached.sprite =
        cached.pixels.isNull() ? Sprite{} : Sprite{Image(cached.pixels), area, &cached.opacity};
    return cached.sprite;
}

// ---- The frame as pixels ------------------------------------------------------
//
// On a canvas that lies on the pixel grid the whole frame is made here, a band
// of rows at a time on the drawing thread, and handed over as one opaque
// picture. Drawn by the painter, the background, the swaying glow image and
// the segments are large fills that it splits over a pool of threads and waits
// for, which costs more than the pixels themselves. Everything over the
// background is the one colour C, so a pixel is its row's background under C at
// one opacity, which a table per background colour turns into the pixel.

// The sharp shapes of a frame, in points before the sway.
struct Shapes {
    std::vector<std::array<PointF, 6>> ghosts;  // unlit segments, faint
    std::vector<std::array<PointF, 6>> lit;     // lit segments
    std::vector<RectF> dots;                    // colon dots, lit
};

// One edge of an outline in canvas pixels, from its upper to its lower end;
// `winding` is +1 for an edge that runs down, -1 for one that runs up.
struct Edge {
    double x0, y0, x1, y1;
    float winding;
};

// The outline's edges in canvas pixels through `m`. Points are cut to a 64th
// of a pixel, as the painter's rasteriser takes them.
template <typename Points>
void addOutline(std::vector<Edge>& edges, const Points& points, const QTransform& m)
{
    const auto snap = [](double v) { return std::floor(v * 64) / 64; };
    const size_t n = std::size(points);
    for (size_t i = 0; i < n; ++i) {
        const PointF a = m.map(points[i]), b = m.map(points[(i + 1) % n]);
        const double ax = snap(a.x()), ay = snap(a.y()), bx = snap(b.x()), by = snap(b.y());
        if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by)) || ay == by)
            continue;
        if (ay < by)
            edges.push_back({ax, ay, bx, by, 1.0f});
        else
            edges.push_back({bx, by, ax, ay, -1.0f});
    }
}

// The ellipse in a rectangle as the painter draws one, four cubic quarters,
// here cut into short straight pieces.
std::array<PointF, 64> ellipseOutline(const RectF& r)
{
    constexpr double kappa = 0.5522847498;
    const std::array<PointF, 5> ends{PointF(1, 0), PointF(0, 1), PointF(-1, 0), PointF(0, -1), PointF(1, 0)};
    const PointF centre = r.center();
    const double rx = r.width() / 2, ry = r.height() / 2;
    std::array<PointF, 64> points{};
    size_t n = 0;
    for (size_t q = 0; q < 4; ++q) {
        const PointF p0 = ends[q], p3 = ends[q + 1];
        const PointF p1 = p0 + kappa * PointF(-p0.y(), p0.x()), p2 = p3 + kappa * PointF(p3.y(), -p3.x());
        for (int i = 0; i < 16; ++i) {
            const double t = i / 16.0, u = 1 - t;
            const PointF p = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
            points[n++] = centre + PointF(rx * p.x(), ry * p.y());
        }
    }
    return points;
}

// Signed coverage of outlines over a band of rows, accumulated along each row:
// a pixel's coverage is the running sum of its row up to it, so an edge only
// touches the pixels it crosses. Overlapping outlines add up, as in the
// painter's rasteriser, and the sum clamped to one is the coverage (the
// non-zero rule). Two sets of outlines are kept apart, each in its own plane.
class CoverageBand {
public:
    static constexpr int planes = 2;

    void reset(int width, int top, int rows)
    {
        width_ = width;
        top_ = top;
        rows_ = rows;
        const size_t cells = size_t(rows) * size_t(width + 2);
        for (std::vector<float>& plane : cells_)
            if (plane.size() < cells)
                plane.assign(cells, 0.0f);
        if (touched_.size() < size_t(rows))
            touched_.resize(size_t(rows));
        for (int row = 0; row < rows; ++row)
            touched_[size_t(row)].clear();
    }

    void add(const Edge& e, int plane)
    {
        const double top = std::max(double(top_), e.y0), bottom = std::min(double(top_ + rows_), e.y1);
        if (!(bottom > top))
            return;
        const double slope = (e.x1 - e.x0) / (e.y1 - e.y0);
        for (int y = int(std::floor(top)); y < bottom; ++y) {
            const double ya = std::max(double(y), top), yb = std::min(double(y + 1), bottom);
            if (!(yb > ya))
                continue;
            const double xa = e.x0 + (ya - e.y0) * slope, xb = e.x0 + (yb - e.y0) * slope;
            addPiece(plane, y - top_, std::min(xa, xb), std::max(xa, xb), float(yb - ya) * e.winding);
        }
    }

    // The row's cells of a plane (the canvas's width and two more), to be
    // summed and left at zero.
    float* cells(int plane, int row) { return cells_[size_t(plane)].data() + size_t(row) * size_t(width_ + 2); }

    // The runs of cells of a row that edges touched, in order and apart:
    // between them the running sums stay as they are.
    const std::vector<std::pair<int, int>>& runs(int row)
    {
        std::vector<std::pair<int, int>>& list = touched_[size_t(row)];
        std::sort(list.begin(), list.end());
        size_t kept = 0;
        for (const auto& run : list) {
            if (kept > 0 && run.first <= list[kept - 1].second + 1)
                list[kept - 1].second = std::max(list[kept - 1].second, run.second);
            else
                list[kept++] = run;
        }
        list.resize(kept);
        return list;
    }

private:
    // Spreads the area of a piece of edge that crosses one row from x0 to x1
    // (x0 <= x1) over the pixels it passes; d is its signed height.
    void addPiece(int plane, int row, double x0, double x1, float d)
    {
        x0 = std::clamp(x0, 0.0, double(width_));
        x1 = std::clamp(x1, 0.0, double(width_));
        float* a = cells(plane, row);
        const int x0i = int(std::floor(x0));
        const double x1ceil = std::ceil(x1);
        const int x1i = int(x1ceil);
        if (x1i <= x0i + 1) {
            const float xmf = float(0.5 * (x0 + x1) - x0i);
            a[x0i] += d * (1 - xmf);
            a[x0i + 1] += d * xmf;
            touched_[size_t(row)].emplace_back(x0i, x0i + 1);
            return;
        }
        const float s = float(1 / (x1 - x0));
        const float x0f = float(x0 - x0i);
        const float a0 = 0.5f * s * (1 - x0f) * (1 - x0f);
        const float x1f = float(x1 - x1ceil + 1);
        const float am = 0.5f * s * x1f * x1f;
        a[x0i] += d * a0;
        if (x1i == x0i + 2) {
            a[x0i + 1] += d * (1 - a0 - am);
        } else {
            const float a1 = s * (1.5f - x0f);
            a[x0i + 1] += d * (a1 - a0);
            for (int x = x0i + 2; x < x1i - 1; ++x)
                a[x] += d * s;
            const float a2 = a1 + float(x1i - x0i - 3) * s;
            a[x1i - 1] += d * (1 - a2 - am);
        }
        a[x1i] += d * am;
        touched_[size_t(row)].emplace_back(x0i, x1i);
    }

    int width_ = 0, top_ = 0, rows_ = 0;
    std::array<std::vector<float>, planes> cells_;
    std::vector<std::vector<std::pair<int, int>>> touched_;
};

// The canvas's pixels, kept with what depends only on the canvas and the colour.
struct PixelFrame {
    int width = 0, height = 0;
    double pointHeight = 0, scale = 0;
    quint32 color = 0;
    QImage band;                // opaque, a band of rows of the canvas
    std::vector<int> rowTable;  // per row, the table of its background
    // Per background colour: that colour under C at each opacity 0...255.
    std::vector<std::array<quint32, 256>> tables;
    CoverageBand shapes;  // plane 0 the ghosts, plane 1 the lit shapes
    std::vector<quint8> glowRow;  // the glow's opacity along a row
};

// The x of [0, n) with lo <= f0 + x df <= hi, as [first, end); empty when none.
std::pair<int, int> inside(qint64 f0, qint64 df, qint64 lo, qint64 hi, int n)
{
    const auto in = [&](qint64 x) { return f0 + x * df >= lo && f0 + x * df <= hi; };
    if (df == 0)
        return in(0) ? std::pair{0, n} : std::pair{0, 0};
    double a = (double(lo) - double(f0)) / double(df), b = (double(hi) - double(f0)) / double(df);
    if (df < 0)
        std::swap(a, b);
    if (!(b >= 0) || !(a <= n - 1))
        return {0, 0};
    qint64 first = qint64(std::max(0.0, std::ceil(a))), last = qint64(std::min(double(n - 1), std::floor(b)));
    // The estimate is off by rounding at most: settle it on the integers.
    while (first <= last && !in(first))
        ++first;
    while (first > 0 && in(first - 1))
        --first;
    while (last >= first && !in(last))
        --last;
    while (last >= first && last < n - 1 && in(last + 1))
        ++last;
    return first <= last ? std::pair{int(first), int(last + 1)} : std::pair{0, 0};
}

// x × a / 255 for bytes, rounded as the painter rounds it.
inline int mul255(int x, int a)
{
    const int t = x * a;
    return (t + (t >> 8) + 0x80) >> 8;
}

// One row of the glow under the background: n pixels from (fx, fy) in the
// glow's pixels (16.16 fixed point) by steps of (dx, dy), every sample at
// least a pixel inside its right and bottom edges. Bilinear in sixteenths of
// a pixel, as the painter samples an enlarged image; `keep` takes the
// opacities when given.
void sampleGlowScalar(const quint8* __restrict plane, qsizetype stride, int fx, int fy, int dx, int dy, int n,
                      const quint32* __restrict table, quint32* __restrict out, quint8* __restrict keep)
{
    for (int i = 0; i < n; ++i, fx += dx, fy += dy) {
        const quint8* p = plane + stride * (fy >> 16) + (fx >> 16);
        const int wx = (fx >> 12) & 15, wy = (fy >> 12) & 15;
        const int upper = (p[0] << 4) + (p[1] - p[0]) * wx;
        const int lower = (p[stride] << 4) + (p[stride + 1] - p[stride]) * wx;
        const int a = ((upper << 4) + (lower - upper) * wy) >> 8;
        out[i] = table[a];
        if (keep)
            keep[i] = quint8(a);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define NEON_FACE_AVX2 1
// byteMul on eight pixels at once.
__attribute__((target("avx2"))) inline __m256i byteMulAvx2(__m256i x, __m256i a)
{
    const __m256i mask = _mm256_set1_epi32(0x00ff00ff), round = _mm256_set1_epi32(0x00800080);
    __m256i t = _mm256_mullo_epi32(_mm256_and_si256(x, mask), a);
    t = _mm256_and_si256(
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(t, _mm256_and_si256(_mm256_srli_epi32(t, 8), mask)), round),
                          8),
        mask);
    __m256i u = _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(x, 8), mask), a);
    u = _mm256_and_si256(_mm256_add_epi32(_mm256_add_epi32(u, _mm256_and_si256(_mm256_srli_epi32(u, 8), mask)), round),
                         _mm256_set1_epi32(int(0xff00ff00u)));
    return _mm256_or_si256(u, t);
}

// The same, eight pixels at a time. Eight neighbouring samples reach over few
// of the plane's pixels: each group reads a window of sixteen bytes from the
// two or three rows it touches and picks its pixels out of them. The plane
// must have fifteen bytes to spare after its last pixel.
__attribute__((target("avx2"))) void sampleGlowAvx2(const quint8* plane, qsizetype stride, int fx, int fy, int dx,
                                                    int dy, int n, const quint32* table, quint32* out, quint8* keep)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i x = _mm256_add_epi32(_mm256_set1_epi32(fx), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dx)));
    __m256i y = _mm256_add_epi32(_mm256_set1_epi32(fy), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dy)));
    const __m256i stepX = _mm256_set1_epi32(dx * 8), stepY = _mm256_set1_epi32(dy * 8);
    const __m256i fifteen = _mm256_set1_epi32(15), sixteen = _mm256_set1_epi32(16);
    const __m256i one = _mm256_set1_epi32(1), unused = _mm256_set1_epi32(int(0x80800000u));
    const __m256i colour = _mm256_set1_epi32(int(table[255])), background = _mm256_set1_epi32(int(table[0]));
    const __m256i full = _mm256_set1_epi32(255);
    int i = 0;
    for (; i + 8 <= n; i += 8, x = _mm256_add_epi32(x, stepX), y = _mm256_add_epi32(y, stepY)) {
        const int firstX = (fx + i * dx) >> 16, lastX = (fx + (i + 7) * dx) >> 16;
        const int firstY = (fy + i * dy) >> 16, lastY = (fy + (i + 7) * dy) >> 16;
        const int left = std::min(firstX, lastX), top = std::min(firstY, lastY);
        if (std::max(firstX, lastX) - left > 14 || std::max(firstY, lastY) - top > 1) {
            sampleGlowScalar(plane, stride, fx + i * dx, fy + i * dy, dx, dy, 8, table, out + i,
                             keep ? keep + i : nullptr);
            continue;
        }
        const quint8* window = plane + stride * top + left;
        const __m256i row0 = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window)));
        const __m256i row1 =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window + stride)));
        // Each lane picks its pixel and the next from a row: bytes (p, p + 1, none, none).
        const __m256i offset = _mm256_sub_epi32(_mm256_srai_epi32(x, 16), _mm256_set1_epi32(left));
        const __m256i pick =
            _mm256_or_si256(_mm256_or_si256(offset, _mm256_slli_epi32(_mm256_add_epi32(offset, one), 8)), unused);
        __m256i upper = _mm256_shuffle_epi8(row0, pick);
        __m256i lower = _mm256_shuffle_epi8(row1, pick);
        if (firstY != lastY) {
            // The lanes a row further down take the next pair of rows.
            const __m256i row2 =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 2 * stride)));
            const __m256i down = _mm256_cmpgt_epi32(_mm256_srai_epi32(y, 16), _mm256_set1_epi32(top));
            upper = _mm256_blendv_epi8(upper, lower, down);
            lower = _mm256_blendv_epi8(lower, _mm256_shuffle_epi8(row2, pick), down);
        }
        // Bytes (upper left, upper right, lower left, lower right) times
        // (16 - wx, wx, 16 - wx, wx), then the two sums times (16 - wy, wy).
        const __m256i wx = _mm256_and_si256(_mm256_srai_epi32(x, 12), fifteen);
        const __m256i wy = _mm256_and_si256(_mm256_srai_epi32(y, 12), fifteen);
        const __m256i wxPair = _mm256_or_si256(_mm256_sub_epi32(sixteen, wx), _mm256_slli_epi32(wx, 8));
        const __m256i sums = _mm256_maddubs_epi16(_mm256_or_si256(upper, _mm256_slli_epi32(lower, 16)),
                                                  _mm256_or_si256(wxPair, _mm256_slli_epi32(wxPair, 16)));
        const __m256i wyPair = _mm256_or_si256(_mm256_sub_epi32(sixteen, wy), _mm256_slli_epi32(wy, 16));
        const __m256i a = _mm256_srli_epi32(_mm256_madd_epi16(sums, wyPair), 8);
        // table[a]: the colour at a over the background at 255 - a.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_add_epi32(byteMulAvx2(colour, a), byteMulAvx2(background, _mm256_sub_epi32(full, a))));
        if (keep) {
            const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(keep + i), _mm_packus_epi16(words, words));
        }
    }
    if (i < n)
        sampleGlowScalar(plane, stride, fx + i * dx, fy + i * dy, dx, dy, n - i, table, out + i,
                         keep ? keep + i : nullptr);
}
#endif

// One row of the glow under the background: n pixels from (fx, fy) in the
// glow's pixels (16.16 fixed point) by steps of (dx, dy), every sample at
// least a pixel inside the glow's right and bottom edges. Bilinear in
// sixteenths of a pixel, as the painter samples an enlarged image; `keep`,
// when given, takes the opacities.
void sampleGlow(const quint8* plane, qsizetype stride, int fx, int fy, int dx, int dy, int n, const quint32* table,
                quint32* out, quint8* keep)
{
#ifdef NEON_FACE_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        sampleGlowAvx2(plane, stride, fx, fy, dx, dy, n, table, out, keep);
        return;
    }
#endif
    sampleGlowScalar(plane, stride, fx, fy, dx, dy, n, table, out, keep);
}

// Rows made at a time: they are handed to the canvas while they are still in
// the processor's cache.
constexpr int bandRows = 32;

// Draws the whole frame as pixels; false, having drawn nothing, when the
// canvas is not on the pixel grid or too large to keep.
bool drawFrameAsPixels(GraphicsContext& context, double w, double h, const Shading& background, const QTransform& sway,
                       const Sprite& glows, const Shapes& shapes, Color C)
{
    const std::optional<double> grid = context.pixelGridScale();
    if (!grid || context.opacity() != 1 || context.blendMode() != BlendMode::normal)
        return false;
    const double scale = *grid;
    const std::optional<QSize> pixelSize = pixels::wholePixelCanvas(w, h, scale);
    if (!pixelSize)
        return false;
    const int width = pixelSize->width(), height = pixelSize->height();
    const QTransform toCanvas = sway * QTransform::fromScale(scale, scale);
    if (!toCanvas.isInvertible())
        return false;

    // From a canvas pixel's centre to the glow image's pixels, in 16.16 fixed
    // point, less half a pixel: where the painter samples a transformed image.
    const QImage& glow = glows.image.qtImage();
    qint64 fdx = 0, fdy = 0;
    double rowX = 0, rowY = 0, originX = 0, originY = 0;
    const bool hasGlow = !glow.isNull() && glows.opacity && glow.width() >= 2 && glow.height() >= 2 && glows.rect.width() > 0
                         && glows.rect.height() > 0;
    if (hasGlow) {
        const QTransform toGlow = toCanvas.inverted() * QTransform::fromTranslate(-glows.rect.x(), -glows.rect.y())
                                  * QTransform::fromScale(glow.width() / glows.rect.width(),
                                                          glow.height() / glows.rect.height());
        const double m[] = {toGlow.m11(), toGlow.m12(), toGlow.m21(), toGlow.m22(), toGlow.dx(), toGlow.dy()};
        for (double v : m)
            if (!(std::abs(v) < 1e6))
                return false;
        fdx = std::llround(toGlow.m11() * 65536);
        fdy = std::llround(toGlow.m12() * 65536);
        // A glow many times finer than the canvas (a tiny thumbnail) is left to the painter.
        if (std::abs(fdx) > (1 << 24) || std::abs(fdy) > (1 << 24))
            return false;
        rowX = toGlow.m21();
        rowY = toGlow.m22();
        originX = toGlow.m11() * 0.5 + toGlow.m21() * 0.5 + toGlow.dx() - 0.5;
        originY = toGlow.m12() * 0.5 + toGlow.m22() * 0.5 + toGlow.dy() - 0.5;
    }

    const quint32 color = C.toQColor().rgba() | 0xff000000u;
    thread_local ThreadKept<PixelFrame> frameKept;
    PixelFrame& frame = *frameKept;
    if (frame.band.isNull() || frame.width != width || frame.height != height || frame.pointHeight != h
        || frame.scale != scale || frame.color != color) {
        frame = PixelFrame();
        QImage band(width, std::min(bandRows, height), QImage::Format_RGB32);
        // The background depends on the row alone: one column of it, drawn by the painter.
        QImage column(1, height, QImage::Format_ARGB32_Premultiplied);
        if (band.isNull() || column.isNull())
            return false;
        column.fill(Qt::transparent);
        {
            GraphicsContext g(column, scale);
            g.fill(Path::rect(RectF(0, 0, w, h)), background);
        }
        frame.rowTable.resize(size_t(height));
        for (int y = 0; y < height; ++y) {
            const quint32 bg = reinterpret_cast<const quint32*>(column.constScanLine(y))[0] | 0xff000000u;
            if (frame.tables.empty() || frame.tables.back()[0] != bg) {
                std::array<quint32, 256> table{};
                for (quint32 a = 0; a < 256; ++a)
                    table[a] = byteMul(color, a) + byteMul(bg, 255 - a);
                frame.tables.push_back(table);
            }
            frame.rowTable[size_t(y)] = int(frame.tables.size()) - 1;
        }
        frame.band = std::move(band);
        frame.width = width;
        frame.height = height;
        frame.pointHeight = h;
        frame.scale = scale;
        frame.color = color;
        frame.glowRow.assign(size_t(width), 0);
    }

    std::vector<Edge> ghostEdges, litEdges;
    for (const auto& outline : shapes.ghosts)
        addOutline(ghostEdges, outline, toCanvas);
    for (const auto& outline : shapes.lit)
        addOutline(litEdges, outline, toCanvas);
    for (const RectF& dot : shapes.dots)
        addOutline(litEdges, ellipseOutline(dot), toCanvas);
    double shapesTop = height, shapesBottom = 0;
    for (const std::vector<Edge>* edges : {&ghostEdges, &litEdges})
        for (const Edge& e : *edges) {
            shapesTop = std::min(shapesTop, e.y0);
            shapesBottom = std::max(shapesBottom, e.y1);
        }
    const int ghostAlpha = C.withOpacity(0.03).toQColor().alpha();

    const qint64 xLimit = (qint64(glow.width()) - 1) * 65536 - 1, yLimit = (qint64(glow.height()) - 1) * 65536 - 1;
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        const bool shaped = shapesBottom > top && shapesTop < top + rows;
        if (shaped) {
            frame.shapes.reset(width, top, rows);
            for (const Edge& e : ghostEdges)
                frame.shapes.add(e, 0);
            for (const Edge& e : litEdges)
                frame.shapes.add(e, 1);
        }
        quint32* bits = reinterpret_cast<quint32*>(frame.band.bits());
        const qsizetype stride = frame.band.bytesPerLine() / 4;
        for (int row = 0; row < rows; ++row) {
            const int y = top + row;
            quint32* out = bits + stride * row;
            const quint32* table = frame.tables[size_t(frame.rowTable[size_t(y)])].data();
            int from = 0, to = 0;
            qint64 fx = 0, fy = 0;
            if (hasGlow) {
                fx = std::llround((originX + rowX * y) * 65536);
                fy = std::llround((originY + rowY * y) * 65536);
                const auto [ax, bx] = inside(fx, fdx, 0, xLimit, width);
                const auto [ay, by] = inside(fy, fdy, 0, yLimit, width);
                from = std::max(ax, ay);
                to = std::max(from, std::min(bx, by));
            }
            std::fill(out, out + from, table[0]);
            std::fill(out + to, out + width, table[0]);
            if (to > from) {
                const qint64 startX = fx + fdx * from, startY = fy + fdy * from;
                sampleGlow(glows.opacity->data(), glow.width(), int(startX), int(startY), int(fdx), int(fdy),
                           to - from, table, out + from, shaped ? frame.glowRow.data() + from : nullptr);
            }
            if (!shaped)
                continue;
            const std::vector<std::pair<int, int>>& runs = frame.shapes.runs(row);
            if (runs.empty())
                continue;
            // The faint ghosts, then the lit shapes, over the glow: the
            // coverage changes only in the runs that edges touched.
            float* ghostCells = frame.shapes.cells(0, row);
            float* litCells = frame.shapes.cells(1, row);
            const quint8* glowRow = frame.glowRow.data();
            int ghostCover = 0, litCover = 0;  // the opacities each lays down here, 0...255
            const auto paint = [&](int x) {
                int a = x >= from && x < to ? glowRow[x] : 0;
                a = ghostCover + mul255(a, 255 - ghostCover);
                a = litCover + mul255(a, 255 - litCover);
                out[x] = table[a];
            };
            float ghost = 0, lit = 0;
            int x = runs.front().first;
            for (const auto& [first, last] : runs) {
                // Between runs the coverage holds.
                const int end = std::min(first, width);
                if (litCover == 255)
                    std::fill(out + std::min(x, end), out + end, table[255]);
                else if (ghostCover != 0 || litCover != 0)
                    for (; x < end; ++x)
                        paint(x);
                for (x = first; x <= last; ++x) {
                    ghost += ghostCells[x];
                    lit += litCells[x];
                    ghostCells[x] = 0;
                    litCells[x] = 0;
                    ghostCover = mul255(ghostAlpha, int(std::min(1.0f, std::abs(ghost)) * 255 + 0.5f));
                    litCover = int(std::min(1.0f, std::abs(lit)) * 255 + 0.5f);
                    if (x < width && (ghostCover != 0 || litCover != 0))
                        paint(x);
                }
            }
        }
        context.draw(Image(rows == frame.band.height() ? frame.band : frame.band.copy(0, 0, width, rows)),
                     RectF(0, top / scale, w, rows / scale));
    }
    return true;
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

    const double hueDegrees = hue(env.palette.id);
    const Color C = Color::hsb(hueDegrees / 360.0, 1, 1);
    const Shading background = Shading::linearGradient(Gradient({Color::rgb255(19, 19, 19), Color::black()}),
                                                       PointF(w / 2, 0), PointF(w / 2, h));

    // The sway: a drift sideways and a tilt about the canvas's centre. Steps
    // that come out as no number are left out.
    QTransform sway;
    if (!env.reducedMotion) {
        const double t = date.unixSeconds();
        const double tau = 2 * std::numbers::pi;
        const double drift = 0.02 * w * std::sin(tau * t / 30), tilt = 0.03 * std::sin(tau * t / 40);
        if (std::isfinite(drift))
            sway = QTransform::fromTranslate(drift, 0);
        sway = QTransform::fromTranslate(w / 2, h / 2) * sway;
        if (std::isfinite(tilt))
            sway = QTransform(std::cos(tilt), std::sin(tilt), -std::sin(tilt), std::cos(tilt), 0, 0) * sway;
        sway = QTransform::fromTranslate(-w / 2, -h / 2) * sway;
    }

    const double W = std::min(h / 2.4, w / 9);
    const double T = 0.16 * W;
    const double y0 = (h - 2 * W) / 2;
    const std::array<int, 6> shown = digits(date, env.useUTC);
    const auto& table = digitSegments();
    const Sprite& glows = rowSprite(RowKey{shown, W, hueDegrees, context.pointScale(), !env.reducedMotion, w, h}, C);

    // The sharp shapes over their glows: ghosts, lit segments and colon dots.
    Shapes shapes;
    double x = (w - 8.42 * W) / 2;
    int digitIndex = 0;
    for (int cell = 0; cell < 8; ++cell) {
        if (cell == 2 || cell == 5) {
            shapes.dots.push_back(RectF(x, y0 + 0.62 * W - T / 2, T, T));
            shapes.dots.push_back(RectF(x, y0 + 1.38 * W - T / 2, T, T));
            x += 0.16 * W + 0.3 * W;
            continue;
        }
        const std::vector<int>& segmentsLit = table[size_t(shown[size_t(digitIndex++)])];
        forEachSegment(segmentsLit, false, x, y0, W, T, false,
                       [&](const std::array<PointF, 6>& outline) { shapes.ghosts.push_back(outline); });
        forEachSegment(segmentsLit, true, x, y0, W, T, false,
                       [&](const std::array<PointF, 6>& outline) { shapes.lit.push_back(outline); });
        x += W + 0.3 * W;
    }
    if (drawFrameAsPixels(context, w, h, background, sway, glows, shapes, C))
        return;

    // Off the pixel grid the painter draws it all.
    context.fill(Path::rect(RectF(0, 0, w, h)), background);
    if (!env.reducedMotion) {
        const double t = date.unixSeconds();
        const double tau = 2 * std::numbers::pi;
        context.translateBy(0.02 * w * std::sin(tau * t / 30), 0);
        context.translateBy(w / 2, h / 2);
        context.rotate(0.03 * std::sin(tau * t / 40));
        context.translateBy(-w / 2, -h / 2);
    }
    drawSprite(context, glows, 0, 0);
    const auto polygon = [](Path& path, const std::array<PointF, 6>& outline) {
        path.move(outline[0]);
        for (size_t i = 1; i < outline.size(); ++i)
            path.addLine(outline[i]);
        path.closeSubpath();
    };
    // Each digit's ghosts are one fill, as each digit's lit segments and the
    // dots are of one.
    size_t ghost = 0;
    digitIndex = 0;
    for (int cell = 0; cell < 8; ++cell) {
        if (cell == 2 || cell == 5)
            continue;
        const std::vector<int>& segmentsLit = table[size_t(shown[size_t(digitIndex++)])];
        Path ghosts;
        for (size_t n = 0; n < 7 - segmentsLit.size(); ++n)
            polygon(ghosts, shapes.ghosts[ghost++]);
        context.fill(ghosts, Shading::color(C.withOpacity(0.03)));
    }
    Path lit;
    for (const auto& outline : shapes.lit)
        polygon(lit, outline);
    for (const RectF& dot : shapes.dots)
        lit.addEllipse(dot);
    context.fill(lit, Shading::color(C));
}

} // namespace horvex
