#include "Platform/DefaultsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace horvex {

namespace {

const QString dataMember = QStringLiteral("data");
// A write takes milliseconds; a lock this old belongs to a process that hung.
// (A lock whose owner has died is broken at once: QLockFile checks the owner's pid.)
constexpr int staleLockMs = 10000;
// How long a change waits for the lock before it is queued for a later retry: short
// enough that the GUI thread never stalls noticeably, long enough that ordinary
// contention (other writes take milliseconds) never gets that far.
constexpr int lockWaitMs = 1000;
// A lock file is created empty and gets its owner's pid a moment later; one still
// empty after this long was left by a writer killed in between.
constexpr qint64 abandonedLockMs = 500;
// QSaveFile writes "<file>.XXXXXX" and renames it over the file; a copy this old was
// left by a writer killed between the two steps.
constexpr qint64 strayCopyMs = 5000;
// The last try at process exit may wait longer: nothing is drawn any more.
constexpr int exitLockWaitMs = 5000;

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString fileNameFor(const QString& domain) { return domain + QStringLiteral(".json"); }

// Keeps a damaged file for inspection instead of overwriting it.
void moveAside(const QString& path)
{
    QString target = path + QStringLiteral(".corrupt");
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".corrupt.") + QString::number(n);
    QFile::rename(path, target);
}

// Removes an empty lock file left by a writer that died between creating it and
// writing its pid. Another remover is kept out by a second lock, and the file is
// checked again under it, so a lock that a live writer has just taken stays.
void breakAbandonedLock(const QString& lockPath)
{
    const auto abandoned = [&lockPath] {
        const QFileInfo info(lockPath);
        return info.exists() && info.size() == 0
            && info.lastModified().msecsTo(QDateTime::currentDateTime()) > abandonedLockMs;
    };
    if (!abandoned())
        return;
    QLockFile guard(lockPath + QStringLiteral(".rmlock"));
    if (guard.tryLock(0) && abandoned())
        QFile::remove(lockPath);
}

// Polls the lock every few milliseconds instead of QLockFile's doubling sleeps
// (which let a busy neighbour win for seconds), breaking abandoned locks on the way.
bool acquire(QLockFile& lock, const QString& lockPath, int waitMs)
{
    lock.setStaleLockTime(staleLockMs);
    QDeadlineTimer deadline(waitMs);
    unsigned long sleepUs = 200;
    for (;;) {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError)
            return false;
        breakAbandonedLock(lockPath);
        if (deadline.hasExpired())
            return false;
        QThread::usleep(sleepUs + QRandomGenerator::global()->bounded(200u));
        sleepUs = std::min<unsigned long>(sleepUs * 2, 4000);
    }
}

// After a rename the folder's entry must reach the disk too, or a power cut can
// bring back the older file.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Removes full copies of the file left by a writer killed between writing its copy
// and renaming it; done once per file and process, when the store is first opened.
void removeStrayCopies(const QString& path)
{
    static QMutex mutex;
    static QSet<QString> cleaned;
    {
        QMutexLocker locker(&mutex);
        if (cleaned.contains(path))
            return;
        cleaned.insert(path);
    }
    const QFileInfo file(path);
    const QString prefix = file.fileName() + QLatin1Char('.');
    const QFileInfoList entries =
        file.dir().entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    const QDateTime now = QDateTime::currentDateTime();
    for (const QFileInfo& entry : entries) {
        const QString suffix = entry.fileName().mid(prefix.size());
        const bool generated = std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
            return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        });
        if (generated && entry.lastModified().msecsTo(now) > strayCopyMs)
            QFile::remove(entry.filePath());
    }
}

// ---- Changes that could not be written yet -----------------------------------
//
// A change that cannot take the lock in time (or cannot be written) is not dropped:
// it waits here, in order, per file. Reads in this process see it at once; the next
// change to that file writes it first, a timer retries it while the application
// runs, and a last try is made when the process exits.

