#pragma once

#include "Model/ClockFace.h"

#include <array>

namespace horvex {

// The Moon of the moment: a disc on a soft glow, lit up to the terminator of
// the current phase, with six shaded craters; below it the phase name, the lit
// percentage and the Moon's age, and the place name above them. A compact
// widget keeps only the disc and the percentage.
class MoonTrackFace : public ClockFace {
public:
    // A crater's centre (u, v) and radius w, in disc radii from the disc's centre.
    struct Crater {
        double u, v, w;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const std::array<Crater, 6>& craters();
    // The fixed sideways nudge of crater k, in disc radii.
    static double craterJitter(int k);
    // The lit percentage, halves rounded away from zero.
    static int percent(double illumination);
    // "37% · AGE 5.2d".
    static QString readingLine(double illumination, double ageDays);
};

} // namespace horvex
