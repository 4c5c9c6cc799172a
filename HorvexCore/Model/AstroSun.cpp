#include "Model/Astro.h"
#include "Model/AstroSupport.h"

#include "Model/ClockTime.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

namespace horvex::Astro {

using detail::rad;
using detail::clampedAsin;

namespace {

constexpr double sinRefraction = -0.01453808050249695;   // sin(−0.833°)
constexpr double sinGoldenLower = -0.0697564737441253;   // sin(−4°)
constexpr double sinGoldenUpper = 0.10452846326765347;   // sin(6°)
constexpr double secondsPerDay = 86400;

enum class Direction { rising, setting };

bool isPlace(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90 && std::abs(lon) <= 180;
}

// Start of the UTC day that contains t; nothing when the calendar cannot hold t.
std::optional<Date> startOfDay(Date t)
{
    const QDateTime instant = t.toQDateTime();
    if (!instant.isValid())
        return std::nullopt;
    const QTimeZone zone = ClockTime::calendar(true);
    const QDateTime start = instant.toTimeZone(zone).date().startOfDay(zone);
    if (!start.isValid())
        return std::nullopt;
    return Date::fromQDateTime(start);
}

// The start of the day `days` whole days after the day that starts at dayStart.
std::optional<Date> addingDays(Date dayStart, int days)
{
    const QDateTime instant = dayStart.toQDateTime();
    if (!instant.isValid())
        return std::nullopt;
    const QTimeZone zone = ClockTime::calendar(true);
    const QDate day = instant.toTimeZone(zone).date().addDays(days);
    if (!day.isValid())
        return std::nullopt;
    const QDateTime start = day.startOfDay(zone);
    if (!start.isValid())
        return std::nullopt;
    return Date::fromQDateTime(start);
}

// The solar day of t at longitude lon: the UTC day whose date is that of local
// mean solar time at t.
std::optional<Date> anchorDay(Date t, double lon)
{
    return startOfDay(t.addingTimeInterval(lon / 15.0 * 3600.0));
}

// One UTC day with the sun's terms at its noon, shared by every crossing of the day.
struct SolarDay {
    Date start;
    double sinDeclination = 0;
    double cosDeclination = 0;
    double equationOfTime = 0;

