#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

namespace horvex {

// A key-value store kept in a folder that the user keeps in step between
// machines (Syncthing, Nextcloud, a network share, ...). The folder is named by
// the environment variable RARIRAD_ERUD_CLOUD_DIR; without it there is no
// cloud store at all (see `fromEnvironment`).
//
// The folder holds one file, "rarirad-erud.cloud.json", in the format of
// DefaultsStore: one JSON object whose members are the keys, each data value
// stored as {"data": "<base64>"}.
//
// Writing: a read-modify-write of the whole file under a lock that processes of
// this machine share (kept in this user's private runtime folder, not in the
// synced one, and not in the shared temporary folder), written
// atomically (`WholeFile::write`: a copy in the folder renamed over the
// old one), so a reader here or on another machine sees either the old file or
// the new one. A writer killed in the middle leaves the old file in place.
//
// Reading never fails: a missing file is empty; a file that is torn or not a
// JSON object (a sync tool or share that writes in place, mid-transfer) reads
// as the last good contents this store saw. Files larger than `maximumFileSize`
// are treated the same way. A write over such a file first keeps it aside as
// "rarirad-erud.cloud.json.corrupt" (or ".corrupt.N"), so keys that only it
// held are not lost; the copies stay few, since the sync tool carries each of
// them to every machine (Platform/Storage/DamagedFile.h). A write that would make the
// file larger than `maximumFileSize` is refused, as one this store could not read
// back. A file that exists but cannot be opened is never written
// over (the write fails).
//
// Changes made elsewhere (another process, another machine through the sync
// tool) are announced by `didChangeExternally` with the keys whose values
// changed, `settleDelayMs` after the folder went quiet. The folder is watched
// with QFileSystemWatcher and, for shares that send no file events, looked at
// every `pollIntervalMs` as well. Our own writes are never announced.
//
// Used on the thread that created it (the GUI thread).
class CloudKeyValueStore : public QObject {
    Q_OBJECT
public:
    static QString environmentVariable();  // "RARIRAD_ERUD_CLOUD_DIR"
    static QString fileName();             // "rarirad-erud.cloud.json"
    static constexpr int settleDelayMs = 150;
    static constexpr int pollIntervalMs = 5000;
    static constexpr qint64 maximumFileSize = 4 * 1024 * 1024;
    // A write takes milliseconds; a lock this old belongs to a process that hung.
    // A lock whose maker was killed between making the file and writing its
    // name in it cannot be told from a live one before then.
    static constexpr int staleLockMs = 10000;

    // The store on the synced folder in effect (`configuredFolder`); null when there is
    // none. A named folder that does not exist (a share not mounted) still gives a
    // store: writes to it fail until the folder appears.
    static std::unique_ptr<CloudKeyValueStore> fromEnvironment(QObject* parent = nullptr);

    // The synced folder in effect: the environment variable when set, else the folder the
    // user chose in the settings (kept in this computer's standard defaults, never synced).
    static std::optional<QString> configuredFolder();
    // Whether the environment variable decides, so a chosen folder is not used.
    static bool environmentOverrides();
    // The user's choice; an empty path forgets it. False when it could not be stored.
    static std::optional<QString> chosenFolder();
    static bool setChosenFolder(const QString& folderPath);
    static QString chosenFolderKey(); // "rariradErud.syncedFolder"

    explicit CloudKeyValueStore(const QString& folderPath, QObject* parent = nullptr);
    ~CloudKeyValueStore() override;

    QString folderPath() const { return m_folder; }
    QString filePath() const;

    // The data value under the key, read from the file now; nothing when there is none.
    std::optional<QByteArray> data(const QString& key) const;
    // Stores the data value under the key; true once the new file is in the
    // folder. False when the folder is missing or cannot be written, or the
    // lock could not be taken within a second; nothing is kept for later then.
    bool setData(const QByteArray& data, const QString& key);
    bool removeObject(const QString& key);
    // Whether the last write reached the folder (true before any write).
    bool synchronize() const { return m_lastWriteSucceeded; }
    // Why the last write did not reach the folder, in words for the user ("the synced folder is
    // full"); empty after a write that did.
    QString lastWriteProblem() const { return m_lastWriteProblem; }

    // Looks at the folder now instead of waiting for the watcher.
    void checkForChanges();

    // The lock that this machine's writers of the folder share.
    QString lockPath() const;

signals:
    // Keys whose values another writer changed, added or removed.
    void didChangeExternally(const QStringList& changedKeys);

private:
    enum class FileState { absent, good, empty, damaged, unreadable };
    struct FileContents {
        std::optional<QJsonObject> object;  // nothing unless absent or good
        FileState state;
    };
    FileContents readContents() const;
    // The file as it stands, or nothing when it is torn, not an object or too large.
    std::optional<QJsonObject> readFile() const;
    bool change(const QString& key, const std::optional<QJsonValue>& value);
    void scheduleCheck();
    void watchFile();

    QString m_folder;
    QJsonObject m_known;      // the last good contents seen (read or written here)
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QTimer m_poll;
    QTimer m_retry;           // a torn file is looked at again shortly
    QDateTime m_seenModified; // the file's modification time at the last look
    qint64 m_seenSize = -1;
    bool m_lastWriteSucceeded = true;
    QString m_lastWriteProblem;
};

} // namespace horvex
