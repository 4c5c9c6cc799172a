#include "Faces/AnalogHands.h"

#include "Model/ClockTime.h"

#include <cmath>
#include <numbers>

namespace horvex {

double subSecondFraction(Date date)
{
    const double t = date.unixSeconds();
    if (!std::isfinite(t))
        return 0;
    double f = std::fmod(t, 1.0);
    if (f < 0)
        f += 1;
    // A remainder a hair below zero rounds up to exactly 1 when lifted.
    return f < 1 ? f : 0;
}

HandAngles analogHandAngles(Date date, bool useUTC, bool smooth)
{
    const ClockTime t(date, useUTC);
    const double f = smooth ? subSecondFraction(date) : 0;
    const double s = (t.second + f) / 60;
    const double m = (t.minute + s) / 60;
    const double h = ((t.hour % 12) + m) / 12;
    constexpr double turn = 2 * std::numbers::pi;
    return {h * turn, m * turn, s * turn};
}

} // namespace horvex
