#include "Faces/LiquidGeometry.h"

#include "Model/ClockTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace horvex {

namespace {

// Clamped to [0, 1]; not a number sits at the empty end.
double unitClamped(double value)
{
    if (std::isnan(value) || value < 0)
        return 0;
    return std::min(value, 1.0);
}

} // namespace

double LiquidGeometry::hourProgress(Date date, bool useUTC)
{
    // The wall clock's second and the instant's fraction of it are taken from
    // the same whole second, so the progress never steps back at a boundary.
    const double t = date.unixSeconds();
    if (!std::isfinite(t))
        return 0;
    const double whole = std::floor(t);
    const double fraction = t - whole;
    int minute = 0, second = 0;
    if (const std::optional<int> ofDay = ClockTime::secondOfDay(Date::fromUnix(whole), ClockTime::calendar(useUTC))) {
        minute = (*ofDay / 60) % 60;
        second = *ofDay % 60;
    }
    return unitClamped((minute + (second + fraction) / 60) / 60);
}

LiquidGeometry::VesselFractions LiquidGeometry::vesselFractions(double progress)
{
    const double p = unitClamped(progress);
    return {1 - p, p};
}

LiquidGeometry::Polygon LiquidGeometry::clipBelow(const Polygon& polygon, double surfaceY)
{
    Polygon kept;
    const qsizetype n = polygon.size();
    if (n < 3)
        return kept;
    const auto crossing = [surfaceY](QPointF from, QPointF to, Polygon& out) {
        const double dy = to.y() - from.y();
        if (std::abs(dy) > std::numeric_limits<double>::epsilon())
            out.append(QPointF(from.x() + (to.x() - from.x()) * (surfaceY - from.y()) / dy, surfaceY));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF current = polygon[i];
        const QPointF next = polygon[(i + 1) % n];
        const bool currentInside = surfaceY <= current.y();
        const bool nextInside = surfaceY <= next.y();
        if (currentInside) {
            kept.append(current);
            if (!nextInside)
                crossing(current, next, kept);
        } else if (nextInside) {
            // The next vertex itself is added when its own edge is walked.
            crossing(current, next, kept);
        }
    }
    return kept;
}

double LiquidGeometry::area(const Polygon& polygon)
{
    const qsizetype n = polygon.size();
    if (n < 3)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % n];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(sum) / 2;
}

LiquidGeometry::Polygon LiquidGeometry::filledPolygon(const Polygon& polygon, double fraction)
{
    if (polygon.size() < 3 || std::isnan(fraction) || fraction <= 0)
        return {};
    if (fraction >= 1)
        return polygon;
    const double target = fraction * area(polygon);
    double low = polygon.front().y();
    double high = low;
    for (const QPointF& p : polygon) {
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    // A fixed number of halvings rather than a tolerance: the surface lands
    // within the vessel's height / 2^28 whatever the polygon's scale.
    for (int step = 0; step < 28; ++step) {
        const double mid = (low + high) / 2;
        const double below = area(clipBelow(polygon, mid));
        if (target < below)
            low = mid;  // too much liquid under a surface this high: lower it
        else
            high = mid;
    }
    return clipBelow(polygon, (low + high) / 2);
}

} // namespace horvex
