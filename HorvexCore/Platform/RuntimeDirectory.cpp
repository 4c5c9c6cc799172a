#include "Platform/RuntimeDirectory.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>
#include <optional>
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
    // and creates its fallback with mode 0700. Its answer is kept while the
    // variable stays the same (Qt warns on every look when it is unset), and
    // checked again on every call, because the whole point of the folder is
    // that it is ours alone; a folder gone since (a cleaned temporary folder)
    // is asked for afresh.
    static QMutex mutex;
    static std::optional<QByteArray> askedFor;
    static QString answer;
    const QByteArray variable = qgetenv("XDG_RUNTIME_DIR");
    QMutexLocker locker(&mutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (askedFor != variable || attempt > 0) {
            answer = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
            askedFor = variable;
        }
        struct stat info {};
        if (!answer.isEmpty() && lstatOf(answer, info) && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
            && (info.st_mode & 077) == 0)
            return QDir::cleanPath(answer);
    }
    return {};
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
