/*
 * Checks how stored and newly fetched readings become one ScreenData, graded by what the caller
 * requires, how old the readings are and which place they belong to. World supplies callbacks in
 * place of the cache, the clock and the network, and the tests compare both the result and the
 * record of what was loaded, fetched and written. The cache-only form answers at once, while the
 * fetching form returns a future that has to be waited for. The last test passes no callbacks and
 * goes through a local HTTP server and the stored cache.
 */
#include "Data/Async.h"
#include "Data/EphemerisService.h"
#include "Data/ScreenDataResolver.h"
#include "Model/HorvexSettings.h"
#include "support/FakeHttpServer.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;
using Requirements = ScreenDataResolver::Requirements;
using LocationPolicy = ScreenDataResolver::LocationPolicy;
// Filled in below as value, place and fetch time, in that order.
template <class T> using Snapshot = ScreenDataCache::FieldSnapshot<T>;

namespace {

// A fixed instant makes each age exact, so 1799 s and 1800 s can be told apart without any
// tolerance.
const Date now(800000000);
// Also the place the resolver falls back to under allowDefault, which cachedGrades depends on.
const GeoLocation newYork{40.7128, -74.006, QStringLiteral("New York"), std::nullopt};
const GeoLocation boston{42.3601, -71.0589, QStringLiteral("Boston"), std::nullopt};

// The air quality fields stay unset, so a value found there later must have been carried over or
// set by the test. Different temperatures tell cached weather from fetched weather.
WeatherData weather(bool withDaily, double temperature = 10)
{
    WeatherData w;
    w.temperatureC = temperature;
    w.weatherCode = 1;
    if (withDaily)
        w.daily = {{{2025, 5, 10}, 1, 15, 5, 10}};
    return w;
}

const TideData someTide{QStringLiteral("The Battery, NY"), {{Date(799990000), 1.1}}};

// An in-memory cache, a fixed clock and scripted fetches, with a log of what was touched.
struct World {
    // An empty optional stands for a cache that holds nothing for that reading.
    std::optional<Snapshot<WeatherData>> weatherEnvelope;
    std::optional<Snapshot<TideData>> tideEnvelope;
    // Counts loads of both kinds; zero proves that the resolver answered before looking at the
    // cache.
    int loads = 0;
    // Both lists keep the order of the calls, which one test compares as well as their content.
    QList<QString> writes;
    QList<QString> fetches;
    // Fails unless a test scripts an answer, so an unexpected fetch cannot supply data unnoticed.
    std::function<QFuture<WeatherData>()> forecast = [] {
        return failedFuture<WeatherData>(EphemerisService::ServiceError::httpStatus(500));
    };
    // The inner optional separates two outcomes: a finished future without a value means there is
    // no station, while a failed future means the request went wrong.
    std::function<QFuture<std::optional<TideData>>()> tides = [] {
        return failedFuture<std::optional<TideData>>(EphemerisService::ServiceError::httpStatus(500));
    };

    // The callbacks hold a pointer to this World, so it must stay in place and alive until a
    // future made with them has finished.
    ScreenDataResolver::Dependencies dependencies()
    {
        ScreenDataResolver::Dependencies d;
        d.loadWeather = [this] { ++loads; return weatherEnvelope; };
        d.loadTide = [this] { ++loads; return tideEnvelope; };
        // Replaces the envelope as well as logging, so a later load sees what was saved.
        d.saveWeather = [this](const WeatherData& w, const GeoLocation& l, Date t) {
            writes.append("weather");
            weatherEnvelope = Snapshot<WeatherData>{w, l, t};
        };
        d.saveTide = [this](const TideData& v, const GeoLocation& l, Date t) {
            writes.append("tide");
            tideEnvelope = Snapshot<TideData>{v, l, t};
        };
        d.now = [] { return now; };
        // The coordinates are ignored. The entry is logged when the fetch is requested, not when
        // it finishes.
        d.fetchForecast = [this](double, double) { fetches.append("forecast"); return forecast(); };
        d.fetchTide = [this](double, double) { fetches.append("tide"); return tides(); };
        return d;
    }
};

// Without a place, the location policy passed beside the settings decides what happens.
HorvexSettings settingsAt(const std::optional<GeoLocation>& place)
{
    HorvexSettings settings;
    settings.location = place;
    return settings;
}

// Waits for the fetching form to finish, so world may be a local variable of the caller. The
// defaults are New York and a limit of half an hour.
ScreenData resolved(World& world, Requirements requirements, double staleAfter = 1800,
                    const std::optional<GeoLocation>& place = newYork)
{
    auto future = ScreenDataResolver::resolve(settingsAt(place), requirements, LocationPolicy::allowDefault,
                                              staleAfter, world.dependencies());
    // QVERIFY returns without a value, which does not compile in a function returning ScreenData,
    // so a wait that fails ends the whole run.
    if (!test::waitFor(future))
        qFatal("resolve did not finish");
    return takeResult(future);
}

} // namespace

