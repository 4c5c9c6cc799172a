#include "Faces/ElementsFace.h"
#include "Faces/FaceMath.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace horvex;

Q_DECLARE_METATYPE(horvex::WeatherData)

namespace {

Date utc(const QString& iso) { return *Date::fromISO8601(iso); }

// The full layout is checked on a 1200 x 800 canvas: D = 800, gauge radius 104.
const QSize kCanvas(1200, 800);
constexpr double kD = 800;
constexpr double kR = 0.13 * kD;
const QPointF kAirQuality(0.18 * 1200, 0.22 * 800);
const QPointF kUV(0.82 * 1200, 0.22 * 800);
const QPointF kHumidity(0.18 * 1200, 0.78 * 800);
const QPointF kPressure(0.82 * 1200, 0.78 * 800);

const Color kDarkWarm = Color::rgb255(245, 180, 65);  // the theme's amber
// The darker amber of light palettes, deepened to read 3:1 on Sky's ground.
const Color kLightWarm = shadedToRead(Color(0.78, 0.55, 0.10), FacePalette::sky().background);

FaceEnvironment environment(const FacePalette& palette = FacePalette::instrumentPanel())
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = palette;
    return env;
}

ScreenData withWeather(const WeatherData& weather)
{
    ScreenData data;
    data.weather = weather;
    data.status = DataStatus::fresh;
    return data;
}

QImage render(const FaceEnvironment& env, Date date = utc(QStringLiteral("2024-06-21T14:36:12Z")),
              QSize size = kCanvas)
{
    return test::renderFace(ElementsFace(), size, date, env);
}

// A point on a ring at an angle in degrees, clockwise from +x.
QPointF onRing(QPointF centre, double radius, double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    return centre + QPointF(radius * std::cos(a), radius * std::sin(a));
}

// An opaque bottom colour under a translucent top one.
QColor over(Color top, Color bottom)
{
    const double a = top.opacity;
    return Color(top.red * a + bottom.red * (1 - a), top.green * a + bottom.green * (1 - a),
                 top.blue * a + bottom.blue * (1 - a))
        .toQColor();
}

QString describe(QColor c) { return QStringLiteral("(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()); }

// The largest channel difference between two images inside a rectangle.
int largestDifference(const QImage& a, const QImage& b, QRect area)
{
    int worst = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                              std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
        }
    return worst;
}

// A drawing of only the given texts on the palette background, to compare with
// the face where nothing else is drawn. The surface may antialias a text of
// mixed fonts a little differently the first time its glyphs are met, so texts
// are compared within kTextTolerance; a wrong glyph differs by far more.
QImage reference(const FacePalette& palette, const QList<std::pair<Text, QPointF>>& texts, QSize size = kCanvas)
{
    return test::renderDrawing(size, [&](GraphicsContext& context) {
        context.fill(Path::rect(RectF(0, 0, size.width(), size.height())), Shading::color(palette.background));
        for (const auto& [text, at] : texts)
            context.draw(text, at, UnitPoint::center());
    });
}

constexpr int kTextTolerance = 32;

Font mono(double size) { return Font::system(size, FontWeight::semibold, FontDesign::monospaced); }

QRect around(QPointF centre, double halfWidth, double halfHeight)
{
    return QRectF(centre.x() - halfWidth, centre.y() - halfHeight, 2 * halfWidth, 2 * halfHeight).toRect();
}

} // namespace

class TestElementsFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        test::setTimeZone("America/New_York");
    }

    void descriptor()
    {
        const FaceDescriptor& d = ElementsFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("elements"));
        QCOMPARE(d.name, QStringLiteral("Elements"));
        QCOMPARE(d.blurb, QStringLiteral("An environment dashboard: air quality, UV, humidity and pressure as bare "
                                         "radial gauges around a central clock."));
        QVERIFY(d.variants.isEmpty());
        QVERIFY(d.languages.isEmpty());
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"instrument-panel", "storm", "sky"}));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QCOMPARE(&ElementsFace().faceDescriptor(), &d);
    }

    void weekdayDateLine_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("expected");
        QTest::newRow("saturday") << "2020-12-12T12:00:00Z" << "UTC" << QStringLiteral("Saturday \u00B7 December 12");
        QTest::newRow("friday") << "2024-06-21T14:37:12Z" << "UTC" << QStringLiteral("Friday \u00B7 June 21");
        // Early on New Year's Day in UTC is still the old year in New York.
        QTest::newRow("zone decides the day") << "2024-01-01T03:00:00Z" << "America/New_York"
                                              << QStringLiteral("Sunday \u00B7 December 31");
        QTest::newRow("leap day") << "2024-02-29T23:59:59Z" << "UTC" << QStringLiteral("Thursday \u00B7 February 29");
    }
    void weekdayDateLine()
    {
        QFETCH(QString, instant);
        QFETCH(QString, zone);
        QFETCH(QString, expected);
        QCOMPARE(ElementsFace::weekdayDateLine(utc(instant), QTimeZone(zone.toLatin1())), expected);
    }

    void weekdayDateLineWithoutCalendarReading()
    {
        // No calendar reading: every component counts as 1.
        QCOMPARE(ElementsFace::weekdayDateLine(Date(qQNaN()), QTimeZone::utc()), QStringLiteral("Sunday \u00B7 January 1"));
        QCOMPARE(ElementsFace::weekdayDateLine(Date(qInf()), QTimeZone::utc()), QStringLiteral("Sunday \u00B7 January 1"));
    }

    // The filled share of each gauge: the value arc's colour where the fraction
    // reaches, the bare track beyond it. Angles run clockwise from +x; every ring
    // starts at 135° and spans 270°.
    void gaugeArcs_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QVariant>("weather");      // WeatherData, or none
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<double>("filledAt");      // an angle inside the value arc (NaN: none)
        QTest::addColumn<QColor>("filledColor");
        QTest::addColumn<double>("trackAt");       // an angle on the bare track (NaN: none)

        const FacePalette& panel = FacePalette::instrumentPanel();
        const QColor accent = panel.accent.toQColor();
        const QColor warm = kDarkWarm.toQColor();
        const double none = qQNaN();

        // No data: every ring is empty, the bare track all the way round.
        QTest::newRow("no data, air quality empty") << "instrument-panel" << QVariant() << kAirQuality << none << QColor()
                                                    << 220.0;
        QTest::newRow("no data, uv empty") << "instrument-panel" << QVariant() << kUV << none << QColor() << 275.0;
        QTest::newRow("no data, humidity empty") << "instrument-panel" << QVariant() << kHumidity << none << QColor()
                                                 << 320.0;
        QTest::newRow("no data, pressure empty") << "instrument-panel" << QVariant() << kPressure << none << QColor()
                                                 << 380.0;

        WeatherData w;
        w.uvIndex = 4;  // to 233°, warm
        QTest::newRow("uv 4 is warm") << "instrument-panel" << QVariant::fromValue(w) << kUV << 200.0 << warm << 275.0;
        // Weather without an air-quality reading: that ring alone stays empty.
        QTest::newRow("aqi missing from the weather") << "instrument-panel" << QVariant::fromValue(w) << kAirQuality
                                                      << none << QColor() << 220.0;
        w = WeatherData();
        w.aqi = 50;
        QTest::newRow("aqi 50 accent") << "instrument-panel" << QVariant::fromValue(w) << kAirQuality << 150.0 << accent
                                       << 220.0;
        w.aqi = 50.4;
        QTest::newRow("aqi 50.4 warm") << "instrument-panel" << QVariant::fromValue(w) << kAirQuality << 150.0 << warm
                                       << 220.0;
        w.aqi = 500;
        QTest::newRow("aqi beyond the scale fills") << "instrument-panel" << QVariant::fromValue(w) << kAirQuality
                                                    << 390.0 << warm << none;
        w = WeatherData();
        w.uvIndexMax = 7.6;  // 0.69 of the ring, to 322°
        QTest::newRow("uv from the day's maximum") << "instrument-panel" << QVariant::fromValue(w) << kUV << 300.0 << warm
                                                   << 350.0;
        w.uvIndex = 1;  // the current index wins, low is accent
        QTest::newRow("current uv wins") << "instrument-panel" << QVariant::fromValue(w) << kUV << 145.0 << accent
                                         << 200.0;
        w = WeatherData();
        w.pressureHpa = 975;  // below the scale: an empty ring
        QTest::newRow("pressure 975 empty") << "instrument-panel" << QVariant::fromValue(w) << kPressure << none
                                            << QColor() << 140.0;
        w.humidityPct = -20;
        QTest::newRow("humidity below zero empty") << "instrument-panel" << QVariant::fromValue(w) << kHumidity << none
                                                   << QColor() << 140.0;
        // A light palette takes the darker warm colour.
        w = WeatherData();
        w.uvIndex = 4;
        QTest::newRow("light palette warm") << "sky" << QVariant::fromValue(w) << kUV << 200.0 << kLightWarm.toQColor()
                                            << 275.0;
        w = WeatherData();
        w.aqi = qQNaN();  // a reading with no number fills its ring rather than failing
        QTest::newRow("aqi not a number") << "instrument-panel" << QVariant::fromValue(w) << kAirQuality << 390.0 << warm
                                          << none;
    }
    void gaugeArcs()
    {
        QFETCH(QString, palette);
        QFETCH(QVariant, weather);
        QFETCH(QPointF, centre);
        QFETCH(double, filledAt);
        QFETCH(QColor, filledColor);
        QFETCH(double, trackAt);

        const FacePalette& p = FacePalette::by(palette, ElementsFace::descriptor().customPalettes);
        FaceEnvironment env = environment(p);
        if (weather.isValid())
            env.data = withWeather(weather.value<WeatherData>());
        const QImage image = render(env);

        if (!std::isnan(filledAt)) {
            const QColor got = test::qColorAt(image, onRing(centre, kR, filledAt));
            QVERIFY2(test::colorNear(got, filledColor, 3), qPrintable(describe(got) + " vs " + describe(filledColor)));
        } else {
            // An empty ring: its start shows the bare track too.
            const QColor got = test::qColorAt(image, onRing(centre, kR, 140));
            QVERIFY2(test::colorNear(got, over(p.faint, p.background), 3), qPrintable(describe(got)));
        }
        if (!std::isnan(trackAt)) {
            const QColor got = test::qColorAt(image, onRing(centre, kR, trackAt));
            QVERIFY2(test::colorNear(got, over(p.faint, p.background), 3), qPrintable(describe(got)));
        }
        // The ring is open at the bottom.
        QVERIFY(test::colorNear(test::qColorAt(image, onRing(centre, kR, 90)), p.background.toQColor(), 2));
    }

    void pressureFullRing()
    {
        WeatherData w;
        w.pressureHpa = 1045;
        FaceEnvironment env = environment();
        env.data = withWeather(w);
        const QImage full = render(env);
        const FacePalette& p = env.palette;
        // The end of the ring (45°) carries the dim text colour, not the bare track.
        const QColor end = test::qColorAt(full, onRing(kPressure, kR, 40));
        QVERIFY2(!test::colorNear(end, over(p.faint, p.background), 20), qPrintable(describe(end)));
        QVERIFY(end.green() > 150);
    }

    // The readings and categories as text, where the Part's examples fix them.
    void gaugeTexts_data()
    {
        QTest::addColumn<QVariant>("weather");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("warm");

        // Without data a dash stands for the number, with no unit and no category.
        QTest::newRow("no aqi") << QVariant() << kAirQuality << "\u2014" << "" << "" << false;
        QTest::newRow("no uv") << QVariant() << kUV << "\u2014" << "" << "" << false;
        QTest::newRow("no pressure") << QVariant() << kPressure << "\u2014" << "" << "" << false;
        WeatherData w;
        w.aqi = 32;
        QTest::newRow("pressure missing from the weather") << QVariant::fromValue(w) << kPressure << "\u2014" << "" << ""
                                                           << false;
        w = WeatherData();
        w.uvIndexMax = 7.6;  // shows 8, the category from 7.6
        QTest::newRow("uv 7.6") << QVariant::fromValue(w) << kUV << "8" << "" << "HIGH" << true;
        w.aqi = 50.4;
        QTest::newRow("aqi 50.4") << QVariant::fromValue(w) << kAirQuality << "50" << "" << "GOOD" << true;
        w.aqi = 250;
        QTest::newRow("aqi hazardous") << QVariant::fromValue(w) << kAirQuality << "250" << "" << "HAZARDOUS" << true;
        w.humidityPct = 80.5;  // halves round away from zero
        QTest::newRow("humidity 80.5") << QVariant::fromValue(w) << kHumidity << "81" << "%" << "MUGGY" << false;
        w.pressureHpa = 999.6;
        QTest::newRow("pressure 999.6") << QVariant::fromValue(w) << kPressure << "1000" << "hPa" << "LOW" << false;
    }
    void gaugeTexts()
    {
        QFETCH(QVariant, weather);
        QFETCH(QPointF, centre);
        QFETCH(QString, value);
        QFETCH(QString, unit);
        QFETCH(QString, category);
        QFETCH(bool, warm);

        FaceEnvironment env = environment();
        if (weather.isValid())
            env.data = withWeather(weather.value<WeatherData>());
        const QImage image = render(env);
        const FacePalette& p = env.palette;
        const Color dim = p.text.withOpacity(0.55);
        const Color categoryColor = centre == kPressure ? dim : warm ? kDarkWarm : p.accent;

        const auto readingText = [&](double scale) {
            Text reading = Text(value).font(mono(0.62 * kR * scale)).foregroundColor(p.text);
            if (!unit.isEmpty())
                reading += Text(unit).font(mono(0.26 * kR * scale)).foregroundColor(dim);
            return reading;
        };
        // A reading wider than 1.5 radii ("1014hPa") is set smaller to fit inside its ring.
        double width = 0;
        test::renderDrawing(QSize(4, 4), [&](GraphicsContext& c) { width = c.resolve(readingText(1)).measure().width(); });
        const Text reading = readingText(width > 1.5 * kR ? 1.5 * kR / width : 1.0);
        const QImage expected = reference(
            p, {{reading, centre + QPointF(0, -0.12 * kR)},
                {Text(category).font(mono(0.22 * kR)).tracking(0.03 * kR).foregroundColor(categoryColor),
                 centre + QPointF(0, 0.45 * kR)}});
        // Inside the ring only the reading and the category are drawn.
        const QRect readingArea = around(centre + QPointF(0, -0.12 * kR), 0.55 * kR, 0.36 * kR);
        const QRect categoryArea = around(centre + QPointF(0, 0.45 * kR), 0.4 * kR, 0.14 * kR);
        QVERIFY2(largestDifference(image, expected, readingArea) <= kTextTolerance, "reading differs");
        QVERIFY2(largestDifference(image, expected, categoryArea) <= kTextTolerance, "category differs");
    }

    void temperature_data()
    {
        QTest::addColumn<QVariant>("weather");
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("symbol");
        // Without weather a dim dash, and no unit.
        QTest::newRow("no weather") << QVariant() << false << "\u2014" << "";
        QTest::newRow("no weather, fahrenheit") << QVariant() << true << "\u2014" << "";
        WeatherData w;
        w.temperatureC = -0.4;
        QTest::newRow("just below zero") << QVariant::fromValue(w) << false << "0" << "\u00B0C";
        w.temperatureC = 21.5;
        QTest::newRow("half rounds up") << QVariant::fromValue(w) << false << "22" << "\u00B0C";
    }
    void temperature()
    {
        QFETCH(QVariant, weather);
        QFETCH(bool, fahrenheit);
        QFETCH(QString, value);
        QFETCH(QString, symbol);
        FaceEnvironment env = environment();
        env.temperatureFahrenheit = fahrenheit;
        if (weather.isValid())
            env.data = withWeather(weather.value<WeatherData>());
        const QImage image = render(env);
        const FacePalette& p = env.palette;
        const QPointF at(600, 0.28 * 800);
        const Color dim = p.text.withOpacity(0.55);
        const Text expectedText = symbol.isEmpty() ? Text(value).font(mono(0.11 * kD)).foregroundColor(dim)
                                                   : Text(value).font(mono(0.11 * kD)).foregroundColor(kDarkWarm)
                                                       + Text(symbol).font(mono(0.044 * kD)).foregroundColor(dim);
        const QImage expected = reference(p, {{expectedText, at}});
        QVERIFY(largestDifference(image, expected, around(at, 0.2 * kD, 0.06 * kD)) <= kTextTolerance);
    }

    void dateLineFollowsTheCalendar_data()
    {
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QString>("line");
        // 02:00 UTC on the 21st is 22:00 on the 20th in New York.
        QTest::newRow("utc") << true << QStringLiteral("Friday \u00B7 June 21");
        QTest::newRow("local") << false << QStringLiteral("Thursday \u00B7 June 20");
    }
    void dateLineFollowsTheCalendar()
    {
        QFETCH(bool, useUTC);
        QFETCH(QString, line);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        const QImage image = render(env, utc(QStringLiteral("2024-06-21T02:00:00Z")));
        const QPointF at(600, 0.52 * 800 + 0.16 * kD);
        const QImage expected = reference(
            env.palette,
            {{Text(line).font(Font::system(0.038 * kD)).foregroundColor(env.palette.text.withOpacity(0.55)), at}});
        QVERIFY(largestDifference(image, expected, around(at, 220, 16)) <= kTextTolerance);
    }

    // The colon between hours and minutes: bright on even seconds, dimmed on odd
    // ones, always bright when motion is reduced.
    void blinkingColon_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<bool>("bright");
        QTest::newRow("even second") << "2024-06-21T09:05:06Z" << false << true;
        QTest::newRow("odd second") << "2024-06-21T09:05:07Z" << false << false;
        QTest::newRow("odd second, reduced motion") << "2024-06-21T09:05:07Z" << true << true;
    }
    void blinkingColon()
    {
        QFETCH(QString, instant);
        QFETCH(bool, reducedMotion);
        QFETCH(bool, bright);
        FaceEnvironment env = environment();
        env.reducedMotion = reducedMotion;
        const QImage image = render(env, utc(instant));
        const FacePalette& p = env.palette;
        // "09:05" in equal-width digits: the colon sits on the vertical centre line.
        int full = 0, dimmed = 0;
        for (int y = int(0.52 * 800 - 0.1 * kD); y <= int(0.52 * 800 + 0.1 * kD); ++y) {
            const QColor c = image.pixelColor(600, y);
            full += test::colorNear(c, p.accent.toQColor(), 3);
            dimmed += test::colorNear(c, over(p.accent.withOpacity(0.32), p.background), 3);
        }
        if (bright) {
            QVERIFY2(full >= 10, qPrintable(QString::number(full)));
            QCOMPARE(dimmed, 0);
        } else {
            QVERIFY2(dimmed >= 10, qPrintable(QString::number(dimmed)));
            QCOMPARE(full, 0);
        }
    }

    // On the twelve-hour clock a small warm AM or PM follows the minutes; the
    // hours and minutes are the same for 09:05 and 21:05.
    void twelveHourSuffix()
    {
        FaceEnvironment env = environment();
        env.twelveHour = true;
        // Each is drawn twice: the surface may set a text of mixed fonts a little
        // differently the first time its glyphs are met, which is not this face's doing.
        render(env, utc(QStringLiteral("2024-06-21T09:05:06Z")));
        render(env, utc(QStringLiteral("2024-06-21T21:05:06Z")));
        const QImage morning = render(env, utc(QStringLiteral("2024-06-21T09:05:06Z")));
        const QImage evening = render(env, utc(QStringLiteral("2024-06-21T21:05:06Z")));
        const QRect timeRow = around(QPointF(600, 0.52 * 800), 600, 0.12 * kD);
        auto warmInk = [](const QImage& image, QRect area) {
            QRect found;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (test::colorNear(image.pixelColor(x, y), kDarkWarm.toQColor(), 3))
                        found |= QRect(x, y, 1, 1);
            return found;
        };
        const QRect am = warmInk(morning, timeRow), pm = warmInk(evening, timeRow);
        QVERIFY(!am.isEmpty());
        QVERIFY(!pm.isEmpty());
        // The suffix stands right of the centre and is small (0.052 D high at most).
        QVERIFY(am.left() > 600);
        QVERIFY(am.height() <= 0.052 * kD);
        // Only the suffix differs between the two.
        QImage diff(morning.size(), QImage::Format_ARGB32);
        diff.fill(Qt::black);
        for (int y = 0; y < morning.height(); ++y)
            for (int x = 0; x < morning.width(); ++x)
                if (morning.pixel(x, y) != evening.pixel(x, y))
                    diff.setPixel(x, y, qRgb(255, 255, 255));
        const QRect changed = test::inkBounds(diff, Qt::black, 0);
        QVERIFY(!changed.isEmpty());
        QVERIFY(am.united(pm).adjusted(-3, -3, 3, 3).contains(changed));  // with the antialiased rims

        // On the 24-hour clock no warm ink is in the time row.
        env.twelveHour = false;
        QVERIFY(warmInk(render(env, utc(QStringLiteral("2024-06-21T21:05:06Z"))), timeRow).isEmpty());
    }

    // A compact widget keeps the air-quality ring around the temperature with
    // "°" alone, and the time below it; nothing else.
    // On a square canvas the time passes between the lower gauges' captions,
    // and a four-digit pressure with its unit stays inside its ring.
    void squareCanvasKeepsTextsApart_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("twelveHour");
        QTest::newRow("square") << QSize(800, 800) << false;
        QTest::newRow("square, 12-hour") << QSize(800, 800) << true;
        QTest::newRow("large widget") << QSize(364, 382) << false;
        QTest::newRow("4:3") << QSize(1024, 768) << true;
    }
    void squareCanvasKeepsTextsApart()
    {
        QFETCH(QSize, size);
        QFETCH(bool, twelveHour);
        WeatherData weather;
        weather.temperatureC = 19;
        weather.humidityPct = 64;
        weather.pressureHpa = 1013;
        FaceEnvironment env = environment();
        env.twelveHour = twelveHour;
        env.data = withWeather(weather);
        const QImage image = render(env, utc(QStringLiteral("2025-03-20T09:41:08Z")), size);
        const QColor background = env.palette.background.toQColor();
        const QColor text = env.palette.text.toQColor();
        const double W = size.width(), H = size.height(), D = std::min(W, H), r = 0.13 * D;

        // The time: ink in the full text colour across the middle band.
        QRect time;
        for (int y = int(0.38 * H); y < int(0.66 * H); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (test::colorNear(image.pixelColor(x, y), text, 40))
                    time |= QRect(x, y, 1, 1);
        QVERIFY(!time.isEmpty());
        QVERIFY(QRect(QPoint(0, 0), size).contains(time));
        for (const double gx : {0.18 * W, 0.82 * W}) {
            const QRectF around(gx - 0.1 * D, 0.78 * H - 1.55 * r - 0.03 * D, 0.2 * D, 0.06 * D);
            const QRect caption = test::inkBounds(image.copy(around.toRect()), background, 30)
                                      .translated(around.toRect().topLeft());
            QVERIFY(!caption.isEmpty());
            QVERIFY2(!time.intersects(caption),
                     qPrintable(QStringLiteral("time %1,%2 %3x%4 over the caption at x %5")
                                    .arg(time.x()).arg(time.y()).arg(time.width()).arg(time.height()).arg(gx)));
        }

        // The pressure reading's digits lie inside the ring's inner edge.
        const QPointF centre(0.82 * W, 0.78 * H);
        int digits = 0;
        for (int y = int(centre.y() - 0.5 * r); y <= int(centre.y() + 0.2 * r); ++y)
            for (int x = int(centre.x() - 1.3 * r); x <= int(centre.x() + 1.3 * r); ++x)
                if (test::colorNear(image.pixelColor(x, y), text, 40)) {
                    ++digits;
                    const double distance = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
                    QVERIFY2(distance < 0.85 * r, qPrintable(QStringLiteral("digit ink %1 r from the centre")
                                                                 .arg(distance / r)));
                }
        QVERIFY(digits > 0);
    }

    // A long date line passes between the lower gauges' rings, and a long category
    // ("COMFORTABLE") stays inside its ring, on every shape the face is offered in.
    void longTextsClearOfTheRings_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("square") << QSize(800, 800);
        QTest::newRow("large widget") << QSize(364, 382);
        QTest::newRow("extra large widget") << QSize(768, 382);
        QTest::newRow("4:3") << QSize(1024, 768);
        QTest::newRow("16:9") << QSize(1920, 1080);
        QTest::newRow("portrait") << QSize(1080, 1920);
    }
    void longTextsClearOfTheRings()
    {
        QFETCH(QSize, size);
        WeatherData weather;
        weather.temperatureC = 19;
        weather.humidityPct = 50;  // "Comfortable"
        FaceEnvironment env = environment();
        env.data = withWeather(weather);
        // A Wednesday in September: the longest date line.
        const QList<test::TextInk> texts =
            test::renderFaceTexts(ElementsFace(), size, utc("2026-09-30T09:41:08Z"), env);
        const QString all = test::describeTexts(texts);
        const double W = size.width(), H = size.height(), r = 0.13 * std::min(W, H);
        const std::optional<QRectF> date = test::inkOfText(texts, QStringLiteral("September"));
        QVERIFY2(date, qPrintable(all));
        // The rings' outer edges (radius plus half the stroke) beside the date.
        QVERIFY2(date->left() > 0.18 * W + 1.09 * r && date->right() < 0.82 * W - 1.09 * r, qPrintable(all));
        const std::optional<QRectF> comfortable = test::inkOfText(texts, QStringLiteral("COMFORTABLE"));
        QVERIFY2(comfortable, qPrintable(all));
        // The ring's inner edge at the category's height (0.45 r below the centre).
        const double inner = std::sqrt(1 - 0.45 * 0.45) * r - 0.09 * r;
        QVERIFY2(comfortable->left() > 0.18 * W - inner && comfortable->right() < 0.18 * W + inner, qPrintable(all));
    }

    void compactWidget()
    {
        const QSize size(600, 300);
        const double D = 300;
        FaceEnvironment env = environment();
        env.widgetCompact = true;
        WeatherData w;
        w.temperatureC = 18.6;
        w.aqi = 120;  // warm, 0.6 of the ring (to 297°)
        env.data = withWeather(w);
        const QImage image = render(env, utc(QStringLiteral("2024-06-21T14:37:12Z")), size);
        const FacePalette& p = env.palette;
        const QPointF centre(300, 0.46 * 300);

        QVERIFY(test::colorNear(test::qColorAt(image, onRing(centre, 0.4 * D, 200)), kDarkWarm.toQColor(), 3));
        QVERIFY(test::colorNear(test::qColorAt(image, onRing(centre, 0.4 * D, 340)), over(p.faint, p.background), 3));

        const QImage expected = reference(
            p,
            {{Text(QStringLiteral("19\u00B0")).font(mono(0.3 * D)).foregroundColor(kDarkWarm), centre + QPointF(0, -0.04 * D)},
             {Text(QStringLiteral("14:37")).font(mono(0.13 * D)).foregroundColor(p.text), QPointF(300, 0.86 * 300)}},
            size);
        QVERIFY(largestDifference(image, expected, around(centre + QPointF(0, -0.04 * D), 0.26 * D, 0.15 * D)) <= kTextTolerance);
        QVERIFY(largestDifference(image, expected, around(QPointF(300, 0.86 * 300), 0.25 * D, 0.06 * D)) <= kTextTolerance);

        // Where the full layout has its corner gauges and its date, nothing is drawn.
        const QColor background = p.background.toQColor();
        for (const QPointF corner : {QPointF(0.18 * 600, 0.22 * 300), QPointF(0.82 * 600, 0.78 * 300)})
            QVERIFY(test::inkBounds(image.copy(around(corner, 50, 50)), background, 1).isEmpty());
        QVERIFY(test::inkBounds(image.copy(around(QPointF(300, 0.52 * 300 + 0.16 * D), 40, 6)), background, 1).isEmpty());
    }

    void followsTheTimeAndIsDeterministic()
    {
        const FaceEnvironment env = environment();
        const QImage a = render(env, utc(QStringLiteral("2024-06-21T14:36:12Z")));
        QCOMPARE(render(env, utc(QStringLiteral("2024-06-21T14:36:12Z"))), a);
        QVERIFY(render(env, utc(QStringLiteral("2024-06-21T14:37:12Z"))) != a);
        FaceEnvironment local = env;
        local.useUTC = false;
        QVERIFY(render(local, utc(QStringLiteral("2024-06-21T14:36:12Z"))) != a);
    }

    void unreadFieldsChangeNothing()
    {
        const FaceEnvironment base = environment();
        const QImage reference = render(base);
        FaceEnvironment changed = base;
        changed.variantID = QStringLiteral("anything");
        changed.language = QStringLiteral("de");
        changed.widgetRendering = true;
        QCOMPARE(render(changed), reference);
        // Screen data without weather counts as no data.
        changed.data = ScreenData::locationOnly(GeoLocation{1, 2, QStringLiteral("Somewhere"), std::nullopt});
        QCOMPARE(render(changed), reference);
    }

    void vibrantUsesTheSafePalette()
    {
        FaceEnvironment env = environment(FacePalette::sky());
        env.vibrant = true;
        const QImage image = render(env);
        const FacePalette safe = FacePalette::sky().vibrantSafe();
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(3, 797)), safe.background.toQColor(), 1));
        // The low UV reading of the current index is drawn in the safe palette's accent.
        WeatherData w;
        w.uvIndex = 1;
        env.data = withWeather(w);
        const QColor filled = test::qColorAt(render(env), onRing(kUV, kR, 145));
        QVERIFY2(test::colorNear(filled, safe.accent.toQColor(), 3), qPrintable(describe(filled)));
    }

    void sampleDataDraws()
    {
        FaceEnvironment env = environment();
        env.data = ScreenData::mock();
        const QImage withData = render(env);
        QVERIFY(withData != render(environment()));
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(1, 1, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::black);
        {
            GraphicsContext context(tiny);
            ElementsFace face;
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(10, 0), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)})
                face.render(context, s, utc(QStringLiteral("2024-05-01T10:20:30Z")), environment());
        }
        QCOMPARE(tiny.pixelColor(0, 0), QColor(Qt::black));
    }

    void instantWithoutCalendarStillDraws()
    {
        FaceEnvironment env = environment();
        WeatherData w;
        w.aqi = 32;
        env.data = withWeather(w);
        const QImage image = render(env, Date(qQNaN()));
        // The background and the dashboard are there.
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(3, 797)),
                                FacePalette::instrumentPanel().background.toQColor(), 1));
        QVERIFY(test::colorNear(test::qColorAt(image, onRing(kAirQuality, kR, 150)),
                                FacePalette::instrumentPanel().accent.toQColor(), 3));
    }

    // Without data nothing that looks measured is drawn: no reading, no category and no
    // filled arc, on the full layout and in the compact widget, in every palette.
    void noDataShowsNoReading_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        for (const FacePalette& palette : ElementsFace::descriptor().customPalettes) {
            QTest::newRow(qPrintable(palette.id + QStringLiteral(", square"))) << palette.id << QSize(800, 800) << false;
            QTest::newRow(qPrintable(palette.id + QStringLiteral(", wide"))) << palette.id << QSize(1920, 1080) << false;
            QTest::newRow(qPrintable(palette.id + QStringLiteral(", compact"))) << palette.id << QSize(600, 300) << true;
        }
    }
    void noDataShowsNoReading()
    {
        QFETCH(QString, palette);
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        FaceEnvironment env = environment(FacePalette::by(palette, ElementsFace::descriptor().customPalettes));
        env.widgetCompact = compact;
        const Date date = utc(QStringLiteral("2026-09-30T09:41:07Z"));
        QImage image;
        const QList<test::TextInk> texts = test::renderFaceTexts(ElementsFace(), size, date, env, 1.0, &image);
        const QString all = test::describeTexts(texts);
        const QString time = ClockTime(date, true).timeString(false);
        // The only texts are the captions, the clock, the date and dashes.
        const QStringList words{QStringLiteral("AIR QUALITY"), QStringLiteral("UV INDEX"), QStringLiteral("HUMIDITY"),
                                QStringLiteral("PRESSURE"), QStringLiteral("TEMPERATURE"), QStringLiteral("\u2014"),
                                ElementsFace::weekdayDateLine(date, QTimeZone::utc()), time};
        for (const test::TextInk& t : texts)
            QVERIFY2(words.contains(t.text), qPrintable(t.text + QStringLiteral(" in ") + all));
        // A dash for each of the four readings and the temperature (one in the compact widget).
        QCOMPARE(std::count_if(texts.begin(), texts.end(), [](const test::TextInk& t) { return t.text == u"\u2014"; }),
                 compact ? 1 : 5);
        // No ring carries a filled arc: outside the texts (Sky's accent is its text
        // colour) nowhere is the accent or the warm colour.
        const QColor accent = env.palette.accent.toQColor();
        const QColor warm = (env.palette.isLight ? kLightWarm : kDarkWarm).toQColor();
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                if (std::any_of(texts.begin(), texts.end(), [&](const test::TextInk& t) {
                        return t.ink.adjusted(-2, -2, 2, 2).contains(QPointF(x + 0.5, y + 0.5));
                    }))
                    continue;
                const QColor c = image.pixelColor(x, y);
                QVERIFY2(!test::colorNear(c, accent, 12) && !test::colorNear(c, warm, 12),
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(describe(c)).arg(x).arg(y)));
            }
    }

    // An old snapshot's readings say how old they are; a day old or older they are no
    // readings at all, and every gauge shows a dash.
    void staleReadings_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<double>("age");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("readings");
        QTest::newRow("fresh") << true << 600.0 << false << "" << true;
        QTest::newRow("stale, ten minutes") << false << 600.0 << false << "READINGS 10 MIN AGO" << true;
        QTest::newRow("stale, five hours") << false << 5 * 3600.0 << false << "READINGS 5 H AGO" << true;
        QTest::newRow("stale, five hours, compact") << false << 5 * 3600.0 << true << "5 H AGO" << true;
        QTest::newRow("stale, a day old") << false << 86400.0 << false << "" << false;
        QTest::newRow("stale, a day old, compact") << false << 86400.0 << true << "" << false;
    }

    void staleReadings()
    {
        QFETCH(bool, fresh);
        QFETCH(double, age);
        QFETCH(bool, compact);
        QFETCH(QString, mark);
        QFETCH(bool, readings);
        const Date at = utc(QStringLiteral("2024-06-21T14:36:12Z"));
        WeatherData w;
        w.temperatureC = 23.4;
        w.humidityPct = 64;
        ScreenData data = withWeather(w);
        data.status = fresh ? DataStatus::fresh : DataStatus::stale;
        data.fetchedAt = at.addingTimeInterval(-age);
        FaceEnvironment env = environment();
        env.widgetCompact = compact;
        env.data = data;
        const QList<test::TextInk> texts =
            test::renderFaceTexts(ElementsFace(), compact ? QSize(400, 400) : kCanvas, at, env);
        const QString all = test::describeTexts(texts);
        QCOMPARE(bool(test::inkOfText(texts, QStringLiteral("AGO"))), !mark.isEmpty());
        if (!mark.isEmpty())
            QVERIFY2(test::inkOfText(texts, mark), qPrintable(all));
        // The temperature and the humidity are shown only while they mean something.
        QCOMPARE(bool(test::inkOfText(texts, QStringLiteral("23"))), readings);
        if (!compact)
            QCOMPARE(bool(test::inkOfText(texts, QStringLiteral("64"))), readings);
    }
};

QTEST_MAIN(TestElementsFace)
#include "tst_ElementsFace.moc"
