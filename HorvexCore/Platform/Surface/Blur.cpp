#include "Platform/Surface/Blur.h"

// The blur's inner loops are plain loops over bytes; full optimization lets
// the compiler turn them into vector code (the build's -O2 mostly does not).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include "Platform/ThreadKept.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace horvex {

namespace {

// Widths of three box filters whose succession approximates a Gaussian of
// the given sigma (each box is odd, so the result stays centred).
std::array<int, 3> boxWidths(double sigma)
{
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
    const int countLower = std::clamp(int(std::lround(m)), 0, 3);
    std::array<int, 3> widths{};
    for (int i = 0; i < 3; ++i)
        widths[i] = i < countLower ? lower : upper;
    return widths;
}

// Channels are handled as plain bytes: a premultiplied pixel's four channels
// are blurred alike, so the byte order does not matter. A plane has one byte
// per pixel (a lone alpha channel) or four.
struct Plane {
    int width = 0, height = 0;  // in pixels
    qsizetype stride = 0;       // bytes per row
    quint8* data = nullptr;
    int channels = 4;
    quint8* row(int y) { return data + y * stride; }
    const quint8* row(int y) const { return data + y * stride; }
};

// Buffers kept per thread between blurs, so that repeated blurs do not pay
// for fresh pages each time; unusually large ones are not kept.
struct Scratch {
    std::unique_ptr<quint8[]> buffer;
    size_t capacity = 0;
    quint8* get(size_t n)
    {
        if (n > capacity) {
            buffer.reset(new (std::nothrow) quint8[n]);
            capacity = buffer ? n : 0;
        }
        return buffer.get();
    }
    void trim()
    {
        if (capacity > (size_t(64) << 20)) {
            buffer.reset();
            capacity = 0;
        }
    }
};

Scratch& passScratch()
{
    thread_local ThreadKept<Scratch> scratchKept;
    Scratch& scratch = *scratchKept;
    return scratch;
}

Scratch& reducedScratch()
{
    thread_local ThreadKept<Scratch> scratchKept;
    Scratch& scratch = *scratchKept;
    return scratch;
}

// Copies the pixels of `src` into `dst` turned about the diagonal, in tiles
// so that both sides are walked through memory in order.
template <class Pixel>
void transposeAs(const Plane& src, Plane& dst)
{
    constexpr int tile = 32;
    for (int y0 = 0; y0 < src.height; y0 += tile)
        for (int x0 = 0; x0 < src.width; x0 += tile) {
            const int y1 = std::min(src.height, y0 + tile), x1 = std::min(src.width, x0 + tile);
            for (int y = y0; y < y1; ++y) {
                const auto* in = reinterpret_cast<const Pixel*>(src.row(y));
                for (int x = x0; x < x1; ++x)
                    reinterpret_cast<Pixel*>(dst.row(x))[y] = in[x];
            }
        }
}

#if defined(__SSE2__)
// Four-byte pixels four by four at a time, in registers.
void transposePixels(const Plane& src, Plane& dst)
{
    constexpr int tile = 32;
    for (int y0 = 0; y0 < src.height; y0 += tile)
        for (int x0 = 0; x0 < src.width; x0 += tile) {
            const int y1 = std::min(src.height, y0 + tile), x1 = std::min(src.width, x0 + tile);
            const int yq = y0 + (y1 - y0) / 4 * 4, xq = x0 + (x1 - x0) / 4 * 4;
            for (int y = y0; y < yq; y += 4)
                for (int x = x0; x < xq; x += 4) {
                    auto in = [&](int k) {
                        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.row(y + k) + size_t(x) * 4));
                    };
                    const __m128i r0 = in(0), r1 = in(1), r2 = in(2), r3 = in(3);
                    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
                    const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
                    auto out = [&](int k, __m128i v) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst.row(x + k) + size_t(y) * 4), v);
                    };
                    out(0, _mm_unpacklo_epi64(t0, t1));
                    out(1, _mm_unpackhi_epi64(t0, t1));
                    out(2, _mm_unpacklo_epi64(t2, t3));
                    out(3, _mm_unpackhi_epi64(t2, t3));
                }
            // The tile's ragged right and bottom edges, a pixel at a time.
            for (int y = y0; y < y1; ++y) {
                const auto* in = reinterpret_cast<const quint32*>(src.row(y));
                for (int x = (y < yq ? xq : x0); x < x1; ++x)
                    reinterpret_cast<quint32*>(dst.row(x))[y] = in[x];
            }
        }
}
#endif

