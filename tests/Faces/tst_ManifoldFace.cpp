/*
 * Renders the manifold clock face at fixed instants and checks chosen pixels, along with its
 * descriptor, colour conversion and blade counts. Two helpers carry the pixel tests: one draws a
 * fresh face into an image, the other turns a clock angle and a share of the dial radius into the
 * pixel to sample. Expected values come from the angles of the time shown, from a second way of
 * drawing the same frame, or from an earlier render. Some frames are drawn merely to fill what is
 * kept between renders, so the order of those calls matters.
 */
#include "Faces/ManifoldFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace horvex;

namespace {

using test::utc;

constexpr double pi = std::numbers::pi;

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = FacePalette::bio();
    return env;
}

// Every call builds a new ManifoldFace, so anything one frame leaves for the next must be held
// outside the face object.
QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(ManifoldFace(), size, date, env);
}

// The point at a clock angle in degrees (clockwise from 12) and a fraction of R.
QPoint at(QSize size, double degrees, double radius)
{
    // The 0.46 has to match the dial the face draws. On 1200 by 700 the radius is 322, so 90
    // degrees at 0.85 gives (600 + 273.7, 350), rounded to (874, 350).
    const double R = 0.46 * std::min(size.width(), size.height());
    const double a = degrees * pi / 180;
    return QPointF(size.width() / 2.0 + radius * R * std::sin(a), size.height() / 2.0 - radius * R * std::cos(a))
        .toPoint();
}

} // namespace

class TestManifoldFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = ManifoldFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("manifold"));
        QCOMPARE(d.name, QStringLiteral("Manifold"));
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        // A failed QCOMPARE returns from the function, so the indexed reads below happen just when
        // the list holds exactly two palettes.
        QCOMPARE(d.customPalettes.size(), 2);
        QCOMPARE(d.customPalettes[0].id, QStringLiteral("bio"));
        QCOMPARE(d.customPalettes[1].id, QStringLiteral("mono"));
    }

    void hsl_data()
    {
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("saturation");
        QTest::addColumn<double>("lightness");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("red") << 0.0 << 1.0 << 0.5 << QColor(255, 0, 0);
        QTest::newRow("green") << 120.0 << 1.0 << 0.5 << QColor(0, 255, 0);
        QTest::newRow("blue") << 240.0 << 1.0 << 0.5 << QColor(0, 0, 255);
        // -120 + 360 = 240, the blue row; in the next row 420 - 360 = 60, which is yellow.
        QTest::newRow("negative hue wraps") << -120.0 << 1.0 << 0.5 << QColor(0, 0, 255);
        QTest::newRow("hue above 360") << 420.0 << 1.0 << 0.5 << QColor(255, 255, 0);
        QTest::newRow("grey") << 77.0 << 0.0 << 0.5 << QColor(128, 128, 128);
        // Chroma is (1 - |2 x 0.58 - 1|) x 0.78 = 0.655 and the lowest channel 0.58 - 0.655 / 2 =
        // 0.252, so blue is 64 and red 231; green lies 28/60 of the way up, at 142.
        QTest::newRow("warm first blade") << 28.0 << 0.78 << 0.58 << QColor(231, 142, 64);
    }
    void hsl()
    {
        QFETCH(double, hue);
        QFETCH(double, saturation);
        QFETCH(double, lightness);
        QFETCH(QColor, expected);
        QVERIFY2(test::colorNear(ManifoldFace::color(hue, saturation, lightness).toQColor(), expected, 1),
                 qPrintable(ManifoldFace::color(hue, saturation, lightness).toQColor().name()));
    }

    void bladeCounts_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("minuteBlades");
        QTest::addColumn<int>("hourBlades");
        // The expected counts fit max(6, minute) for the minute fan, and 4 plus three per elapsed
        // hour, rounded down, for the hour fan: 3:30 gives 4 + 10.5, so 14, and 11:59 gives 4 +
        // 35.95, so 39.
        QTest::newRow("12:00") << 0 << 0 << 6 << 4;
        QTest::newRow("12:05 still six") << 0 << 5 << 6 << 4;
        QTest::newRow("12:06") << 0 << 6 << 6 << 4;
        QTest::newRow("3:30") << 3 << 30 << 30 << 14;
        QTest::newRow("11:59") << 11 << 59 << 59 << 39;
    }
    void bladeCounts()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, minuteBlades);
        QFETCH(int, hourBlades);
        const double m = minute / 60.0;
        QCOMPARE(ManifoldFace::minuteBladeCount(m), minuteBlades);
        QCOMPARE(ManifoldFace::hourBladeCount(hour, m), hourBlades);
    }

    // The cream minute and hour hands point at the time, local or UTC.
    void handsOnCanvas_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("minuteDegrees");
        QTest::addColumn<double>("hourDegrees");
        // The minute hand turns 6 degrees a minute and the hour hand half a degree: thirty seconds
        // past twelve is 3 and 0.25 degrees, and 03:15 in the next row is 90 and 97.5.
        QTest::newRow("12:00:30 utc") << "2024-05-01T12:00:30Z" << true << QSize(800, 800) << 3.0 << 0.25;
        QTest::newRow("03:15 utc wide") << "2024-05-01T03:15:00Z" << true << QSize(1200, 700) << 90.0 << 97.5;
        // 14:40 UTC is 10:40 in New York.
        QTest::newRow("10:40 local tall") << "2024-05-01T14:40:00Z" << false << QSize(600, 900) << 240.0 << 320.0;
    }
    void handsOnCanvas()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QSize, size);
        QFETCH(double, minuteDegrees);
        QFETCH(double, hourDegrees);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        const QImage image = render(size, utc(instant.toLatin1().constData()), env);
        // The expected blues of the two hands, 233 and 208, are 25 apart, more than twice the
        // tolerance of 12, so one colour can't pass for both.
        QVERIFY(test::colorNear(image.pixelColor(at(size, minuteDegrees, 0.85)), QColor(255, 251, 233), 12));
        QVERIFY(test::colorNear(image.pixelColor(at(size, hourDegrees, 0.5)), QColor(255, 241, 208), 12));
        // The brass hub sits on the centre: white at its very middle.
        QVERIFY(test::colorNear(image.pixelColor(at(size, 0, 0)), QColor(255, 255, 255), 16));
    }

    // At 12:45 the minute fan fills three quarters of the dial, warm at 12 and
    // cool at its leading edge; the last quarter shows the background.
    void fanRunsWarmToCool()
    {
        const QSize size(900, 900);
        const QImage image = render(size, utc("2024-05-01T12:45:00Z"), environment());
        const double step = 270.0 / 45;  // 45 blades, 6 degrees each
        // Samples lie 0.46 of a step into a blade, at 2.76 degrees for the first and 266.76 for
        // the last, which keeps the last one off the minute hand's own angle of 270.
        const QColor first = image.pixelColor(at(size, 0.46 * step, 0.8));
        const QColor last = image.pixelColor(at(size, 44 * step + 0.46 * step, 0.8));
        QVERIFY2(first.red() > first.blue() + 60, qPrintable(first.name()));
        QVERIFY2(last.blue() > last.red() + 60, qPrintable(last.name()));
        QVERIFY(test::colorNear(image.pixelColor(at(size, 315, 0.8)), FacePalette::bio().background.toQColor(), 2));
    }

    // The palette changes the background alone.
    void palettesChangeOnlyTheBackground()
    {
        const QSize size(600, 600);
        const Date date = utc("2024-05-01T07:35:20Z");
        FaceEnvironment env = environment();
        const QImage bio = render(size, date, env);
        env.palette = FacePalette::mono();
        const QImage mono = render(size, date, env);
        QCOMPARE(mono.pixelColor(2, 2), QColor(0, 0, 0));
        QCOMPARE(bio.pixelColor(2, 2), FacePalette::bio().background.toQColor());
        // At 07:35:20 the minute fan reaches 212 degrees, so the point at 90 degrees lies on the
        // fan in both pictures.
        const QPoint blade = at(size, 90, 0.8);
        QVERIFY(test::colorNear(bio.pixelColor(blade), mono.pixelColor(blade), 6));
    }

    void reducedMotionMovesInWholeSeconds()
    {
        const QSize size(500, 500);
        FaceEnvironment env = environment();
        // Both instants share one second, in which the minute angle grows by 0.08 degrees from one
        // to the other. The first check makes sure the frames differ at all before reduced motion
        // has to make them equal.
        const Date a = utc("2024-05-01T07:35:20.100Z"), b = utc("2024-05-01T07:35:20.900Z");
        QVERIFY(render(size, a, env) != render(size, b, env));
        env.reducedMotion = true;
        QCOMPARE(render(size, a, env), render(size, b, env));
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
        const QImage image = test::renderFace(ManifoldFace(), size, utc("2024-05-01T07:35:20Z"), environment());
        QCOMPARE(image.size(), size);
        // The dial is 184 wide around x = 1500, far from x = 100. The condition also keeps this
        // read away from the empty and one-pixel images.
        if (size.width() == 3000) {
            // Only the background beyond the dial, which follows the shorter side.
            QCOMPARE(image.pixelColor(100, 100), FacePalette::bio().background.toQColor());
        }
    }

    // Off the pixel grid the fans are drawn by the surface itself: the fans
    // the face draws into pixels of its own match those, within a level or
    // two on edges.
    void fansMatchTheSurfaceDrawing_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("fans"); // whether any blade is open to tell the two ways apart
        QTest::newRow("09:41 wide") << "2024-06-21T09:41:07.250Z" << QSize(640, 420) << 1.0 << true;
        // Three and a half minutes open 21 degrees, which six blades share at 3.5 degrees each
        // instead of 6.
        QTest::newRow("12:03 six squeezed blades") << "2024-06-21T12:03:30Z" << QSize(500, 500) << 1.0 << true;
        QTest::newRow("03:58 two pixels a point") << "2025-09-14T03:58:12.800Z" << QSize(300, 240) << 2.0 << true;
        // With no blade open the two ways may give the same picture, so this row skips the check
        // that they differ.
        QTest::newRow("12:00:00 collapsed fans") << "2024-06-21T00:00:00Z" << QSize(400, 400) << 1.0 << false;
    }
    void fansMatchTheSurfaceDrawing()
    {
        QFETCH(QString, instant);
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(bool, fans);
        const Date date = utc(instant.toLatin1().constData());
        const QImage pixels =
            test::renderFace(ManifoldFace(), size, date, environment(), FacePalette::bio().background, scale);
        const QImage surface =
            test::renderFaceOffGrid(ManifoldFace(), size, date, environment(), FacePalette::bio().background, scale);
        QCOMPARE(pixels.size(), surface.size());
        if (fans)
            QVERIFY(pixels != surface); // the two ways really were taken
        int worst = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb a = pixels.pixel(x, y), b = surface.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
    }

    // What the face keeps from frame to frame follows the canvas, the minute
    // and the palette: a frame drawn after others equals the same frame
    // drawn first.
    void keptPicturesFollowTheirInputs()
    {
        const Date date = utc("2024-05-01T07:35:20Z");
        const QImage first = render(QSize(400, 300), date, environment());
        // The result is thrown away. This frame and the mono one below change size, minute and
        // palette after the first frame, so a picture kept without regard to one of them can show
        // up in the last comparison.
        render(QSize(640, 480), utc("2024-05-01T07:36:20Z"), environment());
        FaceEnvironment mono = environment();
        mono.palette = FacePalette::mono();
        render(QSize(400, 300), utc("2024-05-01T08:59:20Z"), mono);
        QCOMPARE(render(QSize(400, 300), date, environment()), first);
    }

    // A canvas of 2^31 pixels or more a side no longer fits whole-pixel rectangles: the corner of
    // the picture is drawn by the surface, the ground with the fans far off, as it lies.
    void absurdCanvases_data()
    {
        QTest::addColumn<SizeF>("size");
        QTest::addColumn<double>("scale");
        // 2^31 is one more than the largest 32-bit int, and 3e9 points at scale 2 are 6e9 pixels
        // across, hence the floating-point sizes.
        QTest::newRow("2^31 points a side") << SizeF(2147483648.0, 2147483648.0) << 1.0;
        QTest::newRow("3e9 points wide at scale 2") << SizeF(3e9, 40) << 2.0;
    }
    void absurdCanvases()
    {
        QFETCH(SizeF, size);
        QFETCH(double, scale);
        const QImage image =
            test::renderFaceCorner(ManifoldFace(), QSize(40, 40), size, scale, utc("2024-05-01T07:35:20Z"), environment());
        const QColor ground = FacePalette::bio().background.toQColor();
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(0.5, 0.5)), ground, 1));
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(39.5, 39.5)), ground, 1));
    }

    void deterministic()
    {
        const Date date = utc("2024-05-01T10:20:30.25Z");
        // Fills whatever is kept between frames first, so both compared frames start from the same
        // state.
        render(QSize(500, 500), date, environment());
        QCOMPARE(render(QSize(500, 500), date, environment()), render(QSize(500, 500), date, environment()));
    }
};

QTEST_MAIN(TestManifoldFace)
#include "tst_ManifoldFace.moc"
