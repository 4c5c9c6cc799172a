#include "Catalogs/HomeUtilityModels.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace horvex;
using test::utc;

namespace {

using Kind = Astro::GoldenHourWindow::Kind;

Astro::GoldenHourWindow window(Kind kind, const char* start, const char* end)
{
    return Astro::GoldenHourWindow{kind, utc(start), utc(end)};
}

HomeGoldenHourModel model(const char* now, QList<Astro::GoldenHourWindow> windows,
                          Astro::SolarDayState state = Astro::SolarDayState::polarNight())
{
    return HomeGoldenHourModel(utc(now), GeoLocation{51.5, -0.1, QStringLiteral("London"), std::nullopt},
                               std::move(windows), state);
}

const QList<Astro::GoldenHourWindow> kDay{
    window(Kind::morning, "2026-03-10T06:00:00Z", "2026-03-10T07:00:00Z"),
    window(Kind::evening, "2026-03-10T17:00:00Z", "2026-03-10T18:00:00Z"),
    window(Kind::morning, "2026-03-11T06:00:00Z", "2026-03-11T07:00:00Z"),
};

} // namespace

class TestHomeUtilityModels : public QObject {
    Q_OBJECT
private slots:
    void utilityKinds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("kind");
        QTest::newRow("temperature") << "temperature" << int(HomeUtilityKind::temperature);
        QTest::newRow("rain") << "rain" << int(HomeUtilityKind::rain);
        QTest::newRow("moon") << "moon-phase" << int(HomeUtilityKind::moonPhase);
        QTest::newRow("golden") << "golden-hour" << int(HomeUtilityKind::goldenHour);
        QTest::newRow("tide") << "tide" << int(HomeUtilityKind::tide);
        QTest::newRow("world") << "world-moments" << int(HomeUtilityKind::worldMoments);
        QTest::newRow("forecast") << "seven-day-forecast" << int(HomeUtilityKind::sevenDayForecast);
        QTest::newRow("capital") << "Temperature" << -1;
        QTest::newRow("camel case") << "sevenDayForecast" << -1;
        QTest::newRow("spaces") << " tide " << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void utilityKinds()
    {
        QFETCH(QString, id);
        QFETCH(int, kind);
        const auto k = homeUtilityKind(id);
        QCOMPARE(k ? int(*k) : -1, kind);
    }

