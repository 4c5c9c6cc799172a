/*
 * Holds the vocabulary of the dial and the rules that turn an hour and minute into lit words. A
 * language's row in phraseRows gives the phrase for a five-minute step as keys, phraseTokens
 * replaces the hour placeholders and gives each key a type, and activeSlots looks the resulting
 * tokens up among the slots that layout places. Word and type together form the link between
 * phrase and dial, so the language table and the phrase rows must use the same keys. The tables
 * are built on first use and stay constant afterwards.
 */
#include "Faces/DialFace.h"

#include <QHash>
#include <QtGlobal>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

using WordType = DialFace::WordType;
using Role = DialFace::Role;
using Slot = DialFace::Slot;
using Token = DialFace::Token;

struct Entry {
    // Must not contain a space, because phraseTokens splits the phrase rows at spaces. That is why
    // "twentyfive" and "inpunto" are written as one word while their labels hold a line break or a
    // space.
    QString word;   // the key the phrase rules speak
    QString label;  // what the dial shows
    // Set per entry and not by the group it stands in: "half" is placed among the connectors but
    // has the type minutes, so its slot key is "half/minutes".
    WordType type;
};

struct LangData {
    QString subject;
    QList<Entry> minutes;
    QList<Entry> connectors;
    QList<Entry> articles;
    // Exactly twelve are needed, since layout and phraseTokens index the list directly. These
    // words serve as both key and label, and may contain a space because they replace their
    // placeholder only after the phrase has been split.
    QStringList hours;  // one o'clock to twelve o'clock
};

