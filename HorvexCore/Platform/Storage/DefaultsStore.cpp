#include "Platform/Storage/DefaultsStore.h"

#include "Platform/Storage/DamagedFile.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Storage/WholeFile.h"
#include "Platform/Storage/StorageLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sys/statvfs.h>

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
// The last try at process exit may wait longer: nothing is drawn any more.
constexpr int exitLockWaitMs = 5000;
// A file far past what a suite holds is not ours (or was damaged), and reading it once a second
// would stall whoever reads.
constexpr qint64 maximumFileSize = DefaultsStore::maximumFileSize;
// Room kept for the note a write over a damaged file adds (where it went and why).
constexpr qint64 replacedNoteRoom = 4096;

// A window's thread never waits for another process's lock: it tries once, and a change that
// cannot be written at once waits in this process for the retry. Other threads, and programs
// without windows, may wait a moment.
int lockWaitHere(int waitMs)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && qobject_cast<QGuiApplication*>(app) && QThread::currentThread() == app->thread())
        return 0;
    return waitMs;
}

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString fileNameFor(const QString& domain) { return domain + QStringLiteral(".json"); }

// Keeps a damaged file for inspection instead of overwriting it; the name it was kept under,
// or nothing when it could not be moved.
std::optional<QString> moveAside(const QString& path)
{
    const QString target = keepDamagedFileAside(path);
    if (target.isEmpty())
        return std::nullopt;
    return target;
}

// ---- Reading, once per change of the file ----------------------------------------
//
// Faces read settings about once a second; the file changes rarely. What was parsed is kept
// with the file's identity (inode, size, times) and used again while that identity holds; a
// file changed in the last moments is read again each time, as its times may not yet tell a
// rewrite apart.
//
// What the file last held whole, as this process read or wrote it, is kept too: a file damaged
// underneath a running program (a hand edit left half done, a sync tool's torn copy) reads as
// that, so the program goes on with the settings it has, and the next write puts them back
// in place of the damaged file (which is kept aside) instead of starting from nothing.

struct Stored {
    DefaultsStore::FileState state = DefaultsStore::FileState::absent;
    QJsonObject object;
    QString problem;
};

class ReadCache {
public:
    Stored read(const QString& path)
    {
        const QByteArray now = WholeFile::stamp(path);
        if (!now.isEmpty()) {
            QMutexLocker locker(&m_mutex);
            const auto it = m_byPath.constFind(path);
            if (it != m_byPath.constEnd() && it->stamp == now)
                return it->stored;
        }
        const WholeFile::ReadResult result = WholeFile::read(path, maximumFileSize);
        Stored stored;
        switch (result.state) {
        case WholeFile::ReadState::absent:
            stored.state = DefaultsStore::FileState::absent;
            break;
        case WholeFile::ReadState::unreadable:
            stored.state = DefaultsStore::FileState::unreadable;
            stored.problem = WholeFile::describe(result);
            break;
        case WholeFile::ReadState::tooLarge:
        case WholeFile::ReadState::notRegular:
            stored.state = DefaultsStore::FileState::damaged;
            stored.problem = WholeFile::describe(result);
            break;
        case WholeFile::ReadState::read:
            stored = parse(result.bytes);
            break;
        }
        QMutexLocker locker(&m_mutex);
        // An empty or missing file is not taken for what the file holds: another program
        // rewriting it in place (an editor truncating it first) shows one for a moment.
        if (stored.state == DefaultsStore::FileState::damaged)
            stored.object = m_lastWhole.value(path);
        else if (stored.state == DefaultsStore::FileState::readable && !stored.object.isEmpty())
            m_lastWhole.insert(path, stored.object);
        if (result.settled && !result.stamp.isEmpty())
            m_byPath.insert(path, Entry{result.stamp, stored});
        else
            m_byPath.remove(path);
        return stored;
    }

