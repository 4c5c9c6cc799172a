/*
 * Checks the cipher clock face by drawing it to an image and working out from the pixels what was
 * drawn. The helpers repeat the face's layout formulas, so a test knows where each cell, line or
 * stroke must lie and samples colours there. Some tests render the whole face through an
 * environment, while others call a single script's drawer on one cell through renderCell. A probe
 * palette keeps marks, text and background in separate colour channels. Because the geometry is
 * repeated here, a change to the face's proportions needs the same change in these formulas.
 */
#include "Faces/CipherClockFace.h"
#include "Faces/CipherScripts.h"
#include "Faces/FaceMath.h"
#include "Model/FaceRegistry.h"
#include "Platform/Surface/GraphicsContext.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include <cmath>

using namespace horvex;
using namespace Qt::StringLiterals;

namespace {

using test::utc;

// A palette whose three colours are told apart by channel: accent red, text green, background blue.
FacePalette probePalette()
{
    FacePalette p = FacePalette::mono();
    p.accent = Color(1, 0, 0);
    p.text = Color(0, 1, 0);
    p.background = Color(0, 0, 1);
    return p;
}

// UTC is switched on so that the expected numbers can be read straight off the instant's text.
// Tests that need local time, a widget or another palette change the returned copy before they
// render.
FaceEnvironment environment(const QString& variant, const FacePalette& palette = probePalette())
{
    FaceEnvironment env;
    env.useUTC = true;
    env.variantID = variant;
    env.palette = palette;
    return env;
}

// x and y are the cell's centre, not its corner, so the edges lie at x ± w / 2 and y ± h / 2.
struct Cell {
    double x, y, w, h;
};

// The cells as the face lays them out, from the layout table of the face.
QList<Cell> cellsFor(QSizeF size, bool widget)
{
    const double W = size.width(), H = size.height();
    // The comparison is strict, so a square canvas takes the portrait layout. A 1200 × 800 canvas
    // gives three cells centred at x = 240, 600 and 960 and y = 416, each 324 wide and 496 high.
    // Widgets have two cells, for hours and minutes, and no seconds.
    if (W > H) {
        if (widget)
            return {{0.32 * W, 0.52 * H, 0.34 * W, 0.62 * H}, {0.68 * W, 0.52 * H, 0.34 * W, 0.62 * H}};
        return {{0.2 * W, 0.52 * H, 0.27 * W, 0.62 * H},
                {0.5 * W, 0.52 * H, 0.27 * W, 0.62 * H},
                {0.8 * W, 0.52 * H, 0.27 * W, 0.62 * H}};
    }
    if (widget)
        return {{0.5 * W, 0.36 * H, 0.8 * W, 0.24 * H}, {0.5 * W, 0.64 * H, 0.8 * W, 0.24 * H}};
    return {{0.5 * W, 0.28 * H, 0.8 * W, 0.18 * H},
            {0.5 * W, 0.5 * H, 0.8 * W, 0.18 * H},
            {0.5 * W, 0.72 * H, 0.8 * W, 0.18 * H}};
}

// The two tests leave a gap between them: a blended edge pixel or a tinted fill is neither accent
// nor background. Callers use isAccent where a solid mark must be, and !isBackground where ink of
// any colour counts.
bool isAccent(QColor c) { return c.red() > 200 && c.green() < 60; }
bool isBackground(QColor c) { return c.blue() > 230 && c.red() < 20 && c.green() < 20; }

// Reads a hexagram back from the pixels: a solid line has ink at the cell's
// centre, a broken one has its gap there; bit 5 is the top line.
int readHexagram(const QImage& image, const Cell& cell)
{
    // The block of six lines takes 0.92 of the cell's height and the lines follow each other at b
    // / 5.5. The line length d is limited by both height and width, so the sampling points stay on
    // the lines in narrow cells too.
    const double b = 0.92 * cell.h;
    const double d = std::min(0.95 * b, 0.82 * cell.w);
    int value = 0;
    for (int i = 0; i < 6; ++i) {
        const double yi = cell.y - b / 2 + i * b / 5.5;
        // A point left of the centre has ink in solid and broken lines alike, so it proves that
        // the line exists. Without it a blank cell would read as 0, a valid hexagram; -1 matches
        // no expected value.
        if (!isAccent(test::qColorAt(image, QPointF(cell.x - 0.35 * d, yi))))
            return -1;  // no line where one must be
        // The top line, i = 0, is worth 32 and the bottom one 1. For 23 = 010111 the lines at i =
        // 1, 3, 4 and 5 are solid, which adds 16 + 4 + 2 + 1.
        if (isAccent(test::qColorAt(image, QPointF(cell.x, yi))))
            value |= 1 << (5 - i);
    }
    return value;
}

// Reads Morse rows back from the pixels: runs of ink along each row's centre
// line, long runs dashes, short ones dots.
QStringList readMorse(const QImage& image, const Cell& cell, int rows)
{
    // g is the length of a dot. Five dashes of three units with four gaps of one make 19 units,
    // the widest digit, and each row takes 4 units of height. The lower bound of 2 pixels matches
    // tiny cells.
    const double g = std::max(std::min(0.86 * cell.h / (4 * rows), 0.92 * cell.w / 19), 2.0);
    QStringList out;
    for (int k = 0; k < rows; ++k) {
        // The rows are centred as a group and each is sampled in the middle of its 4g slot. With
        // two rows in a cell 400 × 200 centred at y = 100, g is 19.4 and the scans run at y = 61
        // and y = 138.
        const int yk = int(cell.y - rows * 2 * g + 2 * g + k * 4 * g);
        QString code;
        int run = 0;
        for (int x = int(cell.x - cell.w / 2); x <= int(cell.x + cell.w / 2); ++x) {
            const bool ink = !isBackground(image.pixelColor(x, yk));
            if (ink) {
                ++run;
            } else if (run > 0) {
                // A dot is one unit long and a dash three, so a limit of two units parts them with
                // room for soft edges on either side.
                code += run > 2 * g ? '-' : '.';
                run = 0;
            }
        }
        out << code;
    }
    return out;
}

// Calls the drawer directly with the whole image as its cell, so there are no labels and no face
// layout in the way. The image starts out blue, the probe background, which is what ink and
// isBackground compare against.
QImage renderCell(const char* variant, int value, QSize size = QSize(300, 200))
{
    const CipherClockFace::CipherScript& script = CipherClockFace::script(QString::fromLatin1(variant));
    return test::renderDrawing(size, [&](GraphicsContext& c) {
        script.draw(c, value, probePalette(), size.width() / 2.0, size.height() / 2.0, size.width(), size.height());
    }, Color(0, 0, 1));
}

// Whether any pixel beyond the canvas's rectangle at the image's top left holds ink.
bool inkOutside(const QImage& image, QSize canvas)
{
    // The conversion gives 32 bits a pixel, so that a scan line can be read as an array of QRgb.
    // The image must have started transparent, since any alpha above zero counts as ink.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        // Rows that cross the canvas are checked only to the right of it, and rows below it over
        // their full width.
        for (int x = y < canvas.height() ? canvas.width() : 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) != 0)
                return true;
    }
    return false;
}

