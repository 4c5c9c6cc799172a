/*
 * Turns a clock time into the set of grid cells that light up on a word clock. litCells picks the
 * letter or the IPA route, phraseWords builds the sentence as words tagged with a cell type, and
 * the two matching functions look those words up in the grid one after another. The growing set of
 * lit cells is the state they share: a cell claimed by an earlier word is closed to later ones, so
 * the order of the words decides which cells light. A cell is numbered row times columns plus
 * position in the row.
 */
#include "Faces/DialFace.h"
#include "Faces/UserCharacters.h"
#include "Faces/WordClockFace.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

using CellType = WordClockFace::CellType;
using PhraseWord = WordClockFace::PhraseWord;
using Grid = WordClockFace::Grid;

// Twelve hour words per language, one o'clock first.
const QHash<QString, QStringList>& hourWords()
{
    // The keys double as the list of languages phraseWords accepts. Each list needs its twelve
    // entries, because the index is taken modulo 12 without a check of the length. The French
    // twelfth word is midi, which phraseWords then treats apart from the numbered hours.
    static const QHash<QString, QStringList> words{
        {u"en"_s, {u"one"_s, u"two"_s, u"three"_s, u"four"_s, u"five"_s, u"six"_s, u"seven"_s, u"eight"_s, u"nine"_s,
                   u"ten"_s, u"eleven"_s, u"twelve"_s}},
        {u"de"_s, {u"eins"_s, u"zwei"_s, u"drei"_s, u"vier"_s, u"fünf"_s, u"sechs"_s, u"sieben"_s, u"acht"_s,
                   u"neun"_s, u"zehn"_s, u"elf"_s, u"zwölf"_s}},
        {u"fr"_s, {u"une"_s, u"deux"_s, u"trois"_s, u"quatre"_s, u"cinq"_s, u"six"_s, u"sept"_s, u"huit"_s,
                   u"neuf"_s, u"dix"_s, u"onze"_s, u"midi"_s}},
        {u"it"_s, {u"una"_s, u"due"_s, u"tre"_s, u"quattro"_s, u"cinque"_s, u"sei"_s, u"sette"_s, u"otto"_s,
                   u"nove"_s, u"dieci"_s, u"undici"_s, u"dodici"_s}},
        {u"es"_s, {u"una"_s, u"dos"_s, u"tres"_s, u"cuatro"_s, u"cinco"_s, u"seis"_s, u"siete"_s, u"ocho"_s,
                   u"nueve"_s, u"diez"_s, u"once"_s, u"doce"_s}},
        {u"nl"_s, {u"een"_s, u"twee"_s, u"drie"_s, u"vier"_s, u"vijf"_s, u"zes"_s, u"zeven"_s, u"acht"_s,
                   u"negen"_s, u"tien"_s, u"elf"_s, u"twaalf"_s}},
        {u"pt"_s, {u"uma"_s, u"duas"_s, u"três"_s, u"quatro"_s, u"cinco"_s, u"seis"_s, u"sete"_s, u"oito"_s,
                   u"nove"_s, u"dez"_s, u"onze"_s, u"doze"_s}},
        {u"sv"_s, {u"ett"_s, u"två"_s, u"tre"_s, u"fyra"_s, u"fem"_s, u"sex"_s, u"sju"_s, u"åtta"_s, u"nio"_s,
                   u"tio"_s, u"elva"_s, u"tolv"_s}},
        {u"eo"_s, {u"unu"_s, u"du"_s, u"tri"_s, u"kvar"_s, u"kvin"_s, u"ses"_s, u"sep"_s, u"ok"_s, u"naŭ"_s,
                   u"dek"_s, u"dekunu"_s, u"dekdu"_s}},
    };
    return words;
}

// The % operator keeps the sign of the dividend, so a plain -1 % 12 is -1 and would index before
// the list. Adding the divisor and reducing again gives 11. The divisor must be positive.
int floorMod(int value, int divisor) { return ((value % divisor) + divisor) % divisor; }

// These three helpers attach the cell type that lightFirstRun compares as well as the letters. A
// word tagged with the wrong type finds no cells even when its letters stand in the grid.
PhraseWord d(const QString& word) { return {word, CellType::desc}; }
PhraseWord m(const QString& word) { return {word, CellType::minutes}; }
PhraseWord h(const QString& word) { return {word, CellType::hours}; }

