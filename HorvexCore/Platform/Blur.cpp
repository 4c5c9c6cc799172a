#include "Platform/Blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
    const int countLower = int(std::lround(m));
    std::array<int, 3> widths{};
    for (int i = 0; i < 3; ++i)
        widths[i] = std::max(1, i < countLower ? lower : upper);
    return widths;
}

// One box pass of half-width r along `count` pixels spaced by `stride`,
// reading `src` and writing `dst`; pixels outside are transparent.
void boxLine(const quint32* src, quint32* dst, int count, int stride, int r, std::vector<quint32>& scratch)
{
    if (r <= 0) {
        for (int i = 0; i < count; ++i)
            dst[i * stride] = src[i * stride];
        return;
    }
    scratch.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[size_t(i)] = src[i * stride];
    const quint32 width = quint32(2 * r + 1);
    // Rounded division by the box width via a fixed-point reciprocal.
    const quint64 reciprocal = (quint64(1) << 32) / width;
    quint32 sum[4] = {0, 0, 0, 0};
    auto add = [&](quint32 px, int sign) {
        for (int c = 0; c < 4; ++c) {
            const quint32 v = (px >> (8 * c)) & 0xff;
            sum[c] = sign > 0 ? sum[c] + v : sum[c] - v;
        }
    };
    for (int i = 0; i < std::min(r, count); ++i)
        add(scratch[size_t(i)], 1);
    for (int i = 0; i < count; ++i) {
        const int in = i + r;
        if (in < count)
            add(scratch[size_t(in)], 1);
        quint32 out = 0;
        for (int c = 0; c < 4; ++c) {
            const quint32 v = quint32(((quint64(sum[c]) * 2 + width) * reciprocal) >> 33);
            out |= std::min<quint32>(v, 255) << (8 * c);
        }
        dst[i * stride] = out;
        const int gone = i - r;
        if (gone >= 0)
            add(scratch[size_t(gone)], -1);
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
    const int w = image.width(), h = image.height();
    const int stride = int(image.bytesPerLine() / 4);
    auto* bits = reinterpret_cast<quint32*>(image.bits());
    std::vector<quint32> scratch;
    for (int box : boxWidths(sigma)) {
        const int r = (box - 1) / 2;
        for (int y = 0; y < h; ++y)
            boxLine(bits + y * stride, bits + y * stride, w, 1, r, scratch);
        for (int x = 0; x < w; ++x)
            boxLine(bits + x, bits + x, h, stride, r, scratch);
    }
}

} // namespace horvex
