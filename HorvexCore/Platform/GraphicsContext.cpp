#include "Platform/GraphicsContext.h"

#include "Platform/Blur.h"
#include "Platform/GraphicsContextPrivate.h"
#include "Platform/PixelMath.h"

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

// Qt's raster works a radial gradient out from the squares of its distances, and from
// the squares of those: with a centre or radius past about 1e38 device pixels they
// overflow into a colour index that is not a number, and it reads far outside its
// colour table. A gradient that far off changes by less than a step of colour across
// any canvas an image can hold, so there it is laid as its one colour at the canvas's
// middle. `stops` run from `r0` to `r1` (r0 <= r1) around `c`, in user points.
std::optional<QColor> farRadialColor(const QGradientStops& stops, QPointF c, double r0, double r1,
                                     const QTransform& toDevice, QPointF deviceMiddle)
{
    constexpr double far = 1e15;  // device pixels: a million times past the largest image
    const QPointF centre = toDevice.map(c);
    const double stretch = std::max(std::hypot(toDevice.m11(), toDevice.m12()), std::hypot(toDevice.m21(), toDevice.m22()));
    if (std::abs(centre.x()) < far && std::abs(centre.y()) < far && r1 * stretch < far)
        return std::nullopt;
    bool invertible = false;
    const QPointF middle = toDevice.inverted(&invertible).map(deviceMiddle);
    const double distance = std::hypot(middle.x() - c.x(), middle.y() - c.y());
    double at = r1 > r0 ? (distance - r0) / (r1 - r0) : (distance < r0 ? 0.0 : 1.0);
    if (!invertible || !std::isfinite(distance))
        at = 1;
    at = std::isnan(at) ? 0.0 : std::clamp(at, 0.0, 1.0);
    if (at <= stops.first().first)
        return stops.first().second;
    if (at >= stops.last().first)
        return stops.last().second;
    qsizetype i = 1;
    while (stops[i].first < at)
        ++i;
    // Qt blends neighbouring stops premultiplied; so does this.
    const QColor a = stops[i - 1].second, b = stops[i].second;
    const double k = (at - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
    const double alpha = a.alphaF() + (b.alphaF() - a.alphaF()) * k;
    if (!(alpha > 0))
        return QColor(0, 0, 0, 0);
    const auto mix = [&](double x, double y) {
        return std::clamp((x * a.alphaF() + (y * b.alphaF() - x * a.alphaF()) * k) / alpha, 0.0, 1.0);
    };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                            float(mix(a.blueF(), b.blueF())), float(alpha));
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

// The part of the plane within which a path is drawn as it is: pieces of a
// path inside it are at most a few thousand pixels long. A path reaching past
// it (device pixels) is brought within `area` first.
QRectF nearArea(const QRectF& area)
{
    const double margin = std::max({area.width(), area.height(), 1024.0});
    return area.adjusted(-margin, -margin, margin, margin);
}

bool reachesFar(const QRectF& deviceBounds, const QRectF& area)
{
    const QRectF near = nearArea(area);
    const double margin = 3 * near.width();
    return !near.adjusted(-margin, -margin, margin, margin).contains(deviceBounds);
}

} // namespace

