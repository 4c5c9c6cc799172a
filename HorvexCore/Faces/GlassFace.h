#pragma once

#include "Faces/AnalogHands.h"
#include "Model/ClockFace.h"

#include <QList>
#include <QString>

namespace horvex {

// A frosted glass analogue dial floating over three slowly drifting, blurred
// pools of coloured light on a dark gradient. Reached as the Classic face's
// "glass" treatment.
class GlassFace : public ClockFace {
public:
    // One colour scene: background gradient, the three lights and the second hand.
    struct GlassTheme {
        QString id;
        Color g1;
        Color g2;
        Color blob1;
        Color blob2;
        Color blob3;
        Color second;
        friend bool operator==(const GlassTheme&, const GlassTheme&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const QList<GlassTheme>& themes();
    // One palette per theme, in the same order: "aurora" first.
    static const QList<FacePalette>& palettes();
    // The theme whose id is the environment palette's id, else the first.
    static const GlassTheme& theme(const FaceEnvironment& env);

    static HandAngles handAngles(Date date, bool useUTC, bool smooth)
    {
        return analogHandAngles(date, useUTC, smooth);
    }
};

} // namespace horvex
