#pragma once

#include "Model/ClockFace.h"

#include <array>

namespace horvex {

// Three concentric dials (seconds, minutes, weekday) turn under a fixed index
// at 12 o'clock so that the current value always stands at the top; the hour
// stands large in the middle.
class VernierFace : public ClockFace {
public:
    // The look of the dial bodies, chosen by the palette.
    enum class Material { floating, brass, bluedMetal, suede, letterpress };

    struct DayValues {
        int weekday = 0; // 0 = Sunday
        int dayOfMonth = 1;
        friend bool operator==(const DayValues&, const DayValues&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const QList<FacePalette>& webPalettes();
    // Radii of the seconds, minutes and weekday bodies as fractions of the face scale.
    static constexpr std::array<double, 3> bodyRadiusFractions = {0.475, 0.375, 0.26};

    static Material material(const QString& paletteID);
    static DayValues dayValues(Date date, bool useUTC);
    static double dialFraction(int value, int count, double sub);
};

} // namespace horvex
