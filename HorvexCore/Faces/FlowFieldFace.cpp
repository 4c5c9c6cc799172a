#include "Faces/FlowFieldFace.h"
#include "Faces/PixelCoverage.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/SinePair.h"
#include "Platform/ThreadKept.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

#include <QImage>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace horvex {

namespace {

using pixels::ceilToInt;
using pixels::floorToInt;
using pixels::sideArea;

constexpr double pi = std::numbers::pi;
constexpr int seedCount = 1400;

// The whole parts below and above a number the caller knows to be a number
// near the canvas (the kit's floorToInt and ceilToInt hold any double).
inline int floorNear(double v)
{
    const int i = int(v);
    return i - (v < i);
}
inline int ceilNear(double v)
{
    const int i = int(v);
    return i + (v > i);
}

double fract(double v)
{
    return v - std::floor(v);
}

double hash(double n)
{
    return fract(std::sin(12.9898 * n) * 43758.5453);
}

double angleOf(double fraction)
{
    return 2 * pi * fraction - pi / 2;
}

struct Vec {
    double x = 0;
    double y = 0;
};

struct Attractors {
    Vec hour, minute, second;
    static constexpr Vec centre{0.5, 0.5};
    // The pulls' points and weights, in the order they are summed.
    std::array<Vec, 4> points() const { return {hour, minute, second, centre}; }
    static constexpr std::array<double, 4> weights{0.42, 0.55, 0.28, 0.2};
};

// The field's numbers (its four waves' frequencies, phases and weights, the
// turn, the swirl's strength and the pulls' softening), in one place for both
// ways of stepping along it, a trail at a time and four at once, which must
// agree to the bit.
struct Waves {
    static constexpr double x = 3.1, y = 3.3, yPhase = 0.5, sum = 4.2, sumWeight = 0.6;
    static constexpr double difference = 7, differencePhase = 0.7, differenceWeight = 0.35;
    static constexpr double turn = 0.9 * std::numbers::pi, strength = 0.52, softening = 0.028;
};

Vec onCircle(double radius, double fraction)
{
    const double a = angleOf(fraction);
    return {0.5 + radius * std::cos(a), 0.5 + radius * std::sin(a)};
}

Vec field(Vec q, double u, const Attractors& at)
{
    // Five sines and cosines a step, some 130,000 a frame, taken two at a time.
    const SinePair first = sinePair(Waves::x * q.x + u, Waves::sum * (q.x + q.y), false, false);
    const SinePair second = sinePair(Waves::y * q.y - Waves::yPhase * u,
                                     Waves::difference * (q.x - q.y) + Waves::differencePhase * u, true, false);
    const double a = first.first + second.first + Waves::sumWeight * first.second + Waves::differenceWeight * second.second;
    const double phi = Waves::turn * a + u;
    const SinePair turn = sinePair(phi, phi, true, false);
    Vec F{Waves::strength * turn.first, Waves::strength * turn.second};
    const std::array<Vec, 4> points = at.points();
    for (size_t i = 0; i < points.size(); ++i) {
        const double dx = points[i].x - q.x, dy = points[i].y - q.y;
        const double k = Attractors::weights[i] / (dx * dx + dy * dy + Waves::softening);
        F.x += k * dx;
        F.y += k * dy;
    }
    return F;
}

double squaredDistance(Vec a, Vec b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

Path circle(PointF c, double r)
{
    return Path::ellipse(RectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
}

// The rim's twelve ticks and the three dots on the hands' places.
struct Rim {
    struct Tick {
        PointF outer, inner;
        double width;
        Color color;
    };
    struct Dot {
        PointF at;
        double size;
        Color color;
    };
    std::array<Tick, 12> ticks;
    std::array<Dot, 3> dots;

    Rim(const FacePalette& palette, double w, double h, double hf, double mf, double sf)
    {
        const PointF c(w / 2, h / 2);
        const double Rr = 0.4 * std::min(w, h);
        for (int i = 0; i < 12; ++i) {
            const double a = 2 * pi * i / 12 - pi / 2;
            const bool major = i % 3 == 0;
            const double f = major ? 0.93 : 0.965;
            ticks[size_t(i)] = {PointF(c.x() + Rr * std::cos(a), c.y() + Rr * std::sin(a)),
                                PointF(c.x() + f * Rr * std::cos(a), c.y() + f * Rr * std::sin(a)), major ? 1.4 : 0.8,
                                palette.text.withOpacity(major ? 0.18 : 0.1)};
        }
        const auto dot = [&](double radius, double fraction, double size, Color color) {
            const double a = angleOf(fraction);
            return Dot{PointF(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a)), size, color};
        };
        dots = {dot(0.5 * Rr, hf, 0.018 * Rr, HorvexTheme::amber()), dot(0.78 * Rr, mf, 0.014 * Rr, palette.accent),
                dot(0.93 * Rr, sf, 0.009 * Rr, palette.text)};
    }

    void draw(GraphicsContext& context) const
    {
        for (const Tick& tick : ticks) {
            Path path;
            path.move(tick.outer);
            path.addLine(tick.inner);
            context.stroke(path, Shading::color(tick.color), tick.width);
        }
        for (const Dot& dot : dots) {
            const Gradient glow({Gradient::Stop{dot.color.withOpacity(0.95), 0}, Gradient::Stop{dot.color.withOpacity(0), 1}});
            context.fill(circle(dot.at, 3 * dot.size), Shading::radialGradient(glow, dot.at, 0, 3 * dot.size));
            context.fill(circle(dot.at, 0.6 * dot.size), Shading::color(Color::white().withOpacity(0.9)));
        }
    }

    // A rectangle about each mark (in points) holding all it paints.
    template <typename Take>
    void bounds(Take&& take) const
    {
        const auto about = [&](PointF a, PointF b, double reach) {
            take(RectF(std::min(a.x(), b.x()) - reach, std::min(a.y(), b.y()) - reach, std::abs(a.x() - b.x()) + 2 * reach,
                       std::abs(a.y() - b.y()) + 2 * reach));
        };
        for (const Tick& tick : ticks)
            about(tick.outer, tick.inner, tick.width);
        for (const Dot& dot : dots)
            about(dot.at, dot.at, 3 * dot.size);
    }
};

constexpr double bodyWidth = 1.15;
constexpr double headWidth = 1.55;
constexpr double dotRadius = 1.6;
constexpr size_t headPoints = 9;
// The steps of the longest trail, and the most points a trail has.
constexpr int longestTrail = 38;
constexpr size_t maxPoints = longestTrail + 1;

// One particle's trail: its points (a run of a shared list), tint and fade.
struct Trail {
    size_t first = 0;
    size_t count = 0;
    Color color;
    double alpha = 0;
};

// What stepping a trail along the field needs of the frame.
struct Stepping {
    double w, h, u, stepLength;
    Attractors at;
};

// One trail's points, from its seed: each a step of the same length along the field.
void stepOne(const Stepping& s, const FlowFieldFace::Seed& seed, const Trail& trail, PointF* points)
{
    PointF p(seed.x * s.w, seed.y * s.h);
    PointF* out = points + trail.first;
    *out++ = p;
    for (size_t k = 1; k < trail.count; ++k) {
        const Vec F = field({p.x() / s.w, p.y() / s.h}, s.u, s.at);
        const double length = std::max(std::sqrt(F.x * F.x + F.y * F.y), 0.001);
        p = PointF(p.x() + s.stepLength * F.x / length, p.y() + s.stepLength * F.y / length);
        *out++ = p;
    }
}

#if defined(HORVEX_SINE_FOUR)
// One step of four trails along the field at once, a trail in each lane,
// each lane taking exactly stepOne()'s step (the same bits).
struct FourSteps {
    __m256d w, h, u, yPhase, differencePhase, stepLength;
    std::array<Vec, 4> attractors;

    __attribute__((target("avx2"))) explicit FourSteps(const Stepping& s)
        : w(_mm256_set1_pd(s.w)), h(_mm256_set1_pd(s.h)), u(_mm256_set1_pd(s.u)),
          yPhase(_mm256_set1_pd(Waves::yPhase * s.u)), differencePhase(_mm256_set1_pd(Waves::differencePhase * s.u)),
          stepLength(_mm256_set1_pd(s.stepLength)), attractors(s.at.points())
    {
    }

    [[gnu::always_inline]] __attribute__((target("avx2"))) inline void step(__m256d& px, __m256d& py) const
    {
        using sinepair::sinQuarters;
        const __m256d qx = _mm256_div_pd(px, w), qy = _mm256_div_pd(py, h);
        const __m256i sines = _mm256_setzero_si256(), cosines = _mm256_set_epi32(0, 1, 0, 1, 0, 1, 0, 1);
        const __m256d s1 = sinQuarters(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(Waves::x), qx), u), sines);
        const __m256d c2 = sinQuarters(_mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(Waves::y), qy), yPhase), cosines);
        const __m256d s3 = sinQuarters(_mm256_mul_pd(_mm256_set1_pd(Waves::sum), _mm256_add_pd(qx, qy)), sines);
        const __m256d s4 = sinQuarters(
            _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(Waves::difference), _mm256_sub_pd(qx, qy)), differencePhase), sines);
        const __m256d a = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(s1, c2), _mm256_mul_pd(_mm256_set1_pd(Waves::sumWeight), s3)),
                                        _mm256_mul_pd(_mm256_set1_pd(Waves::differenceWeight), s4));
        const __m256d phi = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(Waves::turn), a), u);
        __m256d fx = _mm256_mul_pd(_mm256_set1_pd(Waves::strength), sinQuarters(phi, cosines));
        __m256d fy = _mm256_mul_pd(_mm256_set1_pd(Waves::strength), sinQuarters(phi, sines));
        for (size_t i = 0; i < attractors.size(); ++i) {
            const __m256d dx = _mm256_sub_pd(_mm256_set1_pd(attractors[i].x), qx);
            const __m256d dy = _mm256_sub_pd(_mm256_set1_pd(attractors[i].y), qy);
            const __m256d k = _mm256_div_pd(_mm256_set1_pd(Attractors::weights[i]),
                                            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                                                          _mm256_set1_pd(Waves::softening)));
            fx = _mm256_add_pd(fx, _mm256_mul_pd(k, dx));
            fy = _mm256_add_pd(fy, _mm256_mul_pd(k, dy));
        }
        const __m256d length = _mm256_max_pd(
            _mm256_set1_pd(0.001), _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(fx, fx), _mm256_mul_pd(fy, fy))));
        px = _mm256_add_pd(px, _mm256_div_pd(_mm256_mul_pd(stepLength, fx), length));
        py = _mm256_add_pd(py, _mm256_div_pd(_mm256_mul_pd(stepLength, fy), length));
    }
};

