// A widget window sleeps until its next entry date or its reload date, draws
// the entry that is due, and asks for a new timeline when told to, or when the
// wall clock is set or the time zone changes.

#include "DesktopPlacement.h"
#include "WidgetWindow.h"
#include "Model/ClockTime.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "Platform/Desktop/WallClockWatch.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace horvex;

namespace {

// `kind` has to be one that WidgetPlacement::make accepts, since its result is dereferenced
// unchecked. The entries of `configuration` go in after make has run, so they win over a value it
// set under the same key.
WidgetPlacement placement(const char* kind, const QMap<QString, QString>& configuration)
{
    WidgetPlacement p = *WidgetPlacement::make(QString::fromLatin1(kind), {20, 30});
    for (auto it = configuration.begin(); it != configuration.end(); ++it)
        p.configuration.insert(it.key(), it.value());
    return p;
}

// What a window just made on `clock` shows.
QImage freshPicture(const WidgetPlacement& p, const std::function<Date()>& clock)
{
    // The window is never shown: grab() draws it regardless. It gets its clock after it is made,
    // just as the windows it is compared with do.
    WidgetWindow window(p);
    window.setClock(clock);
    return window.grab().toImage();
}

// More than 0 and at most 60. At 125 s the minute began at 120, so 120 + 60 - 125 = 55 are left;
// exactly on a minute, at 120, the answer is 60 rather than 0.
double secondsToNextMinute()
{
    const double now = Date::now().unixSeconds();
    return std::floor(now / 60.0) * 60.0 + 60.0 - now;
}

} // namespace

