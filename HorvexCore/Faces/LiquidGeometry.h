#pragma once

// Geometry for drawing time as liquid in a vessel: how far the hour has run,
// how a vessel of two chambers shares its contents between them, and which
// part of a vessel's outline a liquid fills when it holds a given share of the
// vessel's area. Polygons are vertex lists in canvas coordinates (y grows
// downwards, so "below" means a larger y); the last vertex joins the first,
// either orientation will do, and fewer than three points make no polygon.
// Every operation is pure and may run on any thread.

#include "Platform/Date.h"

#include <QList>
#include <QPointF>

namespace horvex {

class LiquidGeometry {
public:
    LiquidGeometry() = delete;

    using Polygon = QList<QPointF>;

    struct VesselFractions {
        double upper = 1;
        double lower = 0;
        friend bool operator==(const VesselFractions&, const VesselFractions&) = default;
    };

    // The share of the current hour that has passed, in [0, 1], on the UTC or
    // the local wall clock.
    static double hourProgress(Date date, bool useUTC);

    // The upper chamber empties into the lower one as the progress runs from 0
    // to 1 (clamped; not a number counts as 0). The two always sum to 1.
    static VesselFractions vesselFractions(double progress);

    // The part of the polygon at or below the line y = surfaceY, clipped
    // against that half-plane edge by edge. It may hold fewer than three points
    // (a vessel wholly above the line gives none).
    static Polygon clipBelow(const Polygon& polygon, double surfaceY);

    // The polygon's area, never negative; 0 for fewer than three points.
    static double area(const Polygon& polygon);

    // The part of the polygon under the liquid surface that encloses the given
    // share of its area: empty for no share (or not a number), the polygon
    // itself for a share of 1 or more. The surface is found by bisection of
    // the polygon's height, always in 28 halvings.
    static Polygon filledPolygon(const Polygon& polygon, double fraction);
};

} // namespace horvex
