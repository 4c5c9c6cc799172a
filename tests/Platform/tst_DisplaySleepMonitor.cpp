// Screens asleep and awake from the desktop's services, each faked on a private session bus.

#include "Platform/Desktop/DisplaySleepMonitor.h"
#include "support/PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QSignalSpy>
#include <QTest>

#include <utility>

using namespace horvex;

class FakeDisplayConfig : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.DisplayConfig")
    Q_PROPERTY(int PowerSaveMode READ powerSaveMode)
public:
    int mode = 0;
    int powerSaveMode() const { return mode; }
};

// The X server's display power state, as a fake that counts how often it is asked: waiting for
// the answer (reads), or not (sends, its answer there once `answerCome`).
struct FakeDpms {
    std::optional<bool> off = false;
    int reads = 0;
    int sends = 0;
    bool answerCome = false;
    std::optional<bool> sentAnswer; // what the server answered the question sent
    DisplaySleepMonitor::DpmsReader reader()
    {
        return [this] {
            ++reads;
            return off;
        };
    }
    // Both ways of asking.
    DisplaySleepMonitor::Dpms questions()
    {
        DisplaySleepMonitor::Dpms dpms(reader());
        dpms.send = [this] {
            ++sends;
            answerCome = false;
            sentAnswer = off.value_or(false);
        };
        dpms.received = [this]() -> std::optional<bool> {
            if (!answerCome || !sentAnswer)
                return std::nullopt;
            return std::exchange(sentAnswer, std::nullopt);
        };
        return dpms;
    }
};

class tst_DisplaySleepMonitor : public QObject {
    Q_OBJECT

    test::PrivateBus m_bus;

