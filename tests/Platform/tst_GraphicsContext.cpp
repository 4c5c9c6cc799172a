// Geometry, paint and compositing of the drawing surface, checked on real pixels.

#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/GraphicsContextPrivate.h"
#include "Platform/Surface/PixelMath.h"
#include "support/FaceRender.h"

#include <QLibraryInfo>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

using namespace horvex;
using namespace horvex::test;

namespace {

constexpr double pi = std::numbers::pi;

QColor rgb(int r, int g, int b, int a = 255) { return QColor(r, g, b, a); }

// More than half covered: the threshold is an alpha above 128. It suits canvases that start
// transparent; over an opaque background the alpha is 255 everywhere, so tests with a background
// compare colours instead. A paint of alpha 0.6 still counts as ink, since 0.6 × 255 = 153.
bool inked(const QImage& img, QPointF p) { return qColorAt(img, p).alpha() > 128; }

// Alpha is included because several checks compare pixels of a transparent canvas, where the
// colour channels alone would not explain a mismatch.
QString describe(QColor c)
{
    return QStringLiteral("(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Built on QVERIFY2, so a mismatch returns from the enclosing function; it therefore belongs in
// functions and lambdas that return void. Both colour arguments appear twice in the expansion, so
// pass expressions that give the same result when evaluated again.
#define QCOMPARE_COLOR(actual, expected, tol)                                                                          \
    QVERIFY2(colorNear((actual), (expected), (tol)),                                                                   \
             qPrintable(QStringLiteral("got %1, expected %2").arg(describe(actual), describe(expected))))

// A five-pointed star drawn in one stroke: its centre is wound twice, so it
// is filled under non-zero winding and empty under even-odd.
Path pentagram(QPointF c, double r)
{
    Path p;
    for (int i = 0; i < 5; ++i) {
        // Starts at the top, since y grows downward, and steps by 4π/5 = 144 degrees, which skips
        // a corner each time: -90, 54, 198, 342, 486. Five such steps make 720 degrees, two whole
        // turns about the centre, which is where the winding number of two comes from.
        const double a = -pi / 2 + i * 4 * pi / 5;
        const QPointF pt = c + QPointF(std::cos(a), std::sin(a)) * r;
        if (i == 0)
            p.move(pt);
        else
            p.addLine(pt);
    }
    // The loop draws four edges; closing the subpath adds the fifth, from the last corner back to
    // the top.
    p.closeSubpath();
    return p;
}

using Draw = std::function<void(GraphicsContext&)>;

} // namespace

// Test columns pass through Qt's meta-type system, so a type used with addColumn and QFETCH has to
// be declared to it. The macro specialises a template of Qt's and must stand at global scope,
// which is why the unnamed namespace ends before it and the other two types are written with their
// full names.
Q_DECLARE_METATYPE(Draw)
Q_DECLARE_METATYPE(horvex::Color)
Q_DECLARE_METATYPE(horvex::Text)

class tst_GraphicsContext : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds tests through the meta-object: a private slot is run because it is declared
    // here, and an ordinary member function would be skipped without a word.
    void positiveRotationTurnsClockwise();
    void transformsComposeInOrder();
    // A slot ending in _data is not a test itself. Qt Test calls it first to fill the table, then
    // runs the slot of the same name without the suffix once for each row. The two names must be
    // changed together, or the test finds no rows to fetch from.
    void arcGeometry_data();
    void arcGeometry();
    void arcJoinsCurrentPointWithLine();
    void arcSweepOnScreen_data();
    void arcSweepOnScreen();
    void fillUsesNonZeroWinding();
    void clipsIntersect();
    void clipIsAntialiasedAndNonZero();
    void opacityMultipliesAlpha();
    void plusLighterAddsPremultipliedChannels_data();
    void plusLighterAddsPremultipliedChannels();
    void layerComposesOnceUnderParentOpacity();
    void layerComposesOnceUnderParentBlendMode();
    void layerStateStaysInside();
    void layerWithoutEffectsNeedsNoOffscreenImage();
    void strokeDefaults();
    void translucentStrokeComposesOnce_data();
    void translucentStrokeComposesOnce();
    void manyTranslucentStrokesShareOneImage_data();
    void manyTranslucentStrokesShareOneImage();
    void translucentStrokeBeyondReach_data();
    void translucentStrokeBeyondReach();
    void miterLimit_data();
    void miterLimit();
    void dashesAreInPoints_data();
    void dashesAreInPoints();
    void linearGradientClampsBeyondEnds();
    void radialGradientClampsBeyondRadii();
    void farRadialGradientsLayTheirColour_data();
    void farRadialGradientsLayTheirColour();
    void evenlySpacedGradientColors();
    void gradientStopsSortedAndSharp();
    void hugeShapesStillDraw_data();
    void hugeShapesStillDraw();
    void continuousRoundedRectEasesIntoEdges();
    void roundedRectRadiusIsClamped();
    void nonFiniteInputIsSkipped_data();
    void nonFiniteInputIsSkipped();
    void doubleScaleGivesSamePictureAtDoubleResolution();
    void imageScaledIntoRect();
    void imageOnWholePixelsKeepsItsPixels_data();
    void imageOnWholePixelsKeepsItsPixels();
    void imageCropped();
    void namedImageFromResources();
    void samplePicture();
    void drawnAreaHoldsEveryPixelDrawn_data();
    void drawnAreaHoldsEveryPixelDrawn();
    void imageWithKnownInkLandsAsTheWholeImage_data();
    void imageWithKnownInkLandsAsTheWholeImage();
    void canvasPixelsLandInOrder();
    void canvasPixelsOnlyWhereWritingIsDrawing_data();
    void canvasPixelsOnlyWhereWritingIsDrawing();
    void textLaidOutBeforeServesOnlyItsLikes_data();
    void textLaidOutBeforeServesOnlyItsLikes();
};

void tst_GraphicsContext::positiveRotationTurnsClockwise()
{
    const QImage img = renderDrawing(QSize(100, 100), [](GraphicsContext& c) {
        c.translateBy(50, 50);
        // With y pointing down, a quarter turn takes local (x, 0) to (0, x). The bar's point (30,
        // 0) thus lands on canvas (50, 80). The two empty probes tell the wrong outcomes apart:
        // ink at (80, 50) would mean no turn, ink at (50, 20) a turn the other way.
        c.rotate(pi / 2);
        c.fill(Path(QRectF(0, -3, 40, 6)), Shading::color(Color::white()));  // a bar along +x
    });
    QVERIFY(inked(img, {50, 80}));   // the +x bar now points down
    QVERIFY(!inked(img, {80, 50}));
    QVERIFY(!inked(img, {50, 20}));
}

void tst_GraphicsContext::transformsComposeInOrder()
{
    // Translate then scale: the scale acts about the new origin.
    const QImage img = renderDrawing(QSize(100, 100), [](GraphicsContext& c) {
        // Local (10, 10) becomes (20 + 2·10, 10 + 3·10) = (40, 40), so the ink spans 20 by 30
        // pixels from (20, 10). If the scale also acted on the translation, the square would start
        // at (40, 30) instead.
        c.translateBy(20, 10);
        c.scaleBy(2, 3);
        c.fill(Path(QRectF(0, 0, 10, 10)), Shading::color(Color::white()));
    });
    QCOMPARE(inkBounds(img, Qt::transparent, 100), QRect(20, 10, 20, 30));
    // Mirroring with a negative scale.
    const QImage mirrored = renderDrawing(QSize(100, 100), [](GraphicsContext& c) {
        c.translateBy(50, 0);
        // The mapping is x' = 50 - x, so the square's 0 to 10 becomes 40 to 50. The negative
        // factor also reverses the outline's direction, which must not stop it from filling.
        c.scaleBy(-1, 1);
        c.fill(Path(QRectF(0, 0, 10, 10)), Shading::color(Color::white()));
    });
    QCOMPARE(inkBounds(mirrored, Qt::transparent, 100), QRect(40, 0, 10, 10));
}

void tst_GraphicsContext::arcGeometry_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("middle");
    QTest::addColumn<QPointF>("last");
    // Coordinate of a point at 45 degrees on the circle of radius 10, about 7.07; it marks the
    // half-way point of the quarter arcs and, negated, of the long way round.
    const double s = std::sqrt(0.5) * 10;
    // Centre (0, 0), radius 10.
    QTest::newRow("0 to pi/2, flag false: right, then below") << 0.0 << pi / 2 << false << QPointF(10, 0)
                                                               << QPointF(s, s) << QPointF(0, 10);
    // Angles grow from +x toward +y, which is down on the screen. With the flag true the angle
    // decreases, so going from 0 to π/2 means sweeping down to -3π/2. Half-way is -3π/4, the upper
    // left at (-s, -s).
    QTest::newRow("0 to pi/2, flag true: the long way over the top")
        << 0.0 << pi / 2 << true << QPointF(10, 0) << QPointF(-s, -s) << QPointF(0, 10);
    // With the flag false the angle must increase, so an end below the start is moved on by a full
    // turn: π runs up to 2π and passes 3π/2, which is the top.
    QTest::newRow("pi to 0, flag false: over the top") << pi << 0.0 << false << QPointF(-10, 0) << QPointF(0, -10)
                                                         << QPointF(10, 0);
    QTest::newRow("pi/2 to 0, flag true: back up the lower right")
        << pi / 2 << 0.0 << true << QPointF(0, 10) << QPointF(s, s) << QPointF(10, 0);
    QTest::newRow("-pi/2 to pi/2, flag false: right half") << -pi / 2 << pi / 2 << false << QPointF(0, -10)
                                                             << QPointF(10, 0) << QPointF(0, 10);
}

void tst_GraphicsContext::arcGeometry()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(bool, clockwise);
    QFETCH(QPointF, first);
    QFETCH(QPointF, middle);
    QFETCH(QPointF, last);
    // The path is empty beforehand, so its outline is the arc alone and the percentages below
    // measure along the arc with no joining line in front.
    Path p;
    p.addArc(QPointF(0, 0), 10, start, end, clockwise);
    const QPainterPath& q = p.qtPath();
    auto near = [](QPointF a, QPointF b) { return QLineF(a, b).length() < 0.05; };
    QVERIFY2(near(q.pointAtPercent(0), first), qPrintable(QString::number(q.pointAtPercent(0).x())));
    // Both directions share their start and end points, so this half-way point is what tells them
    // apart. The tolerance of 0.05 leaves room for the curves that stand in for a circle.
    QVERIFY2(near(q.pointAtPercent(0.5), middle),
             qPrintable(QStringLiteral("%1,%2").arg(q.pointAtPercent(0.5).x()).arg(q.pointAtPercent(0.5).y())));
    QVERIFY(near(q.pointAtPercent(1), last));
    QVERIFY(near(*p.currentPoint(), last));
}

void tst_GraphicsContext::arcJoinsCurrentPointWithLine()
{
    Path p;
    p.move(QPointF(0, 0));
    p.addArc(QPointF(50, 50), 20, 0, pi / 2, false);
    const QPainterPath& q = p.qtPath();
    // Element 0 is the move to (0, 0), element 1 the joining line and the rest the arc's curve, so
    // fewer than three elements would mean a missing part. The line must end at the arc's start,
    // centre plus radius: (50 + 20, 50) = (70, 50).
    QVERIFY(q.elementCount() >= 3);
    QCOMPARE(q.elementAt(1).type, QPainterPath::LineToElement);
    QCOMPARE(QPointF(q.elementAt(1)), QPointF(70, 50));
    // An empty path starts at the arc instead.
    Path fresh;
    fresh.addArc(QPointF(50, 50), 20, 0, pi / 2, false);
    QCOMPARE(fresh.qtPath().elementAt(0).type, QPainterPath::MoveToElement);
    QCOMPARE(QPointF(fresh.qtPath().elementAt(0)), QPointF(70, 50));
}

