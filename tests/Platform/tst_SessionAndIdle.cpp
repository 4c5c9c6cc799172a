// Sleep, lock and session changes from logind, and the session idle time, each against fake
// services on a private message bus that the test starts for itself (standing in for both
// the system and the session bus).

#include "Platform/IdleMonitor.h"
#include "Platform/SessionEvents.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace horvex;

namespace {
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");
}

class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    uint askedPid = 0;
public slots:
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        askedPid = pid;
        return QDBusObjectPath(kSessionPath);
    }
};

class FakeMutterIdle : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public:
    qulonglong idle = 0;
    int calls = 0;
public slots:
    qulonglong GetIdletime()
    {
        ++calls;
        return idle;
    }
};

class FakeScreenSaverIdle : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    uint idle = 0;
    int calls = 0;
public slots:
    uint GetSessionIdleTime()
    {
        ++calls;
        return idle;
    }
};

class tst_SessionAndIdle : public QObject {
    Q_OBJECT

    QProcess m_bus;
    QString m_address;
    FakeLogind m_logind;
    FakeMutterIdle m_mutter;
    FakeScreenSaverIdle m_screenSaver;

    QDBusConnection services() const { return QDBusConnection(QStringLiteral("services")); }

    void emitSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        QVERIFY(services().send(signal));
    }

    std::optional<double> idleOnce(IdleMonitor& monitor)
    {
        std::optional<std::optional<double>> result;
        monitor.querySeconds([&result](std::optional<double> seconds) { result = seconds; });
        if (!QTest::qWaitFor([&result] { return result.has_value(); }, 5000))
            return -1.0; // never answered: the checks below fail on it
        return *result;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is missing: run scripts/install-deps");
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        m_address = QString::fromLatin1(m_bus.readLine().trimmed());
        QVERIFY(!m_address.isEmpty());
        // Both well-known buses are this private one, before Qt first opens either.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toLatin1());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLatin1());

        QDBusConnection fake = QDBusConnection::connectToBus(m_address, QStringLiteral("services"));
        QVERIFY(fake.isConnected());
        QVERIFY(fake.registerObject(QStringLiteral("/org/freedesktop/login1"), &m_logind, QDBusConnection::ExportAllSlots));
        QVERIFY(fake.registerService(QStringLiteral("org.freedesktop.login1")));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("services"));
        m_bus.terminate();
        m_bus.waitForFinished(3000);
    }

    void followsSleepLockAndSession()
    {
        SessionEvents events;
        QSignalSpy spy(&events, &SessionEvents::occurred);
        // logind is asked which session is ours.
        QTRY_COMPARE(events.sessionPath(), kSessionPath);
        QCOMPARE(m_logind.askedPid, uint(QCoreApplication::applicationPid()));

        const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
        const QString session = QStringLiteral("org.freedesktop.login1.Session");
        const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
        emitSignal(QStringLiteral("/org/freedesktop/login1"), manager, QStringLiteral("PrepareForSleep"), {true});
        emitSignal(QStringLiteral("/org/freedesktop/login1"), manager, QStringLiteral("PrepareForSleep"), {false});
        emitSignal(kSessionPath, session, QStringLiteral("Lock"), {});
        emitSignal(kSessionPath, session, QStringLiteral("Unlock"), {});
        emitSignal(kSessionPath, properties, QStringLiteral("PropertiesChanged"),
                   {session, QVariantMap{{QStringLiteral("Active"), false}}, QStringList()});
        emitSignal(kSessionPath, properties, QStringLiteral("PropertiesChanged"),
                   {session, QVariantMap{{QStringLiteral("Active"), true}}, QStringList()});
        // Another session's lock and an unrelated property are not ours.
        emitSignal(QStringLiteral("/org/freedesktop/login1/session/_99"), session, QStringLiteral("Lock"), {});
        emitSignal(kSessionPath, properties, QStringLiteral("PropertiesChanged"),
                   {session, QVariantMap{{QStringLiteral("IdleHint"), true}}, QStringList()});

        QTRY_COMPARE(spy.size(), 6);
        QTest::qWait(200);
        QCOMPARE(spy.size(), 6);
        const QList<SessionEvents::Event> expected{SessionEvents::Event::willSleep, SessionEvents::Event::didWake,
                                                   SessionEvents::Event::locked,    SessionEvents::Event::unlocked,
                                                   SessionEvents::Event::becameInactive,
                                                   SessionEvents::Event::becameActive};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(spy.at(i).at(0).value<SessionEvents::Event>(), expected.at(i));
    }

    void idleTimeFromTheDesktop()
    {
        IdleMonitor monitor;
        // No service and no X server: unknown, never "idle for ever".
        QCOMPARE(idleOnce(monitor), std::optional<double>());

        // The desktop's screen saver counts in milliseconds.
        QVERIFY(services().registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_screenSaver,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(services().registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        m_screenSaver.idle = 301500;
        QCOMPARE(idleOnce(monitor), std::optional<double>(301.5));

        // Mutter's monitor is asked first when there is one.
        QVERIFY(services().registerObject(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), &m_mutter,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(services().registerService(QStringLiteral("org.gnome.Mutter.IdleMonitor")));
        m_mutter.idle = 42000;
        IdleMonitor fresh;
        const int screenSaverCalls = m_screenSaver.calls;
        QCOMPARE(idleOnce(fresh), std::optional<double>(42.0));
        QCOMPARE(m_screenSaver.calls, screenSaverCalls);
        QCOMPARE(m_mutter.calls, 1);

        // A screen saver that is there but does not count idle time is not asked again.
        QDBusConnection::disconnectFromBus(QStringLiteral("services"));
        QDBusConnection other = QDBusConnection::connectToBus(m_address, QStringLiteral("services"));
        QObject empty;
        QVERIFY(other.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &empty));
        QVERIFY(other.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        IdleMonitor third;
        QCOMPARE(idleOnce(third), std::optional<double>());
        // Even once it can answer, that monitor leaves it alone; a new one asks.
        other.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        QVERIFY(other.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_screenSaver,
                                     QDBusConnection::ExportAllSlots));
        m_screenSaver.idle = 5000;
        QCOMPARE(idleOnce(third), std::optional<double>());
        IdleMonitor fourth;
        QCOMPARE(idleOnce(fourth), std::optional<double>(5.0));
    }
};

QTEST_GUILESS_MAIN(tst_SessionAndIdle)
#include "tst_SessionAndIdle.moc"
