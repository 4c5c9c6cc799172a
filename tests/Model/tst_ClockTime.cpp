#include "Model/ClockTime.h"
#include "Platform/Desktop/WallClockWatch.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <QTest>

using namespace horvex;

namespace {
using test::utc;
}

class TestClockTime : public QObject {
    Q_OBJECT
private slots:
    void init() { test::setTimeZone("UTC"); }

    void texts_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("twelve");
        QTest::addColumn<QString>("twentyFour");
        QTest::addColumn<QString>("hhmmss");
        QTest::addColumn<int>("displayHour12");
        QTest::newRow("just after midnight") << "2024-03-01T00:07:05Z" << "12:07" << "00:07" << "00:07:05" << 12;
        QTest::newRow("afternoon") << "2024-03-01T13:05:09Z" << "1:05" << "13:05" << "13:05:09" << 1;
        QTest::newRow("half past noon") << "2024-03-01T12:30:00Z" << "12:30" << "12:30" << "12:30:00" << 12;
        QTest::newRow("last second") << "2024-03-01T23:59:59Z" << "11:59" << "23:59" << "23:59:59" << 11;
    }
    void texts()
    {
        QFETCH(QString, instant);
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
        tzset();
        QCOMPARE(ClockTime(d, false).hour, 9);
        // The watch tells of it, as it does when the system's zone file changes.
        emit WallClockWatch::shared().changed();
        QCOMPARE(ClockTime(d, false).hour, 17);
        test::setTimeZone("Europe/Berlin");
        QCOMPARE(ClockTime(d, false).hour, 9);
    }

    void nonFiniteReadsZero()
    {
        const ClockTime t(Date(std::nan("")), false);
        QCOMPARE(t.hour, 0);
        QCOMPARE(t.minute, 0);
        QCOMPARE(t.second, 0);
    }
};

QTEST_GUILESS_MAIN(TestClockTime)
#include "tst_ClockTime.moc"
