#pragma once

#include "Platform/Date.h"

#include <QString>
#include <QTimeZone>
#include <array>

namespace horvex {

// The wall-clock reading of one instant, in local time or UTC. Every face takes
// the time it shows from here so that the calendar and zone are chosen once.
struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    Date date;
    bool useUTC = false;

    ClockTime() = default;
    ClockTime(Date date, bool useUTC);

    // The zone of the shared calendar: "UTC", or the system's current zone, re-read
    // on every call so that a change of the system zone is followed without a restart.
    static QTimeZone calendar(bool useUTC);

    int displayHour(bool twelveHour) const;
    QString timeString(bool twelveHour) const;
    QString hhmmss() const;
    std::array<int, 6> digits() const;

    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

} // namespace horvex