// The words after the opening for the languages whose rows are "amount, connector, hour".
QList<PhraseWord> englishTail(int m5, const PhraseWord& cur, const PhraseWord& next)
{
    // Up to 30 the phrase counts from the current hour, from 35 on towards the next one: 2:35
    // gives twentyfive, to, three. An amount such as twentyfive is one word because it is matched
    // as one unbroken run within a single row.
    switch (m5) {
    case 0: return {cur, d(u"oclock"_s)};
    case 5: return {m(u"five"_s), d(u"past"_s), cur};
    case 10: return {m(u"ten"_s), d(u"past"_s), cur};
    case 15: return {d(u"a"_s), m(u"quarter"_s), d(u"past"_s), cur};
    case 20: return {m(u"twenty"_s), d(u"past"_s), cur};
    case 25: return {m(u"twentyfive"_s), d(u"past"_s), cur};
    case 30: return {m(u"half"_s), d(u"past"_s), cur};
    case 35: return {m(u"twentyfive"_s), d(u"to"_s), next};
    case 40: return {m(u"twenty"_s), d(u"to"_s), next};
    case 45: return {d(u"a"_s), m(u"quarter"_s), d(u"to"_s), next};
    case 50: return {m(u"ten"_s), d(u"to"_s), next};
    case 55: return {m(u"five"_s), d(u"to"_s), next};
    // A value that is no multiple of five from 0 to 55 adds nothing, which leaves the caller's
    // opening words alone.
    default: return {};
    }
}

QList<PhraseWord> germanTail(int m5, int hour, const PhraseWord& cur, const PhraseWord& next)
{
    switch (m5) {
    // Before uhr the number one loses its s, so 1:00 and 13:00 both read ein uhr. The other
    // branches keep the table's eins, as in fünf nach eins. The raw hour is tested here, hence the
    // modulo.
    case 0: return {floorMod(hour, 12) == 1 ? h(u"ein"_s) : cur, d(u"uhr"_s)};
    case 5: return {m(u"fünf"_s), d(u"nach"_s), cur};
    case 10: return {m(u"zehn"_s), d(u"nach"_s), cur};
    case 15: return {m(u"viertel"_s), d(u"nach"_s), cur};
    case 20: return {m(u"zwanzig"_s), d(u"nach"_s), cur};
    // From 25 on the reference point is the half hour before the next hour, so the next hour is
    // named five minutes earlier than in English: 10:25 is fünf vor halb elf.
    case 25: return {m(u"fünf"_s), d(u"vor"_s), m(u"halb"_s), next};
    case 30: return {m(u"halb"_s), next};
    case 35: return {m(u"fünf"_s), d(u"nach"_s), m(u"halb"_s), next};
    case 40: return {m(u"zwanzig"_s), d(u"vor"_s), next};
    case 45: return {m(u"viertel"_s), d(u"vor"_s), next};
    case 50: return {m(u"zehn"_s), d(u"vor"_s), next};
    case 55: return {m(u"fünf"_s), d(u"vor"_s), next};
    default: return {};
    }
}

QList<PhraseWord> frenchTail(int m5)
{
    // The hour has already been placed by phraseWords, so this holds the minutes alone. The full
    // hour falls through to the empty default.
    switch (m5) {
    case 5: return {m(u"cinq"_s)};
    case 10: return {m(u"dix"_s)};
    case 15: return {d(u"et"_s), m(u"quart"_s)};
    case 20: return {m(u"vingt"_s)};
    case 25: return {m(u"vingt-cinq"_s)};
    case 30: return {d(u"et"_s), m(u"demie"_s)};
    case 35: return {d(u"moins"_s), m(u"vingt-cinq"_s)};
    case 40: return {d(u"moins"_s), m(u"vingt"_s)};
    case 45: return {d(u"moins"_s), d(u"le"_s), m(u"quart"_s)};
    case 50: return {d(u"moins"_s), m(u"dix"_s)};
    case 55: return {d(u"moins"_s), m(u"cinq"_s)};
    default: return {};
    }
}

