/*
 * Checks a clock face at two levels: the numbers it derives from a date, and the pixels it paints
 * from them. The state tests compare hour, minute and second values with hand-worked expectations,
 * with no drawing involved. The drawing tests render an image, work out where each ring element
 * should fall, and compare the colour there with a palette colour blended over the background. All
 * of them depend on the time zone being set before the first test, because some rows read the date
 * as local time.
 */
#include "Faces/DaisyClockFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;
using test::utc;

// Test data columns store their values through Qt's meta-type system, which this makes State known
// to. The macro has to stand outside any namespace, so it comes before the anonymous one.
Q_DECLARE_METATYPE(DaisyClockFace::State)

namespace {

constexpr double pi = std::numbers::pi;
const QSize kSize(400, 200);  // R = 96
// Pixels per point. The centre of the 400 × 200 face, (200, 100) in points, is pixel (600, 300) in
// the image.
constexpr double kScale = 3;

// UTC keeps the drawn hour independent of the time zone set in initTestCase, and reduced motion
// drops fractions of a second. Tests that need either otherwise change the returned copy.
FaceEnvironment environment(const FacePalette& palette = FacePalette::bio())
{
    FaceEnvironment env;
    env.palette = palette;
    env.useUTC = true;
    env.reducedMotion = true;
    return env;
}

QImage render(Date date, const FaceEnvironment& env, QSize size = kSize, double scale = kScale)
{
    test::renderFace(DaisyClockFace(), size, date, env, std::nullopt, scale);
    return test::renderFace(DaisyClockFace(), size, date, env, std::nullopt, scale);
}

// Repeats the face's geometry for finding sample points: cx, cy and R are in points, while at()
// returns image pixels. A position built by hand from cx and cy must therefore be multiplied by
// the scale as well.
struct Flower {
    double cx, cy, R, scale;
    explicit Flower(QSize size, double scale = kScale)
        : cx(size.width() / 2.0), cy(size.height() / 2.0), R(0.48 * std::min(size.width(), size.height())),
          scale(scale)
    {
    }
    // A pixel at `radius` × R along an angle from 12 o'clock, clockwise.
    QPointF at(double angle, double radius) const
    {
        // Image y grows downwards, so the cosine is subtracted: angle 0 points up and a quarter
        // turn points right. For example, angle 0 at radius 0.8 gives (200, 100 - 76.8) × 3 =
        // (600, 69.6).
        return QPointF(cx + radius * R * std::sin(angle), cy - radius * R * std::cos(angle)) * scale;
    }
};

// Blends a translucent colour over another, which is taken as opaque since its own opacity is not
// read. With opacity 0.23, each channel is 23% of top plus 77% of under.
QColor over(Color top, Color under)
{
    const double a = top.opacity;
    return Color(top.red * a + under.red * (1 - a), top.green * a + under.green * (1 - a),
                 top.blue * a + under.blue * (1 - a))
        .toQColor();
}

bool near(const QImage& image, QPointF pixel, QColor expected, int tolerance = 10)
{
    return test::colorNear(test::qColorAt(image, pixel), expected, tolerance);
}

} // namespace

