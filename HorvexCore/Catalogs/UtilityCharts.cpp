/*
 * Turns a series of numbers into two small chart drawings, a polyline and a row of capsule-shaped
 * bars. Each chart splits the work in two: a geometry step maps the values into the given
 * rectangle, and draw runs that step and strokes or fills the result. An empty geometry list means
 * there is nothing to draw, so the checks on count and size sit in the geometry step. Nothing is
 * kept between calls.
 */
#include "Catalogs/UtilityCharts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

QList<PointF> UtilityLineChart::points(const RectF& rect) const
{
    // Filtering comes before spacing, so a gap closes up: 1, NaN, 3 gives two points, one at each
    // side edge.
    QList<double> finite;
    for (double v : values)
        if (std::isfinite(v))
            finite.append(v);
    const qsizetype n = finite.size();
    // The negated comparisons also turn away a NaN size. At least two values are needed, as n - 1
    // is a divisor below.
    if (n < 2 || !(rect.width() > 0) || !(rect.height() > 0))
        return {};
    const auto [lo, hi] = std::minmax_element(finite.begin(), finite.end());
    // Halved so that the span of values near the ends of the double range
    // stays finite; the ratio is the same.
    const double minimum = *lo / 2;
    // The floor keeps a flat series from dividing by zero; its line then lies at 0.88 of the
    // height.
    const double range = std::max(*hi / 2 - minimum, 0.005);
    QList<PointF> result;
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double x = rect.left() + double(i) * rect.width() / double(n - 1);
        // For 10, 20, 30 the halved minimum is 5 and the range 10, so 20 lands at 0.88 - 0.76 *
        // 0.5 = 0.5 of the height.
        const double y = rect.top() + rect.height() * (0.88 - 0.76 * (finite[i] / 2 - minimum) / range);
        result.append(PointF(x, y));
    }
    return result;
}

void UtilityLineChart::draw(GraphicsContext& context, const RectF& rect) const
{
    const QList<PointF> pts = points(rect);
    if (pts.size() < 2)
        return;
    Path path;
    path.move(pts.first());
    for (qsizetype i = 1; i < pts.size(); ++i)
        path.addLine(pts[i]);
    StrokeStyle style;
    style.lineWidth = 2;
    style.lineCap = LineCap::round;
    style.lineJoin = LineJoin::round;
    style.miterLimit = 10;
    context.stroke(path, Shading::color(color), style);
}

QList<RectF> UtilityBarChart::bars(const RectF& rect) const
{
    const qsizetype n = values.size();
    if (n == 0 || !(rect.width() > 0) || !(rect.height() > 0))
        return {};
    const double spacing = 2;
    // Five bars across 100 are (100 - 8) / 5 = 18.4 wide. When the gaps alone fill the rectangle
    // the width is 0, and draw skips such bars.
    const double width = std::max(0.0, (rect.width() - spacing * double(n - 1)) / double(n));
    const double H = rect.height();
    QList<RectF> result;
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        double ratio = 0;
        if (maximum > 0 && std::isfinite(maximum) && std::isfinite(values[i]))
            ratio = values[i] / maximum;
        // The cap is applied last, so a rectangle lower than 2 still holds its bars. With H 40 and
        // maximum 100, a value of 50 gives 20, 150 gives 40 and -5 gives 2.
        const double h = std::min(H, std::max(2.0, H * ratio));
        const double x = rect.left() + double(i) * (width + spacing);
        result.append(RectF(x, rect.bottom() - h, width, h));
    }
    return result;
}

namespace {

// A capsule: a rectangle whose shorter sides are half circles.
void addCapsule(Path& path, const RectF& r)
{
    const double radius = std::min(r.width(), r.height()) / 2;
    if (r.height() >= r.width()) {
        const double x = r.center().x();
        path.move(PointF(x - radius, r.top() + radius));
        // With y growing downward, pi to 2 pi passes over the top, and the arc begins exactly at
        // the point moved to above.
        path.addArc(PointF(x, r.top() + radius), radius, std::numbers::pi, 2 * std::numbers::pi, false);
        path.addArc(PointF(x, r.bottom() - radius), radius, 0, std::numbers::pi, false);
    } else {
        const double y = r.center().y();
        path.move(PointF(r.right() - radius, y - radius));
        path.addArc(PointF(r.right() - radius, y), radius, -std::numbers::pi / 2, std::numbers::pi / 2, false);
        path.addArc(PointF(r.left() + radius, y), radius, std::numbers::pi / 2, 3 * std::numbers::pi / 2, false);
    }
    path.closeSubpath();
}

} // namespace

void UtilityBarChart::draw(GraphicsContext& context, const RectF& rect) const
{
    const QList<RectF> rs = bars(rect);
    if (rs.isEmpty())
        return;
    Path first, others;
    for (qsizetype i = 0; i < rs.size(); ++i)
        if (rs[i].width() > 0)
            addCapsule(i == 0 ? first : others, rs[i]);
    if (!first.isEmpty())
        context.fill(first, Shading::color(color));
    if (others.isEmpty())
        return;
    // The fainter bars are filled solid in a layer that is laid down once at
    // their opacity: far cheaper than composing each see-through bar on its own,
    // and the same picture, as the bars never overlap.
    const double opacity = 0.55;
    context.drawLayer([&](GraphicsContext& faint) {
        faint.setOpacity(opacity);
        faint.drawLayer([&](GraphicsContext& solid) { solid.fill(others, Shading::color(color)); });
    });
}

} // namespace horvex