// Italian, Spanish and Portuguese: "connector amount" up to the half hour, then
// "minus amount"; the amounts are the same five-minute ladder in each language.
QList<PhraseWord> romanceTail(int m5, const QString& plus, const QString& minus, const QStringList& amounts)
{
    // amounts: five, ten, quarter, twenty, twenty-five, half (a quarter may be two words).
    auto amount = [&](int index) {
        // All parts but the last become descriptive cells and the last becomes a minute cell. The
        // Italian un quarto thus yields un as description and quarto as minutes, two separate runs
        // that need not touch in the grid.
        QList<PhraseWord> words;
        const QStringList parts = amounts[index].split(u' ');
        for (qsizetype i = 0; i < parts.size(); ++i)
            words.append(i + 1 < parts.size() ? d(parts[i]) : m(parts[i]));
        return words;
    };
    // Maps 5 to 30 onto indexes 0 to 5: 15 / 5 - 1 is 2, the quarter, and 30 gives 5, the half.
    if (m5 >= 5 && m5 <= 30)
        return QList<PhraseWord>{d(plus)} + amount(m5 / 5 - 1);
    // Counts back from the next hour on the same ladder: 40 leaves 20 minutes, index 3, and 35
    // leaves 25, index 4. The half is not reached from this side.
    if (m5 >= 35 && m5 <= 55)
        return QList<PhraseWord>{d(minus)} + amount((60 - m5) / 5 - 1);
    // On the full hour there is no amount, and the hour named by the caller stands alone.
    return {};
}

QList<PhraseWord> dutchTail(int m5, const PhraseWord& cur, const PhraseWord& next)
{
    // The half hour is the reference from 20 to 40, so the next hour is already named at 20: 10:20
    // is tien voor half elf. This is why both hours are passed in instead of the one chosen in
    // phraseWords, which changes over after 30.
    switch (m5) {
    case 0: return {cur, d(u"uur"_s)};
    case 5: return {m(u"vijf"_s), d(u"over"_s), cur};
    case 10: return {m(u"tien"_s), d(u"over"_s), cur};
    case 15: return {m(u"kwart"_s), d(u"over"_s), cur};
    case 20: return {m(u"tien"_s), d(u"voor"_s), m(u"half"_s), next};
    case 25: return {m(u"vijf"_s), d(u"voor"_s), m(u"half"_s), next};
    case 30: return {m(u"half"_s), next};
    case 35: return {m(u"vijf"_s), d(u"over"_s), m(u"half"_s), next};
    case 40: return {m(u"tien"_s), d(u"over"_s), m(u"half"_s), next};
    case 45: return {m(u"kwart"_s), d(u"voor"_s), next};
    case 50: return {m(u"tien"_s), d(u"voor"_s), next};
    case 55: return {m(u"vijf"_s), d(u"voor"_s), next};
    default: return {};
    }
}

QList<PhraseWord> swedishTail(int m5, const PhraseWord& cur, const PhraseWord& next)
{
    // As in Dutch, the next hour is named from 20 on, counted around halv. The full hour adds just
    // the hour word after the opening.
    switch (m5) {
    case 0: return {cur};
    case 5: return {m(u"fem"_s), d(u"över"_s), cur};
    case 10: return {m(u"tio"_s), d(u"över"_s), cur};
    case 15: return {m(u"kvart"_s), d(u"över"_s), cur};
    case 20: return {m(u"tio"_s), d(u"i"_s), m(u"halv"_s), next};
    case 25: return {m(u"fem"_s), d(u"i"_s), m(u"halv"_s), next};
    case 30: return {m(u"halv"_s), next};
    case 35: return {m(u"fem"_s), d(u"över"_s), m(u"halv"_s), next};
    case 40: return {m(u"tio"_s), d(u"över"_s), m(u"halv"_s), next};
    case 45: return {m(u"kvart"_s), d(u"i"_s), next};
    case 50: return {m(u"tio"_s), d(u"i"_s), next};
    case 55: return {m(u"fem"_s), d(u"i"_s), next};
    default: return {};
    }
}

