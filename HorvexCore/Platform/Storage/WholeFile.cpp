#include "Platform/Storage/WholeFile.h"
#include "Platform/Storage/StorageLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <ctime>
#include <unistd.h>

namespace horvex::WholeFile {

namespace {

QByteArray stampOf(const struct stat& info)
{
    QByteArray s;
    s.reserve(64);
    for (long long v : {(long long)info.st_dev, (long long)info.st_ino, (long long)info.st_size,
                        (long long)info.st_mtim.tv_sec, (long long)info.st_mtim.tv_nsec,
                        (long long)info.st_ctim.tv_sec, (long long)info.st_ctim.tv_nsec})
        s.append(QByteArray::number(v)).append(':');
    return s;
}

// A copy of a writer that is still at work is younger than this; an older one was left by a
// writer killed between writing its copy and renaming it over the file.
constexpr qint64 leftoverCopyMs = 5000;

const char copyLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Where the file really lies: the end of a chain of links (at most 32), or the path itself.
QString finalPath(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 32 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// "<file>.rarirad-erud-save-" and six random letters or digits: a name no person or other
// program gives a copy, so only our own leftovers are ever removed.
QString copyNameFor(const QString& path)
{
    QString name = path + copyMarker();
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(copyLetters[QRandomGenerator::global()->bounded(int(sizeof copyLetters - 1))]);
    return name;
}

// The names of a file's extended attributes, as `list` (listxattr or flistxattr bound to the file)
// gives them; none on a file system without them, nothing when they cannot be listed (errno set).
template<typename List>
std::optional<QList<QByteArray>> attributeNames(List list)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional(QList<QByteArray>()) : std::nullopt;
        QByteArray names(size, '\0');
        const ssize_t got = size == 0 ? 0 : list(names.data(), size_t(size));
        if (got < 0 && errno == ERANGE)
            continue; // one was added meanwhile
        if (got < 0)
            return std::nullopt;
        names.truncate(got);
        QList<QByteArray> split = names.split('\0');
        split.removeAll(QByteArray());
        return split;
    }
    errno = ERANGE;
    return std::nullopt;
}

// Failures that say this process may not set (or read) an attribute, not that the disk failed.
bool notPermitted(int cause) { return cause == EPERM || cause == EACCES || cause == ENOTSUP; }

// Gives the copy `to` the extended attributes of the file at `from` (access control lists are
// among them), and takes from it those the old file did not have (an access list the new file
// took from its folder's default). An attribute this process may not read or set is passed over;
// any other failure returns its errno, so the file is not replaced.
int copyAttributes(const char* from, int to)
{
    const auto old = attributeNames([from](char* list, size_t size) { return ::listxattr(from, list, size); });
    if (!old)
        return notPermitted(errno) ? 0 : errno;
    for (const QByteArray& name : *old) {
        QByteArray value;
        ssize_t got = -1;
        for (int attempt = 0; attempt < 4; ++attempt) {
            const ssize_t size = ::getxattr(from, name.constData(), nullptr, 0);
            if (size < 0)
                break;
            value.resize(size);
            got = size == 0 ? 0 : ::getxattr(from, name.constData(), value.data(), size_t(size));
            if (got >= 0 || errno != ERANGE)
                break;
        }
        if (got < 0) {
            if (notPermitted(errno) || errno == ENODATA)
                continue; // not ours to read, or removed meanwhile
            return errno;
        }
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(got), 0) != 0 && !notPermitted(errno))
            return errno;
    }
    const auto added = attributeNames([to](char* list, size_t size) { return ::flistxattr(to, list, size); });
    for (const QByteArray& name : added.value_or(QList<QByteArray>()))
        if (!old->contains(name))
            ::fremovexattr(to, name.constData());
    return 0;
}

// After a rename the folder's entry must reach the disk too, or a power cut can bring back the
// older file.
void syncFolderOf(const QByteArray& file)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString writtenPath(const QString& path)
{
    const QFileInfo file(finalPath(path));
    const QString folder = QDir(file.absolutePath()).canonicalPath();
    return folder.isEmpty() ? file.absoluteFilePath() : folder + QLatin1Char('/') + file.fileName();
}

