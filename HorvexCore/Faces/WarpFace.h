#pragma once

#include "Model/ClockFace.h"
#include "Platform/Surface/GraphicsContext.h"

namespace horvex {

// A calm starfield streaming out from just above the middle, over fixed nebula
// clouds, with a large luminous serif time and the seconds and date below it.
class WarpFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static constexpr int starCount = 520;

    // "Tuesday  ·  Mar 4" in the UTC or local calendar.
    static QString dateText(Date date, bool useUTC);
    // The stars at motion time `time` (seconds), streaming from `center` out to `reach`.
    static void drawStarfield(GraphicsContext& context, const FaceEnvironment& env, const Color& warmColor,
                              double time, double reach, PointF center, double width, double height);
    // The additive glow of the time text.
    static void drawBloom(GraphicsContext& context, const QString& text, double size, double x, double y);
};

} // namespace horvex
