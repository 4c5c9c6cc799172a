#pragma once

#include "Model/ScreenData.h"
#include "Model/Astro.h"
#include "Platform/Date.h"

#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace horvex {

// The seven instruments a home utility card can draw, by utility id.
enum class HomeUtilityKind { temperature, rain, moonPhase, goldenHour, tide, worldMoments, sevenDayForecast };

// Exact, case-sensitive: "temperature", "rain", "moon-phase", "golden-hour",
// "tide", "world-moments", "seven-day-forecast"; anything else has no kind.
std::optional<HomeUtilityKind> homeUtilityKind(const QString& utilityID);

// The phrase for the part of the day of a local hour 0...23 ("Waking up", ...).
QString dayPartPhrase(int hour);

// A clock time as every instrument and board tile shows it, in a zone: "HH:mm", or with
// `twelveHour` the 12-hour clock ("7:59 AM"), written the way the user's language writes it
// when that language has a 12-hour form. "—" for a time that cannot be shown.
// Without `dayPeriod` a 12-hour time leaves out AM and PM, for a row of times that says it
// once for each half of the day.
QString utilityClockText(Date time, const QTimeZone& zone, bool twelveHour, bool dayPeriod = true);

struct HomeWorldMomentModel {
    QString id;           // the zone identifier as given
    QString city;
    QString time;         // the clock time in that zone (utilityClockText)
    QString description;  // the day-part phrase of the hour there

    // A zone identifier that names no zone reads as GMT. The time follows the 12-hour
    // setting, as every other time beside it does.
    static HomeWorldMomentModel make(const QString& city, const QString& timeZoneID, Date date,
                                     bool twelveHour = false);

    friend bool operator==(const HomeWorldMomentModel&, const HomeWorldMomentModel&) = default;
};

// The first min(max(limit, 0), 7) of London, Dubai, Mumbai, Tokyo, Sydney,
// New York and Los Angeles, each at `date`.
QList<HomeWorldMomentModel> worldMomentCities(Date date, int limit, bool twelveHour = false);
// How many places the card shows on a tier: 2, 3, 5, 7.
int worldMomentLimit(int tierRawValue);

struct HomeGoldenHourModel {
    struct Event {
        QString name;  // "Morning", "Evening", "Extended"
        Date date;     // end of an active window, start of an upcoming one
        Date now;
        bool active = false;

        // "45m", "1h 0m": minutes rounded up, never below 0.
        QString countdownText() const;
        // "Evening light remaining", "Until morning light".
        QString detailText() const;

        friend bool operator==(const Event&, const Event&) = default;
    };

    Date date;
    GeoLocation location;
    QList<Astro::GoldenHourWindow> windows;
    Astro::SolarDayState solarState = Astro::SolarDayState::polarNight();

    HomeGoldenHourModel(Date date, GeoLocation location, QList<Astro::GoldenHourWindow> windows,
                        Astro::SolarDayState solarState);
    // The windows and the solar state from the astronomy for the place.
    static HomeGoldenHourModel make(Date date, const GeoLocation& location);

    std::optional<Astro::GoldenHourWindow> activeWindow() const;
    std::optional<Astro::GoldenHourWindow> nextWindow() const;
    std::optional<Event> event() const;
    // The windows starting less than a day from the active or next window's start (or from now).
    QList<Astro::GoldenHourWindow> relevantWindows() const;
    std::optional<Astro::GoldenHourWindow> morningWindow() const;
    std::optional<Astro::GoldenHourWindow> eveningWindow() const;

    // "Golden hour unavailable", "No golden hour · midnight sun", "No golden hour · polar night".
    QString noEventText() const;
    // The sentence a screen reader speaks, beginning "Golden Hour. ".
    QString accessibilitySentence() const;
    // How far the active window has run, 0...1; 0 without one.
    double progress() const;
};

QString goldenHourKindWord(Astro::GoldenHourWindow::Kind kind);

} // namespace horvex
