#include "Faces/TideFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;
using namespace Qt::StringLiterals;

namespace {

using test::utc;

const Color kBackground = Color::black();

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.palette = FacePalette::bio();
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(TideFace(), size, date, env, kBackground);
}

// Station points one hour apart from `start`.
TideData stationData(Date start, const QList<double>& heights, const QString& label = QStringLiteral("Port Test"))
{
    TideData tide;
    tide.stationLabel = label;
    for (qsizetype i = 0; i < heights.size(); ++i)
        tide.points.append({start.addingTimeInterval(3600.0 * double(i)), heights[i]});
    return tide;
}

ScreenData screenWith(std::optional<TideData> tide, DataStatus status = DataStatus::fresh,
                      std::optional<Date> fetchedAt = std::nullopt)
{
    ScreenData data;
    data.location = GeoLocation{47.6, -122.3, QStringLiteral("Seattle"), std::nullopt};
    data.tide = std::move(tide);
    data.status = status;
    data.fetchedAt = fetchedAt;
    return data;
}


// The hourly-extremes recording of a real tide station (times in GMT).
TideData seattleFixture()
{
    QFile file(test::serviceFixturePath(QStringLiteral("noaa_coops_predictions_hilo_gmt_metric_mllw_seattle_9447130.json")));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture missing");
    TideData tide;
    tide.stationLabel = QStringLiteral("Seattle, Puget Sound, WA");
    const QJsonArray predictions = QJsonDocument::fromJson(file.readAll()).object().value("predictions").toArray();
    for (const QJsonValue& value : predictions) {
        const QJsonObject o = value.toObject();
        const QString iso = o.value("t").toString().replace(' ', 'T') + QStringLiteral(":00Z");
        tide.points.append({*Date::fromISO8601(iso), o.value("v").toString().toDouble()});
    }
    return tide;
}

// The recorded station's predictions as the cache holds them three hours after they were fetched.
ScreenData threeHoursOld(Date now)
{
    return screenWith(seattleFixture(), DataStatus::stale, now.addingTimeInterval(-3 * 3600.0));
}

bool bright(QColor c, int threshold = 120)
{
    return std::max({c.red(), c.green(), c.blue()}) > threshold;
}

