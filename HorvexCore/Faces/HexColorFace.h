#pragma once

#include "Model/ClockFace.h"
#include "Model/ClockTime.h"

namespace horvex {

// The 24-hour time read as a colour code: 12:34:56 paints the canvas #123456
// and prints the code in the middle.
class HexColorFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // "#HHMMSS" of the 24-hour time.
    static QString code(const ClockTime& time);
    // The colour whose hex code is that string: each two decimal digits read as hex.
    static Color color(const ClockTime& time);
};

} // namespace horvex
