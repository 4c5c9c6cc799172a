/*
 * Defines the logging category that the host's messages go through.
 */
#include "Host/HostLog.h"

namespace horvex {
Q_LOGGING_CATEGORY(hostLog, "rarirad-erud.host")
} // namespace horvex
