#pragma once

#include "Model/ScreenData.h"

namespace horvex {

// How old a reading of a snapshot is at an instant, by the one rule every view follows. A
// reading marked stale (its own fetch, or the snapshot's status when it has none) is of the
// past and is shown with its age; one a day old or older (or stale and of unknown age)
// describes a day that is gone and is no reading. Any other is the present.
struct ReadingAge {
    // How long a stale reading is still shown, with its age.
    static constexpr double lifetime = 24 * 3600;

    bool shown = false;
    // Seconds since the reading was taken; present only for a stale reading still shown.
    std::optional<double> age;

    static ReadingAge of(bool present, bool stale, std::optional<Date> fetchedAt, Date at);
    // The weather's and the tide's of a snapshot.
    static ReadingAge weatherOf(const ScreenData& data, Date at);
    static ReadingAge tideOf(const ScreenData& data, Date at);

    bool isCurrent() const { return shown && !age; }
    // "40 MIN AGO", "3 H AGO"; empty for a current reading or none.
    QString label() const;
    // The same as a screen reader says it: "from 40 minutes ago", "from 3 hours ago".
    QString spoken() const;
    // Whole minutes since a stale reading was taken (at least one); 0 when it is not stale.
    qint64 minutes() const;
};

// The weather of a snapshot as it may be shown at an instant (ReadingAge's rule).
struct WeatherReading {
    static constexpr double lifetime = ReadingAge::lifetime;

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

// The tide of a snapshot as it may be shown at an instant (ReadingAge's rule).
struct TideReading {
    std::optional<TideData> tide;
    std::optional<double> age;

    static TideReading of(const std::optional<ScreenData>& data, Date at);
    bool isCurrent() const { return tide && !age; }
    QString ageLabel() const;
};

} // namespace horvex
