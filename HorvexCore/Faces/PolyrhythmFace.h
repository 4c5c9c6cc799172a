#pragma once

#include "Model/ClockFace.h"

#include <array>

namespace horvex {

// Three concentric loops for the hour, the minute and the second: a bright dot
// travels each loop once per period, dragging a glowing tail and, in full
// motion, fading echo dots; a centre dot breathes once a minute. The face paints
// no background: whatever the host laid down shows between the loops.
class PolyrhythmFace : public ClockFace {
public:
    struct Ring {
        QString label;
        int count = 0;
        double frac = 0;    // position of the dot, turns from 12 o'clock
        double radius = 0;  // fraction of the base radius
        friend bool operator==(const Ring&, const Ring&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The hour, minute and second rings, in that order. The fractions do not
    // depend on reduced motion.
    static std::array<Ring, 3> rings(Date date, bool useUTC, bool reducedMotion);
    // Scale of the centre dot: it swells and shrinks once a minute.
    static double centerScale(Date date, bool reducedMotion);
};

} // namespace horvex
