/*
 * Checks the lunar, season and zodiac calculations against known 2024 instants, exact band edges
 * and inputs that are not usable instants. Most tests come in pairs: a table of rows, and a slot
 * that QTest runs once per row. The worked rows pin the numbers tightly, the principal phases
 * loosely against the real sky, and an hourly sweep checks that neighbouring results fit together.
 * Names are tested separately from raw phase numbers, so the sweep can use that mapping as its
 * reference. Instants are built from UTC text while the system zone is set to Berlin.
 */
#include "Model/Astro.h"
#include "support/TestSupport.h"

#include <QSet>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace horvex;

// QTest keeps table cells as QMetaType values, so types used in addColumn and QFETCH are declared
// here. The macro specialises a template and therefore has to stand at global scope, outside any
// namespace.
Q_DECLARE_METATYPE(horvex::Date)
Q_DECLARE_METATYPE(horvex::Astro::Season)

namespace {

// Turns a UTC text into a Date for the tables. qFatal ends the process on a malformed text, so the
// dereference is reached only when the optional holds a value.
Date utc(const char* iso)
{
    const std::optional<Date> d = Date::fromISO8601(QString::fromLatin1(iso));
    if (!d)
        qFatal("bad ISO date in test: %s", iso);
    return *d;
}

// Serves two purposes: in the worked table it marks a value that is not given and is skipped,
// elsewhere it is the bad input itself.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The eight names in the order of a lunation, starting at new moon. The list is built on the first
// call and then shared.
const QStringList& phaseNames()
{
    static const QStringList names{"New Moon",  "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                                   "Full Moon", "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};
    return names;
}

} // namespace

// QTest finds the tests through the meta-object, so they must stay private slots, and a table is
// matched to its test by the name plus "_data".
class TestAstroMoon : public QObject {
    Q_OBJECT
private slots:
    // Runs again before each test row. Berlin is never at UTC, in winter or summer, so a
    // calculation that slipped into local time would move away from the UTC expectations.
    void init() { test::setTimeZone("Europe/Berlin"); }

    // The worked values, to the four decimals (two for the age) they are given in.
    void worked_data()
    {
        // Cells are streamed by position, so each row must follow the order and types of these
        // columns.
        QTest::addColumn<Date>("instant");
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("illumination");
        QTest::addColumn<double>("ageDays");
        QTest::addColumn<QString>("name");
        QTest::newRow("full moon, January") << utc("2024-01-25T17:54:00Z") << 0.5143 << 0.9980 << 15.19 << "Full Moon";
        // The columns agree with each other: 0.0143 of a turn is about 5.1°, and (1 − cos 5.1°) /
        // 2 gives 0.0020. The phase is not 0 because the moon passes beside the sun's line, not
        // through it.
        QTest::newRow("new moon, January") << utc("2024-01-11T11:57:00Z") << 0.0143 << 0.0020 << notANumber << "New Moon";
        QTest::newRow("first quarter, February") << utc("2024-02-16T15:01:00Z") << 0.2478 << notANumber << notANumber << "First Quarter";
        QTest::newRow("last quarter, February") << utc("2024-02-02T23:18:00Z") << 0.7537 << notANumber << notANumber << "Last Quarter";
    }
    void worked()
    {
        QFETCH(Date, instant);
        QFETCH(double, phase);
        QFETCH(double, illumination);
        QFETCH(double, ageDays);
        QFETCH(QString, name);
        const Astro::MoonState moon = Astro::moonState(instant);
        // Half a unit of the fourth decimal, so the result must round to the listed value. The age
        // below uses 0.005 for its two decimals in the same way.
        QVERIFY2(std::abs(moon.phase - phase) <= 0.00005, qPrintable(QString::number(moon.phase, 'f', 6)));
        if (!std::isnan(illumination))
            QVERIFY2(std::abs(moon.illumination - illumination) <= 0.00005, qPrintable(QString::number(moon.illumination, 'f', 6)));
        if (!std::isnan(ageDays))
            QVERIFY2(std::abs(moon.ageDays - ageDays) <= 0.005, qPrintable(QString::number(moon.ageDays, 'f', 4)));
        QCOMPARE(moon.name, name);
        // Age is the phase scaled by the mean month: 0.5143 of about 29.53 days gives the 15.19 of
        // the first row.
        QCOMPARE(moon.ageDays, moon.phase * Astro::synodicMonth);

        // The single-value functions must give what the combined state gives for the same instant,
        // so callers can mix them.
        QCOMPARE(Astro::moonPhase(instant), moon.phase);
        QCOMPARE(Astro::moonIllumination(instant), moon.illumination);
        QCOMPARE(Astro::moonAgeDays(instant), moon.ageDays);
        QCOMPARE(Astro::moonPhaseName(instant), moon.name);
    }

