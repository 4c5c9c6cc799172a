#pragma once

#include "Model/ClockFace.h"

#include <array>

namespace horvex {

// Nine concentric elliptical orbits, one per span of calendar time from the
// minute (innermost) to the year (outermost). Each carries ticks for its
// subdivisions and a glowing arc that grows from the top as the span elapses;
// below them the time with seconds and the date.
class OrbitalFace : public ClockFace {
public:
    struct Ring {
        int divisor;  // ticks on the orbit; 0 for none
        Color color;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const std::array<Ring, 9>& rings();
    // How far each ring's span has elapsed, innermost first.
    static std::array<double, 9> fractions(Date date, bool useUTC);
    // "%d:%02d:%02d" on the 12-hour clock, else "%02d:%02d:%02d".
    static QString timeText(Date date, bool useUTC, bool twelveHour);
    static QString dateText(Date date, bool useUTC);
};

} // namespace horvex
