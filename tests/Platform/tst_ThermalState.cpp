// The thermal state from the kernel's thermal zones (fake files in a folder of the test's
// own) and from the power services (faked on a private system bus).

#include "Platform/Desktop/DesktopBus.h"
#include "Platform/Desktop/ThermalState.h"
#include "support/FakeDesktopServices.h"
#include "support/PrivateBus.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;
using Level = ThermalState::Level;

namespace {

// Checks how ThermalState turns temperatures and power settings into a level from nominal up to
// critical. A test writes fake thermal_zone folders into a temporary directory, hands that path
// and the system bus to a ThermalState, and compares level() or the levelChanged signals. Power
// tests that leave the directory empty get nominal from the zones, so what they see comes from the
// faked services alone. The private bus is shared by the whole run, and its services are dropped
// after each test.
struct Trip {
    QByteArray type;
    // Thousandths of a degree, so 90000 is 90 °C. Zero and negative values are allowed and stand
    // for trip points not in use.
    int milliCelsius;
};

void writeFile(const QString& path, const QByteArray& contents)
{
    QFile f(path);
    // On failure QVERIFY marks the test as failed but returns only from this helper; the caller
    // runs on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contents + '\n');
}

// One zone as the kernel lays it out; a temperature below zero leaves out the temp file.
void writeZone(const QString& root, int index, int milliCelsius, const QList<Trip>& trips, bool enabled = true)
{
    const QString dir = root + QStringLiteral("/thermal_zone%1").arg(index);
    QVERIFY(QDir().mkpath(dir));
    writeFile(dir + QStringLiteral("/mode"), enabled ? "enabled" : "disabled");
    if (milliCelsius >= 0)
        writeFile(dir + QStringLiteral("/temp"), QByteArray::number(milliCelsius));
    // The position in the list becomes the trip number that ties type to temperature: with
    // kLaptopTrips, i = 1 gives trip_point_1_type "passive" and trip_point_1_temp 90000.
    for (qsizetype i = 0; i < trips.size(); ++i) {
        writeFile(dir + QStringLiteral("/trip_point_%1_type").arg(i), trips.at(i).type);
        writeFile(dir + QStringLiteral("/trip_point_%1_temp").arg(i), QByteArray::number(trips.at(i).milliCelsius));
    }
}

// Reaching active gives fair, passive gives serious, and hot or critical both give critical. The
// rows and temperatures below are chosen around these four values.
const QList<Trip> kLaptopTrips{{"active", 55000}, {"passive", 90000}, {"hot", 100000}, {"critical", 105000}};

} // namespace

// Lets addColumn and QFETCH carry a trip list. The macro specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Trip>)

class tst_ThermalState : public QObject {
    Q_OBJECT

    test::PrivateBus m_bus;

private slots:
    // Runs once before the tests. Qt opens the systemBus() connection on first use and keeps it
    // for the process, so the private bus must be up before a test asks for it.
    void initTestCase()
    {
        QString error;
        if (!m_bus.start(test::PrivateBus::system, &error))
            QFAIL(qPrintable(error));
    }
    void cleanup() { m_bus.dropServices(); }

    void zones_data()
    {
        QTest::addColumn<int>("temp");
        QTest::addColumn<QList<Trip>>("trips");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<Level>("level");
        QTest::newRow("cool") << 40000 << kLaptopTrips << true << Level::nominal;
        // Exactly at the active trip: reaching a trip point is enough, it need not be passed.
        QTest::newRow("fans running") << 55000 << kLaptopTrips << true << Level::fair;
        // One thousandth below the passive trip at 90000, so only the active one at 55000 counts.
        QTest::newRow("just below throttling") << 89999 << kLaptopTrips << true << Level::fair;
        QTest::newRow("throttling") << 90000 << kLaptopTrips << true << Level::serious;
        // Past hot at 100000 but still under critical at 105000; the hot trip alone already gives
        // the top level.
        QTest::newRow("hot") << 101000 << kLaptopTrips << true << Level::critical;
        QTest::newRow("critical only") << 106000 << QList<Trip>{{"critical", 105000}} << true << Level::critical;
        // The reading is above all four trips, so only the "disabled" mode can make this nominal.
        QTest::newRow("zone switched off") << 106000 << kLaptopTrips << false << Level::nominal;
        // 50000 is above both values, so comparing them plainly would give critical. Trips at zero
        // or below must be skipped.
        QTest::newRow("unused trip points") << 50000 << QList<Trip>{{"passive", 0}, {"critical", -273000}} << true
                                            << Level::nominal;
        // The -1 makes writeZone leave out the temp file; the trips are there but have nothing to
        // be compared with.
        QTest::newRow("no sensor reading") << -1 << kLaptopTrips << true << Level::nominal;
        QTest::newRow("no trip points") << 99000 << QList<Trip>{} << true << Level::nominal;
    }
    void zones()
    {
        QFETCH(int, temp);
        QFETCH(QList<Trip>, trips);
        QFETCH(bool, enabled);
        QFETCH(Level, level);
        QTemporaryDir root;
        writeZone(root.path(), 0, temp, trips, enabled);
        ThermalState state(root.path(), QDBusConnection::systemBus(), 0);
        QCOMPARE(state.level(), level);
        // Relies on the levels being declared in rising order: false for nominal and fair, true
        // for serious and critical.
        QCOMPARE(state.constrained(), level >= Level::serious);
    }

