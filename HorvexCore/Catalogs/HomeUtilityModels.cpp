/*
 * Resolves utility ids to kinds, writes clock times, and works out the texts behind the world
 * clocks and the golden hour. World moments go from a fixed city list through a time zone to a
 * clock text and a day-part phrase. A golden hour model is a snapshot: its date serves as now, and
 * its window searches feed the event, which in turn feeds the countdown and the spoken sentence.
 * The model's methods read the snapshot and change nothing, so they can be called in whatever
 * order suits the caller.
 */
#include "Catalogs/HomeUtilityModels.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

namespace horvex {

// Scans a small table for an exact match. A new kind needs a row here as well as its enumerator;
// without one its id comes back empty and callers treat the utility as unknown.
std::optional<HomeUtilityKind> homeUtilityKind(const QString& id)
{
    static const std::array<std::pair<const char*, HomeUtilityKind>, 7> table{{
        {"temperature", HomeUtilityKind::temperature},
        {"rain", HomeUtilityKind::rain},
        {"moon-phase", HomeUtilityKind::moonPhase},
        {"golden-hour", HomeUtilityKind::goldenHour},
        {"tide", HomeUtilityKind::tide},
        {"world-moments", HomeUtilityKind::worldMoments},
        {"seven-day-forecast", HomeUtilityKind::sevenDayForecast},
    }};
    for (const auto& [name, kind] : table)
        if (id == QLatin1String(name))
            return kind;
    return std::nullopt;
}

// The ranges are inclusive and adjoin without gaps: 13 still reads "At midday", 14 already "In the
// afternoon".
QString dayPartPhrase(int hour)
{
    if (hour >= 5 && hour <= 8)
        return QStringLiteral("Waking up");
    if (hour >= 9 && hour <= 11)
        return QStringLiteral("Starting the day");
    if (hour == 12 || hour == 13)
        return QStringLiteral("At midday");
    if (hour >= 14 && hour <= 17)
        return QStringLiteral("In the afternoon");
    if (hour >= 18 && hour <= 21)
        return QStringLiteral("Winding down");
    // Takes 22, 23 and 0 to 4, and also a number outside the hours of a day.
    return QStringLiteral("In the quiet hours");
}

namespace {

// Whether a time pattern of Qt's shows AM and PM ("a", "A", "ap" or "AP" outside quotes).
bool hasDayPeriod(const QString& pattern)
{
    // A doubled quote flips the flag twice and so leaves it as it was.
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'a' || c == u'A'))
            return true;
    }
    return false;
}

} // namespace

// Takes one of three routes: plain "HH:mm", a 12-hour time put together by hand without AM or PM,
// or a 12-hour pattern from the user's locale or the fallback.
QString utilityClockText(Date time, const QTimeZone& zone, bool twelveHour, bool dayPeriod)
{
    if (!time.isFinite())
        return QStringLiteral("\u2014");
    const QDateTime local = time.toQDateTime().toTimeZone(zone);
    if (!local.isValid())
        return QStringLiteral("\u2014");
    const QLocale locale;
    QString pattern = QStringLiteral("HH:mm");
    // The remainder turns 13 into 1, and 0 is written as 12, so 00:05 reads "12:05" and 13:05
    // reads "1:05".
    if (twelveHour && !dayPeriod) {
        // Qt's "h" counts to 23 unless the pattern holds AM or PM.
        const int hour = local.time().hour() % 12;
        // The hour goes through the locale like the minutes, so both use the same digits.
        return locale.toString(hour == 0 ? 12 : hour) + QLatin1Char(':') + locale.toString(local, QStringLiteral("mm"));
    }
    if (twelveHour) {
        // A language whose short time is a 24-hour one still gets the 12-hour clock asked for.
        const QString own = locale.timeFormat(QLocale::ShortFormat);
        pattern = locale.language() != QLocale::C && hasDayPeriod(own) ? own : QStringLiteral("h:mm AP");
    }
    return locale.toString(local, pattern);
}

