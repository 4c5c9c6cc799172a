#include "Faces/AuroraFace.h"

#include "Faces/AheadPicture.h"
#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/ThreadKept.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace horvex {

namespace {

struct Curtain {
    double hue;
    double baseline;  // fraction of the height
    double height;    // fraction of the height
    double frequency; // per point of x
    double drift;     // per second
    double sway;      // fraction of the height
    double intensity;
    double offset;    // noise coordinate
    bool rays;
};

constexpr std::array<Curtain, 3> kCurtains{{
    {150, 0.34, 0.20, 0.0016, 0.045, 0.16, 1.00, 0.0, true},
    {168, 0.40, 0.24, 0.0012, 0.032, 0.20, 0.85, 2.1, true},
    {285, 0.30, 0.16, 0.0021, 0.058, 0.13, 0.55, 4.3, false},
}};

struct Ridge {
    double amplitude;
    double frequency;
    double base;
    double seed;
    Color color;
};

// Back to front.
constexpr std::array<Ridge, 3> kRidges{{
    {0.03, 1.7, 0.80, 11, Color::rgb255(6, 12, 20)},
    {0.055, 1.1, 0.86, 47, Color::rgb255(3, 7, 13)},
    {0.085, 0.7, 0.93, 91, Color::rgb255(1, 3, 5)},
}};

double fbm(double x, double y)
{
    return 0.6 * AuroraFace::valueNoise(x, y) + 0.3 * AuroraFace::valueNoise(2 * x, 2 * y)
        + 0.15 * AuroraFace::valueNoise(4 * x, 4 * y) + 0.075 * AuroraFace::valueNoise(8 * x, 8 * y);
}

// How many of 0, step, 2 step, ... lie within [0, length].
int stepsUpTo(double length, double step)
{
    const double n = std::floor(length / step + 1e-9);
    return int(n) + 1;
}

// One strip of a curtain: a rectangle filled with a vertical gradient that
// runs from its top edge to its bottom edge.
struct Strip {
    int column;  // the strip's place from the left, shared by the curtains
    double left, right, top, bottom;
    std::array<Gradient::Stop, 5> stops;
    int stopCount;
};

// The strips of the three curtains, in drawing order, in a list kept by the
// drawing thread (good until its next frame). Neighbouring strips of a
// curtain meet edge to edge (the sides are worked out alike for both): an
// overlap would double up and show as fine vertical lines.
const std::vector<Strip>& curtainStrips(double w, double h, double t, double dayFraction)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    const double hueShift = 12 * std::sin(twoPi * dayFraction);
    const double p = std::max(w / 240, 2.0);
    // Columns at x = 0, p, 2p, ... up to w, counted in whole steps so that
    // rounding cannot drop the last one.
    const int columns = stepsUpTo(w, p);
    thread_local ThreadKept<std::vector<Strip>> stripsKept;
    std::vector<Strip>& strips = *stripsKept;
    strips.clear();
    strips.reserve(size_t(columns) * kCurtains.size() * 2);
    for (const Curtain& curtain : kCurtains) {
        const double Hc = curtain.height * h;
        const double e = curtain.drift * t + curtain.offset;
        const double e2 = 1.4 * e + 20;
        for (int c = 0; c < columns; ++c) {
            const double x = c * p;
            const double u = curtain.frequency * x;
            const double shape = fbm(u, e);
            const double glow = fbm(2.3 * u + 50, e2);
            const double q = 0.5 * glow + 0.5;
            const double q2 = q * q;
            if (q < 0 || q2 < 0.02)
                continue;
            const double I = curtain.intensity * q2;
            const double hue = curtain.hue + hueShift + 14 * glow + 24 * (1 - q2);
            const double L = (shape * curtain.sway + curtain.baseline) * h;
            const double top = L - 1.15 * Hc;
            strips.push_back({c, (c - 0.5) * p, (c + 0.5) * p, top, L + 0.55 * Hc,
                              {{{Color::hsl(hue + 40, 0.90, 0.72, 0), 0},
                                {Color::hsl(hue + 22, 0.88, 0.68, 0.16 * I), 0.3},
                                {Color::hsl(hue, 0.92, 0.58, 0.42 * I), 0.62},
                                {Color::hsl(hue - 10, 0.95, 0.50, 0.2 * I), 0.88},
                                {Color::hsl(hue - 18, 0.95, 0.46, 0), 1}}},
                              5});
            if (curtain.rays && q2 > 0.6) {
                const double rayTop = L - 0.45 * Hc;
                strips.push_back({c, (c - 0.5) * p, (c + 0.5) * p, rayTop, L + 0.15 * Hc,
                                  {{{Color::hsl(hue + 10, 0.95, 0.82, 0), 0},
                                    {Color::hsl(hue + 6, 0.95, 0.82, 0.3 * I), 0.5},
                                    {Color::hsl(hue, 0.95, 0.7, 0), 1}}},
                                  3});
            }
        }
    }
    return strips;
}

// The strips as plain fills, composed as one layer.
void fillStrips(GraphicsContext& context, const std::vector<Strip>& strips)
{
    context.drawLayer([&](GraphicsContext& layer) {
        for (const Strip& s : strips) {
            layer.fill(Path(RectF(s.left, s.top, s.right - s.left, s.bottom - s.top)),
                       Shading::linearGradient(
                           Gradient(QList<Gradient::Stop>(s.stops.begin(), s.stops.begin() + s.stopCount)),
                           PointF(0, s.top), PointF(0, s.bottom)));
        }
    });
}

struct Star {
    PointF centre;
    double radius;
    Color core;
    std::optional<Color> halo;  // a faint disc of three radii about the brighter, larger stars
};

std::vector<Star> starField(double w, double h, double t, bool compact, bool reducedMotion)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    const double raw = std::trunc(w * h / 2400);
    const int n = int(std::clamp(raw, 80.0, compact ? 220.0 : 420.0));
    const Color core = Color::rgb255(210, 232, 255);
    const Color halo = Color::rgb255(190, 225, 255);
    std::vector<Star> stars;
    stars.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        auto H = [k](int j) { return AuroraFace::latticeHash(k, j); };
        const double x = H(1) * w;
        const double y = H(2) * 0.74 * h * 0.98;
        const double h3 = H(3);
        const double r = (0.35 + 1.4 * h3 * h3) * (compact ? 0.9 : 1.0);
        const double twinkle = reducedMotion ? 0.8 : 0.55 + 0.45 * std::sin(twoPi * H(5) + (0.4 + 1.6 * H(6)) * t);
        const double b = (0.25 + 0.6 * H(4)) * twinkle;
        Star star{PointF(x, y), r, core.withOpacity(std::clamp(b, 0.0, 1.0)), std::nullopt};
        if (r > 1 && b > 0.55)
            star.halo = halo.withOpacity(0.16 * b);
        stars.push_back(star);
    }
    return stars;
}

void fillStar(GraphicsContext& context, const Star& star)
{
    context.fill(Path::circle(star.centre, star.radius), Shading::color(star.core));
    if (star.halo)
        context.fill(Path::circle(star.centre, 3 * star.radius), Shading::color(*star.halo));
}

