#pragma once

#include <QString>

namespace horvex {

// This user's private folder for locks and sockets that only this machine's
// processes share: $XDG_RUNTIME_DIR, or Qt's own private fallback under the
// temporary folder when the variable is unset or unfit. Unlike the shared
// temporary folder, nobody else can create names in it, so nothing another
// user plants can pose as one of our locks or as a running instance.
//
// Anything found at a name in it is still checked before it is trusted: an
// entry that this user does not own, or that is not of the kind expected, was
// not made by this program.
namespace RuntimeDirectory {

// The folder, checked to be a real directory owned by this user that nobody
// else may enter (mode 0700); empty when no such folder can be had.
QString path();

// The kind of entry a name is meant to hold.
enum class EntryKind { file, socket };

// Whether the entry at `path` itself (a symbolic link is not followed) exists,
// belongs to this user and is of the given kind.
bool holdsOwn(const QString& path, EntryKind kind);

// Clears the way for an entry of ours at `path`: whatever stands there that
// `holdsOwn` does not accept (another owner, a link, a folder, a pipe, ...) is
// removed. True when the name is now free or holds an entry of ours.
bool clearForeign(const QString& path, EntryKind kind);

} // namespace RuntimeDirectory

} // namespace horvex
