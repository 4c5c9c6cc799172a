#pragma once

#include "Model/ClockFace.h"

#include <QPointF>

#include <array>
#include <vector>

namespace horvex {

// One long orbit of a strange attractor, projected to the plane, as a clock
// track: twelve ticks at equal arc-length fractions, and hour, minute and
// second beads riding the orbit once per twelve hours, hour and minute.
class LorenzFace : public ClockFace {
public:
    using Point3 = std::array<double, 3>;

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The integrated orbits, each built once per process on first use.
    static const std::vector<Point3>& lorenzOrbit();
    static const std::vector<Point3>& aizawaOrbit();

    // The orbit projected for a canvas: screen points, depth weights in [0, 1]
    // and cumulative arc lengths (arc[0] = 0).
    struct Track {
        std::vector<QPointF> points;
        std::vector<double> depth;
        std::vector<double> arc;
        // The point at a fraction of the track's length.
        QPointF at(double fraction) const;
    };
    static Track track(bool aizawa, SizeF size);

    // How many pixels the picture of the track the last frame drawn on this thread laid down
    // (stroked then, or kept from an earlier frame) spans; 0 where the painter stroked it on the
    // canvas. Past a screen's size it is never more than the frame can show. For tests.
    static qint64 trackPixelsLastLaid();
};

} // namespace horvex
