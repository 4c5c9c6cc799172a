/*
 * Defines the controlCenterLog category function that the header's macro only declares.
 */
#include "ControlCenter/ControlCenterLog.h"

namespace horvex {
Q_LOGGING_CATEGORY(controlCenterLog, "rarirad-erud.controlcenter")
} // namespace horvex