// Two premultiplied pixels added channel by channel, each sum held at 255:
// how light adds on the surface.
uint addSaturated(uint a, uint b)
{
    uint low = (a & 0xff00ff) + (b & 0xff00ff);
    low |= ((low >> 8) & 0x010001) * 0xff;
    uint high = ((a >> 8) & 0xff00ff) + ((b >> 8) & 0xff00ff);
    high |= ((high >> 8) & 0x010001) * 0xff;
    return (low & 0xff00ff) | ((high & 0xff00ff) << 8);
}

// One curtain column as pixels: its strips' sides fall on whole pixels, so
// every pixel across it has the same colour in a row, worked out once for
// rows first to last.
struct Band {
    int left = 0, right = 0;  // pixel columns [left, right)
    int first = 0, last = 0;  // the rows its strips light, [first, last)
    // The rows it holds a colour for, [heldFirst, heldLast): those it or a neighbouring column
    // lights (clear where it lights none), so that the light between two columns reads both
    // columns' colours on every row it spans without testing each row against each column.
    int heldFirst = 0, heldLast = 0;
    uint* colours = nullptr;  // one per row held
    int column = 0;           // the column's place from the left
    double centre = 0;        // the column's x, in pixels
};

// The pixels between the centres of two neighbouring columns, and how far
// each lies from the left one's centre to the right one's, 0...128: a column's
// light fades into its neighbour's across them, so the curtains change from
// column to column as light does rather than in steps of the column's width.
struct Blend {
    const Band* left = nullptr;   // absent where no curtain lights the column
    const Band* right = nullptr;
    int x0 = 0, x1 = 0;           // pixel columns [x0, x1)
    int first = 0, last = 0;      // the rows either column lights
    size_t weights = 0;           // the first of x1 - x0 weights, each four times (a lane per channel)
};

// Adds to `line`, n pixels, the light of `a` fading into `b` by `weight` (0...128
// per pixel, four lanes each), each channel held at full.
void addBlended(uint* line, int n, uint a, uint b, const quint16* weight)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i a16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(a)), zero);
    const __m128i b16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(b)), zero);
    const __m128i full = _mm_set1_epi16(128);
    const auto two = [&](const quint16* w) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a16, _mm_sub_epi16(full, f)), _mm_mullo_epi16(b16, f));
        return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(64)), 7);
    };
    for (; i + 4 <= n; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(line + i);
        const __m128i light = _mm_packus_epi16(two(weight + 4 * i), two(weight + 4 * i + 8));
        _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), light));
    }
#endif
    for (; i < n; ++i) {
        const uint f = weight[4 * i];
        uint mixed = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
            mixed |= ((ca * (128 - f) + cb * f + 64) >> 7) << shift;
        }
        line[i] = addSaturated(line[i], mixed);
    }
}

// The rows of a strip, [first, last), within the canvas's `rows`.
// A pixel position held to 0...limit before it becomes an integer (strips of absurd canvases
// reach far past it).
int pixelWithin(double v, int limit)
{
    return std::isnan(v) ? 0 : int(std::clamp(v, 0.0, double(limit)));
}

std::pair<int, int> stripRows(const Strip& s, double scale, int rows)
{
    const double sTop = s.top * scale, sBottom = s.bottom * scale;
    if (!(sBottom > sTop))
        return {0, 0};
    return {pixelWithin(std::floor(sTop), rows), pixelWithin(std::ceil(sBottom), rows)};
}

#if defined(__SSE2__)
// Rows lying wholly inside a strip and within one span between two of its stops, four at a
// time, each laid source-over on its colour in `beneath`: the row loop of layStrip with the
// same rounding (but for a product in place of a quotient, which rarely moves the factor by a
// float's last bit), its span's numbers set up once for all its rows.
class FourRows {
public:
    FourRows(double sTop, double across, double location, double perSpan, const std::array<float, 4>& a,
             const std::array<float, 4>& b)
        : m_top(_mm_set1_pd(sTop)), m_across(_mm_set1_pd(across)), m_location(_mm_set1_pd(location)),
          m_perSpan(_mm_set1_pd(perSpan))
    {
        for (size_t i = 0; i < 4; ++i) {
            m_a[i] = _mm_set1_ps(a[i]);
            m_change[i] = _mm_set1_ps(b[i] - a[i]);
        }
    }

    // Rows r ... r + 3.
    void lay(uint* beneath, int r) const
    {
        const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
        const auto factor = [&](double row0) {
            __m128d at = _mm_mul_pd(_mm_sub_pd(_mm_add_pd(_mm_set_pd(row0 + 1, row0), _mm_set1_pd(0.5)), m_top), m_across);
            at = _mm_max_pd(_mm_min_pd(at, one), zero);
            const __m128d f = _mm_mul_pd(_mm_sub_pd(at, m_location), m_perSpan);
            return _mm_cvtpd_ps(_mm_max_pd(_mm_min_pd(f, one), zero));
        };
        const __m128 f = _mm_movelh_ps(factor(r), factor(r + 2.0));
        const __m128 half = _mm_set1_ps(0.5f);
        const auto channel = [&](size_t i) {
            return _mm_cvttps_epi32(_mm_add_ps(_mm_add_ps(m_a[i], _mm_mul_ps(m_change[i], f)), half));
        };
        const __m128i lo = _mm_setzero_si128(), hi = _mm_set1_epi16(255);
        const auto bytes = [&](__m128i v) { return _mm_min_epi16(_mm_max_epi16(v, lo), hi); };
        const __m128i rg = bytes(_mm_packs_epi32(channel(0), channel(1)));
        const __m128i ba = bytes(_mm_packs_epi32(channel(2), channel(3)));
        const __m128i alphas = _mm_unpackhi_epi64(ba, ba);
        const __m128i rgHeld = _mm_min_epi16(rg, alphas);
        const __m128i baHeld = _mm_min_epi16(ba, alphas);
        const __m128i zero16 = _mm_setzero_si128();
        const __m128i alpha32 = _mm_unpackhi_epi16(baHeld, zero16);
        const __m128i colour = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi32(alpha32, 24), _mm_slli_epi32(_mm_unpacklo_epi16(rgHeld, zero16), 16)),
            _mm_or_si128(_mm_slli_epi32(_mm_unpackhi_epi16(rgHeld, zero16), 8), _mm_unpacklo_epi16(baHeld, zero16)));
        // beneath × (255 − alpha) / 255 on each byte, rounded as byteMul rounds.
        const __m128i rest = _mm_sub_epi32(_mm_set1_epi32(255), alpha32);
        const __m128i rest16 = _mm_packs_epi32(rest, rest);
        const __m128i pairs = _mm_unpacklo_epi16(rest16, rest16);
        const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(beneath));
        const __m128i kept = _mm_packus_epi16(byteMulLanes(_mm_unpacklo_epi8(below, zero16), _mm_unpacklo_epi32(pairs, pairs)),
                                              byteMulLanes(_mm_unpackhi_epi8(below, zero16), _mm_unpackhi_epi32(pairs, pairs)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(beneath), _mm_add_epi32(colour, kept));
    }

