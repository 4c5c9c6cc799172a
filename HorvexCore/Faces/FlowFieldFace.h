#pragma once

#include "Model/ClockFace.h"

#include <vector>

namespace horvex {

// A current of 1400 short particle trails streaming through a smooth vector
// field whose phase the minute steers, pulled towards attractors on the hour,
// minute and second hands' positions; a quiet rim of ticks and three glowing
// dots marks the time. Every trail is recomputed from its fixed seed each frame.
class FlowFieldFace : public ClockFace {
public:
    struct Seed {
        double x = 0;
        double y = 0;
        double phase = 0;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const QList<FacePalette>& palettes();
    // The 1400 fixed seed points, built once.
    static const std::vector<Seed>& seeds();
};

} // namespace horvex
