#pragma once

#include "Model/ClockFace.h"

namespace horvex {

class Path;

// Hour, minute and second as pairs of base-twenty digits drawn as Kaktovik
// line work: slanted strokes for units, chevrons for fives, a cross for zero.
class KaktovikFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The open line segments of digit n (0-19) in the square box at (x, y) of side S.
    static void addDigitGlyph(Path& path, int n, double x, double y, double S);
};

} // namespace horvex
