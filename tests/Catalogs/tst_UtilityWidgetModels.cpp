/*
 * Checks how snapshots of weather and tide data become the values that the rain, forecast and tide
 * widgets show. Two helpers build a snapshot, a test fills in or breaks single fields, and a model
 * is then constructed from the snapshot and an explicit time, so no result depends on the real
 * clock. The constructor does all the work: it decides the availability and derives the numbers,
 * and the tests read its fields afterwards. The availability rule is shared, so one table drives
 * all three models. Broken numbers such as NaN are fed in on purpose, to show what each model
 * makes of them.
 */
#include "Catalogs/UtilityWidgetModels.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace horvex;
using test::utc;

namespace {

const Date kNow = utc("2026-03-10T12:00:00Z");
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The weather starts out empty and no fetch time is set, so a test sees only the readings it adds
// itself.
ScreenData withWeather(DataStatus status = DataStatus::fresh)
{
    ScreenData data;
    data.location = GeoLocation{40.7, -74.0, QStringLiteral("Here"), std::nullopt};
    data.weather = WeatherData{};
    data.status = status;
    return data;
}

// Points are appended in the order given, so a caller can hand the model an unsorted list. The
// fetch time is fixed at 07:40, which a test of ages has to replace.
ScreenData withTide(QList<std::pair<const char*, double>> points, DataStatus status = DataStatus::fresh)
{
    ScreenData data;
    data.location = GeoLocation{40.7, -74.0, QStringLiteral("Here"), std::nullopt};
    TideData tide;
    tide.stationLabel = QStringLiteral("Sandy Hook");
    for (const auto& [iso, h] : points)
        tide.points.append({utc(iso), h});
    data.tide = tide;
    data.fetchedAt = utc("2026-03-10T07:40:00Z");
    data.status = status;
    return data;
}

} // namespace

