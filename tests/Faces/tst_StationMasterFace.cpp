/*
 * Checks a railway-style clock face in two ways: the rule that turns a time into a second-hand
 * position is tested as plain numbers, and finished pictures are sampled at chosen points.
 * Expected points come from Dial, which restates the face's geometry as fractions of the radius R,
 * and expected colours come from the palette, blended by over() where an ink is translucent. Most
 * tests go from an environment through render() to near() or runNear(), so a change to the face's
 * proportions has to be repeated in the numbers here. The time zone set before the first test
 * matters only where useUTC is switched off.
 */
#include "Faces/StationMasterFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;
using test::utc;

namespace {

constexpr double pi = std::numbers::pi;
const QSize kSize(600, 600);

// Returns a reference to a function-local static, built on the first call, so callers may keep the
// reference.
const FacePalette& lightPalette()
{
    static const FacePalette p{QStringLiteral("test-light"), QStringLiteral("Light"), Color::rgb255(220, 30, 30, 1),
                               Color::rgb255(20, 30, 90, 1), Color::rgb255(240, 235, 225, 1),
                               Color::rgb255(120, 120, 120, 0.5), true};
    return p;
}

// UTC is the default here so that the hands expected for an instant don't depend on the zone set
// in initTestCase().
FaceEnvironment environment(const FacePalette& palette = FacePalette::bio(), bool reducedMotion = false)
{
    FaceEnvironment env;
    env.palette = palette;
    env.useUTC = true;
    env.reducedMotion = reducedMotion;
    return env;
}

QImage render(Date date, const FaceEnvironment& env, QSize size = kSize, double scale = 1)
{
    // This first picture is discarded: the one returned is drawn after an identical drawing has
    // already been made, not on a first run.
    test::renderFace(StationMasterFace(), size, date, env, std::nullopt, scale);
    return test::renderFace(StationMasterFace(), size, date, env, std::nullopt, scale);
}

struct Dial {
    double cx, cy, R;
    explicit Dial(QSize size)
        : cx(size.width() / 2.0), cy(size.height() / 2.0), R(0.46 * std::min(size.width(), size.height()))
    {
    }
    // Angles are in radians clockwise from 12, hence sine for x and a subtracted cosine for y,
    // which grows downwards. On the 600 × 600 canvas the centre is (300, 300) and R is 276, so
    // at(pi, 0.68) is (300, 487.68), straight below the centre.
    QPointF at(double angle, double radius) const
    {
        return QPointF(cx + radius * R * std::sin(angle), cy - radius * R * std::cos(angle));
    }
};

// Blends top over under by top's opacity. The opacity of under is ignored, so it has to be an
// opaque colour.
QColor over(Color top, Color under)
{
    const double a = top.opacity;
    return Color(top.red * a + under.red * (1 - a), top.green * a + under.green * (1 - a),
                 top.blue * a + under.blue * (1 - a))
        .toQColor();
}

bool near(const QImage& image, QPointF point, QColor expected, int tolerance = 12)
{
    return test::colorNear(test::qColorAt(image, point), expected, tolerance);
}

// The dial's fill for a palette.
QColor dialColour(const FacePalette& p)
{
    return p.isLight ? p.background.toQColor() : over(p.text.withOpacity(0.1), p.background);
}

// How many pixels along a line of the image are near a colour.
int runNear(const QImage& image, QPoint from, QPoint step, int count, QColor colour, int tolerance)
{
    // Counts matches anywhere along the line, not one unbroken run, so the line must cross just
    // one shape of that colour. The caller keeps all count positions inside the image.
    int n = 0;
    QPoint p = from;
    for (int i = 0; i < count; ++i, p += step)
        n += test::colorNear(image.pixelColor(p), colour, tolerance);
    return n;
}

} // namespace

class TestStationMasterFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = StationMasterFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("station-master"));
        QCOMPARE(d.name, QStringLiteral("Station Master"));
        QCOMPARE(d.blurb, QStringLiteral("A railway second hand sweeps early, waits, then departs on the minute."));
        QVERIFY(d.variants.isEmpty());
        QVERIFY(d.languages.isEmpty());
        QVERIFY(d.customPalettes.isEmpty());
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::global);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
    }

    void railwaySecond_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<double>("expected");
        // The sweep takes 58.5 s for the full circle, then the hand stands at 60 until the minute
        // ends: 29.25 / 58.5 × 60 = 30. Times are wrapped into a minute first, so -1 becomes 59
        // and waits, and 61 becomes 1. Reduced motion skips the sweep and drops the fraction:
        // 125.5 wraps to 5.5 and gives 5.
        QTest::newRow("0") << 0.0 << false << 0.0;
        QTest::newRow("29.25 is half way") << 29.25 << false << 30.0;
        QTest::newRow("58.4 nearly up") << 58.4 << false << 58.4 / 58.5 * 60;
        QTest::newRow("58.5 waits at 12") << 58.5 << false << 60.0;
        QTest::newRow("59.99 still waits") << 59.99 << false << 60.0;
        QTest::newRow("-1 is second 59") << -1.0 << false << 60.0;
        QTest::newRow("61 departs again") << 61.0 << false << 1 / 58.5 * 60;
        QTest::newRow("a day later") << 86400.0 + 29.25 << false << 30.0;
        QTest::newRow("reduced 12.7") << 12.7 << true << 12.0;
        QTest::newRow("reduced 59.9") << 59.9 << true << 59.0;
        QTest::newRow("reduced 125.5") << 125.5 << true << 5.0;
        QTest::newRow("not a number") << qQNaN() << false << 0.0;
    }
    void railwaySecond()
    {
        QFETCH(double, t);
        QFETCH(bool, reducedMotion);
        QFETCH(double, expected);
        QVERIFY2(std::abs(StationMasterFace::railwaySecond(t, reducedMotion) - expected) < 1e-9,
                 qPrintable(QString::number(StationMasterFace::railwaySecond(t, reducedMotion), 'g', 17)));
    }

    // Where the hands stand: the second hand by the railway rule, its disc at
    // 0.68 R; the minute hand with the real seconds.
    void handsOnTheDial_data()
    {
        QTest::addColumn<FacePalette>("palette");
        QTest::addColumn<Date>("date");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<double>("hourAngle");
        QTest::addColumn<double>("minuteAngle");
        QTest::addColumn<double>("secondAngle");
        QTest::newRow("29.25 s: the second hand is at 30")
            << FacePalette::bio() << utc("2026-03-01T03:20:29.25Z") << true << false
            << (3 + 20.4875 / 60) / 12 * 2 * pi << 20.4875 / 60 * 2 * pi << pi;
        QTest::newRow("59 s: waiting at 12 while the minute moves on")
            << FacePalette::sodium() << utc("2026-03-01T03:20:59Z") << true << false
            << (3 + 20.98333333 / 60) / 12 * 2 * pi << 20.98333333 / 60 * 2 * pi << 0.0;
        // The minute is 45 + 12 / 60 = 45.2, from the whole second. Using 12.7 s would move the
        // sampled point on the minute hand by only about 0.2 pixels, too little for this row to
        // notice.
        QTest::newRow("reduced motion at 12.7 s stands on 12")
            << lightPalette() << utc("2026-03-01T08:45:12.7Z") << true << true << (8 + 45.2 / 60) / 12 * 2 * pi
            << 45.2 / 60 * 2 * pi << 12.0 / 60 * 2 * pi;
        // 16:10 UTC is 12:10 in New York in July, and hour 12 counts as 0 on the dial.
        QTest::newRow("local time")
            << FacePalette::bio() << utc("2026-07-01T16:10:00Z") << false << false << (0 + 10.0 / 60) / 12 * 2 * pi
            << 10.0 / 60 * 2 * pi << 0.0;
    }
    void handsOnTheDial()
    {
        QFETCH(FacePalette, palette);
        QFETCH(Date, date);
        QFETCH(bool, useUTC);
        QFETCH(bool, reducedMotion);
        QFETCH(double, hourAngle);
        QFETCH(double, minuteAngle);
        QFETCH(double, secondAngle);
        FaceEnvironment env = environment(palette, reducedMotion);
        env.useUTC = useUTC;
        const QImage image = render(date, env);
        const Dial d(kSize);
        const QColor text = palette.text.toQColor();
        const QColor accent = palette.accent.toQColor();
        QVERIFY(near(image, d.at(hourAngle, 0.4), text));
        // Either colour passes, so the second hand may cross the minute hand at this point.
        QVERIFY(near(image, d.at(minuteAngle, 0.65), text) || near(image, d.at(minuteAngle, 0.65), accent));
        // The hour hand must end before 0.6 R. The check is waived when the hands are under 0.2
        // radians apart, as at 08:45 (about 0.15), because the minute hand may then colour the
        // point. In a negated check the larger tolerance is the stricter one.
        QVERIFY(!near(image, d.at(hourAngle, 0.6), text, 40) || std::abs(hourAngle - minuteAngle) < 0.2);
        QVERIFY(near(image, d.at(secondAngle, 0.68), accent));              // the disc
        // At 0.68 R, 0.09 radians is about 17 pixels sideways and the 0.2 below is about 37, so
        // the disc's edge has to fall between them.
        QVERIFY(near(image, d.at(secondAngle + 0.09, 0.68), accent));       // its width, wider than the hand
        QVERIFY(!near(image, d.at(secondAngle + 0.2, 0.68), accent, 60));
        QVERIFY(near(image, d.at(secondAngle + pi, 0.12), accent));         // the tail
        QVERIFY(near(image, QPointF(d.cx, d.cy), text, 4));                 // the cap
        // render() passes no background, so the colour in this corner has to be painted by the
        // face itself.
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(1, 1)), palette.background.toQColor(), 1));
    }

    // A widget still shows the sweeping second hand.
    void widgetKeepsTheSecondHand()
    {
        FaceEnvironment env = environment();
        env.widgetRendering = true;
        const QImage image = render(utc("2026-03-01T03:20:29.25Z"), env);
        QVERIFY(near(image, Dial(kSize).at(pi, 0.68), FacePalette::bio().accent.toQColor()));
    }

    void reducedMotionStepsWholeSeconds()
    {
        const FaceEnvironment env = environment(FacePalette::bio(), true);
        // Whole pictures are compared, so under reduced motion the hour and minute hands must also
        // hold still within a second.
        QCOMPARE(render(utc("2026-03-01T03:20:10.05Z"), env), render(utc("2026-03-01T03:20:10.95Z"), env));
        const FaceEnvironment moving = environment();
        QVERIFY(render(utc("2026-03-01T03:20:10.05Z"), moving) != render(utc("2026-03-01T03:20:10.95Z"), moving));
        // Waiting at 12 the picture changes only by the minute hand's creep:
        // the second hand is the same, up.
        const QImage a = render(utc("2026-03-01T03:20:58.6Z"), moving);
        const QImage b = render(utc("2026-03-01T03:20:59.8Z"), moving);
        const Dial d(kSize);
        QVERIFY(near(a, d.at(0, 0.68), FacePalette::bio().accent.toQColor()));
        QVERIFY(near(b, d.at(0, 0.68), FacePalette::bio().accent.toQColor()));
    }

    // The dial, its ring and ticks, and the sizes of a 300 × 300 canvas:
    // R = 138, a ring 3.45 wide and an hour hand 7.59 wide.
    void dialAndWidths_data()
    {
        QTest::addColumn<FacePalette>("palette");
        QTest::newRow("dark") << FacePalette::bio();
        QTest::newRow("light") << lightPalette();
    }
    void dialAndWidths()
    {
        QFETCH(FacePalette, palette);
        const QSize size(300, 300);
        // Four pixels per point make the 3.45-point ring 13.8 pixels wide, so the allowance of 3
        // pixels is 0.75 points.
        const double s = 4;
        // 03:00:40 reduced: hour hand to the right, minute up, second at 8.
        const QImage image = render(utc("2026-03-01T03:00:40Z"), environment(palette, true), size, s);
        const Dial d(size);
        auto px = [&](QPointF p) { return test::qColorAt(image, p * s); };
        const QColor dial = dialColour(palette);
        QVERIFY(test::colorNear(px(d.at(1.3 * pi, 0.5)), dial, 4));
        // 0.96 R lies in the gap between the ticks' outer end at 0.91 R and the ring's inner edge
        // near 0.99 R.
        QVERIFY(test::colorNear(px(d.at(1.3 * pi, 0.96)), dial, 4));
        // The ring at R: 3.45 points wide across 6 o'clock.
        const QColor ring = over(palette.text.withOpacity(0.72), Color::fromQColor(dial));
        const int ringPixels =
            runNear(image, QPoint(int(d.cx * s), int((d.cy + d.R - 4) * s)), QPoint(0, 1), int(8 * s), ring, 40);
        QVERIFY2(std::abs(ringPixels - 3.45 * s) <= 3, qPrintable(QString::number(ringPixels)));
        // The hour hand, 7.59 wide, across it at 0.3 R.
        const int hourPixels = runNear(image, QPoint(int((d.cx + 0.3 * d.R) * s), int((d.cy - 8) * s)),
                                       QPoint(0, 1), int(16 * s), palette.text.toQColor(), 30);
        QVERIFY2(std::abs(hourPixels - 7.59 * s) <= 3, qPrintable(QString::number(hourPixels)));
        // Ticks: a major bar from 0.72 R, a minor one only from 0.82 R.
        const QColor text = palette.text.toQColor();
        QVERIFY(test::colorNear(px(d.at(pi / 2 + pi, 0.75)), text, 20));       // 9 o'clock, major
        QVERIFY(test::colorNear(px(d.at(2 * pi * 47 / 60, 0.86)), text, 40));   // minor
        // A major bar would cover 0.78 R, so this point tells the two tick lengths apart.
        QVERIFY(test::colorNear(px(d.at(2 * pi * 47 / 60, 0.78)), dial, 6));     // too far in for a minor
        QVERIFY(test::colorNear(px(d.at(pi / 2 + pi, 0.95)), dial, 6));          // ticks end at 0.91 R
    }

    void deterministic()
    {
        const FaceEnvironment env = environment();
        const Date date = utc("2026-03-01T10:09:08.25Z");
        const QImage a = render(date, env, QSize(500, 320));
        // Draws directly, leaving background and scale to the helper's defaults, and must match
        // render()'s picture pixel for pixel. The oblong canvas bases R on the height: 0.46 × 320
        // = 147.2.
        QCOMPARE(test::renderFace(StationMasterFace(), QSize(500, 320), date, env), a);
    }
};

// The generated main runs each private slot as a test, once per row where a matching _data slot
// exists. The .moc include is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestStationMasterFace)
#include "tst_StationMasterFace.moc"