private:
    __m128d m_top, m_across, m_location, m_perSpan;
    __m128 m_a[4], m_change[4];  // the first stop's channels and their change across the span
};
#endif

// Lays a strip on its column's rows, source-over with the fraction of each
// row it covers, as a layer of fills would.
void layStrip(Band& band, const Strip& s, double scale, int rows)
{
    const double sTop = s.top * scale, sBottom = s.bottom * scale;
    const auto [r0, r1] = stripRows(s, scale, rows);
    // The stops' colours premultiplied, 0...255: the surface's gradients
    // interpolate premultiplied colours.
    std::array<std::array<float, 4>, 5> premultiplied{};
    for (int i = 0; i < s.stopCount; ++i) {
        const Color& c = s.stops[size_t(i)].color;
        const double o = std::clamp(c.opacity, 0.0, 1.0);
        premultiplied[size_t(i)] = {float(c.red * o * 255), float(c.green * o * 255), float(c.blue * o * 255),
                                    float(o * 255)};
    }
    std::array<double, 4> spans{};
    for (int i = 0; i + 1 < s.stopCount; ++i)
        spans[size_t(i)] = s.stops[size_t(i + 1)].location - s.stops[size_t(i)].location;
    const double across = 1 / (sBottom - sTop);
    int k = 0;  // the stop span of the row's centre, which moves only down the strip
    for (int r = r0; r < r1; ++r) {
#if defined(__SSE2__)
        // Four whole rows inside the strip and within one stop span: the
        // same arithmetic four rows at a time.
        if (r >= sTop && r + 4.0 <= sBottom && r + 4 <= r1) {
            const double at = std::clamp((r + 0.5 - sTop) * across, 0.0, 1.0);
            while (k + 2 < s.stopCount && at > s.stops[size_t(k + 1)].location)
                ++k;
            // The span's rows, four at a time while the last of them is still inside the
            // strip and the span (and so are the others: the centres only move down).
            const double spanEnd = k + 2 >= s.stopCount ? 2.0 : s.stops[size_t(k + 1)].location;
            if (spans[size_t(k)] > 0 && !(std::clamp((r + 3.5 - sTop) * across, 0.0, 1.0) > spanEnd)) {
                const FourRows four(sTop, across, s.stops[size_t(k)].location, 1 / spans[size_t(k)],
                                    premultiplied[size_t(k)], premultiplied[size_t(k + 1)]);
                do {
                    four.lay(band.colours + (r - band.heldFirst), r);
                    r += 4;
                } while (r + 4.0 <= sBottom && r + 4 <= r1 && !(std::clamp((r + 3.5 - sTop) * across, 0.0, 1.0) > spanEnd));
                --r;  // the loop steps to the next row
                continue;
            }
        }
#endif
        const bool inside = r >= sTop && r + 1.0 <= sBottom;
        const double rowCover =
            inside ? 1.0 : std::clamp(std::min(sBottom, r + 1.0) - std::max(sTop, double(r)), 0.0, 1.0);
        if (rowCover <= 0)
            continue;
        // The gradient at the row's centre.
        const double at = std::clamp((r + 0.5 - sTop) * across, 0.0, 1.0);
        while (k + 2 < s.stopCount && at > s.stops[size_t(k + 1)].location)
            ++k;
        const std::array<float, 4>& a = premultiplied[size_t(k)];
        const std::array<float, 4>& b = premultiplied[size_t(k + 1)];
        const double span = spans[size_t(k)];
        const float f = span > 0 ? float(std::clamp((at - s.stops[size_t(k)].location) / span, 0.0, 1.0)) : 0.0f;
        const auto byte = [&](size_t i) { return uint(std::clamp(int(a[i] + (b[i] - a[i]) * f + 0.5f), 0, 255)); };
        const uint alpha = byte(3);
        if (alpha == 0)
            continue;
        const uint colour =
            (alpha << 24) | (std::min(byte(0), alpha) << 16) | (std::min(byte(1), alpha) << 8) | std::min(byte(2), alpha);
        const uint rowCoverage = uint(rowCover * 255 + 0.5);
        uint& beneath = band.colours[r - band.heldFirst];
        if (rowCoverage >= 255) {
            beneath = colour + byteMul(beneath, 255 - alpha);
        } else {
            const uint source = byteMul(colour, rowCoverage);
            beneath = source + byteMul(beneath, 255 - (source >> 24));
        }
    }
}

// The sky, curtains and stars are made this many rows at a time in a small
// buffer that stays in the processor's cache, and each band is put down whole.
constexpr int kBandRows = 64;

Shading skyShading(double h)
{
    return Shading::linearGradient(Gradient(QList<Gradient::Stop>{{Color::rgb255(7, 13, 28), 0},
                                                                 {Color::rgb255(5, 10, 23), 0.4},
                                                                 {Color::rgb255(3, 6, 15), 0.72},
                                                                 {Color::rgb255(1, 2, 6), 1}}),
                                   PointF(0, 0), PointF(0, h));
}

// `n` pixels of one colour from `line` on, four a store: the plain loop the
// compiler makes of std::fill stores them one by one, and the sky's rows are
// most of the pixels a frame writes.
void fillRow(uint* line, int n, uint colour)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi32(int(colour));
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i), c);
#endif
    std::fill(line + i, line + n, colour);
}

// Packed premultiplied pixels: `add` channel by channel held at full onto
// `line`, n pixels.
void addAcross(uint* line, int n, uint add)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi32(int(add));
    for (; i + 4 <= n; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(line + i);
        _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), c));
    }
#endif
    for (; i < n; ++i)
        line[i] = addSaturated(line[i], add);
}

void addPixels(uint* line, const uint* add, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(line + i);
        _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + i))));
    }
#endif
    for (; i < n; ++i)
        line[i] = addSaturated(line[i], add[i]);
}

// A colour as the surface fills with it: premultiplied, packed.
uint packed(const Color& colour)
{
    return qPremultiply(colour.toQColor().rgba64()).toArgb32();
}

// Where each star lies on the pixels, and how much of each pixel its disc and
// its halo cover, as the surface's own fill of the same circles would: stars
// keep their places and sizes while the canvas keeps its size, only their
// brightness changes from frame to frame.
struct StarSprite {
    int left = 0, top = 0, side = 0;   // pixel box about the star
    std::vector<uchar> core, halo;     // coverage 0...255, side × side
};

struct StarSprites {
    double w = -1, h = -1, scale = 0;
    bool compact = false;
    std::vector<StarSprite> sprites;
};

