#pragma once

// What the desktop room (the clock and zone watch, signals) says on stderr, as "rarirad-erud.desktop: <words>" (Qt's message pattern); QT_LOGGING_RULES
// ("rarirad-erud.desktop.warning=false", say) quiets it.

#include <QLoggingCategory>

namespace horvex {
Q_DECLARE_LOGGING_CATEGORY(desktopLog)
} // namespace horvex