struct PendingChange {
    QString key;
    std::optional<QJsonValue> value;
};

void apply(QJsonObject& object, const PendingChange& change)
{
    if (change.value)
        object.insert(change.key, *change.value);
    else
        object.remove(change.key);
}

bool writeChanges(const QString& path, const QList<PendingChange>& changes, int waitMs);

class PendingWrites {
public:
    ~PendingWrites()
    {
        for (auto it = m_byPath.cbegin(); it != m_byPath.cend(); ++it)
            writeChanges(it.key(), it.value(), exitLockWaitMs);
    }

    QList<PendingChange> take(const QString& path)
    {
        QMutexLocker locker(&m_mutex);
        return m_byPath.take(path);
    }

    QList<PendingChange> peek(const QString& path)
    {
        QMutexLocker locker(&m_mutex);
        return m_byPath.value(path);
    }

    // Puts changes back in front of any queued since (they are older).
    void putBack(const QString& path, const QList<PendingChange>& changes)
    {
        {
            QMutexLocker locker(&m_mutex);
            m_byPath[path] = changes + m_byPath.value(path);
        }
        scheduleRetry();
    }

    bool isEmpty()
    {
        QMutexLocker locker(&m_mutex);
        return m_byPath.isEmpty();
    }

    // Removes every waiting change of one key; true when there was one.
    bool drop(const QString& path, const QString& key)
    {
        QMutexLocker locker(&m_mutex);
        auto it = m_byPath.find(path);
        if (it == m_byPath.end())
            return false;
        const qsizetype removed = it->removeIf([&key](const PendingChange& c) { return c.key == key; });
        if (it->isEmpty())
            m_byPath.erase(it);
        return removed > 0;
    }

private:
    void scheduleRetry()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return; // the exit flush remains
        {
            QMutexLocker locker(&m_mutex);
            if (m_retryScheduled)
                return;
            m_retryScheduled = true;
        }
        // Timers belong to the application's thread, whichever thread asked.
        QMetaObject::invokeMethod(
            app, [this, app] { QTimer::singleShot(m_retryDelayMs, app, [this] { retry(); }); }, Qt::QueuedConnection);
    }

    void retry()
    {
        QStringList paths;
        {
            QMutexLocker locker(&m_mutex);
            m_retryScheduled = false;
            paths = m_byPath.keys();
        }
        bool failed = false;
        for (const QString& path : paths) {
            const QList<PendingChange> changes = take(path);
            // A short wait: this runs on the GUI thread.
            if (!changes.isEmpty() && !writeChanges(path, changes, 50)) {
                failed = true;
                {
                    // A file that keeps refusing is tried less and less often.
                    QMutexLocker locker(&m_mutex);
                    m_retryDelayMs = std::min(m_retryDelayMs * 2, 30000);
                }
                putBack(path, changes);
            }
        }
        if (!failed) {
            QMutexLocker locker(&m_mutex);
            m_retryDelayMs = 250;
        }
    }

    QMutex m_mutex;
    QHash<QString, QList<PendingChange>> m_byPath;
    bool m_retryScheduled = false;
    int m_retryDelayMs = 250;
};

PendingWrites& pendingWrites()
{
    static PendingWrites writes;
    return writes;
}

} // namespace

QString DefaultsStore::standardDomainName() { return QStringLiteral("standard"); }

QString DefaultsStore::directoryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/rarirad-erud");
}

std::optional<DefaultsStore> DefaultsStore::suite(const QString& name)
{
    if (!isPlainName(name) || name == standardDomainName())
        return std::nullopt;
    if (!QDir().mkpath(directoryPath()))
        return std::nullopt;
    DefaultsStore store(name, fileNameFor(name));
    removeStrayCopies(store.filePath());
    return store;
}

DefaultsStore DefaultsStore::standard()
{
    QDir().mkpath(directoryPath());
    DefaultsStore store(standardDomainName(), fileNameFor(standardDomainName()));
    removeStrayCopies(store.filePath());
    return store;
}

