#include "Platform/Frames/WindowPixels.h"

#include <QGuiApplication>
#include <QtEndian>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

#include <X11/Xlib.h> // last: its macros would clash with Qt's names

namespace horvex {

namespace {

std::atomic<quint64> sentPixels{0};
std::atomic<quint64> sentRequestBytes{0};
std::atomic<quint64> sentSharedPixels{0};
std::atomic<bool> sharedMemoryRefused{false};

// Shared memory is mapped and handed over in steps of this many bytes.
constexpr qint64 memoryStep = 64 * 1024;

xcb_connection_t* xcbConnection()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The name of the display Qt's connection goes to (Qt may have been told another than $DISPLAY).
QByteArray displayName()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display())
        return QByteArray(XDisplayString(x11->display()));
    return qgetenv("DISPLAY");
}

// Asks the X server something and waits for the answer: everything sent before on `c` is done.
void roundTrip(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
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
    releaseShared();
    if (m_own)
        xcb_disconnect(m_own);
}

WindowPixels::Sent WindowPixels::sent()
{
    return {sentPixels.load(), sentRequestBytes.load(), sentSharedPixels.load()};
}

void WindowPixels::refuseSharedMemory()
{
    sharedMemoryRefused = true;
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
    m_qtPainted = true;
    if (m_own && m_ownGC) {
        xcb_free_gc(m_own, m_ownGC);
        xcb_flush(m_own);
    }
    m_ownGC = 0;
}

