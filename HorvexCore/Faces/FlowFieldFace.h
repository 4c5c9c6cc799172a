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
    // How many pixels the last frame drawn on this thread laid its trails over (0 where the painter
    // drew them): what a frame's trails cost grows with it, and it is never more than the frame
    // can show. For tests and benchmarks.
    static qint64 trailPixelsLastLaid();
};

} // namespace horvex
