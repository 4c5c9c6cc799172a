/*
 * Checks the reading of an instant as hour, minute and second, in UTC or in the system zone, and
 * the texts and digits made from it. The later tests are about caching: the system zone is read
 * once and again only when told of a change, and a zone's offset is kept for the span it holds
 * over. Cached answers are therefore compared with offsets asked of Qt afresh, in orders of asking
 * that move across transitions and between zones.
 */
#include "Model/ClockTime.h"
#include "Platform/Desktop/WallClockWatch.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <QTest>

#include <cmath>
#include <optional>

using namespace horvex;

namespace {
using test::utc;

// Unix time in whole seconds, for writing the transition rows as readable UTC instants.
qint64 seconds(const char* iso)
{
    return qint64(utc(iso).unixSeconds());
}

int offsetFromQt(const QTimeZone& zone, qint64 secs)
{
    return zone.isValid() ? zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC)) : 0;
}

// The reading asked of Qt's zone afresh, an invalid zone read as UTC.
int secondOfDayFromQt(const QTimeZone& zone, qint64 secs)
{
    // The remainder in C++ keeps the sign of the dividend, so a day is added before the second
    // one. At -1 s in UTC: -1 % 86400 is -1, plus 86400 is 86399, which is 23:59:59.
    return int(((secs + offsetFromQt(zone, secs)) % 86400 + 86400) % 86400);
}
} // namespace

