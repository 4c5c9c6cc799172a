#include "Faces/WordWeatherFace.h"
#include "Data/EphemerisService.h"
#include "support/FaceRender.h"
#include "support/FakeHttpServer.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace horvex;

namespace {

using test::utc;
using Shown = WordWeatherFace::Shown;

// Pure, well separated colours so that each text can be told apart by its ink.
const FacePalette kProbe{"probe", "Probe", Color(0, 1, 0), Color::white(), Color::black(), Color::white(1, 0.4), false};

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.reducedMotion = true;
    env.palette = kProbe;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env, double scale = 1.0)
{
    return test::renderFace(WordWeatherFace(), size, date, env, Color::black(), scale);
}

// Live weather as the forecast service delivers it: current conditions and
// hourly values of one recording, the daily block of another.
WeatherData recordedWeather() { return EphemerisService::parseForecast(test::recordedForecast()); }

// When the recorded weather was fetched, and an instant ten minutes later.
const Date kFetched = utc("2026-08-23T22:45:00Z");
const Date kNow = kFetched.addingTimeInterval(600);

ScreenData liveData(const WeatherData& weather, DataStatus status = DataStatus::fresh)
{
    ScreenData data;
    data.location = GeoLocation{40.94, -73.11, "East Setauket", QStringLiteral("America/New_York")};
    data.weather = weather;
    data.fetchedAt = kFetched;
    data.status = status;
    return data;
}

// Bounds of the pixels in a region whose colour is near `colour`.
QRect inkOf(const QImage& image, const QRect& region, QColor colour, int tolerance)
{
    QRect bounds;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test::colorNear(image.pixelColor(x, y), colour, tolerance))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Width of a text as the face sets it, measured by the same text engine.
double textWidth(const Text& text)
{
    double width = 0;
    test::renderDrawing(QSize(4, 4), [&](GraphicsContext& context) { width = context.resolve(text).measure().width(); });
    return width;
}

} // namespace

class TestWordWeatherFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = WordWeatherFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("wordWeather"));
        QCOMPARE(d.name, QStringLiteral("Word + Weather"));
        QCOMPARE(d.variants, (QList<FaceVariant>{{"celsius", "Celsius"}, {"fahrenheit", "Fahrenheit"}}));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::large);
        QStringList ids;
        for (const FacePalette& p : d.customPalettes)
            ids << p.id;
        QCOMPARE(ids, (QStringList{FacePalette::storm().id, FacePalette::daybreak().id, FacePalette::sky().id}));
    }

    void minuteWords_data()
    {
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << 0 << "o'clock";
        QTest::newRow("1") << 1 << "oh one";
        QTest::newRow("5") << 5 << "oh five";
        QTest::newRow("10") << 10 << "ten";
        QTest::newRow("19") << 19 << "nineteen";
        QTest::newRow("20") << 20 << "twenty";
        QTest::newRow("21") << 21 << "twenty-one";
        QTest::newRow("30") << 30 << "thirty";
        QTest::newRow("45") << 45 << "forty-five";
        QTest::newRow("59") << 59 << "fifty-nine";
        QTest::newRow("out of range") << 60 << "";
    }
    void minuteWords()
    {
        QFETCH(int, minute);
        QFETCH(QString, words);
        QCOMPARE(WordWeatherFace::minuteWords(minute), words);
    }

    void hourAndDayPart_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("part");
        QTest::newRow("00") << 0 << "twelve" << "at night";
        QTest::newRow("04") << 4 << "four" << "at night";
        QTest::newRow("05") << 5 << "five" << "in the morning";
        QTest::newRow("11") << 11 << "eleven" << "in the morning";
        QTest::newRow("12") << 12 << "twelve" << "in the afternoon";
        QTest::newRow("16") << 16 << "four" << "in the afternoon";
        QTest::newRow("17") << 17 << "five" << "in the evening";
        QTest::newRow("20") << 20 << "eight" << "in the evening";
        QTest::newRow("21") << 21 << "nine" << "at night";
        QTest::newRow("23") << 23 << "eleven" << "at night";
    }
    void hourAndDayPart()
    {
        QFETCH(int, hour);
        QFETCH(QString, word);
        QFETCH(QString, part);
        QCOMPARE(WordWeatherFace::hourWord(hour), word);
        QCOMPARE(WordWeatherFace::dayPartPhrase(hour), part);
    }

    void conditionName_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("name");
        const QString dash = QStringLiteral("\u2014");
        QTest::newRow("0") << qint64(0) << "Clear";
        QTest::newRow("1") << qint64(1) << "Mainly Clear";
        QTest::newRow("2") << qint64(2) << "Partly Cloudy";
        QTest::newRow("3") << qint64(3) << "Overcast";
        QTest::newRow("48") << qint64(48) << "Fog";
        QTest::newRow("53") << qint64(53) << "Drizzle";
        QTest::newRow("57") << qint64(57) << "Freezing Drizzle";
        QTest::newRow("65") << qint64(65) << "Rain";
        QTest::newRow("66") << qint64(66) << "Freezing Rain";
        QTest::newRow("71") << qint64(71) << "Snow";
        QTest::newRow("77") << qint64(77) << "Snow Grains";
        QTest::newRow("82") << qint64(82) << "Rain Showers";
        QTest::newRow("86") << qint64(86) << "Snow Showers";
        QTest::newRow("95") << qint64(95) << "Thunderstorm";
        QTest::newRow("96 hail") << qint64(96) << "Hailstorm";
        QTest::newRow("99 hail") << qint64(99) << "Hailstorm";
        QTest::newRow("4") << qint64(4) << dash;
        QTest::newRow("50") << qint64(50) << dash;
        QTest::newRow("100") << qint64(100) << dash;
        QTest::newRow("-1") << qint64(-1) << dash;
    }
    void conditionName()
    {
        QFETCH(qint64, code);
        QFETCH(QString, name);
        QCOMPARE(WordWeatherFace::conditionName(code), name);
    }

    // Sample values are marked as samples and never blend with live readings.
    void sampleAndLive()
    {
        FaceEnvironment env = environment();
        Shown shown = WordWeatherFace::shownValues(env, kNow);
        QVERIFY(shown.sample);
        const WeatherData sample = *ScreenData::mock().weather;
        QCOMPARE(shown.temperature, std::optional<qint64>(qint64(std::round(sample.temperatureC))));
        QCOMPARE(shown.humidity, std::optional<qint64>(qint64(std::round(*sample.humidityPct))));
        QCOMPARE(WordWeatherFace::panelTitle(env, kNow), QStringLiteral("SAMPLE · NOT LIVE"));

        // A place but no weather, and weather without hours: still the sample, and said so.
        ScreenData placeOnly = ScreenData::locationOnly(GeoLocation{38.72, -9.14, "Lisbon", std::nullopt});
        env.data = placeOnly;
        QVERIFY(WordWeatherFace::shownValues(env, kNow).sample);
        QCOMPARE(WordWeatherFace::panelTitle(env, kNow), QStringLiteral("LISBON · SAMPLE"));
        WeatherData noHours = recordedWeather();
        noHours.hourly.clear();
        noHours.temperatureC = -30;
        env.data = liveData(noHours);
        shown = WordWeatherFace::shownValues(env, kNow);
        QVERIFY(shown.sample);
        QCOMPARE(shown.temperature, std::optional<qint64>(qint64(std::round(sample.temperatureC))));

        // The recorded service answer: every value is the live one.
        const WeatherData live = recordedWeather();
        QVERIFY(!live.hourly.isEmpty());
        env.data = liveData(live);
        shown = WordWeatherFace::shownValues(env, kNow);
        QVERIFY(!shown.sample);
        QCOMPARE(WordWeatherFace::panelTitle(env, kNow), QStringLiteral("EAST SETAUKET · NOW"));
        QCOMPARE(shown.temperature, std::optional<qint64>(23));  // 23.4
        QCOMPARE(shown.felt, std::optional<qint64>(25));         // 25.2
        QCOMPARE(shown.humidity, std::optional<qint64>(81));
        QCOMPARE(shown.wind, std::optional<qint64>(9));          // 8.7
        QCOMPARE(shown.conditionCode, qint64(0));

        // Stale live data is still live data, not the sample.
        env.data = liveData(live, DataStatus::stale);
        QVERIFY(!WordWeatherFace::shownValues(env, kNow).sample);

        // Fields the service left out stay missing instead of borrowing the sample's.
        WeatherData partial = live;
        partial.tempMaxC.reset();
        partial.tempMinC.reset();
        partial.apparentTemperatureC.reset();
        partial.windSpeedKph.reset();
        partial.humidityPct.reset();
        env.data = liveData(partial);
        shown = WordWeatherFace::shownValues(env, kNow);
        QVERIFY(!shown.sample);
        QCOMPARE(shown.temperature, std::optional<qint64>(23));
        QVERIFY(!shown.high && !shown.low && !shown.felt && !shown.wind && !shown.humidity);
    }

    // An old reading is never titled "now": a stale one says its age, and one a day old or
    // older (or of unknown age) is no reading at all, so the sample is shown and marked.
    void staleReadingsSayTheirAge_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<double>("age");
        QTest::addColumn<bool>("stamped");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("compactLine");
        QTest::newRow("fresh") << true << 600.0 << true << "EAST SETAUKET · NOW" << "at night · 23°C";
        QTest::newRow("stale, ten minutes") << false << 600.0 << true << "EAST SETAUKET · 10 MIN AGO"
                                            << "at night · 23°C · 10 min ago";
        QTest::newRow("stale, under a minute") << false << 20.0 << true << "EAST SETAUKET · 1 MIN AGO"
                                               << "at night · 23°C · 1 min ago";
        QTest::newRow("stale, nearly four hours") << false << 3 * 3600.0 + 59 * 60 << true
                                                  << "EAST SETAUKET · 3 H AGO" << "at night · 23°C · 3 h ago";
        QTest::newRow("stale, a day old") << false << 86400.0 << true << "EAST SETAUKET · SAMPLE"
                                          << "at night · 19°C (sample)";
        QTest::newRow("stale, a week old") << false << 7 * 86400.0 << true << "EAST SETAUKET · SAMPLE"
                                           << "at night · 19°C (sample)";
        QTest::newRow("stale, of unknown age") << false << 600.0 << false << "EAST SETAUKET · SAMPLE"
                                               << "at night · 19°C (sample)";
    }

    void staleReadingsSayTheirAge()
    {
        QFETCH(bool, fresh);
        QFETCH(double, age);
        QFETCH(bool, stamped);
        QFETCH(QString, title);
        QFETCH(QString, compactLine);
        FaceEnvironment env = environment();
        env.data = liveData(recordedWeather(), fresh ? DataStatus::fresh : DataStatus::stale);
        // Drawn at 22:55 UTC, the reading taken `age` seconds before.
        env.data->fetchedAt = stamped ? std::optional(kNow.addingTimeInterval(-age)) : std::nullopt;
        QCOMPARE(WordWeatherFace::panelTitle(env, kNow), title);

        // What the face draws: the full panel's title, and the compact line.
        const QList<test::TextInk> texts = test::renderFaceTexts(WordWeatherFace(), QSize(1200, 700), kNow, env);
        QVERIFY2(test::inkOfText(texts, title), qPrintable(test::describeTexts(texts)));
        for (const test::TextInk& t : texts)
            QVERIFY2(fresh || !t.text.contains(QStringLiteral("NOW")), qPrintable(t.text));
        env.widgetCompact = true;
        const QList<test::TextInk> compact = test::renderFaceTexts(WordWeatherFace(), QSize(400, 400), kNow, env);
        QVERIFY2(test::inkOfText(compact, compactLine), qPrintable(test::describeTexts(compact)));
    }

    // Sample values are marked beside the temperature, as tall as its unit, wherever the panel is
    // drawn: full screen, a large widget, and the Clocks page's card (its 800-point canvas drawn
    // 124 pixels wide), where the mark is still several pixels tall. Live values carry no mark.
    void sampleMarkedWhereTheNumbersAre_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("live");
        QTest::addColumn<double>("tallest"); // pixels the mark's capitals reach at least
        QTest::newRow("16:9") << QSize(1920, 1080) << 1.0 << false << 40.0;
        QTest::newRow("portrait") << QSize(1080, 1920) << 1.0 << false << 40.0;
        QTest::newRow("large widget") << QSize(364, 382) << 2.0 << false << 12.0;
        QTest::newRow("clocks card") << QSize(800, 450) << 124.0 / 800 << false << 4.0;
        QTest::newRow("16:9, live") << QSize(1920, 1080) << 1.0 << true << 0.0;
    }
    void sampleMarkedWhereTheNumbersAre()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(bool, live);
        QFETCH(double, tallest);
        FaceEnvironment env = environment();
        if (live)
            env.data = liveData(recordedWeather());
        const QList<test::TextInk> texts = test::renderFaceTexts(WordWeatherFace(), size, kNow, env, scale);
        const std::optional<QRectF> mark = test::inkOfText(texts, QStringLiteral("SAMPLE"));
        const auto exact = std::find_if(texts.begin(), texts.end(), [](const test::TextInk& t) { return t.text == u"SAMPLE"; });
        if (live) {
            QVERIFY2(!mark, qPrintable(test::describeTexts(texts)));
            return;
        }
        QVERIFY2(exact != texts.end(), qPrintable(test::describeTexts(texts)));
        const auto temperature = std::find_if(texts.begin(), texts.end(), [](const test::TextInk& t) { return t.text == u"19"; });
        QVERIFY2(temperature != texts.end(), qPrintable(test::describeTexts(texts)));
        // Beside the number, on its lines, and right after it.
        QVERIFY2(exact->ink.top() < temperature->ink.bottom() && exact->ink.bottom() > temperature->ink.top()
                     && exact->ink.left() > temperature->ink.right()
                     && exact->ink.left() - temperature->ink.right() < temperature->ink.height(),
                 qPrintable(test::describeTexts(texts)));
        QVERIFY2(exact->ink.height() >= tallest && exact->ink.height() >= 0.25 * temperature->ink.height(),
                 qPrintable(test::describeTexts(texts)));
    }

    void wholeNumbers_data()
    {
        QTest::addColumn<double>("celsius");
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<int>("expected");  // INT_MIN: the no-value form
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("20.5 C") << 20.5 << false << 21;
        QTest::newRow("-0.5 C") << -0.5 << false << -1;
        QTest::newRow("-0.4 C") << -0.4 << false << 0;
        QTest::newRow("20 C in F") << 20.0 << true << 68;
        QTest::newRow("-40 C in F") << -40.0 << true << -40;
        QTest::newRow("NaN") << nan << false << INT_MIN;
        QTest::newRow("infinity") << inf << true << INT_MIN;
        QTest::newRow("-infinity") << -inf << false << INT_MIN;
        QTest::newRow("1e300") << 1e300 << true << INT_MIN;
        QTest::newRow("-1e19") << -1e19 << false << INT_MIN;
    }
    // Every reading becomes a whole number only when it has a sound one.
    void wholeNumbers()
    {
        QFETCH(double, celsius);
        QFETCH(bool, fahrenheit);
        QFETCH(int, expected);
        const std::optional<qint64> want = expected == INT_MIN ? std::nullopt : std::optional<qint64>(expected);
        WeatherData w = recordedWeather();
        w.temperatureC = celsius;
        w.tempMaxC = celsius;
        w.tempMinC = celsius;
        w.apparentTemperatureC = celsius;
        FaceEnvironment env = environment();
        env.temperatureFahrenheit = fahrenheit;
        env.data = liveData(w);
        const Shown shown = WordWeatherFace::shownValues(env, kNow);
        QCOMPARE(shown.temperature, want);
        QCOMPARE(shown.high, want);
        QCOMPARE(shown.low, want);
        QCOMPARE(shown.felt, want);
        QCOMPARE(shown.unit, fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C"));
    }

    void windAndHumidity_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("wind");      // INT_MIN: no value
        QTest::addColumn<int>("humidity");
        QTest::newRow("ordinary") << 64.5 << 65 << 65;
        QTest::newRow("zero") << 0.0 << 0 << 0;
        QTest::newRow("humidity above 100") << 140.0 << 140 << INT_MIN;
        QTest::newRow("negative") << -3.0 << INT_MIN << INT_MIN;
        QTest::newRow("NaN") << std::nan("") << INT_MIN << INT_MIN;
        QTest::newRow("huge") << 1e30 << INT_MIN << INT_MIN;
    }
    void windAndHumidity()
    {
        QFETCH(double, value);
        QFETCH(int, wind);
        QFETCH(int, humidity);
        const auto opt = [](int v) { return v == INT_MIN ? std::nullopt : std::optional<qint64>(v); };
        WeatherData w = recordedWeather();
        w.windSpeedKph = value;
        w.humidityPct = value;
        FaceEnvironment env = environment();
        env.temperatureFahrenheit = true; // wind is never converted
        env.data = liveData(w);
        const Shown shown = WordWeatherFace::shownValues(env, kNow);
        QCOMPARE(shown.wind, opt(wind));
        QCOMPARE(shown.humidity, opt(humidity));
    }

    void units_data()
    {
        QTest::addColumn<bool>("fahrenheitSetting");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("unit");
        QTest::newRow("celsius") << false << "celsius" << "°C";
        QTest::newRow("no variant") << false << "" << "°C";
        QTest::newRow("fahrenheit variant") << false << "fahrenheit" << "°F";
        QTest::newRow("setting wins over celsius variant") << true << "celsius" << "°F";
    }
    void units()
    {
        QFETCH(bool, fahrenheitSetting);
        QFETCH(QString, variant);
        QFETCH(QString, unit);
        FaceEnvironment env = environment();
        env.temperatureFahrenheit = fahrenheitSetting;
        if (!variant.isEmpty())
            env.variantID = variant;
        QCOMPARE(WordWeatherFace::shownValues(env, kNow).unit, unit);
    }

    void spokenTime_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QString>("hourWord");
        QTest::addColumn<QString>("minuteWords");
        QTest::addColumn<QString>("dayPart");
        QTest::newRow("midnight UTC") << "2026-03-04T00:00:00Z" << true << "twelve" << "o'clock" << "at night";
        QTest::newRow("noon UTC") << "2026-03-04T12:00:00Z" << true << "twelve" << "o'clock" << "in the afternoon";
        QTest::newRow("16:45 UTC") << "2026-03-04T16:45:10Z" << true << "four" << "forty-five" << "in the afternoon";
        QTest::newRow("09:05 local") << "2026-03-04T14:05:00Z" << false << "nine" << "oh five" << "in the morning";
        QTest::newRow("20:59 local") << "2026-07-05T00:59:59Z" << false << "eight" << "fifty-nine" << "in the evening";
    }
    // The hour word is the only accent ink of the words panel, the day part the
    // only amber: their widths are those of the expected words.
    void spokenTime()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QString, hourWord);
        QFETCH(QString, minuteWords);
        QFETCH(QString, dayPart);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        const QSize size(1200, 800);
        const QImage image = render(size, utc(instant.toLatin1().constData()), env);
        const double S = 630; // the words panel is 630 × 800
        const double K = 0.135 * S, M = 0.4 * K;
        const QRect words(0, 0, 630, 800);

        const QRect green = inkOf(image, words, QColor(0, 255, 0), 60);
        const double hourWidth = textWidth(Text(hourWord).font(Font::system(K, FontWeight::bold)));
        QVERIFY2(std::abs(green.width() - hourWidth) < 0.12 * hourWidth,
                 qPrintable(QString("hour ink %1 vs %2").arg(green.width()).arg(hourWidth)));
        const double lineWidth =
            textWidth(Text(hourWord + " " + minuteWords).font(Font::system(K, FontWeight::bold)));
        QVERIFY(std::abs((green.left() + lineWidth / 2) - 315) < 0.1 * lineWidth + 4);

        const QColor amber = HorvexTheme::amber().toQColor();
        const QRect dayInk = inkOf(image, words, amber, 40);
        const double dayWidth = textWidth(Text(dayPart).font(Font::system(M, FontWeight::bold)));
        QVERIFY2(std::abs(dayInk.width() - dayWidth) < 0.12 * dayWidth,
                 qPrintable(QString("day-part ink %1 vs %2").arg(dayInk.width()).arg(dayWidth)));
        QVERIFY(dayInk.top() > green.bottom());
    }

    // The footer's time follows the hour setting: "9:05" is a character narrower than "09:05".
    void footerHourSetting()
    {
        FaceEnvironment env = environment();
        const Date date = utc("2026-03-04T09:05:00Z");
        const double S = 630; // the words panel is 630 × 800
        const QRect footer(0, int(800 - 0.13 * S) - 20, 630, 40);
        const QColor dim(140, 140, 140);
        env.twelveHour = false;
        const QRect ink24 = inkOf(render(QSize(1200, 800), date, env), footer, dim, 100);
        env.twelveHour = true;
        const QRect ink12 = inkOf(render(QSize(1200, 800), date, env), footer, dim, 100);
        const double charWidth = textWidth(Text("0").font(Font::system(0.034 * S, FontWeight::semibold,
                                                                          FontDesign::monospaced)))
            + 0.006 * S;
        QVERIFY2(std::abs((ink24.width() - ink12.width()) - charWidth) < 4,
                 qPrintable(QString("%1 vs %2").arg(ink24.width() - ink12.width()).arg(charWidth)));
    }

    void layoutSplit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("699 stacks") << 699 << 600 << true;
        QTest::newRow("700 side by side") << 700 << 600 << false;
        QTest::newRow("square side by side") << 900 << 900 << false;
        QTest::newRow("1920 side by side") << 1920 << 900 << false;
        // A tall screen stacks: side by side it gave two tall columns of small type.
        QTest::newRow("portrait stacks") << 1080 << 1920 << true;
    }
    // The words panel's accent ink sits above the middle when stacked and left
    // of the divider when side by side.
    void layoutSplit()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, stacked);
        const QImage image = render(QSize(width, height), utc("2026-03-04T16:45:00Z"), environment());
        const QRect green = inkOf(image, QRect(0, 0, width, height), QColor(0, 255, 0), 60);
        QVERIFY(!green.isEmpty());
        // The degree unit of the large temperature is accent too: it lies in the weather panel.
        const QRect words = stacked ? QRect(0, 0, width, height / 2) : QRect(0, 0, int(0.525 * width), height);
        const QRect hourInk = inkOf(image, words, QColor(0, 255, 0), 60);
        QVERIFY(!hourInk.isEmpty());
        const QRect weather = stacked ? QRect(0, height / 2 + 1, width, height / 2 - 1)
                                      : QRect(int(0.525 * width) + 2, 0, width - int(0.525 * width) - 2, height);
        QVERIFY(!inkOf(image, weather, QColor(0, 255, 0), 60).isEmpty());
        if (stacked)
            QVERIFY(hourInk.bottom() < height / 2);
        else
            QVERIFY(hourInk.right() < 0.525 * width);
    }

    // Every text of the frame stands clear of the others and on the canvas, in the
    // widget sizes the face is offered in and on full screens: in the large widget the
    // type's floors outgrow the panel's proportions, and WIND, HUMIDITY and FEELS LIKE
    // ran into their values, the condition's descender into the HIGH / LOW line. Each
    // row has its own minute, so that the kept picture is drawn afresh and its texts seen.
    void textsStandApart_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<QString>("date");
        QTest::newRow("large widget, sample") << QSize(364, 382) << 2.0 << false << false << "2026-03-14T13:41:07Z";
        QTest::newRow("large widget, live, °F") << QSize(364, 382) << 2.0 << true << true << "2026-08-23T22:47:07Z";
        QTest::newRow("large widget, live") << QSize(364, 382) << 2.0 << true << false << "2026-08-23T22:53:07Z";
        QTest::newRow("extra large widget") << QSize(768, 382) << 2.0 << false << false << "2026-03-14T13:42:07Z";
        QTest::newRow("16:9") << QSize(1920, 1080) << 1.0 << true << false << "2026-08-23T22:49:07Z";
        QTest::newRow("portrait") << QSize(1080, 1920) << 1.0 << false << true << "2026-03-14T13:43:07Z";
    }
    void textsStandApart()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(bool, live);
        QFETCH(bool, fahrenheit);
        QFETCH(QString, date);
        FaceEnvironment env = environment();
        env.temperatureFahrenheit = fahrenheit;
        if (live)
            env.data = liveData(recordedWeather());
        const QList<test::TextInk> texts = test::renderFaceTexts(WordWeatherFace(), size, utc(qPrintable(date)), env, scale);
        const QString all = test::describeTexts(texts);
        for (const char* part : {"WIND", "HUMIDITY", "FEELS LIKE", "HIGH", "kph"})
            QVERIFY2(test::inkOfText(texts, QString::fromLatin1(part)), qPrintable(QString::fromLatin1(part) + QStringLiteral(": ") + all));
        const QRectF canvas(0, 0, size.width() * scale, size.height() * scale);
        const QString crowded = test::crowdedTexts(texts, canvas);
        QVERIFY2(crowded.isEmpty(), qPrintable(crowded));
    }

    void temperatureText_data()
    {
        QTest::addColumn<double>("celsius");
        QTest::addColumn<int>("characters");
        QTest::newRow("21") << 20.5 << 2;
        QTest::newRow("-1") << -0.5 << 2;
        QTest::newRow("5") << 5.2 << 1;
        QTest::newRow("-12") << -12.0 << 3;
        QTest::newRow("NaN shows a dash") << std::nan("") << 1;
        QTest::newRow("absurd shows a dash") << 5000.0 << 1;
    }
    // The unit symbol stands after the temperature's characters: its place shows
    // how many characters the shown temperature has.
    void temperatureText()
    {
        QFETCH(double, celsius);
        QFETCH(int, characters);
        WeatherData w = recordedWeather();
        w.temperatureC = celsius;
        FaceEnvironment env = environment();
        env.data = liveData(w);
        const QSize size(1200, 800);
        const QImage image = render(size, utc("2026-03-04T16:45:00Z"), env);
        const double S = 570, left = 630 + 0.1 * S, T = 0.3 * S;
        const double yT = 400 - 0.08 * S;
        const QRect unitBand(630, int(yT - 0.26 * T - 0.2 * T), 570, int(0.4 * T));
        const QRect unit = inkOf(image, unitBand, QColor(0, 255, 0), 60);
        QVERIFY(!unit.isEmpty());
        const double expectedLeft = left + characters * T * 0.6 + 0.06 * T;
        QVERIFY2(std::abs(unit.left() - expectedLeft) < 0.25 * T,
                 qPrintable(QString("unit at %1, expected near %2").arg(unit.left()).arg(expectedLeft)));
    }

    // The compact layout keeps its three lines inside 88 % of the width, even
    // with the longest day part and the sample mark.
    void compactFits()
    {
        FaceEnvironment env = environment();
        env.widgetCompact = true;
        env.temperatureFahrenheit = true;
        const QSize size(170, 170);
        const QImage image = render(size, utc("2026-03-04T13:47:00Z"), env);
        const QRect ink = test::inkBounds(image, QColor(0, 0, 0), 30);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(ink.left() >= int(0.06 * 170) - 2 && ink.right() <= int(0.94 * 170) + 2,
                 qPrintable(QString("%1..%2").arg(ink.left()).arg(ink.right())));
        QVERIFY(!inkOf(image, image.rect(), QColor(0, 255, 0), 60).isEmpty());
        QVERIFY(!inkOf(image, image.rect(), HorvexTheme::amber().toQColor(), 60).isEmpty());
    }

    void vibrantIgnoresPaletteColours()
    {
        FaceEnvironment env = environment();
        env.palette = FacePalette::daybreak();
        env.vibrant = true;
        const QImage image = render(QSize(1200, 800), utc("2026-03-04T16:45:00Z"), env);
        QVERIFY(test::colorNear(image.pixelColor(5, 795), QColor(0, 0, 0), 2));
        env.vibrant = false;
        const QImage plain = render(QSize(1200, 800), utc("2026-03-04T16:45:00Z"), env);
        QVERIFY(test::colorNear(plain.pixelColor(5, 795), FacePalette::daybreak().background.toQColor(), 2));
    }

    // Each cloud is kept as a picture between frames: clouds drawn after
    // others, also after the panel, the density or the palette changed, are
    // the clouds drawn right after those of another panel (which makes every
    // kept picture anew), and they drift.
    void cloudsKeptEqualCloudsRebuilt()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        struct Frame {
            QRectF panel;
            double scale;
            const FacePalette* palette;
            double seconds;
        };
        const QList<Frame> frames = {
            {QRectF(400, 0, 500, 500), 1, &FacePalette::storm(), 0},
            {QRectF(400, 0, 500, 500), 1, &FacePalette::storm(), 7.3},
            {QRectF(400, 0, 500, 500), 1, &FacePalette::sky(), 7.3},
            {QRectF(0, 350, 640, 350), 1, &FacePalette::storm(), 11},
            {QRectF(400, 0, 500, 500), 1.5, &FacePalette::storm(), 12},
            {QRectF(400, 0, 500, 500), 1, &FacePalette::storm(), 0},
        };
        const Date start = utc("2026-03-04T16:45:01.5Z");
        const auto draw = [&](const Frame& f) {
            return test::renderDrawing(QSize(900, 700), [&](GraphicsContext& c) {
                WordWeatherFace::drawClouds(c, *f.palette, start.addingTimeInterval(f.seconds), env, f.panel);
            }, Color::black(), f.scale);
        };
        QList<QImage> running;
        for (const Frame& f : frames)
            running.append(draw(f));
        for (qsizetype i = 0; i < frames.size(); ++i) {
            draw({QRectF(10, 10, 333, 222), 1, &FacePalette::storm(), 0});
            QVERIFY2(running[i] == draw(frames[i]), qPrintable(QString("frame %1").arg(i)));
        }
        QCOMPARE(running.first(), running.last());
        QVERIFY(running[0] != running[1]);
        QVERIFY(running[1] != running[2]); // a light palette's clouds are another colour, fainter
    }

    // Reduced motion freezes dot, sun and clouds: two seconds of one minute draw alike;
    // otherwise the sky moves.
    void motion()
    {
        FaceEnvironment env = environment();
        const QSize size(900, 600);
        // The text engine may set a large glyph slightly differently the first
        // time it meets it in a process; compare frames after that first one.
        render(size, utc("2026-03-04T16:45:01Z"), env);
        const QImage a = render(size, utc("2026-03-04T16:45:01Z"), env);
        const QImage b = render(size, utc("2026-03-04T16:45:40Z"), env);
        QCOMPARE(a, b);
        QCOMPARE(render(size, utc("2026-03-04T16:45:01Z"), env), a); // deterministic
        env.reducedMotion = false;
        QVERIFY(render(size, utc("2026-03-04T16:45:01Z"), env) != render(size, utc("2026-03-04T16:45:40Z"), env));
    }
};

QTEST_MAIN(TestWordWeatherFace)
#include "tst_WordWeatherFace.moc"
