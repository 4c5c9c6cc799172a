#include "Faces/LorenzFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>

using namespace horvex;

namespace {

using test::utc;

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = FacePalette::neon();
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(LorenzFace(), size, date, env);
}

bool isWhite(const QImage& image, QPointF p)
{
    return test::colorNear(image.pixelColor(p.toPoint()), QColor(255, 255, 255), 8);
}

// Whether any pixel of a horizontal band differs from the background.
bool bandHasInk(const QImage& image, int top, int bottom, QColor background)
{
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!test::colorNear(image.pixelColor(x, y), background, 6))
                return true;
    return false;
}

} // namespace

class TestLorenzFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = LorenzFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("lorenz"));
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QCOMPARE(d.variants.size(), 2);
        QCOMPARE(d.variants[0], (FaceVariant{"butterfly", "Lorenz Butterfly"}));
        QCOMPARE(d.variants[1], (FaceVariant{"aizawa", "Aizawa Spindle"}));
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"neon", "bio", "ember"}));
    }

    // The orbits have their lengths, stay on their attractors and are built once.
    void orbits()
    {
        const auto& lorenz = LorenzFace::lorenzOrbit();
        const auto& aizawa = LorenzFace::aizawaOrbit();
        QCOMPARE(lorenz.size(), size_t(6000));
        QCOMPARE(aizawa.size(), size_t(9000));
        QCOMPARE(&LorenzFace::lorenzOrbit(), &lorenz);
        double minX = 1e9, maxX = -1e9, maxZ = -1e9;
        for (const auto& p : lorenz) {
            minX = std::min(minX, p[0]);
            maxX = std::max(maxX, p[0]);
            maxZ = std::max(maxZ, p[2]);
        }
        // Both butterfly wings are visited; z stays under 50 on the attractor.
        QVERIFY(minX < -10 && maxX > 10);
        QVERIFY(maxZ > 35 && maxZ < 50);
        for (const auto& p : aizawa)
            QVERIFY(std::abs(p[0]) < 3 && std::abs(p[1]) < 3 && std::abs(p[2]) < 3);
    }

    void trackFractions()
    {
        LorenzFace::Track t;
        t.points = {QPointF(0, 0), QPointF(10, 0), QPointF(10, 0), QPointF(10, 30)};
        t.arc = {0, 10, 10, 40};
        t.depth = {0, 0, 0, 0};
        QCOMPARE(t.at(0), QPointF(0, 0));
        QCOMPARE(t.at(0.125), QPointF(5, 0));
        QCOMPARE(t.at(0.25), QPointF(10, 0));
        QCOMPARE(t.at(1), QPointF(10, 30));
        // A track that is one repeated point has no length; the fraction lands on it.
        LorenzFace::Track still;
        still.points = {QPointF(4, 4), QPointF(4, 4), QPointF(4, 4)};
        still.arc = {0, 0, 0};
        still.depth = {0, 0, 0};
        QCOMPARE(still.at(0.5), QPointF(4, 4));
        // The projected track fits the canvas and its arc grows monotonically.
        const auto real = LorenzFace::track(false, QSizeF(1200, 800));
        QCOMPARE(real.arc.front(), 0.0);
        for (size_t i = 1; i < real.arc.size(); ++i)
            QVERIFY(real.arc[i] >= real.arc[i - 1]);
        for (const QPointF& p : real.points)
            QVERIFY(p.x() > 0 && p.x() < 1200 && p.y() > 0 && p.y() < 800);
    }

    // The white cores of the three beads sit where the time puts them on the track.
    void beads_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("hour");
        QTest::addColumn<double>("minute");
        QTest::addColumn<double>("second");
        QTest::newRow("midnight") << "2024-05-01T00:00:00Z" << true << "butterfly" << QSize(900, 700) << 0.0 << 0.0
                                  << 0.0;
        QTest::newRow("before the hour") << "2024-05-01T00:59:59Z" << true << "butterfly" << QSize(900, 700)
                                         << (59.0 / 60) / 12 << (59 + 59.0 / 60) / 60 << 59.0 / 60;
        // 14:20:30.5 UTC is 10:20:30.5 in New York.
        QTest::newRow("local aizawa") << "2024-05-01T14:20:30.500Z" << false << "aizawa" << QSize(1000, 1000)
                                      << (20.0 / 60 + 10) / 12 << (30.0 / 60 + 20) / 60 << 30.5 / 60;
        QTest::newRow("utc wide") << "2024-05-01T14:20:30.500Z" << true << "none" << QSize(1600, 600)
                                  << (20.0 / 60 + 2) / 12 << (30.0 / 60 + 20) / 60 << 30.5 / 60;
    }
    void beads()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QString, variant);
        QFETCH(QSize, size);
        QFETCH(double, hour);
        QFETCH(double, minute);
        QFETCH(double, second);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        env.variantID = variant;
        const QImage image = render(size, utc(instant.toLatin1().constData()), env);
        const auto track = LorenzFace::track(variant == QStringLiteral("aizawa"), QSizeF(size));
        QVERIFY2(isWhite(image, track.at(hour)), "hour bead");
        QVERIFY2(isWhite(image, track.at(minute)), "minute bead");
        QVERIFY2(isWhite(image, track.at(second)), "second bead");
    }

    void variants()
    {
        const QSize size(600, 600);
        const Date date = utc("2024-05-01T10:20:30Z");
        FaceEnvironment env = environment();
        const QImage none = render(size, date, env);
        env.variantID = QStringLiteral("butterfly");
        QCOMPARE(render(size, date, env), none);
        env.variantID = QStringLiteral("something-else");
        QCOMPARE(render(size, date, env), none);
        env.variantID = QStringLiteral("aizawa");
        QVERIFY(render(size, date, env) != none);
    }

    void reducedMotionTicksTheSecond()
    {
        const QSize size(500, 500);
        FaceEnvironment env = environment();
        const Date a = utc("2024-05-01T07:35:20.100Z"), b = utc("2024-05-01T07:35:20.900Z");
        QVERIFY(render(size, a, env) != render(size, b, env));
        env.reducedMotion = true;
        QCOMPARE(render(size, a, env), render(size, b, env));
    }

    // The caption is always 24-hour and is left out of compact widgets.
    void caption()
    {
        const QSize size(800, 600);
        const Date date = utc("2024-05-01T14:05:09Z");
        FaceEnvironment env = environment();
        const QImage plain = render(size, date, env);
        env.twelveHour = true;
        QCOMPARE(render(size, date, env), plain);
        const int y = size.height() - 48;  // h - max(0.08 h, 40)
        const QColor background = env.palette.background.toQColor();
        QVERIFY(bandHasInk(plain, y - 8, y + 8, background));
        env.widgetCompact = true;
        QVERIFY(!bandHasInk(render(size, date, env), y - 8, y + 8, background));
    }

    // The track kept as pixels between frames is the track drawn afresh: a
    // shift of a millionth of a point takes the face off the pixel grid, where it
    // strokes the track again.
    void keptTrackMatchesDrawnTrack_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<double>("scale");
        QTest::newRow("butterfly 1x") << "butterfly" << 1.0;
        QTest::newRow("aizawa 2x") << "aizawa" << 2.0;
    }
    void keptTrackMatchesDrawnTrack()
    {
        QFETCH(QString, variant);
        QFETCH(double, scale);
        const QSize size(500, 400);
        FaceEnvironment env = environment();
        env.variantID = variant;
        const Date date = utc("2024-05-01T10:20:30Z");
        const QColor bg = env.palette.background.toQColor();
        const QImage kept = test::renderFace(LorenzFace(), size, date, env, std::nullopt, scale);
        QCOMPARE(test::renderFace(LorenzFace(), size, date, env, std::nullopt, scale), kept);
        const QImage drawn = test::renderFaceOffGrid(LorenzFace(), size, date, env, std::nullopt, scale);
        int differing = 0;
        for (int y = 0; y < kept.height(); ++y)
            for (int x = 0; x < kept.width(); ++x)
                differing += !test::colorNear(kept.pixelColor(x, y), drawn.pixelColor(x, y), 2);
        QCOMPARE(differing, 0);
        QVERIFY(test::inkBounds(kept, bg, 4).width() > 100);
    }

    void palettes()
    {
        const QSize size(400, 400);
        const Date date = utc("2024-05-01T10:20:30Z");
        for (const FacePalette& palette : LorenzFace::descriptor().customPalettes) {
            FaceEnvironment env = environment();
            env.palette = palette;
            QCOMPARE(render(size, date, env).pixelColor(2, 2), palette.background.toQColor());
        }
    }

    // The twelve tick labels and the caption stand apart and on the canvas, for both
    // attractors and every shape of canvas (on the butterfly the 10 and the 4 fall
    // close together).
    void labelsStandApart_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("variant");
        for (const QString& variant : {QStringLiteral("butterfly"), QStringLiteral("aizawa")}) {
            const QByteArray v = variant.toLatin1();
            QTest::newRow(v + " 16:9") << QSize(1920, 1080) << variant;
            QTest::newRow(v + " square") << QSize(800, 800) << variant;
            QTest::newRow(v + " portrait") << QSize(1080, 1920) << variant;
        }
    }
    void labelsStandApart()
    {
        QFETCH(QSize, size);
        QFETCH(QString, variant);
        FaceEnvironment env = environment();
        env.variantID = variant;
        const QList<test::TextInk> texts = test::renderFaceTexts(LorenzFace(), size, utc("2024-05-01T10:04:00Z"), env);
        QCOMPARE(texts.size(), 13);
        const QString crowded = test::crowdedTexts(texts, QRectF(0, 0, size.width(), size.height()));
        QVERIFY2(crowded.isEmpty(), qPrintable(crowded));
    }

    // On a small canvas the track's thousands of strokes lie many deep: the track stays a
    // weave of coloured strands there as on a full screen, not a mass burnt out to white.
    // Counted over the track's ink, away from the beads (white by design), in each palette.
    void trackKeepsItsColourWhenSmall_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("compact");
        QTest::newRow("small widget") << QSize(170, 170) << "butterfly" << "neon" << true;
        QTest::newRow("small widget, bio") << QSize(170, 170) << "butterfly" << "bio" << true;
        QTest::newRow("small widget, ember") << QSize(170, 170) << "butterfly" << "ember" << true;
        QTest::newRow("small widget, aizawa") << QSize(170, 170) << "aizawa" << "neon" << true;
        QTest::newRow("medium widget") << QSize(364, 170) << "butterfly" << "neon" << true;
        QTest::newRow("large widget") << QSize(364, 382) << "butterfly" << "neon" << true;
        QTest::newRow("16:9") << QSize(1920, 1080) << "butterfly" << "neon" << false;
        QTest::newRow("square") << QSize(800, 800) << "butterfly" << "neon" << false;
    }
    void trackKeepsItsColourWhenSmall()
    {
        QFETCH(QSize, size);
        QFETCH(QString, variant);
        QFETCH(QString, palette);
        QFETCH(bool, compact);
        FaceEnvironment env = environment();
        env.variantID = variant;
        env.palette = FacePalette::by(palette, LorenzFace::descriptor().customPalettes);
        env.widgetCompact = compact;
        env.reducedMotion = true;
        constexpr double scale = 2;
        const Date date = utc("2024-05-01T10:52:30Z");
        const QImage image = test::renderFace(LorenzFace(), size, date, env, env.palette.background, scale);
        const QColor ground = env.palette.background.toQColor();
        // The beads: hour, minute and second at 10:52:30, with their glows (2.6 core diameters).
        const double S = std::min(size.width(), size.height());
        const auto track = LorenzFace::track(variant == QStringLiteral("aizawa"), QSizeF(size));
        const QList<std::pair<QPointF, double>> beads{
            {track.at((52.0 / 60 + 10) / 12), 2.6 * 0.02 * S},
            {track.at((30.0 / 60 + 52) / 60), 2.6 * 0.015 * S},
            {track.at(30.0 / 60), 2.6 * 0.011 * S}};
        int ink = 0, burnt = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QPointF p((x + 0.5) / scale, (y + 0.5) / scale);
                if (std::any_of(beads.begin(), beads.end(), [&](const auto& b) {
                        return std::hypot(p.x() - b.first.x(), p.y() - b.first.y()) < b.second + 1;
                    }))
                    continue;
                const QColor c = image.pixelColor(x, y);
                if (test::colorNear(c, ground, 24))
                    continue;
                ++ink;
                if (std::min({c.red(), c.green(), c.blue()}) >= 200)
                    ++burnt;
            }
        QVERIFY(ink > 0.02 * image.width() * image.height());
        QVERIFY2(burnt < 0.01 * ink,
                 qPrintable(QStringLiteral("%1 of %2 track pixels burnt white").arg(burnt).arg(ink)));
    }

    // A canvas a few points wide shows the smallest widget's track, only smaller: its strokes
    // do not swell into a blot that fills the attractor. Both are drawn to the same pixels.
    void tinyCanvasDrawsTheWidgetTrackSmaller_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::newRow("butterfly") << "butterfly";
        QTest::newRow("aizawa") << "aizawa";
    }
    void tinyCanvasDrawsTheWidgetTrackSmaller()
    {
        QFETCH(QString, variant);
        FaceEnvironment env = environment();
        env.variantID = variant;
        env.reducedMotion = true;
        const Date date = utc("2024-05-01T10:52:30Z");
        // Pixels burnt near white: where strokes or tick dots pile up, and the beads' cores
        // (sized with the canvas, so alike in both).
        const auto burntShare = [](const QImage& image) {
            int burnt = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (std::min({c.red(), c.green(), c.blue()}) >= 230)
                        ++burnt;
                }
            return double(burnt) / (image.width() * image.height());
        };
        constexpr int pixels = 510;
        const double widget = burntShare(
            test::renderFace(LorenzFace(), QSize(170, 170), date, env, env.palette.background, pixels / 170.0));
        const double tiny = burntShare(
            test::renderFace(LorenzFace(), QSize(10, 10), date, env, env.palette.background, pixels / 10.0));
        qDebug() << "burnt share: widget" << widget << "tiny" << tiny;
        QVERIFY2(tiny < 2 * widget + 0.002, qPrintable(QStringLiteral("tiny %1, widget %2").arg(tiny).arg(widget)));
    }

    // A canvas of many points at a large scale seen through a small image: the track's picture
    // is made of only the pixels the image shows. (Made whole, 27 x 23 points at 496 pixels a point
    // stroked the track over 13392 x 11408 pixels, half a minute a frame.)
    void trackLaidOnlyWhereItShows_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<SizeF>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("variant");
        QTest::newRow("27 x 23 at scale 496") << QSize(27, 23) << SizeF(27, 23) << 496.0 << "butterfly";
        QTest::newRow("27 x 23 at scale 496, aizawa") << QSize(27, 23) << SizeF(27, 23) << 496.0 << "aizawa";
        QTest::newRow("40 x 40 of 2000 x 1500 points at scale 4") << QSize(40, 40) << SizeF(2000, 1500) << 4.0 << "butterfly";
    }
    void trackLaidOnlyWhereItShows()
    {
        QFETCH(QSize, pixels);
        QFETCH(SizeF, size);
        QFETCH(double, scale);
        QFETCH(QString, variant);
        FaceEnvironment env = environment();
        env.variantID = variant;
        qint64 laid = -1;
        test::renderOnFreshThread([&] {
            QImage target(pixels, QImage::Format_ARGB32_Premultiplied);
            GraphicsContext context(target, scale);
            LorenzFace().render(context, size, utc("2024-05-01T10:20:30Z"), env);
            laid = LorenzFace::trackPixelsLastLaid();
            return target;
        });
        // Laid as a picture of the face's own making, not left to the painter, of no more than shows.
        QVERIFY2(laid > 0 && laid <= qint64(pixels.width()) * pixels.height(), qPrintable(QString::number(laid)));
    }

    // Past a screen's size the part of the track that shows is drawn as it is in the whole canvas:
    // shifted, or clipped, the picture made of only that part matches the whole one there.
    void partShownMatchesTheWhole_data()
    {
        QTest::addColumn<QPoint>("shift");
        QTest::addColumn<bool>("clipped");
        QTest::newRow("within, shifted") << QPoint(-7950, -430) << false;
        QTest::newRow("clipped to a part") << QPoint(0, 0) << true;
    }
    void partShownMatchesTheWhole()
    {
        QFETCH(QPoint, shift);
        QFETCH(bool, clipped);
        const FaceEnvironment env = environment();
        const Date date = utc("2024-05-01T10:20:30Z");
        // 16 million pixels: past what is kept whole, within what an image holds.
        const SizeF size(16000, 1000);
        const QRect part(7950, 430, 96, 64);
        const auto draw = [&](QSize pixels, QPoint by, bool clip, qint64* laid) {
            return test::renderFacePart(LorenzFace(), pixels, size, date, env, by,
                                        clip ? std::optional<QRect>(part) : std::nullopt,
                                        [laid] { *laid = LorenzFace::trackPixelsLastLaid(); });
        };
        qint64 wholeLaid = 0, partLaid = 0;
        const QImage whole = draw(QSize(16000, 1000), QPoint(), false, &wholeLaid);
        const QImage shown = draw(clipped ? whole.size() : part.size(), shift, clipped, &partLaid);
        QCOMPARE(wholeLaid, 16000 * 1000);
        // The clip's bounds take a pixel more each way.
        QVERIFY2(partLaid > 0 && partLaid <= qint64(part.width() + 2) * (part.height() + 2), qPrintable(QString::number(partLaid)));
        const QImage compared = clipped ? shown.copy(part) : shown;
        QVERIFY(test::inkBounds(compared, env.palette.background.toQColor(), 4).width() > 20); // the track is there
        QCOMPARE(compared, whole.copy(part));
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
        for (const char* variant : {"butterfly", "aizawa"}) {
            FaceEnvironment env = environment();
            env.variantID = QString::fromLatin1(variant);
            const QImage image = render(size, utc("2024-05-01T10:20:30Z"), env);
            QCOMPARE(image.size(), size);
            if (size.width() == 3000)  // the track follows the shorter side, far from the ends
                QCOMPARE(image.pixelColor(20, 100), env.palette.background.toQColor());
        }
    }

    void deterministic()
    {
        const Date date = utc("2024-05-01T10:20:30.25Z");
        render(QSize(500, 500), date, environment());
        QCOMPARE(render(QSize(500, 500), date, environment()), render(QSize(500, 500), date, environment()));
    }
};

QTEST_MAIN(TestLorenzFace)
#include "tst_LorenzFace.moc"
