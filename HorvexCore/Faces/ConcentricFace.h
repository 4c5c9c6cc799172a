#pragma once

#include "Model/ClockFace.h"

#include <QList>
#include <QString>

namespace horvex {

// Seventeen concentric duration rings, from the current minute out to the
// current millennium, around a small analogue dial (the regulator). Each ring
// shows how much of its span has passed and where the present stands in it.
class ConcentricFace : public ClockFace {
public:
    struct DurationRing {
        QString name;   // the span's name in capitals, e.g. "LUNATION"
        QString value;  // where the present stands in the span, e.g. "lunar day 12.4"
        double frac = 0;  // the elapsed fraction of the span, 0...1
        friend bool operator==(const DurationRing&, const DurationRing&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The seventeen rings for an instant, innermost (MINUTE) first, read in UTC
    // or in the system's current time zone.
    static QList<DurationRing> rings(Date date, bool useUTC);
};

} // namespace horvex
