/*
 * Compares the tile clock's picture with its own field of cells, and that field with pictures
 * drawn by hand. The field tests read glyphs and lit flags straight from the hour, minute and
 * second. The pixel tests render a whole face, work out where each tile lies with a second copy of
 * the layout arithmetic, and turn colours back into a field. Both sides then become text, so a
 * mismatch shows as a picture. That copy must change together with the face's layout, or the
 * samples miss their tiles.
 */
#include "Faces/ReflowFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

using namespace horvex;

namespace {

using test::utc;
using Field = ReflowFace::Field;

// Opaque base under the face and under the reference swatches alike. Translucent fills blend with
// what lies below them, so the colours can be compared only while both use the same base.
const Color kBackground = Color::black();

// UTC keeps the digits independent of the zone set in initTestCase. A test that wants local time
// switches useUTC off in its own copy.
FaceEnvironment environment(const FacePalette& palette = FacePalette::electricBlue())
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = palette;
    return env;
}

// Draws over the opaque background. Tests that look at alpha call test::renderFace with
// std::nullopt instead, since here every pixel would be covered.
QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(ReflowFace(), size, date, env, kBackground);
}

// The tile grid as a canvas of this size lays it out.
struct Grid {
    // s is the pitch from one tile to the next, x0 and y0 the top-left corner of the field, q the
    // side of the drawn tile, and inset the space left around it inside its pitch.
    double s, x0, y0, q, inset;
    explicit Grid(QSize size)
    {
        const double w = size.width(), h = size.height();
        const double m = 0.06 * std::min(w, h);
        // The tighter side decides the pitch, so 41 columns and 9 rows both fit inside a margin of
        // 6% of the shorter side. For 1230 by 330 the margin is 19.8, the height would allow 32.3
        // and the width 29.0, so s is 29.0, x0 is 19.8 and y0 about 34.3.
        s = std::min((h - 2 * m) / 9, (w - 2 * m) / 41);
        x0 = (w - 41 * s) / 2;
        y0 = (h - 9 * s) / 2;
        q = 0.82 * s;
        inset = (s - q) / 2;
    }
    // A point inside tile (r, c), near its top-left corner, clear of any glyph and of the faint
    // scan lines (a point tall, every 3 points from the top): the middle of the first gap between
    // them from 0.12 of the tile down.
    QPointF corner(int r, int c) const
    {
        const double top = y0 + r * s + inset + 0.12 * q;
        // Scan lines cover 3k to 3k + 1, so the middle of the gap after them is 3k + 2. A top of
        // 39.8 gives 3 * 13 + 2 = 41, which is used as it is. A top of 41.5 also gives 41, which
        // lies above it, so the next gap at 44 is taken.
        double y = 3 * std::floor(top / 3) + 2;
        if (y < top)
            y += 3;
        return {x0 + c * s + inset + 0.12 * q, y};
    }
    // The middle 60% of the drawn tile in whole pixels: it leaves out the rim and the outer fifth
    // on each side, so what differs from the tile's fill in here is glyph or scan line.
    QRect inner(int r, int c) const
    {
        return QRectF(x0 + c * s + inset + 0.2 * q, y0 + r * s + inset + 0.2 * q, 0.6 * q, 0.6 * q).toRect();
    }
};