// stepOne() for 4 x `groups` trails at once (those numbered in `lanes`), four
// to a register; a trail that has all its points rides along unwritten until
// the longest is done. Two groups step side by side as a step is one long
// chain of dependent divisions and sines that leaves the processor idle between
// its links; the other group's step fills them.
template <size_t groups>
__attribute__((target("avx2"))) void stepLanes(const FourSteps& field, const FlowFieldFace::Seed* seedList,
                                               const Trail* trailList, const quint32* lanes, PointF* points)
{
    constexpr size_t count = 4 * groups;
    std::array<const Trail*, count> trails;
    __m256d px[groups], py[groups];
    size_t longest = 0;
    for (size_t g = 0; g < groups; ++g) {
        const quint32* four = lanes + 4 * g;
        const FlowFieldFace::Seed* seeds[4] = {&seedList[four[0]], &seedList[four[1]], &seedList[four[2]], &seedList[four[3]]};
        px[g] = _mm256_mul_pd(_mm256_setr_pd(seeds[0]->x, seeds[1]->x, seeds[2]->x, seeds[3]->x), field.w);
        py[g] = _mm256_mul_pd(_mm256_setr_pd(seeds[0]->y, seeds[1]->y, seeds[2]->y, seeds[3]->y), field.h);
    }
    for (size_t lane = 0; lane < count; ++lane) {
        trails[lane] = &trailList[lanes[lane]];
        longest = std::max(longest, trails[lane]->count);
    }
    alignas(32) double xs[count], ys[count];
    for (size_t k = 0;; ++k) {
        for (size_t g = 0; g < groups; ++g) {
            _mm256_store_pd(xs + 4 * g, px[g]);
            _mm256_store_pd(ys + 4 * g, py[g]);
        }
        for (size_t lane = 0; lane < count; ++lane)
            if (k < trails[lane]->count)
                points[trails[lane]->first + k] = PointF(xs[lane], ys[lane]);
        if (k + 1 >= longest)
            break;
        for (size_t g = 0; g < groups; ++g)
            field.step(px[g], py[g]);
    }
}
#endif

// The trails as paths for the painter: each body, head and dot in turn.
void strokeTrails(GraphicsContext& context, const std::vector<PointF>& points, const std::vector<Trail>& trails,
                  Color dotColor)
{
    StrokeStyle body;
    body.lineWidth = bodyWidth;
    body.lineCap = LineCap::round;
    body.lineJoin = LineJoin::round;
    StrokeStyle head = body;
    head.lineWidth = headWidth;
    for (const Trail& trail : trails) {
        const PointF* q = points.data() + trail.first;
        Path path;
        path.move(q[0]);
        for (size_t k = 1; k < trail.count; ++k)
            path.addLine(q[k]);
        context.stroke(path, Shading::color(trail.color.withOpacity(0.3 * trail.alpha)), body);
        if (trail.count > headPoints) {
            Path tip;
            tip.move(q[trail.count - headPoints]);
            for (size_t k = trail.count - headPoints + 1; k < trail.count; ++k)
                tip.addLine(q[k]);
            context.stroke(tip, Shading::color(trail.color.withOpacity(0.78 * trail.alpha)), head);
        }
        context.fill(circle(q[trail.count - 1], dotRadius), Shading::color(dotColor.withOpacity(0.9 * trail.alpha)));
    }
}

#if defined(__SSE2__)
// The kit's blend() for two pixels as 16-bit lanes, `level` each pixel's level in its
// four lanes, `colour` the solid colour's channels (twice).
inline __m128i blendTwo(__m128i pixels, __m128i level, __m128i colour)
{
    const __m128i source = byteMulLanes(colour, level);
    __m128i keep = _mm_shufflelo_epi16(source, _MM_SHUFFLE(3, 3, 3, 3));
    keep = _mm_shufflehi_epi16(keep, _MM_SHUFFLE(3, 3, 3, 3));
    keep = _mm_sub_epi16(_mm_set1_epi16(255), keep);
    return _mm_add_epi16(source, byteMulLanes(pixels, keep));
}

// The kit's blend() for four pixels at once, each at its own level (a byte of `levels`).
inline __m128i blendFour(__m128i dest, quint32 levels, __m128i colour)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i level = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(levels)), zero);  // four 16-bit levels
    level = _mm_unpacklo_epi16(level, level);                                 // each twice
    const __m128i low = blendTwo(_mm_unpacklo_epi8(dest, zero), _mm_unpacklo_epi32(level, level), colour);
    const __m128i high = blendTwo(_mm_unpackhi_epi8(dest, zero), _mm_unpackhi_epi32(level, level), colour);
    return _mm_packus_epi16(low, high);
}
#endif

#if defined(__x86_64__)
#define FLOW_FIELD_AVX2 1
// blendTwo() on both halves of a 256-bit register.
__attribute__((target("avx2"))) inline __m256i blendTwo(__m256i pixels, __m256i level, __m256i colour)
{
    const __m256i source = byteMulLanes(colour, level);
    __m256i keep = _mm256_shufflelo_epi16(source, _MM_SHUFFLE(3, 3, 3, 3));
    keep = _mm256_shufflehi_epi16(keep, _MM_SHUFFLE(3, 3, 3, 3));
    keep = _mm256_sub_epi16(_mm256_set1_epi16(255), keep);
    return _mm256_add_epi16(source, byteMulLanes(pixels, keep));
}

// blendFour() for eight pixels at once, `levels` a byte for each, `colour`
// the solid colour's channels as 16-bit lanes (twice in each half).
__attribute__((target("avx2"))) inline __m256i blendEight(__m256i dest, quint64 levels, __m256i colour)
{
    const __m256i zero = _mm256_setzero_si256();
    // Each pixel's level in the four 16-bit lanes its channels take once
    // unpacked: pixels 0, 1 | 4, 5 for the low unpacking, 2, 3 | 6, 7 for the high.
    const __m256i both = _mm256_set1_epi64x(qint64(levels));
    const __m256i low = _mm256_shuffle_epi8(both, _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1,
                                                                   4, -1, 4, -1, 4, -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1));
    const __m256i high = _mm256_shuffle_epi8(both, _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1,
                                                                    6, -1, 6, -1, 6, -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1));
    return _mm256_packus_epi16(blendTwo(_mm256_unpacklo_epi8(dest, zero), low, colour),
                               blendTwo(_mm256_unpackhi_epi8(dest, zero), high, colour));
}

#endif

// `n` pixels set to one value, sixteen bytes a store.
inline void fillPixels(quint32* line, int n, quint32 value)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(int(value));
    for (; x + 16 <= n; x += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x + 4), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x + 8), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x + 12), four);
    }
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), four);
#endif
    for (; x < n; ++x)
        line[x] = value;
}

// Blends one row's run of coverage cells (from `from` to `to`, `cells` and
// `line` indexed alike) onto its pixels and leaves the cells 0. Cells past the
// run up to `last` are 0 already: a group may reach into them, as a level of 0
// blends to the pixel unchanged.
inline void blendRow(quint32* line, quint8* cells, int from, int to, int last, quint32 premultiplied)
{
    int x = from;
#if defined(__SSE2__)
    const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(int(premultiplied)), _mm_setzero_si128());
    for (const int end = std::min(to, last - 3); x <= end; x += 4) {
        quint32 levels;
        std::memcpy(&levels, cells + x, 4);
        // A stroke's run is wider than its ink: groups it missed keep their pixels.
        if (levels == 0)
            continue;
        std::memset(cells + x, 0, 4);
        auto* at = reinterpret_cast<__m128i*>(line + x);
        _mm_storeu_si128(at, blendFour(_mm_loadu_si128(at), levels, colour));
    }
#endif
    for (; x <= to; ++x) {
        pixels::blend(line[x], premultiplied, cells[x]);
        cells[x] = 0;
    }
}

// One segment of a polyline: its direction and length, and how it meets the next.
struct Segment {
    double ux = 1, uy = 0, length = 0;
    // Where the polyline bends on at the segment's end by no more than
    // gentlestBend, the sine of half the bend; otherwise -1, and a round join
    // is drawn there. Across a gentle bend each band is drawn on past the
    // corner by that sine times the reach: together they cover every pixel
    // centre the round join would, within a few levels (its outer edge
    // squared off by at most 1 - cos 15 degrees of the reach, 3.4 %; a
    // twentieth of a pixel for these thin trails).
    double bend = -1;

