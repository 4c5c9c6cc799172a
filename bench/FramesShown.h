#pragma once

// Counts the frames that reach the screen of an X server, as the server reports them: every
// drawing on a window (or in it) is told by the Damage extension, with the server's time in
// milliseconds. Drawings on one window less than 12 ms apart are one frame (a frame may go as
// several pictures; frames at 30 a second are 33 ms apart).

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/uio.h>
#include <vector>

namespace horvex::bench {

class FramesShown {
public:
    FramesShown() = default;
    FramesShown(const FramesShown&) = delete;
    FramesShown& operator=(const FramesShown&) = delete;
    ~FramesShown()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    // Watches each of `windows` on `display` (its screen's root window, which sees every drawing,
    // if none is given), over a connection of its own.
    bool start(const QString& display, const std::vector<uint32_t>& windows = {})
    {
        int screenNumber = 0;
        m_connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return false;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &damage);
        if (!extension || !extension->present)
            return false;
        m_firstEvent = extension->first_event;
        // The version is asked first, as the extension requires; 1.1 is what is used.
        struct {
            uint8_t major = 0, minor = 0;
            uint16_t length = 0;
            uint32_t clientMajor = 1, clientMinor = 1;
        } version;
        const unsigned sequence = send(&version, sizeof version, 0, false);
        std::free(xcb_wait_for_reply(m_connection, sequence, nullptr));
        std::vector<uint32_t> drawables = windows;
        if (drawables.empty()) {
            xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
            for (int i = 0; i < screenNumber && screens.rem; ++i)
                xcb_screen_next(&screens);
            if (!screens.rem)
                return false;
            drawables.push_back(screens.data->root);
        }
        for (const uint32_t drawable : drawables) {
            // Every rectangle drawn, as it is drawn (the raw level).
            struct {
                uint8_t major = 0, minor = 0;
                uint16_t length = 0;
                uint32_t damage = 0, drawable = 0;
                uint8_t level = 0, pad[3] = {};
            } create;
            create.damage = xcb_generate_id(m_connection);
            create.drawable = drawable;
            const unsigned created = send(&create, sizeof create, 1, true);
            xcb_generic_error_t* error = xcb_request_check(m_connection, {created});
            std::free(error);
            if (error)
                return false;
            m_watched.push_back({create.damage});
        }
        return true;
    }
    // Takes what the server has told so far.
    void read()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == m_firstEvent) {
                // DamageNotify: the damage object at byte 8, the server's time at byte 12.
                uint32_t damageID = 0, time = 0;
                std::memcpy(&damageID, reinterpret_cast<const char*>(event) + 8, sizeof damageID);
                std::memcpy(&time, reinterpret_cast<const char*>(event) + 12, sizeof time);
                for (Watched& w : m_watched)
                    if (w.damage == damageID) {
                        if (!w.any || time - w.last >= 12)
                            ++w.frames;
                        w.any = true;
                        w.last = time;
                    }
            }
            std::free(event);
        }
    }
    // Frames shown so far on the `i`th window watched.
    qint64 frames(size_t i = 0) const { return i < m_watched.size() ? m_watched[i].frames : 0; }

private:
    struct Watched {
        uint32_t damage = 0;
        qint64 frames = 0;
        bool any = false;
        uint32_t last = 0;
    };
    unsigned send(void* request, size_t bytes, uint8_t minor, bool isVoid)
    {
        iovec parts[3];
        parts[2] = {request, bytes};
        xcb_protocol_request_t header{1, &damage, minor, uint8_t(isVoid)};
        return xcb_send_request(m_connection, XCB_REQUEST_CHECKED, parts + 2, &header);
    }
    static inline xcb_extension_t damage{"DAMAGE", 0};
    xcb_connection_t* m_connection = nullptr;
    uint8_t m_firstEvent = 0;
    std::vector<Watched> m_watched;
};

} // namespace horvex::bench
