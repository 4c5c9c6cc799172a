#include "Faces/ManifoldFace.h"
#include "Faces/PixelCoverage.h"

#include "Faces/StillLayer.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/ThreadKept.h"

#include <QImage>
#include <QRgba64>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

namespace horvex {

namespace {

using namespace pixels;

constexpr double pi = std::numbers::pi;

struct Fan {
    double spread;
    int count;
    double length;
    double hueOffset1;
    double hueOffset2;
};

// One blade of a fan: its outline and the two colours of its gradient, which
// runs from p1 to the middle of its outer side. A blade is filled under an
// opacity; one shape under an opacity is the shape in colours of that
// opacity, so the opacity is folded into the colours.
struct Blade {
    PointF p1, p2, p3, p4;
    Color first, second;
    PointF gradientEnd() const { return PointF((p2.x() + p3.x()) / 2, (p2.y() + p3.y()) / 2); }
};

Blade bladeOf(PointF c, double r0, const Fan& fan, int k)
{
    const double step = fan.spread / fan.count;
    const auto at = [&](double a, double rho) { return PointF(c.x() + rho * std::cos(a), c.y() + rho * std::sin(a)); };
    const double a0 = ManifoldFace::startAngle + k * step;
    const double a1 = a0 + 0.92 * step;
    const bool even = k % 2 == 0;
    const double outer = even ? fan.length : 0.93 * fan.length;
    const double t = std::clamp(double(k) / (fan.count - 1), 0.0, 1.0);
    const double t2 = std::clamp(t + 0.12, 0.0, 1.0);
    const double opacity = even ? 0.95 : 0.78;
    return Blade{at(a0, r0),
                 at(a0, outer),
                 at(a1, outer),
                 at(a1, r0),
                 ManifoldFace::color(28 + fan.hueOffset1 + 177 * t, (78 - 14 * t) / 100, (58 + 2 * t) / 100)
                     .withOpacity(opacity),
                 ManifoldFace::color(28 + fan.hueOffset2 + 177 * t2, (78 - 14 * t2) / 100, (58 + 2 * t2) / 100)
                     .withOpacity(opacity)};
}

// Each blade's start edge, a one-point line.
constexpr Color edgeColor = Color(0, 0, 0, 0.1575);

// The fan drawn through the surface, blade by blade.
void drawFan(GraphicsContext& context, PointF c, double r0, const Fan& fan)
{
    for (int k = 0; k < fan.count; ++k) {
        const Blade b = bladeOf(c, r0, fan, k);
        Path blade;
        blade.move(b.p1);
        blade.addLine(b.p2);
        blade.addLine(b.p3);
        blade.addLine(b.p4);
        blade.closeSubpath();
        const Gradient gradient({Gradient::Stop{b.first, 0}, Gradient::Stop{b.second, 1}});
        context.fill(blade, Shading::linearGradient(gradient, b.p1, b.gradientEnd()));

        Path startEdge;
        startEdge.move(b.p1);
        startEdge.addLine(b.p2);
        context.stroke(startEdge, Shading::color(edgeColor), 1);
    }
}

// ---- Fans drawn straight into pixels -------------------------------------------
//
// The surface blends every fill larger than a few dozen rows on worker
// threads, and a hundred blades a frame spend far more on handing their rows
// over than on the pixels. So the fans are drawn here into pixels of their
// own, the way the surface draws them: the outline's exact covered area on a
// 1/64-pixel grid, the surface's 1024-entry gradient table, its rounding of
// source-over, and its stroker for lines one pixel wide.



// A two-stop gradient's table: premultiplied colours stepped in 16.16 fixed
// point from the first entry to the last, as the surface builds it.
void fillTable(GradientTable& table, QRgba64 a, QRgba64 b)
{
    const double reciprocal = 1.0 / (tableSize - 1);
    const auto delta = [&](int from, int to) { return qint64(std::lround((double(to) - from) * reciprocal * 65536)); };
    const qint64 dr = delta(a.red(), b.red()), dg = delta(a.green(), b.green()), db = delta(a.blue(), b.blue()),
                 da = delta(a.alpha(), b.alpha());
    constexpr qint64 half = 1 << 15;
    qint64 r = (qint64(a.red()) << 16) + half, g = (qint64(a.green()) << 16) + half,
           bl = (qint64(a.blue()) << 16) + half, al = (qint64(a.alpha()) << 16) + half;
    table[0] = a.toArgb32();
    for (size_t i = 1; i + 1 < tableSize; ++i) {
        r += dr;
        g += dg;
        bl += db;
        al += da;
        table[i] = qRgba64(quint16(r >> 16), quint16(g >> 16), quint16(bl >> 16), quint16(al >> 16)).toArgb32();
    }
    table[tableSize - 1] = b.toArgb32();
}

// A linear gradient over device pixels: its table and the position along it.
class GradientShade {
public:
    // `onGround` holds the table's colours already laid on `ground`, for the
    // fully covered pixels that still show only the ground.
    GradientShade(const GradientTable& table, const GradientTable& onGround, quint32 ground, PointF from, PointF to)
        : table_(table), onGround_(onGround), ground_(ground), ox_(from.x()), oy_(from.y())
    {
        const double vx = to.x() - from.x(), vy = to.y() - from.y();
        const double l = vx * vx + vy * vy;
        if (l != 0) {
            dx_ = vx / l;
            dy_ = vy / l;
        }
    }
    // A run of covered pixels starts at (x, y): the position is taken at its
    // first pixel's centre and stepped in 24.8 fixed point along the run.
    void beginRun(int x, int y)
    {
        const double t = ((x + 0.5 - ox_) * dx_ + (y + 0.5 - oy_) * dy_) * (tableSize - 1);
        const double inc = dx_ * (tableSize - 1);
        t_ = int(t * 256);
        inc_ = inc > -1e-5 && inc < 1e-5 ? 0 : int(inc * 256);
    }
    // Pixels x to end of a row, each covered as `coverage` says; a run may be
    // shaded in pieces, each going on from where the last one stopped.
    void run(quint32* row, int x, int end, const quint8* coverage)
    {
        shade(row, x, end, [coverage](int i) { return int(coverage[i]); });
    }
    // Pixels x to end of a row, all covered alike (the inside of a blade's row).
    void run(quint32* row, int x, int end, int coverage)
    {
        if (coverage == 255)
            shade(row, x, end, [](int) { return 255; });
        else
            shade(row, x, end, [coverage](int) { return coverage; });
    }

private:
    template <typename Cover>
    void shade(quint32* row, int x, int end, Cover coverage)
    {
        const quint32* const table = table_.data();
        const quint32* const onGround = onGround_.data();
        const quint32 ground = ground_;
        const int inc = inc_;
        int t = t_ + 128;
        const auto shadeOne = [&](int i) {
            if (coverage(x) == 255 && row[x] == ground)
                row[x] = onGround[i];
            else
                blend(row[x], table[i], coverage(x));
        };
        // Within the table all along the run, the index needs no clamping.
        const int last = t + (end - 1 - x) * inc;
        if (std::min(t, last) >= 0 && (std::max(t, last) >> 8) < tableSize) {
            for (; x < end; ++x, t += inc)
                shadeOne(t >> 8);
        } else {
            for (; x < end; ++x, t += inc)
                shadeOne(std::clamp(t >> 8, 0, tableSize - 1));
        }
        t_ = t - 128;
    }

private:
    const GradientTable& table_;
    const GradientTable& onGround_;
    quint32 ground_;
    double ox_, oy_, dx_ = 0, dy_ = 0;
    int t_ = 0, inc_ = 0;
};

class SolidShade {
public:
    explicit SolidShade(quint32 color) : color_(color) {}
    void beginRun(int, int) {}
    void run(quint32* row, int x, int end, const quint8* coverage) const
    {
        for (; x < end; ++x)
            blend(row[x], color_, coverage[x]);
    }
    void run(quint32* row, int x, int end, int coverage) const
    {
        for (; x < end; ++x)
            blend(row[x], color_, coverage);
    }

private:
    quint32 color_;
};


// A convex quadrilateral on the surface's 1/64-pixel grid, and its rows.
struct Quad {
    // An edge with its ends ordered top to bottom, and which way it ran.
    struct Edge {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0, dir = 0;
    };
    std::array<Edge, 4> edges;
    size_t edgeCount = 0;
    int top = 0, bottom = 0;

