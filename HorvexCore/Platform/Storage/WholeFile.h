#pragma once

#include <QByteArray>
#include <QString>

namespace horvex {

// Reading and replacing a small file of the user's as a whole, or not at all.
namespace WholeFile {

// What reading a file found.
enum class ReadState {
    absent,     // nothing at the path
    read,       // a regular file, read whole into `bytes`
    tooLarge,   // a regular file past the caller's cap: not read
    notRegular, // a FIFO, a folder, a device…: not opened for reading, so nothing can hang on it
    unreadable, // it is there but cannot be read (permission, an I/O error): never to be replaced
};

struct ReadResult {
    ReadState state = ReadState::absent;
    QByteArray bytes;
    int error = 0; // errno for `unreadable`
    // Identity of what was read (device, inode, size, change and modification times), so a
    // caller can tell cheaply whether the file has changed since.
    QByteArray stamp;
    // Its content changed long enough ago (two seconds) that any later change shows in its
    // stamp: a rewrite of the same size within one tick of a coarse file clock would not.
    bool settled = false;
};

// Reads the file at `path` when it is a regular file of at most `maxBytes`.
ReadResult read(const QString& path, qint64 maxBytes);

// The identity `read` would give the file now, without opening it; empty when nothing is there.
QByteArray stamp(const QString& path);

// Where `write` puts the file at `path`: the end of its chain of symbolic links, in its folder's
// own spelling (links in the folders above resolved too, when that folder is there). Two paths
// that lead to one file give the same answer, so a lock that guards the file is named after it.
QString writtenPath(const QString& path);

// Replaces the file at `path` (where a link leads, when it is one: `writtenPath`) with `bytes`
// through a copy beside it ("<file>.rarirad-erud-save-XXXXXX") renamed over it, every write
// checked, the copy on the disk before the rename and the folder's new entry after it: on any
// failure (a full disk, a file-size limit, no permission) the copy is dropped, the old file stays
// as it was, false is returned and `error` (when given) says why.
//
// A replaced file keeps its permissions, its group (when this process may give it that group:
// it is a member, or it is root), its owner (root only) and its extended attributes, access
// control lists among them (all but those this process may not set: "trusted.*" and "security.*"
// ones for a process without the privilege). It is a new file all the same: other hard links to
// the old one keep the old contents (said once on stderr), as an atomic replacement must.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The mark in the names of `write`'s copies: ".rarirad-erud-save-".
QString copyMarker();

// Removes copies of `write` left beside the file at `path` by a writer killed before its rename
// (older than a few seconds, so a writer still at work keeps its own). Only names `write` gives
// are touched: the user's own copies ("<file>.backup", "<file>.202612", ...) stay.
void removeLeftoverCopies(const QString& path);

// A short text for a read that found the file there but could not use it.
QString describe(const ReadResult& result);

} // namespace WholeFile

} // namespace horvex
