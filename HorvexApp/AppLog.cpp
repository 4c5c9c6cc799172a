#include "AppLog.h"

namespace horvex {
Q_LOGGING_CATEGORY(appLog, "horvex-app")
} // namespace horvex
