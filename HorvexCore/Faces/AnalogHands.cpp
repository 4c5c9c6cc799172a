/*
 * Turns a clock reading into hand angles by folding each unit into the next larger one, so 3:30:00
 * puts the hour hand at 3.5/12 of a turn.
 */
#include "Faces/AnalogHands.h"

#include "Model/ClockTime.h"

#include <cmath>
#include <numbers>

namespace horvex {

HandAngles analogHandAngles(Date date, bool useUTC, bool smooth)
{
    const ClockTime t(date, useUTC);
    const double f = smooth ? date.fractionOfSecond() : 0;
    const double s = (t.second + f) / 60;
    const double m = (t.minute + s) / 60;
    const double h = ((t.hour % 12) + m) / 12;
    constexpr double turn = 2 * std::numbers::pi;
    return {h * turn, m * turn, s * turn};
}

} // namespace horvex