    // What this process has just written whole to the file.
    void wrote(const QString& path, const QJsonObject& object)
    {
        QMutexLocker locker(&m_mutex);
        m_lastWhole.insert(path, object);
    }

private:
    static Stored parse(const QByteArray& bytes)
    {
        Stored stored;
        stored.state = DefaultsStore::FileState::readable;
        if (bytes.trimmed().isEmpty())
            return stored;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            stored.state = DefaultsStore::FileState::damaged;
            stored.problem = QStringLiteral("not a settings file");
            return stored;
        }
        stored.object = document.object();
        return stored;
    }

    struct Entry {
        QByteArray stamp;
        Stored stored;
    };
    QMutex m_mutex;
    QHash<QString, Entry> m_byPath;
    QHash<QString, QJsonObject> m_lastWhole; // what each file last held whole, or nothing
};

ReadCache& readCache()
{
    static auto* cache = new ReadCache;
    return *cache;
}

// Says once per file and process that a file is there but cannot be read, and is left alone.
void warnUnreadable(const QString& path, const QString& problem)
{
    static QMutex mutex;
    static auto* warned = new QSet<QString>;
    QMutexLocker locker(&mutex);
    if (warned->contains(path))
        return;
    warned->insert(path);
    qCWarning(storageLog,
              "%s cannot be read (%s); it is left as it is, and changes are kept only while the "
              "program runs, in case it can be read again",
              qPrintable(path), qPrintable(problem));
}

// Removes an empty lock file left by a writer that died between creating it and
// writing its pid. Another remover is kept out by a second lock, and the file is
// checked again under it, so a lock that a live writer has just taken stays.
// True when it removed one.
bool breakAbandonedLock(const QString& lockPath)
{
    const auto abandoned = [&lockPath] {
        const QFileInfo info(lockPath);
        return info.exists() && info.size() == 0
            && info.lastModified().msecsTo(QDateTime::currentDateTime()) > abandonedLockMs;
    };
    if (!abandoned())
        return false;
    QLockFile guard(lockPath + QStringLiteral(".rmlock"));
    return guard.tryLock(0) && abandoned() && QFile::remove(lockPath);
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
        if (breakAbandonedLock(lockPath))
            continue;
        if (deadline.hasExpired())
            return false;
        QThread::usleep(sleepUs + QRandomGenerator::global()->bounded(200u));
        sleepUs = std::min<unsigned long>(sleepUs * 2, 4000);
    }
}

// Whether the disk holding a folder has no room left (for blocks or for new files).
bool diskFull(const QString& folder)
{
    struct statvfs space {};
    return ::statvfs(QFile::encodeName(folder).constData(), &space) == 0
        && (space.f_bavail == 0 || (space.f_files > 0 && space.f_favail == 0));
}

// Why the lock could not be taken, in words for the user. Another process holding it is
// ordinary contention (`busy`); anything else means the folder cannot take the lock file.
QString lockProblem(QLockFile& lock, const QString& lockPath, bool* busy)
{
    *busy = false;
    const QString folder = QDir::toNativeSeparators(QFileInfo(lockPath).absolutePath());
    if (lock.error() == QLockFile::LockFailedError) {
        *busy = true;
        qint64 pid = 0;
        QString host;
        QString application;
        if (lock.getLockInfo(&pid, &host, &application) && pid > 0)
            return QStringLiteral("another program (process %1) is using the settings file").arg(pid);
        return QStringLiteral("another program is using the settings file");
    }
    const QString path = QFileInfo(lockPath).absolutePath();
    if (lock.error() == QLockFile::PermissionError) {
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(path).constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY))
            return QStringLiteral("the settings folder %1 is on a read-only disk").arg(folder);
        return QStringLiteral("the settings folder %1 cannot be written (no permission)").arg(folder);
    }
    if (!QFileInfo(path).isDir())
        return QStringLiteral("the settings folder %1 is missing").arg(folder);
    if (diskFull(path))
        return QStringLiteral("the disk holding %1 is full").arg(folder);
    return QStringLiteral("the lock file %1 cannot be made").arg(QDir::toNativeSeparators(lockPath));
}

