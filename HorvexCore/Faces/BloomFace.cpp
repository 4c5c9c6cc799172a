#include "Faces/BloomFace.h"
#include "Faces/PixelCoverage.h"

#include "Faces/FaceMath.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/Blur.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/ThreadKept.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace horvex {

namespace {

struct SeedTable {
    std::array<double, BloomFace::seedCount> angle;
    std::array<double, BloomFace::seedCount> radius;  // fraction of the head's radius
    std::array<double, BloomFace::seedCount> size;    // grows outward
    std::array<double, BloomFace::seedCount> phase;   // wobble phase, radians
    std::array<double, BloomFace::seedCount> speed;   // wobble rate, radians per millisecond
};

const SeedTable& seeds()
{
    static const SeedTable table = [] {
        SeedTable s{};
        constexpr double goldenAngle = 2.399963229728653;
        constexpr double rootCount = 38.72983346207417;  // sqrt(1500)
        for (int i = 0; i < BloomFace::seedCount; ++i) {
            const double d = i;
            s.angle[size_t(i)] = d * goldenAngle;
            s.radius[size_t(i)] = std::sqrt(d / BloomFace::seedCount);
            s.size[size_t(i)] = std::sqrt(d) / rootCount;
            s.phase[size_t(i)] = sineHash(1.7 * d * 127.1) * 6.283;
            s.speed[size_t(i)] = sineHash((3.3 * d + 11) * 127.1) * 0.0026 + 0.0016;
        }
        return s;
    }();
    return table;
}

struct Circle {
    double x, y, r;
};

// The circles of a set that add something to its union. Away from the centre
// the seeds' dots and halos overlap many times over, and a circle lying wholly
// within others changes no pixel of an opaque union, so it need not be drawn.
// Coverage is judged on a grid of small cells: a circle is dropped when every
// cell it touches (antialiased edge included) lies wholly inside another circle
// still kept. That is exact for the union, and it drops most of the area.
std::vector<Circle> visibleCircles(const std::vector<Circle>& given)
{
    // A circle without a finite place or a positive radius has no pixels to
    // show, and it would poison the grid's bounds.
    std::vector<Circle> circles;
    circles.reserve(given.size());
    for (const Circle& c : given)
        if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.r) && c.r > 0)
            circles.push_back(c);
    if (circles.size() < 8)
        return circles;
    double minX = circles[0].x, minY = circles[0].y, maxX = minX, maxY = minY, largest = 0;
    for (const Circle& c : circles) {
        minX = std::min(minX, c.x - c.r);
        minY = std::min(minY, c.y - c.r);
        maxX = std::max(maxX, c.x + c.r);
        maxY = std::max(maxY, c.y + c.r);
        largest = std::max(largest, c.r);
    }
    // Circles spread over more than any screen shows (an absurd canvas) are
    // left to the surface to clip: squares of such sizes do not stay finite.
    if (!(maxX - minX < 1e6 && maxY - minY < 1e6))
        return circles;
    // Cells small against the larger circles, and a grid of bounded size.
    const double cell = std::max({largest / 12, (maxX - minX) / 1024, (maxY - minY) / 1024, 0.5});
    if (!std::isfinite(cell) || largest < 4 * cell)
        return circles;
    constexpr double fringe = 1.0;  // the antialiased edge, in points
    minX -= 2 * fringe;
    minY -= 2 * fringe;
    const int columns = int((maxX - minX + 2 * fringe) / cell) + 2;
    const int rows = int((maxY - minY + 2 * fringe) / cell) + 2;
    std::vector<quint16> holders(size_t(columns) * size_t(rows), 0);

    // Cells wholly inside a circle: every corner within the radius, with a margin.
    auto forCellsInside = [&](const Circle& c, auto&& visit) {
        const double r = c.r - 0.5;
        if (r <= cell)
            return;
        const int y0 = std::max(0, int((c.y - r - minY) / cell)), y1 = std::min(rows - 1, int((c.y + r - minY) / cell));
        for (int row = y0; row <= y1; ++row) {
            const double top = minY + row * cell - c.y, bottom = top + cell;
            const double dy = std::max(std::abs(top), std::abs(bottom));
            if (dy >= r)
                continue;
            const double half = std::sqrt(r * r - dy * dy);
            const int x0 = std::max(0, int(std::ceil((c.x - half - minX) / cell)));
            const int x1 = std::min(columns - 1, int(std::floor((c.x + half - minX) / cell)) - 1);
            for (int column = x0; column <= x1; ++column)
                visit(holders[size_t(row) * size_t(columns) + size_t(column)]);
        }
    };
    // Cells the circle touches, its antialiased fringe included.
    auto forCellsTouched = [&](const Circle& c, auto&& visit) {
        const double r = c.r + fringe;
        const int y0 = std::max(0, int((c.y - r - minY) / cell)), y1 = std::min(rows - 1, int((c.y + r - minY) / cell));
        const int x0 = std::max(0, int((c.x - r - minX) / cell)), x1 = std::min(columns - 1, int((c.x + r - minX) / cell));
        for (int row = y0; row <= y1; ++row) {
            const double top = minY + row * cell;
            const double dy = std::max({top - c.y, c.y - (top + cell), 0.0});
            for (int column = x0; column <= x1; ++column) {
                const double left = minX + column * cell;
                const double dx = std::max({left - c.x, c.x - (left + cell), 0.0});
                if (dx * dx + dy * dy < r * r && !visit(holders[size_t(row) * size_t(columns) + size_t(column)]))
                    return false;
            }
        }
        return true;
    };

    for (const Circle& c : circles)
        forCellsInside(c, [](quint16& n) { n = quint16(std::min(int(n) + 1, 65535)); });
    std::vector<Circle> kept;
    kept.reserve(circles.size());
    for (const Circle& c : circles) {
        // Take this circle out of the counts; it stays out only if every cell it
        // touches is still held by another kept circle.
        forCellsInside(c, [](quint16& n) { --n; });
        if (forCellsTouched(c, [](quint16& n) { return n > 0; }))
            continue;
        forCellsInside(c, [](quint16& n) { ++n; });
        kept.push_back(c);
    }
    return kept;
}

// Fills the union of the circles in one colour: overlaps neither cancel nor
// build up opacity. The circles go opaque into a layer that is composed once at
// the colour's opacity, which rasterises far faster than one path of a
// thousand overlapping subpaths and gives the same picture.
void fillUnion(GraphicsContext& context, const std::vector<Circle>& circles, const Color& color)
{
    if (circles.empty())
        return;
    const double previous = context.opacity();
    context.setOpacity(previous * color.opacity);
    context.drawLayer([&](GraphicsContext& layer) {
        const Shading opaque = Shading::color(Color(color.red, color.green, color.blue));
        for (const Circle& c : visibleCircles(circles))
            layer.fill(Path::circle(PointF(c.x, c.y), c.r), opaque);
    });
    context.setOpacity(previous);
}


// ---- Circle unions drawn on the pixel grid -----------------------------------
//
// Two sets of a thousand overlapping circles each make one picture (the dots)
// and two more a blurred one (the halos). Handing Qt a path per circle costs
// far more than the pixels: the union of each set is rasterised here into a
// coverage mask, the masks are combined into one premultiplied image per
// picture, and that image is laid on the canvas 1:1.

// The share of a pixel on the inner side of a straight edge that passes at the
// signed distance s from the pixel's centre (positive inside), with the unit
// normal (nx, ny): the exact box-filtered coverage of a straight edge, which a
// circle some pixels wide is at the scale of one pixel.
double edgeCoverage(double s, double nx, double ny)
{
    double a = std::abs(nx), b = std::abs(ny);
    if (a < b)
        std::swap(a, b);
    const double half = 0.5 * (a + b);
    if (s >= half)
        return 1;
    if (s <= -half)
        return 0;
    if (std::abs(s) <= 0.5 * (a - b))
        return 0.5 + s / a;
    const double u = half - std::abs(s);
    const double corner = u * u / (2 * a * b);
    return s > 0 ? 1 - corner : corner;
}

// The union of circles as 8-bit coverage over a rectangle of device pixels.
// Overlapping edges build up as opaque paint laid over opaque paint does.
class UnionMask {
public:
    void reset(const QRect& area)
    {
        area_ = area;
        coverage_.assign(size_t(std::max(area.width(), 0)) * size_t(std::max(area.height(), 0)), 0);
    }

    // The circles about (x, y) of radius r, in device pixels. Every circle's
    // inside goes down first, so that only the edges that lie on the union's
    // border are worked out pixel by pixel.
    void add(const std::vector<Circle>& circles)
    {
        // Tiles are marked covered as insides wholly cover them, so that
        // circles lying in what is covered already are passed over.
        tilesWide_ = (area_.width() + tile - 1) / tile;
        covered_.assign(size_t(tilesWide_) * size_t((area_.height() + tile - 1) / tile), 0);
        // Insides may go down in any order. Every fourth circle first: spread
        // out like that they cover most of the union, and most of the rest
        // then lie in covered tiles.
        constexpr size_t stride = 4;
        for (size_t start = 0; start < stride; ++start)
            for (size_t i = start; i < circles.size(); i += stride) {
                if (insideCoveredTiles(circles[i]))
                    continue;
                add<true>(circles[i].x, circles[i].y, circles[i].r);
                markTilesInside(circles[i]);
            }
        markCoveredTiles();
        for (const Circle& c : circles)
            if (!insideCoveredTiles(c))
                add<false>(c.x, c.y, c.r);
    }

