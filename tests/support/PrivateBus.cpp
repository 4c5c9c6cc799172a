/*
 * Runs a dbus-daemon as a child process, points Qt at it through environment variables and talks
 * to it over one named connection. start has to succeed first, because the address it reads from
 * the daemon is what services and listenForCalls connect to. serve and emitSignal share the
 * services connection, which opens on first use. For recording calls, dbus-monitor output gathers
 * in m_heard, and callsHeard sends a mark signal through the same bus to learn when that output is
 * complete.
 */
#include "PrivateBus.h"

#include "support/TestSupport.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

namespace horvex::test {

namespace {
const QString kMarkInterface = QStringLiteral("test.horvex.PrivateBus");
} // namespace

// The listener and the connection both depend on the daemon, so the daemon is stopped last.
PrivateBus::~PrivateBus()
{
    stopProcess(m_listener);
    dropServices();
    stopProcess(m_daemon);
}

bool PrivateBus::start(int roles, QString* error)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        *error = QStringLiteral("dbus-daemon is missing: run scripts/install-deps");
        return false;
    }
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // The address arrives as a line on standard output, so a started process is not enough:
    // readLine below needs the whole line, and gets up to 10 seconds for it.
    if (!m_daemon.waitForStarted() ||
        !QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 10000)) {
        *error = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    m_address = QString::fromLatin1(m_daemon.readLine().trimmed());
    if (m_address.isEmpty()) {
        *error = QStringLiteral("dbus-daemon named no address");
        return false;
    }
    // The roles are bits, so session | system (3) sets both variables to the same address.
    if (roles & session)
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLatin1());
    if (roles & system)
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toLatin1());
    return true;
}

QDBusConnection PrivateBus::services()
{
    if (m_connectionName.isEmpty()) {
        // The counter gives each new connection a fresh name: after dropServices,
        // "test-services-1" is followed by "test-services-2".
        m_connectionName = QStringLiteral("test-services-%1").arg(++m_connections);
        return QDBusConnection::connectToBus(m_address, m_connectionName);
    }
    return QDBusConnection(m_connectionName);
}

void PrivateBus::dropServices()
{
    if (m_connectionName.isEmpty())
        return;
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_connectionName.clear();
}

bool PrivateBus::serve(const QString& service, const QString& path, QObject* object)
{
    QDBusConnection bus = services();
    // The object goes on the bus before the name does, so a client that reacts to the name
    // appearing already finds the object. If the object cannot be registered, the name is not
    // requested.
    return bus.registerObject(path, object,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                  QDBusConnection::ExportAllSignals) &&
           bus.registerService(service);
}

bool PrivateBus::emitSignal(const QString& path, const QString& interface, const QString& name,
                            const QVariantList& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    return services().send(signal);
}

bool PrivateBus::announce(const QString& path, const QString& interface, const QString& property,
                          const QVariant& value)
{
    // The last argument lists properties whose value is withheld; it is empty because the new
    // value is sent along.
    return emitSignal(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                      {interface, QVariantMap{{property, value}}, QStringList()});
}

bool PrivateBus::listenForCalls(const QStringList& interfaces, QString* error)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-monitor")).isEmpty()) {
        *error = QStringLiteral("dbus-monitor is missing: run scripts/install-deps");
        return false;
    }
    // The signal rule lets the monitor hear the marks that callsHeard sends; without it each
    // callsHeard would wait out its 10 seconds.
    QStringList arguments{QStringLiteral("--address"), m_address,
                          QStringLiteral("type='signal',interface='%1'").arg(kMarkInterface)};
    for (const QString& interface : interfaces)
        arguments << QStringLiteral("type='method_call',interface='%1'").arg(interface);
    m_listener.start(QStringLiteral("dbus-monitor"), arguments);
    // The bus takes its name back once it has made it a listener.
    if (!m_listener.waitForStarted() || !QTest::qWaitFor([this] {
            m_heard += m_listener.readAllStandardOutput();
            return m_heard.contains("member=NameLost");
        }, 10000)) {
        *error = QStringLiteral("dbus-monitor did not start listening");
        return false;
    }
    // Drops the start-up output, so the first callsHeard begins with an empty record.
    m_heard.clear();
    return true;
}

QStringList PrivateBus::callsHeard()
{
    // A mark of our own goes round the bus after everything sent before it.
    const QByteArray mark = "member=Mark" + QByteArray::number(++m_marks);
    // mid(7) cuts off "member=", so the first signal is named "Mark1" while the search below looks
    // for "member=Mark1".
    emitSignal(QStringLiteral("/"), kMarkInterface, QString::fromLatin1(mark.mid(7)), {});
    const bool heard = QTest::qWaitFor([this, &mark] {
        m_heard += m_listener.readAllStandardOutput();
        // The newline keeps "Mark1" from matching inside "Mark10".
        return m_heard.contains(mark + '\n');
    }, 10000);
    QStringList calls;
    for (const QByteArray& line : m_heard.split('\n')) {
        if (!line.startsWith("method call "))
            continue;
        // The offsets 10 and 9 are the lengths of "interface=" and "; member=": a line ending in
        // "interface=a.B; member=Get" yields "a.B.Get".
        const int interface = line.indexOf("interface=");
        const int member = line.indexOf("; member=");
        if (interface >= 0 && member > interface)
            calls << QString::fromLatin1(line.mid(interface + 10, member - interface - 10) + '.' + line.mid(member + 9));
    }
    m_heard.clear();
    // A timeout adds an entry, so a test that expects no calls fails instead of passing on
    // silence.
    if (!heard)
        calls << QStringLiteral("(the listener stopped hearing the bus)");
    return calls;
}

} // namespace horvex::test
