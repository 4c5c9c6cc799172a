/*
 * Checks the word clock's tables and wording without drawing, from the letter design up to the set
 * of lit cells. Hour and minute become a list of typed words, a search places those words on the
 * grid, and the result is a set of cell numbers, row * columns + column. A word's type must match
 * the type of the cells it lights, so one spelling can stand in separate places for minutes and
 * hours. Phonetic phrases take their own path through ipaPhraseWords() and ipaToken(). The last
 * test runs the whole chain for each language and five-minute step.
 */
#include "Faces/UserCharacters.h"
#include "Faces/WordClockFace.h"
#include "Faces/WordClockGrids.h"

#include <QTest>

#include <algorithm>

using namespace horvex;
using namespace Qt::StringLiterals;
using CellType = WordClockFace::CellType;

namespace {

// "0,1,13-19" -> {0, 1, 13, ..., 19}
QSet<int> cells(const QString& spec)
{
    QSet<int> result;
    for (const QString& part : spec.split(u',', Qt::SkipEmptyParts)) {
        const QStringList range = part.trimmed().split(u'-');
        const int first = range.first().toInt();
        const int last = range.last().toInt();
        for (int i = first; i <= last; ++i)
            result.insert(i);
    }
    return result;
}

// QSet has no fixed order, so the numbers are sorted to give equal sets equal text and to make a
// failed comparison readable.
QString describe(const QSet<int>& set)
{
    QList<int> sorted(set.begin(), set.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int i : sorted)
        parts.append(QString::number(i));
    return parts.join(u',');
}

QString joined(const QList<WordClockFace::PhraseWord>& words)
{
    QStringList parts;
    for (const auto& w : words)
        parts.append(w.word);
    return parts.join(u' ');
}

} // namespace

class TestWordClockTables : public QObject {
    Q_OBJECT
private slots:
    void cellTypeRawValues()
    {
        const QList<std::pair<QChar, CellType>> pairs{
            {u'.', CellType::none}, {u'd', CellType::desc}, {u'm', CellType::minutes}, {u'h', CellType::hours}};
        for (const auto& [raw, type] : pairs) {
            QCOMPARE(rawValue(type), raw);
            QCOMPARE(fromRawValueCellType(raw), std::optional<CellType>(type));
            QCOMPARE(qHash(type), qHash(raw));
        }
        // Unknown characters give nullopt instead of falling back to none, and the match is
        // case-sensitive: 'd' is a type, 'D' is not.
        QCOMPARE(fromRawValueCellType(u'x'), std::nullopt);
        QCOMPARE(fromRawValueCellType(u'D'), std::nullopt);
    }

    void languages()
    {
        const QStringList expected{u"en"_s, u"de"_s, u"fr"_s, u"it"_s, u"es"_s,
                                   u"nl"_s, u"pt"_s, u"sv"_s, u"eo"_s, u"ipa"_s};
        QCOMPARE(WordClockFace::languages(), expected);
        QCOMPARE(WordClockFace::defaultLanguage(), u"en"_s);
        QStringList designed;
        // The design source lists its grids in the same order as languages() but has no entry for
        // "ipa", the tenth language, so the first nine are compared.
        for (const auto& [language, rows] : wordclock::letterGridSource())
            designed.append(language);
        QCOMPARE(designed, expected.mid(0, 9));
    }

    // Every designed row has eleven letters and eleven type characters of the four kinds,
    // and the built grid carries them cell for cell.
    void letterGridsMatchTheirDesign()
    {
        for (const auto& [language, rows] : wordclock::letterGridSource()) {
            QCOMPARE(rows.size(), 10);
            const WordClockFace::Grid& grid = WordClockFace::grid(language, std::nullopt);
            QCOMPARE(grid.size(), 10);
            for (qsizetype r = 0; r < rows.size(); ++r) {
                // The letters are split with userCharacters() because one glyph may take more than
                // one UTF-16 unit, while the type codes can be counted with size(). Both lengths
                // are checked before the loop below indexes into them.
                const QStringList letters = userCharacters(rows[r].letters);
                const QString& types = rows[r].types;
                QVERIFY2(letters.size() == 11, qPrintable(language + u" row "_s + QString::number(r)));
                QVERIFY2(types.size() == 11, qPrintable(language + u" types "_s + QString::number(r)));
                QCOMPARE(grid[r].size(), 11);
                for (qsizetype c = 0; c < 11; ++c) {
                    // An optional is returned, so it is tested before the comparison below
                    // dereferences it.
                    const std::optional<CellType> type = fromRawValueCellType(types.at(c));
                    QVERIFY2(type.has_value(), qPrintable(language + u" type char "_s + types.at(c)));
                    QCOMPARE(grid[r][c].glyph, letters[c]);
                    QCOMPARE(grid[r][c].type, *type);
                    // The grid stores lower case, which lets lower-case phrase words match it
                    // directly; upper-casing is left to the drawing code.
                    QCOMPARE(grid[r][c].glyph, grid[r][c].glyph.toLower());
                }
            }
        }
    }

