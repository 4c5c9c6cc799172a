#include "Platform/Surface/GraphicsContext.h"

#include "Platform/Surface/Blur.h"
#include "Platform/Surface/GraphicsContextPrivate.h"
#include "Platform/Surface/PixelMath.h"

#include <QFile>
#include <QImageReader>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace horvex {

namespace {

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

QPainter::CompositionMode compositionFor(BlendMode mode)
{
    return mode == BlendMode::plusLighter ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_SourceOver;
}

void applyClips(QPainter& p, const QList<QPainterPath>& clips)
{
    for (const auto& c : clips)
        p.setClipPath(c, Qt::IntersectClip);
}

// An offscreen image of `size` with content drawn into it: the device pixel
// `origin` lands on the image's top left corner, and everything shrinks by
// `reduction` (1 for none). Null when the image cannot be made.
QImage drawOffscreen(QSize size, QPoint origin, int reduction, const std::function<void(QPainter&)>& content)
{
    QImage image = makeOffscreen(size);
    if (image.isNull())
        return image;
    {
        QPainter ip(&image);
        prepareSurfacePainter(ip);
        if (reduction > 1)
            ip.scale(1.0 / reduction, 1.0 / reduction);
        ip.translate(-origin);
        ip.save();
        content(ip);
        ip.restore();
    }
    return image;
}

} // namespace

void prepareSurfacePainter(QPainter& painter)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

std::optional<QPoint> pixelForPixel(const QTransform& t, const QRectF& target, QSizeF source)
{
    if (t.type() > QTransform::TxScale || !(t.m11() > 0) || !(t.m22() > 0))
        return std::nullopt;
    const QRectF device = t.mapRect(target);
    const auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
    const double left = std::round(device.left()), top = std::round(device.top());
    if (!near(device.left(), left) || !near(device.top(), top) || !near(device.width(), source.width())
        || !near(device.height(), source.height()) || !(std::abs(left) < 1e9 && std::abs(top) < 1e9))
        return std::nullopt;
    return QPoint(int(left), int(top));
}

void keepPixelForPixel(QPainter& painter, const QRectF& target, QSizeF source)
{
    if (pixelForPixel(painter.deviceTransform(), target, source))
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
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
    clearNow();
    // Widened by a pixel: an antialiased edge on a bound's fraction still lands inside.
    const QRect reach = op.bounds.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(target->rect());
    const auto paint = [&] {
        painter->save();
        op.paint(*painter);
        painter->restore();
    };
    if (op.pieces.isEmpty())
        drawn.add(reach);
    else
        for (const QRect& piece : op.pieces)
            drawn.add(piece.intersected(reach));
    if (!retained) {
        paint();
        return;
    }
    QRegion pixels = RetainedDrawing::landing(op, reach);
    if (RetainedDrawing::Held* again = retained->before(op, reach, pixels)) {
        retained->composeAgain(*painter, *again, op, pixels);
    } else {
        if (retained->keep)
            retained->keep->keep(pixels);
        paint();
    }
    retained->after(op, reach, std::move(pixels));
}

void GraphicsContext::Impl::clearNow()
{
    if (clearLater.isEmpty())
        return;
    // The canvas is not shared while it is painted (a copy taken meanwhile is made whole), so
    // this fills the painter's own pixels.
    fillArea(*target, clearLater, clearGround);
    clearLater = QRegion();
}

void DrawnArea::add(const QRect& r)
{
    if (r.isEmpty())
        return;
    bounds |= r;
    if (whole)
        return;
    if (pieces.size() < maxPieces) {
        pieces.push_back(r);
    } else {
        whole = true;
        pieces = {};
    }
}

QRegion DrawnArea::region() const
{
    return whole ? QRegion(bounds) : unitedAll(pieces);
}

QRectF GraphicsContext::Impl::reachableArea() const
{
    const double cap = std::max(canvas.width(), canvas.height());
    double reach = 2;  // an antialiased edge's pixel and a spare one
    for (const auto& f : state.filters)
        reach += filterReach(f, pointScale, cap);
    return canvas.adjusted(-reach, -reach, reach, reach);
}

void GraphicsContext::Impl::fillInDevice(QPainterPath path, QBrush brush, const QTransform& toDevice)
{
    // The bounds of a path far larger than the canvas keep only its far edges
    // (the near ones are lost to rounding): these are taken from what is drawn.
    const QRectF bounds = path.boundingRect().adjusted(-1, -1, 1, 1);
    brush.setTransform(toDevice);
    submit(bounds, [path = std::move(path), brush = std::move(brush)](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.drawPath(path);
    });
}

