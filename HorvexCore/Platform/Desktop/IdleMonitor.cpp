/*
 * Answers each idle-time question by walking a fixed chain of sources, passing the caller's
 * callback along until one of them gives a number. The constructor tracks which of the two bus
 * names have an owner, and ask() skips a service that has none or that is marked cannotAnswer. A
 * service is called asynchronously, and its reply handler either runs the callback or moves on to
 * the next source. The X11 step ends the chain and passes on what it has, even if that is nothing.
 */
#include "Platform/Desktop/IdleMonitor.h"

#include "Platform/Desktop/X11Display.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QStringList>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace horvex {

namespace {
// Limit for one idle-time call. If both services stay silent, X11 is reached only after about 2 x
// 1000 ms = 2 seconds.
constexpr int kBusTimeoutMs = 1000;
const QString kMutterName = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString kScreenSaverName = QStringLiteral("org.freedesktop.ScreenSaver");
} // namespace

IdleMonitor::IdleMonitor(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is no watcher; ask() checks the connection for itself and goes
    // on to X11.
    if (!bus.isConnected() || !bus.interface())
        return;
    // Watching first, then asking: the bus sends its answers and its announcements in the
    // order things happened, so whichever arrives last is the truth.
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_watcher->setWatchedServices({kMutterName, kScreenSaverName});
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& name, const QString&, const QString& newOwner) {
                // An empty new owner means that the name has left the bus.
                ownerChanged(name, !newOwner.isEmpty());
            });
    for (const QString& name : {kMutterName, kScreenSaverName}) {
        auto* call = new QDBusPendingCallWatcher(bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), name), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this, name](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<bool> reply = *w;
            // Without an answer the service stays "there": it is simply asked.
            if (reply.isValid())
                ownerChanged(name, reply.value());
        });
    }
}

// Only `owned` changes here: a cannotAnswer mark stays as it is when the name gets a new owner.
void IdleMonitor::ownerChanged(const QString& name, bool owned)
{
    if (name == kMutterName)
        m_mutter.owned = owned;
    else if (name == kScreenSaverName)
        m_screenSaver.owned = owned;
}

void IdleMonitor::querySeconds(std::function<void(std::optional<double>)> answer)
{
    ask(Source::mutter, std::move(answer));
}

IdleMonitor::Source IdleMonitor::next(Source source)
{
    return source == Source::mutter ? Source::screenSaver : Source::x11;
}

void IdleMonitor::ask(Source source, std::function<void(std::optional<double>)> answer)
{
    // The end of the chain: next() maps x11 to itself, so the recursion has to stop here. When
    // both services are skipped, the callback runs before querySeconds() has returned, so callers
    // must be ready for an answer during the call.
    if (source == Source::x11) {
        answer(x11IdleSeconds());
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // service() gives the screen saver's record for anything but mutter, so x11 must have been
    // dealt with before this.
    const Service& asked = service(source);
    if (!bus.isConnected() || !asked.owned || asked.cannotAnswer) {
        ask(next(source), std::move(answer));
        return;
    }
    QDBusMessage call;
    if (source == Source::mutter)
        call = QDBusMessage::createMethodCall(kMutterName,
                                              QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                              QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                              QStringLiteral("GetIdletime"));
    else
        call = QDBusMessage::createMethodCall(kScreenSaverName,
                                              QStringLiteral("/org/freedesktop/ScreenSaver"),
                                              QStringLiteral("org.freedesktop.ScreenSaver"),
                                              QStringLiteral("GetSessionIdleTime"));
    // The watcher is a child of this object, which is also the context of the connection.
    // Destroying the monitor while a call is pending therefore drops the callback without an
    // answer.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kBusTimeoutMs), this);
    QPointer<IdleMonitor> guard(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [guard, source, answer = std::move(answer)](QDBusPendingCallWatcher* w) mutable {
                // The deletion waits for the event loop, so `w` can still be read below.
                w->deleteLater();
                if (!guard)
                    return;
                const QDBusMessage reply = w->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    // Both services count in milliseconds (Mutter as t, the screen saver as u).
                    bool ok = false;
                    const qulonglong value = reply.arguments().constFirst().toULongLong(&ok);
                    if (ok) {
                        // A reply of 90500 becomes 90.5 seconds.
                        answer(double(value) / 1000.0);
                        return;
                    }
                }
                // A service that is there but cannot answer (no such method, not supported) is
                // not asked again; one that has just left the bus, or was only slow, is asked
                // again once it is there.
                static const QStringList transient{QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                                   QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
                                                   QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                                   QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
                                                   QStringLiteral("org.freedesktop.DBus.Error.Disconnected")};
                // Only an error reply sets the mark. A reply without arguments, or with one that
                // is not a number, just moves on to the next source, and the service is asked
                // again by the next query.
                if (reply.type() == QDBusMessage::ErrorMessage && !transient.contains(reply.errorName()))
                    guard->service(source).cannotAnswer = true;
                guard->ask(next(source), std::move(answer));
            });
}

std::optional<double> IdleMonitor::x11IdleSeconds()
{
    Display* display = x11Display();
    if (!display)
        return std::nullopt;
    // The extension query requires both outputs; only its result matters here.
    int eventBase = 0, errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    // Stays empty when the query fails; `info` is freed on either path.
    std::optional<double> seconds;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        seconds = double(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}

} // namespace horvex
