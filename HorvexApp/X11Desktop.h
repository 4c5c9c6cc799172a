#pragma once

#include <QWindow>
#include <optional>

namespace horvex::X11Desktop {

// Small conversations with an X11 desktop's window manager (the EWMH conventions). Each does
// nothing, or answers nothing, when the application does not run on X11.

// The desktop's active window, when it names one.
std::optional<unsigned long> activeWindow();
// The process that owns a window, as the window says.
std::optional<qint64> windowProcess(unsigned long window);
// Asks the window manager, as a pager would, to give that window the focus.
void activateWindow(unsigned long window);
// Before a window is mapped: ask for full screen, above every other window, on every workspace.
void requestFullScreenAboveOnAllWorkspaces(WId window);
// Whether a window manager runs on the display (one that announces itself as the EWMH
// conventions ask); nothing when the application does not run on X11.
std::optional<bool> windowManagerRuns();
// Whether the window manager has put a window in its full-screen state; nothing when it
// cannot be read (not X11, or the window is gone).
std::optional<bool> inFullScreenState(WId window);

} // namespace horvex::X11Desktop