class TestClockTime : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so a zone set by one test
    // does not carry over to the next.
    void init() { test::setTimeZone("UTC"); }

    void texts_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("twelve");
        QTest::addColumn<QString>("twentyFour");
        QTest::addColumn<QString>("hhmmss");
        QTest::addColumn<int>("displayHour12");
        // On the 12-hour clock hour 0 shows as 12, and hours below ten have no leading zero, as in
        // "1:05". The 24-hour form pads to "00:07".
        QTest::newRow("just after midnight") << "2024-03-01T00:07:05Z" << "12:07" << "00:07" << "00:07:05" << 12;
        QTest::newRow("afternoon") << "2024-03-01T13:05:09Z" << "1:05" << "13:05" << "13:05:09" << 1;
        QTest::newRow("half past noon") << "2024-03-01T12:30:00Z" << "12:30" << "12:30" << "12:30:00" << 12;
        QTest::newRow("last second") << "2024-03-01T23:59:59Z" << "11:59" << "23:59" << "23:59:59" << 11;
    }
    void texts()
    {
        QFETCH(QString, instant);
        // A local reading, which matches the Z times in the rows because init() has set the system
        // zone to UTC.
        const ClockTime t(utc(instant.toLatin1().constData()), false);
        QTEST(t.timeString(true), "twelve");
        QTEST(t.timeString(false), "twentyFour");
        QTEST(t.hhmmss(), "hhmmss");
        QTEST(t.displayHour(true), "displayHour12");
        QCOMPARE(t.displayHour(false), t.hour);
    }

    void digits()
    {
        const ClockTime t(utc("2024-03-01T00:07:05Z"), false);
        // Two digits each for hour, minute and second. The array is a named variable because the
        // comma in its template arguments would split the macro call.
        const std::array<int, 6> expected{0, 0, 0, 7, 0, 5};
        QCOMPARE(t.digits(), expected);
        const ClockTime late(utc("2024-03-01T23:59:58Z"), false);
        const std::array<int, 6> expectedLate{2, 3, 5, 9, 5, 8};
        QCOMPARE(late.digits(), expectedLate);
    }

    void fractionalSecondsFloor()
    {
        // 0.9 s before a minute turns still reads the earlier second, also before 1970.
        const ClockTime t(utc("2024-03-01T10:00:00Z").addingTimeInterval(-0.1), false);
        QCOMPARE(t.hhmmss(), QStringLiteral("09:59:59"));
        // -0.5 floors to -1, the last second of the day before 1970. Cutting towards zero would
        // give 00:00:00.
        const ClockTime old(Date::fromUnix(-0.5), true);
        QCOMPARE(old.hhmmss(), QStringLiteral("23:59:59"));
    }

    void utcAgainstLocal()
    {
        test::setTimeZone("America/New_York");
        const Date d = utc("2024-06-21T16:30:00Z");
        const ClockTime local(d, false);
        const ClockTime universal(d, true);
        QCOMPARE(universal.hour, 16);
        QCOMPARE(local.hour, 12);  // EDT, UTC-4
        QCOMPARE(local.minute, 30);
        // UTC readings do not follow the system zone.
        test::setTimeZone("Asia/Kolkata");
        QCOMPARE(ClockTime(d, true), universal);
    }

    void followsSystemZoneChange()
    {
        const Date d = utc("2024-01-10T08:00:00Z");
        test::setTimeZone("Europe/Berlin");
        // In January Berlin is an hour ahead of UTC, so 08:00 reads as 9; Tokyo, nine hours ahead,
        // reads it as 17.
        QCOMPARE(ClockTime(d, false).hour, 9);
        test::setTimeZone("Asia/Tokyo");
        QCOMPARE(ClockTime(d, false).hour, 17);
    }

    // The zone is read once, not per reading, and read again when the wall-clock watch tells of
    // a change.
    void readsTheZoneOnceAndFollowsTheWatch()
    {
        const Date d = utc("2024-01-10T08:00:00Z");
        test::setTimeZone("Europe/Berlin");
        QCOMPARE(ClockTime(d, false).hour, 9);
        // The zone changes under the process, untold: the zone read stays.
        qputenv("TZ", "Asia/Tokyo");
        // Makes the C library take up the new TZ value, so the environment has really changed
        // while the reading must still be Berlin's.
        tzset();
        QCOMPARE(ClockTime(d, false).hour, 9);
        // The watch tells of it, as it does when the system's zone file changes.
        emit WallClockWatch::shared().changed();
        QCOMPARE(ClockTime(d, false).hour, 17);
        // Goes back through the helper, with no signal sent here, to show that the helper alone is
        // enough to have the zone read again.
        test::setTimeZone("Europe/Berlin");
        QCOMPARE(ClockTime(d, false).hour, 9);
    }

    void secondOfDayAroundTransitions_data()
    {
        QTest::addColumn<QByteArray>("zoneId");
        QTest::addColumn<QByteArray>("otherId"); // asked in turn with zoneId
        // The first second at the new offset; the second before it still has the old one. In New
        // York's spring row, one second earlier reads 01:59:59, or 7199, and this one reads
        // 03:00:00, or 10800.
        QTest::addColumn<qint64>("transition");
        QTest::addColumn<int>("offsetBefore");
        QTest::addColumn<int>("offsetAfter");
        const QByteArray newYork = "America/New_York";
        const QByteArray kathmandu = "Asia/Kathmandu";
        const QByteArray berlin = "Europe/Berlin";
        const QByteArray lordHowe = "Australia/Lord_Howe";
        QTest::newRow("New York, EST to EDT")
            << newYork << kathmandu << seconds("2024-03-10T07:00:00Z") << -18000 << -14400;
        QTest::newRow("New York, EDT to EST")
            << newYork << kathmandu << seconds("2024-11-03T06:00:00Z") << -14400 << -18000;
        // Local mean time here is -4:56:02, so offsets cannot be assumed to be whole minutes.
        QTest::newRow("New York, LMT to EST")
            << newYork << kathmandu << seconds("1883-11-18T17:00:00Z") << -17762 << -18000;
        QTest::newRow("New York, by its rule in 2100")
            << newYork << kathmandu << seconds("2100-03-14T07:00:00Z") << -18000 << -14400;
        QTest::newRow("Berlin, CET to CEST") << berlin << newYork << seconds("2024-03-31T01:00:00Z") << 3600 << 7200;
        QTest::newRow("Berlin, LMT to CET") << berlin << newYork << seconds("1893-03-31T23:06:32Z") << 3208 << 3600;
        QTest::newRow("Berlin, CET to CEST in the year 255 480")
            << berlin << newYork << qint64(8000010406800) << 3600 << 7200;
        QTest::newRow("Lord Howe, +11 to +10:30")
            << lordHowe << newYork << seconds("2024-04-06T15:00:00Z") << 39600 << 37800;
        QTest::newRow("Lord Howe, +10:30 to +11")
            << lordHowe << newYork << seconds("2024-10-05T15:30:00Z") << 37800 << 39600;
        QTest::newRow("St John's, -3:30 to -2:30")
            << QByteArray("America/St_Johns") << newYork << seconds("2024-03-10T05:30:00Z") << -12600 << -9000;
        QTest::newRow("Kathmandu, +5:30 to +5:45")
            << kathmandu << newYork << seconds("1985-12-31T18:30:00Z") << 19800 << 20700;
        QTest::newRow("Kolkata, its last transition")
            << QByteArray("Asia/Kolkata") << newYork << seconds("1945-10-14T17:30:00Z") << 23400 << 19800;
        QTest::newRow("Moscow, +4 to +3 standard")
            << QByteArray("Europe/Moscow") << newYork << seconds("2014-10-25T22:00:00Z") << 14400 << 10800;
        // The offset changes by exactly 86400 s, from -10 to +14 hours, so the second of the day
        // runs on without a jump: both offsets read the transition as midnight.
        QTest::newRow("Apia, over the date line")
            << QByteArray("Pacific/Apia") << newYork << seconds("2011-12-30T10:00:00Z") << -36000 << 50400;
        QTest::newRow("UTC") << QByteArray("UTC") << newYork << seconds("2024-03-10T07:00:00Z") << 0 << 0;
        QTest::newRow("an invalid zone, read as UTC")
            << QByteArray("Nowhere/Else") << berlin << seconds("2024-03-31T01:00:00Z") << 0 << 0;
    }
    // The zone's offset is kept for the span it holds over: a reading is the one asked of Qt afresh
    // wherever the instants walk, across the transition either way and between zones.
    void secondOfDayAroundTransitions()
    {
        QFETCH(QByteArray, zoneId);
        QFETCH(QByteArray, otherId);
        QFETCH(qint64, transition);
        const QTimeZone zone(zoneId);
        const QTimeZone other(otherId);
        // The row is what it says it is.
        QTEST(offsetFromQt(zone, transition - 1), "offsetBefore");
        QTEST(offsetFromQt(zone, transition), "offsetAfter");

        // Seconds from the transition: within one span, across it, into the spans beyond, and
        // thousands of years away.
        const double day = 86400;
        // The fractions test the rounding down beside the transition: -0.25 belongs to the second
        // before it, 0.5 to the transition's own second. 3e11 s is roughly 9500 years.
        const QList<double> steps{-3e11, -200 * day, -day, -3600, -1, -0.25, 0, 0.5, 1, 3600, day, 200 * day, 3e11};
        const QTimeZone third("Asia/Tokyo");
        // Collected in one list and asked in exactly this order, because what an earlier question
        // leaves in the cache is what the next one meets.
        QList<std::pair<double, const QTimeZone*>> asks;
        // Forward with one zone, then two and three in turn (more than a thread keeps), then back.
        for (const QList<const QTimeZone*>& turns :
             QList<QList<const QTimeZone*>>{{&zone}, {&zone, &other}, {&zone, &other, &third}}) {
            for (double step : steps) {
                for (const QTimeZone* z : turns)
                    asks.append({step, z});
            }
        }
        for (auto step = steps.crbegin(); step != steps.crend(); ++step)
            asks.append({*step, &zone});
        // Back and forth over the transition.
        for (double step : {-1.0, 0.0, -1.0, 0.0, 1.0, -1.0})
            asks.append({step, &zone});

        for (const auto& [step, asked] : asks) {
            const double instant = double(transition) + step;
            // Floored before the cast, which cuts towards zero. For the transitions before 1970 a
            // fraction would otherwise land in the following second.
            const int expected = secondOfDayFromQt(*asked, qint64(std::floor(instant)));
            // An empty optional never equals an int, so a missing reading fails too. It is printed
            // as -1, which is no valid second of a day.
            const std::optional<int> read = ClockTime::secondOfDay(Date::fromUnix(instant), *asked);
            QVERIFY2(read == expected,
                     qPrintable(QStringLiteral("%1 s from the transition in %2: %3, not %4")
                                    .arg(step, 0, 'g', 12)
                                    .arg(QString::fromLatin1(asked->id()))
                                    .arg(read.value_or(-1))
                                    .arg(expected)));
        }
    }

    void nonFiniteReadsZero()
    {
        // NaN has no calendar reading, so the parts fall back to midnight.
        const ClockTime t(Date(std::nan("")), false);
        QCOMPARE(t.hour, 0);
        QCOMPARE(t.minute, 0);
        QCOMPARE(t.second, 0);
    }
};

QTEST_GUILESS_MAIN(TestClockTime)
#include "tst_ClockTime.moc"
