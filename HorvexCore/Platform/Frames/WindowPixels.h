#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWindow>

#include <vector>

struct xcb_connection_t;

namespace horvex {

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
    };
    static Sent sent();
    // Never puts through shared memory in this process (a test of the plain path).
    static void refuseSharedMemory();

    // Starts a batch of pictures for `window`, of `bytes` of pixels in all. False, with nothing
    // started, where nothing can be put there.
    bool begin(QWindow* window, qint64 bytes);
    // Puts `picture` (32 bits a pixel, its device pixels taken one for one) with its top left at
    // `at`, in device pixels of the batch's window. False where it cannot be done; what the batch
    // put before still goes.
    bool put(const QImage& picture, QPoint at);
    // Sends the batch: the X server wakes once for it.
    void end();
    // Qt painted into the window: the next batch does not overtake what it sent.
    void qtPainted() { m_qtPainted = true; }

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
    bool prepareShared(qint64 bytes);
    void releaseShared();
    void waitUntilRead();
    void putPlain(const QImage& picture, QPoint at);

    QPointer<QWindow> m_window;
    unsigned m_windowID = 0;
    unsigned m_gc = 0;
    unsigned char m_depth = 0;
    bool m_usable = false;
    bool m_inBatch = false;
    bool m_qtPainted = true; // nothing known of what Qt sent before the first batch

    // The connection of its own the shared-memory requests go over (null: none yet, or refused).
    xcb_connection_t* m_own = nullptr;
    bool m_sharedRefused = false;
    unsigned m_ownGC = 0;
    unsigned m_segment = 0;        // the shared memory, as the X server names it
    uchar* m_memory = nullptr;     // the shared memory, mapped here
    qint64 m_memoryBytes = 0;
    bool m_awaitingRead = false;   // the X server may still be reading the memory
    quint32 m_used = 0;            // bytes of the memory the batch filled
    std::vector<Queued> m_queued;  // the batch's requests, sent at its end
};

} // namespace horvex