// Makes DataStatus known to Qt's meta-type system, through which the data columns below carry it.
Q_DECLARE_METATYPE(DataStatus)

class TestScreenDataResolver : public QObject {
    Q_OBJECT
private slots:
    void requirementsAreBits()
    {
        // Six is binary 110: the tide bit and the daily forecast bit. The plain weather bit is a
        // separate one and not part of all().
        QCOMPARE(Requirements::all().rawValue, quint8(6));
        QVERIFY(!Requirements::all().contains(Requirements::weather()));
        // Days arrive as part of the weather, so requiring them requires weather although the
        // weather bit is not set. Testing contains(weather()) would miss this.
        QVERIFY(Requirements::all().requiresWeather());
        QVERIFY((Requirements::weather() | Requirements::tide()).contains(Requirements::tide()));
        QCOMPARE((Requirements::all() & Requirements::tide()), Requirements::tide());
        QCOMPARE(Requirements::all().subtracting(Requirements::tide()), Requirements::dailyForecast());
        QCOMPARE((Requirements::all() ^ Requirements::all()), Requirements::none());
        QVERIFY(Requirements::none().isEmpty());
    }

    // With no place and a policy that forbids the default, both forms answer noLocation.
    void requireStoredWithoutPlace()
    {
        World world;
        // New and stored at the default place, so it would be found if the resolver went on to
        // look.
        world.weatherEnvelope = Snapshot<WeatherData>{weather(true), newYork, now};
        const ScreenData cached = ScreenDataResolver::resolveCached(settingsAt(std::nullopt), Requirements::all(),
                                                                    LocationPolicy::requireStored, 1800,
                                                                    world.dependencies());
        QCOMPARE(cached, ScreenData::locationOnly(std::nullopt));
        auto future = ScreenDataResolver::resolve(settingsAt(std::nullopt), Requirements::all(),
                                                  LocationPolicy::requireStored, 1800, world.dependencies());
        QVERIFY(test::waitFor(future));
        QCOMPARE(takeResult(future).status, DataStatus::noLocation);
        // Covers both calls above: neither the cache-only form nor the fetching one reached the
        // cache.
        QCOMPARE(world.loads, 0);
        QVERIFY(world.fetches.isEmpty());
    }

