#include "Platform/Desktop/DisplaySleepMonitor.h"

#include "Platform/Desktop/DesktopBus.h"
#include "Platform/Desktop/X11Display.h"

#include <QElapsedTimer>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <X11/Xlib.h> // last: its macros would clash with Qt's names

namespace horvex {

DisplaySleepMonitor::DisplaySleepMonitor(const QDBusConnection& bus, Dpms dpms, DpmsTiming timing, QObject* parent)
    : QObject(parent), m_dpms(std::move(dpms)), m_timing(std::move(timing))
{
    if (!m_timing.clock) {
        auto steady = std::make_shared<QElapsedTimer>();
        steady->start();
        m_timing.clock = [steady] { return steady->elapsed(); };
    }
    if (bus.isConnected()) {
        QDBusConnection b = bus;
        // KDE, Xfce and others announce on either path; GNOME on its own name.
        for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"})
            b.connect(QStringLiteral("org.freedesktop.ScreenSaver"), QString::fromLatin1(path),
                      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                      SLOT(screenSaverActiveChanged(bool)));
        b.connect(QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"),
                  QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                  SLOT(screenSaverActiveChanged(bool)));
        m_mutter = new DesktopPropertyWatch(
            bus, QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
            QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("PowerSaveMode"),
            [this](const std::optional<QVariant>& value) {
                // 0 is on; 1 to 3 standby, suspend and off; -1 unknown.
                bool ok = false;
                const int mode = value ? value->toInt(&ok) : 0;
                m_mutterPowerSave = ok && mode > 0;
                m_mutterPresent = ok && mode >= 0;
                if (m_mutterPresent)
                    m_dpmsOff = false; // Mutter's word stands for the power state from now on
                update();
                followWaking();
            },
            this);
    }
    m_asleepPoll.setInterval(m_timing.asleepPollMs);
    connect(&m_asleepPoll, &QTimer::timeout, this, [this] { readDpms(); });
    // Asked once at the start: screens already off show nothing from the first frame.
    if (m_dpms) {
        const std::optional<bool> off = m_dpms.read();
        ++m_dpmsReads;
        m_lastRead = m_timing.clock();
        m_dpmsAvailable = off.has_value();
        m_dpmsOff = off.value_or(false);
        update();
    }
}

DisplaySleepMonitor::~DisplaySleepMonitor() = default;

DisplaySleepMonitor& DisplaySleepMonitor::shared()
{
    // Made on first use, on the GUI thread, and kept for the life of the process.
    static DisplaySleepMonitor* monitor =
        new DisplaySleepMonitor(QDBusConnection::sessionBus(), DisplaySleepMonitor::x11Dpms());
    return *monitor;
}

bool DisplaySleepMonitor::asksDpms() const { return m_dpms && m_dpmsAvailable && !m_mutterPresent; }

void DisplaySleepMonitor::refresh()
{
    if (!asksDpms())
        return;
    if (!m_dpms.send) {
        refreshNow();
        return;
    }
    if (m_awaitingAnswer) {
        // One question at a time: its answer is taken once it has come, and a new one is asked
        // only a fresh answer's life after it.
        if (const std::optional<bool> off = m_dpms.received()) {
            m_awaitingAnswer = false;
            takeDpms(*off);
        }
        return;
    }
    if (m_lastRead && m_timing.clock() - *m_lastRead < m_timing.freshMs)
        return;
    ++m_dpmsReads;
    m_lastRead = m_timing.clock();
    m_dpms.send();
    m_awaitingAnswer = true;
}

void DisplaySleepMonitor::refreshNow()
{
    if (!asksDpms())
        return;
    if (m_lastRead && m_timing.clock() - *m_lastRead < m_timing.freshMs && !m_awaitingAnswer)
        return;
    readDpms();
}

void DisplaySleepMonitor::setNeeded(const void* who, bool needed)
{
    const bool before = !m_needed.isEmpty();
    if (needed)
        m_needed.insert(who);
    else
        m_needed.remove(who);
    if (before == !m_needed.isEmpty())
        return;
    // The screens may have slept or woken while nobody asked; a listener that takes "asleep"
    // for the truth would otherwise wait for the next poll to learn that they woke.
    if (!m_needed.isEmpty())
        refreshNow();
    followWaking();
}

void DisplaySleepMonitor::followWaking()
{
    const bool poll = asksDpms() && m_dpmsOff && !m_needed.isEmpty() && m_timing.asleepPollMs > 0;
    if (poll == m_asleepPoll.isActive())
        return;
    if (poll)
        m_asleepPoll.start();
    else
        m_asleepPoll.stop();
}

void DisplaySleepMonitor::readDpms()
{
    ++m_dpmsReads;
    m_lastRead = m_timing.clock();
    m_awaitingAnswer = false; // this answer is the newer
    takeDpms(m_dpms.read().value_or(false));
}

void DisplaySleepMonitor::takeDpms(bool off)
{
    m_dpmsOff = off;
    // Before the news goes out: a listener may ask again, or stop needing it.
    followWaking();
    update();
}

void DisplaySleepMonitor::screenSaverActiveChanged(bool active)
{
    m_screenSaverActive = active;
    update();
}

void DisplaySleepMonitor::update()
{
    const bool asleep = m_screenSaverActive || m_mutterPowerSave || m_dpmsOff;
    if (asleep == m_asleep)
        return;
    m_asleep = asleep;
    emit asleepChanged(asleep);
}

namespace {

// The X server's display power state over a connection of this process's own, which no thread
// reads: an answer that comes while nobody waits for it lies there until it is taken, and wakes
// nobody. The DPMS requests are written out here (a request of four bytes each); the server
// answers them as it answers its own library's.
class X11Dpms {
public:
    static X11Dpms& instance()
    {
        static X11Dpms dpms;
        return dpms;
    }