// One line of 41 characters per row, in the same form as the expected strings. Glyphs are left
// out, so two fields with the same lit tiles compare equal whatever characters they carry.
QString picture(const Field& field)
{
    QString out;
    for (const auto& row : field) {
        for (const auto& cell : row)
            out += cell.lit ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Which tiles the picture shows lit, read from the colour of each tile's corner.
Field litFromPixels(const QImage& image, QSize size, const FacePalette& palette)
{
    const Grid g(size);
    // The expected fills are painted through the same drawing code over the same background
    // instead of being worked out by hand, so blending and rounding match those of the face. The
    // opacities 0.14 and 0.3 must follow the face's own.
    const QColor litFill = test::qColorAt(test::renderDrawing(QSize(2, 2), [&](GraphicsContext& c) {
        c.fill(Path::rect(RectF(0, 0, 2, 2)), Shading::color(palette.accent.withOpacity(0.14)));
    }, kBackground), QPointF(1, 1));
    const QColor unlitFill = test::qColorAt(test::renderDrawing(QSize(2, 2), [&](GraphicsContext& c) {
        c.fill(Path::rect(RectF(0, 0, 2, 2)), Shading::color(palette.faint.withOpacity(0.3)));
    }, kBackground), QPointF(1, 1));
    Field field{};
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 41; ++c) {
            const QColor seen = test::qColorAt(image, g.corner(r, c));
            // The lit colour is tested first. A tile that matches neither fill is reported with
            // its position and colour and then counts as unlit, so the picture can still be
            // compared as a whole.
            const bool lit = test::colorNear(seen, litFill, 3);
            if (!lit && !test::colorNear(seen, unlitFill, 3))
                qWarning("tile %d,%d is neither lit nor unlit: %s", r, c, qPrintable(seen.name(QColor::HexArgb)));
            field[size_t(r)][size_t(c)].lit = lit;
        }
    }
    return field;
}

} // namespace

