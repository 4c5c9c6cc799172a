#pragma once

#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace horvex {

// A string cut into user-perceived characters (grapheme clusters), the unit in
// which word faces count letters and fill cells.
inline QStringList userCharacters(const QString& text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

inline qsizetype userCharacterCount(const QString& text)
{
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        if (finder.position() > start)
            ++count;
        start = finder.position();
    }
    return count;
}

} // namespace horvex
