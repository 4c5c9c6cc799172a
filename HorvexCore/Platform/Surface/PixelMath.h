#pragma once

// Arithmetic on packed premultiplied ARGB32 pixels, rounded exactly as the surface's own
// blending rounds, for drawing code that writes pixels itself and must match it.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace horvex {

// x × a / 255 on each of a packed pixel's four bytes, rounded.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

#if defined(__SSE2__)
// byteMul() on eight 16-bit lanes at once (channels and factors 0...255 each),
// rounded alike: for pixels unpacked to 16 bits a channel.
inline __m128i byteMulLanes(__m128i x, __m128i a)
{
    const __m128i t = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}
#endif

#if defined(__x86_64__)
// byteMulLanes() on sixteen lanes, for code chosen at run time where the processor has AVX2.
__attribute__((target("avx2"))) inline __m256i byteMulLanes(__m256i x, __m256i a)
{
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)),
                             8);
}
#endif

// The smallest rectangle holding every pixel of a premultiplied ARGB32 image whose alpha is
// above `faint`: where the ink of something drawn on a transparent image lies. Empty when
// nothing was drawn.
inline QRect alphaInkBounds(const QImage& image, int faint = 0)
{
    int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (int(qAlpha(row[x])) > faint) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    }
    return maxX < 0 ? QRect() : QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