    Quad() = default;
    explicit Quad(const std::array<PointF, 4>& points)
    {
        std::array<PointF, 4> corners;
        double y0 = 1e300, y1 = -1e300;
        for (size_t i = 0; i < 4; ++i) {
            corners[i] = PointF(std::round(points[i].x() * 64) / 64, std::round(points[i].y() * 64) / 64);
            y0 = std::min(y0, corners[i].y());
            y1 = std::max(y1, corners[i].y());
        }
        if (y0 < y1 && std::isfinite(y0) && std::isfinite(y1)) {
            top = int(std::clamp(std::floor(y0), -1.0, 1e8));
            bottom = int(std::clamp(std::ceil(y1), -1.0, 1e8));
        }
        // Worked out once rather than for every row the edge is asked about.
        for (size_t i = 0; i < 4; ++i) {
            const PointF p = corners[i], q = corners[(i + 1) % 4];
            Edge e{p.x(), p.y(), q.x(), q.y(), 1};
            // A blade of a dial a hair of a pixel wide can have corners that are not numbers.
            if (e.y0 == e.y1 || !std::isfinite(e.x0) || !std::isfinite(e.y0) || !std::isfinite(e.x1)
                || !std::isfinite(e.y1))
                continue;
            if (e.y0 > e.y1) {
                std::swap(e.x0, e.x1);
                std::swap(e.y0, e.y1);
                e.dir = -1;
            }
            edges[edgeCount++] = e;
        }
    }
};


// Premultiplied pixels drawn into directly, in device pixels, a band of rows
// at a time: all of a band's drawing is done while its rows are at hand.
class Raster {
public:
    Raster(QImage& image, std::vector<double>& cells, std::vector<quint8>& coverage)
        : bits_(image.bits()), stride_(image.bytesPerLine()), w_(image.width()), h_(image.height()), cells_(cells),
          coverage_(coverage)
    {
        cells_.assign(size_t(w_) + 3, 0.0);
        coverage_.assign(size_t(w_) + 3, 0);
    }