    // Published instants of the principal phases in 2024, checked within the few
    // hours the simple lunar theory may be off.
    void principalPhases_data()
    {
        QTest::addColumn<Date>("instant");
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("illumination");
        QTest::addColumn<QString>("name");
        QTest::newRow("new moon, eclipse of April 8") << utc("2024-04-08T18:21:00Z") << 0.0 << 0.0 << "New Moon";
        QTest::newRow("new moon, December 30") << utc("2024-12-30T22:27:00Z") << 0.0 << 0.0 << "New Moon";
        QTest::newRow("first quarter, March 17") << utc("2024-03-17T04:11:00Z") << 0.25 << 0.5 << "First Quarter";
        QTest::newRow("full moon, August 19") << utc("2024-08-19T18:26:00Z") << 0.5 << 1.0 << "Full Moon";
        QTest::newRow("full moon, October 17") << utc("2024-10-17T11:26:00Z") << 0.5 << 1.0 << "Full Moon";
        QTest::newRow("last quarter, September 24") << utc("2024-09-24T18:50:00Z") << 0.75 << 0.5 << "Last Quarter";
    }
    void principalPhases()
    {
        QFETCH(Date, instant);
        QFETCH(double, phase);
        QFETCH(double, illumination);
        QFETCH(QString, name);
        const Astro::MoonState moon = Astro::moonState(instant);
        // Distance on the circle of phases, so that 0.99 is near 0.
        const double off = std::abs(std::remainder(moon.phase - phase, 1.0));
        // The remainder takes the shorter way round: a phase of 0.99 against 0.0 gives −0.01, not
        // 0.99. The limit of 0.02 is about 14 hours of a lunation.
        QVERIFY2(off < 0.02, qPrintable(QString::number(moon.phase, 'f', 5)));
        // Light changes fastest at the quarters, where a phase error of about 0.013 already shifts
        // it by 0.04. There this check is stricter than the one on the phase.
        QVERIFY2(std::abs(moon.illumination - illumination) < 0.04, qPrintable(QString::number(moon.illumination, 'f', 5)));
        // Each name covers 0.0625 on either side of its principal phase, so a phase within 0.02
        // cannot fall into a neighbouring band.
        QCOMPARE(moon.name, name);
    }

