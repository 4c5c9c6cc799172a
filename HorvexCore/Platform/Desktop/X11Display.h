#pragma once

// Xlib's connection type, named without bringing Xlib's macros into every file that asks.
struct _XDisplay;

namespace horvex {

// The X connection this application's windows use, for asking the X server's extensions
// directly; nullptr without a GUI application on X11 (a command-line tool, a test, Wayland).
_XDisplay* x11Display();

} // namespace horvex