HomeWorldMomentModel HomeWorldMomentModel::make(const QString& city, const QString& timeZoneID, Date date,
                                                bool twelveHour)
{
    QTimeZone zone(timeZoneID.toUtf8());
    // The fallback has offset zero, so an unknown identifier still gives a clock time while the
    // model keeps the identifier as given.
    if (!zone.isValid())
        zone = QTimeZone(0);
    const QDateTime local = date.toQDateTime().toTimeZone(zone);
    // A moment without a valid local time counts as hour 0, which pairs "--:--" with "In the quiet
    // hours".
    const int hour = local.isValid() ? local.time().hour() : 0;
    const QString time = local.isValid() ? utilityClockText(date, zone, twelveHour) : QStringLiteral("--:--");
    return HomeWorldMomentModel{timeZoneID, city, time, dayPartPhrase(hour)};
}

QList<HomeWorldMomentModel> worldMomentCities(Date date, int limit, bool twelveHour)
{
    static const std::array<std::pair<const char*, const char*>, 7> cities{{
        {"London", "Europe/London"},
        {"Dubai", "Asia/Dubai"},
        {"Mumbai", "Asia/Kolkata"},
        {"Tokyo", "Asia/Tokyo"},
        {"Sydney", "Australia/Sydney"},
        {"New York", "America/New_York"},
        {"Los Angeles", "America/Los_Angeles"},
    }};
    // Clamped before the table is indexed: a limit of 9 gives seven places, -1 gives an empty
    // list.
    const int count = std::min(std::max(limit, 0), int(cities.size()));
    QList<HomeWorldMomentModel> moments;
    for (int i = 0; i < count; ++i)
        moments.append(HomeWorldMomentModel::make(QString::fromUtf8(cities[size_t(i)].first),
                                                  QString::fromUtf8(cities[size_t(i)].second), date, twelveHour));
    return moments;
}

int worldMomentLimit(int tier)
{
    static constexpr std::array<int, 4> limits{2, 3, 5, 7};
    // Tiers outside the table take the nearest end, so -1 gives 2 and 6 gives 7.
    return limits[size_t(std::clamp(tier, 0, 3))];
}

QString goldenHourKindWord(Astro::GoldenHourWindow::Kind kind)
{
    switch (kind) {
    case Astro::GoldenHourWindow::Kind::morning: return QStringLiteral("Morning");
    case Astro::GoldenHourWindow::Kind::evening: return QStringLiteral("Evening");
    case Astro::GoldenHourWindow::Kind::extended: return QStringLiteral("Extended");
    }
    // Reached just for a value that is none of the enumerators.
    return QStringLiteral("Morning");
}

QString HomeGoldenHourModel::Event::countdownText() const
{
    const double seconds = date.timeIntervalSince(now);
    // Minutes are capped far beyond any real window so that the whole number
    // always exists, whatever instants come in.
    double minutesD = std::ceil(seconds / 60.0);
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(minutesD > 0))
        minutesD = 0;
    // The cap also turns an infinite wait into a number that fits 64 bits.
    const qint64 minutes = qint64(std::min(minutesD, 1e12));
    // Rounding up happened before this test, so 59 minutes 30 seconds is already 60 and reads "1h
    // 0m"; 61 seconds reads "2m".
    if (minutes < 60)
        return QStringLiteral("%1m").arg(minutes);
    return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}

QString HomeGoldenHourModel::Event::detailText() const
{
    if (active)
        return name + QStringLiteral(" light remaining");
    return QStringLiteral("Until ") + name.toLower() + QStringLiteral(" light");
}

HomeGoldenHourModel::HomeGoldenHourModel(Date date, GeoLocation location, QList<Astro::GoldenHourWindow> windows,
                                         Astro::SolarDayState solarState)
    : date(date), location(std::move(location)), windows(std::move(windows)), solarState(solarState)
{
}

HomeGoldenHourModel HomeGoldenHourModel::make(Date date, const GeoLocation& location)
{
    // Windows and solar state are asked for the same instant and place, so the reason given by
    // noEventText belongs to the windows that were searched.
    return HomeGoldenHourModel(date, location, Astro::goldenHourWindows(date, location.lat, location.lon),
                               Astro::daylightState(date, location.lat, location.lon));
}

