#pragma once

#include "Platform/Date.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <optional>

// Solar, lunar, seasonal and zodiacal calculations. Everything here is a pure
// function of an instant and, where needed, a place (latitude and longitude in
// degrees, north and east positive). Nothing is stored between calls and nothing
// throws: where the sun never reaches an elevation the answer is an empty
// optional, a fallback state or simply no window.
//
// Every day used here is a UTC day of the shared UTC calendar
// (`ClockTime::calendar(true)`), whatever the user's time zone.
//
// Inputs that name no real place (a latitude beyond ±90°, a longitude beyond
// ±180°, either not a number) or no real instant (not a number, infinite, or
// beyond the calendar's range) give the "nothing" forms: empty optionals and
// lists, a NaN elevation, `polarNight` for the daylight state.
namespace horvex::Astro {

// Elevation of the sun's centre, in degrees, that counts as sunrise and sunset.
inline constexpr double refractionElevation = -0.833;
// Mean length of a lunation, in days.
inline constexpr double synodicMonth = 29.530588853;
// Julian day of a reference new moon, 2000-01-06 18:14 UTC (for callers).
inline constexpr double newMoonJD = 2451550.25972;
// Julian day of 1970-01-01 00:00 UTC.
inline constexpr double jdUnixEpoch = 2440587.5;
// The golden-hour band: the sun between these two elevations, in degrees.
inline constexpr double goldenHourLowerElevation = -4;
inline constexpr double goldenHourUpperElevation = 6;

// The sun's position terms at one instant.
struct SolarTerms {
    double declination = 0;     // degrees
    double equationOfTime = 0;  // minutes
    double longitude = 0;       // apparent ecliptic longitude, degrees, 0 <= λ < 360

    friend bool operator==(const SolarTerms&, const SolarTerms&) = default;
};

// From sunrise (inclusive) to sunset (exclusive).
struct DaylightWindow {
    Date sunrise;
    Date sunset;

    bool contains(Date t) const { return sunrise <= t && t < sunset; }

    friend bool operator==(const DaylightWindow&, const DaylightWindow&) = default;
};

// The state of one solar day: an ordinary day with its daylight window, or a day
// without a usable sunrise and sunset with the sun up or down.
class SolarDayState {
public:
    enum class Kind { normal, polarDay, polarNight };

    static SolarDayState normal(DaylightWindow window) { return SolarDayState(Kind::normal, window); }
    static SolarDayState polarDay() { return SolarDayState(Kind::polarDay, std::nullopt); }
    static SolarDayState polarNight() { return SolarDayState(Kind::polarNight, std::nullopt); }

    Kind kind() const { return m_kind; }
    // Present exactly when the kind is `normal`.
    const std::optional<DaylightWindow>& window() const { return m_window; }

    // Two `normal` states are equal when their windows are; the others by kind alone.
    friend bool operator==(const SolarDayState&, const SolarDayState&) = default;

private:
    SolarDayState(Kind kind, std::optional<DaylightWindow> window) : m_kind(kind), m_window(window) {}

    Kind m_kind;
    std::optional<DaylightWindow> m_window;
};

// One stretch of golden hour: the sun between −4° and 6°.
struct GoldenHourWindow {
    enum class Kind {
        morning,   // the sun climbs from −4° to 6°
        evening,   // the sun sinks from 6° to −4°
        extended,  // the sun stays in the band for a whole low day or light night
    };

    Kind kind = Kind::morning;
    Date start;
    Date end;

    // start <= t < end.
    bool contains(Date t) const { return start <= t && t < end; }
    // How far t is through the window, 0 to 1 (0 when it cannot be told).
    double progress(Date t) const;

    friend bool operator==(const GoldenHourWindow&, const GoldenHourWindow&) = default;
};

QString rawValue(GoldenHourWindow::Kind kind);
// Exactly "morning", "evening" or "extended"; nothing for any other text.
std::optional<GoldenHourWindow::Kind> fromRawValueGoldenHourKind(const QString& text);
size_t qHash(GoldenHourWindow::Kind kind, size_t seed = 0) noexcept;
size_t qHash(const GoldenHourWindow& window, size_t seed = 0) noexcept;

// ---- The sun -------------------------------------------------------------

double julianDay(Date t);
SolarTerms solarTerms(Date t);
double solarDeclination(Date t);
double equationOfTime(Date t);
double solarLongitude(Date t);
// Geometric elevation of the sun in degrees (no refraction); NaN for a bad place or instant.
double solarElevation(Date t, double lat, double lon);

// Sunrise and sunset of the UTC day that contains t (either may fall outside that day).
std::optional<Date> sunrise(Date t, double lat, double lon);
std::optional<Date> sunset(Date t, double lat, double lon);
// Sunset minus sunrise of that UTC day, in seconds.
std::optional<double> daylightLength(Date t, double lat, double lon);

// The state of the solar day (the UTC day of local mean solar time) that contains t.
SolarDayState daylightState(Date t, double lat, double lon);
// The daylight window that contains t, if the sun is up.
std::optional<DaylightWindow> daylightWindow(Date t, double lat, double lon);
// The first sunrise (sunset) strictly after t, looked for over the next few solar days.
std::optional<Date> nextSunrise(Date t, double lat, double lon);
std::optional<Date> nextSunset(Date t, double lat, double lon);

// Every golden-hour window of the four solar days around t (the day before, the
// day itself and the two after), each once, sorted by start.
QList<GoldenHourWindow> goldenHourWindows(Date t, double lat, double lon);
// The first of those windows that contains t.
std::optional<GoldenHourWindow> goldenHourWindow(Date t, double lat, double lon);
// The first of those windows that starts strictly after t (never one in progress).
std::optional<GoldenHourWindow> nextGoldenHour(Date t, double lat, double lon);

// ---- The moon, seasons and zodiac ----------------------------------------

struct MoonState {
    double phase = 0;         // 0 <= phase < 1: 0 new, 0.25 first quarter, 0.5 full, 0.75 last quarter
    double illumination = 0;  // lit fraction of the disc, 0 to 1
    double ageDays = 0;       // phase × synodicMonth
    QString name;             // English phase name

    friend bool operator==(const MoonState&, const MoonState&) = default;
};

// The moon at t. An instant that is not finite has no moon: the numbers are NaN
// and the name is empty.
MoonState moonState(Date t);
double moonPhase(Date t);
double moonAgeDays(Date t);
double moonIllumination(Date t);
QString moonPhaseName(Date t);

enum class Season { spring, summer, autumn, winter };

QString rawValue(Season season);
// Exactly "spring", "summer", "autumn" or "winter"; nothing for any other text.
std::optional<Season> fromRawValueSeason(const QString& text);
size_t qHash(Season season, size_t seed = 0) noexcept;

// The astronomical season at t: its boundaries are the equinoxes and solstices.
Season season(Date t, bool northern);

// "Aries" ... "Pisces"; sign i covers solar longitudes 30i° (inclusive) to 30(i + 1)°.
const QList<QString>& zodiacSigns();
// The tropical sign that holds the sun at t; empty when the sun's longitude cannot
// be computed (an instant that is not finite, or too far out for the series).
QString zodiac(Date t);

namespace detail {
// The phase-name table on its own, for a phase 0 <= p < 1 (empty for NaN).
QString moonPhaseName(double phase);
} // namespace detail

} // namespace horvex::Astro