    static constexpr double gentlestBend = 0.8660254037844387;  // cos 30 degrees

    // How far from its middle line a band leaves ink on a pixel centre.
    static double reachOf(double radius) { return radius + 0.75; }

    static Segment between(PointF a, PointF b)
    {
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 1e-9))
            return {1, 0, length, -1};
        return {dx / length, dy / length, length, -1};
    }

    void bendAtEnd(const Segment& next)
    {
        const double cosine = ux * next.ux + uy * next.uy;
        if (length > 1e-9 && next.length > 1e-9 && cosine >= gentlestBend)
            bend = std::sqrt(std::max(0.0, 0.5 * (1 - cosine)));
    }
};

// Thousands of thin see-through strokes cost the painter an outline each; these
// are drawn straight into premultiplied pixels instead. A stroke's coverage of a
// pixel is the area of the pixel its band covers (exact away from the ends; the
// most any one segment covers where segments meet, so a stroke never doubles up
// over itself), blended source-over at the stroke's alpha as the painter does.
//
// The marks are drawn tile by tile, each tile taking the marks that reach it in
// drawing order: the same pixels as drawing mark after mark over the whole
// canvas, but a tile's pixels stay in the processor's cache while its marks
// land, where marks scattered over a large canvas would each fetch theirs from
// memory.
class TrailPixels {
public:
    static constexpr int tile = 256;

    // A polyline of round caps and joins (or a filled disc when count is 0), in
    // pixels, `radius` half its width (or the disc's radius). A polyline with
    // an `openEnd` takes no cap at its last point: the mark after it starts
    // there, wider, and its round cap covers all the cap would.
    struct Mark {
        const PointF* points;
        size_t count;
        double radius;
        quint32 premultiplied;
        bool openEnd = false;
    };

    // Each tile is filled with `ground` before its marks land, all but the
    // rectangles `kept` (in pixels, within the image), whose pixels stay as the
    // image holds them.
    TrailPixels(QImage& image, quint32 ground, const std::vector<QRect>& kept)
        : pixels_(reinterpret_cast<quint32*>(image.bits())), stride_(int(image.bytesPerLine() / 4)),
          width_(image.width()), height_(image.height()), ground_(ground), kept_(kept)
    {
    }

    void draw(const std::vector<Mark>& marks)
    {
        const int columns = (width_ + tile - 1) / tile, rows = (height_ + tile - 1) / tile;
        // The marks reaching each tile, in drawing order.
        thread_local ThreadKept<std::vector<std::vector<quint32>>> reachingKept;
        std::vector<std::vector<quint32>>& reaching = *reachingKept;
        reaching.resize(size_t(columns) * size_t(rows));
        for (auto& list : reaching)
            list.clear();
        // Each polyline's segments, worked out once for all the tiles they reach.
        thread_local ThreadKept<std::vector<Segment>> segmentsKept;
        std::vector<Segment>& segments = *segmentsKept;
        thread_local ThreadKept<std::vector<size_t>> firstSegmentKept;
        std::vector<size_t>& firstSegment = *firstSegmentKept;
        segments.clear();
        firstSegment.resize(marks.size());
        for (size_t m = 0; m < marks.size(); ++m) {
            const Mark& mark = marks[m];
            firstSegment[m] = segments.size();
            for (size_t k = 1; k < mark.count; ++k)
                segments.push_back(Segment::between(mark.points[k - 1], mark.points[k]));
            for (size_t k = firstSegment[m] + 1; k < segments.size(); ++k)
                segments[k - 1].bendAtEnd(segments[k]);
        }
        for (size_t m = 0; m < marks.size(); ++m) {
            const Mark& mark = marks[m];
            // A band drawn on past a gentle bend leaves its ink within
            // 1.034 reaches of the bend's point (the reach across it, a
            // quarter of one along it).
            const double reach = Segment::reachOf(mark.radius) * 1.05 + 0.25;
            double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
            // A point that is not a number leaves its mark undrawn: every
            // point drawn is then a number near the tile that takes it.
            double spoiled = 0;
            for (size_t k = 0; k < std::max<size_t>(mark.count, 1); ++k) {
                const double x = mark.points[k].x(), y = mark.points[k].y();
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                spoiled += x * 0 + y * 0;
            }
            if (!(spoiled == 0 && right + reach >= 0 && bottom + reach >= 0 && left - reach < width_
                  && top - reach < height_))
                continue;
            const int c0 = std::max(0, floorToInt((left - reach) / tile));
            const int c1 = std::min(columns - 1, floorToInt((right + reach) / tile));
            const int r0 = std::max(0, floorToInt((top - reach) / tile));
            const int r1 = std::min(rows - 1, floorToInt((bottom + reach) / tile));
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c)
                    reaching[size_t(r) * size_t(columns) + size_t(c)].push_back(quint32(m));
        }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                x0_ = c * tile;
                y0_ = r * tile;
                x1_ = std::min(width_, x0_ + tile) - 1;
                y1_ = std::min(height_, y0_ + tile) - 1;
                fillTile();
                for (quint32 m : reaching[size_t(r) * size_t(columns) + size_t(c)]) {
                    const Mark& mark = marks[m];
                    if (mark.count == 0) {
                        disc(mark.points[0], mark.radius, mark.premultiplied);
                        continue;
                    }
                    const Profile& profile = keptFor<Profile>(mark.radius);
                    if (mark.count == 1)
                        addSegment(mark.points[0], mark.points[0], Segment{}, 0, 0, true, true, profile);
                    // Pixel centres further than this from a segment get no ink.
                    const double reach = Segment::reachOf(mark.radius);
                    const Segment* segment = segments.data() + firstSegment[m];
                    double extendStart = 0;
                    for (size_t k = 1; k < mark.count; ++k, ++segment) {
                        const PointF a = mark.points[k - 1], b = mark.points[k];
                        const double extendEnd = segment->bend >= 0 ? reach * segment->bend : 0;
                        const double start = extendStart;
                        extendStart = extendEnd;
                        const double within = reach + std::max(start, extendEnd);
                        if (std::max(a.x(), b.x()) + within < x0_ || std::min(a.x(), b.x()) - within > x1_ + 1
                            || std::max(a.y(), b.y()) + within < y0_ || std::min(a.y(), b.y()) - within > y1_ + 1)
                            continue;
                        const bool capEnd = segment->bend < 0 && !(mark.openEnd && k + 1 == mark.count);
                        addSegment(a, b, *segment, start, extendEnd, k == 1, capEnd, profile);
                    }
                    flush(mark.premultiplied);
                }
            }
    }

