#pragma once

// A face's picture that changes at a moment known ahead (each minute, each
// second) and costs many frames to make (a new plate, a new tiling): kept per
// drawing thread like a still layer, and, once the face is seen running, made
// for the coming moment on a worker, so the first frame after it only lays it down.

#include "Faces/StillLayer.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/ThreadKept.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <cmath>
#include <functional>
#include <memory>

namespace horvex {

namespace aheadpicture {

// A picture to be made once, by whichever comes first: a worker, or the
// drawing thread that needs it (which then makes it itself rather than wait
// for a worker that has not started).
class Job {
public:
    explicit Job(std::function<Image()> make) : make_(std::move(make)) {}
    // Makes the picture on a worker; does nothing if it was taken or dropped meanwhile.
    void runOnWorker();
    // The picture: made here if no worker has begun it, else waited for.
    Image take();
    // No longer wanted: a worker that has not begun skips it.
    void drop();

private:
    struct State;
    std::shared_ptr<State> state_ = makeState();
    std::function<Image()> make_;
    static std::shared_ptr<State> makeState();
};

// Hands a job to the workers that make coming pictures (at most two at a time,
// below the drawing threads' priority).
void startOnWorker(const std::shared_ptr<Job>& job);

// Waits until the workers have finished every picture handed to them (for a measurement that
// must not count a picture still being made).
void waitForWorkers();

// The picture for a canvas in pixels at a resolution, drawn by `draw` (transparent
// where it draws nothing), with the area its drawing reached as its ink: only that is composed
// each frame, not the clear margin about it. Null when the canvas cannot be held.
Image make(QSize pixels, double scale, const std::function<void(GraphicsContext&)>& draw);

} // namespace aheadpicture

// Lays down the picture for `now`, covering `area` of the canvas (in points,
// widened to whole pixels), kept per drawing thread and `Tag`. `Key` holds all
// the picture depends on besides the canvas and its resolution, and
// `draw(context, key)` draws it, in canvas coordinates and inside `area`, from
// the key alone: it is called on a worker for `next`, so it must hold nothing
// by reference that a frame may change. The coming picture is begun only on a
// frame that reuses the current one (a face that runs), never for a single drawing,
// and covers the same area: one whose area moves with the key is drawn when wanted.
template <typename Tag, typename Key>
void drawAheadPicture(GraphicsContext& context, QSizeF size, QRectF area, const Key& now, const Key& next,
                      std::function<void(GraphicsContext&, const Key&)> draw)
{
    struct Entry {
        QRect pixels;
        double scale = 0;
        Key key{};
        Image image;
        std::shared_ptr<aheadpicture::Job> coming;
        QRect comingPixels;
        double comingScale = 0;
        Key comingKey{};
        // Let go (with the rest of what the thread keeps, when its drawing ends), a coming
        // picture is no longer wanted: a worker that has not begun it skips it.
        ~Entry()
        {
            if (coming)
                coming->drop();
        }
    };
    thread_local ThreadKept<Entry> cacheKept;
    Entry& cache = *cacheKept;
    const double scale = context.pointScale();
    area = area.intersected(QRectF(0, 0, size.width(), size.height()));
    // Nothing to keep, or too large to keep: drawn straight away.
    const std::optional<QRect> kept = keptPixels(area, scale);
    if (!kept) {
        draw(context, now);
        return;
    }
    const QRect pixels = *kept;
    const auto makeFor = [pixels, scale, draw](const Key& key) {
        return aheadpicture::make(pixels.size(), scale, [&](GraphicsContext& g) {
            g.translateBy(-pixels.x() / scale, -pixels.y() / scale);
            draw(g, key);
        });
    };
    const bool reused = !cache.image.isNull() && cache.pixels == pixels && cache.scale == scale && cache.key == now;
    if (!reused) {
        Image picture;
        if (cache.coming && cache.comingPixels == pixels && cache.comingScale == scale && cache.comingKey == now)
            picture = cache.coming->take();
        if (cache.coming) {
            cache.coming->drop();
            cache.coming.reset();
        }
        if (picture.isNull())
            picture = makeFor(now);
        if (picture.isNull()) {
            cache.image = Image();
            draw(context, now);
            return;
        }
        cache.image = std::move(picture);
        cache.pixels = pixels;
        cache.scale = scale;
        cache.key = now;
    } else if (!(next == now)
               && !(cache.coming && cache.comingPixels == pixels && cache.comingScale == scale
                    && cache.comingKey == next)) {
        if (cache.coming)
            cache.coming->drop();
        cache.coming = std::make_shared<aheadpicture::Job>([makeFor, next] { return makeFor(next); });
        cache.comingPixels = pixels;
        cache.comingScale = scale;
        cache.comingKey = next;
        aheadpicture::startOnWorker(cache.coming);
    }
    context.draw(cache.image,
                 QRectF(pixels.x() / scale, pixels.y() / scale, pixels.width() / scale, pixels.height() / scale));
}

// The same over the whole canvas.
template <typename Tag, typename Key>
void drawAheadPicture(GraphicsContext& context, QSizeF size, const Key& now, const Key& next,
                      std::function<void(GraphicsContext&, const Key&)> draw)
{
    drawAheadPicture<Tag, Key>(context, size, QRectF(0, 0, size.width(), size.height()), now, next, std::move(draw));
}

} // namespace horvex
