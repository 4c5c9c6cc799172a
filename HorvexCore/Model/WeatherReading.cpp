/*
 * Decides whether a snapshot's weather and tide may be shown at an instant, and words their age.
 * Both pass through one helper that picks the fetch details and then through ReadingAge::of, which
 * holds the rule. The weather and tide readings copy the value out only when that rule shows it,
 * and rebuild a ReadingAge from their own fields for the wording.
 */
#include "Model/WeatherReading.h"

#include <algorithm>

namespace horvex {

ReadingAge ReadingAge::of(bool present, bool stale, std::optional<Date> fetchedAt, Date at)
{
    ReadingAge reading;
    if (!present)
        return reading;
    // Only a reading marked stale is known to be old; whatever else is taken as it was
    // handed over.
    if (!stale) {
        // The age stays empty even when a fetch time is known; isCurrent() relies on that.
        reading.shown = true;
        return reading;
    }
    if (!fetchedAt)
        return reading;
    // A reading stamped after the instant drawn was taken at most now.
    const double age = std::max(0.0, at.timeIntervalSince(*fetchedAt));
    // Exactly 86400 seconds is already too old, while 86399 still shows, as "23 H AGO".
    if (!(age < lifetime))
        return reading;
    reading.shown = true;
    reading.age = age;
    return reading;
}

namespace {
ReadingAge readingOf(const ScreenData& data, bool present, const std::optional<ReadingFetch>& own, Date at)
{
    // A reading's own fetch replaces both the status and the time of the snapshot, so a fresh tide
    // stays current in a stale snapshot.
    if (own)
        return ReadingAge::of(present, own->stale, own->at, at);
    return ReadingAge::of(present, data.status == DataStatus::stale, data.fetchedAt, at);
}
} // namespace

ReadingAge ReadingAge::weatherOf(const ScreenData& data, Date at)
{
    return readingOf(data, data.weather.has_value(), data.weatherFetch, at);
}

ReadingAge ReadingAge::tideOf(const ScreenData& data, Date at)
{
    return readingOf(data, data.tide.has_value(), data.tideFetch, at);
}

qint64 ReadingAge::minutes() const
{
    if (!age)
        return 0;
    // Part minutes are dropped: 30 seconds gives 1, 150 seconds gives 2.
    return std::max<qint64>(1, qint64(*age / 60));
}

QString ReadingAge::label() const
{
    if (!shown || !age)
        return {};
    const qint64 m = minutes();
    if (m < 60)
        return QStringLiteral("%1 MIN AGO").arg(m);
    // Part hours are dropped too, so 119 minutes reads "1 H AGO".
    return QStringLiteral("%1 H AGO").arg(m / 60);
}

QString ReadingAge::spoken() const
{
    if (!shown || !age)
        return {};
    const qint64 m = minutes();
    if (m < 60)
        return m == 1 ? QStringLiteral("from 1 minute ago") : QStringLiteral("from %1 minutes ago").arg(m);
    const qint64 hours = m / 60;
    return hours == 1 ? QStringLiteral("from 1 hour ago") : QStringLiteral("from %1 hours ago").arg(hours);
}

WeatherReading WeatherReading::of(const std::optional<ScreenData>& data, Date at)
{
    WeatherReading reading;
    if (!data)
        return reading;
    const ReadingAge age = ReadingAge::weatherOf(*data, at);
    if (!age.shown)
        return reading;
    reading.weather = data->weather;
    reading.age = age.age;
    return reading;
}

qint64 WeatherReading::ageMinutes() const
{
    // The braces fill ReadingAge by position, so this depends on shown being declared before age.
    return ReadingAge{weather.has_value(), age}.minutes();
}

QString WeatherReading::ageLabel() const
{
    return ReadingAge{weather.has_value(), age}.label();
}

TideReading TideReading::of(const std::optional<ScreenData>& data, Date at)
{
    TideReading reading;
    if (!data)
        return reading;
    const ReadingAge age = ReadingAge::tideOf(*data, at);
    if (!age.shown)
        return reading;
    reading.tide = data->tide;
    reading.age = age.age;
    return reading;
}

QString TideReading::ageLabel() const
{
    return ReadingAge{tide.has_value(), age}.label();
}

} // namespace horvex