const QHash<QString, LangData>& langTable()
{
    // The language codes here must also appear in phraseRows and in DialFace::languages(). The
    // order of entries within a group is the order of their places on the dial, so moving an entry
    // moves its word. An entry whose key is changed here but not in the phrase rows would still be
    // drawn but would no longer light.
    static const QHash<QString, LangData> table{
        {u"en"_s,
         LangData{u"it is"_s,
              {{u"five"_s, u"five"_s, WordType::minutes},
               {u"ten"_s, u"ten"_s, WordType::minutes},
               {u"quarter"_s, u"quarter"_s, WordType::minutes},
               {u"twenty"_s, u"twenty"_s, WordType::minutes},
               {u"twentyfive"_s, u"twenty\nfive"_s, WordType::minutes}},
              {{u"oclock"_s, u"o'clock"_s, WordType::desc},
               {u"till"_s, u"till"_s, WordType::desc},
               {u"past"_s, u"past"_s, WordType::desc},
               {u"half"_s, u"half"_s, WordType::minutes}},
              {{u"a"_s, u"a"_s, WordType::desc}},
              {u"one"_s, u"two"_s, u"three"_s, u"four"_s, u"five"_s, u"six"_s, u"seven"_s, u"eight"_s, u"nine"_s, u"ten"_s, u"eleven"_s, u"twelve"_s}}},
        {u"de"_s,
         LangData{u"es ist"_s,
              {{u"fünf"_s, u"fünf"_s, WordType::minutes},
               {u"zehn"_s, u"zehn"_s, WordType::minutes},
               {u"viertel"_s, u"viertel"_s, WordType::minutes},
               {u"zwanzig"_s, u"zwanzig"_s, WordType::minutes}},
              {{u"uhr"_s, u"uhr"_s, WordType::desc},
               {u"vor"_s, u"vor"_s, WordType::desc},
               {u"nach"_s, u"nach"_s, WordType::desc},
               {u"halb"_s, u"halb"_s, WordType::minutes}},
              {},
              {u"eins"_s, u"zwei"_s, u"drei"_s, u"vier"_s, u"fünf"_s, u"sechs"_s, u"sieben"_s, u"acht"_s, u"neun"_s, u"zehn"_s, u"elf"_s, u"zwölf"_s}}},
        {u"fr"_s,
         LangData{u"il est"_s,
              {{u"cinq"_s, u"cinq"_s, WordType::minutes},
               {u"dix"_s, u"dix"_s, WordType::minutes},
               {u"quart"_s, u"quart"_s, WordType::minutes},
               {u"vingt"_s, u"vingt"_s, WordType::minutes},
               {u"vingt-cinq"_s, u"vingt\ncinq"_s, WordType::minutes}},
              {{u"demie"_s, u"demie"_s, WordType::minutes},
               {u"et"_s, u"et"_s, WordType::desc},
               {u"moins"_s, u"moins"_s, WordType::desc},
               {u"heures"_s, u"heures"_s, WordType::desc}},
              {{u"le"_s, u"le"_s, WordType::desc}},
              {u"une"_s, u"deux"_s, u"trois"_s, u"quatre"_s, u"cinq"_s, u"six"_s, u"sept"_s, u"huit"_s, u"neuf"_s, u"dix"_s, u"onze"_s, u"midi"_s}}},
        {u"it"_s,
         LangData{u"sono le"_s,
              {{u"cinque"_s, u"cinque"_s, WordType::minutes},
               {u"dieci"_s, u"dieci"_s, WordType::minutes},
               {u"quarto"_s, u"quarto"_s, WordType::minutes},
               {u"venti"_s, u"venti"_s, WordType::minutes},
               {u"venticinque"_s, u"venti-\ncinque"_s, WordType::minutes}},
              {{u"mezza"_s, u"mezza"_s, WordType::minutes},
               {u"e"_s, u"e"_s, WordType::desc},
               {u"meno"_s, u"meno"_s, WordType::desc},
               {u"inpunto"_s, u"in punto"_s, WordType::desc}},
              {{u"un"_s, u"un"_s, WordType::desc}},
              {u"una"_s, u"due"_s, u"tre"_s, u"quattro"_s, u"cinque"_s, u"sei"_s, u"sette"_s, u"otto"_s, u"nove"_s, u"dieci"_s, u"undici"_s, u"dodici"_s}}},
        {u"es"_s,
         LangData{u"son las"_s,
              {{u"cinco"_s, u"cinco"_s, WordType::minutes},
               {u"diez"_s, u"diez"_s, WordType::minutes},
               {u"cuarto"_s, u"cuarto"_s, WordType::minutes},
               {u"veinte"_s, u"veinte"_s, WordType::minutes},
               {u"veinticinco"_s, u"veinti-\ncinco"_s, WordType::minutes}},
              {{u"media"_s, u"media"_s, WordType::minutes},
               {u"y"_s, u"y"_s, WordType::desc},
               {u"menos"_s, u"menos"_s, WordType::desc},
               {u"enpunto"_s, u"en punto"_s, WordType::desc}},
              {},
              {u"una"_s, u"dos"_s, u"tres"_s, u"cuatro"_s, u"cinco"_s, u"seis"_s, u"siete"_s, u"ocho"_s, u"nueve"_s, u"diez"_s, u"once"_s, u"doce"_s}}},
        {u"pt"_s,
         LangData{u"são as"_s,
              {{u"cinco"_s, u"cinco"_s, WordType::minutes},
               {u"dez"_s, u"dez"_s, WordType::minutes},
               {u"quinze"_s, u"quinze"_s, WordType::minutes},
               {u"vinte"_s, u"vinte"_s, WordType::minutes},
               {u"vintecinco"_s, u"vinte e\ncinco"_s, WordType::minutes}},
              {{u"meia"_s, u"meia"_s, WordType::minutes},
               {u"e"_s, u"e"_s, WordType::desc},
               {u"menos"_s, u"menos"_s, WordType::desc},
               {u"horas"_s, u"horas"_s, WordType::desc}},
              {},
              {u"uma"_s, u"duas"_s, u"três"_s, u"quatro"_s, u"cinco"_s, u"seis"_s, u"sete"_s, u"oito"_s, u"nove"_s, u"dez"_s, u"onze"_s, u"doze"_s}}},
        {u"nl"_s,
         LangData{u"het is"_s,
              {{u"vijf"_s, u"vijf"_s, WordType::minutes},
               {u"tien"_s, u"tien"_s, WordType::minutes},
               {u"kwart"_s, u"kwart"_s, WordType::minutes}},
              {{u"over"_s, u"over"_s, WordType::desc},
               {u"voor"_s, u"voor"_s, WordType::desc},
               {u"half"_s, u"half"_s, WordType::minutes},
               {u"uur"_s, u"uur"_s, WordType::desc}},
              {},
              {u"een"_s, u"twee"_s, u"drie"_s, u"vier"_s, u"vijf"_s, u"zes"_s, u"zeven"_s, u"acht"_s, u"negen"_s, u"tien"_s, u"elf"_s, u"twaalf"_s}}},
        {u"sv"_s,
         LangData{u"klockan är"_s,
              {{u"fem"_s, u"fem"_s, WordType::minutes},
               {u"tio"_s, u"tio"_s, WordType::minutes},
               {u"kvart"_s, u"kvart"_s, WordType::minutes}},
              {{u"över"_s, u"över"_s, WordType::desc},
               {u"i"_s, u"i"_s, WordType::desc},
               {u"halv"_s, u"halv"_s, WordType::minutes}},
              {},
              {u"ett"_s, u"två"_s, u"tre"_s, u"fyra"_s, u"fem"_s, u"sex"_s, u"sju"_s, u"åtta"_s, u"nio"_s, u"tio"_s, u"elva"_s, u"tolv"_s}}},
        {u"uk"_s,
         LangData{u"зараз"_s,
              {{u"piat"_s, u"пʼять"_s, WordType::minutes},
               {u"desiat"_s, u"десять"_s, WordType::minutes},
               {u"chvert"_s, u"чверть"_s, WordType::minutes},
               {u"dvadtsiat"_s, u"двадцять"_s, WordType::minutes},
               {u"dvadtsiatpiat"_s, u"двадцять\nпʼять"_s, WordType::minutes}},
              {{u"piv"_s, u"пів"_s, WordType::minutes},
               {u"i"_s, u"і"_s, WordType::desc},
               {u"bez"_s, u"без"_s, WordType::desc}},
              {},
              {u"перша"_s, u"друга"_s, u"третя"_s, u"четверта"_s, u"пʼята"_s, u"шоста"_s, u"сьома"_s, u"восьма"_s, u"девʼята"_s, u"десята"_s, u"одинадцята"_s, u"дванадцята"_s}}},
        {u"ja"_s,
         LangData{u"今は"_s,
              {{u"go"_s, u"五"_s, WordType::minutes},
               {u"ju"_s, u"十"_s, WordType::minutes},
               {u"juugo"_s, u"十五"_s, WordType::minutes},
               {u"nijuu"_s, u"二十"_s, WordType::minutes},
               {u"nijuugo"_s, u"二十\n五"_s, WordType::minutes}},
              {{u"fun"_s, u"分"_s, WordType::desc},
               {u"han"_s, u"半"_s, WordType::minutes},
               {u"mae"_s, u"前"_s, WordType::desc},
               {u"desu"_s, u"です"_s, WordType::desc}},
              {},
              {u"一時"_s, u"二時"_s, u"三時"_s, u"四時"_s, u"五時"_s, u"六時"_s, u"七時"_s, u"八時"_s, u"九時"_s, u"十時"_s, u"十一時"_s, u"十二時"_s}}},
        {u"ko"_s,
         LangData{u"지금"_s,
              {{u"o"_s, u"오"_s, WordType::minutes},
               {u"sip"_s, u"십"_s, WordType::minutes},
               {u"sipo"_s, u"십오"_s, WordType::minutes},
               {u"isip"_s, u"이십"_s, WordType::minutes},
               {u"isipo"_s, u"이십\n오"_s, WordType::minutes}},
              {{u"bun"_s, u"분"_s, WordType::desc},
               {u"ban"_s, u"반"_s, WordType::minutes},
               {u"jeon"_s, u"전"_s, WordType::desc},
               {u"imnida"_s, u"입니다"_s, WordType::desc}},
              {},
              {u"한시"_s, u"두시"_s, u"세시"_s, u"네시"_s, u"다섯시"_s, u"여섯시"_s, u"일곱시"_s, u"여덟시"_s, u"아홉시"_s, u"열시"_s, u"열한시"_s, u"열두시"_s}}},
        {u"zh"_s,
         LangData{u"现在"_s,
              {{u"wu"_s, u"五"_s, WordType::minutes},
               {u"shi"_s, u"十"_s, WordType::minutes},
               {u"shiwu"_s, u"十五"_s, WordType::minutes},
               {u"ershi"_s, u"二十"_s, WordType::minutes},
               {u"ershiwu"_s, u"二十五"_s, WordType::minutes}},
              {{u"zheng"_s, u"整"_s, WordType::desc},
               {u"fen"_s, u"分"_s, WordType::desc},
               {u"cha"_s, u"差"_s, WordType::desc},
               {u"ban"_s, u"半"_s, WordType::minutes}},
              {},
              {u"一点"_s, u"两点"_s, u"三点"_s, u"四点"_s, u"五点"_s, u"六点"_s, u"七点"_s, u"八点"_s, u"九点"_s, u"十点"_s, u"十一点"_s, u"十二点"_s}}},
        {u"ar"_s,
         LangData{u"الساعة"_s,
              {{u"khams"_s, u"خمس"_s, WordType::minutes},
               {u"ashr"_s, u"عشر"_s, WordType::minutes},
               {u"rub"_s, u"الربع"_s, WordType::minutes},
               {u"ishrun"_s, u"عشرون"_s, WordType::minutes},
               {u"khamswaishrun"_s, u"خمس\nوعشرون"_s, WordType::minutes}},
              {{u"wa"_s, u"و"_s, WordType::desc},
               {u"illa"_s, u"إلا"_s, WordType::desc},
               {u"nisf"_s, u"النصف"_s, WordType::minutes},
               {u"daqaiq"_s, u"دقائق"_s, WordType::desc}},
              {},
              {u"الواحدة"_s, u"الثانية"_s, u"الثالثة"_s, u"الرابعة"_s, u"الخامسة"_s, u"السادسة"_s, u"السابعة"_s, u"الثامنة"_s, u"التاسعة"_s, u"العاشرة"_s, u"الحادية عشرة"_s, u"الثانية عشرة"_s}}},
    };
    return table;
}