std::vector<uchar> coverage(QImage& scratch, double scale, const StarSprite& box, PointF centre, double radius)
{
    scratch.fill(Qt::transparent);
    {
        GraphicsContext mask(scratch, scale);
        mask.translateBy(-box.left / scale, -box.top / scale);
        mask.fill(Path::circle(centre, radius), Shading::color(Color::white()));
    }
    std::vector<uchar> cover(size_t(box.side) * size_t(box.side));
    for (int y = 0; y < box.side; ++y) {
        const auto* line = reinterpret_cast<const uint*>(scratch.constScanLine(y));
        for (int x = 0; x < box.side; ++x)
            cover[size_t(y * box.side + x)] = uchar(line[x] >> 24);
    }
    return cover;
}

const StarSprites& starSprites(const std::vector<Star>& stars, double w, double h, double scale, bool compact)
{
    thread_local ThreadKept<StarSprites> keptHere;
    StarSprites& kept = *keptHere;
    if (kept.w == w && kept.h == h && kept.scale == scale && kept.compact == compact
        && kept.sprites.size() == stars.size())
        return kept;
    kept = StarSprites{w, h, scale, compact, {}};
    kept.sprites.reserve(stars.size());
    QImage scratch;
    for (const Star& star : stars) {
        // The halo's reach and a pixel for the antialiased edge.
        const double reach = 3 * star.radius * scale + 1;
        const double cx = star.centre.x() * scale, cy = star.centre.y() * scale;
        StarSprite sprite;
        // A star beyond any canvas (told an absurd size) covers no pixels.
        if (!(std::abs(cx) < 1e7 && std::abs(cy) < 1e7)) {
            kept.sprites.push_back(std::move(sprite));
            continue;
        }
        sprite.left = int(std::floor(cx - reach));
        sprite.top = int(std::floor(cy - reach));
        sprite.side = int(std::ceil(2 * reach)) + 1;
        if (scratch.width() != sprite.side)
            scratch = QImage(sprite.side, sprite.side, QImage::Format_ARGB32_Premultiplied);
        sprite.core = coverage(scratch, scale, sprite, star.centre, star.radius);
        sprite.halo = coverage(scratch, scale, sprite, star.centre, 3 * star.radius);
        kept.sprites.push_back(std::move(sprite));
    }
    return kept;
}

// A disc's colour laid over `layer` source-over by the coverage of each
// pixel, rows [r0, r1) of the sprite, as a fill of the circle would.
void laySprite(uint* layer, qsizetype stride, const StarSprite& s, const std::vector<uchar>& cover, uint colour,
               int r0, int r1, int c0, int c1)
{
    const uint alpha = colour >> 24;
    for (int r = r0; r < r1; ++r) {
        uint* line = layer + qsizetype(r) * stride;
        const uchar* row = cover.data() + size_t(r - s.top) * size_t(s.side);
        for (int c = c0; c < c1; ++c) {
            const uint k = row[c - s.left];
            if (k == 0)
                continue;
            if (k == 255) {
                line[c] = colour + byteMul(line[c], 255 - alpha);
            } else {
                const uint source = byteMul(colour, k);
                line[c] = source + byteMul(line[c], 255 - (source >> 24));
            }
        }
    }
}

// The ridges along the bottom, back to front: they depend on the canvas alone.
void drawRidges(GraphicsContext& context, double w, double h)
{
    const double p2 = std::max(w / 160, 4.0);
    const int points = stepsUpTo(w, p2);
    for (const Ridge& ridge : kRidges) {
        Path path;
        path.move(PointF(0, h));
        for (int i = 0; i < points; ++i) {
            const double x = i * p2;
            const double lift = fbm(x / w * ridge.frequency * 3 + ridge.seed, 0.5 * ridge.seed);
            path.addLine(PointF(x, ridge.base * h - lift * ridge.amplitude * h));
        }
        path.addLine(PointF(w, h));
        path.closeSubpath();
        context.fill(path, Shading::color(ridge.color));
    }
}

// Where the ridges' picture lies: the lower part of the canvas.
QRectF ridgesArea(double w, double h)
{
    return QRectF(0, 0.6 * h, w, 0.4 * h);
}

// The faint glow over the horizon: a fill added straight on (one fill alone adds the same light
// with or without a layer of its own).
RectF glowRect(double w, double h)
{
    return RectF(0, 0.83 * h, w, 0.1 * h);
}

Shading glowShading(double h)
{
    return Shading::linearGradient(Gradient(QList<Gradient::Stop>{{Color::rgb255(60, 150, 130, 0), 0},
                                                                 {Color::rgb255(40, 120, 110, 0.05), 1}}),
                                   PointF(0, 0.83 * h), PointF(0, 0.93 * h));
}

// The ridges and the glow as the surface draws them, after the sky and lights.
void drawHorizon(GraphicsContext& context, SizeF size)
{
    const double w = size.width(), h = size.height();
    struct RidgesTag;
    drawStillLayer<RidgesTag, int>(context, size, ridgesArea(w, h), 0,
                                   [&](GraphicsContext& still) { drawRidges(still, w, h); });
    const BlendMode previous = context.blendMode();
    context.setBlendMode(BlendMode::plusLighter);
    context.fill(Path(glowRect(w, h)), glowShading(h));
    context.setBlendMode(previous);
}

// The ridges and the glow as pixels, for laying them with the sky in the canvas's own pixels
// rather than composing them over it afterwards: the lower rows are then written once, not
// filled with sky, composed over with opaque ridges and added to. They depend on the canvas
// alone and are kept while it holds. The ridges are the picture drawStillLayer keeps of them,
// laid as the surface lays it (source-over, pixel for pixel); the glow is one colour a row,
// as the surface's vertical gradient gives it, added over the ridges' share of each row it
// covers (a partly covered row at either edge mixed as the surface mixes it).
struct Horizon {
    double w = -1, h = -1, scale = 0;
    QImage ridges;
    int top = 0;                           // the canvas row of the picture's first row
    std::vector<std::pair<int, int>> ink;  // each picture row's columns [first, last) holding ink
    int opaqueFrom = 0;                    // every row from here down is opaque ridge across the canvas
    int glowFirst = 0;                     // the glow's first canvas row
    std::vector<uint> glow;                // its colour on each row it reaches
    std::vector<uchar> glowCover;          // and how much of that row it covers, 0...255
};