void transpose(const Plane& src, Plane& dst)
{
    if (src.channels == 1)
        transposeAs<quint8>(src, dst);
    else
#if defined(__SSE2__)
        transposePixels(src, dst);
#else
        transposeAs<quint32>(src, dst);
#endif
}

// The same down each column, done a row at a time so memory is read in order.
// Boxes up to 253 wide keep their sums in 16 bits, so the division becomes a
// 16-bit high multiply that SSE2 does eight at a time.
template <class Sum>
void boxColumnsWith(const Plane& src, Plane& dst, int r, std::vector<Sum>& sums)
{
    const size_t n = size_t(src.width) * size_t(src.channels);
    const int h = src.height;
    const quint32 width = quint32(2 * r + 1);
    sums.assign(n, Sum(width / 2));  // the rounding offset, carried along
    Sum* s = sums.data();
    for (int y = 0; y < std::min(r, h); ++y) {
        const quint8* in = src.row(y);
        for (size_t i = 0; i < n; ++i)
            s[i] += in[i];
    }
    for (int y = 0; y < h; ++y) {
        // Rows beyond either edge are transparent: adding or removing nothing.
        const quint8* add = y + r < h ? src.row(y + r) : nullptr;
        const quint8* drop = y - r >= 0 ? src.row(y - r) : nullptr;
        quint8* out = dst.row(y);
        size_t i = 0;
        if constexpr (sizeof(Sum) == 2) {
            const quint16 reciprocal = quint16((65536u + width - 1) / width);
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            const __m128i recip = _mm_set1_epi16(short(reciprocal));
            for (; i + 16 <= n; i += 16) {
                __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
                if (add) {
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + i));
                    lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(a, zero));
                    hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(a, zero));
                }
                const __m128i v = _mm_packus_epi16(_mm_mulhi_epu16(lo, recip), _mm_mulhi_epu16(hi, recip));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
                if (drop) {
                    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(drop + i));
                    lo = _mm_sub_epi16(lo, _mm_unpacklo_epi8(d, zero));
                    hi = _mm_sub_epi16(hi, _mm_unpackhi_epi8(d, zero));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i), lo);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i + 8), hi);
            }
#endif
            for (; i < n; ++i) {
                if (add)
                    s[i] = Sum(s[i] + add[i]);
                out[i] = quint8(std::min<quint32>((quint32(s[i]) * reciprocal) >> 16, 255));
                if (drop)
                    s[i] = Sum(s[i] - drop[i]);
            }
        } else {
            const quint64 reciprocal = ((quint64(1) << 32) + width - 1) / width;
            for (; i < n; ++i) {
                if (add)
                    s[i] += add[i];
                out[i] = quint8(std::min<quint64>((quint64(s[i]) * reciprocal) >> 32, 255));
                if (drop)
                    s[i] -= drop[i];
            }
        }
    }
}

struct ColumnSums {
    std::vector<quint16> narrow;
    std::vector<quint32> wide;
};

void boxColumns(const Plane& src, Plane& dst, int r, ColumnSums& sums)
{
    if (r <= 126)  // 255 × 253 plus the rounding offset still fits in 16 bits
        boxColumnsWith(src, dst, r, sums.narrow);
    else
        boxColumnsWith(src, dst, r, sums.wide);
}

// One box pass's division, as the column passes above do it: the sum (with
// its rounding offset) times the same reciprocal.
template <bool Narrow>
struct BoxDivide {
    quint64 reciprocal;
    explicit BoxDivide(int r)
    {
        const quint64 width = quint64(2 * r + 1);
        reciprocal = Narrow ? (65536u + width - 1) / width : ((quint64(1) << 32) + width - 1) / width;
    }
    quint8 operator()(quint32 sum) const
    {
        if constexpr (Narrow)
            return quint8(std::min<quint32>((sum * quint32(reciprocal)) >> 16, 255));
        else
            return quint8(std::min<quint64>((quint64(sum) * reciprocal) >> 32, 255));
    }
};