    // Hour by hour through two lunations: the phase grows, wraps only at a new moon,
    // stays in [0, 1), the lit fraction stays in [0, 1], grows while waxing and
    // shrinks while waning, and the name always matches the phase.
    void sweepThroughLunations()
    {
        // The start and length fix the wrap count expected at the end: the new moons of May 8 and
        // June 6 lie inside the sixty days, the next one on July 5 after them.
        const Date from = utc("2024-05-01T00:00:00Z");
        Astro::MoonState previous = Astro::moonState(from);
        int wraps = 0;
        for (int hour = 1; hour < 24 * 60; ++hour) {
            const Date t = from.addingTimeInterval(hour * 3600.0);
            const Astro::MoonState moon = Astro::moonState(t);
            QVERIFY(moon.phase >= 0 && moon.phase < 1);
            QVERIFY(moon.illumination >= 0 && moon.illumination <= 1);
            // Compares with the mapping whose edges phaseNameTable pins, so this line only has to
            // show that the state uses it.
            QCOMPARE(moon.name, Astro::detail::moonPhaseName(moon.phase));
            const QString when = t.toQDateTime().toString(Qt::ISODate);
            // A drop of more than half a turn can only be the wrap, such as 0.99 to 0.01. Smaller
            // drops go to the next branch, so this test has to come first.
            if (moon.phase < previous.phase - 0.5) {
                ++wraps;
                QVERIFY2(previous.phase > 0.95 && moon.phase < 0.05, qPrintable(when));
            } else if (moon.phase < previous.phase) {
                // The phase comes from the elongation, which does not reach 0 or 180°
                // when the moon passes north or south of the sun's line: just before
                // the turn it may ebb by a hair.
                const bool nearTurn = moon.phase > 0.98 || std::abs(moon.phase - 0.5) < 0.02;
                // A small dip is excused before the new moon or around full moon, but not just
                // after the new moon, at 0.01 for example.
                QVERIFY2(nearTurn && previous.phase - moon.phase < 0.001, qPrintable(when));
            } else {
                // An hour moves the phase by about 0.0014; at full moon it jumps the
                // gap the same off-line passage leaves around 0.5.
                const bool acrossFull = previous.phase < 0.5 && moon.phase >= 0.5;
                // The moon strays up to about 5.1° from the sun's line, 0.0143 of a turn, so at
                // full moon the phase can skip from 0.4857 to 0.5143. That gap of 0.0286 just fits
                // under 0.03.
                QVERIFY2(moon.phase - previous.phase < (acrossFull ? 0.03 : 0.005), qPrintable(when));
                // Away from the turning points the light follows the phase's half.
                if (moon.phase > 0.02 && moon.phase < 0.48)
                    QVERIFY(moon.illumination > previous.illumination);
                if (moon.phase > 0.52 && moon.phase < 0.98)
                    QVERIFY(moon.illumination < previous.illumination);
            }
            // Must come after the checks, which all compare this hour with the one before.
            previous = moon;
        }
        QCOMPARE(wraps, 2);
    }

    // The edges are odd sixteenths, which a double holds exactly, so nextafter gives the last
    // value of the band below. A lower edge belongs to its own band, and New Moon spans the wrap,
    // from 0.9375 up to 1 and from 0 to below 0.0625.
    void phaseNameTable_data()
    {
        QTest::addColumn<double>("phase");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0.0 << "New Moon";
        QTest::newRow("just below 0.0625") << std::nextafter(0.0625, 0.0) << "New Moon";
        QTest::newRow("0.0625") << 0.0625 << "Waxing Crescent";
        QTest::newRow("0.1875") << 0.1875 << "First Quarter";
        QTest::newRow("0.25") << 0.25 << "First Quarter";
        QTest::newRow("0.3125") << 0.3125 << "Waxing Gibbous";
        QTest::newRow("0.4375") << 0.4375 << "Full Moon";
        QTest::newRow("just below 0.5625") << std::nextafter(0.5625, 0.0) << "Full Moon";
        QTest::newRow("0.5625") << 0.5625 << "Waning Gibbous";
        QTest::newRow("0.6875") << 0.6875 << "Last Quarter";
        QTest::newRow("just below 0.8125") << std::nextafter(0.8125, 0.0) << "Last Quarter";
        QTest::newRow("0.8125") << 0.8125 << "Waning Crescent";
        QTest::newRow("just below 0.9375") << std::nextafter(0.9375, 0.0) << "Waning Crescent";
        QTest::newRow("0.9375") << 0.9375 << "New Moon";
        // An empty name, not a default one, is what noInstant relies on for an instant without a
        // phase.
        QTest::newRow("NaN") << notANumber << "";
    }
    void phaseNameTable()
    {
        QFETCH(double, phase);
        QTEST(Astro::detail::moonPhaseName(phase), "name");
    }

