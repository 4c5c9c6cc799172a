#pragma once

#include "Platform/Date.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <array>
#include <optional>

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

    // The zone of the shared calendar: "UTC", or the system's current zone. That is read once
    // and kept until the wall-clock watch (WallClockWatch::shared) tells of a change, so a change
    // of the system zone is followed without a restart, and no frame reads the zone files.
    static QTimeZone calendar(bool useUTC);
    // The system's zone may have changed: the next reading reads it afresh. The watch's report
    // calls this; so does whatever changes the zone in the process (TZ, in a test).
    static void zoneChanged();

    // Whole seconds since midnight (0 ..< 86400) of an instant on a zone's wall
    // clock; an invalid zone reads as UTC. Absent for an instant that is not
    // finite or lies beyond any calendar.
    static std::optional<int> secondOfDay(Date date, const QTimeZone& zone);
    // The calendar reading (to the millisecond) of an instant in the shared calendar; absent
    // for an instant that is not finite or lies beyond any calendar.
    static std::optional<QDateTime> reading(Date date, bool useUTC);

    int displayHour(bool twelveHour) const;
    QString timeString(bool twelveHour) const;
    QString hhmmss() const;
    std::array<int, 6> digits() const;

    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

} // namespace horvex