const QStringList& ipaHours()
{
    // Runs parallel to the English hour list: the same index must mean the same hour, as layout
    // and ipaLabel both rely on it.
    static const QStringList hours{u"wʌn"_s, u"tuː"_s, u"θriː"_s, u"fɔː"_s, u"faɪv"_s, u"sɪks"_s, u"ˈsɛvən"_s, u"eɪt"_s, u"naɪn"_s, u"tɛn"_s, u"ɪˈlɛvən"_s, u"twɛlv"_s};
    return hours;
}

const QHash<QString, QString>& ipaWords()
{
    // Keyed by the English words, because the IPA variant speaks English phrases. A line break in
    // a value splits the label on the dial just as in the plain table.
    static const QHash<QString, QString> words{
        {u"five"_s, u"faɪv"_s},   {u"ten"_s, u"tɛn"_s},           {u"quarter"_s, u"ˈkwɔːtə"_s},
        {u"twenty"_s, u"ˈtwɛnti"_s}, {u"twentyfive"_s, u"ˈtwɛnti\nfaɪv"_s}, {u"oclock"_s, u"əˈklɒk"_s},
        {u"till"_s, u"tɪl"_s},    {u"past"_s, u"pɑːst"_s},        {u"half"_s, u"hɑːf"_s},
        {u"a"_s, u"ə"_s},         {u"it"_s, u"ɪt"_s},             {u"is"_s, u"ɪz"_s},
    };
    return words;
}

