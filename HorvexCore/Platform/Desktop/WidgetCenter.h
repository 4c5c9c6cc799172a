#pragma once

#include <QString>

namespace horvex {

// Tells the desktop widget host that every widget should ask for a new timeline:
// a `reloadAllTimelines` signal on the session bus.
namespace WidgetCenter {
inline QString objectPath() { return QStringLiteral("/com/tarnwick/horvex/WidgetCenter"); }
inline QString interfaceName() { return QStringLiteral("com.tarnwick.horvex.WidgetCenter"); }
// False when there is no session bus to send it on.
bool reloadAllTimelines();
} // namespace WidgetCenter

} // namespace horvex
