#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <optional>

namespace horvex {

class DesktopPropertyWatch;

// How often DisplaySleepMonitor asks the X server for the display power state.
struct DpmsTiming {
    // An answer younger than this serves every view about to draw: screens that went to sleep
    // meanwhile are drawn on for at most this long.
    int freshMs = 5000;
    // While the answer is "asleep" and someone waits for the screens to wake, they are asked
    // this often (0: never).
    int asleepPollMs = 2000;
    // Milliseconds on a steady clock; the process's own unless a test gives another.
    std::function<qint64()> clock;
};

// Whether this desktop's screens are asleep (blanked, powered down or behind the screen
// saver), from three sources, any one of which is enough:
// - the desktop screen saver's ActiveChanged signal (org.freedesktop.ScreenSaver, and
//   org.gnome.ScreenSaver on GNOME) on the session bus;
// - Mutter's PowerSaveMode (org.gnome.Mutter.DisplayConfig) on the session bus, which also
//   covers GNOME on Wayland, where DPMS cannot be asked;
// - the X server's display power state (DPMS: standby, suspend or off), unless Mutter tells the
//   same thing by itself. X announces no change of it, so it is asked only when an answer is about
//   to matter: as a view is about to draw (refresh(), at most once in a few seconds, however often
//   views draw) and before Quellor Mode starts by itself (refreshNow()). A view about to draw does
//   not wait for the answer: the question goes out and its answer is taken as a later frame comes
//   due, so asking wakes no thread of its own. While the answer is "asleep" and someone waits to
//   hear the screens wake (setNeeded), it is asked again every few seconds: nothing draws then,
//   so no drawing asks.
//   A screen saver's word does not stand in for it: a desktop may power its screens down
//   without starting its screen saver.
// Without any of them the screens are always awake.
class DisplaySleepMonitor : public QObject {
    Q_OBJECT
public:
    // What the X server says: true while DPMS is on and the monitors are not; nothing without
    // X11 or its DPMS extension.
    using DpmsReader = std::function<std::optional<bool>()>;
    // The display power state, asked of the X server in two ways.
    struct Dpms {
        Dpms() = default;
        Dpms(DpmsReader read) : read(std::move(read)) {} // only ever waits for its answers
        explicit operator bool() const { return bool(read); }
        // Asks and waits for the answer.
        DpmsReader read;
        // Asks and returns at once (empty: `read` is used every time).
        std::function<void()> send;
        // The answer to the question sent last, if it has come, without waiting: true while the
        // monitors are off; nothing while it has not come. A question gone wrong answers "on".
        std::function<std::optional<bool>()> received;
    };

    // The desktop's own services on `bus`; the display power state from `dpms` (none: never
    // asked), asked as `timing` says.
    explicit DisplaySleepMonitor(const QDBusConnection& bus, Dpms dpms = {}, DpmsTiming timing = {},
                                 QObject* parent = nullptr);
    ~DisplaySleepMonitor() override;

    // The one monitor of the process, on the session bus and this application's X server.
    static DisplaySleepMonitor& shared();

    bool asleep() const { return m_asleep; }

    // Something is about to be drawn on the screens: unless another source tells it, or its last
    // answer is still fresh, the display power state is asked, without waiting; an answer that
    // has come since the last question is taken, and a change announced (asleepChanged) before
    // this returns.
    void refresh();
    // Something is about to start on the screens: the display power state is asked now, and
    // the answer waited for, unless its last answer is still fresh or another source tells it.
    void refreshNow();

    // `who` (any address that names it) needs to hear when the screens sleep and wake, or no
    // longer does. Only while someone does, and the display power state says asleep, is it
    // asked again now and then, to learn when they wake.
    void setNeeded(const void* who, bool needed);
    // Whether the display power state is being asked now and then (only while it says asleep).
    bool polling() const { return m_asleepPoll.isActive(); }
    // How many times it was asked, waiting for the answer or not (for measurements).
    quint64 dpmsReads() const { return m_dpmsReads; }

    // This application's X server's, asked over a connection of its own that no thread reads.
    static Dpms x11Dpms();

signals:
    // Announced on every change, after `asleep()` has taken the new value.
    void asleepChanged(bool asleep);

private slots:
    void screenSaverActiveChanged(bool active);

private:
    void update();
    void readDpms();
    void takeDpms(bool off);
    bool asksDpms() const;
    void followWaking();

    Dpms m_dpms;
    DpmsTiming m_timing;
    bool m_dpmsAvailable = false;
    bool m_asleep = false;
    bool m_screenSaverActive = false;
    bool m_mutterPowerSave = false;
    bool m_mutterPresent = false; // Mutter tells the display power state itself
    bool m_dpmsOff = false;
    std::optional<qint64> m_lastRead; // on m_timing.clock, when last asked
    bool m_awaitingAnswer = false;    // a question sent, its answer not yet taken
    quint64 m_dpmsReads = 0;
    QSet<const void*> m_needed;
    QTimer m_asleepPoll;
    DesktopPropertyWatch* m_mutter = nullptr;
};

} // namespace horvex
