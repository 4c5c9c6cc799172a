#pragma once

#include "Model/ClockFace.h"

#include <QList>
#include <QString>

namespace horvex {

// Ten concentric progress rings, from the second (innermost) out to the
// decade, around the clock time; the "labeled" variant writes each ring's name
// and percentage at its top.
class YearFace : public ClockFace {
public:
    struct Ring {
        QString label;
        double progress = 0;  // the part of the span that has passed, 0...1
        friend bool operator==(const Ring&, const Ring&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The ten rings, innermost first, in the UTC or the local calendar.
    static QList<Ring> rings(Date date, bool useUTC);
};

} // namespace horvex
