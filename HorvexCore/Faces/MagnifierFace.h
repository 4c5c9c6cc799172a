#pragma once

#include "Model/ClockFace.h"

namespace horvex {

// Three tapes of tiny two-digit numerals (hours 00-23, minutes, seconds) slide
// so the current value sits at the centre, under a round lens that shows the
// same tape enlarged in dark ink on pale glass.
class MagnifierFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    static const QList<FacePalette>& palettes();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The share of a second a tape takes to move into its next value; it rests
    // on its value the rest of the time.
    static constexpr double stepLength = 0.3;
    // Where each tape stands, in steps of its own unit (hours, minutes, seconds):
    // the value, plus how far the move into the next value has come.
    struct Positions {
        double hours = 0;
        double minutes = 0;
        double seconds = 0;
    };
    static Positions positions(Date date, bool useUTC, bool reducedMotion);
    // Within each step a tape starts from rest and speeds up into the next value.
    static double eased(double position);
    // The index under the lens: the eased position rounded, halves away from zero.
    static long long centreIndex(double eased);
};

} // namespace horvex
