#pragma once

#include "Model/ClockFace.h"

namespace horvex {

// The time as a flower: twelve outer sepals mark the hours (the current one in
// the accent colour), ten long petals the minutes in six-minute spans (the
// current petal grows through its span), and twelve small corolla petals
// around a bright centre fill up with the seconds in five-second steps.
class DaisyClockFace : public ClockFace {
public:
    struct State {
        int hourIndex = 0;          // 0-11, the hour on a 12-hour dial
        int minutePetal = 0;        // 0-9, the petal of the current six-minute span
        double minuteProgress = 0;  // 0 ..< 1, how far that span has run
        int corollaPetals = 0;      // 0-12 lit corolla petals
        friend bool operator==(const State&, const State&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static State state(Date date, bool useUTC, bool reducedMotion, bool widgetRendering);
};

} // namespace horvex