// The lock beside the file that is really written: a suite kept as a link (two configuration
// folders sharing one) has one lock for all its writers, wherever their links are.
QString lockPathFor(const QString& path) { return WholeFile::writtenPath(path) + QStringLiteral(".lock"); }

// Removes copies of the file left by a writer killed between writing its copy and renaming it;
// done once per file and process, when the store is first opened.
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
    WholeFile::removeLeftoverCopies(path);
}

// ---- Changes that could not be written yet -----------------------------------
//
// A change that cannot take the lock in time (or cannot be written) is not dropped:
// it waits here, in order, per file. Reads in this process see it at once; the next
// change to that file writes it first, a timer retries it while the application
// runs, and a last try is made on the way out, from the program's own code while
// everything still lives (`DefaultsStore::writePendingChanges`).
//
// Why a file's changes wait is kept with them and said once: on stderr when it starts
// or changes, and to the window through a notification; a retry that fails the same
// way says nothing.

struct PendingChange {
    QString key;                     // the member it touches, for withdrawing it
    DefaultsStore::Edit edit;        // applied to the file as it stands when written
    std::function<void()> onWritten; // told once the change is on disk
};

// `tooLarge`: the file the changes would make is past what a read accepts (`maximumFileSize`);
// nothing is written, and the old file stays as it is.
enum class WriteOutcome { written, unchanged, failed, tooLarge };

// Why a write failed.
struct WriteProblem {
    QString text;
    bool lockBusy = false;
    bool operator==(const WriteProblem&) const = default;
};

WriteOutcome writeChanges(const QString& path, const QList<PendingChange>& changes, int waitMs,
                          WriteProblem* problem);

// Tells the changes' owners that they are on disk, on the application's thread (without an
// application nobody is left to tell).
void announceWritten(const QList<PendingChange>& changes)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    for (const PendingChange& change : changes) {
        if (!change.onWritten)
            continue;
        if (QThread::currentThread() == app->thread())
            change.onWritten();
        else
            QMetaObject::invokeMethod(app, change.onWritten, Qt::QueuedConnection);
    }
}

class PendingWrites {
public:
    // Writes changes to a file and tells their owners; when they cannot be written they are
    // put back (in front of any queued since) and why is kept. False when they still wait.
    //
    // A change that would make the file larger than a read accepts is refused, the newest first
    // (it is the one that tipped the file over), and named on stderr: kept waiting, it would stand
    // in front of every later change to the file and none of them could be written. `refused`
    // counts them.
    bool write(const QString& path, QList<PendingChange> changes, int waitMs, qsizetype* refused = nullptr)
    {
        WriteProblem problem;
        WriteOutcome outcome = writeChanges(path, changes, waitMs, &problem);
        QStringList refusedKeys;
        while (outcome == WriteOutcome::tooLarge && !changes.isEmpty()) {
            const PendingChange dropped = changes.takeLast();
            if (refused)
                ++*refused;
            refusedKeys.append(dropped.key);
            qCWarning(storageLog,
                      "%s could not be written (the change of \"%s\" would make it larger than %lld "
                      "MiB); that change is not saved",
                      qPrintable(path), qPrintable(dropped.key), maximumFileSize / (1024 * 1024));
            outcome = changes.isEmpty() ? WriteOutcome::unchanged : writeChanges(path, changes, waitMs, &problem);
        }
        if (outcome == WriteOutcome::failed) {
            noteRefused(path, refusedKeys, {});
            putBack(path, changes, problem);
            return false;
        }
        if (outcome == WriteOutcome::written)
            announceWritten(changes);
        QStringList writtenKeys;
        for (const PendingChange& change : changes)
            writtenKeys.append(change.key);
        noteRefused(path, refusedKeys, writtenKeys);
        settled(path);
        return true;
    }

