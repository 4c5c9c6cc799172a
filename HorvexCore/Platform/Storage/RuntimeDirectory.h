#pragma once

#include <QString>

namespace horvex {

// This user's private folder for locks and sockets that only this machine's
// processes share. Unlike the shared temporary folder, nobody else can create
// names in it, so nothing another user plants can pose as one of our locks or
// as a running instance. In order of preference:
//
//   1. $XDG_RUNTIME_DIR, when it is a folder of this user's closed to others;
//   2. "runtime-<user>" in the temporary folder, made with mode 0700 when it is
//      not there (the fallback other programs use too);
//   3. "rarirad-erud/runtime" in this user's cache folder, made with mode 0700:
//      for a session without the variable whose fallback another user took
//      first (a folder, a file or a link of theirs at that name in /tmp).
//
// Each candidate is taken only when it is a real folder (not a link) owned by
// this user that nobody else may enter. Anything found at a name in it is still
// checked before it is trusted: an entry that this user does not own, or that
// is not of the kind expected, was not made by this program.
namespace RuntimeDirectory {

// The folder; empty when none of the candidates can be had.
QString path();

// The longest path a local socket can be bound to: the kernel's sun_path, less its closing NUL.
constexpr qsizetype maximumSocketPathBytes = 107;

// Where the local socket called `name` lives: in the folder above when its path fits a socket's
// (`maximumSocketPathBytes`). A longer one (a long cache folder, a long XDG_RUNTIME_DIR) cannot be
// bound or reached, so then the socket lives in a private folder of short name in the temporary
// folder, made with mode 0700 under a name nobody can guess, which a link "<name>.folder" in the
// runtime folder points to: only this user can write that link, so every start of this user finds
// the same folder and nobody else can plant one. `make` makes that folder (anew when the link's
// target is gone or not fit) and the link; it is only for a caller that holds the socket's lock,
// or two starts could each make their own. Empty when there is no runtime folder, when a socket
// needs a folder that is not made yet, or when no place is short enough (`problem` says which).
QString socketPath(const QString& name, bool make, QString* problem = nullptr);

// `path` as the file system knows it: absolute, links followed, no "." or "..", no trailing
// slash, so that one folder spelled in several ways names one socket. The part that does not
// exist yet is kept, cleaned, below the nearest folder that does.
QString canonicalPath(const QString& path);

// The kind of entry a name is meant to hold.
enum class EntryKind { file, socket };

// Whether the entry at `path` itself (a symbolic link is not followed) exists,
// belongs to this user and is of the given kind.
bool holdsOwn(const QString& path, EntryKind kind);

// Clears the way for an entry of ours at `path`: whatever stands there that
// `holdsOwn` does not accept (another owner, a link, a pipe, an empty folder) is
// removed; a folder with something in it is not thrown away but moved aside to a
// free name beside it, given in `movedTo`. True when the name is now free or
// holds an entry of ours; otherwise `problem` (when given) says what is in the way.
bool clearForeign(const QString& path, EntryKind kind, QString* movedTo = nullptr, QString* problem = nullptr);

// An exclusive lock (flock) on a file in the runtime folder, held while the object
// lives, so that a look for a running instance and the start of listening are one
// step for every start of this user. Released when the process ends, however it ends.
class ExclusiveLock {
public:
    // Waits at most `waitMs` for the lock at `path`; `isLocked` tells whether it was had,
    // and `problem` why not.
    ExclusiveLock(const QString& path, int waitMs);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    bool isLocked() const { return m_fd >= 0; }
    QString problem() const { return m_problem; }

private:
    int m_fd = -1;
    QString m_problem;
};

} // namespace RuntimeDirectory

} // namespace horvex
