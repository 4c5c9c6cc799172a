#include "Platform/Storage/RuntimeDirectory.h"
#include "Platform/Storage/StorageLog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace horvex::RuntimeDirectory {

namespace {

bool lstatOf(const QString& path, struct stat& info)
{
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A real folder (not a link) of this user's that nobody else may enter.
bool isPrivateFolder(const QString& folder)
{
    struct stat info {};
    return lstatOf(folder, info) && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// A folder at `folder` that is ours alone: made with mode 0700 when nothing is there; taken
// when it is private already. A folder of ours left open to others is passed over rather than
// closed: what others put in it meanwhile would stay.
bool ownPrivateFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(folder);
}

bool fitsSocket(const QString& path) { return QFile::encodeName(path).size() <= maximumSocketPathBytes; }

QString userName()
{
    if (const passwd* user = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return QString::number(::geteuid());
}

// The folder for a session without a usable runtime folder: in this user's cache folder,
// which nobody else can create names in.
QString cacheFallback()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    const QString parent = cache + QStringLiteral("/rarirad-erud");
    if (!QDir().mkpath(parent))
        return {};
    return parent + QStringLiteral("/runtime");
}

} // namespace

QString path()
{
    const QString variable = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!variable.isEmpty() && QDir::isAbsolutePath(variable) && ownPrivateFolder(variable))
        return QDir::cleanPath(variable);
    const QString temporary = QDir::tempPath() + QStringLiteral("/runtime-") + userName();
    if (ownPrivateFolder(temporary))
        return QDir::cleanPath(temporary);
    const QString fallback = cacheFallback();
    const bool usable = ownPrivateFolder(fallback);
    // Said once per answer: a session without the variable asks on every start of a lock.
    static QMutex mutex;
    static QString told;
    QMutexLocker locker(&mutex);
    const QString answer = usable ? QDir::cleanPath(fallback) : QString();
    if (told != temporary + QLatin1Char('\n') + answer) {
        told = temporary + QLatin1Char('\n') + answer;
        if (usable)
            qCWarning(storageLog, "%s is not a private folder of this user's; using %s instead", qPrintable(temporary),
                      qPrintable(answer));
    }
    return answer;
}

QString socketPath(const QString& name, bool make, QString* problem)
{
    const QString folder = path();
    if (folder.isEmpty()) {
        if (problem)
            *problem = QStringLiteral("there is no private runtime folder for this user");
        return {};
    }
    const QString direct = folder + QLatin1Char('/') + name;
    if (fitsSocket(direct))
        return direct;

    const QString link = direct + QStringLiteral(".folder");
    struct stat info {};
    if (lstatOf(link, info) && S_ISLNK(info.st_mode)) {
        const QString target = QFile::symLinkTarget(link);
        if (!target.isEmpty() && isPrivateFolder(target) && fitsSocket(target + QLatin1Char('/') + name))
            return target + QLatin1Char('/') + name;
    }
    if (!make) {
        if (problem)
            *problem = QStringLiteral("no socket folder of short name is made yet for %1").arg(direct);
        return {};
    }
    // The temporary folder, or /tmp when even that is too long.
    const QString pattern = QStringLiteral("/rarirad-erud-XXXXXX");
    for (const QString& temporary : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        if (!fitsSocket(temporary + pattern + QLatin1Char('/') + name))
            continue;
        QTemporaryDir shortFolder(temporary + pattern); // mode 0700, a name nobody can guess
        if (!shortFolder.isValid())
            continue;
        QString moved;
        QString why;
        if (!clearForeign(link, EntryKind::socket, &moved, &why) || !QFile::link(shortFolder.path(), link)) {
            if (problem)
                *problem = why.isEmpty() ? QStringLiteral("the link %1 cannot be made").arg(link) : why;
            return {};
        }
        if (!moved.isEmpty())
            qCWarning(storageLog, "a folder was in the way of %s; it was moved to %s", qPrintable(link),
                      qPrintable(moved));
        shortFolder.setAutoRemove(false);
        return shortFolder.path() + QLatin1Char('/') + name;
    }
    if (problem)
        *problem = QStringLiteral("%1 is longer than a socket's path may be (%2 bytes), and no shorter private "
                                  "folder can be made in %3")
                       .arg(direct)
                       .arg(maximumSocketPathBytes)
                       .arg(QDir::tempPath());
    return {};
}