class TestDaisyClockFace : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before any other slot. On the March date used here New York is five hours
    // behind UTC, so 14:23:07Z reads as 09:23:07 in the local rows.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = DaisyClockFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("daisy-clock"));
        QCOMPARE(d.name, QStringLiteral("Daisy Clock"));
        QCOMPARE(d.blurb,
                 QStringLiteral("Sepals, petals, and a bright corolla unfold the hour, minutes, and seconds."));
        QVERIFY(d.variants.isEmpty());
        QVERIFY(d.languages.isEmpty());
        QVERIFY(d.customPalettes.isEmpty());
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::global);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
    }

    // Each row streams its values in the order the columns were added. Expected values follow from
    // the time: 14:23:07 gives hour 14 mod 12 = 2, petal 23 / 6 = 3 whole, progress (5 minutes +
    // 7/60) / 6, and 7 / 5 whole + 1 = 2 corolla petals.
    void state_data()
    {
        QTest::addColumn<Date>("date");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<bool>("widget");
        QTest::addColumn<DaisyClockFace::State>("expected");
        using S = DaisyClockFace::State;
        QTest::newRow("14:23:07") << utc("2026-03-01T14:23:07Z") << true << false << false
                                  << S{2, 3, (5 + 7 / 60.0) / 6, 2};
        QTest::newRow("second 0 lights one") << utc("2026-03-01T14:24:00Z") << true << false << false
                                             << S{2, 4, 0, 1};
        QTest::newRow("second 54.9 lights eleven") << utc("2026-03-01T14:24:54.9Z") << true << false << false
                                                   << S{2, 4, (0 + 54.9 / 60) / 6, 11};
        QTest::newRow("second 55 lights all") << utc("2026-03-01T14:24:55Z") << true << false << false
                                              << S{2, 4, (0 + 55 / 60.0) / 6, 12};
        // Shares its time with the 54.9 second row: dropping the fraction changes only the
        // progress, from 54.9/360 to 54/360, and leaves eleven petals lit.
        QTest::newRow("reduced motion drops the fraction")
            << utc("2026-03-01T14:24:54.9Z") << true << true << false << S{2, 4, (54 / 60.0) / 6, 11};
        QTest::newRow("widget: no corolla, whole minutes")
            << utc("2026-03-01T14:29:59.5Z") << true << false << true << S{2, 4, 5 / 6.0, 0};
        QTest::newRow("noon") << utc("2026-03-01T12:00:00Z") << true << true << false << S{0, 0, 0, 1};
        QTest::newRow("midnight") << utc("2026-03-01T00:00:30Z") << true << true << false
                                  << S{0, 0, 0.5 / 6, 7};
        QTest::newRow("hh:54 last petal") << utc("2026-03-01T23:54:00Z") << true << true << false
                                          << S{11, 9, 0, 1};
        QTest::newRow("hh:59:59 end of the last petal") << utc("2026-03-01T23:59:59Z") << true << true << false
                                                        << S{11, 9, (5 + 59 / 60.0) / 6, 12};
        QTest::newRow("local: 09:23:07 in New York") << utc("2026-03-01T14:23:07Z") << false << true << false
                                                     << S{9, 3, (5 + 7 / 60.0) / 6, 2};
    }
    void state()
    {
        QFETCH(Date, date);
        QFETCH(bool, useUTC);
        QFETCH(bool, reducedMotion);
        QFETCH(bool, widget);
        QFETCH(DaisyClockFace::State, expected);
        const DaisyClockFace::State s = DaisyClockFace::state(date, useUTC, reducedMotion, widget);
        QCOMPARE(s.hourIndex, expected.hourIndex);
        QCOMPARE(s.minutePetal, expected.minutePetal);
        // Progress is a floating-point quotient, so it is compared within a small margin, and the
        // actual value is printed on failure.
        QVERIFY2(std::abs(s.minuteProgress - expected.minuteProgress) < 1e-9,
                 qPrintable(QString::number(s.minuteProgress)));
        QCOMPARE(s.corollaPetals, expected.corollaPetals);
    }

    // The three rings as drawn: the hour's sepal in the accent, the minute
    // petals before the current one in the accent, the current one in the
    // text colour and the rest faint, all turned with the hour; the lit
    // corolla petals turned against it.
    void rings_data()
    {
        QTest::addColumn<FacePalette>("palette");
        QTest::addColumn<Date>("date");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("petal");
        QTest::addColumn<int>("corolla");
        QTest::newRow("14:23:07 bio") << FacePalette::bio() << utc("2026-03-01T14:23:07Z") << true << 2 << 3 << 2;
        QTest::newRow("14:23:07 sodium") << FacePalette::sodium() << utc("2026-03-01T14:23:07Z") << true << 2 << 3
                                         << 2;
        QTest::newRow("09:23:07 local") << FacePalette::bio() << utc("2026-03-01T14:23:07Z") << false << 9 << 3
                                        << 2;
        QTest::newRow("noon") << FacePalette::bio() << utc("2026-03-01T12:00:00Z") << true << 0 << 0 << 1;
        QTest::newRow("23:57:56") << FacePalette::daybreak() << utc("2026-03-01T23:57:56Z") << true << 11 << 9
                                  << 12;
    }
    // One image per row is sampled ring by ring, each at a radius that crosses only that ring: 0.8
    // for sepals, 0.45 for petals and 0.19 for the corolla.
    void rings()
    {
        QFETCH(FacePalette, palette);
        QFETCH(Date, date);
        QFETCH(bool, useUTC);
        QFETCH(int, hour);
        QFETCH(int, petal);
        QFETCH(int, corolla);
        FaceEnvironment env = environment(palette);
        env.useUTC = useUTC;
        const QImage image = render(date, env);
        const Flower f(kSize);
        const Color bg = palette.background;
        const QColor accent = palette.accent.toQColor();
        for (int v = 0; v < 12; ++v) {
            const QPointF p = f.at(v / 12.0 * 2 * pi, 0.8);
            QVERIFY2(near(image, p, v == hour ? accent : over(palette.text.withOpacity(0.23), bg)),
                     qPrintable(QStringLiteral("sepal %1: %2").arg(v).arg(test::qColorAt(image, p).name())));
        }
        // The hour's angle, 30° per hour. Petals add it and corolla petals subtract it, so at hour
        // 2 petal 3 sits at 108° + 60° = 168° and corolla petal 0 at -60°.
        const double A = hour / 12.0 * 2 * pi;
        for (int c = 0; c < 10; ++c) {
            // At 14:23 petals 0 to 2 are accent, 3 is text and 4 to 9 are faint. The current petal
            // shows at radius 0.45 even with zero progress, as the noon row needs.
            const QColor expected = c == petal ? palette.text.toQColor()
                                    : c < petal ? over(palette.accent.withOpacity(0.78), bg)
                                                : over(palette.text.withOpacity(0.2), bg);
            const QPointF p = f.at(c / 10.0 * 2 * pi + A, 0.45);
            QVERIFY2(near(image, p, expected),
                     qPrintable(QStringLiteral("petal %1: %2").arg(c).arg(test::qColorAt(image, p).name())));
        }
        for (int k = 0; k < 12; ++k) {
            // The turn is a whole number of 30° steps, so petal positions coincide whatever its
            // direction. Only which ones are lit reveals it, and the 23:57:56 row, with all twelve
            // lit, cannot.
            const QColor expected = over(palette.text.withOpacity(k < corolla ? 0.92 : 0.18), bg);
            const QPointF p = f.at(k / 12.0 * 2 * pi - A, 0.19);
            QVERIFY2(near(image, p, expected),
                     qPrintable(QStringLiteral("corolla %1: %2").arg(k).arg(test::qColorAt(image, p).name())));
        }
        // The accent centre, 0.13 R = 12.48 points.
        QVERIFY(near(image, QPointF(f.cx + 12, f.cy) * kScale, accent, 40));
        // Well inside the disc the colour must match almost exactly. The samples at 12 and 13.2
        // points straddle its edge, where smoothing can mix colours, hence their wide tolerance.
        QVERIFY(near(image, QPointF(f.cx + 6, f.cy) * kScale, accent, 2));
        QVERIFY(!near(image, QPointF(f.cx + 13.2, f.cy) * kScale, accent, 40));
        // Sepal tips end at 0.9 R = 86.4 points.
        QVERIFY(!near(image, f.at(hour / 12.0 * 2 * pi, 0.92), accent, 60));
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(1, 1)), bg.toQColor(), 1));
    }

    // The current petal grows through its six minutes.
    void currentPetalGrows()
    {
        const Flower f(kSize);
        const FaceEnvironment env = environment();
        const QColor text = FacePalette::bio().text.toQColor();
        // Petal 3 at 14:18 is just starting, at 14:23:59 nearly grown; the ring
        // is turned by the hour (2 → 60°).
        const double angle = 3 / 10.0 * 2 * pi + pi / 3;
        const QImage start = render(utc("2026-03-01T14:18:00Z"), env);
        const QImage grown = render(utc("2026-03-01T14:23:59Z"), env);
        // Radius 0.6 is covered from the start, while 0.635, about 10 pixels further out, is
        // reached only with growth. At 14:23:59 progress is (5 + 59/60) / 6, about 0.997.
        QVERIFY(near(start, f.at(angle, 0.6), text, 30));
        QVERIFY(!near(start, f.at(angle, 0.635), text, 120));
        QVERIFY(near(grown, f.at(angle, 0.635), text, 60));
    }

    // Reduced motion is turned off so that the missing seconds can only come from widget
    // rendering. All twelve corolla petals must be dim, and two times within 14:23 must give
    // identical images.
    void widgetRenderingDropsTheSeconds()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        env.widgetRendering = true;
        const QImage image = render(utc("2026-03-01T14:23:37.5Z"), env);
        const Flower f(kSize);
        const QColor dim = over(FacePalette::bio().text.withOpacity(0.18), FacePalette::bio().background);
        for (int k = 0; k < 12; ++k)
            QVERIFY(near(image, f.at(k / 12.0 * 2 * pi - pi / 3, 0.19), dim));
        QCOMPARE(render(utc("2026-03-01T14:23:01Z"), env), image);
    }

    // Repeats one drawing at another size and expects equal images, the second call leaving the
    // last two arguments at their defaults. Five seconds later, 8.25 becomes 13.25 and a third
    // corolla petal lights, so the images must differ.
    void deterministic()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        const Date date = utc("2026-03-01T10:09:08.25Z");
        const QImage a = render(date, env, QSize(500, 320), 1);
        QCOMPARE(test::renderFace(DaisyClockFace(), QSize(500, 320), date, env), a);
        QVERIFY(render(date.addingTimeInterval(5), env, QSize(500, 320), 1) != a);
    }
};

// Supplies main(), which creates the application object and runs the slots. The moc output is
// included after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestDaisyClockFace)
#include "tst_DaisyClockFace.moc"
