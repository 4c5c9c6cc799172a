/*
 * Speaks to the window manager through X properties and client messages, over the connection Qt
 * already holds. The public functions start with display() and do nothing, or answer nothing, when
 * it gives null. Single values are read by cardinalProperty, and reads on a window that may have
 * vanished run inside tolerantRead, which swaps the process's X error handler for their duration.
 * Requests are sent without awaiting a reply, so a caller learns the outcome only by asking again,
 * for instance with inFullScreenState.
 */
#include "X11Desktop.h"

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace horvex::X11Desktop {

namespace {

// The connection belongs to Qt and must not be closed here. On another platform plugin, or before
// the application object exists, the answer is null.
Display* display()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// Reads one 32-bit item of the given type. A missing property, a failed request and a property of
// another type all end as an empty answer.
std::optional<unsigned long> cardinalProperty(Display* d, Window window, const char* name, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(d, name, False);
    if (XGetWindowProperty(d, window, property, 0, 1, False, type, &actualType, &format, &count, &after, &data) !=
            Success ||
        !data)
        return std::nullopt;
    std::optional<unsigned long> value;
    // Xlib hands over format 32 items as C longs, eight bytes each on 64-bit Linux, hence the cast
    // to unsigned long and not to a 32-bit type. A type mismatch reports a count of zero and is
    // dropped here.
    if (count == 1 && format == 32)
        value = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
    return value;
}

// Runs a read that may name a window that is gone: Xlib's default error handler would end
// the program.
template <typename Read>
auto tolerantRead(Display* d, Read read)
{
    // Errors from requests sent earlier must still reach the handler that was in place, so they
    // are drained before the swap.
    XSync(d, False);
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    auto value = read();
    // Errors arrive asynchronously: without this second sync, one caused by the read could come in
    // after the old handler is back and end the program.
    XSync(d, False);
    XSetErrorHandler(previous);
    return value;
}

} // namespace

std::optional<unsigned long> activeWindow()
{
    Display* d = display();
    if (!d)
        return std::nullopt;
    const auto window = cardinalProperty(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // Zero is how a window manager says that no window has the focus.
    if (!window || *window == 0)
        return std::nullopt;
    return window;
}

std::optional<qint64> windowProcess(unsigned long window)
{
    Display* d = display();
    if (!d)
        return std::nullopt;
    // A window that went away meanwhile must not end the program.
    const auto pid = tolerantRead(d, [&] { return cardinalProperty(d, Window(window), "_NET_WM_PID", XA_CARDINAL); });
    if (!pid)
        return std::nullopt;
    return qint64(*pid);
}

void activateWindow(unsigned long window)
{
    Display* d = display();
    if (!d)
        return;
    // The message goes to the root window with the substructure masks, where the window manager
    // listens, while the window to be focused is named inside the event.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // the request comes from a pager-like source
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Nothing here waits for a reply, so without a flush the request could sit in Xlib's output
    // buffer.
    XFlush(d);
}

void requestFullScreenAboveOnAllWorkspaces(WId id)
{
    Display* d = display();
    if (!d || !id)
        return;
    const Window window = Window(id);
    // The state is written straight into the property, which a window manager reads when the
    // window is mapped. For a window already mapped, EWMH asks for a client message to the root
    // instead. Replacing also drops states set before.
    Atom wanted[] = {XInternAtom(d, "_NET_WM_STATE_STICKY", False), XInternAtom(d, "_NET_WM_STATE_ABOVE", False),
                     XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False)};
    XChangeProperty(d, window, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(wanted), 3);
    // Window managers that place by workspace number read this instead: every workspace.
    long all = 0xFFFFFFFF;
    XChangeProperty(d, window, XInternAtom(d, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&all), 1);
    XFlush(d);
}

std::optional<bool> windowManagerRuns()
{
    Display* d = display();
    if (!d)
        return std::nullopt;
    // A running manager names a window of its own on the root, and that window names itself;
    // a name left behind by a manager that ended points at a window that is gone.
    return tolerantRead(d, [d] {
        // Both reads need the tolerant handler, because the window named on the root may be a
        // leftover. If the root names window 5, window 5 must carry the same property with the
        // value 5.
        const auto check = cardinalProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        if (!check || *check == 0)
            return false;
        const auto self = cardinalProperty(d, Window(*check), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        return self && *self == *check;
    });
}

std::optional<bool> inFullScreenState(WId id)
{
    Display* d = display();
    if (!d || !id)
        return std::nullopt;
    return tolerantRead(d, [d, id]() -> std::optional<bool> {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // A vanished window makes the call fail and gives no answer, whereas a live window without
        // the property succeeds with no items and gives false. At most 64 states are read.
        if (XGetWindowProperty(d, Window(id), XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                               &actualType, &format, &count, &after, &data) != Success)
            return std::nullopt;
        const Atom fullScreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
        bool found = false;
        if (data && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                found = found || reinterpret_cast<Atom*>(data)[i] == fullScreen;
        if (data)
            XFree(data);
        return found;
    });
}

} // namespace horvex::X11Desktop
