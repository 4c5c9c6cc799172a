#pragma once

#include "Platform/Surface/GraphicsContext.h"

#include <QList>

namespace horvex {

// A bare polyline of a series across a rectangle: the lowest value at 88 % of
// the height from the top, the highest at 12 %. Values that are not numbers
// are left out; fewer than two numbers draw nothing.
struct UtilityLineChart {
    QList<double> values;
    Color color;

    void draw(GraphicsContext& context, const RectF& rect) const;
    // Where each drawn value lands (empty when nothing is drawn).
    QList<PointF> points(const RectF& rect) const;
};

// A row of rounded bars against a fixed maximum; the first bar at full
// opacity, the others at 0.55. A bar is at least 2 points high and at most
// the rectangle's height. A maximum that is not a positive number, and values
// that are not numbers, give bars of the least height.
struct UtilityBarChart {
    QList<double> values;
    double maximum = 100;
    Color color;

    void draw(GraphicsContext& context, const RectF& rect) const;
    QList<RectF> bars(const RectF& rect) const;
};

} // namespace horvex