// A row's columns [lo, hi), outside which it holds nothing.
struct Span {
    int lo = 0, hi = 0;
    bool empty() const { return hi <= lo; }
};

// One box across a row's padded span: `in` and `out` hold n values with at
// least r zeros before and after them.
template <bool Narrow>
void boxAcross(const quint8* in, quint8* out, int n, int r)
{
    const BoxDivide<Narrow> divide(r);
    quint32 sum = quint32(r);
    for (int i = -r; i < r; ++i)
        sum += in[i];
    for (int i = 0; i < n; ++i) {
        sum += in[i + r];
        out[i] = divide(sum);
        sum -= in[i - r];
    }
}

// One box down the columns, a row at a time: running sums per column, each
// row added and dropped over its own span, each row's result over the spans
// of the rows its box reaches (`grown`).
template <bool Narrow>
void boxDown(const quint8* from, quint8* to, int w, int h, int r, const std::vector<Span>& spans,
             const std::vector<Span>& grown, std::vector<quint32>& sums)
{
    const BoxDivide<Narrow> divide(r);
    sums.assign(size_t(w), quint32(r));
    quint32* s = sums.data();
    const auto add = [&](int y) {
        const quint8* in = from + size_t(y) * size_t(w);
        for (int x = spans[size_t(y)].lo; x < spans[size_t(y)].hi; ++x)
            s[x] += in[x];
    };
    for (int y = 0; y < std::min(r, h); ++y)
        add(y);
    for (int y = 0; y < h; ++y) {
        if (y + r < h)
            add(y + r);
        quint8* out = to + size_t(y) * size_t(w);
        for (int x = grown[size_t(y)].lo; x < grown[size_t(y)].hi; ++x)
            out[x] = divide(s[x]);
        if (y - r >= 0) {
            const quint8* in = from + size_t(y - r) * size_t(w);
            for (int x = spans[size_t(y - r)].lo; x < spans[size_t(y - r)].hi; ++x)
                s[x] -= in[x];
        }
    }
}

