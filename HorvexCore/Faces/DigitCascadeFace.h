#pragma once

#include "Model/ClockFace.h"

#include <array>

namespace horvex {

// Hours, minutes and seconds as six vertical reels of digits seen through a
// window: the live digit sits sharp in a focal band across the middle, its
// neighbours shrink, fade and blur with distance, and a reel eases up into
// place when its digit changes.
class DigitCascadeFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The face's own "cascade" palette, then mono and bio.
    static const QList<FacePalette>& palettes();
    // The live digits' colours for hours, minutes and seconds, whatever the palette.
    static const std::array<Color, 3>& groupColors();
};

} // namespace horvex