// A window holds its start but not its end, so at the closing instant it is over and event() moves
// on to the next one.
std::optional<Astro::GoldenHourWindow> HomeGoldenHourModel::activeWindow() const
{
    for (const auto& w : windows)
        if (w.start <= date && date < w.end)
            return w;
    return std::nullopt;
}

// Returns the first later start in list order, which is the nearest one as long as the windows are
// sorted by start.
std::optional<Astro::GoldenHourWindow> HomeGoldenHourModel::nextWindow() const
{
    for (const auto& w : windows)
        if (w.start > date)
            return w;
    return std::nullopt;
}

// An active window wins over an upcoming one. The model's own date goes in as now, so the
// countdown runs to the end of the first or the start of the second.
std::optional<HomeGoldenHourModel::Event> HomeGoldenHourModel::event() const
{
    if (const auto w = activeWindow())
        return Event{goldenHourKindWord(w->kind), w->end, date, true};
    if (const auto w = nextWindow())
        return Event{goldenHourKindWord(w->kind), w->start, date, false};
    return std::nullopt;
}

QList<Astro::GoldenHourWindow> HomeGoldenHourModel::relevantWindows() const
{
    Date anchor = date;
    if (const auto w = activeWindow())
        anchor = w->start;
    else if (const auto n = nextWindow())
        anchor = n->start;
    QList<Astro::GoldenHourWindow> result;
    // With an 18:00 evening window as anchor, the mornings at 06:00 on either side are 43200
    // seconds away and stay; the next 18:00 is exactly 86400 away and drops out.
    for (const auto& w : windows)
        if (std::abs(w.start.timeIntervalSince(anchor)) < 86400)
            result.append(w);
    return result;
}

// Takes the first morning among the relevant windows; an extended window does not count as one, so
// the result can be empty while an event exists.
std::optional<Astro::GoldenHourWindow> HomeGoldenHourModel::morningWindow() const
{
    for (const auto& w : relevantWindows())
        if (w.kind == Astro::GoldenHourWindow::Kind::morning)
            return w;
    return std::nullopt;
}

std::optional<Astro::GoldenHourWindow> HomeGoldenHourModel::eveningWindow() const
{
    for (const auto& w : relevantWindows())
        if (w.kind == Astro::GoldenHourWindow::Kind::evening)
            return w;
    return std::nullopt;
}

QString HomeGoldenHourModel::noEventText() const
{
    switch (solarState.kind()) {
    case Astro::SolarDayState::Kind::normal: return QStringLiteral("Golden hour unavailable");
    case Astro::SolarDayState::Kind::polarDay: return QStringLiteral("No golden hour \u00B7 midnight sun");
    case Astro::SolarDayState::Kind::polarNight: return QStringLiteral("No golden hour \u00B7 polar night");
    }
    return QStringLiteral("Golden hour unavailable");
}

QString HomeGoldenHourModel::accessibilitySentence() const
{
    const auto e = event();
    if (!e)
        return QStringLiteral("Golden Hour. ") + noEventText() + QStringLiteral(".");
    if (e->active)
        return QStringLiteral("Golden Hour. ") + e->name + QStringLiteral(" golden hour is active, with ") +
               e->countdownText() + QStringLiteral(" remaining.");
    return QStringLiteral("Golden Hour. ") + e->countdownText() + QStringLiteral(" until the ") + e->name.toLower() +
           QStringLiteral(" golden hour.");
}

double HomeGoldenHourModel::progress() const
{
    const auto w = activeWindow();
    if (!w)
        return 0;
    const double elapsed = date.timeIntervalSince(w->start);
    // At least one second, so a window without length cannot cause a division by zero. A
    // 3600-second window entered 900 seconds ago gives 0.25.
    const double duration = std::max(w->end.timeIntervalSince(w->start), 1.0);
    const double p = elapsed / duration;
    return std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0;
}

} // namespace horvex
