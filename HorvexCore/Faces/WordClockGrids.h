#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace horvex::wordclock {

// One designed row of a letter grid: its letters and, character for character,
// the raw cell type of each letter ('.', 'd', 'm', 'h').
struct LetterRow {
    QString letters;
    QString types;
};

// The designed letter grids, one per written language, in the order the face lists them.
const QList<std::pair<QString, QList<LetterRow>>>& letterGridSource();

} // namespace horvex::wordclock