// The slots run in the order they are declared and share one settings folder. The palette
// reloadReadsTheStoreAgain saves for the binary face is not put back, so later slots compare a
// window's picture only with that of another window made under the same settings.
class TestWidgetWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    // Qt Test runs this before the other slots, so the folder is in place before a window is made
    // or settings are saved.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }

    void clockSleepsUntilTheNextMinute()
    {
        // The wake-up lies between the next minute as seen before the window was
        // made and as seen after the timer was read, however slow the machine.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const double before = secondsToNextMinute() * 1000.0;
            WidgetWindow window(placement("CompactWidget", {{"face", "binary"}}));
            const int remaining = window.msecsUntilWake();
            const double after = secondsToNextMinute() * 1000.0;
            // The time left shrinks while a minute lasts, so `remaining` lies between the two
            // readings. If a minute begins in between, `after` jumps up: 5 ms before and 59,990 ms
            // after would leave no range to test against.
            if (after > before)
                continue; // a minute began meanwhile: measure again
            // The 10 ms on either side leave room for a timer that counts in whole milliseconds.
            QVERIFY2(remaining <= before + 10 && remaining >= after - 10,
                     qPrintable(QStringLiteral("%1 not within %2...%3").arg(remaining).arg(after).arg(before)));
            QCOMPARE(window.size(), QSize(170, 170));
            QCOMPARE(window.windowTitle(), QStringLiteral("Small Clock"));
            QVERIFY(window.windowFlags() & Qt::WindowStaysOnBottomHint);
            QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
            QCOMPARE(window.content().entryCount(), 60);
            // Making the window counts as the first reload, which is why reloadReadsTheStoreAgain
            // expects 2 after asking for one more.
            QCOMPARE(window.reloadCount(), 1);
            return;
        }
        QFAIL("every attempt straddled a minute");
    }

    // A screen reader hears what a widget shows, then which widget it is.
    void spokenByWhatItShows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("binary clock") << "CompactWidget" << "face" << "binary" << "Binary, 13:47" << "Small Clock";
        QTest::newRow("word clock") << "ShowcaseWidget" << "face" << "wordclock" << "Word Clock, 13:47"
                                    << "Large Clock";
        QTest::newRow("temperature") << "CompactUtilityWidget" << "utility" << "temperature" << "Temperature"
                                     << "Small Instrument";
        QTest::newRow("tide") << "StandardUtilityWidget" << "utility" << "tide" << "Tide" << "Medium Instrument";
    }
    void spokenByWhatItShows()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, name);
        QFETCH(QString, description);
        // The bytes behind qPrintable last until the end of this statement; placement has copied
        // them into a QString by then.
        WidgetWindow window(placement(qPrintable(kind), {{key, value}}));
        // The 13:47 in the rows is this instant in a zone four hours behind UTC, and this slot
        // does not set a zone itself.
        window.setClock([] { return *Date::fromISO8601(QStringLiteral("2026-06-21T17:47:20Z")); });
        // Nothing asks for a reload after setClock, so the spoken name has to follow the new clock
        // by itself.
        QCOMPARE(window.accessibleName(), name);
        QCOMPARE(window.accessibleDescription(), description);
    }

    void wordClockSleepsFiveMinutesAtMost()
    {
        WidgetWindow window(placement("ShowcaseWidget", {{"face", "wordclock"}}));
        // Where in a five-minute step the test happens to start is unknown, so anything from just
        // above 0 to 300 s passes.
        QVERIFY(window.msecsUntilWake() > 0);
        QVERIFY(window.msecsUntilWake() <= 300 * 1000 + 50);
    }

    void utilitySleepsUntilItsReloadDate()
    {
        WidgetWindow window(placement("CompactUtilityWidget", {{"utility", "temperature"}}));
        QCOMPARE(window.size(), QSize(170, 170));
        QCOMPARE(window.content().entryCount(), 1);
        // The reload date is an hour ahead. The lower bound allows ten seconds to pass between
        // making the window and reading its timer.
        QVERIFY(window.msecsUntilWake() > 3590 * 1000 && window.msecsUntilWake() <= 3600 * 1000 + 10);
        // This instrument wakes by the minute, so it is held between two readings as in
        // clockSleepsUntilTheNextMinute. If a minute began between them, just the ceiling of 60 s
        // can be checked.
        const double before = secondsToNextMinute() * 1000.0;
        WidgetWindow moments(placement("StandardUtilityWidget", {{"utility", "world-moments"}}));
        const int remaining = moments.msecsUntilWake();
        const double after = secondsToNextMinute() * 1000.0;
        QCOMPARE(moments.size(), QSize(364, 170));
        QCOMPARE(moments.content().entryCount(), 60);
        if (after <= before) // unless a minute began meanwhile
            QVERIFY(remaining <= before + 10 && remaining >= after - 10);
        else
            QVERIFY(remaining <= 60 * 1000 + 10);
    }

    void reloadReadsTheStoreAgain()
    {
        WidgetWindow window(placement("CompactWidget", {{"face", "binary"}}));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage before = window.grab().toImage();
        // Following the app: the face's first palette, as the app shows it.
        const QList<FacePalette> palettes = FaceRegistry::descriptor(QStringLiteral("binary"))->customPalettes;
        // With a single palette first and last would be the same, and the change below could not
        // be seen.
        QVERIFY(palettes.size() > 1);
        // The pixel near the corner is taken as plain background, and each channel may be off by
        // 2.
        QVERIFY(test::colorNear(test::qColorAt(before, {2, 2}), palettes.first().background.toQColor(), 2));

        HorvexSettings settings;
        settings.facePalettes.insert(QStringLiteral("binary"), palettes.last().id);
        // The save has to come before reloadTimeline, which is what makes the window read the
        // store.
        QVERIFY(settings.save(HorvexSettings::sharedDefaults()));
        window.reloadTimeline();
        // Exactly 2 also shows that the save did not set off a reload of its own before this
        // point.
        QCOMPARE(window.reloadCount(), 2);
        // Grabs a new picture on each try, so the new palette may arrive a little after the
        // reload.
        QTRY_VERIFY(test::colorNear(test::qColorAt(window.grab().toImage(), {2, 2}),
                                    palettes.last().background.toQColor(), 2));
    }

    // The window sleeps on a timer that does not see the wall clock move; when the clock is set
    // (either way) or the zone changes, the watch says so and the window draws the time that is
    // now, as a window made now would, and sleeps no longer than to the next entry.
    void followsTheWallClockWhenItIsSet_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("step");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("longestSleepMs");
        // The clock starts at 15:07:30, so the binary face may sleep 30 s, to 15:08:00, and the
        // word clock 150 s, to 15:10:00. Steps of whole hours leave both figures as they are.
        QTest::newRow("Compact Binary, an hour back") << "CompactWidget" << "binary" << -3600.0 << QByteArray() << 30'000;
        QTest::newRow("Standard Word Clock, an hour back")
            << "StandardWidget" << "wordclock" << -3600.0 << QByteArray() << 150'000;
        QTest::newRow("Compact Binary, an hour forward") << "CompactWidget" << "binary" << 3600.0 << QByteArray() << 30'000;
        // 87,000 s is 86,400 + 600: the clock lands on 15:17:30 the next day, again 150 s short of
        // a five-minute mark, 15:20:00.
        QTest::newRow("Standard Word Clock, a day and ten minutes forward")
            << "StandardWidget" << "wordclock" << 87'000.0 << QByteArray() << 150'000;
        // The instant stays the same and only its local reading moves. The new zone is a whole
        // number of minutes from UTC, so the next minute is still 30 s away.
        QTest::newRow("Compact Binary, a new time zone")
            << "CompactWidget" << "binary" << 0.0 << QByteArray("Asia/Kolkata") << 30'000;
    }
    void followsTheWallClockWhenItIsSet()
    {
        QFETCH(QString, kind);
        QFETCH(QString, face);
        QFETCH(double, step);
        QFETCH(QByteArray, zone);
        QFETCH(int, longestSleepMs);
        const QByteArray zoneBefore = qgetenv("TZ");
        // Runs however the slot is left, a failed check included, so the next row starts in the
        // zone the process began with.
        const auto restoreZone = qScopeGuard([&] {
            // A TZ that was not set comes back null and is taken away again: set to an empty
            // string, it would mean UTC to the C library.
            if (zoneBefore.isNull()) {
                qunsetenv("TZ");
                // The C library has to read the environment again before ClockTime is told of the
                // change.
                tzset();
                ClockTime::zoneChanged();
            } else {
                test::setTimeZone(zoneBefore);
            }
        });

        const WidgetPlacement p = placement(kind.toLatin1().constData(), {{"face", face}});
        Date clock = test::utc("2026-12-17T15:07:30Z");
        // Holds `clock` by reference, so assigning to it moves the window's time as well. `clock`
        // is declared before the window and therefore outlives it.
        const auto wallClock = [&clock] { return clock; };
        WidgetWindow window(p);
        window.setClock(wallClock);
        const QImage before = window.grab().toImage();
        // Read after setClock, so that a reload it may cause is not counted as one for the step.
        const int reloads = window.reloadCount();

        clock = clock.addingTimeInterval(step);
        if (!zone.isEmpty())
            test::setTimeZone(zone);
        // Sent by hand in place of a real change to the system's clock. The clock and zone have to
        // be moved first, because the window reads them when it hears this.
        emit WallClockWatch::shared().changed();

        // No event loop is run on purpose here: the window has to be up to date once the signal
        // returns.
        const QImage after = window.grab().toImage();
        QVERIFY2(after != before, "the picture still shows the time before the step");
        QVERIFY(after == freshPicture(p, wallClock));
        // One step brings one new timeline, not several.
        QCOMPARE(window.reloadCount(), reloads + 1);
        QVERIFY2(window.msecsUntilWake() > 0 && window.msecsUntilWake() <= longestSleepMs + 10,
                 qPrintable(QString::number(window.msecsUntilWake())));
    }

    // A step the watch did not tell of is met at the next wake: a clock set back to before the
    // timeline's first entry asks for a new timeline rather than showing that entry early.
    void aWakeAfterTheClockWentBackShowsTheTimeThatIsNow()
    {
        const WidgetPlacement p = placement("CompactWidget", {{"face", "binary"}});
        // 50 ms before 15:08:00, so the wake comes almost at once.
        Date clock = test::utc("2026-12-17T15:07:59.950Z");
        const auto wallClock = [&clock] { return clock; };
        WidgetWindow window(p);
        window.setClock(wallClock);
        QVERIFY(window.msecsUntilWake() <= 60);
        const int reloads = window.reloadCount();

        // Now 14:07:59.950, with no word from the watch. The wake already set is handled when
        // QTRY_COMPARE runs the event loop.
        clock = clock.addingTimeInterval(-3600);
        QTRY_COMPARE(window.reloadCount(), reloads + 1);
        QVERIFY(window.grab().toImage() == freshPicture(p, wallClock));
        // The clock stands still at 50 ms before 14:08:00, so the new sleep is as short as the
        // first.
        QVERIFY(window.msecsUntilWake() <= 60);
    }

    // However a widget is dragged, some of it stays on the desktop to be taken hold of again.
    void keptOnScreen_data()
    {
        QTest::addColumn<QPoint>("dragged");
        QTest::addColumn<QPoint>("placed");
        // The expected places are worked out from the constant, so the rows hold if it is changed.
        const int k = DesktopPlacement::keptOnDesktop;
        QTest::newRow("inside") << QPoint(100, 80) << QPoint(100, 80);
        QTest::newRow("partly past the right edge") << QPoint(1800, 80) << QPoint(1800, 80);
        // The desktop ends at 1920 + 2560 = 4480, and the widget's left edge is brought back to
        // `k` pixels before that.
        QTest::newRow("wholly past the right edge") << QPoint(5000, 80) << QPoint(1920 + 2560 - k, 80);
        // The widget is 170 wide and high, so at -170 + k its last `k` pixels show in both
        // directions.
        QTest::newRow("wholly past the top left") << QPoint(-900, -900) << QPoint(-170 + k, -170 + k);
        QTest::newRow("below the bottom") << QPoint(300, 3000) << QPoint(300, 1080 - k);
        QTest::newRow("onto the second screen") << QPoint(2500, 300) << QPoint(2500, 300);
        // The second screen is taller, so the limit here is 1440 and not the first screen's 1080.
        QTest::newRow("below the second screen") << QPoint(2500, 5000) << QPoint(2500, 1440 - k);
    }

    void keptOnScreen()
    {
        QFETCH(QPoint, dragged);
        QFETCH(QPoint, placed);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440)};
        QCOMPARE(DesktopPlacement::keptOnScreen(dragged, QSize(170, 170), screens), placed);
        // With no screens there is nothing to hold the widget to, and the place comes back as it
        // was given.
        QCOMPARE(DesktopPlacement::keptOnScreen(dragged, QSize(170, 170), {}), dragged);
    }

    void dragStopsShortOfLeavingTheDesktop()
    {
        WidgetWindow window(placement("CompactWidget", {{"face", "braun"}}));
        window.move(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy moves(&window, &WidgetWindow::moved);
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(80, 80));
        // A shift of 20 pixels each way starts the drag before the great leap that follows.
        QTest::mouseMove(&window, QPoint(60, 60));
        QTest::mouseMove(&window, QPoint(-20000, -20000));
        // Lets go at the point of the window first pressed, wherever the window now stands, so the
        // release asks for no further shift.
        QTest::mouseRelease(&window, Qt::LeftButton, {}, window.mapFromGlobal(window.pos() + QPoint(80, 80)));
        // Two mouse moves, but one signal for the whole drag.
        QCOMPARE(moves.size(), 1);
        bool onScreen = false;
        for (const QRect& area : DesktopPlacement::availableScreens()) {
            // One screen has to show a large enough piece by itself, both in width and in height;
            // pieces on two screens are not added up.
            const QRect seen = area.intersected(window.frameGeometry());
            onScreen = onScreen || (seen.width() >= DesktopPlacement::keptOnDesktop
                                    && seen.height() >= DesktopPlacement::keptOnDesktop);
        }
        QVERIFY2(onScreen, qPrintable(QStringLiteral("%1,%2").arg(window.x()).arg(window.y())));
    }

    void clickOpensDragMoves()
    {
        WidgetWindow window(placement("CompactWidget", {{"face", "braun"}}));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy links(&window, &WidgetWindow::linkActivated);
        QSignalSpy moves(&window, &WidgetWindow::moved);
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(80, 80));
        QCOMPARE(links.size(), 1);
        // The signal carries an optional address, and a value of another type would also come out
        // empty here, so it is checked before it is read.
        const auto url = links.first().first().value<std::optional<QUrl>>();
        QVERIFY(url);
        QCOMPARE(url->toString(), QStringLiteral("rariraderud://face/braun?source=widgetJourney"));
        // A press and release on the same spot must not count as a drag.
        QCOMPARE(moves.size(), 0);
    }
};

// The class is declared in this .cpp, so moc's code for it has to be included below.
QTEST_MAIN(TestWidgetWindow)
#include "tst_WidgetWindow.moc"