void tst_GraphicsContext::arcSweepOnScreen_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<QList<QPointF>>("ink");
    QTest::addColumn<QList<QPointF>>("clear");
    // Circle about (50, 50) of radius 40: right (90,50), below (50,90), left (10,50), above (50,10).
    const QPointF lowerRight(50 + 28.3, 50 + 28.3), upperRight(50 + 28.3, 50 - 28.3);
    // The probes avoid (90, 50) and (50, 90), where these quarter arcs begin and end: a butt cap
    // cuts right through there, and the coverage of the pixel would depend on rounding.
    QTest::newRow("quarter toward increasing angles")
        << 0.0 << pi / 2 << false << QList<QPointF>{lowerRight} << QList<QPointF>{upperRight, {10, 50}, {50, 10}};
    QTest::newRow("three quarters toward decreasing angles")
        << 0.0 << pi / 2 << true << QList<QPointF>{upperRight, {10, 50}, {50, 10}} << QList<QPointF>{lowerRight};
    // Start and end fall on the same point of the circle. The row makes sure that a sweep of
    // exactly 2π gives the full ring and is not reduced to an empty arc.
    QTest::newRow("whole turn") << 0.0 << 2 * pi << false << QList<QPointF>{lowerRight, upperRight, {10, 50}}
                                << QList<QPointF>{};
}

void tst_GraphicsContext::arcSweepOnScreen()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(bool, clockwise);
    QFETCH(QList<QPointF>, ink);
    QFETCH(QList<QPointF>, clear);
    const QImage img = renderDrawing(QSize(100, 100), [&](GraphicsContext& c) {
        Path p;
        // Radius 40 with a stroke of 6 inks the ring between 37 and 43 from the centre, so probes
        // placed on the circle itself have about 3 pixels of ink on either side.
        p.addArc(QPointF(50, 50), 40, start, end, clockwise);
        c.stroke(p, Shading::color(Color::white()), 6);
    });
    for (const QPointF& pt : ink)
        QVERIFY2(inked(img, pt), qPrintable(QStringLiteral("no ink at %1,%2").arg(pt.x()).arg(pt.y())));
    for (const QPointF& pt : clear)
        QVERIFY2(!inked(img, pt), qPrintable(QStringLiteral("ink at %1,%2").arg(pt.x()).arg(pt.y())));
}

void tst_GraphicsContext::fillUsesNonZeroWinding()
{
    const QImage img = renderDrawing(QSize(100, 100), [](GraphicsContext& c) {
        c.fill(pentagram(QPointF(50, 50), 45), Shading::color(Color::white()));
    });
    QVERIFY(inked(img, {50, 52}));  // the doubly wound centre
    QVERIFY(inked(img, {50, 12}));  // a point of the star
    QVERIFY(!inked(img, {5, 95}));
}

void tst_GraphicsContext::clipsIntersect()
{
    const QImage img = renderDrawing(QSize(100, 100), [](GraphicsContext& c) {
        c.clip(Path(QRectF(0, 0, 50, 100)));   // left half
        c.clip(Path(QRectF(0, 0, 100, 50)));   // top half: narrows, never replaces
        c.fill(Path(QRectF(0, 0, 100, 100)), Shading::color(Color::white()));
    });
    QCOMPARE(inkBounds(img, Qt::transparent, 10), QRect(0, 0, 50, 50));
    // A clip made under a transform is the transformed shape.
    const QImage moved = renderDrawing(QSize(100, 100), [](GraphicsContext& c) {
        c.translateBy(60, 60);
        c.clip(Path(QRectF(0, 0, 20, 20)));
        // Undoing the translation before the fill separates the two possible meanings: the clip is
        // fixed in canvas coordinates when it is made, so the ink stays at (60, 60). A clip that
        // followed the current transform would leave ink at (0, 0).
        c.translateBy(-60, -60);
        c.fill(Path(QRectF(0, 0, 100, 100)), Shading::color(Color::white()));
    });
    QCOMPARE(inkBounds(moved, Qt::transparent, 10), QRect(60, 60, 20, 20));
}

void tst_GraphicsContext::clipIsAntialiasedAndNonZero()
{
    const QImage img = renderDrawing(QSize(100, 100), [](GraphicsContext& c) {
        c.clip(Path::ellipse(QRectF(19.5, 19.5, 61, 61)));
        c.fill(Path(QRectF(0, 0, 100, 100)), Shading::color(Color::white()));
    });
    // The pixel column 19 is half covered by the circle's leftmost edge.
    const int edge = qColorAt(img, {19.5, 50}).alpha();
    // A hard-edged clip would give 0 or 255 here, both outside the band. The band is wide because
    // the exact coverage depends on how the curve passes through this pixel.
    QVERIFY2(edge > 60 && edge < 200, qPrintable(QString::number(edge)));
    QCOMPARE(qColorAt(img, {50, 50}).alpha(), 255);
    QCOMPARE(qColorAt(img, {10, 50}).alpha(), 0);

    // The star again, this time as a clip: its centre is wound twice, so a clip using the even-odd
    // rule would leave a hole at (50, 52).
    const QImage star = renderDrawing(QSize(100, 100), [](GraphicsContext& c) {
        c.clip(pentagram(QPointF(50, 50), 45));
        c.fill(Path(QRectF(0, 0, 100, 100)), Shading::color(Color::white()));
    });
    QVERIFY(inked(star, {50, 52}));
}

void tst_GraphicsContext::opacityMultipliesAlpha()
{
    const QImage img = renderDrawing(
        QSize(100, 40),
        [](GraphicsContext& c) {
            c.setOpacity(0.5);
            c.fill(Path(QRectF(0, 0, 60, 40)), Shading::color(Color::white()));
            c.fill(Path(QRectF(40, 0, 60, 40)), Shading::color(Color::white(1, 0.5)));
        },
        Color::black());
    QCOMPARE_COLOR(qColorAt(img, {20, 20}), rgb(128, 128, 128), 2);
    QCOMPARE_COLOR(qColorAt(img, {80, 20}), rgb(64, 64, 64), 2);    // 0.5 × 0.5
    // The first fill leaves 127.5. The second has alpha 0.5 × 0.5 = 0.25, which gives 127.5 × 0.75
    // + 255 × 0.25 = 159.4. If the two were faded as one group, the overlap would be 128.
    QCOMPARE_COLOR(qColorAt(img, {50, 20}), rgb(160, 160, 160), 2);  // each drawing fades on its own
    // Opacity is a value that is set, not accumulated; out-of-range values are clamped.
    renderDrawing(QSize(1, 1), [](GraphicsContext& c) {
        c.setOpacity(0.25);
        c.setOpacity(0.5);
        // A check that fails inside a lambda leaves just the lambda; Qt Test still records the
        // failure, and the function that called it goes on. The same holds for the other checks
        // made while drawing.
        QCOMPARE(c.opacity(), 0.5);
        c.setOpacity(3);
        QCOMPARE(c.opacity(), 1.0);
        c.setOpacity(-1);
        QCOMPARE(c.opacity(), 0.0);
    });
}

void tst_GraphicsContext::plusLighterAddsPremultipliedChannels_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<Color>("paint");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("sum below one") << rgb(100, 50, 0) << Color::rgb255(100, 100, 100) << rgb(200, 150, 100);
    // The sums of red and green are both 300 and must stop at 255; a channel that wrapped round
    // would show 44.
    QTest::newRow("capped at one") << rgb(200, 100, 0) << Color::rgb255(100, 200, 100) << rgb(255, 255, 100);
    // Red 1 at alpha 0.5 adds 128, and the background is not dimmed. Ordinary source-over would
    // halve the blue to 100, so the blue of 200 is what proves the mode here.
    QTest::newRow("translucent paint adds its premultiplied value")
        << rgb(0, 0, 200) << Color(1, 0, 0, 0.5) << rgb(128, 0, 200);
}

void tst_GraphicsContext::plusLighterAddsPremultipliedChannels()
{
    QFETCH(QColor, background);
    QFETCH(Color, paint);
    QFETCH(QColor, expected);
    const QImage img = renderDrawing(
        QSize(20, 20),
        [&](GraphicsContext& c) {
            c.setBlendMode(BlendMode::plusLighter);
            QCOMPARE(c.blendMode(), BlendMode::plusLighter);
            c.fill(Path(QRectF(0, 0, 20, 20)), Shading::color(paint));
        },
        Color::fromQColor(background));
    QCOMPARE_COLOR(qColorAt(img, {10, 10}), expected, 2);
}

void tst_GraphicsContext::layerComposesOnceUnderParentOpacity()
{
    // Draws the same two overlapping shapes either inside a layer or straight onto the context, so
    // that the overlap at x = 50 can be compared between the two ways.
    auto scene = [](bool layered) {
        return renderDrawing(
            QSize(100, 40),
            [layered](GraphicsContext& c) {
                c.setOpacity(0.5);
                auto shapes = [](GraphicsContext& g) {
                    g.fill(Path(QRectF(0, 0, 60, 40)), Shading::color(Color::white()));
                    g.fill(Path(QRectF(40, 0, 60, 40)), Shading::color(Color::white()));
                };
                if (layered)
                    c.drawLayer([&](GraphicsContext& layer) {
                        QCOMPARE(layer.opacity(), 1.0);  // applied once, by the parent
                        shapes(layer);
                    });
                else
                    shapes(c);
            },
            Color::black());
    };
    const QImage layered = scene(true);
    QCOMPARE_COLOR(qColorAt(layered, {50, 20}), rgb(128, 128, 128), 2);  // overlap does not double up
    QCOMPARE_COLOR(qColorAt(layered, {20, 20}), rgb(128, 128, 128), 2);
    // Without a layer the overlap is faded twice: 127.5 from the first shape, then half the
    // remaining way to white, 191. This shows that the 128 above is the layer's doing and not a
    // property of the shapes.
    QCOMPARE_COLOR(qColorAt(scene(false), {50, 20}), rgb(191, 191, 191), 2);
}

void tst_GraphicsContext::layerComposesOnceUnderParentBlendMode()
{
    const QImage img = renderDrawing(
        QSize(100, 40),
        [](GraphicsContext& c) {
            c.setBlendMode(BlendMode::plusLighter);
            c.drawLayer([](GraphicsContext& layer) {
                // A layer starts from plain drawing whatever its parent is set to. Had it
                // inherited the adding mode, the overlap would reach 100 + 100 + 100 = 300 in red
                // and be capped at 255 instead of the 200 expected.
                QCOMPARE(layer.blendMode(), BlendMode::normal);
                layer.fill(Path(QRectF(0, 0, 60, 40)), Shading::color(Color::rgb255(100, 0, 0)));
                layer.fill(Path(QRectF(40, 0, 60, 40)), Shading::color(Color::rgb255(100, 0, 0)));
            });
        },
        Color::rgb255(100, 100, 100));
    // Inside, the second red covers the first; the layer is then added once.
    QCOMPARE_COLOR(qColorAt(img, {50, 20}), rgb(200, 100, 100), 2);
    QCOMPARE_COLOR(qColorAt(img, {10, 20}), rgb(200, 100, 100), 2);
}

void tst_GraphicsContext::layerStateStaysInside()
{
    const QImage img = renderDrawing(QSize(100, 100), [](GraphicsContext& c) {
        c.drawLayer([](GraphicsContext& layer) {
            // Changes translation, opacity, blend mode, clip and filters in one go. The body puts
            // nothing back, because restoring the parent's state is drawLayer's job and the
            // subject of this test.
            layer.translateBy(50, 50);
            layer.setOpacity(0.2);
            layer.setBlendMode(BlendMode::plusLighter);
            layer.clip(Path(QRectF(0, 0, 10, 10)));
            layer.addFilter(Filter::blur(3));
            layer.fill(Path(QRectF(0, 0, 40, 40)), Shading::color(Color::white()));
        });
        QCOMPARE(c.opacity(), 1.0);
        QCOMPARE(c.blendMode(), BlendMode::normal);
        // Drawn after the layer with the parent's state. If the translation leaked, this square
        // would move to (50, 50); if the clip leaked, it would vanish; if the opacity leaked, its
        // alpha would be about 51.
        c.fill(Path(QRectF(0, 0, 20, 20)), Shading::color(Color::white()));
    });
    QCOMPARE_COLOR(qColorAt(img, {10, 10}), rgb(255, 255, 255), 0);  // untranslated, opaque, unclipped
    QCOMPARE(qColorAt(img, {19.5, 10}).alpha(), 255);                 // not blurred
    // An opacity of 0.2 gives at most 51. The band from 20 to 80 leaves room for what the blur
    // takes near the fill's corner, yet excludes both an opaque and an absent drawing.
    QVERIFY(qColorAt(img, {55, 55}).alpha() > 20);                    // the layer's own drawing, faded
    QVERIFY(qColorAt(img, {55, 55}).alpha() < 80);
    // The layer's fill covers 50 to 90 on both axes, but its clip ends at 60. This point is well
    // inside the fill and beyond the clip.
    QCOMPARE(qColorAt(img, {75, 75}).alpha(), 0);                     // clipped inside the layer
}

