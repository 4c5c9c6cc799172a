#pragma once

#include "Model/ClockFace.h"

namespace horvex {

// Two folding fans of thin blades opening clockwise from 12 o'clock: the long
// minute fan spread to the minute hand, the short hour fan to the hour hand,
// each blade warm orange at 12 turning cool blue at the leading edge.
class ManifoldFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const QList<FacePalette>& palettes();
    // 12 o'clock as a polar angle of the y-down canvas.
    static constexpr double startAngle = -1.5707963267948966;

    // HSL to an opaque sRGB colour: hue in degrees (finite), saturation and
    // lightness in [0, 1].
    static Color color(double hue, double saturation, double lightness);
    // Blades of the minute fan and of the hour fan for an instant.
    static int minuteBladeCount(double minuteFraction);
    static int hourBladeCount(int hour12, double minuteFraction);
};

} // namespace horvex
