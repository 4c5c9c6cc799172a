/*
 * Broadcasts an argument-free reload signal to whoever listens on the session bus; true means it
 * was queued, not that anyone heard.
 */
#include "Platform/Desktop/WidgetCenter.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace horvex::WidgetCenter {

bool reloadAllTimelines()
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    return bus.send(QDBusMessage::createSignal(objectPath(), interfaceName(), QStringLiteral("reloadAllTimelines")));
}

} // namespace horvex::WidgetCenter
