#pragma once

#include "Model/ClockFace.h"

#include <cstdint>

namespace horvex {

// A night sky with twinkling stars, three rippling aurora curtains over dark
// mountain ridges, and a soft serif time. Every random value comes from an
// integer lattice hash, so a frame depends only on its inputs.
class AuroraFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // An integer pair hashed to [0, 1], the same on every platform.
    static double latticeHash(std::int64_t i, std::int64_t j);
    // Smooth value noise over the lattice, in [-1, 1].
    static double valueNoise(double x, double y);
};

} // namespace horvex
