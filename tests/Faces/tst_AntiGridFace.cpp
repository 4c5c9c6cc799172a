/*
 * Checks the anti-grid clock face by drawing it to an image and reading pixels back: the scattered
 * white hour cards, the two hands, the palettes, and the inputs that must leave the picture
 * unchanged. The drawing tests share render(), which draws a new face at a chosen size, instant
 * and environment, and then probe the image through isCard, cardBox, topEdge and along. Qt Test
 * pairs a slot with its _data slot by name and runs it once per row. Expected positions are plain
 * numbers worked out for given canvas sizes, so a change to the face's proportions has to be
 * carried over here by hand.
 */
#include "Faces/AntiGridFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;

namespace {

using test::utc;

// UTC is switched on because initTestCase puts the process in the New York zone: without it an
// instant written as 06:30Z in May would set the hands to 02:30 and the expected angles would be
// wrong.
FaceEnvironment environment(const FacePalette& palette = AntiGridFace::palettes().front())
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = palette;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(AntiGridFace(), size, date, env);
}

// The wall palette's background (239, 236, 228) is at least 13 below this in each channel, so
// isCard's tolerance of 3 keeps card and wall apart.
const QColor kCardWhite(252, 252, 252);

// A point outside the image counts as not card, so cardBox may scan a window that hangs over an
// edge. The bounds have to be tested before pixelColor, which needs a valid position.
bool isCard(const QImage& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height()
        && test::colorNear(image.pixelColor(x, y), kCardWhite, 3);
}