private:
    // The tile's pixels set to the ground but for the kept rectangles' (the
    // tile is in the processor's cache from here on while its marks land).
    void fillTile()
    {
        thread_local ThreadKept<std::vector<QRect>> withinKept;
        std::vector<QRect>& within = *withinKept;
        within.clear();
        const QRect tileRect(QPoint(x0_, y0_), QPoint(x1_, y1_));
        for (const QRect& r : kept_)
            if (r.intersects(tileRect))
                within.push_back(r.intersected(tileRect));
        std::sort(within.begin(), within.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
        for (int y = y0_; y <= y1_; ++y) {
            quint32* line = pixels_ + y * stride_;
            int x = x0_;
            for (const QRect& r : within) {
                if (y < r.top() || y > r.bottom())
                    continue;
                if (r.left() > x)
                    fillPixels(line + x, r.left() - x, ground_);
                x = std::max(x, r.right() + 1);
            }
            if (x <= x1_)
                fillPixels(line + x, x1_ + 1 - x, ground_);
        }
    }

    // A table made for one radius, kept by each thread from frame to frame (a
    // canvas keeps its few stroke widths). Room for all is reserved up front, so a
    // table handed out stays where it is until the next radius clears them.
    template <typename Table>
    static const Table& keptFor(double radius)
    {
        constexpr size_t most = 4;
        thread_local ThreadKept<std::vector<Table>> keptHere([] {
            std::vector<Table> tables;
            tables.reserve(most);
            return tables;
        });
        std::vector<Table>& kept = *keptHere;
        for (const Table& table : kept)
            if (table.radius == radius)
                return table;
        if (kept.size() >= most)
            kept.clear();
        return kept.emplace_back(radius);
    }

    static constexpr std::array<int, tile> filled(int value)
    {
        std::array<int, tile> a{};
        a.fill(value);
        return a;
    }

    // A small dot's coverage, ready-made for its centre's place within its
    // pixel in steps of 1/32 pixel: cells `from` to `from + size - 1` about
    // the centre's pixel on either axis.
    struct DotStamps {
        static constexpr int steps = 32, largest = 7;
        double radius = -1;
        int from = 0, size = 0;
        std::vector<quint8> levels;

        explicit DotStamps(double r) : radius(r)
        {
            from = floorToInt(-r);
            size = floorToInt(1 + r) - from + 1;
            if (!(size <= largest)) {
                size = 0;
                return;
            }
            const size_t cells = size_t(size) * size_t(size);
            levels.resize(size_t(steps) * steps * cells);
            for (int qy = 0; qy < steps; ++qy)
                for (int qx = 0; qx < steps; ++qx)
                    coverage(PointF((qx + 0.5) / steps, (qy + 0.5) / steps), r, from, from + size - 1, from,
                             from + size - 1, [&](int x, int y, int level) {
                                 levels[(size_t(qy) * steps + size_t(qx)) * cells + size_t(y - from) * size_t(size)
                                        + size_t(x - from)] = quint8(level);
                             });
        }
    };


    // The disc's vertical extent at sixteen columns across each pixel: its
    // area in a pixel is the mean overlap of those columns with the row.
    template <typename Level>
    static void coverage(PointF c, double radius, int x0, int x1, int y0, int y1, Level&& level)
    {
        constexpr int columns = 16;
        thread_local ThreadKept<std::vector<std::array<float, 2>>> extentKept;
        std::vector<std::array<float, 2>>& extent = *extentKept;
        const size_t across = size_t(x1 - x0 + 1);
        extent.resize(across * columns);
        for (size_t i = 0; i < extent.size(); ++i) {
            const double dx = x0 + (double(i) + 0.5) / columns - c.x();
            const double squared = radius * radius - dx * dx;
            const double half = squared > 0 ? std::sqrt(squared) : -1;
            extent[i] = {float(c.y() - half), float(c.y() + half)};
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                float sum = 0;
                for (size_t i = size_t(x - x0) * columns, e = i + columns; i < e; ++i)
                    sum += std::max(0.0f, std::min(float(y + 1), extent[i][1]) - std::max(float(y), extent[i][0]));
                level(x, y, int(sum / columns * 255 + 0.5f));
            }
    }

    // A filled disc, from the ready-made dots where it is small.
    void disc(PointF c, double radius, quint32 premultiplied)
    {
        const DotStamps& stamps = keptFor<DotStamps>(radius);
        if (stamps.size > 0) {
            const int px = floorToInt(c.x()), py = floorToInt(c.y());
            const int left = px + stamps.from, top = py + stamps.from, size = stamps.size;
            const int x0 = std::max(x0_, left), x1 = std::min(x1_, left + size - 1);
            const int y0 = std::max(y0_, top), y1 = std::min(y1_, top + size - 1);
            if (x0 > x1 || y0 > y1)
                return;
            // Within the tile, so the centre is a number near it and these are small.
            const int qx = std::clamp(int((c.x() - px) * DotStamps::steps), 0, DotStamps::steps - 1);
            const int qy = std::clamp(int((c.y() - py) * DotStamps::steps), 0, DotStamps::steps - 1);
            const quint8* levels =
                stamps.levels.data() + (size_t(qy) * DotStamps::steps + size_t(qx)) * size_t(size * size);
            for (int y = y0; y <= y1; ++y) {
                const quint8* row = levels + (y - top) * size - left;
                quint32* line = pixels_ + y * stride_;
                for (int x = x0; x <= x1; ++x)
                    pixels::blend(line[x], premultiplied, row[x]);
            }
            return;
        }
        const int x0 = std::max(x0_, floorToInt(c.x() - radius)), x1 = std::min(x1_, floorToInt(c.x() + radius));
        const int y0 = std::max(y0_, floorToInt(c.y() - radius)), y1 = std::min(y1_, floorToInt(c.y() + radius));
        if (x0 > x1 || y0 > y1)
            return;
        coverage(c, radius, x0, x1, y0, y1,
                 [&](int x, int y, int level) { pixels::blend(pixels_[y * stride_ + x], premultiplied, level); });
    }

    // A band's coverage of a pixel by the distance of the pixel's centre from the
    // band's middle, in steps of 1/64 pixel, and by the band's direction, as the
    // larger component of its unit normal from 1/sqrt(2) to 1 in 32 steps. A
    // round cap covers about what a band across the cap's radius covers.
    struct Profile {
        static constexpr int perPixel = 64, directions = 32;
        static constexpr double diagonal = 0.7071067811865476;
        double radius = -1;
        int distances = 0;
        std::vector<quint8> levels;

        explicit Profile(double r) : radius(r), distances(ceilToInt(Segment::reachOf(r) * perPixel) + 2)
        {
            levels.resize(size_t(distances) * (directions + 1));
            for (int a = 0; a <= directions; ++a) {
                const double p = diagonal + (1 - diagonal) * a / directions, q = std::sqrt(std::max(0.0, 1 - p * p));
                for (int i = 0; i < distances; ++i) {
                    const double t = double(i) / perPixel;
                    const double c = sideArea(t + r, p, q) - sideArea(t - r, p, q);
                    levels[size_t(a) * size_t(distances) + size_t(i)] = quint8(std::clamp(c, 0.0, 1.0) * 255 + 0.5);
                }
            }
            makeStamps();
            makeRuns();
            makeSlantRuns();
        }
        static int direction(double p) { return int((p - diagonal) * (directions / (1 - diagonal)) + 0.5); }
        const quint8* row(int direction) const { return levels.data() + size_t(direction) * size_t(distances); }

        // A round join or cap as a disc of the band's half width, ready-made
        // for the end point's position within its pixel in steps of 1/32 pixel:
        // cells `stampFrom` to `stampFrom + stampSize - 1` about the end's
        // pixel on either axis, each the level a pixel centre that far from the
        // end gets (as for a cap), taken by the most with the band's. Only for
        // thin strokes, where the discs stay a few pixels across.
        // Each disc's rows are eight cells apart, the cells past its size 0.
        static constexpr int stampSteps = 32, largestStamp = 7, stampStride = 8;
        int stampFrom = 0, stampSize = 0;
        std::vector<quint8> stamps;

        // A steep band crosses a row in a few cells about the point where its
        // middle line meets the row's centres, and the levels there depend
        // only on the band's direction and that point's place within its
        // pixel. They are ready-made for each direction and each 1/64 of a
        // pixel: eight cells from three before the point's pixel, as a 64-bit
        // word of levels, a centre's distance from the middle being its
        // distance along the row times the normal's larger component. Only for
        // thin strokes, where the row's ink lies within those eight cells.
        static constexpr int runSteps = 64, runCells = 8, runBefore = 3;
        std::vector<quint64> runs;  // empty where the stroke is too wide

        // The level, from a direction's `levels`, of the centre `cell` pixels
        // on from the pixel of a point `point` of the way across it, its
        // distance from the band's middle being that along the row times
        // `share`.
        quint8 alongRow(const quint8* levels, double share, double point, int cell) const
        {
            const int i = int(std::abs(cell + 0.5 - point) * share * perPixel + 0.5);
            return i < distances ? levels[i] : 0;
        }

        void makeRuns()
        {
            // Ink lies at most reach / diagonal from the point along a row;
            // the eight cells hold every centre within 3.5 pixels of it.
            if (!(Segment::reachOf(radius) / diagonal < 3.4))
                return;
            runs.assign(size_t(directions + 1) * runSteps, 0);
            for (int a = 0; a <= directions; ++a) {
                const double p = diagonal + (1 - diagonal) * a / directions;
                for (int f = 0; f < runSteps; ++f) {
                    const double point = (f + 0.5) / runSteps;
                    quint64 word = 0;
                    for (int k = 0; k < runCells; ++k)
                        word |= quint64(alongRow(row(a), p, point, k - runBefore)) << (8 * k);
                    runs[size_t(a) * runSteps + size_t(f)] = word;
                }
            }
        }

        // The same for a shallow band, whose ink spreads further along a row
        // the flatter it lies: sixteen cells from seven before the point's
        // pixel, for the normal's smaller component from `leastSlant` (where
        // the ink still lies within those cells) to 1/sqrt(2) in 256 steps and
        // the point's place in 1/32 of a pixel. Flatter bands take rows.
        static constexpr int slantSteps = 256, slantRunSteps = 32, slantCells = 16, slantBefore = 7;
        double leastSlant = 1;
        std::vector<std::array<quint8, slantCells>> slantRuns;  // empty where the stroke is too wide

        void makeSlantRuns()
        {
            leastSlant = Segment::reachOf(radius) / 7.4;
            if (!(leastSlant < 0.5))
                return;
            slantRuns.resize(size_t(slantSteps) * slantRunSteps);
            for (int g = 0; g < slantSteps; ++g) {
                const double q = leastSlant + (diagonal - leastSlant) * (g + 0.5) / slantSteps;
                const quint8* levels = row(direction(std::sqrt(1 - q * q)));
                for (int f = 0; f < slantRunSteps; ++f) {
                    const double point = (f + 0.5) / slantRunSteps;
                    auto& cells = slantRuns[size_t(g) * slantRunSteps + size_t(f)];
                    for (int k = 0; k < slantCells; ++k)
                        cells[size_t(k)] = alongRow(levels, q, point, k - slantBefore);
                }
            }
        }
        int slant(double q) const { return std::min(slantSteps - 1, int((q - leastSlant) * (slantSteps / (diagonal - leastSlant)))); }
        const quint8* slantRun(int slant, int step) const
        {
            return slantRuns[size_t(slant) * slantRunSteps + size_t(step)].data();
        }

        void makeStamps()
        {
            const double reach = Segment::reachOf(radius), reachSquared = reach * reach;
            stampFrom = floorToInt(-reach);
            stampSize = floorToInt(1 + reach) - stampFrom + 1;
            if (stampSize > largestStamp) {
                stampSize = 0;
                return;
            }
            const size_t cells = size_t(stampSize) * stampStride;
            stamps.assign(size_t(stampSteps) * stampSteps * cells, 0);
            for (int qy = 0; qy < stampSteps; ++qy)
                for (int qx = 0; qx < stampSteps; ++qx) {
                    quint8* stamp = stamps.data() + (size_t(qy) * stampSteps + size_t(qx)) * cells;
                    const double fx = (qx + 0.5) / stampSteps, fy = (qy + 0.5) / stampSteps;
                    for (int j = 0; j < stampSize; ++j)
                        for (int i = 0; i < stampSize; ++i) {
                            const double ex = stampFrom + i + 0.5 - fx, ey = stampFrom + j + 0.5 - fy;
                            const double squared = ex * ex + ey * ey;
                            const double d = std::sqrt(squared);
                            int level = 0;
                            if (squared < reachSquared && d < reach) {
                                const int k = int(d * perPixel + 0.5);
                                if (k < distances)
                                    level = row(direction(std::max(std::abs(ex), std::abs(ey)) / d))[k];
                            }
                            stamp[j * stampStride + i] = quint8(level);
                        }
                }
        }
    };


    // A join or cap from the profile's ready-made discs, or the exact cap where
    // the stroke is too wide for them.
    template <bool start>
    void join(PointF end, PointF from, double ux, double uy, double length, const quint8* band, double bandReach,
              const Profile& profile)
    {
        if (profile.stampSize == 0) {
            cap<start>(end, from, ux, uy, length, band, bandReach, profile);
            return;
        }
        const int size = profile.stampSize;
        const int px = floorNear(end.x()), py = floorNear(end.y());
        const int left = px + profile.stampFrom, top = py + profile.stampFrom;
        const int x0 = std::max(x0_, left), x1 = std::min(x1_, left + size - 1);
        const int y0 = std::max(y0_, top), y1 = std::min(y1_, top + size - 1);
        if (x0 > x1 || y0 > y1)
            return;
        // Within the tile, so the end is a number near it and these are small.
        const double fx = end.x() - px, fy = end.y() - py;
        const int qx = std::clamp(int(fx * Profile::stampSteps), 0, Profile::stampSteps - 1);
        const int qy = std::clamp(int(fy * Profile::stampSteps), 0, Profile::stampSteps - 1);
        const quint8* stamp = profile.stamps.data()
                              + (size_t(qy) * Profile::stampSteps + size_t(qx)) * size_t(size * Profile::stampStride);
        // A disc whole across the tile takes a row of eight cells at once: the
        // cells past its size are 0 and leave theirs as they were.
        const bool whole = x0 == left && x1 == left + size - 1;
        // Held in locals, stepped a row at a time, as in steepRows().
        quint8* rowCells = cellsOf(y0);
        const quint8* levels = stamp + (y0 - top) * Profile::stampStride - left;
        int* touchedFrom = touchedFrom_.data() + (y0 - y0_);
        int* touchedTo = touchedTo_.data() + (y0 - y0_);
        for (int y = y0; y <= y1;
             ++y, rowCells += tile, levels += Profile::stampStride, ++touchedFrom, ++touchedTo) {
            *touchedFrom = std::min(*touchedFrom, x0);
            *touchedTo = std::max(*touchedTo, x1);
#if defined(__SSE2__)
            if (whole) {
                auto* at = reinterpret_cast<__m128i*>(rowCells + left);
                _mm_storel_epi64(at, _mm_max_epu8(_mm_loadl_epi64(at),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels + left))));
                continue;
            }
#endif
            for (int x = x0; x <= x1; ++x)
                rowCells[x] = std::max(rowCells[x], levels[x]);
        }
        markRows(y0, y1);
    }

    // The band's run of one row, between pixel centres `left` and `right`. Its
    // inputs come by value: the cells it writes could otherwise be any of them,
    // and each would be read again for every pixel.
    [[gnu::always_inline]] void bandRun(int y, double vy, double left, double right, double fromX, double ux, double uy, const quint8* band,
                 int last)
    {
        // The bounds held within one pixel beyond the tile on either side (a
        // bound that is not a number leaves the run empty), then made whole
        // pixels without a branch: a run whose ends cross holds no pixel centre.
        const double lo = double(x0_ - 1), hi = double(x1_ + 1);
        double l = left - 0.5, r = right - 0.5;
        l = l <= hi ? (l >= lo ? l : lo) : hi;
        r = r >= lo ? (r <= hi ? r : hi) : lo;
        int x0 = int(l), x1 = int(r);
        x0 = std::max(x0_, x0 + (l > x0));
        x1 = std::min(x1_, x1 - (r < x1));
        if (x0 > x1)
            return;
        quint8* cells = cellsOf(y);
        const double scale = Profile::perPixel, stepAcross = uy * scale;
        double across = (vy * ux - (x0 + 0.5 - fromX) * uy) * scale;
        // The run lies within the band between the ends: no test per pixel.
#if defined(__SSE2__)
        // Runs are mostly two to four pixels, so they go four cells at a time
        // with no branch per pixel; the cells past the run's end take level 0,
        // which leaves them as they were (the coverage has room past its last
        // row for that).
        for (int x = x0; x <= x1; x += 4) {
            quint32 levels = 0;
            for (int i = 0; i < 4; ++i, across -= stepAcross)
                levels |= quint32(band[std::min(int(std::abs(across) + 0.5), last)]) << (8 * i);
            const int left4 = x1 - x;
            levels &= left4 >= 3 ? 0xffffffffu : (1u << (8 * (left4 + 1))) - 1;
            quint32 current;
            std::memcpy(&current, cells + x, 4);
            current = quint32(_mm_cvtsi128_si32(_mm_max_epu8(_mm_cvtsi32_si128(int(current)), _mm_cvtsi32_si128(int(levels)))));
            std::memcpy(cells + x, &current, 4);
        }
#else
        for (int x = x0; x <= x1; ++x, across -= stepAcross) {
            const quint8 level = band[std::min(int(std::abs(across) + 0.5), last)];
            cells[x] = std::max(cells[x], level);
        }
#endif
        widen(y, x0, x1);
    }

