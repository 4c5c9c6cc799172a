#include "Faces/FlowFieldFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>
#include <future>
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

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(FlowFieldFace(), size, date, env);
}

// A rim dot's centre for a fraction of a turn at a fraction of the rim radius.
QPoint rimPoint(QSize size, double radius, double fraction)
{
    const double Rr = 0.4 * std::min(size.width(), size.height());
    const double a = 2 * pi * fraction - pi / 2;
    return QPointF(size.width() / 2.0 + radius * Rr * std::cos(a), size.height() / 2.0 + radius * Rr * std::sin(a))
        .toPoint();
}

// Pixels of the 5 x 5 block around a point whose every channel is above 150.
int brightPixels(const QImage& image, QPoint centre)
{
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = image.pixelColor(centre + QPoint(dx, dy));
            n += std::min({c.red(), c.green(), c.blue()}) > 150;
        }
    return n;
}

double share(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            n += test::colorNear(image.pixelColor(x, y), colour, 2);
    return double(n) / ((image.height() + 2) / 3 * ((image.width() + 2) / 3));
}

} // namespace

class TestFlowFieldFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = FlowFieldFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("flow-field"));
        QCOMPARE(d.name, QStringLiteral("Flow Field"));
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::large);
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"bio", "neon", "sodium", "mono"}));
    }

    void seeds()
    {
        const auto& s = FlowFieldFace::seeds();
        QCOMPARE(s.size(), size_t(1400));
        QCOMPARE(s[0].x, 0.0);
        QVERIFY(std::abs(s[0].y - 0.9216903898159217) < 1e-9);
        QVERIFY(std::abs(s[0].phase - 0.05721816935692914) < 1e-9);
        QVERIFY(std::abs(s[1399].x - 0.24612734403490322) < 1e-9);
        QVERIFY(std::abs(s[1399].y - 0.8994219066808) < 1e-9);
        QVERIFY(std::abs(s[1399].phase - 0.7647006824436176) < 1e-9);
    }

    // The three rim dots stand at the hour, minute and second, local or UTC.
    void rimDots_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("hour");
        QTest::addColumn<double>("minute");
        QTest::addColumn<double>("second");
        QTest::newRow("utc") << "2024-05-01T03:15:40Z" << true << QSize(900, 900) << (3 + 15 / 60.0 + 40 / 3600.0) / 12
                             << (15 + 40 / 60.0) / 60 << 40 / 60.0;
        // 15:15:40 UTC is 11:15:40 in New York.
        QTest::newRow("local wide") << "2024-05-01T15:15:40Z" << false << QSize(1400, 800)
                                    << (11 + 15 / 60.0 + 40 / 3600.0) / 12 << (15 + 40 / 60.0) / 60 << 40 / 60.0;
    }
    void rimDots()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QSize, size);
        QFETCH(double, hour);
        QFETCH(double, minute);
        QFETCH(double, second);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        env.reducedMotion = true;
        const QImage image = render(size, utc(instant.toLatin1().constData()), env);
        // Each core is a near-white disc; trails drawn over it leave most of it
        // bright. Half a turn away on the same circle there is no such disc. The
        // minute dot is not probed: the minute attractor sits on it and gathers the
        // most trails, whose heads cover it.
        Q_UNUSED(minute);
        for (const auto& [radius, fraction] : {std::pair{0.5, hour}, {0.93, second}}) {
            const int atDot = brightPixels(image, rimPoint(size, radius, fraction));
            const int opposite = brightPixels(image, rimPoint(size, radius, fraction + 0.5));
            QVERIFY2(atDot >= 6 && atDot > opposite, qPrintable(QStringLiteral("dot at %3: %1 vs %2").arg(atDot).arg(opposite).arg(radius)));
        }
    }

    void reducedMotionHoldsWithinASecond()
    {
        const QSize size(500, 400);
        FaceEnvironment env = environment();
        const Date a = utc("2024-05-01T07:35:20.100Z"), b = utc("2024-05-01T07:35:20.900Z");
        QVERIFY(render(size, a, env) != render(size, b, env));
        env.reducedMotion = true;
        QCOMPARE(render(size, a, env), render(size, b, env));
        QVERIFY(render(size, a, env) != render(size, utc("2024-05-01T07:36:20.100Z"), env));
    }

    // The palette sets the background; the trails leave most of it showing.
    void palettes()
    {
        const QSize size(600, 400);
        const Date date = utc("2024-05-01T10:20:30Z");
        for (const FacePalette& palette : FlowFieldFace::descriptor().customPalettes) {
            FaceEnvironment env = environment();
            env.palette = palette;
            const double bg = share(render(size, date, env), palette.background.toQColor());
            QVERIFY2(bg > 0.3 && bg < 0.98, qPrintable(QStringLiteral("%1: %2").arg(palette.id).arg(bg)));
        }
    }

    void compactDrawsShorterTrails()
    {
        const QSize size(600, 600);
        const Date date = utc("2024-05-01T10:20:30Z");
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        const double full = share(render(size, date, env), env.palette.background.toQColor());
        env.widgetCompact = true;
        const double compact = share(render(size, date, env), env.palette.background.toQColor());
        // 14 steps of 1% against 22 steps of 0.8%: compact trails cover less.
        QVERIFY2(compact > full, qPrintable(QStringLiteral("%1 vs %2").arg(compact).arg(full)));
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
        const QImage image = render(size, utc("2024-05-01T10:20:30Z"), environment());
        QCOMPARE(image.size(), size);
    }

    // Drawn on the pixel grid the trails go straight into pixels; under a
    // transform off the grid (here a shift by a millionth of a point) the painter
    // strokes them. Both must give the same picture up to antialiasing.
    void pixelsMatchThePainter_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<bool>("seeThrough");
        QTest::newRow("wide") << QSize(640, 400) << 1.0 << false << false;
        QTest::newRow("still") << QSize(400, 400) << 1.0 << true << false;
        QTest::newRow("double scale") << QSize(300, 200) << 2.0 << false << false;
        // Strokes and dots this wide are drawn exactly rather than from ready-made discs.
        QTest::newRow("wide strokes") << QSize(160, 120) << 4.0 << false << false;
        // A background one can see through, or a canvas ending within a pixel,
        // leaves the ground to the painter and lays the trails over it as a layer.
        QTest::newRow("see-through background") << QSize(640, 400) << 1.0 << false << true;
        QTest::newRow("part pixels") << QSize(322, 202) << 1.25 << false << false;
    }
    void pixelsMatchThePainter()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(bool, reducedMotion);
        QFETCH(bool, seeThrough);
        FaceEnvironment env = environment();
        env.reducedMotion = reducedMotion;
        if (seeThrough)
            env.palette.background = env.palette.background.withOpacity(0.6);
        const Date date = utc("2024-05-01T10:20:30.4Z");
        const QImage pixels = test::renderFace(FlowFieldFace(), size, date, env, env.palette.background, scale);
        const QImage painter = test::renderFaceOffGrid(FlowFieldFace(), size, date, env, env.palette.background, scale);
        QCOMPARE(pixels.size(), painter.size());
        QVERIFY(pixels != painter);  // the two ways really were taken
        const test::ImageDifference diff = test::imageDifference(pixels, painter);
        // Edge pixels differ by a few levels; a trail out of place or in the wrong
        // colour would move whole strokes' worth of pixels by far more.
        QVERIFY2(diff.mean < 3, qPrintable(QStringLiteral("mean %1").arg(diff.mean)));
        QVERIFY2(diff.beyondNear < 0.08, qPrintable(QStringLiteral("apart %1").arg(diff.beyondNear)));
        QVERIFY2(diff.beyondFar < 0.0005, qPrintable(QStringLiteral("far %1").arg(diff.beyondFar)));
    }

    // The face makes its picture in the canvas's own pixels where the canvas
    // hands them out; inside a layer or under a clip it cannot have them and
    // makes the picture apart, to be copied on: the same picture either way.
    void sameInPlaceOrApart_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("inLayer");
        QTest::newRow("layer") << QSize(640, 400) << 1.0 << true;
        QTest::newRow("clip, double scale") << QSize(300, 200) << 2.0 << false;
    }
    void sameInPlaceOrApart()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(bool, inLayer);
        const FaceEnvironment env = environment();
        const Date date = utc("2024-05-01T10:20:30.4Z");
        const SizeF points(size.width(), size.height());
        const QImage inPlace = test::renderFace(FlowFieldFace(), size, date, env, std::nullopt, scale);
        const QImage apart = test::renderDrawing(
            size,
            [&](GraphicsContext& context) {
                if (inLayer) {
                    context.drawLayer([&](GraphicsContext& layer) { FlowFieldFace().render(layer, points, date, env); });
                    return;
                }
                context.clip(Path::rect(RectF(0, 0, points.width(), points.height())));
                FlowFieldFace().render(context, points, date, env);
            },
            std::nullopt, scale);
        QCOMPARE(apart, inPlace);
    }

    // Pixels kept between frames never leak from one canvas into the next.
    void framesOfOtherSizesInBetween()
    {
        const Date date = utc("2024-05-01T10:20:30.25Z");
        const QImage first = render(QSize(500, 400), date, environment());
        render(QSize(300, 300), date, environment());
        render(QSize(500, 400), utc("2024-05-01T10:21:47Z"), environment());
        QCOMPARE(render(QSize(500, 400), date, environment()), first);
    }

    // The ground laid under the trails follows the palette and the rim's dots
    // (their places are kept from the last frame's drawing).
    void framesOfOtherPalettesInBetween()
    {
        const Date date = utc("2024-05-01T10:20:30.25Z");
        const QImage first = render(QSize(500, 400), date, environment());
        FaceEnvironment other = environment();
        other.palette = FacePalette::sodium();
        const QImage second = render(QSize(500, 400), utc("2024-05-01T04:47:12Z"), other);
        QVERIFY(second != first);
        QCOMPARE(render(QSize(500, 400), date, environment()), first);
    }

    // Discs kept for one stroke width never serve another: frames at other
    // pixel scales (more stroke widths than are kept) drawn before give the
    // same frame as one drawn on a fresh thread, which has nothing kept (each
    // drawn on a thread of its own, as what is kept is kept per thread).
    void framesAtOtherScalesBefore()
    {
        const Date date = utc("2024-05-01T10:20:30.25Z");
        const FaceEnvironment env = environment();
        const auto at = [&](double scale) {
            return test::renderFace(FlowFieldFace(), QSize(300, 200), date, env, env.palette.background, scale);
        };
        const QImage fresh = std::async(std::launch::async, at, 1.0).get();
        const QImage after = std::async(std::launch::async, [&] {
                                 for (double scale : {2.0, 1.5, 3.0, 1.25})
                                     at(scale);
                                 return at(1);
                             }).get();
        QCOMPARE(after, fresh);
    }

    // A canvas of many points at a large scale seen through a small image: the trails are laid
    // only over the pixels the image shows, however large the canvas's own pixels. (Laid over all
    // of them, a 3 x 13 image at 496 pixels a point took half a minute: 1488 x 6448 pixels under
    // 1400 dots of 700 pixels' radius.)
    void trailsLaidOnlyWhereTheyShow_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<SizeF>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("opacity");
        QTest::newRow("3 x 13 at scale 496") << QSize(3, 13) << SizeF(3, 13) << 496.0 << 1.0;
        QTest::newRow("3 x 13 at scale 496, see-through") << QSize(3, 13) << SizeF(3, 13) << 496.0 << 0.5;
        QTest::newRow("40 x 40 of 1000 x 600 points at scale 4") << QSize(40, 40) << SizeF(1000, 600) << 4.0 << 1.0;
    }
    void trailsLaidOnlyWhereTheyShow()
    {
        QFETCH(QSize, pixels);
        QFETCH(SizeF, size);
        QFETCH(double, scale);
        QFETCH(double, opacity);
        const FaceEnvironment env = environment();
        const QImage image = test::renderOnFreshThread([&] {
            QImage target(pixels, QImage::Format_ARGB32_Premultiplied);
            target.fill(Qt::transparent);
            {
                GraphicsContext context(target, scale);
                context.setOpacity(opacity);
                FlowFieldFace().render(context, size, utc("2024-05-01T10:20:30Z"), env);
                const qint64 laid = FlowFieldFace::trailPixelsLastLaid();
                // Laid by the face's own pixel drawing, not left to the painter, over no more than shows.
                if (!(laid > 0 && laid <= qint64(pixels.width()) * pixels.height()))
                    return QImage();
            }
            return target;
        });
        QVERIFY2(!image.isNull(), "the trails were laid over more pixels than the image shows, or by the painter");
    }

    // The part of a canvas that shows is drawn as it is in the whole canvas: shifted, clipped or
    // at part opacity, the picture made of only that part matches the whole one there.
    void partShownMatchesTheWhole_data()
    {
        QTest::addColumn<QPoint>("shift");
        QTest::addColumn<bool>("clipped");
        QTest::addColumn<double>("opacity");
        QTest::newRow("top left corner") << QPoint(0, 0) << false << 1.0;
        QTest::newRow("within, shifted") << QPoint(-23, -17) << false << 1.0;
        QTest::newRow("within, shifted, see-through") << QPoint(-23, -17) << false << 0.5;
        QTest::newRow("clipped to a part") << QPoint(0, 0) << true << 1.0;
    }
    void partShownMatchesTheWhole()
    {
        QFETCH(QPoint, shift);
        QFETCH(bool, clipped);
        QFETCH(double, opacity);
        const FaceEnvironment env = environment();
        const Date date = utc("2024-05-01T10:20:30.4Z");
        const SizeF size(60, 45);
        const double scale = 4;
        const auto draw = [&](QSize pixels, QPoint by, bool clip) {
            return test::renderOnFreshThread([&] {
                QImage target(pixels, QImage::Format_ARGB32_Premultiplied);
                target.fill(Qt::transparent);
                GraphicsContext context(target, scale);
                context.translateBy(by.x(), by.y());
                if (clip)
                    context.clip(Path::rect(RectF(31, 12, 10, 8)));
                context.setOpacity(opacity);
                FlowFieldFace().render(context, size, date, env);
                return target;
            });
        };
        const QImage whole = draw(QSize(240, 180), QPoint(), false);
        const QSize part(clipped ? 240 : 64, clipped ? 180 : 48);
        const QImage shown = draw(part, shift, clipped);
        const QRect compared = clipped ? QRect(31 * 4, 12 * 4, 40, 32) : QRect(QPoint(-shift.x() * 4, -shift.y() * 4), part);
        const QRect within = clipped ? compared : QRect(QPoint(), part);
        QCOMPARE(shown.copy(within), whole.copy(compared));
    }

    // Past any screen's size only the ground is laid: stroking trails a 1e94 pixels wide took
    // the painter many seconds for a corner of 3 x 19 pixels.
    void absurdCanvasesLayOnlyTheGround_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<SizeF>("size");
        QTest::addColumn<double>("scale");
        QTest::newRow("scale 1.5e94") << QSize(3, 19) << SizeF(2, 12.6) << 1.5e94;
        QTest::newRow("2^21 points a side") << QSize(40, 40) << SizeF(1 << 21, 1 << 21) << 1.0;
        QTest::newRow("1e12 points wide at scale 3") << QSize(40, 27) << SizeF(1e12, 9) << 3.0;
    }
    void absurdCanvasesLayOnlyTheGround()
    {
        QFETCH(QSize, pixels);
        QFETCH(SizeF, size);
        QFETCH(double, scale);
        const QImage image =
            test::renderFaceCorner(FlowFieldFace(), pixels, size, scale, utc("2024-05-01T10:20:30Z"), environment());
        const QColor ground = FacePalette::bio().background.toQColor();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(test::colorNear(test::qColorAt(image, QPointF(x + 0.5, y + 0.5)), ground, 1),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    void deterministic()
    {
        const Date date = utc("2024-05-01T10:20:30.25Z");
        render(QSize(500, 500), date, environment());
        QCOMPARE(render(QSize(500, 500), date, environment()), render(QSize(500, 500), date, environment()));
    }
};

QTEST_MAIN(TestFlowFieldFace)
#include "tst_FlowFieldFace.moc"
