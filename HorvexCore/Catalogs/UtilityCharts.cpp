#include "Catalogs/UtilityCharts.h"

#include <algorithm>
#include <cmath>

namespace horvex {

QList<PointF> UtilityLineChart::points(const RectF& rect) const
{
    QList<double> finite;
    for (double v : values)
        if (std::isfinite(v))
            finite.append(v);
    const qsizetype n = finite.size();
    if (n < 2 || !(rect.width() > 0) || !(rect.height() > 0))
        return {};
    const auto [lo, hi] = std::minmax_element(finite.begin(), finite.end());
    // Halved so that the span of values near the ends of the double range
    // stays finite; the ratio is the same.
    const double minimum = *lo / 2;
    const double range = std::max(*hi / 2 - minimum, 0.005);
    QList<PointF> result;
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double x = rect.left() + double(i) * rect.width() / double(n - 1);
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
    const double width = std::max(0.0, (rect.width() - spacing * double(n - 1)) / double(n));
    const double H = rect.height();
    QList<RectF> result;
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        double ratio = 0;
        if (maximum > 0 && std::isfinite(maximum) && std::isfinite(values[i]))
            ratio = values[i] / maximum;
        const double h = std::min(H, std::max(2.0, H * ratio));
        const double x = rect.left() + double(i) * (width + spacing);
        result.append(RectF(x, rect.bottom() - h, width, h));
    }
    return result;
}

void UtilityBarChart::draw(GraphicsContext& context, const RectF& rect) const
{
    const QList<RectF> rs = bars(rect);
    for (qsizetype i = 0; i < rs.size(); ++i) {
        const RectF& r = rs[i];
        if (!(r.width() > 0))
            continue;
        const double radius = std::min(r.width(), r.height()) / 2;
        context.fill(Path::roundedRect(r, radius), Shading::color(i == 0 ? color : color.withOpacity(0.55)));
    }
}

} // namespace horvex