#if defined(__SSE2__)
    // A steep thin band, a row at a time: the ready-made run about the point
    // where the band's middle line crosses the row's centres, less the cells
    // beyond either end of the segment (the joins draw those) and outside the
    // tile, taken by the most with the cells' levels.
    void steepRows(int y0, int y1, PointF from, double ux, double uy, double length, const Profile& profile,
                   int direction)
    {
        constexpr int cells = Profile::runCells, before = Profile::runBefore;
        // Held in locals, stepped a row at a time: the cells written below
        // could otherwise be any of the members, read again for every row.
        const int tileLeft = x0_, tileRight = x1_;
        quint8* rowCells = cellsOf(y0);
        int* touchedFrom = touchedFrom_.data() + (y0 - y0_);
        int* touchedTo = touchedTo_.data() + (y0 - y0_);
        const quint64* runs = profile.runs.data() + size_t(direction) * Profile::runSteps;
        const double slope = ux / uy;
        // Points further than four pixels outside the tile leave no ink in it.
        const double leftmost = tileLeft - 4.0, rightmost = tileRight + 4.0;
        const int firstCell = tileLeft - 4 - before;
        double point = from.x() + (y0 + 0.5 - from.y()) * slope;
        // How far along the segment the centre of the row's cell 0 lies, and
        // the least and most the eight cells add to that of their first.
        double alongRow = (y0 + 0.5 - from.y()) * uy + (0.5 - from.x()) * ux;
        const double fewest = std::min(0.0, (cells - 1) * ux), most = std::max(0.0, (cells - 1) * ux);
        // The cells' steps along the segment, first four and last four.
        const __m128 firstSteps = _mm_mul_ps(_mm_set_ps(3, 2, 1, 0), _mm_set1_ps(float(ux)));
        const __m128 lastSteps = _mm_add_ps(firstSteps, _mm_set1_ps(float(4 * ux)));
        const __m128 zero = _mm_setzero_ps(), end = _mm_set1_ps(float(length));
        for (int y = y0; y <= y1;
             ++y, point += slope, alongRow += uy, rowCells += tile, ++touchedFrom, ++touchedTo) {
            if (!(point > leftmost && point < rightmost))
                continue;
            const int step = int((point - leftmost) * Profile::runSteps);
            const int start = firstCell + (step >> 6);  // the first of the eight cells
            quint64 levels = runs[step & (Profile::runSteps - 1)];
            // The cells the row may ink, within the tile.
            int lo = start, hi = start + cells - 1;
            if (lo < tileLeft) {
                levels &= ~quint64(0) << (8 * (tileLeft - lo));
                lo = tileLeft;
            }
            if (hi > tileRight) {
                levels &= ~quint64(0) >> (8 * (hi - tileRight));
                hi = tileRight;
            }
            // Rows about either end lose the cells beyond it.
            const double along = alongRow + start * ux;
            if (!(along + fewest >= 0 && along + most <= length)) {
                const __m128 first = _mm_set1_ps(float(along));
                const __m128 a = _mm_add_ps(first, firstSteps), b = _mm_add_ps(first, lastSteps);
                const __m128i within =
                    _mm_packs_epi32(_mm_castps_si128(_mm_and_ps(_mm_cmpge_ps(a, zero), _mm_cmple_ps(a, end))),
                                    _mm_castps_si128(_mm_and_ps(_mm_cmpge_ps(b, zero), _mm_cmple_ps(b, end))));
                levels &= quint64(_mm_cvtsi128_si64(_mm_packs_epi16(within, within)));
            }
            if (levels == 0)
                continue;
            auto* at = reinterpret_cast<__m128i*>(rowCells + start);
            _mm_storel_epi64(at, _mm_max_epu8(_mm_loadl_epi64(at), _mm_cvtsi64_si128(qint64(levels))));
            *touchedFrom = std::min(*touchedFrom, lo);
            *touchedTo = std::max(*touchedTo, hi);
        }
    }
#endif

