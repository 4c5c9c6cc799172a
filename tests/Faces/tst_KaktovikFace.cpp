/*
 * Checks a clock face that writes hours, minutes and seconds as two base-twenty digits each, by
 * rendering it at known instants and reading pixels back. The layout is computed a second time
 * here from the canvas size; the probes turn it into pixel positions, and each digit's strokes and
 * chevrons are checked at those spots. Glyph geometry is tested apart from any rendering, on the
 * path itself. Further tests cover the labels and their contrast, vibrant and compact modes,
 * settings that must not alter the picture, extreme sizes and repeatability. The local-time rows
 * depend on the time zone set before the first test.
 */
#include "Faces/KaktovikFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

using namespace horvex;

namespace {

using test::utc;

FaceEnvironment environment(const FacePalette& palette = FacePalette::instrumentPanel())
{
    FaceEnvironment env;
    // UTC is the default so that the Z instants in the tests read as the time shown; rows for
    // local time switch it off themselves.
    env.useUTC = true;
    env.palette = palette;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(KaktovikFace(), size, date, env, Color::rgb255(255, 0, 0));
}

// Where the three numbers stand and the tile size, as the face arranges them.
struct Arrangement {
    // Side of a digit's square box in pixels; the other measures of the layout are multiples of
    // it.
    double l;
    std::array<QPointF, 3> centres;
    bool portrait;
};

// These factors must stay equal to the face's own, or every probe lands beside its glyph. For
// 1200x800, not compact, the numbers form a row: l = min(304, 138) = 138, with centres at x = 200,
// 600 and 1000 and y = 360. For 600x1000 they form a column: l = min(200, 162) = 162, with centres
// at x = 300, spaced 207.36 apart around y = 500.
Arrangement arrangementFor(QSize size, bool compact)
{
    const double W = size.width(), H = size.height();
    Arrangement a;
    // The comparison is strict, so a canvas exactly 1.05 times as tall as wide is still a row.
    a.portrait = H > 1.05 * W;
    if (a.portrait) {
        a.l = std::min((compact ? 0.24 : 0.2) * H, 0.27 * W);
        for (int i = 0; i < 3; ++i)
            a.centres[size_t(i)] = QPointF(W / 2, H / 2 + (i - 1) * 1.28 * a.l);
    } else {
        a.l = std::min((compact ? 0.46 : 0.38) * H, 0.115 * W);
        for (int i = 0; i < 3; ++i)
            a.centres[size_t(i)] = QPointF(W * (1 + 2 * i) / 6.0, (compact ? 0.5 : 0.45) * H);
    }
    return a;
}

// The top-left corner of the box of digit `which` (0 left, 1 right) of a number.
QPointF boxCorner(const Arrangement& a, int number, int which)
{
    const QPointF c = a.centres[size_t(number)];
    // The left box spans -1.08 l to -0.08 l from the number's centre and the right one 0.08 l to
    // 1.08 l, which leaves a gap of 0.16 l between them.
    return QPointF(c.x() + (which == 0 ? -1.08 : 0.08) * a.l, c.y() - 0.5 * a.l);
}

// Features of a glyph, at box coordinates (u, v), that tell the digits apart.
struct Probe {
    double u, v;
};
// The middle of a zero's cross, in the band between the strokes, which end at v = 0.4, and the
// chevrons, which start below v = 0.5; no other digit has line work here.
const Probe crossCentre{0.5, 0.51};
// Halfway down the strokes, on the centre line: an odd count of strokes has one here, while two or
// four leave it empty.
const Probe singleStroke{0.5, 0.25};
// Strokes lean, so a probe fits only at one height: the outer stroke of four spans u = 0.195 to
// 0.285 and passes 0.24 at mid-height. The last one mirrors this at 0.76.
const Probe firstOfSeveral{0.24, 0.25};
const Probe lastOfSeveral{0.76, 0.25};
bool inked(const QImage& image, const Arrangement& a, int number, int which, Probe p, QColor ink)
{
    // Box coordinates are scaled by l and moved to the box's corner, so one probe serves every
    // size. The tolerance of 40 leaves room for softened edges.
    const QPointF corner = boxCorner(a, number, which);
    return test::colorNear(test::qColorAt(image, corner + QPointF(p.u * a.l, p.v * a.l)), ink, 40);
}

// What a digit must show at the probes.
void checkDigit(const QImage& image, const Arrangement& a, int number, int which, int n, QColor ink)
{
    // A failed QVERIFY2 returns from this helper only, so the caller goes on to its next digit;
    // the text tells which box and digit failed.
    const QString where = QString("number %1 box %2 digit %3").arg(number).arg(which).arg(n);
    QVERIFY2(inked(image, a, number, which, crossCentre, ink) == (n == 0), qPrintable(where + " cross"));
    // The strokes count the ones and the chevrons the fives: 19 gives k = 4 and c = 3, while 10
    // gives no strokes and two chevrons.
    const int k = n % 5, c = n / 5;
    QVERIFY2(inked(image, a, number, which, singleStroke, ink) == (k == 1 || k == 3), qPrintable(where + " middle stroke"));
    QVERIFY2(inked(image, a, number, which, firstOfSeveral, ink) == (k >= 2), qPrintable(where + " first stroke"));
    QVERIFY2(inked(image, a, number, which, lastOfSeveral, ink) == (k >= 2), qPrintable(where + " last stroke"));
    // Down the middle of the lower half every chevron is crossed once at its
    // tip (and a zero's cross once at its centre).
    int runs = 0;
    // A run is counted where ink begins, not for each inked sample, so the thickness of a line
    // does not matter.
    bool previous = false;
    // The step is half a pixel whatever the tile size, so a thin line cannot slip between samples.
    // The walk starts below the strokes and above the cross's centre, and ends past the chevrons'
    // lower limit of 0.96.
    for (double v = 0.47; v <= 0.99; v += 0.5 / a.l) {
        const bool now = inked(image, a, number, which, Probe{0.5, v}, ink);
        runs += now && !previous;
        previous = now;
    }
    QVERIFY2(runs == (n == 0 ? 1 : c), qPrintable(where + QString(" crossings %1").arg(runs)));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake.
class TestKaktovikFace : public QObject {
    Q_OBJECT
private slots:
    // Runs before the other slots. The local rows count on New York being four hours behind UTC in
    // May and five in January: 04:58:33Z on 2 January is 23:58:33 the evening before.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = KaktovikFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("kaktovik"));
        QCOMPARE(d.name, QStringLiteral("Kaktovik"));
        QCOMPARE(d.blurb,
                 QString::fromUtf8("The time in Kaktovik Iñupiaq base-twenty numerals, built from strokes and chevrons."));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        // The count comes first because a failed QCOMPARE leaves the function, so the indexing
        // below cannot run past the list.
        QCOMPARE(d.customPalettes.size(), 2);
        QCOMPARE(d.customPalettes[0].id, QStringLiteral("instrument-panel"));
        QCOMPARE(d.customPalettes[1].id, QStringLiteral("paper"));
    }

    // The glyph's line work, as geometry: the number of open segments and
    // polylines and where they lie in the unit box.
    void glyphs_data()
    {
        QTest::addColumn<int>("n");
        // Strokes plus chevrons, n % 5 + n / 5, so 19 has 4 + 3 = 7 pieces; zero is the exception,
        // with the two bars of its cross.
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QRectF>("bounds");
        QTest::newRow("0 cross") << 0 << 2 << QRectF(QPointF(0.28, 0.42), QPointF(0.72, 0.60));
        QTest::newRow("1 one stroke") << 1 << 1 << QRectF(QPointF(0.455, 0.1), QPointF(0.545, 0.4));
        QTest::newRow("4 four strokes") << 4 << 4 << QRectF(QPointF(0.195, 0.1), QPointF(0.805, 0.4));
        // The chevrons share the band from 0.5 to 0.96 equally, each inset by 19% of its share at
        // top and bottom. A single one has all 0.46, so the inset is 0.0874 and the height 0.2852;
        // with two, each share is 0.23 and the inset 0.0437.
        QTest::newRow("5 one chevron") << 5 << 1 << QRectF(QPointF(0.13, 0.5 + 0.0874), QPointF(0.87, 0.5 + 0.0874 + 0.2852));
        QTest::newRow("10 two chevrons") << 10 << 2 << QRectF(QPointF(0.13, 0.5 + 0.0437), QPointF(0.87, 0.96 - 0.0437));
        QTest::newRow("15 three chevrons") << 15 << 3 << QRectF(QPointF(0.13, 0.5 + 0.46 / 3 * 0.19), QPointF(0.87, 0.96 - 0.46 / 3 * 0.19));
        QTest::newRow("19 strokes over chevrons") << 19 << 7 << QRectF(QPointF(0.13, 0.1), QPointF(0.87, 0.96 - 0.46 / 3 * 0.19));
    }
    void glyphs()
    {
        QFETCH(int, n);
        QFETCH(int, pieces);
        QFETCH(QRectF, bounds);
        Path path;
        // An origin away from zero, with different x and y, makes a swapped or dropped offset show
        // up. For n = 5 the bounds become x 23 to 97 and y 78.74 to 107.26.
        KaktovikFace::addDigitGlyph(path, n, 10, 20, 100);
        // Each separate stroke or chevron is a subpath of its own, which is what makes the pieces
        // countable.
        const QList<QPolygonF> polygons = path.qtPath().toSubpathPolygons();
        QCOMPARE(int(polygons.size()), pieces);
        const QRectF b = path.boundingRect();
        const QRectF expected(10 + 100 * bounds.left(), 20 + 100 * bounds.top(), 100 * bounds.width(),
                              100 * bounds.height());
        QVERIFY2(std::abs(b.left() - expected.left()) < 0.05 && std::abs(b.right() - expected.right()) < 0.05
                     && std::abs(b.top() - expected.top()) < 0.05 && std::abs(b.bottom() - expected.bottom()) < 0.05,
                 qPrintable(QString("%1,%2 %3x%4").arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height())));
        // The glyph is open line work: no piece is closed.
        for (const QPolygonF& p : polygons)
            QVERIFY(p.first() != p.last());
    }