void tst_GraphicsContext::layerWithoutEffectsNeedsNoOffscreenImage()
{
    // The counters add up over drawings, so they are cleared right before each one that is
    // measured; otherwise images made by earlier tests would be counted here.
    surfaceStats() = {};
    const QImage img = renderDrawing(QSize(200, 200), [](GraphicsContext& c) {
        c.drawLayer([](GraphicsContext& layer) {
            layer.fill(Path(QRectF(10, 10, 20, 20)), Shading::color(Color::white()));
        });
    });
    QCOMPARE(surfaceStats().offscreenImages, 0);
    QVERIFY(inked(img, {20, 20}));
    // A faded layer needs one image, only as large as its ink.
    surfaceStats() = {};
    renderDrawing(QSize(2000, 2000), [](GraphicsContext& c) {
        c.setOpacity(0.5);
        c.drawLayer([](GraphicsContext& layer) {
            layer.fill(Path::ellipse(QRectF(100, 100, 20, 20)), Shading::color(Color::white()));
        });
    });
    QCOMPARE(surfaceStats().offscreenImages, 1);
    // The size is compared as an area in pixels. The disc is 20 across, and 24 allows two pixels
    // of margin on each side; an image of the whole canvas would be 4,000,000.
    QVERIFY2(surfaceStats().largestOffscreen <= 24 * 24, qPrintable(QString::number(surfaceStats().largestOffscreen)));
}

void tst_GraphicsContext::strokeDefaults()
{
    // The first line's ink spans x 20 to 80 and y 15 to 25. Round or square caps of this width
    // would add 5 pixels at each end and cover the probes at x = 17 and x = 83.
    const QImage img = renderDrawing(QSize(100, 100), [](GraphicsContext& c) {
        Path line;
        line.move({20, 20});
        line.addLine({80, 20});
        c.stroke(line, Shading::color(Color::white()), 10);
        // At a width of 10 the mitered corner's outer point is (85, 45). The probe (84, 46) lies
        // about 5.7 from the vertex, outside the radius of 5 that a round join would fill, and a
        // bevel would cut it off too.
        Path corner;  // a right angle at (80, 50)
        corner.move({20, 50});
        corner.addLine({80, 50});
        corner.addLine({80, 90});
        c.stroke(corner, Shading::color(Color::white()), 10);
    });
    // Butt caps end at the end points.
    QVERIFY(!inked(img, {17, 20}));
    QVERIFY(!inked(img, {83, 20}));
    QVERIFY(inked(img, {21, 20}));
    QVERIFY(inked(img, {21, 16}));
    // A miter join fills the outer corner square; a round join would not.
    QVERIFY(inked(img, {84, 46}));
}

void tst_GraphicsContext::translucentStrokeBeyondReach_data()
{
    QTest::addColumn<QPointF>("far");
    QTest::addColumn<double>("width");
    // True demands that the stroke's start is drawn at its proper colour. False is the weaker
    // promise: the stroke may be left out altogether, but whatever shows must be right.
    QTest::addColumn<bool>("nearEndShows");
    // Points and widths far beyond what an int holds once in device pixels.
    QTest::newRow("end far right") << QPointF(1e15, 50) << 10.0 << true;
    QTest::newRow("end far down and right") << QPointF(1e12, 1e12) << 10.0 << true;
    // Beyond what the rasteriser takes at all: nothing of it may show up astray.
    QTest::newRow("end far left") << QPointF(-1e15, 50) << 10.0 << false;
    QTest::newRow("end past the rasteriser") << QPointF(-1e300, 50) << 10.0 << false;
    QTest::newRow("end past the rasteriser, diagonal") << QPointF(1e200, 1e200) << 10.0 << false;
    QTest::newRow("huge width") << QPointF(90, 50) << 1e300 << false;
    // The largest finite double. It passes a test for finite values, yet doubling it or converting
    // it to a float overflows to infinity.
    QTest::newRow("width past a float") << QPointF(90, 50) << std::numeric_limits<double>::max() << false;
}

// A see-through stroke that reaches far off the canvas draws the part that can
// be seen, and none turns an out-of-range number into an int on the way.
void tst_GraphicsContext::translucentStrokeBeyondReach()
{
    QFETCH(QPointF, far);
    QFETCH(double, width);
    QFETCH(bool, nearEndShows);
    const QImage img = renderDrawing(
        QSize(100, 100),
        [&](GraphicsContext& c) {
            Path p;
            p.move({50, 50});
            p.addLine(PointF(far.x(), far.y()));
            c.stroke(p, Shading::color(Color(1, 1, 1, 0.6)), width);
        },
        Color::black());
    const int middle = qColorAt(img, {50, 50}).red();
    // A corner that the stroke cannot touch. A stroke running down to the right leaves the top
    // right free; a level one through y = 50 leaves the bottom left free.
    const QPointF away = far.y() > 50 ? QPointF(95, 5) : QPointF(5, 95);
    if (nearEndShows) {
        // The near end is drawn at the paint's alpha: 0.6 of white over black,
        // and a corner the stroke never reaches stays black.
        QVERIFY2(std::abs(middle - 153) <= 3, qPrintable(QString::number(middle)));
        QCOMPARE(qColorAt(img, away).red(), 0);
    } else {
        // Drawn wholly or not at all, but never in part or at another alpha:
        // a stroke as wide as the canvas covers the band above and below it,
        // and nothing strays beside it.
        QVERIFY2(middle == 0 || std::abs(middle - 153) <= 3, qPrintable(QString::number(middle)));
        // These probes lie beside the segment from x = 50 to 90 in the rows of huge width, which
        // must colour them exactly like the middle. For the diagonal they are off the line and
        // must stay black.
        QCOMPARE(qColorAt(img, {70, 95}).red(), far.y() == 50 ? middle : 0);
        QCOMPARE(qColorAt(img, {70, 5}).red(), far.y() == 50 ? middle : 0);
        // Left of x = 50 nothing may appear however wide the stroke is: width spreads across the
        // line's direction, and a butt cap adds nothing along it.
        QCOMPARE(qColorAt(img, {5, 95}).red(), 0);
    }
}

void tst_GraphicsContext::translucentStrokeComposesOnce_data()
{
    QTest::addColumn<bool>("gradient");
    QTest::addColumn<double>("opacity");
    QTest::newRow("colour") << false << 1.0;
    QTest::newRow("colour under opacity") << false << 0.6;
    QTest::newRow("gradient of one alpha") << true << 1.0;
}

// A wide see-through stroke that crosses itself covers the crossing once, as a
// painter drawing the same stroke directly does.
void tst_GraphicsContext::translucentStrokeComposesOnce()
{
    QFETCH(bool, gradient);
    QFETCH(double, opacity);
    const QSize size(100, 100);
    // A Z drawn back across itself: the diagonals cross at (50, 50).
    QPainterPath zigzag;
    zigzag.moveTo(10, 10);
    zigzag.lineTo(90, 90);
    zigzag.lineTo(90, 10);
    zigzag.lineTo(10, 90);
    // Both colours have alpha 0.5, so along the gradient the colour changes while the coverage
    // stays the same, which is what the row's name promises.
    const Color a = Color(1, 0.2, 0, 0.5), b = Color(0, 0.4, 1, 0.5);
    const Shading paint = gradient ? Shading::linearGradient(Gradient({a, b}), {0, 0}, {100, 0}) : Shading::color(a);
    const QImage img = renderDrawing(
        size,
        [&](GraphicsContext& c) {
            // Opacity multiplies the paint's alpha: 0.5 × 0.6 = 0.3 in the second row. It has to
            // be applied to the stroke as a whole, like the painter's setOpacity below.
            c.setOpacity(opacity);
            Path p;
            p.move({10, 10});
            p.addLine({90, 90});
            p.addLine({90, 10});
            p.addLine({10, 90});
            c.stroke(p, paint, 9.5);
        },
        Color::black());

    // The reference picture is made by QPainter without the surface under test, in the same size
    // and over the same black, so that pixels can be compared one to one.
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::black);
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity);
        QBrush brush(a.toQColor());
        if (gradient) {
            QLinearGradient g(0, 0, 100, 0);
            g.setColorAt(0, a.toQColor());
            g.setColorAt(1, b.toQColor());
            brush = QBrush(g);
        }
        QPen pen(brush, 9.5);
        // Spells out the stroke defaults that the surface uses, because a QPen's own are
        // different: square caps, bevel joins and a miter limit of 2. The corners of 45 degrees
        // have a miter ratio of 1 / sin 22.5° = 2.6, under the limit of 10, so both pictures show
        // them mitered.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::SvgMiterJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.drawPath(zigzag);
    }
    // Keeps the largest difference of any channel over the whole canvas, so a single stray pixel
    // fails the test; an average would hide it.
    int worst = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QColor g = img.pixelColor(x, y), e = expected.pixelColor(x, y);
            worst = std::max({worst, std::abs(g.red() - e.red()), std::abs(g.green() - e.green()),
                              std::abs(g.blue() - e.blue())});
        }
    QVERIFY2(worst <= 3, qPrintable(QStringLiteral("differs from the painter by %1 levels").arg(worst)));
    // The crossing is no brighter than a lone stretch of the same stroke.
    if (!gradient) {
        // Composed twice, a stroke of alpha 0.5 would reach 0.75 at the crossing, a red of 191
        // instead of 128. The gradient row is left out because its colour at x = 50 differs from
        // that at x = 25 anyway.
        const QColor crossing = qColorAt(img, {50, 50});
        QCOMPARE_COLOR(crossing, qColorAt(img, {25, 25}), 2);
        QCOMPARE_COLOR(crossing, rgb(qRound(255 * 0.5 * opacity), qRound(51 * 0.5 * opacity), 0), 3);
    }
}

void tst_GraphicsContext::manyTranslucentStrokesShareOneImage_data()
{
    QTest::addColumn<bool>("inLayer");
    QTest::newRow("on the canvas") << false;
    QTest::newRow("in a faded layer") << true;
}

// Many wide see-through strokes of a frame, crossing one another, go through
// one offscreen image between them, and each still composes on its own, in
// order, as a painter drawing them one after another does.
void tst_GraphicsContext::manyTranslucentStrokesShareOneImage()
{
    QFETCH(bool, inLayer);
    const QSize size(160, 120);
    // Keeps the strokes as plain data, so the surface and the painter are given identical paths,
    // colours and widths in the same order.
    struct Stroke {
        QPainterPath path;
        Color color;
        double width;
    };
    std::vector<Stroke> strokes;
    for (int i = 0; i < 30; ++i) {
        QPainterPath path;
        path.moveTo(8 + 5 * i, 10);
        path.lineTo(150 - 4 * i, 60 + (i % 5) * 10);
        path.lineTo(20 + 3 * i, 110);
        // Alphas run from 0.25 to 0.83 and widths from 4.5 to 7.5. Each stroke is thus
        // see-through, and where they cross the result depends on the order, so strokes merged or
        // swapped on their way through the shared image would show.
        strokes.push_back({path, Color(i % 3 == 0 ? 1 : 0.2, 0.1 * (i % 10), i % 2 ? 1 : 0.3, 0.25 + 0.02 * i),
                           4.5 + (i % 4)});
    }
    const double layerOpacity = inLayer ? 0.7 : 1.0;
    surfaceStats() = {};
    const QImage img = renderDrawing(
        size,
        [&](GraphicsContext& c) {
            const auto draw = [&](GraphicsContext& g) {
                for (const Stroke& s : strokes) {
                    Path p;
                    // The polygon begins with the path's three points in order. Only these are
                    // taken, so the stroke stays open, with two segments, whatever the polygon
                    // holds after them.
                    const QPolygonF points = s.path.toFillPolygon();
                    p.move(points[0]);
                    p.addLine(points[1]);
                    p.addLine(points[2]);
                    // Round caps and joins, matching the pen that the painter's picture uses
                    // below.
                    g.stroke(p, Shading::color(s.color), StrokeStyle::round(s.width, LineJoin::round));
                }
            };
            if (!inLayer) {
                draw(c);
                return;
            }
            c.setOpacity(layerOpacity);
            c.drawLayer(draw);
        },
        Color::black());
    // One image for the strokes (and one for the faded layer).
    QCOMPARE(surfaceStats().offscreenImages, inLayer ? 2 : 1);

    // The painter's picture: the strokes one by one, straight onto the black
    // or onto a layer composed at its opacity.
    const auto paint = [&](QImage& image) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (const Stroke& s : strokes) {
            QPen pen(s.color.toQColor(), s.width);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            p.drawPath(s.path);
        }
    };
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::black);
    // The strokes are first laid on a transparent image and then faded together. Applying 0.7 to
    // each stroke instead would give another picture wherever two of them overlap.
    if (inLayer) {
        QImage layer(size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        paint(layer);
        QPainter p(&expected);
        p.setOpacity(layerOpacity);
        p.drawImage(0, 0, layer);
    } else {
        paint(expected);
    }
    int worst = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QColor g = img.pixelColor(x, y), e = expected.pixelColor(x, y);
            worst = std::max({worst, std::abs(g.red() - e.red()), std::abs(g.green() - e.green()),
                              std::abs(g.blue() - e.blue())});
        }
    // Each stroke composed at its alpha rounds once; many lie over one another here.
    QVERIFY2(worst <= 5, qPrintable(QStringLiteral("differs from the painter by %1 levels").arg(worst)));
}