QString ipaSubject() { return u"ɪt ɪz"_s; }

// The spoken phrase of each five-minute step, as keys; {H} and {N} stand for the
// current and next hour word, {F0} and {F1} for the French hour word with its suffix.
const QHash<QString, QList<QString>>& phraseRows()
{
    // Each list needs twelve phrases, for minutes 0, 5, 10 up to 55, because phraseTokens picks
    // one by step / 5. Languages pass to the next hour at different steps: Dutch and Swedish at
    // 20, German at 25, the others at 35. At 3:25 the German row "fünf vor halb {N}" therefore
    // gives "fünf vor halb vier", while English still says "twentyfive past three".
    static const QHash<QString, QList<QString>> rows{
        {u"en"_s, {u"{H} oclock"_s, u"five past {H}"_s, u"ten past {H}"_s, u"a quarter past {H}"_s,
                   u"twenty past {H}"_s, u"twentyfive past {H}"_s, u"half past {H}"_s, u"twentyfive till {N}"_s,
                   u"twenty till {N}"_s, u"a quarter till {N}"_s, u"ten till {N}"_s, u"five till {N}"_s}},
        {u"de"_s, {u"{H} uhr"_s, u"fünf nach {H}"_s, u"zehn nach {H}"_s, u"viertel nach {H}"_s,
                   u"zwanzig nach {H}"_s, u"fünf vor halb {N}"_s, u"halb {N}"_s, u"fünf nach halb {N}"_s,
                   u"zwanzig vor {N}"_s, u"viertel vor {N}"_s, u"zehn vor {N}"_s, u"fünf vor {N}"_s}},
        {u"nl"_s, {u"{H} uur"_s, u"vijf over {H}"_s, u"tien over {H}"_s, u"kwart over {H}"_s,
                   u"tien voor half {N}"_s, u"vijf voor half {N}"_s, u"half {N}"_s, u"vijf over half {N}"_s,
                   u"tien over half {N}"_s, u"kwart voor {N}"_s, u"tien voor {N}"_s, u"vijf voor {N}"_s}},
        {u"sv"_s, {u"{H}"_s, u"fem över {H}"_s, u"tio över {H}"_s, u"kvart över {H}"_s, u"tio i halv {N}"_s,
                   u"fem i halv {N}"_s, u"halv {N}"_s, u"fem över halv {N}"_s, u"tio över halv {N}"_s,
                   u"kvart i {N}"_s, u"tio i {N}"_s, u"fem i {N}"_s}},
        {u"fr"_s, {u"{F0}"_s, u"{F0} cinq"_s, u"{F0} dix"_s, u"{F0} et quart"_s, u"{F0} vingt"_s,
                   u"{F0} vingt-cinq"_s, u"{F0} et demie"_s, u"{F1} moins vingt-cinq"_s, u"{F1} moins vingt"_s,
                   u"{F1} moins le quart"_s, u"{F1} moins dix"_s, u"{F1} moins cinq"_s}},
        {u"it"_s, {u"{H} inpunto"_s, u"{H} e cinque"_s, u"{H} e dieci"_s, u"{H} e un quarto"_s, u"{H} e venti"_s,
                   u"{H} e venticinque"_s, u"{H} e mezza"_s, u"{N} meno venticinque"_s, u"{N} meno venti"_s,
                   u"{N} meno un quarto"_s, u"{N} meno dieci"_s, u"{N} meno cinque"_s}},
        {u"es"_s, {u"{H} enpunto"_s, u"{H} y cinco"_s, u"{H} y diez"_s, u"{H} y cuarto"_s, u"{H} y veinte"_s,
                   u"{H} y veinticinco"_s, u"{H} y media"_s, u"{N} menos veinticinco"_s, u"{N} menos veinte"_s,
                   u"{N} menos cuarto"_s, u"{N} menos diez"_s, u"{N} menos cinco"_s}},
        {u"pt"_s, {u"{H} horas"_s, u"{H} e cinco"_s, u"{H} e dez"_s, u"{H} e quinze"_s, u"{H} e vinte"_s,
                   u"{H} e vintecinco"_s, u"{H} e meia"_s, u"{N} menos vintecinco"_s, u"{N} menos vinte"_s,
                   u"{N} menos quinze"_s, u"{N} menos dez"_s, u"{N} menos cinco"_s}},
        {u"uk"_s, {u"{H}"_s, u"{H} i piat"_s, u"{H} i desiat"_s, u"{H} i chvert"_s, u"{H} i dvadtsiat"_s,
                   u"{H} i dvadtsiatpiat"_s, u"{H} i piv"_s, u"{N} bez dvadtsiatpiat"_s, u"{N} bez dvadtsiat"_s,
                   u"{N} bez chvert"_s, u"{N} bez desiat"_s, u"{N} bez piat"_s}},
        {u"ar"_s, {u"{H}"_s, u"{H} wa khams daqaiq"_s, u"{H} wa ashr daqaiq"_s, u"{H} wa rub"_s,
                   u"{H} wa ishrun daqaiq"_s, u"{H} wa khamswaishrun daqaiq"_s, u"{H} wa nisf"_s,
                   u"{N} illa khamswaishrun daqaiq"_s, u"{N} illa ishrun daqaiq"_s, u"{N} illa rub"_s,
                   u"{N} illa ashr daqaiq"_s, u"{N} illa khams daqaiq"_s}},
        {u"ja"_s, {u"{H} desu"_s, u"{H} go fun desu"_s, u"{H} ju fun desu"_s, u"{H} juugo fun desu"_s,
                   u"{H} nijuu fun desu"_s, u"{H} nijuugo fun desu"_s, u"{H} han desu"_s,
                   u"{N} nijuugo fun mae desu"_s, u"{N} nijuu fun mae desu"_s, u"{N} juugo fun mae desu"_s,
                   u"{N} ju fun mae desu"_s, u"{N} go fun mae desu"_s}},
        {u"ko"_s, {u"{H} imnida"_s, u"{H} o bun imnida"_s, u"{H} sip bun imnida"_s, u"{H} sipo bun imnida"_s,
                   u"{H} isip bun imnida"_s, u"{H} isipo bun imnida"_s, u"{H} ban imnida"_s,
                   u"{N} isipo bun jeon imnida"_s, u"{N} isip bun jeon imnida"_s, u"{N} sipo bun jeon imnida"_s,
                   u"{N} sip bun jeon imnida"_s, u"{N} o bun jeon imnida"_s}},
        {u"zh"_s, {u"{H} zheng"_s, u"{H} wu fen"_s, u"{H} shi fen"_s, u"{H} shiwu fen"_s, u"{H} ershi fen"_s,
                   u"{H} ershiwu fen"_s, u"{H} ban"_s, u"cha ershiwu fen {N}"_s, u"cha ershi fen {N}"_s,
                   u"cha shiwu fen {N}"_s, u"cha shi fen {N}"_s, u"cha wu fen {N}"_s}},
    };
    return rows;
}

