#include "Faces/AuroraFace.h"
#include "Platform/Surface/GraphicsContext.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace horvex;
using namespace Qt::StringLiterals;

namespace {

Date utc(const QString& iso) { return *Date::fromISO8601(iso); }
Date onJune21(const char* hhmmss) { return utc(QStringLiteral("2024-06-21T%1Z").arg(QLatin1String(hhmmss))); }

// A text colour far from every sky, curtain and ridge colour.
const FacePalette probePalette{u"probe"_s, u"Probe"_s, Color(0, 0, 1), Color(1, 0, 0), Color(0, 1, 0),
                               Color(1, 1, 0), false};

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = probePalette;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(AuroraFace(), size, date, env, Color::white());
}

// Pixels carrying the probe's red text colour (the sky has almost no red).
int textPixels(const QImage& image, const QRect& region)
{
    int count = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 120 && c.red() > 2 * c.green() + 40)
                ++count;
        }
    return count;
}

// Pixels of aurora green: far greener than the deep blue night sky.
int curtainPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height() * 3 / 4; y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > 40 && c.green() > c.red() + 20)
                ++count;
        }
    return count;
}

} // namespace

class TestAuroraFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = AuroraFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("aurora"));
        QCOMPARE(d.name, QStringLiteral("Aurora"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes,
                 (QStringList{FacePalette::ultraviolet().id, FacePalette::bio().id, FacePalette::moonlight().id}));
    }

    // Reference values worked out by hand from the 64-bit recipe.
    void latticeHash_data()
    {
        QTest::addColumn<qint64>("i");
        QTest::addColumn<qint64>("j");
        QTest::addColumn<int>("sixteenBits");  // the result × 65535
        QTest::newRow("origin: v = 1337") << qint64(0) << qint64(0) << 49520;
        QTest::newRow("(1, 0)") << qint64(1) << qint64(0) << 18805;
        QTest::newRow("(0, 1)") << qint64(0) << qint64(1) << 54331;
        QTest::newRow("negative wraps") << qint64(-1) << qint64(-1) << 51634;
        QTest::newRow("large") << qint64(123456789) << qint64(-987654321) << 61250;
    }
    void latticeHash()
    {
        QFETCH(qint64, i);
        QFETCH(qint64, j);
        QFETCH(int, sixteenBits);
        QCOMPARE(AuroraFace::latticeHash(i, j), sixteenBits / 65535.0);
    }

    void valueNoise()
    {
        // At lattice points the noise is the corner's hash spread to [-1, 1].
        QCOMPARE(AuroraFace::valueNoise(0, 0), 2 * (49520 / 65535.0) - 1);
        QCOMPARE(AuroraFace::valueNoise(-1, -1), 2 * (51634 / 65535.0) - 1);
        QCOMPARE(AuroraFace::valueNoise(7, 3), 2 * AuroraFace::latticeHash(7, 3) - 1);
        // Between them it stays within the corners' range and moves smoothly.
        const double lo = std::min({AuroraFace::valueNoise(0, 0), AuroraFace::valueNoise(1, 0),
                                    AuroraFace::valueNoise(0, 1), AuroraFace::valueNoise(1, 1)});
        const double hi = std::max({AuroraFace::valueNoise(0, 0), AuroraFace::valueNoise(1, 0),
                                    AuroraFace::valueNoise(0, 1), AuroraFace::valueNoise(1, 1)});
        for (double x = 0; x <= 1; x += 0.125)
            for (double y = 0; y <= 1; y += 0.125) {
                const double v = AuroraFace::valueNoise(x, y);
                QVERIFY(v >= lo - 1e-12 && v <= hi + 1e-12);
                QVERIFY(std::abs(AuroraFace::valueNoise(x + 1e-6, y) - v) < 1e-4);
            }
        // Inputs no lattice can hold give a neutral 0 rather than undefined arithmetic.
        QCOMPARE(AuroraFace::valueNoise(qInf(), 0), 0.0);
        QCOMPARE(AuroraFace::valueNoise(1e30, 0), 0.0);
    }

    // The sky runs from deep blue at the top to near black at the bottom; the
    // curtains glow green in the upper half.
    void skyAndCurtains()
    {
        const QSize size(1200, 800);
        FaceEnvironment env = environment();
        env.widgetCompact = true;  // no ridges, time in the middle
        const QImage image = render(size, onJune21("14:37:12"), env);
        QVERIFY(curtainPixels(image) > 500);
        // Bottom corner: the last stop (1, 2, 6) under no star, curtain or ridge.
        QVERIFY(test::colorNear(image.pixelColor(3, 798), QColor(1, 2, 6), 2));
        // The curtains add light; they never darken the sky.
        const QColor top = image.pixelColor(600, 2);
        QVERIFY(top.blue() >= 26);
    }

    // Neighbouring curtain strips meet without overlapping: no pixel column at
    // a strip's side stands out brighter (or darker) than its neighbours more
    // often than columns in the middle of strips do. An overlap doubles the
    // light along every side and shows as fine vertical hatching.
    void curtainStripsLeaveNoHatching_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("instant");
        QTest::newRow("1080p") << QSize(1920, 1080) << u"03:12:40"_s;
        QTest::newRow("1080p, later") << QSize(1920, 1080) << u"21:48:05"_s;
        QTest::newRow("1200x800, strips of 5 points") << QSize(1200, 800) << u"14:37:12"_s;
        QTest::newRow("1000x700, strips of 4.17 points") << QSize(1000, 700) << u"08:05:51"_s;
    }
    void curtainStripsLeaveNoHatching()
    {
        QFETCH(QSize, size);
        QFETCH(QString, instant);
        FaceEnvironment env = environment();
        env.reducedMotion = true;  // stars hold still
        const QImage image = render(size, onJune21(qPrintable(instant)), env);
        const double p = std::max(size.width() / 240.0, 2.0);
        const auto light = [&](int x, int y) {
            const QRgb c = image.pixel(x, y);
            return qRed(c) + qGreen(c) + qBlue(c);
        };
        // A column standing out from both neighbours by more than a few levels.
        const auto standsOut = [&](int x, int y) {
            const int v = light(x, y), l = light(x - 1, y), r = light(x + 1, y);
            return (v > l + 6 && v > r + 6) || (v < l - 6 && v < r - 6);
        };
        int sides = 0, middles = 0, samples = 0, lit = 0;
        // Above the time, where the curtains hang.
        for (int y = int(0.05 * size.height()); y < int(0.3 * size.height()); y += 3) {
            for (int c = 1; (c + 1.5) * p < size.width() - 2; ++c) {
                const int side = int(std::floor((c + 0.5) * p));
                const int middle = int(std::floor(c * p));
                if (light(side, y) > 60)
                    ++lit;
                ++samples;
                sides += standsOut(side, y) ? 1 : 0;
                middles += standsOut(middle, y) ? 1 : 0;
            }
        }
        QVERIFY2(lit > samples / 10, "the rows looked at show curtains");
        QVERIFY2(sides <= middles + samples / 200,
                 qPrintable(u"%1 sides and %2 middles of %3 stand out"_s.arg(sides).arg(middles).arg(samples)));
    }

    // The curtains change from column to column as light does: inside them no
    // neighbouring pixel columns differ by a step (the columns' own width apart
    // they did, and showed as flat vertical bands, the rays as hard-edged strips).
    // Stars aside, the steps between neighbouring pixels in the rows where the
    // curtains hang stay within a few levels (they reached 6 to 40 in steps).
    void curtainsBlendAcrossColumns_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("instant");
        QTest::newRow("1080p") << QSize(1920, 1080) << 1.0 << u"03:12:40"_s;
        QTest::newRow("1080p, later") << QSize(1920, 1080) << 1.0 << u"21:48:05"_s;
        QTest::newRow("scale 2") << QSize(1200, 700) << 2.0 << u"14:37:12"_s;
        QTest::newRow("4K") << QSize(3840, 2160) << 1.0 << u"08:05:51"_s;
    }
    void curtainsBlendAcrossColumns()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(QString, instant);
        const QImage image =
            test::renderFace(AuroraFace(), size, onJune21(qPrintable(instant)), environment(), Color::white(), scale);
        // The stars are left out: pixels within their halos' reach (they twinkle in place).
        QImage starless(image.size(), QImage::Format_Grayscale8);
        starless.fill(255);
        {
            QPainter mask(&starless);
            mask.setPen(Qt::NoPen);
            mask.setBrush(Qt::black);
            const int n = std::clamp(size.width() * size.height() / 2400, 80, 420);
            for (int k = 0; k < n; ++k) {
                const double r = 0.35 + 1.4 * std::pow(AuroraFace::latticeHash(k, 3), 2);
                const QPointF at(AuroraFace::latticeHash(k, 1) * size.width(),
                                 AuroraFace::latticeHash(k, 2) * 0.74 * size.height() * 0.98);
                mask.drawEllipse(at * scale, (3 * r + 2) * scale, (3 * r + 2) * scale);
            }
        }
        // The largest step in any channel from a pixel column to the next, in the
        // rows above the time where the curtains hang.
        int largest = 0, lit = 0, samples = 0;
        for (int y = int(0.05 * image.height()); y < int(0.28 * image.height()); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            const uchar* keep = starless.constScanLine(y);
            for (int x = 0; x + 1 < image.width(); ++x) {
                if (!keep[x] || !keep[x + 1])
                    continue;
                const QRgb a = line[x], b = line[x + 1];
                ++samples;
                lit += qRed(a) + qGreen(a) + qBlue(a) > 60 ? 1 : 0;
                largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            }
        }
        QVERIFY2(lit > samples / 10, "the rows looked at show curtains");
        QVERIFY2(largest <= 4, qPrintable(u"a step of %1 levels between neighbouring columns"_s.arg(largest)));
    }

    // Compact mode: widgetCompact, or any canvas narrower than 460 points.
    void compactThreshold_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("459") << 459 << true;
        QTest::newRow("460") << 460 << false;
        QTest::newRow("900") << 900 << false;
    }
    void compactThreshold()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        const QSize size(width, 600);
        FaceEnvironment env = environment();
        const QImage plain = render(size, onJune21("03:04:05"), env);
        env.widgetCompact = true;
        const QImage forced = render(size, onJune21("03:04:05"), env);
        QCOMPARE(plain == forced, compact);
        if (!compact) {
            // Ridges darken the bottom; the compact frame keeps the sky there.
            const QColor ridge = plain.pixelColor(width / 2, 595);
            const QColor sky = forced.pixelColor(width / 2, 595);
            QVERIFY2(ridge.blue() < sky.blue(), qPrintable(ridge.name() + " vs " + sky.name()));
        }
    }

    // The large frame adds the seconds to the upper right of the time and the
    // date line under it, in the palette's text colour.
    void secondsAndDate()
    {
        const QSize size(1000, 800);
        const double m = 800, S = 0.22 * m, y = 0.46 * 800;
        const QImage image = render(size, onJune21("14:37:12"), environment());
        // The time itself, centred.
        const QRect timeBox(int(500 - 1.4 * S), int(y - 0.4 * S), int(2.8 * S), int(0.8 * S));
        QVERIFY(textPixels(image, timeBox) > 500);
        // Seconds: right of the time, raised.
        const QRect secondsBox(int(500 + 1.2 * S), int(y - 0.22 * S - 0.3 * S), int(0.8 * S), int(0.45 * S));
        QVERIFY(textPixels(image, secondsBox) > 30);
        // Date line: under the time, centred.
        const QRect dateBox(200, int(y + 0.62 * S - 0.02 * m), 600, int(0.04 * m));
        QVERIFY(textPixels(image, dateBox) > 30);
        // Compact: neither seconds nor date.
        FaceEnvironment env = environment();
        env.widgetCompact = true;
        const QImage compact = render(size, onJune21("14:37:12"), env);
        QCOMPARE(textPixels(compact, QRect(0, int(0.78 * 800), 1000, 170)), 0);
    }

    void secondsChangeTheLargeFrameOnly()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        const Date a = onJune21("10:00:05"), b = onJune21("10:00:06");
        QVERIFY(render(QSize(800, 600), a, env) != render(QSize(800, 600), b, env));
        // In compact mode only the hue shift moves, by far less than a colour step per second.
        env.widgetCompact = true;
        QCOMPARE(render(QSize(400, 400), a.addingTimeInterval(0.5), env), render(QSize(400, 400), a, env));
    }

    // Stars twinkle and curtains drift with the instant; reduced motion holds both.
    void motion()
    {
        FaceEnvironment env = environment();
        env.widgetCompact = true;
        const Date a = onJune21("22:10:30");
        const Date b = a.addingTimeInterval(0.7);
        QVERIFY(render(QSize(600, 400), a, env) != render(QSize(600, 400), b, env));
        QCOMPARE(render(QSize(600, 400), a, env), render(QSize(600, 400), a, env));
        env.reducedMotion = true;
        QCOMPARE(render(QSize(600, 400), a, env), render(QSize(600, 400), b, env));
    }

    void timeFollowsSettings()
    {
        FaceEnvironment env = environment();
        env.widgetCompact = true;
        env.reducedMotion = true;
        const Date d = onJune21("15:04:00");
        const QImage twentyFour = render(QSize(600, 400), d, env);
        env.twelveHour = true;
        const QImage twelve = render(QSize(600, 400), d, env);
        QVERIFY(twentyFour != twelve);
        // "3:04" is narrower than "15:04".
        auto textWidth = [](const QImage& image) {
            int left = image.width(), right = -1;
            for (int y = 120; y < 280; ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (textPixels(image, QRect(x, y, 1, 1))) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return right - left;
        };
        QVERIFY(textWidth(twelve) < textWidth(twentyFour) - 20);
        env.twelveHour = false;
        env.useUTC = false;  // 11:04 in New York
        QVERIFY(render(QSize(600, 400), d, env) != twentyFour);
    }

    void ignoredEnvironmentFields()
    {
        const FaceEnvironment base = environment();
        const Date d = onJune21("05:06:07");
        const QImage reference = render(QSize(700, 500), d, base);
        QList<FaceEnvironment> changed(6, base);
        changed[0].widgetRendering = true;
        changed[1].vibrant = true;
        changed[2].language = QStringLiteral("fr");
        changed[3].variantID = QStringLiteral("x");
        changed[4].data = ScreenData::mock();
        changed[5].palette.accent = Color(0.3, 0.3, 0.3);  // only the text colour is used
        for (const FaceEnvironment& env : changed)
            QCOMPARE(render(QSize(700, 500), d, env), reference);
    }

    void degenerateCanvases()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::white);
        {
            GraphicsContext context(tiny);
            for (const QSizeF s : {QSizeF(1, 500), QSizeF(500, 1), QSizeF(0, 0), QSizeF(-3, 9), QSizeF(qInf(), 10),
                                   QSizeF(qQNaN(), 10)})
                AuroraFace().render(context, s, onJune21("12:00:00"), environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::white));
        // Two by two is a compact frame and is drawn.
        const QImage two = render(QSize(2, 2), onJune21("12:00:00"), environment());
        QVERIFY(!test::inkBounds(two, Qt::white, 2).isEmpty());
    }

    // Stars and curtains are made in a buffer kept by the drawing thread, a band of
    // rows at a time: a frame at another size in between, or a canvas whose
    // height is not a whole number of bands, leaves nothing of itself behind.
    void keptBufferFollowsTheCanvas()
    {
        const Date d = onJune21("09:41:07");
        const FaceEnvironment env = environment();
        const QImage wide = render(QSize(1200, 611), d, env);
        const QImage tall = render(QSize(333, 1007), d, env);
        QCOMPARE(render(QSize(1200, 611), d, env), wide);
        QCOMPARE(render(QSize(333, 1007), d, env), tall);
    }

    // Where the surface gives the canvas's own pixels the sky, curtains and stars are made
    // straight in them, and the ridges and the glow over the horizon laid with them; elsewhere
    // (here, under a clip) a band at a time in a buffer put down on the canvas, and the horizon
    // drawn over it by the surface. Both give the same picture: at a size whose glow covers only
    // part of its first and last rows, and at two and one and a half pixels a point.
    void skyMadeInPlaceIsTheBandsPicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("time");
        QTest::newRow("900x560") << QSize(900, 560) << 1.0 << "09:41:07";
        QTest::newRow("1200x611, glow edges part of a row") << QSize(1200, 611) << 1.0 << "21:59:40.7";
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 1.0 << "03:17:42.5";
        QTest::newRow("doubled") << QSize(960, 540) << 2.0 << "12:00:59.9";
        QTest::newRow("one and a half") << QSize(640, 402) << 1.5 << "18:12:03";
    }
    void skyMadeInPlaceIsTheBandsPicture()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(QString, time);
        const Date d = onJune21(time.toLatin1().constData());
        const FaceEnvironment env = environment();
        const SizeF canvas(size.width(), size.height());
        const auto draw = [&](bool clipped) {
            return test::renderDrawing(
                QSize(size), [&](GraphicsContext& context) {
                    if (clipped)
                        context.clip(Path::rect(RectF(0, 0, canvas.width(), canvas.height())));
                    AuroraFace().render(context, canvas, d, env);
                },
                std::nullopt, scale);
        };
        const QImage inPlace = draw(false);
        const QImage banded = draw(true);
        QCOMPARE(test::inkBounds(inPlace, Qt::transparent, 2).width(), inPlace.width());
        // The front ridge, nearly black, along the bottom: the horizon is drawn in both.
        const Color bottom = test::pixelAt(inPlace, QPointF(inPlace.width() / 2.0, inPlace.height() - 1));
        QVERIFY(bottom.opacity > 0.99 && bottom.red < 0.03 && bottom.green < 0.03 && bottom.blue < 0.03);
        QCOMPARE(banded, inPlace);
    }

    // What a drawing thread keeps between frames (the stars' coverage, the
    // sky's rows, the time's layout, the pictures of the time, seconds and
    // date) follows every input it depends on: each frame of a run equals the
    // same frame drawn first on a fresh thread.
    void keptPicturesFollowTheirInputs()
    {
        FaceEnvironment plain = environment();
        FaceEnvironment compact = plain;
        compact.widgetCompact = true;
        FaceEnvironment otherInk = plain;
        otherInk.palette.text = Color(0, 1, 1);
        FaceEnvironment twelve = plain;
        twelve.twelveHour = true;
        struct Frame {
            QSize size;
            double seconds;
            const FaceEnvironment* env;
            double scale;
        };
        const QList<Frame> frames{
            {QSize(900, 560), 0, &plain, 1},
            {QSize(900, 560), 1, &plain, 1},          // the next second
            {QSize(900, 560), 1, &otherInk, 1},       // another text colour
            {QSize(900, 560), 1, &compact, 1},        // smaller stars, larger time
            {QSize(900, 600), 1, &plain, 1},          // a taller canvas: sky and stars
            {QSize(900, 600), 60, &plain, 1},         // the next minute
            {QSize(900, 600), 60, &twelve, 1},        // another time text
            {QSize(900, 600), 86400, &plain, 1},      // the next day's date line
            {QSize(450, 300), 86400, &plain, 2},      // the same pixels at twice the scale
            {QSize(900, 560), 0, &plain, 1},          // back to the first
        };
        const Date start = utc(u"2024-06-21T09:41:07.25Z"_s);
        QList<QImage> running;
        for (const Frame& f : frames)
            running.append(test::renderFace(AuroraFace(), f.size, start.addingTimeInterval(f.seconds), *f.env,
                                            Color::white(), f.scale));
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const Frame& f = frames[i];
            QImage fresh;
            QThread* thread = QThread::create([&] {
                fresh = test::renderFace(AuroraFace(), f.size, start.addingTimeInterval(f.seconds), *f.env,
                                         Color::white(), f.scale);
            });
            thread->start();
            QVERIFY(thread->wait(30000));
            delete thread;
            QVERIFY2(running[i] == fresh, qPrintable(u"frame %1"_s.arg(i)));
        }
        QVERIFY(running[0] != running[1]);
        QCOMPARE(running.first(), running.last());
    }
};

QTEST_MAIN(TestAuroraFace)
#include "tst_AuroraFace.moc"
