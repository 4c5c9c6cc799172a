/*
 * Defines the plain values that carry weather and tide readings together with the place they
 * belong to. ScreenData gathers them, and its place, readings and fetch time are each optional, so
 * a snapshot can hold a place without readings or one reading without the other. The types hold no
 * logic beyond memberwise equality.
 */
#pragma once

#include "Platform/Date.h"

#include <QList>
#include <QString>
#include <optional>

namespace horvex {

struct GeoLocation {
    double lat = 0;
    double lon = 0;
    QString label;
    std::optional<QString> timeZoneIdentifier;

    // Compares every member exactly, label and time zone included, so the same coordinates under
    // another label are a different value.
    friend bool operator==(const GeoLocation&, const GeoLocation&) = default;
};

enum class LocationMode { automatic, manual };
enum class DataStatus { fresh, stale, unavailable, noLocation };

struct WeatherData {
    struct HourPoint {
        Date time;
        double temperatureC = 0;
        double precipProbability = 0;
        friend bool operator==(const HourPoint&, const HourPoint&) = default;
    };
    struct LocalDate {
        // A calendar day with no time of day or zone attached; the defaults give 1970-01-01.
        qint64 year = 1970;
        qint64 month = 1;
        qint64 day = 1;
        friend bool operator==(const LocalDate&, const LocalDate&) = default;
    };
    struct DayPoint {
        LocalDate date;
        qint64 weatherCode = 0;
        double highC = 0;
        double lowC = 0;
        double precipProbabilityMax = 0;
        friend bool operator==(const DayPoint&, const DayPoint&) = default;
    };

    double temperatureC = 0;
    qint64 weatherCode = 0;
    QList<HourPoint> hourly;
    QList<DayPoint> daily;
    // From here on an empty value means no reading, which keeps it apart from a real 0 such as a
    // UV index of 0 at night.
    std::optional<double> uvIndex;
    std::optional<double> uvIndexMax;
    std::optional<double> aqi;
    std::optional<double> apparentTemperatureC;
    std::optional<double> tempMaxC;
    std::optional<double> tempMinC;
    std::optional<double> precipitationMm;
    std::optional<double> precipProbabilityNow;
    std::optional<double> windSpeedKph;
    std::optional<double> windDirectionDeg;
    std::optional<double> windGustKph;
    std::optional<double> cloudCoverPct;
    std::optional<double> humidityPct;
    std::optional<double> dewPointC;
    std::optional<double> pressureHpa;
    std::optional<double> visibilityKm;

    friend bool operator==(const WeatherData&, const WeatherData&) = default;
};

struct TideData {
    struct Point {
        Date time;
        double heightM = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    QString stationLabel;
    QList<Point> points;
    friend bool operator==(const TideData&, const TideData&) = default;
};

// The environmental snapshot handed to faces, widgets and dashboards.
struct ScreenData {
    std::optional<GeoLocation> location;
    std::optional<WeatherData> weather;
    std::optional<TideData> tide;
    std::optional<Date> fetchedAt;
    // A default-constructed snapshot says that it has no location, so code that fills one in must
    // set the status as well.
    DataStatus status = DataStatus::noLocation;

    friend bool operator==(const ScreenData&, const ScreenData&) = default;
};

} // namespace horvex
