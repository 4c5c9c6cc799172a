/*
 * Checks the words behind the dial without drawing anything: which slots a language's layout
 * holds, where they stand, and which of them a given time lights. Layouts are fetched by language
 * code and phonetic flag and then searched or counted by the small helpers at the top, while times
 * go in as an hour and a minute and come back as ordered word keys or as whole slots. A slot is
 * identified by its word together with its WordType; its Role is a separate property that tells
 * which group on the dial it belongs to. The tests share no state, so they can run alone or in any
 * order.
 */
#include "Faces/DialFace.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;
using namespace Qt::StringLiterals;
using Role = DialFace::Role;
using WordType = DialFace::WordType;

namespace {

// Counts by role, not by type: English "half" has the type minutes but the role connector, so it
// counts among the connectors.
int countRole(const DialFace::Layout& layout, Role role)
{
    int n = 0;
    for (const auto& slot : layout.slotList)
        n += slot.role == role ? 1 : 0;
    return n;
}

// Needs the type as well as the word, because English has "five" both as an hour and as a minute.
// The result points into the given layout's own list, so that layout must outlive it and stay
// unchanged; a word that is not there gives null.
const DialFace::Slot* find(const DialFace::Layout& layout, const QString& word, WordType type)
{
    for (const auto& slot : layout.slotList) {
        if (slot.word == word && slot.type == type)
            return &slot;
    }
    return nullptr;
}

// Compares with an absolute tolerance because positions on the ellipses come from sines and
// cosines, which rarely land on round values: cos(π/2) in doubles is about 6e-17, not 0.
bool near(double a, double b) { return std::abs(a - b) < 1e-9; }

} // namespace

// Qt Test runs each private slot as a test, and one whose name ends in _data fills the table for
// the test with the same name before it. Renaming one of a pair without the other cuts the test
// off from its rows.
class TestDialWords : public QObject {
    Q_OBJECT
private slots:
    void wordTypeRawValues()
    {
        // Each type must survive the trip to its string and back, so no two types may share a raw
        // value.
        for (WordType type : {WordType::minutes, WordType::desc, WordType::hours})
            QCOMPARE(fromRawValueWordType(rawValue(type)), std::optional<WordType>(type));
        QCOMPARE(rawValue(WordType::minutes), u"minutes"_s);
        // Parsing is exact about case, and text that matches no type gives nullopt instead of
        // falling back to some type.
        QCOMPARE(fromRawValueWordType(u"Hours"_s), std::nullopt);
        QCOMPARE(fromRawValueWordType(QString()), std::nullopt);
        // The key joins word and raw type with a slash, which keeps "five/minutes" apart from
        // "five/hours".
        QCOMPARE(DialFace::slotKey(u"five"_s, WordType::minutes), u"five/minutes"_s);
    }

    void languages()
    {
        const QStringList expected{u"en"_s, u"de"_s, u"fr"_s, u"it"_s, u"es"_s, u"pt"_s, u"nl"_s,
                                   u"sv"_s, u"uk"_s, u"ja"_s, u"ko"_s, u"zh"_s, u"ar"_s};
        // List equality covers the order as well as the contents, so moving a language fails here
        // just as dropping one does.
        QCOMPARE(DialFace::languages(), expected);
        QCOMPARE(DialFace::defaultLanguage(), u"en"_s);
    }

