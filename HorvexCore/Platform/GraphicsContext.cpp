#include "Platform/GraphicsContext.h"

#include "Platform/Blur.h"
#include "Platform/GraphicsContextPrivate.h"

#include <QFile>
#include <QImageReader>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <new>
#include <vector>

namespace horvex {

namespace {

bool finiteRect(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

bool finiteTransform(const QTransform& t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m13()) && std::isfinite(t.m21())
        && std::isfinite(t.m22()) && std::isfinite(t.m23()) && std::isfinite(t.m31()) && std::isfinite(t.m32())
        && std::isfinite(t.m33());
}

bool usableBounds(const QRectF& r)
{
    return finiteRect(r);
}

QGradientStops qtStops(const Gradient& g)
{
    QGradientStops stops;
    for (const auto& s : g.stops) {
        const double at = std::isfinite(s.location) ? std::clamp(s.location, 0.0, 1.0) : 0.0;
        stops.append({at, s.color.toQColor()});
    }
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Qt keeps one colour per location; two stops at one location mean a sharp
    // step, so the later one moves a hair further along.
    constexpr double hair = 1e-6;
    for (qsizetype i = 1; i < stops.size(); ++i)
        stops[i].first = std::max(stops[i].first, stops[i - 1].first + hair);
    for (qsizetype i = stops.size() - 1; i >= 0; --i) {
        const double limit = i == stops.size() - 1 ? 1.0 : stops[i + 1].first - hair;
        stops[i].first = std::max(0.0, std::min(stops[i].first, limit));
    }
    return stops;
}

QPainter::CompositionMode compositionFor(BlendMode mode)
{
    return mode == BlendMode::plusLighter ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_SourceOver;
}

// x × a / 255 on each of a packed pixel's four bytes, rounded.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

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
    thread_local std::vector<quint8> coverage;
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

// The alpha every colour of a brush shares, if they share one.
std::optional<double> uniformAlpha(const QBrush& brush)
{
    if (const QGradient* g = brush.gradient()) {
        const QGradientStops stops = g->stops();
        if (stops.isEmpty())
            return std::nullopt;
        const int a = stops.first().second.alpha();
        for (const auto& s : stops)
            if (s.second.alpha() != a)
                return std::nullopt;
        return a / 255.0;
    }
    if (brush.style() != Qt::SolidPattern)
        return std::nullopt;
    return brush.color().alpha() / 255.0;
}

// The brush with every colour made opaque.
QBrush opaqueBrush(const QBrush& brush)
{
    const auto opaque = [](QColor c) {
        c.setAlpha(255);
        return c;
    };
    if (const QGradient* g = brush.gradient()) {
        QGradientStops stops = g->stops();
        for (auto& s : stops)
            s.second = opaque(s.second);
        if (g->type() == QGradient::LinearGradient) {
            QLinearGradient out(*static_cast<const QLinearGradient*>(g));
            out.setStops(stops);
            return QBrush(out);
        }
        if (g->type() == QGradient::RadialGradient) {
            QRadialGradient out(*static_cast<const QRadialGradient*>(g));
            out.setStops(stops);
            return QBrush(out);
        }
        return brush;
    }
    return QBrush(opaque(brush.color()));
}

// Below this many device pixels a see-through stroke is cheaper drawn as it is
// than through an image of its own.
constexpr double minimumOpaqueStrokeArea = 24 * 24;

// Draws a stroke made opaque into an image of its own and composes it at
// `alpha`. Only the tiles of the image the stroke can reach are cleared and
// composed: a large thin ring touches few of the tiles of its bounds. `pad`
// is how far ink reaches from the path, in the stroke's own units.
void drawOpaqueAndCompose(QPainter& p, const QTransform& t, const QPainterPath& path, const QPen& pen, double alpha,
                          double pad)
{
    const QTransform full = t * p.deviceTransform();
    const QTransform scaleOnly(full.m11(), full.m12(), full.m21(), full.m22(), 0, 0);
    const double reach = std::max(std::abs(scaleOnly.map(QLineF(0, 0, pad, 0)).length()),
                                  std::abs(scaleOnly.map(QLineF(0, 0, 0, pad)).length()))
        + 2;
    const QPainterPath device = full.map(path);
    QRectF visible(QPointF(0, 0), QSizeF(p.device()->width(), p.device()->height()));
    if (p.hasClipping())
        visible = visible.intersected(p.deviceTransform().mapRect(p.clipBoundingRect()));
    const QRect area = device.boundingRect().adjusted(-reach, -reach, reach, reach).intersected(visible).toAlignedRect();
    if (area.isEmpty())
        return;
    constexpr int tile = 32;
    const int columns = (area.width() + tile - 1) / tile, rows = (area.height() + tile - 1) / tile;
    std::vector<char> touched(size_t(columns) * size_t(rows), 0);
    for (const QPolygonF& polygon : device.toSubpathPolygons()) {
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            const QPointF a = polygon[i], b = polygon[std::min(i + 1, polygon.size() - 1)];
            const QRectF r = QRectF(a, b).normalized().adjusted(-reach, -reach, reach, reach).translated(-area.topLeft());
            const int c0 = std::max(0, int(std::floor(r.left() / tile))), c1 = std::min(columns - 1, int(std::floor(r.right() / tile)));
            const int r0 = std::max(0, int(std::floor(r.top() / tile))), r1 = std::min(rows - 1, int(std::floor(r.bottom() / tile)));
            for (int y = r0; y <= r1; ++y)
                for (int x = c0; x <= c1; ++x)
                    touched[size_t(y) * size_t(columns) + size_t(x)] = 1;
        }
    }
    // The rest of the image is left as it comes: the stroke never reaches it and it is never composed.
    QImage image = makeOffscreen(area.size(), false);
    if (image.isNull())
        return;
    const auto tileRect = [&](int x0, int x1, int y) {
        return QRect(x0 * tile, y * tile, (x1 - x0) * tile, tile).intersected(image.rect());
    };
    std::vector<QRect> runs;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns;) {
            if (!touched[size_t(y) * size_t(columns) + size_t(x)]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < columns && touched[size_t(y) * size_t(columns) + size_t(end)])
                ++end;
            runs.push_back(tileRect(x, end, y));
            x = end;
        }
    for (const QRect& r : runs)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(reinterpret_cast<quint32*>(image.scanLine(y)) + r.left(), r.width(), 0u);
    {
        QPainter ip(&image);
        prepareSurfacePainter(ip);
        ip.translate(-area.topLeft());
        ip.setTransform(full, true);
        ip.setBrush(Qt::NoBrush);
        ip.setPen(pen);
        ip.drawPath(path);
    }
    // Composed in device pixels (the painter's clip stays where it was set).
    p.resetTransform();
    p.setWorldTransform(p.deviceTransform().inverted());
    p.setOpacity(p.opacity() * alpha);
    for (const QRect& r : runs)
        p.drawImage(r.topLeft() + area.topLeft(), image, r);
}

