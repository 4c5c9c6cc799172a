#pragma once

// What the storage room (the settings files, the synced folder, the runtime folder) says on stderr, as "rarirad-erud.storage: <words>" (Qt's message pattern); QT_LOGGING_RULES
// ("rarirad-erud.storage.warning=false", say) quiets it.

#include <QLoggingCategory>

namespace horvex {
Q_DECLARE_LOGGING_CATEGORY(storageLog)
} // namespace horvex
