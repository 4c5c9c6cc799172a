#pragma once

#include "Model/ClockFace.h"

namespace horvex {

// A full-bleed sky following the clock's time of day: a zenith-to-horizon
// gradient, stars at night, drifting clouds by day and the sun or moon on a
// fixed arc, with a large twelve-hour time and the date in the lower sky.
class QuellorSkyFace : public ClockFace {
public:
    struct SkyColors {
        Color zenith;
        Color horizon;
        friend bool operator==(const SkyColors&, const SkyColors&) = default;
    };

    // Where the sun (by day) or moon (by night) stands; x and y are fractions of
    // the canvas width and height.
    struct CelestialPosition {
        bool isDay = false;
        double x = 0;
        double y = 0;
        double altitude = 0;
        friend bool operator==(const CelestialPosition&, const CelestialPosition&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // Zenith and horizon colours of a fractional hour (0...24).
    static SkyColors skyColors(double hour);
    // The body's place on its arc: day from 06:00 to 18:00, night the rest.
    static CelestialPosition celestialPosition(double hour);
    // "FRIDAY · DECEMBER 12" for the date in the clock's calendar.
    static QString dateLine(Date date, bool useUTC);
    // A repeatable pseudo-random value in [0, 1) for star and cloud n.
    static double skyHash(int n);
};

} // namespace horvex