    // Rows close to an equinox or solstice demand a precise solar longitude: 02:00 on March 20 is
    // 66 minutes early, and the sun moves only about 0.045° in that time. Season and sign turn
    // together there, since a season spans three signs of 30°.
    void seasonAndZodiac_data()
    {
        QTest::addColumn<Date>("instant");
        QTest::addColumn<Astro::Season>("north");
        QTest::addColumn<Astro::Season>("south");
        QTest::addColumn<QString>("sign");
        // The March equinox of 2024 fell at 03:06 UTC on March 20.
        QTest::newRow("before March equinox") << utc("2024-03-20T02:00:00Z") << Astro::Season::winter << Astro::Season::summer << "Pisces";
        QTest::newRow("after March equinox") << utc("2024-03-20T04:00:00Z") << Astro::Season::spring << Astro::Season::autumn << "Aries";
        // The June solstice fell at 20:51 UTC on June 20.
        QTest::newRow("before June solstice") << utc("2024-06-20T19:30:00Z") << Astro::Season::spring << Astro::Season::autumn << "Gemini";
        QTest::newRow("June 21 noon") << utc("2024-06-21T12:00:00Z") << Astro::Season::summer << Astro::Season::winter << "Cancer";
        // The September equinox at 12:44 UTC on September 22.
        QTest::newRow("after September equinox") << utc("2024-09-22T14:00:00Z") << Astro::Season::autumn << Astro::Season::spring << "Libra";
        // The December solstice at 09:20 UTC on December 21.
        QTest::newRow("before December solstice") << utc("2024-12-21T08:00:00Z") << Astro::Season::autumn << Astro::Season::spring << "Sagittarius";
        QTest::newRow("after December solstice") << utc("2024-12-21T10:30:00Z") << Astro::Season::winter << Astro::Season::summer << "Capricorn";
    }
    void seasonAndZodiac()
    {
        QFETCH(Date, instant);
        QTEST(Astro::season(instant, true), "north");
        QTEST(Astro::season(instant, false), "south");
        QTEST(Astro::zodiac(instant), "sign");
    }

    // Early in each month the sun is well inside one sign; together they visit all
    // twelve in order.
    void zodiacThroughTheYear()
    {
        // Listed by calendar month, so January comes first, unlike the order by solar longitude
        // that zodiacSigns returns from Aries at 0°.
        const QStringList expected{"Capricorn", "Aquarius", "Pisces", "Aries",  "Taurus",  "Gemini",
                                   "Cancer",    "Leo",      "Virgo",  "Libra", "Scorpio", "Sagittarius"};
        for (int month = 1; month <= 12; ++month) {
            // Noon is given explicitly in UTC, because the system zone is Berlin during the test.
            const Date t = Date::fromQDateTime(QDateTime(QDate(2024, month, 5), QTime(12, 0), QTimeZone::utc()));
            QCOMPARE(Astro::zodiac(t), expected[month - 1]);
        }
        const QStringList signs{"Aries", "Taurus",  "Gemini",      "Cancer",    "Leo",      "Virgo",
                                "Libra", "Scorpio", "Sagittarius", "Capricorn", "Aquarius", "Pisces"};
        QCOMPARE(Astro::zodiacSigns(), signs);
    }