    const QRect& area() const { return area_; }
    const quint8* row(int y) const { return coverage_.data() + size_t(y - area_.top()) * size_t(area_.width()); }

private:
    static constexpr int tile = 8;
    static constexpr double fringe = 0.7072;  // half a pixel's diagonal: no edge reaches farther

    // Which tiles of tile x tile pixels the insides laid so far cover wholly.
    // Tiles marked while the insides went down are so; the others are looked at.
    void markCoveredTiles()
    {
        tilesWide_ = (area_.width() + tile - 1) / tile;
        const int tilesHigh = (area_.height() + tile - 1) / tile;
        covered_.resize(size_t(tilesWide_) * size_t(tilesHigh), 0);
        for (int ty = 0; ty < tilesHigh; ++ty) {
            quint8* flags = covered_.data() + size_t(ty) * size_t(tilesWide_);
            // The tiles not yet known: covered unless a row says otherwise.
            // Each row looks only at those still standing.
            open_.clear();
            for (int tx = 0; tx < tilesWide_; ++tx)
                if (!flags[tx])
                    open_.push_back(tx);
            size_t standing = open_.size();
            for (int y = ty * tile; y < std::min(area_.height(), ty * tile + tile) && standing; ++y) {
                const quint8* line = coverage_.data() + size_t(y) * size_t(area_.width());
                size_t kept = 0;
                for (size_t k = 0; k < standing; ++k) {
                    const int x = open_[k] * tile;
                    bool full;
                    if (x + tile <= area_.width()) {
                        quint64 eight;
                        std::memcpy(&eight, line + x, sizeof eight);
                        full = eight == ~quint64(0);
                    } else {
                        full = std::all_of(line + x, line + area_.width(), [](quint8 m) { return m == 255; });
                    }
                    if (full)
                        open_[kept++] = open_[k];
                }
                standing = kept;
            }
            for (size_t k = 0; k < standing; ++k)
                flags[open_[k]] = 1;
        }
    }

    // Marks the tiles that the inside of a circle, as add<true> laid it, covers
    // wholly: those whose farthest pixel centre lies within it.
    void markTilesInside(const Circle& c)
    {
        const double inner = c.r - 0.7072 - 0.5;  // to the pixel centres nearest a tile's corners
        if (inner <= tile)
            return;
        const double ox = c.x - area_.left(), oy = c.y - area_.top();
        const int tilesHigh = int(covered_.size()) / std::max(tilesWide_, 1);
        const int top = std::max(0, int(std::floor((oy - inner) / tile)));
        const int bottom = std::min(tilesHigh - 1, int(std::floor((oy + inner) / tile)));
        for (int ty = top; ty <= bottom; ++ty) {
            // The farther of the tile's top and bottom pixel-centre rows.
            const double dy = std::max(std::abs(ty * tile + 0.5 - oy), std::abs(ty * tile + tile - 0.5 - oy));
            if (dy >= inner)
                continue;
            const double half = std::sqrt(inner * inner - dy * dy);
            // Tiles whose first and last pixel centres both lie within half of the centre.
            const int first = std::max(0, int(std::ceil((ox - half - 0.5) / tile)));
            const int last = std::min(tilesWide_ - 1, int(std::floor((ox + half + 0.5) / tile)) - 1);
            for (int tx = first; tx <= last; ++tx)
                covered_[size_t(ty) * size_t(tilesWide_) + size_t(tx)] = 1;
        }
    }

    // Whether every pixel a circle's edge can touch is covered already: then
    // its edge adds nothing to the union.
    bool insideCoveredTiles(const Circle& c) const
    {
        constexpr double reach = 1.0;  // a pixel beyond the circle
        const int x0 = int(std::floor(c.x - c.r - reach)) - area_.left();
        const int y0 = int(std::floor(c.y - c.r - reach)) - area_.top();
        const int x1 = int(std::floor(c.x + c.r + reach)) - area_.left();
        const int y1 = int(std::floor(c.y + c.r + reach)) - area_.top();
        if (x0 < 0 || y0 < 0 || x1 >= area_.width() || y1 >= area_.height())
            return false;
        for (int ty = y0 / tile; ty <= y1 / tile; ++ty)
            for (int tx = x0 / tile; tx <= x1 / tile; ++tx)
                if (!covered_[size_t(ty) * size_t(tilesWide_) + size_t(tx)])
                    return false;
        return true;
    }

    template <bool inside>
    void add(double x, double y, double r)
    {
        if (!(r > 0) || !std::isfinite(x) || !std::isfinite(y) || area_.isEmpty())
            return;
        const double outer = r + fringe;
        const double inner = r - fringe;
        const int top = std::max(area_.top(), int(std::floor(y - outer)));
        const int bottom = std::min(area_.bottom(), int(std::floor(y + outer)));
        // Whether the columns the circle's rows first..last reach (within
        // `extent` of its centre) lie in covered tiles of one tile row: then
        // those rows have nothing left to add.
        const auto bandCovered = [&](int first, int last, double extent) {
            const double nearest = y < first + 0.5 ? first + 0.5 - y : y > last + 0.5 ? y - (last + 0.5) : 0.0;
            if (nearest >= extent)
                return false;
            const double half = std::sqrt(extent * extent - nearest * nearest);
            const int left = std::max(area_.left(), pixels::ceilToInt(x - half - 0.5));
            const int right = std::min(area_.right(), pixels::floorToInt(x + half - 0.5));
            if (left > right)
                return false;
            const quint8* flags = covered_.data() + size_t((first - area_.top()) / tile) * size_t(tilesWide_);
            for (int tx = (left - area_.left()) / tile; tx <= (right - area_.left()) / tile; ++tx)
                if (!flags[tx])
                    return false;
            return true;
        };
        for (int row = top; row <= bottom;) {
            const int bandEnd = std::min(bottom, area_.top() + ((row - area_.top()) / tile + 1) * tile - 1);
            if (bandCovered(row, bandEnd, inside ? inner : outer))
                row = bandEnd + 1;
            else
                for (; row <= bandEnd; ++row)
                    addRow<inside>(x, y, r, row);
        }
    }

    // Row `row` of the circle add() lays down.
    template <bool inside>
    void addRow(double x, double y, double r, int row)
    {
        const double outer = r + fringe;
        const double inner = r - fringe;
        const double dy = row + 0.5 - y;
        quint8* line = coverage_.data() + size_t(row - area_.top()) * size_t(area_.width()) - area_.left();
        if constexpr (inside) {
            // Only the pixels wholly inside are laid down in this pass.
            if (std::abs(dy) >= inner)
                return;
            const double full = std::sqrt(inner * inner - dy * dy);
            const int fullLeft = std::max(area_.left(), pixels::ceilToInt(x - full - 0.5));
            const int fullRight = std::min(area_.right(), pixels::floorToInt(x + full - 0.5));
            if (fullLeft <= fullRight)
                std::memset(line + fullLeft, 255, size_t(fullRight - fullLeft + 1));
            return;
        }
        if (std::abs(dy) >= outer)
            return;
        const double reach = std::sqrt(outer * outer - dy * dy);
        const double full = std::abs(dy) < inner ? std::sqrt(inner * inner - dy * dy) : -1.0;
        const int left = std::max(area_.left(), pixels::ceilToInt(x - reach - 0.5));
        const int right = std::min(area_.right(), pixels::floorToInt(x + reach - 0.5));
        if (left > right)
            return;
        int fullLeft = right + 1, fullRight = right;
        if (full >= 0) {
            fullLeft = std::max(left, pixels::ceilToInt(x - full - 0.5));
            fullRight = std::min(right, pixels::floorToInt(x + full - 0.5));
            if (fullLeft > fullRight)
                fullLeft = right + 1, fullRight = right;
        }
        const auto lay = [&](int column, int cover) {
            quint8& m = line[column];
            m = quint8(m + (cover * (255 - m) + 127) / 255);
        };
        const auto edge = [&](int column) {
            const double dx = column + 0.5 - x;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double c = d > 1e-9 ? edgeCoverage(r - d, dx / d, dy / d) : std::min(1.0, r / fringe);
            lay(column, int(c * 255 + 0.5));
        };
        // The edge pixels not covered yet, from both ends of the row.
        thread_local ThreadKept<std::vector<int>> openKept;
        std::vector<int>& open = *openKept;
        open.clear();
        for (int column = left; column < std::min(fullLeft, right + 1); ++column)
            if (line[column] != 255)
                open.push_back(column);
        for (int column = std::max(fullRight + 1, left); column <= right; ++column)
            if (line[column] != 255)
                open.push_back(column);
        size_t k = 0;
#if defined(__SSE2__)
        // Two at a time: each pixel's square root, divisions and coverage wait
        // on the one before, and a pair of lanes keeps both in flight.
        for (; k + 2 <= open.size(); k += 2) {
            int covers[2];
            edgePair(open[k], open[k + 1], x, dy, r, covers);
            lay(open[k], covers[0]);
            lay(open[k + 1], covers[1]);
        }
#endif
        for (; k < open.size(); ++k)
            edge(open[k]);
    }

#if defined(__SSE2__)
    // The coverage levels edge() works out for two columns, in two lanes: the
    // same operations in the same order, so the same levels to the bit.
    static void edgePair(int first, int second, double x, double dy, double r, int* covers)
    {
        const __m128d at = _mm_cvtepi32_pd(_mm_set_epi32(0, 0, second, first));
        const __m128d dx = _mm_sub_pd(_mm_add_pd(at, _mm_set1_pd(0.5)), _mm_set1_pd(x));
        const __m128d dyV = _mm_set1_pd(dy);
        const __m128d d = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dyV, dyV)));
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5);
        const auto select = [](__m128d mask, __m128d yes, __m128d no) {
            return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
        };
        // edgeCoverage(r - d, dx / d, dy / d), every case worked out and the right one kept.
        const __m128d s = _mm_sub_pd(_mm_set1_pd(r), d);
        const __m128d nx = _mm_andnot_pd(sign, _mm_div_pd(dx, d)), ny = _mm_andnot_pd(sign, _mm_div_pd(dyV, d));
        const __m128d a = _mm_max_pd(nx, ny), b = _mm_min_pd(nx, ny);
        const __m128d reach = _mm_mul_pd(half, _mm_add_pd(a, b));
        const __m128d size = _mm_andnot_pd(sign, s);
        const __m128d straight = _mm_add_pd(half, _mm_div_pd(s, a));
        const __m128d u = _mm_sub_pd(reach, size);
        const __m128d corner = _mm_div_pd(_mm_mul_pd(u, u), _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), a), b));
        const __m128d inside = _mm_cmpgt_pd(s, _mm_setzero_pd());
        __m128d c = select(inside, _mm_sub_pd(one, corner), corner);
        c = select(_mm_cmple_pd(size, _mm_mul_pd(half, _mm_sub_pd(a, b))), straight, c);
        c = select(_mm_cmple_pd(s, _mm_xor_pd(reach, sign)), _mm_setzero_pd(), c);
        c = select(_mm_cmpge_pd(s, reach), one, c);
        // At the very centre there is no direction.
        c = select(_mm_cmpgt_pd(d, _mm_set1_pd(1e-9)), c, _mm_set1_pd(std::min(1.0, r / fringe)));
        const __m128i levels
            = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(c, _mm_set1_pd(255.0)), half));
        covers[0] = _mm_cvtsi128_si32(levels);
        covers[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(levels, 1));
    }
