/*
 * Checks the Skagen face in two ways: handAngles() is compared with angles worked out in the data
 * tables, and rendered pictures are sampled at the points where a hand, the plate, a stripe or the
 * word should be. Pictures come from render() with an environment() that starts in UTC with
 * reduced motion, so a test changes only the setting it is about. Dial turns an angle and a share
 * of the radius into a sampling point, and near() compares the colour there within a tolerance.
 * The local-time rows rely on the time zone that initTestCase() sets before the first test.
 */
#include "Faces/SkagenFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;
using test::utc;

namespace {

constexpr double pi = std::numbers::pi;
// Gives Dial a centre of (300, 300) and R = 0.46 × 600 = 276, the figures behind most of the
// sampling below.
const QSize kSize(600, 600);

// A light palette whose accent and text are far apart, to tell the hands apart.
const FacePalette& lightPalette()
{
    static const FacePalette p{QStringLiteral("test-light"), QStringLiteral("Light"), Color::rgb255(220, 30, 30, 1),
                               Color::rgb255(20, 30, 90, 1), Color::rgb255(240, 235, 225, 1),
                               Color::rgb255(120, 120, 120, 0.5), true};
    return p;
}

// With UTC and reduced motion on, the hands depend only on the whole second of the date passed in,
// not on the machine's zone or the fraction.
FaceEnvironment environment(const FacePalette& palette = FacePalette::bio())
{
    FaceEnvironment env;
    env.palette = palette;
    env.useUTC = true;
    env.reducedMotion = true;
    return env;
}

QImage render(Date date, const FaceEnvironment& env, QSize size = kSize, double scale = 1)
{
    test::renderFace(SkagenFace(), size, date, env, std::nullopt, scale);
    return test::renderFace(SkagenFace(), size, date, env, std::nullopt, scale);
}

// The fields are in points of the unscaled canvas, and only at() applies `scale`. Code that uses
// cx, cy or R directly has to multiply by the render scale itself, as the centre cap check does
// with × 3.
struct Dial {
    double cx, cy, R, scale;
    explicit Dial(QSize size, double scale = 1)
        : cx(size.width() / 2.0), cy(size.height() / 2.0), R(0.46 * std::min(size.width(), size.height())),
          scale(scale)
    {
    }
    // The pixel at `radius` × R along an angle from 12 o'clock, clockwise.
    QPointF at(double angle, double radius) const
    {
        // Sine goes to x and minus cosine to y because y grows downwards, so angle 0 is straight
        // up and π/2 is to the right. On 600 × 600 at scale 3, at(π/2, 0.5) is (300 + 138, 300) ×
        // 3 = (1314, 900).
        return QPointF(cx + radius * R * std::sin(angle), cy - radius * R * std::cos(angle)) * scale;
    }
};

// Blends `top` by its own opacity and takes `under` as opaque; the opacity of `under` plays no
// part and the result is opaque.
QColor over(Color top, Color under)
{
    const double a = top.opacity;
    return Color(top.red * a + under.red * (1 - a), top.green * a + under.green * (1 - a),
                 top.blue * a + under.blue * (1 - a))
        .toQColor();
}

// The plate's colour for a palette, well inside its rim: a translucent plate
// lets its own shadow show through.
QColor plateColour(const FacePalette& p)
{
    // The layers go bottom up: shadow on background, then fill on that. With a fill opacity of
    // 0.55 the shadow's strength is 0.32 × 0.55 = 0.176 and 45 percent of the shaded ground shows
    // through; with 1.0 the ground drops out of the sum.
    const Color fill = p.faint.withOpacity(p.isLight ? 0.55 : 1.0);
    const Color shaded = Color::fromQColor(over(Color::black().withOpacity(0.32 * fill.opacity), p.background));
    return over(fill, shaded);
}

// Used both ways round: a small tolerance proves a colour is there, while a negated call passes a
// large one (40 or 60) so that "not there" means clearly different and not merely blended.
bool near(const QImage& image, QPointF point, QColor expected, int tolerance = 12)
{
    return test::colorNear(test::qColorAt(image, point), expected, tolerance);
}

} // namespace