// A one-channel plane whose ink is thin (the shadow of a stroke) is blurred
// only over each row's inked columns and what the blur's reach adds to them:
// everything else holds nothing before and after. The passes are the dense
// ones, in the same order and with the same rounding, so the result is the
// same to the byte. False, with nothing done, when the ink covers too much of
// the plane for this to pay (the dense passes run in vector code).
bool blurSparse(Plane& plane, double sigma)
{
    const int w = plane.width, h = plane.height;
    std::vector<int> radii;
    int reach = 0;
    for (int box : boxWidths(sigma))
        if (const int r = (box - 1) / 2; r > 0) {
            radii.push_back(r);
            reach += r;
        }
    if (radii.empty())
        return true;
    thread_local ThreadKept<std::vector<Span>> spansKept, grownKept;
    std::vector<Span>& spans = *spansKept;
    std::vector<Span>& grown = *grownKept;
    spans.assign(size_t(h), Span());
    // Each row's inked columns; what the passes will touch is about those
    // spread by the reach, plus the rows the reach adds above and below.
    double touched = 2.0 * reach * w;
    for (int y = 0; y < h; ++y) {
        const quint8* row = plane.row(y);
        // Eight bytes at a time over the empty stretches.
        int lo = 0;
        for (quint64 v = 0; lo + 8 <= w && (std::memcpy(&v, row + lo, 8), v == 0);)
            lo += 8;
        while (lo < w && row[lo] == 0)
            ++lo;
        if (lo == w)
            continue;
        int hi = w;
        for (quint64 v = 0; hi - 8 >= lo && (std::memcpy(&v, row + hi - 8, 8), v == 0);)
            hi -= 8;
        while (row[hi - 1] == 0)
            --hi;
        spans[size_t(y)] = Span{lo, hi};
        touched += hi - lo + 2 * reach;
    }
    if (touched * 3 > double(w) * h)
        return false;

    const size_t bytes = size_t(w) * size_t(h);
    quint8* buffer = passScratch().get(2 * bytes);
    if (!buffer)
        return false;
    // Two planes to pass between; only the rows' spans are ever written or read.
    quint8* pages[2] = {buffer, buffer + bytes};

    // The passes across a row are done together on a copy of its span with
    // zeros for the reach on either side (beyond the reach, or beyond the
    // plane's side, there is nothing).
    thread_local ThreadKept<std::vector<quint8>> linesKept;
    std::vector<quint8>& lines = *linesKept;
    const int maxR = *std::max_element(radii.begin(), radii.end());
    lines.assign(2 * (size_t(w) + 2 * size_t(reach) + 2 * size_t(maxR)), 0);
    for (int y = 0; y < h; ++y) {
        Span& span = spans[size_t(y)];
        if (span.empty())
            continue;
        const int lo = std::max(0, span.lo - reach), hi = std::min(w, span.hi + reach), n = hi - lo;
        const size_t stride = size_t(n) + 2 * size_t(maxR);
        quint8* a = lines.data() + maxR;
        quint8* b = a + stride;
        std::fill_n(a - maxR, 2 * stride, quint8(0));
        std::memcpy(a + (span.lo - lo), plane.row(y) + span.lo, size_t(span.hi - span.lo));
        for (int r : radii) {
            if (r <= 126)
                boxAcross<true>(a, b, n, r);
            else
                boxAcross<false>(a, b, n, r);
            std::swap(a, b);
        }
        std::memcpy(pages[0] + size_t(y) * size_t(w) + lo, a, size_t(n));
        span = Span{lo, hi};
    }

    thread_local ThreadKept<std::vector<quint32>> sumsKept;
    std::vector<quint32>& sums = *sumsKept;
    int page = 0;
    for (int r : radii) {
        grown.assign(size_t(h), Span());
        for (int y = 0; y < h; ++y) {
            Span hull{w, 0};
            for (int k = std::max(0, y - r); k <= std::min(h - 1, y + r); ++k)
                if (const Span& s = spans[size_t(k)]; !s.empty())
                    hull = Span{std::min(hull.lo, s.lo), std::max(hull.hi, s.hi)};
            grown[size_t(y)] = hull;
        }
        if (r <= 126)
            boxDown<true>(pages[page], pages[page ^ 1], w, h, r, spans, grown, sums);
        else
            boxDown<false>(pages[page], pages[page ^ 1], w, h, r, spans, grown, sums);
        std::swap(spans, grown);
        page ^= 1;
    }

    // Spans only grow from pass to pass, so the plane outside the final
    // spans held nothing and still does.
    for (int y = 0; y < h; ++y)
        if (const Span& s = spans[size_t(y)]; !s.empty())
            std::memcpy(plane.row(y) + s.lo, pages[page] + size_t(y) * size_t(w) + s.lo, size_t(s.hi - s.lo));
    passScratch().trim();
    return true;
}

void blurPlane(Plane& plane, double sigma)
{
    if (plane.channels == 1 && blurSparse(plane, sigma))
        return;
    const int c = plane.channels;
    const size_t bytes = size_t(plane.width) * size_t(plane.height) * size_t(c);
    Scratch& scratchStore = passScratch();
    quint8* buffer = scratchStore.get(2 * bytes);
    if (!buffer)
        return;
    // Box passes commute, so the three across the rows are done together on a
    // transposed copy, where they too run down columns.
    Plane turned{plane.height, plane.width, qsizetype(plane.height) * c, buffer, c};
    Plane spare{plane.height, plane.width, qsizetype(plane.height) * c, buffer + bytes, c};
    ColumnSums sums;
    auto passes = [&](Plane& a, Plane& b) {
        Plane* from = &a;
        Plane* to = &b;
        for (int box : boxWidths(sigma)) {
            const int r = (box - 1) / 2;
            if (r <= 0)
                continue;
            boxColumns(*from, *to, r, sums);
            std::swap(from, to);
        }
        return from;  // where the result ended up
    };
    transpose(plane, turned);
    const Plane* across = passes(turned, spare);
    transpose(*across, plane);
    // Down the columns, ping-ponging through the scratch buffer.
    Plane copy{plane.width, plane.height, qsizetype(plane.width) * c, buffer, c};
    const Plane* down = passes(plane, copy);
    if (down != &plane)
        for (int y = 0; y < plane.height; ++y)
            std::memcpy(plane.row(y), down->row(y), size_t(plane.width) * size_t(c));
    scratchStore.trim();
}

