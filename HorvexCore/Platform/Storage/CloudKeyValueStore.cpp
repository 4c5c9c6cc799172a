#include "Platform/Storage/CloudKeyValueStore.h"

#include "Platform/Storage/DamagedFile.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/Storage/RuntimeDirectory.h"
#include "Platform/Storage/WholeFile.h"
#include "Platform/Storage/StorageLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLockFile>
#include <QSet>

#include <algorithm>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace horvex {

namespace {

const QString dataMember = QStringLiteral("data");
constexpr int lockWaitMs = 1000;
// A torn file is looked at again after this long: an in-place writer is done by then.
constexpr int tornRetryMs = 1000;

QJsonValue wrapped(const QByteArray& data)
{
    return QJsonObject{{dataMember, QString::fromLatin1(data.toBase64())}};
}

std::optional<QByteArray> unwrapped(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject wrapper = value.toObject();
    const QJsonValue encoded = wrapper.value(dataMember);
    if (wrapper.size() != 1 || !encoded.isString())
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QStringList changedKeys(const QJsonObject& before, const QJsonObject& after)
{
    QSet<QString> keys;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (after.value(it.key()) != it.value())
            keys.insert(it.key());
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key()) != it.value())
            keys.insert(it.key());
    QStringList list(keys.begin(), keys.end());
    list.sort();
    return list;
}

} // namespace

QString CloudKeyValueStore::environmentVariable() { return QStringLiteral("RARIRAD_ERUD_CLOUD_DIR"); }

QString CloudKeyValueStore::fileName() { return QStringLiteral("rarirad-erud.cloud.json"); }

std::unique_ptr<CloudKeyValueStore> CloudKeyValueStore::fromEnvironment(QObject* parent)
{
    const auto folder = configuredFolder();
    if (!folder)
        return nullptr;
    return std::make_unique<CloudKeyValueStore>(*folder, parent);
}

QString CloudKeyValueStore::chosenFolderKey() { return QStringLiteral("rariradErud.syncedFolder"); }

bool CloudKeyValueStore::environmentOverrides()
{
    return !qEnvironmentVariable("RARIRAD_ERUD_CLOUD_DIR").trimmed().isEmpty();
}

std::optional<QString> CloudKeyValueStore::chosenFolder()
{
    const auto chosen = DefaultsStore::standard().string(chosenFolderKey());
    if (!chosen || chosen->trimmed().isEmpty())
        return std::nullopt;
    return chosen;
}

bool CloudKeyValueStore::setChosenFolder(const QString& folderPath)
{
    if (folderPath.trimmed().isEmpty())
        return DefaultsStore::standard().removeObject(chosenFolderKey());
    return DefaultsStore::standard().set(QDir::cleanPath(QDir(folderPath).absolutePath()), chosenFolderKey());
}

std::optional<QString> CloudKeyValueStore::configuredFolder()
{
    if (environmentOverrides())
        return qEnvironmentVariable("RARIRAD_ERUD_CLOUD_DIR");
    return chosenFolder();
}

CloudKeyValueStore::CloudKeyValueStore(const QString& folderPath, QObject* parent)
    : QObject(parent), m_folder(QDir::cleanPath(QDir(folderPath).absolutePath()))
{
    WholeFile::removeLeftoverCopies(filePath());
    m_known = readFile().value_or(QJsonObject());
    const QFileInfo info(filePath());
    m_seenModified = info.lastModified();
    m_seenSize = info.exists() ? info.size() : -1;

    m_settle.setSingleShot(true);
    m_settle.setInterval(settleDelayMs);
    connect(&m_settle, &QTimer::timeout, this, &CloudKeyValueStore::checkForChanges);
    m_retry.setSingleShot(true);
    m_retry.setInterval(tornRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &CloudKeyValueStore::checkForChanges);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CloudKeyValueStore::scheduleCheck);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CloudKeyValueStore::scheduleCheck);
    // Shares mounted from elsewhere send no file events; a cheap look at the
    // file's size and time catches their changes.
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        const QFileInfo file(filePath());
        if (file.lastModified() != m_seenModified || (file.exists() ? file.size() : -1) != m_seenSize)
            checkForChanges();
        else
            watchFile();
    });
    m_poll.start();
    watchFile();
}

CloudKeyValueStore::~CloudKeyValueStore() = default;

QString CloudKeyValueStore::filePath() const { return m_folder + QLatin1Char('/') + fileName(); }