// The bounding box of the card-white pixels within a window around a point: a
// tilted square's box is centred on the square's centre.
QRectF cardBox(const QImage& image, QPointF around, double half)
{
    // The limits start inverted, so the first white pixel replaces all four. If none is found,
    // left stays greater than right, which is how the empty case is recognised below.
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    for (int y = int(around.y() - half); y <= int(around.y() + half); ++y)
        for (int x = int(around.x() - half); x <= int(around.x() + half); ++x)
            if (isCard(image, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (left > right)
        return QRectF();
    // A pixel in column x covers x to x + 1, hence the + 1: white columns 10 to 12 give a box from
    // 10 to 13, with width 3 and centre 11.5. Without it the centre would read half a pixel low.
    return QRectF(QPointF(left, top), QPointF(right + 1, bottom + 1));
}

// The first row above `fromY` in column x that is no longer card white.
double topEdge(const QImage& image, int x, int fromY)
{
    // Climbs while the pixel above is white and returns the topmost row of that unbroken run: with
    // rows 120 to 160 white and fromY 140 the result is 120. A start with no white directly above
    // it comes back unchanged, so fromY has to lie inside the card.
    int y = fromY;
    while (y > 0 && isCard(image, x, y - 1))
        --y;
    return y;
}

// Angles are turns clockwise from 12 o'clock, with y growing downward: 0.25 gives sine 1 and
// cosine 0, a point straight to the right, and 0.5 lies straight below. Adding 0.5 to a hand's
// turns gives the point on its tail side.
QPointF along(QPointF centre, double turns, double distance)
{
    const double a = turns * 2 * std::numbers::pi;
    return centre + QPointF(std::sin(a) * distance, -std::cos(a) * distance);
}

} // namespace

class TestAntiGridFace : public QObject {
    Q_OBJECT
private slots:
    // A fixed zone that differs from UTC makes utcAndLocal meaningful on any machine; in May New
    // York is four hours behind.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = AntiGridFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("anti-grid"));
        QCOMPARE(d.name, QStringLiteral("Anti-Grid"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QVERIFY(d.variants.isEmpty());
        QStringList ids;
        for (const FacePalette& p : d.customPalettes)
            ids << p.id;
        QCOMPARE(ids, (QStringList{"wall", "inverse", "sky", "bio"}));
        const FacePalette& wall = d.customPalettes.front();
        QCOMPARE(wall.name, QStringLiteral("Office Wall"));
        QCOMPARE(wall.background, Color(239 / 255.0, 236 / 255.0, 228 / 255.0));
        QCOMPARE(wall.faint, Color(0, 0, 0, 0.2));
        QVERIFY(wall.isLight);
    }

    void jitterTable_data()
    {
        // The index is the hour modulo 12, so 12 o'clock is entry 0. The rotation is in radians:
        // 0.119307 is 6.836 degrees, the tilt cardsOnCanvas expects of the 12 card.
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("dr");
        QTest::addColumn<double>("rot");
        QTest::newRow("12") << 0 << 0.782540 << 0.119307;
        QTest::newRow("2") << 2 << 0.477016 << 0.060284;
        QTest::newRow("3") << 3 << 0.902902 << 0.143027;
        QTest::newRow("4") << 4 << 0.581378 << -0.057096;
        QTest::newRow("11") << 11 << 0.561081 << -0.003022;
    }
    void jitterTable()
    {
        QFETCH(int, index);
        QFETCH(double, dr);
        QFETCH(double, rot);
        const auto& j = AntiGridFace::jitters()[size_t(index)];
        // The expected values are written to six decimals, so rounding alone can put them 5e-7
        // away from the exact ones; a tighter bound could fail on a correct table.
        QVERIFY2(std::abs(j.dr - dr) < 5e-7, qPrintable(QString::number(j.dr, 'f', 7)));
        QVERIFY2(std::abs(j.rot - rot) < 5e-7, qPrintable(QString::number(j.rot, 'f', 7)));
    }

    // Each card sits where its hour's direction meets its jittered reach, tilted
    // by its own angle; the tilt is read from the slope of the card's top edge.
    void cardsOnCanvas_data()
    {
        // The centres tie in with jitterTable. On the square canvas card 12 lies 334.8 from the
        // middle and card 3 lies 386.3; divided by their dr values both give about 427.8. Cards 4
        // and 11, off the axes, give about 494, which is 427.8 / cos 30°, so the numbers fit a
        // reach measured towards a square's side and not a circle.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("label");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<double>("tiltDegrees");
        const QSize square(1000, 1000);
        QTest::newRow("12") << square << 12 << QPointF(500.00, 165.20) << 6.836;
        QTest::newRow("1") << square << 1 << QPointF(665.67, 213.06) << 5.736;
        QTest::newRow("3") << square << 3 << QPointF(886.30, 500.00) << 8.195;
        QTest::newRow("4") << square << 4 << QPointF(748.74, 643.61) << -3.271;
        QTest::newRow("5") << square << 5 << QPointF(716.85, 875.60) << 7.660;
        QTest::newRow("7") << square << 7 << QPointF(316.87, 817.19) << -4.709;
        QTest::newRow("8") << square << 8 << QPointF(166.19, 692.72) << 3.002;
        QTest::newRow("10") << square << 10 << QPointF(233.96, 346.40) << -4.311;
        QTest::newRow("11") << square << 11 << QPointF(361.41, 259.95) << -0.173;
        QTest::newRow("wide 12") << QSize(1600, 900) << 12 << QPointF(800.00, 148.68) << 6.836;
        QTest::newRow("wide 9") << QSize(1600, 900) << 9 << QPointF(318.66, 450.00) << 2.964;
    }
    void cardsOnCanvas()
    {
        QFETCH(QSize, size);
        QFETCH(int, label);
        QFETCH(QPointF, centre);
        QFETCH(double, tiltDegrees);
        // 06:30: the hands point down, clear of the cards checked here.
        const QImage image = render(size, utc("2024-05-01T06:30:00Z"), environment());
        // The card's side follows the shorter canvas side: 88 for 1000 x 1000 and 79.2 for 1600 x
        // 900.
        const double s = 0.088 * std::min(size.width(), size.height());
        // The window's half width, 66 for a side of 88, exceeds half the card's diagonal, 62.2, so
        // the card fits inside it at any tilt.
        const QRectF box = cardBox(image, centre, 0.75 * s);
        QVERIFY2(!box.isEmpty(), "no card there");
        QVERIFY2(std::abs(box.center().x() - centre.x()) <= 1.2 && std::abs(box.center().y() - centre.y()) <= 1.2,
                 qPrintable(QStringLiteral("card %1 centred at %2,%3").arg(label).arg(box.center().x()).arg(box.center().y())));
        // A card of side s: its box is at least that and at most the diagonal.
        QVERIFY(box.width() >= s - 2 && box.width() <= s * std::sqrt(2.0));
        // The top edge rises or falls across the card by the tilt (y grows downward,
        // a clockwise tilt drops the right side).
        const double xl = centre.x() - 0.25 * s, xr = centre.x() + 0.25 * s;
        // Both climbs start 0.3 s above the centre, inside the card but over its numeral, whose
        // dark ink would otherwise stop them early. The columns lie a quarter side left and right
        // of the centre.
        const double yl = topEdge(image, int(xl), int(centre.y() - 0.3 * s));
        const double yr = topEdge(image, int(xr), int(centre.y() - 0.3 * s));
        // The run is taken between the truncated columns that were really sampled. For a side of
        // 88 they are about 44 apart, so one row of difference is worth about 1.3 degrees, which
        // is why the tolerance is as wide as 1.2.
        const double measured = std::atan2(yr - yl, int(xr) - int(xl)) * 180 / std::numbers::pi;
        QVERIFY2(std::abs(measured - tiltDegrees) <= 1.2,
                 qPrintable(QStringLiteral("card %1 tilted %2°, expected %3°").arg(label).arg(measured).arg(tiltDegrees)));
        // A soft shadow falls just under the card's bottom edge.
        const QColor below = image.pixelColor(QPointF(centre.x(), centre.y() + 0.5 * s + 0.12 * s).toPoint());
        // The sample lies 0.62 s under the centre, 54.6 pixels for a side of 88, while the card
        // ends at about 44. Blue is compared because any darkening by the shadow lowers it:
        // against a wall of 228 it has to be below 224.
        const QColor background = AntiGridFace::palettes().front().background.toQColor();
        QVERIFY2(below.blue() < background.blue() - 4, "no shadow under the card");
    }

    // The scatter is fixed: two instants differ only where the hands are.
    void cardsDoNotMoveWithTime()
    {
        const QSize size(1000, 1000);
        const QImage a = render(size, utc("2024-05-01T03:00:00Z"), environment());
        const QImage b = render(size, utc("2024-05-01T08:47:31Z"), environment());
        // Shows that the hands did move between the two instants; otherwise equal boxes would say
        // nothing about the cards.
        QVERIFY(a != b);
        // This is 0.088 of the 1000 pixel canvas, as in cardsOnCanvas. At 03:00 the minute hand,
        // 349.6 long, runs over the 12 card, but the box depends on the outermost white pixels
        // alone and so stays the same.
        const double s = 88;
        for (const QPointF& c : {QPointF(500.00, 165.20), QPointF(886.30, 500.00), QPointF(166.19, 692.72),
                                 QPointF(233.96, 346.40)})
            QCOMPARE(cardBox(a, c, 0.75 * s), cardBox(b, c, 0.75 * s));
    }

    void hands_data()
    {
        // The hour hand's turns include the minutes but not the seconds, while the minute hand's
        // include the seconds. For 15:40:30 that is (3 + 40/60) / 12 = 0.3056 and (40 + 0.5) / 60
        // = 0.675.
        QTest::addColumn<QString>("instant");
        QTest::addColumn<double>("hourTurns");
        QTest::addColumn<double>("minuteTurns");
        QTest::newRow("03:00:00") << "2024-05-01T03:00:00Z" << 0.25 << 0.0;
        QTest::newRow("15:40:30") << "2024-05-01T15:40:30Z" << (40 / 60.0 + 3) / 12 << (30 / 60.0 + 40) / 60;
        QTest::newRow("09:15:00") << "2024-05-01T09:15:00Z" << (15 / 60.0 + 9) / 12 << 0.25;
    }
    void hands()
    {
        QFETCH(QString, instant);
        QFETCH(double, hourTurns);
        QFETCH(double, minuteTurns);
        const QSize size(1000, 1000);
        const FaceEnvironment env = environment(FacePalette::bio());
        const QImage image = render(size, utc(instant.toLatin1().constData()), env);
        const QColor accent = FacePalette::bio().accent.toQColor();
        const QPointF c(500, 500);
        // On this canvas the hour hand is 235.6 long and the minute hand 349.6, both measured from
        // the centre.
        const double D = 1000, Lh = 0.62 * 0.38 * D, Lm = 0.92 * 0.38 * D;
        // Along each hand, its tail behind the centre, and the centre dot.
        for (double f : {0.3, 0.6, 0.95})
            QVERIFY2(test::colorNear(image.pixelColor(along(c, hourTurns, f * Lh).toPoint()), accent, 6),
                     qPrintable(QStringLiteral("hour hand missing at %1").arg(f)));
        for (double f : {0.3, 0.7, 0.97})
            QVERIFY2(test::colorNear(image.pixelColor(along(c, minuteTurns, f * Lm).toPoint()), accent, 6),
                     qPrintable(QStringLiteral("minute hand missing at %1").arg(f)));
        // A tenth of each length behind the centre, 23.6 and 35 pixels, has to be covered by the
        // tails.
        QVERIFY(test::colorNear(image.pixelColor(along(c, hourTurns + 0.5, 0.1 * Lh).toPoint()), accent, 6));
        QVERIFY(test::colorNear(image.pixelColor(along(c, minuteTurns + 0.5, 0.1 * Lm).toPoint()), accent, 6));
        // The hour hand is shorter than the minute hand, and nothing else is accent.
        QVERIFY(!test::colorNear(image.pixelColor(along(c, hourTurns, 1.1 * Lh).toPoint()), accent, 40)
                || std::abs(std::remainder(hourTurns - minuteTurns, 1.0)) < 0.02);
        // The tail must end well before 141 pixels. At 09:15 this point is only 7.5 degrees from
        // the minute hand, but at that distance this is still about 18 pixels to the side.
        QVERIFY(!test::colorNear(image.pixelColor(along(c, hourTurns + 0.5, 0.6 * Lh).toPoint()), accent, 40));
    }

    // One instant is drawn twice with only useUTC changed. At 15:00 UTC the hour hand points to 3,
    // a quarter turn; in New York it points to 11. The minute hand is upright in both and clear of
    // the sampled points.
    void utcAndLocal()
    {
        const QSize size(1000, 1000);
        FaceEnvironment env = environment(FacePalette::bio());
        const Date d = utc("2024-05-01T15:00:00Z");  // 11:00 in New York
        const QImage universal = render(size, d, env);
        env.useUTC = false;
        const QImage local = render(size, d, env);
        const QColor accent = FacePalette::bio().accent.toQColor();
        const QPointF c(500, 500);
        const double Lh = 0.62 * 0.38 * 1000;
        QVERIFY(test::colorNear(universal.pixelColor(along(c, 0.25, 0.6 * Lh).toPoint()), accent, 6));
        QVERIFY(!test::colorNear(local.pixelColor(along(c, 0.25, 0.6 * Lh).toPoint()), accent, 40));
        QVERIFY(test::colorNear(local.pixelColor(along(c, 11 / 12.0, 0.6 * Lh).toPoint()), accent, 6));
    }

    // The palette colours the wall and the hands; cards keep white with grey numerals.
    void palettes_data()
    {
        QTest::addColumn<QString>("paletteId");
        QTest::newRow("wall") << "wall";
        QTest::newRow("inverse") << "inverse";
        QTest::newRow("sky") << "sky";
        QTest::newRow("bio") << "bio";
    }
    void palettes()
    {
        QFETCH(QString, paletteId);
        const FacePalette palette = FacePalette::by(paletteId, AntiGridFace::palettes());
        // The id is confirmed first, so a row cannot pass on the colours of some other palette.
        QCOMPARE(palette.id, paletteId);
        const QImage image = render(QSize(1000, 1000), utc("2024-05-01T06:30:00Z"), environment(palette));
        QVERIFY(test::colorNear(image.pixelColor(2, 2), palette.background.toQColor(), 1));
        // Card 3 at (886.3, 500): white above its numeral, the numeral's darkest ink grey.
        const QPointF card(886.30, 500.00);
        QVERIFY(test::colorNear(image.pixelColor(QPointF(card.x(), card.y() - 0.38 * 88).toPoint()), kCardWhite, 2));
        // The numeral's strokes are thin and antialiased, so no single pixel is sure to hold the
        // full ink. The darkest green value in a 31 pixel square around the centre stands for it
        // and has to be 22, give or take 6.
        int darkest = 255;
        for (int y = int(card.y() - 15); y <= int(card.y() + 15); ++y)
            for (int x = int(card.x() - 15); x <= int(card.x() + 15); ++x)
                darkest = std::min(darkest, image.pixelColor(x, y).green());
        QVERIFY2(std::abs(darkest - 22) <= 6, qPrintable(QString::number(darkest)));
        // The centre dot is in the accent.
        QVERIFY(test::colorNear(image.pixelColor(500, 500), palette.accent.toQColor(), 3));
    }

    void ignoredEnvironmentChangesNothing()
    {
        const Date d = utc("2024-05-01T10:20:30Z");
        const QSize size(600, 400);
        const FaceEnvironment base = environment();
        const QImage reference = render(size, d, base);
        // Drawing the same input twice has to match exactly, or the comparisons below would fail
        // for reasons unrelated to the environment.
        QCOMPARE(render(size, d, base), reference);
        // Each copy differs from the base in a single field, so a mismatch comes from that field
        // alone.
        QList<FaceEnvironment> changed(8, base);
        changed[0].twelveHour = true;
        changed[1].reducedMotion = true;
        changed[2].widgetCompact = true;
        changed[3].widgetRendering = true;
        changed[4].vibrant = true;
        changed[5].language = QStringLiteral("de");
        changed[6].variantID = QStringLiteral("anything");
        changed[7].data = ScreenData::mock();
        for (const FaceEnvironment& env : changed)
            QCOMPARE(render(size, d, env), reference);
    }

    // The minute hand steps once a second: within a second nothing moves.
    void wholeSecondsOnly()
    {
        // One second turns the minute hand by 0.1 degree. Here the hand is about 140 pixels long,
        // so its tip moves by only a quarter pixel and the difference shows in the antialiasing;
        // that is why the images are compared exactly.
        const QSize size(600, 400);
        QCOMPARE(render(size, utc("2024-05-01T10:20:30.100Z"), environment()),
                 render(size, utc("2024-05-01T10:20:30.900Z"), environment()));
        QVERIFY(render(size, utc("2024-05-01T10:20:30Z"), environment())
                != render(size, utc("2024-05-01T10:20:31Z"), environment()));
    }

    void degenerateCanvasesDrawNothing()
    {
        // The canvas starts opaque black, so paint reaching the sampled pixel would change it. The
        // face is called directly because the sizes under test, zero, negative, infinite or not a
        // number, could not be the size of an image.
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::black);
        GraphicsContext context(tiny);
        AntiGridFace face;
        for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10), QSizeF(10, 0)})
            face.render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::black));
        // A very small canvas still draws (the reach never drops below ten points).
        QVERIFY(!test::inkBounds(render(QSize(12, 12), utc("2024-05-01T10:20:30Z"), environment()), QColor(0, 0, 0, 0), 0)
                     .isEmpty());
    }
};

// The Q_OBJECT class is defined in this source file, so the output of moc has to be included here,
// after the class.
QTEST_MAIN(TestAntiGridFace)
#include "tst_AntiGridFace.moc"