void tst_GraphicsContext::miterLimit_data()
{
    QTest::addColumn<double>("angleDegrees");
    QTest::addColumn<double>("lineWidth");
    QTest::addColumn<bool>("mitered");
    // With a limit of 10 a join is mitered down to about 11.5 degrees, then beveled.
    QTest::newRow("13 degrees: mitered") << 13.0 << 4.0 << true;
    // The miter ratio is 1 / sin(θ/2): about 8.8 for 13 degrees and 11.5 for 10 degrees, on either
    // side of the limit of 10.
    QTest::newRow("10 degrees: beveled") << 10.0 << 4.0 << false;
    QTest::newRow("right angle: mitered") << 90.0 << 20.0 << true;
}

void tst_GraphicsContext::miterLimit()
{
    QFETCH(double, angleDegrees);
    QFETCH(double, lineWidth);
    QFETCH(bool, mitered);
    const double theta = angleDegrees * pi / 180;
    const QPointF vertex(150, 100);
    // Unit directions from the vertex along the two arms: one straight back to the left, the other
    // turned from it by the angle under test. Both arms run away from the right edge, so a long
    // miter has free canvas to point into.
    const QPointF back(-1, 0), out(-std::cos(theta), std::sin(theta));
    const QImage img = renderDrawing(QSize(200, 200), [&](GraphicsContext& c) {
        Path p;
        p.move(vertex + back * 120);
        p.addLine(vertex);
        p.addLine(vertex + out * 120);
        c.stroke(p, Shading::color(Color::white()), lineWidth);
    });
    // The miter's tip lies on the outer bisector at (w/2)/sin(θ/2) from the
    // vertex; a bevel reaches only (w/2)·cos(θ/2). Probe three quarters out.
    QPointF bisector = -(back + out);
    bisector /= std::hypot(bisector.x(), bisector.y());
    // For 13 degrees and a width of 4 the tip lies 2 / sin 6.5° = 17.7 from the vertex, so the
    // probe is 13.3 out, while a bevel ends at about 2. For the right angle of width 20 the
    // numbers are 14.1, 10.6 and 7.1. In both cases the probe falls clearly between the two
    // shapes.
    const double tip = lineWidth / 2 / std::sin(theta / 2);
    QCOMPARE(inked(img, vertex + bisector * (0.75 * tip)), mitered);
}

void tst_GraphicsContext::dashesAreInPoints_data()
{
    QTest::addColumn<double>("lineWidth");
    QTest::addColumn<double>("phase");
    QTest::addColumn<QList<double>>("ink");
    QTest::addColumn<QList<double>>("gaps");
    // Dash 20 on, 20 off along x from 0.
    QTest::newRow("wide line") << 10.0 << 0.0 << QList<double>{10, 50, 90} << QList<double>{30, 70};
    // A QPen counts dash lengths in pen widths, so a value of 20 handed over as it is would mean
    // 40 points here and 200 in the row above. Two widths with the same expected dashes show that
    // the lengths are converted.
    QTest::newRow("thin line") << 2.0 << 0.0 << QList<double>{10, 50, 90} << QList<double>{30, 70};
    // The pattern starts 10 into its first dash: ink from 0 to 10, a gap to 30, ink to 50, a gap
    // to 70, ink to 90. The probes sit in the middle of these stretches.
    QTest::newRow("phase shifts the pattern back") << 10.0 << 10.0 << QList<double>{5, 40, 80} << QList<double>{20, 60};
}

void tst_GraphicsContext::dashesAreInPoints()
{
    QFETCH(double, lineWidth);
    QFETCH(double, phase);
    QFETCH(QList<double>, ink);
    QFETCH(QList<double>, gaps);
    // Dashes measured in pixels would be half as long on the screen at scale 2. The image is
    // probed in device pixels, so the points are multiplied by the same scale.
    for (double scale : {1.0, 2.0}) {
        const QImage img = renderDrawing(
            QSize(120, 20),
            [&](GraphicsContext& c) {
                Path p;
                p.move({0, 10});
                p.addLine({120, 10});
                StrokeStyle style;
                style.lineWidth = lineWidth;
                style.dash = {20, 20};
                style.dashPhase = phase;
                c.stroke(p, Shading::color(Color::white()), style);
            },
            std::nullopt, scale);
        for (double x : ink)
            QVERIFY2(inked(img, QPointF(x, 10) * scale), qPrintable(QStringLiteral("gap at %1").arg(x)));
        for (double x : gaps)
            QVERIFY2(!inked(img, QPointF(x, 10) * scale), qPrintable(QStringLiteral("ink at %1").arg(x)));
    }
}

void tst_GraphicsContext::linearGradientClampsBeyondEnds()
{
    const QImage img = renderDrawing(QSize(100, 10), [](GraphicsContext& c) {
        c.fill(Path(QRectF(0, 0, 100, 10)),
               Shading::linearGradient(Gradient({Color(1, 0, 0), Color(0, 0, 1)}), {40, 5}, {60, 5}));
    });
    QCOMPARE_COLOR(qColorAt(img, {5, 5}), rgb(255, 0, 0), 1);
    QCOMPARE_COLOR(qColorAt(img, {39, 5}), rgb(255, 0, 0), 8);
    QCOMPARE_COLOR(qColorAt(img, {95, 5}), rgb(0, 0, 255), 1);
    // The centre of pixel 50 is at 50.5, which is (50.5 - 40) / 20 = 0.525 of the way: red is
    // about 121 and blue about 134. The band accepts this and rules out a hard step.
    const QColor mid = qColorAt(img, {50, 5});
    QVERIFY(mid.red() > 100 && mid.red() < 155 && mid.blue() > 100 && mid.blue() < 155);
}

void tst_GraphicsContext::radialGradientClampsBeyondRadii()
{
    const QImage img = renderDrawing(QSize(100, 100), [](GraphicsContext& c) {
        c.fill(Path(QRectF(0, 0, 100, 100)),
               Shading::radialGradient(Gradient({Color(1, 0, 0), Color(0, 0, 1)}), {50, 50}, 10, 30));
    });
    QCOMPARE_COLOR(qColorAt(img, {50, 50}), rgb(255, 0, 0), 2);   // inside the start radius
    QCOMPARE_COLOR(qColorAt(img, {55, 50}), rgb(255, 0, 0), 2);
    QCOMPARE_COLOR(qColorAt(img, {95, 50}), rgb(0, 0, 255), 2);   // beyond the end radius
    QCOMPARE_COLOR(qColorAt(img, {2, 2}), rgb(0, 0, 255), 2);
    // The pixel's centre is about 20.5 from the gradient's centre, so (20.5 - 10) / 20 = 0.53 of
    // the way and red is about 121. Measuring from radius 0 instead of 10 would give 0.68 and a
    // red near 81, outside the band.
    const QColor mid = qColorAt(img, {70, 50});                   // halfway between the radii
    QVERIFY2(mid.red() > 100 && mid.red() < 155, qPrintable(describe(mid)));
}

// A radial gradient with its centre or radius beyond 1e38 device pixels made the raster
// read far outside its colour table; across the canvas such a gradient is one colour.
void tst_GraphicsContext::farRadialGradientsLayTheirColour_data()
{
    QTest::addColumn<Draw>("draw");
    QTest::addColumn<QColor>("expected");
    // The rows store these drawings, which run after this function has returned. The lambdas
    // therefore capture by value; a reference to the gradient or the path would dangle.
    const Gradient redToBlue({Color(1, 0, 0), Color(0, 0, 1)});
    // The shape is as extreme as the gradient, so the far centre lies within the filled
    // rectangle's length while the canvas shows just its first 40 rows.
    const Path tall(QRectF(0, 0, 30, 4e88));
    QTest::newRow("centre 2e88 off, small radius")
        << Draw([=](GraphicsContext& c) { c.fill(tall, Shading::radialGradient(redToBlue, {15, 2e88}, 0, 17)); })
        << rgb(0, 0, 255);
    // The canvas lies about 20 pixels from the centre of a radius of 1e88, so its position along
    // the gradient is practically 0: the first colour.
    QTest::newRow("radius 1e88 about the canvas")
        << Draw([=](GraphicsContext& c) { c.fill(tall, Shading::radialGradient(redToBlue, {15, 20}, 0, 1e88)); })
        << rgb(255, 0, 0);
    // The distance from the canvas to the centre is 1e90 and the end radius 2e90, which puts the
    // whole canvas at 0.5, an even mix. This row needs the real ratio; taking the nearer end
    // colour would fail it.
    QTest::newRow("halfway out, 1e90 off")
        << Draw([=](GraphicsContext& c) { c.fill(tall, Shading::radialGradient(redToBlue, {15, 1e90}, 0, 2e90)); })
        << rgb(128, 0, 128);
    // The start radius is the large one, so the position runs the other way: near the centre it is
    // (0 - 1e88) / (0 - 1e88) = 1, the last colour.
    QTest::newRow("radii given outer first")
        << Draw([=](GraphicsContext& c) { c.fill(tall, Shading::radialGradient(redToBlue, {15, 20}, 1e88, 0)); })
        << rgb(0, 0, 255);
    // Here the points are moderate and the transform makes them huge: the centre is 1e10 × 1e30 =
    // 1e40 pixels off with a radius of 1e30 pixels, so the canvas is far outside the end radius.
    // Checking the values in points alone would miss this case.
    QTest::newRow("1e10 points off at 1e30 pixels a point") << Draw([=](GraphicsContext& c) {
        c.scaleBy(1e30, 1e30);
        c.fill(Path(QRectF(0, 0, 1, 1)), Shading::radialGradient(redToBlue, {0, 1e10}, 0, 1));
    }) << rgb(0, 0, 255);
    // A line at y = 20 with a width of 60 covers y from -10 to 50, the whole canvas of 40 rows, so
    // the same probes serve for a stroke as for a fill.
    QTest::newRow("stroked") << Draw([=](GraphicsContext& c) {
        c.stroke(Path([](Path& p) {
                     p.move({0, 20});
                     p.addLine({30, 20});
                 }),
                 Shading::radialGradient(redToBlue, {15, 1e90}, 0, 2e90), 60);
    }) << rgb(128, 0, 128);
}

void tst_GraphicsContext::farRadialGradientsLayTheirColour()
{
    QFETCH(Draw, draw);
    QFETCH(QColor, expected);
    const QImage img = renderDrawing(QSize(30, 40), draw);
    // The first pixel, the middle and the last pixel must agree, which shows that the colour does
    // not drift across the canvas.
    for (const QPointF p : {QPointF(0.5, 0.5), QPointF(15, 20), QPointF(29.5, 39.5)})
        QCOMPARE_COLOR(qColorAt(img, p), expected, 2);
}

void tst_GraphicsContext::evenlySpacedGradientColors()
{
    const Gradient g({Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)});
    // Colours without locations are spread at i / (n - 1), so three of them stand at 0, 0.5 and 1.
    QCOMPARE(g.stops.size(), 3);
    QCOMPARE(g.stops[0].location, 0.0);
    QCOMPARE(g.stops[1].location, 0.5);
    QCOMPARE(g.stops[2].location, 1.0);
    // The canvas is 101 pixels wide and the gradient is shifted by half a pixel, so its middle,
    // 50.5, is exactly the centre of pixel 50, where the pure green must show.
    const QImage img = renderDrawing(QSize(101, 10), [&](GraphicsContext& c) {
        c.fill(Path(QRectF(0, 0, 101, 10)), Shading::linearGradient(g, {0.5, 0}, {100.5, 0}));
    });
    QCOMPARE_COLOR(qColorAt(img, {50, 5}), rgb(0, 255, 0), 6);
}

