#include "Platform/Blur.h"

// The blur's inner loops are plain loops over bytes; full optimization lets
// the compiler turn them into vector code (the build's -O2 mostly does not).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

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
// are blurred alike, so the byte order does not matter.
struct Plane {
    int width = 0, height = 0;  // in pixels
    qsizetype stride = 0;       // bytes per row
    quint8* data = nullptr;
    quint8* row(int y) { return data + y * stride; }
    const quint8* row(int y) const { return data + y * stride; }
};

// A buffer kept per thread between blurs, so that repeated blurs do not pay
// for fresh pages each time; an unusually large one is not kept.
struct Scratch {
    std::unique_ptr<quint8[]> buffer;
    size_t capacity = 0;
    static Scratch& local()
    {
        thread_local Scratch scratch;
        return scratch;
    }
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

// Copies the pixels of `src` into `dst` turned about the diagonal, in tiles
// so that both sides are walked through memory in order.
void transpose(const Plane& src, Plane& dst)
{
    constexpr int tile = 32;
    for (int y0 = 0; y0 < src.height; y0 += tile)
        for (int x0 = 0; x0 < src.width; x0 += tile) {
            const int y1 = std::min(src.height, y0 + tile), x1 = std::min(src.width, x0 + tile);
            for (int y = y0; y < y1; ++y) {
                const auto* in = reinterpret_cast<const quint32*>(src.row(y));
                for (int x = x0; x < x1; ++x)
                    reinterpret_cast<quint32*>(dst.row(x))[y] = in[x];
            }
        }
}

// The same down each column, done a row at a time so memory is read in order.
// Boxes up to 253 wide keep their sums in 16 bits, so the division becomes a
// 16-bit high multiply that SSE2 does eight at a time.
template <class Sum>
void boxColumnsWith(const Plane& src, Plane& dst, int r, std::vector<Sum>& sums)
{
    const size_t n = size_t(src.width) * 4;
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

void blurPlane(Plane& plane, double sigma)
{
    const size_t bytes = size_t(plane.width) * size_t(plane.height) * 4;
    Scratch& scratchStore = Scratch::local();
    quint8* buffer = scratchStore.get(2 * bytes);
    if (!buffer)
        return;
    // Box passes commute, so the three across the rows are done together on a
    // transposed copy, where they too run down columns.
    Plane turned{plane.height, plane.width, qsizetype(plane.height) * 4, buffer};
    Plane spare{plane.height, plane.width, qsizetype(plane.height) * 4, buffer + bytes};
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
    Plane copy{plane.width, plane.height, qsizetype(plane.width) * 4, buffer};
    const Plane* down = passes(plane, copy);
    if (down != &plane)
        for (int y = 0; y < plane.height; ++y)
            std::memcpy(plane.row(y), down->row(y), size_t(plane.width) * 4);
    scratchStore.trim();
}

// Averages each f × f block into `small` (the image is padded with transparency).
void shrink(const QImage& image, int f, Plane& small)
{
    const int w = image.width(), h = image.height();
    std::vector<quint32> acc(size_t(small.width) * 4);
    const quint32 area = quint32(f * f);
    for (int sy = 0; sy < small.height; ++sy) {
        std::fill(acc.begin(), acc.end(), 0);
        for (int y = sy * f; y < std::min(h, (sy + 1) * f); ++y) {
            const quint8* in = image.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                quint32* a = acc.data() + size_t(x / f) * 4;
                for (int k = 0; k < 4; ++k)
                    a[k] += in[4 * x + k];
            }
        }
        quint8* out = small.row(sy);
        for (size_t i = 0; i < acc.size(); ++i)
            out[i] = quint8((acc[i] + area / 2) / area);
    }
}

// Bilinear enlargement by f back onto the image, block centres aligned.
void enlarge(const Plane& small, int f, QImage& image)
{
    const int w = image.width(), h = image.height();
    std::vector<int> x0(static_cast<size_t>(w)), x1(static_cast<size_t>(w));
    std::vector<quint32> fx(static_cast<size_t>(w));
    auto sample = [&](int i, int n, int& a, int& b, quint32& t) {
        const double pos = (i + 0.5) / f - 0.5;
        const double fl = std::floor(pos);
        a = std::clamp(int(fl), 0, n - 1);
        b = std::clamp(int(fl) + 1, 0, n - 1);
        t = quint32(std::lround((pos - fl) * 256));
    };
    for (int x = 0; x < w; ++x)
        sample(x, small.width, x0[size_t(x)], x1[size_t(x)], fx[size_t(x)]);
    for (int y = 0; y < h; ++y) {
        int y0, y1;
        quint32 fy;
        sample(y, small.height, y0, y1, fy);
        const quint8* r0 = small.row(y0);
        const quint8* r1 = small.row(y1);
        quint8* out = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const quint8* a = r0 + 4 * x0[size_t(x)];
            const quint8* b = r0 + 4 * x1[size_t(x)];
            const quint8* c = r1 + 4 * x0[size_t(x)];
            const quint8* d = r1 + 4 * x1[size_t(x)];
            const quint32 tx = fx[size_t(x)];
            for (int k = 0; k < 4; ++k) {
                const quint32 top = a[k] * (256 - tx) + b[k] * tx;
                const quint32 bottom = c[k] * (256 - tx) + d[k] * tx;
                out[4 * x + k] = quint8((top * (256 - fy) + bottom * fy + 32768) >> 16);
            }
        }
    }
}

} // namespace

int blurReach(double sigma)
{
    if (!std::isfinite(sigma) || sigma < 0.25)
        return 0;
    return int(std::ceil(3.0 * sigma));
}

void gaussianBlur(QImage& image, double sigma)
{
    if (image.isNull() || !std::isfinite(sigma) || sigma < 0.25)
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The running sums cost the same for any radius; only very wide blurs,
    // whose boxes would outgrow the 16-bit sums, run on a reduced copy (a
    // Gaussian that wide has no detail finer than the reduction).
    int f = 1;
    while (sigma / f > 100.0)
        f *= 2;
    if (f > 1) {
        const int sw = (image.width() + f - 1) / f, sh = (image.height() + f - 1) / f;
        std::vector<quint8> storage(size_t(sw) * size_t(sh) * 4);
        Plane small{sw, sh, qsizetype(sw) * 4, storage.data()};
        shrink(image, f, small);
        // The block average and the enlargement each blur a little already.
        const double rest = std::sqrt(std::max(0.25, sigma * sigma / (double(f) * f) - 0.25));
        blurPlane(small, rest);
        enlarge(small, f, image);
        return;
    }
    // Premultiplied 32-bit pixels: rows are exactly width × 4 bytes apart or more.
    Plane plane{image.width(), image.height(), image.bytesPerLine(), image.bits()};
    blurPlane(plane, sigma);
}

} // namespace horvex
