#include "Platform/Surface/GraphicsContextPrivate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// Guards for geometry far beyond the canvas: paths, strokes and gradients a face hands over with
// coordinates millions of times the canvas's size (a hand's length times a huge scale, a
// gradient centred far off) are brought near before Qt's raster sees them, which otherwise
// takes seconds over them or draws what lies outside its number range wrongly.

namespace horvex {

namespace {

// The part of the plane within which a path is drawn as it is: pieces of a
// path inside it are at most a few thousand pixels long. A path reaching past
// it (device pixels) is brought within `area` first.
QRectF nearArea(const QRectF& area)
{
    const double margin = std::max({area.width(), area.height(), 1024.0});
    return area.adjusted(-margin, -margin, margin, margin);
}

} // namespace

bool reachesFar(const QRectF& deviceBounds, const QRectF& area)
{
    const QRectF near = nearArea(area);
    const double margin = 3 * near.width();
    return !near.adjusted(-margin, -margin, margin, margin).contains(deviceBounds);
}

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

} // namespace horvex
