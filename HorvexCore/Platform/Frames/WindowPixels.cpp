#include "Platform/Frames/WindowPixels.h"

#include <QGuiApplication>
#include <QtEndian>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <sys/mman.h>
#include <unistd.h>

#include <X11/Xlib.h> // last: its macros would clash with Qt's names

namespace horvex {

namespace {

std::atomic<quint64> sentPixels{0};
std::atomic<quint64> sentRequestBytes{0};
std::atomic<quint64> sentSharedPixels{0};
std::atomic<quint64> sentRequests{0};
std::atomic<quint64> attachments{0};
std::atomic<quint64> attachedBytes{0};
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

SharedMemory::~SharedMemory()
{
    // Detached after every request that reads it: the server finishes those first.
    xcb_shm_detach(m_connection.get(), m_segment);
    xcb_flush(m_connection.get());
    ::munmap(m_data, size_t(m_bytes));
}

QImage SharedMemory::image(const std::shared_ptr<SharedMemory>& memory, qint64 offset, QSize size)
{
    if (!memory || offset < 0 || size.isEmpty() || offset + qint64(size.width()) * size.height() * 4 > memory->m_bytes)
        return {};
    // The image holds the memory: a holder of its own, let go with the image's last copy.
    auto* holder = new std::shared_ptr<SharedMemory>(memory);
    return QImage(
        memory->m_data + offset, size.width(), size.height(), qsizetype(size.width()) * 4,
        QImage::Format_ARGB32_Premultiplied, [](void* held) { delete static_cast<std::shared_ptr<SharedMemory>*>(held); },
        holder);
}

qint64 SharedMemory::offsetOf(const QImage& image) const
{
    if (image.isNull() || image.depth() != 32 || image.bytesPerLine() != qsizetype(image.width()) * 4)
        return -1;
    const uchar* bits = image.constBits();
    if (bits < m_data || bits >= m_data + m_bytes)
        return -1;
    const qint64 offset = bits - m_data;
    return offset + qint64(image.bytesPerLine()) * image.height() <= m_bytes ? offset : -1;
}

WindowPixels::~WindowPixels()
{
    release();
}

WindowPixels::Sent WindowPixels::sent()
{
    return {sentPixels.load(), sentRequestBytes.load(), sentSharedPixels.load(), sentRequests.load(),
            attachments.load(), attachedBytes.load()};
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
        xcb_free_gc(m_own.get(), m_ownGC);
        xcb_flush(m_own.get());
    }
    m_ownGC = 0;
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
    // Memory for the whole window, made once: a batch larger than any before (a minute's turn, an
    // hour's) would otherwise wait on the X server for new memory, a wake-up of its own. Its pages
    // cost nothing until a batch writes them.
    const QSize windowPixels = window->size() * window->devicePixelRatio();
    const qint64 whole = std::min<qint64>(qint64(windowPixels.width()) * windowPixels.height() * 4,
                                          std::numeric_limits<quint32>::max());
    if (!prepareShared(bytes, whole))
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

bool WindowPixels::beginAgain(qint64 bytes)
{
    if (!m_usable || m_qtPainted || !m_own || !m_memory || bytes <= 0 || bytes > m_memory->bytes())
        return false;
    waitUntilRead();
    if (!m_memory)
        return false; // the connection broke
    m_inBatch = true;
    m_used = 0;
    m_queued.clear();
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
    if (!m_memory || m_used + bytes > m_memory->bytes()) {
        putPlain(picture, at);
        return true;
    }
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(m_memory->data() + m_used + qsizetype(y) * picture.width() * 4, picture.constScanLine(y),
                    size_t(picture.width()) * 4);
    m_queued.push_back({QRect(at, picture.size()), m_used});
    m_used += quint32(bytes);
    return true;
}

uchar* WindowPixels::place(QSize size, QPoint at)
{
    if (!m_inBatch || size.isEmpty() || !m_memory)
        return nullptr;
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (m_used + bytes > m_memory->bytes())
        return nullptr;
    uchar* room = m_memory->data() + m_used;
    m_queued.push_back({QRect(at, size), m_used});
    m_used += quint32(bytes);
    return room;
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
            xcb_shm_put_image(m_own.get(), m_windowID, m_ownGC, uint16_t(q.at.width()), uint16_t(q.at.height()), 0, 0,
                              uint16_t(q.at.width()), uint16_t(q.at.height()), int16_t(q.at.x()), int16_t(q.at.y()),
                              m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0, m_memory->m_segment, q.offset);
            pixels += quint64(q.at.width()) * quint64(q.at.height());
        }
        sentShared(pixels, m_queued.size());
        m_queued.clear();
    }
    if (std::exchange(m_plainInBatch, false))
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
        ++sentRequests;
    }
    sentPixels += quint64(picture.width()) * quint64(picture.height());
    m_plainInBatch = true;
}

