#pragma once

#include "Model/ClockFace.h"

#include <QString>

namespace horvex {

// Streaks fly outward at a warp factor set by the hour, sixty buoys fill with
// the minutes and a warm meteor launches from the centre every second.
class MeteorWarpFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static int warpFactor(int hour);
    static int activeStreakCount(int hour);
    static QString arcadeDateLine(Date date, bool useUTC);
};

} // namespace horvex
