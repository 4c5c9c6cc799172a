#pragma once

// What the widgets program says on stderr, as "horvex-widgets: <words>" (Qt's message pattern); QT_LOGGING_RULES
// ("horvex-widgets.warning=false", say) quiets it.

#include <QLoggingCategory>

namespace horvex {
Q_DECLARE_LOGGING_CATEGORY(widgetsLog)
} // namespace horvex
