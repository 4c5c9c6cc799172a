/*
 * Turns a clock value or a single digit into what one script shows: a finished string, a list of
 * rods, a table of strokes or cells, a set of flags, angles or a colour. Every function is
 * free-standing and depends on its argument alone; the only lasting data are constant tables,
 * built on first use. Functions that return a reference hand out an entry of such a table, so
 * callers may keep it but not change it. Input outside a table is clamped, wrapped or answered
 * with a fallback before it is used as an index, and the choice differs from script to script.
 */
#include "Faces/CipherScripts.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace horvex::cipher {

// Peels off the lowest digit first and prepends it, so the result reads from the highest place
// down: digits(75, 60) takes 15, then 1, and returns [1, 15].
QList<int> digits(int n, int base)
{
    if (n < 0 || base < 2)
        return {};
    // The loop below does not run for 0, so without this case zero would have no digits at all.
    if (n == 0)
        return {0};
    QList<int> out;
    while (n > 0) {
        out.prepend(n % base);
        n /= base;
    }
    return out;
}

QString romanNumeral(int v)
{
    if (v <= 0)
        return u"\u00B7"_s;
    // The entries must stay in descending order and end with 1: the first one that fits is taken,
    // and the 1 guarantees that the loop finishes. With no entry for 90, that value would come out
    // as LXL.
    static const std::array<std::pair<int, const char*>, 7> table{{
        {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}}};
    QString out;
    int left = v;
    while (left > 0) {
        for (const auto& [value, letters] : table) {
            if (value <= left) {
                out += QLatin1String(letters);
                left -= value;
                // Restarts from the largest value, which lets a letter repeat: 38 becomes X, X, X,
                // V, I, I, I.
                break;
            }
        }
    }
    return out;
}

QString greekNumeral(int v)
{
    if (v <= 0)
        return u"\u25CB"_s;
    static const std::array<QStringView, 6> tens{u"", u"ι", u"κ", u"λ", u"μ", u"ν"};
    // Index 6 holds the stigma sign, the traditional numeral for six, so the units do not simply
    // follow the alphabet.
    static const std::array<QStringView, 10> units{u"", u"α", u"β", u"γ", u"δ", u"ε", u"\u03DB", u"ζ", u"η", u"θ"};
    QString out;
    out += tens[size_t(std::min(v / 10, 5))];
    out += units[size_t(v % 10)];
    out += u'\u02B9';
    return out;
}

QString hangulNumeral(int v)
{
    static const std::array<QStringView, 10> words{u"영", u"일", u"이", u"삼", u"사", u"오", u"육", u"칠", u"팔", u"구"};
    // Stops a debug build on a value out of range; the clamp after it keeps the table lookups in
    // bounds where asserts are compiled out.
    Q_ASSERT(v >= 0 && v <= 99);
    v = std::clamp(v, 0, 99);
    if (v < 10)
        return words[size_t(v)].toString();
    QString out;
    // A single ten is written without a leading "one": 10 to 19 begin with the ten sign itself,
    // while 25 reads two, ten, five.
    if (v >= 20)
        out += words[size_t(v / 10)];
    out += u"십";
    if (v % 10 != 0)
        out += words[size_t(v % 10)];
    return out;
}

namespace {

// Shared by the common and the formal script, which differ only in the signs passed in. A negative
// value reads as zero, 10 to 19 start with the bare ten sign, and 45 is built as four, ten, five.
QString hanNumeral(int v, const std::array<QStringView, 10>& digit, QStringView ten)
{
    if (v < 0)
        return digit[0].toString();
    if (v <= 9)
        return digit[size_t(v)].toString();
    // Keeps the tens digit at 5 or below, so larger values all read 59.
    v = std::min(v, 59);
    QString out;
    if (v >= 20)
        out += digit[size_t(v / 10)];
    out += ten;
    if (v % 10 != 0)
        out += digit[size_t(v % 10)];
    return out;
}

} // namespace

