#include "Model/WeatherReading.h"

#include <algorithm>

namespace horvex {

WeatherReading WeatherReading::of(const std::optional<ScreenData>& data, Date at)
{
    WeatherReading reading;
    if (!data || !data->weather)
        return reading;
    // Only a snapshot marked stale is known to be old; whatever else carries weather is
    // taken as it was handed over.
    if (data->status != DataStatus::stale) {
        reading.weather = data->weather;
        return reading;
    }
    if (!data->fetchedAt)
        return reading;
    // A reading stamped after the instant drawn was taken at most now.
    const double age = std::max(0.0, at.timeIntervalSince(*data->fetchedAt));
    if (!(age < lifetime))
        return reading;
    reading.weather = data->weather;
    reading.age = age;
    return reading;
}

qint64 WeatherReading::ageMinutes() const
{
    if (!age)
        return 0;
    return std::max<qint64>(1, qint64(*age / 60));
}

QString WeatherReading::ageLabel() const
{
    if (!weather || !age)
        return {};
    const qint64 minutes = ageMinutes();
    if (minutes < 60)
        return QStringLiteral("%1 MIN AGO").arg(minutes);
    return QStringLiteral("%1 H AGO").arg(minutes / 60);
}

} // namespace horvex
