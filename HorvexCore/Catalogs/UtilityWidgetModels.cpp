/*
 * Turns raw screen data into the values shown by the rain, seven-day and tide cards, and maps
 * weather codes to symbol names and percentages to whole numbers. The three model constructors
 * follow one path: a missing location is answered first, then the age of the reading decides
 * whether anything is shown, and then the values are filled in. An early return leaves the
 * remaining fields at their defaults, so availability has to be read before the rest.
 */
#include "Catalogs/UtilityWidgetModels.h"

#include "Model/WeatherReading.h"

#include <algorithm>
#include <cmath>

namespace horvex {

namespace {

// Callers have already turned away a reading that is not shown, so just two cases remain.
UtilityAvailability byAge(const ReadingAge& reading)
{
    return reading.isCurrent() ? UtilityAvailability::available : UtilityAvailability::stale;
}

double clampedPercent(double p)
{
    // NaN needs its own test: it is not below 0, std::min would hand it back, and percentRounded
    // would then convert it to int, which is undefined.
    if (std::isnan(p) || p < 0)
        return 0;
    return std::min(p, 100.0);
}

} // namespace

int percentRounded(double percent)
{
    return int(std::round(clampedPercent(percent)));
}

QString WeatherSymbol::symbolName(qint64 code)
{
    if (code == 0)
        return QStringLiteral("sun.max.fill");
    if (code == 1 || code == 2)
        return QStringLiteral("cloud.sun.fill");
    if (code == 3)
        return QStringLiteral("cloud.fill");
    if (code == 45 || code == 48)
        return QStringLiteral("cloud.fog.fill");
    if (code >= 51 && code <= 57)
        return QStringLiteral("cloud.drizzle.fill");
    if ((code >= 61 && code <= 67) || (code >= 80 && code <= 82))
        return QStringLiteral("cloud.rain.fill");
    // Snow showers, 85 and 86, stand apart from the rain showers 80 to 82 handled above.
    if ((code >= 71 && code <= 77) || code == 85 || code == 86)
        return QStringLiteral("cloud.snow.fill");
    if (code >= 95 && code <= 99)
        return QStringLiteral("cloud.bolt.rain.fill");
    // Codes outside the ranges above, such as 4 or 60, fall back to a plain cloud.
    return QStringLiteral("cloud.fill");
}

RainWidgetModel::RainWidgetModel(const ScreenData& data, Date now)
{
    if (data.status == DataStatus::noLocation) {
        availability = Availability::noLocation;
        return;
    }
    const ReadingAge reading = ReadingAge::weatherOf(data, now);
    if (!reading.shown) {
        availability = Availability::unavailable;
        return;
    }
    // Dereferencing here relies on weatherOf setting shown only when weather is present.
    const WeatherData& weather = *data.weather;
    // Reaching back half an hour keeps the hour under way for its first half: at 14:20 a 14:00
    // point still counts, at 14:40 the list starts at 15:00.
    const Date from = now.addingTimeInterval(-1800);
    for (const WeatherData::HourPoint& point : weather.hourly) {
        if (hourlyProbabilities.size() >= 24)
            break;
        if (point.time >= from)
            hourlyProbabilities.append(clampedPercent(point.precipProbability));
    }
    // The probability for now takes precedence; the first hour kept above stands in when it is
    // absent.
    std::optional<double> source = weather.precipProbabilityNow;
    if (!source && !hourlyProbabilities.isEmpty())
        source = hourlyProbabilities.first();
    if (source) {
        chancePercent = percentRounded(*source);
        rainfallMM = weather.precipitationMm;
        availability = byAge(reading);
        age = reading.age;
        return;
    }
    // With no probability known, a rainfall amount alone still makes the card available, and
    // chancePercent stays absent.
    if (weather.precipitationMm) {
        rainfallMM = weather.precipitationMm;
        hourlyProbabilities.clear();
        availability = byAge(reading);
        age = reading.age;
        return;
    }
    hourlyProbabilities.clear();
    availability = Availability::unavailable;
}

SevenDayForecastWidgetModel::SevenDayForecastWidgetModel(const ScreenData& data, Date now)
{
    if (data.status == DataStatus::noLocation) {
        availability = Availability::noLocation;
        return;
    }
    const ReadingAge reading = ReadingAge::weatherOf(data, now);
    // The order matters: daily may be read only once the reading is known to be shown.
    if (!reading.shown || data.weather->daily.isEmpty()) {
        availability = Availability::unavailable;
        return;
    }
    for (const WeatherData::DayPoint& point : data.weather->daily) {
        // The first seven entries are taken in the order given, without sorting.
        if (days.size() >= 7)
            break;
        days.append(Day{point.date, point.weatherCode, point.highC, point.lowC,
                        percentRounded(point.precipProbabilityMax)});
    }
    availability = byAge(reading);
    age = reading.age;
}

double TideClockWidgetModel::level(const QList<TideData::Point>& points, Date at)
{
    if (points.isEmpty())
        return 0;
    // These two checks hold the level at the end heights, so the loop deals only with instants
    // strictly inside the span.
    if (at <= points.first().time)
        return points.first().heightM;
    if (at >= points.last().time)
        return points.last().heightM;
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const TideData::Point& a = points[i];
        const TideData::Point& b = points[i + 1];
        if (a.time <= at && at <= b.time) {
            const double span = b.time.timeIntervalSince(a.time);
            // With 1.0 m at 12:00 and 2.0 m at 13:00, 12:15 gives 1.0 + 900 / 3600 * 1.0 = 1.25 m.
            // The span check keeps two points at one instant from dividing by zero.
            if (span > 0)
                return a.heightM + at.timeIntervalSince(a.time) / span * (b.heightM - a.heightM);
            return b.heightM;
        }
    }
    return points.last().heightM;
}

