#include "Faces/BloomFace.h"
#include "Platform/Surface/GraphicsContext.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cmath>

using namespace horvex;

namespace {

Date utc(const QString& iso) { return *Date::fromISO8601(iso); }
Date onJune21(const char* hhmmss) { return utc(QStringLiteral("2024-06-21T%1Z").arg(QLatin1String(hhmmss))); }

const QSize kSize(800, 800);

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.reducedMotion = true;  // seeds stand still at their golden-angle places
    return env;
}

QImage render(Date date, const FaceEnvironment& env, QSize size = kSize)
{
    return test::renderFace(BloomFace(), size, date, env, Color(1, 0, 1));
}

// Where seed i sits without wobble: the golden angle times i, at sqrt(i / 1500)
// of the head's radius 0.42 m from the centre.
QPointF seedCentre(int i, QSize size = kSize)
{
    const double R = 0.42 * std::min(size.width(), size.height());
    const double angle = i * 2.399963229728653;
    const double rho = std::sqrt(i / 1500.0) * R;
    return QPointF(size.width() / 2.0 + rho * std::cos(angle), size.height() / 2.0 + rho * std::sin(angle));
}

int lightness(const QImage& image, QPointF p)
{
    return image.pixelColor(p.toPoint()).lightness();
}

// The bounds of the pixels that differ between two images of the same size.
// Where two pictures differ by more than `tolerance` levels in any channel.
QRect differenceBounds(const QImage& a, const QImage& b, int tolerance = 0)
{
    QRect bounds;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!test::colorNear(a.pixelColor(x, y), b.pixelColor(x, y), tolerance))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

class TestBloomFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = BloomFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("bloom"));
        QCOMPARE(d.name, QStringLiteral("Bloom"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::large);
        QVERIFY(d.variants.isEmpty() && d.languages.isEmpty());
        QCOMPARE(d.customPalettes, BloomFace::palettes());
        QCOMPARE(BloomFace::palettes().size(), 2);
        QCOMPARE(BloomFace::palettes()[0], FacePalette::bio());
        QCOMPARE(BloomFace::palettes()[1], FacePalette::mono());
    }

    // Seeds up to the hour's fraction are lit, the newest eighteen bloom, the
    // rest wait as faint dots.
    void growth_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("seed");
        QTest::addColumn<QString>("state");
        QTest::newRow("hh:00 first seed waits") << "09:00:00" << 100 << "waiting";
        QTest::newRow("hh:00 outer seed waits") << "09:00:00" << 1400 << "waiting";
        QTest::newRow("hh:30 inner seed grown") << "09:30:00" << 100 << "grown";
        QTest::newRow("hh:30 seed 732 grown") << "09:30:00" << 732 << "grown";
        QTest::newRow("hh:30 seed 749 blooms") << "09:30:00" << 749 << "blooming";
        QTest::newRow("hh:30 seed 740 blooms") << "09:30:00" << 740 << "blooming";
        QTest::newRow("hh:30 seed 1400 waits") << "09:30:00" << 1400 << "waiting";
        QTest::newRow("end of hour: last seed blooms") << "09:59:59" << 1499 << "blooming";
        QTest::newRow("next hour: last seed waits") << "10:00:00" << 1499 << "waiting";
    }
    void growth()
    {
        QFETCH(QString, time);
        QFETCH(int, seed);
        QFETCH(QString, state);
        FaceEnvironment env = environment();
        env.palette = FacePalette::mono();  // black background
        const Date date = onJune21(time.toLatin1().constData());
        const QImage image = render(date, env);
        const int l = lightness(image, seedCentre(seed));
        // Waiting dots are a tenth of a dark grey; grown dots about half of a mid
        // tone; blooming seeds are nearly opaque and light.
        if (state == "waiting")
            QVERIFY2(l < 40, qPrintable(QString::number(l)));
        else if (state == "grown")
            QVERIFY2(l > 45 && l < 150, qPrintable(QString::number(l)));
        else {
            // Brighter than the same seed grown, a few minutes on.
            const int grown = lightness(render(date.addingTimeInterval(240), env), seedCentre(seed));
            QVERIFY2(l > 100 && l > grown + 20, qPrintable(QStringLiteral("%1 vs %2").arg(l).arg(grown)));
        }
    }

    // The hue moves with the hour: 260 at 00:00 and 12:00, 50 at 06:00, 170 at
    // 10:48. The centre dot shows it plainly.
    void hueFollowsTheHour_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("order");  // channels from strongest to weakest
        QTest::newRow("midnight violet") << "00:00:00" << "brg";
        QTest::newRow("noon violet") << "12:00:00" << "brg";
        QTest::newRow("06:00 gold") << "06:00:00" << "rgb";
        QTest::newRow("10:48 sea green") << "10:48:00" << "gbr";
    }
    void hueFollowsTheHour()
    {
        QFETCH(QString, time);
        QFETCH(QString, order);
        FaceEnvironment env = environment();
        env.palette = FacePalette::mono();
        const QColor c = render(onJune21(time.toLatin1().constData()), env).pixelColor(400, 400);
        auto channel = [&](QChar k) { return k == 'r' ? c.red() : k == 'g' ? c.green() : c.blue(); };
        QVERIFY2(channel(order[0]) > channel(order[1]) + 4 && channel(order[1]) > channel(order[2]) + 4,
                 qPrintable(c.name()));
    }

    // The hour comes from the clock: 10:48 UTC is 06:48 in New York.
    void hourInTheClocksZone()
    {
        FaceEnvironment env = environment();
        env.palette = FacePalette::mono();
        const Date d = onJune21("10:48:00");
        const QColor universal = render(d, env).pixelColor(400, 400);
        env.useUTC = false;
        const QColor local = render(d, env).pixelColor(400, 400);
        QVERIFY(universal.green() > universal.red());  // sea green
        QVERIFY(local.red() > local.blue() + 8);        // gold to orange
    }

    void paletteBackgroundAndText()
    {
        const Date d = onJune21("07:05:09");
        FaceEnvironment env = environment();
        for (const FacePalette& p : BloomFace::palettes()) {
            env.palette = p;
            const QImage image = render(d, env);
            QVERIFY(test::colorNear(image.pixelColor(2, 2), p.background.toQColor(), 1));
        }
        // The time line at the bottom, centred on (w/2, h - 0.07 m): what a
        // compact frame leaves out.
        env.palette = FacePalette::mono();
        const QImage image = render(d, env);
        env.widgetCompact = true;
        // The readout lies on a patch of the ground: where it differs most from the compact frame.
        const QRect text = differenceBounds(image, render(d, env), 48);
        QVERIFY(!text.isEmpty());
        // (The tracking after the last character moves the ink up to half of it left.)
        QVERIFY(std::abs(text.center().x() - 400) <= 3 + 0.01 * 800 / 2);
        QVERIFY(std::abs(text.center().y() - (800 - 0.07 * 800)) <= 6);
        // Eight characters at 0.04 m = 32 points.
        QVERIFY(text.width() > 120 && text.width() < 260);
        QVERIFY(text.height() < 32);
    }

    // The readout lies on a patch of the ground only while a grown or blooming seed comes near
    // it: at half past, with only faint waiting seeds round it, the face differs from its compact
    // frame (no readout) only where the digits are; at :59 the patch shows round them, its edge
    // fading out smoothly.
    void readoutPatchOnlyNearAHead_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("square") << QSize(800, 800);
        QTest::newRow("16:9") << QSize(1600, 900);
    }
    void readoutPatchOnlyNearAHead()
    {
        QFETCH(QSize, size);
        FaceEnvironment env = environment();
        env.palette = FacePalette::bio();
        FaceEnvironment compact = env;
        compact.widgetCompact = true;
        const double m = std::min(size.width(), size.height());
        const QRectF line(0, size.height() - 0.07 * m - 0.04 * m, size.width(), 0.08 * m);

        const Date halfPast = onJune21("10:30:00");
        const QList<test::TextInk> texts = test::renderFaceTexts(BloomFace(), size, halfPast, env);
        const std::optional<QRectF> digits = test::inkOfText(texts, QStringLiteral("10:30:00"));
        QVERIFY2(digits, qPrintable(test::describeTexts(texts)));
        QVERIFY(line.contains(*digits));
        const QRect changed = differenceBounds(render(halfPast, env, size), render(halfPast, compact, size), 2);
        QVERIFY2(digits->adjusted(-2, -2, 2, 2).contains(QRectF(changed)),
                 qPrintable(QStringLiteral("changed %1,%2 %3x%4").arg(changed.x()).arg(changed.y()).arg(changed.width()).arg(changed.height())));

        // At :59 the outer seeds have grown round the readout: the patch clears them off it,
        // reaching well beyond the digits, and its edge steps by no more than a few levels.
        const Date late = onJune21("10:59:30");
        const QImage full = render(late, env, size), bare = render(late, compact, size);
        const QRect patched = differenceBounds(full, bare, 2);
        const std::optional<QRectF> lateDigits =
            test::inkOfText(test::renderFaceTexts(BloomFace(), size, late, env), QStringLiteral("10:59:30"));
        QVERIFY(lateDigits);
        QVERIFY2(patched.width() > lateDigits->width() + 0.02 * m, qPrintable(QString::number(patched.width())));
        const int y = qRound(lateDigits->center().y());
        for (int x = patched.left() - 2; x < qRound(lateDigits->left()) - 2; ++x) {
            const auto change = [&](int at) {
                return std::abs(full.pixelColor(at, y).lightness() - bare.pixelColor(at, y).lightness());
            };
            QVERIFY2(std::abs(change(x + 1) - change(x)) <= 6,
                     qPrintable(QStringLiteral("at %1: %2 then %3").arg(x).arg(change(x)).arg(change(x + 1))));
        }
    }

    // With the text, a new second changes only the text line and the head's growth.
    void secondsShowInTheText()
    {
        FaceEnvironment env = environment();
        env.palette = FacePalette::mono();
        const Date a = onJune21("07:05:09"), b = onJune21("07:05:10");
        const QRect changed = differenceBounds(render(a, env), render(b, env));
        env.widgetCompact = true;
        const QRect growth = differenceBounds(render(a, env), render(b, env));
        QVERIFY(changed.contains(growth));
        QVERIFY(changed.bottom() > growth.bottom() || changed.width() > growth.width());
    }

    void twentyFourHourText()
    {
        FaceEnvironment env = environment();
        const QImage a = render(onJune21("15:05:09"), env);
        env.twelveHour = true;
        QCOMPARE(render(onJune21("15:05:09"), env), a);
    }

    // Wobble and the sub-second fraction move the picture; reduced motion holds it
    // within a second.
    void motion()
    {
        FaceEnvironment env = environment();
        const Date a = onJune21("20:20:20").addingTimeInterval(0.1);
        const Date b = a.addingTimeInterval(0.5);
        QCOMPARE(render(a, env), render(b, env));
        env.reducedMotion = false;
        QVERIFY(render(a, env) != render(b, env));
        QCOMPARE(render(a, env), render(a, env));
    }

    // Each frame is its own: pictures of other sizes, hours and palettes drawn
    // in between on the same thread leave no trace in the next one.
    void framesStandAlone()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        const Date a = onJune21("08:41:07").addingTimeInterval(0.25);
        const QImage first = render(a, env, QSize(640, 480));
        FaceEnvironment other = env;
        other.palette = FacePalette::mono();
        for (const QSize size : {QSize(1200, 700), QSize(640, 480), QSize(300, 300)})
            QVERIFY(render(onJune21("21:13:59"), other, size) != first);
        QCOMPARE(render(a, env, QSize(640, 480)), first);
    }

    void ignoredEnvironmentFields()
    {
        const FaceEnvironment base = environment();
        const Date d = onJune21("18:40:10");
        const QImage reference = render(d, base, QSize(500, 400));
        QList<FaceEnvironment> changed(6, base);
        changed[0].widgetRendering = true;
        changed[1].vibrant = true;
        changed[2].language = QStringLiteral("de");
        changed[3].variantID = QStringLiteral("x");
        changed[4].data = ScreenData::mock();
        changed[5].palette.accent = Color(1, 0, 0);
        for (const FaceEnvironment& env : changed)
            QCOMPARE(render(d, env, QSize(500, 400)), reference);
    }

    // The head is 0.84 m across (plus halos), centred on a wide canvas too.
    void headIsCentred()
    {
        FaceEnvironment env = environment();
        env.palette = FacePalette::mono();
        env.widgetCompact = true;
        const QSize wide(1200, 600);
        const QImage image = render(onJune21("09:59:00"), env, wide);
        const QRect ink = test::inkBounds(image, Qt::black, 6);
        QVERIFY(std::abs(ink.center().x() - 600) <= 6);
        QVERIFY(std::abs(ink.center().y() - 300) <= 6);
        QVERIFY(ink.width() > 0.84 * 600 && ink.width() < 600);
    }

    // The picture laid down on the pixel grid (halos, dots and blooms made
    // here) agrees with the surface's own fills, blurs and gradients of the
    // same seeds, which a turn too small to move a pixel forces: block by
    // block and nearly pixel by pixel.
    void pixelGridAgreesWithTheSurface_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QSize>("size");
        QTest::newRow("early in the hour") << "07:05:09.25" << "bio" << QSize(640, 480);
        // Large enough that the halos' blur is worked out at a reduced resolution.
        QTest::newRow("mid hour, large") << "08:41:51.10" << "mono" << QSize(1200, 1080);
        // Larger still: the halos are blurred at a fifth of the resolution.
        QTest::newRow("late in the hour, larger") << "19:47:23.60" << "bio" << QSize(2200, 2100);
        QTest::newRow("end of the hour") << "15:59:59.90" << "bio" << QSize(500, 700);
    }
    void pixelGridAgreesWithTheSurface()
    {
        QFETCH(QString, time);
        QFETCH(QString, palette);
        QFETCH(QSize, size);
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        env.widgetCompact = true;
        env.palette = palette == "mono" ? FacePalette::mono() : FacePalette::bio();
        const Date date = onJune21(time.toLatin1().constData());
        QList<bool> onTheGrid;
        const auto draw = [&](bool turned) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            GraphicsContext context(image);
            if (turned)
                context.rotate(1e-9);
            onTheGrid.append(context.pixelGridScale().has_value());
            BloomFace().render(context, SizeF(size.width(), size.height()), date, env);
            return image;
        };
        const QImage grid = draw(false), surface = draw(true);
        QCOMPARE(onTheGrid, (QList<bool>{true, false}));
        constexpr int block = 8;
        int worstBlock = 0, worstPixel = 0, pixelsOff = 0;
        for (int by = 0; by + block <= size.height(); by += block)
            for (int bx = 0; bx + block <= size.width(); bx += block) {
                int sums[2][4] = {};
                for (int y = by; y < by + block; ++y)
                    for (int x = bx; x < bx + block; ++x) {
                        const QRgb a = grid.pixel(x, y), b = surface.pixel(x, y);
                        const int channels[2][4] = {{qRed(a), qGreen(a), qBlue(a), qAlpha(a)},
                                                    {qRed(b), qGreen(b), qBlue(b), qAlpha(b)}};
                        int off = 0;
                        for (int k = 0; k < 4; ++k) {
                            sums[0][k] += channels[0][k];
                            sums[1][k] += channels[1][k];
                            off = std::max(off, std::abs(channels[0][k] - channels[1][k]));
                        }
                        worstPixel = std::max(worstPixel, off);
                        pixelsOff += off > 12;
                    }
                for (int k = 0; k < 4; ++k)
                    worstBlock = std::max(worstBlock, std::abs(sums[0][k] - sums[1][k]) / (block * block));
            }
        const QString report = QStringLiteral("block %1, pixel %2, pixels off %3").arg(worstBlock).arg(worstPixel).arg(pixelsOff);
        QVERIFY2(worstBlock <= 3, qPrintable(report));
        QVERIFY2(worstPixel <= 16 && pixelsOff <= size.width() * size.height() / 2000, qPrintable(report));
    }

    // Made straight in the canvas's own pixels, the picture is byte for byte
    // the one drawn as a picture of its own where the surface keeps its pixels
    // to itself (here, behind a clip that hides nothing): over an opaque ground,
    // over a see-through one, and with halos reaching beyond the canvas.
    void canvasPixelsGiveThePictureDrawn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("groundOpacity");
        QTest::addColumn<QString>("time");
        QTest::newRow("opaque ground") << QSize(900, 600) << 1.0 << 1.0 << "10:47:23.60";
        QTest::newRow("see-through ground") << QSize(900, 600) << 1.0 << 0.6 << "10:47:23.60";
        QTest::newRow("halos beyond a small canvas") << QSize(260, 180) << 1.0 << 1.0 << "22:58:41.30";
        QTest::newRow("scale 1.5, early in the hour") << QSize(640, 400) << 1.5 << 1.0 << "04:03:12.90";
    }
    void canvasPixelsGiveThePictureDrawn()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(double, groundOpacity);
        QFETCH(QString, time);
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        env.palette.background = env.palette.background.withOpacity(groundOpacity);
        const Date date = onJune21(time.toLatin1().constData());
        const auto draw = [&](bool clipped) {
            QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(200, 40, 90));
            GraphicsContext context(image, scale);
            if (clipped)
                context.clip(Path(RectF(0, 0, size.width(), size.height())));
            const bool canvasGiven = context.canvasPixels(RectF(0, 0, 2 / scale, 2 / scale)).has_value();
            BloomFace().render(context, SizeF(size.width(), size.height()), date, env);
            return std::pair{image, canvasGiven};
        };
        const auto [inCanvas, given] = draw(false);
        const auto [asPicture, givenClipped] = draw(true);
        QVERIFY(given);
        QVERIFY(!givenClipped);
        QCOMPARE(inCanvas, asPicture);
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::white);
        {
            GraphicsContext context(tiny);
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)})
                BloomFace().render(context, s, onJune21("12:00:00"), environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::white));
    }
};

QTEST_MAIN(TestBloomFace)
#include "tst_BloomFace.moc"
