#pragma once

// Fakes of the desktop services the program follows, to serve on a PrivateBus. Each speaks
// the interface and object path of the real service; the test changes their values and
// announces changes the way the real ones do.

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

namespace horvex::test {

// org.freedesktop.portal.Settings at /org/freedesktop/portal/desktop, answering Read the
// way the portal does (the value wrapped in a second variant); unknown settings are errors.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    static QString service() { return QStringLiteral("org.freedesktop.portal.Desktop"); }
    static QString path() { return QStringLiteral("/org/freedesktop/portal/desktop"); }

    // The bus relays SettingChanged only for argument types the process has named; nothing in
    // the program under test need have named this one yet.
    FakePortalSettings() { qRegisterMetaType<QDBusVariant>(); }

    // Stores a setting and announces it with SettingChanged.
    void set(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        m_values.insert({nameSpace, key}, value);
        emit SettingChanged(nameSpace, key, QDBusVariant(value));
    }
    // Stores a setting as if it had always been there (nothing is announced).
    void preset(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        m_values.insert({nameSpace, key}, value);
    }

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        const auto it = m_values.constFind({nameSpace, key});
        if (it == m_values.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*it)));
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QHash<QPair<QString, QString>, QVariant> m_values;
};

// net.hadess.PowerProfiles at /net/hadess/PowerProfiles.
class FakePowerProfiles : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.hadess.PowerProfiles")
    Q_PROPERTY(QString ActiveProfile READ activeProfile)
public:
    static QString service() { return QStringLiteral("net.hadess.PowerProfiles"); }
    static QString path() { return QStringLiteral("/net/hadess/PowerProfiles"); }
    QString profile = QStringLiteral("balanced");
    QString activeProfile() const { return profile; }
};

// UPower's display device (org.freedesktop.UPower.Device) with its warning level.
class FakeUPowerDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower.Device")
    Q_PROPERTY(uint WarningLevel READ warningLevel)
public:
    static QString service() { return QStringLiteral("org.freedesktop.UPower"); }
    static QString path() { return QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice"); }
    uint warning = 1; // none
    uint warningLevel() const { return warning; }
};

} // namespace horvex::test
