#pragma once

#include <QDBusConnection>
#include <QList>
#include <QProcess>
#include <QString>

namespace horvex::test {

// The accessibility bus of a desktop session as a screen reader meets it: the bus launcher
// serving the test's session bus, the screen reader's switch turned on (in the launcher's
// memory, never in the person's settings), and what every application shows read through
// the registry, as a screen reader walks it. Start it before the programs it should hear.
class AccessibilityBus {
public:
    // One accessible object: its role as the bus names it ("popup menu", "menu item"...), its
    // name, and what it holds.
    struct Node {
        QString role;
        QString name;
        QList<Node> children;

        // The first object here or below with one of `roles`, or nothing.
        const Node* find(const QStringList& roles) const;
        // The names of the children with `role`, in order.
        QStringList childNames(const QString& role) const;
    };

    AccessibilityBus() = default;
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Starts the launcher for the X display on the session bus, its socket in `runtimeFolder`;
    // false (with a message in `error`) when it cannot.
    bool start(const QString& display, const QString& runtimeFolder, QString* error);
    // The application of this name as it stands now (its children at most `depth` levels
    // down), or an empty node when it is not on the bus.
    Node application(const QString& name, int depth = 6);

private:
    QProcess m_launcher;
    QString m_connectionName;
};

} // namespace horvex::test