    int width() const { return w_; }
    int height() const { return h_; }

    // A quadrilateral's rows in [top, bottom), antialiased by the area it covers of each pixel.
    template <typename Shade>
    void fill(const Quad& quad, Shade& shade, int top, int bottom)
    {
        const int y0 = std::max({quad.top, top, 0}), y1 = std::min({quad.bottom, bottom, h_});
        double* const cells = cells_.data();
        quint8* const coverage = coverage_.data();
        for (int y = y0; y < y1; ++y) {
            // The cells each edge changes on this row, in order along it.
            std::array<std::pair<int, int>, 4> touched;
            size_t n = 0;
            for (size_t i = 0; i < quad.edgeCount; ++i)
                if (const auto range = addEdge(quad.edges[i], y))
                    touched[n++] = *range;
            if (n == 0)
                continue;
            for (size_t i = 1; i < n; ++i)
                for (size_t j = i; j > 0 && touched[j] < touched[j - 1]; --j)
                    std::swap(touched[j], touched[j - 1]);
            // Each pixel's coverage: a running sum of the cells, which holds
            // between the edges' cells. Those stretches between are kept as
            // one coverage each rather than written out pixel by pixel.
            struct Piece {
                int from, to;
                int coverage;  // -1: each pixel's own, in `coverage`
            };
            std::array<Piece, 8> pieces;
            size_t count = 0;
            double sum = 0;
            int x = touched[0].first;
            for (size_t i = 0; i < n; ++i) {
                if (touched[i].first > x) {
                    pieces[count++] = Piece{x, touched[i].first, coverageOf(sum)};
                    x = touched[i].first;
                }
                if (x > touched[i].second)
                    continue;
                const int start = x;
                for (; x <= touched[i].second; ++x) {
                    sum += cells[x];
                    cells[x] = 0;
                    coverage[x] = quint8(coverageOf(sum));
                }
                pieces[count++] = Piece{start, x, -1};
            }
            // The surface blends a row's touching covered pixels as one run.
            quint32* const row = rowAt(y);
            bool inRun = false;
            for (size_t k = 0; k < count; ++k) {
                const int from = pieces[k].from, to = std::min(pieces[k].to, w_);
                if (from >= to)
                    break;
                if (pieces[k].coverage >= 0) {
                    if (pieces[k].coverage == 0) {
                        inRun = false;
                        continue;
                    }
                    if (!inRun)
                        shade.beginRun(from, y);
                    inRun = true;
                    shade.run(row, from, to, pieces[k].coverage);
                    continue;
                }
                for (int i = from; i < to;) {
                    int j = i;
                    while (j < to && coverage[j] != 0)
                        ++j;
                    if (j > i) {
                        if (!inRun)
                            shade.beginRun(i, y);
                        shade.run(row, i, j, coverage);
                        inRun = j == to;
                    }
                    while (j < to && coverage[j] == 0) {
                        inRun = false;
                        ++j;
                    }
                    i = j;
                }
            }
        }
    }

