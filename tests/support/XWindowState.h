#pragma once

// Straight questions to an X server about what its window manager did with a window, so
// interface tests check the desktop's own record rather than the program's word.

#include <QMargins>
#include <QRect>
#include <QString>

#include <optional>

namespace horvex::test {

struct XWindowState {
    QRect client;              // the window's own area, in screen coordinates
    QMargins frame;            // what the window manager draws around it (_NET_FRAME_EXTENTS)
    bool framed = false;       // whether the window manager has said so at all
    bool fullScreen = false;   // _NET_WM_STATE holds _NET_WM_STATE_FULLSCREEN
    QRect outer() const { return client.marginsAdded(frame); }
};

// Nothing when the server cannot be asked or the window is gone.
std::optional<XWindowState> xWindowState(const QString& display, unsigned long window);

// Whether a window manager announces itself on the server (_NET_SUPPORTING_WM_CHECK).
bool xWindowManagerRuns(const QString& display);

} // namespace horvex::test