QList<PhraseWord> esperantoTail(int m5, const PhraseWord& cur, const PhraseWord& next)
{
    // The word order turns at the half hour: up to 30 the hour comes first and the minutes are
    // added with kaj, from 35 the minutes come first and antaŭ points to the next hour. The
    // article la appears on the full hour alone.
    switch (m5) {
    case 0: return {d(u"la"_s), cur};
    case 5: return {cur, d(u"kaj"_s), m(u"kvin"_s)};
    case 10: return {cur, d(u"kaj"_s), m(u"dek"_s)};
    case 15: return {cur, d(u"kaj"_s), m(u"kvarono"_s)};
    case 20: return {cur, d(u"kaj"_s), m(u"dudek"_s)};
    case 25: return {cur, d(u"kaj"_s), m(u"dudekkvin"_s)};
    case 30: return {cur, d(u"kaj"_s), m(u"duono"_s)};
    case 35: return {m(u"dudekkvin"_s), d(u"antaŭ"_s), next};
    case 40: return {m(u"dudek"_s), d(u"antaŭ"_s), next};
    case 45: return {m(u"kvarono"_s), d(u"antaŭ"_s), next};
    case 50: return {m(u"dek"_s), d(u"antaŭ"_s), next};
    case 55: return {m(u"kvin"_s), d(u"antaŭ"_s), next};
    default: return {};
    }
}

// The first free run of cells, top-down and left to right, that spells `glyphs`
// in cells of `type`; claimed cells are added to `lit`. `bounded` asks for a run
// not continued by cells of the same type on either side.
void lightFirstRun(const QStringList& glyphs, CellType type, const Grid& grid, bool bounded, QSet<int>& lit)
{
    const qsizetype n = glyphs.size();
    if (n == 0)
        return;
    // The first row's width serves as the stride for all rows, so cell numbers are unique as long
    // as no row is longer than the first. Code reading the lit set has to use the same numbering.
    const qsizetype columns = grid.isEmpty() ? 0 : grid.first().size();
    for (qsizetype r = 0; r < grid.size(); ++r) {
        const QList<WordClockFace::Cell>& row = grid[r];
        if (row.size() < n)
            continue;
        for (qsizetype s = 0; s + n <= row.size(); ++s) {
            // Rejects a run that is part of a longer stretch of the same type, so a short token
            // cannot light up inside a longer one. Two neighbouring tokens of one type therefore
            // need a cell of another type between them.
            if (bounded && ((s > 0 && row[s - 1].type == type) || (s + n < row.size() && row[s + n].type == type)))
                continue;
            bool matches = true;
            for (qsizetype i = 0; i < n && matches; ++i) {
                const WordClockFace::Cell& cell = row[s + i];
                // Claimed cells are refused so that words do not share letters: in a quarter past,
                // the cell lit for a cannot serve again as the a of past.
                matches = cell.glyph == glyphs[i] && cell.type == type && !lit.contains(int(r * columns + s + i));
            }
            if (matches) {
                // Cells are claimed after the whole run has matched, so a partial match leaves no
                // trace. A word without a match leaves the set as it was.
                for (qsizetype i = 0; i < n; ++i)
                    lit.insert(int(r * columns + s + i));
                return;
            }
        }
    }
}

} // namespace

