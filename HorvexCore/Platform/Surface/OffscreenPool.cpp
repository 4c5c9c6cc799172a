#include "Platform/Surface/GraphicsContextPrivate.h"
#include "Platform/ThreadKept.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

// The offscreen images of layers and filters, and the pool that keeps their
// pixels for reuse.

namespace horvex {

SurfaceStats& surfaceStats()
{
    thread_local SurfaceStats stats;
    return stats;
}

namespace {

// Offscreen pixels are kept for reuse once an image lets go of them: a face
// redrawn many times a second would otherwise ask the system for tens of
// megabytes of fresh pages every frame. Shared by all threads (an image may
// be let go of anywhere); only a bounded amount is kept.
class OffscreenPool {
public:
    static OffscreenPool& shared()
    {
        static auto* pool = new OffscreenPool;  // outlives every image
        return *pool;
    }

    struct Block {
        size_t capacity = 0;
        uchar* data = nullptr;
    };

    Block* take(size_t bytes)
    {
        {
            std::lock_guard lock(mutex_);
            // The smallest kept block that fits without wasting more than half.
            auto best = free_.end();
            for (auto it = free_.begin(); it != free_.end(); ++it)
                if ((*it)->capacity >= bytes && (*it)->capacity / 2 <= bytes
                    && (best == free_.end() || (*it)->capacity < (*best)->capacity))
                    best = it;
            if (best != free_.end()) {
                Block* block = *best;
                free_.erase(best);
                kept_ -= block->capacity;
                return block;
            }
        }
        auto* data = new (std::nothrow) uchar[bytes];
        if (!data)
            return nullptr;
        return new Block{bytes, data};
    }

    static void giveBack(void* info)
    {
        auto* block = static_cast<Block*>(info);
        OffscreenPool& pool = shared();
        {
            std::lock_guard lock(pool.mutex_);
            if (pool.kept_ + block->capacity <= pool.keepLimit_) {
                pool.free_.push_back(block);
                pool.kept_ += block->capacity;
                return;
            }
        }
        delete[] block->data;
        delete block;
    }

    // Keeps enough for a few images of the whole canvas: a frame holds a
    // layer, a stroke's own image and a filter's at once, and a pool smaller
    // than that hands out fresh pages for every stroke on a large display.
    void sizeFor(QSize canvas)
    {
        if (canvas.isEmpty())
            return;
        const size_t canvasBytes = size_t(canvas.width()) * size_t(canvas.height()) * 4;
        std::lock_guard lock(mutex_);
        keepLimit_ = std::max(keepLimit_, std::min(canvasBytes * 4, maxKept));
    }

    void empty()
    {
        std::vector<Block*> blocks;
        {
            std::lock_guard lock(mutex_);
            blocks.swap(free_);
            kept_ = 0;
        }
        for (Block* block : blocks) {
            delete[] block->data;
            delete block;
        }
    }

private:
    static constexpr size_t minKept = size_t(96) << 20;
    static constexpr size_t maxKept = size_t(1) << 30;
    size_t keepLimit_ = minKept;
    std::mutex mutex_;
    std::vector<Block*> free_;
    size_t kept_ = 0;
};

// Images smaller than this are cheap to make afresh.
constexpr qsizetype pooledFrom = 64 * 1024;

} // namespace

void sizeOffscreenPoolFor(QSize canvas)
{
    OffscreenPool::shared().sizeFor(canvas);
}

void emptyOffscreenPool()
{
    OffscreenPool::shared().empty();
}

QImage makeOffscreen(QSize size, bool cleared)
{
    if (size.isEmpty())
        return QImage();
    // A thread that draws with the pool empties it when its drawing ends: the pixels kept for the
    // face it drew (up to 96 MB) are not kept for whatever is drawn next, which may need none.
    // A drawing still running elsewhere takes fresh pages for its next few images, once.
    struct PoolUse {
        ~PoolUse() { emptyOffscreenPool(); }
    };
    thread_local ThreadKept<PoolUse> poolUse;
    poolUse.get(); // held from now until this thread's drawing ends
    QImage image;
    const qsizetype stride = qsizetype(size.width()) * 4;
    const qsizetype bytes = stride * size.height();
    if (size.width() > 0 && bytes / stride == size.height() && bytes >= pooledFrom) {
        if (auto* block = OffscreenPool::shared().take(size_t(bytes)))
            image = QImage(block->data, size.width(), size.height(), stride, QImage::Format_ARGB32_Premultiplied,
                           &OffscreenPool::giveBack, block);
    } else {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    if (image.isNull())
        return image;
    if (cleared)
        image.fill(Qt::transparent);
    auto& stats = surfaceStats();
    const qint64 pixels = qint64(size.width()) * size.height();
    ++stats.offscreenImages;
    stats.offscreenPixels += pixels;
    stats.largestOffscreen = std::max(stats.largestOffscreen, pixels);
    return image;
}

} // namespace horvex