ReadResult read(const QString& path, qint64 maxBytes)
{
    ReadResult result;
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so a FIFO put where the file belongs cannot stop us in open().
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            result.state = ReadState::absent;
            return result;
        }
        // Something is there that we may not or cannot open. A path that lstat cannot see at
        // all is absent after all (a dangling link, say).
        struct stat info {};
        if (::lstat(name.constData(), &info) != 0) {
            result.state = ReadState::absent;
            return result;
        }
        result.state = ReadState::unreadable;
        result.error = error;
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.state = ReadState::unreadable;
        result.error = errno;
        ::close(fd);
        return result;
    }
    result.stamp = stampOf(info);
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    result.settled = now.tv_sec - info.st_mtim.tv_sec > 2;
    if (!S_ISREG(info.st_mode)) {
        result.state = ReadState::notRegular;
        ::close(fd);
        return result;
    }
    if (info.st_size > maxBytes) {
        result.state = ReadState::tooLarge;
        ::close(fd);
        return result;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.state = ReadState::unreadable;
            result.error = errno;
            ::close(fd);
            return result;
        }
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
        // Grown past the cap while we read: treated as the cap says.
        if (bytes.size() > maxBytes) {
            result.state = ReadState::tooLarge;
            ::close(fd);
            return result;
        }
    }
    ::close(fd);
    result.state = ReadState::read;
    result.bytes = std::move(bytes);
    return result;
}

QByteArray stamp(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return stampOf(info);
}

bool write(const QString& path, const QByteArray& bytes, QString* error)
{
    const auto failWith = [error](int cause) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(cause));
        return false;
    };
    // A file kept through a link (in a folder of dotfiles, say) is replaced where it lies.
    const QByteArray target = QFile::encodeName(writtenPath(path));
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && (S_ISDIR(old.st_mode) || ::access(target.constData(), W_OK) != 0))
        return failWith(S_ISDIR(old.st_mode) ? EISDIR : EACCES);

    QByteArray copy;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        copy = QFile::encodeName(copyNameFor(QFile::decodeName(target)));
        // A first file gets the usual permissions (the umask applies); a replacement the old one's.
        fd = ::open(copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, exists ? 0600 : 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 16))
            return failWith(errno);
    }
    const auto abandon = [&](int cause) {
        ::close(fd);
        ::unlink(copy.constData());
        return failWith(cause);
    };
    // Every byte's fate is known before the copy takes the file's place: a full disk or a
    // file-size limit leaves the old file as it was.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon(n < 0 ? errno : EIO);
        done += n;
    }
    if (exists) {
        // The owner only root may give; the group any member of it. Given first: a change of owner
        // clears the set-id bits, which the mode given last puts back.
        struct stat made {};
        if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)
            && ::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), old.st_gid);
        if (const int cause = copyAttributes(target.constData(), fd))
            return abandon(cause);
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return abandon(errno);
    }
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int cause = errno;
        ::unlink(copy.constData());
        return failWith(cause);
    }
    if (::rename(copy.constData(), target.constData()) != 0) {
        const int cause = errno;
        ::unlink(copy.constData());
        return failWith(cause);
    }
    syncFolderOf(target);
    if (exists && old.st_nlink > 1)
        qCWarning(storageLog,
                  "%s had other hard links; they keep what it held before this save (a symbolic "
                  "link would follow it)",
                  target.constData());
    return true;
}

QString copyMarker() { return QStringLiteral(".rarirad-erud-save-"); }

void removeLeftoverCopies(const QString& path)
{
    const QFileInfo file(finalPath(path));
    const QString prefix = file.fileName() + copyMarker();
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList entries = file.dir().entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        const QString suffix = entry.fileName().mid(prefix.size());
        const bool ours = std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
        if (ours && !entry.isSymLink() && entry.lastModified().msecsTo(now) > leftoverCopyMs)
            QFile::remove(entry.filePath());
    }
}

QString describe(const ReadResult& result)
{
    switch (result.state) {
    case ReadState::absent:
    case ReadState::read:
        return {};
    case ReadState::tooLarge:
        return QStringLiteral("far larger than a settings file can be");
    case ReadState::notRegular:
        return QStringLiteral("not a regular file");
    case ReadState::unreadable:
        return QString::fromLocal8Bit(std::strerror(result.error));
    }
    return {};
}

} // namespace horvex::WholeFile
