/*
 * Turns built-in word tables into the cell grids that the word clock lights and draws. Letter
 * grids come from paired strings of letters and type characters, split cell by cell; the phonetic
 * grid is packed word by word from a token table, with fillers picked by a fixed-seed generator.
 * grid() builds both kinds on its first call and afterwards hands out references to them. Cells
 * are addressed by a running index, row × width + column, so each grid has to be a full rectangle.
 */
#include "Faces/WordClockGrids.h"

#include "Faces/UserCharacters.h"
#include "Faces/WordClockFace.h"

#include <QHash>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace horvex {

namespace wordclock {

// Each row pairs its letters with one type character per letter: d, m and h mark the kinds of
// word, and a dot marks a filler. Neighbouring words may share a letter: in the German row
// "zehneunkuhr", "zehn" takes columns 0 to 3 and "neun" columns 3 to 6. The type also separates
// equal spellings, such as the English "five" for minutes in the third row and for hours in the
// seventh. When a letter moves, its type character must move with it.
const QList<std::pair<QString, QList<LetterRow>>>& letterGridSource()
{
    static const QList<std::pair<QString, QList<LetterRow>>> source{
        {u"en"_s, {
            {u"itlisasampm"_s, u"dd.dd..dddd"_s},
            {u"acquarterdc"_s, u"..mmmmmmm.."_s},
            {u"twentyfivex"_s, u"mmmmmmmmmm."_s},
            {u"halfstenfto"_s, u"mmmm.mmm.dd"_s},
            {u"pasterunine"_s, u"dddd...hhhh"_s},
            {u"onesixthree"_s, u"hhhhhhhhhhh"_s},
            {u"fourfivetwo"_s, u"hhhhhhhhhhh"_s},
            {u"eighteleven"_s, u"hhhhhhhhhhh"_s},
            {u"seventwelve"_s, u"hhhhhhhhhhh"_s},
            {u"tenseoclock"_s, u"hhh..dddddd"_s},
        }},
        {u"de"_s, {
            {u"eskistafünf"_s, u"dd.ddd.mmmm"_s},
            {u"zehnzwanzig"_s, u"mmmmmmmmmmm"_s},
            {u"dreiviertel"_s, u"mmmmmmmmmmm"_s},
            {u"vorfunknach"_s, u"ddd....dddd"_s},
            {u"halbaelfünf"_s, u"mmmm.hhhhhh"_s},
            {u"einsxamzwei"_s, u"hhhh.ddhhhh"_s},
            {u"dreipmjvier"_s, u"hhhhdd.hhhh"_s},
            {u"sechsnlacht"_s, u"hhhhh..hhhh"_s},
            {u"siebenzwölf"_s, u"hhhhhhhhhhh"_s},
            {u"zehneunkuhr"_s, u"hhhhhhh.ddd"_s},
        }},
        {u"fr"_s, {
            {u"ilnestodeux"_s, u"dd.ddd.hhhh"_s},
            {u"quatretrois"_s, u"hhhhhhhhhhh"_s},
            {u"neufunesept"_s, u"hhhhhhhhhhh"_s},
            {u"huitsixcinq"_s, u"hhhhhhhhhhh"_s},
            {u"midixminuit"_s, u"hhhhhhhhhhh"_s},
            {u"onzerheures"_s, u"hhhh.dddddd"_s},
            {u"moinsoledix"_s, u"ddddd.ddmmm"_s},
            {u"etrquartpmd"_s, u"dd.mmmmm..."_s},
            {u"vingt-cinqu"_s, u"mmmmmmmmmmh"_s},
            {u"etsdemiepam"_s, u"dd.mmmmm..."_s},
        }},
        {u"it"_s, {
            {u"sonorlebore"_s, u"dddd.ddhhhh"_s},
            {u"erlunasduez"_s, u"hhhhhhhhhhh"_s},
            {u"treottonove"_s, u"hhhhhhhhhhh"_s},
            {u"dieciundici"_s, u"hhhhhhhhhhh"_s},
            {u"dodicisette"_s, u"hhhhhhhhhhh"_s},
            {u"quattrocsei"_s, u"hhhhhhh.hhh"_s},
            {u"cinqueameno"_s, u"hhhhhhddddd"_s},
            {u"ecunoquarto"_s, u"d.dd.mmmmmm"_s},
            {u"venticinque"_s, u"mmmmmmmmmmm"_s},
            {u"diecipmezza"_s, u"mmmmmmmmmmm"_s},
        }},
        {u"es"_s, {
            {u"esonelasuna"_s, u"dddd.dddhhh"_s},
            {u"dositresoam"_s, u"hhhhhhhhhhh"_s},
            {u"cuatrocinco"_s, u"hhhhhhhhhhh"_s},
            {u"seisasieten"_s, u"hhhhhhhhhhh"_s},
            {u"ochonuevepm"_s, u"hhhhhhhhhhh"_s},
            {u"ladiezsonce"_s, u"hhhhhhhhhhh"_s},
            {u"docelymenos"_s, u"hhhhhdddddd"_s},
            {u"oveintediez"_s, u"dmmmmmmmmmm"_s},
            {u"veinticinco"_s, u"mmmmmmmmmmm"_s},
            {u"mediacuarto"_s, u"mmmmmmmmmmm"_s},
        }},
        {u"nl"_s, {
            {u"hetisavijfx"_s, u"ddddd.mmmm."_s},
            {u"tienckwartm"_s, u"mmmm.mmmmm."_s},
            {u"overnvoorpq"_s, u"dddd.dddd.."_s},
            {u"halfuurbyzw"_s, u"mmmmddd...."_s},
            {u"eendriezesf"_s, u"hhhhhhhhhh."_s},
            {u"tweexvijfyz"_s, u"hhhh.hhhh.."_s},
            {u"vierzevenqp"_s, u"hhhhhhhhh.."_s},
            {u"achtnegenmk"_s, u"hhhhhhhhh.."_s},
            {u"tienelfcdbj"_s, u"hhhhhhh...."_s},
            {u"twaalfprstx"_s, u"hhhhhh....."_s},
        }},
        {u"pt"_s, {
            {u"éasãoashrtz"_s, u"ddddddd...."_s},
            {u"emeiacmenos"_s, u"dmmmm.ddddd"_s},
            {u"vintecincox"_s, u"mmmmmmmmmm."_s},
            {u"quinzedezco"_s, u"mmmmmmmmm.."_s},
            {u"horasybjkfg"_s, u"ddddd......"_s},
            {u"umaduastrês"_s, u"hhhhhhhhhhh"_s},
            {u"quatrocinco"_s, u"hhhhhhhhhhh"_s},
            {u"seisasetebc"_s, u"hhhh.hhhh.."_s},
            {u"oitoxnoveyz"_s, u"hhhh.hhhh.."_s},
            {u"dezonzedoze"_s, u"hhhhhhhhhhh"_s},
        }},
        {u"sv"_s, {
            {u"klockanpärq"_s, u"ddddddd.dd."_s},
            {u"fembjkvarts"_s, u"mmm..mmmmm."_s},
            {u"tiozöverixy"_s, u"mmm.ddddd.."_s},
            {u"halvncdgpqu"_s, u"mmmm......."_s},
            {u"ettatvåtreb"_s, u"hhh.hhhhhh."_s},
            {u"fyrafemsext"_s, u"hhhhhhhhhh."_s},
            {u"sjuåttaniop"_s, u"hhhhhhhhhh."_s},
            {u"tioelvatolv"_s, u"hhhhhhhhhhh"_s},
            {u"pervanligts"_s, u"..........."_s},
            {u"godnattfika"_s, u"..........."_s},
        }},
        {u"eo"_s, {
            {u"estaslakajh"_s, u"dddddddddd."_s},
            {u"antaŭiuplmr"_s, u"ddddd......"_s},
            {u"kvindekxyzw"_s, u"mmmmmmm...."_s},
            {u"kvaronopqrs"_s, u"mmmmmmm...."_s},
            {u"dudekkvinlt"_s, u"mmmmmmmmm.."_s},
            {u"duonoabcfgh"_s, u"mmmmm......"_s},
            {u"unudutrises"_s, u"hhhhhhhhhhh"_s},
            {u"kvarkvinsep"_s, u"hhhhhhhhhhh"_s},
            {u"oknaŭdekilm"_s, u"hhhhhhhh..."_s},
            {u"dekunudekdu"_s, u"hhhhhhhhhhh"_s},
        }},
    };
    return source;
}

} // namespace wordclock