    QList<DefaultsStore::WaitingChange> refusedList()
    {
        QMutexLocker locker(&m_mutex);
        return m_refused;
    }

    // Tries every file's waiting changes once, waiting at most `waitMs` for each lock.
    void flush(int waitMs)
    {
        QStringList paths;
        {
            QMutexLocker locker(&m_mutex);
            paths = m_byPath.keys();
        }
        for (const QString& path : paths) {
            const QList<PendingChange> changes = take(path);
            if (!changes.isEmpty())
                write(path, changes, waitMs);
        }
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

    bool isEmpty()
    {
        QMutexLocker locker(&m_mutex);
        return m_byPath.isEmpty();
    }

    QList<DefaultsStore::WaitingChange> waiting()
    {
        QMutexLocker locker(&m_mutex);
        return waitingLocked();
    }

    // Removes every waiting change; what was removed.
    QList<DefaultsStore::WaitingChange> dropAll()
    {
        QList<DefaultsStore::WaitingChange> dropped;
        bool changed = false;
        {
            QMutexLocker locker(&m_mutex);
            dropped = waitingLocked();
            m_byPath.clear();
            m_problems.clear();
            changed = newsLocked();
        }
        if (changed)
            told();
        return dropped;
    }

    // Removes every waiting change of one key; true when there was one.
    bool drop(const QString& path, const QString& key)
    {
        qsizetype removed = 0;
        bool changed = false;
        {
            QMutexLocker locker(&m_mutex);
            auto it = m_byPath.find(path);
            if (it == m_byPath.end())
                return false;
            removed = it->removeIf([&key](const PendingChange& c) { return c.key == key; });
            if (it->isEmpty()) {
                m_byPath.erase(it);
                m_problems.remove(path);
            }
            changed = newsLocked();
        }
        if (changed)
            told();
        return removed > 0;
    }

private:
    // Remembers the changes of `refusedKeys` as refused (once each), and forgets the refusals of
    // `writtenKeys`, now on disk; tells whoever shows them when that changes what is refused.
    void noteRefused(const QString& path, const QStringList& refusedKeys, const QStringList& writtenKeys)
    {
        bool changed = false;
        {
            QMutexLocker locker(&m_mutex);
            changed = m_refused.removeIf([&](const DefaultsStore::WaitingChange& c) {
                return c.filePath == path && writtenKeys.contains(c.key);
            }) > 0;
            for (const QString& key : refusedKeys) {
                const DefaultsStore::WaitingChange refusal{
                    path, key,
                    QStringLiteral("it would make the settings file larger than the %1 MiB Rarirad Erud reads "
                                   "back, so the file keeps what it held")
                        .arg(maximumFileSize / (1024 * 1024)),
                    false};
                if (m_refused.contains(refusal))
                    continue;
                m_refused.append(refusal);
                changed = true;
            }
        }
        if (changed)
            told();
    }

    void putBack(const QString& path, const QList<PendingChange>& changes, const WriteProblem& problem)
    {
        bool changed = false;
        {
            QMutexLocker locker(&m_mutex);
            m_byPath[path] = changes + m_byPath.value(path);
            const WriteProblem previous = m_problems.value(path);
            m_problems.insert(path, problem);
            if (!(previous == problem))
                qCWarning(storageLog, "%s: a change is not saved yet: %s", qPrintable(path), qPrintable(problem.text));
            changed = newsLocked();
        }
        if (changed)
            told();
        scheduleRetry();
    }

    // A file whose changes are all written.
    void settled(const QString& path)
    {
        bool changed = false;
        {
            QMutexLocker locker(&m_mutex);
            if (m_byPath.contains(path) || !m_problems.contains(path))
                return;
            m_problems.remove(path);
            changed = newsLocked();
            qCInfo(storageLog, "%s: the waiting changes are saved now", qPrintable(path));
        }
        if (changed)
            told();
    }

    QList<DefaultsStore::WaitingChange> waitingLocked() const
    {
        QList<DefaultsStore::WaitingChange> list;
        for (auto it = m_byPath.cbegin(); it != m_byPath.cend(); ++it) {
            const WriteProblem problem = m_problems.value(it.key());
            QStringList keys;
            for (const PendingChange& change : it.value()) {
                if (keys.contains(change.key))
                    continue;
                keys.append(change.key);
                list.append({it.key(), change.key, problem.text, problem.lockBusy});
            }
        }
        return list;
    }

    // Whether what waits (or why) differs from what was last told; remembers it as told.
    // A retry takes a file's changes out while it tries, so only the state it leaves counts.
    bool newsLocked()
    {
        const QList<DefaultsStore::WaitingChange> now = waitingLocked();
        if (now == m_told)
            return false;
        m_told = now;
        return true;
    }

    // Tells whoever shows it that what waits (or why) has changed.
    static void told()
    {
        if (QCoreApplication::instance())
            NotificationCenter::defaultCenter().post(DefaultsStore::waitingChangesNotification());
    }

    void scheduleRetry()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return; // the program's last try remains
        {
            QMutexLocker locker(&m_mutex);
            if (m_retryScheduled)
                return;
            m_retryScheduled = true;
            if (!m_exitFlushConnected) {
                // A window closed, or a signal that ends the program as a close does: the
                // event loop ends and whatever still waits is tried then, with time to wait.
                m_exitFlushConnected = true;
                QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { flush(exitLockWaitMs); });
            }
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
            // No wait at all: this runs on the application's thread.
            if (changes.isEmpty() || write(path, changes, lockWaitHere(50)))
                continue;
            failed = true;
            // A file that keeps refusing is tried less and less often.
            QMutexLocker locker(&m_mutex);
            m_retryDelayMs = std::min(m_retryDelayMs * 2, 30000);
        }
        if (!failed) {
            QMutexLocker locker(&m_mutex);
            m_retryDelayMs = 250;
        }
    }

    QMutex m_mutex;
    QHash<QString, QList<PendingChange>> m_byPath;
    QHash<QString, WriteProblem> m_problems;
    QList<DefaultsStore::WaitingChange> m_told;
    QList<DefaultsStore::WaitingChange> m_refused;
    bool m_retryScheduled = false;
    bool m_exitFlushConnected = false;
    int m_retryDelayMs = 250;
};

