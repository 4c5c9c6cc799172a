#pragma once

#include "Model/ClockFace.h"

namespace horvex {

// Large serif time filled with a diagonal gradient over three soft, blurred
// colour blobs drifting across the background; below it a frosted capsule fills
// across each minute beside the current second.
class LuminaFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    static const QList<FacePalette>& webPalettes();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // How much of the current minute has passed, 0...1; whole seconds only
    // unless `smooth`.
    static double fillFraction(Date date, bool useUTC, bool smooth);
};

} // namespace horvex
