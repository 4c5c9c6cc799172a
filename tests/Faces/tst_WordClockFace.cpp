/*
 * Renders the word clock into images and checks the pixels, so that wording, layout and colour are
 * tested together. The helpers build a fixed environment, draw a new face over a black host, work
 * out where each cell should lie and count the red and blue pixels there. Cell numbers are row *
 * columns + column, so the same number means a different place on the 11-column letter grids and
 * the 13-column phonetic grid. Many tests compare two images for exact equality, so the same
 * inputs have to give the same pixels.
 */
#include "Faces/WordClockFace.h"
#include "Platform/Surface/GraphicsContext.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace horvex;
using namespace Qt::StringLiterals;

namespace {

// Pure, far-apart colours so every pixel can be told apart: lit red, unlit blue, host black.
const FacePalette probePalette{u"probe"_s, u"Probe"_s, Color(1, 0, 0), Color(1, 1, 1), Color(0, 0, 0),
                              Color(0, 0, 1), false};
const Color host = Color::black();

using test::utc;

// Reads the clock in UTC, so 03:47Z is also the time spelled, whatever zone init() has set.
// Arguments left at nullopt leave the choice to the face.
FaceEnvironment environment(std::optional<QString> language = std::nullopt,
                            std::optional<QString> variant = std::nullopt)
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = probePalette;
    env.language = std::move(language);
    env.variantID = std::move(variant);
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(WordClockFace(), size, date, env, host);
}

struct Ink {
    int red = 0;
    int blue = 0;
};

// Counts accent-coloured and faint-coloured pixels in a rectangle.
Ink inkIn(const QImage& image, const QRectF& box)
{
    Ink ink;
    // Takes the whole pixel coordinates inside the box and clips them to the image. With 27-pixel
    // cells starting at 51.5, the first cell covers pixels 52 to 78 and the second starts at 79,
    // so the two do not share a pixel.
    const int x0 = std::max(0, int(std::ceil(box.left()))), x1 = std::min(image.width() - 1, int(box.right()));
    const int y0 = std::max(0, int(std::ceil(box.top()))), y1 = std::min(image.height() - 1, int(box.bottom()));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // The gap between the limits 90 and 30 leaves out the black host and the dim edge
            // pixels of antialiased glyphs.
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 90 && c.blue() < 30 && c.green() < 30)
                ++ink.red;
            else if (c.blue() > 90 && c.red() < 30 && c.green() < 30)
                ++ink.blue;
        }
    }
    return ink;
}

QSet<int> cells(const QString& spec)
{
    QSet<int> result;
    for (const QString& part : spec.split(u',', Qt::SkipEmptyParts)) {
        const QStringList range = part.split(u'-');
        for (int i = range.first().toInt(); i <= range.last().toInt(); ++i)
            result.insert(i);
    }
    return result;
}

// The grid's geometry as the face is to lay it out: a 5 % margin of the shorter side,
// square cells, the whole grid centred.
struct Geometry {
    // The fields x0 and y0 hold the centre of the top left cell, not its corner, so box() has to
    // step back half a cell.
    double cell;
    double x0;
    double y0;
    QRectF box(int row, int col) const
    {
        return QRectF(x0 + col * cell - cell / 2, y0 + row * cell - cell / 2, cell, cell);
    }
};

Geometry geometry(QSize size, int rows, int cols)
{
    // Two margins of 5 % take 10 % of the shorter side off both dimensions, and the tighter
    // direction sets the cell. For 400x300 with 10 rows and 11 columns the inset is 30, the cell
    // is min(370 / 11, 270 / 10) = 27, and the first centre lies at 65, 28.5.
    const double inset = 0.1 * std::min(size.width(), size.height());
    const double cell = std::min((size.width() - inset) / cols, (size.height() - inset) / rows);
    return {cell, (size.width() - cols * cell) / 2 + cell / 2, (size.height() - rows * cell) / 2 + cell / 2};
}

} // namespace

