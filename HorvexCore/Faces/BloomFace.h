#pragma once

#include "Model/ClockFace.h"

namespace horvex {

// A golden-angle seed head of 1500 seeds that grows outward as the minutes fill
// the hour: grown seeds lit, the newest eighteen blooming, the rest waiting as
// faint dots, all in a hue that moves with the hour and breathes each minute.
class BloomFace : public ClockFace {
public:
    static constexpr int seedCount = 1500;
    // The newest seeds within this many of the grown count bloom.
    static constexpr int bloomingSpan = 18;

    static const FaceDescriptor& descriptor();
    static const QList<FacePalette>& palettes();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;
};

} // namespace horvex