// The smallest rectangle holding every pixel of `area` in a 32-bit image that is not zero in all
// four bytes (transparent black, which leaves a canvas as it is when composed source-over or
// added): found from the edges inwards, so it costs the clear margin round the ink, not the ink.
// Empty when the area holds none.
inline QRect nonZeroBounds(const QImage& image, QRect area)
{
    area = area.intersected(image.rect());
    if (area.isEmpty() || image.depth() != 32)
        return {};
    const auto row = [&](int y) { return reinterpret_cast<const quint32*>(image.constScanLine(y)); };
    // A whole row is read without stopping at its first pixel set, which the compiler does a few
    // pixels to an instruction.
    const auto rowClear = [&](int y) {
        const quint32* pixels = row(y);
        quint32 set = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            set |= pixels[x];
        return set == 0;
    };
    int top = area.top();
    while (top <= area.bottom() && rowClear(top))
        ++top;
    if (top > area.bottom())
        return {};
    int bottom = area.bottom();
    while (rowClear(bottom))
        --bottom;
    // Row by row, as the pixels lie, each read only as far as the columns found so far.
    int left = area.right() + 1, right = area.left() - 1;
    for (int y = top; y <= bottom; ++y) {
        const quint32* pixels = row(y);
        for (int x = area.left(); x < left; ++x)
            if (pixels[x] != 0) {
                left = x;
                break;
            }
        for (int x = area.right(); x > right; --x)
            if (pixels[x] != 0) {
                right = x;
                break;
            }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The union of many regions, merged in pairs: a merge costs about the rectangles of both, so
// this takes n log n steps where adding them one at a time takes n². Taken top to bottom, and
// left to right where they begin on one row, parts that lie apart (a face's dots, a row of them
// at a time) each follow the ones before: a region adds such a part after its last rectangle,
// where merging it would walk the rectangles of both.
inline QRegion unitedAll(std::vector<QRegion> parts)
{
    if (parts.empty())
        return QRegion();
    std::vector<std::pair<QPoint, size_t>> order;
    order.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        order.emplace_back(parts[i].boundingRect().topLeft(), i);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    std::vector<QRegion> sorted;
    sorted.reserve(parts.size());
    for (const auto& [corner, i] : order)
        sorted.push_back(std::move(parts[i]));
    parts = std::move(sorted);
    for (size_t step = 1; step < parts.size(); step *= 2)
        for (size_t i = 0; i + step < parts.size(); i += 2 * step)
            parts[i] += parts[i + step];
    return parts.front();
}

// The same of rectangles.
inline QRegion unitedAll(const std::vector<QRect>& rects)
{
    return unitedAll(std::vector<QRegion>(rects.begin(), rects.end()));
}

// Fills `area` of a 32-bit image with a colour, each pixel as QImage::fill() fills a whole image,
// leaving the rest as it is.
inline void fillArea(QImage& image, const QRect& area, const QColor& color)
{
    const QRect r = area.intersected(image.rect());
    if (r.isEmpty() || image.depth() != 32)
        return;
    if (r == image.rect()) {
        image.fill(color);
        return;
    }
    QImage part(image.bits() + qsizetype(r.top()) * image.bytesPerLine() + qsizetype(r.left()) * 4, r.width(), r.height(),
                image.bytesPerLine(), image.format());
    part.fill(color);
}

// The same over each rectangle of a region.
inline void fillArea(QImage& image, const QRegion& area, const QColor& color)
{
    for (const QRect& r : area)
        fillArea(image, r, color);
}

// The pixels of `image`, premultiplied and opaque throughout, read in place as 32-bit RGB (the
// format of a window's backing store on a 24-bit X visual): Qt copies such a picture onto such a
// surface row by row, where it would otherwise blend it in slices handed to every thread of its
// pool, waking each of them for every picture painted. Valid while `image` lives unchanged; any
// other image is given back as it is.
inline QImage asOpaqueRgb32(const QImage& image)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return image;
    QImage view(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32);
    view.setDevicePixelRatio(image.devicePixelRatio());
    return view;
}

// The smallest rectangle holding every pixel of `area` where two 32-bit images differ: what has to
// be shown again when one replaces the other, for a caller that knows they can differ only there.
// Empty when they are alike there; the whole of `after` when their sizes or formats differ.
inline QRect changedBounds(const QImage& before, const QImage& after, QRect area)
{
    if (before.size() != after.size() || before.format() != after.format() || after.depth() != 32)
        return after.rect();
    area = area.intersected(after.rect());
    if (area.isEmpty())
        return {};
    const int x0 = area.left(), width = area.width();
    const size_t rowBytes = size_t(width) * 4;
    const auto row = [x0](const QImage& image, int y) { return reinterpret_cast<const quint32*>(image.constScanLine(y)) + x0; };
    int top = area.top();
    while (top <= area.bottom() && std::memcmp(row(before, top), row(after, top), rowBytes) == 0)
        ++top;
    if (top > area.bottom())
        return {};
    int bottom = area.bottom();
    while (std::memcmp(row(before, bottom), row(after, bottom), rowBytes) == 0)
        --bottom;
    // In the area's own columns from here on.
    int left = width, right = -1;
    for (int y = top; y <= bottom; ++y) {
        // A row can only widen the rectangle left of it or right of it: those two stretches are
        // compared at memcmp's pace, and searched pixel by pixel only where they differ.
        const quint32* a = row(before, y);
        const quint32* b = row(after, y);
        if (left > 0 && std::memcmp(a, b, size_t(left) * 4) != 0)
            for (int x = 0; x < left; ++x)
                if (a[x] != b[x]) {
                    left = x;
                    break;
                }
        const int past = std::max(right + 1, left);
        if (past < width && std::memcmp(a + past, b + past, size_t(width - past) * 4) != 0)
            for (int x = width - 1; x > right; --x)
                if (a[x] != b[x]) {
                    right = x;
                    break;
                }
    }
    return QRect(QPoint(x0 + left, top), QPoint(x0 + right, bottom));
}

// The first x from `x` to `last` where the two rows of pixels are alike (`same`) or differ (not
// `same`); last + 1 where there is none. Sixteen pixels at a time where the processor compares
// them so, their four comparisons packed to a bit a pixel, then four at a time: a changed shape's
// runs, and what is alike between and beside them, are tens to hundreds of pixels long.
inline int nextWhere(bool same, const quint32* a, const quint32* b, int x, int last)
{
#if defined(__SSE2__)
    const auto equal = [&](int at) {
        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
    };
    for (; x + 15 <= last; x += 16) {
        // Each pixel's all-ones or zero, saturated down to a byte.
        const __m128i low = _mm_packs_epi32(equal(x), equal(x + 4));
        const __m128i high = _mm_packs_epi32(equal(x + 8), equal(x + 12));
        const int alike = _mm_movemask_epi8(_mm_packs_epi16(low, high));
        const int wanted = same ? alike : ~alike & 0xffff;
        if (wanted != 0)
            return x + __builtin_ctz(unsigned(wanted));
    }
    for (; x + 3 <= last; x += 4) {
        // One bit for each byte alike; four for each pixel.
        const int alike = _mm_movemask_epi8(equal(x));
        const int wanted = same ? alike : ~alike & 0xffff;
        if (wanted != 0)
            return x + __builtin_ctz(unsigned(wanted)) / 4;
    }
#endif
    while (x <= last && (a[x] == b[x]) != same)
        ++x;
    return x;
}

// What one rectangle more costs whoever sends the pixels, counted in pixels: a request of its own
// to the X server, which it handles and reads from memory apart. A few hundred pixels sent again
// as they were cost less than that.
inline constexpr int rectangleGracePixels = 256;

// The pixels of `area` where two 32-bit images differ, as few rectangles as hold them, each with at
// most one pixel in `slackPart` more than differ in it or `gracePixels` more: what a picture that
// changes a few shapes has to send again is those shapes, not the rectangles round them, in a few
// requests rather than one for each stroke of a glyph. Each row's runs of differing pixels join
// the rectangle grown down to the row above where they overlap it, while that rectangle stays
// within the slack or the grace (a disc takes a few rectangles, not one a row nor the square round
// it); rows and columns the rectangles leave out are alike. In all, the rectangles hold at most
// the differing pixels and a `slackPart`th of them, and `gracePixels` for each rectangle. The whole
// of `after` when sizes or formats differ.
inline std::vector<QRect> changedRects(const QImage& before, const QImage& after, QRect area, int slackPart = 16,
                                      int gracePixels = rectangleGracePixels)
{
    if (before.size() != after.size() || before.format() != after.format() || after.depth() != 32)
        return {after.rect()};
    area = area.intersected(after.rect());
    struct Growing {
        QRect rect;
        qint64 differing = 0;
    };
    std::vector<QRect> done;
    std::vector<Growing> open;
    std::vector<Growing> grown;
    const auto close = [&](Growing& g) { done.push_back(g.rect); };
    // Both rectangles hold pixels: QRect's own union first asks whether either is empty, in a call.
    const auto unite = [](const QRect& r, const QRect& s) {
        return QRect(QPoint(std::min(r.left(), s.left()), std::min(r.top(), s.top())),
                     QPoint(std::max(r.right(), s.right()), std::max(r.bottom(), s.bottom())));
    };
    const uchar* const beforeBits = before.constBits();
    const uchar* const afterBits = after.constBits();
    const qsizetype beforeLine = before.bytesPerLine(), afterLine = after.bytesPerLine();
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        grown.clear();
        if (y <= area.bottom()) {
            const auto* a = reinterpret_cast<const quint32*>(beforeBits + y * beforeLine);
            const auto* b = reinterpret_cast<const quint32*>(afterBits + y * afterLine);
            const bool alike = std::memcmp(a + area.left(), b + area.left(), size_t(area.width()) * 4) == 0;
            for (int x = area.left(); !alike && x <= area.right();) {
                x = nextWhere(false, a, b, x, area.right());
                if (x > area.right())
                    break;
                const int end = nextWhere(true, a, b, x, area.right()) - 1;
                const QRect run(x, y, end - x + 1, 1);
                x = end + 1;
                // Joins a rectangle of the row above that it overlaps, or one this row already grew.
                bool joined = false;
                for (auto* list : {&grown, &open}) {
                    for (auto it = list->begin(); it != list->end() && !joined; ++it) {
                        if (it->rect.right() + 1 < run.left() || run.right() + 1 < it->rect.left())
                            continue;
                        const QRect together = unite(it->rect, run);
                        const qint64 differing = it->differing + run.width();
                        const qint64 held = qint64(together.width()) * together.height();
                        if (held * slackPart > differing * (slackPart + 1) && held - differing > gracePixels)
                            continue;
                        Growing g{together, differing};
                        if (list == &open)
                            open.erase(it);
                        else
                            grown.erase(it);
                        grown.push_back(g);
                        joined = true;
                        break;
                    }
                    if (joined)
                        break;
                }
                if (!joined)
                    grown.push_back({run, run.width()});
            }
        }
        // What the row did not grow is finished.
        for (Growing& g : open)
            close(g);
        open.swap(grown);
    }
    return done;
}

// The same over a region: the smallest rectangle holding every differing pixel of its rectangles.
inline QRect changedBounds(const QImage& before, const QImage& after, const QRegion& area)
{
    if (before.size() != after.size() || before.format() != after.format() || after.depth() != 32)
        return after.rect();
    QRect changed;
    for (const QRect& r : area)
        changed |= changedBounds(before, after, r);
    return changed;
}

// The same over the whole of the two images.
inline QRect changedBounds(const QImage& before, const QImage& after)
{
    return changedBounds(before, after, after.rect());
}

} // namespace horvex