void GraphicsContext::Impl::submit(const QRectF& bounds, std::function<void(QPainter&)> content, bool isolated,
                                   const QRegion& pieces, std::optional<DrawOp::Picture> picture)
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
                      const QImage image = drawOffscreen(area.size(), area.topLeft(), 1, content);
                      if (image.isNull())
                          return;
                      applyClips(p, clips);
                      p.setOpacity(opacity);
                      p.setCompositionMode(mode);
                      keepPixelForPixel(p, QRectF(area.topLeft(), image.size()), image.size());
                      p.drawImage(area.topLeft(), image);
                  },
                  mode == QPainter::CompositionMode_SourceOver, {}});
            return;
        }
        const bool plain = clips.isEmpty() && opacity >= 1 && mode == QPainter::CompositionMode_SourceOver;
        sink({b,
              [clips, opacity, mode, content = std::move(content)](QPainter& p) {
                  applyClips(p, clips);
                  p.setOpacity(opacity);
                  p.setCompositionMode(mode);
                  content(p);
              },
              mode == QPainter::CompositionMode_SourceOver, pieces, plain ? std::move(picture) : std::nullopt});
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
                      QImage image = drawOffscreen(small, area.topLeft(), f, content);
                      if (image.isNull())
                          return;
                      gaussianBlur(image, std::sqrt(std::max(0.0, sigma * sigma / (double(f) * f) - 0.25)));
                      applyClips(p, clips);
                      p.setClipRect(out, Qt::IntersectClip);
                      p.setOpacity(opacity);
                      p.setCompositionMode(mode);
                      p.setRenderHint(QPainter::SmoothPixmapTransform);
                      p.drawImage(QRectF(QPointF(area.topLeft()), QSizeF(small * f)), image);
                  },
                  mode == QPainter::CompositionMode_SourceOver, {}});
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
                      // The shadow falls at ink + shift.
                      QImage image = drawOffscreen(small, area.topLeft() - shift, f, content);
                      if (image.isNull())
                          return;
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
                  true, {}});
            return;
        }
    }
    // Only what can be seen of the result is finished and composed.
    const QRect shown = out.toAlignedRect().intersected(area);
    sink({out, [area, shown, filters, scale, cap, clips, opacity, mode, content = std::move(content)](QPainter& p) {
              QImage image = drawOffscreen(area.size(), area.topLeft(), 1, content);
              if (image.isNull())
                  return;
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
              keepPixelForPixel(p, QRectF(shown.topLeft(), need.size()), need.size());
              p.drawImage(shown.topLeft(), image, need);
          },
          mode == QPainter::CompositionMode_SourceOver, {}});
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
    d->scratch = std::make_shared<StrokeScratch>();
    d->scratch->canvas = target.size();
    if (!target.isNull()) {
        sizeOffscreenPoolFor(target.size());
        d->painter = std::make_unique<QPainter>(&target);
        prepareSurfacePainter(*d->painter);
        // Everything here is in the image's own pixels; an image marked for a
        // high-density screen would otherwise be scaled once more by Qt.
        const double dpr = target.devicePixelRatio();
        if (dpr > 0 && dpr != 1)
            d->painter->setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    }
    d->picture = picturetexts::opened(target);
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
    d->scratch = parent->scratch;
    d->picture = parent->picture;
}

GraphicsContext::~GraphicsContext()
{
    if (d->painter && d->painter->isActive()) {
        d->clearNow();
        if (d->retained)
            d->retained->finish();
        d->painter->end();
    }
    if (d->target)
        picturetexts::closed();
}

QRegion GraphicsContext::drawnArea() const
{
    return d->drawn.region();
}

std::optional<QImage> GraphicsContext::canvasPixels(const RectF& rect, CanvasUse use)
{
    const State& state = d->state;
    const std::optional<double> scale = pixelGridScale();
    if (!scale || d->recording || !d->target || !d->painter || !d->painter->isActive() || !state.clips.isEmpty()
        || state.opacity != 1 || state.blendMode != BlendMode::normal || !state.filters.isEmpty() || !finiteRect(rect))
        return std::nullopt;
    const QRectF device = state.transform.mapRect(rect.normalized());
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9 && std::abs(v) < 1 << 30; };
    if (!whole(device.left()) || !whole(device.top()) || !whole(device.right()) || !whole(device.bottom()))
        return std::nullopt;
    const QRect area(QPoint(int(std::lround(device.left())), int(std::lround(device.top()))),
                     QSize(int(std::lround(device.width())), int(std::lround(device.height()))));
    // A canvas being painted is never shared (Qt copies it whole for anyone taking it meanwhile),
    // so its bits are the painter's own.
    if (area.isEmpty() || !d->target->rect().contains(area))
        return std::nullopt;
    // Pixels all replaced unread need no clear first.
    if (use == CanvasUse::replaceAll)
        d->clearLater -= area;
    // Counted as drawn like any drawing that replaces the area's pixels (a retained frame's
    // held pictures under it are cleared first).
    d->sink({QRectF(area), [](QPainter&) {}, false, QRegion(area)});
    uchar* bits = d->target->bits() + qsizetype(area.top()) * d->target->bytesPerLine() + qsizetype(area.left()) * 4;
    return QImage(bits, area.width(), area.height(), d->target->bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
}