void tst_GraphicsContext::gradientStopsSortedAndSharp()
{
    // Stops given out of order are placed by location; two at one location make a sharp step.
    const Gradient g(QList<Gradient::Stop>{{Color(0, 0, 1), 1.0}, {Color(1, 0, 0), 0.0}, {Color(1, 0, 0), 0.5},
                                           {Color(0, 0, 1), 0.5}});
    // At 0.5 red was given before blue, and sorting has to keep that order. Swapped, the left half
    // would fade from red to blue and the right half from red to blue again, instead of each being
    // flat.
    const QImage img = renderDrawing(QSize(100, 10), [&](GraphicsContext& c) {
        c.fill(Path(QRectF(0, 0, 100, 10)), Shading::linearGradient(g, {0, 0}, {100, 0}));
    });
    QCOMPARE_COLOR(qColorAt(img, {10, 5}), rgb(255, 0, 0), 2);
    QCOMPARE_COLOR(qColorAt(img, {48, 5}), rgb(255, 0, 0), 8);
    QCOMPARE_COLOR(qColorAt(img, {52, 5}), rgb(0, 0, 255), 8);
    QCOMPARE_COLOR(qColorAt(img, {90, 5}), rgb(0, 0, 255), 2);
    // A single colour paints flat; no colours paint nothing.
    const QImage flat = renderDrawing(QSize(20, 10), [](GraphicsContext& c) {
        c.fill(Path(QRectF(0, 0, 10, 10)), Shading::linearGradient(Gradient({Color(0, 1, 0)}), {0, 0}, {10, 0}));
        c.fill(Path(QRectF(10, 0, 10, 10)), Shading::radialGradient(Gradient(), {15, 5}, 0, 5));
    });
    QCOMPARE_COLOR(qColorAt(flat, {5, 5}), rgb(0, 255, 0), 0);
    QCOMPARE(qColorAt(flat, {15, 5}).alpha(), 0);
}

void tst_GraphicsContext::hugeShapesStillDraw_data()
{
    QTest::addColumn<double>("radius");  // device pixels
    QTest::addColumn<double>("scale");   // device pixels a point, by the context's transform
    for (double r : {1e5, 1e8, 1e11, 1e20, 1e40, 1e93, 1e120})
        QTest::addRow("radius %g", r) << r << 1.0;
    // The shape is just 100 points in radius, and the transform alone makes it huge, so limits
    // have to be judged after the transform.
    QTest::newRow("radius 1e95 at 1e93 pixels a point") << 1e95 << 1e93;
    // Near the end of what a double holds: the diameter of 1.6e308 still fits below about 1.8e308,
    // but adding much to it, or squaring the radius, overflows.
    QTest::newRow("radius 8e307 at 1e188 pixels a point") << 8e307 << 1e188;
}

void tst_GraphicsContext::hugeShapesStillDraw()
{
    // A circle far larger than the canvas whose top edge runs across it at
    // y = 100: the part on the canvas is drawn, filled or stroked, whatever
    // the size, mirrored or not, and under a blur whose ink is carried in from
    // beyond the canvas.
    QFETCH(double, radius);
    QFETCH(double, scale);
    // The radius in points, so that after the context's scale it measures `radius` pixels.
    // Coordinates below are divided by the scale for the same reason.
    const double r = radius / scale;
    // The circle's top at y = `top` pixels.
    const auto circle = [&](double top) { return Path::ellipse(QRectF(100 / scale - r, top / scale, 2 * r, 2 * r)); };
    // The label names the step in the failure message, since one row goes through several
    // drawings.
    const auto check = [](const char* what, const QImage& img, QPointF in, QPointF out) {
        QVERIFY2(inked(img, in), what);
        QVERIFY2(!inked(img, out), what);
    };
    const QImage filled = renderDrawing(QSize(200, 200), [&](GraphicsContext& c) {
        c.scaleBy(scale, scale);
        c.fill(circle(100), Shading::color(Color::white()));
    });
    check("filled", filled, {100, 110}, {100, 90});
    // The corners can be probed because the edge is practically straight: over the 95 pixels from
    // the middle to a probe, even the smallest radius of 1e5 drops by just 95² / (2 · 1e5) = 0.045
    // pixel.
    QVERIFY(inked(filled, {5, 195}) && inked(filled, {195, 195}));
    QVERIFY(!inked(filled, {5, 5}) && !inked(filled, {195, 5}));

    // Drawn at twice the size and upside down: the edge stays at y = 100 and
    // the inside lies above it.
    const QImage mirrored = renderDrawing(QSize(200, 200), [&](GraphicsContext& c) {
        // A local y lands at 200 - 2 · scale · y, so the circle's edge at y = 50 / scale comes out
        // at 200 - 100 = 100, and the rest of the circle, at larger y, goes upward from there.
        c.translateBy(0, 200);
        c.scaleBy(2 * scale, -2 * scale);
        c.fill(Path::ellipse(QRectF(50 / scale - r / 2, 50 / scale, r, r)), Shading::color(Color::white()));
    });
    check("mirrored", mirrored, {100, 90}, {100, 110});

    // An opaque and a see-through stroke may be drawn in different ways, so both are tried. With
    // 0.6 the ink has an alpha of 153, still above the threshold that `inked` uses.
    for (double alpha : {1.0, 0.6}) {
        const QImage stroked = renderDrawing(QSize(200, 200), [&](GraphicsContext& c) {
            c.scaleBy(scale, scale);
            c.stroke(circle(100), Shading::color(Color::white().withOpacity(alpha)), StrokeStyle::round(20 / scale));
        });
        check("stroked", stroked, {100, 100}, {100, 80});
        QVERIFY(!inked(stroked, {100, 120}) && !inked(stroked, {100, 190}));
        // The outline covers y from 90 to 110. The empty probes at 120 and 190 show that the
        // circle's inside is not filled; this one demands nine tenths of the paint's alpha, so
        // that a faint trace does not pass for a stroke.
        QVERIFY(qColorAt(stroked, {100, 100}).alpha() > 0.9 * 255 * alpha);
    }

    // A blur of 10 points carries the fill's ink from just past the canvas's
    // bottom edge onto its last rows: the circle lies 15 points below the canvas.
    const QImage blurred = renderDrawing(QSize(200, 200), [&](GraphicsContext& c) {
        // Added before the scale, while a point is still a pixel, so the blur stays 10 pixels wide
        // in each row. Row 199 is about 15 pixels from the circle's edge and within reach; row 150
        // is 65 away and must stay clear.
        c.addFilter(Filter::blur(10));
        c.scaleBy(scale, scale);
        c.fill(circle(215), Shading::color(Color::white()));
    });
    QVERIFY(qColorAt(blurred, {100, 199}).alpha() > 0);
    QCOMPARE(qColorAt(blurred, {100, 150}).alpha(), 0);
}

void tst_GraphicsContext::continuousRoundedRectEasesIntoEdges()
{
    const RectF rect(0, 0, 1000, 600);
    const double r = 100;
    const QPainterPath continuous = Path::roundedRect(rect, r).qtPath();
    QPainterPath circular;
    circular.addRoundedRect(rect, r, r);
    // Easing reshapes the corners alone; the outline must still touch all four sides of the
    // rectangle it was given.
    QCOMPARE(continuous.boundingRect(), rect);
    // Between one radius and the corner's full extent the circular corner is
    // still straight while the continuous one has already begun to bend.
    const QPointF onEdge(rect.right() - 1.2 * r, 0.3);
    // At x = 880 the circular corner, which starts at 900, has not begun, so a point 0.3 below the
    // top edge is inside. The continuous outline has already dipped lower than that, so the same
    // point is outside.
    QVERIFY(circular.contains(onEdge));
    QVERIFY(!continuous.contains(onEdge));
    // Far enough along, both are on the straight edge.
    QVERIFY(continuous.contains(QPointF(rect.right() - 1.6 * r, 0.3)));
    // Near the corner the two shapes are alike: the diagonal passes within a
    // tenth of a radius of where the circular arc crosses it.
    const double arcDepth = r * (1 - std::sqrt(0.5));  // circle's distance from each edge on the diagonal
    // The arc crosses the diagonal 29.3 from both edges. The probes at 39.3 and 19.3 must lie on
    // opposite sides of the outline, which holds it within 10 of the circle there.
    QVERIFY(continuous.contains(QPointF(rect.right() - arcDepth - 0.1 * r, arcDepth + 0.1 * r)));
    QVERIFY(!continuous.contains(QPointF(rect.right() - arcDepth + 0.1 * r, arcDepth - 0.1 * r)));
    // All four corners are alike.
    const QPointF corners[] = {{0.3, 0.3}, {999.7, 0.3}, {0.3, 599.7}, {999.7, 599.7}};
    for (QPointF pt : corners)
        QVERIFY(!continuous.contains(pt));
    QVERIFY(continuous.contains(QPointF(500, 300)));
}

void tst_GraphicsContext::roundedRectRadiusIsClamped()
{
    // A radius beyond half the shorter side gives a capsule.
    const QPainterPath capsule = Path::roundedRect(RectF(0, 0, 100, 40), 1000).qtPath();
    QCOMPARE(capsule.boundingRect(), QRectF(0, 0, 100, 40));
    QVERIFY(capsule.contains(QPointF(50, 20)));
    QVERIFY(capsule.contains(QPointF(20.5, 0.8)));   // the straight top between the ends
    QVERIFY(capsule.contains(QPointF(0.8, 20)));     // the round end's tip
    QVERIFY(!capsule.contains(QPointF(4, 4)));
    // The radius is cut to half the height, 20, so the arc crosses the diagonal 20 - 14.14 = 5.86
    // from both edges. Probes at 6.46 and 5.26 hold the outline close on either side.
    const double d = 20 - 20 * std::sqrt(0.5);
    QVERIFY(capsule.contains(QPointF(d + 0.6, d + 0.6)));  // on the circle of radius 20
    QVERIFY(!capsule.contains(QPointF(d - 0.6, d - 0.6)));
    // No radius, or a negative one, is a plain rectangle.
    QVERIFY(Path::roundedRect(RectF(0, 0, 10, 10), -5).qtPath().contains(QPointF(0.2, 0.2)));
    QVERIFY(Path::roundedRect(RectF(0, 0, 10, 10), 0).qtPath().contains(QPointF(9.8, 9.8)));
}