// A one-pixel column of `rows` drawn by the surface, read as one pixel a row.
std::vector<uint> surfaceColumn(int rows, double scale, const std::function<void(GraphicsContext&)>& draw)
{
    QImage column(1, rows, QImage::Format_ARGB32_Premultiplied);
    column.fill(Qt::transparent);
    {
        GraphicsContext context(column, scale);
        draw(context);
    }
    std::vector<uint> colours(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        colours[size_t(r)] = *reinterpret_cast<const uint*>(column.constScanLine(r));
    return colours;
}

// The horizon of a canvas of pw x ph pixels (w x h points), kept by the drawing thread; absent
// where its picture cannot be kept or does not span the canvas's width.
const Horizon* horizonPixels(double w, double h, double scale, int pw, int ph)
{
    thread_local ThreadKept<Horizon> keptHere;
    Horizon& kept = *keptHere;
    if (kept.w == w && kept.h == h && kept.scale == scale)
        return kept.ridges.isNull() ? nullptr : &kept;
    kept = Horizon{w, h, scale, QImage(), 0, {}, 0, 0, {}, {}};
    const std::optional<QRect> area = keptPixels(ridgesArea(w, h).intersected(QRectF(0, 0, w, h)), scale);
    if (!area || area->left() != 0 || area->width() != pw || area->top() < 0 || area->bottom() != ph - 1)
        return nullptr;
    drawKeptPicture(kept.ridges, area->size(), area->topLeft(), scale,
                    [&](GraphicsContext& still) { drawRidges(still, w, h); });
    if (kept.ridges.isNull())
        return nullptr;
    kept.top = area->top();
    kept.ink.resize(size_t(area->height()));
    kept.opaqueFrom = ph;
    bool opaqueBelow = true;
    for (int r = area->height() - 1; r >= 0; --r) {
        const auto* line = reinterpret_cast<const uint*>(kept.ridges.constScanLine(r));
        int first = 0, last = pw;
        while (first < last && line[first] >> 24 == 0)
            ++first;
        while (last > first && line[last - 1] >> 24 == 0)
            --last;
        kept.ink[size_t(r)] = {first, last};
        opaqueBelow = opaqueBelow && std::all_of(line, line + pw, [](uint p) { return p >> 24 == 255; });
        if (opaqueBelow)
            kept.opaqueFrom = kept.top + r;
    }
    // The glow's colour on each row from a fill of whole rows, and how much of each row the
    // glow itself covers from an opaque fill of its own rectangle.
    const RectF glow = glowRect(w, h);
    const int first = std::clamp(int(std::floor(glow.top() * scale)), 0, ph);
    const int last = std::clamp(int(std::ceil(glow.bottom() * scale)), first, ph);
    if (last > first) {
        const RectF rows(0, first / scale, 1 / scale, (last - first) / scale);
        const std::vector<uint> colours = surfaceColumn(ph, scale, [&](GraphicsContext& c) {
            c.setBlendMode(BlendMode::plusLighter);
            c.fill(Path(rows), glowShading(h));
        });
        const std::vector<uint> cover = surfaceColumn(ph, scale, [&](GraphicsContext& c) {
            c.fill(Path(RectF(0, glow.top(), 1 / scale, glow.height())), Shading::color(Color::white()));
        });
        kept.glowFirst = first;
        for (int r = first; r < last; ++r) {
            kept.glow.push_back(colours[size_t(r)]);
            kept.glowCover.push_back(uchar(cover[size_t(r)] >> 24));
        }
    }
    return &kept;
}

// x × a + y × b, each byte, over 255, rounded as the surface mixes a partly covered pixel.
uint mixBytes(uint x, uint a, uint y, uint b)
{
    uint t = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// `over`, n pixels, laid source-over on `line`, as the surface lays a picture.
void layOver(uint* line, const uint* over, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(over + i));
        auto* at = reinterpret_cast<__m128i*>(line + i);
        const __m128i below = _mm_loadu_si128(at);
        // 255 − alpha of each pixel, in both 16-bit halves of its 32 bits.
        const __m128i rest = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(source, 24));
        const __m128i pairs = _mm_or_si128(rest, _mm_slli_epi32(rest, 16));
        const __m128i kept = _mm_packus_epi16(byteMulLanes(_mm_unpacklo_epi8(below, zero), _mm_unpacklo_epi32(pairs, pairs)),
                                              byteMulLanes(_mm_unpackhi_epi8(below, zero), _mm_unpackhi_epi32(pairs, pairs)));
        _mm_storeu_si128(at, _mm_add_epi8(source, kept));
    }
#endif
    for (; i < n; ++i)
        line[i] = over[i] + byteMul(line[i], 255 - (over[i] >> 24));
}

// The horizon over `line`, the canvas's row `row`, after the sky and lights: the ridges'
// pixels where they are opaque across the row (nothing beneath shows), laid over otherwise,
// then the glow added.
void layHorizon(const Horizon& horizon, uint* line, int row, int pw)
{
    if (row >= horizon.opaqueFrom) {
        std::copy_n(reinterpret_cast<const uint*>(horizon.ridges.constScanLine(row - horizon.top)), pw, line);
    } else if (row >= horizon.top) {
        const auto [first, last] = horizon.ink[size_t(row - horizon.top)];
        layOver(line + first, reinterpret_cast<const uint*>(horizon.ridges.constScanLine(row - horizon.top)) + first,
                last - first);
    }
    const int g = row - horizon.glowFirst;
    if (g < 0 || g >= int(horizon.glow.size()))
        return;
    const uint glow = horizon.glow[size_t(g)];
    const uint cover = horizon.glowCover[size_t(g)];
    if (cover == 255) {
        addAcross(line, pw, glow);
    } else if (cover != 0) {
        for (int x = 0; x < pw; ++x)
            line[x] = mixBytes(addSaturated(line[x], glow), cover, line[x], 255 - cover);
    }
}

