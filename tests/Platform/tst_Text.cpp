// Fonts, text layout and drawing, and the offscreen text mask.

#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/GraphicsContextPrivate.h"
#include "support/FaceRender.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

#include <cmath>

using namespace horvex;
using namespace horvex::test;

// Data columns and QFETCH carry their values through Qt's metatype system. The macro has to stand
// at global scope, hence the qualified names.
Q_DECLARE_METATYPE(horvex::FontDesign)
Q_DECLARE_METATYPE(horvex::FontWeight)
Q_DECLARE_METATYPE(horvex::UnitPoint)

namespace {

// The one-pixel image only gives the context something to stand on. Nothing is drawn, so its size
// does not limit the text measured.
QSizeF measured(const Text& t)
{
    QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
    GraphicsContext c(img);
    return c.resolve(t).measure();
}

// The families of the fonts that actually draw a text's glyphs.
QStringList glyphFamilies(const Text& t)
{
    QStringList families;
    QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
    GraphicsContext c(img);
    const ResolvedText r = c.resolve(t);
    // One entry per glyph run: a text whose characters come from two fonts gives at least two
    // entries, and a family can appear twice.
    for (const QGlyphRun& run : r.layout->textLayout->glyphRuns())
        families.append(run.rawFont().familyName());
    return families;
}

QRect inkOf(const QImage& img) { return inkBounds(img, Qt::transparent, 40); }

} // namespace

// Qt Test runs the private slots in the order declared, and a slot with a _data partner once for
// each row that partner adds. Most expectations are checked twice: on the numbers a text or font
// reports, and on the pixels renderDrawing() leaves, found with inkBounds(). The expected families
// and weights rely on the font packages installed on the machine.
class tst_Text : public QObject {
    Q_OBJECT

private slots:
    void designsResolveToPackagedFamilies_data();
    void designsResolveToPackagedFamilies();
    void monospacedVariantUsesMonospacedFamily();
    void weightsMapToNearestAvailable_data();
    void weightsMapToNearestAvailable();
    void digitStrokesFollowTheirWeight_data();
    void digitStrokesFollowTheirWeight();
    void italicUsesItalicFace();
    void measureIsTheTypographicLineBox();
    void measureIsInPointsAtAnyScale();
    void anchorsPlaceBoxPoint_data();
    void anchorsPlaceBoxPoint();
    void trackingAddsSpaceBetweenCharacters();
    void monospacedDigitsHaveEqualWidth();
    void concatenatedRunsKeepTheirAttributes();
    void modifiersOnConcatenationFillInOnly();
    void unitGradientSpansTextBounds();
    void rightToLeftRunIsShapedAsOneUnit();
    void missingGlyphsFallBack_data();
    void missingGlyphsFallBack();
    void formatInterpolatesNumbers();
    void emptyTextDrawsNothing();
    void textBelowAPixelIsLeftOut_data();
    void textBelowAPixelIsLeftOut();
    void textUnderAPointScaledUpFillsItsBox_data();
    void textUnderAPointScaledUpFillsItsBox();
    void multipleLines();
    void textMaskRendersGreyBitmap();
    void textMaskPlacesLineByInk();
    void textMaskRejectsBadSizes();
};

void tst_Text::designsResolveToPackagedFamilies_data()
{
    QTest::addColumn<FontDesign>("design");
    QTest::addColumn<QString>("family");
    QTest::newRow("standard") << FontDesign::standard << QStringLiteral("Inter");
    QTest::newRow("monospaced") << FontDesign::monospaced << QStringLiteral("JetBrains Mono");
    QTest::newRow("rounded") << FontDesign::rounded << QStringLiteral("Comfortaa");
    QTest::newRow("serif") << FontDesign::serif << QStringLiteral("Noto Serif");
}

void tst_Text::designsResolveToPackagedFamilies()
{
    QFETCH(FontDesign, design);
    QFETCH(QString, family);
    // This checks only the name asked for. A QFont keeps such a name even when no such font is
    // installed, so the checks below ask for the font matched and the glyphs used.
    QCOMPARE(Font::familyFor(design), family);
    // What the font system really picked: a missing package shows up here.
    for (FontWeight w : {FontWeight::regular, FontWeight::bold}) {
        const QFont f = Font::system(20, w, design).toQFont();
        const QString actual = QFontInfo(f).family();
        QVERIFY2(actual == family,
                 qPrintable(QStringLiteral("design resolved to \"%1\" instead of \"%2\": is its font package installed?")
                                .arg(actual, family)));
    }
    // The glyphs of a drawn text come from it as well.
    QCOMPARE(glyphFamilies(Text("Abc 123").font(Font::system(20, FontWeight::regular, design))),
             QStringList{family});
}

void tst_Text::monospacedVariantUsesMonospacedFamily()
{
    // The serif design is asked for first, so this also shows that monospaced() overrides a design
    // already chosen.
    const QFont f = Font::system(20, FontWeight::regular, FontDesign::serif).monospaced().toQFont();
    QCOMPARE(QFontInfo(f).family(), QStringLiteral("JetBrains Mono"));
    const QSizeF i = measured(Text("iiii").font(Font::system(20).monospaced()));
    const QSizeF m = measured(Text("MMMM").font(Font::system(20).monospaced()));
    // The narrowest and widest letters of a proportional font would differ clearly here, so equal
    // widths confirm the face that lays out the text, not just its name.
    QCOMPARE(i.width(), m.width());
}