QList<WordClockFace::PhraseWord> WordClockFace::phraseWords(const QString& requestedLanguage, int hour, int minute)
{
    const QHash<QString, QStringList>& table = hourWords();
    // An unknown language code falls back to English, whose branch is the plain return at the end.
    const QString language = table.contains(requestedLanguage) ? requestedLanguage : u"en"_s;
    const QStringList& words = table[language];

    // Rounds down to the five-minute step, so 10:47 is still told as 10:45. The tail functions
    // rely on getting a multiple of five.
    const int m5 = minute - floorMod(minute, 5);
    // Hour 0 becomes 12. The list starts at one o'clock, so the current hour sits at h12 - 1 and
    // the next at h12: 15 gives index 2, three, and 3, four, while 12 gives index 11 and wraps to
    // 0.
    const int h12 = hour < 1 ? 12 : hour;
    const PhraseWord cur = h(words[floorMod(h12 - 1, 12)]);
    const PhraseWord next = h(words[floorMod(h12, 12)]);
    // The limit must agree with romanceTail, which adds minutes up to 30 and subtracts them from
    // 35 on.
    const PhraseWord& named = m5 <= 30 ? cur : next;

    if (language == u"de"_s)
        return QList<PhraseWord>{d(u"es"_s), d(u"ist"_s)} + germanTail(m5, hour, cur, next);
    if (language == u"fr"_s) {
        // The 0 or 1 changes over after 30, at the same point where frenchTail turns to moins.
        const QString word = DialFace::frenchHourWord(m5 <= 30 ? 0 : 1, words, h12, hour);
        QList<PhraseWord> phrase{d(u"il"_s), d(u"est"_s), h(word)};
        // Noon and midnight take no heure, and une takes the singular.
        if (word != u"midi"_s && word != u"minuit"_s)
            phrase.append(d(word == u"une"_s ? u"heure"_s : u"heures"_s));
        return phrase + frenchTail(m5);
    }
    if (language == u"it"_s) {
        QList<PhraseWord> phrase{d(u"sono"_s), d(u"le"_s), named};
        return phrase + romanceTail(m5, u"e"_s, u"meno"_s,
                                    {u"cinque"_s, u"dieci"_s, u"un quarto"_s, u"venti"_s, u"venticinque"_s,
                                     u"mezza"_s});
    }
    if (language == u"es"_s) {
        // The opening agrees with the hour that is named, not the one on the clock: 12:40 names
        // una and reads es la una menos veinte.
        QList<PhraseWord> phrase = named.word == u"una"_s ? QList<PhraseWord>{d(u"es"_s), d(u"la"_s)}
                                                           : QList<PhraseWord>{d(u"son"_s), d(u"las"_s)};
        phrase.append(named);
        return phrase + romanceTail(m5, u"y"_s, u"menos"_s,
                                    {u"cinco"_s, u"diez"_s, u"cuarto"_s, u"veinte"_s, u"veinticinco"_s,
                                     u"media"_s});
    }
    if (language == u"pt"_s) {
        QList<PhraseWord> phrase = named.word == u"uma"_s ? QList<PhraseWord>{d(u"é"_s), d(u"a"_s)}
                                                           : QList<PhraseWord>{d(u"são"_s), d(u"as"_s)};
        phrase.append(named);
        // The word horas follows on the full hour alone, and not after the singular uma.
        if (m5 == 0 && named.word != u"uma"_s)
            phrase.append(d(u"horas"_s));
        return phrase + romanceTail(m5, u"e"_s, u"menos"_s,
                                    {u"cinco"_s, u"dez"_s, u"quinze"_s, u"vinte"_s, u"vintecinco"_s, u"meia"_s});
    }
    if (language == u"nl"_s)
        return QList<PhraseWord>{d(u"het"_s), d(u"is"_s)} + dutchTail(m5, cur, next);
    if (language == u"sv"_s)
        return QList<PhraseWord>{d(u"klockan"_s), d(u"är"_s)} + swedishTail(m5, cur, next);
    if (language == u"eo"_s)
        return QList<PhraseWord>{d(u"estas"_s)} + esperantoTail(m5, cur, next);
    return QList<PhraseWord>{d(u"it"_s), d(u"is"_s)} + englishTail(m5, cur, next);
}

QList<WordClockFace::PhraseWord> WordClockFace::ipaPhraseWords(int hour, int minute)
{
    QList<PhraseWord> words = phraseWords(u"en"_s, hour, minute);
    for (PhraseWord& word : words) {
        // Swaps the connector before the token lookup, so 2:35 becomes it is twentyfive till
        // three. The type test limits the swap to the connecting word.
        if (word.word == u"to"_s && word.type == CellType::desc)
            word.word = u"till"_s;
    }
    return words;
}

QSet<int> WordClockFace::letterLitCells(const QList<PhraseWord>& words, const Grid& grid)
{
    QSet<int> lit;
    // Words may touch their neighbours in a letter grid, so the search runs unbounded here.
    for (const PhraseWord& word : words)
        lightFirstRun(userCharacters(word.word), word.type, grid, false, lit);
    return lit;
}

QSet<int> WordClockFace::ipaLitCells(const QList<PhraseWord>& words, const Grid& grid)
{
    QSet<int> lit;
    for (const PhraseWord& word : words) {
        // A word without a token is passed over and the rest still light. The search uses the
        // token's own type, which may differ from the word's.
        if (const std::optional<IPAToken> token = ipaToken(word.word, word.type))
            lightFirstRun(token->glyphs, token->type, grid, true, lit);
    }
    return lit;
}

QSet<int> WordClockFace::litCells(int hour, int minute, const QString& language, const std::optional<QString>& variant)
{
    // IPA can be chosen as a variant or as a language, and an absent variant simply compares
    // unequal. The IPA route always speaks English; the letter route asks for the grid without a
    // variant.
    if (variant == u"ipa"_s || language == u"ipa"_s)
        return ipaLitCells(ipaPhraseWords(hour, minute), grid(language, variant));
    return letterLitCells(phraseWords(language, hour, minute), grid(language, std::nullopt));
}

} // namespace horvex
