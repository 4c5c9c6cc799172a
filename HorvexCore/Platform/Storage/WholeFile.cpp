#include "Platform/Storage/WholeFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace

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
    QSaveFile file(path);
    // Unbuffered: with a buffer, a write that cannot reach the disk (a full disk, a file-size
    // limit) only fails in the flush inside commit(), and Qt 6.4 renames the short file over the
    // user's all the same. Unbuffered, every byte's fate is known before we decide to commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int cause = errno;
        if (error)
            *error = cause ? QString::fromLocal8Bit(std::strerror(cause)) : file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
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
