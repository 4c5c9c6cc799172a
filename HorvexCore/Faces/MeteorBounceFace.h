#pragma once

#include "Model/ClockFace.h"
#include "Platform/Surface/GraphicsContext.h"

#include <array>
#include <cstdint>

namespace horvex {

// A glowing meteor bounces around the canvas, touching one wall every second
// and landing on a corner at every minute rollover.
class MeteorBounceFace : public ClockFace {
public:
    // A point of the walk in unfolded coordinates: the plane is tiled with
    // mirrored unit squares, every whole-number line is a wall.
    struct LatticePoint {
        double x = 0;
        double y = 0;
        friend bool operator==(const LatticePoint&, const LatticePoint&) = default;
    };
    using Lattice = std::array<LatticePoint, 61>;

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The walk of minute M (minutes since 1970): a corner at 0 and 60, one wall per second between.
    static Lattice lattice(std::int64_t minute);
    // The canvas point of the meteor `seconds` into the minute.
    static PointF meteorPosition(const Lattice& lattice, double seconds, SizeF size);
};

} // namespace horvex