    explicit SolarDay(Date dayStart) : start(dayStart)
    {
        const SolarTerms noon = solarTerms(dayStart.addingTimeInterval(secondsPerDay / 2));
        sinDeclination = std::sin(noon.declination * rad);
        cosDeclination = std::cos(noon.declination * rad);
        equationOfTime = noon.equationOfTime;
    }
};

// When the sun's centre passes the elevation whose sine is k on that day, rising
// or setting. The result belongs to the day even when it falls outside it.
std::optional<Date> crossing(const SolarDay& day, double k, Direction direction, double lat, double lon)
{
    if (!isPlace(lat, lon))
        return std::nullopt;
    const double phi = lat * rad;
    const double c = (k - day.sinDeclination * std::sin(phi)) / (day.cosDeclination * std::cos(phi));
    // Beyond ±1 the sun never reaches the elevation that day; not a number when the
    // day's terms could not be computed.
    if (!std::isfinite(c) || std::abs(c) > 1)
        return std::nullopt;
    const double halfArcMinutes = 4.0 * std::acos(c) / rad;
    const double noonMinutes = 720.0 - 4.0 * lon - day.equationOfTime;
    const double minutes = direction == Direction::rising ? noonMinutes - halfArcMinutes : noonMinutes + halfArcMinutes;
    const Date result = day.start.addingTimeInterval(minutes * 60.0);
    if (!result.isFinite())
        return std::nullopt;
    return result;
}

std::optional<Date> crossingOnDayOf(Date t, double k, Direction direction, double lat, double lon)
{
    if (!isPlace(lat, lon))
        return std::nullopt;
    const std::optional<Date> start = startOfDay(t);
    if (!start)
        return std::nullopt;
    return crossing(SolarDay(*start), k, direction, lat, lon);
}

// The crossings in one direction on the solar days −1 ... +2 around t, earliest first.
QList<Date> crossingList(Date t, double k, Direction direction, double lat, double lon)
{
    QList<Date> list;
    if (!isPlace(lat, lon))
        return list;
    const std::optional<Date> anchor = anchorDay(t, lon);
    if (!anchor)
        return list;
    for (int offset : {-1, 0, 1, 2}) {
        const std::optional<Date> start = addingDays(*anchor, offset);
        if (!start)
            continue;
        if (const std::optional<Date> c = crossing(SolarDay(*start), k, direction, lat, lon))
            list.append(*c);
    }
    std::sort(list.begin(), list.end(), [](Date a, Date b) { return a < b; });
    return list;
}

std::optional<Date> firstAfter(const QList<Date>& list, Date t)
{
    for (const Date d : list) {
        if (d > t)
            return d;
    }
    return std::nullopt;
}

bool insideGoldenBand(double elevation)
{
    return elevation >= goldenHourLowerElevation && elevation <= goldenHourUpperElevation;
}

Date midpoint(Date a, Date b)
{
    return a.addingTimeInterval(b.timeIntervalSince(a) / 2.0);
}

} // namespace

// ---- Records ---------------------------------------------------------------

double GoldenHourWindow::progress(Date t) const
{
    const double p = t.timeIntervalSince(start) / std::max(end.timeIntervalSince(start), 1.0);
    if (std::isnan(p))
        return 0;
    return std::clamp(p, 0.0, 1.0);
}

QString rawValue(GoldenHourWindow::Kind kind)
{
    switch (kind) {
    case GoldenHourWindow::Kind::morning:
        return QStringLiteral("morning");
    case GoldenHourWindow::Kind::evening:
        return QStringLiteral("evening");
    case GoldenHourWindow::Kind::extended:
        return QStringLiteral("extended");
    }
    return {};
}

std::optional<GoldenHourWindow::Kind> fromRawValueGoldenHourKind(const QString& text)
{
    for (const auto kind : {GoldenHourWindow::Kind::morning, GoldenHourWindow::Kind::evening,
                            GoldenHourWindow::Kind::extended}) {
        if (text == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

size_t qHash(GoldenHourWindow::Kind kind, size_t seed) noexcept
{
    return ::qHash(rawValue(kind), seed);
}

size_t qHash(const GoldenHourWindow& window, size_t seed) noexcept
{
    return qHashMulti(seed, rawValue(window.kind), window.start.secondsSinceReferenceDate,
                      window.end.secondsSinceReferenceDate);
}

// ---- Solar position --------------------------------------------------------

double julianDay(Date t)
{
    return t.unixSeconds() / secondsPerDay + jdUnixEpoch;
}

SolarTerms solarTerms(Date t)
{
    const double T = (julianDay(t) - 2451545.0) / 36525.0;

    double L0 = std::fmod(280.46646 + T * (36000.76983 + 0.0003032 * T), 360.0);
    if (L0 < 0)
        L0 += 360.0;
    const double M = 357.52911 + T * (35999.05029 - 0.0001537 * T);
    const double e = 0.016708634 - T * (0.000042037 + 0.0000001267 * T);

    const double Mr = M * rad;
    const double C = std::sin(Mr) * (1.914602 - T * (0.004817 + 0.000014 * T))
                     + std::sin(2 * Mr) * (0.019993 - 0.000101 * T) + std::sin(3 * Mr) * 0.000289;

    const double omega = 125.04 - 1934.136 * T;
    const double lambda = L0 + C - 0.00569 - 0.00478 * std::sin(omega * rad);

    const double epsilon0 = 23.0 + (26.0 + (21.448 - T * (46.815 + T * (0.00059 - 0.001813 * T))) / 60.0) / 60.0;
    const double epsilon = epsilon0 + 0.00256 * std::cos(omega * rad);

    SolarTerms terms;
    // |sin λ × sin ε| stays below sin ε, so no clamp is needed here.
    terms.declination = std::asin(std::sin(lambda * rad) * std::sin(epsilon * rad)) / rad;

    const double y = std::pow(std::tan(epsilon * rad / 2.0), 2);
    const double L0r = L0 * rad;
    terms.equationOfTime = 229.1831180523293
                           * (y * std::sin(2 * L0r) - 2 * e * std::sin(Mr)
                              + 4 * e * y * std::sin(Mr) * std::cos(2 * L0r)
                              - 0.5 * y * y * std::sin(4 * L0r) - 1.25 * e * e * std::sin(2 * Mr));

    terms.longitude = std::fmod(std::fmod(lambda, 360.0) + 360.0, 360.0);
    return terms;
}

double solarDeclination(Date t) { return solarTerms(t).declination; }
double equationOfTime(Date t) { return solarTerms(t).equationOfTime; }
double solarLongitude(Date t) { return solarTerms(t).longitude; }

double solarElevation(Date t, double lat, double lon)
{
    // An instant the calendar cannot read has no hour to take the hour angle from.
    if (!isPlace(lat, lon) || !t.toQDateTime().isValid())
        return std::nan("");
    const SolarTerms terms = solarTerms(t);
    // Whole seconds of the UTC reading; the fraction of a second is dropped.
    const ClockTime utc(t, true);
    const double minutes = 60.0 * utc.hour + utc.minute + utc.second / 60.0;
    const double trueSolarTime = std::fmod(std::fmod(4.0 * lon + terms.equationOfTime + minutes, 1440.0) + 1440.0, 1440.0);
    const double hourAngle = trueSolarTime / 4.0 - 180.0;
    const double phi = lat * rad;
    const double delta = terms.declination * rad;
    // With the sun overhead the sum is 1 in exact arithmetic and can round past it.
    return clampedAsin(std::cos(hourAngle * rad) * std::cos(phi) * std::cos(delta) + std::sin(delta) * std::sin(phi)) / rad;
}

// ---- Sunrise, sunset and daylight --------------------------------------------

std::optional<Date> sunrise(Date t, double lat, double lon)
{
    return crossingOnDayOf(t, sinRefraction, Direction::rising, lat, lon);
}

std::optional<Date> sunset(Date t, double lat, double lon)
{
    return crossingOnDayOf(t, sinRefraction, Direction::setting, lat, lon);
}

std::optional<double> daylightLength(Date t, double lat, double lon)
{
    const std::optional<Date> rise = sunrise(t, lat, lon);
    const std::optional<Date> set = sunset(t, lat, lon);
    if (!rise || !set)
        return std::nullopt;
    return set->timeIntervalSince(*rise);
}

SolarDayState daylightState(Date t, double lat, double lon)
{
    if (isPlace(lat, lon)) {
        if (const std::optional<Date> anchor = anchorDay(t, lon)) {
            const SolarDay day(*anchor);
            const std::optional<Date> rise = crossing(day, sinRefraction, Direction::rising, lat, lon);
            const std::optional<Date> set = crossing(day, sinRefraction, Direction::setting, lat, lon);
            if (rise && set && *set > *rise)
                return SolarDayState::normal(DaylightWindow{*rise, *set});
        }
    }
    // No usable sunrise and sunset: tell day from night by the sun itself. An
    // elevation that is not a number (bad place or instant) counts as night.
    const double elevation = solarElevation(t, lat, lon);
    return elevation >= refractionElevation ? SolarDayState::polarDay() : SolarDayState::polarNight();
}

std::optional<DaylightWindow> daylightWindow(Date t, double lat, double lon)
{
    if (!isPlace(lat, lon))
        return std::nullopt;
    const std::optional<Date> anchor = anchorDay(t, lon);
    if (!anchor)
        return std::nullopt;
    // A window can start before or end after the anchor day's midnight, so the
    // neighbouring days are asked too.
    for (int offset : {-1, 0, 1}) {
        const std::optional<Date> start = addingDays(*anchor, offset);
        if (!start)
            continue;
        const SolarDay day(*start);
        const std::optional<Date> rise = crossing(day, sinRefraction, Direction::rising, lat, lon);
        const std::optional<Date> set = crossing(day, sinRefraction, Direction::setting, lat, lon);
        if (!rise || !set)
            continue;
        const DaylightWindow window{*rise, *set};
        if (window.contains(t))
            return window;
    }
    return std::nullopt;
}

std::optional<Date> nextSunrise(Date t, double lat, double lon)
{
    return firstAfter(crossingList(t, sinRefraction, Direction::rising, lat, lon), t);
}

std::optional<Date> nextSunset(Date t, double lat, double lon)
{
    return firstAfter(crossingList(t, sinRefraction, Direction::setting, lat, lon), t);
}

// ---- Golden hour -----------------------------------------------------------

QList<GoldenHourWindow> goldenHourWindows(Date t, double lat, double lon)
{
    using Kind = GoldenHourWindow::Kind;
    QList<GoldenHourWindow> windows;
    if (!isPlace(lat, lon))
        return windows;
    const std::optional<Date> anchor = anchorDay(t, lon);
    if (!anchor)
        return windows;

    for (int offset : {-1, 0, 1, 2}) {
        const std::optional<Date> start = addingDays(*anchor, offset);
        if (!start)
            continue;
        const SolarDay day(*start);
        const std::optional<Date> mLow = crossing(day, sinGoldenLower, Direction::rising, lat, lon);
        const std::optional<Date> mHigh = crossing(day, sinGoldenUpper, Direction::rising, lat, lon);
        const std::optional<Date> eHigh = crossing(day, sinGoldenUpper, Direction::setting, lat, lon);
        const std::optional<Date> eLow = crossing(day, sinGoldenLower, Direction::setting, lat, lon);

        if (mLow && mHigh && *mHigh > *mLow)
            windows.append({Kind::morning, *mLow, *mHigh});
        if (eHigh && eLow && *eLow > *eHigh)
            windows.append({Kind::evening, *eHigh, *eLow});

        // A low day: the sun rises into the band but never climbs past 6°.
        if (!mHigh && !eHigh && mLow && eLow && *eLow > *mLow) {
            if (insideGoldenBand(solarElevation(midpoint(*mLow, *eLow), lat, lon)))
                windows.append({Kind::extended, *mLow, *eLow});
        }

        // A light night: the sun sets into the band and never sinks below −4°
        // before it climbs past 6° again the next morning.
        if (!mLow && !eLow && eHigh) {
            if (const std::optional<Date> nextStart = addingDays(*start, 1)) {
                const std::optional<Date> nextHigh =
                    crossing(SolarDay(*nextStart), sinGoldenUpper, Direction::rising, lat, lon);
                if (nextHigh && *nextHigh > *eHigh
                    && insideGoldenBand(solarElevation(midpoint(*eHigh, *nextHigh), lat, lon)))
                    windows.append({Kind::extended, *eHigh, *nextHigh});
            }
        }
    }

    QList<GoldenHourWindow> unique;
    unique.reserve(windows.size());
    for (const GoldenHourWindow& w : windows) {
        if (!unique.contains(w))
            unique.append(w);
    }
    std::stable_sort(unique.begin(), unique.end(),
                     [](const GoldenHourWindow& a, const GoldenHourWindow& b) { return a.start < b.start; });
    return unique;
}

std::optional<GoldenHourWindow> goldenHourWindow(Date t, double lat, double lon)
{
    for (const GoldenHourWindow& w : goldenHourWindows(t, lat, lon)) {
        if (w.contains(t))
            return w;
    }
    return std::nullopt;
}

std::optional<GoldenHourWindow> nextGoldenHour(Date t, double lat, double lon)
{
    for (const GoldenHourWindow& w : goldenHourWindows(t, lat, lon)) {
        if (w.start > t)
            return w;
    }
    return std::nullopt;
}

} // namespace horvex::Astro