// C++ keeps the sign of the left operand in %, so -1 % 12 is -1; adding the divisor and reducing
// again gives 11, a valid index. The divisor must be positive.
int floorMod(int value, int divisor) { return ((value % divisor) + divisor) % divisor; }

QString resolvedLanguage(const QString& language, bool ipa)
{
    // IPA exists for the English words only, so it overrides the requested language. An unknown
    // code falls back to English too, which guarantees that the table lookups made with the result
    // find a row.
    if (ipa || !langTable().contains(language))
        return u"en"_s;
    return language;
}

// The type a language gives a key: that of its entry, else a connecting word.
WordType typeOf(const LangData& data, const QString& key)
{
    // The hour words are left out because phraseTokens types them itself. This matters for words
    // such as "five", which would otherwise be ambiguous. A key found in no group gets the type
    // desc and, having no slot, is later dropped by activeSlots.
    for (const QList<Entry>* group : {&data.minutes, &data.connectors, &data.articles}) {
        for (const Entry& entry : *group) {
            if (entry.word == key)
                return entry.type;
        }
    }
    return WordType::desc;
}

QList<Token> phraseTokens(int hour, int minute, const QString& language)
{
    // Rounds down to the five-minute step, so 59 speaks the phrase for 55 and the words change
    // only every five minutes. A minute of 60 or more gives a step above 55 and an empty phrase
    // instead of an index past the end of the row.
    const int step = minute - minute % 5;
    if (step < 0 || step > 55)
        return {};
    // The language must already be resolved: on a const QHash a missing key yields an empty value,
    // and the hour lookups below would then run out of range. The operator returns by value, and
    // binding it to a const reference keeps that copy alive until the function ends.
    const LangData& data = langTable()[language];
    // Midnight is spoken as twelve. Hours above twelve wrap through the modulo: 13 gives index 0,
    // "one", with "two" as next, and 23 gives index 10, "eleven", with "twelve" as next.
    const int h = hour >= 1 ? hour : 12;
    const QString current = data.hours[floorMod(h - 1, 12)];
    const QString next = data.hours[floorMod(h, 12)];

    QList<Token> tokens;
    const QStringList keys = phraseRows()[language][step / 5].split(u' ', Qt::SkipEmptyParts);
    for (const QString& key : keys) {
        if (key == u"{H}"_s) {
            tokens.append({current, WordType::hours});
        } else if (key == u"{N}"_s) {
            tokens.append({next, WordType::hours});
        } else if (key == u"{F0}"_s || key == u"{F1}"_s) {
            // Passes both forms of the hour: h, never below 1, picks the word, while the raw clock
            // hour tells midnight from noon.
            const QString word = DialFace::frenchHourWord(key == u"{F0}"_s ? 0 : 1, data.hours, h, hour);
            tokens.append({word, WordType::hours});
            // Noon and midnight stand alone in French, while the other hours take a suffix,
            // singular after "une" only. At 1:10 the tokens are "une", "heure", "dix"; at 12:10
            // they are "midi", "dix".
            if (word != u"midi"_s && word != u"minuit"_s)
                tokens.append({word == u"une"_s ? u"heure"_s : u"heures"_s, WordType::desc});
        } else {
            tokens.append({key, typeOf(data, key)});
        }
    }
    return tokens;
}