void applyClips(QPainter& p, const QList<QPainterPath>& clips)
{
    for (const auto& c : clips)
        p.setClipPath(c, Qt::IntersectClip);
}

} // namespace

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
            if (pool.kept_ + block->capacity <= keepLimit) {
                pool.free_.push_back(block);
                pool.kept_ += block->capacity;
                return;
            }
        }
        delete[] block->data;
        delete block;
    }

private:
    static constexpr size_t keepLimit = size_t(96) << 20;
    std::mutex mutex_;
    std::vector<Block*> free_;
    size_t kept_ = 0;
};

// Images smaller than this are cheap to make afresh.
constexpr qsizetype pooledFrom = 64 * 1024;

} // namespace

QImage makeOffscreen(QSize size, bool cleared)
{
    if (size.isEmpty())
        return QImage();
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

void prepareSurfacePainter(QPainter& painter)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

std::optional<QBrush> brushFor(const Shading& shading)
{
    switch (shading.kind()) {
    case Shading::Kind::color:
        return QBrush(shading.solidColor().toQColor());
    case Shading::Kind::linearGradient:
    case Shading::Kind::radialGradient: {
        QGradientStops stops = qtStops(shading.gradient());
        if (stops.isEmpty())
            return std::nullopt;
        if (stops.size() == 1)
            return QBrush(stops.first().second);
        if (shading.kind() == Shading::Kind::linearGradient) {
            const QPointF a = shading.startPoint(), b = shading.endPoint();
            if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
                return std::nullopt;
            QLinearGradient g(a, b);
            g.setStops(stops);
            g.setSpread(QGradient::PadSpread);
            return QBrush(g);
        }
        double r0 = shading.startRadius(), r1 = shading.endRadius();
        const QPointF c = shading.startPoint();
        if (!std::isfinite(r0) || !std::isfinite(r1) || !std::isfinite(c.x()) || !std::isfinite(c.y()))
            return std::nullopt;
        r0 = std::max(0.0, r0);
        r1 = std::max(0.0, r1);
        if (r0 > r1) {
            // Qt wants the outer radius last: swap the radii and mirror the stops.
            std::swap(r0, r1);
            QGradientStops mirrored;
            for (auto it = stops.crbegin(); it != stops.crend(); ++it)
                mirrored.append({1.0 - it->first, it->second});
            stops = mirrored;
        }
        if (r1 == r0) {
            // No band between the radii: inside takes the first colour, outside the last.
            r1 = r0 + 1e-6;
        }
        QRadialGradient g(c, r1, c, r0);
        g.setStops(stops);
        g.setSpread(QGradient::PadSpread);
        return QBrush(g);
    }
    }
    return std::nullopt;
}

// ---- Impl ------------------------------------------------------------------

void GraphicsContext::Impl::sink(DrawOp op)
{
    if (recording) {
        recording->push_back(std::move(op));
        return;
    }
    if (!painter || !painter->isActive())
        return;
    painter->save();
    op.paint(*painter);
    painter->restore();
}

void GraphicsContext::Impl::submit(const QRectF& bounds, std::function<void(QPainter&)> content, bool isolated)
{
    if (!usableBounds(bounds))
        return;
    const QRectF visible = state.clipBounds;
    const QList<QPainterPath> clips = state.clips;
    const double opacity = state.opacity;
    const QPainter::CompositionMode mode = compositionFor(state.blendMode);
    if (opacity <= 0)
        return;

    if (state.filters.isEmpty()) {
        const QRectF b = bounds.intersected(visible);
        if (b.isEmpty())
            return;
        if (isolated) {
            // A group that must compose as one: drawn on its own first, on an
            // image no larger than what of it can be seen.
            const QRect area = b.toAlignedRect();
            sink({b,
                  [area, clips, opacity, mode, content = std::move(content)](QPainter& p) {
                      QImage image = makeOffscreen(area.size());
                      if (image.isNull())
                          return;
                      {
                          QPainter ip(&image);
                          prepareSurfacePainter(ip);
                          ip.translate(-area.topLeft());
                          content(ip);
                      }
                      applyClips(p, clips);
                      p.setOpacity(opacity);
                      p.setCompositionMode(mode);
                      p.drawImage(area.topLeft(), image);
                  },
                  mode == QPainter::CompositionMode_SourceOver});
            return;
        }
        sink({b,
              [clips, opacity, mode, content = std::move(content)](QPainter& p) {
                  applyClips(p, clips);
                  p.setOpacity(opacity);
                  p.setCompositionMode(mode);
                  content(p);
              },
              mode == QPainter::CompositionMode_SourceOver});
        return;
    }

    // Filtered content is drawn on its own into an offscreen image just large
    // enough for the ink the filters can reach inside the visible area.
    const double cap = std::max(canvas.width(), canvas.height());
    double reach = 0;
    for (const auto& f : state.filters)
        reach += filterReach(f, pointScale, cap);
    const QRectF source = bounds.intersected(visible.adjusted(-reach, -reach, reach, reach));
    if (source.isEmpty())
        return;
    // Ink farther than the reach beyond the visible area cannot come back into it.
    const QRectF margin = visible.adjusted(-reach, -reach, reach, reach);
    const QRect area = source.adjusted(-reach, -reach, reach, reach).intersected(margin).toAlignedRect();
    const QRectF out = QRectF(area).intersected(visible);
    if (out.isEmpty())
        return;
    const QList<Filter> filters = state.filters;
    const double scale = pointScale;
    if (filters.size() == 1 && filters.front().kind == Filter::Kind::blur) {
        const double sigma = blurSigma(filters.front(), scale, cap);
        const int f = reductionFor(sigma);
        if (f > 1) {
            // A wide blur keeps no detail finer than the reduction: the content
            // is drawn at the reduced resolution, blurred there and enlarged
            // bilinearly while it is composed.
            sink({out, [area, out, sigma, f, clips, opacity, mode, content](QPainter& p) {
                      const QSize small((area.width() + f - 1) / f, (area.height() + f - 1) / f);
                      QImage image = makeOffscreen(small);
                      if (image.isNull())
                          return;
                      {
                          QPainter ip(&image);
                          prepareSurfacePainter(ip);
                          ip.scale(1.0 / f, 1.0 / f);
                          ip.translate(-area.topLeft());
                          ip.save();
                          content(ip);
                          ip.restore();
                      }
                      gaussianBlur(image, std::sqrt(std::max(0.0, sigma * sigma / (double(f) * f) - 0.25)));
                      applyClips(p, clips);
                      p.setClipRect(out, Qt::IntersectClip);
                      p.setOpacity(opacity);
                      p.setCompositionMode(mode);
                      p.setRenderHint(QPainter::SmoothPixmapTransform);
                      p.drawImage(QRectF(QPointF(area.topLeft()), QSizeF(small * f)), image);
                  },
                  mode == QPainter::CompositionMode_SourceOver});
            return;
        }
    }
    if (filters.size() == 1 && filters.front().kind == Filter::Kind::shadow && opacity >= 1
        && mode == QPainter::CompositionMode_SourceOver) {
        const double sigma = blurSigma(filters.front(), scale, cap);
        const int f = reductionFor(sigma);
        if (f > 1) {
            // Source-over is associative: the shadow laid on the target first and
            // the content drawn straight over it make the same picture as the
            // two composed offscreen. The shadow itself is wide enough to be made
            // from the content drawn at the reduced resolution.
            const Filter shadow = filters.front();
            sink({out, [area, out, shadow, sigma, f, scale, cap, clips, content](QPainter& p) {
                      auto offset = [&](double v) {
                          return std::isfinite(v) ? int(std::lround(std::clamp(v * scale, -cap, cap))) : 0;
                      };
                      const QPoint shift(offset(shadow.x), offset(shadow.y));
                      const QSize small((area.width() + f - 1) / f, (area.height() + f - 1) / f);
                      QImage image = makeOffscreen(small);
                      if (image.isNull())
                          return;
                      {
                          QPainter ip(&image);
                          prepareSurfacePainter(ip);
                          ip.scale(1.0 / f, 1.0 / f);
                          ip.translate(shift - area.topLeft());  // the shadow falls at ink + shift
                          ip.save();
                          content(ip);
                          ip.restore();
                      }
                      tintedShadow(image, shadow.color, std::sqrt(std::max(0.0, sigma * sigma / (double(f) * f) - 0.25)));
                      p.save();
                      applyClips(p, clips);
                      p.setClipRect(out, Qt::IntersectClip);
                      p.setRenderHint(QPainter::SmoothPixmapTransform);
                      p.drawImage(QRectF(QPointF(area.topLeft()), QSizeF(small * f)), image);
                      p.restore();
                      applyClips(p, clips);
                      content(p);
                  },
                  true});
            return;
        }
    }
    // Only what can be seen of the result is finished and composed.
    const QRect shown = out.toAlignedRect().intersected(area);
    sink({out, [area, shown, filters, scale, cap, clips, opacity, mode, content = std::move(content)](QPainter& p) {
              QImage image = makeOffscreen(area.size());
              if (image.isNull())
                  return;
              {
                  QPainter ip(&image);
                  prepareSurfacePainter(ip);
                  ip.translate(-area.topLeft());
                  ip.save();
                  content(ip);
                  ip.restore();
              }
              const QRect need = shown.translated(-area.topLeft());
              for (qsizetype i = 0; i < filters.size(); ++i) {
                  const Filter& f = filters[i];
                  const double sigma = blurSigma(f, scale, cap);
                  // A later filter reads the whole image; the last only what shows.
                  const QRect finish = i + 1 == filters.size() ? need : image.rect();
                  if (f.kind == Filter::Kind::blur)
                      gaussianBlur(image, sigma, finish);
                  else {
                      Filter bounded = f;
                      bounded.radius = sigma / scale;
                      applyShadow(image, bounded, scale, cap, finish);
                  }
              }
              applyClips(p, clips);
              p.setOpacity(opacity);
              p.setCompositionMode(mode);
              p.drawImage(shown.topLeft(), image, need);
          },
          mode == QPainter::CompositionMode_SourceOver});
}

// ---- GraphicsContext ---------------------------------------------------------

GraphicsContext::GraphicsContext(QImage& target, double pointScale) : d(std::make_unique<Impl>())
{
    d->target = &target;
    d->pointScale = (std::isfinite(pointScale) && pointScale > 0) ? pointScale : 1.0;
    if (!target.isNull() && target.format() != QImage::Format_ARGB32_Premultiplied)
        target = target.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    d->canvas = QRectF(0, 0, target.width(), target.height());
    d->state.transform = QTransform::fromScale(d->pointScale, d->pointScale);
    d->state.clipBounds = d->canvas;
    if (!target.isNull()) {
        d->painter = std::make_unique<QPainter>(&target);
        prepareSurfacePainter(*d->painter);
        // Everything here is in the image's own pixels; an image marked for a
        // high-density screen would otherwise be scaled once more by Qt.
        const double dpr = target.devicePixelRatio();
        if (dpr > 0 && dpr != 1)
            d->painter->setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    }
}

GraphicsContext::GraphicsContext(Impl* parent) : d(std::make_unique<Impl>())
{
    // A layer starts with the parent's geometry (transform and clip); its opacity,
    // blend mode and filters start fresh because the parent applies its own once
    // when it composes the finished layer.
    d->pointScale = parent->pointScale;
    d->canvas = parent->canvas;
    d->state.transform = parent->state.transform;
    d->state.clips = parent->state.clips;
    d->state.clipBounds = parent->state.clipBounds;
}

GraphicsContext::~GraphicsContext()
{
    if (d->painter && d->painter->isActive())
        d->painter->end();
}

QSizeF GraphicsContext::size() const
{
    return QSizeF(d->canvas.width() / d->pointScale, d->canvas.height() / d->pointScale);
}

std::optional<double> GraphicsContext::pixelGridScale() const
{
    const QTransform& t = d->state.transform;
    const auto whole = [](double v) { return std::isfinite(v) && std::abs(v - std::round(v)) < 1e-9; };
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || !(t.m11() > 0) || !whole(t.dx()) || !whole(t.dy()))
        return std::nullopt;
    return t.m11();
}

