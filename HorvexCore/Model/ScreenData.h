#pragma once

#include "Platform/Date.h"

#include <QHashFunctions>
#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace horvex {

struct GeoLocation {
    double lat = 0;
    double lon = 0;
    QString label;
    std::optional<QString> timeZoneIdentifier;

    friend bool operator==(const GeoLocation&, const GeoLocation&);
};

// Texts compare by canonical equivalence: a precomposed and a decomposed accent are the same text.
bool canonicallyEqual(const QString& a, const QString& b);

// Two places are one place when both coordinates differ by less than a millionth of a degree.
// Labels and time zones do not count; a NaN coordinate never matches.
bool isSamePlace(const GeoLocation& a, const GeoLocation& b);

// Where the device location comes from: the machine ("auto") or the user's chosen city ("manual").
enum class LocationMode { automatic, manual };
enum class DataStatus { fresh, stale, unavailable, noLocation };

QString rawValue(LocationMode mode);
QString rawValue(DataStatus status);
std::optional<LocationMode> locationModeFromRawValue(const QString& text);
std::optional<DataStatus> dataStatusFromRawValue(const QString& text);

inline size_t qHash(LocationMode mode, size_t seed = 0) { return ::qHash(rawValue(mode), seed); }
inline size_t qHash(DataStatus status, size_t seed = 0) { return ::qHash(rawValue(status), seed); }

struct WeatherData {
    struct HourPoint {
        Date time;
        double temperatureC = 0;
        double precipProbability = 0;
        friend bool operator==(const HourPoint&, const HourPoint&) = default;
    };
    // A calendar day with no time and no zone; it meets instants only through UTC.
    struct LocalDate {
        enum class WeekdayWidth { narrow, abbreviated, wide };

        qint64 year = 1970;
        qint64 month = 1;
        qint64 day = 1;

        // The UTC calendar day of an instant (1970-01-01 when the instant has no calendar day).
        static LocalDate fromDate(Date date);
        // 12:00 UTC of the day; out-of-range months and days carry into the neighbouring ones.
        // The Unix epoch when the day cannot be placed on the calendar.
        Date dateAtNoonUTC() const;
        QString weekdaySymbol(WeekdayWidth width, const QLocale& locale) const;

        friend bool operator==(const LocalDate&, const LocalDate&) = default;
    };
    struct DayPoint {
        LocalDate date;
        qint64 weatherCode = 0;
        double highC = 0;
        double lowC = 0;
        double precipProbabilityMax = 0;

        // The day point of the UTC calendar day of an instant.
        static DayPoint fromInstant(Date date, qint64 weatherCode, double highC, double lowC, double precipProbabilityMax);

        friend bool operator==(const DayPoint&, const DayPoint&) = default;
    };

    double temperatureC = 0;
    qint64 weatherCode = 0;
    QList<HourPoint> hourly;
    QList<DayPoint> daily;
    std::optional<double> uvIndex;
    std::optional<double> uvIndexMax;
    std::optional<double> aqi;
    // When the air-quality values above were fetched, if earlier than the weather they ride with:
    // a forecast-only refresh carries the last ones over without making them new.
    std::optional<Date> airQualityFetchedAt;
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

// Degrees beyond this many Celsius from zero are taken for broken data: the service reader
// refuses them and the instruments show "\u2014" for them.
inline constexpr double plausibleTemperatureLimitC = 200;

inline size_t qHash(const WeatherData::LocalDate& date, size_t seed = 0)
{
    return qHashMulti(seed, date.year, date.month, date.day);
}
inline size_t qHash(WeatherData::LocalDate::WeekdayWidth width, size_t seed = 0)
{
    return ::qHash(int(width), seed);
}

struct TideData {
    struct Point {
        Date time;
        double heightM = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    QString stationLabel;
    QList<Point> points;
    friend bool operator==(const TideData&, const TideData&);
};

// Tide heights beyond this many metres from the datum are taken for broken data.
inline constexpr double plausibleTideLimitM = 100;

// When one reading of a snapshot was fetched and whether it is old. A snapshot can hold
// readings of different fetches (new weather beside a tide kept from an earlier one), so each
// carries its own: a failed tide makes only the tide old.
struct ReadingFetch {
    std::optional<Date> at; // absent: not known
    bool stale = false;
    friend bool operator==(const ReadingFetch&, const ReadingFetch&) = default;
};

// The environmental snapshot handed to faces, widgets and dashboards.
struct ScreenData {
    std::optional<GeoLocation> location;
    std::optional<WeatherData> weather;
    std::optional<TideData> tide;
    std::optional<Date> fetchedAt;
    DataStatus status = DataStatus::noLocation;
    // Each reading's own fetch, where the maker of the snapshot knows it; without one a reading
    // is as old as the snapshot: stale with its status, taken at `fetchedAt`.
    std::optional<ReadingFetch> weatherFetch;
    std::optional<ReadingFetch> tideFetch;

    // Just a place: fresh when there is one, noLocation when there is none.
    static ScreenData locationOnly(const std::optional<GeoLocation>& location);
    // A complete, plausible sample built around the moment of the call.
    static ScreenData mock();

    friend bool operator==(const ScreenData&, const ScreenData&) = default;
};

struct FormattedTemperature {
    qint64 value = 0;
    QString symbol;
    friend bool operator==(const FormattedTemperature&, const FormattedTemperature&) = default;
};

// A Celsius value as shown: converted to Fahrenheit on request, rounded half away from zero.
// Values with no whole-number form are pinned: NaN shows 0, values beyond the 64-bit range
// show the nearest end of it.
FormattedTemperature formattedTemperature(double celsius, bool fahrenheit);

// Converts a double to a whole number only when it is integral and within the 64-bit range.
std::optional<qint64> exactInt64(double value);

} // namespace horvex