QString ipaLabel(const QString& key)
{
    // The word table is searched first, then the English hours, whose index leads to the matching
    // IPA hour. A key in neither is shown unchanged, so a forgotten transcription appears as its
    // plain key.
    const auto found = ipaWords().constFind(key);
    if (found != ipaWords().constEnd())
        return *found;
    const qsizetype hourIndex = langTable()[u"en"_s].hours.indexOf(key);
    if (hourIndex >= 0)
        return ipaHours()[hourIndex];
    return key;
}

} // namespace

QString rawValue(DialFace::WordType type)
{
    switch (type) {
    case WordType::minutes: return u"minutes"_s;
    case WordType::desc: return u"desc"_s;
    case WordType::hours: return u"hours"_s;
    }
    // Reached only for a value outside the enumerators; such a type is then treated as a
    // connecting word.
    return u"desc"_s;
}

// The inverse of rawValue for its three strings. The match is exact, so a different case or an
// empty string gives nullopt.
std::optional<DialFace::WordType> fromRawValueWordType(const QString& raw)
{
    if (raw == u"minutes"_s)
        return WordType::minutes;
    if (raw == u"desc"_s)
        return WordType::desc;
    if (raw == u"hours"_s)
        return WordType::hours;
    return std::nullopt;
}

const QStringList& DialFace::languages()
{
    // Listed in the order handed to the face descriptor, which a hash could not provide. A code
    // added here without a table row would be offered but drawn in English.
    static const QStringList codes{u"en"_s, u"de"_s, u"fr"_s, u"it"_s, u"es"_s, u"pt"_s, u"nl"_s,
                                   u"sv"_s, u"uk"_s, u"ja"_s, u"ko"_s, u"zh"_s, u"ar"_s};
    return codes;
}

