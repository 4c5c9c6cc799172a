#pragma once

#include "Platform/Date.h"

namespace horvex {

// The angles of an analogue clock's three hands, in radians clockwise from 12 o'clock.
struct HandAngles {
    double hour = 0;
    double minute = 0;
    double second = 0;
    friend bool operator==(const HandAngles&, const HandAngles&) = default;
};

// Hand angles for the clock reading of a date. With `smooth` the second hand
// carries the fraction of the current second, and the minute and hour hands
// carry everything below them, so all three sweep; without it they step once
// a second.
HandAngles analogHandAngles(Date date, bool useUTC, bool smooth);

} // namespace horvex