#endif

    QRect area_;
    std::vector<quint8> coverage_;
    std::vector<quint8> covered_;  // per tile: 1 when all its pixels are
    std::vector<int> open_;        // tiles of one row still to be looked at
    int tilesWide_ = 0;
};

// The device pixels that circles (in points) can touch, within `bounds`.
QRect pixelBounds(const std::vector<Circle>& circles, double scale, const QRect& bounds)
{
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Circle& c : circles) {
        if (!(c.r > 0))
            continue;
        minX = std::min(minX, (c.x - c.r) * scale);
        minY = std::min(minY, (c.y - c.r) * scale);
        maxX = std::max(maxX, (c.x + c.r) * scale);
        maxY = std::max(maxY, (c.y + c.r) * scale);
    }
    if (!(minX <= maxX && minY <= maxY))
        return QRect();
    const auto clampTo = [](double v, int lo, int hi) { return int(std::clamp(v, double(lo), double(hi))); };
    const int x0 = clampTo(std::floor(minX) - 1, bounds.left(), bounds.right() + 1);
    const int y0 = clampTo(std::floor(minY) - 1, bounds.top(), bounds.bottom() + 1);
    const int x1 = clampTo(std::ceil(maxX) + 1, bounds.left(), bounds.right() + 1);
    const int y1 = clampTo(std::ceil(maxY) + 1, bounds.top(), bounds.bottom() + 1);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

// The radius of the circle whose area is that of the polygon Qt fills for a
// circle of radius r (device pixels): it flattens each quarter's cubic into
// chords, which lie inside the curve, splitting in halves until each piece is
// within a quarter pixel of straight. Small circles lose a visible share of a
// pixel at their edge that way, and the masks follow suit.
double flattenedRadius(double r)
{
    double area = 0, px = r, py = 0;
    pixels::flattenQuarterCircle(r, [&](double x, double y) {
        area += 0.5 * (px * y - py * x);
        px = x;
        py = y;
    });
    return std::sqrt(4 * area / std::numbers::pi);
}

// flattenedRadius, looked up: by sixteenths of a pixel up to 256 pixels.
double flattenedRadiusNear(double r)
{
    constexpr int steps = 16, count = 256 * steps;
    thread_local ThreadKept<std::vector<double>> ratiosKept([] { return std::vector<double>(size_t(count) + 1, -1.0); });
    std::vector<double>& ratios = *ratiosKept;
    const double at = r * steps;
    if (!(at >= 1 && at < count))
        return r >= 1 ? flattenedRadius(r) : r;
    double& ratio = ratios[size_t(std::lround(at))];
    if (ratio < 0) {
        const double nearest = std::round(at) / steps;
        ratio = flattenedRadius(nearest) / nearest;
    }
    return ratio * r;
}

// The circles (in points) into a mask over `area`, in pixels of 1/`reduction`
// of the device's resolution; their edges flatten as at full resolution.
void rasterise(UnionMask& mask, const std::vector<Circle>& circles, double scale, const QRect& area,
               int reduction = 1)
{
    thread_local ThreadKept<std::vector<Circle>> deviceKept;
    std::vector<Circle>& device = *deviceKept;
    device.clear();
    for (const Circle& c : circles) {
        const Circle d{c.x * scale, c.y * scale, c.r * scale};
        // Circles beyond any canvas or without size have no pixels to give.
        if (std::abs(d.x) < 1e6 && std::abs(d.y) < 1e6 && d.r > 0 && d.r < 1e6)
            device.push_back({d.x / reduction, d.y / reduction, flattenedRadiusNear(d.r) / reduction});
    }
    mask.reset(area);
    mask.add(device);
}

#if defined(__SSE2__)
// Four premultiplied pixels laid over four others: pixel + byteMul(under, 255 -
// the pixel's alpha), worked out in 16-bit lanes, where it stays exact.
inline __m128i overFour(__m128i pixel, __m128i under)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i rest = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(pixel, 24));
    const __m128i both = _mm_or_si128(rest, _mm_slli_epi32(rest, 16));
    const __m128i low = byteMulLanes(_mm_unpacklo_epi8(under, zero), _mm_unpacklo_epi32(both, both));
    const __m128i high = byteMulLanes(_mm_unpackhi_epi8(under, zero), _mm_unpackhi_epi32(both, both));
    return _mm_add_epi32(pixel, _mm_packus_epi16(low, high));
}
#endif

// A pixel laid over another (`over`) or in its place.
Q_ALWAYS_INLINE quint32 laidOver(quint32 pixel, quint32 under, bool over)
{
    if (!over || pixel >= 0xff000000u)
        return pixel;
    return pixel ? pixel + byteMul(under, 255 - (pixel >> 24)) : under;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BLOOM_EIGHT_PIXELS 1
// Whether the eight-pixel paths below run on this processor; they give the
// same bytes as the four-pixel ones.
bool eightPixelsAtOnce()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// overFour() on eight pixels.
__attribute__((target("avx2"))) inline __m256i overEight(__m256i pixel, __m256i under)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rest = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(pixel, 24));
    const __m256i both = _mm256_or_si256(rest, _mm256_slli_epi32(rest, 16));
    const __m256i low = byteMulLanes(_mm256_unpacklo_epi8(under, zero), _mm256_unpacklo_epi32(both, both));
    const __m256i high = byteMulLanes(_mm256_unpackhi_epi8(under, zero), _mm256_unpackhi_epi32(both, both));
    return _mm256_add_epi32(pixel, _mm256_packus_epi16(low, high));
}

// (x (256 - t) + y t + 128) / 256 on sixteen 16-bit lanes: blendPixels' rounding.
__attribute__((target("avx2"))) inline __m256i mixLanesEight(__m256i x, __m256i y, __m256i t)
{
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(x, _mm256_sub_epi16(_mm256_set1_epi16(256), t)),
                                         _mm256_mullo_epi16(y, t));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// layRowOverGround() eight pixels at a time, up to the returned column.
__attribute__((target("avx2"))) int layRowOverGroundEight(quint32* out, const quint32* row, int width, quint32 ground)
{
    const __m256i under = _mm256_set1_epi32(int(ground));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i pixel = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), overEight(pixel, under));
    }
    return x;
}

// layRunOver() eight pixels at a time, up to the returned column.
__attribute__((target("avx2"))) int layRunOverEight(quint32* out, int count, quint32 pixel)
{
    const __m256i laying = _mm256_set1_epi32(int(pixel));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        auto* o = reinterpret_cast<__m256i*>(out + x);
        _mm256_storeu_si256(o, overEight(laying, _mm256_loadu_si256(o)));
    }
    return x;
}

// blendPixels() of two rows with one weight t, eight pixels at a time, up to
// the returned column.
__attribute__((target("avx2"))) int blendRowsEight(const quint32* a, const quint32* b, quint32* out, int width,
                                                   quint32 t)
{
    const __m256i zero = _mm256_setzero_si256(), weight = _mm256_set1_epi16(short(t));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        const __m256i low = mixLanesEight(_mm256_unpacklo_epi8(pa, zero), _mm256_unpacklo_epi8(pb, zero), weight);
        const __m256i high = mixLanesEight(_mm256_unpackhi_epi8(pa, zero), _mm256_unpackhi_epi8(pb, zero), weight);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(low, high));
    }
    return x;
}
#endif

// One pixel laid over a run of `count` pixels, a multiple of eight.
void layRunOver(quint32* out, int count, quint32 pixel)
{
    int x = 0;
#if defined(BLOOM_EIGHT_PIXELS)
    if (eightPixelsAtOnce())
        x = layRunOverEight(out, count, pixel);
#endif
#if defined(__SSE2__)
    const __m128i laying = _mm_set1_epi32(int(pixel));
    for (; x + 4 <= count; x += 4) {
        auto* o = reinterpret_cast<__m128i*>(out + x);
        _mm_storeu_si128(o, overFour(laying, _mm_loadu_si128(o)));
    }
#endif
    for (; x < count; ++x)
        out[x] = laidOver(pixel, out[x], true);
}