// The type keeps equal words apart: "five/minutes" and "five/hours" are two slots. Both render and
// activeSlots build their lookups from this key.
QString DialFace::slotKey(const QString& word, WordType type) { return word + u'/' + rawValue(type); }

QString DialFace::frenchHourWord(int offset, const QStringList& words, int hour, int hour24)
{
    // The index below assumes twelve words, so a shorter list ends the program with a message
    // rather than reading past its end.
    if (words.size() < 12)
        qFatal("frenchHourWord needs twelve hour words, got %lld", qlonglong(words.size()));
    // The word comes from the twelve-hour position, and only "midi" needs the 24-hour clock to
    // settle it. At 23:35 with offset 1 the index is (23 + 1 - 1) mod 12 = 11, "midi", and (23 +
    // 1) mod 24 = 0 turns it into "minuit"; at 11:35 the index is 11 again, but the hour is 12 and
    // "midi" stays.
    const QString& word = words[floorMod(hour + offset - 1, 12)];
    if (word == u"midi"_s && floorMod(hour24 + offset, 24) == 0)
        return u"minuit"_s;
    return word;
}

DialFace::Layout DialFace::layout(const QString& requestedLanguage, bool ipa)
{
    const QString language = resolvedLanguage(requestedLanguage, ipa);
    const LangData& data = langTable()[language];
    constexpr double pi = std::numbers::pi;
    constexpr double outerRadius = 45;
    constexpr double innerRadius = 28;
    const double innerRadiusY = 0.85 * innerRadius;

    Layout result;
    for (int k = 1; k <= 12; ++k) {
        // Since y grows downwards, a growing angle runs clockwise, and subtracting a quarter turn
        // puts twelve at the top: k = 12 lands at (50, 5) and k = 3 at (95, 50).
        const double theta = k / 12.0 * 2 * pi - pi / 2;
        const QString& word = data.hours[k - 1];
        // The key stays the plain hour word even in IPA, so activeSlots can match it whatever the
        // label shows.
        result.slotList.append({word, ipa ? ipaHours()[k - 1] : word, WordType::hours, Role::hour,
                             50 + outerRadius * std::cos(theta), 50 + outerRadius * std::sin(theta)});
    }
    auto place = [&](const QList<Entry>& entries, Role role, double startAngle) {
        const qsizetype n = entries.size();
        for (qsizetype i = 0; i < n; ++i) {
            // Spreads the entries over half a turn, each in the middle of its own equal share, so
            // none lands on the horizontal axis where the two halves meet. With five minute words
            // the first sits at 1.1 pi, about (23.4, 42.7), and the third at the top, (50, 26.2).
            const double theta = startAngle + (double(i) + 0.5) / double(n) * pi;
            const Entry& entry = entries[i];
            result.slotList.append({entry.word, ipa ? ipaLabel(entry.word) : entry.label, entry.type, role,
                                 50 + innerRadius * std::cos(theta), 50 + innerRadiusY * std::sin(theta)});
        }
    };
    place(data.minutes, Role::minute, pi);        // left to right over the top
    place(data.connectors, Role::connector, 0);   // right to left under the centre
    // The fixed place lies between the twelve at y = 5 and the top of the minute arc. It has room
    // for a single article; a second one in the same language would be drawn over the first.
    for (const Entry& entry : data.articles)
        result.slotList.append({entry.word, ipa ? ipaLabel(entry.word) : entry.label, entry.type, Role::article, 50, 19});

    // Each word of the subject becomes a line of its own in the centre disc, so "it is" takes two
    // lines.
    result.subjectLines = (ipa ? ipaSubject() : data.subject).split(u' ', Qt::SkipEmptyParts);
    return result;
}