QString DefaultsStore::filePath() const { return directoryPath() + QLatin1Char('/') + m_fileName; }

QJsonObject DefaultsStore::readObject(const QString& path, bool* damaged)
{
    if (damaged)
        *damaged = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        if (damaged)
            *damaged = true;
        return {};
    }
    return document.object();
}

QJsonObject DefaultsStore::current() const
{
    const QString path = filePath();
    QJsonObject object = readObject(path, nullptr);
    for (const PendingChange& change : pendingWrites().peek(path))
        apply(object, change);
    return object;
}

bool DefaultsStore::hasPendingChanges() { return !pendingWrites().isEmpty(); }

bool DefaultsStore::withdrawWaitingChanges(const QString& key) const { return pendingWrites().drop(filePath(), key); }

bool DefaultsStore::contains(const QString& key) const { return current().contains(key); }

std::optional<QByteArray> DefaultsStore::data(const QString& key) const
{
    const QJsonValue value = current().value(key);
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject wrapper = value.toObject();
    const QJsonValue encoded = wrapper.value(dataMember);
    if (wrapper.size() != 1 || !encoded.isString())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(encoded.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QString> DefaultsStore::string(const QString& key) const
{
    const QJsonValue value = current().value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<double> DefaultsStore::number(const QString& key) const
{
    const QJsonValue value = current().value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

bool DefaultsStore::boolValue(const QString& key) const
{
    const QJsonValue value = current().value(key);
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    return false;
}

QStringList DefaultsStore::keys() const { return current().keys(); }

QJsonObject DefaultsStore::dictionaryRepresentation() const { return current(); }

bool DefaultsStore::set(const QByteArray& data, const QString& key) const
{
    QJsonObject wrapper;
    wrapper.insert(dataMember, QString::fromLatin1(data.toBase64()));
    return change(key, QJsonValue(wrapper));
}

bool DefaultsStore::set(const QString& value, const QString& key) const { return change(key, QJsonValue(value)); }

bool DefaultsStore::set(double value, const QString& key) const
{
    if (!std::isfinite(value))
        return false;
    return change(key, QJsonValue(value));
}

bool DefaultsStore::set(bool value, const QString& key) const { return change(key, QJsonValue(value)); }

bool DefaultsStore::removeObject(const QString& key) const { return change(key, std::nullopt); }

bool DefaultsStore::change(const QString& key, const std::optional<QJsonValue>& value) const
{
    if (!QDir().mkpath(directoryPath()))
        return false;
    const QString path = filePath();
    // Older changes still waiting for this file go first, in the same write.
    QList<PendingChange> changes = pendingWrites().take(path);
    changes.append(PendingChange{key, value});
    if (writeChanges(path, changes, lockWaitMs))
        return true;
    pendingWrites().putBack(path, changes);
    return false;
}

namespace {

bool writeChanges(const QString& path, const QList<PendingChange>& changes, int waitMs)
{
    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    if (!acquire(lock, lockPath, waitMs))
        return false;

    bool damaged = false;
    const QJsonObject stored = DefaultsStore::readObject(path, &damaged);
    QJsonObject object = stored;
    for (const PendingChange& change : changes)
        apply(object, change);
    if (object == stored && !damaged && QFileInfo::exists(path))
        return true; // nothing changes
    if (object.isEmpty() && stored.isEmpty() && !damaged)
        return true; // removing what was never there
    if (damaged)
        moveAside(path);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

} // namespace

bool DefaultsStore::removePersistentDomain(const QString& name) const
{
    if (!isPlainName(name))
        return false;
    const QString path = directoryPath() + QLatin1Char('/') + fileNameFor(name);
    if (!QFileInfo::exists(path)) {
        pendingWrites().take(path);
        return true;
    }
    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    if (!acquire(lock, lockPath, lockWaitMs))
        return false;
    pendingWrites().take(path);
    return QFile::remove(path);
}

} // namespace horvex