void tst_GraphicsContext::nonFiniteInputIsSkipped_data()
{
    QTest::addColumn<Draw>("draw");
    // The rows mix two kinds of input: values that are not finite, and finite values that become
    // infinite or far out of range in the arithmetic. Each drawing must leave the canvas exactly
    // as it was.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Shading white = Shading::color(Color::white());
    QTest::newRow("rect") << Draw([=](GraphicsContext& c) { c.fill(Path(QRectF(nan, 0, 10, 10)), white); });
    QTest::newRow("line") << Draw([=](GraphicsContext& c) {
        Path p;
        p.move({inf, 0});
        p.addLine({nan, nan});
        c.stroke(p, white, 3);
    });
    QTest::newRow("arc") << Draw([=](GraphicsContext& c) {
        Path p;
        p.addArc({50, 50}, nan, 0, 1, false);
        p.addArc({50, 50}, 10, inf, 1, false);
        c.stroke(p, white, 3);
    });
    QTest::newRow("rounded rect") << Draw([=](GraphicsContext& c) { c.fill(Path::roundedRect(QRectF(0, 0, inf, 10), 3), white); });
    // The numbers are finite but far beyond an int or a float, so a test for finite values lets
    // them pass; the shape simply lies nowhere near the canvas.
    QTest::newRow("translate then fill far away") << Draw([=](GraphicsContext& c) {
        c.translateBy(1e300, 1e300);
        c.fill(Path(QRectF(0, 0, 10, 10)), white);
    });
    // Each factor is finite, yet their product exceeds the range of a double and the transform
    // becomes infinite. The fill that follows has ordinary coordinates, so the transform needs
    // checking as well as the shape.
    QTest::newRow("scale to infinity") << Draw([=](GraphicsContext& c) {
        c.scaleBy(1e300, 1e300);
        c.scaleBy(1e300, 1e300);
        c.fill(Path(QRectF(0, 0, 10, 10)), white);
    });
    // Two widths that describe no stroke, one not a number and one negative. Neither may fall back
    // to a default width, which would leave ink on the canvas.
    QTest::newRow("stroke width") << Draw([=](GraphicsContext& c) {
        c.stroke(Path(QRectF(10, 10, 10, 10)), white, nan);
        c.stroke(Path(QRectF(10, 10, 10, 10)), white, -4);
    });
    QTest::newRow("gradient points") << Draw([=](GraphicsContext& c) {
        c.fill(Path(QRectF(0, 0, 10, 10)), Shading::linearGradient(Gradient({Color(), Color::white()}), {nan, 0}, {1, 1}));
        c.fill(Path(QRectF(0, 0, 10, 10)), Shading::radialGradient(Gradient({Color(), Color::white()}), {0, 0}, 0, inf));
    });
    // Once the font's size and the position are not numbers, once the anchor. Each has to be
    // enough by itself to skip the text.
    QTest::newRow("text") << Draw([=](GraphicsContext& c) {
        c.draw(Text("12").font(Font::system(nan)), {nan, 10});
        c.draw(Text("12"), {10, 10}, UnitPoint{nan, 0});
    });
    QTest::newRow("image") << Draw([=](GraphicsContext& c) {
        QImage px(2, 2, QImage::Format_ARGB32_Premultiplied);
        px.fill(Qt::white);
        c.draw(Image(px), QRectF(0, 0, nan, 10));
    });
    // The effects and the opacity are what is tried here: setting an infinite blur or shadow must
    // not ask for an image of endless size. The shape is not finite either, so the expected result
    // is still an untouched canvas.
    QTest::newRow("huge blur and shadow") << Draw([=](GraphicsContext& c) {
        c.addFilter(Filter::blur(inf));
        c.addFilter(Filter::shadow(Color::black(), 1e12, nan, inf));
        c.setOpacity(nan);
        c.fill(Path(QRectF(nan, 0, 10, 10)), white);
    });
    // A clip that cannot be worked out has to count as empty. If it were skipped like a bad shape,
    // the fill would cover the whole canvas in white.
    QTest::newRow("clip that excludes everything") << Draw([=](GraphicsContext& c) {
        c.clip(Path(QRectF(nan, nan, 5, 5)));
        c.fill(Path(QRectF(0, 0, 100, 100)), white);
    });
    QTest::newRow("dash pattern") << Draw([=](GraphicsContext& c) {
        StrokeStyle s;
        s.dash = {nan, 2};
        s.dashPhase = inf;
        s.lineWidth = inf;
        c.stroke(Path(QRectF(10, 10, 10, 10)), white, s);
    });
}

void tst_GraphicsContext::nonFiniteInputIsSkipped()
{
    QFETCH(Draw, draw);
    const QImage img = renderDrawing(QSize(100, 100), draw, Color::black());
    // With a tolerance of 0, a single pixel differing from the black background would give a
    // rectangle that is not empty.
    QCOMPARE(inkBounds(img, Qt::black, 0), QRect());
    // The context stays usable afterwards.
    const QImage after = renderDrawing(
        QSize(100, 100),
        [&](GraphicsContext& c) {
            // Run inside a layer, the drawing leaves its infinite transform, odd opacity or empty
            // clip behind. The plain white square drawn next must therefore show.
            c.drawLayer(draw);
            c.fill(Path(QRectF(40, 40, 10, 10)), Shading::color(Color::white()));
        },
        Color::black());
    QVERIFY(!inkBounds(after, Qt::black, 0).isEmpty());
}

void tst_GraphicsContext::doubleScaleGivesSamePictureAtDoubleResolution()
{
    // Mixes what depends on the scale in different ways: corner radii, gradient points, dash
    // lengths, blur and shadow radii, shadow offsets and font size. If one of them were taken in
    // pixels, it would come out half as large in the double picture.
    auto scene = [](GraphicsContext& c) {
        c.fill(Path::roundedRect(QRectF(5, 5, 50, 30), 8), Shading::linearGradient(Gradient({Color(1, 0, 0), Color(0, 0, 1)}), {5, 5}, {55, 35}));
        StrokeStyle dashed;
        dashed.lineWidth = 3;
        dashed.dash = {6, 4};
        Path arc;
        arc.addArc({80, 25}, 15, 0, 4, false);
        c.stroke(arc, Shading::color(Color::white()), dashed);
        c.stroke(pentagram({70, 70}, 20), Shading::color(Color(1, 1, 0, 0.5)), 4);
        c.drawLayer([](GraphicsContext& l) {
            l.addFilter(Filter::shadow(Color::black(), 3, 4, 4));
            l.fill(Path::ellipse(QRectF(10, 50, 30, 30)), Shading::color(Color::cyan()));
        });
        c.drawLayer([](GraphicsContext& l) {
            l.addFilter(Filter::blur(4));
            l.fill(Path(QRectF(55, 55, 30, 20)), Shading::color(Color::systemGreen()));
        });
        c.translateBy(50, 90);
        c.rotate(0.1);
        c.draw(Text("Ag 12").font(Font::system(14, FontWeight::semibold)).foregroundColor(Color::white()), {0, 0});
    };
    const QImage one = renderDrawing(QSize(100, 100), scene, Color::white(0.3), 1.0);
    const QImage two = renderDrawing(QSize(100, 100), scene, Color::white(0.3), 2.0);
    QCOMPARE(two.size(), QSize(200, 200));
    // Halving with smoothing blends neighbouring pixels into one, which brings the double picture
    // to the size of the single one for comparison. The two can be close but not equal, since
    // edges and text are sampled differently at each scale.
    const QImage down = two.scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double total = 0;
    int worst = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const QColor a = one.pixelColor(x, y), b = down.pixelColor(x, y);
            const int diff = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                       std::abs(a.blue() - b.blue())});
            total += diff;
            worst = std::max(worst, diff);
        }
    const double mean = total / (100.0 * 100.0);
    // Two limits work together: the mean catches a slight shift of the whole picture, and the
    // worst pixel catches a local error that the average over 10,000 pixels would swallow.
    QVERIFY2(mean < 3.0, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
    // A stray offset or a radius not scaled would show as a large difference somewhere.
    QVERIFY2(worst < 110, qPrintable(QStringLiteral("worst difference %1").arg(worst)));
    // The size is reported in points: 200 pixels at 2 pixels a point make 100. The const_cast is
    // needed because the context takes an image that it can draw into; here nothing is drawn.
    QCOMPARE(GraphicsContext(const_cast<QImage&>(two), 2.0).size(), QSizeF(100, 100));
    // An image marked for a high-density screen is still drawn in its own pixels.
    QImage marked(200, 200, QImage::Format_ARGB32_Premultiplied);
    marked.fill(Color::white(0.3).toQColor());
    // A QPainter scales by an image's own ratio by itself. If the context did not allow for that,
    // its scale of 2 would be applied on top and the picture would come out twice too large.
    marked.setDevicePixelRatio(2.0);
    {
        GraphicsContext c(marked, 2.0);
        scene(c);
    }
    // By now the inner block has ended the context, so drawing is complete. Taking the mark off
    // leaves the pixels as the one thing in which the two images can differ.
    marked.setDevicePixelRatio(1.0);
    QCOMPARE(marked, two);
}

void tst_GraphicsContext::imageScaledIntoRect()
{
    QImage quad(2, 2, QImage::Format_ARGB32_Premultiplied);
    quad.setPixelColor(0, 0, Qt::red);
    quad.setPixelColor(1, 0, Qt::green);
    quad.setPixelColor(0, 1, Qt::blue);
    quad.setPixelColor(1, 1, Qt::white);
    const QImage img = renderDrawing(QSize(120, 120), [&](GraphicsContext& c) { c.draw(Image(quad), QRectF(10, 10, 100, 100)); });
    // Smoothing may blend between the image's pixels, but it must not spill past the rectangle,
    // not even by a faint pixel.
    QCOMPARE(inkBounds(img, Qt::transparent, 0), QRect(10, 10, 100, 100));
    QCOMPARE_COLOR(qColorAt(img, {20, 20}), rgb(255, 0, 0), 4);
    QCOMPARE_COLOR(qColorAt(img, {100, 20}), rgb(0, 255, 0), 4);
    QCOMPARE_COLOR(qColorAt(img, {20, 100}), rgb(0, 0, 255), 4);
    QCOMPARE_COLOR(qColorAt(img, {100, 100}), rgb(255, 255, 255), 4);
    // Smooth: the middle is a blend, not a hard step.
    const QColor mid = qColorAt(img, {60, 20});
    QVERIFY2(mid.red() > 40 && mid.green() > 40, qPrintable(describe(mid)));
}

void tst_GraphicsContext::imageOnWholePixelsKeepsItsPixels_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRectF>("rect");
    QTest::newRow("1:1") << 1.0 << QRectF(7, 5, 31, 17);
    // At two pixels a point this is the same device rectangle as above: 3.5 × 2 = 7, 2.5 × 2 = 5,
    // 15.5 × 2 = 31 and 8.5 × 2 = 17. Half points are thus still whole pixels, and the decision
    // has to be made after scaling.
    QTest::newRow("two pixels a point, half points") << 2.0 << QRectF(3.5, 2.5, 15.5, 8.5);
}

// An image laid on whole device pixels at its own size lands pixel for pixel,
// however the painter would smooth a resampled one.
void tst_GraphicsContext::imageOnWholePixelsKeepsItsPixels()
{
    QFETCH(double, scale);
    QFETCH(QRectF, rect);
    QImage noise(31, 17, QImage::Format_ARGB32_Premultiplied);
    // A fixed start value makes the noise the same on each run, so a failure can be repeated. The
    // multiplication is meant to wrap, which is well defined for unsigned numbers.
    quint32 state = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // The random alpha is arbitrary, while this format needs colour channels no larger
            // than alpha, so the value is premultiplied first. Noise is used because neighbouring
            // pixels differ: the slightest resampling or shift changes some of them.
            noise.setPixel(x, y, qPremultiply(QRgb(state)));
        }
    const QImage img = renderDrawing(QSize(40, 30), [&](GraphicsContext& c) { c.draw(Image(noise), rect); },
                                     std::nullopt, scale);
    const QPoint at = (rect.topLeft() * scale).toPoint();
    QCOMPARE(img.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy(QRect(at, noise.size())), noise);
    // The copy above looks at the image's own rectangle; this check adds that nothing landed
    // outside it.
    QCOMPARE(inkBounds(img, Qt::transparent, 0), QRect(at, noise.size()));
}

void tst_GraphicsContext::imageCropped()
{
    QImage sheet(8, 4, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::black);
    sheet.setPixelColor(5, 1, Qt::red);
    // Pixel (5, 1) of the sheet becomes (5 - 4, 1 - 0) = (1, 1) of the sprite, so finding the red
    // there proves the crop's offset as well as its size.
    const Image sprite = Image(sheet).cropped(QRect(4, 0, 4, 4));
    QCOMPARE(sprite.width(), 4);
    QCOMPARE(sprite.height(), 4);
    QCOMPARE(sprite.qtImage().pixelColor(1, 1), QColor(Qt::red));
    // The rectangle asks for x 6 to 16, but the sheet ends at 8, so 2 columns remain. One that
    // misses the sheet entirely gives a null image.
    QCOMPARE(Image(sheet).cropped(QRect(6, 2, 10, 10)).width(), 2);  // cut to the sheet
    QVERIFY(Image(sheet).cropped(QRect(20, 20, 4, 4)).isNull());
}