// A row of premultiplied pixels laid over another as the surface draws a
// picture over the canvas (its rounding, so the same bytes).
void layRowOver(quint32* out, const quint32* row, int width)
{
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= width; x += 4) {
        const __m128i pixel = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        auto* o = reinterpret_cast<__m128i*>(out + x);
        _mm_storeu_si128(o, overFour(pixel, _mm_loadu_si128(o)));
    }
#endif
    for (; x < width; ++x)
        out[x] = laidOver(row[x], out[x], true);
}

// layRowOver() onto a row known to hold `ground` in every pixel: the same
// bytes, without reading the row back from memory first.
void layRowOverGround(quint32* out, const quint32* row, int width, quint32 ground)
{
    int x = 0;
#if defined(BLOOM_EIGHT_PIXELS)
    if (eightPixelsAtOnce())
        x = layRowOverGroundEight(out, row, width, ground);
#endif
#if defined(__SSE2__)
    const __m128i under = _mm_set1_epi32(int(ground));
    for (; x + 4 <= width; x += 4) {
        const __m128i pixel = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), overFour(pixel, under));
    }
#endif
    for (; x < width; ++x)
        out[x] = laidOver(row[x], ground, true);
}

// Two unions over the same area in their colours, `upper` laid over `lower`,
// as premultiplied pixels, a row at a time. Each union is its colour at its
// opacity wherever it covers a pixel: the two sets' fills composed one after
// the other. With `over`, the result is laid over what the row holds already
// (the surface's own rounding); otherwise it takes the row's place. One
// composer at a time per thread: they share their table.
class UnionComposer {
public:
    UnionComposer(const Color& lowerColor, const Color& upperColor) : lowerColor_(lowerColor), upperColor_(upperColor)
    {
        std::vector<quint32>& table = *table_;
        table.assign(256 * 256, unknown);
        entries_ = table.data();
    }

    void row(quint32* out, const quint8* l, const quint8* u, int width, bool over)
    {
        // Runs of one pair are common (the unions' insides): the last entry is
        // kept at hand, and eight pixels of one pair are looked up once.
        size_t lastKey = size_t(-1);
        quint32 entry = 0;
        const auto lookUp = [&](int x) __attribute__((always_inline)) {
            const size_t key = size_t(l[x]) << 8 | u[x];
            if (key != lastKey) {
                lastKey = key;
                entry = known(key);
            }
        };
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            quint64 lower, upper;
            std::memcpy(&lower, l + x, sizeof lower);
            std::memcpy(&upper, u + x, sizeof upper);
            // Where neither union reaches, nothing is laid over what is there.
            if (over && (lower | upper) == 0)
                continue;
            const bool uniform = lower == l[x] * quint64(0x0101010101010101)
                && upper == u[x] * quint64(0x0101010101010101);
            if (uniform) {
                lookUp(x);
                if (!over || entry >= 0xff000000u) {
                    std::fill(out + x, out + x + 8, entry);
                    continue;
                }
                if (entry == 0)
                    continue;
                if (over) {
                    // A union's inside is one pair over a long run: laid in one go.
                    int end = x + 8;
                    for (; end + 8 <= width; end += 8) {
                        quint64 nextLower, nextUpper;
                        std::memcpy(&nextLower, l + end, sizeof nextLower);
                        std::memcpy(&nextUpper, u + end, sizeof nextUpper);
                        if (nextLower != lower || nextUpper != upper)
                            break;
                    }
                    layRunOver(out + x, end - x, entry);
                    x = end - 8;
                    continue;
                }
            }
#if defined(__SSE2__)
            if (over) {
                // Eight pixels of the unions over eight others.
                // Put together in registers: narrow stores read back as one
                // wide load would stall on every group.
                __m128i laying[2];
                if (uniform) {
                    laying[0] = laying[1] = _mm_set1_epi32(int(entry));
                } else {
                    const auto next = [&](int k) __attribute__((always_inline)) {
                        lookUp(x + k);
                        return int(entry);
                    };
                    for (int k = 0; k < 2; ++k) {
                        const int e0 = next(4 * k), e1 = next(4 * k + 1), e2 = next(4 * k + 2), e3 = next(4 * k + 3);
                        laying[k] = _mm_set_epi32(e3, e2, e1, e0);
                    }
                }
                for (int k = 0; k < 2; ++k) {
                    auto* o = reinterpret_cast<__m128i*>(out + x + 4 * k);
                    _mm_storeu_si128(o, overFour(laying[k], _mm_loadu_si128(o)));
                }
                continue;
            }
#endif
            for (int k = x; k < x + 8; ++k) {
                lookUp(k);
                out[k] = laidOver(entry, out[k], over);
            }
        }
        for (; x < width; ++x) {
            lookUp(x);
            out[x] = laidOver(entry, out[x], over);
        }
    }

