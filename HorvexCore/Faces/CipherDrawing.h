/*
 * Builds stroke styles and simple paths and paints them in a single flat colour. A drawer makes a
 * path with line, circle or polygon, or appends several circles to one path, then hands it to fill
 * or stroke, which wrap the colour in a Shading. The helpers keep no state, so only the order of
 * the paint calls decides what lies on top.
 */
#pragma once

// Small drawing helpers shared by the Cipher face's drawer files.

#include "Platform/Surface/GraphicsContext.h"

#include <initializer_list>

namespace horvex::cipher {

// The stroke styles the scripts use; every one has miter limit 10 and no dash.
inline StrokeStyle plain(double width) { return StrokeStyle{width, LineCap::butt, LineJoin::miter, 10, {}, 0}; }
inline StrokeStyle roundMiter(double width) { return StrokeStyle{width, LineCap::round, LineJoin::miter, 10, {}, 0}; }
// Unlike roundMiter, this rounds both the caps and the joins.
inline StrokeStyle roundJoin(double width) { return StrokeStyle{width, LineCap::round, LineJoin::round, 10, {}, 0}; }
inline StrokeStyle buttRound(double width) { return StrokeStyle{width, LineCap::butt, LineJoin::round, 10, {}, 0}; }

inline Path line(PointF a, PointF b)
{
    Path p;
    p.move(a);
    p.addLine(b);
    return p;
}

inline Path line(double x1, double y1, double x2, double y2) { return line(PointF(x1, y1), PointF(x2, y2)); }

inline Path circle(double cx, double cy, double r) { return Path::ellipse(RectF(cx - r, cy - r, 2 * r, 2 * r)); }

inline void addCircle(Path& p, double cx, double cy, double r) { p.addEllipse(RectF(cx - r, cy - r, 2 * r, 2 * r)); }

inline Path polygon(std::initializer_list<PointF> points)
{
    Path p;
    bool first = true;
    for (const PointF& pt : points) {
        if (first)
            p.move(pt);
        else
            p.addLine(pt);
        first = false;
    }
    // Closing adds the last edge, so callers do not repeat the first point.
    p.closeSubpath();
    return p;
}

inline void fill(GraphicsContext& c, const Path& p, Color color) { c.fill(p, Shading::color(color)); }
inline void stroke(GraphicsContext& c, const Path& p, Color color, const StrokeStyle& style)
{
    c.stroke(p, Shading::color(color), style);
}

} // namespace horvex::cipher