bool WindowPixels::ownConnection()
{
    if (m_sharedRefused || sharedMemoryRefused || (m_own && xcb_connection_has_error(m_own.get())))
        return false;
    if (!m_own) {
        // A connection no thread reads: what the server says on it waits until asked for.
        m_own = std::shared_ptr<xcb_connection_t>(xcb_connect(displayName().constData(), nullptr), xcb_disconnect);
        xcb_connection_t* c = m_own.get();
        const xcb_query_extension_reply_t* shm =
            xcb_connection_has_error(c) ? nullptr : xcb_get_extension_data(c, &xcb_shm_id);
        xcb_shm_query_version_reply_t* version =
            shm && shm->present ? xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr) : nullptr;
        // Memory handed over as a file descriptor came with version 1.2.
        const bool usable = version && (version->major_version > 1 || version->minor_version >= 2);
        std::free(version);
        if (!usable) {
            m_sharedRefused = true;
            m_own.reset();
            return false;
        }
    }
    if (!m_ownGC) {
        m_ownGC = xcb_generate_id(m_own.get());
        const uint32_t noExposures = 0;
        xcb_create_gc(m_own.get(), m_ownGC, m_windowID, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    return true;
}

std::shared_ptr<SharedMemory> WindowPixels::attach(qint64 bytes)
{
    const qint64 size = (bytes + memoryStep - 1) / memoryStep * memoryStep;
    const int fd = ::memfd_create("window-pixels", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, size) != 0) {
        if (fd >= 0)
            ::close(fd);
        m_sharedRefused = true;
        return nullptr;
    }
    void* memory = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        m_sharedRefused = true;
        return nullptr;
    }
    xcb_connection_t* c = m_own.get();
    const uint32_t segment = xcb_generate_id(c);
    // The server takes the descriptor (xcb closes ours once sent); asked once a memory, not a batch.
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_fd_checked(c, segment, fd, 1));
    if (error) {
        std::free(error);
        ::munmap(memory, size_t(size));
        m_sharedRefused = true;
        return nullptr;
    }
    ++attachments;
    attachedBytes += quint64(size);
    return std::shared_ptr<SharedMemory>(new SharedMemory(m_own, segment, static_cast<uchar*>(memory), size));
}

bool WindowPixels::prepareShared(qint64 bytes, qint64 reserve)
{
    if (bytes == 0 || !ownConnection())
        return m_memory != nullptr && bytes <= m_memory->bytes();
    if (m_memory && bytes <= m_memory->bytes())
        return true;
    // Larger memory: the old goes once the server has read it (the detach follows its reads).
    m_memory.reset();
    m_memory = attach(std::max(bytes, reserve));
    return m_memory != nullptr;
}

std::shared_ptr<SharedMemory> WindowPixels::sharedMemory(QWindow* window, qint64 bytes)
{
    if (!window || !window->handle() || bytes <= 0 || !prepare(window) || !ownConnection())
        return nullptr;
    return attach(bytes);
}

bool WindowPixels::putInPlace(const SharedMemory& memory, const std::vector<InPlace>& pieces)
{
    if (!m_usable || !m_own || !m_ownGC || memory.m_connection != m_own || xcb_connection_has_error(m_own.get()))
        return false;
    std::vector<qint64> offsets;
    offsets.reserve(pieces.size());
    for (const InPlace& piece : pieces) {
        const qint64 offset = memory.offsetOf(*piece.picture);
        const QImage::Format format = piece.picture->format();
        if (offset < 0 || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
            || !piece.picture->rect().contains(piece.source) || offset > std::numeric_limits<quint32>::max())
            return false;
        offsets.push_back(offset);
    }
    quint64 pixels = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const InPlace& piece = pieces[i];
        const QRect& from = piece.source;
        // Only the last asks the server to say it has read the memory: it reads in order.
        const bool last = i + 1 == pieces.size();
        xcb_shm_put_image(m_own.get(), m_windowID, m_ownGC, uint16_t(piece.picture->width()),
                          uint16_t(piece.picture->height()), uint16_t(from.x()), uint16_t(from.y()),
                          uint16_t(from.width()), uint16_t(from.height()), int16_t(piece.at.x()), int16_t(piece.at.y()),
                          m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0, memory.m_segment, uint32_t(offsets[i]));
        pixels += quint64(from.width()) * quint64(from.height());
    }
    if (!pieces.empty())
        sentShared(pixels, pieces.size());
    return true;
}

void WindowPixels::sentShared(quint64 pixels, size_t requests)
{
    xcb_flush(m_own.get());
    m_awaitingRead = true;
    m_sentSinceSync = true;
    sentPixels += pixels;
    sentSharedPixels += pixels;
    sentRequestBytes += quint64(requests) * sizeof(xcb_shm_put_image_request_t);
    sentRequests += requests;
}

void WindowPixels::waitUntilRead()
{
    if (!m_awaitingRead || !m_own)
        return;
    xcb_connection_t* c = m_own.get();
    // Read without waiting: the server's word has normally been there since just after the last
    // batch. Errors (a window gone meanwhile) come the same way and mean the same.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        std::free(event);
        m_awaitingRead = false;
    }
    if (xcb_connection_has_error(c)) {
        // The connection broke: nothing more goes over it, and its memory is let go.
        m_awaitingRead = false;
        m_sharedRefused = true;
        m_memory.reset();
        return;
    }
    if (m_awaitingRead) {
        // Not read yet, a turn later: the server is busy; this waits for it rather than change
        // pixels it has still to read.
        roundTrip(c);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            std::free(event);
        m_awaitingRead = false;
        m_sentSinceSync = false;
    }
}

void WindowPixels::sync()
{
    if (!m_own || !std::exchange(m_sentSinceSync, false) || xcb_connection_has_error(m_own.get()))
        return;
    roundTrip(m_own.get());
    // The server's word that it read the memory came before the answer: taken too.
    waitUntilRead();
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