private:
    // Every pair of coverages makes one pixel; only pairs met are worked out.
    static constexpr quint32 unknown = 0x00ffffff;  // no premultiplied pixel has colour without alpha

    Q_ALWAYS_INLINE quint32 known(size_t key)
    {
        quint32& entry = entries_[key];
        if (entry == unknown)
            entry = pixel(int(key >> 8), int(key & 0xff));
        return entry;
    }

    Q_NEVER_INLINE quint32 pixel(int l, int u) const
    {
        const auto channel = [](double v) { return quint32(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
        const double g = upperColor_.opacity * u / 255;
        const double under = lowerColor_.opacity * l / 255 * (1 - g);
        return channel(g + under) << 24 | channel(upperColor_.red * g + lowerColor_.red * under) << 16
            | channel(upperColor_.green * g + lowerColor_.green * under) << 8
            | channel(upperColor_.blue * g + lowerColor_.blue * under);
    }

    Color lowerColor_, upperColor_;
    quint32* entries_;  // the thread's table, found once rather than on every look-up
    static thread_local ThreadKept<std::vector<quint32>> table_;
};

thread_local ThreadKept<std::vector<quint32>> UnionComposer::table_;

// Two unions in their colours as an image of their area's size.
void composeUnions(QImage& image, const UnionMask& lower, const Color& lowerColor, const UnionMask& upper,
                   const Color& upperColor)
{
    const QRect& area = lower.area();
    if (image.size() != area.size())
        image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    UnionComposer composer(lowerColor, upperColor);
    // A host may still hold last frame's picture: writing detaches from it.
    for (int y = 0; y < area.height(); ++y)
        composer.row(reinterpret_cast<quint32*>(image.scanLine(y)), lower.row(area.top() + y),
                     upper.row(area.top() + y), area.width(), false);
}

// Row y of two masks laid over `out` (device columns) from column `first` to
// `last`: in pieces where each mask has pixels or has none.
void composeRow(UnionComposer& composer, quint32* out, int y, int first, int last, const UnionMask& lower,
                const UnionMask& upper)
{
    thread_local ThreadKept<std::vector<quint8>> nothingKept;
    std::vector<quint8>& nothing = *nothingKept;
    if (nothing.size() < size_t(last - first + 1))
        nothing.assign(size_t(last - first + 1), 0);
    std::array<int, 6> cuts{first, last + 1};
    int count = 2;
    for (const UnionMask* mask : {&lower, &upper})
        for (const int at : {mask->area().left(), mask->area().right() + 1})
            if (at > first && at <= last)
                cuts[size_t(count++)] = at;
    for (int k = 1; k < count; ++k)
        for (int j = k; j > 0 && cuts[size_t(j - 1)] > cuts[size_t(j)]; --j)
            std::swap(cuts[size_t(j - 1)], cuts[size_t(j)]);
    const auto rowOf = [&](const UnionMask& mask, int from) {
        const QRect& a = mask.area();
        return y >= a.top() && y <= a.bottom() && from >= a.left() && from <= a.right()
            ? mask.row(y) + (from - a.left())
            : nothing.data();
    };
    for (int k = 0; k + 1 < count; ++k) {
        const int from = cuts[size_t(k)], to = cuts[size_t(k + 1)];
        if (to > from)
            composer.row(out + from, rowOf(lower, from), rowOf(upper, from), to - from, true);
    }
}

// The pixel area of two sets of circles together, widened by `margin` and
// then to whole blocks of 64 pixels, within `bounds`. The wobbling seeds move
// their bounds by a pixel from frame to frame; whole blocks keep the images'
// sizes, so their buffers are reused rather than made anew each frame.
QRect unitedBounds(const std::vector<Circle>& a, const std::vector<Circle>& b, double scale, int margin,
                   const QRect& bounds)
{
    const QRect ink = (pixelBounds(a, scale, bounds) | pixelBounds(b, scale, bounds)).adjusted(-margin, -margin,
                                                                                                margin, margin);
    if (ink.isEmpty())
        return QRect();
    constexpr int block = 64;
    const auto down = [](int v) { return v >= 0 ? v / block * block : -((-v + block - 1) / block * block); };
    const auto up = [&](int v) { return -down(-v); };
    return QRect(QPoint(down(ink.left()), down(ink.top())), QPoint(up(ink.right() + 1) - 1, up(ink.bottom() + 1) - 1))
        & bounds;
}

// A blooming seed: its glow (a radial fade of c at 0.55 to nothing over
// `glow` points about (x, y)) under its dot (c over `radius` points).
struct Bloom {
    double x, y, radius, glow;
    Color c;
};

// The device pixels a bloom can touch, unclipped; empty when it has no
// finite place or size on the pixel grid of this scale.
QRect bloomBounds(const Bloom& b, double scale)
{
    const double X = b.x * scale, Y = b.y * scale, fade = b.glow * scale;
    if (!(fade > 0 && fade < 16384) || !(std::abs(X) < 1e6 && std::abs(Y) < 1e6))
        return QRect();
    return QRect(QPoint(int(std::floor(X - fade)) - 1, int(std::floor(Y - fade)) - 1),
                 QPoint(int(std::ceil(X + fade)) + 1, int(std::ceil(Y + fade)) + 1));
}

// A bloom's pixels, a row at a time, so that blooms can go into a picture
// while its row is at hand.
//
// Away from the dot's edge a pixel depends on its distance from the centre
// alone: it is worked out from that in single precision, the same operations in
// the same order for one pixel, four or eight at a time, so every path gives
// the same bytes. That includes the glow's own edge, where the fade has all
// but reached nothing: the edge lies within 0.07 pixel of the fade's end, where
// a glow 20 pixels wide or more is under half a level (the smallest, under
// two). Near the dot's edge a pixel is worked out in double precision with the
// edge's coverage.
class BloomPainter {
public:
    BloomPainter(const Bloom& b, double scale)
        : X_(b.x * scale), Y_(b.y * scale), fade_(b.glow * scale), glowEdge_(flattenedRadiusNear(fade_)),
          dotEdge_(flattenedRadiusNear(b.radius * scale)), c_(b.c), glowAlpha_(0.55 * b.c.opacity),
          nothing_(std::max(fade_, dotEdge_ + 0.7072)),
          near_{float(nothing_), float(dotEdge_ - 0.7072), float(dotEdge_ + 0.7072), float(dotEdge_)},
          shade_{float(glowAlpha_), float(1 / fade_), float(c_.opacity)},
          channels_{255.0f, float(c_.red * 255), float(c_.green * 255), float(c_.blue * 255)}
    {
    }

    // Row `row` of the bloom from column `first` to `last` into `out` (device
    // columns). With `under`, the bloom goes under what the row holds (as if it
    // had been drawn first); otherwise those columns hold the bloom alone.
    void row(quint32* out, int row, int first, int last, bool under) const
    {
        const double dy = row + 0.5 - Y_;
        if (!under)
            std::fill(out + first, out + last + 1, 0u);
        // Beyond the fade's end and the dot's edge a pixel is nothing: only the
        // columns short of that are worked out.
        if (std::abs(dy) >= nothing_)
            return;
        const double half = std::sqrt(nothing_ * nothing_ - dy * dy);
        first = std::max(first, int(std::floor(X_ - half - 0.5)));
        last = std::min(last, int(std::ceil(X_ + half - 0.5)));
        int column = first;
#if defined(BLOOM_EIGHT_PIXELS)
        if (eightPixelsAtOnce())
            column = rowEight(out, dy, column, last, under);
#endif
#if defined(__SSE2__)
        column = rowFour(out, dy, column, last, under);
#endif
        for (; column <= last; ++column) {
            const double dx = column + 0.5 - X_;
            const float d = std::sqrt(float(dx * dx + dy * dy));
            if (!(d < near_.nothing))
                continue;
            const quint32 pixel = nearTheDot(d) ? workedOut(dx, dy) : shaded(d);
            quint32& o = out[column];
            o = under ? o + byteMul(pixel, 255 - (o >> 24)) : pixel;
        }
    }

private:
    // Distances (single precision) that tell the pixels apart: where the bloom
    // ends, the ring about the dot's edge that the edge can partly cover, and
    // the edge itself.
    struct Near {
        float nothing, ringFrom, ringTo, dotEdge;
    };
    // The glow's opacity at the centre, the reciprocal of its fade's length,
    // and the dot's opacity.
    struct Shade {
        float glowAlpha, perFade, dot;
    };

    bool nearTheDot(float d) const { return d > near_.ringFrom && d < near_.ringTo; }

    // The pixel at distance d away from the dot's edge: the fade under the dot.
    quint32 shaded(float d) const
    {
        const float glowing = shade_.glowAlpha * std::max(0.0f, 1.0f - d * shade_.perFade);
        const float dot = d < near_.dotEdge ? shade_.dot : 0.0f;
        const float alpha = dot + glowing * (1.0f - dot);
        const auto channel = [&](int k) { return quint32(int(alpha * channels_[size_t(k)] + 0.5f)); };
        return channel(0) << 24 | channel(1) << 16 | channel(2) << 8 | channel(3);
    }

#if defined(__SSE2__)
    // row()'s columns four at a time, from `column` up to the returned column.
    int rowFour(quint32* out, double dy, int column, int last, bool under) const
    {
        const __m128d half = _mm_set1_pd(0.5), centre = _mm_set1_pd(X_), dy2 = _mm_set1_pd(dy * dy);
        for (; column + 3 <= last; column += 4) {
            __m128d across[2];
            __m128 squared[2];
            for (int k = 0; k < 2; ++k) {
                const __m128d at = _mm_cvtepi32_pd(_mm_set_epi32(0, 0, column + 2 * k + 1, column + 2 * k));
                across[k] = _mm_sub_pd(_mm_add_pd(at, half), centre);
                squared[k] = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(across[k], across[k]), dy2));
            }
            const __m128 d = _mm_sqrt_ps(_mm_movelh_ps(squared[0], squared[1]));
            // Lanes beyond the bloom's end come to nothing below: they need no
            // mask of their own, and a group of them alone is passed over.
            if (_mm_movemask_ps(_mm_cmplt_ps(d, _mm_set1_ps(near_.nothing))) == 0)
                continue;
            const __m128 one = _mm_set1_ps(1.0f), halfF = _mm_set1_ps(0.5f);
            const __m128 glowing = _mm_mul_ps(
                _mm_set1_ps(shade_.glowAlpha),
                _mm_max_ps(_mm_setzero_ps(), _mm_sub_ps(one, _mm_mul_ps(d, _mm_set1_ps(shade_.perFade)))));
            const __m128 dot = _mm_and_ps(_mm_cmplt_ps(d, _mm_set1_ps(near_.dotEdge)), _mm_set1_ps(shade_.dot));
            const __m128 alpha = _mm_add_ps(dot, _mm_mul_ps(glowing, _mm_sub_ps(one, dot)));
            __m128i channel[4];
            for (int k = 0; k < 4; ++k)
                channel[k] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(alpha, _mm_set1_ps(channels_[size_t(k)])), halfF));
            __m128i laying = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(channel[0], 24), _mm_slli_epi32(channel[1], 16)),
                                          _mm_or_si128(_mm_slli_epi32(channel[2], 8), channel[3]));
            const int ring = _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(d, _mm_set1_ps(near_.ringFrom)),
                                                        _mm_cmplt_ps(d, _mm_set1_ps(near_.ringTo))));
            if (ring) {
                alignas(16) double dx[4];
                alignas(16) quint32 pixels[4];
                _mm_store_pd(dx, across[0]);
                _mm_store_pd(dx + 2, across[1]);
                _mm_store_si128(reinterpret_cast<__m128i*>(pixels), laying);
                for (int j = 0; j < 4; ++j)
                    if (ring & (1 << j))
                        pixels[j] = workedOut(dx[j], dy);
                laying = _mm_load_si128(reinterpret_cast<const __m128i*>(pixels));
            }
            auto* o = reinterpret_cast<__m128i*>(out + column);
            _mm_storeu_si128(o, under ? overFour(_mm_loadu_si128(o), laying) : laying);
        }
        return column;
    }
#endif

#if defined(BLOOM_EIGHT_PIXELS)
    // rowFour() eight columns at a time.
    __attribute__((target("avx2"))) int rowEight(quint32* out, double dy, int column, int last, bool under) const
    {
        const __m256d half = _mm256_set1_pd(0.5), centre = _mm256_set1_pd(X_), dy2 = _mm256_set1_pd(dy * dy);
        for (; column + 7 <= last; column += 8) {
            __m256d across[2];
            __m128 squared[2];
            for (int k = 0; k < 2; ++k) {
                const int c = column + 4 * k;
                const __m256d at = _mm256_cvtepi32_pd(_mm_setr_epi32(c, c + 1, c + 2, c + 3));
                across[k] = _mm256_sub_pd(_mm256_add_pd(at, half), centre);
                squared[k] = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(across[k], across[k]), dy2));
            }
            const __m256 d = _mm256_sqrt_ps(_mm256_set_m128(squared[1], squared[0]));
            if (_mm256_movemask_ps(_mm256_cmp_ps(d, _mm256_set1_ps(near_.nothing), _CMP_LT_OQ)) == 0)
                continue;
            const __m256 one = _mm256_set1_ps(1.0f), halfF = _mm256_set1_ps(0.5f);
            const __m256 glowing = _mm256_mul_ps(
                _mm256_set1_ps(shade_.glowAlpha),
                _mm256_max_ps(_mm256_setzero_ps(),
                              _mm256_sub_ps(one, _mm256_mul_ps(d, _mm256_set1_ps(shade_.perFade)))));
            const __m256 dot = _mm256_and_ps(_mm256_cmp_ps(d, _mm256_set1_ps(near_.dotEdge), _CMP_LT_OQ),
                                             _mm256_set1_ps(shade_.dot));
            const __m256 alpha = _mm256_add_ps(dot, _mm256_mul_ps(glowing, _mm256_sub_ps(one, dot)));
            __m256i channel[4];
            for (int k = 0; k < 4; ++k)
                channel[k] = _mm256_cvttps_epi32(
                    _mm256_add_ps(_mm256_mul_ps(alpha, _mm256_set1_ps(channels_[size_t(k)])), halfF));
            __m256i laying = _mm256_or_si256(
                _mm256_or_si256(_mm256_slli_epi32(channel[0], 24), _mm256_slli_epi32(channel[1], 16)),
                _mm256_or_si256(_mm256_slli_epi32(channel[2], 8), channel[3]));
            const int ring
                = _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(d, _mm256_set1_ps(near_.ringFrom), _CMP_GT_OQ),
                                                   _mm256_cmp_ps(d, _mm256_set1_ps(near_.ringTo), _CMP_LT_OQ)));
            if (ring) {
                alignas(32) double dx[8];
                alignas(32) quint32 pixels[8];
                _mm256_store_pd(dx, across[0]);
                _mm256_store_pd(dx + 4, across[1]);
                _mm256_store_si256(reinterpret_cast<__m256i*>(pixels), laying);
                for (int j = 0; j < 8; ++j)
                    if (ring & (1 << j))
                        pixels[j] = workedOut(dx[j], dy);
                laying = _mm256_load_si256(reinterpret_cast<const __m256i*>(pixels));
            }
            auto* o = reinterpret_cast<__m256i*>(out + column);
            _mm256_storeu_si256(o, under ? overEight(_mm256_loadu_si256(o), laying) : laying);
        }
        return column;
    }
