#pragma once

// What the control center says on stderr, as "rarirad-erud.controlcenter: <words>" (Qt's message pattern); QT_LOGGING_RULES
// ("rarirad-erud.controlcenter.warning=false", say) quiets it.

#include <QLoggingCategory>

namespace horvex {
Q_DECLARE_LOGGING_CATEGORY(controlCenterLog)
} // namespace horvex
