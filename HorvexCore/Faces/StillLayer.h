#pragma once

// A face's drawing that depends only on the canvas and a few slow inputs
// (palette, hour, minute), kept as a picture (or a few) per drawing thread and
// per layer so that a frame only composes it and draws what moves.

#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/ThreadKept.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QSizeF>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace horvex {

// The whole device pixels that hold `area` (in points) at a resolution, when a
// picture of them can be kept: none when the resolution is not positive, the
// area is empty, or it is larger than a kept picture may be (16384 pixels a
// side, 64 M pixels in all).
inline std::optional<QRect> keptPixels(QRectF area, double scale)
{
    const double x0 = std::floor(area.left() * scale);
    const double y0 = std::floor(area.top() * scale);
    const double x1 = std::ceil(area.right() * scale);
    const double y1 = std::ceil(area.bottom() * scale);
    if (!(scale > 0) || !(x1 - x0 > 0 && x1 - x0 <= 16384) || !(y1 - y0 > 0 && y1 - y0 <= 16384)
        || (x1 - x0) * (y1 - y0) > 64.0 * 1024 * 1024 || !(std::abs(x0) <= 1e9 && std::abs(y0) <= 1e9))
        return std::nullopt;
    return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

// Draws a kept picture afresh into `pixels`, whose top left pixel stands for the canvas's device
// pixel `topLeft`, and returns it with the ink its drawing reached, so that only that is composed
// each frame, not the clear gaps between. What its drawings reached is their bounds, a text's a
// whole font size round its line for glyphs that overhang it: the clear rows and columns round
// the pixels the drawing really set are left out too, found once here rather than composed (and,
// in a frame that holds its pictures, shared with a neighbour's) every frame. The buffer is
// reused while its size holds: a fresh one each minute costs more in page faults than the
// drawing itself. Null when no buffer can be made.
inline Image drawKeptPicture(QImage& pixels, QSize size, QPointF topLeft, double scale,
                             const std::function<void(GraphicsContext&)>& draw)
{
    if (pixels.size() != size)
        pixels = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        return Image();
    pixels.fill(Qt::transparent);
    QRegion ink;
    {
        GraphicsContext layer(pixels, scale);
        layer.translateBy(-topLeft.x() / scale, -topLeft.y() / scale);
        draw(layer);
        ink = layer.drawnArea();
    }
    return Image(pixels, ink.intersected(nonZeroBounds(pixels, ink.boundingRect())));
}

// `Tag` names the layer; `Key` holds everything besides the canvas size and
// resolution that the drawing depends on, compared with ==. A layer keeps one
// picture, or up to `Pictures` for drawings that come back (a dot lit or not,
// a digit): each is found by its area and key, and the one drawn least lately
// makes way for a new one.
// The picture covers `area` of the canvas (in points, widened to whole
// pixels); the drawing is made in canvas coordinates and must stay inside it.
// layStillLayer also returns the kept picture, whose top left pixel is the
// canvas's device pixel (floor(area.left * scale), floor(area.top * scale)),
// so a caller can cut pieces of it to lay again; its cacheKey() changes
// whenever it is drawn afresh. Null when the drawing was made straight onto
// the canvas.
template <typename Tag, typename Key, int Pictures = 1>
const QImage* layStillLayer(GraphicsContext& context, QSizeF size, QRectF area, const Key& key,
                            const std::function<void(GraphicsContext&)>& draw)
{
    static_assert(Pictures >= 1);
    struct Entry {
        QSizeF size;
        QRectF area;
        double scale = 0;
        Key key{};
        QImage pixels;
        Image image;
        quint64 lastUse = 0;
    };
    struct Held {
        std::array<Entry, size_t(Pictures)> entries;
        quint64 uses = 0;
    };
    thread_local ThreadKept<Held> keptHere;
    std::array<Entry, size_t(Pictures)>& cache = keptHere->entries;
    quint64& uses = keptHere->uses;
    const double scale = context.pointScale();
    area = area.intersected(QRectF(0, 0, size.width(), size.height()));
    // Nothing to keep, or too large to keep: drawn straight away.
    const std::optional<QRect> pixels = keptPixels(area, scale);
    if (!pixels) {
        draw(context);
        return nullptr;
    }
    const double x0 = pixels->x(), y0 = pixels->y();
    const int pw = pixels->width();
    const int ph = pixels->height();
    // The same drawing gives the same area to the bit: compared exactly, a picture is found with
    // a few comparisons of numbers before its key is looked at.
    const auto same = [](const QRectF& a, const QRectF& b) {
        return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
    };
    const auto found = std::find_if(cache.begin(), cache.end(), [&](const Entry& e) {
        return same(e.area, area) && e.scale == scale && e.size.width() == size.width()
            && e.size.height() == size.height() && !e.image.isNull() && e.key == key;
    });
    Entry& entry = found != cache.end()
        ? *found
        : *std::min_element(cache.begin(), cache.end(),
                            [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    entry.lastUse = ++uses;
    if (found == cache.end()) {
        entry.image = Image(); // let go of the buffer first, so drawing into it copies nothing
        entry.image = drawKeptPicture(entry.pixels, QSize(pw, ph), QPointF(x0, y0), scale, draw);
        entry.size = size;
        entry.area = area;
        entry.scale = scale;
        entry.key = key;
    }
    context.draw(entry.image, QRectF(x0 / scale, y0 / scale, pw / scale, ph / scale));
    return &entry.pixels;
}

template <typename Tag, typename Key, int Pictures = 1>
void drawStillLayer(GraphicsContext& context, QSizeF size, QRectF area, const Key& key,
                    const std::function<void(GraphicsContext&)>& draw)
{
    layStillLayer<Tag, Key, Pictures>(context, size, area, key, draw);
}

// The same over the whole canvas (the picture's top left is the canvas's).
template <typename Tag, typename Key>
const QImage* layStillLayer(GraphicsContext& context, QSizeF size, const Key& key,
                            const std::function<void(GraphicsContext&)>& draw)
{
    return layStillLayer<Tag, Key>(context, size, QRectF(0, 0, size.width(), size.height()), key, draw);
}

template <typename Tag, typename Key>
void drawStillLayer(GraphicsContext& context, QSizeF size, const Key& key,
                    const std::function<void(GraphicsContext&)>& draw)
{
    layStillLayer<Tag, Key>(context, size, key, draw);
}

// A picture that moves with a point, such as a glow that follows a drifting disc:
// drawn once about an origin (for the canvas size, the resolution and `key`) and
// laid each frame with its origin on the device pixel nearest `at`, so that
// composing it is a copy rather than a resampling. `extent` is the picture's
// rectangle about the origin; the drawing is made with the origin at (0, 0) and
// must stay inside it. A picture so moved stands at most half a pixel from where
// it would be drawn, which suits smooth shading; on a canvas that is not on the
// pixel grid, or too large to keep, it is drawn straight at `at`.
template <typename Tag, typename Key>
void drawStillSprite(GraphicsContext& context, QSizeF size, QRectF extent, QPointF at, const Key& key,
                     const std::function<void(GraphicsContext&)>& draw)
{
    struct Entry {
        QSizeF size;
        QRectF extent;
        double scale = 0;
        Key key{};
        QImage pixels;
        Image image;
        double x0 = 0, y0 = 0;
    };
    thread_local ThreadKept<Entry> cacheKept;
    Entry& cache = *cacheKept;
    const auto straight = [&] {
        context.translateBy(at.x(), at.y());
        draw(context);
        context.translateBy(-at.x(), -at.y());
    };
    const std::optional<double> grid = context.pixelGridScale();
    const double scale = grid ? *grid : 0;
    const std::optional<QRect> pixels = keptPixels(extent, scale);
    const double px = std::round(at.x() * scale), py = std::round(at.y() * scale);
    if (!pixels || !std::isfinite(px) || !std::isfinite(py) || std::abs(px) > 1e7 || std::abs(py) > 1e7) {
        straight();
        return;
    }
    const double x0 = pixels->x(), y0 = pixels->y();
    const int pw = pixels->width();
    const int ph = pixels->height();
    if (cache.image.isNull() || cache.size != size || cache.extent != extent || cache.scale != scale
        || !(cache.key == key)) {
        cache.image = Image(); // let go of the buffer first, so drawing into it copies nothing
        cache.image = drawKeptPicture(cache.pixels, QSize(pw, ph), QPointF(x0, y0), scale, draw);
        if (cache.image.isNull()) {
            straight();
            return;
        }
        cache.size = size;
        cache.extent = extent;
        cache.scale = scale;
        cache.key = key;
    }
    context.draw(cache.image, QRectF((px + x0) / scale, (py + y0) / scale, pw / scale, ph / scale));
}

} // namespace horvex
