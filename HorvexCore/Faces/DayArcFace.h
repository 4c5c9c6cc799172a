#pragma once

#include "Model/ClockFace.h"

#include <QString>
#include <QTimeZone>

namespace horvex {

// The day's daylight window as a flattened arch: sunrise at the left end of a
// horizon line, sunset at the right, a dotted track between them, the part
// already travelled glowing from amber to cyan and the sun at its place. Below
// it the time, the sunrise and sunset times and the daylight left (or the wait
// until sunrise). Days without a sunrise or sunset show a polar message instead.
class DayArcFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // Hour × 60 + minute + second / 60 of the instant on the calendar's wall
    // clock; an instant the calendar cannot read counts as 0.
    static double minutesOfDay(Date date, const QTimeZone& calendar);
    // A minute of the day as "HH:MM", or "H:MM AM"/"H:MM PM": rounded to the
    // nearest minute and wrapped into one day.
    static QString clockText(double minutes, bool twelveHour);
    // Whole seconds as "Hh MMm SSs"; negative durations show as zero.
    static QString durationText(double seconds);
};

} // namespace horvex
