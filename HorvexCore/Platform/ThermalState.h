#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>

namespace horvex {

class DesktopPropertyWatch;

// How hard the machine is pressed, in four levels, from what Linux tells:
// - the kernel's thermal zones (<root>/thermal_zone*/temp) against their trip points: at or
//   above an "active" trip (fans at work) is fair, a "passive" trip (the kernel throttles)
//   serious, a "hot" or "critical" trip critical; the highest zone counts. The zones are read
//   every few seconds, since the kernel announces nothing;
// - the power profile (net.hadess.PowerProfiles ActiveProfile "power-saver") and a low
//   battery (org.freedesktop.UPower's display device at WarningLevel low or worse), each at
//   least fair, on the system bus.
// Nominal when none of them says otherwise.
class ThermalState : public QObject {
    Q_OBJECT
public:
    enum class Level { nominal, fair, serious, critical };
    Q_ENUM(Level)

    // Zones under `thermalRoot` (normally /sys/class/thermal) every `pollMs` (0: read once);
    // the power services on `systemBus`.
    ThermalState(const QString& thermalRoot, const QDBusConnection& systemBus, int pollMs, QObject* parent = nullptr);

    // The one reader of the process: /sys/class/thermal and the system bus.
    static ThermalState& shared();
    // Puts another reader (one over a folder of fake zones) in the system one's place, for
    // every view made afterwards. The process keeps it.
    static void setShared(ThermalState* state);

    Level level() const { return m_level; }
    // Serious or critical: continuous drawing gives way to one frame a second.
    bool constrained() const { return m_level >= Level::serious; }

    // The zones' level alone, read from the files now.
    static Level zoneLevel(const QString& thermalRoot);

    static constexpr int defaultPollMs = 5000;

signals:
    // Announced on every change of level, after `level()` has taken the new value.
    void levelChanged(horvex::ThermalState::Level level);

private:
    void update();

    QString m_root;
    QTimer m_poll;
    Level m_zones = Level::nominal;
    bool m_powerSaver = false;
    bool m_lowBattery = false;
    Level m_level = Level::nominal;
};

} // namespace horvex
