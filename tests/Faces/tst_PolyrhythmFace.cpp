/*
 * Checks a face of three concentric rings whose dots mark hour, minute and second as fractions of
 * a turn. The fractions from rings() are first compared with hand-calculated clock values, then
 * passed to dotAt(), which repeats the face's geometry to find the pixel where isAccent() expects
 * the dot. Other tests cover the pulsing centre, reduced motion, the palettes and the untouched
 * host background. Instants are fixed, and most tests read them in UTC; the New York zone set at
 * the start matters where useUTC is false.
 */
#include "Faces/PolyrhythmFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;

namespace {

using test::utc;

constexpr double pi = std::numbers::pi;
// An opaque black canvas, so that a bright channel in a sampled pixel comes from what the face
// drew.
const Color kBackground = Color::black();

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = FacePalette::neon();
    return env;
}

// Passing std::nullopt as background leaves the canvas transparent, which lets a test tell painted
// pixels from untouched ones by their alpha.
QImage render(QSize size, Date date, const FaceEnvironment& env, std::optional<Color> background = kBackground)
{
    return test::renderFace(PolyrhythmFace(), size, date, env, background);
}

// Where a ring's dot stands for a fraction of a turn.
QPointF dotAt(QSize size, double radius, double frac)
{
    const double Rb = 0.38 * std::min(size.width(), size.height());
    // A fraction of 0 is at the top and grows clockwise, as y runs downwards. On 800x800 the base
    // radius is 304, so radius 1 and fraction 0.25 give (704, 400).
    const double a = 2 * pi * frac - pi / 2;
    return {size.width() / 2.0 + radius * Rb * std::cos(a), size.height() / 2.0 + radius * Rb * std::sin(a)};
}

bool isAccent(const QImage& image, QPointF p, const FaceEnvironment& env)
{
    // The tolerance of 20 leaves room for blending at the sampled pixel while still telling the
    // accent from the background.
    return test::colorNear(image.pixelColor(p.toPoint()), env.palette.accent.toQColor(), 20);
}

} // namespace

class TestPolyrhythmFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = PolyrhythmFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("polyrhythm"));
        QCOMPARE(d.name, QStringLiteral("Polyrhythm"));
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"neon", "bio", "ember"}));
    }

    void rings_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<double>("hour");
        QTest::addColumn<double>("minute");
        QTest::addColumn<double>("second");
        // 15:30:45.5 UTC: 3.5125 h of 12, 30.7583 min of 60, 45.5 s of 60.
        QTest::newRow("afternoon utc") << "2024-05-01T15:30:45.500Z" << true << 3.5125 / 12 << (30 + 45.5 / 60) / 60
                                       << 45.5 / 60;
        // Same instant in New York (EDT, 11:30:45.5).
        QTest::newRow("afternoon local") << "2024-05-01T15:30:45.500Z" << false << 11.5125 / 12
                                         << (30 + 45.5 / 60) / 60 << 45.5 / 60;
        QTest::newRow("midnight") << "2024-05-01T00:00:00Z" << true << 0.0 << 0.0 << 0.0;
        // Twelve hours make a full turn, so noon wraps to 0 and doesn't reach 1.
        QTest::newRow("noon") << "2024-05-01T12:00:00Z" << true << 0.0 << 0.0 << 0.0;
    }
    void rings()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(double, hour);
        QFETCH(double, minute);
        QFETCH(double, second);
        const Date date = utc(instant.toLatin1().constData());
        // Reduced motion must not change the time shown: the same fractions are expected with and
        // without it.
        for (bool reduced : {false, true}) {
            const auto r = PolyrhythmFace::rings(date, useUTC, reduced);
            QCOMPARE(r[0].label, QStringLiteral("HOUR"));
            QCOMPARE(r[1].label, QStringLiteral("MINUTE"));
            QCOMPARE(r[2].label, QStringLiteral("SECOND"));
            QCOMPARE(r[0].count, 12);
            QCOMPARE(r[2].count, 60);
            QVERIFY(std::abs(r[0].frac - hour) < 1e-9);
            QVERIFY(std::abs(r[1].frac - minute) < 1e-9);
            QVERIFY(std::abs(r[2].frac - second) < 1e-9);
            QCOMPARE(r[1].radius, 0.74);
        }
    }

    // The hour ring moves in whole seconds; the second ring glides.
    void hourStepsSecondGlides()
    {
        const auto a = PolyrhythmFace::rings(utc("2024-05-01T10:00:07.100Z"), true, false);
        const auto b = PolyrhythmFace::rings(utc("2024-05-01T10:00:07.900Z"), true, false);
        // Both instants lie within second 7. Had the 0.8 s between them counted, the hour fraction
        // would differ by 0.8 / 43200.
        QCOMPARE(a[0].frac, b[0].frac);
        // 0.8 s is 0.0133 of a turn; a ring that stepped in whole seconds would show no difference
        // at all.
        QVERIFY(b[2].frac - a[2].frac > 0.8 / 60 - 1e-9);
    }

    void centerScale_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<double>("scale");
        // Taken at second 15, where full motion gives 1.0, so the fixed 0.6 can't be mistaken for
        // a point of the pulse.
        QTest::newRow("reduced") << "2024-05-01T10:00:15Z" << true << 0.6;
        // The three moving rows fit 0.65 + 0.35 * sin(2 * pi * s / 60): the middle at second 0,
        // the peak at 15 and the trough at 45.
        QTest::newRow("second 0") << "2024-05-01T10:00:00Z" << false << 0.65;
        QTest::newRow("second 15: widest") << "2024-05-01T10:00:15Z" << false << 1.0;
        QTest::newRow("second 45: smallest") << "2024-05-01T10:00:45Z" << false << 0.3;
    }
    void centerScale()
    {
        QFETCH(QString, instant);
        QFETCH(bool, reduced);
        QFETCH(double, scale);
        QVERIFY(std::abs(PolyrhythmFace::centerScale(utc(instant.toLatin1().constData()), reduced) - scale) < 1e-9);
    }

    // Each ring's dot is drawn where its fraction puts it, in the accent.
    void dotsOnCanvas_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("useUTC");
        QTest::newRow("square utc") << "2024-05-01T15:30:45.500Z" << QSize(800, 800) << true;
        QTest::newRow("wide local") << "2024-05-01T15:30:45.500Z" << QSize(1200, 700) << false;
        // 04:00 UTC is midnight in New York, so all three fractions are 0 and the dots line up
        // above the centre, told apart by radius alone.
        QTest::newRow("tall midnight") << "2024-05-01T04:00:00Z" << QSize(500, 900) << false;
    }
    void dotsOnCanvas()
    {
        QFETCH(QString, instant);
        QFETCH(QSize, size);
        QFETCH(bool, useUTC);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        const Date date = utc(instant.toLatin1().constData());
        const QImage image = render(size, date, env);
        for (const auto& ring : PolyrhythmFace::rings(date, useUTC, false))
            QVERIFY2(isAccent(image, dotAt(size, ring.radius, ring.frac), env), qPrintable(ring.label));
        // Midway between the rings, away from dots, tails and labels, lies the background.
        const QPointF empty = dotAt(size, 0.87, 0.5 + 0.25);
        QVERIFY(test::colorNear(image.pixelColor(empty.toPoint()), kBackground.toQColor(), 12));
    }

    // The face paints no background of its own.
    void leavesHostBackground()
    {
        const QImage image = render(QSize(600, 400), utc("2024-05-01T10:20:30Z"), environment(), std::nullopt);
        // The loops span only about 304 pixels around the centre, so both corners lie outside them
        // and must stay fully transparent.
        QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
        QCOMPARE(image.pixelColor(598, 398).alpha(), 0);
    }

    // Echo dots trail the second dot in full motion and vanish under reduced motion.
    void echoesOnlyInFullMotion()
    {
        const QSize size(800, 800);
        const Date date = utc("2024-05-01T10:20:30Z");
        FaceEnvironment env = environment();
        const double frac = 30.0 / 60;
        // The second dot is at 0.5, the bottom, and this echo at 0.5 - 0.288 = 0.212, a little
        // above the rightmost point, near (695, 328).
        const QPointF echo = dotAt(size, 1.0, frac - 1.6 * 0.18);  // first echo of the second ring, beyond its tail
        const QColor moving = render(size, date, env).pixelColor(echo.toPoint());
        // Only this flag changes between the two renders, so the difference in red at the same
        // pixel is due to motion alone.
        env.reducedMotion = true;
        const QColor still = render(size, date, env).pixelColor(echo.toPoint());
        // Still: only the faint track; moving: the echo adds the accent (neon's red is 255).
        QVERIFY2(still.red() < 30, qPrintable(QString::number(still.red())));
        QVERIFY2(moving.red() > still.red() + 30, qPrintable(QString::number(moving.red())));
    }

    // Palettes change the accent-drawn dot.
    void palettes()
    {
        const QSize size(600, 600);
        const Date date = utc("2024-05-01T10:20:30Z");
        // Calculated once outside the loop, since the palette has no part in where the dots stand.
        // At second 30 the sampled dot is at the bottom, (300, 528).
        const auto rings = PolyrhythmFace::rings(date, true, false);
        for (const FacePalette& palette : PolyrhythmFace::descriptor().customPalettes) {
            FaceEnvironment env = environment();
            env.palette = palette;
            QVERIFY2(isAccent(render(size, date, env), dotAt(size, 1.0, rings[2].frac), env), qPrintable(palette.id));
        }
    }

    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("0x0") << QSize(0, 0);
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("3000x200") << QSize(3000, 200);
    }
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2024-05-01T10:20:30Z"), environment(), std::nullopt);
        QCOMPARE(image.size(), size);
        if (size.width() == 3000) {
            // The loops follow the shorter side and stay centred.
            const QRect ink = test::inkBounds(image, QColor(0, 0, 0, 0), 4);
            QVERIFY(std::abs(ink.center().x() - 1500) <= 0.4 * 200);
            // The base radius is 0.38 * 200 = 76, giving loops 152 wide; the 20 extra pixels allow
            // for dots and strokes that reach past the outer loop.
            QVERIFY(ink.width() <= 2 * 0.38 * 200 + 20);
        }
    }

    void deterministic()
    {
        // A quarter second is included so that the gliding second ring is compared at a position
        // between whole seconds.
        const Date date = utc("2024-05-01T10:20:30.25Z");
        render(QSize(500, 500), date, environment());
        QCOMPARE(render(QSize(500, 500), date, environment()), render(QSize(500, 500), date, environment()));
    }
};

// Expands to a main() of its own, so this test has to be linked as a separate program from other
// sources that do the same.
QTEST_MAIN(TestPolyrhythmFace)
#include "tst_PolyrhythmFace.moc"
