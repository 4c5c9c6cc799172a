#include "Faces/QuellorSkyFace.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cmath>

using namespace horvex;

namespace {

Date utc(const QString& iso) { return *Date::fromISO8601(iso); }
Date onJune21(const char* hhmmss) { return utc(QStringLiteral("2024-06-21T%1Z").arg(QLatin1String(hhmmss))); }

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.reducedMotion = true;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(QuellorSkyFace(), size, date, env, Color::black());
}

QColor rgb(double r, double g, double b) { return QColor(qRound(r), qRound(g), qRound(b)); }

// Pixels in a region brighter than the pixels 6 points to their left and right:
// the specks of stars against the sky, which only changes from top to bottom.
int specks(const QImage& image, const QRect& region, int threshold = 12)
{
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left() + 6; x <= region.right() - 6; ++x) {
            const int v = qGray(image.pixel(x, y));
            if (v > qGray(image.pixel(x - 6, y)) + threshold && v > qGray(image.pixel(x + 6, y)) + threshold)
                ++count;
        }
    return count;
}

// Pixels much whiter than the clear sky at the canvas's left edge on the same
// row, away from the glow of the sun or moon.
int cloudPixels(const QImage& image, int fromY, int toY, QPointF body, double glowRadius)
{
    int count = 0;
    for (int y = fromY; y < toY; ++y) {
        const QColor sky = image.pixelColor(1, y);
        for (int x = 0; x < image.width(); x += 2) {
            if (std::hypot(x - body.x(), y - body.y()) < glowRadius)
                continue;
            const QColor c = image.pixelColor(x, y);
            if (c.red() > sky.red() + 40 && c.green() > sky.green() + 25)
                ++count;
        }
    }
    return count;
}

// Steps of more than `step` levels between horizontal neighbours that both lie deep
// inside cloud (every pixel within 3 of them is cloud-white against the row's clear
// sky): where puffs overlap, a cloud filled puff by puff shows such seams.
int cloudSeams(const QImage& image, int toX, int toY, int step, int* deepPixels)
{
    const auto isCloud = [&image](int x, int y) {
        const QColor sky = image.pixelColor(1, y);
        const QColor c = image.pixelColor(x, y);
        return c.red() > sky.red() + 40 && c.green() > sky.green() + 25;
    };
    const auto deep = [&](int x, int y) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (!isCloud(x + dx, y + dy))
                    return false;
        return true;
    };
    int seams = 0;
    *deepPixels = 0;
    for (int y = 4; y < toY; ++y)
        for (int x = 5; x < toX; ++x) {
            if (!deep(x, y) || !deep(x - 1, y))
                continue;
            ++*deepPixels;
            if (std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y))) > step)
                ++seams;
        }
    return seams;
}

} // namespace

class TestQuellorSkyFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    // Each cloud is one shape: no darker or lighter seams where its puffs overlap.
    void cloudsHaveNoSeams()
    {
        // An afternoon when the clouds on the left half lie apart from each other and from the sun,
        // on a canvas tall enough that they lie above the deeper sky behind the lettering.
        const QImage image = render(QSize(1200, 900), test::utc("2025-06-21T14:02:00Z"), environment());
        int deep = 0;
        const int seams = cloudSeams(image, 600, 300, 6, &deep);
        QVERIFY2(deep > 500, qPrintable(QString::number(deep)));
        QCOMPARE(seams, 0);
    }

    void descriptor()
    {
        const FaceDescriptor& d = QuellorSkyFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("quellor-sky"));
        QCOMPARE(d.name, QStringLiteral("Quellor Sky"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::fixed);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QVERIFY(d.variants.isEmpty() && d.languages.isEmpty());
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{FacePalette::daybreak().id, FacePalette::sky().id, FacePalette::moonlight().id}));
    }

    void skyColors_data()
    {
        QTest::addColumn<double>("hour");
        QTest::addColumn<QColor>("zenith");
        QTest::addColumn<QColor>("horizon");
        QTest::newRow("midnight") << 0.0 << QColor(8, 10, 28) << QColor(16, 18, 44);
        QTest::newRow("a stop") << 6.0 << QColor(62, 56, 104) << QColor(228, 140, 130);
        QTest::newRow("end of day") << 24.0 << QColor(8, 10, 28) << QColor(16, 18, 44);
        // Two thirds of the way from 10.0 to 13.0 eases to 20/27 of the step.
        QTest::newRow("noon") << 12.0 << rgb(78 - 22 * 20 / 27.0, 142 - 16 * 20 / 27.0, 214 - 2 * 20 / 27.0)
                              << rgb(176 - 20 * 20 / 27.0, 214 - 10 * 20 / 27.0, 240);
        // Halfway eases to exactly half.
        QTest::newRow("dusk halfway") << 18.75 << rgb(71, 72, 136) << rgb(235, 139, 103);
        QTest::newRow("outside the day") << 30.0 << QColor(8, 10, 28) << QColor(16, 18, 44);
    }
    void skyColors()
    {
        QFETCH(double, hour);
        QFETCH(QColor, zenith);
        QFETCH(QColor, horizon);
        const auto colors = QuellorSkyFace::skyColors(hour);
        QVERIFY2(test::colorNear(colors.zenith.toQColor(), zenith, 1), qPrintable(colors.zenith.toQColor().name()));
        QVERIFY2(test::colorNear(colors.horizon.toQColor(), horizon, 1), qPrintable(colors.horizon.toQColor().name()));
    }

    void celestialPosition_data()
    {
        QTest::addColumn<double>("hour");
        QTest::addColumn<bool>("isDay");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("altitude");
        QTest::newRow("noon: sun at the top") << 12.0 << true << 0.5 << 0.12 << 1.0;
        QTest::newRow("06:00 is day, sun rising") << 6.0 << true << 0.08 << 0.82 << 0.0;
        QTest::newRow("18:00 is night, moon rising") << 18.0 << false << 0.08 << 0.82 << 0.0;
        QTest::newRow("midnight: moon at the top") << 0.0 << false << 0.5 << 0.12 << 1.0;
        QTest::newRow("just before 06:00: moon setting") << 5.999999 << false << 0.92 << 0.82 << 0.0;
    }
    void celestialPosition()
    {
        QFETCH(double, hour);
        QFETCH(bool, isDay);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, altitude);
        const auto p = QuellorSkyFace::celestialPosition(hour);
        QCOMPARE(p.isDay, isDay);
        QVERIFY(std::abs(p.x - x) < 1e-5);
        QVERIFY(std::abs(p.y - y) < 1e-5);
        QVERIFY(std::abs(p.altitude - altitude) < 1e-5);
    }

    void dateLine_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QString>("expected");
        QTest::newRow("friday") << "2025-12-12T15:00:00Z" << true << QStringLiteral("FRIDAY \u00B7 DECEMBER 12");
        QTest::newRow("new year in UTC") << "2024-01-01T02:00:00Z" << true << QStringLiteral("MONDAY \u00B7 JANUARY 1");
        QTest::newRow("still the old year in New York")
            << "2024-01-01T02:00:00Z" << false << QStringLiteral("SUNDAY \u00B7 DECEMBER 31");
    }
    void dateLine()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QString, expected);
        QCOMPARE(QuellorSkyFace::dateLine(utc(instant), useUTC), expected);
    }

    void dateLineWithoutCalendarReading()
    {
        // No calendar reading: every component counts as 1.
        QCOMPARE(QuellorSkyFace::dateLine(Date(qQNaN()), true), QStringLiteral("SUNDAY \u00B7 JANUARY 1"));
    }

    // The sky gradient runs from the zenith colour at the top through the mid colour (at 0.55)
    // towards the horizon colour; by day the sky behind the lettering deepens, evenly across the
    // width, towards the zenith's own hue, so that the white reads on it.
    void skyGradientAtNoon()
    {
        const QSize size(1000, 1000);
        const QImage image = render(size, onJune21("12:00:00"), environment());
        QVERIFY(test::colorNear(image.pixelColor(20, 1), rgb(61.7, 130.1, 212.5), 3));
        // Zenith (61.7, 130.1, 212.5), mid (116.4, 172.2, 227.6): 0.4 / 0.55 of the way at 0.4 h.
        QVERIFY2(test::colorNear(image.pixelColor(20, 400), rgb(101.5, 160.7, 223.5), 3),
                 qPrintable(image.pixelColor(20, 400).name()));
        // At the bottom, under the date, the horizon's pale blue deepened: still blue, darker
        // than the sky at 0.4 h, the same from edge to edge.
        const QColor bottom = image.pixelColor(20, 998);
        QVERIFY2(bottom.blue() > bottom.red() + 60 && bottom.lightness() < image.pixelColor(20, 400).lightness(),
                 qPrintable(bottom.name()));
        QVERIFY(test::colorNear(image.pixelColor(980, 998), bottom, 1));
    }

    // The sun (warm white) or moon (cool white) stands where the arc puts it.
    void bodyOnItsArc_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QPointF>("position");  // fractions of the canvas
        QTest::addColumn<bool>("sun");
        QTest::newRow("noon") << "12:00:00" << QPointF(0.5, 0.12) << true;
        QTest::newRow("09:00") << "09:00:00" << QPointF(0.29, 0.82 - 0.7 * std::sin(M_PI / 4)) << true;
        QTest::newRow("midnight") << "00:00:00" << QPointF(0.5, 0.12) << false;
        QTest::newRow("21:00") << "21:00:00" << QPointF(0.29, 0.82 - 0.7 * std::sin(M_PI / 4)) << false;
    }
    void bodyOnItsArc()
    {
        QFETCH(QString, time);
        QFETCH(QPointF, position);
        QFETCH(bool, sun);
        const QSize size(1200, 900);
        const QImage image = render(size, onJune21(time.toLatin1().constData()), environment());
        const QPointF centre(position.x() * size.width(), position.y() * size.height());
        // The disc's bright spot lies up and left of its centre (craters sit elsewhere).
        const QColor c = image.pixelColor((centre + QPointF(-12, -12)).toPoint());
        QVERIFY2(c.red() > 225 && c.green() > 215, qPrintable(c.name()));
        if (sun)
            QVERIFY2(c.blue() < c.red() - 10, qPrintable(c.name()));
        else
            QVERIFY2(c.blue() >= c.red(), qPrintable(c.name()));
        // Beyond the disc (radius max(0.052 m, 34) = 46.8) the glow fades into the sky.
        const QColor beside = image.pixelColor((centre + QPointF(0, -70)).toPoint());
        QVERIFY(beside.green() < c.green() - 20);
    }

    // A low sun burns warmer than a high one.
    void lowSunIsWarmer()
    {
        const QSize size(1200, 900);
        const QColor high = render(size, onJune21("12:00:00"), environment()).pixelColor(600 + 25, 108 + 25);
        // At 07:00 the sun is at p = 1/12, altitude 0.26.
        const double x = (0.08 + 0.84 / 12) * 1200, y = (0.82 - 0.7 * std::sin(M_PI / 12)) * 900;
        const QColor low = render(size, onJune21("07:00:00"), environment()).pixelColor(int(x + 25), int(y + 25));
        QVERIFY2(low.blue() < high.blue() - 40, qPrintable(low.name() + " vs " + high.name()));
    }

    // Stars need night, clouds need daylight; at 07:00 both are there.
    void starsAndClouds_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("stars");
        QTest::addColumn<bool>("clouds");
        QTest::newRow("05:30 full night") << "05:30:00" << true << false;
        QTest::newRow("07:00 dawn") << "07:00:00" << true << true;
        QTest::newRow("07:30 full day") << "07:30:00" << false << true;
        QTest::newRow("03:00") << "03:00:00" << true << false;
    }
    void starsAndClouds()
    {
        QFETCH(QString, time);
        QFETCH(bool, stars);
        QFETCH(bool, clouds);
        const Date date = onJune21(time.toLatin1().constData());
        const QImage image = render(QSize(1000, 1000), date, environment());
        // Right strip, below every cloud and above the time; faint dawn stars, dimmer still where
        // the lower sky deepens behind the lettering, need a low threshold.
        const int s = specks(image, QRect(780, 530, 220, 170), 2);
        QVERIFY2((s > 0) == stars, qPrintable(QString::number(s)));
        const ClockTime clock(date, true);
        const auto body = QuellorSkyFace::celestialPosition(clock.hour + clock.minute / 60.0);
        // The glow reaches 5.5 × 52 points from the body.
        const int c = cloudPixels(image, 60, 520, QPointF(body.x * 1000, body.y * 1000), 290);
        QVERIFY2((c > 200) == clouds, qPrintable(QString::number(c)));
    }

    // Stars grow with the area up to 320, and compact widgets keep at most 90.
    void compactWidgetsHaveFewerStars()
    {
        FaceEnvironment env = environment();
        const QRect strip(0, 0, 220, 700);
        const int full = specks(render(QSize(1000, 1000), onJune21("02:30:00"), env), strip);
        env.widgetCompact = true;
        const int compact = specks(render(QSize(1000, 1000), onJune21("02:30:00"), env), strip);
        QVERIFY2(compact > 0 && full > 1.5 * compact, qPrintable(QStringLiteral("%1 vs %2").arg(full).arg(compact)));
    }

    // Stars twinkle and clouds drift with the instant; reduced motion stills both.
    void motion_data()
    {
        QTest::addColumn<QString>("time");
        QTest::newRow("night") << "02:00:00";
        QTest::newRow("day") << "12:00:00";
    }
    void motion()
    {
        QFETCH(QString, time);
        const Date a = onJune21(time.toLatin1().constData());
        const Date b = a.addingTimeInterval(0.6);  // the same second of clock time
        FaceEnvironment env = environment();
        QCOMPARE(render(QSize(600, 400), a, env), render(QSize(600, 400), b, env));
        env.reducedMotion = false;
        QVERIFY(render(QSize(600, 400), a, env) != render(QSize(600, 400), b, env));
        QCOMPARE(render(QSize(600, 400), a, env), render(QSize(600, 400), a, env));
    }

    // In a vibrant widget only the time label is drawn, white on black.
    void vibrantWidgetShowsOnlyTheLabel()
    {
        const QSize size(600, 600);
        FaceEnvironment env = environment();
        env.widgetRendering = true;
        env.vibrant = true;
        const QImage image = render(size, onJune21("12:00:00"), env);
        QCOMPARE(image.pixelColor(10, 10), QColor(Qt::black));
        QCOMPARE(image.pixelColor(300, 72), QColor(Qt::black));  // where the sun would be
        const QRect ink = test::inkBounds(image, Qt::black, 30);
        QVERIFY(!ink.isEmpty());
        QVERIFY(std::abs(ink.center().x() - 300) <= 4);
        QVERIFY(ink.top() > 0.6 * size.height());
        // Vibrant alone draws the whole sky.
        env.widgetRendering = false;
        QVERIFY(!test::colorNear(render(size, onJune21("12:00:00"), env).pixelColor(10, 10), Qt::black, 20));
    }

    // A compact widget shows the time alone, centred vertically.
    void compactLabelIsCentred()
    {
        const QSize size(400, 400);
        FaceEnvironment env = environment();
        env.widgetRendering = env.vibrant = env.widgetCompact = true;
        const QImage image = render(size, onJune21("12:00:00"), env);
        const QRect ink = test::inkBounds(image, Qt::black, 30);
        QVERIFY(std::abs(ink.center().x() - 200) <= 4);
        QVERIFY(std::abs(ink.center().y() - 200) <= 0.06 * 400);
        // "12:00" at 0.3 m = 120 points: nothing else (no suffix, no date) below it.
        QVERIFY(ink.bottom() < 200 + 0.3 * 400 / 2 + 4);
    }

    // Below the time come the suffix and the date line, all within the canvas
    // however wide it is.
    void labelBlockStaysOnCanvas_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("square") << QSize(1000, 1000);
        QTest::newRow("3:2") << QSize(1200, 800);
        QTest::newRow("16:9") << QSize(1920, 1080);
        QTest::newRow("very wide") << QSize(1600, 400);
    }
    void labelBlockStaysOnCanvas()
    {
        QFETCH(QSize, size);
        FaceEnvironment env = environment();
        env.widgetRendering = env.vibrant = true;
        const QImage image = render(size, onJune21("14:05:00"), env);
        const QRect ink = test::inkBounds(image, Qt::black, 30);
        QVERIFY2(ink.bottom() < size.height() - 2, qPrintable(QString::number(ink.bottom())));
        // Three lines: the bottom line (the date) is narrower than the time and lies
        // in the bottom fifth of the canvas.
        const QRect bottomRows = test::inkBounds(image.copy(0, ink.bottom() - 3, size.width(), 4), Qt::black, 30);
        QVERIFY(!bottomRows.isEmpty());
        QVERIFY(ink.bottom() > 0.8 * size.height());
    }

    void twelveHourClockAlways()
    {
        FaceEnvironment env = environment();
        env.widgetRendering = env.vibrant = env.widgetCompact = true;
        // 14:05 reads 2:05 either way, and 00:05 reads 12:05.
        const QImage pm = render(QSize(400, 400), onJune21("14:05:00"), env);
        env.twelveHour = true;
        QCOMPARE(render(QSize(400, 400), onJune21("14:05:00"), env), pm);
        QCOMPARE(render(QSize(400, 400), onJune21("02:05:00"), env), pm);  // no suffix in a compact widget
        QCOMPARE(render(QSize(400, 400), onJune21("00:05:00"), env),
                 render(QSize(400, 400), onJune21("12:05:00"), env));
    }

    void ignoredEnvironmentFields()
    {
        const FaceEnvironment base = environment();
        const QImage reference = render(QSize(500, 400), onJune21("19:00:00"), base);
        QList<FaceEnvironment> changed(5, base);
        changed[0].palette = FacePalette::paper();
        changed[1].language = QStringLiteral("de");
        changed[2].variantID = QStringLiteral("anything");
        changed[3].temperatureFahrenheit = true;
        changed[4].data = ScreenData::mock();
        for (const FaceEnvironment& env : changed)
            QCOMPARE(render(QSize(500, 400), onJune21("19:00:00"), env), reference);
    }

    void utcAgainstLocal()
    {
        // 16:00 UTC is noon in New York: the sun stands at the top only in local time.
        FaceEnvironment env = environment();
        env.useUTC = false;
        const QImage local = render(QSize(1000, 1000), onJune21("16:00:00"), env);
        const QColor top = local.pixelColor(500 - 15, 120 - 15);
        QVERIFY2(top.red() > 225 && top.blue() < top.red() - 10, qPrintable(top.name()));
        env.useUTC = true;
        QVERIFY(render(QSize(1000, 1000), onJune21("16:00:00"), env) != local);
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::black);
        {
            GraphicsContext context(tiny);
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)})
                QuellorSkyFace().render(context, s, onJune21("12:00:00"), environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::black));
        // A canvas of a single point is drawn without trouble.
        QVERIFY(!render(QSize(1, 1), onJune21("12:00:00"), environment()).isNull());
    }
};

QTEST_MAIN(TestQuellorSkyFace)
#include "tst_QuellorSkyFace.moc"