namespace {

using CellType = WordClockFace::CellType;
using Cell = WordClockFace::Cell;
using Grid = WordClockFace::Grid;

// Phonetic spellings; every symbol used is one UTF-16 unit, one cell each.
struct TokenSource {
    QString word;
    CellType type;
    // All symbols in one string, stress and length marks included; each becomes a cell of its own,
    // so "pɑːst" fills five cells.
    QString glyphs;
};

const QList<WordClockFace::IPAToken>& ipaTokens()
{
    static const QList<WordClockFace::IPAToken> tokens = [] {
        const QList<TokenSource> source{
        {u"it"_s, CellType::desc, u"ɪt"_s},
        {u"is"_s, CellType::desc, u"ɪz"_s},
        {u"a"_s, CellType::desc, u"ə"_s},
        {u"oclock"_s, CellType::desc, u"əˈklɒk"_s},
        {u"till"_s, CellType::desc, u"tɪl"_s},
        {u"past"_s, CellType::desc, u"pɑːst"_s},
        {u"five"_s, CellType::minutes, u"faɪv"_s},
        {u"ten"_s, CellType::minutes, u"tɛn"_s},
        {u"quarter"_s, CellType::minutes, u"ˈkwɔːtə"_s},
        {u"twenty"_s, CellType::minutes, u"ˈtwɛnti"_s},
        {u"twentyfive"_s, CellType::minutes, u"ˈtwɛntifaɪv"_s},
        {u"half"_s, CellType::minutes, u"hɑːf"_s},
        {u"one"_s, CellType::hours, u"wʌn"_s},
        {u"two"_s, CellType::hours, u"tuː"_s},
        {u"three"_s, CellType::hours, u"θriː"_s},
        {u"four"_s, CellType::hours, u"fɔː"_s},
        {u"five"_s, CellType::hours, u"faɪv"_s},
        {u"six"_s, CellType::hours, u"sɪks"_s},
        {u"seven"_s, CellType::hours, u"ˈsɛvən"_s},
        {u"eight"_s, CellType::hours, u"eɪt"_s},
        {u"nine"_s, CellType::hours, u"naɪn"_s},
        {u"ten"_s, CellType::hours, u"tɛn"_s},
        {u"eleven"_s, CellType::hours, u"ɪˈlɛvən"_s},
        {u"twelve"_s, CellType::hours, u"twɛlv"_s},
        };
        QList<WordClockFace::IPAToken> result;
        for (const TokenSource& token : source) {
            QStringList glyphs;
            // Splitting by QChar is right only while each symbol is a single UTF-16 unit; a
            // surrogate pair or a combining mark would be spread over two cells.
            for (QChar symbol : token.glyphs)
                glyphs.append(QString(symbol));
            result.append({token.word, token.type, glyphs});
        }
        return result;
    }();
    return tokens;
}

// The order in which the phonetic words are laid into the grid.
const QList<WordClockFace::PhraseWord>& ipaGridOrder()
{
    // The order follows the spoken phrase: minutes, then past or till, then the hour, then oclock.
    // "five" and "ten" appear twice, once as minutes and once as hours, so that "five past five"
    // finds both words in reading order.
    static const QList<WordClockFace::PhraseWord> order{
        {u"it"_s, CellType::desc},        {u"is"_s, CellType::desc},         {u"a"_s, CellType::desc},
        {u"quarter"_s, CellType::minutes}, {u"twenty"_s, CellType::minutes},  {u"twentyfive"_s, CellType::minutes},
        {u"five"_s, CellType::minutes},   {u"ten"_s, CellType::minutes},     {u"half"_s, CellType::minutes},
        {u"past"_s, CellType::desc},      {u"till"_s, CellType::desc},       {u"one"_s, CellType::hours},
        {u"two"_s, CellType::hours},      {u"three"_s, CellType::hours},     {u"four"_s, CellType::hours},
        {u"five"_s, CellType::hours},     {u"six"_s, CellType::hours},       {u"seven"_s, CellType::hours},
        {u"eight"_s, CellType::hours},    {u"nine"_s, CellType::hours},      {u"ten"_s, CellType::hours},
        {u"eleven"_s, CellType::hours},   {u"twelve"_s, CellType::hours},    {u"oclock"_s, CellType::desc},
    };
    return order;
}

// Symbols that fill the cells between and after the phonetic words.
const QString& ipaFillerGlyphs()
{
    // The length and order of this string decide which symbol a draw selects, so editing it
    // changes the fillers across the phonetic grid.
    static const QString fillers = u"əɪɛʌɑɔæʊuieoaθðʃʒŋktpbdgfvszlrmnwjhːˈ"_s;
    return fillers;
}

// Mulberry32: a small fixed-seed generator, so the filler symbols are the same on every run.
class Mulberry32 {
public:
    explicit Mulberry32(quint32 seed) : state_(seed) {}
    quint32 next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The step is odd,
        // so the state passes through all 2^32 values before it repeats.
        state_ += 0x6D2B79F5u;
        // The "| 1u" and "| 61u" make the multipliers odd; an even one would lose the top bits of
        // the other factor.
        quint32 t = (state_ ^ (state_ >> 15)) * (state_ | 1u);
        t ^= t + ((t ^ (t >> 7)) * (t | 61u));
        return t ^ (t >> 14);
    }

private:
    quint32 state_;
};

