#include "Platform/Frames/WindowPixels.h"

#include <QGuiApplication>
#include <QtEndian>

#include <xcb/xcb.h>

#include <cstdlib>

namespace horvex {

namespace {

xcb_connection_t* xcbConnection()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Whether a visual of a depth holds a pixel as QImage's 32-bit formats do in memory here.
bool sameLayoutAsQImage(const xcb_setup_t* setup, xcb_visualid_t visualID, uint8_t depth)
{
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool format = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            format = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!format)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != depth)
                continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visualID)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000
                        && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
        }
    return false;
}

} // namespace

WindowPixels::~WindowPixels()
{
    release();
}

void WindowPixels::release()
{
    if (m_gc)
        if (xcb_connection_t* c = xcbConnection()) {
            xcb_free_gc(c, m_gc);
            xcb_flush(c);
        }
    m_gc = 0;
    m_windowID = 0;
    m_usable = false;
    m_window = nullptr;
}

bool WindowPixels::prepare(QWindow* window)
{
    // Asked once a window (two round trips), not once a picture.
    if (m_window == window && m_windowID == window->winId())
        return m_usable;
    release();
    m_window = window;
    m_windowID = unsigned(window->winId());
    xcb_connection_t* c = xcbConnection();
    if (!c || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const xcb_window_t id = m_windowID;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    if (geometry && attributes && (geometry->depth == 24 || geometry->depth == 32)
        && sameLayoutAsQImage(xcb_get_setup(c), attributes->visual, geometry->depth)) {
        m_depth = geometry->depth;
        m_gc = xcb_generate_id(c);
        const uint32_t noExposures = 0;
        xcb_create_gc(c, m_gc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        m_usable = true;
    }
    std::free(geometry);
    std::free(attributes);
    return m_usable;
}

bool WindowPixels::put(QWindow* window, const QImage& picture, QPoint at, bool flush)
{
    if (!window || !window->handle() || picture.isNull() || picture.depth() != 32)
        return false;
    const QImage::Format format = picture.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (picture.bytesPerLine() != qsizetype(picture.width()) * 4 || !prepare(window))
        return false;
    xcb_connection_t* c = xcbConnection();
    // A request holds at most this many bytes (the server's limit, counted in 4-byte units): a
    // large picture goes in bands of rows.
    const quint64 limit = quint64(xcb_get_maximum_request_length(c)) * 4;
    const quint64 header = 24;
    const quint64 row = quint64(picture.width()) * 4;
    if (limit <= header + row)
        return false;
    const int bandRows = int(std::min<quint64>((limit - header) / row, quint64(picture.height())));
    for (int y = 0; y < picture.height(); y += bandRows) {
        const int rows = std::min(bandRows, picture.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_windowID, m_gc, uint16_t(picture.width()), uint16_t(rows),
                      int16_t(at.x()), int16_t(at.y() + y), 0, m_depth, uint32_t(row * quint64(rows)),
                      picture.constScanLine(y));
    }
    if (flush)
        xcb_flush(c);
    return true;
}

void WindowPixels::flush()
{
    if (xcb_connection_t* c = xcbConnection())
        xcb_flush(c);
}

bool WindowPixels::setGround(QWindow* window, const QColor& ground)
{
    if (!window || !window->handle() || (ground.isValid() && ground.alpha() != 255) || !prepare(window))
        return false;
    xcb_connection_t* c = xcbConnection();
    if (ground.isValid()) {
        // The visual holds red, green and blue as QImage does; a 32-bit one holds alpha above them.
        const uint32_t pixel = (ground.rgb() & 0xffffffu) | (m_depth == 32 ? 0xff000000u : 0u);
        xcb_change_window_attributes(c, m_windowID, XCB_CW_BACK_PIXEL, &pixel);
    } else {
        const uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(c, m_windowID, XCB_CW_BACK_PIXMAP, &none);
    }
    xcb_flush(c);
    return true;
}

} // namespace horvex