std::optional<QPainterPath> boundedFill(const QPainterPath& path, const QTransform& toDevice, const QRectF& area)
{
    const QRectF deviceBounds = toDevice.mapRect(path.boundingRect());
    if (!finiteRect(deviceBounds) || !reachesFar(deviceBounds, area))
        return std::nullopt;
    if (!toDevice.isInvertible() || !deviceBounds.intersects(area))
        return QPainterPath();
    const QRectF near = nearArea(area);

    // Clamping every point of a closed curve into `area` leaves its winding about
    // each point inside `area` as it was: the straight way from a point to its
    // clamped place never enters `area`. A piece of curve wholly beyond one edge
    // clamps onto that edge, where it is the same as the line between its
    // clamped ends. So each curve is halved until its pieces are either near
    // enough to draw or wholly beyond an edge, which are laid as such lines.
    // The result is in device pixels: in user points a path that large at a
    // huge scale would have its near part made of points Qt takes for one.
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    QPointF current;
    const auto clamped = [&](QPointF d) {
        return QPointF(std::clamp(d.x(), area.left(), area.right()), std::clamp(d.y(), area.top(), area.bottom()));
    };
    const auto lineTo = [&](QPointF to) {
        if (to != current) {
            out.lineTo(to);
            current = to;
        }
    };
    struct Piece {
        std::array<QPointF, 4> p;  // a cubic's points, device pixels
        int depth;
    };
    // Halving a curve 2 100 times takes even the largest double down to a pixel.
    constexpr int deepest = 2100;
    std::vector<Piece> pending;
    const auto addCurve = [&](const std::array<QPointF, 4>& curve, bool straight) {
        pending.push_back({curve, 0});
        while (!pending.empty()) {
            const Piece piece = pending.back();
            pending.pop_back();
            const auto& p = piece.p;
            const auto all = [&](auto beyond) { return std::all_of(p.begin(), p.end(), beyond); };
            const bool beyondEdge = all([&](QPointF q) { return q.x() >= area.right(); })
                || all([&](QPointF q) { return q.x() <= area.left(); })
                || all([&](QPointF q) { return q.y() <= area.top(); })
                || all([&](QPointF q) { return q.y() >= area.bottom(); });
            if (beyondEdge || piece.depth >= deepest) {
                lineTo(clamped(p[0]));
                lineTo(clamped(p[3]));
            } else if (all([&](QPointF q) { return near.contains(q); })) {
                lineTo(p[0]);
                if (straight)
                    out.lineTo(p[3]);
                else
                    out.cubicTo(p[1], p[2], p[3]);
                current = p[3];
            } else {
                // Halfway as a step from one point, as the sum of two points near
                // the largest double would overflow (the steps are within the
                // path's finite bounds).
                const auto half = [](QPointF u, QPointF v) { return u + (v - u) / 2; };
                const QPointF a = half(p[0], p[1]), b = half(p[1], p[2]), c = half(p[2], p[3]);
                const QPointF ab = half(a, b), bc = half(b, c), m = half(ab, bc);
                pending.push_back({{m, bc, c, p[3]}, piece.depth + 1});
                pending.push_back({{p[0], a, ab, m}, piece.depth + 1});
            }
        }
    };
    const auto addLine = [&](QPointF from, QPointF to) {
        addCurve({from, from + (to - from) / 3, from + (to - from) * 2 / 3, to}, true);
    };

    QPointF start, last;
    bool open = false;
    const auto closeSubpath = [&]() {
        if (open && last != start)
            addLine(last, start);
        open = false;
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF at = toDevice.map(QPointF(e.x, e.y));
        switch (e.type) {
        case QPainterPath::MoveToElement:
            closeSubpath();
            start = last = at;
            current = clamped(at);
            out.moveTo(current);
            open = true;
            break;
        case QPainterPath::LineToElement:
            addLine(last, at);
            last = at;
            break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= path.elementCount())
                return QPainterPath();
            const QPainterPath::Element c2 = path.elementAt(i + 1), to = path.elementAt(i + 2);
            const QPointF end = toDevice.map(QPointF(to.x, to.y));
            addCurve({last, at, toDevice.map(QPointF(c2.x, c2.y)), end}, false);
            last = end;
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    closeSubpath();
    return out;
}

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

std::optional<QBrush> brushFor(const Shading& shading, const QTransform& toDevice, QPointF deviceMiddle)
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
        if (const std::optional<QColor> far = farRadialColor(stops, c, r0, r1, toDevice, deviceMiddle))
            return QBrush(*far);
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
    // Widened by a pixel: an antialiased edge on a bound's fraction still lands inside.
    const QRect reach = op.bounds.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(target->rect());
    const auto touches = [&](const QRegion& area) {
        if (op.pieces.isEmpty())
            return area.intersects(reach);
        for (const QRect& piece : op.pieces)
            if (area.intersects(piece.intersected(reach)))
                return true;
        return false;
    };
    // A held picture is laid bare before anything but itself lands on it; drawn again at its
    // place, first, it is already there.
    Held* again = nullptr;
    const qint64 picture = op.picture ? op.picture->image.cacheKey() : 0;
    for (Held& h : held) {
        if (h.state != Held::State::held)
            continue;
        if (!again && op.picture && picture == h.picture.picture && op.picture->at == h.picture.at)
            again = &h;
        else if (h.bounds.intersects(reach) && touches(h.picture.alone))
            layBare(h);
    }
    painter->save();
    if (again) {
        again->state = Held::State::drawnAgain;
        for (const QRect& piece : QRegion(reach).intersected(op.pieces) - again->picture.alone)
            painter->drawImage(piece.topLeft(), op.picture->image, piece.translated(-op.picture->at));
    } else {
        op.paint(*painter);
    }
    painter->restore();

    if (op.pieces.isEmpty()) {
        drawn.add(reach);
        others.add(reach);
        return;
    }
    for (const QRect& piece : op.pieces) {
        drawn.add(piece.intersected(reach));
        if (!op.picture)
            others.add(piece.intersected(reach));
    }
    if (op.picture) {
        QRegion pixels = QRegion(reach).intersected(op.pieces);
        const QRect pixelBounds = pixels.boundingRect();
        laid.push_back({picture, op.picture->at, std::move(pixels), pixelBounds});
    }
}