#endif

    quint32 pixelFor(double alpha) const
    {
        const auto channel = [](double v) { return quint32(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
        return channel(alpha) << 24 | channel(c_.red * alpha) << 16 | channel(c_.green * alpha) << 8
            | channel(c_.blue * alpha);
    }

    // The pixel (dx, dy) across from the centre, near the dot's edge: the fade,
    // as Qt's gradient runs it from the centre out, inside the glow's circle,
    // under the dot's.
    Q_NEVER_INLINE quint32 workedOut(double dx, double dy) const
    {
        const double d = std::sqrt(dx * dx + dy * dy);
        const auto coverage = [&](double edge) {
            // Only pixels within half a diagonal of the edge are partly covered.
            if (d <= edge - 0.7072)
                return 1.0;
            if (d >= edge + 0.7072)
                return 0.0;
            return d > 1e-9 ? edgeCoverage(edge - d, dx / d, dy / d) : std::min(1.0, edge / 0.7072);
        };
        const double fading = std::max(0.0, 1 - d / fade_);
        const double glowing = fading > 0 ? glowAlpha_ * fading * coverage(glowEdge_) : 0.0;
        const double dot = c_.opacity * coverage(dotEdge_);
        return pixelFor(dot + glowing * (1 - dot));
    }

    double X_, Y_, fade_, glowEdge_, dotEdge_;
    Color c_;
    double glowAlpha_, nothing_;
    Near near_;
    Shade shade_;
    std::array<float, 4> channels_;  // alpha, then the colour's channels, times 255
};

// A bloom made here as one small picture and laid 1:1 on the pixel grid;
// false, having drawn nothing, when the canvas is not on the grid.
bool drawBloomOnPixelGrid(GraphicsContext& context, SizeF size, const Bloom& b)
{
    const std::optional<double> grid = context.pixelGridScale();
    if (!grid)
        return false;
    const double scale = *grid;
    const double wide = std::ceil(size.width() * scale), high = std::ceil(size.height() * scale);
    const QRect bounds = bloomBounds(b, scale);
    if (!(wide > 0 && high > 0 && wide <= 16384 && high <= 16384) || bounds.isEmpty())
        return false;
    const QRect area = bounds & QRect(0, 0, int(wide), int(high));
    if (area.isEmpty())
        return true;
    QImage pixels(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        return false;
    const BloomPainter painter(b, scale);
    for (int y = area.top(); y <= area.bottom(); ++y)
        painter.row(reinterpret_cast<quint32*>(pixels.scanLine(y - area.top())) - area.left(), y, area.left(),
                    area.right(), false);
    context.draw(Image(pixels), RectF(area.x() / scale, area.y() / scale, area.width() / scale,
                                      area.height() / scale));
    return true;
}

// Draws the blooms one by one, in seed order: on the pixel grid where it can,
// with the surface's own fills otherwise.
void drawBlooms(GraphicsContext& context, SizeF size, const std::vector<Bloom>& blooms)
{
    for (const Bloom& b : blooms) {
        if (drawBloomOnPixelGrid(context, size, b))
            continue;
        const PointF at(b.x, b.y);
        context.fill(Path::circle(at, b.glow),
                     Shading::radialGradient(Gradient(QList<Color>{b.c.withOpacity(0.55), b.c.withOpacity(0)}), at,
                                             0, b.glow));
        context.fill(Path::circle(at, b.radius), Shading::color(b.c));
    }
}

// A blend of two packed premultiplied pixels, b weighing t/256, rounded.
inline quint32 blendPixels(quint32 a, quint32 b, quint32 t)
{
    const quint32 wa = 256 - t;
    const quint32 even = ((a & 0xff00ffu) * wa + (b & 0xff00ffu) * t + 0x800080u) >> 8 & 0xff00ffu;
    const quint32 odd = (((a >> 8) & 0xff00ffu) * wa + ((b >> 8) & 0xff00ffu) * t + 0x800080u) & 0xff00ff00u;
    return even | odd;
}

#if defined(__SSE2__)
// blendPixels on four pixels, each channel weighing its own 16-bit t (t and
// 256 - t, low pixels then high pixels). The sums stay below 2^16, so 16-bit
// lanes give the same bytes.
inline __m128i blendFour(__m128i a, __m128i b, __m128i tLow, __m128i tHigh)
{
    const __m128i zero = _mm_setzero_si128(), whole = _mm_set1_epi16(256), half = _mm_set1_epi16(128);
    const auto mix = [&](__m128i x, __m128i y, __m128i t) {
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(x, _mm_sub_epi16(whole, t)), _mm_mullo_epi16(y, t));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    };
    return _mm_packus_epi16(mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), tLow),
                            mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), tHigh));
}
#endif

// Enlarges `small`, whose pixels stand for f x f blocks, bilinearly, a row at
// a time: the pixels of `need` (full-resolution coordinates, the small image's
// corner at the origin). Samples sit at the blocks' centres; beyond the outer
// ones the nearest is held. Rows are asked for from the top down; only the two
// small rows the current one blends are kept widened.
class HaloEnlarger {
public:
    HaloEnlarger(const QImage& small, int f, const QRect& need) : small_(small), f_(f), need_(need)
    {
        const int width = need.width();
        if (width <= 0 || small.width() <= 0 || small.height() <= 0)
            return;
        lo_.resize(size_t(width));
        hi_.resize(size_t(width));
        weights_.resize(size_t(width) * 4);
        for (int x = 0; x < width; ++x) {
            const Tap tap = tapFor(need.left() + x, small.width());
            lo_[size_t(x)] = tap.lo;
            hi_[size_t(x)] = tap.hi;
            std::fill_n(weights_.begin() + ptrdiff_t(x) * 4, 4, quint16(tap.t));
        }
        for (Widened& w : widened_) {
            w.row = -1;
            w.pixels.resize(size_t(width));
        }
    }

    // Row y (need's coordinates) into `out`, need.width() pixels.
    void row(int y, quint32* out)
    {
        const int width = need_.width();
        if (lo_.empty())
            return;
        const Tap tap = tapFor(y, small_.height());
        const quint32* a = widenedRow(tap.lo, tap.hi);
        if (tap.t == 0 || tap.lo == tap.hi) {
            std::memcpy(out, a, size_t(width) * 4);
            return;
        }
        const quint32* b = widenedRow(tap.hi, tap.lo);
        int x = 0;
#if defined(BLOOM_EIGHT_PIXELS)
        if (eightPixelsAtOnce())
            x = blendRowsEight(a, b, out, width, tap.t);
#endif
#if defined(__SSE2__)
        const __m128i t = _mm_set1_epi16(short(tap.t));
        for (; x + 4 <= width; x += 4) {
            const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
            const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), blendFour(pa, pb, t, t));
        }
#endif
        for (; x < width; ++x)
            out[x] = blendPixels(a[x], b[x], tap.t);
    }

private:
    struct Tap {
        int lo, hi;
        quint32 t;
    };
    struct Widened {
        int row;
        std::vector<quint32> pixels;
    };

    // (i + 0.5) / f - 0.5 in 1/256 steps, clamped to the samples.
    Tap tapFor(int i, int n) const
    {
        const int pos = ((2 * i + 1) * 128) / f_ - 128;
        const int fl = pos >= 0 ? pos / 256 : -((-pos + 255) / 256);
        return Tap{std::clamp(fl, 0, n - 1), std::clamp(fl + 1, 0, n - 1), quint32(pos - fl * 256)};
    }

    // Small row `row` widened, evicting any row but `keep`.
    const quint32* widenedRow(int row, int keep)
    {
        for (Widened& w : widened_)
            if (w.row == row)
                return w.pixels.data();
        Widened& w = widened_[0].row == keep ? widened_[1] : widened_[0];
        w.row = row;
        const auto* in = reinterpret_cast<const quint32*>(small_.constScanLine(row));
        quint32* out = w.pixels.data();
        const int width = need_.width();
        int x = 0;
#if defined(__SSE2__)
        x = widenBlocks(in, out);
        for (; x + 4 <= width; x += 4) {
            const int* l = lo_.data() + x;
            const int* h = hi_.data() + x;
            const __m128i pa = _mm_set_epi32(int(in[l[3]]), int(in[l[2]]), int(in[l[1]]), int(in[l[0]]));
            const __m128i pb = _mm_set_epi32(int(in[h[3]]), int(in[h[2]]), int(in[h[1]]), int(in[h[0]]));
            const auto* t = reinterpret_cast<const __m128i*>(weights_.data() + size_t(x) * 4);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                             blendFour(pa, pb, _mm_loadu_si128(t), _mm_loadu_si128(t + 1)));
        }
