#pragma once

// What the settings record says on stderr, as "rarirad-erud.settings: <words>" (Qt's message pattern); QT_LOGGING_RULES
// ("rarirad-erud.settings.warning=false", say) quiets it.

#include <QLoggingCategory>

namespace horvex {
Q_DECLARE_LOGGING_CATEGORY(modelLog)
} // namespace horvex
