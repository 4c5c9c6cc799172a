#pragma once

#include "Faces/AnalogHands.h"
#include "Model/ClockFace.h"

#include <QList>
#include <QString>
#include <optional>

namespace horvex {

// The "Classic" analogue wall clock in three treatments chosen by the variant:
// its own functional dial ("braun": white disc, black numerals and hands, an
// orange second hand), or the Minimalist ("minimalist") or Glass ("glass")
// face, each in a fixed palette of its own. The palette passed in is never used.
class BraunFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The palettes of the Classic face's widget selections; the first,
    // "braun-white", is the palette of the face's own dial.
    static const QList<FacePalette>& webPalettes();
    // The palette a treatment draws with: the first Minimalist palette for
    // "minimalist", the first Glass palette for "glass", else "braun-white".
    static const FacePalette& canonicalPalette(const std::optional<QString>& variantID);

    static HandAngles handAngles(Date date, bool useUTC, bool smooth)
    {
        return analogHandAngles(date, useUTC, smooth);
    }
};

} // namespace horvex