#endif
        for (; x < width; ++x)
            out[x] = blendPixels(in[lo_[size_t(x)]], in[hi_[size_t(x)]], weights_[size_t(x) * 4]);
        return out;
    }

#if defined(__SSE2__)
    // Widens a row for f = 2, 3 and 4 up to the returned column (the rest go the
    // general way): whole blocks of f pixels, where the taps repeat from
    // block to block, up to where a block would reach the last sample; the
    // columns before the first whole block one by one.
    int widenBlocks(const quint32* in, quint32* out) const
    {
        const int width = need_.width(), sw = small_.width();
        if (f_ < 2 || f_ > 4)
            return 0;
        // Blocks start where columns are a multiple of f; the first block
        // blends the first sample with itself and goes the general way.
        int start = (f_ - need_.left() % f_) % f_;
        if ((need_.left() + start) / f_ < 1)
            start += f_;
        if (start + f_ > width)
            return 0;
        // A block's columns blend samples k - 1 and k, then k and k + 1.
        const int k0 = (need_.left() + start) / f_;
        for (int j = 0; j < f_; ++j) {
            const bool later = j >= f_ / 2;
            if (lo_[size_t(start + j)] != k0 - 1 + later || hi_[size_t(start + j)] != k0 + later)
                return 0;
        }
        for (int j = 0; j < start; ++j)
            out[j] = blendPixels(in[lo_[size_t(j)]], in[hi_[size_t(j)]], weights_[size_t(j) * 4]);
        const auto weight = [&](int j) { return short(weights_[size_t(start + j) * 4]); };
        int x = start, k = k0;
        if (f_ == 2) {
            const __m128i first = _mm_set1_epi16(weight(0)), second = _mm_set1_epi16(weight(1));
            for (; x + 8 <= width && k + 4 <= sw - 1; x += 8, k += 4) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k - 1));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k + 1));
                const __m128i even = blendFour(a, b, first, first), odd = blendFour(b, c, second, second);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi32(even, odd));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi32(even, odd));
            }
        } else if (f_ == 3) {
            // Four blocks of three: each column of a block blends the same
            // pair of neighbouring samples, so a block's columns are worked
            // out four blocks at a time and then interleaved.
            const __m128i t[3] = {_mm_set1_epi16(weight(0)), _mm_set1_epi16(weight(1)), _mm_set1_epi16(weight(2))};
            for (; x + 12 <= width && k + 4 <= sw - 1; x += 12, k += 4) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k - 1));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k + 1));
                alignas(16) quint32 columns[3][4];
                _mm_store_si128(reinterpret_cast<__m128i*>(columns[0]), blendFour(a, b, t[0], t[0]));
                _mm_store_si128(reinterpret_cast<__m128i*>(columns[1]), blendFour(b, c, t[1], t[1]));
                _mm_store_si128(reinterpret_cast<__m128i*>(columns[2]), blendFour(b, c, t[2], t[2]));
                for (int block = 0; block < 4; ++block)
                    for (int j = 0; j < 3; ++j)
                        out[x + 3 * block + j] = columns[j][block];
            }
        } else {
            const __m128i low = _mm_set_epi16(weight(1), weight(1), weight(1), weight(1), weight(0), weight(0),
                                              weight(0), weight(0));
            const __m128i high = _mm_set_epi16(weight(3), weight(3), weight(3), weight(3), weight(2), weight(2),
                                               weight(2), weight(2));
            for (; x + 4 <= width && k + 2 <= sw - 1; x += 4, ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k - 1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                                 blendFour(_mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 0, 0)),
                                           _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)), low, high));
            }
        }
        return x;
    }
#endif

    const QImage& small_;
    int f_;
    QRect need_;
    std::vector<int> lo_, hi_;
    std::vector<quint16> weights_;  // each column's t, once per channel
    std::array<Widened, 2> widened_;
};

// The reduction the halos are blurred at: the largest, up to 8, that leaves
// the blur at least 0.9 reduced pixels wide. What remains once the block
// average and the enlargement have blurred (a quarter of a reduced pixel's
// variance) is then still wide enough for a box pass of its own, and the
// picture stays within a few levels of the one blurred at full resolution.
// Narrower, the remainder would be dropped and the blocks would show.
int haloReduction(double sigma)
{
    int f = 1;
    while (f < 8 && sigma / (f + 1) >= 0.9)
        ++f;
    return f;
}

// Two sets of circles, each filled as one union in its colour, the upper over the lower.
struct UnionPair {
    const std::vector<Circle>& lower;
    Color lowerColor;
    const std::vector<Circle>& upper;
    Color upperColor;
};

// The halos (blurred by `blurRadius` points) and then the dots, drawn from
// masks made here, when the canvas lies on the pixel grid; false, having drawn
// nothing, when it does not.
bool drawOnPixelGrid(GraphicsContext& context, SizeF size, double blurRadius, const UnionPair& halos,
                     const UnionPair& dots, const std::vector<Bloom>& blooms, bool opaqueGround)
{
    const std::optional<double> grid = context.pixelGridScale();
    if (!grid)
        return false;
    const double scale = *grid;
    const double wide = std::ceil(size.width() * scale), high = std::ceil(size.height() * scale);
    if (!(wide > 0 && high > 0 && wide <= 16384 && high <= 16384))
        return false;
    const QRect canvas(0, 0, int(wide), int(high));

    struct Kept {
        UnionMask lower, upper;
        QImage pixels, haloPixels;
    };
    thread_local ThreadKept<Kept> keptHere;
    UnionMask &lower = keptHere->lower, &upper = keptHere->upper;
    QImage &pixels = keptHere->pixels, &haloPixels = keptHere->haloPixels;

    // The blur spreads the halos this far beyond their ink; ink farther out
    // than that beyond the canvas cannot reach into it.
    const QSizeF device = context.size() * context.pointScale();
    const double sigma = std::clamp(blurRadius * context.pointScale(), 0.0,
                                    std::max(device.width(), device.height()) / 6);
    const int reach = blurReach(sigma);
    const QRect haloBounds = canvas.adjusted(-reach, -reach, reach, reach);
    const QRect haloArea = unitedBounds(halos.lower, halos.upper, scale, reach, haloBounds);
    const QRect dotArea = unitedBounds(dots.lower, dots.upper, scale, 0, canvas);
    // Halos and dots become one picture over both their areas.
    const QRect area = haloArea | dotArea;
    // The blooms go into the picture too, under the halos, unless one of them
    // reaches beyond it: then they are drawn on their own first.
    const bool bloomsApart = std::any_of(blooms.begin(), blooms.end(), [&](const Bloom& b) {
        const QRect bounds = bloomBounds(b, scale) & canvas;
        return !bounds.isEmpty() && !area.contains(bounds);
    });
    if (area.isEmpty()) {
        drawBlooms(context, size, blooms);
        return true;
    }
    // The picture goes straight onto the canvas's own pixels where the surface
    // allows it: a row at a time over the ground, with no picture of its own
    // to fill, keep and blend afterwards. Otherwise it is made whole and drawn.
    const QRect shown = area & canvas;
    std::optional<QImage> canvasRows;
    if (!shown.isEmpty())
        canvasRows = context.canvasPixels(
            RectF(shown.x() / scale, shown.y() / scale, shown.width() / scale, shown.height() / scale));
    if (!canvasRows) {
        if (pixels.size() != area.size())
            pixels = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        if (pixels.isNull())
            return false;
    }
    if (bloomsApart)
        drawBlooms(context, size, blooms);
    // Under a picture made on the canvas lies the ground alone where the face
    // has just laid an opaque one over every pixel of it (none of its edge's
    // partly covered pixels): then each row need not be read back to be blended.
    std::optional<quint32> ground;
    if (canvasRows && opaqueGround && !bloomsApart && shown.right() + 1 <= size.width() * scale
        && shown.bottom() + 1 <= size.height() * scale)
        ground = *reinterpret_cast<const quint32*>(canvasRows->constBits());
    // The halos are made first, blurred, at their own resolution; the picture
    // is then put together a row at a time, halos enlarged and dots laid over
    // them while the row is at hand.
    int f = 1;
    QPoint origin;
    if (!haloArea.isEmpty()) {
        // A blur this wide has no detail finer than a few pixels: the halos are
        // laid down, composed and blurred at a reduced resolution and enlarged
        // bilinearly, which stays within a few levels of the full one.
        f = haloReduction(sigma);
        const auto down = [f](int v) { return v >= 0 ? v / f : -((-v + f - 1) / f); };
        const QRect small(QPoint(down(haloArea.left()), down(haloArea.top())),
                          QPoint(down(haloArea.right()), down(haloArea.bottom())));
        rasterise(lower, halos.lower, scale, small, f);
        rasterise(upper, halos.upper, scale, small, f);
        composeUnions(haloPixels, lower, halos.lowerColor, upper, halos.upperColor);
        if (haloPixels.isNull())
            return false;
        if (f == 1) {
            gaussianBlur(haloPixels, sigma, canvas.translated(-haloArea.topLeft()));
        } else {
            // What the block average and the enlargement blur already (about a
            // quarter of a reduced pixel's variance) is left out here.
            gaussianBlur(haloPixels, std::sqrt(std::max(0.0, sigma * sigma / (f * f) - 0.25)));
        }
        origin = small.topLeft() * f;
    }
    // Each set of dots gets a mask over its own ink only: the grown ones fill
    // an inner disc, the waiting ones what lies around it.
    if (!dotArea.isEmpty()) {
        rasterise(lower, dots.lower, scale, pixelBounds(dots.lower, scale, dotArea));
        rasterise(upper, dots.upper, scale, pixelBounds(dots.upper, scale, dotArea));
    }
    std::optional<HaloEnlarger> enlarger;
    if (!haloArea.isEmpty() && f > 1)
        enlarger.emplace(haloPixels, f, haloArea.translated(-origin));
    UnionComposer composer(dots.lowerColor, dots.upperColor);
    // The blooms go under each row as it is finished, so the last goes first.
    std::vector<std::pair<QRect, BloomPainter>> underneath;
    if (!bloomsApart)
        for (auto b = blooms.rbegin(); b != blooms.rend(); ++b)
            if (const QRect bounds = bloomBounds(*b, scale) & canvas; !bounds.isEmpty())
                underneath.emplace_back(bounds, BloomPainter(*b, scale));
    const int haloLeft = haloArea.left() - area.left(), haloRight = haloLeft + haloArea.width();
    thread_local ThreadKept<std::vector<quint32>> rowBufferKept;
    std::vector<quint32>& rowBuffer = *rowBufferKept;
    if (canvasRows)
        rowBuffer.resize(size_t(area.width()));
    // Rows beyond the canvas show nothing; they are left out when the rows go onto it.
    const int top = canvasRows ? shown.top() : area.top(), bottom = canvasRows ? shown.bottom() : area.bottom();
    for (int y = top; y <= bottom; ++y) {
        auto* out = canvasRows ? rowBuffer.data() : reinterpret_cast<quint32*>(pixels.scanLine(y - area.top()));
        if (haloArea.isEmpty() || y < haloArea.top() || y > haloArea.bottom()) {
            std::fill(out, out + area.width(), 0u);
        } else {
            std::fill(out, out + haloLeft, 0u);
            std::fill(out + haloRight, out + area.width(), 0u);
            if (enlarger)
                enlarger->row(y - origin.y(), out + haloLeft);
            else
                std::memcpy(out + haloLeft, haloPixels.constScanLine(y - haloArea.top()), size_t(haloArea.width()) * 4);
        }
        if (y >= dotArea.top() && y <= dotArea.bottom())
            composeRow(composer, out - area.left(), y, dotArea.left(), dotArea.right(), lower, upper);
        for (const auto& [bounds, painter] : underneath)
            if (y >= bounds.top() && y <= bounds.bottom())
                painter.row(out - area.left(), y, bounds.left(), bounds.right(), true);
        if (canvasRows) {
            auto* canvasRow = reinterpret_cast<quint32*>(canvasRows->scanLine(y - shown.top()));
            if (ground)
                layRowOverGround(canvasRow, out + (shown.left() - area.left()), shown.width(), *ground);
            else
                layRowOver(canvasRow, out + (shown.left() - area.left()), shown.width());
        }
    }
    if (canvasRows)
        return true;
    context.draw(Image(pixels), RectF(area.x() / scale, area.y() / scale, area.width() / scale, area.height() / scale));
    return true;
}

} // namespace

