#include "Faces/CosmicFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Model/Astro.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/GraphicsContextPrivate.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <numbers>

using namespace horvex;

namespace {

constexpr double pi = std::numbers::pi;

Date iso(const char* text) { return *Date::fromISO8601(QString::fromLatin1(text)); }

const QSize kSize(1200, 800);
const Date kDate = iso("2024-06-21T14:37:12Z");

FaceEnvironment environment(std::optional<QString> variant = std::nullopt)
{
    FaceEnvironment env;
    env.useUTC = true;
    env.reducedMotion = true;
    env.palette = FacePalette::deepSpace();
    env.variantID = std::move(variant);
    return env;
}

QImage render(Date date, const FaceEnvironment& env, QSize size = kSize)
{
    // The drawing surface antialiases a glyph drawn for the first time in a
    // process slightly differently from later frames; the second frame is the
    // steady one, so that is the one compared.
    test::renderFace(CosmicFace(), size, date, env);
    return test::renderFace(CosmicFace(), size, date, env);
}

// The dial of the Part's geometry: centre, radius and points by dial angle.
struct Dial {
    double cx, cy, R;
    explicit Dial(QSize size, bool compact = false)
        : cx(0.5 * size.width()), cy((compact ? 0.5 : 0.46) * size.height()),
          R(std::min(size.width(), size.height()) * (compact ? 0.48 : 0.44))
    {
    }
    QPointF at(double radius, double angle) const
    {
        return QPointF(cx + radius * std::sin(angle), cy - radius * std::cos(angle));
    }
    QRect box(double radius, double angle, double halfWidth, double halfHeight) const
    {
        const QPointF c = at(radius, angle);
        return QRect(QPoint(int(c.x() - halfWidth), int(c.y() - halfHeight)),
                     QPoint(int(c.x() + halfWidth), int(c.y() + halfHeight)));
    }
};

int countNear(const QImage& image, const QRect& box, QColor colour, int tolerance)
{
    int n = 0;
    for (int y = std::max(0, box.top()); y <= std::min(image.height() - 1, box.bottom()); ++y)
        for (int x = std::max(0, box.left()); x <= std::min(image.width() - 1, box.right()); ++x)
            n += test::colorNear(image.pixelColor(x, y), colour, tolerance);
    return n;
}

// Mean red, green and blue of a box.
std::array<double, 3> mean(const QImage& image, const QRect& box)
{
    std::array<double, 3> sum{};
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            sum[0] += c.red();
            sum[1] += c.green();
            sum[2] += c.blue();
            ++n;
        }
    for (double& s : sum)
        s /= n;
    return sum;
}