class TestReflowFace : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other tests. The rows that ask for local time depend on this zone,
    // including its change between summer and winter time.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = ReflowFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("reflow"));
        QCOMPARE(d.name, QStringLiteral("Reflow"));
        QCOMPARE(d.blurb, QStringLiteral("A glyph field re-justifies each second to carve out HH:MM:SS."));
        QVERIFY(d.variants.isEmpty());
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"electric-blue", "phosphor-green", "ultraviolet", "mono"}));
        // Grid and the loops over the field use 41 and 9 as plain numbers, so a change of these
        // constants has to be carried over there too.
        QCOMPARE(ReflowFace::gridColumns, 41);
        QCOMPARE(ReflowFace::gridRows, 9);
    }

    void fillerRunsAcrossRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("glyph");
        // A cell's filler depends on row * 41 + column, taken mod 8. As 41 mod 8 is 1, each row
        // starts one step further along the cycle than the row above: row 1, column 0 has index 41
        // and shows the same dot as index 1.
        QTest::newRow("first cell") << 0 << 0 << ".";
        QTest::newRow("index 1") << 0 << 1 << "\u00B7";
        QTest::newRow("index 2") << 0 << 2 << ":";
        QTest::newRow("index 5 is a space") << 0 << 5 << " ";
        QTest::newRow("index 7 is a space") << 0 << 7 << " ";
        QTest::newRow("row 1 starts at 41 mod 8") << 1 << 0 << "\u00B7";
        QTest::newRow("last row, last column: 368 mod 8 = 0") << 8 << 40 << ".";
        QTest::newRow("row 8 first column: 328 mod 8 = 0") << 8 << 0 << ".";
        QTest::newRow("row 4 column 0 (under no digit): 164 mod 8 = 4") << 4 << 0 << ".";
    }
    void fillerRunsAcrossRows()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, glyph);
        // The time is free to choose because the cells asked for lie outside the digit boxes and
        // colons, where the filler shows through.
        const ReflowFace::Cell cell = ReflowFace::field(0, 0, 0)[size_t(row)][size_t(column)];
        QCOMPARE(QString(cell.glyph), glyph);
        QVERIFY(!cell.lit);
    }

    // Whole fields drawn out by hand: '#' lit, '.' filler.
    void fieldPictures_data()
    {
        // Digits are 5 wide and 7 high, in rows 1 to 7, starting at columns 1, 7, 15, 21, 29 and
        // 35. The colons sit at columns 13 and 27 in rows 3 and 6. Single empty columns separate
        // them, and a border one tile wide runs around the field.
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("expected");
        QTest::newRow("00:00:00, zeros with their diagonal") << 0 << 0 << 0
            << QStringLiteral(
                              ".........................................\n"
                              "..###...###.....###...###.....###...###..\n"
                              ".#...#.#...#...#...#.#...#...#...#.#...#.\n"
                              ".#..##.#..##.#.#..##.#..##.#.#..##.#..##.\n"
                              ".#.#.#.#.#.#...#.#.#.#.#.#...#.#.#.#.#.#.\n"
                              ".##..#.##..#...##..#.##..#...##..#.##..#.\n"
                              ".#...#.#...#.#.#...#.#...#.#.#...#.#...#.\n"
                              "..###...###.....###...###.....###...###..\n"
                              ".........................................\n");
        QTest::newRow("11:11:11, the ones") << 11 << 11 << 11
            << QStringLiteral(
                              ".........................................\n"
                              "...#.....#.......#.....#.......#.....#...\n"
                              "..##....##......##....##......##....##...\n"
                              "...#.....#...#...#.....#...#...#.....#...\n"
                              "...#.....#.......#.....#.......#.....#...\n"
                              "...#.....#.......#.....#.......#.....#...\n"
                              "...#.....#...#...#.....#...#...#.....#...\n"
                              "..###...###.....###...###.....###...###..\n"
                              ".........................................\n");
        QTest::newRow("23:59:58") << 23 << 59 << 58
            << QStringLiteral(
                              ".........................................\n"
                              "..###..#####...#####..###....#####..###..\n"
                              ".#...#....#....#.....#...#...#.....#...#.\n"
                              ".....#...#...#.####..#...#.#.####..#...#.\n"
                              "....#.....#........#..####.......#..###..\n"
                              "...#.......#.......#.....#.......#.#...#.\n"
                              "..#....#...#.#.#...#....#..#.#...#.#...#.\n"
                              ".#####..###.....###...##......###...###..\n"
                              ".........................................\n");
    }
    void fieldPictures()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(QString, expected);
        QCOMPARE(picture(ReflowFace::field(hour, minute, second)), expected);
    }

    // Lit tiles show the digit they belong to; colon tiles show ':'.
    void litTilesCarryTheirDigit()
    {
        const Field f = ReflowFace::field(19, 48, 27);
        // Pairs the first column of each digit box with the digit of 19:48:27 that belongs there.
        // All six differ, so a glyph taken from the wrong box is noticed.
        const QList<QPair<int, QChar>> digits{{1, '1'}, {7, '9'}, {15, '4'}, {21, '8'}, {29, '2'}, {35, '7'}};
        for (const auto& [column, digit] : digits) {
            int lit = 0;
            for (int r = 1; r <= 7; ++r)
                for (int c = column; c < column + 5; ++c)
                    if (f[size_t(r)][size_t(c)].lit) {
                        QCOMPARE(f[size_t(r)][size_t(c)].glyph, digit);
                        ++lit;
                    }
            // Seven is one tile for each row of the box. Without this count a digit that lit
            // nothing would pass, because the glyph check runs only on lit tiles.
            QVERIFY2(lit >= 7, qPrintable(QStringLiteral("digit %1 lit only %2 tiles").arg(digit).arg(lit)));
        }
        for (int c : {13, 27})
            for (int r : {3, 6})
                QCOMPARE(f[size_t(r)][size_t(c)], (ReflowFace::Cell{':', true}));
        // Outside the digit boxes and colons nothing is lit.
        for (int r = 0; r < 9; ++r)
            QVERIFY(!f[size_t(r)][0].lit && !f[size_t(r)][40].lit && !f[0][size_t(r)].lit && !f[8][size_t(r)].lit);
    }

    // The time the tiles spell is the time given, in the zone and hour cycle asked for.
    void pictureShowsTheTime_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::newRow("UTC 24h") << "2024-05-01T17:05:09Z" << true << false << 17 << 5 << 9;
        QTest::newRow("UTC 12h") << "2024-05-01T13:05:09Z" << true << true << 1 << 5 << 9;
        // New York is four hours behind UTC in May, so 17:05:09 becomes 13:05:09. The January row
        // is five hours behind, which turns 23 into 18.
        QTest::newRow("local 24h (New York, EDT)") << "2024-05-01T17:05:09Z" << false << false << 13 << 5 << 9;
        // 04:30 UTC is 00:30 in New York, and hour 0 reads as 12 on a twelve-hour clock. The
        // expected hour is the one shown, since field() is given it directly.
        QTest::newRow("local 12h after midnight") << "2024-05-01T04:30:00Z" << false << true << 12 << 30 << 0;
        QTest::newRow("UTC 12h midnight") << "2024-05-01T00:30:00Z" << true << true << 12 << 30 << 0;
        QTest::newRow("UTC 24h midnight") << "2024-05-01T00:00:00Z" << true << false << 0 << 0 << 0;
        QTest::newRow("local winter (EST)") << "2024-01-15T23:59:58Z" << false << false << 18 << 59 << 58;
    }
    void pictureShowsTheTime()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, twelveHour);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        env.twelveHour = twelveHour;
        const QSize size(1230, 330);
        // The bytes from toLatin1() are a temporary that lives until the end of this full
        // expression. Keeping the pointer in a variable for a later statement would leave it
        // dangling.
        const QImage image = render(size, utc(instant.toLatin1().constData()), env);
        QCOMPARE(picture(litFromPixels(image, size, env.palette)),
                 picture(ReflowFace::field(hour, minute, second)));
    }

    // Every palette colours lit tiles with its accent and the rest with its faint colour.
    void palettes_data()
    {
        QTest::addColumn<QString>("paletteID");
        // Rows come from the descriptor, so a palette added there is tested without a change here.
        for (const FacePalette& p : ReflowFace::descriptor().customPalettes)
            QTest::newRow(qPrintable(p.id)) << p.id;
    }
    void palettes()
    {
        QFETCH(QString, paletteID);
        const FacePalette& palette = FacePalette::by(paletteID, ReflowFace::descriptor().customPalettes);
        const FaceEnvironment env = environment(palette);
        const QSize size(1640, 800);
        const QImage image = render(size, utc("2024-05-01T08:08:08Z"), env);
        QCOMPARE(picture(litFromPixels(image, size, palette)), picture(ReflowFace::field(8, 8, 8)));

        // Glyph ink: the digit on a lit tile is drawn in the full accent, the
        // filler dot on an unlit tile in the faint colour.
        const Grid g(size);
        // Finds how close any pixel in the area comes to the wanted colour, as the sum of the
        // three channel differences. The nearest pixel is what counts, because most of the area is
        // plain tile and glyph edges are blended. The start value of 1000 lies above the largest
        // possible sum, 3 * 255 = 765.
        const auto strongest = [&](const QRect& area, const Color& target) {
            int best = 1000;
            const QColor want = target.toQColor();
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    best = std::min(best, std::abs(c.red() - want.red()) + std::abs(c.green() - want.green())
                                              + std::abs(c.blue() - want.blue()));
                }
            return best;
        };
        // Row 2, column 1 is the left stroke of the 8; row 0, column 0 holds '.'.
        QVERIFY2(strongest(g.inner(2, 1), palette.accent) < 30, "lit digit not drawn in the accent");
        // The faint colour is laid over the tile's own fill, as a filler glyph is. If the colour
        // is translucent the tile shows through, and the plain palette colour would be the wrong
        // target.
        const QColor faintOverTile = test::qColorAt(test::renderDrawing(QSize(2, 2), [&](GraphicsContext& c) {
            c.fill(Path::rect(RectF(0, 0, 2, 2)), Shading::color(palette.faint.withOpacity(0.3)));
            c.fill(Path::rect(RectF(0, 0, 2, 2)), Shading::color(palette.faint));
        }, kBackground), QPointF(1, 1));
        QVERIFY2(strongest(g.inner(0, 0), Color::fromQColor(faintOverTile)) < 20, "filler dot missing");
        // Row 0, column 1 holds the middle dot: a small mark at the tile's
        // middle, not a missing-glyph box around its edge.
        {
            const QRect inner = g.inner(0, 1);
            // The corner of the inner area stands for the bare tile. Pixels within 8 of it are not
            // counted as ink, which leaves room for the faint scan lines that cross the tile.
            const QColor tile = image.pixelColor(inner.topLeft());
            int ink = 0;
            QRect box;
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                for (int x = inner.left(); x <= inner.right(); ++x)
                    if (!test::colorNear(image.pixelColor(x, y), tile, 8)) {
                        ++ink;
                        box |= QRect(x, y, 1, 1);
                    }
            // Both limits are needed: a box outline may have few pixels but spans the area, while
            // a solid blot may be narrow but has too many. At this size the inner area is about 18
            // pixels square, so the dot may have some 54 pixels.
            QVERIFY2(ink > 0 && ink < inner.width() * inner.height() / 6, qPrintable(QString::number(ink)));
            QVERIFY(box.width() < inner.width() / 2 && box.height() < inner.height() / 2);
            // Column 1 is centred one and a half pitches from the left edge of the field, and row
            // 0 half a pitch from its top.
            const QPointF middle(g.x0 + 1.5 * g.s, g.y0 + 0.5 * g.s);
            QVERIFY(std::abs(QRectF(box).center().x() - middle.x()) < 0.15 * g.s);
            QVERIFY(std::abs(QRectF(box).center().y() - middle.y()) < 0.25 * g.s);
        }
        // Row 0, column 5 is a space: its tile is plain but for the faint scan lines.
        const QRect blank = g.inner(0, 5);
        const QColor tile = image.pixelColor(blank.topLeft());
        for (int y = blank.top(); y <= blank.bottom(); ++y)
            for (int x = blank.left(); x <= blank.right(); ++x)
                QVERIFY(test::colorNear(image.pixelColor(x, y), tile, 6));
    }

    // The rims of lit tiles: the accent at 0.35 on the tile's edge, none on unlit tiles.
    void litTilesHaveRims()
    {
        const FaceEnvironment env = environment();
        const QSize size(1230, 330);
        const QImage image = render(size, utc("2024-05-01T00:00:00Z"), env);
        const Grid g(size);
        // Samples the left edge of a tile at 0.3 of its height. Blue is compared because the
        // default palette here is the electric blue one.
        const auto edgeBrightness = [&](int r, int c) {
            const double x = g.x0 + c * g.s + g.inset;  // left edge of the tile
            const double y = g.y0 + (r + 0.5) * g.s - 0.2 * g.q;
            return test::qColorAt(image, QPointF(x, y)).blue();
        };
        const int litEdge = edgeBrightness(4, 1);   // left stroke of the first zero
        const int litInside = test::qColorAt(image, g.corner(4, 1)).blue();
        const int unlitEdge = edgeBrightness(4, 0);
        const int unlitInside = test::qColorAt(image, g.corner(4, 0)).blue();
        // Edge and inside come from the same tile, so the fill is in both and the difference is
        // due to the rim.
        QVERIFY2(litEdge > litInside + 20, qPrintable(QStringLiteral("%1 vs %2").arg(litEdge).arg(litInside)));
        QVERIFY(unlitEdge <= unlitInside + 2);
    }

    // Faint scan lines every third pixel row, over tiles and bare canvas alike.
    void scanLines()
    {
        const FaceEnvironment env = environment(FacePalette::mono());
        const QImage image = render(QSize(820, 400), utc("2024-05-01T08:08:08Z"), env);
        for (int y = 0; y < 12; ++y) {
            // Column 3 lies in the left margin: at 820 by 400 the field starts at x = 24. With no
            // tile here, the rows between the lines keep the background's exact 0.
            const int level = image.pixelColor(3, y).red();
            if (y % 3 == 0)
                QVERIFY2(level >= 3 && level <= 5, qPrintable(QStringLiteral("row %1: %2").arg(y).arg(level)));
            else
                QCOMPARE(level, 0);
        }
    }

    void noBackgroundOfItsOwn()
    {
        const QImage image = test::renderFace(ReflowFace(), QSize(820, 400), utc("2024-05-01T08:08:08Z"),
                                              environment(), std::nullopt);
        // Between scan lines, outside the field, the canvas stays transparent.
        QCOMPARE(image.pixelColor(3, 1).alpha(), 0);
        // The field starts at about y = 115 on this canvas, so this point is above it, and row 2
        // is between two scan lines.
        QCOMPARE(image.pixelColor(410, 2).alpha(), 0);
    }

    void widgetSizesAndExtremes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small widget") << QSize(170, 170);
        QTest::newRow("medium widget") << QSize(364, 170);
        QTest::newRow("very wide") << QSize(3000, 200);
        QTest::newRow("very tall") << QSize(200, 3000);
        QTest::newRow("one pixel") << QSize(1, 1);
    }
    // The field stays centred inside the canvas and fills its narrow side.
    void widgetSizesAndExtremes()
    {
        QFETCH(QSize, size);
        const FaceEnvironment env = environment();
        const QImage image = test::renderFace(ReflowFace(), size, utc("2024-05-01T08:08:08Z"), env, std::nullopt);
        if (size.width() < 10)
            return;  // drawn without crashing is all a pixel can show
        // Ink other than the scan lines: look below the first scan line band.
        QRect ink;
        // The alpha limit of 12 drops the scan lines, which run over the whole canvas and would
        // stretch the bounds to its edges. It works only because the canvas has no background.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 12)
                    ink |= QRect(x, y, 1, 1);
        const Grid g(size);
        QVERIFY(!ink.isEmpty());
        QVERIFY(std::abs(ink.left() - (g.x0 + g.inset)) <= 2);
        // QRect::right() and bottom() give the last pixel inside, one less than the geometric
        // edge. The tolerance of 2 takes in that step as well as blended edges.
        QVERIFY(std::abs(ink.right() - (size.width() - g.x0 - g.inset)) <= 2);
        QVERIFY(std::abs(ink.top() - (g.y0 + g.inset)) <= 2);
        QVERIFY(std::abs(ink.bottom() - (size.height() - g.y0 - g.inset)) <= 2);
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        {
            // The block ends the context's life before the pixels are read below.
            GraphicsContext context(tiny);
            // Zero and negative sides, infinity and NaN each appear. NaN needs its own case
            // because every ordered comparison with it is false, so a test for sides of zero or
            // less does not catch it.
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(0, 100), QSizeF(100, 0), QSizeF(-5, 10), QSizeF(qInf(), 100),
                                   QSizeF(100, qQNaN())})
                ReflowFace().render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(tiny.pixelColor(x, y), QColor(Qt::transparent));
    }

    void deterministic()
    {
        const FaceEnvironment env = environment();
        const Date d = utc("2024-05-01T10:20:30.25Z");
        // The result is dropped on purpose: the renders compared below then both start with glyphs
        // already cached.
        render(QSize(820, 400), d, env);  // warm the glyph cache
        const QImage a = render(QSize(820, 400), d, env);
        const QImage b = render(QSize(820, 400), d, env);
        QCOMPARE(a, b);
        // The same second draws the same picture whatever its fraction.
        QCOMPARE(render(QSize(820, 400), utc("2024-05-01T10:20:30.9Z"), env), a);
    }
};

// The class is declared in a source file, so the moc output has to be included after it. Without
// that the meta-object code which Q_OBJECT promises is missing at link time.
QTEST_MAIN(TestReflowFace)
#include "tst_ReflowFace.moc"