    void dayParts_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("phrase");
        const QList<std::pair<int, const char*>> rows{
            {0, "In the quiet hours"}, {4, "In the quiet hours"}, {5, "Waking up"}, {8, "Waking up"},
            {9, "Starting the day"}, {11, "Starting the day"}, {12, "At midday"}, {13, "At midday"},
            {14, "In the afternoon"}, {17, "In the afternoon"}, {18, "Winding down"}, {21, "Winding down"},
            {22, "In the quiet hours"}, {23, "In the quiet hours"}};
        for (const auto& [hour, phrase] : rows)
            QTest::newRow(qPrintable(QString::number(hour))) << hour << QString::fromLatin1(phrase);
    }
    void dayParts()
    {
        QFETCH(int, hour);
        QFETCH(QString, phrase);
        QCOMPARE(dayPartPhrase(hour), phrase);
    }

    void worldMomentsInTheirZones()
    {
        // 2026-07-01 12:30 UTC: London on summer time, Sydney in winter, New York on daylight time.
        const QList<HomeWorldMomentModel> all = worldMomentCities(utc("2026-07-01T12:30:00Z"), 10);
        QCOMPARE(all.size(), 7);
        const QStringList times{"13:30", "16:30", "18:00", "21:30", "22:30", "08:30", "05:30"};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(all[i].time, times[i]);
        QCOMPARE(all[0].city, QStringLiteral("London"));
        QCOMPARE(all[2].id, QStringLiteral("Asia/Kolkata"));
        QCOMPARE(all[5].description, QStringLiteral("Waking up"));
        QCOMPARE(all[3].description, QStringLiteral("Winding down"));
        // In January the same instant falls differently: London on GMT, Sydney on daylight time.
        const QList<HomeWorldMomentModel> winter = worldMomentCities(utc("2026-01-15T12:30:00Z"), 7);
        QCOMPARE(winter[0].time, QStringLiteral("12:30"));
        QCOMPARE(winter[4].time, QStringLiteral("23:30"));
        QVERIFY(worldMomentCities(utc("2026-01-15T12:30:00Z"), 0).isEmpty());
        QVERIFY(worldMomentCities(utc("2026-01-15T12:30:00Z"), -3).isEmpty());
        QCOMPARE(worldMomentCities(utc("2026-01-15T12:30:00Z"), 3).size(), 3);
    }

    void invalidZoneReadsGMT()
    {
        const HomeWorldMomentModel m =
            HomeWorldMomentModel::make(QStringLiteral("Nowhere"), QStringLiteral("Mars/Olympus"), utc("2026-01-15T04:05:00Z"));
        QCOMPARE(m.id, QStringLiteral("Mars/Olympus"));
        QCOMPARE(m.time, QStringLiteral("04:05"));
        QCOMPARE(m.description, QStringLiteral("In the quiet hours"));
    }

    void worldMomentLimits()
    {
        QCOMPARE(worldMomentLimit(0), 2);
        QCOMPARE(worldMomentLimit(1), 3);
        QCOMPARE(worldMomentLimit(2), 5);
        QCOMPARE(worldMomentLimit(3), 7);
    }

    void countdowns_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59.2 minutes") << 59.2 * 60 << "1h 0m";
        QTest::newRow("59 minutes") << 59.0 * 60 << "59m";
        QTest::newRow("30 seconds") << 30.0 << "1m";
        QTest::newRow("past") << -600.0 << "0m";
        QTest::newRow("61 minutes") << 61.0 * 60 << "1h 1m";
        QTest::newRow("120 minutes") << 120.0 * 60 << "2h 0m";
        QTest::newRow("absurdly far") << 1e300 << "16666666666h 40m";
        QTest::newRow("not a number") << std::nan("") << "0m";
    }
    void countdowns()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        const Date now = utc("2026-03-10T12:00:00Z");
        const HomeGoldenHourModel::Event e{QStringLiteral("Evening"), now.addingTimeInterval(seconds), now, false};
        QCOMPARE(e.countdownText(), text);
    }

    void activeAndNext()
    {
        // Start inclusive, end exclusive.
        auto at = model("2026-03-10T17:00:00Z", kDay);
        QCOMPARE(at.activeWindow(), std::optional(kDay[1]));
        QCOMPARE(at.event()->detailText(), QStringLiteral("Evening light remaining"));
        QCOMPARE(at.event()->date, kDay[1].end);
        QCOMPARE(at.accessibilitySentence(),
                 QStringLiteral("Golden Hour. Evening golden hour is active, with 1h 0m remaining."));
        auto end = model("2026-03-10T18:00:00Z", kDay);
        QVERIFY(!end.activeWindow());
        QCOMPARE(end.nextWindow(), std::optional(kDay[2]));
        QCOMPARE(end.event()->detailText(), QStringLiteral("Until morning light"));
        QCOMPARE(end.accessibilitySentence(), QStringLiteral("Golden Hour. 12h 0m until the morning golden hour."));
        QCOMPARE(at.progress(), 0.0);
        QCOMPARE(model("2026-03-10T17:30:00Z", kDay).progress(), 0.5);
    }

    void rowsNearTheAnchor()
    {
        // Anchor: the next window (the 11th's morning); yesterday's evening lies within a day of it.
        const auto m = model("2026-03-10T19:00:00Z", kDay);
        QCOMPARE(m.morningWindow(), std::optional(kDay[2]));
        QCOMPARE(m.eveningWindow(), std::optional(kDay[1]));
        // Two mornings within a day of the anchor: the first in list order is the row.
        const auto early = model("2026-03-10T05:00:00Z", kDay);
        QCOMPARE(early.morningWindow(), std::optional(kDay[0]));
        // A window exactly a day from the anchor is not near it.
        QCOMPARE(early.relevantWindows(), QList<Astro::GoldenHourWindow>({kDay[0], kDay[1]}));
    }

    void extendedAndEmpty()
    {
        const auto ext = model("2026-06-21T00:30:00Z",
                               {window(Kind::extended, "2026-06-21T00:00:00Z", "2026-06-21T01:00:00Z")});
        QCOMPARE(ext.event()->detailText(), QStringLiteral("Extended light remaining"));
        QVERIFY(!ext.morningWindow());
        QVERIFY(!ext.eveningWindow());
        const auto upcoming = model("2026-06-20T23:00:00Z",
                                    {window(Kind::extended, "2026-06-21T00:00:00Z", "2026-06-21T01:00:00Z")});
        QCOMPARE(upcoming.accessibilitySentence(), QStringLiteral("Golden Hour. 1h 0m until the extended golden hour."));

        const auto polarDay = model("2026-06-21T12:00:00Z", {}, Astro::SolarDayState::polarDay());
        QVERIFY(!polarDay.event());
        QVERIFY(polarDay.relevantWindows().isEmpty());
        QCOMPARE(polarDay.accessibilitySentence(), QStringLiteral("Golden Hour. No golden hour \u00B7 midnight sun."));
        QCOMPARE(model("2026-12-21T12:00:00Z", {}).noEventText(), QStringLiteral("No golden hour \u00B7 polar night"));
    }

    void astronomyFeedsTheModel()
    {
        // London in March has a morning and an evening golden hour within a day.
        const HomeGoldenHourModel m = HomeGoldenHourModel::make(
            utc("2026-03-10T12:00:00Z"), GeoLocation{51.5, -0.12, QStringLiteral("London"), std::nullopt});
        QVERIFY(m.eveningWindow());
        QVERIFY(m.morningWindow());
        QCOMPARE(m.solarState.kind(), Astro::SolarDayState::Kind::normal);
        QVERIFY(m.event());
        QVERIFY(!m.event()->active);
    }
};

QTEST_GUILESS_MAIN(TestHomeUtilityModels)
#include "tst_HomeUtilityModels.moc"
