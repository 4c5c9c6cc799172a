// The frame schedule: the wall clock's turns, the steady beat, and a late frame.

#include "Platform/Frames/FrameSchedule.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdlib>

using namespace horvex;

class tst_FrameSchedule : public QObject {
    Q_OBJECT
private slots:
    void turnsOfTheClock_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("wait");
        QTest::addColumn<qint64>("turn");
        const int second = int(FrameSchedule::Step::second);
        const int minute = int(FrameSchedule::Step::minute);
        // Always a hair after the turn, never on it: a timer firing early would draw the old time.
        // The turn itself is the instant a picture drawn ahead for the next tick shows.
        QTest::newRow("second, on the turn") << qint64(1'700'000'000'000) << second << 1002 << qint64(1'700'000'001'000);
        QTest::newRow("second, just before") << qint64(1'700'000'000'999) << second << 3 << qint64(1'700'000'001'000);
        QTest::newRow("second, mid-way") << qint64(1'700'000'000'250) << second << 752 << qint64(1'700'000'001'000);
        QTest::newRow("minute, on the turn") << qint64(1'699'999'980'000) << minute << 60'002 << qint64(1'700'000'040'000);
        QTest::newRow("minute, 17.5 s in") << qint64(1'699'999'997'500) << minute << 42'502 << qint64(1'700'000'040'000);
        QTest::newRow("minute, just before") << qint64(1'700'000'039'999) << minute << 3 << qint64(1'700'000'040'000);
        QTest::newRow("before 1970") << qint64(-500) << second << 502 << qint64(0);
        QTest::newRow("before 1970, minute") << qint64(-90'000) << minute << 30'002 << qint64(-60'000);
    }
    void turnsOfTheClock()
    {
        QFETCH(qint64, msecs);
        QFETCH(int, step);
        QFETCH(int, wait);
        QFETCH(qint64, turn);
        QCOMPARE(FrameSchedule::msecsToNextTurn(msecs, FrameSchedule::Step(step)), wait);
        QCOMPARE(FrameSchedule::nextTurn(msecs, FrameSchedule::Step(step)), turn);
    }

    void waitsForTheNextTurnOnOneTimer()
    {
        FrameSchedule schedule;
        QCOMPARE(schedule.interval(), -1);
        schedule.start(FrameSchedule::Step::minute);
        QVERIFY(schedule.isActive());
        QVERIFY2(schedule.interval() >= 2 && schedule.interval() <= 60'002, qPrintable(QString::number(schedule.interval())));
        schedule.start(FrameSchedule::Step::second);
        QVERIFY2(schedule.interval() >= 2 && schedule.interval() <= 1'002, qPrintable(QString::number(schedule.interval())));
        schedule.stop();
        QCOMPARE(schedule.interval(), -1);
        QSignalSpy ticks(&schedule, &FrameSchedule::tick);
        QTest::qWait(1100);
        QCOMPARE(ticks.count(), 0);
    }

    // Started for a later turn, the timer sleeps through the turns before it (on a given wall
    // clock); one that has passed is due at once.
    void waitsForAGivenTurn_data()
    {
        QTest::addColumn<qint64>("turn");
        QTest::addColumn<int>("interval");
        const qint64 now = 1'700'000'000'250; // a quarter past a second
        QTest::newRow("five turns on") << now + 4'750 << 4'752;
        QTest::newRow("a minute's turn") << now + 59'750 << 59'752;
        QTest::newRow("passed") << now - 250 << 2;
    }
    void waitsForAGivenTurn()
    {
        QFETCH(qint64, turn);
        QFETCH(int, interval);
        FrameSchedule schedule;
        schedule.setClock([] { return qint64(1'700'000'000'250); });
        schedule.startAt(FrameSchedule::Step::second, turn);
        QVERIFY(schedule.isActive());
        QCOMPARE(schedule.interval(), interval);
        QCOMPARE(schedule.step(), FrameSchedule::Step::second);
    }

    void beatsAndKeepsBeating()
    {
        FrameSchedule schedule;
        QSignalSpy ticks(&schedule, &FrameSchedule::tick);
        schedule.start(FrameSchedule::Step::beat);
        QVERIFY(schedule.interval() >= 1 && schedule.interval() <= 34); // 1/30 s to the next whole ms
        QTRY_VERIFY(ticks.count() >= 3);
        QVERIFY(schedule.isActive()); // armed again before each tick
    }

    // Views started at different moments (one per screen) tick on one beat: the thread wakes
    // once a beat for all of them, not once for each.
    void schedulesOfAThreadBeatTogether()
    {
        FrameSchedule first, second;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> firstTicks, secondTicks; // ns on `clock`
        connect(&first, &FrameSchedule::tick, this, [&] { firstTicks.append(clock.nsecsElapsed()); });
        connect(&second, &FrameSchedule::tick, this, [&] { secondTicks.append(clock.nsecsElapsed()); });
        first.start(FrameSchedule::Step::beat);
        QTest::qWait(12); // a third of a beat later
        second.start(FrameSchedule::Step::beat);
        QTRY_VERIFY(secondTicks.size() >= 4);
        for (const qint64 tick : secondTicks) {
            // Each of the second's ticks comes straight after one of the first's, in the same wake.
            const auto nearest = std::min_element(firstTicks.cbegin(), firstTicks.cend(), [tick](qint64 a, qint64 b) {
                return std::abs(a - tick) < std::abs(b - tick);
            });
            QVERIFY(nearest != firstTicks.cend());
            QVERIFY2(std::abs(*nearest - tick) < 2'000'000, qPrintable(QStringLiteral("%1 ns apart").arg(*nearest - tick)));
        }
        // One leaving leaves the other beating; the last leaving stops the beat.
        first.stop();
        QVERIFY(second.isActive());
        const qsizetype before = secondTicks.size();
        QTRY_VERIFY(secondTicks.size() > before);
        second.stop();
        QVERIFY(!second.isActive());
        QCOMPARE(second.remaining(), -1);
    }

    void aLateFrameDoesNotWaitForTheNextBeat()
    {
        FrameSchedule schedule;
        int ticks = 0;
        int remainingAfterSlowFrame = -2;
        connect(&schedule, &FrameSchedule::tick, this, [&] {
            if (++ticks == 1) {
                QThread::msleep(60); // a frame that takes longer than a beat
                remainingAfterSlowFrame = schedule.remaining();
            }
        });
        schedule.start(FrameSchedule::Step::beat);
        QTRY_VERIFY(ticks >= 2);
        // The next frame was due the moment the slow one was done, not a beat after it.
        QCOMPARE(remainingAfterSlowFrame, 0);
    }
};

QTEST_MAIN(tst_FrameSchedule)
#include "tst_FrameSchedule.moc"
