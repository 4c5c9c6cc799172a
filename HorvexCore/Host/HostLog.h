#pragma once

// What the face host says on stderr, as "rarirad-erud.host: <words>" (Qt's message pattern); QT_LOGGING_RULES
// ("rarirad-erud.host.warning=false", say) quiets it.

#include <QLoggingCategory>

namespace horvex {
Q_DECLARE_LOGGING_CATEGORY(hostLog)
} // namespace horvex
