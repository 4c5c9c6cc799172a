#pragma once

#include "Model/ClockFace.h"
#include "Model/ClockTime.h"

#include <array>

namespace horvex {

// A binary-coded-decimal clock: one column of 8-4-2-1 dots per digit of the
// 24-hour time, the decimal digit printed small under its column.
class BinaryFace : public ClockFace {
public:
    using Column = std::array<bool, 4>;

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The six digits of the time as columns of bits, most significant (8) first.
    static std::array<Column, 6> litMatrix(const ClockTime& time);
};

} // namespace horvex
