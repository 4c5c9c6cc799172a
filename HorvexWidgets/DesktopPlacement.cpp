/*
 * Keeps a widget's window within reach on the screens and, on X11, asks the window manager to
 * treat it as part of the desktop. keptOnScreen is plain geometry over a list of areas such as
 * availableScreens returns, while apply writes window properties through Qt's own X connection.
 */
#include "DesktopPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <optional>
#include <vector>

// Xlib last: its macros (None, Bool, Status, ...) would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace horvex::DesktopPlacement {

// Tries the nearest allowed position on each screen and returns the one that moves the window
// least. If the margin were 40, a window 200 wide on a screen from 0 to 1919 could have x from
// -160 to 1880, so 2000 becomes 1880. With no usable screen the position is returned unchanged.
QPoint keptOnScreen(QPoint topLeft, QSize size, const QList<QRect>& screens)
{
    std::optional<QPoint> best;
    qint64 bestDistance = 0;
    for (const QRect& area : screens) {
        if (area.isEmpty())
            continue;
        // A window smaller than the margin is kept whole. The + 1 is there because QRect::right()
        // and bottom() name the last pixel inside.
        const int keepX = std::min(keptOnDesktop, size.width()), keepY = std::min(keptOnDesktop, size.height());
        const QPoint placed(std::clamp(topLeft.x(), area.left() - size.width() + keepX, area.right() + 1 - keepX),
                            std::clamp(topLeft.y(), area.top() - size.height() + keepY, area.bottom() + 1 - keepY));
        const QPoint off = placed - topLeft;
        // Squared in 64 bits: an offset of 50000 already gives 2500000000, too much for an int.
        const qint64 distance = qint64(off.x()) * off.x() + qint64(off.y()) * off.y();
        if (!best || distance < bestDistance) {
            best = placed;
            bestDistance = distance;
        }
    }
    return best.value_or(topLeft);
}

QList<QRect> availableScreens()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

// Window managers read these properties when the window is mapped, so call this before the window
// is shown. Off X11 it changes nothing and returns "ordinary".
QString apply(QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return QStringLiteral("ordinary");
    Display* display = x11->display();
    const auto id = static_cast<::Window>(window->winId());

    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    const Atom stateAtom = atom("_NET_WM_STATE");

    // Keep whatever states are already asked for, and add ours once each.
    std::vector<Atom> states;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, id, stateAtom, 0, 1024, False, XA_ATOM, &type, &format, &count, &remaining,
                           &data) == Success &&
        data) {
        // Xlib returns format-32 items as longs, even where a long has 64 bits.
        if (type == XA_ATOM && format == 32) {
            const auto* atoms = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                states.push_back(static_cast<Atom>(atoms[i]));
        }
        XFree(data);
    }
    for (const char* name : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                             "_NET_WM_STATE_SKIP_PAGER"}) {
        const Atom a = atom(name);
        if (std::find(states.begin(), states.end(), a) == states.end())
            states.push_back(a);
    }
    // Format-32 properties are handed to Xlib as longs.
    std::vector<long> values(states.begin(), states.end());
    XChangeProperty(display, id, stateAtom, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));

    const long allDesktops = 0xFFFFFFFFL;
    XChangeProperty(display, id, atom("_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&allDesktops), 1);
    // Sends the buffered requests now, without waiting for a reply.
    XFlush(display);
    return QStringLiteral("x11");
}

} // namespace horvex::DesktopPlacement
