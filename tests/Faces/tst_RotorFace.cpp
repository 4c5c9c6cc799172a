#include "Faces/RotorFace.h"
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

FaceEnvironment environment(const FacePalette& palette = FacePalette::mono())
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = palette;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(RotorFace(), size, date, env, env.palette.background);
}

// Design units to canvas points.
struct Dial {
    double k, cx, cy;
    explicit Dial(QSize size)
        : k(0.8 * std::min(size.width(), size.height()) / 516), cx(size.width() / 2.0), cy(size.height() / 2.0)
    {
    }
    QPointF at(double radius, double angle) const
    {
        return {cx + k * radius * std::sin(angle), cy - k * radius * std::cos(angle)};
    }
};

int brightness(const QImage& image, QPointF p)
{
    return test::qColorAt(image, p).green();
}

double normalised(double a)
{
    a = std::fmod(a, 2 * pi);
    return a < 0 ? a + 2 * pi : a;
}

// The angle at which a marker crosses a circle, from the pixels that pass a test.
std::optional<double> markerAngle(const QImage& image, const Dial& dial, double radius,
                                  const std::function<bool(int)>& isMarker)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int i = 0; i < 7200; ++i) {
        const double a = 2 * pi * i / 7200;
        if (isMarker(brightness(image, dial.at(radius, a)))) {
            sx += std::sin(a);
            sy += std::cos(a);
            ++n;
        }
    }
    if (n == 0)
        return std::nullopt;
    return normalised(std::atan2(sx, sy));
}

double angleBetween(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 2 * pi);
    return std::min(d, 2 * pi - d);
}

std::optional<double> hourMarker(const QImage& image, const Dial& dial)
{
    // The hour marker points in from the dark case, in the dial's light grey.
    return markerAngle(image, dial, 208, [](int v) { return v > 200; });
}

std::optional<double> minuteMarker(const QImage& image, const Dial& dial)
{
    return markerAngle(image, dial, 158, [](int v) { return v > 200; });
}

// Pixels within a box of design units around a point of the dial.
QList<int> around(const QImage& image, const Dial& dial, double radius, double angle, double half)
{
    QList<int> values;
    const QPointF c = dial.at(radius, angle);
    const double r = half * dial.k;
    for (double y = c.y() - r; y <= c.y() + r; y += 1)
        for (double x = c.x() - r; x <= c.x() + r; x += 1)
            values << brightness(image, {x, y});
    return values;
}

bool any(const QList<int>& values, const std::function<bool(int)>& test)
{
    return std::any_of(values.begin(), values.end(), test);
}

} // namespace

class TestRotorFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = RotorFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("rotor"));
        QCOMPARE(d.name, QStringLiteral("Rotor"));
        QCOMPARE(d.blurb, QStringLiteral("A handless rotor watch: number rings turn behind apertures so the hour and "
                                         "minute orbit under a marker."));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"mono", "bio"}));
        QCOMPARE(RotorFace::palettes(), d.customPalettes);
    }

    void angles_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<double>("hourTurns");
        QTest::addColumn<double>("minuteTurns");
        QTest::newRow("noon") << "2024-05-01T12:00:00Z" << false << 0.0 << 0.0;
        QTest::newRow("midnight") << "2024-05-01T00:00:00Z" << false << 0.0 << 0.0;
        QTest::newRow("03:30") << "2024-05-01T03:30:00Z" << false << 3.5 / 12 << 0.5;
        QTest::newRow("15:30 same as 03:30") << "2024-05-01T15:30:00Z" << false << 3.5 / 12 << 0.5;
        QTest::newRow("23:59:59 reduced") << "2024-05-01T23:59:59.75Z" << true << (11 + 3599.0 / 3600) / 12
                                          << 3599.0 / 3600;
        QTest::newRow("23:59:59.75 gliding") << "2024-05-01T23:59:59.75Z" << false
                                             << (11 + 3599.75 / 3600) / 12 << 3599.75 / 3600;
        QTest::newRow("09:15:30.5 gliding") << "2024-05-01T09:15:30.5Z" << false << (9 + 930.5 / 3600) / 12
                                            << 930.5 / 3600;
    }
    void angles()
    {
        QFETCH(QString, instant);
        QFETCH(bool, reducedMotion);
        QFETCH(double, hourTurns);
        QFETCH(double, minuteTurns);
        const RotorFace::Angles a = RotorFace::angles(utc(instant.toLatin1().constData()), true, reducedMotion);
        QVERIFY2(std::abs(a.hour - 2 * pi * hourTurns) < 1e-9, qPrintable(QString::number(a.hour)));
        QVERIFY2(std::abs(a.minute - 2 * pi * minuteTurns) < 1e-9, qPrintable(QString::number(a.minute)));
    }

    // The markers drawn on the canvas point at the time given.
    void markersPointAtTheTime_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<double>("hourDegrees");
        QTest::addColumn<double>("minuteDegrees");
        QTest::addColumn<QSize>("size");
        QTest::newRow("03:30 UTC") << "2024-05-01T03:30:00Z" << true << false << 105.0 << 180.0 << QSize(1200, 800);
        QTest::newRow("13:20 local (17:20Z)") << "2024-05-01T17:20:00Z" << false << false << 40.0 << 120.0
                                              << QSize(1200, 800);
        QTest::newRow("17:20 UTC, 12-hour makes no difference") << "2024-05-01T17:20:00Z" << true << true << 160.0
                                                                << 120.0 << QSize(1200, 800);
        QTest::newRow("winter local 07:45 (12:45Z)") << "2024-01-15T12:45:00Z" << false << false << 232.5 << 270.0
                                                     << QSize(800, 1200);
        QTest::newRow("noon, tall") << "2024-05-01T12:00:00Z" << true << false << 0.0 << 0.0
                                    << QSize(600, 900);
    }
    void markersPointAtTheTime()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, twelveHour);
        QFETCH(double, hourDegrees);
        QFETCH(double, minuteDegrees);
        QFETCH(QSize, size);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        env.twelveHour = twelveHour;
        const QImage image = render(size, utc(instant.toLatin1().constData()), env);
        const Dial dial(size);
        const auto hour = hourMarker(image, dial);
        const auto minute = minuteMarker(image, dial);
        QVERIFY(hour && minute);
        QVERIFY2(angleBetween(*hour, hourDegrees * pi / 180) < 1.0 * pi / 180,
                 qPrintable(QString::number(*hour * 180 / pi)));
        QVERIFY2(angleBetween(*minute, minuteDegrees * pi / 180) < 1.0 * pi / 180,
                 qPrintable(QString::number(*minute * 180 / pi)));
    }

    // The hour window is a lens about the marker: dial beyond the mask's edge,
    // mask elsewhere, and the minute window likewise on the minute plate.
    void windows()
    {
        const QSize size(1200, 800);
        const Dial dial(size);
        const QImage image = render(size, utc("2024-05-01T03:30:00Z"), environment());
        const double h = 105 * pi / 180, m = pi;
        // At radius 195 the window reaches 73° either side of the marker.
        for (double off : {-60.0, -30.0, 30.0, 60.0})
            QVERIFY2(brightness(image, dial.at(195, h + off * pi / 180)) > 240, qPrintable(QString::number(off)));
        for (double off : {-90.0, 90.0, 180.0})
            QVERIFY2(std::abs(brightness(image, dial.at(195, h + off * pi / 180)) - 20) <= 2,
                     qPrintable(QString::number(off)));
        // The minute plate (grey 0.06) shows within 75° at radius 150; the mask (0.08) beyond.
        for (double off : {-50.0, 50.0})
            QVERIFY(std::abs(brightness(image, dial.at(150, m + off * pi / 180)) - 15) <= 1);
        for (double off : {-100.0, 100.0, 180.0})
            QVERIFY(std::abs(brightness(image, dial.at(150, m + off * pi / 180)) - 20) <= 1);
        // Between the plate and the dial the hour mask shows everywhere but its window.
        QVERIFY(std::abs(brightness(image, dial.at(180, h + pi)) - 20) <= 2);
        // The case and its ring.
        QVERIFY(std::abs(brightness(image, dial.at(238, 1.0)) - 28) <= 2);
        QVERIFY(std::abs(brightness(image, dial.at(224, 1.0)) - 77) <= 3);
    }

    // At noon the hour window shows 11, 12 and 1 and the minute window 55, 00 and 05.
    void numeralsInTheWindows()
    {
        const QSize size(1200, 800);
        const Dial dial(size);
        const QImage image = render(size, utc("2024-05-01T12:00:00Z"), environment());
        const auto hourVisible = [&](int i) {
            const QList<int> box = around(image, dial, 170, 2 * pi * i / 12, 12);
            return any(box, [](int v) { return v < 12; }) && any(box, [](int v) { return v > 240; });
        };
        const auto hourHidden = [&](int i) {
            const QList<int> box = around(image, dial, 170, 2 * pi * i / 12, 14);
            // Mask greys only: no black ink, no white dial.
            return !any(box, [](int v) { return v < 12 || v > 200; });
        };
        for (int i : {11, 0, 1})
            QVERIFY2(hourVisible(i), qPrintable(QString::number(i)));
        for (int i : {3, 4, 5, 6, 7, 8, 9})
            QVERIFY2(hourHidden(i), qPrintable(QString::number(i)));
        const auto minuteVisible = [&](int i) {
            return any(around(image, dial, 130, 2 * pi * i / 12, 12), [](int v) { return v > 200; });
        };
        for (int i : {11, 0, 1})
            QVERIFY2(minuteVisible(i), qPrintable(QString::number(i)));
        for (int i : {3, 4, 5, 6, 7, 8, 9})
            QVERIFY2(!minuteVisible(i), qPrintable(QString::number(i)));
    }

    // Every hour numeral lies wholly in the band between the minute plate's rim and
    // the hour dial's edge, at every shape of canvas.
    void hourNumeralsClearOfThePlate_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("16:9") << QSize(1920, 1080);
        QTest::newRow("square") << QSize(800, 800);
        QTest::newRow("medium widget") << QSize(364, 170);
        QTest::newRow("portrait") << QSize(1080, 1920);
    }
    void hourNumeralsClearOfThePlate()
    {
        QFETCH(QSize, size);
        const QList<test::TextInk> texts =
            test::renderFaceTexts(RotorFace(), size, utc("2024-05-01T10:07:00Z"), environment(), 2.0);
        const Dial dial(size);
        const QPointF c(2 * dial.cx, 2 * dial.cy);
        const double plateRim = 2 * 160 * dial.k, dialEdge = 2 * 200 * dial.k;
        // The hour numerals are drawn first, the minute numerals after them.
        QCOMPARE(texts.size(), 24);
        // Antialiasing may spread ink a pixel further than the glyphs reach.
        const double fringe = 1;
        for (const test::TextInk& t : texts.first(12)) {
            const QRectF& r = t.ink;
            // The box's nearest point to the centre, and its farthest corner.
            const double nx = std::clamp(c.x(), r.left(), r.right()) - c.x();
            const double ny = std::clamp(c.y(), r.top(), r.bottom()) - c.y();
            const double fx = std::max(std::abs(r.left() - c.x()), std::abs(r.right() - c.x()));
            const double fy = std::max(std::abs(r.top() - c.y()), std::abs(r.bottom() - c.y()));
            QVERIFY2(std::hypot(nx, ny) + fringe > plateRim && std::hypot(fx, fy) - fringe < dialEdge,
                     qPrintable(QStringLiteral("%1: %2 .. %3 outside %4 .. %5")
                                    .arg(t.text)
                                    .arg(std::hypot(nx, ny))
                                    .arg(std::hypot(fx, fy))
                                    .arg(plateRim)
                                    .arg(dialEdge)));
        }
    }

    // A marker points at its numeral without striking through it: along the marker's
    // line, inside the ink box of the numeral it points at, no run of the marker's colour
    // spans half the box (a bar through it did, end to end). The numerals are ones whose own
    // strokes leave gaps along that line (a bold 7 or 8 lies along it for most of its length).
    void markersStandOffTheirNumerals_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<int>("hour");    // the hour numeral under the hour marker, or -1
        QTest::addColumn<int>("minute");  // the minute numeral's index under the minute marker
        QTest::newRow("noon") << QSize(1200, 800) << "2024-05-01T12:00:00Z" << 0 << 0;
        QTest::newRow("03:00") << QSize(1200, 800) << "2024-05-01T03:00:00Z" << 3 << 0;
        QTest::newRow("10:00 square") << QSize(800, 800) << "2024-05-01T10:00:00Z" << 10 << 0;
        QTest::newRow("06:00 portrait") << QSize(1080, 1920) << "2024-05-01T06:00:00Z" << 6 << 0;
        QTest::newRow("04:15") << QSize(1920, 1080) << "2024-05-01T04:15:00Z" << -1 << 3;
        QTest::newRow("08:40") << QSize(1920, 1080) << "2024-05-01T08:40:00Z" << -1 << 8;
        QTest::newRow("09:45 medium widget") << QSize(364, 170) << "2024-05-01T09:45:00Z" << -1 << 9;
        QTest::newRow("01:00 medium widget") << QSize(364, 170) << "2024-05-01T01:00:00Z" << 1 << 0;
    }
    void markersStandOffTheirNumerals()
    {
        QFETCH(QSize, size);
        QFETCH(QString, instant);
        QFETCH(int, hour);
        QFETCH(int, minute);
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        constexpr double scale = 2;
        QImage image;
        const QList<test::TextInk> texts =
            test::renderFaceTexts(RotorFace(), size, utc(instant.toLatin1().constData()), env, scale, &image);
        QCOMPARE(texts.size(), 24);
        const QPointF c(scale * size.width() / 2.0, scale * size.height() / 2.0);
        // The longest run of marker pixels along the ray at `angle` inside `box`, and the
        // length of the ray inside the box.
        const auto runs = [&](double angle, const QRectF& box, const std::function<bool(int)>& isMarker) {
            double longest = 0, run = 0, inside = 0;
            const double step = 0.25;
            for (double d = 0; d < std::max(image.width(), image.height()); d += step) {
                const QPointF p(c.x() + d * std::sin(angle), c.y() - d * std::cos(angle));
                if (!box.contains(p))
                    continue;
                inside += step;
                run = isMarker(brightness(image, p)) ? run + step : 0;
                longest = std::max(longest, run);
            }
            return std::pair(longest, inside);
        };
        if (hour >= 0) {
            const test::TextInk& t = texts.at(hour);
            const auto [longest, inside] = runs(2 * pi * hour / 12, t.ink, [](int v) { return v < 60; });
            QVERIFY2(inside > 0 && longest < 0.5 * inside,
                     qPrintable(QStringLiteral("%1: dark run %2 of %3").arg(t.text).arg(longest).arg(inside)));
        }
        const test::TextInk& t = texts.at(12 + minute);
        const auto [longest, inside] = runs(2 * pi * minute / 12, t.ink, [](int v) { return v > 200; });
        QVERIFY2(inside > 0 && longest < 0.5 * inside,
                 qPrintable(QStringLiteral("%1: bright run %2 of %3").arg(t.text).arg(longest).arg(inside)));
        // The markers still show, pointing at the time.
        const Dial dial(QSize(scale * size.width(), scale * size.height()));
        const auto hourAt = hourMarker(image, dial);
        const auto minuteAt = minuteMarker(image, dial);
        QVERIFY(hourAt && minuteAt);
        QVERIFY(angleBetween(*minuteAt, 2 * pi * minute / 12) < 1.5 * pi / 180);
    }

    // The hour and minute under the markers read as two numbers, not one: at 9:45
    // the "9" and the "45" stand apart by more than half a digit's height.
    void hourAndMinuteStandApart()
    {
        const QSize size(1200, 800);
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        const QList<test::TextInk> texts =
            test::renderFaceTexts(RotorFace(), size, utc("2024-05-01T09:45:00Z"), env);
        std::optional<QRectF> nine;
        for (const test::TextInk& t : texts)
            if (t.text == QLatin1String("9"))
                nine = t.ink;
        const std::optional<QRectF> fortyFive = test::inkOfText(texts, QStringLiteral("45"));
        QVERIFY(nine && fortyFive);
        const double gap = fortyFive->left() - nine->right();
        QVERIFY2(gap > 0.5 * fortyFive->height(),
                 qPrintable(QStringLiteral("gap %1 for digits %2 high").arg(gap).arg(fortyFive->height())));
    }

    // With motion the masks glide with the fraction of a second; with reduced
    // motion they rest at the whole second.
    void reducedMotionSteps()
    {
        const QSize size(1200, 800);
        FaceEnvironment env = environment();
        const QImage whole = render(size, utc("2024-05-01T03:30:10Z"), env);
        QVERIFY(render(size, utc("2024-05-01T03:30:10.5Z"), env) != whole);
        env.reducedMotion = true;
        QCOMPARE(render(size, utc("2024-05-01T03:30:10.5Z"), env), whole);
    }

    void palettes_data()
    {
        QTest::addColumn<QString>("paletteID");
        for (const FacePalette& p : RotorFace::palettes())
            QTest::newRow(qPrintable(p.id)) << p.id;
    }
    // Only the background comes from the palette; the watch is the same.
    void palettes()
    {
        QFETCH(QString, paletteID);
        const FacePalette& palette = FacePalette::by(paletteID, RotorFace::palettes());
        const QSize size(1200, 800);
        const QImage image =
            test::renderFace(RotorFace(), size, utc("2024-05-01T03:30:00Z"), environment(palette), std::nullopt);
        QVERIFY(test::colorNear(image.pixelColor(5, 5), palette.background.toQColor(), 1));
        QVERIFY(test::colorNear(image.pixelColor(1195, 795), palette.background.toQColor(), 1));
        const QImage mono = render(size, utc("2024-05-01T03:30:00Z"), environment());
        const QRect watch(300, 100, 600, 600);
        const int r = int(0.8 * 800 / 516 * 244) - 2;
        for (int y = watch.top(); y < watch.bottom(); y += 7)
            for (int x = watch.left(); x < watch.right(); x += 7)
                if (std::hypot(x - 600, y - 400) < r)
                    QCOMPARE(image.pixelColor(x, y), mono.pixelColor(x, y));
    }

    // The watch stays round and sized by the shorter side.
    void sizedByTheShorterSide_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("3000x200") << QSize(3000, 200);
        QTest::newRow("200x3000") << QSize(200, 3000);
        QTest::newRow("small widget") << QSize(170, 170);
    }
    void sizedByTheShorterSide()
    {
        QFETCH(QSize, size);
        const FaceEnvironment env = environment(FacePalette::bio());
        const QImage image = render(size, utc("2024-05-01T03:30:00Z"), env);
        const QRect ink = test::inkBounds(image, env.palette.background.toQColor(), 3);
        const double radius = 0.8 * 244 / 516 * std::min(size.width(), size.height());
        QVERIFY(std::abs(ink.left() - (size.width() / 2.0 - radius)) <= 1.5);
        QVERIFY(std::abs(ink.right() + 1 - (size.width() / 2.0 + radius)) <= 1.5);
        QVERIFY(std::abs(ink.top() - (size.height() / 2.0 - radius)) <= 1.5);
        QVERIFY(std::abs(ink.bottom() + 1 - (size.height() / 2.0 + radius)) <= 1.5);
    }

    void tinyAndDegenerateCanvases()
    {
        render(QSize(1, 1), utc("2024-05-01T03:30:00Z"), environment());
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        {
            GraphicsContext context(tiny);
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(0, 100), QSizeF(-5, 10), QSizeF(qInf(), 100),
                                   QSizeF(100, qQNaN())})
                RotorFace().render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
    }

    void deterministic()
    {
        const FaceEnvironment env = environment();
        const Date d = utc("2024-05-01T10:20:30.4Z");
        render(QSize(1200, 800), d, env);  // warm the glyph cache
        const QImage a = render(QSize(1200, 800), d, env);
        QCOMPARE(render(QSize(1200, 800), d, env), a);
    }
};

QTEST_MAIN(TestRotorFace)
#include "tst_RotorFace.moc"
