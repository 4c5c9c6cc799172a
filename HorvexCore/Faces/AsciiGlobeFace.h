#pragma once

#include "Model/ClockFace.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <optional>

namespace horvex {

// A slowly turning globe set in text characters, shaded by a fixed light and
// coloured by land and water, with the UTC time; on full canvases also the UTC
// date and eight world cities with their local times and offsets. It paints no
// background: whatever the host drew shows between the characters.
class AsciiGlobeFace : public ClockFace {
public:
    struct City {
        QString name;
        QString zoneID;
        friend bool operator==(const City&, const City&) = default;
    };
    struct CityTime {
        QString name;
        QString time;
        friend bool operator==(const CityTime&, const CityTime&) = default;
    };

    static constexpr int gridSize = 48;           // characters per row and rows per globe
    static constexpr double rotationSpeed = 0.3;  // radians per second
    static constexpr double frozenPhase = 1.5;    // radians, under reduced motion

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;
    // In a widget the time shows no seconds; a still globe then changes only with the minute.
    bool changesOnlyOnTheMinute(const FaceEnvironment& env) const override
    {
        return env.widgetRendering && env.reducedMotion;
    }

    // Nine characters from darkest to brightest.
    static const std::array<QChar, 9>& asciiRamp();
    static const QList<City>& cities();

    // The rotation in radians: the meridian under the globe's centre column.
    static double phase(Date date, bool reducedMotion);
    // `rows` strings of `cols` characters: the shaded globe at that rotation.
    static QStringList frame(double phase, int cols, int rows);
    static bool isLand(double latDeg, double lonDeg);
    // Each city's local "HH:MM", in the order of cities().
    static QList<CityTime> cityTimes(Date date);
    // "HH:MM" of the instant in a zone; "--:--" without one.
    static QString localTimeText(const std::optional<QTimeZone>& zone, Date date);
    // "UTC", "UTC+1", "UTC-8", "UTC+5:30" …
    static QString offsetString(const QString& zoneID, Date at);
    // "FRI, 12 DEC 2025 · UTC".
    static QString utcDateLine(Date date);
};

} // namespace horvex
