#pragma once

#include "Model/ClockFace.h"

#include <QChar>
#include <QString>

namespace horvex {

// A split-flap departure board of six cells (HH MM SS) in a grey housing. A
// cell whose digit changes flips: the old card folds flat towards the hinge
// and the new one unfolds, over a fixed duration.
class FlipboardFace : public ClockFace {
public:
    // The colours of the board, derived from the palette on every frame.
    struct BoardColors {
        Color housing;
        Color housingLow;
        Color flapTop;
        Color flapBot;
        Color flapHi;
        Color flapShade;
        Color seam;
        Color rim;
        Color character;
        Color characterShadow;
        Color screw;
        bool isLight = false;

        static BoardColors from(const FacePalette& palette);
    };

    struct FlipState {
        QChar old;
        QChar current;  // the character the cell flips to
        double progress = 1;
    };

    // How long one flip takes, in seconds.
    static constexpr double flipDuration = 0.45;

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const QList<FacePalette>& palettes();
    // Six characters: hour, minute and second with two digits each.
    static QString digits(Date date, bool useUTC, bool twelveHour);
    // How far into its second the instant is, in [0, 1), also before 1970.
    static double subSecondFraction(Date date);
    // The flip of character position 0-5 at an instant.
    static FlipState flipState(int position, Date date, bool useUTC, bool twelveHour, bool reducedMotion);
};

} // namespace horvex
