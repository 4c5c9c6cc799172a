#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/GraphicsContextPrivate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

namespace {

bool finite(double v) { return std::isfinite(v); }
bool finite(PointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }
bool finite(const RectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

constexpr double twoPi = 2 * std::numbers::pi;

// One corner of a continuous rounded rectangle, in a frame where the corner
// sits at the origin, the incoming edge runs along the negative x axis and the
// outgoing edge along the positive y axis, for a radius of 1. Two cubics meet
// on the diagonal; each leaves its edge with zero curvature, so the bend eases
// in instead of starting abruptly as a circular arc does. The corner begins
// about 1.53 radii from the vertex.
struct CornerShape {
    QPointF start, c1, c2, mid;  // first half; the second half mirrors it
};

constexpr CornerShape continuousCorner{{-1.528665, 0}, {-1.0, 0}, {-0.6, 0}, {-0.3, 0.3}};
// A circular quarter arc in the same form (two eighth arcs).
constexpr CornerShape circularCorner{{-1.0, 0}, {-0.734783, 0}, {-0.480398, 0.105382}, {-0.292893, 0.292893}};

QPointF lerp(QPointF a, QPointF b, double t) { return a + (b - a) * t; }

void appendContinuousRoundedRect(QPainterPath& path, const RectF& input, double radius)
{
    const RectF rect = input.normalized();
    const double halfMin = std::min(rect.width(), rect.height()) / 2;
    double r = std::clamp(finite(radius) ? radius : 0.0, 0.0, halfMin);
    if (r <= 0) {
        path.addRect(rect);
        return;
    }
    // When the long corner would not fit, it blends toward a circular arc,
    // which is exactly a capsule end at the largest radius.
    const double k = continuousCorner.start.x() * -1;
    const double t = std::clamp((k * r - halfMin) / ((k - 1) * r), 0.0, 1.0);
    const CornerShape s{lerp(continuousCorner.start, circularCorner.start, t),
                        lerp(continuousCorner.c1, circularCorner.c1, t),
                        lerp(continuousCorner.c2, circularCorner.c2, t),
                        lerp(continuousCorner.mid, circularCorner.mid, t)};
    const double extent = -s.start.x() * r;

    // Corner frames, clockwise on screen from the top-right corner: vertex, incoming
    // direction (u, pointing from the vertex back along the incoming edge) and outgoing
    // direction (v, along the outgoing edge).
    struct Frame {
        QPointF vertex, u, v;
    };
    const Frame frames[4] = {
        {rect.topRight(), {-1, 0}, {0, 1}},
        {rect.bottomRight(), {0, -1}, {-1, 0}},
        {rect.bottomLeft(), {1, 0}, {0, -1}},
        {rect.topLeft(), {0, 1}, {1, 0}},
    };
    auto map = [&](const Frame& f, QPointF p) {  // p in the corner frame: x along -u, y along v
        return f.vertex + f.u * (-p.x() * r) + f.v * (p.y() * r);
    };
    auto mirror = [](QPointF p) { return QPointF(-p.y(), -p.x()); };  // swap the two edges

    path.moveTo(rect.topLeft() + QPointF(extent, 0));
    for (const Frame& f : frames) {
        path.lineTo(map(f, s.start));
        path.cubicTo(map(f, s.c1), map(f, s.c2), map(f, s.mid));
        path.cubicTo(map(f, mirror(s.c2)), map(f, mirror(s.c1)), map(f, mirror(s.start)));
    }
    path.closeSubpath();
}

} // namespace

Path::Path(const RectF& rect)
{
    addRect(rect);
}

Path Path::ellipse(const RectF& rect)
{
    Path p;
    p.addEllipse(rect);
    return p;
}

Path Path::circle(PointF centre, double radius)
{
    return ellipse(RectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
}

Path Path::roundedRect(const RectF& rect, double cornerRadius)
{
    Path p;
    p.addRoundedRect(rect, cornerRadius);
    return p;
}

void Path::move(PointF to)
{
    if (finite(to))
        path_.moveTo(to);
}

void Path::addLine(PointF to)
{
    if (finite(to))
        path_.lineTo(to);
}

void Path::addQuadCurve(PointF to, PointF control)
{
    if (finite(to) && finite(control))
        path_.quadTo(control, to);
}

void Path::addCurve(PointF to, PointF control1, PointF control2)
{
    if (finite(to) && finite(control1) && finite(control2))
        path_.cubicTo(control1, control2, to);
}

void Path::addArc(PointF center, double radius, double startAngle, double endAngle, bool clockwise)
{
    if (!finite(center) || !finite(radius) || !finite(startAngle) || !finite(endAngle) || radius < 0)
        return;
    // The sweep in the direction asked for, never more than one full turn.
    double sweep = clockwise ? startAngle - endAngle : endAngle - startAngle;
    if (sweep >= twoPi)
        sweep = twoPi;
    else {
        sweep = std::fmod(sweep, twoPi);
        if (sweep < 0)
            sweep += twoPi;
    }
    const QPointF start = center + QPointF(std::cos(startAngle), std::sin(startAngle)) * radius;
    if (path_.elementCount() == 0)
        path_.moveTo(start);
    else
        path_.lineTo(start);
    if (radius == 0 || sweep == 0)
        return;
    // Qt counts degrees counter-clockwise on screen; ours turn clockwise.
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    const double startDegrees = -startAngle * 180 / std::numbers::pi;
    const double sweepDegrees = (clockwise ? sweep : -sweep) * 180 / std::numbers::pi;
    path_.arcTo(box, startDegrees, sweepDegrees);
}

void Path::addRect(const RectF& rect)
{
    if (finite(rect))
        path_.addRect(rect.normalized());
}

void Path::addEllipse(const RectF& rect)
{
    if (finite(rect))
        path_.addEllipse(rect.normalized());
}

void Path::addRoundedRect(const RectF& rect, double cornerRadius)
{
    if (finite(rect))
        appendContinuousRoundedRect(path_, rect, cornerRadius);
}

void Path::addPath(const Path& other)
{
    path_.addPath(other.path_);
}

void Path::closeSubpath()
{
    path_.closeSubpath();
}

RectF Path::boundingRect() const
{
    return path_.boundingRect();
}

std::optional<PointF> Path::currentPoint() const
{
    if (path_.elementCount() == 0)
        return std::nullopt;
    return path_.currentPosition();
}

// ---- Paint -----------------------------------------------------------------

Gradient::Gradient(const QList<Color>& colors)
{
    const qsizetype n = colors.size();
    for (qsizetype i = 0; i < n; ++i)
        stops.append(Stop{colors[i], n == 1 ? 0.0 : double(i) / double(n - 1)});
}

Shading Shading::color(Color c)
{
    Shading s;
    s.kind_ = Kind::color;
    s.color_ = c;
    return s;
}

Shading Shading::linearGradient(const Gradient& g, PointF startPoint, PointF endPoint)
{
    Shading s;
    s.kind_ = Kind::linearGradient;
    s.gradient_ = g;
    s.start_ = startPoint;
    s.end_ = endPoint;
    return s;
}

Shading Shading::radialGradient(const Gradient& g, PointF center, double startRadius, double endRadius)
{
    Shading s;
    s.kind_ = Kind::radialGradient;
    s.gradient_ = g;
    s.start_ = center;
    s.end_ = center;
    s.startRadius_ = startRadius;
    s.endRadius_ = endRadius;
    return s;
}

// ---- Paint as Qt's brushes ---------------------------------------------------

namespace {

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

} // namespace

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

} // namespace horvex