#if defined(__SSE2__)
    // A shallow thin band, a row at a time, as steepRows() but from the
    // sixteen-cell runs.
    void shallowRows(int y0, int y1, PointF from, double ux, double uy, double length, const Profile& profile)
    {
        constexpr int cells = Profile::slantCells, before = Profile::slantBefore;
        constexpr unsigned steps = Profile::slantRunSteps;
        // Held in locals, stepped a row at a time, as in steepRows().
        const int tileLeft = x0_, tileRight = x1_;
        quint8* rowCells = cellsOf(y0);
        int* touchedFrom = touchedFrom_.data() + (y0 - y0_);
        int* touchedTo = touchedTo_.data() + (y0 - y0_);
        const quint8* runs = profile.slantRun(profile.slant(std::abs(uy)), 0);
        const double slope = ux / uy, inverse = 1 / ux;
        // Points further than eight pixels outside the tile leave no ink in it.
        const double leftmost = tileLeft - 8.0, rightmost = tileRight + 8.0;
        const int firstCell = tileLeft - 8 - before;
        double point = from.x() + (y0 + 0.5 - from.y()) * slope;
        double alongRow = (y0 + 0.5 - from.y()) * uy + (0.5 - from.x()) * ux;
        for (int y = y0; y <= y1;
             ++y, point += slope, alongRow += uy, rowCells += tile, ++touchedFrom, ++touchedTo) {
            if (!(point > leftmost && point < rightmost))
                continue;
            const unsigned at = unsigned((point - leftmost) * steps);
            const int start = firstCell + int(at / steps);  // the first of the sixteen cells
            // The cells between the segment's ends: cell k lies along + k ux
            // along it. Small numbers here, as the row's cells lie near it.
            const double along = alongRow + start * ux;
            const double a = std::clamp(-along * inverse, -1.0, 17.0), b = std::clamp((length - along) * inverse, -1.0, 17.0);
            const double lowest = std::min(a, b), highest = std::max(a, b);
            int low = int(lowest), high = int(highest);
            low += lowest > low;
            high -= highest < high;
            // ... and within the tile.
            low = std::max({low, tileLeft - start, 0});
            high = std::min({high, tileRight - start, cells - 1});
            if (low > high)
                continue;
            __m128i levels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(runs + size_t(at % steps) * cells));
            levels = _mm_and_si128(levels, _mm_loadu_si128(reinterpret_cast<const __m128i*>(insideFrom.data() + 16 - low)));
            levels = _mm_and_si128(levels, _mm_loadu_si128(reinterpret_cast<const __m128i*>(insideTo.data() + 15 - high)));
            const int inked = ~_mm_movemask_epi8(_mm_cmpeq_epi8(levels, _mm_setzero_si128())) & 0xffff;
            if (inked == 0)
                continue;
            auto* cellsAt = reinterpret_cast<__m128i*>(rowCells + start);
            _mm_storeu_si128(cellsAt, _mm_max_epu8(_mm_loadu_si128(cellsAt), levels));
            *touchedFrom = std::min(*touchedFrom, start + __builtin_ctz(unsigned(inked)));
            *touchedTo = std::max(*touchedTo, start + 31 - __builtin_clz(unsigned(inked)));
        }
    }

    // Sixteen bytes read from 16 - k keep the cells from the k-th on; read
    // from k, the cells before the last k.
    static constexpr std::array<quint8, 32> insideFrom = [] {
        std::array<quint8, 32> a{};
        for (size_t i = 16; i < 32; ++i)
            a[i] = 0xff;
        return a;
    }();
    static constexpr std::array<quint8, 32> insideTo = [] {
        std::array<quint8, 32> a{};
        for (size_t i = 0; i < 16; ++i)
            a[i] = 0xff;
        return a;
    }();
#endif

    // One segment's band from `start` to `end`, drawn on past them by
    // `extendStart` and `extendEnd` where the polyline bends on gently, and the
    // round caps asked for: a segment brings the one about its end where the
    // polyline bends sharply or ends there, and only the first brings the one
    // about its start, as the other starts are earlier ends. The band is a run
    // per row read straight from the profile; only the few pixels about a cap
    // pay for a distance to a point. The caller has found the segment within
    // reach of the tile.
    void addSegment(PointF start, PointF end, const Segment& segment, double extendStart, double extendEnd,
                    bool capStart, bool capEnd, const Profile& profile)
    {
        const double radius = profile.radius;
        const double reach = Segment::reachOf(radius);
        const double ux = segment.ux, uy = segment.uy;
        const double length = segment.length + extendStart + extendEnd;
        const PointF from(start.x() - extendStart * ux, start.y() - extendStart * uy);
        const PointF to(end.x() + extendEnd * ux, end.y() + extendEnd * uy);
        const int direction = Profile::direction(std::max(std::abs(ux), std::abs(uy)));
        const quint8* band = profile.row(direction);
        const int last = profile.distances - 1;
        // A band leaves no ink on a pixel whose centre is further from it than
        // half the band and half the pixel's extent across it.
        const double bandReach = std::min(reach, radius + 0.5 * (std::abs(ux) + std::abs(uy)) + 1.0 / Profile::perPixel);
        if (length > 1e-9) {
            // The rows whose centres lie within the band's height: its corners
            // stand bandReach across it from the ends.
            const double spread = std::abs(ux) * bandReach + 1.0 / Profile::perPixel;
            const int y0 = std::max(y0_, ceilNear(std::min(from.y(), to.y()) - spread - 0.5));
            const int y1 = std::min(y1_, floorNear(std::max(from.y(), to.y()) + spread - 0.5));
            const double fromX = from.x();
#if defined(__SSE2__)
            if (!profile.runs.empty() && std::abs(uy) >= std::abs(ux)) {
                steepRows(y0, y1, from, ux, uy, length, profile, direction);
            } else if (!profile.slantRuns.empty() && std::abs(uy) >= profile.leastSlant && std::abs(uy) < std::abs(ux)) {
                shallowRows(y0, y1, from, ux, uy, length, profile);
            } else
#endif
            if (std::abs(ux) >= 1e-6 && std::abs(uy) >= 1e-6) {
                // Within the band between the ends, 0 <= along <= length and
                // |across| < bandReach, the centre's x lies between two pairs of
                // bounds that move by a fixed amount from row to row.
                const double alongSlope = -uy / ux, alongWidth = std::abs(length / ux);
                const double acrossSlope = ux / uy, acrossWidth = std::abs(2 * bandReach / uy);
                const double alongBase = from.x() + std::min(0.0, length / ux);
                const double acrossBase = from.x() + std::min(-bandReach / uy, bandReach / uy);
                for (int y = y0; y <= y1; ++y) {
                    const double vy = y + 0.5 - from.y();
                    const double a = alongBase + vy * alongSlope, b = acrossBase + vy * acrossSlope;
                    bandRun(y, vy, std::max(a, b), std::min(a + alongWidth, b + acrossWidth), fromX, ux, uy, band, last);
                }
            } else {
                const double inverseX = std::abs(ux) < 1e-12 ? 0 : 1 / ux, inverseY = std::abs(uy) < 1e-12 ? 0 : -1 / uy;
                for (int y = y0; y <= y1; ++y) {
                    const double cy = y + 0.5, vy = cy - from.y();
                    // The run of the row within the band: 0 <= along <= length and
                    // |across| < bandReach, both linear in the centre's x.
                    double left = -1e300, right = 1e300;
                    const auto within = [&](double slope, double inverse, double offset, double lo, double hi) {
                        if (std::abs(slope) < 1e-12) {
                            if (offset < lo || offset > hi)
                                left = 1e300;
                            return;
                        }
                        const double a = (lo - offset) * inverse, b = (hi - offset) * inverse;
                        left = std::max(left, std::min(a, b));
                        right = std::min(right, std::max(a, b));
                    };
                    within(ux, inverseX, vy * uy - from.x() * ux, 0, length);
                    within(-uy, inverseY, vy * ux + from.x() * uy, -bandReach, bandReach);
                    bandRun(y, vy, left, right, fromX, ux, uy, band, last);
                }
            }
            markRows(y0, y1);
        }
        if (capEnd)
            join<false>(to, from, ux, uy, length, band, bandReach, profile);
        if (capStart)
            join<true>(from, from, ux, uy, length, band, bandReach, profile);
    }

    // The round cap about one end of a segment: the pixels beyond that end.
    template <bool start>
    void cap(PointF end, PointF from, double ux, double uy, double length, const quint8* band, double bandReach,
             const Profile& profile)
    {
        const double reach = Segment::reachOf(profile.radius), reachSquared = reach * reach;
        const int y0 = std::max(y0_, floorToInt(end.y() - reach)), y1 = std::min(y1_, floorToInt(end.y() + reach));
        const int x0 = std::max(x0_, floorToInt(end.x() - reach)), x1 = std::min(x1_, floorToInt(end.x() + reach));
        // Held in locals: the cells written below could otherwise alias them.
        const double endX = end.x(), endY = end.y(), fromX = from.x(), fromY = from.y();
        const int distances = profile.distances, centre = band[0];
        const quint8* const levels = profile.levels.data();
        for (int y = y0; y <= y1; ++y) {
            const double vy = y + 0.5 - fromY, ey = y + 0.5 - endY;
            quint8* cells = cellsOf(y);
            int lo = INT_MAX, hi = INT_MIN;
            const double eySquared = ey * ey, alongY = vy * uy, acrossY = vy * ux;
            for (int x = x0; x <= x1; ++x) {
                const double ex = x + 0.5 - endX;
                const double squared = ex * ex + eySquared;
                const double vx = x + 0.5 - fromX;
                const double along = vx * ux + alongY, across = acrossY - vx * uy;
                // One test for the three ways out: beyond the cap's reach, on
                // the segment's side of the end, or outside the band's strip.
                if (!((squared < reachSquared) & (start ? along < 0 : along > length) & (std::abs(across) < bandReach)))
                    continue;
                const double d = std::sqrt(squared);
                if (d >= reach)
                    continue;
                int level;
                if (d < 1e-9) {
                    level = centre;
                } else {
                    const int i = int(d * Profile::perPixel + 0.5);
                    level = i < distances ? int(levels[size_t(Profile::direction(std::max(std::abs(ex), std::abs(ey)) / d))
                                                           * size_t(distances)
                                                       + size_t(i)])
                                          : 0;
                }
                cells[x] = quint8(std::max<int>(cells[x], level));
                lo = std::min(lo, x);
                hi = x;
            }
            mark(y, lo, hi);
        }
    }

    // Widens the current stroke's run of touched cells on a row of the tile.
    void mark(int y, int lo, int hi)
    {
        if (lo > hi)
            return;
        widen(y, lo, hi);
        markRows(y, y);
    }

    // The two halves of mark(), for callers that touch a block of rows: the
    // rows' runs one by one, the block's rows once (rows of the block left
    // untouched keep an empty run).
    void widen(int y, int lo, int hi)
    {
        const int row = y - y0_;
        touchedFrom_[size_t(row)] = std::min(touchedFrom_[size_t(row)], lo);
        touchedTo_[size_t(row)] = std::max(touchedTo_[size_t(row)], hi);
    }
    void markRows(int y0, int y1)
    {
        if (y0 > y1)
            return;
        firstRow_ = std::min(firstRow_, y0 - y0_);
        lastRow_ = std::max(lastRow_, y1 - y0_);
    }

    void flush(quint32 premultiplied)
    {
#if defined(FLOW_FIELD_AVX2)
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2) {
            flushByEights(premultiplied);
            return;
        }