    // Fresh means each required reading is present and young enough. If only part of that holds
    // but something required is usable, the grade is stale; with nothing usable it is unavailable.
    void cachedGrades_data()
    {
        QTest::addColumn<int>("requirements");
        QTest::addColumn<bool>("weatherKept");
        QTest::addColumn<bool>("withDaily");
        QTest::addColumn<double>("weatherAge");
        QTest::addColumn<bool>("tideKept");
        QTest::addColumn<double>("tideAge");
        QTest::addColumn<DataStatus>("status");
        const int all = Requirements::all().rawValue;
        // The limit is 1800 s and must not be reached: 1799 still passes, while the next row's
        // 1800 does not.
        QTest::newRow("both fresh") << all << true << true << 0.0 << true << 1799.0 << DataStatus::fresh;
        QTest::newRow("tide exactly at the limit") << all << true << true << 0.0 << true << 1800.0 << DataStatus::stale;
        // A fetch time one second ahead of the clock is not trusted as new.
        QTest::newRow("tide from the future") << all << true << true << 10.0 << true << -1.0 << DataStatus::stale;
        QTest::newRow("old weather") << all << true << true << 5000.0 << true << 10.0 << DataStatus::stale;
        QTest::newRow("no tide") << all << true << true << 10.0 << false << 0.0 << DataStatus::stale;
        QTest::newRow("weather without days, tide") << all << true << false << 10.0 << true << 10.0 << DataStatus::stale;
        // Weather without days meets neither half of all(), so it counts as nothing usable. With a
        // tide beside it, as in the row above, the grade is stale.
        QTest::newRow("weather without days only") << all << true << false << 10.0 << false << 0.0 << DataStatus::unavailable;
        QTest::newRow("nothing") << all << false << false << 0.0 << false << 0.0 << DataStatus::unavailable;
        QTest::newRow("weather alone needs no days")
            << int(Requirements::weather().rawValue) << true << false << 10.0 << false << 0.0 << DataStatus::fresh;
        QTest::newRow("daily forecast, empty days")
            << int(Requirements::dailyForecast().rawValue) << true << false << 10.0 << false << 0.0 << DataStatus::unavailable;
        QTest::newRow("tide needed, only weather")
            << int(Requirements::tide().rawValue) << true << true << 10.0 << false << 0.0 << DataStatus::unavailable;
        // With no requirement nothing can be missing, so even an empty cache is fresh.
        QTest::newRow("nothing needed") << 0 << false << false << 0.0 << false << 0.0 << DataStatus::fresh;
    }
    void cachedGrades()
    {
        QFETCH(int, requirements);
        QFETCH(bool, weatherKept);
        QFETCH(bool, withDaily);
        QFETCH(double, weatherAge);
        QFETCH(bool, tideKept);
        QFETCH(double, tideAge);
        World world;
        if (weatherKept)
            world.weatherEnvelope = Snapshot<WeatherData>{weather(withDaily), newYork, now.addingTimeInterval(-weatherAge)};
        if (tideKept)
            world.tideEnvelope = Snapshot<TideData>{someTide, newYork, now.addingTimeInterval(-tideAge)};
        // The settings name no place, so allowDefault supplies New York, where the envelopes above
        // were stored.
        const ScreenData data = ScreenDataResolver::resolveCached(settingsAt(std::nullopt), Requirements{quint8(requirements)},
                                                                  LocationPolicy::allowDefault, 1800, world.dependencies());
        QTEST(data.status, "status");
        QCOMPARE(data.location, std::optional(newYork)); // the fallback place
        QCOMPARE(data.weather.has_value(), weatherKept); // returned whatever the requirements
        QCOMPARE(data.tide.has_value(), tideKept);
        if (weatherKept || tideKept) {
            // The result is dated by its newest reading. A missing one counts as 1e9 s old so that
            // it never wins: ages 5000 and 10 give 10.
            const double newest = std::min(weatherKept ? weatherAge : 1e9, tideKept ? tideAge : 1e9);
            QCOMPARE(data.fetchedAt, std::optional(now.addingTimeInterval(-newest)));
        }
        // The cache-only form neither asks the network nor changes the cache, whatever the grade.
        QVERIFY(world.fetches.isEmpty() && world.writes.isEmpty());
    }

    void anotherPlaceIsIgnored()
    {
        World world;
        GeoLocation nearby = newYork;
        // Further off than the tolerance for one place. Both envelopes are dated now, so only
        // their places can rule them out.
        nearby.lat += 1.5e-6;
        world.weatherEnvelope = Snapshot<WeatherData>{weather(true), nearby, now};
        world.tideEnvelope = Snapshot<TideData>{someTide, boston, now};
        const ScreenData data = ScreenDataResolver::resolveCached(settingsAt(newYork), Requirements::all(),
                                                                  LocationPolicy::requireStored, 1800, world.dependencies());
        QVERIFY(!data.weather && !data.tide && !data.fetchedAt);
        QCOMPARE(data.status, DataStatus::unavailable);
    }

    void freshCacheFetchesNothing()
    {
        World world;
        world.weatherEnvelope = Snapshot<WeatherData>{weather(true), newYork, now.addingTimeInterval(-60)};
        world.tideEnvelope = Snapshot<TideData>{someTide, newYork, now.addingTimeInterval(-30)};
        const ScreenData data = resolved(world, Requirements::all());
        QCOMPARE(data.status, DataStatus::fresh);
        // Of 60 s and 30 s the younger reading gives the time.
        QCOMPARE(data.fetchedAt, std::optional(now.addingTimeInterval(-30)));
        QVERIFY(world.fetches.isEmpty() && world.writes.isEmpty());
        // Nothing required: nothing fetched either.
        QCOMPARE(resolved(world, Requirements::none()).status, DataStatus::fresh);
        QVERIFY(world.fetches.isEmpty());
    }

