/*
 * Checks the space-rage-sortie face from its plain numbers up to its pixels. The static functions
 * for labels, clock, seed, fleet and geometry are compared with worked values; then whole pictures
 * are rendered and searched for colours at places that the tests compute from the same layout
 * figures, such as the centre, the sprite unit and the padding. Pictures start from environment(),
 * with UTC and reduced motion, and the tests about movement switch reduced motion off. The marker
 * test holds only while spriteImages() is empty, so it checks that first.
 */
#include "Faces/SpaceRageSortieFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;
using Face = SpaceRageSortieFace;

namespace {

using test::utc;
constexpr double pi = std::numbers::pi;

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.reducedMotion = true;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(Face(), size, date, env);
}

// Sum of the three channel differences, from 0 to 765; alpha is ignored. Cyan (92, 217, 255)
// against amber (245, 180, 65) gives 153 + 37 + 190 = 380.
int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The rightmost bright pixel within a band of rows, scanning the left half.
int rightmostInk(const QImage& image, int y0, int y1)
{
    // Stays -1 when no pixel in the band is bright enough. The scan covers the full width of the
    // image it is given, so callers crop with copy() first to keep other parts of the scene out.
    // Rows are clamped, so the band may reach past the image.
    int right = -1;
    for (int y = std::max(0, y0); y <= std::min(image.height() - 1, y1); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).green() > 120)
                right = std::max(right, x);
    return right;
}

} // namespace

class TestSpaceRageSortieFace : public QObject {
    Q_OBJECT
private slots:
    // The local-time rows fall on 7 March 2026, still standard time in New York, five hours behind
    // UTC.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = Face::descriptor();
        QCOMPARE(d.id, QStringLiteral("space-rage-sortie"));
        QCOMPARE(d.name, QStringLiteral("Rurav Uvav Ozurez"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::fixed);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QVERIFY(d.customPalettes.isEmpty());
        QVERIFY(d.variants.isEmpty());
    }

    void doctrine_data()
    {
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("label");
        // The rows sit on both sides of the changes at 15, 30, 45, 50 and 58. Minutes outside the
        // hour are accepted: -1 takes the first label and 75 the last. QTest turns the plain
        // literals into QString to fit the column.
        QTest::newRow("-1") << -1 << "PATROL";
        QTest::newRow("14") << 14 << "PATROL";
        QTest::newRow("15") << 15 << "INTERCEPT";
        QTest::newRow("29") << 29 << "INTERCEPT";
        QTest::newRow("30") << 30 << "FLEET ENGAGEMENT";
        QTest::newRow("44") << 44 << "FLEET ENGAGEMENT";
        QTest::newRow("45") << 45 << "CAPITAL ARRIVAL";
        QTest::newRow("49") << 49 << "CAPITAL ARRIVAL";
        QTest::newRow("50") << 50 << "SIEGE CLIMAX";
        QTest::newRow("57") << 57 << "SIEGE CLIMAX";
        QTest::newRow("58") << 58 << "GRAVITY SIEGE";
        QTest::newRow("59") << 59 << "GRAVITY SIEGE";
        QTest::newRow("75") << 75 << "GRAVITY SIEGE";
    }
    void doctrine()
    {
        QFETCH(int, minute);
        QFETCH(QString, label);
        QCOMPARE(Face::doctrine(minute), label);
    }

