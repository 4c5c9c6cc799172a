#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace horvex {

// A persistent key-value store shared by the application and the widget host:
// one JSON file per domain ("suite") under $XDG_CONFIG_HOME/rarirad-erud/.
//
//   suite "group.com.tarnwick.horvex"  ->  rarirad-erud/group.com.tarnwick.horvex.json
//   the standard defaults              ->  rarirad-erud/standard.json
//
// File format: one JSON object whose member names are the keys, exactly as the
// callers name them. Each member holds one value:
//   - a string, a number or a boolean is stored as that JSON value;
//   - a data value (raw bytes, e.g. an encoded JSON record) is stored as an
//     object with the single member "data" holding the bytes in base64:
//       { "horvex.settings.v1": { "data": "eyJ0d2VsdmVIb3VyIjp0cnVlfQ==" } }
//     Base64 keeps the bytes exact whatever they are, even when they are not
//     valid JSON or UTF-8, so a record that cannot be decoded is never altered.
// Members of any other shape are kept untouched when the file is rewritten.
//
// Concurrency: several processes may use the same suite at once. Every read
// looks at the file again and parses it again when it changed (its inode, size
// or times differ), so a reader always sees the latest complete write. Every
// change is an edit applied to the file as it stands, under a lock file
// ("<file>.lock", QLockFile), and written whole or not at all (a temporary file,
// every write checked, renamed over the old one), so no reader ever sees a torn
// file and no two writers lose each other's keys. A lock left by a writer that
// died is broken at once; a change that still cannot be written is kept and
// retried (see the changes below), and told (`waitingChanges`), never dropped silently. A window's thread never waits
// for the lock: it tries once and leaves the rest to the retry.
//
// Damaged files: a file that is not a JSON object, is far larger than a suite
// can be (4 MiB) or is not a regular file (a FIFO, a folder) is never opened
// for reading. It reads as what this process last read of it whole (nothing,
// when it never did): a file damaged underneath a running program costs it
// nothing it holds. Before the next change rewrites it, it is renamed aside to
// "<file>.corrupt" (or "<file>.corrupt.N" when that exists), so whatever it held
// can still be recovered by hand; the copies stay few (Platform/Storage/DamagedFile.h).
// That write puts back what the process held, with the change, and a note of
// where the damaged file went (`damagedFileReplaced`), and says so on stderr and
// through `damagedFileReplacedNotification`.
// For the same reason no change ever makes the file larger than a read accepts:
// such a change is refused and the file keeps what it holds. A file that is there but cannot be read
// (no permission, an I/O error) reads as empty too, but is never replaced: the
// changes wait in this process until it can be read, and are lost if it cannot be
// read before the process ends.
class DefaultsStore {
public:
    // The largest file a read accepts, and so the largest a change may make: a suite holds
    // settings and a few cached answers, tens of kilobytes.
    static constexpr qint64 maximumFileSize = 4 * 1024 * 1024;

    // The domain name that stands for the standard defaults.
    static QString standardDomainName();
    // The folder holding every domain's file ($XDG_CONFIG_HOME/rarirad-erud).
    static QString directoryPath();

    // The named suite, or nothing when it cannot be opened: an empty name, a
    // name that is not a plain file name (path separators, "." or ".."), the
    // standard domain's own name, or a folder that cannot be created.
    static std::optional<DefaultsStore> suite(const QString& name);
    // The process's standard defaults; always available (when its folder
    // cannot be written, changes are refused and reads find nothing).
    static DefaultsStore standard();

    QString domainName() const { return m_domain; }
    QString filePath() const;

    // What is at the suite's path.
    enum class FileState {
        absent,     // no file yet
        readable,   // a file that reads as a JSON object (or is empty)
        damaged,    // not a JSON object, too large, or not a regular file: set aside before the next write
        unreadable, // there, but cannot be read: never overwritten
    };
    FileState fileState() const;

    struct Inspection {
        FileState state = FileState::absent;
        QString problem;               // what is wrong, for a damaged or unreadable file
        std::optional<QString> keptAs; // where a damaged file was set aside
    };
    // Looks at the file, and sets a damaged one aside at once (under the lock) rather than at
    // the next write, so whoever asks can tell the user where it went. One damaged since this
    // process read it whole is replaced by what it held, as a write does (and told as a write
    // tells it): the inspection then finds the file readable.
    Inspection setDamagedFileAside() const;

    // A write that replaced a damaged file, as its note in the file tells it, until the user has
    // been told (`forgetDamagedFileReplaced`).
    struct ReplacedFile {
        QString keptAs;               // where the damaged file was kept
        QString problem;              // what was wrong with it
        bool keptWhatWasHeld = false; // the writer put back what it held of the file, not nothing
    };
    std::optional<ReplacedFile> damagedFileReplaced() const;
    // Removes the note; true once it is gone from the file.
    bool forgetDamagedFileReplaced() const;
    static QString damagedFileReplacedKey(); // "horvex.store.damagedFileReplaced"
    // Posted on the `NotificationCenter` when a write of this process replaced a damaged file.
    static QString damagedFileReplacedNotification();