// Stars and curtains are two layers of light added to the sky one after the
// other. Light adds channel by channel, held at full, so adding the two
// layers to each other first and the sum to the sky once gives the same
// picture: both are made here in pixels, a band of rows at a time (a small
// buffer that stays in the cache), and each band is added to the canvas.
// The curtains are made straight in pixels too: a strip's colour changes
// only from row to row, which is many times cheaper than a gradient fill per
// strip. Where the canvas covers whole pixels the sky itself, one colour a
// row, is laid in the band first and the band is put down opaque. Where the
// bands are the canvas's own pixels the horizon (the ridges and their glow) is
// laid in them too, unless the canvas is compact: true when it was, and the
// caller draws it otherwise.
bool drawSkyAndLights(GraphicsContext& context, const std::vector<Star>& stars, const std::vector<Strip>& strips,
                      double w, double h, bool compact)
{
    // On the pixel grid, and at a resolution where a star's halo spans a small box of pixels.
    std::optional<double> grid = context.pixelGridScale();
    double largest = 0;
    for (const Star& star : stars)
        largest = std::max(largest, star.radius);
    if (grid && !(3 * largest * *grid <= 64))
        grid.reset();
    const double scale = grid.value_or(0);
    const QRectF canvas(QPointF(0, 0), context.size());
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    const BlendMode previous = context.blendMode();
    // The sky in the bands: the canvas on whole pixels, nothing to be seen through it.
    const bool withSky = grid && previous == BlendMode::normal && context.opacity() >= 1 && whole(w * scale)
        && whole(h * scale) && w * scale <= 16384 && h * scale <= 16384 && w * scale >= 1 && h * scale >= 1;
    if (!withSky)
        context.fill(Path(RectF(0, 0, w, h)), skyShading(h));
    double bottom = 0;
    for (const Strip& s : strips)
        bottom = std::max(bottom, s.bottom);
    for (const Star& star : stars)
        bottom = std::max(bottom, star.centre.y() + 3 * star.radius + 1);
    const double y1 = withSky ? std::round(h * scale) : std::ceil(std::min(bottom, canvas.height()) * scale);
    const double x1 = withSky ? std::round(w * scale) : std::ceil(std::min(w, canvas.width()) * scale);
    if (!grid || !(y1 > 0) || !(x1 > 0) || x1 > 16384 || y1 > 16384) {
        context.setBlendMode(BlendMode::plusLighter);
        context.drawLayer([&](GraphicsContext& layer) {
            for (const Star& star : stars)
                fillStar(layer, star);
        });
        if (!strips.empty())
            fillStrips(context, strips);
        context.setBlendMode(previous);
        return false;
    }
    const int pw = int(x1), ph = int(y1);

    // The sky's colour on each row, as the surface's gradient gives it.
    thread_local ThreadKept<std::vector<uint>> skyRowsKept;
    std::vector<uint>& skyRows = *skyRowsKept;
    thread_local double skyHeight = -1, skyScale = 0;
    if (withSky && (skyHeight != h || skyScale != scale || skyRows.size() != size_t(ph))) {
        skyRows = surfaceColumn(ph, scale, [&](GraphicsContext& sky) { sky.fill(Path(RectF(0, 0, w, h)), skyShading(h)); });
        skyHeight = h;
        skyScale = scale;
    }

    // The curtains' columns, each with its strips in drawing order.
    std::vector<const Strip*> ordered;
    ordered.reserve(strips.size());
    for (const Strip& s : strips)
        ordered.push_back(&s);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Strip* a, const Strip* b) { return a->column < b->column; });
    std::vector<Band> bands;
    std::vector<std::pair<Band*, const Strip*>> laid;
    laid.reserve(ordered.size());
    bands.reserve(ordered.size());
    for (const Strip* s : ordered) {
        // Sides on whole pixels, so that neighbours meet without a seam of
        // two half-covered pixels laid over each other.
        const int left = pixelWithin(std::round(s->left * scale), pw);
        const int right = pixelWithin(std::round(s->right * scale), pw);
        const auto [first, last] = stripRows(*s, scale, ph);
        if (left >= right || first >= last)
            continue;
        if (bands.empty() || bands.back().left != left || bands.back().right != right)
            bands.push_back(Band{left, right, first, last, 0, 0, nullptr, s->column, (s->left + s->right) / 2 * scale});
        Band& band = bands.back();
        band.first = std::min(band.first, first);
        band.last = std::max(band.last, last);
        laid.emplace_back(&band, s);
    }
    for (size_t i = 0; i < bands.size(); ++i) {
        Band& band = bands[i];
        band.heldFirst = band.first;
        band.heldLast = band.last;
        for (const Band* next : {i > 0 ? &bands[i - 1] : nullptr, i + 1 < bands.size() ? &bands[i + 1] : nullptr}) {
            if (next && std::abs(next->column - band.column) == 1) {
                band.heldFirst = std::min(band.heldFirst, next->first);
                band.heldLast = std::max(band.heldLast, next->last);
            }
        }
    }
    // All the bands' rows in one buffer kept from frame to frame.
    thread_local ThreadKept<std::vector<uint>> coloursKept;
    std::vector<uint>& colours = *coloursKept;
    size_t total = 0;
    for (const Band& band : bands)
        total += size_t(band.heldLast - band.heldFirst);
    colours.assign(total, 0);
    total = 0;
    for (Band& band : bands) {
        band.colours = colours.data() + total;
        total += size_t(band.heldLast - band.heldFirst);
    }
    // The colours of a column no curtain lights: none on any row.
    thread_local ThreadKept<std::vector<uint>> unlitKept;
    std::vector<uint>& unlit = *unlitKept;
    unlit.assign(size_t(ph), 0);
    for (const auto& [band, s] : laid)
        layStrip(*band, *s, scale, ph);

    // Each pair of neighbouring columns, with the pixels between their centres.
    thread_local ThreadKept<std::vector<Blend>> blendsKept;
    std::vector<Blend>& blends = *blendsKept;
    thread_local ThreadKept<std::vector<quint16>> weightsKept;
    std::vector<quint16>& weights = *weightsKept;
    blends.clear();
    weights.clear();
    if (!strips.empty()) {
        const double step = (strips.front().right - strips.front().left) * scale;  // between column centres
        const auto addBlend = [&](const Band* a, const Band* b) {
            const double from = a ? a->centre : b->centre - step;
            const int x0 = pixelWithin(std::ceil(from - 0.5), pw);
            const int x1 = pixelWithin(std::ceil(from + step - 0.5), pw);
            if (x0 >= x1 || !(step > 0))
                return;
            Blend blend{a, b, x0, x1, a ? a->first : b->first, a ? a->last : b->last, weights.size()};
            if (a && b) {
                blend.first = std::min(a->first, b->first);
                blend.last = std::max(a->last, b->last);
            }
            for (int x = x0; x < x1; ++x) {
                const auto f = quint16(std::clamp(std::lround((x + 0.5 - from) / step * 128), 0L, 128L));
                weights.insert(weights.end(), 4, f);
            }
            blends.push_back(blend);
        };
        const Band* previous = nullptr;
        for (const Band& band : bands) {
            if (previous && previous->column + 1 == band.column) {
                addBlend(previous, &band);
            } else {
                if (previous)
                    addBlend(previous, nullptr);
                addBlend(nullptr, &band);
            }
            previous = &band;
        }
        if (previous)
            addBlend(previous, nullptr);
    }

    // Each star's colours this frame; a star too faint to show is left out.
    const StarSprites& sprites = starSprites(stars, w, h, scale, compact);
    struct Lit {
        const StarSprite* sprite;
        uint core, halo;
    };
    std::vector<Lit> lit;
    lit.reserve(stars.size());
    for (size_t k = 0; k < stars.size(); ++k) {
        const uint core = packed(stars[k].core);
        const uint halo = stars[k].halo ? packed(*stars[k].halo) : 0;
        if (core != 0 || halo != 0)
            lit.push_back({&sprites.sprites[k], core, halo});
    }

    // Rows a band at a time. With the sky laid in them the bands are opaque: where the surface
    // gives the canvas's own pixels they are made straight in them, a band of rows at a time
    // (still within the cache), and no band is copied onto the canvas afterwards. Otherwise each
    // is made in a buffer of its own and put down in one piece.
    const int bandRows = kBandRows;
    std::optional<QImage> canvasRows;
    if (withSky) // every row written before any is read: sky, or the ridges where they cover it whole
        canvasRows = context.canvasPixels(RectF(0, 0, pw / scale, ph / scale), GraphicsContext::CanvasUse::replaceAll);
    if (canvasRows && canvasRows->size() != QSize(pw, ph))
        canvasRows.reset();
    // Taken once: the rows image is not copied, so writing through it never detaches it.
    uchar* const canvasBits = canvasRows ? canvasRows->bits() : nullptr;
    thread_local ThreadKept<QImage> pixelsKept;
    QImage& pixels = *pixelsKept;
    thread_local ThreadKept<std::vector<uint>> starLayerKept;  // all clear between bands
    std::vector<uint>& starLayer = *starLayerKept;
    if (!canvasBits && (pixels.width() != pw || pixels.height() != bandRows))
        pixels = QImage(pw, bandRows, QImage::Format_ARGB32_Premultiplied);
    if (!canvasBits && pixels.isNull()) {
        context.setBlendMode(previous);
        return false;
    }
    // In the canvas's own pixels the horizon is laid with the sky; the rows it covers whole take
    // neither sky nor lights.
    const Horizon* horizon = canvasBits && !compact ? horizonPixels(w, h, scale, pw, ph) : nullptr;
    const int lightsEnd = horizon ? horizon->opaqueFrom : ph;
    starLayer.assign(size_t(pw) * size_t(bandRows), 0);
    if (!withSky)
        context.setBlendMode(BlendMode::plusLighter);
    for (int top = 0; top < ph; top += bandRows) {
        const int rows = std::min(bandRows, ph - top);
        bool drawn = withSky;
        const qsizetype stride = canvasBits ? canvasRows->bytesPerLine() : pixels.bytesPerLine();
        uchar* const bits = canvasBits ? canvasBits + qsizetype(top) * stride : pixels.bits();
        const int lightsTo = std::clamp(lightsEnd, top, top + rows);  // rows [top, lightsTo) take them
        for (int r = 0; r < lightsTo - top; ++r) {
            auto* line = reinterpret_cast<uint*>(bits + qsizetype(r) * stride);
            fillRow(line, pw, withSky ? skyRows[size_t(top + r)] : 0u);
        }
        for (const Blend& blend : blends) {
            const int r0 = std::max(top, blend.first);
            const int r1 = std::min(lightsTo, blend.last);
            if (r0 >= r1)
                continue;
            // Both columns hold a colour for each of these rows.
            const uint* a = blend.left ? blend.left->colours + (r0 - blend.left->heldFirst) : unlit.data() + r0;
            const uint* b = blend.right ? blend.right->colours + (r0 - blend.right->heldFirst) : unlit.data() + r0;
            const int n = blend.x1 - blend.x0;
            const quint16* weight = weights.data() + blend.weights;
            uchar* row = bits + qsizetype(r0 - top) * stride + qsizetype(blend.x0) * 4;
            for (int k = 0; k < r1 - r0; ++k, row += stride) {
                if ((a[k] | b[k]) == 0)
                    continue;
                auto* line = reinterpret_cast<uint*>(row);
                if (a[k] == b[k])
                    addAcross(line, n, a[k]);
                else
                    addBlended(line, n, a[k], b[k], weight);
                drawn = true;
            }
        }
        // The stars drawn over each other first, as a layer of their own, then added.
        uint* const layer = starLayer.data() - qsizetype(top) * pw;
        const auto within = [&](const StarSprite& s, int& r0, int& r1, int& c0, int& c1) {
            r0 = std::max(s.top, top);
            r1 = std::min(s.top + s.side, lightsTo);
            c0 = std::max(s.left, 0);
            c1 = std::min(s.left + s.side, pw);
            return r0 < r1 && c0 < c1;
        };
        int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
        for (const Lit& star : lit) {
            if (!within(*star.sprite, r0, r1, c0, c1))
                continue;
            if (star.core != 0)
                laySprite(layer, pw, *star.sprite, star.sprite->core, star.core, r0, r1, c0, c1);
            if (star.halo != 0)
                laySprite(layer, pw, *star.sprite, star.sprite->halo, star.halo, r0, r1, c0, c1);
        }
        for (const Lit& star : lit) {
            if (!within(*star.sprite, r0, r1, c0, c1))
                continue;
            for (int r = r0; r < r1; ++r) {
                uint* from = layer + qsizetype(r) * pw + c0;
                addPixels(reinterpret_cast<uint*>(bits + qsizetype(r - top) * stride) + c0, from, c1 - c0);
                std::fill(from, from + (c1 - c0), 0u);
            }
            drawn = true;
        }
        if (horizon) {
            for (int r = 0; r < rows; ++r)
                layHorizon(*horizon, reinterpret_cast<uint*>(bits + qsizetype(r) * stride), top + r, pw);
        }
        if (!drawn || canvasBits)
            continue;
        const RectF where(0, top / scale, pw / scale, rows / scale);
        if (rows == bandRows) {
            context.draw(Image(pixels), where);
        } else {
            // The last, shorter band: its rows into a buffer of their own, also kept.
            thread_local ThreadKept<QImage> tailKept;
            QImage& tail = *tailKept;
            if (tail.width() != pw || tail.height() != rows)
                tail = QImage(pw, rows, QImage::Format_ARGB32_Premultiplied);
            if (tail.isNull())
                break;
            for (int r = 0; r < rows; ++r)
                std::copy_n(pixels.constScanLine(r), size_t(pw) * 4, tail.scanLine(r));
            context.draw(Image(tail), where);
        }
    }
    context.setBlendMode(previous);
    return horizon != nullptr;
}

