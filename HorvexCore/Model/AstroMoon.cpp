/*
 * Derives the moon's phase, the season and the zodiac sign from an instant. For the moon, short
 * trigonometric series place sun and moon along the ecliptic, both positions are turned into right
 * ascension and declination, and the angle between them yields the lit fraction and phase, from
 * which age and name follow. Season and sign instead cut the solar longitude of `solarTerms` into
 * quarters and twelfths, so the moon's simpler sun position plays no part in them.
 */
#include "Model/Astro.h"
#include "Model/AstroSupport.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace horvex::Astro {

using detail::clampedAsin;
using detail::pi;
using detail::rad;

namespace {

// The obliquity of the ecliptic held fixed at 23.4397°.
constexpr double sinObliquity = 0.39778370349342274;
// Must stay the cosine of the same angle as `sinObliquity`; change the two together.
constexpr double cosObliquity = 0.9174792233260962;
constexpr double sunDistanceKm = 149598000;

// x minus its integer part toward zero: the remainder of x by 1 with the sign of x.
double fractionalPart(double x)
{
    return x - std::trunc(x);
}

} // namespace

// ---- The moon --------------------------------------------------------------

QString detail::moonPhaseName(double p)
{
    // NaN fails every comparison below and would otherwise come out as "Waning Crescent".
    if (std::isnan(p))
        return {};
    // Each name spans 0.125 centred on a multiple of 0.125, so New Moon wraps round the end of the
    // range. A phase of 0.19 is past 0.1875 and is already First Quarter.
    if (p < 0.0625 || p >= 0.9375)
        return QStringLiteral("New Moon");
    if (p < 0.1875)
        return QStringLiteral("Waxing Crescent");
    if (p < 0.3125)
        return QStringLiteral("First Quarter");
    if (p < 0.4375)
        return QStringLiteral("Waxing Gibbous");
    if (p < 0.5625)
        return QStringLiteral("Full Moon");
    if (p < 0.6875)
        return QStringLiteral("Waning Gibbous");
    if (p < 0.8125)
        return QStringLiteral("Last Quarter");
    return QStringLiteral("Waning Crescent");
}

MoonState moonState(Date t)
{
    if (!t.isFinite()) {
        const double nan = std::nan("");
        return MoonState{nan, nan, nan, QString()};
    }
    const double d = julianDay(t) - 2451545.0;

    // The sun, on the ecliptic.
    const double M = (357.5291 + 0.98560028 * d) * rad;
    const double C = (1.9148 * std::sin(M) + 0.02 * std::sin(2 * M) + 0.0003 * std::sin(3 * M)) * rad;
    const double sunLongitude = M + C + 1.796593062783907 + pi;  // 102.9372° is the perihelion
    const double sunRA = std::atan2(std::sin(sunLongitude) * cosObliquity, std::cos(sunLongitude));
    // Bounded by sin ε in exact arithmetic; clamped all the same.
    const double sunDec = clampedAsin(sinObliquity * std::sin(sunLongitude));

    // The moon.
    const double L = (218.316 + 13.176396 * d) * rad;
    const double Mm = (134.963 + 13.064993 * d) * rad;
    const double F = (93.272 + 13.22935 * d) * rad;
    const double l = L + 0.10976375665792339 * std::sin(Mm);  // 6.289°
    const double b = 0.08950048404226922 * std::sin(F);       // 5.128°
    const double moonDistanceKm = 385001.0 - 20905.0 * std::cos(Mm);
    const double moonRA = std::atan2(std::sin(l) * cosObliquity - std::tan(b) * sinObliquity, std::cos(l));
    // At most sin(ε + 5.128°) in exact arithmetic; clamped all the same.
    const double moonDec = clampedAsin(std::sin(b) * cosObliquity + std::cos(b) * sinObliquity * std::sin(l));

    // May be off by a whole turn, since both angles come from `atan2`; harmless, because only its
    // sine and cosine are used.
    const double deltaRA = sunRA - moonRA;
    const double elongationCos = std::clamp(
        std::sin(sunDec) * std::sin(moonDec) + std::cos(sunDec) * std::cos(moonDec) * std::cos(deltaRA), -1.0, 1.0);
    const double elongation = std::acos(elongationCos);

    // The angle at the moon between sun and earth: near π at new moon, where the second argument
    // is negative, and near 0 at full moon.
    const double phaseAngle = std::atan2(sunDistanceKm * std::sin(elongation),
                                         moonDistanceKm - sunDistanceKm * std::cos(elongation));
    // Only the sign of this angle is used: negative while the moon stands east of the sun
    // (waxing), positive while it is waning.
    const double positionAngle = std::atan2(
        std::cos(sunDec) * std::sin(deltaRA),
        std::sin(sunDec) * std::cos(moonDec) - std::cos(sunDec) * std::sin(moonDec) * std::cos(deltaRA));

    MoonState state;
    state.illumination = (1.0 + std::cos(phaseAngle)) / 2.0;
    const double sign = positionAngle < 0 ? -1.0 : 1.0;
    // The sign picks the half of the cycle: a phase angle of π/2 gives 0.25 when waxing and 0.75
    // when waning.
    const double p = 0.5 + 0.5 * phaseAngle * sign / pi;
    // Folds p = 1 back to 0, keeping the phase below 1 as the name table expects.
    state.phase = fractionalPart(fractionalPart(p) + 1.0);
    state.ageDays = state.phase * synodicMonth;
    state.name = detail::moonPhaseName(state.phase);
    return state;
}

