/*
 * Backs the plain snapshot records with text-aware equality, enum texts, calendar arithmetic, a
 * sample snapshot and temperature rounding. Calendar days and instants meet only through UTC:
 * dateAtNoonUTC turns a day into an instant, fromDate turns an instant into a day, and
 * weekdaySymbol and mock build on them. The texts from rawValue drive both enum parsers and,
 * through the header, the enum hashes. Values that cannot be placed or converted end in a fixed
 * result, such as the epoch, an absent optional or a pinned number.
 */
#include "Model/ScreenData.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <limits>
#include <numbers>

namespace horvex {

namespace {

// A power of two, so the double is exact. The largest qint64, 2^63 - 1, would round up to this
// same value, hence its use as an exclusive bound.
constexpr double twoToThe63 = 9223372036854775808.0;

// Rounds down where C++ division truncates toward zero, so early months can borrow from the year:
// -1 / 12 truncates to 0 with remainder -1, the signs differ, and the result is -1. The divisor
// must not be zero.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Julian day number of 1970-01-01.
constexpr qint64 unixEpochJulianDay = 2440588;

} // namespace

// Form D splits composed characters but does not fold compatibility forms, so the single-character
// fi ligature still differs from the letters f and i. Identical strings skip both normalisations.
bool canonicallyEqual(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

bool operator==(const GeoLocation& a, const GeoLocation& b)
{
    if (!(a.lat == b.lat && a.lon == b.lon && canonicallyEqual(a.label, b.label)))
        return false;
    if (a.timeZoneIdentifier.has_value() != b.timeZoneIdentifier.has_value())
        return false;
    return !a.timeZoneIdentifier || canonicallyEqual(*a.timeZoneIdentifier, *b.timeZoneIdentifier);
}

bool operator==(const TideData& a, const TideData& b)
{
    return canonicallyEqual(a.stationLabel, b.stationLabel) && a.points == b.points;
}

// Not transitive: of the longitudes 0, 0.0000007 and 0.0000014, neighbours match but the outer two
// do not, so this cannot serve as the equality of a hash key.
bool isSamePlace(const GeoLocation& a, const GeoLocation& b)
{
    return std::abs(a.lat - b.lat) < 1e-6 && std::abs(a.lon - b.lon) < 1e-6;
}

// These texts go into JSON and are matched again on reading, so changing one makes records holding
// the old text unreadable.
QString rawValue(LocationMode mode)
{
    switch (mode) {
    case LocationMode::automatic: return QStringLiteral("auto");
    case LocationMode::manual: return QStringLiteral("manual");
    }
    return {};
}

QString rawValue(DataStatus status)
{
    switch (status) {
    case DataStatus::fresh: return QStringLiteral("fresh");
    case DataStatus::stale: return QStringLiteral("stale");
    case DataStatus::unavailable: return QStringLiteral("unavailable");
    case DataStatus::noLocation: return QStringLiteral("noLocation");
    }
    return {};
}

// Compares with each rawValue, case included, so "Auto" finds nothing. A new mode must join this
// list too, or its text will not read back.
std::optional<LocationMode> locationModeFromRawValue(const QString& text)
{
    for (LocationMode mode : {LocationMode::automatic, LocationMode::manual})
        if (rawValue(mode) == text)
            return mode;
    return std::nullopt;
}

std::optional<DataStatus> dataStatusFromRawValue(const QString& text)
{
    for (DataStatus status : {DataStatus::fresh, DataStatus::stale, DataStatus::unavailable, DataStatus::noLocation})
        if (rawValue(status) == text)
            return status;
    return std::nullopt;
}

// Range comes before the cast, because casting an out-of-range double is undefined. 3.0 gives 3,
// 3.5 fails the trunc test, and -2^63 is accepted because it fits.
std::optional<qint64> exactInt64(double value)
{
    // The range test also refuses NaN; the upper end is exclusive because 2^63 itself does not fit.
    if (!(value >= -twoToThe63 && value < twoToThe63))
        return std::nullopt;
    if (std::trunc(value) != value)
        return std::nullopt;
    return static_cast<qint64>(value);
}

WeatherData::LocalDate WeatherData::LocalDate::fromDate(Date date)
{
    const QDateTime utc = date.toQDateTime();
    if (!utc.isValid())
        return LocalDate{1970, 1, 1};
    const QDate day = utc.date();
    return LocalDate{day.year(), day.month(), day.day()};
}

Date WeatherData::LocalDate::dateAtNoonUTC() const
{
    const Date epoch = Date::fromUnix(0);
    // Far beyond any calendar the platform keeps; refusing early also keeps the sums below exact.
    constexpr qint64 limit = qint64(1) << 40;
    if (year < -limit || year > limit || month < -limit || month > limit || day < -limit || day > limit)
        return epoch;
    // Months count from zero for the carry. Month 14 of 2024 has index 13 and becomes February
    // 2025; month 0 has index -1 and becomes December 2023.
    const qint64 monthIndex = month - 1;
    const qint64 carriedYear = year + floorDiv(monthIndex, 12);
    const qint64 carriedMonth = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
    if (carriedYear < std::numeric_limits<int>::min() || carriedYear > std::numeric_limits<int>::max())
        return epoch;
    const QDate first(int(carriedYear), int(carriedMonth), 1);
    if (!first.isValid())
        return epoch;
    // The day is added as a plain count from the first of the month, so day 0 is the last day of
    // the month before and 31 April becomes 1 May.
    const qint64 julianDay = first.toJulianDay() + (day - 1);
    return Date::fromUnix(double(julianDay - unixEpochJulianDay) * 86400.0 + 43200.0);
}

QString WeatherData::LocalDate::weekdaySymbol(WeekdayWidth width, const QLocale& locale) const
{
    const QDateTime noon = dateAtNoonUTC().toQDateTime();
    const int weekday = noon.isValid() ? noon.date().dayOfWeek() : 4; // 1970-01-01 was a Thursday
    switch (width) {
    case WeekdayWidth::narrow: return locale.standaloneDayName(weekday, QLocale::NarrowFormat);
    case WeekdayWidth::abbreviated: return locale.dayName(weekday, QLocale::ShortFormat);
    case WeekdayWidth::wide: return locale.dayName(weekday, QLocale::LongFormat);
    }
    return {};
}

WeatherData::DayPoint WeatherData::DayPoint::fromInstant(Date date, qint64 weatherCode, double highC, double lowC,
                                                         double precipProbabilityMax)
{
    return DayPoint{LocalDate::fromDate(date), weatherCode, highC, lowC, precipProbabilityMax};
}

ScreenData ScreenData::locationOnly(const std::optional<GeoLocation>& location)
{
    ScreenData data;
    data.location = location;
    data.status = location ? DataStatus::fresh : DataStatus::noLocation;
    return data;
}

ScreenData ScreenData::mock()
{
    const Date now = Date::now();
    constexpr double pi = std::numbers::pi;

    WeatherData weather;
    weather.temperatureC = 19.0;
    weather.weatherCode = 2;
    for (int i = 0; i < 24; ++i) {
        // One sine cycle over 24 hours: 18 at the start, 24 at hour 6, 12 at hour 18. The
        // probability below stays between 20 and 45.
        const double temperature = std::sin(((double(i) / 24.0) * 2.0) * pi) * 6.0 + 18.0;
        const double precip = (std::sin(double(i) / 5.0) * 0.5 + 0.5) * 25.0 + 20.0;
        weather.hourly.append({now.addingTimeInterval(i * 3600.0), temperature, precip});
    }

    struct Row { qint64 code; double high, low, precip; };
    static const Row rows[7] = {{2, 24, 14, 20}, {61, 21, 13, 75}, {3, 20, 12, 35}, {1, 25, 15, 10},
                                {80, 23, 16, 60}, {0, 27, 17, 5},  {2, 26, 16, 20}};
    // Today as the device sees it, then whole UTC days onwards from its noon.
    const QDate today = QDateTime::currentDateTime().date();
    // The local date can differ from the UTC one: 22:00 at UTC-5 is already the next day in UTC,
    // so passing the present moment to fromInstant would start the forecast a day late.
    const WeatherData::LocalDate todayDate = today.isValid()
        ? WeatherData::LocalDate{today.year(), today.month(), today.day()}
        : WeatherData::LocalDate{2026, 1, 1};
    const Date base = todayDate.dateAtNoonUTC();
    for (int i = 0; i < 7; ++i) {
        const Row& row = rows[i];
        weather.daily.append(WeatherData::DayPoint::fromInstant(base.addingTimeInterval(i * 86400.0), row.code,
                                                                row.high, row.low, row.precip));
    }
    weather.uvIndex = 4.0;
    weather.uvIndexMax = 7.0;
    weather.aqi = 42.0;
    weather.apparentTemperatureC = 18.0;
    weather.tempMaxC = 24.0;
    weather.tempMinC = 14.0;
    weather.precipitationMm = 0.0;
    weather.precipProbabilityNow = 20.0;
    weather.windSpeedKph = 12.0;
    weather.windDirectionDeg = 210.0;
    weather.windGustKph = 22.0;
    weather.cloudCoverPct = 55.0;
    weather.humidityPct = 64.0;
    weather.dewPointC = 12.0;
    weather.pressureHpa = 1013.0;
    weather.visibilityKm = 16.0;

    TideData tide;
    tide.stationLabel = QStringLiteral("Sample");
    for (int i = -6; i <= 6; ++i)
        tide.points.append({now.addingTimeInterval(i * 3600.0), std::sin((double(i) / 6.2) * pi) * 0.9 + 1.2});

    ScreenData data;
    data.location = GeoLocation{40.71, -74.01, QStringLiteral("Sample"), std::nullopt};
    data.weather = weather;
    data.tide = tide;
    data.fetchedAt = now;
    data.status = DataStatus::fresh;
    return data;
}

// Rounding comes after conversion: 37.5 C becomes 99.5 F and shows as 100, while -0.5 C shows as
// -1.
FormattedTemperature formattedTemperature(double celsius, bool fahrenheit)
{
    const double shown = fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
    const QString symbol = fahrenheit ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C");
    // std::round rounds halves away from zero; values without a whole-number form are pinned
    // rather than converted, which would be undefined.
    const double rounded = std::round(shown);
    qint64 value = 0;
    // NaN is tested first because both range comparisons are false for it, and it would otherwise
    // reach the cast.
    if (std::isnan(rounded))
        value = 0;
    else if (rounded >= twoToThe63)
        value = std::numeric_limits<qint64>::max();
    else if (rounded < -twoToThe63)
        value = std::numeric_limits<qint64>::min();
    else
        value = static_cast<qint64>(rounded);
    return {value, symbol};
}

} // namespace horvex