Grid makeIPAGrid()
{
    // No token may have more symbols than this, or its row would come out wider than the rest and
    // break the cell indexes. The longest, "twentyfive", has 11.
    constexpr int rowLimit = 13;
    Mulberry32 generator(423);
    const QString& fillers = ipaFillerGlyphs();
    auto filler = [&] {
        // Scales a 32-bit draw to an index from 0 to size - 1. With 37 fillers, a draw of
        // 0x80000000 gives 18.5, cut to 18. The product needs 64 bits, since it can exceed 32.
        const quint64 index = (quint64(generator.next()) * quint64(fillers.size())) >> 32;
        return Cell{QString(fillers.at(qsizetype(index))), CellType::none, std::nullopt};
    };

    Grid rows;
    QList<Cell> current;
    for (const WordClockFace::PhraseWord& entry : ipaGridOrder()) {
        // Word and type are looked up together, so an entry here must match a token in both; one
        // that does not is left out of the grid.
        const std::optional<WordClockFace::IPAToken> token = WordClockFace::ipaToken(entry.word, entry.type);
        if (!token)
            continue;
        // The extra cell is the filler that parts this word from the one before. The first three
        // words take 2 + 3 + 2 = 7 cells; "quarter" needs 8 more, and 15 is over 13, so it opens a
        // new row. Later "five", "ten" and "half" come to 4 + 4 + 5 = 13 and fill a row exactly.
        const qsizetype need = token->glyphs.size() + (current.isEmpty() ? 0 : 1);
        if (current.size() + need > rowLimit) {
            rows.append(current);
            current.clear();
        }
        // Tested again after the possible row break, so a word that opens a row gets no filler in
        // front of it.
        if (!current.isEmpty())
            current.append(filler());
        for (const QString& glyph : token->glyphs)
            current.append(Cell{glyph, token->type, std::nullopt});
    }
    // The loop stores a row only when the next word does not fit, so the last row is still pending
    // here.
    if (!current.isEmpty())
        rows.append(current);
    // Padding comes after every word is placed, so the generator's draws interleave in this order.
    for (QList<Cell>& row : rows) {
        // Brings the short rows up to 13 cells, which the index formula depends on: the first row,
        // for instance, holds 7 cells and gets 6 fillers.
        while (row.size() < rowLimit)
            row.append(filler());
    }
    return rows;
}

