#pragma once

#include "Model/ClockFace.h"

#include <QList>
#include <QString>
#include <optional>

namespace horvex {

class Path;

// A tide instrument: the water level around now as a filled chart with a now
// marker, dots and times at each high and low water, and a row of readings.
// It draws a tide station's predictions when the screen data carries at least
// two points, and a built-in harmonic model of the clock otherwise. In a wide
// compact widget it becomes a small panel with the next turn and a thin curve.
class TideFace : public ClockFace {
public:
    // A level at an instant: model levels are dimensionless, station levels metres.
    struct CurveSample {
        Date t;
        double v = 0;
        friend bool operator==(const CurveSample&, const CurveSample&) = default;
    };
    struct Curve {
        double current = 0;
        QList<CurveSample> points;
    };
    // "H" for high water, "L" for low water, where the water turns: a station's
    // point, or the model's own turning instant.
    struct TideEvent {
        QString type;
        Date time;
        double value = 0;
        friend bool operator==(const TideEvent&, const TideEvent&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The harmonic model: three tidal terms of the clock's seconds, counted on
    // without a break through midnight (in the zone's standard time, or UTC).
    static double tideHeight(Date date, bool useUTC);
    // Rising when the level a minute later is at least the level now.
    static bool isRising(Date date, bool useUTC);
    // `samples` model levels evenly spread over a window centred on `centre`,
    // and the level at the centre.
    static Curve tideCurve(Date centre, double windowHours, int samples, bool useUTC);
    // The most telling turning point of the model within seven hours ahead;
    // turns in the next six hours win over farther ones.
    static std::optional<TideEvent> nextEvent(Date after, bool useUTC);
    // Every high and low water of the model strictly between two instants (at
    // most a week apart), in order, at the instant the water turns.
    static QList<TideEvent> modelTurns(Date from, Date to, bool useUTC);

    // Station points: the height at an instant, linear between neighbours and
    // held beyond either end; absent only for no points.
    static std::optional<double> interpolatedHeight(Date date, const QList<TideData::Point>& points);
    // The first turn of the station points after an instant.
    static std::optional<TideEvent> stationNextEvent(Date after, const QList<TideData::Point>& points);

    // Five horizontal rules, at quarters of the chart's height.
    static void addChartGridLines(Path& path, double top, double height, double left, double right);

    // What one frame shows, from the station or the model.
    struct Reading {
        bool station = false;
        QString stationLabel;
        QList<CurveSample> samples;
        double level = 0;
        bool rising = true;
        std::optional<TideEvent> next;
        // The model's turns within seven hours either side; the station's are its points.
        QList<TideEvent> turns;
        // How old a station's predictions are ("3 H AGO"); empty for current ones and the model.
        QString age;
        QString unit;
    };
    static Reading reading(SizeF size, Date date, const FaceEnvironment& env);

    // A time in the system's zone and short time style with the spaces taken out.
    static QString compactTime(Date date);
};

} // namespace horvex
