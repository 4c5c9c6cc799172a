#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

namespace horvex {

class DesktopPropertyWatch;

// How hard the machine is pressed, in four levels, from what Linux tells:
// - the kernel's thermal zones (<root>/thermal_zone*/temp) against their trip points: at or
//   above an "active" trip (fans at work) is fair, a "passive" trip (the kernel throttles)
//   serious, a "hot" or "critical" trip critical; the highest zone counts. The kernel announces
//   nothing, so while a continuous face draws (the only drawing that gives way to heat) the
//   zones are read every few seconds; otherwise they are read when the level is asked;
// - the power profile (net.hadess.PowerProfiles ActiveProfile "power-saver") and a low
//   battery (org.freedesktop.UPower's display device at WarningLevel low or worse), each at
//   least fair, on the system bus, heard while the zones are followed. The battery's device
//   announces every reading of its charge, so listening for it at other times would wake the
//   program at each one for nothing.
// Nominal when none of them says otherwise.
class ThermalState : public QObject {
    Q_OBJECT
public:
    enum class Level { nominal, fair, serious, critical };
    Q_ENUM(Level)

    // Zones under `thermalRoot` (normally /sys/class/thermal), every `pollMs` while followed (0:
    // only when asked); the power services on `systemBus`.
    ThermalState(const QString& thermalRoot, const QDBusConnection& systemBus, int pollMs, QObject* parent = nullptr);

    // The one reader of the process: /sys/class/thermal (or the folder RARIRAD_ERUD_THERMAL_ROOT
    // names, for measurements) and the system bus.
    static ThermalState& shared();
    // Puts another reader (one over a folder of fake zones) in the system one's place, for
    // every view made afterwards. The process keeps it.
    static void setShared(ThermalState* state);

    // While nothing follows the zones, asking reads them anew.
    Level level() const;
    // Serious or critical: continuous drawing gives way to one frame a second.
    bool constrained() const { return level() >= Level::serious; }

    // `who` (any address that names it) draws what gives way to heat, or no longer does. The
    // zones are read now and then, and the power services heard, only while someone does.
    void setNeeded(const void* who, bool needed);
    bool following() const { return !m_needed.isEmpty(); }
    // How many times the zones were read (for measurements).
    quint64 zoneReads() const { return m_zoneReads; }

    // The zones' level alone, read from the files now.
    static Level zoneLevel(const QString& thermalRoot);

    static constexpr int defaultPollMs = 5000;

signals:
    // Announced on every change of level, after `level()` has taken the new value.
    void levelChanged(horvex::ThermalState::Level level);

private:
    void update();
    void readZones() const;
    void follow(bool on);

    QString m_root;
    QDBusConnection m_bus;
    int m_pollMs = 0;
    bool m_hasZones = false;
    QSet<const void*> m_needed;
    QTimer m_poll;
    QObject* m_watches = nullptr; // the power services' watches, while followed
    mutable quint64 m_zoneReads = 0;
    mutable Level m_zones = Level::nominal;
    bool m_powerSaver = false;
    bool m_lowBattery = false;
    mutable Level m_level = Level::nominal;
};

} // namespace horvex
