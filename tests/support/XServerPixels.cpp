/*
 * Asks an X server directly, over a connection of its own, for screen pixels and for a covering
 * window. The grab opens a connection, clips the area to the screen, copies the pixels out and
 * closes the connection on return. The cover keeps its connection as a member, because its window
 * has to outlive the constructor and is destroyed through that same connection.
 */
#include "support/XServerPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace horvex::test {

namespace {

struct XDisplay {
    explicit XDisplay(const QString& display) : d(XOpenDisplay(display.toLocal8Bit().constData())) {}
    ~XDisplay()
    {
        if (d)
            XCloseDisplay(d);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    Display* d;
};

} // namespace

struct XCoverWindow::Connection : XDisplay {
    using XDisplay::XDisplay;
};

QImage grabXScreen(const QString& display, int screen, QRect area)
{
    XDisplay x(display);
    if (!x.d || screen >= ScreenCount(x.d))
        return {};
    const QRect whole(0, 0, DisplayWidth(x.d, screen), DisplayHeight(x.d, screen));
    // A null area means the whole screen. Otherwise the part outside is cut off, since the server
    // answers a rectangle reaching past the root window with an error: on a 1920x1080 screen
    // (1900, 0, 100x50) becomes (1900, 0, 20x50).
    const QRect wanted = area.isNull() ? whole : area.intersected(whole);
    if (wanted.isEmpty())
        return {};
    XImage* image = XGetImage(x.d, RootWindow(x.d, screen), wanted.x(), wanted.y(), uint(wanted.width()),
                              uint(wanted.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage result(wanted.size(), QImage::Format_RGB32);
    for (int y = 0; y < wanted.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x0 = 0; x0 < wanted.width(); ++x0)
            row[x0] = QRgb(XGetPixel(image, x0, y)) | 0xff000000u;
    }
    XDestroyImage(image);
    return result;
}

XCoverWindow::XCoverWindow(const QString& display, QRect area) : m_connection(std::make_unique<Connection>(display))
{
    Display* d = m_connection->d;
    if (!d || area.isEmpty())
        return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True; // laid where asked, whatever manages the windows
    attributes.background_pixel = colour & 0xffffff;
    m_window = XCreateWindow(d, DefaultRootWindow(d), area.x(), area.y(), uint(area.width()), uint(area.height()), 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                             &attributes);
    XMapRaised(d, m_window);
    // Waits until the server has handled the creation and the mapping, which Xlib may otherwise
    // still hold in its buffer.
    XSync(d, False);
}

XCoverWindow::~XCoverWindow()
{
    if (m_window && m_connection->d) {
        XDestroyWindow(m_connection->d, m_window);
        XSync(m_connection->d, False);
    }
}

} // namespace horvex::test
