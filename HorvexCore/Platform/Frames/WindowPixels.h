#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <memory>
#include <vector>

struct xcb_connection_t;

namespace horvex {

// Memory the X server reads too (MIT-SHM), mapped here: pictures drawn in it go to a window
// without being copied (WindowPixels::putInPlace). The server lets go of it once its last holder
// here has, after whatever it was asked to read from it.
class SharedMemory {
public:
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    uchar* data() const { return m_data; }
    qint64 bytes() const { return m_bytes; }
    // An image of `size` (ARGB32 premultiplied, each row as wide as it) `offset` bytes into
    // `memory`, which it holds; null where it does not fit there.
    static QImage image(const std::shared_ptr<SharedMemory>& memory, qint64 offset, QSize size);
    // How far into this memory `image`'s pixels begin; -1 where they do not lie wholly in it, each
    // row as wide as the image (a copy that Qt moved elsewhere as it was written, say).
    qint64 offsetOf(const QImage& image) const;

private:
    friend class WindowPixels;
    SharedMemory(std::shared_ptr<xcb_connection_t> connection, unsigned segment, uchar* data, qint64 bytes)
        : m_connection(std::move(connection)), m_segment(segment), m_data(data), m_bytes(bytes)
    {
    }

    std::shared_ptr<xcb_connection_t> m_connection; // the one the server was told of it on
    unsigned m_segment;                             // the memory, as the X server names it
    uchar* m_data;
    qint64 m_bytes;
};

// Puts finished pixels straight into the X window a widget is shown in, past Qt's backing store.
//
// Qt's xcb backing store sends what it painted through a shared-memory image, and before it
// paints again where it last sent, it waits on a round trip to the X server, so the server is
// surely done reading that memory. A picture that changes once a second pays that round trip
// (and the wake of the thread that reads the answer) every second. Pixels put here wait for
// nothing and wake nothing:
// - Where the X server offers shared memory (MIT-SHM, with file descriptors), they are copied
//   into memory the server reads, and only a request of 40 bytes each goes over the socket. The
//   requests go over a connection of this object's own, which no thread watches: the server's
//   word that it has read the memory waits there, unread, and is read (without waiting) before
//   the memory is written again. Only if the server has not yet read it, a second later, is it
//   waited for. Since the requests do not go over Qt's connection, one that follows a paint of
//   Qt's in that window first waits for the server to have done Qt's (a round trip, once).
// - A picture drawn straight into shared memory (sharedMemory()) goes without even that copy:
//   putInPlace() asks the server to read it from there, on whichever thread drew it.
// - Elsewhere (a server of another machine, or one without the extension), they go as plain
//   image requests over Qt's connection.
//
// Only on X11, for a window whose visual holds pixels as QImage's 32-bit formats do (8-bit red,
// green, blue, little-endian); anything else is refused, and the caller paints through Qt.
class WindowPixels {
public:
    WindowPixels() = default;
    ~WindowPixels();
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    // What this process has put into windows so far, for a test or a measurement.
    struct Sent {
        quint64 pixels = 0;       // pixels put
        quint64 requestBytes = 0; // bytes of the image requests sent for them (the pixels too where plain)
        quint64 sharedPixels = 0; // those of the pixels put through shared memory
        quint64 requests = 0;     // image requests sent for them
        quint64 attachments = 0;  // shared memories handed to the X server
        quint64 attachedBytes = 0; // their bytes, all told
    };
    static Sent sent();
    // Never puts through shared memory in this process (a test of the plain path).
    static void refuseSharedMemory();

