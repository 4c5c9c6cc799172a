#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <optional>

namespace horvex {

// The desktop's wish for less motion, followed while the program runs. On when either
// source asks for it:
// - the desktop portal's settings (org.freedesktop.portal.Settings on the session bus):
//   org.freedesktop.appearance "reduced-motion" (1) where the portal knows it, otherwise
//   org.gnome.desktop.interface "enable-animations" (false);
// - KDE's kdeglobals: AnimationDurationFactor=0 in the [KDE] group.
// Without either it is off. Never blocks: the portal's answer comes later.
class ReduceMotion : public QObject {
    Q_OBJECT
public:
    // The portal on `bus`; KDE's settings in the file at `kdeglobalsPath`.
    ReduceMotion(const QDBusConnection& bus, const QString& kdeglobalsPath, QObject* parent = nullptr);

    // The one reader of the process: the session bus and $XDG_CONFIG_HOME/kdeglobals.
    static ReduceMotion& shared();

    bool on() const { return m_on; }

signals:
    // Announced on every change, after `on()` has taken the new value.
    void changed(bool on);

private slots:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void readPortal(const QString& nameSpace, const QString& key);
    void portalValue(const QString& nameSpace, const QString& key, const std::optional<QVariant>& value);
    void readKdeGlobals();
    void update();

    QDBusConnection m_bus;
    QString m_kdeglobalsPath;
    QFileSystemWatcher m_watcher;
    std::optional<bool> m_appearanceReduced; // org.freedesktop.appearance reduced-motion
    std::optional<bool> m_gnomeAnimations;   // org.gnome.desktop.interface enable-animations
    bool m_kdeReduced = false;
    bool m_on = false;
};

} // namespace horvex
