/*
 * Turns logind's D-Bus signals into the single signal occurred(). The constructor connects to the
 * manager's sleep signal at once, then asks which session this process belongs to; the session's
 * own signals are connected only when that reply arrives. Changes of activity come through
 * PropertiesChanged, and readActive() fetches the value when the signal names the property without
 * it. Only the session path is kept, not the last state, so a repeated signal is passed on as a
 * repeated event.
 */
#include "Platform/Desktop/SessionEvents.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>

namespace horvex {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kTimeoutMs = 2000;
} // namespace

SessionEvents::SessionEvents(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    bus.connect(kService, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), this,
                SLOT(prepareForSleep(bool)));

    // Which session is ours: logind knows it by our process.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager,
                                                       QStringLiteral("GetSessionByPID"));
    // The method takes a 32-bit unsigned argument, while applicationPid() returns a 64-bit one;
    // without the cast the call would not match its signature.
    call << uint(QCoreApplication::applicationPid());
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // When logind names no session, for example for a process started outside one, only sleep
        // and wake are reported.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            followSession(qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path());
    });
}

void SessionEvents::followSession(const QString& path)
{
    if (path.isEmpty())
        return;
    // Kept because readActive() needs the path later, long after this reply is gone.
    m_sessionPath = path;
    QDBusConnection bus = QDBusConnection::systemBus();
    bus.connect(kService, path, kSession, QStringLiteral("Lock"), this, SLOT(lock()));
    bus.connect(kService, path, kSession, QStringLiteral("Unlock"), this, SLOT(unlock()));
    bus.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

// logind sends true just before the machine sleeps and false after it has resumed.
void SessionEvents::prepareForSleep(bool start) { emit occurred(start ? Event::willSleep : Event::didWake); }
void SessionEvents::lock() { emit occurred(Event::locked); }
void SessionEvents::unlock() { emit occurred(Event::unlocked); }

void SessionEvents::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                      const QStringList& invalidated)
{
    // The signal is shared by all interfaces of the object, so those of other interfaces are
    // dropped.
    if (interface != kSession)
        return;
    const auto it = changed.constFind(QStringLiteral("Active"));
    if (it != changed.constEnd()) {
        emit occurred(it->toBool() ? Event::becameActive : Event::becameInactive);
        return;
    }
    // An invalidated property is listed by name only, so its value has to be asked for.
    if (invalidated.contains(QStringLiteral("Active")))
        readActive();
}

void SessionEvents::readActive()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, m_sessionPath, kProperties, QStringLiteral("Get"));
    call << kSession << QStringLiteral("Active");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call, kTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // A failed read reports nothing rather than guessing a state.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        // Get returns its value wrapped in a D-Bus variant, which has to be opened before the bool
        // can be read.
        const bool active = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
        emit occurred(active ? Event::becameActive : Event::becameInactive);
    });
}

} // namespace horvex