    // Each number shows its two base-twenty digits, in the local zone or UTC,
    // in both arrangements.
    void timeOnCanvas_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("midnight crosses") << "2024-05-01T00:00:00Z" << true << QSize(1200, 800) << QList<int>{0, 0, 0};
        QTest::newRow("19:40:59") << "2024-05-01T19:40:59Z" << true << QSize(1920, 1080) << QList<int>{19, 40, 59};
        QTest::newRow("20:05:10 local") << "2024-05-02T00:05:10Z" << false << QSize(1200, 800) << QList<int>{20, 5, 10};
        QTest::newRow("07:15:01 portrait") << "2024-05-01T07:15:01Z" << true << QSize(600, 1000) << QList<int>{7, 15, 1};
        QTest::newRow("23:58:33 local portrait") << "2024-01-02T04:58:33Z" << false << QSize(500, 900)
                                                 << QList<int>{23, 58, 33};
    }
    void timeOnCanvas()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QSize, size);
        QFETCH(QList<int>, values);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        const QImage image = render(size, utc(qPrintable(instant)), env);
        const Arrangement a = arrangementFor(size, false);
        const QColor ink = env.palette.accent.toQColor();
        QVERIFY(test::colorNear(image.pixelColor(1, 1), env.palette.background.toQColor(), 0));
        for (int i = 0; i < 3; ++i) {
            // The left box holds the twenties, and a zero there is drawn as a cross, not left
            // blank: 59 is 2 and 19, 7 is 0 and 7.
            checkDigit(image, a, i, 0, values[i] / 20, ink);
            checkDigit(image, a, i, 1, values[i] % 20, ink);
        }
    }

    // Labels "H 07" etc. in fixed light blue: beside the column in portrait,
    // under each number in a row; absent in a compact widget, where the tiles
    // are larger.
    void labelsAndCompact_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("row") << QSize(1200, 500);
        QTest::newRow("column") << QSize(500, 1000);
        // 1.05 times 400 is 420, which is not less than the height, so this sits right on the
        // boundary.
        QTest::newRow("exactly 1.05 tall is a row") << QSize(400, 420);
    }
    void labelsAndCompact()
    {
        QFETCH(QSize, size);
        const Date date = utc("2024-05-01T07:42:05Z");
        // On the dark panel the labels keep their light blue (on Paper see labelsReadOnEveryGround).
        FaceEnvironment env = environment();
        const QImage image = render(size, date, env);
        const Arrangement a = arrangementFor(size, false);
        // The label colour at 82% opacity over the ground, since the pixels hold the blend and not
        // the pure colour.
        const QColor labelOnGround = [&] {
            const Color g = env.palette.background;
            const double o = 0.82;
            return Color(0.56 * o + g.red * (1 - o), 0.83 * o + g.green * (1 - o), 1.0 * o + g.blue * (1 - o)).toQColor();
        }();
        for (int i = 0; i < 3; ++i) {
            const QPointF c = a.centres[size_t(i)];
            // In a row the label's centre is 0.72 l below the number's centre, thus 0.22 l under
            // the boxes.
            const QPointF at = a.portrait ? QPointF(0.88 * size.width(), c.y()) : QPointF(c.x(), c.y() + 0.72 * a.l);
            // The floor of 9 pixels keeps the search area big enough on small canvases: at
            // 400x420, l is 46 and 0.18 l only 8.28.
            const double half = std::max(0.18 * a.l, 9.0);
            // Small type on the dark panel reaches its full colour in few pixels.
            bool found = false;
            for (double dx = -2.5 * half; dx <= 2.5 * half && !found; dx += 0.5)
                for (double dy = -half / 2; dy <= half / 2 && !found; dy += 0.5)
                    found = test::colorNear(test::qColorAt(image, at + QPointF(dx, dy)), labelOnGround, 30);
            QVERIFY2(found, qPrintable(QString("label %1").arg(i)));
        }
        // In the compact arrangement no light blue appears anywhere, and the
        // tiles grow (the hour's right-hand 7 sits in a larger box).
        env.widgetCompact = true;
        const QImage compact = render(size, date, env);
        for (int y = 0; y < compact.height(); y += 2)
            for (int x = 0; x < compact.width(); x += 2)
                QVERIFY(!test::colorNear(compact.pixelColor(x, y), labelOnGround, 12));
        const Arrangement b = arrangementFor(size, true);
        // Not strictly larger, because width can cap both layouts: 1200x500 gives l = 138 either
        // way, and only the row's height on the canvas moves, from 225 to 250.
        QVERIFY(b.l >= a.l);
        checkDigit(compact, b, 0, 1, 7, env.palette.accent.toQColor());
        // 42 minutes is 2 and 2 in base twenty, so the left box shows two strokes.
        checkDigit(compact, b, 1, 0, 2, env.palette.accent.toQColor());
    }

    // Each label's strongest ink reads at least 3:1 against the ground, light or dark.
    void labelsReadOnEveryGround_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("vibrant");
        QTest::addColumn<QSize>("size");
        QTest::newRow("paper") << QStringLiteral("paper") << false << QSize(1200, 800);
        QTest::newRow("paper portrait") << QStringLiteral("paper") << false << QSize(800, 1200);
        QTest::newRow("instrument panel") << QStringLiteral("instrumentPanel") << false << QSize(1200, 800);
        QTest::newRow("vibrant") << QStringLiteral("paper") << true << QSize(1200, 800);
    }
    void labelsReadOnEveryGround()
    {
        QFETCH(QString, palette);
        QFETCH(bool, vibrant);
        QFETCH(QSize, size);
        // Any name other than "paper" selects the instrument panel.
        FaceEnvironment env = environment(palette == QLatin1String("paper") ? FacePalette::paper()
                                                                             : FacePalette::instrumentPanel());
        env.vibrant = vibrant;
        QImage image;
        const QList<test::TextInk> texts =
            test::renderFaceTexts(KaktovikFace(), size, utc("2024-05-01T07:42:05Z"), env, 1.0, &image);
        // Only the labels count as text; the digits are drawn as line work and must not appear in
        // this list.
        QCOMPARE(texts.size(), 3);
        const QColor ground = image.pixelColor(1, 1);
        for (const test::TextInk& t : texts) {
            // Also keeps the pixel reads below inside the image.
            QVERIFY(QRectF(image.rect()).contains(t.ink));
            // 1 is the ratio of two equal colours, the lowest there is. The best pixel is taken
            // because softened edges always read weaker than the core of a letter.
            double best = 1;
            const QRect box = t.ink.toAlignedRect();
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    best = std::max(best, test::contrastRatio(image.pixelColor(x, y), ground));
            QVERIFY2(best >= 3, qPrintable(QStringLiteral("%1 reads at %2:1").arg(t.text).arg(best, 0, 'f', 2)));
        }
    }

    // Under vibrant rendering the ground is black and the glyphs white.
    void vibrant()
    {
        FaceEnvironment env = environment(FacePalette::paper());
        env.vibrant = true;
        const QSize size(1200, 600);
        const QImage image = render(size, utc("2024-05-01T01:01:01Z"), env);
        QVERIFY(test::colorNear(image.pixelColor(2, 2), Qt::black, 0));
        const Arrangement a = arrangementFor(size, false);
        checkDigit(image, a, 1, 1, 1, Qt::white);
    }

    void ignoredSettings()
    {
        // An afternoon hour, so a twelve-hour display would change the picture from 15 to 3.
        const Date date = utc("2024-05-01T15:42:05Z");
        const QImage plain = render(QSize(900, 500), date, environment());
        FaceEnvironment env = environment();
        env.twelveHour = true;
        env.reducedMotion = true;
        env.widgetRendering = true;
        QCOMPARE(render(QSize(900, 500), date, env), plain);
        // A fraction of a second is cut off, not rounded: 5.8 seconds still shows 5.
        QCOMPARE(render(QSize(900, 500), utc("2024-05-01T15:42:05.8Z"), environment()), plain);
    }

    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("0x0") << QSize(0, 0);
        QTest::newRow("1x1") << QSize(1, 1);
        // Height limits the tiles here, to l = 76, and in the tall case width does, to 54; both
        // leave the top-left corner free of glyphs.
        QTest::newRow("3000x200") << QSize(3000, 200);
        QTest::newRow("200x3000") << QSize(200, 3000);
    }
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2024-05-01T12:34:56Z"), environment());
        QCOMPARE(image.size(), size);
        // Wherever there is room beside the numbers, the ground is laid down.
        if (size.width() >= 200)
            QVERIFY(test::colorNear(image.pixelColor(0, 0), FacePalette::instrumentPanel().background.toQColor(), 0));
    }

    void deterministic()
    {
        const Date date = utc("2024-05-01T12:34:56Z");
        // This picture is dropped, so both compared ones are drawn after an earlier render and
        // would reveal state that builds up between draws.
        render(QSize(900, 500), date, environment());
        QCOMPARE(render(QSize(900, 500), date, environment()), render(QSize(900, 500), date, environment()));
    }
};

// The moc include has to follow because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(TestKaktovikFace)
#include "tst_KaktovikFace.moc"
