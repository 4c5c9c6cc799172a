#include "Faces/MyceliumFace.h"
#include "Faces/PixelCoverage.h"

#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/ThreadKept.h"

#include <QDate>
#include <QRgba64>
#include <QDateTime>
#include <QImage>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

using pixels::sideArea;

// ---- Constants ---------------------------------------------------------------

constexpr std::array<const char*, 7> weekdayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> monthNames{"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};

constexpr Color branchColor = Color::rgb255(92, 217, 255);
constexpr double growthWindow = 0.05;  // of a day: a branch takes 72 minutes to reach full length
constexpr int maxDepth = 6;
constexpr std::size_t branchLimit = 620;
constexpr double panelShare = 0.41, portraitPanelShare = 0.4;

// ---- The generator -------------------------------------------------------------

// A Mulberry32 stream on a 32-bit state; every draw advances the state.
double draw(std::uint32_t& state)
{
    state += 0x6D2B79F5u;
    std::uint32_t z = state;
    z = (z ^ (z >> 15)) * (z | 1u);
    z = (z + ((z ^ (z >> 7)) * (z | 61u))) ^ z;
    return double(z ^ (z >> 14)) / 4294967296.0;
}

void growBranch(int depth, std::vector<MyceliumFace::Branch>& branches, std::uint32_t& seed, double x, double y,
                double angle, double length, double base)
{
    if (depth > maxDepth || length < 0.03 * base || branches.size() >= branchLimit)
        return;
    const double r1 = draw(seed);
    const double sway = draw(seed) * 6.283;
    const double pulse = draw(seed) * 6.283;
    const double birth = std::min(std::pow((r1 * 0.9 + depth) / (maxDepth + 1), 1.85), 0.992);
    const double x2 = x + std::cos(angle) * length;
    const double y2 = y + std::sin(angle) * length;
    branches.push_back({x, y, x2, y2, birth, depth, sway, pulse});
    const int count = draw(seed) < 0.5 ? 3 : 2;
    const double spread = draw(seed) * 0.55 + 0.5;
    for (int k = 0; k < count; ++k) {
        const double a = draw(seed);
        const double b = draw(seed);
        const double childAngle = angle + spread * (k - (count - 1) * 0.5) + (a - 0.5) * 0.28;
        growBranch(depth + 1, branches, seed, x2, y2, childAngle, length * (b * 0.18 + 0.6), base);
    }
}

// The calendar date of an instant on the chosen clock; absent when it has none.
std::optional<QDate> calendarDate(Date date, bool useUTC)
{
    const QDateTime utc = date.toQDateTime();
    if (!utc.isValid())
        return std::nullopt;
    const QDate d = utc.toTimeZone(ClockTime::calendar(useUTC)).date();
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// How much the day's network, grown from `centre`, must shrink about it so that all of
// it stays inside `room`: the branches at full length, their bend (a chord's quadratic
// curve strays at most 0.03 of its length from it), and a few points for the stroke,
// the node at a tip and the spark. 1 when it fits as it is.
double fitScale(const std::vector<MyceliumFace::Branch>& branches, QPointF centre, const QRectF& room)
{
    constexpr double pad = 3;
    double scale = 1;
    const auto limit = [&](double reach, double space) {
        if (reach > 0)
            scale = std::min(scale, std::max(space - pad, 0.0) / reach);
    };
    for (const MyceliumFace::Branch& b : branches) {
        const double bend = 0.03 * std::hypot(b.x2 - b.x, b.y2 - b.y);
        for (const QPointF p : {QPointF(b.x, b.y), QPointF(b.x2, b.y2)}) {
            limit(p.x() - centre.x() + bend, room.right() - centre.x());
            limit(centre.x() - p.x() + bend, centre.x() - room.left());
            limit(p.y() - centre.y() + bend, room.bottom() - centre.y());
            limit(centre.y() - p.y() + bend, centre.y() - room.top());
        }
    }
    return scale;
}

// The day's network, sorted by birth, kept per drawing thread for the last
// seed and area: it changes only at midnight or with the canvas. Grown at the
// full size the root lengths give, it often reached past its area: clipped, it
// stopped at a hard edge and ran under the caption. It is drawn shrunk about its
// centre, for the whole day alike, to stay in `room`.
const std::vector<MyceliumFace::Branch>& sortedNetwork(std::uint32_t seed, QPointF centre, double base,
                                                       const QRectF& room)
{
    struct Entry {
        std::uint32_t seed = 0;
        QPointF centre;
        double base = -1;
        QRectF room;
        std::vector<MyceliumFace::Branch> branches;
    };
    thread_local ThreadKept<Entry> cacheKept;
    Entry& cache = *cacheKept;
    if (cache.base != base || cache.seed != seed || cache.centre != centre || cache.room != room) {
        cache.branches = MyceliumFace::grow(seed, centre, base);
        const double scale = fitScale(cache.branches, centre, room);
        if (scale < 1)
            for (MyceliumFace::Branch& b : cache.branches) {
                b.x = centre.x() + scale * (b.x - centre.x());
                b.y = centre.y() + scale * (b.y - centre.y());
                b.x2 = centre.x() + scale * (b.x2 - centre.x());
                b.y2 = centre.y() + scale * (b.y2 - centre.y());
            }
        std::stable_sort(cache.branches.begin(), cache.branches.end(),
                         [](const MyceliumFace::Branch& a, const MyceliumFace::Branch& b) { return a.birth < b.birth; });
        cache.seed = seed;
        cache.centre = centre;
        cache.base = base;
        cache.room = room;
    }
    return cache.branches;
}

struct Frame {
    FacePalette palette;
    double p = 0;            // day progress
    double t = 0;            // animation time
    bool reducedMotion = false;
    int second = 0;
};

// ---- The network ---------------------------------------------------------------

// What a frame draws of one branch: its curve, and the node at its tip and
// the spark along it when it has them (a radius of 0 for none).
struct BranchMarks {
    QPointF start, control, tip;
    double width = 0;
    Color color;
    QPointF node;
    double nodeRadius = 0;
    Color nodeColor;
    QPointF spark;
    double sparkRadius = 0;
};

// The branches that have begun to grow by the frame's progress, in the order drawn.
void branchMarks(const Frame& f, const std::vector<MyceliumFace::Branch>& branches, std::vector<BranchMarks>& marks)
{
    marks.clear();
    const double t = f.t;
    for (const MyceliumFace::Branch& b : branches) {
        double u = (f.p - b.birth) / growthWindow;
        if (!(u > 0))
            break;  // sorted by birth: no later branch has started either
        u = std::min(u, 1.0);
        const double g = 1 - b.gen / 7.0;
        const double e = 1 - (1 - u) * (1 - u);
        BranchMarks m;
        m.start = QPointF(b.x, b.y);
        const QPointF d((b.x2 - b.x) * e, (b.y2 - b.y) * e);
        m.tip = m.start + d;
        const double o = f.reducedMotion ? 1 : 0.6 + 0.4 * std::sin(1.3 * t + b.pulse);
        const double opacity = std::min((0.45 + 0.55 * e) * (0.05 + 0.14 * g) * o + 0.035, 1.0);
        const double w = f.reducedMotion ? 0 : 0.06 * std::sin(b.sway + 0.5 * t);
        const QPointF mid = (m.start + m.tip) / 2;
        m.control = QPointF(mid.x() - d.y() * w, mid.y() + d.x() * w);
        m.width = (0.4 + 0.6 * e) * std::max(2 * g, 0.6);
        m.color = branchColor.withOpacity(opacity);
        if (u >= 1 && b.gen >= 2 && b.gen <= 5) {
            m.node = m.tip;
            m.nodeRadius = 1.6 + 1.2 * g;
            m.nodeColor = branchColor.withOpacity(f.reducedMotion ? 0.25
                                                                  : (0.4 + 0.4 * std::sin(1.7 * t + b.pulse)) * 0.5);
        }
        if (u >= 1 && b.gen >= 1 && b.gen <= 3 && !f.reducedMotion) {
            m.spark = m.start + d * std::fmod(b.pulse * 0.16 + 0.11 * t, 1.0);
            m.sparkRadius = 1.3;
        }
        marks.push_back(m);
    }
}

// Additive drawings add up the same in any order, and drawings that do not
// touch add up the same whether drawn one by one or as one path. So the
// network's hundreds of strokes and dots are gathered into one path per
// drawn colour (as the surface stores it, 8 bits per premultiplied channel)
// and width, among shapes that keep clear of each other: far fewer draws,
// the same pixels.
class AdditiveBatches {
public:
    // `reach` bounds the shape's ink (antialiasing included).
    template <typename Shape>
    void add(Color color, double width, const QRectF& reach, Shape shape)
    {
        const QRgba64 premultiplied = qPremultiply(color.toQColor().rgba64());
        const Key key{premultiplied.toArgb32(), width};
        std::vector<std::size_t>& candidates = index_[key];
        for (std::size_t i : candidates) {
            Batch& b = batches_[i];
            if (std::none_of(b.reach.begin(), b.reach.end(), [&](const QRectF& r) { return r.intersects(reach); })) {
                shape(b.path);
                b.reach.push_back(reach);
                return;
            }
        }
        candidates.push_back(batches_.size());
        batches_.push_back({color, width, Path(), {reach}});
        shape(batches_.back().path);
    }

    void stroke(GraphicsContext& context) const
    {
        for (const Batch& b : batches_)
            context.stroke(b.path, Shading::color(b.color), StrokeStyle::round(b.width));
    }
    void fill(GraphicsContext& context) const
    {
        for (const Batch& b : batches_)
            context.fill(b.path, Shading::color(b.color));
    }

private:
    struct Key {
        quint32 argb;
        double width;
        bool operator<(const Key& o) const { return argb != o.argb ? argb < o.argb : width < o.width; }
    };
    struct Batch {
        Color color;
        double width;
        Path path;
        std::vector<QRectF> reach;
    };
    std::vector<Batch> batches_;
    std::map<Key, std::vector<std::size_t>> index_;
};

QRectF reachOf(std::initializer_list<QPointF> points, double halfWidth)
{
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const QPointF& p : points) {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    const double pad = halfWidth + 2;  // the stroke, and a pixel of antialiasing either side
    return QRectF(QPointF(x0 - pad, y0 - pad), QPointF(x1 + pad, y1 + pad));
}

// The branches, nodes and sparks drawn by the painter: batched where they
// add up, one by one where a light palette draws them plainly.
void paintBranches(GraphicsContext& layer, const std::vector<BranchMarks>& marks, bool additive,
                   const FacePalette& palette)
{
    AdditiveBatches strokes, dots;
    for (const BranchMarks& m : marks) {
        const auto curve = [&](Path& path) {
            path.move(m.start);
            path.addQuadCurve(m.tip, m.control);
        };
        if (additive) {
            strokes.add(m.color, m.width, reachOf({m.start, m.tip, m.control}, m.width / 2), curve);
        } else {
            Path path;
            curve(path);
            layer.stroke(path, Shading::color(m.color), StrokeStyle::round(m.width));
        }
        const auto dot = [&](QPointF at, double radius, Color c) {
            if (additive)
                dots.add(c, 0, reachOf({at}, radius), [&](Path& path) { path.addPath(Path::circle(at, radius)); });
            else
                layer.fill(Path::circle(at, radius), Shading::color(c));
        };
        if (m.nodeRadius > 0)
            dot(m.node, m.nodeRadius, m.nodeColor);
        if (m.sparkRadius > 0)
            dot(m.spark, m.sparkRadius, palette.text.withOpacity(0.5));
    }
    strokes.stroke(layer);
    dots.fill(layer);
}

// Hundreds of thin additive strokes handed to the painter cost an outline
// each and, being many spans, a hand-off to its worker threads and back; on
// a busy machine the hand-offs cost more than the pixels. So the network is
// drawn here into premultiplied pixels, one thread, no hand-off. A stroke's
// coverage of a pixel is the area of the pixel within half its width of the
// curve (the most any one piece of the flattened curve covers, so the
// stroke never doubles up over itself), and each stroke adds its colour
// times that coverage, saturating, as the additive blend does.
class NetworkPixels {
public:
    explicit NetworkPixels(QImage& image)
        : pixels_(reinterpret_cast<quint32*>(image.bits())), stride_(int(image.bytesPerLine() / 4)),
          width_(image.width()), height_(image.height())
    {
        // Every stroke leaves the coverage as it found it, all zero, so it is
        // cleared only when it is made.
        thread_local ThreadKept<std::vector<quint8>> coverageKept;
        std::vector<quint8>& coverage = *coverageKept;
        const std::size_t cells = std::size_t(width_) * std::size_t(height_);
        if (coverage.size() != cells)
            coverage.assign(cells, 0);
        coverage_ = coverage.data();
        touched_.clear();
    }

    // A quadratic curve with round caps, `radius` half its width; all in pixels.
    void curve(QPointF from, QPointF control, QPointF to, double radius, quint32 premultiplied)
    {
        // The curve strays from its chord by half its control point's offset;
        // pieces whose chords stray from it less than a twentieth of a pixel.
        const QPointF offset = control - (from + to) / 2;
        const double stray = 0.5 * std::hypot(offset.x(), offset.y());
        const int pieces = std::clamp(int(std::ceil(std::sqrt(std::min(stray, 1e6) / 0.05))), 1, 24);
        QPointF previous = from;
        for (int i = 1; i <= pieces; ++i) {
            const double k = double(i) / pieces, j = 1 - k;
            const QPointF next = from * (j * j) + control * (2 * j * k) + to * (k * k);
            capsule(previous, next, radius);
            previous = next;
        }
        flush(premultiplied);
    }

    void dot(QPointF centre, double radius, quint32 premultiplied)
    {
        capsule(centre, centre, radius);
        flush(premultiplied);
    }

private:
    static int level(double distance, double radius, double p, double q)
    {
        const double c = sideArea(distance + radius, p, q) - sideArea(distance - radius, p, q);
        return int(std::clamp(c, 0.0, 1.0) * 255 + 0.5);
    }

    // The segment from a to b grown by `radius` with round ends.
    void capsule(QPointF a, QPointF b, double radius)
    {
        // Pixel centres further than this from the segment get no ink.
        const double reach = radius + 0.75;
        const double top = std::min(a.y(), b.y()) - reach, bottom = std::max(a.y(), b.y()) + reach;
        const double left = std::min(a.x(), b.x()) - reach, right = std::max(a.x(), b.x()) + reach;
        if (!(bottom > 0 && right > 0 && top < height_ && left < width_))
            return;
        const int y0 = int(std::max(0.0, std::floor(top))), y1 = int(std::min(height_ - 1.0, std::floor(bottom)));
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double length = std::sqrt(dx * dx + dy * dy);
        const double ux = length > 1e-9 ? dx / length : 1, uy = length > 1e-9 ? dy / length : 0;
        const double p = std::max(std::abs(ux), std::abs(uy)), q = std::min(std::abs(ux), std::abs(uy));
        for (int y = y0; y <= y1; ++y) {
            const double cy = y + 0.5, vy = cy - a.y();
            // The centres of this row within reach: the hull of the two end
            // discs and the band between them.
            double lo = 1e300, hi = -1e300;
            for (const QPointF& end : {a, b}) {
                const double ey = cy - end.y(), squared = reach * reach - ey * ey;
                if (squared > 0) {
                    const double half = std::sqrt(squared);
                    lo = std::min(lo, end.x() - half);
                    hi = std::max(hi, end.x() + half);
                }
            }
            if (length > 1e-9 && std::abs(uy) > 1e-12) {
                // across = vy ux - vx uy within ±reach, along = vx ux + vy uy within [0, length]
                double bl = (vy * ux - reach) / uy, bh = (vy * ux + reach) / uy;
                if (bl > bh)
                    std::swap(bl, bh);
                if (std::abs(ux) > 1e-12) {
                    double al = (0 - vy * uy) / ux, ah = (length - vy * uy) / ux;
                    if (al > ah)
                        std::swap(al, ah);
                    bl = std::max(bl, al);
                    bh = std::min(bh, ah);
                } else if (vy * uy < 0 || vy * uy > length) {
                    bl = 1e300;
                }
                if (bl <= bh) {
                    lo = std::min(lo, a.x() + bl);
                    hi = std::max(hi, a.x() + bh);
                }
            } else if (length > 1e-9 && std::abs(vy) < reach) {
                lo = std::min(lo, std::min(a.x(), b.x()));
                hi = std::max(hi, std::max(a.x(), b.x()));
            }
            if (!(lo <= hi))
                continue;
            const int x0 = int(std::max(0.0, std::ceil(lo - 0.5)));
            const int x1 = int(std::min(width_ - 1.0, std::floor(hi - 0.5)));
            quint8* row = coverage_ + std::size_t(y) * std::size_t(width_);
            for (int x = x0; x <= x1; ++x) {
                const double vx = x + 0.5 - a.x();
                const double along = vx * ux + vy * uy;
                int c;
                if (along >= 0 && along <= length) {
                    c = level(std::abs(vy * ux - vx * uy), radius, p, q);
                } else {
                    // Beyond the ends: the round cap about the nearer end.
                    const double ex = along < 0 ? vx : vx - dx, ey = along < 0 ? vy : vy - dy;
                    const double d = std::sqrt(ex * ex + ey * ey);
                    if (d >= reach)
                        continue;
                    const double cp = d > 1e-9 ? std::max(std::abs(ex), std::abs(ey)) / d : 1;
                    c = level(d, radius, cp, std::sqrt(std::max(0.0, 1 - cp * cp)));
                }
                if (c > row[x]) {
                    if (row[x] == 0)
                        touched_.push_back(quint32(std::size_t(y) * std::size_t(width_) + std::size_t(x)));
                    row[x] = quint8(c);
                }
            }
        }
    }

    // Each 8-bit channel of a premultiplied pixel times a level, rounded.
    static quint32 times(quint32 pixel, uint level)
    {
        quint64 t = ((quint64(pixel) | (quint64(pixel) << 24)) & 0x00ff00ff00ff00ffull) * level;
        t = (t + ((t >> 8) & 0x00ff00ff00ff00ffull) + 0x0080008000800080ull) >> 8;
        t &= 0x00ff00ff00ff00ffull;
        return quint32(t) | quint32(t >> 24);
    }

    // Adds the stroke's colour at its coverage to every pixel it covers.
    void flush(quint32 premultiplied)
    {
        constexpr quint64 lanes = 0x00ff00ff00ff00ffull;
        for (quint32 index : touched_) {
            quint8& c = coverage_[index];
            const quint32 source = c >= 255 ? premultiplied : times(premultiplied, c);
            c = 0;
            const std::size_t y = index / std::size_t(width_), x = index % std::size_t(width_);
            quint32& dest = pixels_[y * std::size_t(stride_) + x];
            quint64 sum = ((quint64(dest) | (quint64(dest) << 24)) & lanes)
                          + ((quint64(source) | (quint64(source) << 24)) & lanes);
            const quint64 over = sum & 0x0100010001000100ull;
            sum = (sum | (over - (over >> 8))) & lanes;
            dest = quint32(sum) | quint32(sum >> 24);
        }
        touched_.clear();
    }

    quint32* pixels_;
    int stride_, width_, height_;
    quint8* coverage_ = nullptr;  // the stroke being drawn, all zero between strokes
    std::vector<quint32> touched_;
};

// The most pixels a picture of the face's own making spans: a 5K screen's.
constexpr double largestShownPixels = 5120.0 * 2880.0;

// Draws the branches, nodes and sparks of the additive network into an image
// of the network area's pixels, laid into the layer 1:1 (into an empty
// additive layer it lands as it is). Declines where the canvas is not drawn
// on the pixel grid or what shows of it is larger than any screen, leaving them
// to the painter.
bool drawBranchesAsPixels(GraphicsContext& layer, const QRectF& area, const std::vector<BranchMarks>& marks,
                          const FacePalette& palette)
{
    const std::optional<double> scale = layer.pixelGridScale();
    if (!scale)
        return false;
    const double s = *scale;
    const double pixelWidth = std::ceil(area.right() * s), pixelHeight = std::ceil(area.bottom() * s);
    if (!(pixelWidth >= 1 && pixelHeight >= 1 && pixelWidth <= 16384 && pixelHeight <= 16384))
        return false;
    // Only the part of the network area that can show is made: a small target seen through a
    // canvas of many points would otherwise cost a picture of all of the area's pixels.
    const QRect whole(0, 0, int(pixelWidth), int(pixelHeight));
    const QRect shown = whole & layer.pixelGridShown().value_or(whole);
    if (double(shown.width()) * shown.height() > largestShownPixels)
        return false;
    if (marks.empty() || shown.isEmpty())
        return true;
    // Each thread keeps its last canvas's pixels rather than map fresh memory every frame.
    thread_local ThreadKept<QImage> imageKept;
    QImage& image = *imageKept;
    if (image.size() != shown.size())
        image = QImage(shown.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    image.fill(0u);
    const auto premultiplied = [](Color c) { return qPremultiply(c.toQColor().rgba64()).toArgb32(); };
    const quint32 spark = premultiplied(palette.text.withOpacity(0.5));
    // Canvas points to the picture's pixels.
    const QPointF origin = shown.topLeft();
    const auto at = [s, origin](QPointF p) { return p * s - origin; };
    {
        NetworkPixels pixels(image);
        for (const BranchMarks& m : marks)
            pixels.curve(at(m.start), at(m.control), at(m.tip), m.width * s / 2, premultiplied(m.color));
        for (const BranchMarks& m : marks) {
            if (m.nodeRadius > 0)
                pixels.dot(at(m.node), m.nodeRadius * s, premultiplied(m.nodeColor));
            if (m.sparkRadius > 0)
                pixels.dot(at(m.spark), m.sparkRadius * s, spark);
        }
    }
    layer.draw(Image(image), QRectF(shown.x() / s, shown.y() / s, shown.width() / s, shown.height() / s));
    return true;
}

// The part of the canvas (in points) whose still picture is kept: all of it up to a screen's
// pixels, past that only what can show, as a picture of all of a canvas of many points seen
// through a small target costs seconds.
QRectF keptStillArea(const GraphicsContext& context, SizeF size)
{
    const QRectF whole(0, 0, size.width(), size.height());
    const std::optional<double> scale = context.pixelGridScale();
    const std::optional<QRect> shown = context.pixelGridShown();
    if (!scale || !shown || *scale != context.pointScale()
        || !(size.width() * *scale * size.height() * *scale > largestShownPixels))
        return whole;
    const double s = *scale;
    return whole & QRectF(shown->x() / s, shown->y() / s, shown->width() / s, shown->height() / s);
}

void drawNetwork(GraphicsContext& context, const QRectF& area, const Frame& f,
                 const std::vector<MyceliumFace::Branch>& branches, QPointF centre, double base)
{
    // A light palette draws the network plainly, where order counts: then
    // every shape is drawn in turn.
    const bool additive = !f.palette.isLight;
    thread_local ThreadKept<std::vector<BranchMarks>> marksKept;
    std::vector<BranchMarks>& marks = *marksKept;
    branchMarks(f, branches, marks);
    context.drawLayer([&](GraphicsContext& layer) {
        layer.clip(Path::rect(area));
        if (additive)
            layer.setBlendMode(BlendMode::plusLighter);
        if (!additive || !drawBranchesAsPixels(layer, area, marks, f.palette))
            paintBranches(layer, marks, additive, f.palette);
        const double S = f.second;
        const double c = f.reducedMotion ? 0.55 : 0.62 + 0.28 * std::sin(S + 2.6 * f.t);
        const Color accent = f.palette.accent;
        layer.fill(Path::circle(centre, 0.7 * base),
                   Shading::radialGradient(Gradient({{accent.withOpacity(0.6 * c), 0},
                                                     {accent.withOpacity(0.04), 0.55},
                                                     {accent.withOpacity(0), 1}}),
                                           centre, 0.04 * base, 0.55 * base));
        const double core = f.reducedMotion ? 3.2 : 3 + 1.2 * std::sin(S + 3 * f.t);
        layer.fill(Path::circle(centre, core), Shading::color(f.palette.text.withOpacity(0.9 * c)));
    });
}

// ---- The clock panel -------------------------------------------------------------

// A radial glow in its own additive layer; one fill in a fresh layer composes
// exactly as the fill itself, so it is drawn straight onto the canvas.
void drawGlow(GraphicsContext& context, QPointF centre, double radius, const Gradient& gradient)
{
    context.fill(Path::circle(centre, radius), Shading::radialGradient(gradient, centre, 0, radius));
}

void drawPanelGlow(GraphicsContext& context, const QRectF& panel, const FacePalette& palette)
{
    const Color a = palette.accent;
    drawGlow(context, QPointF(panel.left() + 0.18 * panel.width(), panel.top() + 0.12 * panel.height()),
             0.5 * panel.height(), Gradient({{a.withOpacity(0.1), 0}, {a.withOpacity(0.04), 0.4}, {a.withOpacity(0), 1}}));
}

void drawLiveDotGlow(GraphicsContext& context, QPointF dot, double radius, const FacePalette& palette, double l)
{
    drawGlow(context, dot, radius, Gradient({{palette.accent.withOpacity(l), 0}, {palette.accent.withOpacity(0), 1}}));
}

// The panel's measures, shared by its still and its moving parts.
struct PanelGeometry {
    double pw, ph, mx, my, m;
    explicit PanelGeometry(const QRectF& panel)
        : pw(panel.width()), ph(panel.height()), mx(panel.center().x()), my(panel.center().y()),
          m(std::min(panel.width(), panel.height()))
    {
    }
    QPointF dot() const { return QPointF(mx - 0.16 * m, my - 0.3 * m); }
    double rowY() const { return my + 0.26 * m; }
};

Font monospaced(double size, FontWeight weight)
{
    return Font::system(size, weight, FontDesign::monospaced);
}

// The growth stage, and where its row puts the progress track.
struct StageRow {
    ResolvedText label;
    QRectF track;
};

StageRow stageRow(const GraphicsContext& context, const PanelGeometry& g, const FacePalette& palette, int stage)
{
    static constexpr std::array<const char*, 5> stages{"Germinating", "Spreading", "Branching", "Maturing", "Dense Web"};
    const double size = 0.034 * g.m;
    StageRow row{context.resolve(Text(QString::fromLatin1(stages[std::size_t(stage)]).toUpper())
                                     .font(monospaced(size, FontWeight::regular))
                                     .tracking(0.14 * size)
                                     .foregroundColor(palette.text.withOpacity(0.55))),
                 QRectF()};
    const double labelWidth = row.label.measure(QSizeF(g.pw, g.ph)).width();
    const double labelLeft = g.mx - (0.04 * g.m + labelWidth + 0.34 * g.m) / 2;
    const double trackHeight = 0.012 * g.m;
    row.track = QRectF(labelLeft + labelWidth + 0.04 * g.m, g.rowY() - trackHeight / 2, 0.34 * g.m, trackHeight);
    return row;
}

int stageIndex(double p)
{
    return p < 0.18 ? 0 : p < 0.45 ? 1 : p < 0.72 ? 2 : p < 0.92 ? 3 : 4;
}

// What of the panel changes only with the day or the stage: its corner glow,
// the live label, the date and the stage with its empty track.
void drawClockPanelStill(GraphicsContext& context, const QRectF& panel, const FacePalette& palette, int stage,
                         const std::optional<QDate>& day)
{
    const PanelGeometry g(panel);
    drawPanelGlow(context, panel, palette);
    context.draw(Text(u"LIVING TIME"_s)
                     .font(monospaced(0.04 * g.m, FontWeight::semibold))
                     .tracking(0.0136 * g.m)
                     .foregroundColor(palette.text.withOpacity(0.55)),
                 QPointF(g.mx - 0.115 * g.m, g.dot().y()), UnitPoint::leading());

    // The date: weekday in amber, then month and day.
    const int weekday = day ? day->dayOfWeek() % 7 : 0;  // Sunday first
    const int month = day ? day->month() : 1;
    const int dayOfMonth = day ? day->day() : 1;
    const Font dateFont = Font::system(0.066 * g.m, FontWeight::bold);
    context.draw(Text(QString::fromLatin1(weekdayNames[std::size_t(weekday)]) + u", "_s)
                         .font(dateFont)
                         .foregroundColor(HorvexTheme::amber())
                     + Text(QString::fromLatin1(monthNames[std::size_t(month - 1)]) + u' '
                            + QString::number(dayOfMonth))
                           .font(dateFont)
                           .foregroundColor(palette.text),
                 QPointF(g.mx, g.my + 0.16 * g.m));

    const StageRow row = stageRow(context, g, palette, stage);
    context.draw(row.label, QPointF(row.track.left() - 0.04 * g.m - row.label.measure().width(), g.rowY()),
                 UnitPoint::leading());
    context.fill(Path::roundedRect(row.track, 0.006 * g.m), Shading::color(palette.faint));
}

// What of the panel moves: the pulsing live dot, the time with its seconds,
// and the progress fill.
void drawClockPanelLive(GraphicsContext& context, const QRectF& panel, const Frame& f, const ClockTime& clock,
                        bool twelveHour)
{
    const FacePalette& palette = f.palette;
    const PanelGeometry g(panel);
    const double m = g.m;
    const double l = f.reducedMotion ? 0.7 : 0.4 + 0.6 * (0.5 + 0.5 * std::sin(1.57 * f.t));
    drawLiveDotGlow(context, g.dot(), 0.036 * m, palette, l);
    context.fill(Path::circle(g.dot(), 0.012 * m), Shading::color(palette.accent.withOpacity(0.4 + 0.6 * l)));

    // Time and seconds as one centred group, the seconds raised a little. Set
    // at a third of the panel's shorter side, five figures and the seconds
    // come out wider than a landscape panel and the seconds would leave the
    // canvas: the group is set smaller until it fits nine tenths of the panel.
    const auto timeGroup = [&](double k) {
        return std::pair{context.resolve(Text(clock.timeString(twelveHour))
                                             .font(monospaced(0.34 * m * k, FontWeight::semibold))
                                             .foregroundColor(palette.text)),
                         context.resolve(Text(QString::asprintf("%02d", clock.second))
                                             .font(monospaced(0.102 * m * k, FontWeight::regular))
                                             .foregroundColor(palette.accent.withOpacity(0.78)))};
    };
    auto [time, seconds] = timeGroup(1);
    double k = 1;
    {
        const double groupWidth = time.measure(QSizeF(2 * g.pw, g.ph)).width() + 0.2 * 0.102 * m
                                  + seconds.measure(QSizeF(g.pw, g.ph)).width();
        if (groupWidth > 0.9 * g.pw && groupWidth > 0) {
            k = 0.9 * g.pw / groupWidth;
            std::tie(time, seconds) = timeGroup(k);
        }
    }
    const QSizeF timeSize = time.measure(QSizeF(2 * g.pw, g.ph));
    const QSizeF secondsSize = seconds.measure(QSizeF(g.pw, g.ph));
    const double gap = 0.2 * 0.102 * m * k;
    const double timeLeft = g.mx - (timeSize.width() + gap + secondsSize.width()) / 2;
    const double timeY = g.my - 0.06 * m;
    context.draw(time, QPointF(timeLeft, timeY), UnitPoint::leading());
    context.draw(seconds, QPointF(timeLeft + timeSize.width() + gap, timeY - 0.3 * timeSize.height()),
                 UnitPoint::leading());

    const QRectF track = stageRow(context, g, palette, stageIndex(f.p)).track;
    const double fillWidth = std::min(std::max(f.p, 0.0), 1.0) * track.width();
    if (fillWidth > 0.5)
        context.fill(Path::roundedRect(QRectF(track.left(), track.top(), fillWidth, track.height()), 0.006 * m),
                     Shading::linearGradient(Gradient(QList<Color>{palette.accent, HorvexTheme::amber()}),
                                             QPointF(track.left(), g.rowY()), QPointF(track.right(), g.rowY())));
}

struct StillKey {
    Color accent, text, background, faint;
    bool compact = false;
    int stage = 0;
    std::optional<QDate> day;
    bool operator==(const StillKey&) const = default;
};

} // namespace

const FaceDescriptor& MyceliumFace::descriptor()
{
    static const FaceDescriptor d(
        u"mycelium"_s, u"Mycelium"_s,
        u"A bioluminescent fungal network grows branch by branch across the day beside a large live clock."_s, {}, {},
        {FacePalette::phosphorGreen(), FacePalette::bio(), FacePalette::ultraviolet()}, FaceThemeBehavior::custom,
        FaceCadence::continuous, WidgetTier::medium);
    return d;
}

std::uint32_t MyceliumFace::daySeed(Date date, bool useUTC)
{
    const std::optional<QDate> day = calendarDate(date, useUTC);
    const qint64 year = day ? day->year() : 2000;
    const qint64 month = day ? day->month() : 1;
    const qint64 dayOfMonth = day ? day->day() : 1;
    return std::uint32_t(year * 10000 + month * 100 + dayOfMonth);
}

std::vector<MyceliumFace::Branch> MyceliumFace::grow(std::uint32_t seed, QPointF centre, double base)
{
    std::vector<Branch> branches;
    branches.reserve(branchLimit);
    for (int i = 0; i < 6; ++i) {
        const double a = draw(seed);
        const double b = draw(seed);
        const double angle = a * 0.7 + (i / 6.0) * 6.283 - 0.35;
        growBranch(0, branches, seed, centre.x(), centre.y(), angle, (b * 0.14 + 0.3) * base, base);
    }
    return branches;
}

QRectF MyceliumFace::networkArea(SizeF size, bool widgetCompact)
{
    const double w = size.width(), h = size.height();
    if (widgetCompact)
        return QRectF(0, 0, w, h);
    if (w >= h)
        return QRectF(0, 0, (1 - panelShare) * w, h);
    return QRectF(0, 0, w, (1 - portraitPanelShare) * h);
}

void MyceliumFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{

    if (!isDrawable(size))
        return;
    const double w = size.width(), h = size.height();
    Frame f;
    f.palette = env.vibrant ? env.palette.vibrantSafe() : env.palette;
    f.reducedMotion = env.reducedMotion;
    const QRectF area = networkArea(size, env.widgetCompact);
    const QRectF panel = env.widgetCompact ? QRectF()
                         : w >= h          ? QRectF(area.width(), 0, w - area.width(), h)
                                           : QRectF(0, area.height(), w, h - area.height());

    const ClockTime clock(date, env.useUTC);
    const double fraction = env.reducedMotion ? 0 : date.fractionOfSecond();
    const double s = clock.hour * 3600 + clock.minute * 60 + clock.second + fraction;
    f.p = s / 86400;
    f.t = env.reducedMotion ? 6.0 : date.secondsSinceReferenceDate;
    if (!std::isfinite(f.t))
        f.t = 0;
    f.second = clock.second;

    const double areaSide = std::min(area.width(), area.height());
    const std::optional<QDate> day = calendarDate(date, env.useUTC);

    // The background and what of the panel stands still are kept as one
    // picture. The panel's corner glow reaches over the network's edge and is
    // laid under the network there rather than over it: the two are faint
    // where they meet, and either order gives the same pixels within a few
    // levels.
    const StillKey key{f.palette.accent, f.palette.text, f.palette.background, f.palette.faint, env.widgetCompact,
                       stageIndex(f.p), env.widgetCompact ? std::nullopt : day};
    drawStillLayer<MyceliumFace, StillKey>(context, size, keptStillArea(context, size), key, [&](GraphicsContext& still) {
        still.fill(Path::rect(QRectF(0, 0, w, h)), Shading::color(f.palette.background));
        if (!env.widgetCompact)
            drawClockPanelStill(still, panel, f.palette, key.stage, day);
    });

    const double captionSize = 0.026 * areaSide;
    const double captionY = area.height() - std::max(0.05 * h, 26.0);
    if (area.width() > 0 && area.height() > 0) {
        const QPointF centre = area.center();
        const double base = 0.46 * areaSide;
        // The network keeps a margin inside its area and, beside the panel, ends above
        // the caption (whose glyphs reach about 0.4 of its size above its centre line).
        const double margin = 0.02 * areaSide;
        QRectF room = area.adjusted(margin, margin, -margin, -margin);
        if (!env.widgetCompact)
            room.setBottom(std::min(room.bottom(), captionY - 0.4 * captionSize - margin));
        drawNetwork(context, area, f, sortedNetwork(daySeed(date, env.useUTC), centre, base, room), centre, base);
    }
    if (env.widgetCompact)
        return;

    context.draw(Text(u"MYCELIAL NETWORK · "_s + QString::number(std::lround(100 * f.p)) + u"% GROWN TODAY"_s)
                     .font(Font::system(captionSize, FontWeight::regular, FontDesign::monospaced))
                     .tracking(0.012 * areaSide)
                     .foregroundColor(f.palette.text.withOpacity(0.55)),
                 QPointF(area.center().x(), captionY));
    drawClockPanelLive(context, panel, f, clock, env.twelveHour);
}

} // namespace horvex