TideClockWidgetModel::TideClockWidgetModel(const ScreenData& data, Date now)
{
    if (data.status == DataStatus::noLocation) {
        availability = Availability::noLocation;
        return;
    }
    const ReadingAge reading = ReadingAge::tideOf(data, now);
    if (!reading.shown || data.tide->points.size() < 2) {
        availability = Availability::unavailable;
        return;
    }
    // Sorted as a copy, since the screen data is const. Both level and the search for the next
    // turn need time order; the stable sort keeps points of equal time in their given order.
    QList<TideData::Point> points = data.tide->points;
    std::stable_sort(points.begin(), points.end(),
                     [](const TideData::Point& a, const TideData::Point& b) { return a.time < b.time; });

    station = data.tide->stationLabel;
    // The tide's own fetch time is preferred to that of the screen data as a whole.
    updatedAt = data.tideFetch ? data.tideFetch->at : data.fetchedAt;
    const double nowLevel = level(points, now);
    // The trend is read from the level one minute ahead; equal levels count as rising.
    const double nextLevel = level(points, now.addingTimeInterval(60));
    // A height that is not a number has no level and no trend; comparing it
    // would report "falling" for a tide nobody knows.
    if (std::isfinite(nowLevel)) {
        levelM = nowLevel;
        if (std::isfinite(nextLevel))
            isRising = nextLevel >= nowLevel;
    }

    // Finds the first turn after now. The end points are left out because a turn needs a neighbour
    // on both sides.
    for (qsizetype i = 1; i + 1 < points.size(); ++i) {
        const TideData::Point& p = points[i];
        if (!(p.time > now))
            continue;
        const double before = points[i - 1].heightM;
        const double after = points[i + 1].heightM;
        // Strict before and loose after, so a flat top is reported at its first point: in 1, 3, 3,
        // 2 the first 3 is the high.
        if (before < p.heightM && after <= p.heightM) {
            nextEvent = Event{true, p.time, p.heightM};
            break;
        }
        if (before > p.heightM && after >= p.heightM) {
            nextEvent = Event{false, p.time, p.heightM};
            break;
        }
    }
    for (const TideData::Point& p : points)
        chartLevels.append(p.heightM);
    availability = byAge(reading);
    age = reading.age;
}

} // namespace horvex