// Pixels in a rectangle that pass a test.
int countPixels(const QImage& image, QRect rect, const std::function<bool(QColor)>& test)
{
    int n = 0;
    rect = rect.intersected(image.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool nearAccent(QColor c)
{
    const QColor accent = FacePalette::bio().accent.toQColor();
    return test::colorNear(QColor(c.red(), c.green(), c.blue()), accent, 28);
}

// The longest vertical run of accent-bright pixels in a column, as (first row, length).
std::pair<int, int> longestAccentRun(const QImage& image, int x)
{
    int bestStart = -1, bestLength = 0, start = -1;
    for (int y = 0; y <= image.height(); ++y) {
        const bool on = y < image.height() && nearAccent(image.pixelColor(x, y));
        if (on && start < 0)
            start = y;
        if (!on && start >= 0) {
            if (y - start > bestLength) {
                bestLength = y - start;
                bestStart = start;
            }
            start = -1;
        }
    }
    return {bestStart, bestLength};
}

bool isAmber(QColor c)
{
    return c.red() > 140 && c.red() - c.blue() > 90 && c.green() > 90;
}

} // namespace

class TestTideFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = TideFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("tide"));
        QCOMPARE(d.name, QStringLiteral("Tide"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"sky", "bio", "mono"}));
    }

    // The model counts the clock's seconds on without a break, in the zone's standard time or in UTC.
    void modelLevel_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<double>("level");
        // At the count's start the three terms stand at their phases: 1.1 sin 1.9 + 3.8 sin 0.7.
        QTest::newRow("UTC start") << "1970-01-01T00:00:00Z" << true << 3.489;
        QTest::newRow("New York start") << "1970-01-01T05:00:00Z" << false << 3.489;
        // A quarter of the first term's period on: 1.1 sin(1.9 + π/2) + 3.8 sin(0.7 + 10800/44714 · 2π) + 0.6 sin(10800/80485.2 · 2π).
        QTest::newRow("UTC three hours on") << "1970-01-01T03:00:00Z" << true
                                            << 1.1 * std::sin(1.9 + std::numbers::pi / 2) + 3.8 * std::sin(0.7 + 10800.0 / 44714 * 2 * std::numbers::pi) +
                0.6 * std::sin(10800.0 / 80485.2 * 2 * std::numbers::pi);
    }
    void modelLevel()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(double, level);
        const double got = TideFace::tideHeight(utc(instant.toLatin1().constData()), useUTC);
        QVERIFY2(std::abs(got - level) < 0.001, qPrintable(QString::number(got, 'f', 4)));
    }

    // Local time is the UTC reading shifted by the zone's standard offset, summer or winter.
    void localFollowsStandardTime_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::newRow("summer") << "2024-07-01T12:34:56Z";
        QTest::newRow("winter") << "2024-12-21T03:33:20Z";
    }
    void localFollowsStandardTime()
    {
        QFETCH(QString, instant);
        const Date date = utc(instant.toLatin1().constData());
        QVERIFY(std::abs(TideFace::tideHeight(date, false) - TideFace::tideHeight(date.addingTimeInterval(-5 * 3600), true)) < 1e-9);
        QVERIFY(std::abs(TideFace::tideHeight(date, false) - TideFace::tideHeight(date, true)) > 1e-3);
    }

    // The water never steps: across midnight, summer time and every second between,
    // the level moves no faster than its three terms allow.
    void levelIsContinuous_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::newRow("local midnight") << "2024-05-02T04:00:00Z" << false;
        QTest::newRow("UTC midnight") << "2024-05-02T00:00:00Z" << true;
        QTest::newRow("clocks go forward") << "2024-03-10T07:00:00Z" << false;
        QTest::newRow("clocks go back") << "2024-11-03T06:00:00Z" << false;
        QTest::newRow("winter local midnight") << "2024-12-22T05:00:00Z" << false;
    }
    void levelIsContinuous()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        const double fastest = 2 * std::numbers::pi * (1.1 / 43200 + 3.8 / 44714 + 0.6 / 80485.2);
        const Date centre = utc(instant.toLatin1().constData());
        double previous = TideFace::tideHeight(centre.addingTimeInterval(-1800), useUTC);
        for (int s = -1799; s <= 1800; ++s) {
            const double level = TideFace::tideHeight(centre.addingTimeInterval(s), useUTC);
            QVERIFY2(std::abs(level - previous) <= fastest * 1.001,
                     qPrintable(QStringLiteral("step of %1 at %2 s").arg(level - previous).arg(s)));
            previous = level;
        }
    }

    // A chart spanning midnight draws one smooth line: no column of it holds a cliff.
    void chartHasNoCliff_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QSize>("size");
        QTest::newRow("22:00, wide") << "2024-05-02T02:00:00Z" << QSize(1200, 800);
        QTest::newRow("03:00, narrow") << "2024-05-02T07:00:00Z" << QSize(500, 400);
        QTest::newRow("23:40, 4K") << "2024-05-02T03:40:00Z" << QSize(3840, 2160);
    }
    void chartHasNoCliff()
    {
        QFETCH(QString, instant);
        QFETCH(QSize, size);
        const QImage image = render(size, utc(instant.toLatin1().constData()), environment());
        const double pad = std::max(0.04 * size.width(), 18.0);
        int tallest = 0;
        for (int x = int(pad) + 2; x < size.width() - int(pad) - 2; ++x) {
            if (std::abs(x - size.width() / 2) < 10)
                continue;  // the now dot
            tallest = std::max(tallest, longestAccentRun(image, x).second);
        }
        QVERIFY2(tallest < 20, qPrintable(QString::number(tallest)));
    }

    void fractionalSecondMovesTheLevel()
    {
        const Date whole = utc("2024-05-01T10:00:00Z");
        const double a = TideFace::tideHeight(whole, true);
        const double b = TideFace::tideHeight(whole.addingTimeInterval(0.5), true);
        QVERIFY(a != b);
        // Half a second lies between the neighbouring whole seconds.
        const double c = TideFace::tideHeight(whole.addingTimeInterval(1), true);
        QVERIFY((a < b && b < c) || (a > b && b > c));
    }

    void risingAcrossMidnight()
    {
        // Just before local midnight the trend is the model's own, with no restart to climb.
        const Date late = utc("2024-05-02T03:59:30Z");
        QCOMPARE(TideFace::isRising(late, false),
                 TideFace::tideHeight(late.addingTimeInterval(60), false) >= TideFace::tideHeight(late, false));
        QVERIFY(std::abs(TideFace::tideHeight(late.addingTimeInterval(60), false) - TideFace::tideHeight(late, false)) < 0.05);
    }

    void curveShape_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("firstOffset");
        QTest::addColumn<double>("lastOffset");
        QTest::newRow("none") << 0 << 0.0 << 0.0;
        QTest::newRow("one") << 1 << -21600.0 << -21600.0;
        QTest::newRow("two") << 2 << -21600.0 << 21600.0;
        QTest::newRow("eighty") << 80 << -21600.0 << 21600.0;
    }
    void curveShape()
    {
        QFETCH(int, samples);
        QFETCH(double, firstOffset);
        QFETCH(double, lastOffset);
        const Date centre = utc("2024-05-01T16:00:00Z");
        const TideFace::Curve curve = TideFace::tideCurve(centre, 12, samples, false);
        QCOMPARE(curve.points.size(), qsizetype(samples));
        QCOMPARE(curve.current, TideFace::tideHeight(centre, false));
        if (samples == 0)
            return;
        QCOMPARE(curve.points.first().t.timeIntervalSince(centre), firstOffset);
        QVERIFY(std::abs(curve.points.last().t.timeIntervalSince(centre) - lastOffset) < 1e-6);
        for (const auto& p : curve.points)
            QCOMPARE(p.v, TideFace::tideHeight(p.t, false));
    }

    // The model's next event is a real turning point ahead, within the seven-hour window.
    void modelNextEvent_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::newRow("local morning") << "2024-05-01T12:10:00Z" << false;
        QTest::newRow("local evening") << "2024-05-01T23:40:00Z" << false;
        QTest::newRow("UTC noon") << "2024-05-01T12:00:00Z" << true;
        QTest::newRow("winter night") << "2024-12-21T03:33:20Z" << false;
    }
    void modelNextEvent()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        const Date date = utc(instant.toLatin1().constData());
        const auto event = TideFace::nextEvent(date, useUTC);
        QVERIFY(event);
        const double ahead = event->time.timeIntervalSince(date);
        QVERIFY(ahead > 0);
        QVERIFY(ahead < 7 * 3600.0);
        QCOMPARE(event->value, TideFace::tideHeight(event->time, useUTC));
        const double step = 50400.0 / 199.0;
        const double before = TideFace::tideHeight(event->time.addingTimeInterval(-step), useUTC);
        const double after = TideFace::tideHeight(event->time.addingTimeInterval(step), useUTC);
        if (event->type == u"H")
            QVERIFY(event->value > before && event->value > after);
        else
            QVERIFY(event->type == u"L" && event->value < before && event->value < after);
    }

    // The turns are where the water truly turns, and the reading of the next one
    // is one of the turns the chart marks, so both read the same minute.
    void nextAgreesWithTheChart_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<double>("width");
        QTest::newRow("morning, wide") << "2024-05-01T12:10:00Z" << false << 1200.0;
        QTest::newRow("before midnight, narrow") << "2024-05-02T03:40:00Z" << false << 400.0;
        QTest::newRow("UTC noon") << "2024-05-01T12:00:00Z" << true << 800.0;
        QTest::newRow("winter night") << "2024-12-21T03:33:20Z" << false << 800.0;
    }
    void nextAgreesWithTheChart()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(double, width);
        const Date date = utc(instant.toLatin1().constData());
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        const TideFace::Reading r = TideFace::reading(SizeF(width, 500), date, env);
        QVERIFY(r.next);
        QVERIFY(r.turns.contains(*r.next));
        QCOMPARE(TideFace::nextEvent(date, useUTC), r.next);
        // Fourteen hours hold two or three highs and lows, alternating, each a true turn.
        QVERIFY(r.turns.size() >= 2);
        for (qsizetype i = 0; i < r.turns.size(); ++i) {
            const TideFace::TideEvent& turn = r.turns[i];
            QVERIFY(std::abs(turn.time.timeIntervalSince(date)) < 25200);
            if (i > 0)
                QVERIFY(turn.type != r.turns[i - 1].type);
            for (const double d : {-20.0, 20.0}) {
                const double beside = TideFace::tideHeight(turn.time.addingTimeInterval(d), useUTC);
                QVERIFY(turn.type == u"H" ? beside < turn.value : beside > turn.value);
            }
        }
    }

    void interpolation_data()
    {
        QTest::addColumn<QList<double>>("heights");  // hourly from 10:00Z; a NaN height marks an out-of-order list
        QTest::addColumn<double>("offsetHours");
        QTest::addColumn<double>("expected");
        QTest::newRow("before the first") << QList<double>{1, 2, 3} << -5.0 << 1.0;
        QTest::newRow("at the first") << QList<double>{1, 2, 3} << 0.0 << 1.0;
        QTest::newRow("between") << QList<double>{1, 2, 3} << 1.25 << 2.25;
        QTest::newRow("falling") << QList<double>{3, 1} << 0.5 << 2.0;
        QTest::newRow("after the last") << QList<double>{1, 2, 3} << 9.0 << 3.0;
    }
    void interpolation()
    {
        QFETCH(QList<double>, heights);
        QFETCH(double, offsetHours);
        QFETCH(double, expected);
        const Date start = utc("2024-05-01T10:00:00Z");
        const TideData tide = stationData(start, heights);
        const auto got = TideFace::interpolatedHeight(start.addingTimeInterval(offsetHours * 3600), tide.points);
        QVERIFY(got);
        QCOMPARE(*got, expected);
    }

    void interpolationOddLists()
    {
        const Date start = utc("2024-05-01T10:00:00Z");
        QVERIFY(!TideFace::interpolatedHeight(start, {}));
        // Two points at the same time: the first of the pair.
        QList<TideData::Point> same{{start, 1.0}, {start.addingTimeInterval(3600), 2.0},
                                    {start.addingTimeInterval(3600), 5.0}, {start.addingTimeInterval(7200), 3.0}};
        QCOMPARE(*TideFace::interpolatedHeight(start.addingTimeInterval(3600), same), 2.0);
        // Out of order: the first neighbouring pair that brackets the instant counts
        // (1800 s → 7, 10800 s → 4), not the earlier pair 0 s → 7200 s.
        QList<TideData::Point> shuffled{{start, 1.0}, {start.addingTimeInterval(7200), 2.0},
                                        {start.addingTimeInterval(1800), 7.0}, {start.addingTimeInterval(10800), 4.0}};
        QCOMPARE(*TideFace::interpolatedHeight(start.addingTimeInterval(9000), shuffled), 4.6);
    }

    void stationEvent_data()
    {
        QTest::addColumn<QList<double>>("heights");  // hourly from 10:00Z
        QTest::addColumn<double>("afterHours");
        QTest::addColumn<QString>("type");           // empty: no event
        QTest::addColumn<int>("index");
        QTest::newRow("high first") << QList<double>{1, 2, 3, 2, 1, 2} << 0.5 << "H" << 2;
        QTest::newRow("low first") << QList<double>{3, 2, 1, 2, 3, 2} << 0.5 << "L" << 2;
        QTest::newRow("turn already past") << QList<double>{1, 2, 3, 2, 1, 2} << 2.0 << "L" << 4;
        QTest::newRow("plateau high at its first point") << QList<double>{1, 2, 3, 3, 2, 1} << 0.5 << "H" << 2;
        QTest::newRow("all in the past") << QList<double>{1, 2, 3, 2, 1, 2} << 12.0 << "" << 0;
        QTest::newRow("four points") << QList<double>{1, 3, 1, 3} << 0.0 << "" << 0;
        QTest::newRow("steady rise") << QList<double>{1, 2, 3, 4, 5, 6} << 0.0 << "" << 0;
    }
    void stationEvent()
    {
        QFETCH(QList<double>, heights);
        QFETCH(double, afterHours);
        QFETCH(QString, type);
        QFETCH(int, index);
        const Date start = utc("2024-05-01T10:00:00Z");
        const TideData tide = stationData(start, heights);
        const auto event = TideFace::stationNextEvent(start.addingTimeInterval(afterHours * 3600), tide.points);
        if (type.isEmpty()) {
            QVERIFY(!event);
            return;
        }
        QVERIFY(event);
        QCOMPARE(event->type, type);
        QCOMPARE(event->time, tide.points[index].time);
        QCOMPARE(event->value, heights[index]);
    }

    // Where the frame's numbers come from, with each part of the data present or missing, and
    // how old a station's predictions are said to be.
    void source_data()
    {
        QTest::addColumn<int>("tidePoints");  // -1: no tide; -2: no screen data at all
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("hoursOld");
        QTest::addColumn<bool>("station");
        QTest::addColumn<QString>("age");
        QTest::newRow("no screen data") << -2 << int(DataStatus::fresh) << 0.0 << false << "";
        QTest::newRow("no tide") << -1 << int(DataStatus::fresh) << 0.0 << false << "";
        QTest::newRow("no tide, stale") << -1 << int(DataStatus::stale) << 3.0 << false << "";
        QTest::newRow("one point") << 1 << int(DataStatus::fresh) << 0.0 << false << "";
        QTest::newRow("two points") << 2 << int(DataStatus::fresh) << 0.0 << true << "";
        QTest::newRow("stale station, 40 minutes") << 6 << int(DataStatus::stale) << 40 / 60.0 << true << "40 MIN AGO";
        QTest::newRow("stale station, 3 hours") << 6 << int(DataStatus::stale) << 3.0 << true << "3 H AGO";
        QTest::newRow("stale station, 23 hours") << 6 << int(DataStatus::stale) << 23.5 << true << "23 H AGO";
        // A day old, or of no known age, the predictions are no reading: the model stands in.
        QTest::newRow("stale station, a day") << 6 << int(DataStatus::stale) << 24.0 << false << "";
        QTest::newRow("stale station, a week") << 6 << int(DataStatus::stale) << 168.0 << false << "";
        QTest::newRow("stale station, no age") << 6 << int(DataStatus::stale) << -1.0 << false << "";
        QTest::newRow("unavailable station") << 6 << int(DataStatus::unavailable) << 0.0 << true << "";
        QTest::newRow("no location station") << 6 << int(DataStatus::noLocation) << 0.0 << true << "";
    }
    void source()
    {
        QFETCH(int, tidePoints);
        QFETCH(int, status);
        QFETCH(double, hoursOld);
        QFETCH(bool, station);
        QFETCH(QString, age);
        const Date date = utc("2024-05-01T12:30:00Z");
        FaceEnvironment env = environment();
        if (tidePoints != -2) {
            std::optional<TideData> tide;
            if (tidePoints >= 0)
                tide = stationData(utc("2024-05-01T10:00:00Z"), QList<double>{1, 2, 3, 2, 1, 2}.mid(0, tidePoints));
            env.data = screenWith(tide, DataStatus(status),
                                  hoursOld >= 0 ? std::optional(date.addingTimeInterval(-3600 * hoursOld)) : std::nullopt);
        }
        const TideFace::Reading r = TideFace::reading(SizeF(800, 480), date, env);
        QCOMPARE(r.station, station);
        QCOMPARE(r.age, age);
        QCOMPARE(r.unit, station ? QStringLiteral("M") : QStringLiteral("FT"));
        if (!station) {
            QCOMPARE(r.samples.size(), qsizetype(110));
            QCOMPARE(r.level, TideFace::tideHeight(date, false));
            // Missing pieces of data draw exactly what no data draws.
            FaceEnvironment bare = environment();
            render(QSize(800, 480), date, bare);
            QCOMPARE(render(QSize(800, 480), date, env), render(QSize(800, 480), date, bare));
        }
    }

    void modelSampleCountFollowsWidth()
    {
        const Date date = utc("2024-05-01T12:30:00Z");
        QCOMPARE(TideFace::reading(SizeF(559, 400), date, environment()).samples.size(), qsizetype(80));
        QCOMPARE(TideFace::reading(SizeF(560, 400), date, environment()).samples.size(), qsizetype(110));
    }

    // The live-shaped recording of a station's extremes.
    void recordedStation()
    {
        FaceEnvironment env = environment();
        env.data = screenWith(seattleFixture());
        const Date date = utc("2015-01-01T12:00:00Z");
        const TideFace::Reading r = TideFace::reading(SizeF(1200, 800), date, env);
        QVERIFY(r.station);
        QCOMPARE(r.samples.size(), qsizetype(8));
        // Between the 11:06 high (3.091) and the 15:51 low (2.098).
        QVERIFY(std::abs(r.level - (3.091 - 54.0 / 285.0 * 0.993)) < 1e-9);
        QVERIFY(!r.rising);
        QVERIFY(r.next);
        QCOMPARE(r.next->type, QStringLiteral("L"));
        QCOMPARE(r.next->time, utc("2015-01-01T15:51:00Z"));
        QCOMPARE(TideFace::compactTime(r.next->time), QStringLiteral("10:51"));
    }

    void compactTimeHasNoSpaces()
    {
        for (const char* iso : {"2024-05-01T04:05:00Z", "2024-05-01T17:45:00Z", "2024-12-01T23:59:00Z"}) {
            const QString t = TideFace::compactTime(utc(iso));
            QVERIFY(!t.isEmpty());
            QVERIFY(!t.contains(' '));
        }
        // The system zone, whatever the face is told about UTC.
        QCOMPARE(TideFace::compactTime(utc("2024-05-01T17:45:00Z")), QStringLiteral("13:45"));
    }

    void gridLines()
    {
        Path path;
        TideFace::addChartGridLines(path, 58, 384, 32, 768);
        const QPainterPath& q = path.qtPath();
        QCOMPARE(q.elementCount(), 10);
        for (int k = 0; k < 5; ++k) {
            const auto a = q.elementAt(2 * k), b = q.elementAt(2 * k + 1);
            QVERIFY(a.isMoveTo());
            QVERIFY(b.isLineTo());
            QCOMPARE(a.y, 58 + k * 96.0);
            QCOMPARE(b.y, a.y);
            QCOMPARE(a.x, 32.0);
            QCOMPARE(b.x, 768.0);
        }
    }

    // The now dot sits on the level at the frame date: in the middle for the model,
    // at the clamped time for a station.
    void nowDot_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("offsetHours");  // from the first station point; NaN for the model
        QTest::newRow("model wide") << QSize(800, 480) << qQNaN();
        QTest::newRow("model narrow") << QSize(400, 300) << qQNaN();
        QTest::newRow("station inside") << QSize(800, 480) << 3.0;
        QTest::newRow("station before its points") << QSize(800, 480) << -4.0;
        QTest::newRow("station after its points") << QSize(800, 480) << 30.0;
        QTest::newRow("station narrow") << QSize(400, 300) << 2.5;
    }
    void nowDot()
    {
        QFETCH(QSize, size);
        QFETCH(double, offsetHours);
        const double W = size.width(), H = size.height();
        const bool narrow = W < 560;
        const double pad = std::max(0.04 * W, 18.0);
        const double info = narrow ? 78 : 58;
        const double baseline = H - (narrow ? 32 : 38);
        const double chartHeight = std::max(baseline - info, 60.0);
        FaceEnvironment env = environment();
        Date date = utc("2024-05-01T12:30:00Z");
        double expectedX = W / 2;
        double expectedY = 0;
        if (std::isnan(offsetHours)) {
            const TideFace::Curve curve = TideFace::tideCurve(date, 12, narrow ? 80 : 110, false);
            double lo = 1e9, hi = -1e9;
            for (const auto& p : curve.points) {
                lo = std::min(lo, p.v);
                hi = std::max(hi, p.v);
            }
            expectedY = baseline - 0.06 * chartHeight - 0.82 * chartHeight * (curve.current - lo) / (hi - lo);
        } else {
            // Flat around the middle so that only the dot makes a tall accent run.
            const Date start = utc("2024-05-01T10:00:00Z");
            env.data = screenWith(stationData(start, {0, 1, 2, 2, 2, 2, 1, 0, 1, 2, 1, 0}));
            date = start.addingTimeInterval(offsetHours * 3600);
            const double span = 11 * 3600.0;
            const double clamped = std::clamp(offsetHours * 3600, 0.0, span);
            expectedX = pad + clamped / (span + 1) * (W - 2 * pad);
            const double level = *TideFace::interpolatedHeight(date, env.data->tide->points);
            expectedY = baseline - 0.06 * chartHeight - 0.82 * chartHeight * level / 2.0;
        }
        const QImage image = render(size, date, env);
        const auto [top, length] = longestAccentRun(image, int(std::floor(expectedX)));
        QVERIFY2(length >= 9 && length <= 14, qPrintable(QString::number(length)));
        QVERIFY2(std::abs(top + length / 2.0 - expectedY) <= 1.5,
                 qPrintable(QStringLiteral("dot centre %1, expected %2").arg(top + length / 2.0).arg(expectedY)));
        // Away from now the level line alone is thin.
        const int away = int(expectedX < W / 2 ? expectedX + 40 : expectedX - 40);
        QVERIFY(longestAccentRun(image, away).second < 9);
    }

    // Water fills the chart under the level line down to the baseline.
    void waterAndGround()
    {
        const QSize size(800, 480);
        const Date start = utc("2024-05-01T10:00:00Z");
        FaceEnvironment env = environment();
        env.data = screenWith(stationData(start, {0, 2, 0, 2, 0, 2}));
        const QImage image = render(size, start.addingTimeInterval(3600), env);
        const double baseline = 442;
        // Just above the baseline, across the chart, the water is accent-tinted.
        for (int x = 60; x < 740; x += 40) {
            const QColor c = image.pixelColor(x, int(baseline) - 4);
            QVERIFY2(c.blue() > 60 && c.blue() > c.red() + 20, qPrintable(QStringLiteral("x %1").arg(x)));
        }
        // Below the baseline there is no water.
        const QColor below = image.pixelColor(400, int(baseline) + 10);
        QVERIFY(below.blue() < 20);
        // A high-water dot (text colour: white) sits on each marked peak.
        const double pad = 32, chartWidth = 736, span = 5 * 3600.0, chartHeight = 384;
        for (int i : {1, 3}) {
            const double x = pad + i * 3600.0 / (span + 1) * chartWidth;
            const double y = baseline - 0.06 * chartHeight - 0.82 * chartHeight;
            const QColor dot = image.pixelColor(int(x), int(y));
            QVERIFY2(dot.red() > 180 && dot.green() > 180, qPrintable(QStringLiteral("peak %1").arg(i)));
        }
    }

    // The chart keeps a height of 60 on a low canvas; its ground runs below the baseline.
    void lowCanvasKeepsChartHeight()
    {
        const QImage image = render(QSize(800, 100), utc("2024-05-01T12:30:00Z"), environment());
        // Ground (pad 32 onwards) below the baseline at 62 adds to the band; left of the pad only the band.
        const QColor inGround = image.pixelColor(40, 80);
        const QColor bandOnly = image.pixelColor(10, 80);
        QVERIFY2(inGround.red() > bandOnly.red(), qPrintable(QStringLiteral("%1 vs %2").arg(inGround.red()).arg(bandOnly.red())));
    }

    // Readings: four cells, in a row when wide and two by two when narrow; hidden on a
    // compact canvas outside a widget, where the info band shrinks to 16.
    void readingsLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("widgetCompact");
        QTest::addColumn<bool>("widgetRendering");
        QTest::addColumn<bool>("secondRow");
        QTest::addColumn<bool>("shown");
        QTest::newRow("wide") << QSize(800, 480) << false << false << false << true;
        QTest::newRow("narrow") << QSize(400, 300) << false << false << true << true;
        QTest::newRow("square compact widget") << QSize(158, 158) << true << true << true << true;
        QTest::newRow("compact outside a widget") << QSize(400, 300) << true << false << false << false;
    }
    void readingsLayout()
    {
        QFETCH(QSize, size);
        QFETCH(bool, widgetCompact);
        QFETCH(bool, widgetRendering);
        QFETCH(bool, secondRow);
        QFETCH(bool, shown);
        FaceEnvironment env = environment();
        env.widgetCompact = widgetCompact;
        env.widgetRendering = widgetRendering;
        const QImage image = render(size, utc("2024-05-01T12:30:00Z"), env);
        const double W = size.width();
        const bool narrow = W < 560;
        const double pad = std::max(0.04 * W, 18.0);
        const double firstRow = narrow ? 22 : 18;
        // The first label starts at pad + inset.
        const int labelInk = countPixels(image, QRect(int(pad), int(firstRow) - 4, 40, 8), [](QColor c) { return bright(c, 70); });
        QCOMPARE(labelInk > 0, shown);
        if (!shown) {
            // Nothing but the faint band above the chart.
            QCOMPARE(countPixels(image, QRect(0, 0, size.width(), 15), [](QColor c) { return bright(c, 30); }), 0);
            return;
        }
        // The third cell's label: second row when narrow, third column when wide.
        const double columnWidth = (W - 2 * pad) / (narrow ? 2 : 4);
        const double inset = narrow ? 8 : 12;
        const QRect third = secondRow ? QRect(int(pad + inset), int(firstRow + (narrow ? 28 : 32)) - 4, 30, 8)
                                      : QRect(int(pad + 2 * columnWidth + inset), int(firstRow) - 4, 30, 8);
        QVERIFY(countPixels(image, third, [](QColor c) { return bright(c, 70); }) > 0);
    }

    // Old station predictions say how old they are, in amber at the top right, on the full chart
    // and on a wide compact widget's panel, by the rule every reading follows; a day old or more
    // they are not shown as the station's at all (the model's values, marked as such, stand in).
    void ageMark_data()
    {
        QTest::addColumn<double>("age");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("compactPanel");
        for (const bool panel : {false, true})
            for (const test::ReadingAgeCase& c : test::readingAgeCases())
                QTest::newRow(qPrintable(QString::fromLatin1(c.name) + (panel ? u", panel"_s : QString())))
                    << c.seconds << c.mark << c.shown << panel;
    }
    void ageMark()
    {
        QFETCH(double, age);
        QFETCH(QString, mark);
        QFETCH(bool, shown);
        QFETCH(bool, compactPanel);
        const Date now = utc("2015-01-01T12:00:00Z");
        FaceEnvironment env = environment();
        env.data = screenWith(seattleFixture(), age > 0 ? DataStatus::stale : DataStatus::fresh,
                              now.addingTimeInterval(-age));
        QSize size(800, 480);
        if (compactPanel) {
            env.widgetCompact = env.widgetRendering = true;
            size = QSize(338, 158);
        }
        QImage image;
        const QList<test::TextInk> texts = test::renderFaceTexts(TideFace(), size, now, env, 1.0, &image);
        const QString all = test::describeTexts(texts);
        QVERIFY2(!test::inkOfText(texts, u"STALE"_s), qPrintable(all));
        QCOMPARE(bool(test::inkOfText(texts, u"AGO"_s)), !mark.isEmpty());
        if (!mark.isEmpty()) {
            const std::optional<QRectF> ink = test::inkOfText(texts, mark);
            QVERIFY2(ink, qPrintable(all));
            // At the top right, and in amber.
            QVERIFY2(ink->right() > size.width() - 40 && ink->bottom() < 30, qPrintable(all));
            QVERIFY2(countPixels(image, ink->toAlignedRect(), isAmber) > 3, qPrintable(all));
        }
        // The station's own numbers only while they are a reading; the model's, marked, otherwise.
        QCOMPARE(bool(test::inkOfText(texts, compactPanel ? u"MODEL HARMONIC"_s : u"HARMONIC"_s)), !shown);
        if (!compactPanel)
            QCOMPARE(bool(test::inkOfText(texts, u"SEATTLE"_s)), shown);
    }

    // The panel of a wide compact widget says when its numbers come from the built-in model,
    // as the full chart's readings do: at the top right, clear of its other texts.
    void panelMarksModelValues_data()
    {
        QTest::addColumn<bool>("withTide");
        QTest::addColumn<bool>("marked");
        QTest::newRow("no station data: the model") << false << true;
        QTest::newRow("a station") << true << false;
    }
    void panelMarksModelValues()
    {
        QFETCH(bool, withTide);
        QFETCH(bool, marked);
        FaceEnvironment env = environment();
        env.widgetCompact = env.widgetRendering = true;
        env.data = screenWith(withTide ? std::optional<TideData>(seattleFixture()) : std::nullopt);
        const QSize size(338, 158);
        QImage image;
        const QList<test::TextInk> log =
            test::renderFaceTexts(TideFace(), size, utc("2015-01-01T12:00:00Z"), env, 1.0, &image);
        const auto mark = std::find_if(log.begin(), log.end(),
                                       [](const test::TextInk& t) { return t.text == QLatin1String("MODEL HARMONIC"); });
        QCOMPARE(mark != log.end(), marked);
        const double pad = std::max(0.055 * 338, 18.0);
        const QRect topRight(int(338 - pad) - 90, 20 - 7, 90, 14);
        QCOMPARE(countPixels(image, topRight, [](QColor c) { return c.alpha() > 100; }) > 10, marked);
        if (!marked)
            return;
        QVERIFY(QRectF(image.rect()).contains(mark->ink));
        for (const test::TextInk& other : log)
            if (&other != &*mark)
                QVERIFY2(!other.ink.intersects(mark->ink), qPrintable(other.text));
    }

    // The compact panel: a wide compact widget shows a title, a time, a level and a
    // bare curve with no water, grid or now marker.
    void compactPanel()
    {
        FaceEnvironment env = environment();
        env.widgetCompact = env.widgetRendering = true;
        const QSize size(338, 158);
        const QImage image = render(size, utc("2024-05-01T12:30:00Z"), env);
        const double pad = std::max(0.055 * 338, 18.0);
        // Title and event time at the left.
        QVERIFY(countPixels(image, QRect(int(pad), 14, 40, 12), [](QColor c) { return bright(c, 70); }) > 0);
        QVERIFY(countPixels(image, QRect(int(pad), 36, 40, 18), [](QColor c) { return bright(c, 150); }) > 0);
        // Level at the right in the accent.
        QVERIFY(countPixels(image, QRect(int(338 - pad) - 40, 38, 40, 14), nearAccent) > 0);
        // No fill under the curve: the bottom strip above the panel's baseline stays almost empty.
        const double baseline = 158 - std::max(0.09 * 158, 14.0);
        const int lit = countPixels(image, QRect(int(pad), int(baseline) - 2, int(338 - 2 * pad), 1),
                                    [](QColor c) { return bright(c, 30); });
        QVERIFY2(lit < 0.3 * (338 - 2 * pad), qPrintable(QString::number(lit)));
        // The same widget as a square gets the full chart, water and all.
        const QImage square = render(QSize(158, 158), utc("2024-05-01T12:30:00Z"), env);
        const int water = countPixels(square, QRect(20, 158 - 32 - 3, 118, 1), [](QColor c) { return c.blue() > 40; });
        QVERIFY2(water > 100, qPrintable(QString::number(water)));
    }

    // Station labels are cut to what fits a column; an empty one reads NOAA.
    void stationLabelWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("shownLength");
        QTest::newRow("16 on 400") << 400 << "Friday Harbor WA" << 16;
        QTest::newRow("25 on 400") << 400 << "Seattle Puget Sound Wash." << 19;
        QTest::newRow("25 on 200") << 200 << "Seattle Puget Sound Wash." << 7;
        QTest::newRow("empty") << 400 << "" << 4;
    }
    void stationLabelWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, label);
        QFETCH(int, shownLength);
        // Measure the drawn label's ink against the same text set directly.
        FaceEnvironment env = environment();
        const Date start = utc("2024-05-01T10:00:00Z");
        env.data = screenWith(stationData(start, {0, 1, 2, 1, 0, 1}, label));
        const QSize size(width, 300);
        const QImage image = render(size, start.addingTimeInterval(3600), env);
        const double pad = std::max(0.04 * width, 18.0);
        const QRect valueRow(int(pad) + 8, 22 + 14 - 8, int((width - 2 * pad) / 2) - 8, 16);
        const QString expected = label.isEmpty() ? QStringLiteral("NOAA") : label.left(shownLength).toUpper();
        QCOMPARE(expected.size(), qsizetype(shownLength));
        const QImage reference = test::renderDrawing(size, [&](GraphicsContext& c) {
            c.draw(Text(expected).font(Font::system(13, FontWeight::semibold, FontDesign::rounded))
                       .foregroundColor(Color::white().withOpacity(0.9)),
                   PointF(pad + 8, 22 + 14), UnitPoint::leading());
        }, kBackground);
        const auto inkWidth = [&](const QImage& img) {
            int right = -1;
            for (int y = valueRow.top(); y <= valueRow.bottom(); ++y)
                for (int x = valueRow.left(); x <= std::min(valueRow.right(), img.width() - 1); ++x)
                    if (bright(img.pixelColor(x, y), 120))
                        right = std::max(right, x);
            return right;
        };
        QCOMPARE(inkWidth(image), inkWidth(reference));
    }

    // Every reading, the age of old predictions and the turning-point labels stand apart and on
    // the canvas, in the widgets the face is offered in and on a small square: a value too
    // wide for its cell is set smaller, the age rises above a label it would cover, and
    // a turning-point label that would land on a reading takes the dot's other side.
    void textsStandApart_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("station");
        QTest::addColumn<QString>("date");
        QTest::newRow("small widget, model") << QSize(170, 170) << true << false << "2026-03-14T17:41:07Z";
        QTest::newRow("small widget, model, high ahead") << QSize(170, 170) << true << false << "2024-05-01T12:30:00Z";
        QTest::newRow("small widget, stale station") << QSize(170, 170) << true << true << "2015-01-01T12:00:00Z";
        QTest::newRow("square 158, stale station") << QSize(158, 158) << true << true << "2015-01-01T18:00:00Z";
        QTest::newRow("large widget, stale station") << QSize(364, 382) << false << true << "2015-01-01T12:00:00Z";
        QTest::newRow("large widget, model") << QSize(364, 382) << false << false << "2026-03-14T17:41:07Z";
        QTest::newRow("extra large widget, model") << QSize(768, 382) << false << false << "2026-03-14T17:41:07Z";
    }
    void textsStandApart()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        QFETCH(bool, station);
        QFETCH(QString, date);
        FaceEnvironment env = environment();
        env.widgetRendering = true;
        env.widgetCompact = compact;
        if (station)
            env.data = threeHoursOld(utc(qPrintable(date)));
        const double scale = 2;
        const QList<test::TextInk> texts = test::renderFaceTexts(TideFace(), size, utc(qPrintable(date)), env, scale);
        const QString all = test::describeTexts(texts);
        const QRectF canvas(0, 0, size.width() * scale, size.height() * scale);
        for (const QString& reading : {QStringLiteral("LEVEL"), QStringLiteral("STATE"), QStringLiteral("NEXT"),
                                       QStringLiteral(" FT"), QStringLiteral("ING")}) {
            if (station && reading == u" FT")
                continue;
            QVERIFY2(test::inkOfText(texts, reading), qPrintable(reading + QStringLiteral(" missing: ") + all));
        }
        if (station)
            QVERIFY2(test::inkOfText(texts, QStringLiteral("3 H AGO")), qPrintable(all));
        const QString crowded = test::crowdedTexts(texts, canvas);
        QVERIFY2(crowded.isEmpty(), qPrintable(crowded));
    }

    // The turning points' times stand off the level line (and its glow) in every shape, a small
    // widget's sharp turns included, and the chart still names a high and a low there.
    void turningTimesStandOffTheLine_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("station");
        QTest::addColumn<QString>("date");
        QTest::newRow("small widget, station") << QSize(170, 170) << true << true << "2026-06-21T17:47:20Z";
        QTest::newRow("small widget, station, later") << QSize(170, 170) << true << true << "2026-06-21T21:10:00Z";
        QTest::newRow("small widget, model") << QSize(170, 170) << true << false << "2026-03-14T17:41:07Z";
        QTest::newRow("small widget, model, high ahead") << QSize(170, 170) << true << false << "2024-05-01T12:30:00Z";
        QTest::newRow("large widget, station") << QSize(364, 382) << false << true << "2026-06-21T17:47:20Z";
        QTest::newRow("square, station") << QSize(1080, 1080) << false << true << "2026-06-21T17:47:20Z";
    }
    void turningTimesStandOffTheLine()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        QFETCH(bool, station);
        QFETCH(QString, date);
        const Date now = utc(qPrintable(date));
        FaceEnvironment env = environment();
        env.widgetRendering = size.width() < 400;
        env.widgetCompact = compact;
        if (station) {
            // Hourly predictions that turn every six hours or so, over a day and a half.
            QList<double> heights;
            for (int hour = -6; hour < 30; ++hour)
                heights.append(1.5 + std::sin(hour / 2.0));
            env.data = screenWith(stationData(now.addingTimeInterval(-6 * 3600.0), heights));
        }
        const double scale = 2;
        const QList<test::TextInk> texts = test::renderFaceTexts(TideFace(), size, now, env, scale);
        // The chart's times come after the readings (the last of which, NEXT's value, is one too).
        const auto next = std::find_if(texts.begin(), texts.end(), [](const test::TextInk& t) { return t.text == u"NEXT"; });
        QVERIFY2(next != texts.end() && next + 1 != texts.end(), qPrintable(test::describeTexts(texts)));
        QStringList named;
        for (const test::TextInk& t : QList<test::TextInk>(next + 2, texts.end())) {
            if (!(t.text.startsWith(u"H ") || t.text.startsWith(u"L ")))
                continue;
            named << t.text.left(1);
            // The line's own colour, bright where it runs, on the chart drawn without this time.
            const QImage bare = test::renderFaceWithoutText(TideFace(), size, now, env, t.text, scale);
            const int onLine = countPixels(bare, t.ink.toAlignedRect(), nearAccent);
            QVERIFY2(onLine == 0, qPrintable(u"%1 lies on the level line (%2 px): %3"_s.arg(t.text).arg(onLine).arg(
                                      test::describeTexts(texts))));
        }
        QVERIFY2(named.contains(u"H"_s) && named.contains(u"L"_s), qPrintable(test::describeTexts(texts)));
    }

    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::newRow("0x0") << QSize(0, 0) << false;
        QTest::newRow("1x1") << QSize(1, 1) << false;
        QTest::newRow("0x300") << QSize(0, 300) << false;
        QTest::newRow("3000x200") << QSize(3000, 200) << false;
        QTest::newRow("3000x200 panel") << QSize(3000, 200) << true;
        QTest::newRow("20x3000") << QSize(20, 3000) << false;
    }
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        FaceEnvironment env = environment();
        env.widgetCompact = env.widgetRendering = compact;
        env.data = threeHoursOld(utc("2015-01-01T12:00:00Z"));
        const QImage image = render(size, utc("2015-01-01T12:00:00Z"), env);
        if (size.width() * size.height() == 0)
            return;
        if (size.width() < 40) {
            // Too narrow for a chart: below the readings there is never a curve.
            QCOMPARE(countPixels(image, QRect(0, 100, size.width(), size.height() - 100), nearAccent), 0);
            return;
        }
        QVERIFY(countPixels(image, image.rect(), nearAccent) > 0);
    }

    void deterministic()
    {
        FaceEnvironment env = environment();
        env.data = screenWith(seattleFixture());
        const Date date = utc("2015-01-01T12:00:00.250Z");
        render(QSize(1200, 800), date, env);
        QCOMPARE(render(QSize(1200, 800), date, env), render(QSize(1200, 800), date, env));
        env.data.reset();
        QCOMPARE(render(QSize(1200, 800), date, env), render(QSize(1200, 800), date, env));
    }

    // The palette colours the water and the text.
    void palettes()
    {
        const Date date = utc("2024-05-01T12:30:00Z");
        for (const FacePalette& palette : TideFace::descriptor().customPalettes) {
            FaceEnvironment env = environment();
            env.palette = palette;
            const QImage image = test::renderFace(TideFace(), QSize(800, 480), date, env, palette.background);
            // The water just above the baseline leans towards the accent.
            const QColor water = image.pixelColor(400, 442 - 3);
            const QColor bg = palette.background.toQColor();
            const QColor accent = palette.accent.toQColor();
            const auto distance = [](QColor a, QColor b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            };
            QVERIFY2(distance(water, accent) < distance(bg, accent), qPrintable(palette.id));
        }
    }
};

QTEST_MAIN(TestTideFace)
#include "tst_TideFace.moc"
