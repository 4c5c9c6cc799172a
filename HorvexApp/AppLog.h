#pragma once

// What the app program says on stderr, as "horvex-app: <words>" (Qt's message pattern); QT_LOGGING_RULES
// ("horvex-app.warning=false", say) quiets it.

#include <QLoggingCategory>

namespace horvex {
Q_DECLARE_LOGGING_CATEGORY(appLog)
} // namespace horvex