QString chineseNumeral(int v)
{
    static const std::array<QStringView, 10> d{u"零", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九"};
    return hanNumeral(v, d, u"十");
}

QString daijiNumeral(int v)
{
    static const std::array<QStringView, 10> d{u"零", u"壹", u"貳", u"參", u"肆", u"伍", u"陸", u"柒", u"捌", u"玖"};
    return hanNumeral(v, d, u"拾");
}

QString geezNumeral(int v)
{
    if (v <= 0)
        return {};
    static const std::array<QStringView, 6> tens{u"", u"\u1372", u"\u1373", u"\u1374", u"\u1375", u"\u1376"};
    static const std::array<QStringView, 10> units{u"",       u"\u1369", u"\u136A", u"\u136B", u"\u136C",
                                                   u"\u136D", u"\u136E", u"\u136F", u"\u1370", u"\u1371"};
    // The wrap keeps the index within the six tens signs. 47 joins tens[4] and units[7]; 60 wraps
    // to an empty tens sign and also has no units, so it gives an empty string.
    return tens[size_t((v / 10) % 6)].toString() + units[size_t(v % 10)].toString();
}

// Up to 5, upright rods stand one unit apart, centred on 0: 4 gives x = -1.5, -0.5, 0.5 and 1.5.
// From 6 on, one flat rod above them counts as five and only the rest stand upright: 8 gives the
// flat rod and three uprights at -1, 0 and 1.
QList<CRRod> countingRodUnits(int d)
{
    QList<CRRod> rods;
    if (d <= 0)
        return rods;
    if (d <= 5) {
        for (int i = 0; i < d; ++i)
            rods.append({i - (d - 1) / 2.0, 0, true});
        return rods;
    }
    rods.append({0, -1.7, false});
    for (int i = 0; i < d - 5; ++i)
        rods.append({i - (d - 6) / 2.0, 0, true});
    return rods;
}

// Mirrors the units form across the diagonal, so uprights become a stack of flat rods. For 7, the
// flat five-rod at (0, -1.7) turns into an upright one at (-1.7, 0), to the left of two flat rods
// at y = -0.5 and 0.5.
QList<CRRod> countingRodTens(int d)
{
    QList<CRRod> rods = countingRodUnits(d);
    for (CRRod& rod : rods) {
        std::swap(rod.x, rod.y);
        rod.v = !rod.v;
    }
    return rods;
}

const QList<std::array<double, 2>>& dicePips(int digit)
{
    static const std::array<QList<std::array<double, 2>>, 6> table{{
        {},
        {{0, 0}},
        {{-0.26, -0.26}, {0.26, 0.26}},
        {{-0.26, -0.26}, {0, 0}, {0.26, 0.26}},
        {{-0.26, -0.26}, {0.26, -0.26}, {-0.26, 0.26}, {0.26, 0.26}},
        {{-0.26, -0.26}, {0.26, -0.26}, {0, 0}, {-0.26, 0.26}, {0.26, 0.26}},
    }};
    // The clamp matches the six entries, so any digit above 5 shows five pips.
    return table[size_t(std::clamp(digit, 0, 5))];
}

const QList<int>& dominoPips(int digit)
{
    // A cell index is row * 3 + column, so 4 is the centre; 6 fills the left and right columns,
    // and 8 leaves out only the centre.
    static const std::array<QList<int>, 10> table{{
        {},
        {4},
        {0, 8},
        {0, 4, 8},
        {0, 2, 6, 8},
        {0, 2, 4, 6, 8},
        {0, 2, 3, 5, 6, 8},
        {0, 2, 3, 4, 5, 6, 8},
        {0, 1, 2, 3, 5, 6, 7, 8},
        {0, 1, 2, 3, 4, 5, 6, 7, 8},
    }};
    return table[size_t(std::clamp(digit, 0, 9))];
}

const QList<std::array<double, 4>>& klingonSegments(int digit)
{
    static const std::array<QList<std::array<double, 4>>, 10> table{{
        {{0.5, 0.04, 0.5, 0.96}, {0.16, 0.5, 0.84, 0.18}, {0.16, 0.5, 0.84, 0.82}},
        {{0.5, 0.04, 0.5, 0.96}, {0.22, 0.24, 0.5, 0.04}, {0.78, 0.24, 0.5, 0.04}},
        {{0.2, 0.06, 0.8, 0.06}, {0.8, 0.06, 0.2, 0.94}, {0.2, 0.94, 0.8, 0.94}},
        {{0.2, 0.06, 0.8, 0.5}, {0.8, 0.5, 0.2, 0.94}, {0.2, 0.06, 0.2, 0.94}},
        {{0.18, 0.04, 0.18, 0.62}, {0.18, 0.62, 0.84, 0.62}, {0.66, 0.06, 0.66, 0.96}},
        {{0.82, 0.06, 0.2, 0.06}, {0.2, 0.06, 0.2, 0.5}, {0.2, 0.5, 0.82, 0.94}},
        {{0.78, 0.06, 0.22, 0.5}, {0.22, 0.5, 0.78, 0.5}, {0.22, 0.5, 0.22, 0.96}},
        {{0.16, 0.06, 0.84, 0.06}, {0.84, 0.06, 0.44, 0.96}, {0.3, 0.52, 0.7, 0.52}},
        {{0.5, 0.04, 0.16, 0.96}, {0.5, 0.04, 0.84, 0.96}, {0.16, 0.96, 0.84, 0.96}},
        {{0.22, 0.06, 0.78, 0.06}, {0.78, 0.06, 0.78, 0.5}, {0.78, 0.5, 0.22, 0.5}, {0.78, 0.5, 0.4, 0.96}},
    }};
    return table[size_t(std::clamp(digit, 0, 9))];
}

const QList<std::array<double, 4>>& cistercianSegments(int digit)
{
    // Several digits are sums of simpler ones: 5 joins the strokes of 4 and 1, 7 those of 6 and 1,
    // and 9 those of 6, 2 and 1.
    static const std::array<QList<std::array<double, 4>>, 10> table{{
        {},
        {{0, 0, 1, 0}},
        {{0, 1, 1, 1}},
        {{0, 0, 1, 1}},
        {{0, 1, 1, 0}},
        {{0, 1, 1, 0}, {0, 0, 1, 0}},
        {{1, 0, 1, 1}},
        {{1, 0, 1, 1}, {0, 0, 1, 0}},
        {{1, 0, 1, 1}, {0, 1, 1, 1}},
        {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}},
    }};
    // Zero has no stroke in this script, so a digit out of range is drawn as nothing instead of
    // being clamped to a wrong numeral.
    if (digit < 0 || digit > 9)
        return table[0];
    return table[size_t(digit)];
}