// Each of these runs the whole calculation; a caller that needs several values should call
// `moonState` once.
double moonPhase(Date t) { return moonState(t).phase; }
double moonAgeDays(Date t) { return moonState(t).ageDays; }
double moonIllumination(Date t) { return moonState(t).illumination; }
QString moonPhaseName(Date t) { return moonState(t).name; }

// ---- Seasons -----------------------------------------------------------------

QString rawValue(Season season)
{
    switch (season) {
    case Season::spring:
        return QStringLiteral("spring");
    case Season::summer:
        return QStringLiteral("summer");
    case Season::autumn:
        return QStringLiteral("autumn");
    case Season::winter:
        return QStringLiteral("winter");
    }
    return {};
}

std::optional<Season> fromRawValueSeason(const QString& text)
{
    // A new season must be added to this list as well, or its text will not be recognised.
    for (const Season s : {Season::spring, Season::summer, Season::autumn, Season::winter}) {
        if (text == rawValue(s))
            return s;
    }
    return std::nullopt;
}

size_t qHash(Season season, size_t seed) noexcept
{
    // Hashes the text, so equal seasons hash alike for the same seed.
    return ::qHash(rawValue(season), seed);
}

// Longitude 0° opens the northern spring and each season covers 90°. At 100° it is summer in the
// north and winter in the south.
Season season(Date t, bool northern)
{
    const double lambda = solarTerms(t).longitude;
    // Covers 270° and up; a longitude that is not a number also stays here, as it fails all three
    // comparisons.
    Season quadrant = Season::winter;
    if (lambda < 90)
        quadrant = Season::spring;
    else if (lambda < 180)
        quadrant = Season::summer;
    else if (lambda < 270)
        quadrant = Season::autumn;
    if (northern)
        return quadrant;
    switch (quadrant) {
    case Season::spring:
        return Season::autumn;
    case Season::summer:
        return Season::winter;
    case Season::autumn:
        return Season::spring;
    case Season::winter:
        return Season::summer;
    }
    return quadrant;
}

// ---- Zodiac ------------------------------------------------------------------

const QList<QString>& zodiacSigns()
{
    // The order is the lookup index used by `zodiac`, so it must not change.
    static const QList<QString> signs{
        QStringLiteral("Aries"),  QStringLiteral("Taurus"),      QStringLiteral("Gemini"),
        QStringLiteral("Cancer"), QStringLiteral("Leo"),         QStringLiteral("Virgo"),
        QStringLiteral("Libra"),  QStringLiteral("Scorpio"),     QStringLiteral("Sagittarius"),
        QStringLiteral("Capricorn"), QStringLiteral("Aquarius"), QStringLiteral("Pisces"),
    };
    return signs;
}

QString zodiac(Date t)
{
    const double lambda = solarTerms(t).longitude;
    // Far enough out the series overflows and the longitude is not a number; an
    // integer index cannot be taken from it.
    if (!std::isfinite(lambda))
        return {};
    // For example, 95° gives 3.17, cut to 3: Cancer.
    const double sector = std::trunc(lambda / 30.0);
    // Converting a double too large for an int is undefined, so the size is bounded before the
    // cast.
    if (std::abs(sector) > 1.0e6)
        return {};
    // Longitudes from `solarTerms` already give 0 to 11; the remainder and the lift below keep the
    // index inside the list for other values too.
    int index = int(sector) % 12;
    if (index < 0)
        index += 12;
    return zodiacSigns().at(index);
}

} // namespace horvex::Astro
