#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace horvex {

// Sleep, wake, lock and session changes of this login session, from logind on the system bus
// (org.freedesktop.login1: the manager's PrepareForSleep, the session's Lock and Unlock and
// its Active property). Without a system bus or logind nothing is ever reported.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    enum class Event { willSleep, didWake, locked, unlocked, becameInactive, becameActive };
    Q_ENUM(Event)

    explicit SessionEvents(QObject* parent = nullptr);
    // The session object that is followed, once logind has named it.
    QString sessionPath() const { return m_sessionPath; }

signals:
    void occurred(horvex::SessionEvents::Event event);

private slots:
    void prepareForSleep(bool start);
    void lock();
    void unlock();
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void followSession(const QString& path);
    void readActive();

    QString m_sessionPath;
};

} // namespace horvex
