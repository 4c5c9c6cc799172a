#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWindow>

namespace horvex {

// Puts finished pixels straight into the X window a widget is shown in, past Qt's backing store.
//
// Qt's xcb backing store sends what it painted through a shared-memory image, and before it
// paints again where it last sent, it waits on a round trip to the X server, so the server is
// surely done reading that memory. A picture that changes once a second pays that round trip
// (and the wake of the thread that reads the answer) every second. Pixels put here go out as a
// plain image request on the same connection: nothing comes back, so nothing waits or wakes.
//
// Only on X11, for a window whose visual holds pixels as QImage's 32-bit formats do (8-bit red,
// green, blue, little-endian); `put` refuses anything else, and the caller paints through Qt.
class WindowPixels {
public:
    WindowPixels() = default;
    ~WindowPixels();
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    // Puts `picture` (32 bits a pixel, its device pixels taken one for one) with its top left at
    // `at`, in device pixels of `window`. False, with nothing sent, where this cannot be done.
    // Unless `flush`, it waits in the connection's buffer for flush() (or whatever Qt sends
    // next): pictures put together wake the X server once.
    bool put(QWindow* window, const QImage& picture, QPoint at, bool flush = true);
    // Sends what waits in the connection's buffer.
    static void flush();
    // Has the X server fill what `window` gains as it grows (or shows again from under another
    // window) with the opaque `ground` at once, until the program paints there; an invalid colour
    // leaves such pixels as they were again, the server's way for Qt's windows. False where this
    // cannot be done.
    bool setGround(QWindow* window, const QColor& ground);

private:
    bool prepare(QWindow* window);
    void release();

    QPointer<QWindow> m_window;
    unsigned m_windowID = 0;
    unsigned m_gc = 0;
    unsigned char m_depth = 0;
    bool m_usable = false;
};

} // namespace horvex
