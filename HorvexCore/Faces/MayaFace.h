#pragma once

#include "Model/ClockFace.h"

namespace horvex {

// Hours, minutes and seconds as two-place Maya vigesimal numerals: an upper
// place for the twenties over a lower place for the units, each of dots (ones),
// bars (fives) and a shell for zero.
class MayaFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // Draws one value as a numeral of size `size` centred on x with its top at y.
    static void drawNumeral(GraphicsContext& context, int value, double x, double y, double size, Color color);
};

} // namespace horvex
