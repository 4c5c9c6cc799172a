#pragma once

#include "Model/ScreenData.h"

namespace horvex {

// The weather of a snapshot as it may be shown at an instant. A snapshot marked stale is a
// reading of the past and is shown with its age; one a day old or older (or stale and of
// unknown age) describes a day that is gone and is no reading. Any other is the present.
struct WeatherReading {
    // How long a stale reading is still shown, with its age.
    static constexpr double lifetime = 24 * 3600;

    std::optional<WeatherData> weather;
    // Seconds since the reading was taken; present only for a stale reading still shown.
    std::optional<double> age;

    static WeatherReading of(const std::optional<ScreenData>& data, Date at);
    bool isCurrent() const { return weather && !age; }
    // "40 MIN AGO", "3 H AGO"; empty for a current reading or none.
    QString ageLabel() const;
    // Whole minutes since a stale reading was taken (at least one); 0 when it is not stale.
    qint64 ageMinutes() const;
};

} // namespace horvex
