#include "Model/Astro.h"
#include "support/TestSupport.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

using namespace horvex;
using Kind = Astro::GoldenHourWindow::Kind;

Q_DECLARE_METATYPE(horvex::Date)
Q_DECLARE_METATYPE(horvex::Astro::GoldenHourWindow::Kind)
Q_DECLARE_METATYPE(horvex::Astro::SolarDayState::Kind)

namespace {

Date utc(const char* iso)
{
    const std::optional<Date> d = Date::fromISO8601(QString::fromLatin1(iso));
    if (!d)
        qFatal("bad ISO date in test: %s", iso);
    return *d;
}

QString text(Date d)
{
    return d.toQDateTime().toString(Qt::ISODateWithMs);
}

constexpr double newYorkLat = 40.71;
constexpr double newYorkLon = -74.01;
constexpr double tromsoLat = 69.65;
constexpr double tromsoLon = 18.96;
constexpr double reykjavikLat = 64.1;
constexpr double reykjavikLon = -21.9;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Fails the test with both instants in readable form when they are further apart than tolerance seconds.
#define COMPARE_INSTANT(actual, expected, tolerance)                                                       \
    do {                                                                                                   \
        const Date a_ = (actual);                                                                          \
        const Date e_ = (expected);                                                                        \
        if (!(std::abs(a_.timeIntervalSince(e_)) <= (tolerance)))                                          \
            QFAIL(qPrintable(QStringLiteral("%1 is %2 s from %3").arg(text(a_)).arg(a_.timeIntervalSince(e_)).arg(text(e_)))); \
    } while (false)

} // namespace

class TestAstroSun : public QObject {
    Q_OBJECT
private slots:
    void init() { test::setTimeZone("America/New_York"); }

    void julianDay_data()
    {
        QTest::addColumn<Date>("instant");
        QTest::addColumn<double>("expected");
        QTest::newRow("unix epoch") << Date::fromUnix(0) << 2440587.5;
        QTest::newRow("J2000.0") << utc("2000-01-01T12:00:00Z") << 2451545.0;
        QTest::newRow("reference date") << Date(0) << 2451910.5;
        QTest::newRow("quarter day before 1970") << Date::fromUnix(-21600) << 2440587.25;
    }
    void julianDay()
    {
        QFETCH(Date, instant);
        QFETCH(double, expected);
        QCOMPARE(Astro::julianDay(instant), expected);
    }

    // Values to the precision they are known to: three decimals for the New York
    // terms, two for the longitudes around the equinox.
    void solarTerms_data()
    {
        QTest::addColumn<Date>("instant");
        QTest::addColumn<double>("declination");
        QTest::addColumn<double>("equationOfTime");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("June solstice noon") << utc("2024-06-21T12:00:00Z") << 23.437 << -1.925 << 90.603 << 0.001;
        QTest::newRow("before March equinox") << utc("2024-03-20T02:00:00Z") << notANumber << notANumber << 359.96 << 0.01;
        QTest::newRow("after March equinox") << utc("2024-03-20T04:00:00Z") << notANumber << notANumber << 0.04 << 0.01;
    }
    void solarTerms()
    {
        QFETCH(Date, instant);
        QFETCH(double, declination);
        QFETCH(double, equationOfTime);
        QFETCH(double, longitude);
        QFETCH(double, tolerance);
        const Astro::SolarTerms terms = Astro::solarTerms(instant);
        if (!std::isnan(declination))
            QVERIFY2(std::abs(terms.declination - declination) <= tolerance, qPrintable(QString::number(terms.declination, 'f', 6)));
        if (!std::isnan(equationOfTime))
            QVERIFY2(std::abs(terms.equationOfTime - equationOfTime) <= tolerance, qPrintable(QString::number(terms.equationOfTime, 'f', 6)));
        QVERIFY2(std::abs(terms.longitude - longitude) <= tolerance, qPrintable(QString::number(terms.longitude, 'f', 6)));
        QVERIFY(terms.longitude >= 0 && terms.longitude < 360);
        QCOMPARE(Astro::solarDeclination(instant), terms.declination);
        QCOMPARE(Astro::equationOfTime(instant), terms.equationOfTime);
        QCOMPARE(Astro::solarLongitude(instant), terms.longitude);
    }