    // A line's pixels on rows [top, bottom) in a colour.
    void draw(const Hairline& line, quint32 color, int top, int bottom)
    {
        top = std::max(top, 0);
        bottom = std::min(bottom, h_);
        line.draw(top, bottom, [&](int x, int y, int coverage) {
            if (x >= 0 && x < w_)
                blend(rowAt(y)[x], color, coverage);
        });
    }

private:
    // Adds an edge's share of a row to the cells: each cell gets the change
    // of covered area it makes, so that a running sum along the row gives each
    // pixel's coverage. Returns the cells it changed.
    std::optional<std::pair<int, int>> addEdge(const Quad::Edge& e, int row)
    {
        const double x0 = e.x0, y0 = e.y0, x1 = e.x1, y1 = e.y1, dir = e.dir;
        const double top = std::max(y0, double(row)), bottom = std::min(y1, double(row + 1));
        if (!(bottom > top))
            return std::nullopt;
        // Found as shares of the edge's height, which stay numbers where a slope would not
        // (an edge a hair of a pixel high). Beyond the sides an edge counts as lying on them.
        const double xa = std::clamp(std::lerp(x0, x1, (top - y0) / (y1 - y0)), 0.0, double(w_));
        const double xb = std::clamp(std::lerp(x0, x1, (bottom - y0) / (y1 - y0)), 0.0, double(w_));
        const double d = (bottom - top) * dir;
        return addEdgeSpan(cells_.data(), xa, xb, d);
    }

    // The pixels' rows, found without asking the image each time.
    quint32* rowAt(int y) const { return reinterpret_cast<quint32*>(bits_ + y * stride_); }