    // The columns hold the counts that vary by language; the twelve hours are fixed and checked in
    // the test itself. English, for example, has 12 + 5 + 4 + 1 = 22 slots, German 12 + 4 + 4 + 0
    // = 20. The unknown and empty codes repeat the English numbers because both fall back to
    // English.
    void layoutCounts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("connectors");
        QTest::addColumn<int>("articles");
        QTest::addColumn<QStringList>("subject");
        QTest::newRow("en") << "en" << 5 << 4 << 1 << QStringList{u"it"_s, u"is"_s};
        QTest::newRow("de") << "de" << 4 << 4 << 0 << QStringList{u"es"_s, u"ist"_s};
        QTest::newRow("fr") << "fr" << 5 << 4 << 1 << QStringList{u"il"_s, u"est"_s};
        QTest::newRow("it") << "it" << 5 << 4 << 1 << QStringList{u"sono"_s, u"le"_s};
        QTest::newRow("nl") << "nl" << 3 << 4 << 0 << QStringList{u"het"_s, u"is"_s};
        QTest::newRow("sv") << "sv" << 3 << 3 << 0 << QStringList{u"klockan"_s, u"är"_s};
        QTest::newRow("uk") << "uk" << 5 << 3 << 0 << QStringList{u"зараз"_s};
        QTest::newRow("ja") << "ja" << 5 << 4 << 0 << QStringList{u"今は"_s};
        QTest::newRow("ar") << "ar" << 5 << 4 << 0 << QStringList{u"الساعة"_s};
        QTest::newRow("unknown") << "xx" << 5 << 4 << 1 << QStringList{u"it"_s, u"is"_s};
        QTest::newRow("empty") << "" << 5 << 4 << 1 << QStringList{u"it"_s, u"is"_s};
    }
    void layoutCounts()
    {
        QFETCH(QString, language);
        const DialFace::Layout layout = DialFace::layout(language, false);
        // The total must equal the sum over the four roles, so a slot carrying some further role
        // would be noticed even though no column counts it.
        QCOMPARE(layout.slotList.size(), 12 + countRole(layout, Role::minute) + countRole(layout, Role::connector) +
                                             countRole(layout, Role::article));
        QCOMPARE(countRole(layout, Role::hour), 12);
        QTEST(countRole(layout, Role::minute), "minutes");
        QTEST(countRole(layout, Role::connector), "connectors");
        QTEST(countRole(layout, Role::article), "articles");
        QTEST(layout.subjectLines, "subject");
        // Slot order: hours, then minutes, connectors, articles.
        QList<Role> order;
        for (const auto& slot : layout.slotList)
            order.append(slot.role);
        // Compares the enumerators' numeric values, so this check relies on Role declaring hour,
        // minute, connector and article in that order.
        QVERIFY(std::is_sorted(order.begin(), order.end(),
                               [](Role a, Role b) { return int(a) < int(b); }));
    }

    void unknownLanguageIsEnglish()
    {
        QCOMPARE(DialFace::layout(u"xx"_s, false), DialFace::layout(u"en"_s, false));
        // The upper-case code must give the English phrase too, whether or not it is recognised as
        // a code.
        QCOMPARE(DialFace::activeSlots(3, 47, u"EN"_s, false), DialFace::activeSlots(3, 47, u"en"_s, false));
    }

    // Positions are in dial units: the centre is (50, 50) and y grows downward, so twelve at y = 5
    // is at the top. The hours stand on a circle of radius 45, which puts three at x = 50 + 45 =
    // 95.
    void geometry()
    {
        const DialFace::Layout en = DialFace::layout(u"en"_s, false);
        const auto* twelve = find(en, u"twelve"_s, WordType::hours);
        const auto* three = find(en, u"three"_s, WordType::hours);
        const auto* six = find(en, u"six"_s, WordType::hours);
        // Must come before the positions are read: QVERIFY leaves the test when a pointer is null,
        // so the lines below never dereference one.
        QVERIFY(twelve && three && six);
        QVERIFY(near(twelve->x, 50) && near(twelve->y, 5));
        QVERIFY(near(three->x, 95) && near(three->y, 50));
        QVERIFY(near(six->x, 50) && near(six->y, 95));
        QCOMPARE(en.slotList.first().word, u"one"_s);

        // The middle of five minute words stands straight above the centre on the inner ellipse.
        const auto* quarter = find(en, u"quarter"_s, WordType::minutes);
        // With five minute words the third falls on the vertical axis, so only the ellipse's
        // vertical radius of 23.8 counts: y = 50 - 23.8 = 26.2.
        QVERIFY(quarter && near(quarter->x, 50) && near(quarter->y, 50 - 23.8));
        QCOMPARE(quarter->role, Role::minute);
        // Minute words run left to right over the top, connectors right to left underneath.
        const auto* fiveMinutes = find(en, u"five"_s, WordType::minutes);
        const auto* twentyfive = find(en, u"twentyfive"_s, WordType::minutes);
        QVERIFY(fiveMinutes->x < quarter->x && quarter->x < twentyfive->x);
        QVERIFY(fiveMinutes->y < 50 && twentyfive->y < 50);
        const auto* oclock = find(en, u"oclock"_s, WordType::desc);
        const auto* half = find(en, u"half"_s, WordType::minutes);
        QVERIFY(oclock->x > 50 && half->x < 50 && oclock->y > 50 && half->y > 50);
        // "half" was looked up as a minutes word yet stands among the connectors below the centre,
        // so neither its type nor its place can be derived from the other.
        QCOMPARE(half->role, Role::connector);
        // The first of four connectors: an eighth of a half-turn below the right.
        const double t = std::numbers::pi / 8;
        // Four connectors share the lower half-turn in steps of π/4, each in the middle of its
        // share, so the first is at π/8. That gives x ≈ 50 + 28 × 0.924 = 75.9 and y ≈ 50 + 23.8 ×
        // 0.383 = 59.1.
        QVERIFY(near(oclock->x, 50 + 28 * std::cos(t)) && near(oclock->y, 50 + 23.8 * std::sin(t)));
        const auto* article = find(en, u"a"_s, WordType::desc);
        // At y = 19 the article sits between twelve at 5 and the middle minute word at 26.2.
        QVERIFY(article && near(article->x, 50) && near(article->y, 19));
        QCOMPARE(article->role, Role::article);
        // The hour five and the minute five are two slots.
        QVERIFY(find(en, u"five"_s, WordType::hours) != fiveMinutes);
    }

    // The label is what gets drawn and the word is the lookup key, and the two may differ:
    // "oclock" has no apostrophe, and some keys are Latin spellings of words in another script. A
    // newline in a label marks where it breaks into two lines.
    void labels()
    {
        const DialFace::Layout en = DialFace::layout(u"en"_s, false);
        QCOMPARE(find(en, u"twentyfive"_s, WordType::minutes)->label, u"twenty\nfive"_s);
        QCOMPARE(find(en, u"oclock"_s, WordType::desc)->label, u"o'clock"_s);
        const DialFace::Layout uk = DialFace::layout(u"uk"_s, false);
        QCOMPARE(find(uk, u"piat"_s, WordType::minutes)->label, u"п\u02BCять"_s);
        QCOMPARE(find(uk, u"одинадцята"_s, WordType::hours)->label, u"одинадцята"_s);
        const DialFace::Layout ar = DialFace::layout(u"ar"_s, false);
        QCOMPARE(find(ar, u"الحادية عشرة"_s, WordType::hours)->label, u"الحادية عشرة"_s);
        QCOMPARE(find(ar, u"nisf"_s, WordType::minutes)->label, u"النصف"_s);
    }

    // The phonetic flag overrides the language: asking for Japanese still gives the English slots,
    // keys and phrases, and only the labels and subject lines change to phonetic spelling.
    void phoneticVariant()
    {
        const DialFace::Layout ipa = DialFace::layout(u"ja"_s, true);
        QCOMPARE(ipa.subjectLines, (QStringList{u"ɪt"_s, u"ɪz"_s}));
        const DialFace::Layout en = DialFace::layout(u"en"_s, false);
        // Equal sizes are required first, since the loop indexes both lists by the English count.
        QCOMPARE(ipa.slotList.size(), en.slotList.size());
        for (qsizetype i = 0; i < en.slotList.size(); ++i) {
            QCOMPARE(ipa.slotList[i].word, en.slotList[i].word);  // keys stay English
            QCOMPARE(ipa.slotList[i].x, en.slotList[i].x);
        }
        QCOMPARE(find(ipa, u"seven"_s, WordType::hours)->label, u"ˈsɛvən"_s);
        QCOMPARE(find(ipa, u"five"_s, WordType::minutes)->label, u"faɪv"_s);
        QCOMPARE(find(ipa, u"twentyfive"_s, WordType::minutes)->label, u"ˈtwɛnti\nfaɪv"_s);
        QCOMPARE(find(ipa, u"oclock"_s, WordType::desc)->label, u"əˈklɒk"_s);
        QCOMPARE(find(ipa, u"a"_s, WordType::desc)->label, u"ə"_s);
        QCOMPARE(DialFace::phrase(3, 35, u"ja"_s, true), (QStringList{u"twentyfive"_s, u"till"_s, u"four"_s}));
    }

    void phrases_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QStringList>("keys");
        // Keys are written as one string separated by bars. The empty string is handled apart
        // because splitting it would give a list with one empty entry, which is not equal to the
        // empty phrase expected for minutes out of range.
        auto row = [](const char* name, const char* language, int hour, int minute, const QString& keys) {
            QTest::newRow(name) << QString::fromUtf8(language) << hour << minute
                                << (keys.isEmpty() ? QStringList() : keys.split(u'|'));
        };
        row("en quarter past", "en", 3, 15, u"a|quarter|past|three"_s);
        row("en twentyfive till", "en", 3, 35, u"twentyfive|till|four"_s);
        // Minutes are cut down to five-minute steps, not rounded: 57 / 5 = 11, the "five till"
        // step. That step names the following hour, and after 12 comes one.
        row("en till one", "en", 12, 57, u"five|till|one"_s);
        row("en midnight", "en", 0, 0, u"twelve|oclock"_s);
        row("en thirteen", "en", 13, 0, u"one|oclock"_s);
        row("en half", "en", 23, 30, u"half|past|eleven"_s);
        row("en minute 59", "en", 3, 59, u"five|till|four"_s);
        // 60 / 5 = 12 lies past the last step, 11, so the phrase is empty and does not roll over
        // into the next hour.
        row("en minute 60", "en", 3, 60, QString());
        row("en minute -1", "en", 3, -1, u"three|oclock"_s);  // truncating remainder: step 0
        row("en minute -5", "en", 3, -5, QString());
        row("de one", "de", 1, 0, u"eins|uhr"_s);
        // Where a language counts halves toward the coming hour, the hour word changes early: 2:25
        // is five before half three, so "drei" is already named.
        row("de five to half", "de", 2, 25, u"fünf|vor|halb|drei"_s);
        row("de five past half", "de", 2, 35, u"fünf|nach|halb|drei"_s);
        row("nl ten to half", "nl", 4, 20, u"tien|voor|half|vijf"_s);
        row("nl hour", "nl", 4, 0, u"vier|uur"_s);
        row("sv hour", "sv", 3, 0, u"tre"_s);
        row("sv quarter to", "sv", 3, 45, u"kvart|i|fyra"_s);
        row("fr midnight", "fr", 0, 0, u"midi"_s);
        row("fr noon", "fr", 12, 0, u"midi"_s);
        row("fr one ten", "fr", 1, 10, u"une|heures|dix"_s);
        // The hour after 23 is midnight, which has no slot of its own and is therefore keyed as
        // "midi".
        row("fr to midnight", "fr", 23, 45, u"midi|moins|le|quart"_s);
        row("fr half", "fr", 15, 30, u"trois|heures|et|demie"_s);
        row("it on the hour", "it", 3, 0, u"tre|inpunto"_s);
        row("it quarter to", "it", 13, 45, u"due|meno|un|quarto"_s);
        row("es quarter past", "es", 1, 15, u"una|y|cuarto"_s);
        row("es to midnight", "es", 23, 35, u"doce|menos|veinticinco"_s);
        row("pt hour", "pt", 2, 0, u"duas|horas"_s);
        row("pt half", "pt", 2, 30, u"duas|e|meia"_s);
        row("uk hour", "uk", 3, 0, u"третя"_s);
        row("uk half", "uk", 10, 30, u"десята|i|piv"_s);
        row("uk to", "uk", 10, 50, u"одинадцята|bez|desiat"_s);
        row("ar hour", "ar", 3, 0, u"الثالثة"_s);
        row("ar quarter to", "ar", 3, 45, u"الرابعة|illa|rub"_s);
        row("ar five past", "ar", 11, 5, u"الحادية عشرة|wa|khams|daqaiq"_s);
        row("ja twentyfive to", "ja", 3, 35, u"四時|nijuugo|fun|mae|desu"_s);
        row("ja half", "ja", 0, 30, u"十二時|han|desu"_s);
        row("ko half", "ko", 10, 30, u"열시|ban|imnida"_s);
        row("ko to", "ko", 10, 55, u"열한시|o|bun|jeon|imnida"_s);
        // The order follows speech, not the clock: here the minutes still to go come before the
        // hour, whereas most "to" rows in other languages differ in where they put it.
        row("zh twenty to", "zh", 3, 40, u"cha|ershi|fen|四点"_s);
        row("zh hour", "zh", 14, 0, u"两点|zheng"_s);
        row("unknown", "xx", 3, 15, u"a|quarter|past|three"_s);
    }
    void phrases()
    {
        QFETCH(QString, language);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QTEST(DialFace::phrase(hour, minute, language, false), "keys");
    }

    void litSlotsCarryTheirRoles()
    {
        const QList<DialFace::Slot> lit = DialFace::activeSlots(5, 5, u"en"_s, false);
        // Five past five lights the same word twice, first as a minute and last as an hour, so
        // only type and role tell the two entries apart.
        QCOMPARE(lit.size(), 3);
        QCOMPARE(lit[0].role, Role::minute);
        QCOMPARE(lit[0].type, WordType::minutes);
        QCOMPARE(lit[2].word, u"five"_s);
        QCOMPARE(lit[2].role, Role::hour);
        // The spoken "heure" lights the written "heures" slot; "minuit" the "midi" slot.
        const DialFace::Layout fr = DialFace::layout(u"fr"_s, false);
        const QList<DialFace::Slot> one = DialFace::activeSlots(1, 10, u"fr"_s, false);
        // At 1:10 the phrase is une, heures, dix, so index 1 is the hour word. Comparing with the
        // layout's slot shows that the lit entry is the written one, position and label included.
        QCOMPARE(one[1], *find(fr, u"heures"_s, WordType::desc));
        QCOMPARE(DialFace::activeSlots(0, 0, u"fr"_s, false).first(), *find(fr, u"midi"_s, WordType::hours));
    }

    // Every word written on a dial is spoken at some time of day; a key mistyped in a
    // phrase row would leave its word dark all day.
    void everyDialWordLightsSometime()
    {
        for (const QString& language : DialFace::languages()) {
            for (bool ipa : {false, true}) {
                // Starts afresh for each language and variant, so a word lit in one dial cannot
                // cover for a dark one in another.
                QSet<QString> seen;
                for (int hour = 0; hour < 24; ++hour) {
                    // Steps of five reach all twelve phrases of an hour, since the minutes between
                    // them repeat the phrase of the step below.
                    for (int minute = 0; minute < 60; minute += 5) {
                        const auto lit = DialFace::activeSlots(hour, minute, language, ipa);
                        int hours = 0;
                        for (const auto& slot : lit) {
                            seen.insert(DialFace::slotKey(slot.word, slot.type));
                            hours += slot.role == Role::hour ? 1 : 0;
                        }
                        // Each phrase must light exactly one hour, so an hour key that finds no
                        // slot fails here with its time, before the check for dark words below.
                        QVERIFY2(hours == 1, qPrintable(u"%1 %2:%3"_s.arg(language).arg(hour).arg(minute)));
                    }
                }
                for (const auto& slot : DialFace::layout(language, ipa).slotList)
                    QVERIFY2(seen.contains(DialFace::slotKey(slot.word, slot.type)),
                             qPrintable(language + u" "_s + slot.word));
            }
        }
    }

    // The offset is 0 for the current hour and 1 for the next. The hour24 column separates
    // midnight from noon, which look alike as hour 12: 23 + 1 = 24 gives "minuit", 11 + 1 = 12
    // gives "midi".
    void frenchHourWord_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("hour24");
        QTest::addColumn<QString>("word");
        QTest::newRow("midnight") << 0 << 12 << 0 << "minuit";
        QTest::newRow("noon") << 0 << 12 << 12 << "midi";
        QTest::newRow("next after 23") << 1 << 23 << 23 << "minuit";
        QTest::newRow("next after 11") << 1 << 11 << 11 << "midi";
        QTest::newRow("next after noon") << 1 << 12 << 12 << "une";
        QTest::newRow("next after midnight") << 1 << 12 << 0 << "une";
        QTest::newRow("one am") << 0 << 1 << 1 << "une";
        QTest::newRow("one pm") << 0 << 13 << 13 << "une";
        QTest::newRow("eleven pm") << 0 << 23 << 23 << "onze";
    }
    void frenchHourWord()
    {
        QFETCH(int, offset);
        QFETCH(int, hour);
        QFETCH(int, hour24);
        // The list starts at one, so twelve is its last entry, "midi". "minuit" is not in it and
        // has to come from the function itself.
        const QStringList words{u"une"_s, u"deux"_s, u"trois"_s, u"quatre"_s, u"cinq"_s, u"six"_s,
                                u"sept"_s, u"huit"_s, u"neuf"_s, u"dix"_s, u"onze"_s, u"midi"_s};
        QTEST(DialFace::frenchHourWord(offset, words, hour, hour24), "word");
    }
};

// No window system is needed because nothing here draws; a test that renders text belongs with a
// main that creates a GUI application.
QTEST_GUILESS_MAIN(TestDialWords)
#include "tst_DialWords.moc"