    // Starts a batch of pictures for `window`, of `bytes` of pixels in all. False, with nothing
    // started, where nothing can be put there.
    bool begin(QWindow* window, qint64 bytes);
    // Whether the last batch went through shared memory.
    bool sharesMemory() const { return m_usable && m_own && m_memory; }
    // Starts a batch for the window the last one went to, of `bytes` of pixels to be placed in
    // shared memory (place(), never put()), without asking anything of the window: like
    // putInPlace(), on a thread other than the window's while no other uses this object. False,
    // with nothing started, where it cannot go as the last did: no shared memory that large, or
    // Qt painted in the window since (begin() then waits for what Qt sent first).
    bool beginAgain(qint64 bytes);
    // Puts `picture` (32 bits a pixel, its device pixels taken one for one) with its top left at
    // `at`, in device pixels of the batch's window. False where it cannot be done; what the batch
    // put before still goes.
    bool put(const QImage& picture, QPoint at);
    // Room for a picture of `size` (32 bits a pixel, rows `size.width() * 4` bytes apart) to go
    // with top left at `at` as put() would send it, right in the memory the X server reads:
    // filled by the caller before end(), it goes without a copy. Null where it cannot be made so
    // (no shared memory, or no room left in it): put() then.
    uchar* place(QSize size, QPoint at);
    // Sends the batch: the X server wakes once for it.
    void end();
    // Qt painted into the window: the next batch does not overtake what it sent.
    void qtPainted() { m_qtPainted = true; }

    // Memory of at least `bytes` that the X server reads too, for pictures of `window` drawn in
    // it and put from there (putInPlace). Null where the server offers no shared memory, or the
    // window is refused as above.
    std::shared_ptr<SharedMemory> sharedMemory(QWindow* window, qint64 bytes);
    // A part of a picture that lies in shared memory, and where in the window it goes (device
    // pixels both).
    struct InPlace {
        const QImage* picture;
        QRect source;
        QPoint at;
    };
    // Has the X server read `pieces` (in order) from `memory` into the window sharedMemory() was
    // last given, at once and without a copy; the memory is not to be written again until
    // waitUntilRead() has returned. False, with nothing put, where a piece does not lie in that
    // memory or the connection to the server broke.
    // This and waitUntilRead() may be called on a thread other than the window's (the one that
    // drew the pictures) while no other thread uses this object.
    bool putInPlace(const SharedMemory& memory, const std::vector<InPlace>& pieces);
    // Until it returns, the X server may still be reading what was last put from shared memory:
    // its word that it has is normally there long before, and is taken without waiting.
    void waitUntilRead();
    // Waits until the X server has done everything sent from here: what Qt paints next in the
    // window cannot be overtaken by it. A round trip, where anything was sent since the last.
    void sync();

    // Has the X server fill what `window` gains as it grows (or shows again from under another
    // window) with the opaque `ground` at once, until the program paints there; an invalid colour
    // leaves such pixels as they were again, the server's way for Qt's windows. False where this
    // cannot be done.
    bool setGround(QWindow* window, const QColor& ground);

private:
    struct Queued {
        QRect at;       // where in the window, in device pixels
        quint32 offset; // where its pixels lie in the shared memory
    };

    bool prepare(QWindow* window);
    void release();
    bool ownConnection();
    std::shared_ptr<SharedMemory> attach(qint64 bytes);
    // Memory for a batch of `bytes`; made anew where it is short, at least `reserve` bytes large.
    bool prepareShared(qint64 bytes, qint64 reserve);
    // Requests that read shared memory were queued: they go now, the last asking for the server's word.
    void sentShared(quint64 pixels, size_t requests);
    void putPlain(const QImage& picture, QPoint at);

    QPointer<QWindow> m_window;
    unsigned m_windowID = 0;
    unsigned m_gc = 0;
    unsigned char m_depth = 0;
    bool m_usable = false;
    bool m_inBatch = false;
    bool m_plainInBatch = false; // the batch sent plain requests over Qt's connection
    bool m_qtPainted = true; // nothing known of what Qt sent before the first batch

    // The connection of its own the shared-memory requests go over (null: none yet, or refused);
    // the memory attached on it holds it too.
    std::shared_ptr<xcb_connection_t> m_own;
    bool m_sharedRefused = false;
    unsigned m_ownGC = 0;
    std::shared_ptr<SharedMemory> m_memory; // what batches are copied into
    bool m_awaitingRead = false;   // the X server may still be reading shared memory
    bool m_sentSinceSync = false;  // something went over our connection since the last round trip
    quint32 m_used = 0;            // bytes of the memory the batch filled
    std::vector<Queued> m_queued;  // the batch's requests, sent at its end
};

} // namespace horvex