QSizeF GraphicsContext::size() const
{
    return QSizeF(d->canvas.width() / d->pointScale, d->canvas.height() / d->pointScale);
}

double GraphicsContext::pointScale() const
{
    return d->pointScale;
}

std::optional<double> GraphicsContext::pixelGridScale() const
{
    const QTransform& t = d->state.transform;
    const auto whole = [](double v) { return std::isfinite(v) && std::abs(v - std::round(v)) < 1e-9; };
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || !(t.m11() > 0) || !whole(t.dx()) || !whole(t.dy()))
        return std::nullopt;
    return t.m11();
}

std::optional<QRect> GraphicsContext::pixelGridShown() const
{
    if (!pixelGridScale())
        return std::nullopt;
    const State& state = d->state;
    // A layer is composed under filters of its own context's making, whose blur may carry ink
    // from beyond the clip into it; only the canvas's edge holds for certain.
    QRectF device = d->canvas;
    if (!d->recording && state.filters.isEmpty())
        device = device.intersected(state.clipBounds);
    const double dx = state.transform.dx(), dy = state.transform.dy();
    // Shifted this far, the grid's pixels near the canvas are farther out than any picture reaches.
    if (device.isEmpty() || !(std::abs(dx) < 1 << 30 && std::abs(dy) < 1 << 30))
        return QRect();
    return device.translated(-std::round(dx), -std::round(dy)).toAlignedRect();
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
    const auto brush = brushFor(shading, t, d->canvas.center());
    if (!brush)
        return;
    QPainterPath qp = path.qtPath();
    qp.setFillRule(Qt::WindingFill);
    const QRectF userBounds = qp.boundingRect();
    if (!finiteRect(userBounds))
        return;
    if (std::optional<QPainterPath> near = boundedFill(qp, t, d->reachableArea())) {
        d->fillInDevice(std::move(*near), *brush, t);
        return;
    }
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
    const auto brush = brushFor(shading, t, d->canvas.center());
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
    if (width > 0 && pen.style() == Qt::SolidLine && reachesFar(bounds, d->reachableArea())) {
        // Far too large to stroke as it is: its outline is filled instead, which
        // is how the painter draws a wide stroke anyway, and which keeps a
        // see-through stroke's overlaps from doubling up. (A dashed stroke is
        // left to the painter, which lays only the dashes near the canvas.)
        QPainterPath outline = QPainterPathStroker(pen).createStroke(qp);
        outline.setFillRule(Qt::WindingFill);
        std::optional<QPainterPath> near = boundedFill(outline, t, d->reachableArea());
        d->fillInDevice(near ? std::move(*near) : t.map(outline), *brush, t);
        return;
    }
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
            d->submit(bounds, [t, qp, opaque, alpha = *alpha, pad, scratch = d->scratch](QPainter& p) {
                drawOpaqueAndCompose(p, t, qp, opaque, alpha, pad, *scratch);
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
    if (drawnTextLog())
        picturetexts::laid(img,
                           QTransform(target.width() / img.width(), 0, 0, target.height() / img.height(), target.x(),
                                      target.y()) * t,
                           d->picture);
    if (const std::optional<QRegion>& ink = image.ink(); ink && d->state.filters.isEmpty()) {
        // Laid pixel for pixel, composed source-over or added (both blend modes), the image's
        // transparent pixels leave the canvas as it is: only its ink is composed, piece by piece
        // in one drawing, and only that counts as drawn. Filters see the whole image, so with
        // filters it goes whole.
        if (const std::optional<QPoint> at = pixelForPixel(t, target, img.size())) {
            // Each piece costs a call of its own, worth about this many pixels composed: when the
            // gaps spare less than that, the rectangle holding the ink goes as one piece.
            constexpr qint64 pixelsPerPiece = 1024;
            const QRect inkBounds = ink->boundingRect();
            qint64 inkPixels = 0;
            for (const QRect& piece : *ink)
                inkPixels += qint64(piece.width()) * piece.height();
            const QRegion laid = inkPixels + ink->rectCount() * pixelsPerPiece
                    < qint64(inkBounds.width()) * inkBounds.height() + pixelsPerPiece
                ? *ink
                : QRegion(inkBounds);
            d->submit(QRectF(inkBounds.translated(*at)), [at = *at, img, laid](QPainter& p) {
                for (const QRect& piece : laid)
                    p.drawImage(at + piece.topLeft(), img, piece);
            }, false, laid.translated(*at), DrawOp::Picture{img, *at});
            return;
        }
    }
    d->submit(t.mapRect(target).adjusted(-1, -1, 1, 1), [t, target, img](QPainter& p) {
        p.setTransform(t, true);
        keepPixelForPixel(p, target, img.size());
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
    Image piece(image_.copy(r));
    if (drawnTextLog())
        picturetexts::cropped(image_, r, piece.image_);
    return piece;
}

} // namespace horvex