// All the large time's picture depends on besides the canvas: what it says, at what size,
// where and in what colour.
struct TimeKey {
    QString text;
    double size = 0;
    PointF at;
    Color color;
    friend bool operator==(const TimeKey&, const TimeKey&) = default;
};

QString dateLine(const ClockTime& time)
{
    static const std::array<const char*, 7> weekdays{"Sunday", "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};
    static const std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int weekday = 1, month = 1, day = 1;
    const QDateTime dt = time.date.isFinite() ? time.date.toQDateTime() : QDateTime();
    if (dt.isValid()) {
        const QDate local = dt.toTimeZone(ClockTime::calendar(time.useUTC)).date();
        if (local.isValid()) {
            weekday = local.dayOfWeek() % 7 + 1;  // Sunday is 1
            month = local.month();
            day = local.day();
        }
    }
    const size_t wi = size_t(std::clamp(weekday - 1, 0, 6));
    const size_t mi = size_t(std::clamp(month - 1, 0, 11));
    return (QString::fromLatin1(weekdays[wi]) + QStringLiteral(" \u00B7 ") + QString::fromLatin1(months[mi])
            + QLatin1Char(' ') + QString::number(day))
        .toUpper();
}

} // namespace

const FaceDescriptor& AuroraFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("aurora"), QStringLiteral("Aurora"),
        QStringLiteral("Aurora curtains ripple over a starry night and a dark horizon, with a soft elegant time."), {},
        {}, {FacePalette::ultraviolet(), FacePalette::bio(), FacePalette::moonlight()}, FaceThemeBehavior::custom,
        FaceCadence::continuous, WidgetTier::small);
    return d;
}

double AuroraFace::latticeHash(std::int64_t i, std::int64_t j)
{
    // Unsigned arithmetic wraps like 64-bit two's complement and shifts logically.
    const std::uint64_t v = std::uint64_t(i) * 374761393u + std::uint64_t(j) * 668265263u + 1337u;
    const std::uint64_t a = ((v ^ (v >> 13)) * 1274126177u) & 0xFFFFFFFFu;
    const std::uint64_t b = a ^ (a >> 16);
    return double(b & 0xFFFFu) / 65535.0;
}