QList<DialFace::Slot> DialFace::activeSlots(int hour, int minute, const QString& requestedLanguage, bool ipa)
{
    // Resolved here because phraseTokens expects a language that is in the tables; layout accepts
    // the result unchanged.
    const QString language = resolvedLanguage(requestedLanguage, ipa);
    const Layout dial = layout(language, ipa);
    QHash<QString, Slot> byKey;
    for (const Slot& slot : dial.slotList) {
        const QString key = slotKey(slot.word, slot.type);
        // Should two slots share a key, the first one placed is the one that lights.
        if (!byKey.contains(key))
            byKey.insert(key, slot);
    }

    QList<Slot> lit;
    // Walking the tokens rather than the slots yields the spoken order, which the thread in render
    // follows. A token without a slot is skipped, and an empty phrase gives an empty list.
    for (const Token& token : phraseTokens(hour, minute, language)) {
        auto found = byKey.constFind(slotKey(token.word, token.type));
        // The dial writes the plural suffix and the noon word only; the singular and
        // midnight light those.
        if (found == byKey.constEnd() && token.word == u"heure"_s)
            found = byKey.constFind(slotKey(u"heures"_s, token.type));
        if (found == byKey.constEnd() && token.word == u"minuit"_s)
            found = byKey.constFind(slotKey(u"midi"_s, token.type));
        if (found != byKey.constEnd())
            lit.append(*found);
    }
    return lit;
}

QStringList DialFace::phrase(int hour, int minute, const QString& language, bool ipa)
{
    // Returns the keys of the slots that light, not the tokens spoken. In French at midnight the
    // result is therefore "midi", and at one o'clock "une", "heures".
    QStringList words;
    for (const Slot& slot : activeSlots(hour, minute, language, ipa))
        words.append(slot.word);
    return words;
}

} // namespace horvex
