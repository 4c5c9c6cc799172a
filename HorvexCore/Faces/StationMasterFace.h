#pragma once

#include "Model/ClockFace.h"

namespace horvex {

// A railway station clock: a plain round dial with bar ticks, broad hands and
// an accent second hand with a disc near its tip. The second hand sweeps the
// dial in 58.5 seconds, waits at 12 and departs again on the minute.
class StationMasterFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // Where the second hand stands on the dial, in seconds (0...60), for a time
    // in seconds. With reduced motion it steps with the whole seconds.
    static double railwaySecond(double t, bool reducedMotion);
};

} // namespace horvex
