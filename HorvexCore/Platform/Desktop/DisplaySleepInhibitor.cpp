/*
 * Asks the screen saver service on the session bus to hold off, and later takes that request back.
 * inhibit() keeps the cookie of a granted request and release() returns that same cookie; both
 * wait for the service's answer. The active flag says that inhibiting was asked for, the cookie
 * that it was granted.
 */
#include "Platform/Desktop/DisplaySleepInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace horvex {

namespace {
const char* const service = "org.freedesktop.ScreenSaver";
const char* const path = "/org/freedesktop/ScreenSaver";
const char* const interfaceName = "org.freedesktop.ScreenSaver";

// Short time-out: a missing service must never stall the window.
constexpr int callTimeoutMs = 500;
} // namespace

void DisplaySleepInhibitor::inhibit(const QString& reason)
{
    if (m_active)
        return;
    // Set before anything can fail: without a bus or service, further calls return at once until
    // release() clears it.
    m_active = true;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusInterface screenSaver(QString::fromLatin1(service), QString::fromLatin1(path),
                               QString::fromLatin1(interfaceName), bus);
    if (!screenSaver.isValid())
        return;
    screenSaver.setTimeout(callTimeoutMs);
    const QString application = QCoreApplication::applicationName().isEmpty()
                                    ? QStringLiteral("Rarirad Erud")
                                    : QCoreApplication::applicationName();
    const QDBusReply<uint> reply = screenSaver.call(QStringLiteral("Inhibit"), application, reason);
    if (reply.isValid())
        m_cookie = reply.value();
}

void DisplaySleepInhibitor::release()
{
    if (!m_active)
        return;
    m_active = false;
    // Taken out and cleared first, so that no early return below leaves an old cookie behind.
    const auto cookie = m_cookie;
    m_cookie.reset();
    // Without a cookie nothing was granted, so the bus is left alone.
    if (!cookie)
        return;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusInterface screenSaver(QString::fromLatin1(service), QString::fromLatin1(path),
                               QString::fromLatin1(interfaceName), bus);
    if (!screenSaver.isValid())
        return;
    screenSaver.setTimeout(callTimeoutMs);
    screenSaver.call(QStringLiteral("UnInhibit"), *cookie);
}

} // namespace horvex
