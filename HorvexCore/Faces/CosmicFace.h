#pragma once

#include "Model/ClockFace.h"

namespace horvex {

// An astrolabe: twinkling stars, a moon in the middle shaded by its true
// terminator, a sun riding a 24-hour horizon ring (midnight at the bottom, noon
// at the top), a zodiac wheel turned so that the sun's ecliptic longitude is at
// the top, and a faint glow in the colour of the season. Variants: the southern
// sky, a minimal sky, and a weather sky with the hourly temperatures around the
// dial.
class CosmicFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;
};

} // namespace horvex