void GraphicsContext::translateBy(double x, double y)
{
    if (std::isfinite(x) && std::isfinite(y))
        d->state.transform = QTransform::fromTranslate(x, y) * d->state.transform;
}

void GraphicsContext::rotate(double radians)
{
    if (!std::isfinite(radians))
        return;
    // A positive angle turns the x axis toward the y axis: clockwise on screen.
    const double c = std::cos(radians), s = std::sin(radians);
    d->state.transform = QTransform(c, s, -s, c, 0, 0) * d->state.transform;
}

void GraphicsContext::scaleBy(double x, double y)
{
    if (std::isfinite(x) && std::isfinite(y))
        d->state.transform = QTransform::fromScale(x, y) * d->state.transform;
}

void GraphicsContext::clip(const Path& path)
{
    const QTransform& t = d->state.transform;
    QPainterPath mapped = t.map(path.qtPath());
    mapped.setFillRule(Qt::WindingFill);
    const QRectF b = mapped.boundingRect();
    if (!finiteTransform(t) || !finiteRect(b) || !t.isInvertible() || mapped.isEmpty()) {
        // Nothing can show through an empty or unusable clip.
        d->state.clipBounds = QRectF();
        d->state.clips.append(QPainterPath());
        return;
    }
    d->state.clips.append(mapped);
    d->state.clipBounds = d->state.clipBounds.intersected(b.adjusted(-1, -1, 1, 1));
}

