/*
 * Defines the one desktopLog category object that its header only declares.
 */
#include "Platform/Desktop/DesktopLog.h"

namespace horvex {
Q_LOGGING_CATEGORY(desktopLog, "rarirad-erud.desktop")
} // namespace horvex
