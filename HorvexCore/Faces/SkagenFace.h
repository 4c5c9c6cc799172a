#pragma once

#include "Model/ClockFace.h"

#include <optional>

namespace horvex {

// A minimalist analogue dial: a round plate floating on the background with a
// soft shadow, fine vertical stripes in its middle, sixty hairline ticks, the
// word SKAGEN and three slim hands.
class SkagenFace : public ClockFace {
public:
    struct Angles {
        double hour = 0;
        double minute = 0;
        std::optional<double> second;  // absent when drawn as a widget
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // Radians clockwise from 12 o'clock. The hands sweep with the fraction of
    // the second unless motion is reduced; a widget shows the whole minute and
    // no second hand.
    static Angles handAngles(Date date, bool useUTC, bool reducedMotion, bool widgetRendering);
};

} // namespace horvex
