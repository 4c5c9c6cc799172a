/*
 * Turns a posted name into a queued call, so posted() is emitted later from the center's own
 * thread.
 */
#include "Platform/NotificationCenter.h"

#include <QMetaObject>

namespace horvex {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::post(const QString& name)
{
    QMetaObject::invokeMethod(
        this, [this, name] { emit posted(name); }, Qt::QueuedConnection);
}

} // namespace horvex