    void solarElevation_data()
    {
        QTest::addColumn<Date>("instant");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("tolerance");
        // At the poles the sun's height is its declination, whatever the hour.
        QTest::newRow("north pole in June") << utc("2024-06-21T12:00:00Z") << 90.0 << 0.0 << 23.437 << 0.001;
        QTest::newRow("south pole in June") << utc("2024-06-21T12:00:00Z") << -90.0 << 45.0 << -23.437 << 0.001;
        // The equator at the prime meridian around noon of the equinox: nearly overhead.
        QTest::newRow("equator at equinox noon") << utc("2024-03-20T12:07:00Z") << 0.0 << 0.0 << 89.9 << 0.15;
        // Exactly overhead, where the sum under the arcsine rounds to 1 + 2⁻⁵²: without a
        // clamp this would not be a number.
        QTest::newRow("overhead rounding past one") << Date(740664592) << 23.43720794690428 << -1.9850799007664932 << 90.0 << 1e-5;
        // Midnight at the equator: the sun is as far below as it is above at noon.
        QTest::newRow("equator at equinox midnight") << utc("2024-03-20T00:07:00Z") << 0.0 << 0.0 << -89.9 << 0.15;
    }
    void solarElevation()
    {
        QFETCH(Date, instant);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, expected);
        QFETCH(double, tolerance);
        const double elevation = Astro::solarElevation(instant, lat, lon);
        QVERIFY2(std::abs(elevation - expected) <= tolerance, qPrintable(QString::number(elevation, 'f', 8)));
    }

    // The clock reading behind the hour angle is in whole seconds: the sun "stands
    // still" within a second and moves at the next one.
    void solarElevationDropsFractionOfSecond()
    {
        const Date whole = utc("2024-06-21T15:00:00Z");
        const double atWhole = Astro::solarElevation(whole, newYorkLat, newYorkLon);
        const double withinSecond = Astro::solarElevation(whole.addingTimeInterval(0.999), newYorkLat, newYorkLon);
        const double nextSecond = Astro::solarElevation(whole.addingTimeInterval(1.0), newYorkLat, newYorkLon);
        QVERIFY2(std::abs(withinSecond - atWhole) < 1e-6, qPrintable(QString::number(withinSecond - atWhole)));
        QVERIFY2(std::abs(nextSecond - atWhole) > 1e-3, qPrintable(QString::number(nextSecond - atWhole)));
    }

    void newYorkSunriseSunset()
    {
        const Date noon = utc("2024-06-21T12:00:00Z");
        const std::optional<Date> rise = Astro::sunrise(noon, newYorkLat, newYorkLon);
        const std::optional<Date> set = Astro::sunset(noon, newYorkLat, newYorkLon);
        QVERIFY(rise && set);
        COMPARE_INSTANT(*rise, utc("2024-06-21T09:25:10Z"), 1.0);
        // After the UTC midnight, yet the sunset of the UTC day of June 21.
        COMPARE_INSTANT(*set, utc("2024-06-22T00:30:45Z"), 1.0);
        const std::optional<double> length = Astro::daylightLength(noon, newYorkLat, newYorkLon);
        QVERIFY(length);
        QCOMPARE(*length, set->timeIntervalSince(*rise));
    }

    // Sunrise and sunset belong to the UTC day of the instant, however early or late
    // in it the instant lies and whatever the longitude says about local time.
    void sunriseFollowsUTCDay_data()
    {
        QTest::addColumn<Date>("instant");
        QTest::newRow("first second") << utc("2024-06-21T00:00:00Z");
        QTest::newRow("local evening before") << utc("2024-06-21T02:00:00Z");
        QTest::newRow("last second") << utc("2024-06-21T23:59:59.5Z");
    }
    void sunriseFollowsUTCDay()
    {
        QFETCH(Date, instant);
        COMPARE_INSTANT(*Astro::sunrise(instant, newYorkLat, newYorkLon), utc("2024-06-21T09:25:10Z"), 1.0);
        COMPARE_INSTANT(*Astro::sunset(instant, newYorkLat, newYorkLon), utc("2024-06-22T00:30:45Z"), 1.0);
    }

    // The results are the same whatever the system time zone.
    void independentOfSystemZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo");
        QTest::newRow("Kiritimati") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("Honolulu") << QByteArray("Pacific/Honolulu");
    }
    void independentOfSystemZone()
    {
        QFETCH(QByteArray, zone);
        const Date t = utc("2024-06-21T03:30:00Z");
        test::setTimeZone("UTC");
        const QList<Astro::GoldenHourWindow> windows = Astro::goldenHourWindows(t, newYorkLat, newYorkLon);
        const Astro::SolarDayState state = Astro::daylightState(t, newYorkLat, newYorkLon);
        const std::optional<Date> rise = Astro::sunrise(t, newYorkLat, newYorkLon);
        const double elevation = Astro::solarElevation(t, newYorkLat, newYorkLon);
        test::setTimeZone(zone);
        QCOMPARE(Astro::goldenHourWindows(t, newYorkLat, newYorkLon), windows);
        QVERIFY(Astro::daylightState(t, newYorkLat, newYorkLon) == state);
        QCOMPARE(Astro::sunrise(t, newYorkLat, newYorkLon), rise);
        QCOMPARE(Astro::solarElevation(t, newYorkLat, newYorkLon), elevation);
    }

    void newYorkGoldenHours()
    {
        const QList<Astro::GoldenHourWindow> windows =
            Astro::goldenHourWindows(utc("2024-06-21T12:00:00Z"), newYorkLat, newYorkLon);
        QCOMPARE(windows.size(), 8);
        for (int i = 0; i < windows.size(); ++i) {
            QCOMPARE(windows[i].kind, i % 2 == 0 ? Kind::morning : Kind::evening);
            QVERIFY(windows[i].end > windows[i].start);
            if (i > 0)
                QVERIFY(windows[i].start > windows[i - 1].end);
        }
        COMPARE_INSTANT(windows.first().start, utc("2024-06-20T09:04:44Z"), 1.0);
        COMPARE_INSTANT(windows.first().end, utc("2024-06-20T10:06:16Z"), 1.0);
        // The evening of June 23 crosses into June 24 UTC.
        QCOMPARE(windows.last().start.toQDateTime().date(), QDate(2024, 6, 23));
        QCOMPARE(windows.last().end.toQDateTime().date(), QDate(2024, 6, 24));
    }

    // The band's bounds really are where the sun stands at −4° and 6°, and sunrise
    // and sunset where it stands at −0.833°: checked by the independent elevation
    // formula, which puts a wrong sign or a swapped direction far outside the tolerance.
    void crossingsMeetTheirElevations_data()
    {
        QTest::addColumn<Date>("instant");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::newRow("New York, June") << utc("2024-06-21T12:00:00Z") << newYorkLat << newYorkLon;
        QTest::newRow("Sydney, March") << utc("2024-03-18T02:00:00Z") << -33.87 << 151.21;
        QTest::newRow("Quito, September") << utc("2024-09-22T17:00:00Z") << -0.18 << -78.47;
        QTest::newRow("Helsinki, December") << utc("2024-12-21T10:00:00Z") << 60.17 << 24.94;
        QTest::newRow("Auckland, July") << utc("2024-07-04T00:00:00Z") << -36.85 << 174.76;
        QTest::newRow("Fiji across the dateline") << utc("2024-02-01T00:00:00Z") << -17.7 << 178.0;
    }
    void crossingsMeetTheirElevations()
    {
        QFETCH(Date, instant);
        QFETCH(double, lat);
        QFETCH(double, lon);
        // The crossings use the sun's terms of the day's noon, so the elevation at them
        // is off by what the declination moves in a few hours.
        const double tolerance = 0.2;
        auto checkElevation = [&](Date at, double expected) {
            const double elevation = Astro::solarElevation(at, lat, lon);
            QVERIFY2(std::abs(elevation - expected) <= tolerance,
                     qPrintable(QStringLiteral("%1° at %2, expected %3°").arg(elevation).arg(text(at)).arg(expected)));
        };
        const std::optional<Date> rise = Astro::sunrise(instant, lat, lon);
        const std::optional<Date> set = Astro::sunset(instant, lat, lon);
        QVERIFY(rise && set);
        checkElevation(*rise, Astro::refractionElevation);
        checkElevation(*set, Astro::refractionElevation);
        // The sun climbs after sunrise and sinks after sunset.
        QVERIFY(Astro::solarElevation(rise->addingTimeInterval(600), lat, lon) > Astro::solarElevation(*rise, lat, lon));
        QVERIFY(Astro::solarElevation(set->addingTimeInterval(600), lat, lon) < Astro::solarElevation(*set, lat, lon));

        const QList<Astro::GoldenHourWindow> windows = Astro::goldenHourWindows(instant, lat, lon);
        QCOMPARE(windows.size(), 8);
        for (const Astro::GoldenHourWindow& w : windows) {
            QVERIFY(w.kind != Kind::extended);
            const bool morning = w.kind == Kind::morning;
            checkElevation(w.start, morning ? Astro::goldenHourLowerElevation : Astro::goldenHourUpperElevation);
            checkElevation(w.end, morning ? Astro::goldenHourUpperElevation : Astro::goldenHourLowerElevation);
            const double middle = Astro::solarElevation(w.start.addingTimeInterval(w.end.timeIntervalSince(w.start) / 2), lat, lon);
            QVERIFY(middle > Astro::goldenHourLowerElevation && middle < Astro::goldenHourUpperElevation);
        }
    }

    void tromsoPolarNight()
    {
        const Date t = utc("2024-12-10T12:00:00Z");
        const Astro::SolarDayState state = Astro::daylightState(t, tromsoLat, tromsoLon);
        QCOMPARE(state.kind(), Astro::SolarDayState::Kind::polarNight);
        QVERIFY(state == Astro::SolarDayState::polarNight());
        QVERIFY(!state.window());
        QVERIFY(!Astro::sunrise(t, tromsoLat, tromsoLon));
        QVERIFY(!Astro::daylightLength(t, tromsoLat, tromsoLon));
        QVERIFY(!Astro::daylightWindow(t, tromsoLat, tromsoLon));

        const QList<Astro::GoldenHourWindow> windows = Astro::goldenHourWindows(t, tromsoLat, tromsoLon);
        QCOMPARE(windows.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(windows[i].kind, Kind::extended);
            QCOMPARE(windows[i].start.toQDateTime().date(), QDate(2024, 12, 9 + i));
            QCOMPARE(windows[i].end.toQDateTime().date(), QDate(2024, 12, 9 + i));
        }
        COMPARE_INSTANT(windows[1].start, utc("2024-12-10T09:08:00Z"), 60.0);
        COMPARE_INSTANT(windows[1].end, utc("2024-12-10T12:06:00Z"), 60.0);
        // The low sun stays in the band all day long.
        QVERIFY(Astro::goldenHourWindow(t, tromsoLat, tromsoLon) == windows[1]);
        QVERIFY(Astro::nextGoldenHour(t, tromsoLat, tromsoLon) == windows[2]);
    }

    void reykjavikLightNight()
    {
        const Date t = utc("2024-06-21T12:00:00Z");
        const QList<Astro::GoldenHourWindow> windows = Astro::goldenHourWindows(t, reykjavikLat, reykjavikLon);
        QCOMPARE(windows.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(windows[i].kind, Kind::extended);
            // From one day's evening 6° crossing to the next morning's.
            QCOMPARE(windows[i].start.toQDateTime().date(), QDate(2024, 6, 20 + i));
            QCOMPARE(windows[i].end.toQDateTime().date(), QDate(2024, 6, 21 + i));
            COMPARE_INSTANT(windows[i].start, utc(qPrintable(QStringLiteral("2024-06-%1T22:06:00Z").arg(20 + i))), 60.0);
            COMPARE_INSTANT(windows[i].end, utc(qPrintable(QStringLiteral("2024-06-%1T04:53:00Z").arg(21 + i))), 60.0);
        }
        // The light night does hold a sunset and a sunrise: the day is an ordinary one.
        QCOMPARE(Astro::daylightState(t, reykjavikLat, reykjavikLon).kind(), Astro::SolarDayState::Kind::normal);
        const Date midnight = utc("2024-06-22T01:30:00Z");
        QVERIFY(Astro::goldenHourWindow(midnight, reykjavikLat, reykjavikLon) == windows[1]);
    }

    // What the band looks like far north: kinds in start order as letters
    // (m morning, e evening, x extended), with the solar-day state.
    void highLatitudeBands_data()
    {
        QTest::addColumn<Date>("instant");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<Astro::SolarDayState::Kind>("state");
        // The sun rises but never reaches 6°: one extended window per day.
        QTest::newRow("Anchorage, low day") << utc("2024-12-21T21:00:00Z") << 61.22 << -149.9 << "xxxx" << Astro::SolarDayState::Kind::normal;
        // Midnight sun above 6° and polar night below −4°: the sun never enters the band.
        QTest::newRow("Svalbard, midnight sun") << utc("2024-06-21T12:00:00Z") << 78.2 << 15.6 << "" << Astro::SolarDayState::Kind::polarDay;
        QTest::newRow("Svalbard, polar night") << utc("2024-12-21T12:00:00Z") << 78.2 << 15.6 << "" << Astro::SolarDayState::Kind::polarNight;
        // The last light night of the summer, then ordinary mornings and evenings;
        // the light night ends at the same 6° crossing as the next morning.
        QTest::newRow("light nights ending") << utc("2024-07-20T12:00:00Z") << 65.4 << 0.0 << "xmememe" << Astro::SolarDayState::Kind::normal;
    }
    void highLatitudeBands()
    {
        QFETCH(Date, instant);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, kinds);
        QFETCH(Astro::SolarDayState::Kind, state);
        QCOMPARE(Astro::daylightState(instant, lat, lon).kind(), state);
        const QList<Astro::GoldenHourWindow> windows = Astro::goldenHourWindows(instant, lat, lon);
        QString letters;
        for (int i = 0; i < windows.size(); ++i) {
            const Astro::GoldenHourWindow& w = windows[i];
            letters += w.kind == Kind::morning ? u'm' : w.kind == Kind::evening ? u'e' : u'x';
            QVERIFY(w.end > w.start);
            if (i > 0)
                QVERIFY(w.start >= windows[i - 1].start);
            const double middle = Astro::solarElevation(w.start.addingTimeInterval(w.end.timeIntervalSince(w.start) / 2), lat, lon);
            QVERIFY2(middle >= Astro::goldenHourLowerElevation && middle <= Astro::goldenHourUpperElevation, qPrintable(QString::number(middle)));
        }
        QCOMPARE(letters, kinds);
        if (kinds.startsWith(u'x') && kinds.contains(u'm'))
            QCOMPARE(windows[0].end, windows[1].end);
    }

    void poles_data()
    {
        QTest::addColumn<Date>("instant");
        QTest::addColumn<double>("lat");
        QTest::addColumn<Astro::SolarDayState::Kind>("state");
        QTest::newRow("north, June") << utc("2024-06-21T12:00:00Z") << 90.0 << Astro::SolarDayState::Kind::polarDay;
        QTest::newRow("south, June") << utc("2024-06-21T12:00:00Z") << -90.0 << Astro::SolarDayState::Kind::polarNight;
        QTest::newRow("north, December") << utc("2024-12-21T06:00:00Z") << 90.0 << Astro::SolarDayState::Kind::polarNight;
        QTest::newRow("south, December") << utc("2024-12-21T06:00:00Z") << -90.0 << Astro::SolarDayState::Kind::polarDay;
        // Near the equinox the pole's sun grazes the horizon, but no crossing is made.
        QTest::newRow("north, March") << utc("2024-03-25T00:00:00Z") << 90.0 << Astro::SolarDayState::Kind::polarDay;
    }
    void poles()
    {
        QFETCH(Date, instant);
        QFETCH(double, lat);
        QFETCH(Astro::SolarDayState::Kind, state);
        for (const double lon : {0.0, 120.0, -180.0}) {
            QVERIFY(!Astro::sunrise(instant, lat, lon));
            QVERIFY(!Astro::sunset(instant, lat, lon));
            QVERIFY(!Astro::daylightLength(instant, lat, lon));
            QVERIFY(!Astro::daylightWindow(instant, lat, lon));
            QVERIFY(!Astro::nextSunrise(instant, lat, lon));
            QVERIFY(!Astro::nextSunset(instant, lat, lon));
            QVERIFY(Astro::goldenHourWindows(instant, lat, lon).isEmpty());
            QCOMPARE(Astro::daylightState(instant, lat, lon).kind(), state);
        }
    }

    // At ±180° the solar day is the UTC day twelve hours ahead or behind; its window
    // straddles that day's midnight and still belongs to it.
    void dateLine_data()
    {
        QTest::addColumn<Date>("instant");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QDate>("sunriseDate");
        QTest::addColumn<QDate>("sunsetDate");
        QTest::addColumn<QDate>("utcDaySunriseDate");
        // Local morning of March 21 is the UTC evening of March 20.
        QTest::newRow("east, local morning") << utc("2024-03-20T22:00:00Z") << 180.0 << QDate(2024, 3, 20) << QDate(2024, 3, 21) << QDate(2024, 3, 19);
        // Local afternoon of March 20 is the early UTC morning of March 21.
        QTest::newRow("west, local afternoon") << utc("2024-03-21T04:00:00Z") << -180.0 << QDate(2024, 3, 20) << QDate(2024, 3, 21) << QDate(2024, 3, 21);
    }
    void dateLine()
    {
        QFETCH(Date, instant);
        QFETCH(double, lon);
        QFETCH(QDate, sunriseDate);
        QFETCH(QDate, sunsetDate);
        QFETCH(QDate, utcDaySunriseDate);
        const Astro::SolarDayState state = Astro::daylightState(instant, 0.0, lon);
        QCOMPARE(state.kind(), Astro::SolarDayState::Kind::normal);
        const Astro::DaylightWindow window = *state.window();
        QCOMPARE(window.sunrise.toQDateTime().date(), sunriseDate);
        QCOMPARE(window.sunset.toQDateTime().date(), sunsetDate);
        QVERIFY(window.contains(instant));
        // About twelve hours of daylight at the equator.
        QVERIFY(std::abs(window.sunset.timeIntervalSince(window.sunrise) - 12.1 * 3600) < 600);
        QCOMPARE(Astro::daylightWindow(instant, 0.0, lon), std::optional<Astro::DaylightWindow>(window));
        // Sunrise of the UTC day, not of the solar day.
        QCOMPARE(Astro::sunrise(instant, 0.0, lon)->toQDateTime().date(), utcDaySunriseDate);
    }

    // Sampled every ten minutes over two days: a daylight window is found exactly
    // when the sun stands above the sunrise elevation, and it holds the instant.
    void daylightWindowMatchesTheSun_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::newRow("New York") << newYorkLat << newYorkLon;
        QTest::newRow("Wellington") << -41.29 << 174.78;
        QTest::newRow("date line east") << 10.0 << 180.0;
        QTest::newRow("date line west") << -10.0 << -180.0;
        QTest::newRow("near midnight sun") << 65.5 << 25.0;
    }
    void daylightWindowMatchesTheSun()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        const Date from = utc("2024-06-19T00:00:00Z");
        for (int step = 0; step < 6 * 48; ++step) {
            const Date t = from.addingTimeInterval(step * 600.0);
            const double elevation = Astro::solarElevation(t, lat, lon);
            const std::optional<Astro::DaylightWindow> window = Astro::daylightWindow(t, lat, lon);
            if (window)
                QVERIFY2(window->contains(t), qPrintable(text(t)));
            // Skip the few minutes around a crossing, where noon terms and the
            // instant's own terms may disagree.
            if (std::abs(elevation - Astro::refractionElevation) < 0.25)
                continue;
            QVERIFY2(bool(window) == (elevation > Astro::refractionElevation),
                     qPrintable(QStringLiteral("%1: elevation %2, window %3").arg(text(t)).arg(elevation).arg(bool(window))));
        }
    }

    // Close to the midnight sun a solar day's window can reach past local midnight
    // on either side; just after (before) midnight the light then belongs to the
    // day before (after), whose window is the one found.
    void daylightWindowFromNeighbouringDay_data()
    {
        QTest::addColumn<Date>("instant");
        QTest::addColumn<double>("lat");
        QTest::addColumn<Date>("sunrise");
        QTest::addColumn<Date>("sunset");
        QTest::newRow("evening light past midnight") << utc("2024-01-16T00:00:30Z") << -68.0
                                                     << utc("2024-01-15T00:13:38Z") << utc("2024-01-16T00:04:49Z");
        QTest::newRow("morning light before midnight") << utc("2024-11-29T23:59:30Z") << -67.4
                                                       << utc("2024-11-29T23:52:36Z") << utc("2024-11-30T23:45:03Z");
    }
    void daylightWindowFromNeighbouringDay()
    {
        QFETCH(Date, instant);
        QFETCH(double, lat);
        QFETCH(Date, sunrise);
        QFETCH(Date, sunset);
        const std::optional<Astro::DaylightWindow> window = Astro::daylightWindow(instant, lat, 0.0);
        QVERIFY(window);
        QVERIFY(window->contains(instant));
        COMPARE_INSTANT(window->sunrise, sunrise, 60.0);
        COMPARE_INSTANT(window->sunset, sunset, 60.0);
        // The instant's own solar day has a window that does not hold it.
        const Astro::SolarDayState state = Astro::daylightState(instant, lat, 0.0);
        QCOMPARE(state.kind(), Astro::SolarDayState::Kind::normal);
        QVERIFY(!state.window()->contains(instant));
    }

    void nightInNewYork()
    {
        // Local midnight: after the sunset of June 20's solar day, before the next sunrise.
        const Date t = utc("2024-06-21T04:00:00Z");
        QVERIFY(!Astro::daylightWindow(t, newYorkLat, newYorkLon));
        const Astro::SolarDayState state = Astro::daylightState(t, newYorkLat, newYorkLon);
        QCOMPARE(state.kind(), Astro::SolarDayState::Kind::normal);
        COMPARE_INSTANT(state.window()->sunrise, utc("2024-06-20T09:25:00Z"), 60.0);
        COMPARE_INSTANT(state.window()->sunset, utc("2024-06-21T00:30:30Z"), 60.0);
        QVERIFY(!state.window()->contains(t));
    }

    void nextSunriseAndSunset()
    {
        const Date noon = utc("2024-06-21T12:00:00Z");
        const Date rise = *Astro::sunrise(noon, newYorkLat, newYorkLon);
        const Date set = *Astro::sunset(noon, newYorkLat, newYorkLon);
        // Strictly after: at the sunrise itself the next one is a day later.
        QCOMPARE(Astro::nextSunrise(rise.addingTimeInterval(-1), newYorkLat, newYorkLon), std::optional<Date>(rise));
        const std::optional<Date> following = Astro::nextSunrise(rise, newYorkLat, newYorkLon);
        QVERIFY(following);
        QVERIFY(std::abs(following->timeIntervalSince(rise) - 86400) < 120);
        QCOMPARE(Astro::nextSunset(noon, newYorkLat, newYorkLon), std::optional<Date>(set));
        QCOMPARE(Astro::nextSunset(set.addingTimeInterval(-0.5), newYorkLat, newYorkLon), std::optional<Date>(set));
        QVERIFY(*Astro::nextSunset(set, newYorkLat, newYorkLon) > set);
        // Late in the local evening the next sunrise is the following morning's.
        const Date lateEvening = utc("2024-06-22T03:30:00Z");
        COMPARE_INSTANT(*Astro::nextSunrise(lateEvening, newYorkLat, newYorkLon), utc("2024-06-22T09:25:20Z"), 60.0);
    }

    void goldenHourLookups()
    {
        const QList<Astro::GoldenHourWindow> windows =
            Astro::goldenHourWindows(utc("2024-06-21T12:00:00Z"), newYorkLat, newYorkLon);
        const Astro::GoldenHourWindow morning = windows[2];  // June 21
        const Astro::GoldenHourWindow evening = windows[3];
        QCOMPARE(morning.kind, Kind::morning);

        // Start inclusive, end exclusive; a running window is never the next one.
        QCOMPARE(Astro::goldenHourWindow(morning.start, newYorkLat, newYorkLon), std::optional(morning));
        QCOMPARE(Astro::nextGoldenHour(morning.start, newYorkLat, newYorkLon), std::optional(evening));
        const Date during = morning.start.addingTimeInterval(600);
        QCOMPARE(Astro::goldenHourWindow(during, newYorkLat, newYorkLon), std::optional(morning));
        QCOMPARE(Astro::nextGoldenHour(during, newYorkLat, newYorkLon), std::optional(evening));
        QCOMPARE(Astro::goldenHourWindow(morning.end, newYorkLat, newYorkLon), std::nullopt);
        QCOMPARE(Astro::nextGoldenHour(morning.start.addingTimeInterval(-1), newYorkLat, newYorkLon), std::optional(morning));
        // Between the windows: nothing running, the evening next.
        const Date afternoon = utc("2024-06-21T18:00:00Z");
        QCOMPARE(Astro::goldenHourWindow(afternoon, newYorkLat, newYorkLon), std::nullopt);
        QCOMPARE(Astro::nextGoldenHour(afternoon, newYorkLat, newYorkLon), std::optional(evening));
    }

    void progress_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("expected");
        QTest::newRow("before start") << 3600.0 << -10.0 << 0.0;
        QTest::newRow("at start") << 3600.0 << 0.0 << 0.0;
        QTest::newRow("a quarter in") << 3600.0 << 900.0 << 0.25;
        QTest::newRow("at end") << 3600.0 << 3600.0 << 1.0;
        QTest::newRow("after end") << 3600.0 << 7200.0 << 1.0;
        QTest::newRow("shorter than a second") << 0.5 << 0.25 << 0.25;
        QTest::newRow("empty window") << 0.0 << 0.75 << 0.75;
        QTest::newRow("reversed window") << -60.0 << 0.5 << 0.5;
        QTest::newRow("not a number") << 3600.0 << notANumber << 0.0;
    }
    void progress()
    {
        QFETCH(double, length);
        QFETCH(double, offset);
        const Date start = utc("2024-06-21T09:00:00Z");
        const Astro::GoldenHourWindow w{Kind::evening, start, start.addingTimeInterval(length)};
        QTEST(w.progress(start.addingTimeInterval(offset)), "expected");
    }

    void windowContains()
    {
        const Date start = utc("2024-06-21T09:00:00Z");
        const Date end = start.addingTimeInterval(60);
        const Astro::GoldenHourWindow w{Kind::morning, start, end};
        QVERIFY(w.contains(start));
        QVERIFY(w.contains(end.addingTimeInterval(-0.001)));
        QVERIFY(!w.contains(end));
        QVERIFY(!w.contains(start.addingTimeInterval(-0.001)));
        const Astro::DaylightWindow d{start, end};
        QVERIFY(d.contains(start));
        QVERIFY(!d.contains(end));
        QVERIFY(!d.contains(Date(notANumber)));
    }

    void kindRawValues_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("morning") << "morning" << true << Kind::morning;
        QTest::newRow("evening") << "evening" << true << Kind::evening;
        QTest::newRow("extended") << "extended" << true << Kind::extended;
        QTest::newRow("capitalised") << "Extended" << false << Kind::morning;
        QTest::newRow("padded") << " morning" << false << Kind::morning;
        QTest::newRow("empty") << "" << false << Kind::morning;
    }
    void kindRawValues()
    {
        QFETCH(QString, raw);
        QFETCH(bool, valid);
        QFETCH(Kind, kind);
        const std::optional<Kind> parsed = Astro::fromRawValueGoldenHourKind(raw);
        QCOMPARE(bool(parsed), valid);
        if (valid) {
            QCOMPARE(*parsed, kind);
            QCOMPARE(Astro::rawValue(kind), raw);
        }
    }

    void windowsHashAndCompare()
    {
        const Date a = utc("2024-06-21T09:00:00Z");
        const Date b = a.addingTimeInterval(3600);
        const Astro::GoldenHourWindow w{Kind::morning, a, b};
        QSet<Astro::GoldenHourWindow> set{w, Astro::GoldenHourWindow{Kind::morning, a, b},
                                          Astro::GoldenHourWindow{Kind::evening, a, b},
                                          Astro::GoldenHourWindow{Kind::morning, a, b.addingTimeInterval(1)}};
        QCOMPARE(set.size(), 3);
        QCOMPARE(Astro::qHash(w, 7), Astro::qHash(Astro::GoldenHourWindow{Kind::morning, a, b}, 7));

        const Astro::DaylightWindow d1{a, b};
        const Astro::DaylightWindow d2{a, b.addingTimeInterval(1)};
        QVERIFY(Astro::SolarDayState::normal(d1) == Astro::SolarDayState::normal(Astro::DaylightWindow{a, b}));
        QVERIFY(Astro::SolarDayState::normal(d1) != Astro::SolarDayState::normal(d2));
        QVERIFY(Astro::SolarDayState::normal(d1) != Astro::SolarDayState::polarDay());
        QVERIFY(Astro::SolarDayState::polarDay() == Astro::SolarDayState::polarDay());
        QVERIFY(Astro::SolarDayState::polarDay() != Astro::SolarDayState::polarNight());
        QCOMPARE(Astro::SolarDayState::normal(d1).window(), std::optional(d1));
    }

    // Places that are no place and instants that are no instant give the empty
    // answers: nothing found, night for the state, and never a crash.
    void badInputs_data()
    {
        QTest::addColumn<Date>("instant");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        const Date ok = utc("2024-06-21T12:00:00Z");
        QTest::newRow("latitude past north pole") << ok << 90.5 << 0.0;
        QTest::newRow("latitude past south pole") << ok << -91.0 << 0.0;
        QTest::newRow("latitude far out") << ok << 1.0e300 << 0.0;
        QTest::newRow("latitude NaN") << ok << notANumber << 0.0;
        QTest::newRow("latitude infinite") << ok << -infinity << 0.0;
        QTest::newRow("longitude past date line") << ok << 40.0 << 180.5;
        QTest::newRow("longitude NaN") << ok << 40.0 << notANumber;
        QTest::newRow("longitude infinite") << ok << 40.0 << infinity;
        QTest::newRow("instant NaN") << Date(notANumber) << 40.0 << -74.0;
        QTest::newRow("instant infinite") << Date(infinity) << 40.0 << -74.0;
        QTest::newRow("instant before all") << Date(-infinity) << 40.0 << -74.0;
        QTest::newRow("instant beyond the calendar") << Date(1.0e13) << 40.0 << -74.0;
        QTest::newRow("instant far beyond the calendar") << Date(1.0e300) << 40.0 << -74.0;
        QTest::newRow("instant far before the calendar") << Date(-std::numeric_limits<double>::max()) << 40.0 << -74.0;
    }
    void badInputs()
    {
        QFETCH(Date, instant);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QVERIFY(!Astro::sunrise(instant, lat, lon));
        QVERIFY(!Astro::sunset(instant, lat, lon));
        QVERIFY(!Astro::daylightLength(instant, lat, lon));
        QVERIFY(!Astro::daylightWindow(instant, lat, lon));
        QVERIFY(!Astro::nextSunrise(instant, lat, lon));
        QVERIFY(!Astro::nextSunset(instant, lat, lon));
        QVERIFY(Astro::goldenHourWindows(instant, lat, lon).isEmpty());
        QVERIFY(!Astro::goldenHourWindow(instant, lat, lon));
        QVERIFY(!Astro::nextGoldenHour(instant, lat, lon));
        QVERIFY(Astro::daylightState(instant, lat, lon) == Astro::SolarDayState::polarNight());
        QVERIFY(std::isnan(Astro::solarElevation(instant, lat, lon)));
    }

    void termsOfNoInstant()
    {
        for (const double s : {notANumber, infinity, -infinity}) {
            const Astro::SolarTerms terms = Astro::solarTerms(Date(s));
            QVERIFY(std::isnan(terms.declination));
            QVERIFY(std::isnan(terms.equationOfTime));
            QVERIFY(std::isnan(terms.longitude));
        }
        QVERIFY(std::isnan(Astro::julianDay(Date(notANumber))));
    }
};

QTEST_GUILESS_MAIN(TestAstroSun)
#include "tst_AstroSun.moc"