    void hottestZoneCounts()
    {
        QTemporaryDir root;
        writeZone(root.path(), 0, 30000, kLaptopTrips);
        // Over its own passive trip at 80000, so serious, while zone 0 is nominal and zone 2 fair.
        // Standing in the middle, it shows that neither the first nor the last zone decides.
        writeZone(root.path(), 1, 95000, {{"passive", 80000}});
        writeZone(root.path(), 2, 60000, kLaptopTrips);
        QCOMPARE(ThermalState::zoneLevel(root.path()), Level::serious);
    }

    void followsTheZonesWhileRunning()
    {
        QTemporaryDir root;
        writeZone(root.path(), 0, 40000, kLaptopTrips);
        ThermalState state(root.path(), QDBusConnection::systemBus(), 50);
        state.setNeeded(this, true);
        QSignalSpy spy(&state, &ThermalState::levelChanged);
        QCOMPARE(state.level(), Level::nominal);
        writeFile(root.filePath(QStringLiteral("thermal_zone0/temp")), "92000");
        QTRY_COMPARE(state.level(), Level::serious);
        writeFile(root.filePath(QStringLiteral("thermal_zone0/temp")), "60000");
        QTRY_COMPARE(state.level(), Level::fair);
        // One signal for each change of level, 92000 to serious and 60000 to fair; repeated
        // readings at the same level add none.
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).value<Level>(), Level::serious);
        QCOMPARE(spy.at(1).at(0).value<Level>(), Level::fair);
    }

    void zonesAreReadOnlyWhileNeeded()
    {
        QTemporaryDir root;
        writeZone(root.path(), 0, 40000, kLaptopTrips);
        ThermalState state(root.path(), QDBusConnection::systemBus(), 20);
        QSignalSpy spy(&state, &ThermalState::levelChanged);
        // Taken after construction, so reads made while starting do not count.
        const quint64 atStart = state.zoneReads();
        QTest::qWait(150);
        QCOMPARE(state.zoneReads(), atStart);
        // Asked while nothing follows them, the zones are read for the answer.
        writeFile(root.filePath(QStringLiteral("thermal_zone0/temp")), "92000");
        QCOMPARE(state.level(), Level::serious);
        QCOMPARE(state.zoneReads(), atStart + 1);

        // A continuous face draws: read now and then, and every change told.
        const int face = 0;
        state.setNeeded(&face, true);
        QVERIFY(state.following());
        writeFile(root.filePath(QStringLiteral("thermal_zone0/temp")), "60000");
        QTRY_COMPARE(spy.size(), 1);
        // The first signal is already fair, so the serious level read on request above was
        // answered without being signalled.
        QCOMPARE(spy.at(0).at(0).value<Level>(), Level::fair);
        // One read was the answer to level(), so this asks for at least two more while following.
        QVERIFY(state.zoneReads() > atStart + 2);

        state.setNeeded(&face, false);
        QVERIFY(!state.following());
        const quint64 settled = state.zoneReads();
        QTest::qWait(150);
        QCOMPARE(state.zoneReads(), settled);
    }

    void powerServicesAreHeardOnlyWhileFollowed()
    {
        QTemporaryDir root;
        test::FakePowerProfiles profiles;
        profiles.profile = QStringLiteral("power-saver");
        QVERIFY(m_bus.serve(profiles.service(), profiles.path(), &profiles));
        ThermalState state(root.path(), QDBusConnection::systemBus(), 0);
        QTest::qWait(200);
        QCOMPARE(state.level(), Level::nominal);
        state.setNeeded(this, true);
        QTRY_COMPARE(state.level(), Level::fair);
        state.setNeeded(this, false);
        // The stored value is changed along with the announcement, so the fresh read on following
        // again finds "balanced".
        profiles.profile = QStringLiteral("balanced");
        QVERIFY(m_bus.announce(profiles.path(), profiles.service(), QStringLiteral("ActiveProfile"),
                               QStringLiteral("balanced")));
        QTest::qWait(200);
        QCOMPARE(state.level(), Level::fair); // not heard; read again when followed
        state.setNeeded(this, true);
        QTRY_COMPARE(state.level(), Level::nominal);
    }

    void aWatchHearsOnlyTheInterfaceItReads()
    {
        test::FakeUPowerDevice battery;
        QVERIFY(m_bus.serve(battery.service(), battery.path(), &battery));
        // Declared before the watch, whose callback holds a reference to it, so it outlives the
        // watch.
        QList<std::optional<QVariant>> told;
        DesktopPropertyWatch watch(QDBusConnection::systemBus(), battery.service(), battery.path(),
                                   QStringLiteral("org.freedesktop.UPower.Device"), QStringLiteral("WarningLevel"),
                                   [&](const std::optional<QVariant>& value) { told.append(value); });
        QTRY_COMPARE(told.size(), 1); // the first read
        // Another interface of the same object never reaches the program.
        QVERIFY(m_bus.announce(battery.path(), QStringLiteral("org.freedesktop.UPower.Other"), QStringLiteral("Level"), 7u));
        // A sibling property of the same interface does (the bus cannot tell them apart), and
        // changes nothing; the one read is told.
        QVERIFY(m_bus.announce(battery.path(), QStringLiteral("org.freedesktop.UPower.Device"),
                               QStringLiteral("Percentage"), 50.0));
        QVERIFY(m_bus.announce(battery.path(), QStringLiteral("org.freedesktop.UPower.Device"),
                               QStringLiteral("WarningLevel"), 3u));
        QTRY_COMPARE(told.size(), 2);
        QCOMPARE(told.last()->toUInt(), 3u);
        // Percentage and WarningLevel were heard, the Other interface was not. Only two values
        // were told: the first read and the 3.
        QCOMPARE(watch.heard(), quint64(2));
    }

    void powerSaverAndLowBatteryAreFair()
    {
        QTemporaryDir root;
        test::FakePowerProfiles profiles;
        profiles.profile = QStringLiteral("power-saver");
        test::FakeUPowerDevice battery;
        QVERIFY(m_bus.serve(profiles.service(), profiles.path(), &profiles));
        QVERIFY(m_bus.serve(battery.service(), battery.path(), &battery));

        ThermalState state(root.path(), QDBusConnection::systemBus(), 0);
        state.setNeeded(this, true);
        QTRY_COMPARE(state.level(), Level::fair);
        QVERIFY(m_bus.announce(profiles.path(), profiles.service(), QStringLiteral("ActiveProfile"),
                               QStringLiteral("balanced")));
        // The battery is served too, so its starting WarningLevel must set no limit of its own.
        QTRY_COMPARE(state.level(), Level::nominal);
        QVERIFY(m_bus.announce(battery.path(), QStringLiteral("org.freedesktop.UPower.Device"),
                               QStringLiteral("WarningLevel"), 3u));
        QTRY_COMPARE(state.level(), Level::fair);
        QVERIFY(m_bus.announce(battery.path(), QStringLiteral("org.freedesktop.UPower.Device"),
                               QStringLiteral("WarningLevel"), 1u));
        QTRY_COMPARE(state.level(), Level::nominal);
        // The services leaving take their limits with them.
        QVERIFY(m_bus.announce(profiles.path(), profiles.service(), QStringLiteral("ActiveProfile"),
                               QStringLiteral("power-saver")));
        // Waits until the power-saver limit is in force, otherwise the return to nominal below
        // would prove nothing.
        QTRY_COMPARE(state.level(), Level::fair);
        m_bus.dropServices();
        QTRY_COMPARE(state.level(), Level::nominal);
    }

    void powerNeverLowersTheZones()
    {
        QTemporaryDir root;
        writeZone(root.path(), 0, 101000, kLaptopTrips);
        test::FakePowerProfiles profiles;
        profiles.profile = QStringLiteral("power-saver");
        QVERIFY(m_bus.serve(profiles.service(), profiles.path(), &profiles));
        ThermalState state(root.path(), QDBusConnection::systemBus(), 0);
        state.setNeeded(this, true);
        // A fixed wait, because the level is critical from the start: a QTRY_COMPARE would pass at
        // once, before the power service had a chance to lower it.
        QTest::qWait(200);
        QCOMPARE(state.level(), Level::critical);
    }
};

// No windows are needed, but the application object still gives the event loop that timers and bus
// messages depend on.
QTEST_GUILESS_MAIN(tst_ThermalState)
#include "tst_ThermalState.moc"
