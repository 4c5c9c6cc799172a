#pragma once

#include <QByteArray>
#include <QString>

namespace horvex {

// A file this program cannot make sense of is kept for the user instead of
// being written over: renamed to "<file>.corrupt" the first time, then to
// "<file>.corrupt.N" with N one past the highest number kept. Returns where its
// contents are kept; empty when it could not be moved (then the caller must not
// write over it either).
//
// Kept copies stay few, whatever keeps damaging the file (a sync tool putting
// back a torn copy before every save, say): a file byte for byte the same as a
// copy already kept is removed instead of kept twice, and the name of that copy
// is returned; of the others, the first ever kept ("<file>.corrupt", the one
// most likely to hold what the user had) and the newest ones are kept, at most
// `maximumKeptCopies` in all, and older copies in between are removed.
QString keepDamagedFileAside(const QString& path);

// Keeps `bytes` (what the program could not use of a file it otherwise reads) in a new file
// "<path><suffix>", or "<path><suffix>.N" past the highest number kept, under the same rules:
// the same bytes kept once, the first and the newest copies at most `maximumKeptCopies`.
// Nothing at those names is ever written over. Where the bytes are kept; empty when they
// could not be written.
QString keepCopyAside(const QString& path, const QString& suffix, const QByteArray& bytes);

inline constexpr int maximumKeptCopies = 3;

} // namespace horvex
