#include "Faces/NeonFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include "Platform/Surface/GraphicsContext.h"

#include <QTest>
#include <QThread>

#include <cmath>

using namespace horvex;

namespace {

using test::utc;

FaceEnvironment environment(const QString& paletteID = QStringLiteral("blue"))
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = FacePalette::by(paletteID, NeonFace::descriptor().customPalettes);
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(NeonFace(), size, date, env, Color::black());
}

// The layout of the row: unit, thickness, top and the left edge of each of the
// eight cells.
struct Row {
    double W, T, y0;
    std::array<double, 8> x;
};

Row rowFor(QSize size)
{
    Row r;
    r.W = std::min(size.height() / 2.4, size.width() / 9.0);
    r.T = 0.16 * r.W;
    r.y0 = (size.height() - 2 * r.W) / 2;
    double x = (size.width() - 8.42 * r.W) / 2;
    for (int i = 0; i < 8; ++i) {
        r.x[size_t(i)] = x;
        x += ((i == 2 || i == 5) ? 0.16 * r.W : r.W) + 0.3 * r.W;
    }
    return r;
}

// The middle of a segment of the digit cell at x.
QPointF segmentCentre(const Row& r, double x, int segment)
{
    const double W = r.W, T = r.T;
    switch (segment) {
    case 0: return {x + W / 2, r.y0 + T / 2};
    case 1: return {x + T / 2, r.y0 + T + W / 2};
    case 2: return {x + W - T / 2, r.y0 + T + W / 2};
    case 3: return {x + W / 2, r.y0 + W};
    case 4: return {x + T / 2, r.y0 + W - T + W / 2};
    case 5: return {x + W - T / 2, r.y0 + W - T + W / 2};
    default: return {x + W / 2, r.y0 + 2 * W - T / 2};
    }
}

// Whether a pixel carries the full neon colour.
bool isLit(const QImage& image, QPointF p, QColor c)
{
    return test::colorNear(test::qColorAt(image, p), c, 12);
}

// Horizontal centre of the pixels that carry the colour, in a band of rows.
double litCentroidX(const QImage& image, int top, int bottom, QColor c)
{
    double sum = 0;
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test::colorNear(image.pixelColor(x, y), c, 40)) {
                sum += x;
                ++n;
            }
    return n ? sum / n : -1;
}

} // namespace

class TestNeonFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = NeonFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("neon"));
        QCOMPARE(d.name, QStringLiteral("Neon"));
        QCOMPARE(d.blurb, QStringLiteral("A glowing seven-segment digital clock over its own reflection."));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QVERIFY(d.variants.isEmpty());
    }

    void palettes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("blue") << 0 << "blue" << "Blue" << QColor(0, 128, 255);
        QTest::newRow("magenta") << 1 << "magenta" << "Magenta" << QColor(255, 0, 255);
        QTest::newRow("cyan") << 2 << "cyan" << "Cyan" << QColor(0, 255, 255);
        QTest::newRow("green") << 3 << "green" << "Green" << QColor(0, 255, 43);
        QTest::newRow("amber") << 4 << "amber" << "Amber" << QColor(255, 170, 0);
    }
    void palettes()
    {
        QFETCH(int, index);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QColor, colour);
        const QList<FacePalette>& list = NeonFace::descriptor().customPalettes;
        QCOMPARE(list.size(), 5);
        const FacePalette& p = list[index];
        QCOMPARE(p.id, id);
        QCOMPARE(p.name, name);
        QVERIFY2(test::colorNear(p.accent.toQColor(), colour, 1), qPrintable(p.accent.toQColor().name()));
        QCOMPARE(p.text, p.accent);
        QCOMPARE(p.background, Color::black());
        QCOMPARE(p.faint, p.accent.withOpacity(0.18));
        QVERIFY(!p.isLight);
    }

    void segmentTable()
    {
        const auto& t = NeonFace::digitSegments();
        const std::array<std::vector<int>, 10> expected{{{0, 1, 2, 4, 5, 6},
                                                          {2, 5},
                                                          {0, 2, 3, 4, 6},
                                                          {0, 2, 3, 5, 6},
                                                          {1, 2, 3, 5},
                                                          {0, 1, 3, 5, 6},
                                                          {0, 1, 3, 4, 5, 6},
                                                          {0, 2, 5},
                                                          {0, 1, 2, 3, 4, 5, 6},
                                                          {0, 1, 2, 3, 5, 6}}};
        for (int d = 0; d < 10; ++d)
            QCOMPARE(t[size_t(d)], expected[size_t(d)]);
    }

    void digits_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QString>("digits");
        QTest::newRow("13:05:09 UTC") << "2024-05-01T13:05:09Z" << true << "130509";
        QTest::newRow("13:05:09 New York") << "2024-05-01T17:05:09Z" << false << "130509";
        QTest::newRow("midnight New York winter") << "2024-01-02T05:00:00Z" << false << "000000";
        QTest::newRow("23:59:59 UTC") << "2024-01-02T23:59:59.9Z" << true << "235959";
    }
    void digits()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QString, digits);
        const auto d = NeonFace::digits(utc(qPrintable(instant)), useUTC);
        QString s;
        for (int v : d)
            s += QString::number(v);
        QCOMPARE(s, digits);
    }

    // Every segment of every digit cell is lit exactly when the digit shown
    // there lights it; colons are lit. Checked still (reduced motion) at
    // several instants and in every hue.
    void segmentsOnCanvas_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QString>("paletteID");
        QTest::addColumn<QSize>("size");
        QTest::newRow("13:05:09 blue") << "2024-05-01T13:05:09Z" << true << "blue" << QSize(1200, 800);
        QTest::newRow("20:47:36 local magenta") << "2024-05-02T00:47:36Z" << false << "magenta" << QSize(1920, 1080);
        QTest::newRow("08:18:28 amber wide") << "2024-05-01T08:18:28Z" << true << "amber" << QSize(3000, 400);
        QTest::newRow("11:11:11 green") << "2024-05-01T11:11:11Z" << true << "green" << QSize(900, 700);
        QTest::newRow("cyan widget") << "2024-05-01T19:52:07Z" << true << "cyan" << QSize(340, 160);
    }
    void segmentsOnCanvas()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QString, paletteID);
        QFETCH(QSize, size);
        FaceEnvironment env = environment(paletteID);
        env.useUTC = useUTC;
        env.reducedMotion = true;
        const Date date = utc(qPrintable(instant));
        const QImage image = render(size, date, env);
        const QColor c = Color::hsb(NeonFace::hue(paletteID) / 360.0, 1, 1).toQColor();
        const Row r = rowFor(size);
        const auto shown = NeonFace::digits(date, useUTC);
        const std::array<int, 6> digitCells{0, 1, 3, 4, 6, 7};
        for (int i = 0; i < 6; ++i) {
            const auto& lit = NeonFace::digitSegments()[size_t(shown[size_t(i)])];
            for (int s = 0; s < 7; ++s) {
                const QPointF p = segmentCentre(r, r.x[size_t(digitCells[size_t(i)])], s);
                const bool on = std::find(lit.begin(), lit.end(), s) != lit.end();
                const QColor px = test::qColorAt(image, p);
                QVERIFY2(isLit(image, p, c) == on, qPrintable(QString("digit %1 segment %2: %3")
                                                                   .arg(i).arg(s).arg(px.name())));
                // An unlit segment is a faint ghost, well under half the colour.
                if (!on)
                    QVERIFY(std::max({px.red(), px.green(), px.blue()}) < 140);
            }
        }
        for (int cell : {2, 5})
            for (double dy : {0.62, 1.38})
                QVERIFY(isLit(image, QPointF(r.x[size_t(cell)] + r.T / 2, r.y0 + dy * r.W), c));
    }

    // On a high-density canvas the glows are kept at its resolution: the lit
    // and ghost segments fall where they do at one pixel per point, and the
    // glow around a lit segment is as bright as there.
    void highDensity()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        const QSize size(900, 500);
        const Date date = utc("2024-05-01T13:05:09Z");
        const QImage one = test::renderFace(NeonFace(), size, date, env, Color::black(), 1);
        const QImage two = test::renderFace(NeonFace(), size, date, env, Color::black(), 2);
        QCOMPARE(two.size(), size * 2);
        const QColor c = Color::hsb(210 / 360.0, 1, 1).toQColor();
        const Row r = rowFor(size);
        const auto shown = NeonFace::digits(date, true);
        const std::array<int, 6> digitCells{0, 1, 3, 4, 6, 7};
        for (int i = 0; i < 6; ++i) {
            const auto& lit = NeonFace::digitSegments()[size_t(shown[size_t(i)])];
            for (int s = 0; s < 7; ++s) {
                const QPointF p = segmentCentre(r, r.x[size_t(digitCells[size_t(i)])], s);
                const bool on = std::find(lit.begin(), lit.end(), s) != lit.end();
                QVERIFY2(isLit(two, p * 2, c) == on, qPrintable(QString("digit %1 segment %2").arg(i).arg(s)));
            }
        }
        // Just outside the top bar of the "0" of the minutes, in the glow.
        const QPointF glow(r.x[3] + r.W / 2, r.y0 - 0.5 * r.T);
        const int a = test::qColorAt(one, glow).blue(), b = test::qColorAt(two, glow * 2).blue();
        QVERIFY2(std::abs(a - b) <= 12 && a > 40, qPrintable(QString("%1 vs %2").arg(a).arg(b)));
    }

    // A palette that is not one of the five hues draws in hue 210; the
    // twelve-hour setting and the widget flags change nothing.
    void ignoredSettings()
    {
        const Date date = utc("2024-05-01T13:05:09.25Z");
        const QImage blue = render(QSize(800, 500), date, environment("blue"));
        FaceEnvironment other = environment();
        other.palette = FacePalette::sodium();
        other.twelveHour = true;
        other.widgetCompact = true;
        other.widgetRendering = true;
        other.vibrant = true;
        QCOMPARE(render(QSize(800, 500), date, other), blue);
        QVERIFY(render(QSize(800, 500), date, environment("amber")) != blue);
    }

    // The background is a vertical gradient from grey 19 to black, whatever the palette.
    void background()
    {
        FaceEnvironment env = environment("green");
        const QImage image = render(QSize(400, 1000), utc("2024-05-01T00:00:00Z"), env);
        QVERIFY(test::colorNear(image.pixelColor(5, 0), QColor(19, 19, 19), 1));
        QVERIFY(test::colorNear(image.pixelColor(5, 999), QColor(0, 0, 0), 1));
        QVERIFY(test::colorNear(image.pixelColor(5, 100), QColor(17, 17, 17), 1));
    }

    // Still: no reflection. Moving at an instant where drift and tilt are both
    // zero (a multiple of 60 s), the upper picture is the same and the
    // reflection appears below the row.
    void reflection()
    {
        const QSize size(1200, 800);
        const Date date = utc("2024-05-01T18:48:00Z");
        FaceEnvironment env = environment();
        const QImage moving = render(size, date, env);
        env.reducedMotion = true;
        const QImage still = render(size, date, env);
        const Row r = rowFor(size);
        // Above the row both pictures agree (but for resampling of the glow
        // through the moving transform, which is not exactly the identity).
        int worst = 0;
        for (int y = 0; y < int(r.y0 - r.T); ++y)
            for (int x = 0; x < 1200; ++x) {
                const QColor a = moving.pixelColor(x, y), b = still.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
            }
        QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
        // The mirrored middle bar of the "8" of the minutes lies at y0 + 3 W.
        const QPointF mirroredTop(r.x[4] + r.W / 2, r.y0 + 3 * r.W);
        const QColor m = test::qColorAt(moving, mirroredTop), s = test::qColorAt(still, mirroredTop);
        QVERIFY2(m.blue() > s.blue() + 15, qPrintable(QString("%1 vs %2").arg(m.name(), s.name())));
        // The reflection is dim: nowhere near the full colour.
        QVERIFY(m.blue() < 160);
    }

    // The row drifts by 0.02 w × sin(2π t / 30). The instants are multiples
    // of 20 s, where the tilt is zero, so only the drift moves the row.
    void sway_data()
    {
        QTest::addColumn<double>("unixSeconds");
        QTest::newRow("t mod 60 = 20") << 1714589300.0;
        QTest::newRow("t mod 60 = 40") << 1714589320.0;
        QTest::newRow("t mod 60 = 0") << 1714589280.0;
    }
    void sway()
    {
        QFETCH(double, unixSeconds);
        const QSize size(1200, 800);
        const Date date = Date::fromUnix(unixSeconds);
        FaceEnvironment env = environment();
        const QImage moving = render(size, date, env);
        env.reducedMotion = true;
        const QImage still = render(size, date, env);
        const Row r = rowFor(size);
        const QColor c = Color::hsb(210 / 360.0, 1, 1).toQColor();
        const int top = int(r.y0 - 0.1 * r.W), bottom = int(r.y0 + 2 * r.W);
        const double shift = litCentroidX(moving, top, bottom, c) - litCentroidX(still, top, bottom, c);
        const double expected = 0.02 * 1200 * std::sin(2 * M_PI * unixSeconds / 30);
        QVERIFY2(std::abs(shift - expected) <= 2.5, qPrintable(QString("%1 vs %2").arg(shift).arg(expected)));
    }

    // Wider than 3.75 : 1 the height sets the unit; otherwise the width does.
    // The lit row spans 8.42 W, centred.
    void rowWidth_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("3000x200 height-bound") << QSize(3000, 200);
        QTest::newRow("1200x800 width-bound") << QSize(1200, 800);
        QTest::newRow("750x200 exactly 3.75") << QSize(750, 200);
    }
    void rowWidth()
    {
        QFETCH(QSize, size);
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        // 08:08:08 lights the left bars of the first digit and the right bars of the last.
        const QImage image = render(size, utc("2024-05-01T08:08:08Z"), env);
        const Row r = rowFor(size);
        const QColor c = Color::hsb(210 / 360.0, 1, 1).toQColor();
        int left = size.width(), right = -1;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (test::colorNear(image.pixelColor(x, y), c, 30)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        const double expectedLeft = r.x[0], expectedRight = r.x[0] + 8.42 * r.W;
        QVERIFY2(std::abs(left - expectedLeft) <= 2 && std::abs(right + 1 - expectedRight) <= 2,
                 qPrintable(QString("%1..%2 vs %3..%4").arg(left).arg(right).arg(expectedLeft).arg(expectedRight)));
    }

    // On the pixel grid the face makes the frame's pixels itself; off it (by
    // a millionth of a pixel) the painter draws the same shapes and images.
    // The two agree but for a few levels on the edges of the segments.
    void pixelsMatchThePainter_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("still");
        QTest::addColumn<QString>("paletteID");
        QTest::newRow("swaying 1200x800") << "2024-06-21T09:41:13.600Z" << QSize(1200, 800) << 1.0 << false << "blue";
        QTest::newRow("still 1920x1080") << "2025-03-20T13:05:33.100Z" << QSize(1920, 1080) << 1.0 << true << "amber";
        QTest::newRow("two pixels a point") << "2025-09-14T03:58:12.800Z" << QSize(400, 260) << 2.0 << false
                                            << "magenta";
        QTest::newRow("widget") << "2024-02-29T18:30:02Z" << QSize(338, 158) << 1.0 << false << "green";
        QTest::newRow("wide, rows off the canvas") << "2024-08-01T00:00:15Z" << QSize(1500, 200) << 1.0 << false
                                                   << "cyan";
    }
    void pixelsMatchThePainter()
    {
        QFETCH(QString, instant);
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(bool, still);
        QFETCH(QString, paletteID);
        FaceEnvironment env = environment(paletteID);
        env.reducedMotion = still;
        const Date date = utc(qPrintable(instant));
        const auto drawn = [&](double shift) {
            return test::renderDrawing(
                size,
                [&](GraphicsContext& c) {
                    c.translateBy(shift, 0);
                    NeonFace().render(c, SizeF(size), date, env);
                },
                Color::black(), scale);
        };
        const QImage pixels = drawn(0), painter = drawn(1e-6);
        QCOMPARE(pixels.size(), painter.size());
        int worst = 0;
        qint64 off = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb a = pixels.pixel(x, y), b = painter.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                worst = std::max(worst, d);
                off += d > 4;
            }
        // Edge pixels of the segments may differ by a little; hardly any pixel by more than a few levels.
        QVERIFY2(worst <= 24, qPrintable(QString::number(worst)));
        QVERIFY2(off * 100 <= qint64(pixels.width()) * pixels.height(), qPrintable(QString::number(off)));
    }

    // What a thread keeps follows the canvas, its density and the palette: a
    // frame drawn after others equals the same frame drawn first.
    void keptPicturesFollowTheirInputs()
    {
        const Date date = utc("2024-05-01T07:35:20.5Z");
        const QImage first = render(QSize(640, 360), date, environment("blue"));
        render(QSize(800, 360), date, environment("blue"));
        render(QSize(640, 360), date, environment("amber"));
        test::renderFace(NeonFace(), QSize(640, 360), date, environment("blue"), Color::black(), 2);
        render(QSize(640, 360), utc("2024-05-01T08:36:21.5Z"), environment("blue"));
        QCOMPARE(render(QSize(640, 360), date, environment("blue")), first);
    }

    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("0x0") << QSize(0, 0);
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("3000x200") << QSize(3000, 200);
        QTest::newRow("200x3000") << QSize(200, 3000);
        QTest::newRow("5120x2880") << QSize(5120, 2880);
    }
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2024-05-01T12:34:56.3Z"), environment());
        QCOMPARE(image.size(), size);
    }

    void runningRowEqualsAFreshOne_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<double>("step");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a second") << QStringLiteral("2024-05-01T12:34:56.3Z") << 1.0 << QSize(1200, 700);
        QTest::newRow("ten seconds") << QStringLiteral("2024-05-01T12:34:49.9Z") << 1.0 << QSize(1200, 700);
        QTest::newRow("a minute") << QStringLiteral("2024-05-01T12:34:59.5Z") << 1.0 << QSize(1920, 1080);
        QTest::newRow("an hour") << QStringLiteral("2024-05-01T12:59:59.5Z") << 1.0 << QSize(900, 500);
        QTest::newRow("frames") << QStringLiteral("2024-05-01T08:08:07.9Z") << 1.0 / 30 << QSize(640, 360);
    }

    void runningRowEqualsAFreshOne()
    {
        // A frame that follows others on the same thread (whose row of glows is
        // partly kept) is the frame a thread drawing it first makes.
        QFETCH(QString, from);
        QFETCH(double, step);
        QFETCH(QSize, size);
        const Date start = utc(qPrintable(from));
        const FaceEnvironment env = environment("green");
        QList<QImage> running;
        for (int i = 0; i <= 12; ++i)
            running.append(render(size, start.addingTimeInterval(i * step), env));
        for (int i : {1, 3, 12}) {
            QImage fresh;
            QThread* thread = QThread::create([&] { fresh = render(size, start.addingTimeInterval(i * step), env); });
            thread->start();
            QVERIFY(thread->wait(30000));
            delete thread;
            QCOMPARE(running[i], fresh);
        }
    }

    void deterministic()
    {
        const Date date = utc("2024-05-01T12:34:56.3Z");
        render(QSize(900, 500), date, environment("cyan"));
        QCOMPARE(render(QSize(900, 500), date, environment("cyan")), render(QSize(900, 500), date, environment("cyan")));
    }
};

QTEST_MAIN(TestNeonFace)
#include "tst_NeonFace.moc"