    // Compares addresses, so each grid must be one lasting object that repeated calls return by
    // reference. Codes are case-sensitive: "IPA" as a language falls back to English, and as a
    // variant it does not select the phonetic grid.
    void gridSelection()
    {
        const auto* en = &WordClockFace::grid(u"en"_s, std::nullopt);
        const auto* ipa = &WordClockFace::grid(u"ipa"_s, std::nullopt);
        QCOMPARE(&WordClockFace::grid(u"xx"_s, std::nullopt), en);
        QCOMPARE(&WordClockFace::grid(u"IPA"_s, std::nullopt), en);
        QCOMPARE(&WordClockFace::grid(u""_s, u"plain"_s), en);
        QCOMPARE(&WordClockFace::grid(u"de"_s, u"ipa"_s), ipa);
        QCOMPARE(&WordClockFace::grid(u"ipa"_s, u"anything"_s), ipa);
        QVERIFY(&WordClockFace::grid(u"de"_s, u"IPA"_s) != ipa);
        QCOMPARE(WordClockFace::grid(u"de"_s, std::nullopt)[0][0].glyph, u"e"_s);
    }

    void onlyTheEnglishOclockCellIsDecorated()
    {
        const WordClockFace::Grid& en = WordClockFace::grid(u"en"_s, std::nullopt);
        // Row 9, column 5 is the O that starts "oclock". Its third field carries the apostrophe as
        // a decoration, so the mark takes no cell of its own.
        const WordClockFace::Cell expected{u"o"_s, CellType::desc, u"\u2019"_s};
        QCOMPARE(en[9][5], expected);
        int decorated = 0;
        for (const QString& language : WordClockFace::languages()) {
            for (const auto& row : WordClockFace::grid(language, std::nullopt))
                for (const auto& cell : row)
                    decorated += cell.special.has_value() ? 1 : 0;
        }
        QCOMPARE(decorated, 1);  // "ipa" is in the list too, and has none
    }

