#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <optional>

namespace horvex {

class DesktopPropertyWatch;

// Whether this desktop's screens are asleep (blanked, powered down or behind the screen
// saver), from three sources, any one of which is enough:
// - the X server's display power state (DPMS: standby, suspend or off), asked every few
//   seconds, since X announces no change of it;
// - the desktop screen saver's ActiveChanged signal (org.freedesktop.ScreenSaver, and
//   org.gnome.ScreenSaver on GNOME) on the session bus;
// - Mutter's PowerSaveMode (org.gnome.Mutter.DisplayConfig) on the session bus, which also
//   covers GNOME on Wayland, where DPMS cannot be asked.
// Without any of them the screens are always awake.
class DisplaySleepMonitor : public QObject {
    Q_OBJECT
public:
    // The desktop's own services on `bus`; the X server every `dpmsPollMs` (0: never).
    DisplaySleepMonitor(const QDBusConnection& bus, int dpmsPollMs, QObject* parent = nullptr);
    ~DisplaySleepMonitor() override;

    // The one monitor of the process, on the session bus and this application's X server.
    static DisplaySleepMonitor& shared();

    bool asleep() const { return m_asleep; }

    // What the X server says: true while DPMS is on and the monitors are not; nothing without
    // X11 or its DPMS extension.
    static std::optional<bool> x11DisplaysOff();

    static constexpr int defaultDpmsPollMs = 3000;

signals:
    // Announced on every change, after `asleep()` has taken the new value.
    void asleepChanged(bool asleep);

private slots:
    void screenSaverActiveChanged(bool active);

private:
    void update();

    bool m_asleep = false;
    bool m_screenSaverActive = false;
    bool m_mutterPowerSave = false;
    bool m_dpmsOff = false;
    QTimer m_dpmsTimer;
    DesktopPropertyWatch* m_mutter = nullptr;
};

} // namespace horvex