// Never destroyed: the changes' edits reach into tables of other files, which may be gone by the
// time static objects are destroyed, so nothing here runs then. The program's own last try
// (`DefaultsStore::writePendingChanges`, from `main`) is the end of the line.
PendingWrites& pendingWrites()
{
    static auto* writes = new PendingWrites;
    return *writes;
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
    const Stored stored = readCache().read(path);
    if (damaged)
        *damaged = stored.state == FileState::damaged;
    return stored.object;
}

DefaultsStore::FileState DefaultsStore::fileState() const { return readCache().read(filePath()).state; }

DefaultsStore::Inspection DefaultsStore::setDamagedFileAside() const
{
    const QString path = filePath();
    Inspection inspection;
    Stored stored = readCache().read(path);
    inspection.state = stored.state;
    inspection.problem = stored.problem;
    if (stored.state != FileState::damaged)
        return inspection;
    if (!stored.object.isEmpty()) {
        // Damaged since this process read it whole: what it held goes back in its place, and the
        // write says so (`damagedFileReplacedNotification`) as any write over a damaged file does.
        WriteProblem problem;
        if (writeChanges(path, {}, lockWaitHere(lockWaitMs), &problem) == WriteOutcome::written)
            inspection.state = readCache().read(path).state;
        return inspection;
    }
    const QString lockPath = lockPathFor(path);
    QLockFile lock(lockPath);
    if (!acquire(lock, lockPath, lockWaitHere(lockWaitMs)))
        return inspection;
    // Looked at again under the lock: another writer may have replaced it meanwhile.
    stored = readCache().read(path);
    inspection.state = stored.state;
    if (stored.state == FileState::damaged)
        inspection.keptAs = moveAside(path);
    return inspection;
}

