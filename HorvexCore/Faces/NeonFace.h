#pragma once

#include "Model/ClockFace.h"

#include <array>
#include <vector>

namespace horvex {

// Six glowing seven-segment digits with colons over a dim reflection; the row
// sways and tilts slowly while motion is allowed.
class NeonFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // Lit segments of each decimal digit: 0 top, 1 upper left, 2 upper right,
    // 3 middle, 4 lower left, 5 lower right, 6 bottom.
    static const std::array<std::vector<int>, 10>& digitSegments();
    // Hour tens and units (24-hour), minute tens and units, second tens and units.
    static std::array<int, 6> digits(Date date, bool useUTC);
    // The hue, in degrees, of a palette id: one of the face's own, else 210.
    static double hue(const QString& paletteID);
};

} // namespace horvex
