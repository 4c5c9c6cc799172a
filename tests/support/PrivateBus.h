#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace horvex::test {

// A message bus of the test's own (dbus-daemon), standing in for the session bus, the
// system bus or both, with a second connection on which the test serves its fake desktop
// services. Start it before Qt first opens a well-known bus.
class PrivateBus {
public:
    enum Role { session = 1, system = 2 };

    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts the daemon and points the buses named in `roles` at it; false (with a message
    // in `error`) when it cannot.
    bool start(int roles, QString* error);
    QString address() const { return m_address; }

    // The connection the fakes live on (one per bus, opened on first use).
    QDBusConnection services();
    // Drops the fakes' connection: every name it owned leaves the bus.
    void dropServices();

    // Serves `object` (its slots and properties) at `path` under `service`.
    bool serve(const QString& service, const QString& path, QObject* object);
    bool emitSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& arguments);
    // Announces one property change the way services do (PropertiesChanged).
    bool announce(const QString& path, const QString& interface, const QString& property, const QVariant& value);

    // Starts listening (dbus-monitor) to every method call made to one of `interfaces` by
    // anyone on the bus; false (with a message in `error`) when it cannot.
    bool listenForCalls(const QStringList& interfaces, QString* error);
    // The calls heard since the last time, as "interface.member", once everything sent on the
    // bus before this moment has been heard.
    QStringList callsHeard();

private:
    QProcess m_daemon;
    QProcess m_listener;
    QByteArray m_heard;
    int m_marks = 0;
    QString m_address;
    QString m_connectionName;
    int m_connections = 0;
};

} // namespace horvex::test
