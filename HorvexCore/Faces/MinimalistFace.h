#pragma once

#include "Faces/AnalogHands.h"
#include "Model/ClockFace.h"

#include <QList>
#include <QRectF>

namespace horvex {

class Path;

// A soft, neumorphic analogue dial: a disc of the background colour raised out
// of the page by a dark shadow below right and a light one above left, with an
// inner shadow ring, fine ticks, optional numerals and three hands. Reached as
// the Classic face's "minimalist" treatment. It paints no canvas background.
class MinimalistFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // Five palettes, "light" first.
    static const QList<FacePalette>& webPalettes();

    static HandAngles handAngles(Date date, bool useUTC, bool smooth)
    {
        return analogHandAngles(date, useUTC, smooth);
    }

    // An inner shadow along the edge of a shape: a dark line offset down-right and
    // a light one offset up-left, blurred together and kept inside the shape.
    static void drawInsetShadow(GraphicsContext& context, const Path& shape, const QRectF& bounds,
                                const FacePalette& palette, double blurLength, double lineLength, double offsetLength);
};

} // namespace horvex
