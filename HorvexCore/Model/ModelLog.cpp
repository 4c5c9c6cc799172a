/*
 * Defines the log category for warnings about unreadable settings records.
 */
#include "Model/ModelLog.h"

namespace horvex {
Q_LOGGING_CATEGORY(modelLog, "rarirad-erud.settings")
} // namespace horvex