    // Glyphs are given as hexadecimal code points because many of them look alike in an editor,
    // such as U+02D0 and a colon. Each row has 13 code points and 13 type characters, read in
    // step.
    void phoneticGrid_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("codePoints");
        QTest::addColumn<QString>("types");
        QTest::newRow("row 0") << 0 << QStringLiteral("026A 0074 02D0 026A 007A 0066 0259 028C 007A 006F 0061 02D0 0062") << QStringLiteral("dd.dd.d......");
        QTest::newRow("row 1") << 1 << QStringLiteral("02C8 006B 0077 0254 02D0 0074 0259 0062 026A 0292 006E 0061 006B") << QStringLiteral("mmmmmmm......");
        QTest::newRow("row 2") << 2 << QStringLiteral("02C8 0074 0077 025B 006E 0074 0069 006D 026A 0066 028C 0069 0067") << QStringLiteral("mmmmmmm......");
        // "twentyfive" fills cells 39-49. Its first seven glyphs equal "twenty" in row 2 and its
        // last four equal "five" in row 4, so a search on glyphs alone could stop inside it.
        QTest::newRow("row 3") << 3 << QStringLiteral("02C8 0074 0077 025B 006E 0074 0069 0066 0061 026A 0076 0072 03B8") << QStringLiteral("mmmmmmmmmmm..");
        QTest::newRow("row 4") << 4 << QStringLiteral("0066 0061 026A 0076 0259 0074 025B 006E 0292 0068 0251 02D0 0066") << QStringLiteral("mmmm.mmm.mmmm");
        QTest::newRow("row 5") << 5 << QStringLiteral("0070 0251 02D0 0073 0074 006C 0074 026A 006C 006B 0077 028C 006E") << QStringLiteral("ddddd.ddd.hhh");
        QTest::newRow("row 6") << 6 << QStringLiteral("0074 0075 02D0 0064 03B8 0072 0069 02D0 006E 0066 0254 02D0 00E6") << QStringLiteral("hhh.hhhh.hhh.");
        QTest::newRow("row 7") << 7 << QStringLiteral("0066 0061 026A 0076 0067 0073 026A 006B 0073 025B 0076 007A 006A") << QStringLiteral("hhhh.hhhh....");
        QTest::newRow("row 8") << 8 << QStringLiteral("02C8 0073 025B 0076 0259 006E 006B 0065 026A 0074 00F0 006F 007A") << QStringLiteral("hhhhhh.hhh...");
        QTest::newRow("row 9") << 9 << QStringLiteral("006E 0061 026A 006E 028A 0074 025B 006E 006D 014B 0254 006C 0068") << QStringLiteral("hhhh.hhh.....");
        QTest::newRow("row 10") << 10 << QStringLiteral("026A 02C8 006C 025B 0076 0259 006E 03B8 0074 0077 025B 006C 0076") << QStringLiteral("hhhhhhh.hhhhh");
        QTest::newRow("row 11") << 11 << QStringLiteral("0259 02C8 006B 006C 0252 006B 0066 006E 0069 0062 00F0 0077 0259") << QStringLiteral("dddddd.......");
    }
    void phoneticGrid()
    {
        QFETCH(int, row);
        QFETCH(QString, codePoints);
        QFETCH(QString, types);
        const WordClockFace::Grid& grid = WordClockFace::grid(u"ipa"_s, std::nullopt);
        QCOMPARE(grid.size(), 12);
        const QStringList expected = codePoints.split(u' ');
        QCOMPARE(grid[row].size(), 13);
        for (int c = 0; c < 13; ++c) {
            // Each value fits in one UTF-16 unit, so a single QChar is enough: "026A" read in base
            // 16 becomes U+026A.
            QCOMPARE(grid[row][c].glyph, QString(QChar(char16_t(expected[c].toUInt(nullptr, 16)))));
            QCOMPARE(grid[row][c].type, *fromRawValueCellType(types.at(c)));
            QCOMPARE(grid[row][c].special, std::nullopt);
        }
    }

    // The lookup depends on both word and type. "five" gives the same glyphs for minutes and hours
    // but no token as a description, and "to" has none because the phonetic phrases say "till".
    // The optionals are checked before they are dereferenced.
    void ipaTokens()
    {
        const auto fiveMinutes = WordClockFace::ipaToken(u"five"_s, CellType::minutes);
        const auto fiveHours = WordClockFace::ipaToken(u"five"_s, CellType::hours);
        QVERIFY(fiveMinutes && fiveHours);
        QCOMPARE(fiveMinutes->type, CellType::minutes);
        QCOMPARE(fiveHours->type, CellType::hours);
        QCOMPARE(fiveMinutes->glyphs, fiveHours->glyphs);
        QCOMPARE(fiveMinutes->glyphs.join(QString()), u"fa\u026Av"_s);
        QCOMPARE(WordClockFace::ipaToken(u"to"_s, CellType::desc), std::nullopt);
        QCOMPARE(WordClockFace::ipaToken(u"five"_s, CellType::desc), std::nullopt);
        const auto oclock = WordClockFace::ipaToken(u"oclock"_s, CellType::desc);
        QVERIFY(oclock);
        QCOMPARE(oclock->glyphs.size(), 6);
    }

    // Minutes are first floored to a multiple of five: 3:59 becomes 3:55, "five to four". After
    // the half hour the phrases name the next hour. German, Swedish and Dutch can do so earlier,
    // as they count towards the half: 13:25 is five before "halb zwei".
    void phrases_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("en quarter to") << "en" << 3 << 47 << "it is a quarter to four";
        QTest::newRow("en midnight") << "en" << 0 << 0 << "it is twelve oclock";
        QTest::newRow("en noon") << "en" << 12 << 0 << "it is twelve oclock";
        QTest::newRow("en floored") << "en" << 3 << 59 << "it is five to four";
        QTest::newRow("en afternoon past") << "en" << 15 << 5 << "it is five past three";
        QTest::newRow("en half") << "en" << 23 << 30 << "it is half past eleven";
        QTest::newRow("en to midnight") << "en" << 23 << 35 << "it is twentyfive to twelve";
        QTest::newRow("de one") << "de" << 1 << 0 << "es ist ein uhr";
        QTest::newRow("de thirteen") << "de" << 13 << 0 << "es ist ein uhr";
        QTest::newRow("de two") << "de" << 2 << 0 << "es ist zwei uhr";
        QTest::newRow("de five to half") << "de" << 13 << 25 << "es ist fünf vor halb zwei";
        QTest::newRow("de twenty past") << "de" << 9 << 20 << "es ist zwanzig nach neun";
        QTest::newRow("de five past half") << "de" << 0 << 35 << "es ist fünf nach halb eins";
        QTest::newRow("fr midnight") << "fr" << 0 << 0 << "il est minuit";
        QTest::newRow("fr noon half") << "fr" << 12 << 30 << "il est midi et demie";
        QTest::newRow("fr one to") << "fr" << 0 << 40 << "il est une heure moins vingt";
        // The hour after 23 wraps to midnight. French has separate words for the two twelves,
        // minuit here and midi at 11:45, so the hour cannot be reduced to twelve before the word
        // is chosen.
        QTest::newRow("fr to midnight") << "fr" << 23 << 35 << "il est minuit moins vingt-cinq";
        QTest::newRow("fr to noon") << "fr" << 11 << 45 << "il est midi moins le quart";
        QTest::newRow("fr three") << "fr" << 15 << 15 << "il est trois heures et quart";
        QTest::newRow("it five past") << "it" << 3 << 5 << "sono le tre e cinque";
        QTest::newRow("it quarter to") << "it" << 13 << 45 << "sono le due meno un quarto";
        QTest::newRow("it one") << "it" << 1 << 0 << "sono le una";
        QTest::newRow("es one pm") << "es" << 13 << 0 << "es la una";
        QTest::newRow("es one am") << "es" << 1 << 0 << "es la una";
        QTest::newRow("es to one noon") << "es" << 12 << 40 << "es la una menos veinte";
        // Singular or plural follows the hour that is named, not the hour on the clock: 0:40 names
        // one and takes "es la", while 2:00 takes "son las".
        QTest::newRow("es to one midnight") << "es" << 0 << 40 << "es la una menos veinte";
        QTest::newRow("es two") << "es" << 2 << 0 << "son las dos";
        QTest::newRow("es quarter") << "es" << 2 << 15 << "son las dos y cuarto";
        QTest::newRow("pt one") << "pt" << 1 << 0 << "é a uma";
        QTest::newRow("pt two") << "pt" << 2 << 0 << "são as duas horas";
        QTest::newRow("pt to one") << "pt" << 0 << 55 << "é a uma menos cinco";
        QTest::newRow("pt half") << "pt" << 1 << 30 << "é a uma e meia";
        QTest::newRow("sv five to half") << "sv" << 2 << 25 << "klockan är fem i halv tre";
        QTest::newRow("sv hour") << "sv" << 14 << 0 << "klockan är två";
        // "half vijf" is 4:30, so 4:20 is ten minutes before it and already names five.
        QTest::newRow("nl ten to half") << "nl" << 4 << 20 << "het is tien voor half vijf";
        QTest::newRow("nl hour") << "nl" << 4 << 0 << "het is vier uur";
        QTest::newRow("eo eleven") << "eo" << 11 << 0 << "estas la dekunu";
        QTest::newRow("eo ten to") << "eo" << 23 << 50 << "estas dek antaŭ dekdu";
        QTest::newRow("eo past") << "eo" << 9 << 25 << "estas naŭ kaj dudekkvin";
        QTest::newRow("unknown language") << "xx" << 3 << 47 << "it is a quarter to four";
    }
    void phrases()
    {
        QFETCH(QString, language);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QTEST(joined(WordClockFace::phraseWords(language, hour, minute)), "phrase");
    }

    void phraseWordTypes()
    {
        using PW = WordClockFace::PhraseWord;
        const QList<PW> de{{u"es"_s, CellType::desc}, {u"ist"_s, CellType::desc}, {u"fünf"_s, CellType::minutes},
                           {u"vor"_s, CellType::desc}, {u"halb"_s, CellType::minutes}, {u"zwei"_s, CellType::hours}};
        QCOMPARE(WordClockFace::phraseWords(u"de"_s, 13, 25), de);
        const QList<PW> fr{{u"il"_s, CellType::desc}, {u"est"_s, CellType::desc}, {u"une"_s, CellType::hours},
                           {u"heure"_s, CellType::desc}, {u"moins"_s, CellType::desc}, {u"le"_s, CellType::desc},
                           {u"quart"_s, CellType::minutes}};
        QCOMPARE(WordClockFace::phraseWords(u"fr"_s, 0, 45), fr);
        // At 9:50 the word "ten" occurs twice, and the type alone tells the minutes from the hour.
        const QList<PW> ipa{{u"it"_s, CellType::desc}, {u"is"_s, CellType::desc}, {u"ten"_s, CellType::minutes},
                            {u"till"_s, CellType::desc}, {u"ten"_s, CellType::hours}};
        QCOMPARE(WordClockFace::ipaPhraseWords(9, 50), ipa);
    }

    void litCells_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("variant");  // empty = none
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("lit");
        // Traces as "it" 0-1, "is" 3-4, "a" 7, "quarter" 13-19, "to" 42-43 and "four" 66-69. Cell
        // 13 is row 1, column 2 here, but row 1, column 0 on the phonetic grid.
        QTest::newRow("en 3:47") << "en" << "" << 3 << 47 << "0,1,3,4,7,13-19,42,43,66-69";
        QTest::newRow("en 0:00") << "en" << "" << 0 << 0 << "0,1,3,4,93-98,104-109";
        QTest::newRow("en 12:00") << "en" << "" << 12 << 0 << "0,1,3,4,93-98,104-109";
        QTest::newRow("en 15:05") << "en" << "" << 15 << 5 << "0,1,3,4,28-31,44-47,61-65";
        QTest::newRow("de 1:00") << "de" << "" << 1 << 0 << "0,1,3,4,5,55,56,57,107,108,109";
        QTest::newRow("de 13:00") << "de" << "" << 13 << 0 << "0,1,3,4,5,55,56,57,107,108,109";
        QTest::newRow("fr 12:30 et demie") << "fr" << "" << 12 << 30 << "0,1,3,4,5,44-47,77,78,102-106";
        QTest::newRow("it 3:05") << "it" << "" << 3 << 5 << "0-3,5,6,22-24,74,93-98";
        QTest::newRow("es 13:00") << "es" << "" << 13 << 0 << "0,1,5,6,8,9,10";
        QTest::newRow("es 1:00") << "es" << "" << 1 << 0 << "0,1,5,6,8,9,10";
        QTest::newRow("pt 1:00") << "pt" << "" << 1 << 0 << "0,1,55,56,57";
        // "são as" takes 2-6, "duas" 58-61 and "horas" 44-48. The last word stands above the one
        // before it, so a search that carried on from the previous word's position would not find
        // it.
        QTest::newRow("pt 2:00") << "pt" << "" << 2 << 0 << "2-6,44-48,58-61";
        QTest::newRow("eo 11:00") << "eo" << "" << 11 << 0 << "0-6,99-104";
        QTest::newRow("ipa 3:47") << "ipa" << "" << 3 << 47 << "0,1,3,4,6,13-19,71,72,73,87,88,89";
        QTest::newRow("ipa variant, de") << "de" << "ipa" << 3 << 47 << "0,1,3,4,6,13-19,71,72,73,87,88,89";
        QTest::newRow("unknown language") << "xx" << "" << 3 << 47 << "0,1,3,4,7,13-19,42,43,66-69";
        QTest::newRow("unknown variant") << "en" << "plain" << 3 << 47 << "0,1,3,4,7,13-19,42,43,66-69";
    }
    void litCells()
    {
        QFETCH(QString, language);
        QFETCH(QString, variant);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, lit);
        const std::optional<QString> v = variant.isEmpty() ? std::nullopt : std::optional<QString>(variant);
        QCOMPARE(describe(WordClockFace::litCells(hour, minute, language, v)), describe(cells(lit)));
    }

    void minuteFloorsToFive()
    {
        QCOMPARE(WordClockFace::litCells(3, 4, u"en"_s, std::nullopt), WordClockFace::litCells(3, 0, u"en"_s, std::nullopt));
        QCOMPARE(WordClockFace::litCells(3, 59, u"de"_s, std::nullopt),
                 WordClockFace::litCells(3, 55, u"de"_s, std::nullopt));
        // The two equalities would also hold if the minute were ignored, so one full step must
        // change the result.
        QVERIFY(WordClockFace::litCells(3, 5, u"en"_s, std::nullopt) != WordClockFace::litCells(3, 0, u"en"_s, std::nullopt));
    }

    // The bounded phonetic match keeps "twenty" off the front of "twentyfive".
    void phoneticTwentyIsNotTwentyFive()
    {
        const QSet<int> twenty = WordClockFace::litCells(3, 20, u"ipa"_s, std::nullopt);
        // Subtracting the lit cells leaves those that stayed dark, so an empty result means that
        // all of 26-32 are lit.
        QVERIFY(cells(u"26-32"_s).subtract(twenty).isEmpty());  // row 2, the lone "twenty"
        QVERIFY(!twenty.contains(39));                          // row 3, "twentyfive"
        // Reading from the top, the glyphs of "five" first occur at 46-49, the tail of
        // "twentyfive", also typed as minutes. The match has to pass over them and reach the
        // separate word at 52-55.
        const QSet<int> five = WordClockFace::litCells(3, 5, u"ipa"_s, std::nullopt);
        QVERIFY(cells(u"52-55"_s).subtract(five).isEmpty());    // row 4, the minute "five"
    }

    // Earlier words claim their cells: "as" may not reuse the letters of "são".
    void claimedCellsAreSkipped()
    {
        // The row starts é, a, s, ã, o, a, s. "são" claims 2-4, so "as" cannot use 1-2, where its
        // letters first appear, and moves on to 5-6. Without the claim the result would be 1-4
        // instead of 2-6.
        const WordClockFace::Grid& pt = WordClockFace::grid(u"pt"_s, std::nullopt);
        const QList<WordClockFace::PhraseWord> words{{u"são"_s, CellType::desc}, {u"as"_s, CellType::desc}};
        QCOMPARE(describe(WordClockFace::letterLitCells(words, pt)), describe(cells(u"2-6"_s)));
        // A word that finds no place lights nothing and does not stop the words after it, so "é"
        // still lights cell 0. "as" is on the grid as a description, but asked for as minutes it
        // does not match.
        const QList<WordClockFace::PhraseWord> missing{{u"zzz"_s, CellType::desc}, {u""_s, CellType::desc},
                                                      {u"as"_s, CellType::minutes}, {u"é"_s, CellType::desc}};
        QCOMPARE(describe(WordClockFace::letterLitCells(missing, pt)), u"0"_s);
        QVERIFY(WordClockFace::letterLitCells(words, WordClockFace::Grid()).isEmpty());
    }

    // Every word of every phrase, at every hour and five-minute step, lights all of its letters.
    void everyPhraseWordLights()
    {
        for (const QString& language : WordClockFace::languages()) {
            const bool ipa = language == u"ipa"_s;
            for (int hour = 0; hour < 24; ++hour) {
                for (int minute = 0; minute < 60; minute += 5) {
                    const auto words = ipa ? WordClockFace::ipaPhraseWords(hour, minute)
                                           : WordClockFace::phraseWords(language, hour, minute);
                    // The lit cells form a set, so its size equals the sum of the word lengths
                    // just when each word found a place and no two words share a cell. For 3:47 in
                    // English the sum is 2 + 2 + 1 + 7 + 2 + 4 = 18, and 18 cells are lit.
                    qsizetype letters = 0;
                    for (const auto& word : words) {
                        if (ipa) {
                            // Phonetic words are counted by their glyphs, not their spelling:
                            // "four" has four letters but lights three cells, 87-89.
                            const auto token = WordClockFace::ipaToken(word.word, word.type);
                            QVERIFY2(token, qPrintable(word.word));
                            letters += token->glyphs.size();
                        } else {
                            letters += userCharacterCount(word.word);
                        }
                    }
                    const QSet<int> lit = WordClockFace::litCells(hour, minute, language, std::nullopt);
                    QVERIFY2(lit.size() == letters,
                             qPrintable(u"%1 %2:%3 %4"_s.arg(language).arg(hour).arg(minute).arg(joined(words))));
                }
            }
        }
    }
};

// No test here draws, so the main function without a GUI is enough and the tests can run with no
// display.
QTEST_GUILESS_MAIN(TestWordClockTables)
#include "tst_WordClockTables.moc"