    void seasonRawValues_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<Astro::Season>("season");
        QTest::newRow("spring") << "spring" << true << Astro::Season::spring;
        QTest::newRow("summer") << "summer" << true << Astro::Season::summer;
        QTest::newRow("autumn") << "autumn" << true << Astro::Season::autumn;
        QTest::newRow("winter") << "winter" << true << Astro::Season::winter;
        // In the invalid rows the season cell is mere filler to complete the row; the test does
        // not compare it.
        QTest::newRow("capital letter") << "Autumn" << false << Astro::Season::spring;
        QTest::newRow("American name") << "fall" << false << Astro::Season::spring;
        QTest::newRow("empty") << "" << false << Astro::Season::spring;
    }
    void seasonRawValues()
    {
        QFETCH(QString, raw);
        QFETCH(bool, valid);
        QFETCH(Astro::Season, season);
        const std::optional<Astro::Season> parsed = Astro::fromRawValueSeason(raw);
        // QCOMPARE leaves the function on a mismatch, so the dereference below is reached only
        // when parsing gave a value.
        QCOMPARE(bool(parsed), valid);
        if (valid) {
            QCOMPARE(*parsed, season);
            // Closes the round trip: the text that was parsed must come back unchanged.
            QCOMPARE(Astro::rawValue(season), raw);
        }
    }

    void seasonsHash()
    {
        // Spring appears twice, so five entries must collapse to four. This needs equal seasons to
        // hash alike and different ones to stay apart.
        const QSet<Astro::Season> seasons{Astro::Season::spring, Astro::Season::summer, Astro::Season::spring,
                                          Astro::Season::winter, Astro::Season::autumn};
        QCOMPARE(seasons.size(), 4);
    }

    // An instant that is no instant has no moon and no sign, and never crashes.
    void noInstant_data()
    {
        QTest::addColumn<Date>("instant");
        QTest::newRow("NaN") << Date(notANumber);
        QTest::newRow("infinite") << Date(infinity);
        QTest::newRow("minus infinite") << Date(-infinity);
    }
    void noInstant()
    {
        QFETCH(Date, instant);
        const Astro::MoonState moon = Astro::moonState(instant);
        // NaN is not equal to itself, so these are tested with isnan instead of a comparison.
        QVERIFY(std::isnan(moon.phase));
        QVERIFY(std::isnan(moon.illumination));
        QVERIFY(std::isnan(moon.ageDays));
        QVERIFY(moon.name.isEmpty());
        QVERIFY(Astro::zodiac(instant).isEmpty());
        // Without a longitude the season rule's last quadrant is what remains.
        QCOMPARE(Astro::season(instant, true), Astro::Season::winter);
        // The south must still get the season opposite the north's, even for this fallback.
        QCOMPARE(Astro::season(instant, false), Astro::Season::summer);
    }

    // Far out the solar series overflows; the moon's stays finite. Neither crashes.
    void instantsFarOut_data()
    {
        QTest::addColumn<Date>("instant");
        // Date counts seconds, so 3.2e11 is roughly 10,140 years.
        QTest::newRow("ten thousand years on") << Date(3.2e11);
        QTest::newRow("far future") << Date(1.0e300);
        QTest::newRow("far past") << Date(-std::numeric_limits<double>::max());
    }
    void instantsFarOut()
    {
        QFETCH(Date, instant);
        const Astro::MoonState moon = Astro::moonState(instant);
        QVERIFY(moon.phase >= 0 && moon.phase < 1);
        QVERIFY(moon.illumination >= 0 && moon.illumination <= 1);
        // No particular phase can be expected this far out, but the name must be one of the eight;
        // an empty one would fail.
        QVERIFY(phaseNames().contains(moon.name));
        const QString sign = Astro::zodiac(instant);
        const double longitude = Astro::solarLongitude(instant);
        // A finite longitude must select its sign by 30° steps: 285° / 30 is 9.5, cut to index 9,
        // Capricorn. This needs a longitude in [0, 360), as 360 would give index 12, past the end
        // of the list.
        if (std::isfinite(longitude))
            QCOMPARE(sign, Astro::zodiacSigns().at(int(longitude / 30)));
        else
            QVERIFY(sign.isEmpty());
    }
};

// Provides a main without a GUI, so the tests run with no display. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestAstroMoon)
#include "tst_AstroMoon.moc"