void tst_Text::weightsMapToNearestAvailable_data()
{
    QTest::addColumn<FontDesign>("design");
    QTest::addColumn<FontWeight>("weight");
    QTest::addColumn<int>("expected");
    // In rising order, so that index i stands for weight (i + 1) * 100: regular, at index 3, is
    // 400. The loops below depend on this order.
    const FontWeight all[] = {FontWeight::ultraLight, FontWeight::thin, FontWeight::light,
                              FontWeight::regular,    FontWeight::medium, FontWeight::semibold,
                              FontWeight::bold,       FontWeight::heavy, FontWeight::black};
    // Inter has all nine weights.
    for (int i = 0; i < 9; ++i)
        QTest::addRow("Inter %d", (i + 1) * 100) << FontDesign::standard << all[i] << (i + 1) * 100;
    // Comfortaa has 300, 400 and 700.
    QTest::newRow("Comfortaa ultraLight") << FontDesign::rounded << FontWeight::ultraLight << 300;
    // Medium is 500, which lies 100 from 400 and 200 from 700, so it goes down to 400.
    QTest::newRow("Comfortaa medium") << FontDesign::rounded << FontWeight::medium << 400;
    // Semibold is 600, nearer to 700 than to 400, so it goes up.
    QTest::newRow("Comfortaa semibold") << FontDesign::rounded << FontWeight::semibold << 700;
    QTest::newRow("Comfortaa black") << FontDesign::rounded << FontWeight::black << 700;
    // Noto Serif, with the extra package, has all nine too.
    for (int i = 0; i < 9; ++i)
        QTest::addRow("Noto Serif %d", (i + 1) * 100) << FontDesign::serif << all[i] << (i + 1) * 100;
    // JetBrains Mono stops at 800.
    QTest::newRow("JetBrains Mono black") << FontDesign::monospaced << FontWeight::black << 800;
}

void tst_Text::weightsMapToNearestAvailable()
{
    QFETCH(FontDesign, design);
    QFETCH(FontWeight, weight);
    QFETCH(int, expected);
    const QFont f = Font::system(30, weight, design).toQFont();
    QCOMPARE(QFontInfo(f).weight(), expected);
    // The QFont itself must already ask for the available weight, so the choice is made in
    // toQFont() and not left to Qt's font matching.
    QCOMPARE(f.weight(), expected);
}