    void clockFunctions_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<double>("bearing");
        // `remaining` is the share of the day left and `bearing` an angle with 0 to the right and
        // y downwards, so 12 o'clock is -π/2. Noon shares the midnight bearing, because it goes
        // round every 12 hours, but has 0.5 left.
        QTest::newRow("midnight") << "2026-03-07T00:00:00Z" << true << 1.0 << -pi / 2;
        QTest::newRow("noon") << "2026-03-07T12:00:00Z" << true << 0.5 << -pi / 2;
        QTest::newRow("03:00") << "2026-03-07T03:00:00Z" << true << 0.875 << 0.0;
        QTest::newRow("15:00") << "2026-03-07T15:00:00Z" << true << 0.375 << 0.0;
        // 09:30 is 34200 s into the day, leaving about 0.604; the bearing is 285° − 90° = 195°.
        QTest::newRow("09:30") << "2026-03-07T09:30:00Z" << true << 1 - 34200.0 / 86400 << 2 * pi * 9.5 / 12 - pi / 2;
        // The 0.75 s is dropped by both functions: exactly one second of the day is left, not a
        // quarter, and the bearing is that of 11:59:59.
        QTest::newRow("23:59:59") << "2026-03-07T23:59:59.75Z" << true << 1.0 / 86400
                                  << 2 * pi * ((59.0 / 60 + 59) / 60 + 11) / 12 - pi / 2;
        // 05:00 UTC is midnight in New York (EST).
        QTest::newRow("local midnight") << "2026-03-07T05:00:00Z" << false << 1.0 << -pi / 2;
    }
    void clockFunctions()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(double, remaining);
        QFETCH(double, bearing);
        // The column holds a QString while utc() is given a C string. The temporary byte array
        // lives to the end of this statement, so the pointer must not be kept beyond it.
        const Date date = utc(instant.toLatin1().constData());
        QVERIFY(std::abs(Face::dayRemainingFraction(date, useUTC) - remaining) < 1e-12);
        QVERIFY(std::abs(Face::hostileBearing(date, useUTC) - bearing) < 1e-12);
    }

    void sceneNumbers()
    {
        // The seed reads as year, month, day and hour: 2026 03 07 14. The 37 minutes leave no
        // trace, and local time gives hour 09, so the seed depends on the zone setting.
        QCOMPARE(Face::theaterSeed(utc("2026-03-07T14:37:00Z"), true), 2026030714.0);
        QCOMPARE(Face::theaterSeed(utc("2026-03-07T14:37:00Z"), false), 2026030709.0);
        // With the height held at 700, widths of 700, 800 and 1600 raise the first count from 16
        // to 24 to 32, while the last stops at 48. The outer parentheses keep the commas in the
        // braces from splitting the macro's arguments.
        QCOMPARE(Face::fleet(600, 900), (Face::Fleet{16, 32, 32}));
        QCOMPARE(Face::fleet(700, 700), (Face::Fleet{16, 32, 32}));
        QCOMPARE(Face::fleet(800, 700), (Face::Fleet{24, 48, 48}));
        QCOMPARE(Face::fleet(1600, 700), (Face::Fleet{32, 64, 48}));
        // The first and last sizes show the limits of 22 and 52. The 40 for 1200 × 800 is the `u`
        // that the marker and shield tests use for their ring radii.
        QCOMPARE(Face::spriteUnit(2, 2), 22.0);
        QCOMPARE(Face::spriteUnit(1200, 800), 40.0);
        QCOMPARE(Face::spriteUnit(4000, 3000), 52.0);
        // Distance from the centre to a border 30 points outside the canvas: 400 + 30 sideways,
        // 300 + 30 downwards. At 45° the lower border is met first, at 330 / sin 45° = 330√2,
        // before the side one at 430√2.
        QCOMPARE(Face::edgeDistance(0, 800, 600), 430.0);
        QCOMPARE(Face::edgeDistance(pi / 2, 800, 600), 330.0);
        QVERIFY(std::abs(Face::edgeDistance(pi / 4, 800, 600) - 330 * std::sqrt(2.0)) < 1e-9);
        // The result must lie in [0, 1), with 1 excluded, for negative input and for values as
        // large as a theater seed too.
        for (double v : {0.0, 1.0, -7.5, 2026030714.0, 1e9}) {
            const double h = Face::unitHash(v);
            QVERIFY(h >= 0 && h < 1);
        }
        QCOMPARE(Face::cell(Face::Sprite::gravityCore).x, 452);
        QCOMPARE(Face::cell(Face::Sprite::heavyLeft).y, 873);
    }

    // This test program carries no sprite sheet: every craft is an arrowhead marker,
    // dark inside and outlined in its colour.
    void fallbackMarkers()
    {
        // With sprites loaded the arrowheads would not be what is drawn, so this has to hold
        // before any pixel is judged.
        QVERIFY(Face::spriteImages().isEmpty());
        const QSize size(1200, 800);
        // 00:20:00 UTC: the wave comes from the top; the cannon sits at the 20-minute mark.
        const Date date = utc("2026-03-07T00:20:00Z");
        const QImage image = render(size, date, environment());
        const QPointF c(600, 400);
        const double u = 40;
        // Minute 20 is 120° from the top, which is 30° below the horizontal on screen. With a ring
        // of 3 × 40 = 120 points the cannon sits at about (704, 460).
        const double am = 2 * pi * 20 / 60 - pi / 2;
        const QPointF cannon(c.x() + 3 * u * std::cos(am), c.y() + 3 * u * std::sin(am));
        const QPointF station(c.x(), c.y() - 2 * u);  // zero seconds: the top of the inner ring
        // Counts matching pixels in a 29 × 29 square round a point. An outline is thin and its
        // exact pixels depend on the marker's heading, so the test asks for a minimum count and
        // not for one fixed pixel.
        const auto outlined = [&](QPointF at, const std::function<bool(QColor)>& colour) {
            int n = 0;
            for (int dy = -14; dy <= 14; ++dy)
                for (int dx = -14; dx <= 14; ++dx)
                    n += colour(test::qColorAt(image, at + QPointF(dx, dy))) ? 1 : 0;
            return n;
        };
        const auto isAmber = [](QColor p) { return p.red() > 180 && p.green() > 120 && p.blue() < 100; };
        const auto isCyan = [](QColor p) { return p.green() > 160 && p.blue() > 200 && p.red() < 150; };
        QVERIFY(outlined(cannon, isAmber) >= 8);
        QVERIFY(outlined(station, isCyan) >= 8);
        // The outline closes round a dark inside: the cannon's centre is the marker fill.
        QVERIFY2(distance(test::qColorAt(image, cannon), QColor(8, 18, 32)) < 12,
                 qPrintable(test::qColorAt(image, cannon).name()));
        // Elsewhere on the same rings, away from the markers, neither colour is that bright.
        const QPointF emptyCannonRing(c.x() + 3 * u * std::cos(am + pi), c.y() + 3 * u * std::sin(am + pi) + 60);
        QCOMPARE(outlined(emptyCannonRing, isAmber), 0);
    }

    // The shield's colour follows the part of the day still to come.
    void shieldColour_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("morning: cyan") << "2026-03-07T06:00:00Z" << QColor(92, 217, 255);
        // 15:59 is 57540 s into the day, leaving 0.33403, just above a third; one minute later
        // exactly a third would be left.
        QTest::newRow("f exactly 1/3 + a bit: amber") << "2026-03-07T15:59:00Z" << QColor(245, 180, 65);
        QTest::newRow("evening: red") << "2026-03-07T20:00:00Z" << QColor(255, 105, 72);
    }
    void shieldColour()
    {
        QFETCH(QString, instant);
        QFETCH(QColor, colour);
        const QImage image = render(QSize(1200, 800), utc(instant.toLatin1().constData()), environment());
        const QList<QColor> candidates{QColor(92, 217, 255), QColor(245, 180, 65), QColor(255, 105, 72)};
        QList<int> counts{0, 0, 0};
        const double u = 40;
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 1200; ++x) {
                // The half added to x and y measures from the pixel's centre. Only a band 1.2
                // pixels wide round the shield's radius of 4 × 40 = 160 is looked at, so the rest
                // of the scene adds little to the counts.
                const double r = std::hypot(x + 0.5 - 600, y + 0.5 - 400);
                if (std::abs(r - 4 * u) > 0.6)
                    continue;
                const QColor p = image.pixelColor(x, y);
                // Amber and red are only 10 + 75 + 7 = 92 apart, so with a limit of 90 a pixel of
                // one pure colour does not count for the other. Raising the limit would blur the
                // two.
                for (int i = 0; i < 3; ++i)
                    counts[i] += distance(p, candidates[i]) < 90 ? 1 : 0;
            }
        // A colour added to the data table has to be in `candidates` as well, since indexOf()
        // gives -1 for one it can't find.
        const int want = int(candidates.indexOf(colour));
        // The extra 20 asks for a real number of matches even when the other colours have none.
        for (int i = 0; i < 3; ++i)
            if (i != want)
                QVERIFY2(counts[want] > 3 * counts[i] + 20, qPrintable(QStringLiteral("%1 vs %2").arg(counts[want]).arg(counts[i])));
    }

    // The time in the corner is the time given, on the 12- or 24-hour clock, and
    // the status line grows its fleet counts from 620 points wide.
    void headsUpDisplay()
    {
        FaceEnvironment env = environment();
        const Date date = utc("2026-03-07T13:05:00Z");
        const QSize size(1000, 700);
        // Repeats the face's layout to find the row of the time: pad = 17.5, small = 11.9 and big
        // = 25.2, so timeY = int(700 − 17.5 − 11.9 − 11.34) = 659. A change to these proportions
        // in the face has to be made here too.
        const double m = 700, pad = std::max(0.025 * m, 14.0);
        const double small = std::clamp(0.017 * m, 11.0, 16.0), big = std::clamp(0.036 * m, 20.0, 30.0);
        const int timeY = int(700 - pad - small - 0.45 * big);
        const int wide24 = rightmostInk(render(size, date, env).copy(0, 0, 400, 700), timeY - 6, timeY + 6);
        env.twelveHour = true;
        const int wide12 = rightmostInk(render(size, date, env).copy(0, 0, 400, 700), timeY - 6, timeY + 6);
        // "13:05" against "1:05": one figure fewer.
        QVERIFY2(wide24 - wide12 > 0.4 * big, qPrintable(QStringLiteral("%1 %2").arg(wide24).arg(wide12)));
        // Local time instead of UTC (08:05): the same width as "1:05"... and a different picture.
        env.twelveHour = false;
        env.useUTC = false;
        QVERIFY(render(size, date, env) != render(size, date, environment()));

        // Both widths are cropped to the same 600 columns, so the extra column of the wider canvas
        // cannot affect the result.
        const auto statusWidth = [&](int width) {
            const QImage image = render(QSize(width, 700), date, environment());
            const int y = int(700 - pad);
            return rightmostInk(image.copy(0, 0, std::min(width, 600), 700), y - 4, y + 4);
        };
        // One point on either side of the threshold: a gain of more than 100 pixels can only come
        // from added text, not from the canvas growing.
        const int narrow = statusWidth(619), wide = statusWidth(620);
        QVERIFY2(wide - narrow > 100, qPrintable(QStringLiteral("%1 %2").arg(narrow).arg(wide)));
    }

    // Reduced motion: no tracers, still ships; the picture holds through a second.
    void reducedMotion()
    {
        const QSize size(900, 700);
        const Date date = utc("2026-03-07T10:10:10Z");
        FaceEnvironment still = environment();
        QCOMPARE(render(size, date.addingTimeInterval(0.4), still), render(size, date, still));
        FaceEnvironment moving = environment();
        // Shows that the 0.4 s does change the picture when motion is allowed; otherwise the
        // equality above would prove nothing about reduced motion.
        moving.reducedMotion = false;
        QVERIFY(render(size, date.addingTimeInterval(0.4), moving) != render(size, date, moving));
    }

    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("0x0") << QSize(0, 0) << false;
        QTest::newRow("1x500") << QSize(1, 500) << false;
        QTest::newRow("2x2") << QSize(2, 2) << true;
        QTest::newRow("3000x200") << QSize(3000, 200) << true;
    }
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        QFETCH(bool, drawn);
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        const QImage image = render(size, utc("2026-03-07T14:59:55Z"), env);
        // For 0 × 0 there is no pixel to read, so that row only shows that rendering returns.
        if (size.isEmpty())
            return;
        // An opaque bottom left pixel means the scene was painted right into the corner. The 1 ×
        // 500 canvas must not be, while 2 × 2 already is.
        QCOMPARE(image.pixelColor(0, size.height() - 1).alpha() == 255, drawn);
    }

    void deterministic()
    {
        FaceEnvironment env = environment();
        // Motion is on and the date has a half second, so the moving parts have to come out the
        // same from the date alone.
        env.reducedMotion = false;
        const Date date = utc("2026-03-07T14:59:55.500Z");
        render(QSize(1200, 800), date, env);
        QCOMPARE(render(QSize(1200, 800), date, env), render(QSize(1200, 800), date, env));
    }
};

QTEST_MAIN(TestSpaceRageSortieFace)
#include "tst_SpaceRageSortieFace.moc"