void WindowPixels::releaseShared()
{
    if (m_own && m_segment) {
        // Detached after every request that reads it: the server finishes those first.
        xcb_shm_detach(m_own, m_segment);
        xcb_flush(m_own);
    }
    if (m_memory)
        ::munmap(m_memory, size_t(m_memoryBytes));
    m_memory = nullptr;
    m_memoryBytes = 0;
    m_segment = 0;
    m_awaitingRead = false;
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

bool WindowPixels::begin(QWindow* window, qint64 bytes)
{
    if (!window || !window->handle() || bytes < 0 || bytes > std::numeric_limits<quint32>::max() || !prepare(window))
        return false;
    m_inBatch = true;
    m_used = 0;
    m_queued.clear();
    if (!prepareShared(bytes))
        return true; // plain image requests over Qt's connection
    // The memory is written again only once the server has read what it held.
    waitUntilRead();
    if (m_qtPainted) {
        // What Qt sent over its own connection is done before this batch, sent over ours, can be:
        // otherwise the server might take a paint of Qt's from before this turn after it.
        roundTrip(xcbConnection());
        m_qtPainted = false;
    }
    return true;
}

bool WindowPixels::put(const QImage& picture, QPoint at)
{
    if (!m_inBatch || picture.isNull() || picture.depth() != 32)
        return false;
    const QImage::Format format = picture.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    const qint64 bytes = qint64(picture.width()) * picture.height() * 4;
    if (!m_memory || m_used + bytes > m_memoryBytes) {
        putPlain(picture, at);
        return true;
    }
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(m_memory + m_used + qsizetype(y) * picture.width() * 4, picture.constScanLine(y),
                    size_t(picture.width()) * 4);
    m_queued.push_back({QRect(at, picture.size()), m_used});
    m_used += quint32(bytes);
    return true;
}

void WindowPixels::end()
{
    if (!m_inBatch)
        return;
    m_inBatch = false;
    if (!m_queued.empty()) {
        quint64 pixels = 0;
        for (size_t i = 0; i < m_queued.size(); ++i) {
            const Queued& q = m_queued[i];
            // Only the last asks the server to say it has read the memory: it reads in order.
            const bool last = i + 1 == m_queued.size();
            xcb_shm_put_image(m_own, m_windowID, m_ownGC, uint16_t(q.at.width()), uint16_t(q.at.height()), 0, 0,
                              uint16_t(q.at.width()), uint16_t(q.at.height()), int16_t(q.at.x()), int16_t(q.at.y()),
                              m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0, m_segment, q.offset);
            pixels += quint64(q.at.width()) * quint64(q.at.height());
        }
        xcb_flush(m_own);
        m_awaitingRead = true;
        sentPixels += pixels;
        sentSharedPixels += pixels;
        sentRequestBytes += quint64(m_queued.size()) * sizeof(xcb_shm_put_image_request_t);
        m_queued.clear();
    }
    if (xcb_connection_t* c = xcbConnection())
        xcb_flush(c); // the plain requests, all at once
}

void WindowPixels::putPlain(const QImage& picture, QPoint at)
{
    xcb_connection_t* c = xcbConnection();
    // A request holds at most this many bytes (the server's limit, counted in 4-byte units): a
    // large picture goes in bands of rows.
    const quint64 limit = quint64(xcb_get_maximum_request_length(c)) * 4;
    const quint64 header = sizeof(xcb_put_image_request_t);
    const quint64 row = quint64(picture.width()) * 4;
    if (limit <= header + row)
        return;
    const int bandRows = int(std::min<quint64>((limit - header) / row, quint64(picture.height())));
    for (int y = 0; y < picture.height(); y += bandRows) {
        const int rows = std::min(bandRows, picture.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_windowID, m_gc, uint16_t(picture.width()), uint16_t(rows),
                      int16_t(at.x()), int16_t(at.y() + y), 0, m_depth, uint32_t(row * quint64(rows)),
                      picture.constScanLine(y));
        sentRequestBytes += header + row * quint64(rows);
    }
    sentPixels += quint64(picture.width()) * quint64(picture.height());
}

bool WindowPixels::prepareShared(qint64 bytes)
{
    if (m_sharedRefused || sharedMemoryRefused || bytes == 0)
        return m_memory != nullptr && bytes <= m_memoryBytes;
    if (!m_own) {
        // A connection no thread reads: what the server says on it waits until asked for.
        m_own = xcb_connect(displayName().constData(), nullptr);
        const xcb_query_extension_reply_t* shm =
            xcb_connection_has_error(m_own) ? nullptr : xcb_get_extension_data(m_own, &xcb_shm_id);
        xcb_shm_query_version_reply_t* version =
            shm && shm->present ? xcb_shm_query_version_reply(m_own, xcb_shm_query_version(m_own), nullptr) : nullptr;
        // Memory handed over as a file descriptor came with version 1.2.
        const bool usable = version && (version->major_version > 1 || version->minor_version >= 2);
        std::free(version);
        if (!usable) {
            m_sharedRefused = true;
            return false;
        }
    }
    if (!m_ownGC) {
        m_ownGC = xcb_generate_id(m_own);
        const uint32_t noExposures = 0;
        xcb_create_gc(m_own, m_ownGC, m_windowID, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    if (bytes <= m_memoryBytes)
        return true;
    // Larger memory: the old goes once the server has read it (the detach follows its reads).
    releaseShared();
    const qint64 size = (bytes + memoryStep - 1) / memoryStep * memoryStep;
    const int fd = ::memfd_create("window-pixels", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, size) != 0) {
        if (fd >= 0)
            ::close(fd);
        m_sharedRefused = true;
        return false;
    }
    void* memory = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        m_sharedRefused = true;
        return false;
    }
    m_segment = xcb_generate_id(m_own);
    // The server takes the descriptor (xcb closes ours once sent); asked once a size, not a batch.
    xcb_generic_error_t* error = xcb_request_check(m_own, xcb_shm_attach_fd_checked(m_own, m_segment, fd, 1));
    if (error) {
        std::free(error);
        ::munmap(memory, size_t(size));
        m_segment = 0;
        m_sharedRefused = true;
        return false;
    }
    m_memory = static_cast<uchar*>(memory);
    m_memoryBytes = size;
    return true;
}

void WindowPixels::waitUntilRead()
{
    if (!m_awaitingRead)
        return;
    // Read without waiting: the server's word has normally been there since just after the last
    // batch. Errors (a window gone meanwhile) come the same way and mean the same.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_own)) {
        std::free(event);
        m_awaitingRead = false;
    }
    if (xcb_connection_has_error(m_own)) {
        // The connection broke: nothing more goes over it, and its memory is let go.
        m_awaitingRead = false;
        m_sharedRefused = true;
        ::munmap(m_memory, size_t(m_memoryBytes));
        m_memory = nullptr;
        m_memoryBytes = 0;
        m_segment = 0;
        return;
    }
    if (m_awaitingRead) {
        // Not read yet, a turn later: the server is busy; this waits for it rather than change
        // pixels it has still to read.
        roundTrip(m_own);
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_own))
            std::free(event);
        m_awaitingRead = false;
    }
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