    uchar* bits_;
    qsizetype stride_;
    int w_, h_;
    std::vector<double>& cells_;
    std::vector<quint8>& coverage_;
};

// What the fans' drawing keeps per thread: the pixels, the cells of a row and
// each fan's gradient tables for its blade count.
struct FanPixels {
    QImage pixels;
    std::vector<double> cells;
    std::vector<quint8> coverage;
    struct Tables {
        double hueOffset1 = 0, hueOffset2 = 0;
        int count = -1;
        quint32 ground = 0;
        std::vector<GradientTable> tables, onGround;
    };
    std::array<Tables, 2> fans;
};

// A fan's gradient tables, made again when its blade count (once a minute) or the ground changes.
const FanPixels::Tables& tablesFor(FanPixels::Tables& kept, PointF c, double r0, const Fan& fan, quint32 ground)
{
    if (kept.count != fan.count || kept.hueOffset1 != fan.hueOffset1 || kept.hueOffset2 != fan.hueOffset2
        || kept.ground != ground) {
        kept.tables.resize(size_t(fan.count));
        kept.onGround.resize(size_t(fan.count));
        for (size_t k = 0; k < size_t(fan.count); ++k) {
            const Blade b = bladeOf(c, r0, fan, int(k));
            fillTable(kept.tables[k], premultiplied(b.first), premultiplied(b.second));
            for (size_t i = 0; i < tableSize; ++i) {
                quint32 d = ground;
                blend(d, kept.tables[k][i], 255);
                kept.onGround[k][i] = d;
            }
        }
        kept.count = fan.count;
        kept.hueOffset1 = fan.hueOffset1;
        kept.hueOffset2 = fan.hueOffset2;
        kept.ground = ground;
    }
    return kept;
}

// A blade in device pixels, ready to be drawn band by band.
struct BladePixels {
    Quad body;
    GradientShade shade;
    // The start edge: a hairline, or an outline of its own where it is wider than a pixel.
    Hairline line;
    Quad wideLine;
    bool wide = false;
};

// A fan's blades in the pixels whose top left corner is the device pixel
// `origin` of a canvas `scale` pixels per point.
std::vector<BladePixels> fanPixels(const Raster& raster, const FanPixels::Tables& tables, PointF c, double r0,
                                   const Fan& fan, double scale, QPoint origin)
{
    const auto device = [&](PointF p) { return PointF(p.x() * scale - origin.x(), p.y() * scale - origin.y()); };
    std::vector<BladePixels> blades;
    blades.reserve(size_t(fan.count));
    for (int k = 0; k < fan.count; ++k) {
        const Blade b = bladeOf(c, r0, fan, k);
        const PointF p1 = device(b.p1), p2 = device(b.p2);
        BladePixels& blade = blades.emplace_back(BladePixels{Quad({p1, p2, device(b.p3), device(b.p4)}),
                                                             GradientShade(tables.tables[size_t(k)], tables.onGround[size_t(k)],
                                                                           tables.ground, p1, device(b.gradientEnd())),
                                                             Hairline(), Quad(), scale > 1});
        if (!blade.wide) {
            blade.line = Hairline(p1, p2, QRectF(0, 0, raster.width(), raster.height()));
        } else {
            const double length = std::hypot(p2.x() - p1.x(), p2.y() - p1.y());
            if (length > 0) {
                const PointF n(-(p2.y() - p1.y()) / length * scale / 2, (p2.x() - p1.x()) / length * scale / 2);
                blade.wideLine = Quad({p1 + n, p2 + n, p2 - n, p1 - n});
            }
        }
    }
    return blades;
}

// Draws a fan's blades on rows [top, bottom): each blade's fill, then its start edge.
void drawBand(Raster& raster, std::vector<BladePixels>& blades, int top, int bottom)
{
    const quint32 edge = premultiplied(edgeColor).toArgb32();
    SolidShade solid(edge);
    for (BladePixels& b : blades) {
        raster.fill(b.body, b.shade, top, bottom);
        if (b.wide)
            raster.fill(b.wideLine, solid, top, bottom);
        else
            raster.draw(b.line, edge, top, bottom);
    }
}

// The device pixels a fan's blades and edges may touch.
QRectF fanBounds(PointF c, double r0, const Fan& fan, double scale)
{
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int k = 0; k < fan.count; ++k) {
        const Blade b = bladeOf(c, r0, fan, k);
        for (const PointF& p : {b.p1, b.p2, b.p3, b.p4}) {
            x0 = std::min(x0, p.x());
            y0 = std::min(y0, p.y());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
    }
    const double pad = scale + 2;
    return QRectF(QPointF(x0 * scale - pad, y0 * scale - pad), QPointF(x1 * scale + pad, y1 * scale + pad));
}

void drawHand(GraphicsContext& context, PointF c, double r0, double angle, double tip, double width, Color color,
              bool shadowed, bool tipDot)
{
    Path hand;
    hand.move(PointF(c.x() + r0 * std::cos(angle), c.y() + r0 * std::sin(angle)));
    const PointF end(c.x() + tip * std::cos(angle), c.y() + tip * std::sin(angle));
    hand.addLine(end);
    StrokeStyle style;
    style.lineWidth = width;
    style.lineCap = LineCap::round;
    if (shadowed) {
        context.drawLayer([&](GraphicsContext& g) {
            g.addFilter(Filter::shadow(Color::black().withOpacity(0.5), 6));
            g.stroke(hand, Shading::color(color), style);
        });
    } else {
        context.stroke(hand, Shading::color(color), style);
    }
    if (tipDot) {
        const double r = 0.9 * width;
        context.fill(Path::ellipse(RectF(end.x() - r, end.y() - r, 2 * r, 2 * r)), Shading::color(color));
    }
}

// The device pixels a shadowed hand may touch: its stroke with the surface's
// allowance for joins, and its shadow's reach beyond.
QRectF handReach(PointF c, double r0, double angle, double tip, double width, double scale)
{
    const QRectF segment = QRectF(PointF(c.x() + r0 * std::cos(angle), c.y() + r0 * std::sin(angle)),
                                  PointF(c.x() + tip * std::cos(angle), c.y() + tip * std::sin(angle)))
                               .normalized();
    const double pad = (width / 2 * 10 + 1) * scale + 1 + std::ceil(3 * 6 * scale) + 2;
    return QRectF(segment.left() * scale - pad, segment.top() * scale - pad, segment.width() * scale + 2 * pad,
                  segment.height() * scale + 2 * pad);
}

// Where the fans are drawn into pixels of their own: the two fans, and the
// minute hand that lies between them, made as one picture that is laid on the
// canvas pixel for pixel. False, with nothing drawn, when the canvas is not on
// the pixel grid or the picture would be too large to keep.
bool drawFansAsPixels(GraphicsContext& context, SizeF size, PointF c, double r0, const Fan& minuteFan,
                      const Fan& hourFan, const QRectF& minuteHandBounds, Color background,
                      const std::function<void(GraphicsContext&)>& minuteHand)
{
    const std::optional<double> grid = context.pixelGridScale();
    if (!grid || context.opacity() < 1 || context.blendMode() != BlendMode::normal)
        return false;
    const double scale = *grid;
    const QRectF canvas(0, 0, size.width() * scale, size.height() * scale);
    // Whole-pixel rectangles hold ints: past 2^30 pixels a side their edges and sizes no longer
    // fit, and no screen comes near. Such a canvas is left to the painter.
    if (!(canvas.width() < double(1 << 30) && canvas.height() < double(1 << 30)))
        return false;
    const QRectF need = fanBounds(c, r0, minuteFan, scale)
                            .united(fanBounds(c, r0, hourFan, scale))
                            .united(minuteHandBounds);
    const QRect area = need.intersected(canvas).toAlignedRect().intersected(canvas.toAlignedRect());
    if (area.isEmpty())
        return true;
    if (area.width() > 16384 || area.height() > 16384 || double(area.width()) * area.height() > 64.0 * 1024 * 1024)
        return false;

    // Kept from frame to frame as large as the dial can need on this canvas:
    // fresh pages every frame cost more than the drawing.
    thread_local ThreadKept<FanPixels> keptHere;
    FanPixels& kept = *keptHere;
    QImage& pixels = kept.pixels;
    if (pixels.width() < area.width() || pixels.height() < area.height()
        || double(pixels.width()) * pixels.height() > 4 * canvas.width() * canvas.height() + 4096)
        pixels = QImage(std::max(area.width(), int(std::ceil(canvas.width()))),
                        std::max(area.height(), int(std::ceil(canvas.height()))), QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        return false;
    // Writing detaches the pixels from a picture of an earlier frame that is still held.
    uchar* const bits = pixels.bits();
    const qsizetype stride = pixels.bytesPerLine();
    QImage view(bits, area.width(), area.height(), stride, QImage::Format_ARGB32_Premultiplied);
    // On an opaque background the picture starts as the canvas beneath it
    // and is laid on it as a copy; otherwise it starts clear.
    const quint32 ground = background.opacity >= 1 ? premultiplied(background).toArgb32() : 0u;

    // A band of rows small enough to stay at hand while all its blades are drawn.
    const int band = std::max(8, (128 << 10) / (area.width() * 4));
    Raster raster(view, kept.cells, kept.coverage);
    std::vector<BladePixels> blades =
        fanPixels(raster, tablesFor(kept.fans[0], c, r0, minuteFan, ground), c, r0, minuteFan, scale, area.topLeft());
    for (int top = 0; top < area.height(); top += band) {
        const int bottom = std::min(top + band, area.height());
        for (int y = top; y < bottom; ++y)
            std::fill_n(reinterpret_cast<quint32*>(bits + y * stride), area.width(), ground);
        drawBand(raster, blades, top, bottom);
    }
    {
        GraphicsContext hand(view, scale);
        hand.translateBy(-area.x() / scale, -area.y() / scale);
        minuteHand(hand);
    }
    blades = fanPixels(raster, tablesFor(kept.fans[1], c, r0, hourFan, ground), c, r0, hourFan, scale, area.topLeft());
    // The hour fan's rows within the picture, found in floating point: a fan whose bounds
    // pass any int (or are not numbers) spans them all.
    const QRectF hourRows = fanBounds(c, r0, hourFan, scale).translated(-QPointF(area.topLeft()));
    const int firstHourRow = hourRows.top() > 0 ? int(std::min(std::floor(hourRows.top()), double(area.height()))) : 0;
    const int endHourRows =
        hourRows.bottom() < area.height() ? int(std::max(std::ceil(hourRows.bottom()), 0.0)) : area.height();
    for (int top = firstHourRow; top < endHourRows; top += band)
        drawBand(raster, blades, top, std::min(top + band, area.height()));

    // The picture holds on to the pixels for as long as the surface holds the picture.
    auto* holder = new QImage(pixels);
    const QImage picture(
        holder->constBits(), area.width(), area.height(), holder->bytesPerLine(), QImage::Format_ARGB32_Premultiplied,
        [](void* info) { delete static_cast<QImage*>(info); }, holder);
    context.draw(Image(picture), QRectF(area.x() / scale, area.y() / scale, area.width() / scale, area.height() / scale));
    return true;
}

} // namespace

const QList<FacePalette>& ManifoldFace::palettes()
{
    static const QList<FacePalette> list{FacePalette::bio(), FacePalette::mono()};
    return list;
}

const FaceDescriptor& ManifoldFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("manifold"), QStringLiteral("Manifold"),
        QStringLiteral("A folding fan of warm-to-cool blades; each fan spreads to the time, its leading blade the hand."),
        {}, {}, palettes(), FaceThemeBehavior::custom, FaceCadence::continuous, WidgetTier::medium);
    return d;
}

