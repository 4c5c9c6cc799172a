#pragma once

#include <QObject>
#include <QString>

namespace horvex {

// In-process notifications by name, delivered on the GUI thread after the poster returns.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static NotificationCenter& defaultCenter();
    // Queues one delivery of `name` to every observer.
    void post(const QString& name);

signals:
    void posted(const QString& name);
};

} // namespace horvex