    void failedForecastKeepsTheCachedWeather()
    {
        World world;
        world.weatherEnvelope = Snapshot<WeatherData>{weather(true), newYork, now.addingTimeInterval(-3600)};
        const ScreenData data = resolved(world, Requirements::weather());
        // The tide was not required, so it was not requested, although the cache holds none.
        QCOMPARE(world.fetches, QList<QString>{"forecast"});
        QCOMPARE(data.status, DataStatus::stale);
        QCOMPARE(data.weather, std::optional(weather(true)));
        // The time remains that of the cached reading; a failed attempt does not renew it.
        QCOMPARE(data.fetchedAt, std::optional(now.addingTimeInterval(-3600)));
        QVERIFY(world.writes.isEmpty());

        // The same failure with nothing stored to fall back on.
        World empty;
        QCOMPARE(resolved(empty, Requirements::weather()).status, DataStatus::unavailable);
    }

    // A forecast may come without air quality. Recent values from the replaced envelope are then
    // kept, provided they are not too old themselves.
    void fetchedForecastCarriesRecentAirQuality_data()
    {
        QTest::addColumn<double>("envelopeAge");
        QTest::addColumn<double>("airQualityAge"); // < 0: the envelope's own time
        QTest::addColumn<bool>("carried");
        QTest::addColumn<double>("carriedAge");
        // The freshness window is half an hour: a reading rides along for one window past it.
        QTest::newRow("forty minutes old") << 2400.0 << -1.0 << true << 2400.0;
        // The values' own time outranks the envelope's. Judged by the envelope, each save would
        // make them look new and they could be carried on without end.
        QTest::newRow("carried once already") << 2400.0 << 3000.0 << true << 3000.0;
        QTest::newRow("two hours old") << 7200.0 << -1.0 << false << 0.0;
        // The envelope's 2400 s would pass, but the air quality is 4000 s old, beyond the two
        // windows of 3600 s in total.
        QTest::newRow("recent envelope, old air quality") << 2400.0 << 4000.0 << false << 0.0;
    }
    void fetchedForecastCarriesRecentAirQuality()
    {
        QFETCH(double, envelopeAge);
        QFETCH(double, airQualityAge);
        QFETCH(bool, carried);
        QFETCH(double, carriedAge);
        World world;
        WeatherData old = weather(true, 5);
        old.uvIndex = 3;
        old.aqi = 44;
        if (airQualityAge >= 0)
            old.airQualityFetchedAt = now.addingTimeInterval(-airQualityAge);
        world.weatherEnvelope = Snapshot<WeatherData>{old, newYork, now.addingTimeInterval(-envelopeAge)};
        // Brings no air quality of its own, so whatever the result holds must come from the old
        // envelope.
        world.forecast = [] { return readyFuture(weather(true, 12)); };
        world.tides = [] { return readyFuture(std::optional<TideData>(someTide)); };
        const ScreenData data = resolved(world, Requirements::all());
        QCOMPARE(data.status, DataStatus::fresh);
        QCOMPARE(data.weather->temperatureC, 12.0);
        QCOMPARE(data.fetchedAt, std::optional(now));
        // Both fetches first, then the weather write before the tide write.
        QCOMPARE(world.fetches, (QList<QString>{"forecast", "tide"}));
        QCOMPARE(world.writes, (QList<QString>{"weather", "tide"}));
        // The envelope takes the new forecast's time, which is why carried values need a time of
        // their own.
        QCOMPARE(world.weatherEnvelope->fetchedAt, now);
        if (carried) {
            QCOMPARE(data.weather->uvIndex, std::optional(3.0));
            QCOMPARE(data.weather->aqi, std::optional(44.0));
            // The carried values keep the time they were fetched, not the forecast's.
            QCOMPARE(data.weather->airQualityFetchedAt, std::optional(now.addingTimeInterval(-carriedAge)));
            // The time is saved with the values, so the next resolve can tell how old they really
            // are.
            QCOMPARE(world.weatherEnvelope->value.airQualityFetchedAt, data.weather->airQualityFetchedAt);
        } else {
            // Values past the limit are dropped together with their time, leaving no mark without
            // a reading.
            QVERIFY(!data.weather->uvIndex);
            QVERIFY(!data.weather->aqi);
            QVERIFY(!data.weather->airQualityFetchedAt);
        }
    }

