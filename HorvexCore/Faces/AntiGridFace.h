#pragma once

#include "Model/ClockFace.h"

#include <array>

namespace horvex {

// An analogue clock whose twelve numerals have come loose: each sits on a small
// tilted white card pinned somewhere along its hour's direction, while two true
// hands and a centre dot keep the time. The scatter is fixed, never dated.
class AntiGridFace : public ClockFace {
public:
    // Where a numeral's card sits: `dr` is its distance from the centre as a
    // fraction of the room in its direction, `rot` its tilt in radians.
    struct Jitter {
        double dr = 0;
        double rot = 0;
        friend bool operator==(const Jitter&, const Jitter&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const QList<FacePalette>& palettes();
    // One entry per hour position, index 0 being the top (labelled 12).
    static const std::array<Jitter, 12>& jitters();
};

} // namespace horvex
