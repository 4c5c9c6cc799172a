#include "PrivateBus.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

namespace horvex::test {

PrivateBus::~PrivateBus()
{
    dropServices();
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
}

bool PrivateBus::start(int roles, QString* error)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        *error = QStringLiteral("dbus-daemon is missing: run scripts/install-deps");
        return false;
    }
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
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
    if (roles & session)
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLatin1());
    if (roles & system)
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toLatin1());
    return true;
}

QDBusConnection PrivateBus::services()
{
    if (m_connectionName.isEmpty()) {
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
    return emitSignal(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                      {interface, QVariantMap{{property, value}}, QStringList()});
}

} // namespace horvex::test
