#pragma once

#include "Model/ScreenData.h"
#include "Platform/Date.h"

#include <QList>
#include <QString>

#include <optional>

namespace horvex {

// How a utility card is drawn: in its own colours on its own background, or
// tinted by the host (no background, every accent white).
enum class SurfacePreviewRenderingMode { fullColor, accented };

// Whether a utility can show anything, and how current it is. The same four
// cases for every model, by the rule of Model/WeatherReading: a stale reading
// comes with its age, and one a day old or more is unavailable.
enum class UtilityAvailability { available, stale, unavailable, noLocation };

// A percentage as a whole number 0...100: negative and NaN read 0, anything
// above 100 (infinity included) reads 100, halves round away from zero.
int percentRounded(double percent);

namespace WeatherSymbol {
// The symbol name for a WMO weather code ("sun.max.fill", "cloud.rain.fill", ...).
QString symbolName(qint64 weatherCode);
} // namespace WeatherSymbol

struct RainWidgetModel {
    using Availability = UtilityAvailability;

    Availability availability = Availability::unavailable;
    std::optional<int> chancePercent;
    std::optional<double> rainfallMM;
    QList<double> hourlyProbabilities;  // at most 24, each 0...100
    std::optional<double> age;          // seconds, for a stale reading

    RainWidgetModel() = default;
    RainWidgetModel(const ScreenData& data, Date now);

    friend bool operator==(const RainWidgetModel&, const RainWidgetModel&) = default;
};

struct SevenDayForecastWidgetModel {
    using Availability = UtilityAvailability;

    struct Day {
        WeatherData::LocalDate date;
        qint64 weatherCode = 0;
        double highC = 0;
        double lowC = 0;
        int precipitationPercent = 0;
        friend bool operator==(const Day&, const Day&) = default;
    };

    Availability availability = Availability::unavailable;
    QList<Day> days;  // at most 7
    std::optional<double> age;  // seconds, for a stale reading

    SevenDayForecastWidgetModel() = default;
    SevenDayForecastWidgetModel(const ScreenData& data, Date now);

    friend bool operator==(const SevenDayForecastWidgetModel&, const SevenDayForecastWidgetModel&) = default;
};

struct TideClockWidgetModel {
    using Availability = UtilityAvailability;

    struct Event {
        bool isHigh = false;
        Date time;
        double heightM = 0;
        friend bool operator==(const Event&, const Event&) = default;
    };

    Availability availability = Availability::unavailable;
    QString station;
    std::optional<Date> updatedAt;
    std::optional<double> age;  // seconds, for a stale reading
    // Absent when the predicted heights around now are not numbers.
    std::optional<double> levelM;
    // Absent when the level now or a minute later cannot be told.
    std::optional<bool> isRising;
    std::optional<Event> nextEvent;
    QList<double> chartLevels;

    TideClockWidgetModel() = default;
    TideClockWidgetModel(const ScreenData& data, Date now);

    // The level at an instant over points sorted by time: the first or last
    // height outside the predicted span, a straight line between the two
    // points around it inside.
    static double level(const QList<TideData::Point>& sortedPoints, Date at);

    friend bool operator==(const TideClockWidgetModel&, const TideClockWidgetModel&) = default;
};

} // namespace horvex