QRect differences(const QImage& a, const QImage& b)
{
    QRect changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

// The first whole hour from `from` on at which the moon satisfies a condition.
Date firstMoon(Date from, const std::function<bool(const Astro::MoonState&)>& condition)
{
    for (int h = 0; h < 24 * 40; ++h) {
        const Date d = from.addingTimeInterval(h * 3600.0);
        if (condition(Astro::moonState(d)))
            return d;
    }
    return from;
}

int brightness(QColor c) { return c.red() + c.green() + c.blue(); }

WeatherData weatherAt(double temperatureC)
{
    WeatherData w;
    w.temperatureC = temperatureC;
    return w;
}

// One forecast point per UTC hour of the day of kDate.
QList<WeatherData::HourPoint> hours(double temperatureC, int count = 24)
{
    QList<WeatherData::HourPoint> list;
    const Date midnight = iso("2024-06-21T00:00:00Z");
    for (int i = 0; i < count; ++i)
        list.append({midnight.addingTimeInterval(i * 3600.0), temperatureC, 0});
    return list;
}

FaceEnvironment withWeather(const WeatherData& weather, std::optional<QString> variant = QStringLiteral("weather"))
{
    FaceEnvironment env = environment(std::move(variant));
    ScreenData data;
    data.weather = weather;
    env.data = data;
    return env;
}

// Pixels of the current zodiac sign's glyph: it is drawn in full text colour near the top of the wheel.
int currentSignInk(const QImage& image, const FaceEnvironment& env, QSize size = kSize)
{
    const Dial dial(size, env.widgetCompact);
    return countNear(image, dial.box(0.9 * dial.R, 0, 0.3 * dial.R, 0.08 * dial.R), env.palette.text.toQColor(), 30);
}

double hourAngle(int hour) { return (hour / 24.0 - 0.5) * 2 * pi; }

// Where the sun stands on the horizon ring of a full dial at a whole UTC minute.
QPointF sunCentre(const Dial& dial, Date date)
{
    const ClockTime clock(date, true);
    return dial.at(0.6 * dial.R, hourAngle(0) + (clock.hour * 60 + clock.minute) / 1440.0 * 2 * pi);
}

// A caption's glyphs set alone where the face sets them, white on nothing.
struct CaptionInk {
    QString text;
    QImage mask;
    int core = 0;     // thin strokes of small type never cover a whole pixel: the core is what is nearly fullest
    double required;  // contrast ratio, glyphs to their surroundings

    int alpha(int x, int y) const
    {
        return x < 0 || y < 0 || x >= mask.width() || y >= mask.height() ? 0 : qAlpha(mask.pixel(x, y));
    }
    bool isInk(int x, int y) const { return alpha(x, y) >= core; }
    // Clear of the glyph, within two pixels of its core.
    bool isAround(int x, int y) const
    {
        if (alpha(x, y) != 0)
            return false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (isInk(x + dx, y + dy))
                    return true;
        return false;
    }
};

// The two captions under the moon of a full dial (time with the sign, UTC).
QList<CaptionInk> captionInk(Date date, QSize size)
{
    const Dial dial(size);
    const ClockTime clock(date, true);
    const Astro::MoonState moon = Astro::moonState(date);
    struct Caption {
        QString text;
        Font font;
        double tracking, y, required;
    };
    const QList<Caption> captions{
        {moon.name.toUpper() + QStringLiteral(" · ") + QString::number(std::lround(moon.illumination * 100))
             + QStringLiteral("%"),
         Font::system(0.05 * dial.R, FontWeight::light), 0.018 * dial.R, 0.52, 4.5},
        {clock.timeString(false) + QStringLiteral(" · ") + Astro::zodiac(date).toUpper(),
         Font::system(0.072 * dial.R, FontWeight::regular, FontDesign::monospaced), 0, 0.66, 9},
    };
    QList<CaptionInk> inks;
    for (const Caption& caption : captions) {
        CaptionInk ink{caption.text, test::renderDrawing(size, [&](GraphicsContext& c) {
                           c.draw(Text(caption.text).font(caption.font).tracking(caption.tracking).foregroundColor(Color::white()),
                                  QPointF(dial.cx, dial.cy + caption.y * dial.R));
                       }), 0, caption.required};
        int fullest = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                fullest = std::max(fullest, ink.alpha(x, y));
        ink.core = fullest * 2 / 3;
        inks.append(ink);
    }
    return inks;
}

// The mean colour of a caption's glyph cores against the mean of the pixels
// around them, over the pixels `where` picks.
struct InkContrast {
    int ink = 0, around = 0;
    double ratio = 0;
};
InkContrast inkContrast(const QImage& image, const CaptionInk& caption, const std::function<bool(QPointF)>& where)
{
    double ink[3] = {}, around[3] = {};
    InkContrast result;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool isInk = caption.isInk(x, y);
            if ((!isInk && !caption.isAround(x, y)) || !where(QPointF(x + 0.5, y + 0.5)))
                continue;
            const QColor c = image.pixelColor(x, y);
            const double rgb[3] = {c.redF(), c.greenF(), c.blueF()};
            for (int i = 0; i < 3; ++i)
                (isInk ? ink : around)[i] += rgb[i];
            ++(isInk ? result.ink : result.around);
        }
    if (result.ink == 0 || result.around == 0)
        return result;
    const auto meanOf = [](const double (&sum)[3], int n) {
        return QColor::fromRgbF(float(sum[0] / n), float(sum[1] / n), float(sum[2] / n));
    };
    result.ratio = test::contrastRatio(meanOf(ink, result.ink), meanOf(around, result.around));
    return result;
}

// The face drawn at an instant around the night, and where its sun stands.
struct SunScene {
    Date date;
    QImage image;
    Dial dial;
    QPointF sun;
    double sunRadius;
};
SunScene sunScene(const QString& instant, const QString& palette, QSize size, bool vibrant = false)
{
    FaceEnvironment env = environment();
    env.vibrant = vibrant;
    env.palette = FacePalette::by(palette, CosmicFace::descriptor().customPalettes);
    const Date date = *Date::fromISO8601(instant);
    const Dial dial(size);
    return {date, render(date, env, size), dial, sunCentre(dial, date), 0.045 * dial.R};
}

} // namespace

class TestCosmicFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = CosmicFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("cosmic"));
        QCOMPARE(d.name, QStringLiteral("Cosmic"));
        QCOMPARE(d.blurb, QStringLiteral("An astrolabe: a terminator-shaded moon, a sun riding the 24-hour horizon, "
                                         "and a turning zodiac wheel."));
        QCOMPARE(d.variants, (QList<FaceVariant>{{"astrolabe", "Astrolabe"},
                                                 {"southern", "Southern Sky"},
                                                 {"minimal", "Minimal"},
                                                 {"weather", "Weather"}}));
        QVERIFY(d.languages.isEmpty());
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"deep-space", "nebula", "moonlight"}));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
    }

    // An absent id, "astrolabe", an unknown id and the weather sky without weather
    // all draw the same astrolabe; variants other than the weather sky ignore the data.
    void astrolabeFallbacks()
    {
        const QImage astrolabe = render(kDate, environment());
        QCOMPARE(render(kDate, environment(QStringLiteral("astrolabe"))), astrolabe);
        QCOMPARE(render(kDate, environment(QStringLiteral("Minimal"))), astrolabe);
        QCOMPARE(render(kDate, environment(QStringLiteral("weather"))), astrolabe);
        WeatherData weather = weatherAt(21);
        weather.hourly = hours(30);
        QCOMPARE(render(kDate, withWeather(weather, std::nullopt)), astrolabe);
        QCOMPARE(render(kDate, withWeather(weather, QStringLiteral("astrolabe"))), astrolabe);
        QVERIFY(currentSignInk(astrolabe, environment()) > 20);
    }

    void sunRidesTheHorizon_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<double>("angle");
        QTest::newRow("midnight at the bottom") << "2024-06-21T00:00:00Z" << pi;
        QTest::newRow("06:00 on the left") << "2024-06-21T06:00:00Z" << -pi / 2;
        QTest::newRow("noon at the top") << "2024-06-21T12:00:00Z" << 0.0;
        QTest::newRow("18:00 on the right") << "2024-06-21T18:00:00Z" << pi / 2;
    }
    void sunRidesTheHorizon()
    {
        QFETCH(QString, instant);
        QFETCH(double, angle);
        const FaceEnvironment env = environment();
        const QImage image = render(*Date::fromISO8601(instant), env);
        const Dial dial(kSize);
        const double hr = 0.6 * dial.R;
        const QColor text = env.palette.text.toQColor();
        QVERIFY(test::colorNear(test::qColorAt(image, dial.at(hr, angle)), text, 4));
        for (double other : {angle + pi / 2, angle + pi, angle - pi / 2})
            QVERIFY(!test::colorNear(test::qColorAt(image, dial.at(hr, other)), text, 40));
    }

    // Local time moves the sun: 14:37 UTC is 10:37 in New York.
    void sunFollowsTheUserClock()
    {
        FaceEnvironment env = environment();
        env.useUTC = false;
        const QImage image = render(kDate, env);
        const Dial dial(kSize);
        const double angle = ((10 * 3600 + 37 * 60 + 12) / 86400.0 - 0.5) * 2 * pi;
        QVERIFY(test::colorNear(test::qColorAt(image, dial.at(0.6 * dial.R, angle)), env.palette.text.toQColor(), 4));
    }

    void moonShading_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("moon");
        QTest::addColumn<bool>("leftLit");
        QTest::addColumn<bool>("rightLit");
        QTest::newRow("waxing crescent, north") << "astrolabe" << "waxing" << false << true;
        QTest::newRow("waxing crescent, south") << "southern" << "waxing" << true << false;
        QTest::newRow("waning crescent, north") << "astrolabe" << "waning" << true << false;
        QTest::newRow("full") << "astrolabe" << "full" << true << true;
        QTest::newRow("new") << "astrolabe" << "new" << false << false;
    }
    void moonShading()
    {
        QFETCH(QString, variant);
        QFETCH(QString, moon);
        QFETCH(bool, leftLit);
        QFETCH(bool, rightLit);
        const Date june = iso("2024-06-01T00:00:00Z");
        std::function<bool(const Astro::MoonState&)> condition;
        if (moon == "waxing")
            condition = [](const Astro::MoonState& m) { return m.phase < 0.5 && m.illumination > 0.2 && m.illumination < 0.3; };
        else if (moon == "waning")
            condition = [](const Astro::MoonState& m) { return m.phase > 0.5 && m.illumination > 0.2 && m.illumination < 0.3; };
        else if (moon == "full")
            condition = [](const Astro::MoonState& m) { return m.illumination > 0.995; };
        else
            condition = [](const Astro::MoonState& m) { return m.illumination < 0.004; };
        const Date date = firstMoon(june, condition);
        QVERIFY(condition(Astro::moonState(date)));

        const QImage image = render(date, environment(variant));
        const Dial dial(kSize);
        const double mr = 0.3 * dial.R;
        const QColor left = test::qColorAt(image, QPointF(dial.cx - 0.8 * mr, dial.cy));
        const QColor right = test::qColorAt(image, QPointF(dial.cx + 0.8 * mr, dial.cy));
        QCOMPARE(brightness(left) > 500, leftLit);
        QCOMPARE(brightness(right) > 500, rightLit);
        QVERIFY(leftLit || brightness(left) < 300);
        QVERIFY(rightLit || brightness(right) < 300);
        // A crater darkens the disc wherever it falls: the first one's centre is darker than its lit surroundings.
        if (moon == "full") {
            const QColor crater = test::qColorAt(image, QPointF(dial.cx + 0.30 * mr, dial.cy - 0.20 * mr));
            const QColor beside = test::qColorAt(image, QPointF(dial.cx + 0.30 * mr, dial.cy + 0.05 * mr));
            QVERIFY(brightness(crater) < brightness(beside) - 60);
        }
    }

    // The season glow: in January the north has the winter blue, the southern sky the summer gold.
    void seasonGlowFollowsTheHemisphere()
    {
        const Date january = iso("2024-01-15T14:37:12Z");
        const QImage north = render(january, environment());
        const QImage south = render(january, environment(QStringLiteral("southern")));
        const Dial dial(kSize);
        const QRect box = dial.box(0.5 * dial.R, pi / 2, 0.04 * dial.R, 0.1 * dial.R);
        const auto n = mean(north, box);
        const auto s = mean(south, box);
        QVERIFY2(s[0] > n[0] + 4 && s[2] < n[2] - 2, qPrintable(QStringLiteral("north %1,%2,%3 south %4,%5,%6")
                                                                   .arg(n[0]).arg(n[1]).arg(n[2])
                                                                   .arg(s[0]).arg(s[1]).arg(s[2])));
        // The minimal sky has no glow: the same box is the bare background there.
        const auto m = mean(render(january, environment(QStringLiteral("minimal"))), box);
        const QColor background = FacePalette::deepSpace().background.toQColor();
        QVERIFY(std::abs(m[0] - background.red()) < 2 && std::abs(m[2] - background.blue()) < 2);
        QVERIFY(n[2] > background.blue() + 4);
    }

    // The minimal sky drops the wheel and keeps only 30 stars; its labels match the astrolabe's.
    void minimal()
    {
        const FaceEnvironment env = environment(QStringLiteral("minimal"));
        const QImage image = render(kDate, env);
        QCOMPARE(currentSignInk(image, env), 0);
        const QImage astrolabe = render(kDate, environment());
        const Dial dial(kSize);
        const QRect labels(0, int(dial.cy + 0.47 * dial.R), kSize.width(), int(0.25 * dial.R));
        // Pixels brighter than any star (at most 80 % of the text colour): the time line's core.
        auto bright = [&](const QImage& img) {
            int n = 0;
            for (int y = labels.top(); y <= labels.bottom(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += brightness(img.pixelColor(x, y)) > 640;
            return n;
        };
        QVERIFY(bright(astrolabe) > 100);
        QVERIFY(std::abs(bright(image) - bright(astrolabe)) <= bright(astrolabe) / 30);

        // Fewer stars: the corners, far from the glow, hold less ink.
        auto starInk = [&](const QImage& img) {
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (std::hypot(x - dial.cx, y - dial.cy) > 1.4 * dial.R)
                        n += brightness(img.pixelColor(x, y)) > 60;
            return n;
        };
        QVERIFY(starInk(image) < starInk(astrolabe));
        QVERIFY(starInk(image) > 0);
    }

    void hourlyRing_data()
    {
        QTest::addColumn<double>("temperature");
        QTest::addColumn<bool>("red");
        QTest::newRow("hot is red") << 40.0 << true;
        QTest::newRow("cold is blue") << -10.0 << false;
    }
    // With hourly data the weather sky draws a temperature ring in place of the wheel.
    void hourlyRing()
    {
        QFETCH(double, temperature);
        QFETCH(bool, red);
        WeatherData weather = weatherAt(20);
        weather.hourly = hours(temperature);
        const FaceEnvironment env = withWeather(weather);
        const QImage image = render(kDate, env);
        const Dial dial(kSize);
        QCOMPARE(currentSignInk(image, env), 0);
        for (int hour : {3, 9, 15, 21}) {
            const QColor c = test::qColorAt(image, dial.at(0.9 * dial.R, hourAngle(hour)));
            if (red)
                QVERIFY2(c.red() > c.blue() + 80, qPrintable(c.name()));
            else
                QVERIFY2(c.blue() > c.red() + 80, qPrintable(c.name()));
        }
        // Arcs are 15° wide: between the hour arcs of a full day there is no gap, but
        // with one point only the rest of the ring is empty.
        weather.hourly = hours(temperature, 1);
        const QImage single = render(kDate, withWeather(weather));
        const QColor midnight = test::qColorAt(single, dial.at(0.9 * dial.R, hourAngle(0)));
        const QColor later = test::qColorAt(single, dial.at(0.9 * dial.R, hourAngle(6)));
        QVERIFY(red ? midnight.red() > midnight.blue() + 80 : midnight.blue() > midnight.red() + 80);
        QVERIFY(brightness(later) < 100);
    }

    // Rain ticks from 40 % on, and only the first 24 forecast points count.
    void hourlyRingDetails()
    {
        WeatherData weather = weatherAt(20);
        weather.hourly = hours(15);
        weather.hourly[3].precipProbability = 39;
        const QImage dry = render(kDate, withWeather(weather));
        weather.hourly[3].precipProbability = 40;
        const QImage wet = render(kDate, withWeather(weather));
        const Dial dial(kSize);
        const QRect changed = differences(dry, wet);
        const QPointF tick = dial.at(0.83 * dial.R, hourAngle(3));
        QVERIFY(!changed.isEmpty());
        QVERIFY2(changed.adjusted(-2, -2, 2, 2).contains(tick.toPoint()), "the tick is not where hour 3 is");
        QVERIFY(std::max(changed.width(), changed.height()) <= 0.05 * dial.R);

        weather.hourly = hours(15);
        const QImage day = render(kDate, withWeather(weather));
        for (int i = 0; i < 6; ++i)  // half-hours, freezing, after the first 24 points
            weather.hourly.append({iso("2024-06-21T00:30:00Z").addingTimeInterval(i * 3600.0), -30, 100});
        QCOMPARE(render(kDate, withWeather(weather)), day);
    }

    // Only the integer temperature is shown, rounded half away from zero, in the
    // chosen unit: equal texts draw equal pixels.
    void temperatureText()
    {
        auto draw = [&](double celsius, bool fahrenheit, bool compact) {
            FaceEnvironment env = withWeather(weatherAt(celsius));
            env.temperatureFahrenheit = fahrenheit;
            env.widgetCompact = compact;
            return render(kDate, env);
        };
        for (bool compact : {false, true}) {
            QCOMPARE(draw(21.4, true, compact), draw(71.0, false, compact));  // 70.52 °F shows 71
            QCOMPARE(draw(20.5, false, compact), draw(21.0, false, compact));
            QVERIFY(draw(20.4, false, compact) != draw(21.0, false, compact));
            QVERIFY(draw(-0.4, false, compact) == draw(0.0, false, compact));
        }
        // With weather but no hours the wheel stays and the time line shows the temperature, not the sign.
        const FaceEnvironment env = withWeather(weatherAt(21));
        const QImage image = render(kDate, env);
        QVERIFY(currentSignInk(image, env) > 20);
        const QRect changed = differences(image, render(kDate, environment()));
        const Dial dial(kSize);
        QVERIFY(changed.top() >= dial.cy + 0.6 * dial.R && changed.bottom() <= dial.cy + 0.72 * dial.R);
    }

    // A compact widget: a larger, vertically centred dial with no wheel and no text,
    // except the temperature of the weather sky.
    void compact()
    {
        FaceEnvironment env = environment();
        env.widgetCompact = true;
        const QImage image = render(kDate, env);
        const Dial dial(kSize, true);
        QCOMPARE(currentSignInk(image, env), 0);
        const double hr = 0.74 * dial.R;
        const QColor text = env.palette.text.toQColor();
        const double angle = ((14 * 3600 + 37 * 60 + 12) / 86400.0 - 0.5) * 2 * pi;
        QVERIFY(test::colorNear(test::qColorAt(image, dial.at(hr, angle)), text, 4));
        FaceEnvironment twelve = env;
        twelve.twelveHour = true;
        QCOMPARE(render(kDate, twelve), image);  // no time line
        QVERIFY(render(kDate, environment()) != [&] {
            FaceEnvironment e = environment();
            e.twelveHour = true;
            return render(kDate, e);
        }());

        FaceEnvironment weatherEnv = withWeather(weatherAt(21));
        weatherEnv.widgetCompact = true;
        const QRect changed = differences(image, render(kDate, weatherEnv));
        QVERIFY(!changed.isEmpty());
        QVERIFY(std::abs(changed.center().y() - (dial.cy + 0.52 * dial.R)) < 0.06 * dial.R);
        QVERIFY(std::abs(changed.center().x() - dial.cx) < 0.06 * dial.R);
        QVERIFY(changed.height() > 0.08 * dial.R);  // a large figure
    }

    void vibrant()
    {
        FaceEnvironment env = environment();
        env.vibrant = true;
        const QImage image = render(iso("2024-06-21T12:00:00Z"), env);
        QCOMPARE(test::qColorAt(image, QPointF(2, 2)), QColor(Qt::black));
        const Dial dial(kSize);
        QCOMPARE(test::qColorAt(image, dial.at(0.6 * dial.R, 0)), QColor(Qt::white));
    }

    // Reduced motion: steady stars, a sun in whole seconds. Otherwise the stars twinkle.
    void motion()
    {
        const Date date = kDate.addingTimeInterval(0.2);
        FaceEnvironment env = environment();
        QCOMPARE(render(date, env), render(date.addingTimeInterval(0.6), env));
        QVERIFY(render(date, env) != render(date.addingTimeInterval(60), env));
        env.reducedMotion = false;
        const QImage a = render(date, env);
        QVERIFY(a != render(date.addingTimeInterval(0.6), env));
        QCOMPARE(render(date, env), a);
    }

    // Around midnight the sun rides the bottom of the horizon ring, between the
    // two captions: it stays a whole disc, its bottom edge included.
    void sunStaysRoundAtNight_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QSize>("size");
        QTest::newRow("23:20, full screen") << "2026-06-21T23:20:00Z" << "deep-space" << QSize(1920, 1080);
        QTest::newRow("23:20, square") << "2026-06-21T23:20:00Z" << "nebula" << QSize(800, 800);
        QTest::newRow("midnight, wide") << "2026-06-21T00:00:00Z" << "moonlight" << kSize;
        QTest::newRow("00:40, square") << "2026-06-21T00:40:00Z" << "deep-space" << QSize(800, 800);
        QTest::newRow("21:55, letters on the disc") << "2026-12-15T21:55:00Z" << "deep-space" << QSize(1920, 1080);
    }
    void sunStaysRoundAtNight()
    {
        QFETCH(QString, instant);
        QFETCH(QString, palette);
        QFETCH(QSize, size);
        const SunScene scene = sunScene(instant, palette, size);
        const QImage& image = scene.image;
        const QPointF sun = scene.sun;
        const double sr = scene.sunRadius;
        const QColor text = FacePalette::by(palette, CosmicFace::descriptor().customPalettes).text.toQColor();
        const QList<CaptionInk> captions = captionInk(scene.date, size);
        // A point the sampling can blend with a letter's pixels.
        const auto onALetter = [&](QPointF p) {
            for (const CaptionInk& c : captions)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (c.alpha(int(p.x()) + dx, int(p.y()) + dy) > 0)
                            return true;
            return false;
        };
        // Walking out from the middle along each direction, the disc's colour
        // reaches its rim; a letter inked onto the disc, or one carrying on
        // beyond it, neither ends the walk nor counts as the disc's end.
        // Sideways, where no letter meets the walk, the disc ends at its rim.
        for (int k = 0; k < 32; ++k) {
            const QPointF direction(std::cos(k * pi / 16), std::sin(k * pi / 16));
            double rim = 0;
            bool metALetter = false;
            for (double r = 0.3; r <= 1.4; r += 0.02) {
                const QPointF p = sun + r * sr * direction;
                if (onALetter(p)) {
                    metALetter = true;
                } else if (!test::colorNear(test::qColorAt(image, p), text, 60)) {
                    break;
                }
                rim = r;
            }
            const bool sideways = std::abs(direction.y()) < 0.5;
            QVERIFY2(rim >= 0.88 && (!sideways || metALetter || rim <= 1.1),
                     qPrintable(QStringLiteral("at %1° the sun's disc ends at %2 of its radius").arg(k * 180 / 16).arg(rim)));
        }
    }

    // While the sun passes, both captions stay readable: near the sun, the
    // glyphs' ink against the pixels right around each glyph, over the glow
    // (letters on the disc itself are the next test's). On the bare sky the
    // dimmed moon line reads at about 6:1 and the time line at 17–21:1; over
    // the unbacked glow they fall to about 3.4:1 and 6–8:1.
    void captionsReadAsTheSunPasses_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("vibrant");
        QTest::newRow("midnight, full screen") << "2026-06-21T00:00:00Z" << "deep-space" << QSize(1920, 1080) << false;
        QTest::newRow("23:20, square") << "2026-06-21T23:20:00Z" << "nebula" << QSize(800, 800) << false;
        QTest::newRow("midnight, large widget") << "2026-06-21T00:00:00Z" << "moonlight" << QSize(720, 420) << false;
        QTest::newRow("23:50, vibrant") << "2026-06-21T23:50:00Z" << "deep-space" << kSize << true;
    }
    void captionsReadAsTheSunPasses()
    {
        QFETCH(QString, instant);
        QFETCH(QString, palette);
        QFETCH(QSize, size);
        QFETCH(bool, vibrant);
        const SunScene scene = sunScene(instant, palette, size, vibrant);
        const double reach = 2 * scene.sunRadius;  // where the sun's glow is strong
        for (const CaptionInk& caption : captionInk(scene.date, size)) {
            const InkContrast contrast = inkContrast(scene.image, caption, [&](QPointF p) {
                const double d = QLineF(p, scene.sun).length();
                return d > scene.sunRadius + 1.5 && d <= reach;
            });
            QVERIFY2(contrast.ink >= 10 && contrast.around >= 20,
                     qPrintable(caption.text + QStringLiteral(": the glow is not under the caption (%1 ink, %2 around)")
                                                   .arg(contrast.ink)
                                                   .arg(contrast.around)));
            QVERIFY2(contrast.ratio >= caption.required,
                     qPrintable(QStringLiteral("%1: glyphs %2:1 against their surroundings")
                                    .arg(caption.text)
                                    .arg(contrast.ratio, 0, 'f', 2)));
        }
    }

    // Where a caption crosses the sun's white disc, its letters still read
    // there: dark on the disc, at the contrast asked of each line. Light
    // letters on the disc read at about 1:1.
    void lettersOnTheSunRead_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("vibrant");
        QTest::addColumn<int>("crossing");  // the caption that must cross the disc
        // "FIRST QUARTER · 38%": the disc lies on "38".
        QTest::newRow("21:55, the moon line's end") << "2026-12-15T21:55:00Z" << "deep-space" << QSize(1920, 1080) << false << 0;
        QTest::newRow("22:05, board tile") << "2026-12-15T22:05:00Z" << "moonlight" << QSize(1190, 970) << false << 0;
        // "WAXING CRESCENT · 30%": the disc lies on the first word.
        QTest::newRow("02:05, the moon line's start") << "2026-12-15T02:05:00Z" << "nebula" << QSize(1920, 1080) << false << 0;
        QTest::newRow("02:15, square") << "2026-12-15T02:15:00Z" << "moonlight" << QSize(800, 800) << false << 0;
        QTest::newRow("21:45, vibrant") << "2026-12-15T21:45:00Z" << "deep-space" << QSize(1920, 1080) << true << 0;
    }
    void lettersOnTheSunRead()
    {
        QFETCH(QString, instant);
        QFETCH(QString, palette);
        QFETCH(QSize, size);
        QFETCH(bool, vibrant);
        QFETCH(int, crossing);
        const SunScene scene = sunScene(instant, palette, size, vibrant);
        const QList<CaptionInk> captions = captionInk(scene.date, size);
        for (int i = 0; i < captions.size(); ++i) {
            // Well inside the disc, clear of its antialiased rim.
            const InkContrast contrast = inkContrast(scene.image, captions[i], [&](QPointF p) {
                return QLineF(p, scene.sun).length() <= scene.sunRadius - 1.5;
            });
            if (i == crossing)
                QVERIFY2(contrast.ink >= 10 && contrast.around >= 10,
                         qPrintable(captions[i].text + QStringLiteral(": does not cross the sun (%1 ink, %2 around)")
                                                           .arg(contrast.ink)
                                                           .arg(contrast.around)));
            else if (contrast.ink < 10)
                continue;  // the other line stays clear of the disc, or only grazes it
            QVERIFY2(contrast.ratio >= captions[i].required,
                     qPrintable(QStringLiteral("%1: glyphs on the sun %2:1 against the disc")
                                    .arg(captions[i].text)
                                    .arg(contrast.ratio, 0, 'f', 2)));
        }
    }

    // A running face has the coming minute's wheel and moon made ahead: the minute's
    // first frame is the picture a face drawing only that instant shows (each on a
    // thread of its own, which keeps nothing other tests left).
    void comingMinuteIsTheMinutesOwn_data()
    {
        QTest::addColumn<QString>("turn");
        QTest::addColumn<QString>("variant");
        QTest::newRow("astrolabe") << QStringLiteral("2025-03-20T08:59:00Z") << QStringLiteral("astrolabe");
        QTest::newRow("southern, midnight") << QStringLiteral("2025-06-01T00:00:00Z") << QStringLiteral("southern");
    }

    void comingMinuteIsTheMinutesOwn()
    {
        QFETCH(QString, turn);
        QFETCH(QString, variant);
        const FaceEnvironment env = environment(variant);
        const Date first = *Date::fromISO8601(turn);
        const QImage running = test::renderOnFreshThread([&] {
            for (int i = 30; i >= 1; --i)
                test::renderFace(CosmicFace(), kSize, first.addingTimeInterval(-i / 30.0), env);
            return test::renderFace(CosmicFace(), kSize, first, env);
        });
        QCOMPARE(running, test::renderOnFreshThread([&] { return render(first, env); }));
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        {
            GraphicsContext context(tiny);
            CosmicFace face;
            for (const QSizeF s :
                 {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(100, 0), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)})
                face.render(context, s, kDate, environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
    }

    // On a canvas of a pixel or two every line of text would be smaller than a
    // pixel: none is drawn (glyphs that small send Qt through every fallback
    // font and made the first such frame take more than a second). At an
    // ordinary size the same text is drawn.
    void tinyCanvasDrawsNoText()
    {
        for (const QSize size : {QSize(1, 1), QSize(2, 3)}) {
            surfaceStats() = {};
            test::renderFace(CosmicFace(), size, kDate, environment());
            QCOMPARE(surfaceStats().textDrawn, 0);
        }
        surfaceStats() = {};
        test::renderFace(CosmicFace(), QSize(600, 400), kDate, environment());
        QVERIFY(surfaceStats().textDrawn > 0);
        QVERIFY(surfaceStats().smallestText >= 1);
    }

    // The weather sky's temperature says its age when the snapshot is stale, and is not
    // shown at all once it is a day old.
    void staleReadings_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<double>("age");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fresh") << true << 600.0 << false << "21°";
        QTest::newRow("stale, two hours") << false << 2 * 3600.0 << false << "21° · 2 H AGO";
        QTest::newRow("stale, two hours, compact") << false << 2 * 3600.0 << true << "21° · 2 H AGO";
        QTest::newRow("stale, a day old") << false << 86400.0 << false << "";
        QTest::newRow("stale, a day old, compact") << false << 86400.0 << true << "";
    }

    void staleReadings()
    {
        QFETCH(bool, fresh);
        QFETCH(double, age);
        QFETCH(bool, compact);
        QFETCH(QString, shown);
        FaceEnvironment env = withWeather(weatherAt(21));
        env.data->status = fresh ? DataStatus::fresh : DataStatus::stale;
        env.data->fetchedAt = kDate.addingTimeInterval(-age);
        env.widgetCompact = compact;
        const QList<test::TextInk> texts = test::renderFaceTexts(CosmicFace(), compact ? QSize(400, 400) : kSize, kDate, env);
        const QString all = test::describeTexts(texts);
        QCOMPARE(bool(test::inkOfText(texts, QStringLiteral("21°"))), !shown.isEmpty());
        if (!shown.isEmpty())
            QVERIFY2(test::inkOfText(texts, shown), qPrintable(all));
        if (fresh)
            QVERIFY2(!test::inkOfText(texts, QStringLiteral("AGO")), qPrintable(all));
    }
};

QTEST_MAIN(TestCosmicFace)
#include "tst_CosmicFace.moc"