// Decorations drawn beside a glyph, by language and cell index.
const QHash<QString, QHash<int, QString>>& specialGlyphs()
{
    static const QHash<QString, QHash<int, QString>> specials{
        {u"en"_s, {{104, u"\u2019"_s}}},  // the apostrophe of O'CLOCK
    };
    return specials;
}

QHash<QString, Grid> makeLetterGrids()
{
    QHash<QString, Grid> grids;
    const auto& specials = specialGlyphs();
    for (const auto& [language, rows] : wordclock::letterGridSource()) {
        // A language without decorations yields an empty hash here, so none of its cells gets a
        // mark.
        const QHash<int, QString> languageSpecials = specials.value(language);
        Grid grid;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QStringList letters = userCharacters(rows[r].letters);
            const QStringList types = userCharacters(rows[r].types);
            // Letters and types out of step would light the wrong cells: a fault in the
            // built-in data, not something to carry on with.
            if (letters.size() != types.size()) {
                // qFatal ends the process. Since the first call to grid() builds all the letter
                // grids, a mismatch in one language stops the program whichever language was asked
                // for.
                qFatal("word clock grid %s row %lld: %lld letters but %lld types", qPrintable(language),
                       qlonglong(r), qlonglong(letters.size()), qlonglong(types.size()));
            }
            QList<Cell> row;
            for (qsizetype c = 0; c < letters.size(); ++c) {
                // An unknown type character leaves the letter a filler.
                const std::optional<CellType> type =
                    types[c].size() == 1 ? fromRawValueCellType(types[c].at(0)) : std::nullopt;
                // Uses the width of the current row, while the lookup in render() uses that of row
                // 0. The two agree because the rows in the table are all 11 letters wide, a
                // property to keep when adding a language.
                const int index = int(r * letters.size() + c);
                std::optional<QString> special;
                if (languageSpecials.contains(index))
                    special = languageSpecials.value(index);
                row.append(Cell{letters[c], type.value_or(CellType::none), special});
            }
            grid.append(row);
        }
        grids.insert(language, grid);
    }
    return grids;
}

} // namespace

