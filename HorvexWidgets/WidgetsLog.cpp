/*
 * Holds the one definition of the category the header declares.
 */
#include "WidgetsLog.h"

namespace horvex {
Q_LOGGING_CATEGORY(widgetsLog, "horvex-widgets")
} // namespace horvex