double GraphicsContext::opacity() const
{
    return d->state.opacity;
}

void GraphicsContext::setOpacity(double opacity)
{
    if (std::isfinite(opacity))
        d->state.opacity = std::clamp(opacity, 0.0, 1.0);
}

BlendMode GraphicsContext::blendMode() const
{
    return d->state.blendMode;
}

void GraphicsContext::setBlendMode(BlendMode mode)
{
    d->state.blendMode = mode;
}

void GraphicsContext::addFilter(const Filter& filter)
{
    d->state.filters.append(filter);
}

void GraphicsContext::drawLayer(const std::function<void(GraphicsContext&)>& content)
{
    if (!content)
        return;
    auto ops = std::make_shared<std::vector<DrawOp>>();
    {
        GraphicsContext layer(d.get());
        layer.d->recording = ops.get();
        content(layer);
    }
    QRectF bounds;
    for (const auto& op : *ops)
        bounds = bounds.united(op.bounds);
    if (ops->empty() || bounds.isEmpty())
        return;
    // Source-over is associative: a layer of source-over drawings composed
    // plainly is the same picture as its drawings made straight onto this
    // context, so no offscreen image is needed then.
    const bool plain = d->state.opacity >= 1 && d->state.blendMode == BlendMode::normal && d->state.filters.isEmpty()
        && std::all_of(ops->begin(), ops->end(), [](const DrawOp& op) { return op.sourceOver; });
    if (plain) {
        for (auto& op : *ops)
            d->sink(std::move(op));
        return;
    }
    // Otherwise the layer is drawn on its own (into the filters' image when
    // there are filters) and composed as one image.
    d->submit(
        bounds,
        [ops](QPainter& p) {
            for (const auto& op : *ops) {
                p.save();
                op.paint(p);
                p.restore();
            }
        },
        true);
}

