#pragma once

#include "Model/ClockFace.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QHash>
#include <QString>
#include <optional>

namespace horvex {

// An orbital defence of Earth as a clock: the hostile wave comes from the bearing
// of the hour hand and each hour draws its own wave; the minute names the
// doctrine and closes the defence in, ending the hour with a gravity siege; a
// station circles Earth once a minute; the shield is the part of the day still
// to come.
class SpaceRageSortieFace : public ClockFace {
public:
    // Cells of the sprite sheet, each showing its craft pointing up.
    enum class Sprite {
        allyLeft, allyMiddle, allyRight,
        hostileLeft, hostileMiddle, hostileRight,
        heavyLeft, heavyMiddle, heavyRight,
        secondStation, minuteCannon, shipyard, gravityCore,
    };
    struct Cell {
        int x, y, size;
    };
    struct Fleet {
        int defenders, hostiles, tracers;
        friend bool operator==(const Fleet&, const Fleet&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The angle of the hour hand from the canvas centre: −π/2 at twelve, 0 at three.
    static double hostileBearing(Date date, bool useUTC);
    // The part of the calendar day still to come, 1 at midnight.
    static double dayRemainingFraction(Date date, bool useUTC);
    // The label of the hour's phase for a minute.
    static QString doctrine(int minute);

    static Cell cell(Sprite sprite);
    static double unitHash(double v);
    // year × 10⁶ + month × 10⁴ + day × 100 + hour.
    static double theaterSeed(Date date, bool useUTC);
    static Fleet fleet(double W, double H);
    // 5 % of the shorter side, kept within 22 to 52 points.
    static double spriteUnit(double W, double H);
    // From the centre along angle a to 30 points beyond the canvas edge.
    static double edgeDistance(double a, double W, double H);

    // The sprites cut from the program's sheet; empty when it has none.
    static const QHash<Sprite, Image>& spriteImages();
};

inline size_t qHash(SpaceRageSortieFace::Sprite s, size_t seed = 0) { return ::qHash(int(s), seed); }

} // namespace horvex