void tst_GraphicsContext::namedImageFromResources()
{
    // A name with no resource behind it and an empty name both give an empty result, so callers
    // have to test it before use.
    QVERIFY(!Image::named(QStringLiteral("no-such-image"), QStringLiteral("png")));
    QVERIFY(!Image::named(QString(), QStringLiteral("png")));
    // Bundle a small PNG and a damaged file into a resource file and register it.
    const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
    if (!QFileInfo::exists(rcc))
        QSKIP("rcc is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("images"));
    QImage dot(3, 2, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    QVERIFY(dot.save(dir.filePath(QStringLiteral("images/test-dot.png"))));
    QFile broken(dir.filePath(QStringLiteral("images/test-broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a png");
    // Closing writes the buffered bytes out. The rcc process reads these files from the disk, so
    // both this one and the .qrc below must be closed before it runs.
    broken.close();
    QFile qrc(dir.filePath(QStringLiteral("t.qrc")));
    QVERIFY(qrc.open(QIODevice::WriteOnly));
    // The files are listed relative to the .qrc, and the prefix \"/\" puts them at images/ in the
    // resource tree, the place where the lookup by name finds them.
    qrc.write("<RCC><qresource prefix=\"/\"><file>images/test-dot.png</file><file>images/test-broken.png</file>"
              "</qresource></RCC>");
    qrc.close();
    const QString out = dir.filePath(QStringLiteral("t.rcc"));
    // Binary output can be registered while the program runs, so the test needs no resources built
    // into it. The call waits for rcc to finish, and 0 means that it succeeded.
    QCOMPARE(QProcess::execute(rcc, {QStringLiteral("--binary"), qrc.fileName(), QStringLiteral("-o"), out}), 0);
    QVERIFY(QResource::registerResource(out));
    const auto image = Image::named(QStringLiteral("test-dot"), QStringLiteral("png"));
    QVERIFY(image);
    QCOMPARE(image->width(), 3);
    QCOMPARE(image->height(), 2);
    QCOMPARE(image->qtImage().pixelColor(1, 1), QColor(Qt::red));
    // The same name with another extension must not match, and the damaged file, though present,
    // cannot be decoded: both give an empty result, not a null image wrapped in one.
    QVERIFY(!Image::named(QStringLiteral("test-dot"), QStringLiteral("jpg")));
    QVERIFY(!Image::named(QStringLiteral("test-broken"), QStringLiteral("png")));
    // Done while the temporary directory still exists, since QTemporaryDir deletes it, and the
    // registered file with it, when the function ends.
    QResource::unregisterResource(out);
}

void tst_GraphicsContext::samplePicture()
{
    // A mixed picture kept for people to look at; also proves the pieces work together.
    const QImage img = renderDrawing(
        QSize(300, 200),
        [](GraphicsContext& c) {
            c.fill(Path::roundedRect(QRectF(10, 10, 120, 70), 18),
                   Shading::linearGradient(Gradient({Color::systemRed(), Color::systemBlue()}), {10, 10}, {130, 80}));
            c.drawLayer([](GraphicsContext& l) {
                l.addFilter(Filter::shadow(Color::black(), 5, 3, 3));
                l.fill(Path::ellipse(QRectF(160, 15, 60, 60)), Shading::color(Color::cyan()));
            });
            c.draw(Text("10:42").font(Font::system(40, FontWeight::bold)).foregroundColor(Color::white()), {150, 140});
        },
        Color::rgb255(20, 24, 32), 2.0);
    const QString path = QDir::temp().filePath(QStringLiteral("horvex-surface-sample.png"));
    // Written to the system's temporary directory, where it remains after the run so that it can
    // be opened.
    QVERIFY(savePng(img, path));
    QVERIFY(!inkBounds(img, rgb(20, 24, 32), 8).isEmpty());
}

void tst_GraphicsContext::drawnAreaHoldsEveryPixelDrawn_data()
{
    // What is drawn, and a rectangle (device pixels) the area must stay within to be of use.
    QTest::addColumn<Draw>("draw");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("within");
    QTest::addColumn<QPoint>("clear");  // a pixel the area leaves out (the gap between drawings), or (-1, -1)
    const Shading ink = Shading::color(Color(0.9, 0.3, 0.1));
    const QRect canvas(0, 0, 200, 160);
    const QPoint none(-1, -1);
    // An empty `within` asks for an empty area. This row and the next keep the area honest at its
    // lower end: untouched canvases and shapes beyond the edge must not be reported.
    QTest::newRow("nothing") << Draw([](GraphicsContext&) {}) << 1.0 << QRect() << none;
    QTest::newRow("off the canvas") << Draw([=](GraphicsContext& c) { c.fill(Path::ellipse(QRectF(300, 20, 40, 40)), ink); })
                                    << 1.0 << QRect() << none;
    // The disc covers pixels 20 to 60 across and 30 to 70 down. The allowed rectangle starts at
    // (17, 27) and measures 48, which leaves a margin of about three or four pixels for rounding
    // outward.
    QTest::newRow("a disc on fractions") << Draw([=](GraphicsContext& c) { c.fill(Path::ellipse(QRectF(20.3, 30.7, 40.5, 40.2)), ink); })
                                         << 1.0 << QRect(17, 27, 48, 48) << none;
    QTest::newRow("a disc at two pixels a point")
        << Draw([=](GraphicsContext& c) { c.fill(Path::ellipse(QRectF(10.3, 10.7, 20.5, 20.2)), ink); }) << 2.0
        << QRect(17, 18, 48, 48) << none;
    QTest::newRow("a hairline ring") << Draw([=](GraphicsContext& c) { c.stroke(Path::ellipse(QRectF(60.5, 40.5, 50, 50)), ink, 1); })
                                     << 1.0 << QRect(50, 30, 71, 71) << none;
    // Where the allowance is the whole canvas, the row is about the other half of the promise:
    // that long miters, blurs, shadows or slanted glyphs leave no pixel outside the area.
    QTest::newRow("a wide mitred star") << Draw([=](GraphicsContext& c) {
        StrokeStyle style;
        style.lineWidth = 6;
        c.stroke(pentagram(QPointF(100, 80), 40), ink, style);
    }) << 1.0 << canvas << none;
    QTest::newRow("a see-through wide stroke") << Draw([=](GraphicsContext& c) {
        c.stroke(pentagram(QPointF(100, 80), 40), Shading::color(Color(0.2, 0.8, 0.4, 0.5)), 8);
    }) << 1.0 << canvas << none;
    QTest::newRow("italic text with accents") << Draw([](GraphicsContext& c) {
        c.draw(Text(QStringLiteral("Ýjg")).font(Font::system(28).italic()).foregroundColor(Color(1, 1, 1)), PointF(100, 80));
    }) << 1.0 << canvas << none;
    QTest::newRow("an image") << Draw([](GraphicsContext& c) {
        QImage quad(2, 2, QImage::Format_ARGB32_Premultiplied);
        quad.fill(Qt::white);
        c.draw(Image(quad), QRectF(30.5, 40.25, 20, 20));
    }) << 1.0 << QRect(27, 37, 28, 28) << none;
    QTest::newRow("a blurred disc") << Draw([=](GraphicsContext& c) {
        c.addFilter(Filter::blur(8));
        c.fill(Path::ellipse(QRectF(80, 60, 30, 30)), ink);
    }) << 1.0 << canvas << none;
    QTest::newRow("a shadowed disc") << Draw([=](GraphicsContext& c) {
        c.addFilter(Filter::shadow(Color(0, 0, 0, 0.8), 10, 6, 9));
        c.fill(Path::ellipse(QRectF(80, 60, 30, 30)), ink);
    }) << 1.0 << canvas << none;
    QTest::newRow("a layer under opacity") << Draw([=](GraphicsContext& c) {
        c.setOpacity(0.5);
        c.drawLayer([=](GraphicsContext& layer) {
            layer.fill(Path::ellipse(QRectF(20, 20, 30, 30)), ink);
            layer.stroke(Path::ellipse(QRectF(120, 90, 40, 40)), ink, 3);
        });
    }) << 1.0 << canvas << none;
    QTest::newRow("clipped") << Draw([=](GraphicsContext& c) {
        c.clip(Path::ellipse(QRectF(40, 40, 60, 60)));
        c.fill(Path(QRectF(0, 0, 200, 160)), ink);
    }) << 1.0 << canvas << none;
    // The area is a region and not one rectangle. Its bounds span both discs, yet the point
    // between them must be left out, or a caller would redraw the gap for nothing.
    QTest::newRow("two discs apart") << Draw([=](GraphicsContext& c) {
        c.fill(Path::ellipse(QRectF(10, 10, 30, 30)), ink);
        c.fill(Path::ellipse(QRectF(150, 110, 30, 30)), ink);
    }) << 1.0 << QRect(7, 7, 176, 136) << QPoint(100, 75);
    // The context cannot see what is written through the image, so it has to count the whole
    // rectangle as drawn when it hands the pixels out: (30, 20) and 25 by 15 points, doubled, is
    // (60, 40) and 50 by 30.
    QTest::newRow("pixels written straight") << Draw([](GraphicsContext& c) {
        c.translateBy(30, 20);
        if (std::optional<QImage> pixels = c.canvasPixels(QRectF(0, 0, 25, 15)))
            pixels->fill(Qt::white);
    }) << 2.0 << QRect(60, 40, 50, 30) << none;
    // An image whose ink is known, laid on the pixel grid: only its ink counts.
    const auto twoDots = [] {
        // The region names exactly the two squares that are painted. An image passed with such a
        // region must have no ink outside it, because that part may be skipped when the image is
        // laid.
        QImage dots(120, 60, QImage::Format_ARGB32_Premultiplied);
        dots.fill(Qt::transparent);
        QRegion ink;
        for (const QRect r : {QRect(2, 4, 10, 10), QRect(100, 40, 12, 12)}) {
            QPainter(&dots).fillRect(r, Qt::white);
            ink += r;
        }
        return Image(dots, ink);
    };
    // Laid at its own size, the dots land at (42, 54) and (140, 90). The allowed rectangle is one
    // pixel larger on each side, and the point between the dots must be left out.
    QTest::newRow("an image's known ink") << Draw([=](GraphicsContext& c) { c.draw(twoDots(), QRectF(40, 50, 120, 60)); })
                                          << 1.0 << QRect(41, 53, 112, 50) << QPoint(100, 80);
    // Shrunk by 100 / 120, the pixels no longer match the grid and smoothing spreads the ink. The
    // row therefore asks just that the area stays within two pixels of the image's rectangle, and
    // names no gap.
    QTest::newRow("an image's known ink, resampled") << Draw([=](GraphicsContext& c) {
        c.draw(twoDots(), QRectF(40, 50, 100, 50));
    }) << 1.0 << QRect(38, 48, 104, 54) << none;
}

// What a caller relies on to draw a picture again where only part of it was drawn: outside the
// area, the canvas is untouched.
void tst_GraphicsContext::drawnAreaHoldsEveryPixelDrawn()
{
    QFETCH(Draw, draw);
    QFETCH(double, scale);
    QFETCH(QRect, within);
    QFETCH(QPoint, clear);
    QImage image(200, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QRegion area;
    {
        GraphicsContext c(image, scale);
        draw(c);
        // Fetched while the context is alive; the pixels are examined after it is gone, when
        // nothing can still be waiting to be drawn.
        area = c.drawnArea();
    }
    // Looks at the raw pixel value, so the faintest trace of alpha counts as ink: a pixel left out
    // here would be left stale by a caller that redraws just the area.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0)
                QVERIFY2(area.contains(QPoint(x, y)), qPrintable(QStringLiteral("ink at %1,%2 beyond the area").arg(x).arg(y)));
    const QRect bounds = area.boundingRect();
    QVERIFY2(within.contains(bounds) || area.isEmpty(),
             qPrintable(QStringLiteral("area %1,%2 %3x%4").arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())));
    if (clear != QPoint(-1, -1))
        QVERIFY(!area.contains(clear));
    // An area that covers nothing would pass the checks above if the drawing had failed
    // altogether, so each row that expects ink must also show some.
    if (within.isEmpty())
        QVERIFY(area.isEmpty());
    else
        QVERIFY(!inkBounds(image, Qt::transparent, 0).isEmpty()); // the row draws something to hold
}

void tst_GraphicsContext::canvasPixelsLandInOrder()
{
    // Two pixels a point, moved by (5, 3) points: the pixels of the rectangle at (2, 1) start at
    // device pixel (14, 8). What is drawn before shows under the writes, what after over them.
    QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QColor red = rgb(255, 0, 0), blue = rgb(0, 0, 255), green = rgb(0, 255, 0);
    {
        GraphicsContext c(image, 2);
        c.translateBy(5, 3);
        c.fill(Path(QRectF(0, 0, 20, 15)), Shading::color(Color::fromQColor(red)));
        // Taken after the red fill and before the green one. The call has to bring what was drawn
        // so far into the pixels and leave the context usable, because drawing goes on afterwards.
        std::optional<QImage> pixels = c.canvasPixels(QRectF(2, 1, 6, 4));
        QVERIFY(pixels);
        QCOMPARE(pixels->size(), QSize(12, 8));
        QCOMPARE(pixels->format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(QColor(pixels->pixel(0, 0)), red);  // what was drawn before is there to read
        // Writes the left six of the twelve columns, device x 14 to 19. They reach the canvas with
        // no draw call to put them back.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 6; ++x)
                pixels->setPixel(x, y, blue.rgba());
        // In device pixels this starts at ((5 + 5) · 2, (3 + 1) · 2) = (20, 8), right beside the
        // blue, so the two halves can be told apart below.
        c.fill(Path(QRectF(5, 1, 3, 4)), Shading::color(Color::fromQColor(green)));
        QVERIFY(c.drawnArea().contains(QRect(14, 8, 12, 8)));
    }
    // The probes pin the rectangle's borders: 13 is the last red column before it, (14, 8) and
    // (19, 15) are opposite corners of the blue, and row 16 is the first red one beneath.
    QCOMPARE(QColor(image.pixel(13, 8)), red);
    QCOMPARE(QColor(image.pixel(14, 8)), blue);
    QCOMPARE(QColor(image.pixel(19, 15)), blue);
    QCOMPARE(QColor(image.pixel(20, 8)), green);  // drawn after, over the writes
    QCOMPARE(QColor(image.pixel(14, 16)), red);

    // An image taken of the canvas meanwhile keeps its own pixels.
    GraphicsContext c(image);
    // This copy shares its pixels with the canvas until one of them is written to. Writing
    // straight into memory would bypass that, so the context must make sure that the canvas owns
    // its pixels before handing them out.
    const QImage taken = image;
    std::optional<QImage> pixels = c.canvasPixels(QRectF(0, 0, 10, 10));
    QVERIFY(pixels);
    pixels->fill(green);
    QCOMPARE(QColor(pixels->pixel(0, 0)), green);
    // The earlier drawing began at (10, 6), so this pixel was transparent when the copy was made
    // and must still be so after the canvas turned green.
    QCOMPARE(taken.pixel(0, 0), QRgb(0));
}

void tst_GraphicsContext::canvasPixelsOnlyWhereWritingIsDrawing_data()
{
    // The state and rectangle (points, on a 60 x 40 canvas at one pixel a point); writing pixels
    // would show something else than drawing them in each, but in the first.
    QTest::addColumn<Draw>("state");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("given");
    // Whole pixels well inside the canvas: a refusal in the rows that use it comes from the state
    // alone. The later rows turn this round, with a plain state and an unsuitable rectangle.
    const QRectF inside(10, 10, 20, 10);
    QTest::newRow("plain") << Draw([](GraphicsContext&) {}) << inside << true;
    QTest::newRow("clipped") << Draw([](GraphicsContext& c) { c.clip(Path::ellipse(QRectF(0, 0, 40, 40))); })
                             << inside << false;
    QTest::newRow("see-through") << Draw([](GraphicsContext& c) { c.setOpacity(0.5); }) << inside << false;
    QTest::newRow("blending") << Draw([](GraphicsContext& c) { c.setBlendMode(BlendMode::plusLighter); }) << inside
                              << false;
    QTest::newRow("filtered") << Draw([](GraphicsContext& c) { c.addFilter(Filter::blur(2)); }) << inside << false;
    QTest::newRow("turned") << Draw([](GraphicsContext& c) { c.rotate(0.2); }) << inside << false;
    // Moves the rectangle's left edge to 10.5, so a drawing would cover its border pixels by half,
    // which a write to whole pixels cannot express.
    QTest::newRow("off the grid") << Draw([](GraphicsContext& c) { c.translateBy(0.5, 0); }) << inside << false;
    QTest::newRow("a fraction of a pixel") << Draw([](GraphicsContext&) {}) << QRectF(10, 10, 20.5, 10) << false;
    QTest::newRow("past the canvas") << Draw([](GraphicsContext&) {}) << QRectF(50, 10, 20, 10) << false;
    QTest::newRow("empty") << Draw([](GraphicsContext&) {}) << QRectF(10, 10, 0, 10) << false;
    QTest::newRow("not a number") << Draw([](GraphicsContext&) {})
                                  << QRectF(std::numeric_limits<double>::quiet_NaN(), 10, 20, 10) << false;
}

void tst_GraphicsContext::canvasPixelsOnlyWhereWritingIsDrawing()
{
    QFETCH(Draw, state);
    QFETCH(QRectF, rect);
    QFETCH(bool, given);
    QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        GraphicsContext c(image);
        state(c);
        const std::optional<QImage> pixels = c.canvasPixels(rect);
        // A refusal is an empty result, so the caller has to be ready to draw in the ordinary way
        // instead.
        QCOMPARE(pixels.has_value(), given);
        // Nor inside a layer, however plain.
        c.drawLayer([](GraphicsContext& layer) { QVERIFY(!layer.canvasPixels(QRectF(10, 10, 20, 10))); });
    }
}

void tst_GraphicsContext::imageWithKnownInkLandsAsTheWholeImage_data()
{
    // How the image is laid; every row must give the very pixels of the image laid whole.
    QTest::addColumn<Draw>("lay");
    QTest::addColumn<double>("scale");
    QTest::newRow("on the pixel grid") << Draw([](GraphicsContext&) {}) << 1.0;
    QTest::newRow("two pixels a point") << Draw([](GraphicsContext&) {}) << 2.0;
    // Resampling blends each pixel with its neighbours. Pieces cut at their own edges would blend
    // with nothing there and leave seams, so this row and the turned one guard the places where
    // laying the image in pieces is hardest to get right.
    QTest::newRow("off the grid") << Draw([](GraphicsContext& c) { c.translateBy(0.4, 0.3); }) << 1.0;
    QTest::newRow("turned") << Draw([](GraphicsContext& c) { c.rotate(0.1); }) << 1.0;
    // x' = 300 - x, which keeps a picture 300 points wide on the canvas and puts its pieces in the
    // opposite order.
    QTest::newRow("mirrored") << Draw([](GraphicsContext& c) {
        c.translateBy(300, 0);
        c.scaleBy(-1, 1);
    }) << 1.0;
    QTest::newRow("half see-through") << Draw([](GraphicsContext& c) { c.setOpacity(0.5); }) << 1.0;
    QTest::newRow("clipped") << Draw([](GraphicsContext& c) { c.clip(Path::ellipse(QRectF(30, 20, 90, 70))); }) << 1.0;
    QTest::newRow("added light") << Draw([](GraphicsContext& c) { c.setBlendMode(BlendMode::plusLighter); }) << 1.0;
    // A shadow is cast by the picture as a whole. One cast piece by piece could fall over a piece
    // that was already laid.
    QTest::newRow("shadowed") << Draw([](GraphicsContext& c) { c.addFilter(Filter::shadow(Color(0, 0, 0, 0.8), 6, 4, 5)); })
                              << 1.0;
}

// A picture kept with the rectangles its drawing reached is composed piece by piece: the canvas
// must come out exactly as with the picture laid whole, however it is laid.
void tst_GraphicsContext::imageWithKnownInkLandsAsTheWholeImage()
{
    QFETCH(Draw, lay);
    QFETCH(double, scale);
    const QSize points(300, 200);
    QImage picture((QSizeF(points) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QRegion ink;
    {
        GraphicsContext c(picture, scale);
        c.fill(Path::ellipse(QRectF(10.3, 12.6, 30, 30)), Shading::color(Color(0.3, 0.9, 0.6)));
        c.stroke(Path::ellipse(QRectF(240.5, 140.5, 40, 40)), Shading::color(Color(0.9, 0.9, 0.9, 0.6)), 1);
        c.draw(Text(QStringLiteral("42")).font(Font::system(16)).foregroundColor(Color(1, 1, 1, 0.55)), PointF(150, 20));
        ink = c.drawnArea();
    }
    // With a single rectangle, laying in pieces would be the same as laying the whole and the
    // comparison below would prove nothing.
    QVERIFY(ink.rectCount() > 1);
    // Overwritten by each call of `laid`, so it describes the latest one. The check of the gap
    // needs the area of the picture laid in pieces, so that call has to stay the last one before
    // it.
    QRegion drawn;
    const auto laid = [&](const Image& image) {
        QImage canvas((QSizeF(points) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(QColor(20, 40, 60));
        GraphicsContext c(canvas, scale);
        // A band across the lower half gives the disc and the ring different grounds, so an error
        // in blending shows against either colour.
        c.fill(Path(QRectF(0, 100, 300, 100)), Shading::color(Color(0.8, 0.2, 0.1)));
        lay(c);
        c.draw(image, QRectF(0, 0, points.width(), points.height()));
        drawn = c.drawnArea();
        return canvas;
    };
    const QImage whole = laid(Image(picture));
    const QImage inPieces = laid(Image(picture, ink));
    QCOMPARE(inPieces, whole);
    // Laid plainly on the grid, only the pieces count as drawn: the gap between the disc and
    // the ring (above the ground's band) is left out.
    if (QTest::currentDataTag() == QByteArray("on the pixel grid") || QTest::currentDataTag() == QByteArray("two pixels a point"))
        QVERIFY(!drawn.contains((QPointF(120, 70) * scale).toPoint()));
    // A null image draws nothing, which leaves the bare ground; the two equal pictures above must
    // differ from it, or both could simply be empty.
    QVERIFY(whole != laid(Image())); // the picture shows
}

void tst_GraphicsContext::textLaidOutBeforeServesOnlyItsLikes_data()
{
    QTest::addColumn<Text>("before");
    QTest::addColumn<Text>("text");
    const Font font = Font::system(24);
    const Color ink(0.9, 0.9, 0.9);
    // The row's reference text. The other texts differ from it in a single respect, so a failing
    // row names the property that is missing when kept layouts are told apart.
    const Text digits = Text(QStringLiteral("12:01")).font(font).foregroundColor(ink);
    QTest::newRow("another colour") << digits << Text(QStringLiteral("12:01")).font(font).foregroundColor(Color(1, 0.2, 0.1));
    QTest::newRow("another size") << digits << Text(QStringLiteral("12:01")).font(Font::system(30)).foregroundColor(ink);
    QTest::newRow("another weight")
        << digits << Text(QStringLiteral("12:01")).font(Font::system(24, FontWeight::bold)).foregroundColor(ink);
    QTest::newRow("another design")
        << digits << Text(QStringLiteral("12:01")).font(Font::system(24, FontWeight::regular, FontDesign::monospaced)).foregroundColor(ink);
    QTest::newRow("digits of equal width") << digits << Text(QStringLiteral("12:01")).font(font.monospacedDigit()).foregroundColor(ink);
    QTest::newRow("tracking") << digits << digits.tracking(4);
    QTest::newRow("kerning") << digits << digits.kerning(-2);
    QTest::newRow("italic") << digits << digits.italic();
    QTest::newRow("another string") << digits << Text(QStringLiteral("12:07")).font(font).foregroundColor(ink);
    // The joined string is again 12:01, and just the second run has another font. Comparing the
    // letters and the first font is not enough; the runs have to be compared one by one.
    QTest::newRow("the same letters in two runs")
        << digits << Text(QStringLiteral("12:")).font(font).foregroundColor(ink) + Text(QStringLiteral("01")).font(font.monospacedDigit()).foregroundColor(ink);
}

// Text is laid out once on a thread and kept for the next drawing of its like: another that
// differs in anything that shows is drawn as on a thread that never laid out the first.
void tst_GraphicsContext::textLaidOutBeforeServesOnlyItsLikes()
{
    QFETCH(Text, before);
    QFETCH(Text, text);
    const auto draw = [](const Text& t) {
        return renderDrawing(QSize(200, 60), [&](GraphicsContext& c) { c.draw(t, PointF(100, 30)); });
    };
    // The order matters: this drawing lays out `before` on the present thread, so its layout is
    // already kept when `text` is drawn below.
    const QImage first = draw(before);
    QCOMPARE(draw(before), first); // its own like: the very same picture
    const QImage here = draw(text);
    QImage fresh;
    // A new thread has no layouts kept from before, so its picture is the reference. Joining at
    // once makes sure that `fresh` is complete before it is read and that the captured references
    // stay valid.
    std::thread([&] { fresh = draw(text); }).join();
    QVERIFY(fresh != first); // the row shows something else
    QCOMPARE(here, fresh);
}

QTEST_MAIN(tst_GraphicsContext)
#include "tst_GraphicsContext.moc"
