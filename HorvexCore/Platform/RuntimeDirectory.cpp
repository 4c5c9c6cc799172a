#include "Platform/RuntimeDirectory.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace horvex::RuntimeDirectory {

namespace {

bool lstatOf(const QString& path, struct stat& info)
{
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

QString path()
{
    // Qt already refuses a folder of another owner or with loose permissions,
    // and creates its fallback with mode 0700; checked again here because the
    // whole point of the folder is that it is ours alone.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    struct stat info {};
    if (!lstatOf(folder, info) || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return {};
    return QDir::cleanPath(folder);
}

bool holdsOwn(const QString& path, EntryKind kind)
{
    struct stat info {};
    if (!lstatOf(path, info) || info.st_uid != ::geteuid())
        return false;
    return kind == EntryKind::file ? S_ISREG(info.st_mode) : S_ISSOCK(info.st_mode);
}

bool clearForeign(const QString& path, EntryKind kind)
{
    struct stat info {};
    if (!lstatOf(path, info))
        return errno == ENOENT;
    if (holdsOwn(path, kind))
        return true;
    const QByteArray native = QFile::encodeName(path);
    // A folder is removed only when empty: nothing of anyone's is thrown away.
    if (S_ISDIR(info.st_mode))
        return ::rmdir(native.constData()) == 0;
    return ::unlink(native.constData()) == 0;
}

} // namespace horvex::RuntimeDirectory