const QList<FacePalette>& BloomFace::palettes()
{
    static const QList<FacePalette> list{FacePalette::bio(), FacePalette::mono()};
    return list;
}

const FaceDescriptor& BloomFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("bloom"), QStringLiteral("Bloom"),
        QStringLiteral(
            "A golden-angle seed head that blooms outward as the minutes fill the hour and shifts colour by the hour."),
        {}, {}, palettes(), std::nullopt, FaceCadence::continuous, WidgetTier::large);
    return d;
}

void BloomFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double w = size.width();
    const double h = size.height();
    if (!isDrawable(size))
        return;
    const FacePalette& palette = env.palette;
    context.fill(Path(RectF(0, 0, w, h)), Shading::color(palette.background));

    const ClockTime time(date, env.useUTC);
    const double t1970 = date.isFinite() ? date.unixSeconds() : 0.0;
    const bool still = env.reducedMotion;
    const double frac = still ? 0.0 : t1970 - std::floor(t1970);
    const double sf = (time.second + frac) / 60;
    const double hf = (time.minute + sf) / 60;

    const double hue = std::fmod(260 + 300 * ((time.hour % 12) + hf) / 12, 360.0);
    const double breath = 0.85 + 0.15 * std::sin(2 * std::numbers::pi * sf);
    const double tau = still ? 0.0 : t1970 * 1000;

    const double grown = seedCount * hf;
    const double cx = w / 2, cy = h / 2;
    const double m = std::min(w, h);
    const double R = 0.42 * m;

    const SeedTable& table = seeds();
    std::vector<Bloom> blooms;
    std::vector<Circle> grownDots, grownHalos, waitingDots, waitingHalos;
    for (auto* list : {&grownDots, &grownHalos, &waitingDots, &waitingHalos})
        list->reserve(seedCount);
    for (int i = 0; i < seedCount; ++i) {
        const size_t k = size_t(i);
        const double a = still ? 0.0 : std::sin(table.speed[k] * tau + table.phase[k]);
        const double rho = table.radius[k] * R + 2.2 * a;
        const double x = cx + rho * std::cos(table.angle[k]);
        const double y = cy + rho * std::sin(table.angle[k]);
        const double base = 1.4 + 0.05 * R * table.size[k] + 0.4 * a;
        if (grown > i && grown - i < bloomingSpan) {
            // Blooming: under the merged fills that follow.
            const double E = 1 - (grown - i) / bloomingSpan;
            const double B = 1.3 * (base + 1.6 * E);
            const Color c = Color::hsl(hue, 0.7, (46 + 34 * E) / 100, (0.55 + 0.45 * E) * breath);
            blooms.push_back({x, y, B, 2.3 * B, c});
            continue;
        }
        const double B = 1.3 * base;
        const bool isGrown = grown > i;
        (isGrown ? grownDots : waitingDots).push_back({x, y, B});
        (isGrown ? grownHalos : waitingHalos).push_back({x, y, 2.1 * B});
    }

    const Color waitingHalo = Color::hsl(hue, 0.2, 0.34, 0.045);
    const Color grownHalo = Color::hsl(hue, 0.7, 0.54, 0.13 * breath);
    const Color waitingDot = Color::hsl(hue, 0.2, 0.30, 0.1);
    const Color grownDot = Color::hsl(hue, 0.7, 0.46, 0.55 * breath);
    const double haloBlur = std::max(0.006 * R, 1.2);
    if (!drawOnPixelGrid(context, size, haloBlur, {waitingHalos, waitingHalo, grownHalos, grownHalo},
                         {waitingDots, waitingDot, grownDots, grownDot}, blooms, palette.background.opacity >= 1)) {
        drawBlooms(context, size, blooms);
        // Halos, blurred together as one layer.
        context.drawLayer([&](GraphicsContext& outer) {
            outer.addFilter(Filter::blur(haloBlur));
            outer.drawLayer([&](GraphicsContext& layer) {
                fillUnion(layer, waitingHalos, waitingHalo);
                fillUnion(layer, grownHalos, grownHalo);
            });
        });
        fillUnion(context, waitingDots, waitingDot);
        fillUnion(context, grownDots, grownDot);
    }

    const double centre = 0.012 * R;
    context.fill(Path::circle(PointF(cx, cy), centre),
                 Shading::color(Color::hsl(hue, 0.6, 0.8, 0.7 * breath)));

    if (!env.widgetCompact) {
        const ResolvedText readout = context.resolve(Text(time.hhmmss())
                                                         .font(Font::system(0.04 * m, FontWeight::medium,
                                                                            FontDesign::monospaced))
                                                         .tracking(0.01 * m)
                                                         .foregroundColor(palette.text.withOpacity(0.52)));
        const PointF at(w / 2, h - 0.07 * m);
        // From about :55 the outer seeds grow over the readout on canvases as
        // wide as they are tall or wider: while a grown or blooming seed comes
        // near it, a patch of the ground keeps the digits clear of it. The patch
        // fades in as the nearest head comes within its reach, and its edge fades
        // out smoothly; the faint waiting seeds it would only cut into.
        const SizeF box = readout.measure();
        const double pad = 0.3 * box.height();
        const RectF core(at.x() - box.width() / 2 - pad, at.y() - box.height() / 2 - pad, box.width() + 2 * pad,
                         box.height() + 2 * pad);
        const double reach = 2 * pad; // how far the patch's soft edge runs out
        double nearness = 0;
        const auto approach = [&](double x, double y, double r) {
            const double dx = std::max({core.left() - x, 0.0, x - core.right()});
            const double dy = std::max({core.top() - y, 0.0, y - core.bottom()});
            nearness = std::max(nearness, std::clamp(1 - (std::hypot(dx, dy) - r) / reach, 0.0, 1.0));
        };
        for (const Circle& c : grownHalos)
            approach(c.x, c.y, c.r);
        for (const Bloom& b : blooms)
            approach(b.x, b.y, b.glow);
        if (nearness > 0) {
            // Rings from the edge inwards, each adding a little: together the ground rises evenly
            // from nothing at the edge to `nearness` over the text, with no step an eye can see.
            constexpr int rings = 24;
            const auto strength = [&](int i) { return nearness * double(rings - i) / rings; }; // inside ring i
            for (int i = rings - 1; i >= 0; --i) {
                const double p = reach * double(i) / rings;
                const RectF ring = core.adjusted(-p, -p, p, p);
                const double outside = strength(i + 1);
                const double share = (strength(i) - outside) / (1 - outside);
                context.fill(Path::roundedRect(ring, ring.height() / 2), Shading::color(palette.background.withOpacity(share)));
            }
        }
        context.draw(readout, at, UnitPoint::center());
    }
}

} // namespace horvex
