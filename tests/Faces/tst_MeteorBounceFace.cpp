/*
 * Tests the bouncing meteor face on two levels. The walk is checked directly through lattice(),
 * which gives the points of one minute, and meteorPosition(), which interpolates between them and
 * folds the result onto the canvas. Whole images are then rendered and probed where those same
 * functions, or fixed rail and corner measurements, say that something should be. The pixel tests
 * for the head, the corners and the wall glow thus rely on the walk tests: if the walk is wrong,
 * look at those first.
 */
#include "Faces/MeteorBounceFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>

using namespace horvex;

namespace {

using test::utc;
using Point = MeteorBounceFace::LatticePoint;

// The rail coordinates and the clamping limits 1197 and 797 further down are written for this size
// and must change with it.
const QSize kSize(1200, 800);

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(MeteorBounceFace(), size, date, env);
}

// Walls lie at whole lattice coordinates, so this asks whether a coordinate is on a wall. The
// tolerance absorbs rounding from the floating point steps.
bool isWhole(double v)
{
    return std::abs(v - std::round(v)) < 1e-9;
}

// Rounding down, not towards zero, keeps times before 1970 in the right minute: -30 s belongs to
// minute -1.
std::int64_t minuteOf(Date d)
{
    return std::int64_t(std::floor(d.unixSeconds() / 60));
}

// The corner (bit 0 right, bit 1 bottom) where a minute's walk ends, read from its last point.
int landingCorner(std::int64_t minute)
{
    const auto walk = MeteorBounceFace::lattice(minute);
    // Second 60 is clamped to just short of the end, so on a unit canvas the coordinates come out
    // near 0 or 1, not exactly on them. Comparing with 0.5 settles the side: (0.9999, 0.0001)
    // gives corner 1, top right.
    const QPointF end = MeteorBounceFace::meteorPosition(walk, 60, QSizeF(1, 1));
    return (end.x() > 0.5 ? 1 : 0) + (end.y() > 0.5 ? 2 : 0);
}

// A point well inside the wedge of corner k, on its axis 0.45 L from the corner.
QPointF markerPoint(QSize size, int k)
{
    // For 1200 by 800, 0.085 times 800 is 68, capped to L = 60. The point is then 27 pixels along
    // the diagonal, about 19 from either edge: (19.1, 19.1) for corner 0 and (1180.9, 780.9) for
    // corner 3. The signs of a and b turn the diagonal inwards.
    const double m = std::min(size.width(), size.height());
    const double L = std::min(std::max(0.085 * m, 34.0), 60.0);
    const double a = (k & 1) ? -0.7071 : 0.7071, b = (k & 2) ? -0.7071 : 0.7071;
    return QPointF(((k & 1) ? size.width() : 0) + 0.45 * L * a, ((k & 2) ? size.height() : 0) + 0.45 * L * b);
}

} // namespace

class TestMeteorBounceFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = MeteorBounceFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("meteor-bounce"));
        QCOMPARE(d.name, QStringLiteral("Meteor Bounce"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::fixed);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QVERIFY(d.customPalettes.isEmpty());
    }

    // The walk starts and ends on corners, touches exactly one wall per second
    // and lands where the next minute starts.
    void latticeShape_data()
    {
        QTest::addColumn<qint64>("minute");
        // Covers negative minutes, two consecutive ones and very large ones. The last row stops
        // one below the maximum because the test also asks for minute + 1, which would overflow.
        for (qint64 m : {qint64(0), qint64(1), qint64(-1), qint64(-7777), qint64(28653997), qint64(28653998),
                         qint64(123456789012LL), qint64(std::numeric_limits<qint64>::max() - 1)})
            QTest::newRow(qPrintable(QString::number(m))) << m;
    }
    void latticeShape()
    {
        QFETCH(qint64, minute);
        const auto walk = MeteorBounceFace::lattice(minute);
        QVERIFY(isWhole(walk[0].x) && isWhole(walk[0].y));
        QVERIFY(walk[0].x == 0 || walk[0].x == 1);
        QVERIFY(walk[0].y == 0 || walk[0].y == 1);
        QVERIFY(isWhole(walk[60].x) && isWhole(walk[60].y));
        for (size_t j = 1; j <= 59; ++j) {
            const Point& p = walk[j];
            const Point& prev = walk[j - 1];
            // Exactly one coordinate may be whole: none would mean no wall was touched, both would
            // mean a corner was hit before the minute ended.
            QVERIFY2(isWhole(p.x) != isWhole(p.y), qPrintable(QStringLiteral("step %1").arg(j)));
            // The wall coordinate moves a full unit off a wall line, less than one otherwise.
            const double before = isWhole(p.x) ? prev.x : prev.y;
            const double after = isWhole(p.x) ? p.x : p.y;
            // Coming from a wall of the same axis, the meteor must cross the full width or height.
            // Coming from a wall of the other axis, it is already part of the way, as from 0.4 to
            // 1.
            if (isWhole(before))
                QCOMPARE(std::abs(after - before), 1.0);
            else
                QVERIFY(std::abs(after - before) < 1.0 && std::abs(after - before) > 0);
            // The free coordinate stays off the walls.
            const double free = isWhole(p.x) ? p.y : p.x;
            // Subtracting the floor gives a fraction from 0 to 1 for negative coordinates too:
            // -0.25 becomes 0.75.
            const double f = free - std::floor(free);
            QVERIFY(f > 1e-6 && f < 1 - 1e-6);
        }
        // Continuous across the rollover: the landing corner is the next start.
        const auto next = MeteorBounceFace::lattice(minute + 1);
        // Any time past the minute reads the same end point. It lies a hair before second 60,
        // hence a tolerance instead of equality.
        const QPointF landing = MeteorBounceFace::meteorPosition(walk, 75, QSizeF(1, 1));
        QVERIFY(std::abs(landing.x() - next[0].x) < 1e-4 && std::abs(landing.y() - next[0].y) < 1e-4);
    }

    void positionFoldsAndClamps()
    {
        // A walk made by hand, so that folding can be checked against known numbers without
        // lattice().
        MeteorBounceFace::Lattice walk{};
        // Folding mirrors at whole numbers: -0.25 becomes 0.25 and 1.25 becomes 0.75, which on 200
        // by 100 is (50, 75).
        walk[0] = {-0.25, 1.25};
        walk[1] = {2, 0};
        for (size_t j = 2; j < walk.size(); ++j)
            walk[j] = {double(j), 0.5};
        const QSizeF size(200, 100);
        QCOMPARE(MeteorBounceFace::meteorPosition(walk, 0, size), QPointF(50, 75));
        QCOMPARE(MeteorBounceFace::meteorPosition(walk, -3, size), QPointF(50, 75));
        // NaN counts as the start of the minute, as negative times do.
        QCOMPARE(MeteorBounceFace::meteorPosition(walk, qQNaN(), size), QPointF(50, 75));
        QCOMPARE(MeteorBounceFace::meteorPosition(walk, 1, size), QPointF(0, 0));  // x = 2 folds to 0
        // Half-way between (59, 0.5) and (60, 0.5) the meteor is at x = 59.5, folded to 0.5.
        QCOMPARE(MeteorBounceFace::meteorPosition(walk, 59.5, size), QPointF(100, 50));
        // The upper clamp stops below 60, so there is still a segment from point 59 to point 60 to
        // interpolate in.
        QCOMPARE(MeteorBounceFace::meteorPosition(walk, 75, size), MeteorBounceFace::meteorPosition(walk, 59.999999, size));
        QVERIFY(std::abs(MeteorBounceFace::meteorPosition(walk, 75, size).x() - 0) < 1e-3);  // 60 folds to 0
    }

    void degenerateCanvases()
    {
        // A side of 1 is already too small to draw on, and infinite or NaN sides are refused as
        // well; the image must stay fully transparent.
        for (const QSizeF s : {QSizeF(1, 50), QSizeF(50, 1), QSizeF(0, 0), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)}) {
            QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                GraphicsContext context(image);
                MeteorBounceFace().render(context, s, utc("2024-05-01T10:20:30Z"), environment());
            }
            QVERIFY(test::inkBounds(image, QColor(Qt::transparent), 0).isEmpty());
        }
        // With sides of 2 the face does draw, and its background is opaque.
        QCOMPARE(render(QSize(2, 2), utc("2024-05-01T10:20:30Z"), environment()).pixelColor(0, 0).alpha(), 255);
    }

    // Ticks 1 to the current second stand tall and bright; the rest are short and dim.
    void secondsRail_data()
    {
        QTest::addColumn<int>("second");
        QTest::newRow("0") << 0;
        QTest::newRow("41") << 41;
        QTest::newRow("59") << 59;
    }
    void secondsRail()
    {
        QFETCH(int, second);
        FaceEnvironment env = environment();
        // The head then rests at its 59.55 s place and the corner markers stay dark, so the meteor
        // is in the same spot for the three rows.
        env.reducedMotion = true;
        // Half a second is added so that rounding in the time arithmetic cannot move the instant
        // into a neighbouring second.
        const QImage image = render(kSize, utc("2024-06-21T14:37:00Z").addingTimeInterval(second + 0.5), env);
        // The rail is 620 wide and centred, from x = 290 to 910 with its base at y = 772. Tick 1
        // is centred at 295.2 and tick 60 at 904.8.
        const double cell = 620.0 / 60, x0 = (1200 - 620) / 2.0, yb = 800 - 28;
        for (int i = 1; i <= 60; ++i) {
            // At 4.5 pixels above the base the probe meets tall ticks but passes over short ones,
            // so one pixel tells both height and brightness.
            const QPointF tall(x0 + (i - 0.5) * cell, yb - 4.5);
            const QColor c = test::qColorAt(image, tall);
            // At second 41, ticks 1 to 41 must be bright and 42 to 60 dark. Tick 60 stays dark in
            // all the rows, as the second ends at 59.
            if (i <= second)
                QVERIFY2(c.blue() > 200 && c.green() > 170, qPrintable(QStringLiteral("tick %1").arg(i)));
            else
                QVERIFY2(c.blue() < 20, qPrintable(QStringLiteral("tick %1").arg(i)));
        }
    }

    // Over the last eight seconds the landing corner lights in the hour's hue.
    void cornerMarkers_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<QColor>("lit");  // invalid: every corner dark
        // The hue repeats after twelve hours, so hours 0 and 12 share this red; hour 14 is two
        // steps on and yellow.
        const QColor red = QColor::fromRgbF(0.95 * 0.41875, 0.095 * 0.41875, 0.095 * 0.41875);
        QTest::newRow("7 s left, 00h red") << "2024-06-21T00:37:53Z" << false << red;
        QTest::newRow("7 s left, 12h red") << "2024-06-21T12:37:53Z" << false << red;
        QTest::newRow("7 s left, 14h yellow")
            << "2024-06-21T14:37:53Z" << false << QColor::fromRgbF(0.95 * 0.41875, 0.95 * 0.41875, 0.095 * 0.41875);
        // With the row at 7 s left, this brackets the eight second limit.
        QTest::newRow("9 s left") << "2024-06-21T14:37:51Z" << false << QColor();
        QTest::newRow("reduced motion") << "2024-06-21T14:37:53Z" << true << QColor();
    }
    void cornerMarkers()
    {
        QFETCH(QString, instant);
        QFETCH(bool, reducedMotion);
        QFETCH(QColor, lit);
        FaceEnvironment env = environment();
        env.reducedMotion = reducedMotion;
        const Date d = utc(instant.toLatin1().constData());
        const QImage image = render(kSize, d, env);
        // The corner is taken from the walk of the same minute that is being drawn, not from a
        // fixed table.
        const int target = landingCorner(minuteOf(d));
        const QColor dark = QColor::fromRgbF(24 / 255.0 * 0.94, 37 / 255.0 * 0.94, 58 / 255.0 * 0.94);
        // The other three corners are checked too, so a marker lit in the wrong place fails the
        // test.
        for (int k = 0; k < 4; ++k) {
            const QColor c = test::qColorAt(image, markerPoint(kSize, k));
            const QColor expected = (lit.isValid() && k == target) ? lit : dark;
            QVERIFY2(test::colorNear(c, expected, 4),
                     qPrintable(QStringLiteral("corner %1: %2 expected %3").arg(k).arg(c.name()).arg(expected.name())));
        }
    }

    // The white head sits where the walk puts it; under reduced motion at 59.55 s.
    void headFollowsWalk_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<double>("seconds");
        QTest::newRow("12.3 s") << 12.3 << false << 12.3;
        QTest::newRow("30.7 s") << 30.7 << false << 30.7;
        // The instant is still 12.3 s; only the expected place on the walk changes.
        QTest::newRow("reduced motion") << 12.3 << true << 59.55;
    }
    void headFollowsWalk()
    {
        QFETCH(double, offset);
        QFETCH(bool, reducedMotion);
        QFETCH(double, seconds);
        FaceEnvironment env = environment();
        env.reducedMotion = reducedMotion;
        const Date d = utc("2024-06-21T14:37:00Z").addingTimeInterval(offset);
        const QImage image = render(kSize, d, env);
        const QPointF head = MeteorBounceFace::meteorPosition(MeteorBounceFace::lattice(minuteOf(d)), seconds, QSizeF(kSize));
        // Clamp inwards a little so that a head on the edge is still probed on the canvas.
        const QPointF probe(std::clamp(head.x(), 2.0, 1197.0), std::clamp(head.y(), 2.0, 797.0));
        QVERIFY2(test::colorNear(test::qColorAt(image, probe), QColor(Qt::white), 12),
                 qPrintable(test::qColorAt(image, probe).name()));
    }

    // The flash after a wall hit fades within 0.42 s; the rollover flash lights most of the canvas.
    void flashes()
    {
        const FaceEnvironment env = environment();
        // Sums the lightness of every fourth pixel in both directions, 60000 samples at this size,
        // which is plenty to compare two frames and much faster than reading them whole.
        auto brightness = [&](const QImage& image) {
            qint64 sum = 0;
            for (int y = 0; y < image.height(); y += 4)
                for (int x = 0; x < image.width(); x += 4)
                    sum += image.pixelColor(x, y).lightness();
            return sum;
        };
        const Date base = utc("2024-06-21T14:37:00Z");
        const qint64 landing = brightness(render(kSize, base.addingTimeInterval(0.2), env));
        // 10.5 s is half a second after the latest wall hit, past the 0.42 s fade, so no flash
        // adds to this frame.
        const qint64 calm = brightness(render(kSize, base.addingTimeInterval(10.5), env));
        QVERIFY2(landing > 2 * calm, qPrintable(QStringLiteral("%1 against %2").arg(landing).arg(calm)));
        // The wall point of second 10 glows 0.3 s after the hit and is dark again by 0.5 s.
        const QPointF wall = MeteorBounceFace::meteorPosition(MeteorBounceFace::lattice(minuteOf(base)), 10, QSizeF(kSize));
        // A wall point lies on the very edge, where x = 1200 would be one past the last pixel;
        // clamping brings the probe back onto the image.
        const QPointF probe(std::clamp(wall.x(), 2.0, 1197.0), std::clamp(wall.y(), 2.0, 797.0));
        // Both frames are read at the same pixel, so the difference comes from what changed
        // between 10.3 and 10.5 s.
        const int glowing = test::qColorAt(render(kSize, base.addingTimeInterval(10.3), env), probe).lightness();
        const int faded = test::qColorAt(render(kSize, base.addingTimeInterval(10.5), env), probe).lightness();
        QVERIFY2(glowing > faded + 20, qPrintable(QStringLiteral("%1 against %2").arg(glowing).arg(faded)));
    }

    // The walk follows absolute time only; texts follow the zone.
    void zoneAndEnvironment()
    {
        const Date d = utc("2024-06-21T14:37:12Z").addingTimeInterval(0.3);
        FaceEnvironment env = environment();
        const QImage reference = render(QSize(600, 400), d, env);
        QCOMPARE(render(QSize(600, 400), d, env), reference);
        // Several settings are changed together, and the pixels must still be identical: the face
        // ignores clock format, vibrant mode, palette, variant and language.
        FaceEnvironment other = env;
        other.twelveHour = true;
        other.vibrant = true;
        other.palette = FacePalette::mono();
        other.variantID = QStringLiteral("x");
        other.language = QStringLiteral("de");
        QCOMPARE(render(QSize(600, 400), d, other), reference);
        // A tenth of a second must already change the image, since the meteor moves within the
        // second.
        QVERIFY(render(QSize(600, 400), d.addingTimeInterval(0.1), env) != reference);
    }
};

QTEST_MAIN(TestMeteorBounceFace)
#include "tst_MeteorBounceFace.moc"