QString DefaultsStore::damagedFileReplacedKey() { return QStringLiteral("horvex.store.damagedFileReplaced"); }

QString DefaultsStore::damagedFileReplacedNotification()
{
    return QStringLiteral("DefaultsStore.damagedFileReplaced");
}

std::optional<DefaultsStore::ReplacedFile> DefaultsStore::damagedFileReplaced() const
{
    const QJsonValue value = current().value(damagedFileReplacedKey());
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject note = value.toObject();
    ReplacedFile replaced;
    replaced.keptAs = note.value(QLatin1String("keptAs")).toString();
    replaced.problem = note.value(QLatin1String("problem")).toString();
    replaced.keptWhatWasHeld = note.value(QLatin1String("keptWhatWasHeld")).toBool();
    return replaced;
}

bool DefaultsStore::forgetDamagedFileReplaced() const
{
    return !contains(damagedFileReplacedKey()) || removeObject(damagedFileReplacedKey());
}

std::optional<QByteArray> DefaultsStore::dataValue(const QJsonValue& value)
{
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

QJsonValue DefaultsStore::dataMemberValue(const QByteArray& data)
{
    return QJsonObject{{dataMember, QString::fromLatin1(data.toBase64())}};
}

QJsonObject DefaultsStore::current() const
{
    const QString path = filePath();
    QJsonObject object = readObject(path, nullptr);
    for (const PendingChange& change : pendingWrites().peek(path))
        change.edit(object);
    return object;
}

bool DefaultsStore::hasPendingChanges() { return !pendingWrites().isEmpty(); }

bool DefaultsStore::withdrawWaitingChanges(const QString& key) const { return pendingWrites().drop(filePath(), key); }

bool DefaultsStore::contains(const QString& key) const { return current().contains(key); }

std::optional<QByteArray> DefaultsStore::data(const QString& key) const { return dataValue(current().value(key)); }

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

bool DefaultsStore::set(const QByteArray& data, const QString& key) const { return change(key, dataMemberValue(data)); }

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
    return update(key, [key, value](QJsonObject& object) {
        if (value)
            object.insert(key, *value);
        else
            object.remove(key);
    });
}

bool DefaultsStore::update(const QString& key, Edit edit, std::function<void()> onWritten) const
{
    if (!edit)
        return false;
    const QString path = filePath();
    // Older changes still waiting for this file go first, in the same write.
    QList<PendingChange> changes = pendingWrites().take(path);
    changes.append(PendingChange{key, std::move(edit), std::move(onWritten)});
    qsizetype refused = 0;
    const bool written = pendingWrites().write(path, changes, lockWaitHere(lockWaitMs), &refused);
    // This change was refused when any was (the newest goes first).
    return written && refused == 0;
}

QList<DefaultsStore::WaitingChange> DefaultsStore::writePendingChanges()
{
    pendingWrites().flush(exitLockWaitMs);
    return pendingWrites().waiting();
}

QList<DefaultsStore::WaitingChange> DefaultsStore::tryPendingChangesNow()
{
    pendingWrites().flush(0);
    return pendingWrites().waiting();
}

QList<DefaultsStore::WaitingChange> DefaultsStore::giveUpWaitingChanges() { return pendingWrites().dropAll(); }

QList<DefaultsStore::WaitingChange> DefaultsStore::refusedChanges() { return pendingWrites().refusedList(); }

QList<DefaultsStore::WaitingChange> DefaultsStore::waitingChanges() { return pendingWrites().waiting(); }