Color ManifoldFace::color(double hue, double saturation, double lightness)
{
    const double H = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0) / 60.0;
    const double C = (1 - std::abs(2 * lightness - 1)) * saturation;
    const double X = C * (1 - std::abs(std::fmod(H, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(H)) {
    case 0: r = C; g = X; break;
    case 1: r = X; g = C; break;
    case 2: g = C; b = X; break;
    case 3: g = X; b = C; break;
    case 4: r = X; b = C; break;
    default: r = C; b = X; break;
    }
    const double E = lightness - C / 2;
    return Color(r + E, g + E, b + E, 1);
}

// The whole minutes of the hour, but never fewer than six blades.
int ManifoldFace::minuteBladeCount(double minuteFraction)
{
    return std::max(6, int(std::floor(60 * minuteFraction)));
}

// Three blades per hour of the dial on top of four.
int ManifoldFace::hourBladeCount(int hour12, double minuteFraction)
{
    return 4 + int(std::floor(3 * (hour12 + minuteFraction)));
}

void ManifoldFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();
    const ClockTime time(date, env.useUTC);
    const double f = env.reducedMotion ? 0 : date.fractionOfSecond();
    const double s = (time.second + f) / 60;
    const double m = (time.minute + s) / 60;
    const int h12 = time.hour % 12;
    const double minuteAngle = startAngle + 2 * pi * m;
    const double hourAngle = startAngle + 2 * pi * (h12 + m) / 12;
    const double secondAngle = startAngle + 2 * pi * s;

    const PointF c(w / 2, h / 2);
    const double R = 0.46 * std::min(w, h);
    const double r0 = 0.1 * R;

    context.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(env.palette.background));

    const Fan minuteFan{minuteAngle - startAngle, minuteBladeCount(m), R, 0, -8};
    const Fan hourFan{hourAngle - startAngle, hourBladeCount(h12, m), 0.62 * R, -6, -14};
    const double minuteWidth = std::max(0.012 * R, 3.0);
    const auto minuteHand = [&](GraphicsContext& g) {
        drawHand(g, c, r0, minuteAngle, R, minuteWidth, Color::rgb255(255, 251, 233), true, true);
    };
    if (!drawFansAsPixels(context, size, c, r0, minuteFan, hourFan, handReach(c, r0, minuteAngle, R, minuteWidth, context.pixelGridScale().value_or(1)), env.palette.background, minuteHand)) {
        drawFan(context, c, r0, minuteFan);
        minuteHand(context);
        drawFan(context, c, r0, hourFan);
    }
    drawHand(context, c, r0, hourAngle, 0.62 * R, std::max(0.02 * R, 5.0), Color::rgb255(255, 241, 208), true, true);
    drawHand(context, c, r0, secondAngle, 1.02 * R, std::max(0.004 * R, 1.2), Color::white().withOpacity(0.7), false,
             false);

    // The hub depends on the canvas alone: kept as a picture.
    const double hub = 0.09 * R;
    const RectF hubRect(c.x() - hub, c.y() - hub, 2 * hub, 2 * hub);
    drawStillLayer<ManifoldFace, int>(context, size, hubRect.adjusted(-1, -1, 1, 1), 0, [&](GraphicsContext& g) {
        const Gradient hubGradient({Gradient::Stop{Color::white(), 0},
                                    Gradient::Stop{Color::rgb255(217, 178, 122), 0.5},
                                    Gradient::Stop{Color::rgb255(90, 67, 38), 1}});
        g.fill(Path::ellipse(hubRect), Shading::radialGradient(hubGradient, c, 0, hub));
    });
}

} // namespace horvex
