#pragma once

#include "Model/ClockFace.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace horvex {

// The word clock: a fixed rectangle of letters in which the words of the spoken
// time light up. It is the default face and the one every unknown face id falls
// back to.
class WordClockFace : public ClockFace {
public:
    // Which kind of word a cell may belong to; a word only ever lights cells of its own kind.
    enum class CellType { none, desc, minutes, hours };

    struct Cell {
        QString glyph;                   // one user-perceived character; lower case in the letter grids
        CellType type = CellType::none;
        std::optional<QString> special;  // a mark drawn beside the glyph
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    struct PhraseWord {
        QString word;
        CellType type = CellType::none;
        friend bool operator==(const PhraseWord&, const PhraseWord&) = default;
    };

    // An English word spelled in phonetic symbols, one symbol per cell.
    struct IPAToken {
        QString word;
        CellType type = CellType::none;
        QStringList glyphs;
        friend bool operator==(const IPAToken&, const IPAToken&) = default;
    };

    // Rows top to bottom, cells left to right; cell index = row × (cells in row 0) + column.
    using Grid = QList<QList<Cell>>;

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;
    bool changesOnlyOnTheMinute(const FaceEnvironment&) const override { return true; } // words, no seconds

    static const QStringList& languages();
    static QString defaultLanguage() { return QStringLiteral("en"); }

    // The phonetic grid when the variant or the language is exactly "ipa"; otherwise
    // the language's letter grid, English for a language without one. Built once, shared.
    static const Grid& grid(const QString& language, const std::optional<QString>& variant);
    static std::optional<IPAToken> ipaToken(const QString& word, CellType type);

    static QList<PhraseWord> phraseWords(const QString& language, int hour, int minute);
    static QList<PhraseWord> ipaPhraseWords(int hour, int minute);
    static QSet<int> letterLitCells(const QList<PhraseWord>& words, const Grid& grid);
    static QSet<int> ipaLitCells(const QList<PhraseWord>& words, const Grid& grid);
    static QSet<int> litCells(int hour, int minute, const QString& language, const std::optional<QString>& variant);
};

QChar rawValue(WordClockFace::CellType type);
std::optional<WordClockFace::CellType> fromRawValueCellType(QChar raw);

inline size_t qHash(WordClockFace::CellType type, size_t seed = 0) noexcept
{
    return ::qHash(rawValue(type), seed);
}

} // namespace horvex