std::array<bool, 5> morseCode(int digit)
{
    std::array<bool, 5> code{};
    // The remainder of a negative number is negative in C++, so 10 is added and the remainder
    // taken again: -3 becomes 7.
    const int d = ((digit % 10) + 10) % 10;
    // 3 gives three dots and two dashes, 7 gives two dashes and three dots, and 0 is all dashes.
    for (int i = 0; i < 5; ++i) {
        if (d == 0)
            code[size_t(i)] = true;
        else if (d <= 5)
            code[size_t(i)] = i >= d;       // d dots, then dashes
        else
            code[size_t(i)] = i < d - 5;    // d − 5 dashes, then dots
    }
    return code;
}

std::array<bool, 4> pigpenSides(int digit)
{
    // Digits 1 to 9 are the cells of a three by three grid read row by row, each keeping only the
    // sides it shares with a neighbour. Entry 0 is a closed square, the same as 5.
    static const std::array<std::array<bool, 4>, 10> table{{
        {true, true, true, true},
        {false, true, true, false},
        {false, true, true, true},
        {false, false, true, true},
        {true, true, true, false},
        {true, true, true, true},
        {true, false, true, true},
        {true, true, false, false},
        {true, true, false, true},
        {true, false, false, true},
    }};
    return table[size_t(std::clamp(digit, 0, 9))];
}

Color resistorBandColor(int digit)
{
    switch (digit) {
    case 0: return Color::black();
    case 1: return Color(0.4, 0.26, 0.13);
    case 2: return Color(0.85, 0.12, 0.12);
    case 3: return Color(1.0, 0.5, 0);
    case 4: return Color(0.95, 0.85, 0.1);
    case 5: return Color(0.1, 0.65, 0.2);
    case 6: return Color(0.1, 0.35, 0.9);
    case 7: return Color(0.56, 0, 1.0);
    case 8: return Color(0.55, 0.55, 0.55);
    // Covers 9 as well as every value outside 0 to 9.
    default: return Color::white();
    }
}

// Works in base 3, but writes a remainder of 2 as -1 and carries one upwards. For 5 the digits
// come out as -1, -1, 1 from the lowest place, so the result is [0, 0, 1, -1, -1], which is 9 - 3
// - 1. Five places hold -121 to 121; higher digits are dropped.
std::array<int, 5> balancedTernaryDigits(int v)
{
    QList<int> low;  // least significant first
    int n = v;
    while (n != 0) {
        int r = n % 3;
        // Brings the remainder of a negative n into 0 to 2, so both signs share the branches
        // below. Each branch then leaves n divisible by 3.
        if (r < 0)
            r += 3;
        if (r == 1) {
            low.append(1);
            n -= 1;
        } else if (r == 2) {
            low.append(-1);
            n += 1;
        } else {
            low.append(0);
        }
        n /= 3;
    }
    std::array<int, 5> out{};
    for (int i = 0; i < 5 && i < low.size(); ++i)
        out[size_t(4 - i)] = low[i];
    return out;
}

std::array<double, 2> semaphoreAngles(int digit)
{
    // Each pair is the two arms of one digit: for 4 they are 270 and 90, one arm straight up and
    // the other straight down.
    static const std::array<std::array<double, 2>, 10> table{{
        {270, 180}, {45, 90}, {0, 90}, {315, 90}, {270, 90}, {90, 225}, {90, 180}, {90, 135}, {45, 180}, {45, 225},
    }};
    return table[size_t(std::clamp(digit, 0, 9))];
}

} // namespace horvex::cipher
