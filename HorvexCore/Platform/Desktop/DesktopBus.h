#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

class QDBusServiceWatcher;

namespace horvex {

// Follows one D-Bus property of a desktop service: its value is read when the watch starts
// and whenever the service (re)appears on the bus, and then taken from the service's
// PropertiesChanged announcements (a property announced only as invalidated is read again).
// `changed` gets nothing when the service, the object or the property is not there, or when
// the service leaves the bus. Never blocks: every answer comes later on this object's thread.
class DesktopPropertyWatch : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const std::optional<QVariant>&)>;
    DesktopPropertyWatch(const QDBusConnection& bus, const QString& service, const QString& path,
                         const QString& interface, const QString& property, Handler changed,
                         QObject* parent = nullptr);

    // How many announcements of changed properties reached this watch.
    quint64 heard() const { return m_heard; }

    // Unwraps the variants D-Bus nests (a variant holding a variant holding the value).
    static QVariant unwrap(const QVariant& value);

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void read();

    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    QString m_interface;
    QString m_property;
    Handler m_changed;
    QDBusServiceWatcher* m_watcher = nullptr;
    quint64 m_heard = 0;
    quint64 m_reads = 0; // a read answered after a newer one started is stale
};

} // namespace horvex
