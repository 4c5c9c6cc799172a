#pragma once

#include "Model/ClockFace.h"

#include <QString>
#include <QTimeZone>

namespace horvex {

// An environment dashboard: air quality, UV index, humidity and pressure as bare
// radial gauges in the corners around the outdoor temperature, a digital time
// with a blinking colon and the date. A compact widget keeps only the
// air-quality ring around the temperature, with the time below.
class ElementsFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // "Saturday · December 12": the weekday, a middle dot, the month and the day
    // of the month of an instant in a calendar zone.
    static QString weekdayDateLine(Date date, const QTimeZone& calendar);
};

} // namespace horvex