#endif
        for (int row = firstRow_; row <= lastRow_; ++row) {
            const int from = touchedFrom_[size_t(row)], to = touchedTo_[size_t(row)];
            if (from > to)
                continue;
            blendRow(pixels_ + (y0_ + row) * stride_, cellsOf(y0_ + row), from, to, x1_, premultiplied);
            touchedFrom_[size_t(row)] = INT_MAX;
            touchedTo_[size_t(row)] = INT_MIN;
        }
        firstRow_ = INT_MAX;
        lastRow_ = INT_MIN;
    }

#if defined(FLOW_FIELD_AVX2)
    // flush() with the rows' runs blended eight cells at a time, the colour
    // made ready once for the stroke.
    __attribute__((target("avx2"))) void flushByEights(quint32 premultiplied)
    {
        const __m256i colour = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(premultiplied)), _mm256_setzero_si256());
        const int last = x1_;
        // Held in locals, stepped a row at a time: the cells and pixels written
        // below could otherwise be any of the members, read again for every row.
        const int firstRow = firstRow_, lastRow = lastRow_, stride = stride_;
        if (firstRow > lastRow)
            return;
        int* const touchedFrom = touchedFrom_.data();
        int* const touchedTo = touchedTo_.data();
        quint32* line = pixels_ + (y0_ + firstRow) * stride - stride;
        quint8* cells = cellsOf(y0_ + firstRow) - tile;
        for (int row = firstRow; row <= lastRow; ++row) {
            line += stride;
            cells += tile;
            const int from = touchedFrom[row], to = touchedTo[row];
            if (from > to)
                continue;
            touchedFrom[row] = INT_MAX;
            touchedTo[row] = INT_MIN;
            int x = from;
            for (const int end = std::min(to, last - 7); x <= end; x += 8) {
                quint64 levels;
                std::memcpy(&levels, cells + x, 8);
                if (levels == 0)
                    continue;
                std::memset(cells + x, 0, 8);
                auto* at = reinterpret_cast<__m256i*>(line + x);
                _mm256_storeu_si256(at, blendEight(_mm256_loadu_si256(at), levels, colour));
            }
            // Near the tile's last column, fewer at a time.
            if (x <= to)
                blendRow(line, cells, x, to, last, premultiplied);
        }
        firstRow_ = INT_MAX;
        lastRow_ = INT_MIN;
    }
#endif

    quint32* pixels_;
    int stride_, width_, height_;
    quint32 ground_;
    const std::vector<QRect>& kept_;
    int x0_ = 0, y0_ = 0, x1_ = -1, y1_ = -1;  // the tile being drawn, inclusive
    // A stroke's coverage of the tile's pixels, all zero between strokes, with
    // sixteen cells of room on either side: a band's or a disc's row of up to
    // sixteen cells may start before the tile's first cell or end past its
    // last (the cells outside the tile are taken at level 0, so they stay 0).
    static constexpr int room = 16;
    std::array<quint8, room + tile * tile + room> coverage_{};
    quint8* cellsOf(int y) { return coverage_.data() + room + (y - y0_) * tile - x0_; }
    // The current stroke's touched run on each row of the tile, and its rows.
    std::array<int, tile> touchedFrom_ = filled(INT_MAX), touchedTo_ = filled(INT_MIN);
    int firstRow_ = INT_MAX, lastRow_ = INT_MIN;
};

// The canvas's pixels each thread keeps from frame to frame rather than map
// fresh memory every frame (one image a thread, however it is drawn).
QImage* keptImage(int width, int height)
{
    thread_local ThreadKept<QImage> imageKept;
    QImage& image = *imageKept;
    if (image.width() != width || image.height() != height)
        image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    else
        image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return image.isNull() ? nullptr : &image;
}

// How many pixels the trails were last laid over on this thread.
thread_local qint64 trailPixelsLaid = 0;

// The trails as TrailPixels marks, in device pixels at `scale` pixels a point, for a picture whose
// pixel (0, 0) is the canvas's pixel `origin`.
const std::vector<TrailPixels::Mark>& trailMarks(double s, QPoint origin, const std::vector<PointF>& points,
                                                 const std::vector<Trail>& trails, Color dotColor)
{
    thread_local ThreadKept<std::vector<PointF>> deviceKept;
    std::vector<PointF>& device = *deviceKept;
    device.resize(points.size());
    const PointF shift(origin.x(), origin.y());
    for (size_t i = 0; i < points.size(); ++i)
        device[i] = points[i] * s - shift;
    const auto premultiplied = [](Color c) { return qPremultiply(c.toQColor().rgba()); };
    thread_local ThreadKept<std::vector<TrailPixels::Mark>> marksKept;
    std::vector<TrailPixels::Mark>& marks = *marksKept;
    marks.clear();
    // The head lies over the body in the same colour, so where both cover a
    // pixel whole they blend as one layer of the opacity they make together.
    // Where the head reaches past the body by less than a quarter pixel on
    // either side, the body is drawn up to the head and the head at that
    // opacity: a third of the strokes fewer, the same pixels under the head,
    // and its antialiased edges within a few levels. On a finer grid the head's
    // rim past the body would show the difference, and it lies over the body.
    const bool headAsOne = (headWidth - bodyWidth) * s / 2 < 0.25;
    for (const Trail& trail : trails) {
        const PointF* q = device.data() + trail.first;
        const Color body = trail.color.withOpacity(0.3 * trail.alpha);
        const Color head = trail.color.withOpacity(0.78 * trail.alpha);
        if (trail.count <= headPoints) {
            marks.push_back({q, trail.count, bodyWidth * s / 2, premultiplied(body)});
        } else if (headAsOne) {
            const double together = 1 - (1 - body.opacity) * (1 - head.opacity);
            marks.push_back({q, trail.count - headPoints + 1, bodyWidth * s / 2, premultiplied(body), true});
            marks.push_back({q + trail.count - headPoints, headPoints, headWidth * s / 2,
                             premultiplied(Color(head.red, head.green, head.blue, together))});
        } else {
            marks.push_back({q, trail.count, bodyWidth * s / 2, premultiplied(body)});
            marks.push_back({q + trail.count - headPoints, headPoints, headWidth * s / 2, premultiplied(head)});
        }
        marks.push_back({q + trail.count - 1, 0, dotRadius * s, premultiplied(dotColor.withOpacity(0.9 * trail.alpha))});
    }
    return marks;
}

constexpr double largestPixels = 5120.0 * 2880.0;

