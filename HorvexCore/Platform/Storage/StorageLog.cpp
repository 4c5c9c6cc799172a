/*
 * Defines the storage logging category once, so every including file links to it.
 */
#include "Platform/Storage/StorageLog.h"

namespace horvex {
Q_LOGGING_CATEGORY(storageLog, "rarirad-erud.storage")
} // namespace horvex
