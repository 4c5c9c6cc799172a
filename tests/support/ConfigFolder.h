#pragma once

#include "Platform/Storage/DefaultsStore.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace horvex::test {

// Points XDG_CONFIG_HOME at a new folder under `home`, one per call, and drops whatever an
// earlier test left waiting. A process remembers what each settings file last held whole (a
// file damaged under it reads as that), so a test that reused a folder would read the last
// test's settings in a file it damaged. The folder's path.
inline QString useFreshConfigFolder(const QTemporaryDir& home)
{
    static int used = 0;
    const QString path = QStringLiteral("%1/config-%2").arg(home.path()).arg(++used);
    QDir().mkpath(path);
    qputenv("XDG_CONFIG_HOME", path.toUtf8());
    DefaultsStore::giveUpWaitingChanges();
    return path;
}

} // namespace horvex::test
