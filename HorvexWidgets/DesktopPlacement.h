#pragma once

#include <QString>

class QWidget;

namespace horvex::DesktopPlacement {

// Marks a frameless widget window as part of the desktop before it is shown:
// under X11 it is kept below every normal window (_NET_WM_STATE_BELOW), on
// every workspace (_NET_WM_STATE_STICKY and _NET_WM_DESKTOP 0xFFFFFFFF) and out
// of task bars and pagers (_NET_WM_STATE_SKIP_TASKBAR, _SKIP_PAGER). Elsewhere
// the window stays an ordinary frameless window that asks to stay at the
// bottom. Returns which of the two was done: "x11" or "ordinary".
QString apply(QWidget* window);

} // namespace horvex::DesktopPlacement
