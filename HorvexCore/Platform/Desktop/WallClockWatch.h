#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace horvex {

// Tells when the wall clock is set (a step forward or back: an NTP step, a person setting the
// time, a resume from suspend) and when the system's time zone changes, the moment it happens.
//
// Timers sleep on the monotonic clock, which no step moves: something shown until a wall-clock
// date would otherwise be shown too long or too short after a step. Nothing here wakes on its
// own: the kernel reports a step through a timer file (a CLOCK_REALTIME timer armed with
// TFD_TIMER_CANCEL_ON_SET that never expires; setting the clock cancels it and makes it
// readable), and the zone through a file watch on the zone file and on the folder that holds it
// (a zone is changed by replacing the link, which only the folder's watch sees, or by writing
// the file, which only the file's watch sees). Only a change of where the link points or of
// what the file holds is told.
class WallClockWatch : public QObject {
    Q_OBJECT
public:
    static QString systemZoneFile() { return QStringLiteral("/etc/localtime"); }

    // Watches the kernel's clock and the zone at `zoneFile`.
    explicit WallClockWatch(const QString& zoneFile = systemZoneFile(), QObject* parent = nullptr);
    ~WallClockWatch() override;

    // The one watch of the process, on the system's zone.
    static WallClockWatch& shared();

    // Whether the kernel tells this process of clock steps (false where the timer file cannot
    // be had; then only the zone is watched).
    bool watchesSteps() const { return m_timer >= 0; }

signals:
    // The wall clock was set, or the time zone changed: whatever was planned by wall-clock
    // dates is to be planned again.
    void changed();

private:
    bool armTimer();
    void readTimer();
    void watchZoneFile();
    void zoneChanged();
    QByteArray zoneFingerprint() const;

    QString m_zoneFile;
    QByteArray m_zone;
    QFileSystemWatcher m_zoneWatch;
    int m_timer = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace horvex
