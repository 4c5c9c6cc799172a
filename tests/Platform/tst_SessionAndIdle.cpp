// Sleep, lock and session changes from logind, and the session idle time, each against fake
// services on a private message bus that the test starts for itself (standing in for both
// the system and the session bus).

#include "Platform/Desktop/IdleMonitor.h"
#include "Platform/Desktop/SessionEvents.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QSignalSpy>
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

    test::PrivateBus m_bus;
    FakeLogind m_logind;
    FakeMutterIdle m_mutter;
    FakeScreenSaverIdle m_screenSaver;

    void emitSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& arguments)
    {
        QVERIFY(m_bus.emitSignal(path, interface, name, arguments));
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
        // Both well-known buses are this private one, before Qt first opens either.
        QString error;
        if (!m_bus.start(test::PrivateBus::session | test::PrivateBus::system, &error))
            QFAIL(qPrintable(error));
        if (!m_bus.listenForCalls({QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                   QStringLiteral("org.freedesktop.ScreenSaver")},
                                  &error))
            QFAIL(qPrintable(error));
        QVERIFY(m_bus.serve(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                            &m_logind));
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
        const QString mutterCall = QStringLiteral("org.gnome.Mutter.IdleMonitor.GetIdletime");
        const QString screenSaverCall = QStringLiteral("org.freedesktop.ScreenSaver.GetSessionIdleTime");
        IdleMonitor monitor;
        // No service and no X server: unknown, never "idle for ever".
        QCOMPARE(idleOnce(monitor), std::optional<double>());
        // Once the bus has said that neither service is there, neither is asked for nothing.
        m_bus.callsHeard();
        QCOMPARE(idleOnce(monitor), std::optional<double>());
        QCOMPARE(idleOnce(monitor), std::optional<double>());
        QCOMPARE(m_bus.callsHeard(), QStringList());

        // The desktop's screen saver counts in milliseconds. The monitor hears from the bus that
        // it has come, a moment after the fact, and asks it from then on.
        QVERIFY(m_bus.serve(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                            &m_screenSaver));
        m_screenSaver.idle = 301500;
        QTRY_COMPARE_WITH_TIMEOUT(idleOnce(monitor), std::optional<double>(301.5), 10000);
        m_bus.callsHeard();
        QCOMPARE(idleOnce(monitor), std::optional<double>(301.5));
        QCOMPARE(m_bus.callsHeard(), QStringList{screenSaverCall});

        // Mutter's monitor is asked first when there is one.
        QVERIFY(m_bus.serve(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                            QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), &m_mutter));
        m_mutter.idle = 42000;
        IdleMonitor fresh;
        const int screenSaverCalls = m_screenSaver.calls;
        QCOMPARE(idleOnce(fresh), std::optional<double>(42.0));
        QCOMPARE(m_screenSaver.calls, screenSaverCalls);
        QCOMPARE(m_mutter.calls, 1);

        // Services that leave the bus are no longer asked (logind leaves with them: it is not
        // needed any more).
        m_bus.dropServices();
        QTRY_COMPARE_WITH_TIMEOUT(idleOnce(fresh), std::optional<double>(), 10000);
        m_bus.callsHeard();
        QCOMPARE(idleOnce(fresh), std::optional<double>());
        QCOMPARE(m_bus.callsHeard(), QStringList());

        // A screen saver that is there but does not count idle time is not asked again.
        QObject empty;
        QVERIFY(m_bus.serve(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                            &empty));
        IdleMonitor third;
        QCOMPARE(idleOnce(third), std::optional<double>());
        QCOMPARE(m_bus.callsHeard().count(screenSaverCall), 1);
        QCOMPARE(idleOnce(third), std::optional<double>());
        QCOMPARE(m_bus.callsHeard(), QStringList());
        // Even once it can answer, that monitor leaves it alone; a new one asks.
        m_bus.services().unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        QVERIFY(m_bus.serve(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                            &m_screenSaver));
        m_screenSaver.idle = 5000;
        QCOMPARE(idleOnce(third), std::optional<double>());
        IdleMonitor fourth;
        QCOMPARE(idleOnce(fourth), std::optional<double>(5.0));
    }
};

QTEST_GUILESS_MAIN(tst_SessionAndIdle)
#include "tst_SessionAndIdle.moc"