    // When the forecast brings its own air quality, the old values give way and no separate time
    // is set: the readings are as old as their envelope.
    void fetchedAirQualityIsNotMarkedCarried()
    {
        World world;
        WeatherData old = weather(true, 5);
        old.aqi = 44;
        // At 2500 s the old value could still be carried, so only the new one's presence keeps it
        // out.
        old.airQualityFetchedAt = now.addingTimeInterval(-2500);
        world.weatherEnvelope = Snapshot<WeatherData>{old, newYork, now.addingTimeInterval(-2400)};
        world.forecast = [] {
            WeatherData fresh = weather(true, 12);
            fresh.aqi = 51;
            fresh.uvIndex = 2;
            fresh.uvIndexMax = 6;
            return readyFuture(fresh);
        };
        const ScreenData data = resolved(world, Requirements::dailyForecast());
        QCOMPARE(data.weather->aqi, std::optional(51.0));
        QVERIFY(!data.weather->airQualityFetchedAt);
    }

    // An answer of no station is a success and not a failure, so the old tide is not shown in its
    // place, unlike cached weather after a failed forecast.
    void noStationMeansNoTideButKeepsTheEnvelope()
    {
        World world;
        world.tideEnvelope = Snapshot<TideData>{someTide, newYork, now.addingTimeInterval(-7200)};
        world.tides = [] { return readyFuture(std::optional<TideData>()); };
        const ScreenData data = resolved(world, Requirements::tide());
        QVERIFY(!data.tide);
        QCOMPARE(data.status, DataStatus::unavailable);
        // The stored tide is neither cleared nor rewritten; it is only left out of this result.
        QVERIFY(world.tideEnvelope);
        QVERIFY(world.writes.isEmpty());
    }

    // The weather has just been fetched but lacks the required days. It is returned as stale,
    // whereas the cache-only form grades such weather unavailable.
    void forecastWithoutDaysIsStaleNotFresh()
    {
        World world;
        world.forecast = [] { return readyFuture(weather(false)); };
        const ScreenData data = resolved(world, Requirements::dailyForecast());
        QCOMPARE(data.status, DataStatus::stale);
        QVERIFY(data.weather);
    }

    void resolvesAgainstTheFakeServer()
    {
        // The live dependencies: the network client against a local server and the real cache.
        QTemporaryDir config;
        // Points the cache at an empty directory, so the first resolve finds nothing stored and
        // has to fetch. The directory must last until the final cached check.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        test::FakeHttpServer server;
        // Both hosts are set before resolve() is called, so that the requests go to the local
        // server.
        qputenv("RARIRAD_ERUD_FORECAST_HOST", server.baseUrl().toLatin1());
        qputenv("RARIRAD_ERUD_TIDE_HOST", server.baseUrl().toLatin1());
        const QByteArray forecast = QJsonDocument(test::recordedForecast()).toJson(QJsonDocument::Compact);
        server.route("/v1/forecast", 200, forecast);
        server.route("/api/prod/datagetter", 200,
                     test::serviceFixture("noaa_coops_predictions_hilo_gmt_metric_mllw_seattle_9447130.json"));
        // With no dependencies passed, the real clock, cache and client are used. Days are not
        // required here, only weather and tide.
        auto future = ScreenDataResolver::resolve(settingsAt(newYork), Requirements::weather() | Requirements::tide(),
                                                  LocationPolicy::requireStored, 1800);
        QVERIFY(test::waitFor(future));
        const ScreenData data = takeResult(future);
        QCOMPARE(data.status, DataStatus::fresh);
        QCOMPARE(data.weather->temperatureC, 23.4);
        QCOMPARE(data.tide->stationLabel, QStringLiteral("The Battery, NY"));
        QCOMPARE(server.hits("/v1/air-quality"), 0); // the forecast alone
        // Written to the cache, so the cache-only form now finds it fresh.
        const ScreenData cached = ScreenDataResolver::resolveCached(settingsAt(newYork), Requirements::weather() | Requirements::tide(),
                                                                    LocationPolicy::requireStored, 1800);
        // Seconds have passed against a limit of 1800, and the requirements are the same, so the
        // stored readings satisfy them without another request.
        QCOMPARE(cached.status, DataStatus::fresh);
        QCOMPARE(cached.weather, data.weather);
    }
};

// The QCoreApplication this creates supplies the event loop that the futures and the local server
// need, without a display.
QTEST_GUILESS_MAIN(TestScreenDataResolver)
#include "tst_ScreenDataResolver.moc"