QString canonicalPath(const QString& path)
{
    // Not QDir::cleanPath on the whole: "link/.." is the folder above the link's target, not
    // the folder holding the link. The kernel resolves the part that exists.
    QString existing = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    QStringList missing;
    for (;;) {
        const QString resolved = QFileInfo(existing).canonicalFilePath();
        if (!resolved.isEmpty()) {
            missing.prepend(resolved);
            return QDir::cleanPath(missing.join(QLatin1Char('/')));
        }
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QDir::cleanPath(path);
        missing.prepend(existing.mid(slash + 1));
        existing.truncate(slash);
    }
}

bool holdsOwn(const QString& path, EntryKind kind)
{
    struct stat info {};
    if (!lstatOf(path, info) || info.st_uid != ::geteuid())
        return false;
    return kind == EntryKind::file ? S_ISREG(info.st_mode) : S_ISSOCK(info.st_mode);
}

bool clearForeign(const QString& path, EntryKind kind, QString* movedTo, QString* problem)
{
    struct stat info {};
    if (!lstatOf(path, info)) {
        if (errno == ENOENT)
            return true;
        if (problem)
            *problem = QStringLiteral("%1 cannot be looked at (%2)").arg(path, systemError(errno));
        return false;
    }
    if (holdsOwn(path, kind))
        return true;
    const QByteArray native = QFile::encodeName(path);
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(native.constData()) == 0)
            return true;
        if (problem)
            *problem = QStringLiteral("%1 is in the way and cannot be removed (%2)").arg(path, systemError(errno));
        return false;
    }
    if (::rmdir(native.constData()) == 0)
        return true;
    // A folder with something in it: nothing of anyone's is thrown away, it is moved aside.
    for (int n = 0; n < 100; ++n) {
        const QString target = path + QStringLiteral(".moved-aside") + (n ? QStringLiteral(".%1").arg(n) : QString());
        struct stat taken {};
        if (lstatOf(target, taken))
            continue;
        if (::rename(native.constData(), QFile::encodeName(target).constData()) == 0) {
            if (movedTo)
                *movedTo = target;
            return true;
        }
        break;
    }
    if (problem)
        *problem = QStringLiteral("the folder %1 is in the way and cannot be moved aside (%2)").arg(path, systemError(errno));
    return false;
}

ExclusiveLock::ExclusiveLock(const QString& path, int waitMs)
{
    QString movedTo;
    if (!clearForeign(path, EntryKind::file, &movedTo, &m_problem))
        return;
    if (!movedTo.isEmpty())
        qCWarning(storageLog, "a folder was in the way of the lock %s; it was moved to %s", qPrintable(path),
                  qPrintable(movedTo));
    // No link is followed, and the file must be this user's: it lies in a folder only we can write.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_problem = QStringLiteral("the lock %1 cannot be opened (%2)").arg(path, systemError(errno));
        return;
    }
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_problem = QStringLiteral("the lock %1 cannot be taken (%2)").arg(path, systemError(errno));
            break;
        }
        if (deadline.hasExpired()) {
            m_problem = QStringLiteral("the lock %1 is held by another start that does not let it go").arg(path);
            break;
        }
        QThread::msleep(5);
    }
    ::close(fd);
}

ExclusiveLock::~ExclusiveLock()
{
    // The file stays: removing it could let a third start lock a new file while a second
    // still holds the old one.
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

} // namespace horvex::RuntimeDirectory
