#include "Platform/Surface/Blur.h"
#include "Platform/Surface/GraphicsContextPrivate.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/ThreadKept.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

// Shadows and blurs of offscreen content.

namespace horvex {

namespace {

} // namespace

// Draws a blurred copy of the image's ink in the shadow colour behind it,
// offset by whole device pixels (the blur hides any finer offset). A shadow
// has one colour, so only the ink's coverage is blurred, and the colour is
// put in while the shadow is laid behind the ink. Only pixels inside `need`
// are finished (the rest of the image is left as it was).
void applyShadow(QImage& image, const Filter& f, double scale, double cap, const QRect& need)
{
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0)
        return;
    const QColor c = f.color.toQColor();
    const int cr = c.red(), cg = c.green(), cb = c.blue(), ca = c.alpha();
    auto offset = [&](double v) { return std::isfinite(v) ? int(std::lround(std::clamp(v * scale, -cap, cap))) : 0; };
    const int dx = offset(f.x), dy = offset(f.y);
    // The shadow colour, premultiplied and scaled by each possible ink coverage.
    std::array<quint32, 256> shade{};
    for (int a = 0; a < 256; ++a) {
        const int alpha = (a * ca + 127) / 255;
        shade[size_t(a)] = qRgba((cr * alpha + 127) / 255, (cg * alpha + 127) / 255, (cb * alpha + 127) / 255, alpha);
    }
    // The ink's coverage, moved by the offset.
    thread_local ThreadKept<std::vector<quint8>> coverageKept;
    std::vector<quint8>& coverage = *coverageKept;
    coverage.assign(size_t(w) * size_t(h), 0);
    for (int y = std::max(0, dy); y < std::min(h, h + dy); ++y) {
        const auto* src = reinterpret_cast<const quint32*>(image.constScanLine(y - dy));
        quint8* dst = coverage.data() + size_t(y) * size_t(w);
        for (int x = std::max(0, dx); x < std::min(w, w + dx); ++x)
            dst[x] = quint8(qAlpha(src[x - dx]));
    }
    const double sigma = std::max(0.0, f.radius) * scale;
    const quint8* plain = coverage.data();
    ReducedPlane reduced;
    if (blurReach(sigma) > 0) {
        reduced = reduceAndBlur(coverage.data(), w, w, h, 1, sigma);
        if (!reduced.data)
            return;
    }
    const bool sampled = reduced.data && reduced.factor > 1;
    const QRect done = need.intersected(image.rect());
    if (done.isEmpty())
        return;
    std::optional<ReducedPlane::Enlarger> enlarger;
    if (sampled)
        enlarger.emplace(reduced, w, done.left(), done.right() + 1);
    const int x0 = done.left(), span = done.width();
    for (int y = done.top(); y <= done.bottom(); ++y) {
        const quint8* a;
        if (sampled) {
            a = enlarger->row(y);
        } else if (reduced.data) {
            a = reduced.data + size_t(y) * size_t(reduced.stride) + x0;
        } else {
            a = plain + size_t(y) * size_t(w) + x0;
        }
        auto* px = reinterpret_cast<quint32*>(image.scanLine(y)) + x0;
        for (int x = 0; x < span; ++x) {
            // A shadow is mostly empty around its stroke: skip that eight at a time.
            for (quint64 v = 0; x + 8 <= span && (std::memcpy(&v, a + x, 8), v == 0);)
                x += 8;
            if (x == span)
                break;
            const quint32 under = shade[a[x]];
            if (!under)
                continue;
            const quint32 over = px[x];
            px[x] = over + byteMul(under, 255 - qAlpha(over));
        }
    }
}

// Turns an image's ink into its blurred shadow in one colour, in place.
void tintedShadow(QImage& image, const Color& color, double sigma)
{
    const int w = image.width(), h = image.height();
    QImage coverage(w, h, QImage::Format_Alpha8);
    if (coverage.isNull())
        return;
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const quint32*>(image.constScanLine(y));
        quint8* dst = coverage.scanLine(y);
        for (int x = 0; x < w; ++x)
            dst[x] = quint8(qAlpha(src[x]));
    }
    gaussianBlur(coverage, sigma);
    const QColor c = color.toQColor();
    const int cr = c.red(), cg = c.green(), cb = c.blue(), ca = c.alpha();
    std::array<quint32, 256> shade{};
    for (int a = 0; a < 256; ++a) {
        const int alpha = (a * ca + 127) / 255;
        shade[size_t(a)] = qRgba((cr * alpha + 127) / 255, (cg * alpha + 127) / 255, (cb * alpha + 127) / 255, alpha);
    }
    for (int y = 0; y < h; ++y) {
        const quint8* a = coverage.constScanLine(y);
        auto* dst = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            dst[x] = shade[a[x]];
    }
}

// How far a filter moves ink beyond what it is given, in device pixels.
// A blur wider than a sixth of the canvas already smears its ink over all of
// it; wider ones are drawn as that wide, which keeps their images bounded.
double blurSigma(const Filter& f, double scale, double cap)
{
    return std::isfinite(f.radius) ? std::clamp(f.radius * scale, 0.0, cap / 6) : 0.0;
}

double filterReach(const Filter& f, double scale, double cap)
{
    const double r = blurSigma(f, scale, cap);
    double reach = blurReach(r);
    if (f.kind == Filter::Kind::shadow) {
        const double dx = std::isfinite(f.x) ? std::abs(f.x * scale) : 0, dy = std::isfinite(f.y) ? std::abs(f.y * scale) : 0;
        reach += std::min(std::max(dx, dy), cap);
    }
    return reach;
}

double Filter::reach() const
{
    // The surface's blur spreads three radii; a shadow is moved by its offset as well.
    const double spread = std::isfinite(radius) && radius > 0 ? 3 * radius : 0;
    const double offset =
        kind == Kind::shadow && std::isfinite(x) && std::isfinite(y) ? std::max(std::abs(x), std::abs(y)) : 0;
    return spread + offset;
}

} // namespace horvex