// Must stay the exact inverse of fromRawValueCellType(). The qHash overload for CellType also
// builds on it, so each type needs a character of its own.
QChar rawValue(WordClockFace::CellType type)
{
    switch (type) {
    case CellType::none: return u'.';
    case CellType::desc: return u'd';
    case CellType::minutes: return u'm';
    case CellType::hours: return u'h';
    }
    return u'.';
}

// A dot is a known type, none, whereas an unknown character gives nullopt, so callers can tell a
// declared filler from a bad character.
std::optional<WordClockFace::CellType> fromRawValueCellType(QChar raw)
{
    switch (raw.unicode()) {
    case u'.': return CellType::none;
    case u'd': return CellType::desc;
    case u'm': return CellType::minutes;
    case u'h': return CellType::hours;
    default: return std::nullopt;
    }
}

const QStringList& WordClockFace::languages()
{
    // "ipa" is listed as a language although it has no letter rows; grid() handles it separately.
    // A new letter language needs both a code here and its rows in letterGridSource().
    static const QStringList codes{u"en"_s, u"de"_s, u"fr"_s, u"it"_s, u"es"_s,
                                   u"nl"_s, u"pt"_s, u"sv"_s, u"eo"_s, u"ipa"_s};
    return codes;
}

const WordClockFace::Grid& WordClockFace::grid(const QString& language, const std::optional<QString>& variant)
{
    // Both statics are const and last as long as the program, so the returned references stay
    // valid. Building them must not call grid() again, because re-entering a static's
    // initialisation is undefined.
    static const QHash<QString, Grid> letterGrids = makeLetterGrids();
    static const Grid ipaGrid = makeIPAGrid();
    // An unset variant compares unequal to "ipa", so the language then decides. A variant of "ipa"
    // overrides any language.
    if (variant == u"ipa"_s || language == u"ipa"_s)
        return ipaGrid;
    const auto found = letterGrids.constFind(language);
    // Keys match exactly, so "de-AT" gets the English grid rather than the German one. The
    // fallback is dereferenced without a test, so "en" must stay in letterGridSource().
    return found != letterGrids.constEnd() ? *found : *letterGrids.constFind(u"en"_s);
}

std::optional<WordClockFace::IPAToken> WordClockFace::ipaToken(const QString& word, CellType type)
{
    // A linear scan over a short table. The type takes part in the match: "five" is found as
    // minutes or as hours, but as desc it gives nullopt.
    for (const IPAToken& token : ipaTokens()) {
        if (token.word == word && token.type == type)
            return token;
    }
    return std::nullopt;
}

} // namespace horvex