void GraphicsContext::Impl::layBare(Held& h)
{
    h.state = Held::State::laidBare;
    painter->save();
    painter->setClipping(false);
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : h.picture.alone)
        painter->fillRect(r, heldGround);
    painter->restore();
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
    if (whole)
        return QRegion(bounds);
    return unitedAll(std::vector<QRegion>(pieces.begin(), pieces.end()));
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
}

GraphicsContext::~GraphicsContext()
{
    if (d->painter && d->painter->isActive()) {
        for (Impl::Held& h : d->held)
            if (h.state == Impl::Held::State::held)
                d->layBare(h);
        d->painter->end();
    }
}

QRegion GraphicsContext::drawnArea() const
{
    return d->drawn.region();
}

std::vector<GraphicsContext::LaidPicture> GraphicsContext::laidAlone() const
{
    // What two pictures or a picture and any other drawing share lies alone for none of them.
    // Only what meets a picture's bounds is taken from it: pictures side by side (a face's dots)
    // cost a test of two rectangles each.
    const std::vector<QRect> others = d->others.whole ? std::vector<QRect>{d->others.bounds} : d->others.pieces;
    std::vector<LaidPicture> pictures;
    for (size_t i = 0; i < d->laid.size(); ++i) {
        const Impl::Laid& l = d->laid[i];
        const QRect& bounds = l.bounds;
        QRegion alone = l.pixels;
        for (const QRect& r : others)
            if (r.intersects(bounds))
                alone -= r;
        for (size_t j = 0; j < d->laid.size() && !alone.isEmpty(); ++j)
            if (j != i && d->laid[j].bounds.intersects(bounds))
                alone -= d->laid[j].pixels;
        if (!alone.isEmpty())
            pictures.push_back({l.picture, l.at, std::move(alone)});
    }
    return pictures;
}

void GraphicsContext::holdLaid(std::vector<LaidPicture> pictures, QColor ground)
{
    if (!d->painter || !d->painter->isActive())
        return;
    d->heldGround = ground;
    d->held.clear();
    for (LaidPicture& p : pictures) {
        const QRect bounds = p.alone.boundingRect();
        d->held.push_back({std::move(p), bounds});
    }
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
    if (const std::optional<QRegion>& ink = image.ink(); ink && d->state.filters.isEmpty()
                                                          && d->state.blendMode == BlendMode::normal) {
        // Laid pixel for pixel and composed source-over, the image's transparent pixels leave
        // the canvas as it is: only its ink is composed, piece by piece in one drawing, and only
        // that counts as drawn. Filters see the whole image, so with filters it goes whole.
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
    return Image(image_.copy(r));
}

} // namespace horvex