class TestWordClockFace : public QObject {
    Q_OBJECT
private slots:
    void init() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = WordClockFace::descriptor();
        QCOMPARE(d.id, u"wordclock"_s);
        QCOMPARE(d.name, u"Word Clock"_s);
        QCOMPARE(d.blurb, u"A letter grid lights up to spell the time."_s);
        QVERIFY(d.variants.isEmpty());
        QCOMPARE(d.languages, WordClockFace::languages());
        QCOMPARE(d.customPalettes, (QList<FacePalette>{FacePalette::phosphorGreen(), FacePalette::bio(),
                                                       FacePalette::sodium(), FacePalette::paper()}));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        // Compares addresses: the instance accessor must return the same descriptor object as the
        // static one, not an equal copy.
        QCOMPARE(&WordClockFace().faceDescriptor(), &d);
    }

    // Each cell's letter sits in its square: red where the phrase lights it, blue
    // elsewhere, never both; nothing is drawn outside the grid.
    void litCellsInAccent_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<QString>("lit");
        // At 3:47 the minutes drop to 45 and the phrase reads "it is a quarter to four": cells
        // 0-1, 3-4, 7, 13-19, 42-43 and 66-69 in that order.
        QTest::newRow("en 400x300") << QSize(400, 300) << "en" << "" << "2024-03-01T03:47:00Z" << 10 << 11
                                    << "0,1,3,4,7,13-19,42,43,66-69";
        QTest::newRow("en wide") << QSize(900, 300) << "en" << "" << "2024-03-01T03:47:00Z" << 10 << 11
                                 << "0,1,3,4,7,13-19,42,43,66-69";
        QTest::newRow("en tall") << QSize(300, 800) << "en" << "" << "2024-03-01T03:47:00Z" << 10 << 11
                                 << "0,1,3,4,7,13-19,42,43,66-69";
        QTest::newRow("en midnight") << QSize(440, 400) << "en" << "" << "2024-03-01T00:00:00Z" << 10 << 11
                                     << "0,1,3,4,93-98,104-109";
        QTest::newRow("de one") << QSize(440, 400) << "de" << "" << "2024-03-01T13:02:00Z" << 10 << 11
                                << "0,1,3,4,5,55,56,57,107,108,109";
        QTest::newRow("pt two") << QSize(440, 400) << "pt" << "" << "2024-03-01T02:00:00Z" << 10 << 11
                                << "2-6,44-48,58-61";
        QTest::newRow("ipa") << QSize(400, 300) << "ipa" << "" << "2024-03-01T03:47:00Z" << 12 << 13
                             << "0,1,3,4,6,13-19,71,72,73,87,88,89";
        // The variant wins over the language. 15:49:59 is the last second of the step that starts
        // at 15:45, so the cells equal those of 3:47 in the row above.
        QTest::newRow("ipa variant over de") << QSize(520, 480) << "de" << "ipa" << "2024-03-01T15:49:59Z" << 12
                                             << 13 << "0,1,3,4,6,13-19,71,72,73,87,88,89";
    }
    void litCellsInAccent()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(QString, variant);
        QFETCH(QString, instant);
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(QString, lit);
        // The temporary byte array lives until the end of this full expression, so the pointer
        // stays valid while utc() reads it.
        const QImage image = render(size, utc(instant.toLatin1().constData()),
                                    environment(language, variant.isEmpty() ? std::nullopt
                                                                            : std::optional<QString>(variant)));
        const Geometry g = geometry(size, rows, cols);
        const QSet<int> expected = cells(lit);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const Ink ink = inkIn(image, g.box(r, c));
                const QString where = u"cell %1 (row %2, col %3): red %4 blue %5"_s.arg(r * cols + c).arg(r).arg(c)
                                          .arg(ink.red).arg(ink.blue);
                if (expected.contains(r * cols + c))
                    QVERIFY2(ink.red > 0 && ink.blue == 0, qPrintable(where));
                else
                    QVERIFY2(ink.blue > 0 && ink.red == 0, qPrintable(where));
            }
        }
        // Square cells, centred: all ink stays inside the grid's rectangle.
        const QRect bounds = test::inkBounds(image, host.toQColor(), 8);
        const QRectF grid(g.x0 - g.cell / 2, g.y0 - g.cell / 2, cols * g.cell, rows * g.cell);
        QVERIFY2(grid.adjusted(-1, -1, 1, 1).contains(QRectF(bounds)),
                 qPrintable(u"ink %1,%2 %3x%4"_s.arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())));
        // ...and spans nearly all of it in both directions.
        QVERIFY(bounds.width() > grid.width() - 1.2 * g.cell);
        // Glyphs are smaller than their cells, so the outermost ones leave empty space at both
        // edges, together less than 1.2 cells. At 400x300 the ink must be taller than 270 - 32.4 =
        // 237.6 pixels.
        QVERIFY(bounds.height() > grid.height() - 1.2 * g.cell);
    }

    // The clock reads local time unless told to use UTC.
    void followsTheLocalZone()
    {
        FaceEnvironment local = environment(u"en"_s);
        // New York is five hours behind UTC on this date, so 08:47Z must look like 03:47 read in
        // UTC. The last check reads 08:47 in UTC and must differ, which shows that the flag
        // matters.
        local.useUTC = false;
        const Date date = utc("2024-03-01T08:47:00Z");  // 3:47 in New York
        const QImage image = test::renderFace(WordClockFace(), QSize(400, 300), date, local, host);
        const QImage reference = render(QSize(400, 300), utc("2024-03-01T03:47:00Z"), environment(u"en"_s));
        QCOMPARE(image, reference);
        QVERIFY(image != render(QSize(400, 300), date, environment(u"en"_s)));
    }

    // English letters are drawn upper-cased; phonetic symbols as they are.
    void glyphCase()
    {
        const QSize size(400, 300);
        const Date date = utc("2024-03-01T03:47:00Z");
        // Draws one unlit glyph at the centre of one cell, in the font the face is expected to
        // use. The rest of the image stays empty, so comparisons are made on a crop of that cell.
        auto referenceGlyph = [&](const QString& glyph, const Geometry& g, double fontFactor, int row, int col) {
            return test::renderDrawing(
                size,
                [&](GraphicsContext& context) {
                    context.draw(Text(glyph)
                                     .font(Font::system(fontFactor * g.cell, FontWeight::bold, FontDesign::monospaced))
                                     .foregroundColor(probePalette.faint),
                                 PointF(g.x0 + col * g.cell, g.y0 + row * g.cell), UnitPoint::center());
                },
                host);
        };
        auto cellImage = [](const QImage& image, const Geometry& g, int row, int col) {
            return image.copy(g.box(row, col).toAlignedRect());
        };

        const Geometry en = geometry(size, 10, 11);
        QCOMPARE(en.cell, 27.0);
        QCOMPARE(en.x0, 65.0);
        QCOMPARE(en.y0, 28.5);
        const QImage letters = render(size, date, environment(u"en"_s));
        // Row 0, column 2 is the unlit "l" of "itlis": drawn as "L".
        QCOMPARE(cellImage(letters, en, 0, 2), cellImage(referenceGlyph(u"L"_s, en, 0.64, 0, 2), en, 0, 2));
        // The lower-case reference must differ, or the match above would not prove which case was
        // drawn.
        QVERIFY(cellImage(letters, en, 0, 2) != cellImage(referenceGlyph(u"l"_s, en, 0.64, 0, 2), en, 0, 2));

        const Geometry ipa = geometry(size, 12, 13);
        QCOMPARE(ipa.cell, 22.5);
        const QImage symbols = render(size, date, environment(u"ipa"_s));
        // Row 0, column 9 is the filler "o": drawn in lower case, in the smaller phonetic size.
        QCOMPARE(cellImage(symbols, ipa, 0, 9), cellImage(referenceGlyph(u"o"_s, ipa, 0.56, 0, 9), ipa, 0, 9));
        QVERIFY(cellImage(symbols, ipa, 0, 9) != cellImage(referenceGlyph(u"O"_s, ipa, 0.56, 0, 9), ipa, 0, 9));
    }

    // The apostrophe of O'CLOCK stands to the upper right of its O, in the O's colour.
    void oclockApostrophe()
    {
        const QSize size(440, 400);
        const Geometry g = geometry(size, 10, 11);
        // A small box up and to the right of the centre of row 9, column 5, which is cell 104.
        // With 36-pixel cells it starts about 9 pixels right of the centre and 11 above it.
        const QRectF mark(g.x0 + 5 * g.cell + 0.26 * g.cell, g.y0 + 9 * g.cell - 0.3 * g.cell, 0.2 * g.cell,
                          0.3 * g.cell);
        const QRectF besideC = mark.translated(g.cell, 0);  // the same spot beside the next cell's C

        const QImage midnight = render(size, utc("2024-03-01T00:00:00Z"), environment());
        QVERIFY(inkIn(midnight, mark).red > 0);
        QCOMPARE(inkIn(midnight, mark).blue, 0);
        QCOMPARE(inkIn(midnight, besideC).red + inkIn(midnight, besideC).blue, 0);

        // At 3:47 the phrase has no "oclock", so cell 104 is unlit and the mark must turn faint
        // with it.
        const QImage quarterTo = render(size, utc("2024-03-01T03:47:00Z"), environment());
        QVERIFY(inkIn(quarterTo, mark).blue > 0);
        QCOMPARE(inkIn(quarterTo, mark).red, 0);
    }

    // No language or an unknown one gives English, an unknown variant is ignored, and the variant
    // "ipa" overrides the language. The closing check that German differs keeps the test from
    // passing if the language had no effect.
    void languageFallbacks()
    {
        const QSize size(300, 260);
        const Date date = utc("2024-03-01T03:47:00Z");
        const QImage english = render(size, date, environment(u"en"_s));
        QCOMPARE(render(size, date, environment()), english);
        QCOMPARE(render(size, date, environment(u"xx"_s)), english);
        QCOMPARE(render(size, date, environment(u"en"_s, u"plain"_s)), english);
        QCOMPARE(render(size, date, environment(u"de"_s, u"ipa"_s)), render(size, date, environment(u"ipa"_s)));
        QVERIFY(render(size, date, environment(u"de"_s)) != english);
    }

    // Only the time, zone flag, language, variant and the palette's accent and faint
    // colours reach the picture.
    void ignoresTheRestOfTheEnvironment()
    {
        const QSize size(300, 260);
        const Date date = utc("2024-03-01T03:47:12Z");
        const QImage plain = render(size, date, environment());
        FaceEnvironment other = environment();
        other.twelveHour = true;
        other.reducedMotion = true;
        other.widgetCompact = true;
        other.widgetRendering = true;
        other.vibrant = true;
        other.temperatureFahrenheit = true;
        other.palette.text = Color(0, 1, 0);
        other.palette.background = Color(1, 1, 0);
        QCOMPARE(render(size, date, other), plain);
        // Within one five-minute step the picture never changes.
        QCOMPARE(render(size, utc("2024-03-01T03:45:00Z"), environment()), plain);
        QVERIFY(render(size, utc("2024-03-01T03:50:00Z"), environment()) != plain);
    }

    void degenerateCanvasesDrawNothing_data()
    {
        QTest::addColumn<QSizeF>("canvas");
        QTest::newRow("zero width") << QSizeF(0, 300);
        QTest::newRow("zero height") << QSizeF(300, 0);
        QTest::newRow("negative") << QSizeF(-50, 300);
        // NaN compares false with every number, so a guard written as width <= 0 would let it
        // through; this row demands that it be handled too.
        QTest::newRow("not a number") << QSizeF(std::nan(""), 300);
    }
    void degenerateCanvasesDrawNothing()
    {
        QFETCH(QSizeF, canvas);
        // The surface is a valid 200x200 image and just the size handed to the face is bad, so
        // stray ink would have somewhere to show.
        const QImage image = test::renderDrawing(
            QSize(200, 200),
            [&](GraphicsContext& context) {
                WordClockFace().render(context, canvas, utc("2024-03-01T03:47:00Z"), environment());
            },
            host);
        QVERIFY(test::inkBounds(image, host.toQColor(), 0).isEmpty());
    }
};

// Drawing text needs fonts, so the test runs with the main function that sets up a GUI
// application.
QTEST_MAIN(TestWordClockFace)
#include "tst_WordClockFace.moc"
