/*
 * Reads a window's geometry and its window manager properties over a short-lived connection. Each
 * public function opens an XDisplay, which silences X errors while it lives, then asks through
 * property() and turns a missing answer into an empty or false result. The error handler is global
 * to the process, so the previous one is put back when the connection closes.
 */
#include "support/XWindowState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace horvex::test {

namespace {

struct XDisplay {
    explicit XDisplay(const QString& display) : d(XOpenDisplay(display.toLocal8Bit().constData()))
    {
        // A window that is gone answers with an error, which must not end the test.
        if (d)
            m_previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XDisplay()
    {
        if (!d)
            return;
        // Errors arrive later than the requests that cause them, so the sync collects them while
        // the silent handler is still set. Without it a late one could reach the restored handler,
        // and Xlib's default one ends the process.
        XSync(d, False);
        XSetErrorHandler(m_previous);
        XCloseDisplay(d);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    Display* d;
    XErrorHandler m_previous = nullptr;
};

std::optional<std::vector<unsigned long>> property(Display* d, Window window, const char* name, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most 64 values. A property that is absent or of another type still returns Success,
    // but with format 0 or no data, and so gives nullopt below.
    if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, 64, False, type, &actualType, &format, &count,
                           &after, &data) != Success)
        return std::nullopt;
    std::optional<std::vector<unsigned long>> values;
    if (data && format == 32) {
        // Xlib hands out format 32 items as longs, even where a long has 64 bits.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values = std::vector<unsigned long>(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

} // namespace

std::optional<XWindowState> xWindowState(const QString& display, unsigned long window)
{
    XDisplay x(display);
    if (!x.d || !window)
        return std::nullopt;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x.d, Window(window), &attributes))
        return std::nullopt;
    int left = 0, top = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the corner is translated to the root.
    if (!XTranslateCoordinates(x.d, Window(window), DefaultRootWindow(x.d), 0, 0, &left, &top, &child))
        return std::nullopt;
    XWindowState state;
    state.client = QRect(left, top, attributes.width, attributes.height);
    if (const auto extents = property(x.d, Window(window), "_NET_FRAME_EXTENTS", XA_CARDINAL);
        extents && extents->size() == 4) {
        // Left, right, top, bottom.
        state.frame = QMargins(int(extents->at(0)), int(extents->at(2)), int(extents->at(1)), int(extents->at(3)));
        state.framed = true;
    }
    if (const auto states = property(x.d, Window(window), "_NET_WM_STATE", XA_ATOM)) {
        const Atom fullScreen = XInternAtom(x.d, "_NET_WM_STATE_FULLSCREEN", False);
        for (unsigned long atom : *states)
            state.fullScreen = state.fullScreen || atom == fullScreen;
    }
    return state;
}

bool xWindowManagerRuns(const QString& display)
{
    XDisplay x(display);
    if (!x.d)
        return false;
    const auto check = property(x.d, DefaultRootWindow(x.d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (!check || check->size() != 1)
        return false;
    // The property on the root can outlive the window manager that set it, so the window it names
    // must carry the same property pointing to itself.
    const auto self = property(x.d, Window(check->front()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return self && self->size() == 1 && self->front() == check->front();
}

} // namespace horvex::test
