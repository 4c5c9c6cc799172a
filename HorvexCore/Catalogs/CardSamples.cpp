/*
 * Slides the mock snapshot onto a chosen fetch moment: hours and tide points move by one common
 * offset, while forecast days are dated afresh as consecutive UTC dates.
 */
#include "Catalogs/CardSamples.h"

#include <cmath>

namespace horvex {

ScreenData sampleScreenData(Date at)
{
    ScreenData data = ScreenData::mock();
    // Without a fetch time of its own the mock counts as fetched at `at`, so the shift is zero.
    const Date built = data.fetchedAt.value_or(at);
    const double shift = at.timeIntervalSince(built);
    if (data.weather) {
        for (auto& hour : data.weather->hourly)
            hour.time = hour.time.addingTimeInterval(shift);
        // Whole days: the first forecast day is the UTC day of `at`.
        const WeatherData::LocalDate first = WeatherData::LocalDate::fromDate(at);
        const Date firstNoon = first.dateAtNoonUTC();
        // Steps of 86400 seconds from noon UTC stay at noon: from 30 May, index 2 gives 1 June.
        for (qsizetype i = 0; i < data.weather->daily.size(); ++i)
            data.weather->daily[i].date = WeatherData::LocalDate::fromDate(firstNoon.addingTimeInterval(double(i) * 86400));
    }
    if (data.tide)
        for (auto& point : data.tide->points)
            point.time = point.time.addingTimeInterval(shift);
    data.fetchedAt = at;
    if (data.location)
        data.location->timeZoneIdentifier = QStringLiteral("America/New_York");
    return data;
}

} // namespace horvex
