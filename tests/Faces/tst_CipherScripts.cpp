// The Cipher face's number conversions, checked against the numeral systems
// themselves: the expected strings are written as Unicode code points of the
// standard numerals, not taken from the code under test.

#include "Faces/CipherScripts.h"

#include <QTest>

using namespace horvex;
using namespace horvex::cipher;

namespace {

// Each argument is one Unicode code point, not a UTF-16 unit. fromUcs4 turns a point above U+FFFF
// into a surrogate pair, so expected strings can be written straight from the code charts.
QString cps(std::initializer_list<char32_t> points)
{
    QString s;
    for (const char32_t cp : points)
        s += QString::fromUcs4(&cp, 1);
    return s;
}

} // namespace

// Qt Test pairs a slot named X_data with the slot X: the data slot fills a table and X runs once
// per row, fetching its cells by column name. A QFETCH must therefore repeat the name and type
// given to addColumn. Slots without a data partner run once.
class TestCipherScripts : public QObject {
    Q_OBJECT
private slots:
    void roman_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0 middle dot") << 0 << cps({0x00B7});
        QTest::newRow("1") << 1 << "I";
        // Fours and nines are subtractive in the units and in the tens, and the two parts are
        // built separately: 44 is XL then IV, 49 is XL then IX, not IL.
        QTest::newRow("4") << 4 << "IV";
        QTest::newRow("9") << 9 << "IX";
        QTest::newRow("14") << 14 << "XIV";
        QTest::newRow("19") << 19 << "XIX";
        QTest::newRow("23") << 23 << "XXIII";
        QTest::newRow("40") << 40 << "XL";
        QTest::newRow("44") << 44 << "XLIV";
        QTest::newRow("49") << 49 << "XLIX";
        QTest::newRow("58") << 58 << "LVIII";
        QTest::newRow("59") << 59 << "LIX";
    }
    void roman()
    {
        QFETCH(int, value);
        QFETCH(QString, expected);
        QCOMPARE(romanNumeral(value), expected);
    }

    // Ionic numerals: α–θ 1–9 with stigma for 6, ι κ λ μ ν for 10–50, keraia after.
    void greek_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0 white circle") << 0 << cps({0x25CB});
        QTest::newRow("1") << 1 << cps({0x03B1, 0x02B9});
        QTest::newRow("6 stigma") << 6 << cps({0x03DB, 0x02B9});
        // Stigma takes 6 from outside the run of alphabet letters, so the letters after it fall
        // one behind their value: 5 would be U+03B5, but 7 is U+03B6 and 8 is U+03B7. A plain
        // offset from alpha would fail here.
        QTest::newRow("7") << 7 << cps({0x03B6, 0x02B9});
        QTest::newRow("10") << 10 << cps({0x03B9, 0x02B9});
        QTest::newRow("20") << 20 << cps({0x03BA, 0x02B9});
        // The keraia closes the whole number once, not each letter: 44 is mu, delta, keraia.
        QTest::newRow("44") << 44 << cps({0x03BC, 0x03B4, 0x02B9});
        QTest::newRow("59") << 59 << cps({0x03BD, 0x03B8, 0x02B9});
    }
    void greek()
    {
        QFETCH(int, value);
        QFETCH(QString, expected);
        QCOMPARE(greekNumeral(value), expected);
    }

    // Sino-Korean: 영 일 이 삼 사 오 육 칠 팔 구, 십 for ten, no 일 before 십.
    void hangul_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0 << cps({0xC601});
        QTest::newRow("6") << 6 << cps({0xC721});
        QTest::newRow("10") << 10 << cps({0xC2ED});
        QTest::newRow("11") << 11 << cps({0xC2ED, 0xC77C});
        QTest::newRow("19") << 19 << cps({0xC2ED, 0xAD6C});
        // From 20 up the tens digit stands before the sign for ten, and a zero unit adds nothing:
        // 20 takes two signs, 35 takes three.
        QTest::newRow("20") << 20 << cps({0xC774, 0xC2ED});
        QTest::newRow("35") << 35 << cps({0xC0BC, 0xC2ED, 0xC624});
        QTest::newRow("48") << 48 << cps({0xC0AC, 0xC2ED, 0xD314});
        QTest::newRow("59") << 59 << cps({0xC624, 0xC2ED, 0xAD6C});
    }
    void hangul()
    {
        QFETCH(int, value);
        QFETCH(QString, expected);
        QCOMPARE(hangulNumeral(value), expected);
    }

    // Each row holds one value in two sets of signs, the everyday ones and the daiji. Both follow
    // the same structure sign for sign and share the sign for zero, U+96F6.
    void chinese_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("common");
        QTest::addColumn<QString>("daiji");
        QTest::newRow("0") << 0 << cps({0x96F6}) << cps({0x96F6});
        // Values outside 0 to 59 are clamped, not rejected: -3 reads as zero here and 75 reads as
        // 59 further down.
        QTest::newRow("negative") << -3 << cps({0x96F6}) << cps({0x96F6});
        QTest::newRow("3") << 3 << cps({0x4E09}) << cps({0x53C3});
        QTest::newRow("10") << 10 << cps({0x5341}) << cps({0x62FE});
        // The leading one is dropped before ten in both scripts, so 11 is ten, one. From 20 up the
        // multiplier is written: 21 is two, ten, one.
        QTest::newRow("11") << 11 << cps({0x5341, 0x4E00}) << cps({0x62FE, 0x58F9});
        QTest::newRow("12") << 12 << cps({0x5341, 0x4E8C}) << cps({0x62FE, 0x8CB3});
        QTest::newRow("20") << 20 << cps({0x4E8C, 0x5341}) << cps({0x8CB3, 0x62FE});
        QTest::newRow("21") << 21 << cps({0x4E8C, 0x5341, 0x4E00}) << cps({0x8CB3, 0x62FE, 0x58F9});
        QTest::newRow("40") << 40 << cps({0x56DB, 0x5341}) << cps({0x8086, 0x62FE});
        QTest::newRow("59") << 59 << cps({0x4E94, 0x5341, 0x4E5D}) << cps({0x4F0D, 0x62FE, 0x7396});
        QTest::newRow("above 59 reads 59") << 75 << cps({0x4E94, 0x5341, 0x4E5D}) << cps({0x4F0D, 0x62FE, 0x7396});
        QTest::newRow("36") << 36 << cps({0x4E09, 0x5341, 0x516D}) << cps({0x53C3, 0x62FE, 0x9678});
        QTest::newRow("47") << 47 << cps({0x56DB, 0x5341, 0x4E03}) << cps({0x8086, 0x62FE, 0x67D2});
        QTest::newRow("58") << 58 << cps({0x4E94, 0x5341, 0x516B}) << cps({0x4F0D, 0x62FE, 0x634C});
    }
    void chinese()
    {
        QFETCH(int, value);
        QFETCH(QString, common);
        QFETCH(QString, daiji);
        // A failed QCOMPARE returns from the slot, so the daiji result of a row is compared only
        // once the common one has matched.
        QCOMPARE(chineseNumeral(value), common);
        QCOMPARE(daijiNumeral(value), daiji);
    }

    // Ethiopic numerals: ፩–፱ U+1369–U+1371, ፲–፶ U+1372–U+1376, tens before units.
    void geez_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0 has no numeral") << 0 << QString();
        QTest::newRow("1") << 1 << cps({0x1369});
        QTest::newRow("7") << 7 << cps({0x136F});
        QTest::newRow("10") << 10 << cps({0x1372});
        QTest::newRow("11") << 11 << cps({0x1372, 0x1369});
        QTest::newRow("30") << 30 << cps({0x1374});
        // Each ten has a sign of its own, so no multiplier is needed: 59 is the sign for 50,
        // U+1376, followed by the sign for 9, U+1371.
        QTest::newRow("59") << 59 << cps({0x1376, 0x1371});
    }
    void geez()
    {
        QFETCH(int, value);
        QFETCH(QString, expected);
        QCOMPARE(geezNumeral(value), expected);
    }

    // Digits come most significant first, each as a whole int, so 59 in base 20 is {2, 19} because
    // 2 × 20 + 19 = 59. Zero still yields one digit, while a negative number yields an empty list.
    void positionalDigits_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("base");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("0 in 20") << 0 << 20 << QList<int>{0};
        QTest::newRow("negative") << -1 << 10 << QList<int>{};
        QTest::newRow("23 vigesimal") << 23 << 20 << QList<int>{1, 3};
        QTest::newRow("59 vigesimal") << 59 << 20 << QList<int>{2, 19};
        QTest::newRow("19 vigesimal") << 19 << 20 << QList<int>{19};
        // 36 is 6 squared, the first value to need three senary digits, and its trailing zeros
        // must be kept. The next row, 35 = 5 × 6 + 5, is the last with two.
        QTest::newRow("36 senary") << 36 << 6 << QList<int>{1, 0, 0};
        QTest::newRow("35 senary") << 35 << 6 << QList<int>{5, 5};
        QTest::newRow("5 binary") << 5 << 2 << QList<int>{1, 0, 1};
        QTest::newRow("255 hex") << 255 << 16 << QList<int>{15, 15};
        // Repeated division by 1 never shrinks the number and division by 0 is undefined, so bases
        // below 2 must give an empty list.
        QTest::newRow("base 1 has none") << 5 << 1 << QList<int>{};
        QTest::newRow("base 0 has none") << 5 << 0 << QList<int>{};
    }
    void positionalDigits()
    {
        QFETCH(int, n);
        QFETCH(int, base);
        QFETCH(QList<int>, expected);
        QCOMPARE(digits(n, base), expected);
    }

    // International Morse code for the figures.
    void morse_data()
    {
        QTest::addColumn<int>("digit");
        QTest::addColumn<QString>("code");
        // The index into this array is the digit itself, so the order of the entries matters.
        const char* codes[] = {"-----", ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----."};
        for (int d = 0; d < 10; ++d)
            QTest::addRow("%d", d) << d << QString::fromLatin1(codes[d]);
    }
    void morse()
    {
        QFETCH(int, digit);
        QFETCH(QString, code);
        QString got;
        // In the returned sequence true stands for a dash and false for a dot. Comparing whole
        // strings also catches a wrong number of signs.
        for (const bool dash : morseCode(digit))
            got += dash ? '-' : '.';
        QCOMPARE(got, code);
    }

    // The result has a fixed width of five trits, padded with leading zeros, most significant
    // first, with weights 81, 27, 9, 3 and 1. So 59 is 81 - 27 + 9 - 3 - 1, written +-+--.
    void balancedTernary_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("trits");  // + 0 -
        QTest::newRow("0") << 0 << "00000";
        QTest::newRow("1") << 1 << "0000+";
        QTest::newRow("2") << 2 << "000+-";
        QTest::newRow("5") << 5 << "00+--";
        QTest::newRow("13") << 13 << "00+++";
        QTest::newRow("23") << 23 << "0+0--";
        QTest::newRow("40") << 40 << "0++++";
        QTest::newRow("59") << 59 << "+-+--";
    }
    void balancedTernary()
    {
        QFETCH(int, value);
        QFETCH(QString, trits);
        QString got;
        int sum = 0;
        for (const int t : balancedTernaryDigits(value)) {
            got += t > 0 ? '+' : t < 0 ? '-' : '0';
            // Rebuilds the value from the trits, which checks the arithmetic apart from the
            // expected pattern. For 00+-- the sum runs 0, 0, 1, 2, 5.
            sum = sum * 3 + t;
        }
        QCOMPARE(got, trits);
        QCOMPARE(sum, value);
    }

    // The pigpen grid is a noughts-and-crosses frame: a cell shows the frame
    // lines that border it.
    void pigpen()
    {
        for (int d = 1; d <= 9; ++d) {
            const int row = (d - 1) / 3, column = (d - 1) % 3;
            // The order is top, right, bottom, left. Digits fill the grid row by row: 1 sits in
            // the top left corner and has only right and bottom lines, while 5 in the centre has
            // all four.
            const std::array<bool, 4> expected{row > 0, column < 2, row < 2, column > 0};
            QCOMPARE(pigpenSides(d), expected);
        }
    }

    // The resistor colour code: black brown red orange yellow green blue violet grey white.
    void resistorColours()
    {
        // hslHueF runs from 0 to 1 and is scaled to degrees. It gives -1 for a colour without hue,
        // so black, white and grey are checked by other means.
        auto hue = [](int d) { return resistorBandColor(d).toQColor().hslHueF() * 360; };
        QCOMPARE(resistorBandColor(0), Color::black());
        QCOMPARE(resistorBandColor(9), Color::white());
        // Brown's hue range overlaps that of orange, so its low lightness is what tells the two
        // apart.
        QVERIFY(hue(1) > 15 && hue(1) < 45 && resistorBandColor(1).toQColor().lightnessF() < 0.35);  // brown
        // Red lies where the hue circle wraps, so it may show up at either end of the range.
        QVERIFY(hue(2) < 10 || hue(2) > 350);   // red
        QVERIFY(hue(3) > 20 && hue(3) < 40);    // orange
        QVERIFY(hue(4) > 45 && hue(4) < 65);    // yellow
        QVERIFY(hue(5) > 100 && hue(5) < 160);  // green
        QVERIFY(hue(6) > 200 && hue(6) < 240);  // blue
        QVERIFY(hue(7) > 260 && hue(7) < 300);  // violet
        QCOMPARE(resistorBandColor(8).toQColor().hslSaturationF(), 0.0);  // grey
    }

    // Rod numerals: units upright, tens lying; six and above put a crossing rod of five first.
    void countingRods()
    {
        const QList<CRRod> six = countingRodUnits(6);
        // The size is compared first because a failure leaves the slot, which keeps the indexing
        // below within the list.
        QCOMPARE(six.size(), 2);
        QVERIFY(!six[0].v && six[0].y < 0);  // the five-rod lies above
        QVERIFY(six[1].v);
        QCOMPARE(countingRodUnits(3).size(), 3);
        for (const CRRod& rod : countingRodUnits(3))
            QVERIFY(rod.v);
        for (const CRRod& rod : countingRodTens(3))
            QVERIFY(!rod.v);
        const QList<CRRod> tensSeven = countingRodTens(7);
        // Seven is one rod for five plus two for the rest, three in all. In the tens the
        // directions swap: the five-rod stands upright, to the left at negative x, and is still
        // first in the list.
        QCOMPARE(tensSeven.size(), 3);
        QVERIFY(tensSeven[0].v && tensSeven[0].x < 0);
        QVERIFY(countingRodUnits(0).isEmpty());
    }

    // Die faces carry as many pips as their digit; domino halves likewise.
    void pipCounts()
    {
        // Both loops start at 0, where the list must be empty. Dice are checked up to 5, dominoes
        // up to 9.
        for (int d = 0; d <= 5; ++d)
            QCOMPARE(dicePips(d).size(), qsizetype(d));
        for (int d = 0; d <= 9; ++d)
            QCOMPARE(dominoPips(d).size(), qsizetype(d));
    }
};

// The guiless main creates only a QCoreApplication, which is enough for strings, lists and colour
// values, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCipherScripts)
#include "tst_CipherScripts.moc"