double AuroraFace::valueNoise(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0;
    const double fx0 = std::floor(x), fy0 = std::floor(y);
    // Beyond 2^62 the lattice coordinates no longer fit; such inputs never come from a frame.
    constexpr double limit = 4.0e18;
    if (std::abs(fx0) > limit || std::abs(fy0) > limit)
        return 0;
    const std::int64_t ix = std::int64_t(fx0), iy = std::int64_t(fy0);
    const double fx = x - fx0, fy = y - fy0;
    auto fade = [](double t) { return t * t * t * (t * (6 * t - 15) + 10); };
    const double c00 = latticeHash(ix, iy);
    const double c10 = latticeHash(ix + 1, iy);
    const double c01 = latticeHash(ix, iy + 1);
    const double c11 = latticeHash(ix + 1, iy + 1);
    const double ux = fade(fx);
    const double lower = c00 + (c10 - c00) * ux;
    const double upper = c01 + (c11 - c01) * ux;
    return 2 * (lower + (upper - lower) * fade(fy)) - 1;
}

void AuroraFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double w = size.width();
    const double h = size.height();
    if (!(w > 1) || !(h > 1) || !std::isfinite(w) || !std::isfinite(h))
        return;
    const double m = std::min(w, h);
    const bool compact = env.widgetCompact || w < 460;
    const double t = (env.reducedMotion || !date.isFinite()) ? 0.0 : date.secondsSinceReferenceDate;
    const ClockTime time(date, env.useUTC);
    const double dayFraction = (time.hour * 3600 + time.minute * 60 + time.second) / 86400.0;

    // Sky, stars, then the curtains: vertical strips whose hem and brightness follow the noise;
    // then the ridges and the glow over the horizon, unless they were laid with the sky.
    const bool horizonLaid = drawSkyAndLights(context, starField(w, h, t, compact, env.reducedMotion),
                                              curtainStrips(w, h, t, dayFraction), w, h, compact);
    if (!compact && !horizonLaid)
        drawHorizon(context, size);

    // Time.
    const double S = compact ? 0.3 * m : 0.22 * m;
    const double y = compact ? 0.5 * h : 0.46 * h;
    const Text timeText = Text(time.timeString(env.twelveHour)).font(Font::system(S, FontWeight::thin, FontDesign::serif));
    const Color ink = env.palette.text;
    const QString timeString = time.timeString(env.twelveHour);
    // The large time is laid out again only when it or the canvas changes.
    struct TimeBox {
        QString text;
        double size = 0;
        QSizeF canvas;
        QSizeF box;
    };
    thread_local ThreadKept<TimeBox> measuredKept;
    TimeBox& measured = *measuredKept;
    if (measured.text != timeString || measured.size != S || measured.canvas != size) {
        measured = {timeString, S, size, context.resolve(timeText.foregroundColor(ink)).measure(size)};
    }
    const QSizeF box = measured.box;
    // The large time changes once a minute: its glow and its ink are kept as
    // pictures (the glow added on, as a layer of its own would be). Both are
    // made ahead for the coming minute on a box wide enough for any time, so
    // the first frame of a minute only lays them.
    const QString inkName = ink.toQColor().name(QColor::HexArgb);
    const BlendMode before = context.blendMode();
    const double pad = 0.25 * S;
    const double widest = 3.2 * S;
    if (box.width() <= widest) {
        const QRectF area(w / 2 - widest / 2 - pad, y - box.height() / 2 - pad, widest + 2 * pad, box.height() + 2 * pad);
        const auto keyAt = [&](const ClockTime& at, bool glow) {
            return TimeKey{at.timeString(env.twelveHour), S, PointF(w / 2, y),
                           glow ? Color::rgb255(150, 235, 220, 0.28) : ink};
        };
        const ClockTime coming(date.addingTimeInterval(60), env.useUTC);
        const auto drawTime = [](GraphicsContext& g, const TimeKey& key) {
            g.draw(Text(key.text).font(Font::system(key.size, FontWeight::thin, FontDesign::serif)).foregroundColor(key.color),
                   key.at, UnitPoint::center());
        };
        struct AheadGlowTag;
        struct AheadInkTag;
        context.setBlendMode(BlendMode::plusLighter);
        drawAheadPicture<AheadGlowTag, TimeKey>(context, size, area, keyAt(time, true), keyAt(coming, true), drawTime);
        context.setBlendMode(before);
        drawAheadPicture<AheadInkTag, TimeKey>(context, size, area, keyAt(time, false), keyAt(coming, false), drawTime);
    } else {
        const QRectF around(w / 2 - box.width() / 2 - S, y - box.height() / 2 - S, box.width() + 2 * S,
                            box.height() + 2 * S);
        const QString key = timeString + QLatin1Char('|') + inkName;
        struct TimeInkTag;
        struct TimeGlowTag;
        context.setBlendMode(BlendMode::plusLighter);
        drawStillLayer<TimeGlowTag, QString>(context, size, around, key, [&](GraphicsContext& still) {
            still.draw(timeText.foregroundColor(Color::rgb255(150, 235, 220, 0.28)), PointF(w / 2, y), UnitPoint::center());
        });
        context.setBlendMode(before);
        drawStillLayer<TimeInkTag, QString>(context, size, around, key, [&](GraphicsContext& still) {
            still.draw(timeText.foregroundColor(ink), PointF(w / 2, y), UnitPoint::center());
        });
    }
    if (compact)
        return;

    // The seconds (kept for their second) and the date line (for its day),
    // each as a picture of a box well around its text.
    const double W = box.width();
    const QString seconds = QString::asprintf("%02d", time.second);
    const PointF secondsAt(w / 2 + W / 2 + 0.03 * m, y - 0.22 * S);
    struct SecondsTag;
    drawStillLayer<SecondsTag, QString>(
        context, size, QRectF(secondsAt.x() - 0.6 * S, secondsAt.y() - 0.5 * S, 1.2 * S, S),
        seconds + QLatin1Char('|') + inkName, [&](GraphicsContext& still) {
            still.draw(Text(seconds)
                           .font(Font::system(0.34 * S, FontWeight::light, FontDesign::monospaced))
                           .foregroundColor(ink.withOpacity(0.6)),
                       secondsAt, UnitPoint::center());
        });
    const QString dateText = dateLine(time);
    const PointF dateAt(w / 2, y + 0.62 * S);
    struct DateTag;
    drawStillLayer<DateTag, QString>(
        context, size, QRectF(dateAt.x() - 1.2 * m, dateAt.y() - 0.1 * m, 2.4 * m, 0.2 * m),
        dateText + QLatin1Char('|') + inkName, [&](GraphicsContext& still) {
            still.draw(Text(dateText)
                           .font(Font::system(0.028 * m, FontWeight::light, FontDesign::monospaced))
                           .tracking(0.012 * m)
                           .foregroundColor(ink.withOpacity(0.62)),
                       dateAt, UnitPoint::center());
        });
}

} // namespace horvex