// Averages each f × f block of `image` into `small` (the image is padded with
// transparency). Columns are summed a row at a time, then blocks across.
void shrink(const Plane& image, int f, Plane& small)
{
    const int c = image.channels;
    const int w = image.width, h = image.height;
    const size_t n = size_t(w) * size_t(c);
    thread_local ThreadKept<std::vector<quint32>> columnKept;
    std::vector<quint32>& column = *columnKept;
    column.resize(n);
    const quint32 area = quint32(f * f);
    for (int sy = 0; sy < small.height; ++sy) {
        std::fill(column.begin(), column.end(), 0);
        for (int y = sy * f; y < std::min(h, (sy + 1) * f); ++y) {
            const quint8* in = image.row(y);
            for (size_t i = 0; i < n; ++i)
                column[i] += in[i];
        }
        quint8* out = small.row(sy);
        for (int sx = 0; sx < small.width; ++sx) {
            const int x0 = sx * f, x1 = std::min(w, x0 + f);
            for (int k = 0; k < c; ++k) {
                quint32 sum = 0;
                for (int x = x0; x < x1; ++x)
                    sum += column[size_t(x) * size_t(c) + size_t(k)];
                out[size_t(sx) * size_t(c) + size_t(k)] = quint8((sum + area / 2) / area);
            }
        }
    }
}

} // namespace

namespace {

// Where full-resolution coordinate i falls among the reduced samples, whose
// centres sit at the centres of the f × f blocks they stand for: between
// samples lo and lo + 1 (clamped at the edges), t/256 of the way.
struct Tap {
    int lo, hi;
    quint32 t;
};

Tap tapFor(int i, int f, int n)
{
    // (i + 0.5) / f - 0.5 in 1/256 steps; exact for f ≤ 128.
    const int pos = ((2 * i + 1) * 128) / f - 128;
    const int fl = pos >= 0 ? pos / 256 : -((-pos + 255) / 256);
    return {std::clamp(fl, 0, n - 1), std::clamp(fl + 1, 0, n - 1), quint32(pos - fl * 256)};
}

// Widens one reduced row to full width by linear interpolation.
template <int C>
void widenRow(const quint8* in, const std::vector<Tap>& taps, quint8* out)
{
    for (size_t x = 0; x < taps.size(); ++x) {
        const Tap& tap = taps[x];
        const quint8* a = in + tap.lo * C;
        const quint8* b = in + tap.hi * C;
        for (int k = 0; k < C; ++k)
            out[x * C + k] = quint8((a[k] * (256 - tap.t) + b[k] * tap.t + 128) >> 8);
    }
}

} // namespace

ReducedPlane::Enlarger::Enlarger(const ReducedPlane& plane, int fullWidth, int x0, int x1)
    : plane_(plane), width_(std::max(0, std::min(x1, fullWidth) - std::max(0, x0)))
{
    x0 = std::max(0, x0);
    const size_t rowBytes = size_t(width_) * size_t(plane.channels);
    // Every reduced row widened once; each full row is then a blend of two.
    thread_local ThreadKept<std::vector<quint8>> storeKept;
    std::vector<quint8>& store = *storeKept;
    store.resize(rowBytes * size_t(plane.height) + rowBytes);
    wide_ = store.data();
    line_ = wide_ + rowBytes * size_t(plane.height);
    // The taps are the same for every row.
    thread_local ThreadKept<std::vector<Tap>> tapsKept;
    std::vector<Tap>& taps = *tapsKept;
    taps.resize(size_t(width_));
    for (int x = 0; x < width_; ++x)
        taps[size_t(x)] = tapFor(x0 + x, plane.factor, plane.width);
    for (int y = 0; y < plane.height; ++y) {
        const quint8* in = plane.data + size_t(y) * size_t(plane.stride);
        quint8* out = wide_ + size_t(y) * rowBytes;
        if (plane.channels == 1)
            widenRow<1>(in, taps, out);
        else
            widenRow<4>(in, taps, out);
    }
}