    // Reads. Each one looks at the file again; a missing, empty, damaged or unreadable file holds nothing.
    bool contains(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    // A number, or nothing when the key is absent or holds no number.
    std::optional<double> number(const QString& key) const;
    // 0 when the key is absent or holds no number.
    double doubleValue(const QString& key) const { return number(key).value_or(0.0); }
    // The boolean stored, a number other than 0 as true; false when absent.
    bool boolValue(const QString& key) const;
    QStringList keys() const;
    // The whole domain as stored (data values in their {"data": base64} form).
    QJsonObject dictionaryRepresentation() const;

    // Changes (a store is only a handle on its file, so changing is const).
    // Each returns true once the change is on disk. False when it is not: a
    // non-finite number (which JSON cannot hold) is refused outright, and so is a
    // change that would make the file larger than a read accepts (named on
    // stderr and in `refusedChanges`; the file stays as it was); a change
    // that could not take the lock (at once on a window's thread, within a second
    // elsewhere), or could not be written whole, is
    // kept in this process instead (reads here see it at once) and written
    // before the next change to the file, by a retry timer while the
    // application runs, and at the latest by the last try on the way out
    // (`writePendingChanges`).
    bool set(const QByteArray& data, const QString& key) const;
    bool set(const QString& value, const QString& key) const;
    bool set(double value, const QString& key) const;
    bool set(bool value, const QString& key) const;
    // A C string would silently pick the bool overload.
    bool set(const char* value, const QString& key) const = delete;
    bool removeObject(const QString& key) const;

    // A change to the whole stored object, applied to the file as it stands at the moment
    // it is written (and, while it waits, to what reads in this process see). It must
    // depend on nothing but its argument: it may run more than once.
    using Edit = std::function<void(QJsonObject&)>;
    // Applies `edit` under the lock; `key` names the member it changes (for
    // `withdrawWaitingChanges`). True once on disk, as `set`. `onWritten` is called on the
    // application's thread when the change has changed the file: at once, or when a change
    // that had to wait is written later.
    bool update(const QString& key, Edit edit, std::function<void()> onWritten = {}) const;

    // Empties the named domain: removes its file. Works on any domain name that
    // `suite` would accept and on `standardDomainName()`.
    bool removePersistentDomain(const QString& name) const;

    // True while some change in this process still waits to be written.
    static bool hasPendingChanges();

    // A change of this process that waits to be written, and why the last try failed.
    struct WaitingChange {
        QString filePath;
        QString key;
        QString problem; // in words for the user: "another program is using the settings file", ...
        // Only because another process held the file's lock: ordinary contention, usually over
        // within moments, so not worth telling the user at once.
        bool lockBusy = false;
        bool operator==(const WaitingChange&) const = default;
    };
    // Every waiting change, one per file and key, oldest first.
    static QList<WaitingChange> waitingChanges();
    // Posted on the `NotificationCenter` whenever the waiting changes, or why they wait, change
    // (not on every retry that fails the same way).
    static QString waitingChangesNotification();

    // Tries to write every waiting change now, waiting a few seconds for locks, and gives what
    // still waits. For the way out of a program: called from `main` after the event loop has
    // ended (and by itself when the event loop ends), while everything the changes use still
    // lives. Nothing is written after `main` returns: what still waits then is lost, so the
    // program names it before it ends.
    static QList<WaitingChange> writePendingChanges();
    // Tries every waiting change once without waiting for any lock, and gives what still waits: for
    // a window that must not stall while it waits for another program to let go of the file.
    static QList<WaitingChange> tryPendingChangesNow();
    // Drops every change of this process that waits, and gives them: for a person who chose not
    // to wait for another program to let go of the file. The files keep what they hold.
    static QList<WaitingChange> giveUpWaitingChanges();
    // The changes of this process refused because they would have made their file larger than a
    // read accepts (in the form of a waiting change; `problem` says why): never written, the file
    // keeps what it held. One is forgotten once a later change of its key is written. Told
    // through `waitingChangesNotification` too.
    static QList<WaitingChange> refusedChanges();
    // Drops this process's waiting changes of one key, for a caller that gave up on a change
    // it could not write and told the user so: the file keeps what it holds, and reads see it
    // again. True when a change was dropped.
    bool withdrawWaitingChanges(const QString& key) const;

    // The object stored in a file (without waiting changes), or empty. `damaged`
    // tells whether a non-empty file failed to parse.
    static QJsonObject readObject(const QString& path, bool* damaged);

    // The bytes of a data value in its stored {"data": base64} form, or nothing for any other value.
    static std::optional<QByteArray> dataValue(const QJsonValue& value);
    // The stored form of a data value.
    static QJsonValue dataMemberValue(const QByteArray& data);

private:
    explicit DefaultsStore(QString domain, QString fileName) : m_domain(std::move(domain)), m_fileName(std::move(fileName)) {}

    bool change(const QString& key, const std::optional<QJsonValue>& value) const;
    // The file as stored with this process's waiting changes applied.
    QJsonObject current() const;

    QString m_domain;
    QString m_fileName;
};

} // namespace horvex
