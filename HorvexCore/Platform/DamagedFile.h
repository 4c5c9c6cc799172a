#pragma once

#include <QString>

namespace horvex {

// A file this program cannot make sense of is kept for the user instead of
// being written over: renamed to "<file>.corrupt", or "<file>.corrupt.N" when
// that name is taken. Returns where it went; empty when it could not be moved
// (then the caller must not write over it either).
QString keepDamagedFileAside(const QString& path);

} // namespace horvex