const quint8* ReducedPlane::Enlarger::row(int y)
{
    const size_t rowBytes = size_t(width_) * size_t(plane_.channels);
    const Tap tap = tapFor(y, plane_.factor, plane_.height);
    const quint8* a = wide_ + size_t(tap.lo) * rowBytes;
    const quint8* b = wide_ + size_t(tap.hi) * rowBytes;
    if (tap.t == 0 || tap.lo == tap.hi)
        return a;
    const quint16 wb = quint16(tap.t), wa = quint16(256 - tap.t);
    for (size_t i = 0; i < rowBytes; ++i)
        line_[i] = quint8((quint16(a[i] * wa) + quint16(b[i] * wb) + 128) >> 8);
    return line_;
}

int reductionFor(double sigma)
{
    // Halving while the remaining blur stays at least four pixels wide: the
    // shape of a Gaussian that wide survives the block average and the
    // bilinear enlargement to within a level or two.
    int f = 1;
    while (f < 256 && sigma / (2 * f) >= 4.0)
        f *= 2;
    return f;
}

ReducedPlane reduceAndBlur(const uchar* bits, qsizetype stride, int width, int height, int channels, double sigma)
{
    ReducedPlane result;
    if (!bits || width <= 0 || height <= 0 || !std::isfinite(sigma))
        return result;
    const int f = reductionFor(sigma);
    const int sw = (width + f - 1) / f, sh = (height + f - 1) / f;
    quint8* storage = reducedScratch().get(size_t(sw) * size_t(sh) * size_t(channels));
    if (!storage)
        return result;
    Plane small{sw, sh, qsizetype(sw) * channels, storage, channels};
    if (f > 1) {
        const Plane full{width, height, stride, const_cast<quint8*>(bits), channels};
        shrink(full, f, small);
    } else {
        for (int y = 0; y < height; ++y)
            std::memcpy(small.row(y), bits + y * stride, size_t(width) * size_t(channels));
    }
    // The block average and the bilinear enlargement each blur a little
    // already (together about a quarter of a reduced pixel's variance).
    const double rest = f > 1 ? std::sqrt(std::max(0.0, sigma * sigma / (double(f) * f) - 0.25)) : sigma;
    if (rest >= 0.25)
        blurPlane(small, rest);
    result.width = sw;
    result.height = sh;
    result.stride = small.stride;
    result.channels = channels;
    result.factor = f;
    result.data = storage;
    return result;
}

int blurReach(double sigma)
{
    if (!std::isfinite(sigma) || sigma < 0.25)
        return 0;
    return int(std::ceil(3.0 * sigma));
}

void gaussianBlur(QImage& image, double sigma, const QRect& need)
{
    if (image.isNull() || !std::isfinite(sigma) || sigma < 0.25)
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_Alpha8)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int channels = image.format() == QImage::Format_Alpha8 ? 1 : 4;
    Plane plane{image.width(), image.height(), image.bytesPerLine(), image.bits(), channels};
    if (reductionFor(sigma) == 1) {
        blurPlane(plane, sigma);
        return;
    }
    // Wide blurs run on a reduced copy: a Gaussian that wide has no detail
    // finer than the reduction.
    const ReducedPlane small = reduceAndBlur(image.constBits(), image.bytesPerLine(), image.width(), image.height(),
                                             channels, sigma);
    const QRect done = need.isNull() ? image.rect() : need.intersected(image.rect());
    if (!small.data || done.isEmpty())
        return;
    ReducedPlane::Enlarger enlarger(small, plane.width, done.left(), done.right() + 1);
    for (int y = done.top(); y <= done.bottom(); ++y)
        std::memcpy(plane.row(y) + size_t(done.left()) * size_t(channels), enlarger.row(y),
                    size_t(done.width()) * size_t(channels));
}

} // namespace horvex
