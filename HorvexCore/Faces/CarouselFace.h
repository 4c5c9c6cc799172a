#pragma once

#include "Model/ClockFace.h"

namespace horvex {

// A round metal dial with three turning rings of numbers (seconds, minutes,
// hours); each ring brings its live value into an engraved groove at
// 3 o'clock. A dark panel over the left half carries a digital read-out.
class CarouselFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The five brushed-metal palettes, then mono.
    static const QList<FacePalette>& palettes();
};

} // namespace horvex