QString DefaultsStore::waitingChangesNotification() { return QStringLiteral("DefaultsStore.waitingChangesDidChange"); }

namespace {

WriteOutcome writeChanges(const QString& path, const QList<PendingChange>& changes, int waitMs, WriteProblem* problem)
{
    const QString folder = QFileInfo(path).absolutePath();
    // The folder may have been removed since the store was opened.
    if (!QDir().mkpath(folder)) {
        problem->text = QStringLiteral("the settings folder %1 cannot be made").arg(QDir::toNativeSeparators(folder));
        return WriteOutcome::failed;
    }
    const QString lockPath = lockPathFor(path);
    QLockFile lock(lockPath);
    if (!acquire(lock, lockPath, waitMs)) {
        problem->text = lockProblem(lock, lockPath, &problem->lockBusy);
        return WriteOutcome::failed;
    }

    const Stored stored = readCache().read(path);
    if (stored.state == DefaultsStore::FileState::unreadable) {
        // The user's file is there and may hold anything: it is never replaced by what we
        // could build without it.
        warnUnreadable(path, stored.problem);
        problem->text = QStringLiteral("the settings file cannot be read (%1), so it is not written over")
                            .arg(stored.problem);
        return WriteOutcome::failed;
    }
    const bool damaged = stored.state == DefaultsStore::FileState::damaged;
    // Over a damaged file: what this process last read of it whole (nothing, if it never did).
    QJsonObject object = stored.object;
    for (const PendingChange& change : changes)
        change.edit(object);
    if (!damaged && object == stored.object && (stored.state != DefaultsStore::FileState::absent || object.isEmpty()))
        return WriteOutcome::unchanged; // nothing changes, or removing what was never there
    // A file this store would refuse to read is never written: the next read would take it for
    // damaged and the next write would set it aside, the user's keys with it. Over a damaged
    // file the note of where it went is added, a few hundred bytes.
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (bytes.size() + (damaged ? replacedNoteRoom : 0) > maximumFileSize)
        return WriteOutcome::tooLarge;
    std::optional<QString> keptAs;
    if (damaged) {
        keptAs = moveAside(path);
        if (!keptAs) {
            problem->text = QStringLiteral("the damaged settings file could not be set aside");
            return WriteOutcome::failed;
        }
        // Said in the file itself, so that whichever program wrote it, the next window to open
        // tells the user, until the user has read it.
        object.insert(DefaultsStore::damagedFileReplacedKey(),
                      QJsonObject{{QStringLiteral("keptAs"), *keptAs},
                                  {QStringLiteral("problem"), stored.problem},
                                  {QStringLiteral("keptWhatWasHeld"), !stored.object.isEmpty()}});
        bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    }

    QString error;
    if (!WholeFile::write(path, bytes, &error)) {
        problem->text = diskFull(folder) ? QStringLiteral("the disk holding %1 is full").arg(QDir::toNativeSeparators(folder))
                                         : QStringLiteral("the settings file could not be written (%1)").arg(error);
        return WriteOutcome::failed;
    }
    readCache().wrote(path, object);
    if (keptAs) {
        qCWarning(storageLog, "%s could not be read (%s); it is kept as %s, and %s", qPrintable(path),
                     qPrintable(stored.problem), qPrintable(*keptAs),
                     stored.object.isEmpty() ? "a new file was started in its place"
                                             : "what this program held of it was written in its place");
        if (QCoreApplication::instance())
            NotificationCenter::defaultCenter().post(DefaultsStore::damagedFileReplacedNotification());
    }
    return WriteOutcome::written;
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
    const QString lockPath = lockPathFor(path);
    QLockFile lock(lockPath);
    if (!acquire(lock, lockPath, lockWaitMs))
        return false;
    pendingWrites().take(path);
    readCache().wrote(path, {});
    return QFile::remove(path);
}

} // namespace horvex
