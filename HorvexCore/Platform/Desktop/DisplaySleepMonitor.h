#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <optional>

namespace horvex {

class DesktopPropertyWatch;

// Whether this desktop's screens are asleep (blanked, powered down or behind the screen
// saver), from three sources, any one of which is enough:
// - the desktop screen saver's ActiveChanged signal (org.freedesktop.ScreenSaver, and
//   org.gnome.ScreenSaver on GNOME) on the session bus;
// - Mutter's PowerSaveMode (org.gnome.Mutter.DisplayConfig) on the session bus, which also
//   covers GNOME on Wayland, where DPMS cannot be asked;
// - the X server's display power state (DPMS: standby, suspend or off). X announces no change
//   of it, so it is asked every few seconds, and only while something needs the answer (a view
//   that draws, Quellor Mode running or waiting to start by itself) and Mutter does not tell
//   the same thing by itself. A screen saver's word does not stand in for it: a desktop may
//   power its screens down without starting its screen saver.
// Without any of them the screens are always awake.
class DisplaySleepMonitor : public QObject {
    Q_OBJECT
public:
    // What the X server says: true while DPMS is on and the monitors are not; nothing without
    // X11 or its DPMS extension.
    using DpmsReader = std::function<std::optional<bool>()>;

    // The desktop's own services on `bus`; the display power state from `dpms` every
    // `dpmsPollMs` (0: never) while it is needed.
    DisplaySleepMonitor(const QDBusConnection& bus, int dpmsPollMs, QObject* parent = nullptr,
                        DpmsReader dpms = &DisplaySleepMonitor::x11DisplaysOff);
    ~DisplaySleepMonitor() override;

    // The one monitor of the process, on the session bus and this application's X server.
    static DisplaySleepMonitor& shared();

    bool asleep() const { return m_asleep; }

    // `who` (any address that names it) needs to hear when the screens sleep and wake, or no
    // longer does. The display power state is asked only while someone does.
    void setNeeded(const void* who, bool needed);
    // Whether the display power state is being asked now and then.
    bool polling() const { return m_dpmsTimer.isActive(); }
    // How many times it was asked (for measurements).
    quint64 dpmsReads() const { return m_dpmsReads; }

    static std::optional<bool> x11DisplaysOff();

    static constexpr int defaultDpmsPollMs = 3000;

signals:
    // Announced on every change, after `asleep()` has taken the new value.
    void asleepChanged(bool asleep);

private slots:
    void screenSaverActiveChanged(bool active);

private:
    void update();
    void readDpms();
    void followDpms();

    DpmsReader m_dpms;
    bool m_dpmsAvailable = false;
    bool m_asleep = false;
    bool m_screenSaverActive = false;
    bool m_mutterPowerSave = false;
    bool m_mutterPresent = false; // Mutter tells the display power state itself
    bool m_dpmsOff = false;
    quint64 m_dpmsReads = 0;
    QSet<const void*> m_needed;
    QTimer m_dpmsTimer;
    DesktopPropertyWatch* m_mutter = nullptr;
};

} // namespace horvex
