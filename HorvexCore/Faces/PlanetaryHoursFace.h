#pragma once

#include "Model/ClockFace.h"

#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace horvex {

// The wheel of unequal planetary hours: sunrise to sunset and sunset to the
// next sunrise each cut into twelve hours, every hour ruled by one of the seven
// classical planets in the Chaldean order from the weekday's ruler. The hour
// holding the instant glows, with its planet large in the middle.
class PlanetaryHoursFace : public ClockFace {
public:
    struct Seg {
        QString planet;
        Date start;
        Date end;
        bool day = false;
    };
    struct Hours {
        std::vector<Seg> segs;
        Date rise;
        Date set;
        QString ruler;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const QStringList& chaldeanOrder();
    static const QStringList& dayRulers();
    // The planet's symbol, "?" for a name that is not a planet.
    static QString planetSymbol(const QString& planet);
    static Color color(const QString& planet);
    // The planetary day holding an instant; absent in polar conditions. Its ruler
    // is the weekday of the sunrise that began it, read in the place's zone; an
    // invalid zone stands for the place's mean solar time.
    static std::optional<Hours> hours(Date at, double lat, double lon, const QTimeZone& zone = QTimeZone());
    // The zone a place's weekdays are read in: its own when known and valid,
    // otherwise invalid (mean solar time at its longitude).
    static QTimeZone placeZone(const GeoLocation& place);
    // Index of the hour holding the instant, -1 when none does.
    static int activeIndex(const Hours& hours, Date at);
    // "1H 30M", "25M": the remaining time of an hour.
    static QString durationText(double seconds);
};

} // namespace horvex
