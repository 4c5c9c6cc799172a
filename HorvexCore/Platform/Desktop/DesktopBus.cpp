#include "Platform/Desktop/DesktopBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>

namespace horvex {

namespace {
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// A desktop service that does not answer within this time is taken as absent for now.
constexpr int kTimeoutMs = 3000;
} // namespace

DesktopPropertyWatch::DesktopPropertyWatch(const QDBusConnection& bus, const QString& service, const QString& path,
                                           const QString& interface, const QString& property, Handler changed,
                                           QObject* parent)
    : QObject(parent), m_bus(bus), m_service(service), m_path(path), m_interface(interface), m_property(property),
      m_changed(std::move(changed))
{
    if (!m_bus.isConnected())
        return;
    // The bus passes on only announcements about the interface read (its first argument): an
    // object's other interfaces, which may change often, never wake this program. The bus cannot
    // pick by the names inside an announcement, so one about a sibling property still comes.
    m_bus.connect(m_service, m_path, kProperties, QStringLiteral("PropertiesChanged"), {m_interface},
                  QStringLiteral("sa{sv}as"), this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    m_watcher = new QDBusServiceWatcher(m_service, m_bus,
                                        QDBusServiceWatcher::WatchForRegistration |
                                            QDBusServiceWatcher::WatchForUnregistration,
                                        this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { read(); });
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        ++m_reads;
        m_changed(std::nullopt);
    });
    read();
}

QVariant DesktopPropertyWatch::unwrap(const QVariant& value)
{
    QVariant v = value;
    for (int depth = 0; depth < 4; ++depth) {
        if (v.metaType() == QMetaType::fromType<QDBusVariant>())
            v = qvariant_cast<QDBusVariant>(v).variant();
        else if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
            // A variant the bus could not map to a Qt type on its own.
            const QDBusArgument argument = qvariant_cast<QDBusArgument>(v);
            if (argument.currentType() != QDBusArgument::VariantType)
                break;
            QDBusVariant inner;
            argument >> inner;
            v = inner.variant();
        } else
            break;
    }
    return v;
}

void DesktopPropertyWatch::read()
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, m_path, kProperties, QStringLiteral("Get"));
    call << m_interface << m_property;
    const quint64 serial = ++m_reads;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, serial](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (serial != m_reads)
            return;
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            m_changed(std::nullopt);
            return;
        }
        m_changed(unwrap(reply.arguments().constFirst()));
    });
}

void DesktopPropertyWatch::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                             const QStringList& invalidated)
{
    ++m_heard;
    if (interface != m_interface)
        return;
    const auto it = changed.constFind(m_property);
    if (it != changed.constEnd()) {
        ++m_reads; // an older read still on its way must not undo this
        m_changed(unwrap(*it));
        return;
    }
    if (invalidated.contains(m_property))
        read();
}

} // namespace horvex