class TestUtilityWidgetModels : public QObject {
    Q_OBJECT
private slots:
    // Halves go up and the result is held to 0 to 100. Converting NaN, an infinity or a huge
    // double to int is undefined in C++, so these must be dealt with before the conversion: NaN
    // counts as 0, and the infinities go to the nearer end.
    void percentRounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("half up") << 49.5 << 50;
        QTest::newRow("37.5") << 37.5 << 38;
        QTest::newRow("above 100") << 120.0 << 100;
        QTest::newRow("negative") << -5.0 << 0;
        QTest::newRow("NaN") << kNaN << 0;
        QTest::newRow("infinity") << kInf << 100;
        QTest::newRow("minus infinity") << -kInf << 0;
        QTest::newRow("largest double") << std::numeric_limits<double>::max() << 100;
    }
    void percentRounding()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(percentRounded(value), expected);
    }

    void weatherSymbols_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("0") << qint64(0) << "sun.max.fill";
        QTest::newRow("2") << qint64(2) << "cloud.sun.fill";
        QTest::newRow("3") << qint64(3) << "cloud.fill";
        QTest::newRow("48") << qint64(48) << "cloud.fog.fill";
        QTest::newRow("57") << qint64(57) << "cloud.drizzle.fill";
        QTest::newRow("65") << qint64(65) << "cloud.rain.fill";
        QTest::newRow("82") << qint64(82) << "cloud.rain.fill";
        QTest::newRow("75") << qint64(75) << "cloud.snow.fill";
        QTest::newRow("86") << qint64(86) << "cloud.snow.fill";
        // 68 lies between two codes that have symbols of their own, yet gets the plain cloud.
        // Codes without a symbol, whether in a gap, above the range or negative, end there and not
        // in an error.
        QTest::newRow("68") << qint64(68) << "cloud.fill";
        QTest::newRow("96") << qint64(96) << "cloud.bolt.rain.fill";
        QTest::newRow("100") << qint64(100) << "cloud.fill";
        QTest::newRow("negative") << qint64(-1) << "cloud.fill";
    }
    void weatherSymbols()
    {
        QFETCH(qint64, code);
        QFETCH(QString, symbol);
        QCOMPARE(WeatherSymbol::symbolName(code), symbol);
    }

    void rainChanceFromNow()
    {
        ScreenData data = withWeather();
        data.weather->precipProbabilityNow = 37.5;
        data.weather->precipitationMm = 1.04;
        const RainWidgetModel model(data, kNow);
        QCOMPARE(model.availability, UtilityAvailability::available);
        // The chance is rounded to a whole percent, from 37.5 to 38, while the rainfall below
        // keeps its decimals.
        QCOMPARE(model.chancePercent, std::optional<int>(38));
        QCOMPARE(model.rainfallMM, std::optional<double>(1.04));
    }

    void rainHourlyWindow()
    {
        // Points an hour back are dropped, twenty minutes back kept.
        ScreenData data = withWeather();
        data.weather->hourly = {{kNow.addingTimeInterval(-3600), 10, 90},
                                {kNow.addingTimeInterval(-1200), 10, 40},
                                {kNow.addingTimeInterval(2400), 10, 55}};
        const RainWidgetModel model(data, kNow);
        QCOMPARE(model.hourlyProbabilities, QList<double>({40, 55}));
        // No chance for the present moment was set, so the first hourly point that was kept
        // supplies it: 40, not the dropped 90.
        QCOMPARE(model.chancePercent, std::optional<int>(40));
    }

    void rainKeepsTwentyFourHoursAndClamps()
    {
        ScreenData data = withWeather();
        // Hour 0 has NaN, hour 1 has 150 and the rest have -3. After clamping they read 0, 100 and
        // 0, so a broken hour keeps its place in the list and does not shift the later ones.
        for (int i = 0; i < 30; ++i)
            data.weather->hourly.append({kNow.addingTimeInterval(i * 3600.0), 0, i == 0 ? kNaN : (i == 1 ? 150 : -3)});
        const RainWidgetModel model(data, kNow);
        QCOMPARE(model.hourlyProbabilities.size(), 24);
        QCOMPARE(model.hourlyProbabilities[0], 0.0);
        QCOMPARE(model.hourlyProbabilities[1], 100.0);
        QCOMPARE(model.hourlyProbabilities[2], 0.0);
    }

    void rainWithoutChance()
    {
        ScreenData data = withWeather();
        data.weather->precipitationMm = 0.2;
        RainWidgetModel model(data, kNow);
        // A rainfall amount is enough for the widget to be available, even with no chance to show.
        QCOMPARE(model.availability, UtilityAvailability::available);
        QVERIFY(!model.chancePercent);
        QCOMPARE(model.rainfallMM, std::optional<double>(0.2));

        data.weather->precipitationMm.reset();
        data.status = DataStatus::stale;
        model = RainWidgetModel(data, kNow);
        QCOMPARE(model.availability, UtilityAvailability::unavailable);
        // Comparing with a default model shows that an unavailable one carries no leftover values,
        // not just a different availability.
        QCOMPARE(model, RainWidgetModel());
    }

    // Availability by the rule every reading follows: what is marked stale (by its own fetch,
    // else by the snapshot's status) carries its age, and a day old or more, or of unknown age,
    // is no reading.
    void availabilityByAge_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("hoursOld");  // the snapshot's fetch; negative: none
        QTest::addColumn<int>("ownFetch");     // -1: none, 0: a fresh one now, 1: a stale one 2 h old
        QTest::addColumn<int>("expected");
        QTest::addColumn<double>("age");       // seconds; negative: none
        using A = UtilityAvailability;
        QTest::newRow("fresh") << int(DataStatus::fresh) << 3.0 << -1 << int(A::available) << -1.0;
        QTest::newRow("stale, 3 h") << int(DataStatus::stale) << 3.0 << -1 << int(A::stale) << 3 * 3600.0;
        // 25 hours is past the limit of one day, so the reading is dropped altogether and no age
        // is reported for it.
        QTest::newRow("stale, 25 h") << int(DataStatus::stale) << 25.0 << -1 << int(A::unavailable) << -1.0;
        QTest::newRow("stale, of unknown age") << int(DataStatus::stale) << -1.0 << -1 << int(A::unavailable) << -1.0;
        // The status alone does not hide data: when the snapshot holds readings, they are shown,
        // with no age.
        QTest::newRow("unavailable, taken as handed over")
            << int(DataStatus::unavailable) << -1.0 << -1 << int(A::available) << -1.0;
        // The reading's own fetch wins over the snapshot in both directions. Here it makes a stale
        // snapshot available; in the next row it makes a fresh one stale, with the age counted
        // from the own fetch, 7200 seconds, and not from the snapshot's 0.
        QTest::newRow("stale snapshot, own fetch now") << int(DataStatus::stale) << 3.0 << 0 << int(A::available) << -1.0;
        QTest::newRow("fresh snapshot, own fetch old") << int(DataStatus::fresh) << 0.0 << 1 << int(A::stale) << 2 * 3600.0;
        QTest::newRow("noLocation") << int(DataStatus::noLocation) << 3.0 << -1 << int(A::noLocation) << -1.0;
    }
    void availabilityByAge()
    {
        QFETCH(int, status);
        QFETCH(double, hoursOld);
        QFETCH(int, ownFetch);
        QFETCH(int, expected);
        QFETCH(double, age);
        // Puts the row's status and fetch times on a copy of the snapshot. The fetch time is
        // cleared first because the tide helper sets one, which would otherwise give the rows of
        // unknown age an age.
        auto aged = [&](ScreenData data) {
            data.status = DataStatus(status);
            data.fetchedAt.reset();
            if (hoursOld >= 0)
                data.fetchedAt = kNow.addingTimeInterval(-hoursOld * 3600);
            std::optional<ReadingFetch> own;
            if (ownFetch == 0)
                own = ReadingFetch{kNow, false};
            else if (ownFetch == 1)
                own = ReadingFetch{kNow.addingTimeInterval(-2 * 3600), true};
            // Both readings get the same fetch, so the weather models and the tide model can be
            // held to one expected result.
            data.weatherFetch = data.tideFetch = own;
            return data;
        };
        ScreenData data = withWeather();
        data.weather->precipProbabilityNow = 30;
        // With a chance for rain, a day for the forecast and two tide points, each model has
        // something to show. An unavailable result can then only come from the status or the age.
        data.weather->daily.append(WeatherData::DayPoint::fromInstant(kNow, 1, 20, 10, 12.5));
        data = aged(data);
        const ScreenData tide = aged(withTide({{"2026-03-10T00:00:00Z", 1.0}, {"2026-03-10T06:00:00Z", 2.0}}));
        const std::optional<double> expectedAge = age >= 0 ? std::optional(age) : std::nullopt;
        const RainWidgetModel rain(data, kNow);
        const SevenDayForecastWidgetModel forecast(data, kNow);
        const TideClockWidgetModel tides(tide, kNow);
        QCOMPARE(int(rain.availability), expected);
        QCOMPARE(int(forecast.availability), expected);
        QCOMPARE(int(tides.availability), expected);
        QCOMPARE(rain.age, expectedAge);
        QCOMPARE(forecast.age, expectedAge);
        QCOMPARE(tides.age, expectedAge);
        if (UtilityAvailability(expected) == UtilityAvailability::noLocation
            || UtilityAvailability(expected) == UtilityAvailability::unavailable) {
            // A model without a reading must not keep old content that a view could draw next to
            // the notice.
            QVERIFY(rain.hourlyProbabilities.isEmpty());
            QVERIFY(forecast.days.isEmpty());
            QVERIFY(tides.station.isEmpty());
        }
    }

    void forecastDays()
    {
        ScreenData data = withWeather();
        for (int i = 0; i < 10; ++i)
            data.weather->daily.append(
                WeatherData::DayPoint::fromInstant(kNow.addingTimeInterval(i * 86400.0), i, 20 + i, 10, i == 0 ? 12.5 : kNaN));
        // Ten days go in and the first seven come out, so the last one kept is day 6 with a high
        // of 20 + 6 = 26.
        const SevenDayForecastWidgetModel model(data, kNow);
        QCOMPARE(model.days.size(), 7);
        // 12.5 becomes 13. Rounding halves to the even neighbour would give 12 here, though it
        // would give the same as rounding up for 37.5 and 49.5.
        QCOMPARE(model.days[0].precipitationPercent, 13);
        QCOMPARE(model.days[1].precipitationPercent, 0);
        QCOMPARE(model.days[6].highC, 26.0);
        data.weather->daily.clear();
        QCOMPARE(SevenDayForecastWidgetModel(data, kNow).availability, UtilityAvailability::unavailable);
    }

    void tideLevelsAndEvents_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("rising");
        QTest::addColumn<bool>("isHigh");
        QTest::addColumn<QString>("eventTime");
        QTest::addColumn<double>("eventHeight");
        // The level lies on the straight line between the neighbouring points: 03:00 is halfway
        // from 1.0 to 2.0, which gives 1.5. The next event is the point where the rise turns, at
        // 06:00.
        QTest::newRow("03:00") << "2026-03-10T03:00:00Z" << 1.5 << true << true << "2026-03-10T06:00:00Z" << 2.0;
        // One of the six hours from 2.0 down to 0.5 has passed, so the level is 2.0 - 1.5 / 6 =
        // 1.75. The next event is a low, because the height climbs again to 1.8 after it.
        QTest::newRow("07:00") << "2026-03-10T07:00:00Z" << 1.75 << false << false << "2026-03-10T12:00:00Z" << 0.5;
        // Before the data begins, the level is held at the first height instead of being extended
        // backwards, and the trend is that of the first stretch.
        QTest::newRow("before the first point") << "2026-03-09T20:00:00Z" << 1.0 << true << true
                                                << "2026-03-10T06:00:00Z" << 2.0;
    }
    void tideLevelsAndEvents()
    {
        QFETCH(QString, now);
        QFETCH(double, level);
        QFETCH(bool, rising);
        QFETCH(bool, isHigh);
        QFETCH(QString, eventTime);
        QFETCH(double, eventHeight);
        // Out of order on purpose: the model sorts.
        const ScreenData data = withTide({{"2026-03-10T12:00:00Z", 0.5},
                                          {"2026-03-10T00:00:00Z", 1.0},
                                          {"2026-03-10T18:00:00Z", 1.8},
                                          {"2026-03-10T06:00:00Z", 2.0}});
        const TideClockWidgetModel model(data, utc(qPrintable(now)));
        QVERIFY(model.levelM);
        QVERIFY(std::abs(*model.levelM - level) < 1e-9);
        QCOMPARE(model.isRising, std::optional<bool>(rising));
        QVERIFY(model.nextEvent);
        QCOMPARE(model.nextEvent->isHigh, isHigh);
        QCOMPARE(model.nextEvent->time, utc(qPrintable(eventTime)));
        QCOMPARE(model.nextEvent->heightM, eventHeight);
        // The chart takes the heights in time order, not in the order they were handed over.
        QCOMPARE(model.chartLevels, QList<double>({1.0, 2.0, 0.5, 1.8}));
        QCOMPARE(model.station, QStringLiteral("Sandy Hook"));
        QCOMPARE(model.updatedAt, std::optional<Date>(utc("2026-03-10T07:40:00Z")));
    }

    void tideTooFewPoints()
    {
        QCOMPARE(TideClockWidgetModel(withTide({{"2026-03-10T00:00:00Z", 1.0}}), kNow).availability,
                 UtilityAvailability::unavailable);
        // Two points are enough for a reading but not for an event: neither has a neighbour on
        // both sides to turn against, and both lie before the current time.
        const TideClockWidgetModel two(withTide({{"2026-03-10T00:00:00Z", 1.0}, {"2026-03-10T06:00:00Z", 2.0}}), kNow);
        QCOMPARE(two.availability, UtilityAvailability::available);
        QVERIFY(!two.nextEvent);
    }

    void tideWithBrokenHeightsHasNoTrend()
    {
        // A height that is not a number gives no level and no trend, never "falling".
        const TideClockWidgetModel model(
            withTide({{"2026-03-10T00:00:00Z", kNaN}, {"2026-03-10T18:00:00Z", kNaN}, {"2026-03-10T20:00:00Z", 1.0}}),
            kNow);
        // Availability goes by the points being there, not by their heights, so broken heights
        // leave the widget available.
        QCOMPARE(model.availability, UtilityAvailability::available);
        QVERIFY(!model.levelM);
        // A comparison with NaN is false, so a bare test for a higher next point would answer
        // "falling". The trend has to stay empty instead.
        QVERIFY(!model.isRising);
    }
};

QTEST_GUILESS_MAIN(TestUtilityWidgetModels)
#include "tst_UtilityWidgetModels.moc"