// The whole face as one opaque picture of the canvas's pixels: the ground
// (background and rim marks) laid, the trails blended straight onto that. Made
// in the canvas's own pixels where it gives them; otherwise in a picture of
// the canvas's size that is then copied onto it with nothing under it to blend
// with. Declines, having drawn nothing, unless the canvas covers whole pixels
// of the grid, the background is opaque and the face is drawn at full opacity
// with normal blending.
bool drawFaceAsPixels(GraphicsContext& context, SizeF size, const FacePalette& palette, const Rim& rim,
                      const std::vector<PointF>& points, const std::vector<Trail>& trails, Color dotColor)
{
    const std::optional<double> scale = context.pixelGridScale();
    if (!scale || context.opacity() != 1 || context.blendMode() != BlendMode::normal
        || !(palette.background.opacity >= 1))
        return false;
    const double s = *scale;
    const std::optional<QSize> canvas = pixels::wholePixelCanvas(size.width(), size.height(), s);
    if (!canvas || double(canvas->width()) * canvas->height() > largestPixels)
        return false;
    const QRect whole(QPoint(0, 0), *canvas);
    // Only the part of the canvas that can show is made: a small target seen through a canvas of
    // many points at a large scale would otherwise cost the trails over all of its pixels.
    const QRect shown = whole & context.pixelGridShown().value_or(whole);
    if (shown.isEmpty())
        return true;
    // Made in place, the picture costs no copy onto the canvas nor memory of its own.
    std::optional<QImage> inPlace;
    if (shown == whole)
        inPlace = context.canvasPixels(RectF(0, 0, size.width(), size.height()));
    if (inPlace && inPlace->size() != *canvas)
        inPlace.reset();
    QImage* image = inPlace ? &*inPlace : keptImage(shown.width(), shown.height());
    if (!image)
        return false;
    const QPoint origin = inPlace ? QPoint() : shown.topLeft();
    const quint32 ground = qPremultiply(palette.background.toQColor().rgba());
    // The rim's marks first, each painted on the ground laid within a
    // rectangle about it (two pixels wider for the painter's antialiasing);
    // the tiles lay the ground everywhere else.
    thread_local ThreadKept<std::vector<QRect>> keptHere;
    std::vector<QRect>& kept = *keptHere;
    kept.clear();
    rim.bounds([&](const RectF& b) {
        // The canvas is on whole pixels and no larger than a screen, so the
        // marks' places about its middle are small numbers.
        const QRect r = QRect(QPoint(floorToInt(b.left() * s) - 2, floorToInt(b.top() * s) - 2),
                              QPoint(ceilToInt(b.right() * s) + 2, ceilToInt(b.bottom() * s) + 2))
                            .intersected(shown)
                            .translated(-origin);
        if (r.isEmpty())
            return;
        kept.push_back(r);
        for (int y = r.top(); y <= r.bottom(); ++y)
            fillPixels(reinterpret_cast<quint32*>(image->scanLine(y)) + r.left(), r.width(), ground);
    });
    if (inPlace) {
        rim.draw(context);
    } else {
        GraphicsContext onImage(*image, s);
        onImage.translateBy(-origin.x() / s, -origin.y() / s);
        rim.draw(onImage);
    }
    TrailPixels(*image, ground, kept).draw(trailMarks(s, origin, points, trails, dotColor));
    trailPixelsLaid = qint64(image->width()) * image->height();
    if (!inPlace) {
        // Every pixel is opaque now: the canvas takes them as they are.
        image->reinterpretAsFormat(QImage::Format_RGB32);
        context.draw(Image(*image), RectF(shown.x() / s, shown.y() / s, shown.width() / s, shown.height() / s));
    }
    return true;
}

// Draws the trails through TrailPixels into an image of the canvas's pixels
// composed once (source-over composes the same whether drawn one by one or as
// a layer). Declines where the canvas is not drawn on the pixel grid or is
// larger than any screen, leaving the trails to the painter.
bool drawTrailsAsPixels(GraphicsContext& context, SizeF size, const std::vector<PointF>& points,
                        const std::vector<Trail>& trails, Color dotColor)
{
    const std::optional<double> scale = context.pixelGridScale();
    if (!scale)
        return false;
    const double pixelWidth = std::ceil(size.width() * *scale), pixelHeight = std::ceil(size.height() * *scale);
    if (!(pixelWidth <= 16384 && pixelHeight <= 16384) || pixelWidth * pixelHeight > largestPixels)
        return false;
    const QRect whole(0, 0, int(pixelWidth), int(pixelHeight));
    const QRect shown = whole & context.pixelGridShown().value_or(whole);
    if (shown.isEmpty())
        return true;
    QImage* image = keptImage(shown.width(), shown.height());
    if (!image)
        return false;
    const double s = *scale;
    TrailPixels(*image, 0, {}).draw(trailMarks(s, shown.topLeft(), points, trails, dotColor));
    trailPixelsLaid = qint64(shown.width()) * shown.height();
    context.draw(Image(*image), RectF(shown.x() / s, shown.y() / s, shown.width() / s, shown.height() / s));
    return true;
}

} // namespace

const QList<FacePalette>& FlowFieldFace::palettes()
{
    static const QList<FacePalette> list{FacePalette::bio(), FacePalette::neon(), FacePalette::sodium(),
                                         FacePalette::mono()};
    return list;
}

const FaceDescriptor& FlowFieldFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("flow-field"), QStringLiteral("Flow Field"),
        QStringLiteral("A current of particles streaming along a vector field that the minute slowly steers, with time marked at the rim."),
        {}, {}, palettes(), FaceThemeBehavior::custom, FaceCadence::continuous, WidgetTier::large);
    return d;
}

const std::vector<FlowFieldFace::Seed>& FlowFieldFace::seeds()
{
    static const std::vector<Seed> list = [] {
        std::vector<Seed> s;
        s.reserve(seedCount);
        for (int i = 0; i < seedCount; ++i)
            s.push_back({hash(3.0 * i), hash(3.0 * i + 1), hash(3.0 * i + 2)});
        return s;
    }();
    return list;
}

qint64 FlowFieldFace::trailPixelsLastLaid() { return trailPixelsLaid; }

void FlowFieldFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    trailPixelsLaid = 0;
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();
    const FacePalette& palette = env.palette;
    // No screen comes near a million pixels a side, nor a million pixels a point. Past that
    // only the ground is laid: the painter would spend seconds stroking trails wider than any
    // picture (a canvas of 1e94 pixels, say), of which only a corner could ever be seen, and
    // a trail's coverage table would need gigabytes.
    const double pixelScale = context.pixelGridScale().value_or(context.pointScale());
    if (!(std::max(w, h) * pixelScale < 1 << 20) || !(pixelScale < 1 << 20)) {
        context.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(palette.background));
        return;
    }
    const ClockTime time(date, env.useUTC);
    const double sf = time.second / 60.0;
    const double mf = (time.minute + time.second / 60.0) / 60.0;
    const double hf = ((time.hour % 12) + mf) / 12.0;
    // A date that is not a number draws the still picture rather than trails of no length.
    const double T = env.reducedMotion || !std::isfinite(date.unixSeconds()) ? 0 : date.unixSeconds();
    const double u = 0.01 * T + 2 * pi * mf;

    const double stepLength = (env.widgetCompact ? 0.01 : 0.008) * std::min(w, h);
    const int maxSteps = env.widgetCompact ? 24 : longestTrail;
    const Attractors at{onCircle(0.2, hf), onCircle(0.31, mf), onCircle(0.38, sf)};

    // Kept by each thread between frames: freshly mapped memory for every frame
    // costs more than filling it.
    thread_local ThreadKept<std::vector<Trail>> trailsKept;
    std::vector<Trail>& trails = *trailsKept;
    thread_local ThreadKept<std::vector<PointF>> pointsKept;
    std::vector<PointF>& points = *pointsKept;
    trails.clear();
    points.clear();
    // Each trail's points get their place first, then are stepped along the field.
    const std::vector<Seed>& seedList = seeds();
    trails.resize(seedList.size());
    size_t total = 0;
    for (size_t i = 0; i < seedList.size(); ++i) {
        const double life = env.reducedMotion ? 0.6 : fract(seedList[i].phase + 0.1 * T);
        const int n = std::max(1, int(maxSteps * life));
        trails[i].first = total;
        trails[i].count = size_t(n) + 1;
        trails[i].alpha = std::sin(pi * life);
        total += trails[i].count;
    }
    points.resize(total);
    const Stepping stepping{w, h, u, stepLength, at};
    size_t i = 0;
#if defined(HORVEX_SINE_FOUR)
    if (sineFourAvailable()) {
        // Four trails go at the pace of the longest: taken by length, the four
        // are near alike and few lanes ride along idle.
        thread_local ThreadKept<std::vector<quint32>> byLengthKept;
        std::vector<quint32>& byLength = *byLengthKept;
        byLength.resize(seedList.size());
        const auto length = [](const Trail& trail) { return std::min(trail.count, maxPoints); };
        std::array<quint32, maxPoints + 2> firstOfLength{};
        for (const Trail& trail : trails)
            ++firstOfLength[length(trail) + 1];
        for (size_t n = 1; n < firstOfLength.size(); ++n)
            firstOfLength[n] += firstOfLength[n - 1];
        for (size_t t = 0; t < trails.size(); ++t)
            byLength[firstOfLength[length(trails[t])]++] = quint32(t);
        const FourSteps field(stepping);
        for (; i + 8 <= byLength.size(); i += 8)
            stepLanes<2>(field, seedList.data(), trails.data(), byLength.data() + i, points.data());
        for (; i + 4 <= byLength.size(); i += 4)
            stepLanes<1>(field, seedList.data(), trails.data(), byLength.data() + i, points.data());
        for (; i < byLength.size(); ++i)
            stepOne(stepping, seedList[byLength[i]], trails[byLength[i]], points.data());
    }
#endif
    for (; i < seedList.size(); ++i)
        stepOne(stepping, seedList[i], trails[i], points.data());

    for (Trail& trail : trails) {
        const PointF p = points[trail.first + trail.count - 1];
        const Vec end{p.x() / w, p.y() / h};
        const double wh = 0.55 / (squaredDistance(at.hour, end) + 0.018);
        const double wm = 0.8 / (squaredDistance(at.minute, end) + 0.018);
        const double ws = 0.42 / (squaredDistance(at.second, end) + 0.018);
        const double wc = 0.22 / (squaredDistance(Attractors::centre, end) + 0.03);
        if (ws >= wh && ws >= wm && ws >= wc)
            trail.color = palette.text;
        else if (wc <= wm && wh <= wm)
            trail.color = palette.accent;
        else if (wh >= wc)
            trail.color = HorvexTheme::amber();
        else
            trail.color = palette.text.withOpacity(0.55);
    }
    const Rim rim(palette, w, h, hf, mf, sf);
    if (drawFaceAsPixels(context, size, palette, rim, points, trails, palette.text))
        return;
    context.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(palette.background));
    rim.draw(context);
    if (!drawTrailsAsPixels(context, size, points, trails, palette.text))
        strokeTrails(context, points, trails, palette.text);
}

} // namespace horvex