    void screenSaver(const QString& service, const QString& path, bool active)
    {
        if (!m_bus.services().interface()->isServiceRegistered(service).value()) {
            // The listener learns who owns the name from the bus, a moment after the fact; a
            // watcher on its connection hears it no sooner.
            QDBusServiceWatcher owner(service, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration);
            QSignalSpy registered(&owner, &QDBusServiceWatcher::serviceRegistered);
            QVERIFY(m_bus.services().registerService(service));
            QTRY_VERIFY_WITH_TIMEOUT(!registered.isEmpty(), 10000);
        }
        QVERIFY(m_bus.emitSignal(path, service, QStringLiteral("ActiveChanged"), {active}));
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_bus.start(test::PrivateBus::session, &error))
            QFAIL(qPrintable(error));
    }
    void cleanup() { m_bus.dropServices(); }

    void screenSaverActiveChanged_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("path");
        QTest::newRow("freedesktop") << "org.freedesktop.ScreenSaver" << "/org/freedesktop/ScreenSaver";
        QTest::newRow("freedesktop, short path") << "org.freedesktop.ScreenSaver" << "/ScreenSaver";
        QTest::newRow("gnome") << "org.gnome.ScreenSaver" << "/org/gnome/ScreenSaver";
    }
    void screenSaverActiveChanged()
    {
        QFETCH(QString, service);
        QFETCH(QString, path);
        DisplaySleepMonitor monitor(QDBusConnection::sessionBus());
        QSignalSpy spy(&monitor, &DisplaySleepMonitor::asleepChanged);
        QCOMPARE(monitor.asleep(), false);

        screenSaver(service, path, true);
        QTRY_COMPARE(monitor.asleep(), true);
        screenSaver(service, path, false);
        QTRY_COMPARE(monitor.asleep(), false);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
    }

    void signalFromAnotherServiceIsNotTheScreenSaver()
    {
        DisplaySleepMonitor monitor(QDBusConnection::sessionBus());
        // The right interface and path, sent by a client that does not own the screen saver's name.
        QVERIFY(m_bus.services().registerService(QStringLiteral("org.example.Impostor")));
        QVERIFY(m_bus.emitSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                 QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"),
                                 {true}));
        QTest::qWait(300);
        QCOMPARE(monitor.asleep(), false);
    }

    void mutterPowerSaveMode()
    {
        const QString path = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
        const QString interface = QStringLiteral("org.gnome.Mutter.DisplayConfig");
        FakeDisplayConfig config;
        config.mode = 3;
        QVERIFY(m_bus.serve(QStringLiteral("org.gnome.Mutter.DisplayConfig"), path, &config));

        // Read when the monitor starts.
        DisplaySleepMonitor monitor(QDBusConnection::sessionBus());
        QTRY_COMPARE(monitor.asleep(), true);
        QVERIFY(m_bus.announce(path, interface, QStringLiteral("PowerSaveMode"), 0));
        QTRY_COMPARE(monitor.asleep(), false);
        // "Unknown" is not asleep; standby is.
        QVERIFY(m_bus.announce(path, interface, QStringLiteral("PowerSaveMode"), -1));
        QTest::qWait(200);
        QCOMPARE(monitor.asleep(), false);
        QVERIFY(m_bus.announce(path, interface, QStringLiteral("PowerSaveMode"), 1));
        QTRY_COMPARE(monitor.asleep(), true);

        // While the screen saver is also active, waking the monitors alone is not enough.
        screenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"), true);
        QVERIFY(m_bus.announce(path, interface, QStringLiteral("PowerSaveMode"), 0));
        QTest::qWait(200);
        QCOMPARE(monitor.asleep(), true);
        screenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"), false);
        QTRY_COMPARE(monitor.asleep(), false);

        // A compositor that leaves the bus (a crash, a log-out) leaves the screens awake.
        QVERIFY(m_bus.announce(path, interface, QStringLiteral("PowerSaveMode"), 3));
        QTRY_COMPARE(monitor.asleep(), true);
        m_bus.dropServices();
        QTRY_COMPARE(monitor.asleep(), false);
    }

    // Asked as views are about to draw, at most once per fresh answer's life, on a clock the test
    // moves; never by a timer of the monitor's own while the screens are awake.
    void dpmsIsAskedOnlyAsSomethingIsAboutToDraw()
    {
        FakeDpms dpms;
        qint64 now = 0;
        DisplaySleepMonitor monitor(QDBusConnection::sessionBus(), dpms.reader(), {1000, 20, [&now] { return now; }});
        QCOMPARE(dpms.reads, 1); // once at the start

        // A face on screen, waiting for its next frame: however long it waits, nothing is asked.
        const int view = 0;
        monitor.setNeeded(&view, true);
        QCOMPARE(dpms.reads, 1); // the answer from the start is still fresh
        QVERIFY(!monitor.polling());
        QTest::qWait(200); // ten times the poll's interval: a timer of its own would have asked
        QCOMPARE(dpms.reads, 1);

        // Frames due ten times a second for a minute: asked once a second, as each one comes due.
        for (int frame = 0; frame < 600; ++frame) {
            now += 100;
            monitor.refresh();
        }
        QCOMPARE(dpms.reads, 61);
        QCOMPARE(int(monitor.dpmsReads()), 61);
        // A face that draws once a minute asks once a minute.
        for (int frame = 0; frame < 5; ++frame) {
            now += 60000;
            monitor.refresh();
        }
        QCOMPARE(dpms.reads, 66);
        QCOMPARE(monitor.asleep(), false);
    }

    // A view about to draw never waits for the X server: the question goes out, and its answer
    // is taken as a later frame comes due, once it has come.
    void aFrameDoesNotWaitForTheAnswer()
    {
        FakeDpms dpms;
        qint64 now = 0;
        DisplaySleepMonitor monitor(QDBusConnection::sessionBus(), dpms.questions(), {1000, 20, [&now] { return now; }});
        QSignalSpy spy(&monitor, &DisplaySleepMonitor::asleepChanged);
        QCOMPARE(dpms.reads, 1); // once at the start, waited for: the first frame knows
        const int view = 0;
        monitor.setNeeded(&view, true);

        // The screens go to sleep; the next frame due sends the question and draws on.
        dpms.off = true;
        now += 1000;
        monitor.refresh();
        QCOMPARE(dpms.sends, 1);
        QCOMPARE(monitor.asleep(), false);
        // Another frame before the answer came: nothing taken, nothing asked again.
        now += 1000;
        monitor.refresh();
        QCOMPARE(dpms.sends, 1);
        QCOMPARE(monitor.asleep(), false);
        // The answer has come: the next frame takes it, and the news goes out before it draws.
        dpms.answerCome = true;
        monitor.refresh();
        QCOMPARE(monitor.asleep(), true);
        QCOMPARE(spy.size(), 1);
        QVERIFY(monitor.polling());
        QCOMPARE(dpms.reads, 1);

        // Awake again, learnt by the poll, which waits for its answers (nothing draws meanwhile).
        dpms.off = false;
        QTRY_COMPARE(monitor.asleep(), false);
        QVERIFY(dpms.reads > 1);
        QCOMPARE(dpms.sends, 1);

        // Frames ten times a second for a minute: a question a second, never a wait.
        const int reads = dpms.reads;
        for (int frame = 0; frame < 600; ++frame) {
            now += 100;
            dpms.answerCome = true;
            monitor.refresh();
        }
        QCOMPARE(dpms.reads, reads);
        QVERIFY2(dpms.sends >= 30 && dpms.sends <= 61, qPrintable(QString::number(dpms.sends)));

        // Something about to start asks and waits, unless the last answer is fresh.
        dpms.off = true;
        now += 1000;
        monitor.refreshNow();
        QCOMPARE(dpms.reads, reads + 1);
        QCOMPARE(monitor.asleep(), true);
        monitor.refreshNow();
        QCOMPARE(dpms.reads, reads + 1);
    }

    void asleepIsAskedAgainUntilTheScreensWake()
    {
        FakeDpms dpms;
        qint64 now = 0;
        DisplaySleepMonitor monitor(QDBusConnection::sessionBus(), dpms.reader(), {1000, 20, [&now] { return now; }});
        QSignalSpy spy(&monitor, &DisplaySleepMonitor::asleepChanged);
        const int view = 0, quellor = 0;
        monitor.setNeeded(&view, true);

        // The screens went to sleep: the next frame due finds it, and nothing draws from then on,
        // so the monitor asks by itself until they wake.
        dpms.off = true;
        now += 1000;
        monitor.refresh();
        QCOMPARE(monitor.asleep(), true);
        QCOMPARE(spy.size(), 1);
        QVERIFY(monitor.polling());
        dpms.off = false;
        QTRY_COMPARE(monitor.asleep(), false);
        QVERIFY(!monitor.polling());
        QCOMPARE(spy.size(), 2);
        const int awake = dpms.reads;
        QTest::qWait(150);
        QCOMPARE(dpms.reads, awake);

        // Asleep again; held by two, the poll lasts while either waits for the screens to wake.
        dpms.off = true;
        now += 1000;
        monitor.refresh();
        QVERIFY(monitor.polling());
        monitor.setNeeded(&quellor, true);
        monitor.setNeeded(&view, false);
        QVERIFY(monitor.polling());
        monitor.setNeeded(&view, false); // twice is once
        QVERIFY(monitor.polling());
        monitor.setNeeded(&quellor, false);
        QVERIFY(!monitor.polling());
        const int settled = dpms.reads;
        QTest::qWait(150);
        QCOMPARE(dpms.reads, settled);

        // Needed again after a while: asked at once, so a listener does not wait for a poll to
        // learn that they woke meanwhile.
        dpms.off = false;
        now += 1000;
        monitor.setNeeded(&view, true);
        QCOMPARE(dpms.reads, settled + 1);
        QCOMPARE(monitor.asleep(), false);
        QVERIFY(!monitor.polling());
    }

    void noDpmsNothingToAsk()
    {
        FakeDpms dpms;
        dpms.off = std::nullopt;
        qint64 now = 0;
        DisplaySleepMonitor monitor(QDBusConnection::sessionBus(), dpms.reader(), {1000, 20, [&now] { return now; }});
        const int view = 0;
        monitor.setNeeded(&view, true);
        now += 5000;
        monitor.refresh();
        QVERIFY(!monitor.polling());
        QCOMPARE(dpms.reads, 1);
        QCOMPARE(monitor.asleep(), false);
    }

    void mutterStandsInForDpms()
    {
        FakeDpms dpms;
        qint64 now = 0;
        DisplaySleepMonitor monitor(QDBusConnection::sessionBus(), dpms.reader(), {1000, 20, [&now] { return now; }});
        const int view = 0;
        monitor.setNeeded(&view, true);
        dpms.off = true;
        now += 1000;
        monitor.refresh();
        QVERIFY(monitor.polling());

        // Mutter tells the power state itself: its word replaces the X server's, and nothing more
        // is asked of the X server.
        FakeDisplayConfig config;
        QVERIFY(m_bus.serve(QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                            &config));
        QTRY_VERIFY(!monitor.polling());
        QCOMPARE(monitor.asleep(), false);
        const int settled = dpms.reads;
        now += 5000;
        monitor.refresh();
        QTest::qWait(100);
        QCOMPARE(dpms.reads, settled);
        // Gone again: the X server is asked as before.
        m_bus.dropServices();
        const auto askedAgain = [&] {
            now += 5000;
            monitor.refresh();
            return dpms.reads > settled;
        };
        QTRY_VERIFY(askedAgain());
        QCOMPARE(monitor.asleep(), true);
    }

    void mutterAppearingLaterIsRead()
    {
        DisplaySleepMonitor monitor(QDBusConnection::sessionBus());
        QTest::qWait(100);
        FakeDisplayConfig config;
        config.mode = 2;
        QVERIFY(m_bus.serve(QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                            &config));
        QTRY_COMPARE(monitor.asleep(), true);
    }
};

QTEST_GUILESS_MAIN(tst_DisplaySleepMonitor)
#include "tst_DisplaySleepMonitor.moc"