QString CloudKeyValueStore::lockPath() const
{
    // Shared by this machine's processes only: a lock in the synced folder
    // would travel to other machines and block them. It lives in this user's
    // private runtime folder, where no other user can plant a file under the
    // name; without one, in this user's configuration folder.
    QString folder = RuntimeDirectory::path();
    if (folder.isEmpty())
        folder = DefaultsStore::directoryPath();
    // Named after the file really written, so every way to it (the folder or the file reached
    // through a link) shares one lock.
    const QByteArray hash =
        QCryptographicHash::hash(WholeFile::writtenPath(filePath()).toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("/rarirad-erud-cloud-") + QString::fromLatin1(hash) + QStringLiteral(".lock");
}

void CloudKeyValueStore::watchFile()
{
    if (QFileInfo(m_folder).isDir() && !m_watcher.directories().contains(m_folder))
        m_watcher.addPath(m_folder);
    if (QFileInfo::exists(filePath()) && !m_watcher.files().contains(filePath()))
        m_watcher.addPath(filePath());
}

CloudKeyValueStore::FileContents CloudKeyValueStore::readContents() const
{
    const WholeFile::ReadResult file = WholeFile::read(filePath(), maximumFileSize);
    switch (file.state) {
    case WholeFile::ReadState::absent:
        return {QJsonObject(), FileState::absent};
    case WholeFile::ReadState::unreadable:
    case WholeFile::ReadState::notRegular:  // a pipe at the name is never opened for reading
        return {std::nullopt, FileState::unreadable};
    case WholeFile::ReadState::tooLarge:
        return {std::nullopt, FileState::damaged};
    case WholeFile::ReadState::read:
        break;
    }
    if (file.bytes.trimmed().isEmpty())
        return {std::nullopt, FileState::empty};  // a file being written in place starts empty
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {std::nullopt, FileState::damaged};
    return {document.object(), FileState::good};
}

std::optional<QJsonObject> CloudKeyValueStore::readFile() const { return readContents().object; }

std::optional<QByteArray> CloudKeyValueStore::data(const QString& key) const
{
    return unwrapped(readFile().value_or(m_known).value(key));
}

bool CloudKeyValueStore::setData(const QByteArray& data, const QString& key) { return change(key, wrapped(data)); }

bool CloudKeyValueStore::removeObject(const QString& key) { return change(key, std::nullopt); }

namespace {

// Why a file could not be written into a folder, in words for the user.
QString writeProblem(const QString& folder, const QString& file)
{
    const QFileInfo info(file);
    if (info.exists() && !info.isFile())
        return QStringLiteral("something that is not a file is in the way at %1").arg(QDir::toNativeSeparators(file));
    const QByteArray native = QFile::encodeName(folder);
    // Asked with the effective user and capabilities: plain access() answers for the real user.
    if (::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0)
        return QStringLiteral("the synced folder is not writable");
    struct statvfs space {};
    if (::statvfs(native.constData(), &space) == 0 && space.f_bavail == 0)
        return QStringLiteral("the synced folder is full");
    return QStringLiteral("the file could not be written there");
}

} // namespace

bool CloudKeyValueStore::change(const QString& key, const std::optional<QJsonValue>& value)
{
    m_lastWriteSucceeded = false;
    m_lastWriteProblem.clear();
    if (!QFileInfo(m_folder).isDir()) {
        m_lastWriteProblem = QFileInfo::exists(m_folder) ? QStringLiteral("something that is not a folder is in the way")
                                                         : QStringLiteral("the synced folder is not there");
        return false;
    }
    const QString lockName = lockPath();
    // Our lock is a plain file of ours; anything else at the name was not made
    // by this program and is no reason to wait.
    if (!RuntimeDirectory::clearForeign(lockName, RuntimeDirectory::EntryKind::file)) {
        m_lastWriteProblem = QStringLiteral("something is in the way of its lock");
        return false;
    }
    QLockFile lock(lockName);
    lock.setStaleLockTime(staleLockMs);
    if (!lock.tryLock(lockWaitMs)) {
        m_lastWriteProblem = lock.error() == QLockFile::LockFailedError
                                 ? QStringLiteral("another program was writing to it")
                                 : QStringLiteral("its lock cannot be made");
        return false;
    }

    // What others wrote since our last look is kept, and still announced.
    const FileContents contents = readContents();
    // A file that exists but cannot be opened may hold another machine's keys:
    // it is not replaced by ours.
    if (contents.state == FileState::unreadable) {
        m_lastWriteProblem = QFileInfo(filePath()).isFile()
                                 ? QStringLiteral("the file there cannot be read, so it is not written over")
                                 : writeProblem(m_folder, filePath());
        return false;
    }
    const std::optional<QJsonObject>& stored = contents.object;
    QJsonObject object = stored.value_or(m_known);
    const QStringList othersChanged = stored ? changedKeys(m_known, *stored) : QStringList();
    if (value)
        object.insert(key, *value);
    else
        object.remove(key);
    // A file this store would not read back is never written: every machine would take it for
    // damaged and keep a copy of it.
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (bytes.size() > maximumFileSize) {
        qCWarning(storageLog, "%s could not be written (the change of \"%s\" would make it larger than %lld MiB)",
                  qPrintable(filePath()), qPrintable(key), maximumFileSize / (1024 * 1024));
        m_lastWriteProblem = QStringLiteral("it would grow past what it can hold");
        return false;
    }
    // One that is torn, not an object or too large is kept aside before this
    // store writes what it knows, so keys only that file held can be recovered.
    if (contents.state == FileState::damaged && keepDamagedFileAside(filePath()).isEmpty()) {
        m_lastWriteProblem = QStringLiteral("a damaged file there could not be set aside");
        return false;
    }

    if (!WholeFile::write(filePath(), bytes)) {
        m_lastWriteProblem = writeProblem(m_folder, filePath());
        return false;
    }
    m_known = object;
    const QFileInfo info(filePath());
    m_seenModified = info.lastModified();
    m_seenSize = info.size();
    m_lastWriteSucceeded = true;
    watchFile();
    QStringList announced = othersChanged;
    announced.removeAll(key);
    if (!announced.isEmpty())
        QMetaObject::invokeMethod(this, [this, announced] { emit didChangeExternally(announced); }, Qt::QueuedConnection);
    return true;
}

void CloudKeyValueStore::scheduleCheck()
{
    // Events come in bursts (temporary file, rename, attributes): wait until
    // the folder is quiet, then look once.
    m_settle.start();
}

void CloudKeyValueStore::checkForChanges()
{
    watchFile();
    const QFileInfo info(filePath());
    const std::optional<QJsonObject> stored = readFile();
    if (!stored) {
        // Torn or damaged: keep what we knew and look again shortly.
        m_retry.start();
        return;
    }
    m_seenModified = info.lastModified();
    m_seenSize = info.exists() ? info.size() : -1;
    const QStringList keys = changedKeys(m_known, *stored);
    m_known = *stored;
    if (!keys.isEmpty())
        emit didChangeExternally(keys);
}

} // namespace horvex
