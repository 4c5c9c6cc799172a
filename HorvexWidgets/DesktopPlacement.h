#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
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

// How much of a widget, each way, stays on the desktop however it is dragged.
inline constexpr int keptOnDesktop = 48;
// Where a widget of `size` dragged to `topLeft` is laid: the nearest place where at least
// `keptOnDesktop` points of it, each way, lie on one of the screens' available areas, so that
// it can never be dragged wholly off the desktop. With no screens, where it was dragged.
QPoint keptOnScreen(QPoint topLeft, QSize size, const QList<QRect>& screens);
// The available areas of the screens this program shows on.
QList<QRect> availableScreens();

} // namespace horvex::DesktopPlacement
