#pragma once

#include "Model/ClockFace.h"

#include <QList>
#include <QString>

namespace horvex {

// A bright analog clock whose hands carry a short sentence: its first half
// written along the hour hand, its second half along the minute hand, the two
// meeting at the centre. Ten sentences take turns, one per hour.
class AboutTimeFace : public ClockFace {
public:
    struct Phrase {
        QString hour;    // written on the hour hand
        QString minute;  // written on the minute hand
        friend bool operator==(const Phrase&, const Phrase&) = default;
    };

    // Radians, clockwise from 12 o'clock.
    struct HandAngles {
        double hour = 0;
        double minute = 0;
        friend bool operator==(const HandAngles&, const HandAngles&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const QList<Phrase>& phrases();
    static const QList<FacePalette>& palettes();

    // The sentence of the hour of absolute time the date falls in, 0...9.
    static int phraseIndex(Date date);
    static Phrase phrase(Date date);
    static HandAngles handAngles(Date date, bool useUTC, bool includeSeconds);
};

} // namespace horvex
