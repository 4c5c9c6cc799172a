/*
 * Finds out how long the user has been idle, in seconds, by trying three sources in a fixed order:
 * Mutter over D-Bus, the freedesktop screen saver over D-Bus, then the X11 screen saver extension.
 * Each D-Bus step is asynchronous and hands the callback on to the next source when it gets no
 * usable number. The X11 step ends the chain, so it is the one that can report an empty result.
 * Two flags on the object remember which D-Bus services to skip in later queries.
 */
#include "Platform/IdleMonitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace horvex {

namespace {
// Applies to each D-Bus call separately, so two silent services can delay the X11 fallback by
// about two seconds.
constexpr int kBusTimeoutMs = 1000;
}

IdleMonitor::IdleMonitor(QObject* parent) : QObject(parent) {}

// The callback may run before this returns, when both D-Bus sources are skipped, or later from the
// event loop. If the monitor is destroyed first, it is not called at all.
void IdleMonitor::querySeconds(std::function<void(std::optional<double>)> answer)
{
    ask(Source::mutter, std::move(answer));
}

IdleMonitor::Source IdleMonitor::next(Source source)
{
    // Must not be asked for a successor to x11: it would return x11 again. ask() handles x11
    // before it gets here.
    return source == Source::mutter ? Source::screenSaver : Source::x11;
}

void IdleMonitor::ask(Source source, std::function<void(std::optional<double>)> answer)
{
    if (source == Source::x11) {
        answer(x11IdleSeconds());
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool absent = source == Source::mutter ? m_mutterAbsent : m_screenSaverAbsent;
    // Without a session bus this recurses through both D-Bus sources straight to X11, sending
    // nothing.
    if (!bus.isConnected() || absent) {
        ask(next(source), std::move(answer));
        return;
    }
    QDBusMessage call;
    if (source == Source::mutter)
        call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                              QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                              QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                              QStringLiteral("GetIdletime"));
    else
        call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                              QStringLiteral("/org/freedesktop/ScreenSaver"),
                                              QStringLiteral("org.freedesktop.ScreenSaver"),
                                              QStringLiteral("GetSessionIdleTime"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kBusTimeoutMs), this);
    QPointer<IdleMonitor> guard(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [guard, source, answer = std::move(answer)](QDBusPendingCallWatcher* w) mutable {
                // The watcher is parented to the monitor, so without this each query would leave
                // one behind until the monitor dies.
                w->deleteLater();
                if (!guard)
                    return;
                const QDBusMessage reply = w->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    // Both services count in milliseconds (Mutter as t, the screen saver as u).
                    bool ok = false;
                    const qulonglong value = reply.arguments().constFirst().toULongLong(&ok);
                    if (ok) {
                        // A reply of 2500 is passed on as 2.5 seconds.
                        answer(double(value) / 1000.0);
                        return;
                    }
                }
                // A service that is there but cannot answer (no such method, not supported) is
                // not asked again; one that is not running yet, or only slow, is.
                static const QStringList transient{QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                                   QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
                                                   QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                                   QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
                                                   QStringLiteral("org.freedesktop.DBus.Error.Disconnected")};
                // A reply with no arguments or a non-numeric one is not an ErrorMessage, so it
                // falls through to the next source without setting the flag.
                if (reply.type() == QDBusMessage::ErrorMessage && !transient.contains(reply.errorName()))
                    (source == Source::mutter ? guard->m_mutterAbsent : guard->m_screenSaverAbsent) = true;
                guard->ask(next(source), std::move(answer));
            });
}

std::optional<double> IdleMonitor::x11IdleSeconds()
{
    // A plain QCoreApplication (a command-line tool, a test) has no X connection.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    int eventBase = 0, errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<double> seconds;
    // If the query fails, seconds stays empty and info is still freed below.
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        seconds = double(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}

} // namespace horvex