class TestSkagenFace : public QObject {
    Q_OBJECT
private slots:
    // New York is five hours behind UTC in the March rows and four in the July row, so the
    // local-time cases cover both offsets.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = SkagenFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("skagen"));
        QCOMPARE(d.name, QStringLiteral("Skagen"));
        QCOMPARE(d.blurb, QStringLiteral("Slim analog hands cross a finely striped material plate."));
        QVERIFY(d.variants.isEmpty());
        QVERIFY(d.languages.isEmpty());
        QVERIFY(d.customPalettes.isEmpty());
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::global);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
    }

    void handAngles_data()
    {
        QTest::addColumn<Date>("date");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<bool>("widget");
        QTest::addColumn<double>("hour");
        QTest::addColumn<double>("minute");
        QTest::addColumn<double>("second");  // negative: no second hand
        // Twelve counts as hour 0: (0 + 30/60) / 12 × 2π = π/12. The 00:30 row expects the same
        // angles, which pins the wrap at 12 hours.
        QTest::newRow("12:30:00 reduced") << utc("2026-03-01T12:30:00Z") << true << true << false << pi / 12 << pi
                                          << 0.0;
        QTest::newRow("00:30:00 reduced") << utc("2026-03-01T00:30:00Z") << true << true << false << pi / 12 << pi
                                          << 0.0;
        // The 0.75 s is dropped for all three hands: the second hand stands at 120°, the minute
        // hand at 15.333 × 6 = 92°.
        QTest::newRow("reduced motion drops the fraction")
            << utc("2026-03-01T03:15:20.75Z") << true << true << false << (3 + 15.0 / 60 + 20.0 / 3600) / 12 * 2 * pi
            << (15 + 20.0 / 60) / 60 * 2 * pi << 20.0 / 60 * 2 * pi;
        // Same instant with motion on: 20.75 s puts the second hand at 124.5°, and the fraction
        // also reaches the minute and hour angles.
        QTest::newRow("sweeping with the fraction")
            << utc("2026-03-01T03:15:20.75Z") << true << false << false
            << (3 + 15.0 / 60 + 20.75 / 3600) / 12 * 2 * pi << (15 + 20.75 / 60) / 60 * 2 * pi
            << 20.75 / 60 * 2 * pi;
        // The 59.9 s are ignored although reduced motion is off: the minute hand is at exactly 90°
        // and the hour hand at 97.5°, not almost a minute further.
        QTest::newRow("a widget stands on the whole minute")
            << utc("2026-03-01T03:15:59.9Z") << true << false << true << (3 + 15.0 / 60) / 12 * 2 * pi
            << 15.0 / 60 * 2 * pi << -1.0;
        QTest::newRow("local time, New York winter")
            << utc("2026-03-01T14:45:30Z") << false << true << false << (9 + 45.5 / 60) / 12 * 2 * pi
            << 45.5 / 60 * 2 * pi << pi;
        // In July 02:00 UTC is 22:00 of the day before in New York; 22 wraps to 10, which is 300°.
        QTest::newRow("local time, 22:00 is 10") << utc("2026-07-02T02:00:00Z") << false << true << false
                                                 << 10.0 / 12 * 2 * pi << 0.0 << 0.0;
    }
    void handAngles()
    {
        QFETCH(Date, date);
        QFETCH(bool, useUTC);
        QFETCH(bool, reducedMotion);
        QFETCH(bool, widget);
        QFETCH(double, hour);
        QFETCH(double, minute);
        QFETCH(double, second);
        const SkagenFace::Angles a = SkagenFace::handAngles(date, useUTC, reducedMotion, widget);
        QVERIFY(std::abs(a.hour - hour) < 1e-9);
        QVERIFY(std::abs(a.minute - minute) < 1e-9);
        // `second` is optional, so its presence is tested before it is dereferenced. Its tolerance
        // is wider because the second hand turns 720 times as fast as the hour hand, and the same
        // tiny error in time moves it that much more.
        if (second < 0)
            QVERIFY(!a.second);
        else
            QVERIFY(a.second && std::abs(*a.second - second) < 1e-6);
    }

    // The hands stand where the time says, in each palette: minute and hour
    // hands in the text colour, the second hand in the accent.
    void handsOnTheDial_data()
    {
        QTest::addColumn<FacePalette>("palette");
        QTest::addColumn<Date>("date");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<double>("hourAngle");
        QTest::addColumn<double>("minuteAngle");
        QTest::addColumn<double>("secondAngle");
        // 03:00:20 UTC: hour a hair past 3, minute a hair past 12, second at 4.
        const Date three = utc("2026-03-01T03:00:20Z");
        // In degrees: the hour hand at 90.17, the minute hand at 2 and the second hand at 120, far
        // enough apart to sample one without touching another.
        const double h3 = (3 + 20.0 / 3600) / 12 * 2 * pi, m3 = 20.0 / 3600 * 2 * pi, s3 = 20.0 / 60 * 2 * pi;
        QTest::newRow("bio") << FacePalette::bio() << three << true << h3 << m3 << s3;
        QTest::newRow("sodium") << FacePalette::sodium() << three << true << h3 << m3 << s3;
        QTest::newRow("light") << lightPalette() << three << true << h3 << m3 << s3;
        // 19:40:45 UTC is 14:40:45 in New York.
        const Date later = utc("2026-03-01T19:40:45Z");
        // Local 14:40:45 gives hour 2.679 × 30 = 80.4°, minute 40.75 × 6 = 244.5° and second 270°.
        QTest::newRow("local") << FacePalette::bio() << later << false << (2 + 40.75 / 60) / 12 * 2 * pi
                               << 40.75 / 60 * 2 * pi << 0.75 * 2 * pi;
    }
    void handsOnTheDial()
    {
        QFETCH(FacePalette, palette);
        QFETCH(Date, date);
        QFETCH(bool, useUTC);
        QFETCH(double, hourAngle);
        QFETCH(double, minuteAngle);
        QFETCH(double, secondAngle);
        FaceEnvironment env = environment(palette);
        env.useUTC = useUTC;
        // The render scale and the Dial scale must be the same number, or the samples land beside
        // the hands.
        const QImage image = render(date, env, kSize, 3);
        const Dial d(kSize, 3);
        const QColor text = palette.text.toQColor();
        const QColor accent = palette.accent.toQColor();
        // Each radius lies on its own hand: 0.3 is short of the hour hand's end, 0.5 short of the
        // minute hand's, and 0.6 is past both, where only the second hand reaches.
        QVERIFY(near(image, d.at(hourAngle, 0.3), text));
        QVERIFY(near(image, d.at(minuteAngle, 0.5), text));
        QVERIFY(near(image, d.at(secondAngle, 0.6), accent));
        // The hour hand ends at 0.38 R and the minute hand at 0.56 R.
        QVERIFY(!near(image, d.at(hourAngle, 0.45), text, 40));
        QVERIFY(!near(image, d.at(minuteAngle, 0.6), text, 40));
        // Beside a hand, no hand.
        QVERIFY(!near(image, d.at(minuteAngle + 0.15, 0.5), text, 40));
        // The accent centre cap.
        QVERIFY(near(image, QPointF(d.cx, d.cy) * 3, accent, 4));
        // The canvas around the plate is the background.
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(2, 2)), palette.background.toQColor(), 1));
    }

    // A widget: the second hand is gone and the minute hand stands on the whole minute.
    void widgetRendering()
    {
        FaceEnvironment env = environment();
        // Motion is left on so that widgetRendering alone has to hold the hands still.
        env.reducedMotion = false;
        env.widgetRendering = true;
        const Dial d(kSize);
        const QImage image = render(utc("2026-03-01T03:00:20.4Z"), env);
        for (double radius : {0.2, 0.4, 0.6})
            QVERIFY(!near(image, d.at(20.0 / 60 * 2 * pi, radius), FacePalette::bio().accent.toQColor(), 60));
        QCOMPARE(image, render(utc("2026-03-01T03:00:59.9Z"), env));
        // The next minute must look different; without this check the equality above would also
        // pass for a face whose hands never move.
        QVERIFY(image != render(utc("2026-03-01T03:01:00Z"), env));
    }

    void reducedMotionStepsWholeSeconds()
    {
        FaceEnvironment env = environment();
        const QImage a = render(utc("2026-03-01T03:00:20.1Z"), env);
        QCOMPARE(render(utc("2026-03-01T03:00:20.9Z"), env), a);
        // With motion on, the 0.8 s between the two dates turn the second hand by 4.8°, so the
        // pictures must differ.
        env.reducedMotion = false;
        QVERIFY(render(utc("2026-03-01T03:00:20.9Z"), env) != render(utc("2026-03-01T03:00:20.1Z"), env));
    }

    // The plate, its stripes (at the pitch of the canvas's size, only inside
    // 0.55 R) and its soft shadow.
    void plateAndStripes_data()
    {
        QTest::addColumn<FacePalette>("palette");
        QTest::addColumn<QSize>("size");
        QTest::newRow("dark") << FacePalette::bio() << kSize;
        QTest::newRow("light") << lightPalette() << kSize;
        QTest::newRow("small: the 3-point pitch") << FacePalette::bio() << QSize(200, 100);
    }
    void plateAndStripes()
    {
        QFETCH(FacePalette, palette);
        QFETCH(QSize, size);
        // 03:00:00: hands up and to the right, the lower left quarter is clear.
        const QImage image = render(utc("2026-03-01T03:00:00Z"), environment(palette), size, 4);
        const double s = 4;
        const Dial d(size);
        const QColor plate = plateColour(palette);
        // Takes points and converts to pixels here. `d` is therefore built without a scale; giving
        // it one would multiply twice.
        auto px = [&](QPointF p) { return test::qColorAt(image, p * s); };
        // On the plate outside the stripes and the ticks.
        QVERIFY(test::colorNear(px(d.at(1.25 * pi, 0.65)), plate, 6));
        QVERIFY(test::colorNear(px(d.at(0.75 * pi, 0.88)), plate, 6));
        // Off the plate, the background (far from the shadow).
        QVERIFY(test::colorNear(image.pixelColor(1, 1), palette.background.toQColor(), 1));

        // Stripes along a row below the centre: runs starting every pitch.
        const double pitch = std::max(0.042 * d.R, 3.0);
        // For the 600 canvas the pitch is 0.042 × 276 = 11.59 points. For 200 × 100, R is 46 and
        // 0.042 × 46 = 1.93, so the floor of 3 applies.
        const double y = (d.cy + 0.2 * d.R) * s;
        const QColor stripe = over(palette.text.withOpacity(palette.isLight ? 0.08 : 0.12), Color::fromQColor(plate));
        QList<double> starts;
        bool inStripe = false;
        // At 0.2 R below the centre the 0.55 R circle reaches √(0.55² − 0.2²) = 0.51 R sideways,
        // so a scan from 0.5 R to 0.1 R left of the centre stays inside the striped area.
        for (int x = int((d.cx - 0.5 * d.R) * s); x < int((d.cx - 0.1 * d.R) * s); ++x) {
            // Stripe and plate colours are close together, so a pixel must match the stripe and
            // also be distinct from the plate to count.
            const bool onStripe = test::colorNear(image.pixelColor(x, int(y)), stripe, 4)
                && !test::colorNear(image.pixelColor(x, int(y)), plate, 2);
            if (onStripe && !inStripe)
                starts << x / s;
            inStripe = onStripe;
        }
        // Guards the loop that follows, which would pass without checking anything if no stripes
        // were found.
        QVERIFY2(starts.size() >= 3, qPrintable(QString::number(starts.size())));
        // Starts are found in steps of one pixel, 0.25 points at scale 4, so the 0.3 limit allows
        // a one-pixel rounding shift and no more.
        for (int i = 1; i < starts.size(); ++i)
            QVERIFY2(std::abs(starts[i] - starts[i - 1] - pitch) < 0.3,
                     qPrintable(QStringLiteral("%1 against %2").arg(starts[i] - starts[i - 1]).arg(pitch)));
        // Outside the stripes' circle, none.
        QVERIFY(test::colorNear(px(d.at(1.25 * pi, 0.6)), plate, 6));
        // The shadow falls below the plate more than above it.
        const QColor below = px(QPointF(d.cx, d.cy + 0.93 * d.R));
        const QColor above = px(QPointF(d.cx, d.cy - 0.93 * d.R));
        if (palette.isLight)
            QVERIFY2(below.lightness() < above.lightness(),
                     qPrintable(QStringLiteral("%1 %2").arg(below.lightness()).arg(above.lightness())));
    }

    // widgetCompact takes the word away and nothing else.
    void compactHidesTheName()
    {
        FaceEnvironment env = environment();
        const Date date = utc("2026-03-01T06:30:30Z");  // all three hands down, clear of the word
        const QImage full = render(date, env);
        env.widgetCompact = true;
        const QImage compact = render(date, env);
        const Dial d(kSize);
        // Spans 0.3 R to either side of the centre and from 0.4 R to 0.22 R above it: (217, 189),
        // 165 × 49 pixels. QRect::bottom() and right() are the last row and column inside, hence
        // the `<=` in the loops.
        const QRect word(int(d.cx - 0.3 * d.R), int(d.cy - 0.4 * d.R), int(0.6 * d.R), int(0.18 * d.R));
        QVERIFY(full.copy(word) != compact.copy(word));
        int brightFull = 0, brightCompact = 0;
        for (int y = word.top(); y <= word.bottom(); ++y)
            for (int x = word.left(); x <= word.right(); ++x) {
                // The comparison adds 0 or 1, so the sums count bright pixels. Plate and stripes
                // must stay below the limit, since the compact picture has to reach exactly 0.
                brightFull += full.pixelColor(x, y).lightness() > 150;
                brightCompact += compact.pixelColor(x, y).lightness() > 150;
            }
        QVERIFY(brightFull > 50);
        QCOMPARE(brightCompact, 0);
        // Everywhere else the two pictures agree.
        QImage a = full, b = compact;
        // Blacking out the same rectangle in both copies leaves only pixels outside the word to
        // differ. Writing to a QImage copy detaches it, so `full` and `compact` keep their pixels.
        for (QImage* img : {&a, &b})
            for (int y = word.top(); y <= word.bottom(); ++y)
                for (int x = word.left(); x <= word.right(); ++x)
                    img->setPixelColor(x, y, Qt::black);
        QCOMPARE(a, b);
    }

    void deterministic()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        const Date date = utc("2026-03-01T10:09:08.25Z");
        const QImage a = render(date, env, QSize(500, 320));
        // Calls the helper with its default scale, while render() passes 1 explicitly; both must
        // give the same picture.
        QCOMPARE(test::renderFace(SkagenFace(), QSize(500, 320), date, env), a);
    }
};

// The Q_OBJECT class is declared in this .cpp, so its moc output has to be included after it for
// the test to link.
QTEST_MAIN(TestSkagenFace)
#include "tst_SkagenFace.moc"