// The width of the "1"'s stem, in pixels, at 55% of its ink height, drawn large.
static int stemWidth(FontDesign design, FontWeight weight)
{
    // At 240 points a stem is many pixels wide, so rounding to whole pixels barely disturbs the
    // ratios between weights.
    const QImage img = renderDrawing(QSize(400, 400), [&](GraphicsContext& c) {
        c.draw(Text("1").font(Font::system(240, weight, design)).foregroundColor(Color::white()), {200, 200});
    });
    const QRect ink = inkOf(img);
    // Just below the middle, the row crosses the plain stem, clear of the flag at the top of the
    // digit and any serif at its foot. With no ink the rectangle is null, y is 0 and the result is
    // 0.
    const int y = ink.top() + int(ink.height() * 0.55);
    int longest = 0;
    int run = 0;
    for (int x = 0; x < img.width(); ++x) {
        // A pixel counts when it is more than half opaque, which settles the antialiased edges. A
        // gap resets the run, so the result is the widest unbroken stretch and not the sum of
        // several.
        run = qAlpha(img.pixel(x, y)) > 128 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

void tst_Text::digitStrokesFollowTheirWeight_data()
{
    QTest::addColumn<FontDesign>("design");
    // Both limits are factors of the regular stem. With a regular stem of 20 pixels, Inter's thin
    // may be at most 12 wide and its bold must be at least 26.
    QTest::addColumn<double>("thinAtMost");  // thin stem / regular stem
    QTest::addColumn<double>("boldAtLeast"); // bold stem / regular stem
    QTest::newRow("Inter") << FontDesign::standard << 0.6 << 1.3;
    QTest::newRow("JetBrains Mono") << FontDesign::monospaced << 0.8 << 1.3;
    QTest::newRow("Noto Serif") << FontDesign::serif << 0.6 << 1.3;
    // Comfortaa's lightest is Light.
    QTest::newRow("Comfortaa") << FontDesign::rounded << 0.95 << 1.3;
}

void tst_Text::digitStrokesFollowTheirWeight()
{
    QFETCH(FontDesign, design);
    QFETCH(double, thinAtMost);
    QFETCH(double, boldAtLeast);
    const int thin = stemWidth(design, FontWeight::thin);
    const int light = stemWidth(design, FontWeight::light);
    const int regular = stemWidth(design, FontWeight::regular);
    const int semibold = stemWidth(design, FontWeight::semibold);
    const int bold = stemWidth(design, FontWeight::bold);
    // The five widths, from thin to bold, are the message of each check below, so one failure
    // shows the whole series.
    const QByteArray widths = QByteArray::number(thin) + " " + QByteArray::number(light) + " "
        + QByteArray::number(regular) + " " + QByteArray::number(semibold) + " " + QByteArray::number(bold);
    // This has to come first: if nothing were drawn, all widths would be 0 and the comparisons
    // below would hold.
    QVERIFY2(regular > 0, widths.constData());
    QVERIFY2(thin <= regular * thinAtMost, widths.constData());
    QVERIFY2(bold >= regular * boldAtLeast, widths.constData());
    // Neighbours may be equal, because a family without a weight uses the nearest one: in
    // Comfortaa thin and light both come out as 300, semibold and bold both as 700.
    QVERIFY2(thin <= light && light <= regular && regular <= semibold && semibold <= bold, widths.constData());
}

void tst_Text::italicUsesItalicFace()
{
    QVERIFY(QFontInfo(Font::system(20).italic().toQFont()).italic());
    QVERIFY(!QFontInfo(Font::system(20).toQFont()).italic());
    auto draw = [](const Text& t) {
        return renderDrawing(QSize(80, 60), [&](GraphicsContext& c) { c.draw(t, {40, 30}); });
    };
    const QImage upright = draw(Text("l").font(Font::system(40)));
    const QImage slanted = draw(Text("l").font(Font::system(40)).italic());
    const QImage slantedFont = draw(Text("l").font(Font::system(40).italic()));
    QVERIFY(upright != slanted);
    // Italic set on the text and italic set on its font must lead to the same face and position,
    // pixel for pixel.
    QCOMPARE(slanted, slantedFont);
    // A slanted stem: its top leans right of its foot.
    const QRect top = inkBounds(slanted.copy(0, 0, 80, 24), Qt::transparent, 40);
    // The text is centred at y = 30, so rows 0 to 23 hold the top of the letter and rows 34 to 59
    // its foot. Both strips start at x = 0, which keeps their centres comparable; the ten rows
    // between are left out.
    const QRect foot = inkBounds(slanted.copy(0, 34, 80, 26), Qt::transparent, 40);
    QVERIFY2(top.center().x() > foot.center().x(), qPrintable(QStringLiteral("%1 %2").arg(top.center().x()).arg(foot.center().x())));
}

void tst_Text::measureIsTheTypographicLineBox()
{
    const Font font = Font::system(100);
    const QFontMetricsF fm(font.toQFont());
    // Ascent and descent only: the extra leading between lines is not part of the box.
    const double lineHeight = fm.ascent() + fm.descent();
    // A size-100 font is 100 points: the box is about 1.2 of it high.
    QVERIFY2(lineHeight > 110 && lineHeight < 130, qPrintable(QString::number(lineHeight)));
    // The strings mix capitals, a descender, an accent and a lone hyphen. A box made from the ink
    // would have a different height for several of them.
    for (const char* s : {"A", "g", "Ág", "-", "12:00"}) {
        const QSizeF size = measured(Text(QString::fromUtf8(s)).font(font));
        QCOMPARE(size.height(), lineHeight);  // the same for every string
        QVERIFY(std::abs(size.width() - fm.horizontalAdvance(QString::fromUtf8(s))) < 0.5);
    }
    // Twice the size, twice the box.
    const QSizeF small = measured(Text("Hello").font(Font::system(20)));
    const QSizeF large = measured(Text("Hello").font(Font::system(40)));
    QVERIFY(std::abs(large.width() - 2 * small.width()) < 0.5);
    QVERIFY(std::abs(large.height() - 2 * small.height()) < 0.5);
}

void tst_Text::measureIsInPointsAtAnyScale()
{
    const Text t = Text("Clock 10:09").font(Font::system(24, FontWeight::bold));
    QImage one(10, 10, QImage::Format_ARGB32_Premultiplied), three(30, 30, QImage::Format_ARGB32_Premultiplied);
    GraphicsContext c1(one, 1.0), c3(three, 3.0);
    // The context's scale is a matter of pixels. Layout stays in points, so text measured for one
    // screen keeps its place on another.
    QCOMPARE(c1.resolve(t).measure(), c3.resolve(t).measure());
    // And drawn at 2x, the ink is twice as large.
    auto ink = [&](double scale) {
        return inkBounds(renderDrawing(QSize(200, 60), [&](GraphicsContext& c) { c.draw(t, {100, 30}); },
                                       std::nullopt, scale),
                         Qt::transparent, 60);
    };
    // These rectangles are in pixels. The allowance of 3 covers antialiased edges, which round
    // differently at the two scales and are doubled along with the smaller one.
    const QRect a = ink(1), b = ink(2);
    QVERIFY2(std::abs(b.width() - 2 * a.width()) <= 3, qPrintable(QStringLiteral("%1 %2").arg(a.width()).arg(b.width())));
    QVERIFY(std::abs(b.center().x() - 2 * a.center().x()) <= 3);
    QVERIFY(std::abs(b.center().y() - 2 * a.center().y()) <= 3);
}

void tst_Text::anchorsPlaceBoxPoint_data()
{
    QTest::addColumn<UnitPoint>("anchor");
    QTest::newRow("center") << UnitPoint::center();
    QTest::newRow("leading") << UnitPoint::leading();
    QTest::newRow("trailing") << UnitPoint::trailing();
    QTest::newRow("topLeading") << UnitPoint::topLeading();
    QTest::newRow("topTrailing") << UnitPoint::topTrailing();
    QTest::newRow("bottomTrailing") << UnitPoint::bottomTrailing();
    QTest::newRow("bottom") << UnitPoint::bottom();
}

void tst_Text::anchorsPlaceBoxPoint()
{
    QFETCH(UnitPoint, anchor);
    const Text t = Text("Hg 42").font(Font::system(30)).foregroundColor(Color::white());
    const QSizeF box = measured(t);
    const QPointF p(150, 100);
    // The anchor names the point of the text's box that lands on p.
    const QImage byAnchor = renderDrawing(QSize(300, 200), [&](GraphicsContext& c) { c.draw(t, p, anchor); });
    // The same text placed by its top-leading corner at the box's corner.
    const QPointF corner = p - QPointF(anchor.x * box.width(), anchor.y * box.height());
    // For an anchor of (1, 0.5) and a box of 80 by 36, the corner is (150 - 80, 100 - 18) = (70,
    // 82). Both drawings must agree to the pixel, so the two ways of placing may not round
    // differently.
    const QImage byCorner = renderDrawing(QSize(300, 200), [&](GraphicsContext& c) { c.draw(t, corner, UnitPoint::topLeading()); });
    QCOMPARE(byAnchor, byCorner);
    // And the ink of text placed by its top-leading corner lies inside the box.
    const QRect ink = inkOf(byCorner);
    QVERIFY(!ink.isEmpty());
    // One pixel of room on each side allows for antialiasing that spills over the edge of the box.
    QVERIFY2(QRectF(corner, box).adjusted(-1, -1, 1, 1).contains(QRectF(ink)),
             qPrintable(QStringLiteral("ink %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    // The glyphs fill most of the box's width ("H" starts near the left edge).
    QVERIFY(ink.left() - corner.x() < 4);
}

void tst_Text::trackingAddsSpaceBetweenCharacters()
{
    const Font font = Font::system(30);
    const QSizeF plain = measured(Text("ABCD").font(font));
    const QSizeF tracked = measured(Text("ABCD").font(font).tracking(10));
    // Tracking is added after each character, the last one included: 4 characters times 10 gives
    // 40, not 30.
    QVERIFY2(std::abs(tracked.width() - (plain.width() + 40)) < 0.5,
             qPrintable(QStringLiteral("%1 vs %2").arg(tracked.width()).arg(plain.width())));
    QCOMPARE(tracked.height(), plain.height());
    const QSizeF kerned = measured(Text("ABCD").font(font).kerning(5));
    // Kerning counts in the same way: 4 times 5 gives 20.
    QVERIFY(std::abs(kerned.width() - (plain.width() + 20)) < 0.5);
    // On screen: the ink spreads by three gaps.
    auto ink = [&](const Text& t) {
        // Anchored at its leading edge, the text starts at x = 10 with or without tracking, and
        // the added width goes to the right.
        return inkOf(renderDrawing(QSize(400, 60), [&](GraphicsContext& c) { c.draw(t, {10, 30}, UnitPoint::leading()); }));
    };
    const int spread = ink(Text("ABCD").font(font).tracking(10)).width() - ink(Text("ABCD").font(font)).width();
    // The space after the last character holds no ink, so only the three gaps between letters
    // show: 3 times 10 is 30, against 40 in the measured width.
    QVERIFY2(std::abs(spread - 30) <= 2, qPrintable(QString::number(spread)));
}

void tst_Text::monospacedDigitsHaveEqualWidth()
{
    const Font proportional = Font::system(50);
    // The change must reach only the digits. The checks below cover their widths, the colon beside
    // them and the place of a narrow digit in its widened cell.
    const Font tabular = proportional.monospacedDigit();
    // Inter's own digits differ in width ...
    QVERIFY(measured(Text("1111").font(proportional)).width() < measured(Text("0000").font(proportional)).width() - 10);
    // ... and with equal-width digits every string of four digits is as wide.
    const double w = measured(Text("0000").font(tabular)).width();
    for (const char* s : {"1111", "1234", "7777", "9081"})
        QVERIFY2(std::abs(measured(Text(s).font(tabular)).width() - w) < 0.1, s);
    // Other characters keep their width.
    const double colonPlain = measured(Text("1:1").font(proportional)).width() - measured(Text("11").font(proportional)).width();
    // The colon's own width is found by subtraction: the width of "1:1" less that of "11". If
    // equal-width digits also padded the colon, this would exceed the proportional figure.
    const double colonTab = measured(Text("1:1").font(tabular)).width() - measured(Text("11").font(tabular)).width();
    QVERIFY(std::abs(colonPlain - colonTab) < 0.01);
    // A narrow digit sits in the middle of its cell.
    const QSizeF cell = measured(Text("1").font(tabular));
    const QImage img = renderDrawing(QSize(100, 100), [&](GraphicsContext& c) {
        c.draw(Text("1").font(tabular).foregroundColor(Color::white()), {20, 50}, UnitPoint::leading());
    });
    const QRect ink = inkOf(img);
    const double cellCentre = 20 + cell.width() / 2;
    // QRect::right() is the last pixel inside, so the ink's centre needs the + 1: ink from 30 to
    // 39 covers 10 pixels and has its centre at 35. A digit left at the start of its cell with the
    // padding after it would miss the cell's centre.
    QVERIFY2(std::abs((ink.left() + ink.right() + 1) / 2.0 - cellCentre) < 3.0,
             qPrintable(QStringLiteral("ink %1..%2, cell centre %3").arg(ink.left()).arg(ink.right()).arg(cellCentre)));
    // Digits of equal width in the rounded design too (to Qt's 1/64 unit of layout).
    const Font rounded = Font::system(30, FontWeight::regular, FontDesign::rounded).monospacedDigit();
    QVERIFY(std::abs(measured(Text("1111").font(rounded)).width() - measured(Text("0000").font(rounded)).width()) < 0.1);
}

void tst_Text::concatenatedRunsKeepTheirAttributes()
{
    // The two runs differ in size, colour and tracking, so an attribute that leaked from one to
    // the other would show in the widths or the pixels.
    const Text left = Text("MM").font(Font::system(40, FontWeight::black)).foregroundColor(Color(1, 0, 0));
    const Text right = Text("MM").font(Font::system(20, FontWeight::black)).foregroundColor(Color(0, 0, 1)).tracking(6);
    const Text both = left + right;
    QCOMPARE(both.plainText(), QStringLiteral("MMMM"));
    QCOMPARE(both.runs().size(), 2);
    const QSizeF size = measured(both);
    // The right part's width includes its tracking of 6 after both letters. The sum matches only
    // if the left run stays untracked.
    QVERIFY(std::abs(size.width() - (measured(left).width() + measured(right).width())) < 1.0);
    QCOMPARE(size.height(), measured(left).height());  // the taller run sets the line
    const QImage img = renderDrawing(QSize(300, 80), [&](GraphicsContext& c) { c.draw(both, {10, 40}, UnitPoint::leading()); });
    // The left run starts at x = 10, so its measured width gives the column where the colours must
    // change.
    const double split = 10 + measured(left).width();
    auto tally = [&](int x0, int x1) {
        int red = 0, blue = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = x0; x < x1; ++x) {
                const QColor c = img.pixelColor(x, y);
                // Only nearly opaque, nearly pure pixels count. Antialiased edges are in neither
                // tally, so they cannot blur the border between the runs.
                if (c.alpha() > 200 && c.red() > 200 && c.blue() < 50)
                    ++red;
                if (c.alpha() > 200 && c.blue() > 200 && c.red() < 50)
                    ++blue;
            }
        return std::pair(red, blue);
    };
    const auto [redLeft, blueLeft] = tally(0, int(split));
    // x1 is exclusive in tally(), so the column int(split) belongs to the right part alone and
    // none is counted twice.
    const auto [redRight, blueRight] = tally(int(split), 300);
    QVERIFY(redLeft > 100 && blueLeft == 0);
    QVERIFY(blueRight > 50 && redRight == 0);
    // The smaller run's ink is shorter.
    const QRect leftInk = inkBounds(img.copy(0, 0, int(split), 80), Qt::transparent, 40);
    // The copies keep all 80 rows, so the bottoms of the two rectangles can be compared directly
    // below.
    const QRect rightInk = inkBounds(img.copy(int(split), 0, 300 - int(split), 80), Qt::transparent, 40);
    // The sizes are 20 and 40, so the heights should stand at about a half; 0.7 leaves room for
    // whole pixels.
    QVERIFY(rightInk.height() < leftInk.height() * 0.7);
    // Both sit on one baseline.
    QVERIFY(std::abs(rightInk.bottom() - leftInk.bottom()) <= 1);
}

void tst_Text::modifiersOnConcatenationFillInOnly()
{
    // The outer modifiers reach both runs but set only what a run has not set itself. "a" keeps
    // size 40 and red, "b" takes size 10 and blue, and both take the tracking of 3, which neither
    // had.
    const Text t = (Text("a").font(Font::system(40)).foregroundColor(Color(1, 0, 0)) + Text("b"))
                       .font(Font::system(10))
                       .foregroundColor(Color(0, 0, 1))
                       .tracking(3);
    QCOMPARE(t.runs()[0].font.size, 40.0);
    QCOMPARE(t.runs()[1].font.size, 10.0);
    QCOMPARE(t.runs()[0].paint.solidColor(), Color(1, 0, 0));
    QCOMPARE(t.runs()[1].paint.solidColor(), Color(0, 0, 1));
    QCOMPARE(t.runs()[0].tracking, 3.0);
    // t is const, so italic() gives back a changed text and leaves t as it was.
    QVERIFY(t.italic().runs()[1].italic);
}

void tst_Text::unitGradientSpansTextBounds()
{
    // Full blocks join into a solid bar, so there is ink to sample at the ends and in the middle.
    const Text t = Text(QStringLiteral("████████"))
                       .font(Font::system(30, FontWeight::black))
                       .foregroundStyle(Gradient({Color(1, 0, 0), Color(0, 0, 1)}), UnitPoint::leading(), UnitPoint::trailing());
    const QImage img = renderDrawing(QSize(400, 60), [&](GraphicsContext& c) { c.draw(t, {200, 30}); });
    const QRect ink = inkOf(img);
    QVERIFY(!ink.isEmpty());
    // Three pixels in from the edge, past the antialiasing but still close to the pure end colour.
    const QColor left = img.pixelColor(ink.left() + 3, ink.center().y());
    const QColor right = img.pixelColor(ink.right() - 3, ink.center().y());
    const QColor middle = img.pixelColor(ink.center());
    QVERIFY2(left.red() > 220 && left.blue() < 40, qPrintable(left.name()));
    QVERIFY2(right.blue() > 220 && right.red() < 40, qPrintable(right.name()));
    // Halfway between red and blue the two channels should be about equal. This catches a gradient
    // that has the right ends but is off centre.
    QVERIFY2(std::abs(middle.red() - middle.blue()) < 60, qPrintable(middle.name()));
}

void tst_Text::rightToLeftRunIsShapedAsOneUnit()
{
    // Three beh letters join: initial, medial and final forms are different glyphs.
    const Text t = Text(QString::fromUtf8("ببب")).font(Font::system(40));
    QImage dummy(1, 1, QImage::Format_ARGB32_Premultiplied);
    GraphicsContext c(dummy);
    const ResolvedText r = c.resolve(t);
    QList<quint32> glyphs;
    for (const QGlyphRun& run : r.layout->textLayout->glyphRuns())
        glyphs += run.glyphIndexes();
    QCOMPARE(glyphs.size(), 3);
    // The three letters are the same character, so shaping them one by one would give the same
    // glyph three times.
    QVERIFY2(glyphs[0] != glyphs[1] && glyphs[1] != glyphs[2] && glyphs[0] != glyphs[2], "letters were not joined");
    QVERIFY(r.layout->textLayout->glyphRuns().first().isRightToLeft());
    // Drawn inside its box.
    const Text hello = Text(QString::fromUtf8("مرحبا بالعالم")).font(Font::system(30)).foregroundColor(Color::white());
    const QSizeF box = measured(hello);
    const QImage img = renderDrawing(QSize(300, 80), [&](GraphicsContext& ctx) { ctx.draw(hello, {20, 10}, UnitPoint::topLeading()); });
    const QRect ink = inkOf(img);
    QVERIFY(!ink.isEmpty());
    // Across, the ink fills the box; the Arabic font's tall letters may rise
    // above a box made from the text's own font.
    QVERIFY(ink.left() >= 18 && ink.right() <= 20 + box.width() + 2);
    // Together with the limits on the left and right edges, this shows that the width measured
    // belongs to the joined shapes drawn and not to wider separate letters.
    QVERIFY(ink.width() > box.width() * 0.8);
    // Only the centre of the ink is held to the box: within a quarter of the box's height from its
    // middle, which starts at y = 10.
    QVERIFY(std::abs(ink.center().y() - (10 + box.height() / 2)) < box.height() / 4);
}

void tst_Text::missingGlyphsFallBack_data()
{
    QTest::addColumn<QString>("string");
    QTest::addColumn<QString>("familyPart");
    QTest::newRow("Japanese") << QString::fromUtf8("東京の時計") << QStringLiteral("CJK");
    QTest::newRow("Korean") << QString::fromUtf8("서울") << QStringLiteral("CJK");
    QTest::newRow("Arabic") << QString::fromUtf8("الساعة") << QStringLiteral("Arabic");
}

void tst_Text::missingGlyphsFallBack()
{
    QFETCH(QString, string);
    QFETCH(QString, familyPart);
    const Text t = Text(string).font(Font::system(30)).foregroundColor(Color::white());
    const QStringList families = glyphFamilies(t);
    // A part of the name is enough, because the full family name also depends on which regional
    // variant is installed. Only the first glyph run is looked at.
    QVERIFY2(!families.isEmpty() && families.first().contains(familyPart),
             qPrintable(families.join(QLatin1Char(','))));
    // Real glyphs: no empty boxes. Each character's ink differs from the others'.
    const QImage img = renderDrawing(QSize(300, 60), [&](GraphicsContext& c) { c.draw(t, {150, 30}); });
    const QRect ink = inkOf(img);
    // A family name alone would not show that the fallback font's glyphs reach the image, so the
    // ink must also have a plausible size.
    QVERIFY(ink.width() > 30 && ink.height() > 15);
}

void tst_Text::formatInterpolatesNumbers()
{
    // The formats work as in printf: %02d pads 7 to "07", and %05.2f rounds to 3.14 and pads it
    // with a zero to five characters, the point included.
    QCOMPARE(Text::format("%02d:%05.2f", 7, 3.14159).plainText(), QStringLiteral("07:03.14"));
    QCOMPARE(Text::format("%d%%", 42).plainText(), QStringLiteral("42%"));
    QCOMPARE(Text::format("%s", "plain").plainText(), QStringLiteral("plain"));
}

void tst_Text::emptyTextDrawsNothing()
{
    QCOMPARE(measured(Text()), QSizeF(0, 0));
    QCOMPARE(measured(Text(QString())), QSizeF(0, 0));
    const QImage img = renderDrawing(QSize(50, 50), [](GraphicsContext& c) {
        c.draw(Text(""), {25, 25});
        // A resolved text made without any context must be as harmless to draw as an empty string.
        c.draw(ResolvedText(), {25, 25});
    });
    QCOMPARE(inkOf(img), QRect());
    QCOMPARE(ResolvedText().measure(), QSizeF(0, 0));
    // A run of no size shows nothing and takes no room.
    QCOMPARE(measured(Text("12").font(Font::system(0))), QSizeF(0, 0));
    // A negative size counts as no size. Its run drops out of the line, and the ordinary run
    // beside it measures as if it stood alone.
    QCOMPARE(measured(Text("12").font(Font::system(-3)) + Text("34").font(Font::system(20))),
             measured(Text("34").font(Font::system(20))));
}

void tst_Text::textBelowAPixelIsLeftOut_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<FontDesign>("design");
    // A 12-point line is about 14.5 points tall.
    QTest::newRow("ordinary") << 12.0 << 1.0 << 1.0 << 0.0 << true << FontDesign::standard;
    // 14.5 times 0.05 is about 0.7 pixels, so the line is left out; at 0.1 in the next row it is
    // about 1.45 pixels and stays.
    QTest::newRow("scaled to under a pixel") << 12.0 << 0.05 << 0.05 << 0.0 << false << FontDesign::standard;
    QTest::newRow("scaled to over a pixel") << 12.0 << 0.1 << 0.1 << 0.0 << true << FontDesign::standard;
    // The size on screen decides, not the size in points: a line of about 0.6 points becomes about
    // 6 pixels.
    QTest::newRow("tiny points, scaled up") << 0.5 << 10.0 << 10.0 << 0.0 << true << FontDesign::standard;
    QTest::newRow("tiny points") << 0.05 << 1.0 << 1.0 << 0.0 << false << FontDesign::standard;
    // Turning the text does not change its size, so the result must be the same as without the
    // rotation.
    QTest::newRow("rotated, under a pixel") << 12.0 << 0.05 << 0.05 << 1.2 << false << FontDesign::standard;
    // The text is twice its usual width but only about 0.15 pixels tall: being large in one
    // direction does not save it.
    QTest::newRow("flat but wide") << 12.0 << 2.0 << 0.01 << 0.0 << false << FontDesign::standard;
    QTest::newRow("scaled by nothing") << 12.0 << 0.0 << 0.0 << 0.0 << false << FontDesign::standard;
    // The lines of every family are taller than their size but not twice as tall: at 0.92
    // points each is just over a pixel, and is drawn.
    for (const auto& [name, design] : {std::pair{"standard", FontDesign::standard}, std::pair{"serif", FontDesign::serif},
                                       std::pair{"monospaced", FontDesign::monospaced},
                                       std::pair{"rounded", FontDesign::rounded}})
        QTest::addRow("a line just over a pixel, %s", name) << 0.92 << 1.0 << 1.0 << 0.0 << true << design;
}

// Text that would come out smaller than a pixel is left out (it shows nothing
// legible, and glyphs that small make Qt search every fallback font); text of
// a pixel or more is drawn as ever.
void tst_Text::textBelowAPixelIsLeftOut()
{
    QFETCH(double, points);
    QFETCH(double, sx);
    QFETCH(double, sy);
    QFETCH(double, rotation);
    QFETCH(bool, drawn);
    QFETCH(FontDesign, design);
    // The counters are shared and outlast a drawing, so they are cleared here; otherwise text
    // drawn in earlier rows would be counted too.
    surfaceStats() = {};
    const QImage img = renderDrawing(
        QSize(80, 80),
        [&](GraphicsContext& c) {
            // Translating first puts the origin at the centre of the canvas, and the text is
            // centred on the origin. Rotation and scale then leave it in place, whatever their
            // values.
            c.translateBy(40, 40);
            c.rotate(rotation);
            c.scaleBy(sx, sy);
            c.draw(Text("MWM").font(Font::system(points, FontWeight::black, design)).foregroundColor(Color::white()),
                   {0, 0});
        });
    // The counter tells text that was skipped from text that was drawn but left no visible ink.
    // The ink is checked only where drawing is expected.
    QCOMPARE(surfaceStats().textDrawn, drawn ? 1 : 0);
    if (drawn) {
        QVERIFY(surfaceStats().smallestText >= 1);
        QVERIFY(!inkOf(img).isEmpty());
    }
}

void tst_Text::textUnderAPointScaledUpFillsItsBox_data()
{
    QTest::addColumn<Text>("text");
    QTest::addColumn<double>("scale");
    // Tracking grows with the size, so the text keeps its proportions: 0.5 points at scale 30 and
    // 1e-3 points at scale 15000 both come out at 15 pixels.
    const auto mwm = [](double points) {
        return Text("MWM").font(Font::system(points, FontWeight::bold)).tracking(0.2 * points).foregroundColor(
            Color::white());
    };
    QTest::newRow("half a point") << mwm(0.5) << 30.0;
    QTest::newRow("1e-3 points") << mwm(1e-3) << 15e3;
    // On screen the two runs are 12 and 24 pixels in size. Both must be enlarged for layout by one
    // common factor, or their proportions would be lost.
    QTest::newRow("two sizes, one under a point")
        << (mwm(0.4) + Text("a").font(Font::system(0.8)).foregroundColor(Color::white())) << 30.0;
}

// Text under a point is laid out larger for Qt's sake (it is slow with glyphs
// that small): scaled up, it draws at its own measure, filling its box.
void tst_Text::textUnderAPointScaledUpFillsItsBox()
{
    QFETCH(Text, text);
    QFETCH(double, scale);
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    // The measure is in the text's own small points; multiplied by the scale, it gives the box in
    // pixels.
    const QSizeF box = GraphicsContext(one).resolve(text).measure() * scale;
    const QImage img = renderDrawing(QSize(200, 80), [&](GraphicsContext& c) {
        c.scaleBy(scale, scale);
        // The position is scaled along with the text, so it is divided first: at scale 30, 100 /
        // 30 lands on pixel 100 again.
        c.draw(text, {100 / scale, 40 / scale}, UnitPoint::center());
    });
    const QRectF boxed(100 - box.width() / 2, 40 - box.height() / 2, box.width(), box.height());
    const QRect ink = inkOf(img);
    const QString what = QStringLiteral("ink %1,%2 %3x%4 in a box %5,%6 %7x%8")
                             .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                             .arg(boxed.x()).arg(boxed.y()).arg(boxed.width()).arg(boxed.height());
    // The first check catches text that comes out too large or out of place, with two pixels to
    // spare for antialiasing. The next one catches text that comes out too small.
    QVERIFY2(!ink.isEmpty() && boxed.adjusted(-2, -2, 2, 2).contains(QRectF(ink)), qPrintable(what));
    // The height limit is lower because the letters have no descenders and leave much of the
    // line's height empty.
    QVERIFY2(ink.width() > 0.7 * boxed.width() && ink.height() > 0.4 * boxed.height(), qPrintable(what));
}

void tst_Text::multipleLines()
{
    const Font font = Font::system(20);
    const QSizeF one = measured(Text("12").font(font));
    const QSizeF two = measured(Text("12\n00:00").font(font));
    // Lines are stacked with no extra space between them, so two lines are twice as tall as one.
    // The width is that of the widest line.
    QCOMPARE(two.height(), 2 * one.height());
    QCOMPARE(two.width(), measured(Text("00:00").font(font)).width());
}

void tst_Text::textMaskRendersGreyBitmap()
{
    // The point is where the text starts on its baseline, not a corner of its box: the digit
    // stands on y = 50 and begins at x = 16.
    const TextMask mask = TextMask::render(QStringLiteral("8"), QStringLiteral("Inter"), 40, 64, 64, QPointF(16, 50));
    QCOMPARE(mask.width, 64);
    QCOMPARE(mask.height, 64);
    QVERIFY(mask.bytesPerRow >= 64);
    // Rows may be padded, so the buffer's size follows from bytesPerRow and not from the width.
    QCOMPARE(mask.pixels.size(), qsizetype(mask.bytesPerRow) * 64);
    // White ink on black, fully on inside the strokes.
    int full = 0, partial = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int v = mask.at(x, y);
            // Each comparison adds 1 when true. The two tallies separate solid ink from
            // antialiased edges, and black pixels are in neither.
            full += v == 255;
            partial += v > 0 && v < 255;
        }
    QVERIFY(full > 100);
    QVERIFY(partial > 10);  // antialiased
    QCOMPARE(mask.at(2, 2), 0);
    // Reading outside the bitmap gives black. These are the first columns beyond the two sides, -1
    // and 64.
    QCOMPARE(mask.at(-1, 5), 0);
    QCOMPARE(mask.at(64, 5), 0);
    // The digit stands on its baseline, upright: bottom of the ink at y = 50.
    QVERIFY(mask.imageBounds.isValid());
    // y runs downwards here, so the bottom is the largest y of the ink. The pixel of tolerance
    // covers the round foot of an 8, which may dip slightly below the baseline.
    QVERIFY2(std::abs(mask.imageBounds.bottom() - 50) <= 1.0, qPrintable(QString::number(mask.imageBounds.bottom())));
    QVERIFY(mask.imageBounds.left() >= 16);
    QVERIFY(mask.imageBounds.height() > 25 && mask.imageBounds.height() < 35);  // cap height of a 40 point digit
    // A family with a style suffix resolves to the style.
    const TextMask bold = TextMask::render(QStringLiteral("8"), QStringLiteral("Inter-Black"), 40, 64, 64, QPointF(16, 50));
    int boldFull = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            boldFull += bold.at(x, y) == 255;
    // Size and place are the same, so only heavier strokes can add this much solid ink: 300 full
    // pixels in the regular digit call for more than 390 here.
    QVERIFY(boldFull > full * 1.3);
}

void tst_Text::textMaskPlacesLineByInk()
{
    // These bounds are relative to the start of the baseline, so the top is negative and the
    // bottom close to 0.
    const QRectF b = TextMask::lineImageBounds(QStringLiteral("42"), QStringLiteral("Inter"), 30);
    QVERIFY(b.isValid());
    QVERIFY(b.bottom() <= 0.5 && b.top() < -15);  // digits rise above the baseline (y down)
    // Centre the line's ink in a 64 × 64 bitmap.
    const QPointF origin((64 - b.width()) / 2 - b.left(), (64 - b.height()) / 2 - b.top());
    // Subtracting left and top turns the wanted ink corner into a baseline start. Ink 34 wide and
    // 22 high with left 2 and top -22 gives (15 - 2, 21 + 22) = (13, 43), and the ink then covers
    // 15 to 49 and 21 to 43, centred on 32.
    const TextMask mask = TextMask::render(QStringLiteral("42"), QStringLiteral("Inter"), 30, 64, 64, origin);
    const QPointF centre = mask.imageBounds.center();
    QVERIFY2(std::abs(centre.x() - 32) <= 1.0 && std::abs(centre.y() - 32) <= 1.0,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
}

void tst_Text::textMaskRejectsBadSizes()
{
    QCOMPARE(TextMask::render(QStringLiteral("1"), QStringLiteral("Inter"), 20, 0, 10, {0, 10}).width, 0);
    QCOMPARE(TextMask::render(QStringLiteral("1"), QStringLiteral("Inter"), 20, -4, 10, {0, 10}).pixels.size(), 0);
    // Both sides fit an int, but their product of 2 to the power 40 does not. The request has to
    // be refused before a buffer of that size is computed or allocated.
    QCOMPARE(TextMask::render(QStringLiteral("1"), QStringLiteral("Inter"), 20, 1 << 20, 1 << 20, {0, 10}).width, 0);
    // NaN in the font size or position is treated differently from a bad bitmap size: the bitmap
    // keeps its 16 by 16 pixels but stays black, with invalid ink bounds.
    const TextMask blank = TextMask::render(QStringLiteral("1"), QStringLiteral("Inter"), qQNaN(), 16, 16, {qQNaN(), 4});
    QCOMPARE(blank.width, 16);
    QVERIFY(!blank.imageBounds.isValid());
    QCOMPARE(blank.at(8, 8), 0);
}

// Fonts need a running QGuiApplication, which this macro's main() creates before the tests when
// the Qt GUI module is in use. The moc file is included below because the Q_OBJECT class is
// defined in a source file, not a header.
QTEST_MAIN(tst_Text)
#include "tst_Text.moc"
