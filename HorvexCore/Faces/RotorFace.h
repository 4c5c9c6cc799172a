#pragma once

#include "Model/ClockFace.h"

namespace horvex {

// A handless watch: fixed hour and minute numeral rings, each covered by an
// off-centre mask disc that turns like a hand, so that only a lens-shaped
// window near the mask's rim shows the current hour or minute under a marker.
class RotorFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    static const QList<FacePalette>& palettes();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The turn of each mask, radians clockwise from twelve o'clock.
    struct Angles {
        double hour = 0;
        double minute = 0;
    };
    static Angles angles(Date date, bool useUTC, bool reducedMotion);
};

} // namespace horvex