void GraphicsContext::fill(const Path& path, const Shading& shading)
{
    const QTransform t = d->state.transform;
    if (path.isEmpty() || !finiteTransform(t))
        return;
    const auto brush = brushFor(shading);
    if (!brush)
        return;
    QPainterPath qp = path.qtPath();
    qp.setFillRule(Qt::WindingFill);
    const QRectF userBounds = qp.boundingRect();
    if (!finiteRect(userBounds))
        return;
    const QRectF bounds = t.mapRect(userBounds).adjusted(-1, -1, 1, 1);
    d->submit(bounds, [t, qp, brush = *brush](QPainter& p) {
        p.setTransform(t, true);
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.drawPath(qp);
    });
}

void GraphicsContext::stroke(const Path& path, const Shading& shading, double lineWidth)
{
    StrokeStyle style;
    style.lineWidth = lineWidth;
    stroke(path, shading, style);
}

void GraphicsContext::stroke(const Path& path, const Shading& shading, const StrokeStyle& style)
{
    const QTransform t = d->state.transform;
    if (path.isEmpty() || !finiteTransform(t) || !std::isfinite(style.lineWidth) || style.lineWidth < 0)
        return;
    const auto brush = brushFor(shading);
    if (!brush)
        return;
    const double width = style.lineWidth;
    QPen pen(*brush, width);
    pen.setCapStyle(style.lineCap == LineCap::round ? Qt::RoundCap : Qt::FlatCap);
    // Past the miter limit a join is beveled (Qt's plain miter join would cut the tip off instead).
    pen.setJoinStyle(style.lineJoin == LineJoin::round ? Qt::RoundJoin : Qt::SvgMiterJoin);
    const double miterLimit = std::isfinite(style.miterLimit) ? std::max(1.0, style.miterLimit) : 10.0;
    pen.setMiterLimit(miterLimit);
    if (!style.dash.empty()) {
        // Qt measures dashes in line widths; ours are in points.
        const double unit = width > 0 ? width : 1.0;
        QList<qreal> pattern;
        double total = 0;
        bool valid = true;
        for (double v : style.dash) {
            if (!std::isfinite(v) || v < 0)
                valid = false;
            pattern.append(std::max(0.0, v) / unit);
            total += std::max(0.0, v);
        }
        if (pattern.size() % 2 == 1)
            pattern += pattern;  // an odd pattern repeats to alternate dash and gap
        if (valid && total > 0) {
            pen.setDashPattern(pattern);
            if (std::isfinite(style.dashPhase))
                pen.setDashOffset(style.dashPhase / unit);
        }
    }
    const QPainterPath qp = path.qtPath();
    const QRectF userBounds = qp.boundingRect();
    if (!finiteRect(userBounds))
        return;
    const double pad = width / 2 * (style.lineJoin == LineJoin::miter ? std::max(miterLimit, 1.0) : 1.0) + 1;
    const QRectF bounds = t.mapRect(userBounds.adjusted(-pad, -pad, pad, pad)).adjusted(-1, -1, 1, 1);
    auto draw = [t, qp](QPen pen) {
        return [t, qp, pen = std::move(pen)](QPainter& p) {
            p.setTransform(t, true);
            p.setBrush(Qt::NoBrush);
            p.setPen(pen);
            p.drawPath(qp);
        };
    };
    // A see-through stroke wider than a device pixel is slow to draw as it is:
    // overlapping parts of the stroke must not double up, so the painter has to
    // build the whole outline and fill it. The same stroke made opaque is drawn
    // segment by segment, and where segments overlap they only cover each other;
    // composed once at the paint's alpha, it is the same picture.
    const double deviceWidth = width * std::sqrt(std::abs(t.determinant()));
    const QRectF shown = bounds.intersected(d->state.clipBounds);
    if (deviceWidth > 1 && d->state.blendMode == BlendMode::normal && d->state.filters.isEmpty()
        && shown.width() * shown.height() >= minimumOpaqueStrokeArea) {
        if (const auto alpha = uniformAlpha(*brush); alpha && *alpha > 0 && *alpha < 1) {
            QPen opaque = pen;
            opaque.setBrush(opaqueBrush(*brush));
            d->submit(bounds, [t, qp, opaque, alpha = *alpha, pad](QPainter& p) {
                drawOpaqueAndCompose(p, t, qp, opaque, alpha, pad);
            });
            return;
        }
    }
    d->submit(bounds, draw(pen));
}

void GraphicsContext::draw(const Image& image, const RectF& rect)
{
    const QTransform t = d->state.transform;
    if (image.isNull() || !finiteRect(rect) || !finiteTransform(t) || rect.isEmpty())
        return;
    const QRectF target = rect.normalized();
    const QImage img = image.qtImage();
    d->submit(t.mapRect(target).adjusted(-1, -1, 1, 1), [t, target, img](QPainter& p) {
        p.setTransform(t, true);
        p.drawImage(target, img);
    });
}

// ---- Images ----------------------------------------------------------------

std::optional<Image> Image::named(const QString& name, const QString& extension)
{
    // Face images are compiled into each program under :/images/<name>.<extension>.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    const QString path = QStringLiteral(":/images/%1.%2").arg(name, extension);
    if (!QFile::exists(path))
        return std::nullopt;
    QImageReader reader(path);
    QImage img = reader.read();
    if (img.isNull())
        return std::nullopt;
    return Image(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

Image Image::cropped(const QRect& pixelRect) const
{
    const QRect r = pixelRect.intersected(image_.rect());
    if (r.isEmpty())
        return Image();
    return Image(image_.copy(r));
}

} // namespace horvex