// Pixels within 12 of pure blue count as background, so faint blending at the edges does not widen
// the bounds.
QRect ink(const QImage& image) { return test::inkBounds(image, QColor(0, 0, 255), 12); }

// Whether every character of the string is set with a real glyph of some font
// in the design's fallback chain (glyph 0 is the font's missing-glyph box).
bool hasEveryGlyph(const QString& s, const Font& font, QString* missing)
{
    QTextLayout layout(s, font.toQFont());
    layout.beginLayout();
    // Glyph runs are collected from the layout's lines, so without a line there would be none to
    // inspect.
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // No runs at all is right only for an empty string. For any other string the result is false
    // and missing stays as it was, so the failure message then names no font.
    if (runs.isEmpty())
        return s.isEmpty();
    for (const QGlyphRun& run : runs) {
        for (const quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0) {
                *missing = run.rawFont().familyName();
                return false;
            }
        }
    }
    return true;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data supplies the rows for
// the test of the same name, which then runs once per row and picks up the columns with QFETCH.
class TestCipherClockFace : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other tests. The rows of timeShown that do not use UTC depend on this
    // zone, whatever zone the machine is set to.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = CipherClockFace::descriptor();
        QCOMPARE(d.id, u"cipher"_s);
        QCOMPARE(d.name, u"Cipher"_s);
        QCOMPARE(d.variants.size(), 38);
        QCOMPARE(d.variants.first(), (FaceVariant{u"roman"_s, u"Roman"_s}));
        QCOMPARE(d.variants.last(), (FaceVariant{u"maya-heads"_s, u"Maya Heads"_s}));
        // Names at two inner positions, along with the first and last, catch a reordered list that
        // the size alone would let through.
        QCOMPARE(d.variants[16], (FaceVariant{u"geez"_s, u"Ge'ez"_s}));
        QCOMPARE(d.variants[29], (FaceVariant{u"hieroglyphic"_s, u"Egyptian"_s}));
        QStringList ids;
        for (const FaceVariant& v : d.variants)
            ids << v.id;
        // A set drops duplicates, so it holds 38 ids only if they are all different.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 38);
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"brass", "phosphor-green", "paper", "mono"}));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QVERIFY(d.languages.isEmpty());
        QVERIFY(d.blurb.startsWith(u"The time in dozens of writing systems"_s));
    }

    void registered()
    {
        const auto d = FaceRegistry::descriptor(u"cipher"_s);
        QVERIFY(d.has_value());
        QCOMPARE(d->variants.size(), 38);
        QVERIFY(FaceRegistry::makeFace(u"cipher"_s) != nullptr);
    }

    // The time is read back from the hexagrams drawn in each cell.
    void timeShown_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<bool>("widget");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("expected");
        const QSize wide(1200, 800), tall(600, 1000), square(700, 700);
        // This row and the next differ only in twelveHour and expect the same 23, which shows that
        // the face ignores the setting.
        QTest::newRow("UTC 23:59:59, 12-hour shows 23") << "2026-03-14T23:59:59Z" << true << true << false << wide
                                                        << QList<int>{23, 59, 59};
        QTest::newRow("UTC 23:59:59, 24-hour") << "2026-03-14T23:59:59Z" << true << false << false << wide
                                               << QList<int>{23, 59, 59};
        // New York is four hours behind UTC in July and five in January, so 16:05:09Z becomes
        // 12:05:09 and 05:30Z becomes 00:30. The January instant also appears in UTC, so the two
        // rows differ by the zone conversion.
        QTest::newRow("New York summer 12:05:09") << "2026-07-04T16:05:09Z" << false << false << false << wide
                                                  << QList<int>{12, 5, 9};
        QTest::newRow("New York winter 00:30:00") << "2026-01-10T05:30:00Z" << false << true << false << tall
                                                  << QList<int>{0, 30, 0};
        QTest::newRow("same instant in UTC") << "2026-01-10T05:30:00Z" << true << false << false << tall
                                             << QList<int>{5, 30, 0};
        QTest::newRow("square is portrait") << "2026-05-01T13:42:17Z" << true << false << false << square
                                            << QList<int>{13, 42, 17};
        QTest::newRow("widget, landscape") << "2026-05-01T13:42:17Z" << true << false << true << wide
                                           << QList<int>{13, 42};
        QTest::newRow("widget, portrait") << "2026-05-01T21:08:44Z" << true << false << true << tall
                                          << QList<int>{21, 8};
    }
    void timeShown()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, twelveHour);
        QFETCH(bool, widget);
        QFETCH(QSize, size);
        QFETCH(QList<int>, expected);
        // The hexagrams are used because six lines hold any value from 0 to 63, so hours, minutes
        // and seconds can be decoded exactly without recognising text.
        FaceEnvironment env = environment(u"iching"_s);
        env.useUTC = useUTC;
        env.twelveHour = twelveHour;
        env.widgetRendering = widget;
        const QImage image = test::renderFace(CipherClockFace(), size, utc(instant.toLatin1().constData()), env);
        const QList<Cell> cells = cellsFor(QSizeF(size), widget);
        QCOMPARE(cells.size(), expected.size());
        QList<int> read;
        for (const Cell& cell : cells)
            read << readHexagram(image, cell);
        QCOMPARE(read, expected);
    }

    // Labels sit one unit above each cell; with nothing drawn at 00:00:00 by the
    // tally, the labels are all the ink there is.
    void labels_data()
    {
        QTest::addColumn<bool>("widget");
        QTest::addColumn<QSize>("size");
        QTest::newRow("three, landscape") << false << QSize(1200, 800);
        QTest::newRow("two in a widget") << true << QSize(1200, 800);
        QTest::newRow("three, portrait") << false << QSize(600, 1000);
        QTest::newRow("two in a portrait widget") << true << QSize(600, 1000);
    }
    void labels()
    {
        QFETCH(bool, widget);
        QFETCH(QSize, size);
        FaceEnvironment env = environment(u"tally"_s);
        env.widgetRendering = widget;
        const QImage image = test::renderFace(CipherClockFace(), size, utc("2026-05-01T00:00:00Z"), env);
        // u is the face's unit, 2% of the shorter side. At 1200 × 800 it is 16, and the first
        // cell's top edge is at 416 - 248 = 168, so its label box runs from y = 136 to 168 and
        // from x = 128 to 352.
        const double u = 0.02 * std::min(size.width(), size.height());
        QRegion expectedInk;
        for (const Cell& cell : cellsFor(QSizeF(size), widget)) {
            const QRect box(int(cell.x - 7 * u), int(cell.y - cell.h / 2 - 2 * u), int(14 * u), int(2 * u));
            QVERIFY2(!ink(image.copy(box)).isEmpty(), "a label is missing");
            expectedInk += box;
        }
        // Nothing else on the canvas.
        QImage rest = image;
        // Paints the label boxes with the background colour, so that any ink still found must lie
        // outside them.
        for (const QRect& r : expectedInk)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    rest.setPixelColor(x, y, QColor(0, 0, 255));
        QVERIFY(ink(rest).isEmpty());
        // The label text is the palette's text at low opacity, just enough to read:
        // greenish, never full green.
        const QRect firstLabel = expectedInk.begin()[0];
        // The background has no green, so the green level tells how strongly the text colour
        // shows. The greatest level is taken because pixels at the edges of strokes are only
        // partly covered.
        int greenest = 0;
        for (int y = firstLabel.top(); y <= firstLabel.bottom(); ++y)
            for (int x = firstLabel.left(); x <= firstLabel.right(); ++x)
                greenest = std::max(greenest, image.pixelColor(x, y).green());
        const FacePalette probe = probePalette();
        // The expected level comes from the same opacity helper rather than a fixed number, as the
        // helper may raise the 0.3 to keep the text readable. The fixed limits of 30 and 240 still
        // rule out invisible and full-strength text.
        const int expected =
            opaqueEnoughToRead(probe.text.withOpacity(0.3), probe.background).over(probe.background).toQColor().green();
        QVERIFY2(greenest > 30 && greenest < 240 && std::abs(greenest - expected) <= 12,
                 qPrintable(QStringLiteral("%1, not %2").arg(greenest).arg(expected)));
    }

    // On a medium widget at 2 pixels a point the labels are set at their least size, their strokes
    // about a pixel wide: their fullest pixels still read 3:1 on every palette (set 3.4 points
    // tall and faded to 0.3 as larger labels are, they read 2.0-2.9:1).
    void smallLabelsRead_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QString>("label");
        for (const FacePalette& palette : CipherClockFace::descriptor().customPalettes)
            for (const QString& label : {u"HOURS"_s, u"MINUTES"_s})
                QTest::newRow(qPrintable(palette.id + u' ' + label)) << palette.id << label;
    }
    void smallLabelsRead()
    {
        QFETCH(QString, palette);
        QFETCH(QString, label);
        FaceEnvironment env = environment(u"roman"_s);
        env.palette = FacePalette::by(palette, CipherClockFace::descriptor().customPalettes);
        env.widgetRendering = true;
        const test::TextContrast contrast =
            test::textContrast(CipherClockFace(), QSize(364, 170), utc("2026-06-21T14:20:07Z"), env, label, 2.0);
        // Asks for some measured pixels first, so that the median below does not rest on an empty
        // or nearly empty sample.
        QVERIFY2(contrast.pixels >= 2, qPrintable(QString::number(contrast.pixels)));
        QVERIFY2(contrast.unchanged < 0.1, qPrintable(QString::number(contrast.unchanged)));
        QVERIFY2(contrast.median >= 3, qPrintable(QStringLiteral("%1:1 (%2 pixels)").arg(contrast.median, 0, 'f', 2).arg(contrast.pixels)));
    }

    // An unknown, capitalised or absent variant draws the Roman numerals.
    void variantFallback()
    {
        const Date date = utc("2026-05-01T14:27:09Z");
        const QSize size(600, 400);
        auto draw = [&](std::optional<QString> id) {
            FaceEnvironment env = environment(u"roman"_s);
            env.variantID = id;
            return test::renderFace(CipherClockFace(), size, date, env);
        };
        draw(u"roman"_s);  // warm the glyph cache
        const QImage roman = draw(u"roman"_s);
        QCOMPARE(draw(u"Roman"_s), roman);
        QCOMPARE(draw(u"no-such-script"_s), roman);
        QCOMPARE(draw(std::nullopt), roman);
        // Without this check a face that ignored the variant altogether would pass the comparisons
        // above.
        QVERIFY(draw(u"greek-ionic"_s) != roman);
    }

    // Every script draws something for a non-zero value, the same bytes twice,
    // and differs between two values.
    void everyScriptDeterministic()
    {
        const QSize size(600, 400);
        const Date a = utc("2026-05-01T14:27:39Z");
        const Date b = utc("2026-05-01T09:51:06Z");
        for (const auto& script : CipherClockFace::scripts()) {
            const FaceEnvironment env = environment(script.id, FacePalette::brass());
            // The result is thrown away: this first drawing warms the glyph cache, so that the two
            // compared images are made under the same conditions.
            test::renderFace(CipherClockFace(), size, a, env);
            const QImage first = test::renderFace(CipherClockFace(), size, a, env);
            const QImage second = test::renderFace(CipherClockFace(), size, a, env);
            QVERIFY2(first == second, qPrintable(script.id));
            // Hours, minutes and seconds all differ between the two instants, so a script that is
            // coarse in one cell can still show a change in another.
            QVERIFY2(test::renderFace(CipherClockFace(), size, b, env) != first, qPrintable(script.id));
            // The corner is the palette's background.
            QVERIFY(test::colorNear(first.pixelColor(1, 1), FacePalette::brass().background.toQColor(), 1));
        }
    }

    // Each palette lays its background down and draws the marks in its accent.
    void palettes()
    {
        const QSize size(1200, 800);
        const Date date = utc("2026-05-01T23:59:59Z");  // 23 = 010111: the second line is solid
        for (const FacePalette& palette : CipherClockFace::descriptor().customPalettes) {
            FaceEnvironment env = environment(u"iching"_s, palette);
            const QImage image = test::renderFace(CipherClockFace(), size, date, env);
            QVERIFY(test::colorNear(image.pixelColor(3, 3), palette.background.toQColor(), 1));
            const Cell cell = cellsFor(QSizeF(size), false)[0];
            const double b = 0.92 * cell.h;
            // Samples the centre of the hour cell's second line, at about y = 271. The first line
            // of 23 is broken and would show the background at this point.
            QVERIFY2(test::colorNear(test::qColorAt(image, QPointF(cell.x, cell.y - b / 2 + b / 5.5)),
                                     palette.accent.toQColor(), 2),
                     qPrintable(palette.id));
        }
    }

    // No canvas without area gets ink; tiny and extreme canvases neither crash
    // nor hang nor draw beyond the canvas.
    void degenerateSizes()
    {
        const Date date = utc("2026-05-01T23:59:59Z");
        for (const auto& script : CipherClockFace::scripts()) {
            const FaceEnvironment env = environment(script.id);
            // Covers zero in both directions, zero in one, not-a-number and a negative width.
            // These start on a transparent image, and with a tolerance of 0 even the background
            // fill counts as ink.
            for (const QSizeF size : {QSizeF(0, 0), QSizeF(0, 100), QSizeF(qQNaN(), 50), QSizeF(-5, 20)}) {
                const QImage image = test::renderDrawing(QSize(20, 20), [&](GraphicsContext& c) {
                    CipherClockFace().render(c, size, date, env);
                });
                QVERIFY2(test::inkBounds(image, QColor(Qt::transparent), 0).isEmpty(), qPrintable(script.id));
            }
            // Drawn on a larger image, nothing lands beyond the canvas (and
            // extreme shapes finish drawing at all).
            for (const QSize canvas : {QSize(1, 1), QSize(7, 3), QSize(60, 40), QSize(120, 100), QSize(420, 400),
                                       QSize(400, 640), QSize(3000, 200), QSize(200, 3000)}) {
                // The 30 spare pixels to the right and below stay transparent unless something is
                // drawn past the canvas, which inkOutside then finds.
                const QImage image = test::renderDrawing(canvas + QSize(30, 30), [&](GraphicsContext& c) {
                    CipherClockFace().render(c, QSizeF(canvas), date, env);
                });
                QVERIFY2(!inkOutside(image, canvas),
                         qPrintable(QStringLiteral("%1 at %2x%3").arg(script.id).arg(canvas.width()).arg(canvas.height())));
            }
        }
    }

    // The text scripts' characters all come from real fonts: no missing-glyph boxes.
    void textGlyphsExist_data()
    {
        QTest::addColumn<QString>("script");
        for (const char* s : {"roman", "greek-ionic", "hangul", "chinese", "chinese-daiji", "geez"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void textGlyphsExist()
    {
        QFETCH(QString, script);
        using namespace horvex::cipher;
        // Covers every value a cell can show, hours included. The fonts differ by script because
        // the fallback chain depends on weight and design: heavy rounded for Hangul, bold serif
        // for Ge'ez, regular serif for the others.
        for (int v = 0; v <= 59; ++v) {
            QString s;
            Font font = Font::system(40, FontWeight::regular, FontDesign::serif);
            if (script == u"roman"_s)
                s = romanNumeral(v);
            else if (script == u"greek-ionic"_s)
                s = greekNumeral(v);
            else if (script == u"hangul"_s)
                s = hangulNumeral(v), font = Font::system(40, FontWeight::heavy, FontDesign::rounded);
            else if (script == u"chinese"_s)
                s = chineseNumeral(v);
            else if (script == u"chinese-daiji"_s)
                s = daijiNumeral(v);
            else
                s = geezNumeral(v), font = Font::system(40, FontWeight::bold, FontDesign::serif);
            QString missing;
            QVERIFY2(hasEveryGlyph(s, font, &missing), qPrintable(QStringLiteral("%1 %2 in %3").arg(script, s, missing)));
        }
    }

    // The drawn text is centred on its cell and sized by its length, at least two characters.
    void romanSizing()
    {
        // 4 is written IV and 5 is V. As a single character is sized as if it were two, both get
        // the same font size: equal heights, but IV is wider.
        const QImage four = renderCell("roman", 4, QSize(300, 300));
        const QImage five = renderCell("roman", 5, QSize(300, 300));
        const QRect a = ink(four), b = ink(five);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        QVERIFY(std::abs(a.height() - b.height()) <= 1);  // same font size
        QVERIFY(a.width() > b.width());
        QVERIFY(std::abs(a.center().x() - 150) <= 3);
    }

    // At 00:00:00 each drawer writes its zero sign; only the tally, the Aztec
    // count and the Egyptian count have none and leave the cell empty.
    void zeroSigns()
    {
        const QSet<QString> blank{u"tally"_s, u"aztec"_s, u"hieroglyphic"_s};
        for (const auto& script : CipherClockFace::scripts()) {
            const QImage image = renderCell(script.id.toLatin1().constData(), 0);
            // Comparing the two truth values checks both directions: a listed script that draws
            // something fails, and so does an unlisted one that draws nothing. The temporary byte
            // array lives until the call ends, so the pointer passed stays valid.
            QVERIFY2(ink(image).isEmpty() == blank.contains(script.id), qPrintable(script.id));
        }
    }

    void morseRows_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("7") << 7 << QStringList{"--..."};
        QTest::newRow("0") << 0 << QStringList{"-----"};
        // Tens stand above units, 4 as ....- and 2 as ..---. A value below 10 has a single row
        // with no leading zero.
        QTest::newRow("42") << 42 << QStringList{"....-", "..---"};
        QTest::newRow("59") << 59 << QStringList{".....", "----."};
    }
    void morseRows()
    {
        QFETCH(int, value);
        QFETCH(QStringList, rows);
        const QImage image = renderCell("morse", value, QSize(400, 200));
        // The number of expected rows sets the unit and the scan heights, so a drawing with
        // another number of rows is read in the wrong places and does not match.
        QCOMPARE(readMorse(image, Cell{200, 100, 400, 200}, int(rows.size())), rows);
    }

    // Edge cases read from the pixels of one cell (300 × 200 unless given).
    void cellEdgeCases_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("check");
        QTest::newRow("tally 0 draws nothing") << "tally" << 0 << "empty";
        QTest::newRow("aztec 0 draws nothing") << "aztec" << 0 << "empty";
        QTest::newRow("egyptian 0 draws nothing") << "hieroglyphic" << 0 << "empty";
        QTest::newRow("geez 11 has the bar") << "geez" << 11 << "geezBar";
        QTest::newRow("geez 10 has no bar") << "geez" << 10 << "noGeezBar";
        // The digits are balanced ternary, with places worth 81, 27, 9, 3 and 1: 81 - 27 + 9 - 3 -
        // 1 = 59, and for 2 it is 3 - 1. Values from zero up never start with a minus, so a
        // leading + or 0 is enough to recognise these checks below.
        QTest::newRow("ternary 59") << "ternary" << 59 << "+-+--";
        QTest::newRow("ternary 2") << "ternary" << 2 << "000+-";
        QTest::newRow("ternary 0") << "ternary" << 0 << "00000";
        // 35 and 36 lie on either side of the step from two dice to three.
        QTest::newRow("dice 36 three dice") << "dice" << 36 << "threeDice";
        QTest::newRow("dice 35 two dice") << "dice" << 35 << "twoDice";
        QTest::newRow("resistor 47 yellow violet") << "resistor" << 47 << "yellowViolet";
        QTest::newRow("cistercian 10 tens only") << "cistercian" << 10 << "cistercianTens";
        QTest::newRow("cistercian 0 bare stem") << "cistercian" << 0 << "bareStem";
        QTest::newRow("maritime 5 is pennants 0 and 5") << "maritime" << 5 << "pennant0";
        QTest::newRow("maya heads 7: zero then seven") << "maya-heads" << 7 << "mayaZeroFirst";
        QTest::newRow("maya heads 45: two then five") << "maya-heads" << 45 << "mayaTwoFirst";
    }
    void cellEdgeCases()
    {
        QFETCH(QString, script);
        QFETCH(int, value);
        QFETCH(QString, check);
        const QSize size(300, 200);
        const double x = 150, y = 100, w = 300, h = 200;
        const QImage image = renderCell(script.toLatin1().constData(), value, size);
        auto at = [&](double px, double py) { return test::qColorAt(image, QPointF(px, py)); };
        if (check == u"empty"_s) {
            QVERIFY(ink(image).isEmpty());
        } else if (check == u"geezBar"_s || check == u"noGeezBar"_s) {
            // In this cell d is 123 and s is 148, so the sample falls at about (60, 159). The same
            // point is read for 10 and 11, and must show the bar for 11 only.
            const double d = 0.82 * w / 2;
            const double s = std::max(std::min(0.74 * h, 1.35 * d), 10.0);
            // Just outside the glyphs' reach, where the bar's ends stick out below the first sign.
            const QColor bar = at(x - d / 2 - 0.19 * s, y + 0.4 * s);
            QCOMPARE(bar.red() > 80 && bar.green() < 60, check == u"geezBar"_s);
        } else if (check.startsWith(u'+') || check.startsWith(u'0')) {
            // The five signs sit 60 pixels apart here, at x = 30, 90, 150, 210 and 270, and c is
            // 20.4.
            const double e = std::min(0.85 * h, w / 5);
            const double c = 0.34 * std::min(h, e);
            QString got;
            for (int i = 0; i < 5; ++i) {
                const double xi = x - 2 * e + i * e;
                // Each sign is told by where it has ink: a plus has solid accent above the middle,
                // a minus has ink below but none above, and a zero has ink to the right at
                // mid-height and none above. A sign that fits none gives a question mark and fails
                // the comparison.
                const bool up = isAccent(at(xi, y - 0.5 * c));
                const bool down = !isBackground(at(xi, y + 0.6 * c)) && !isBackground(at(xi, y - 0.5 * c));
                const bool dash = !isBackground(at(xi + 0.6 * c, y)) && isBackground(at(xi, y - 0.5 * c));
                got += up ? '+' : down ? '-' : dash ? '0' : '?';
            }
            QCOMPARE(got, check);
        } else if (check == u"threeDice"_s || check == u"twoDice"_s) {
            // Count the dice along a line through their tinted faces: one run of ink each.
            int edges = 0;
            // A die is counted where the scan passes from background to ink. The scan line lies at
            // y = 132, below the middle of the dice.
            bool inside = false;
            for (int px = 0; px < size.width(); ++px) {
                const bool inkHere = !isBackground(image.pixelColor(px, int(y + 0.4 * std::min(0.8 * h, 0.82 * w / 3))));
                if (inkHere && !inside)
                    ++edges;
                inside = inkHere;
            }
            QCOMPARE(edges, check == u"threeDice"_s ? 3 : 2);
        } else if (check == u"yellowViolet"_s) {
            // The positions along the body follow from its length d = 186 and height bh = 85.6,
            // which puts the tens band at x = 124 and the units band at x = 150. In the resistor
            // colour code 4 is yellow and 7 violet. The red limit is what tells violet from the
            // blue background.
            const double d = std::min(2.4 * h, 0.62 * w);
            const double bh = std::min(0.46 * d, 0.62 * h);
            const double run = d - 0.9 * bh;
            const double s0 = x - d / 2 + 0.55 * bh;
            const QColor tens = at(s0 + 0.18 * run, y - 0.3 * bh);
            const QColor units = at(s0 + 0.42 * run, y - 0.3 * bh);
            QVERIFY(tens.red() > 200 && tens.green() > 180 && tens.blue() < 60);   // yellow
            QVERIFY(units.red() > 110 && units.blue() > 200 && units.green() < 30); // violet
        } else if (check == u"cistercianTens"_s || check == u"bareStem"_s) {
            // d is 184 here, so the two samples lie 36.8 to either side of the stem, one pixel
            // below its top. Tens branch to the left and units to the right; neither 10 nor 0 has
            // units, so the right side must be bare in both cases.
            const double d = std::min({0.95 * std::min(w, h), 1.1 * w, 0.92 * h});
            const QColor left = at(x - 0.2 * d, y - d / 2 + 1);
            const QColor right = at(x + 0.2 * d, y - d / 2 + 1);
            QVERIFY(!isAccent(right) && isBackground(right));
            if (check == u"cistercianTens"_s)
                QVERIFY(left.green() > 200 && left.red() < 40);  // the tens stroke in the text colour
            else
                QVERIFY(isBackground(left));
            QVERIFY(at(x, y).green() > 200);  // the stem
        } else if (check == u"pennant0"_s) {
            // With ph = 60 the gap e is 33 and each flag is 133.5 long, so the pair fills the
            // whole 300 pixels and l is 0. The field is read at x = 15 and the band at x = 36,
            // both above the centre line.
            const double ph = std::min(0.2 * w, 0.78 * h);
            const double e = 0.55 * ph;
            const double f = std::min(3.2 * ph, (w - e) / 2);
            const double l = x - (2 * f + e) / 2;
            const QColor field = at(l + 0.25 * ph, y - 0.3 * ph);
            const QColor band = at(l + 0.6 * ph, y - 0.3 * ph);
            QVERIFY(field.red() > 220 && field.green() > 170 && field.blue() < 40);  // yellow
            QVERIFY(band.red() > 190 && band.green() < 60);                          // red
            const double l2 = l + f + e;
            const QColor hoistSide = at(l2 + 0.2 * f, y);
            const QColor flySide = at(l2 + 0.7 * f, y);
            QVERIFY(hoistSide.red() > 220 && hoistSide.blue() < 40);  // yellow
            QVERIFY(flySide.blue() > 110 && flySide.red() < 60);      // blue
        } else if (check == u"mayaZeroFirst"_s || check == u"mayaTwoFirst"_s) {
            // A 300 × 200 cell sets the two glyphs side by side: the twenties on the left.
            const double g = 0.04 * w;
            // Each glyph is 1.1 s wide, and two of them with the gap g = 12 must fit the width,
            // which limits s to 130.9. The pair then starts at x = 0 and the units glyph at x =
            // 156.
            const double s = std::max(std::min(0.86 * h, (w - g) * 0.5 / 1.1), 8.0);
            const double left = x - (2 * 1.1 * s + g) / 2;
            const double top = y - s / 2;
            const bool centreDot = isAccent(at(left + 0.92 * s, top + 0.42 * s));
            // The values split by twenties: 7 is 0 × 20 + 7 and 45 is 2 × 20 + 5. The zero sign
            // has accent at the centre of the number area, while two dots leave that point free
            // between them, so one dot is checked just beside it.
            QCOMPARE(centreDot, check == u"mayaZeroFirst"_s);
            if (check == u"mayaTwoFirst"_s)
                QVERIFY(isAccent(at(left + 0.871 * s, top + 0.41 * s)));
            // The units glyph below: 7 is two dots over one bar, 5 one bar alone,
            // each stack centred on 0.42 of the glyph.
            const double secondLeft = left + 1.1 * s + g;
            // For 7 the stack starts at 0.3495 of the glyph, the row of dots takes 0.076, and
            // another 0.0225 leads into the bar, 0.448 in all. For 5 the bar starts the stack, so
            // the sample is at 0.41.
            const double barCentre = check == u"mayaZeroFirst"_s ? 0.3495 + 0.076 + 0.0225 : 0.3875 + 0.0225;
            QVERIFY(isAccent(at(secondLeft + 0.92 * s, top + barCentre * s)));
        } else {
            // A mistyped check name in a data row must fail here, or the row would pass without
            // testing anything.
            QFAIL("unknown check");
        }
    }
};

// Supplies main, which creates the application object that fonts and images need and runs the
// slots. As the Q_OBJECT class is defined in a source file, its generated moc code has to be
// included after the class.
QTEST_MAIN(TestCipherClockFace)
#include "tst_CipherClockFace.moc"