    std::optional<bool> read()
    {
        if (!usable())
            return std::nullopt;
        discardSent();
        auto* reply = static_cast<quint8*>(xcb_wait_for_reply(m_connection, ask(infoRequest), nullptr));
        const std::optional<bool> off = reply ? std::optional<bool>(displaysOff(reply)) : std::nullopt;
        std::free(reply);
        return off;
    }

    void send()
    {
        if (!usable())
            return;
        discardSent();
        m_sent = ask(infoRequest);
        xcb_flush(m_connection);
    }

    std::optional<bool> received()
    {
        if (!m_sent)
            return false;
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!xcb_poll_for_reply(m_connection, *m_sent, &reply, &error) && !xcb_connection_has_error(m_connection))
            return std::nullopt;
        m_sent.reset();
        const bool off = reply && displaysOff(static_cast<quint8*>(reply));
        std::free(reply);
        std::free(error);
        return off;
    }

private:
    // The extension's requests this asks, by their minor opcode.
    static constexpr quint8 capableRequest = 1;
    static constexpr quint8 infoRequest = 7;

    X11Dpms() = default;
    ~X11Dpms()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // The extension's name is all xcb needs to find its opcode (asked of the server once).
    static xcb_extension_t* extension()
    {
        static xcb_extension_t dpms{"DPMS", 0};
        return &dpms;
    }

    unsigned ask(quint8 minor)
    {
        // xcb fills in the major opcode and the length.
        quint8 request[4] = {0, minor, 0, 0};
        iovec parts[3] = {{}, {}, {request, sizeof request}};
        xcb_protocol_request_t protocol{1, extension(), minor, 0};
        return xcb_send_request(m_connection, XCB_REQUEST_CHECKED, parts + 2, &protocol);
    }

    // DPMS enabled (byte 10 of the answer) and the power level (bytes 8 and 9) other than on (0).
    static bool displaysOff(const quint8* info)
    {
        quint16 level = 0;
        std::memcpy(&level, info + 8, sizeof level);
        return info[10] != 0 && level != 0;
    }

    void discardSent()
    {
        if (m_sent)
            xcb_discard_reply(m_connection, *m_sent);
        m_sent.reset();
    }

    // Whether the server can tell does not change while connected to it: asked once.
    bool usable()
    {
        Display* display = x11Display();
        if (!display)
            return false;
        if (!m_asked) {
            m_asked = true;
            m_connection = xcb_connect(XDisplayString(display), nullptr);
            const xcb_query_extension_reply_t* present =
                xcb_connection_has_error(m_connection) ? nullptr : xcb_get_extension_data(m_connection, extension());
            if (present && present->present) {
                auto* reply = static_cast<quint8*>(xcb_wait_for_reply(m_connection, ask(capableRequest), nullptr));
                m_capable = reply && reply[8] != 0;
                std::free(reply);
            }
        }
        return m_capable && !xcb_connection_has_error(m_connection);
    }

    xcb_connection_t* m_connection = nullptr;
    bool m_asked = false;
    bool m_capable = false;
    std::optional<unsigned> m_sent; // the sequence number of the question sent, not yet answered
};

} // namespace

DisplaySleepMonitor::Dpms DisplaySleepMonitor::x11Dpms()
{
    Dpms dpms;
    dpms.read = [] { return X11Dpms::instance().read(); };
    dpms.send = [] { X11Dpms::instance().send(); };
    dpms.received = [] { return X11Dpms::instance().received(); };
    return dpms;
}

} // namespace horvex
