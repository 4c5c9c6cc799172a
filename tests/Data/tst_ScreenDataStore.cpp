/*
 * Drives ScreenDataStore through whole refresh passes against a local HTTP server and checks three
 * things: what the store publishes, what lands in the shared cache, and what stays out of the
 * user's settings. Before a test runs, init() points the storage directory and the service hosts
 * at throwaway ones, so routes and settings have to be prepared before the store that reads them
 * is built. A typical test routes answers, builds a store over a SettingsBox, waits for refresh()
 * and then compares data(), the request counts and the raw bytes in the suite. Failures are staged
 * by replacing a route between two passes of the same store.
 */
#include "Data/Async.h"
#include "Data/EphemerisService.h"
#include "Data/ScreenDataCache.h"
#include "Model/ScreenDataJSON.h"
#include "Data/ScreenDataStore.h"
#include "Catalogs/HomeUtilityWidgetView.h"
#include "Faces/WordWeatherFace.h"
#include "Model/HorvexSettings.h"
#include "Model/WeatherReading.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/FakeHttpServer.h"
#include "support/FakeLocationSource.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace horvex;
using namespace Qt::StringLiterals;
using horvex::test::FakeHttpServer;
using horvex::test::FakeLocationSource;

namespace {

// Request paths the fake server is keyed by. They have to equal what the services ask for, or the
// routed bodies and the hit counts would belong to requests that never come.
const QString forecastPath = QStringLiteral("/v1/forecast");
const QString airPath = QStringLiteral("/v1/air-quality");
const QString tidePath = QStringLiteral("/api/prod/datagetter");

// New York is what a store falls back to when the settings hold no location. Boston serves as a
// second place with tides, and Denver as one for which no tide station is found, so no tide
// request goes out.
const GeoLocation newYork{40.7128, -74.006, QStringLiteral("New York"), std::nullopt};
const GeoLocation boston{42.3601, -71.0589, QStringLiteral("Boston"), std::nullopt};
const GeoLocation denver{39.7392, -104.9903, QStringLiteral("Denver"), std::nullopt};

// Starts from a recorded answer and overwrites only the current temperature and, if given, the
// weather code, so the rest stays as the service sent it. The output must stay compact: some data
// rows replace the exact text "temperature_2m":0, which a space after the colon would stop from
// matching.
QByteArray forecastBody(double temperature, std::optional<qint64> weatherCode = std::nullopt)
{
    QJsonObject root = test::recordedForecast();
    QJsonObject current = root.value("current").toObject();
    current.insert("temperature_2m", temperature);
    if (weatherCode)
        current.insert("weather_code", *weatherCode);
    root.insert("current", current);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The hourly maximum, 6.1, lies above the current index of 2.5. The uvIndexMax of 6.1 expected
// after a pass therefore proves that the hourly series was read.
QByteArray airBody()
{
    return R"({"current": {"us_aqi": 42, "uv_index": 2.5}, "hourly": {"uv_index": [0.4, 6.1, 3.0]}})";
}

QByteArray tideBody() { return test::serviceFixture("noaa_coops_predictions_hilo_gmt_metric_mllw_seattle_9447130.json"); }

// Opens the suite that the cache and the saved settings share, so tests can compare stored bytes
// directly. The result of suite() is dereferenced unchecked, as the name is a fixed one.
DefaultsStore sharedSuite() { return *DefaultsStore::suite(QStringLiteral("group.com.tarnwick.horvex")); }

// Settings held in memory, as a caller's provider would read them; saves are counted.
struct SettingsBox {
    // Tests change this between passes. The provider returns the value at the moment of the call,
    // so a store sees the change the next time it asks.
    HorvexSettings settings;
    int saves = 0;
    // Captures this, not a copy of the settings, so the box has to outlive the store and must not
    // move. The tests declare the box before the store, which destroys them in the right order.
    ScreenDataStore::SettingsProvider provider() { return [this] { return settings; }; }
    ScreenDataStore::SettingsWriter writer()
    {
        // Counts before applying the change, so saves tells how often the store wrote, even if a
        // change left the settings equal.
        return [this](const HorvexSettings::Change& change) {
            ++saves;
            change(settings);
        };
    }
};

// Waits for the future of a refresh() call and then requires the store to be idle. A wait that
// runs out and a store still busy after its run both give false, so callers wrap this in QVERIFY.
bool waitForIdle(ScreenDataStore& store, QFuture<void> run)
{
    return test::waitFor(run) && !store.isRefreshing();
}

} // namespace

// Each slot builds its own stores; the only things shared through the fixture are the temporary
// directory and the server, and both are made anew for the next test or data row.
class TestScreenDataStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_config;
    // Replaced in init() and dropped in cleanup(), so routes and request counts never carry over
    // from one test to the next.
    std::unique_ptr<FakeHttpServer> m_server;

    // Routes valid answers for all three services. A later call replaces the earlier routes, which
    // is how a test switches to another temperature: after serveAllGood(3) the next forecast says
    // 3.0.
    void serveAllGood(double temperature = 20.5)
    {
        m_server->route(forecastPath, 200, forecastBody(temperature));
        m_server->route(airPath, 200, airBody());
        m_server->route(tidePath, 200, tideBody());
    }

    // Builds a store over the box with a fake location source that is already authorized. The
    // pointer handed out through source is borrowed: the store owns the object, so it dangles once
    // the store is gone. With canSave false the store receives an empty writer. The interval is in
    // seconds, and the default of 1800 keeps the periodic timer from adding passes during a test.
    std::unique_ptr<ScreenDataStore> makeStore(SettingsBox& box, FakeLocationSource** source = nullptr,
                                               bool canSave = true, double interval = 1800)
    {
        // The raw pointer has to be taken before the std::move below, which leaves this one null.
        auto fake = std::make_unique<FakeLocationSource>(LocationAuthorization::authorizedWhenInUse);
        if (source)
            *source = fake.get();
        return std::make_unique<ScreenDataStore>(box.provider(), interval,
                                                 canSave ? box.writer() : ScreenDataStore::SettingsWriter(),
                                                 std::move(fake));
    }

private slots:
    // Qt Test runs this before each test function and again for each data row, so every row starts
    // with an empty suite and no counted requests.
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        // The suite's file is looked up under this directory, so it must be set before a test
        // touches the cache, the settings or a store.
        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
        m_server = std::make_unique<FakeHttpServer>();
        // As the real air-quality service does: it has no daily series.
        m_server->refuseQueryItem(airPath, "daily",
                                  {400, test::serviceFixture("openmeteo_error_daily_uv_index_invalid_variable_pretty.json")});
        // All three hosts lead to the one server, and the services are told apart by path alone.
        // The base URL belongs to the server just created, hence the variables are set again each
        // time.
        for (const char* name : {"RARIRAD_ERUD_FORECAST_HOST", "RARIRAD_ERUD_AIR_QUALITY_HOST", "RARIRAD_ERUD_TIDE_HOST"})
            qputenv(name, m_server->baseUrl().toLatin1());
    }
    // Runs after the test function has returned, when its local stores are already destroyed, so
    // no store outlives the server it talks to.
    void cleanup() { m_server.reset(); }

    // With an empty cache and no location in the settings, the constructor alone has to supply a
    // place, and no readings with it.
    void firstLaunchShowsNewYork()
    {
        SettingsBox box;
        auto store = makeStore(box);
        QCOMPARE(store->data(), ScreenData::locationOnly(newYork));
        QCOMPARE(m_server->requests().size(), 0); // nothing fetched before start
    }

    // The rows sit on both sides of a tolerance of 1e-6 degrees: 0.9e-6 still counts as the same
    // place, 2e-6 does not. A row at exactly 1e-6 would hang on the rounding of 42.3601 + 1e-6.
    void cachedSnapshotOfTheSamePlace_data()
    {
        QTest::addColumn<double>("latOffset");
        QTest::addColumn<bool>("taken");
        QTest::newRow("same coordinates") << 0.0 << true;
        QTest::newRow("under a millionth away") << 0.9e-6 << true;
        QTest::newRow("two millionths away") << 2e-6 << false;
    }
    // The snapshot is saved before the store is built and no refresh follows, so what data()
    // returns can only come from the constructor reading the cache.
    void cachedSnapshotOfTheSamePlace()
    {
        QFETCH(double, latOffset);
        QFETCH(bool, taken);
        GeoLocation cachedPlace = boston;
        cachedPlace.lat += latOffset;
        // The mock carries weather, so a snapshot that is wrongly taken over would differ from
        // locationOnly(boston).
        ScreenData cached = ScreenData::mock();
        cached.location = cachedPlace;
        ScreenDataCache::save(cached);
        SettingsBox box;
        box.settings.location = boston;
        auto store = makeStore(box);
        if (taken) {
            QCOMPARE(store->data().weather, cached.weather);
            QCOMPARE(store->data().status, DataStatus::stale); // fresh when stored, not now
        } else {
            QCOMPARE(store->data(), ScreenData::locationOnly(boston));
        }
    }

    void passFetchesCachesAndPublishes()
    {
        serveAllGood();
        SettingsBox box;
        auto store = makeStore(box);
        // Connected before the pass begins, so a signal sent early in the pass would be counted as
        // well.
        QSignalSpy published(store.get(), &ScreenDataStore::dataChanged);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(waitForIdle(*store, store->refresh()));
        qDebug() << "one refresh pass against the local server took" << timer.elapsed() << "ms";
        // Three answers arrive but one signal goes out: the pass publishes its combined result
        // once.
        QCOMPARE(published.size(), 1);
        const ScreenData& data = store->data();
        QCOMPARE(data.status, DataStatus::fresh);
        // The box holds no location, so the place fetched and reported is the fallback.
        QCOMPARE(data.location, std::optional(newYork));
        QCOMPARE(data.weather->temperatureC, 20.5);
        QCOMPARE(data.weather->aqi, std::optional(42.0));
        QCOMPARE(data.weather->uvIndexMax, std::optional(6.1));
        QCOMPARE(data.tide->stationLabel, QStringLiteral("The Battery, NY"));
        // The absolute difference also catches a time in the future. Thirty seconds leaves room
        // for a slow machine.
        QVERIFY(data.fetchedAt && std::abs(data.fetchedAt->timeIntervalSince(Date::now())) < 30);
        // Forecast before air quality; the tides alongside.
        QCOMPARE(m_server->hits(forecastPath), 1);
        QCOMPARE(m_server->hits(airPath), 1);
        QCOMPARE(m_server->hits(tidePath), 1);
        // indexOf gives the position in the common request log. With one hit per path, a smaller
        // index means that the forecast was asked for first.
        QVERIFY(m_server->requests().indexOf(m_server->requests(forecastPath).first())
                < m_server->requests().indexOf(m_server->requests(airPath).first()));

        // A second store (as on the next launch) starts from what the first one cached.
        auto next = makeStore(box);
        // No refresh is run on this store, so equal values prove that the cache round trip kept
        // weather, tide and fetch time.
        QCOMPARE(next->data().weather, data.weather);
        QCOMPARE(next->data().tide, data.tide);
        QCOMPARE(next->data().fetchedAt, data.fetchedAt);
        QCOMPARE(next->data().status, DataStatus::stale);
        // Weather is also stored under a key of its own, apart from the whole snapshot, and both
        // have to agree after a pass.
        QCOMPARE(ScreenDataCache::loadWeather()->value, *data.weather);
    }

    // Runs a shared store for New York and then a place store for Denver, and compares the raw
    // cache bytes around the second one. Comparing bytes catches a rewrite even where the decoded
    // values would be equal.
    void aPlaceStoreLeavesTheSharedCacheAlone()
    {
        serveAllGood();
        // The user's own place is cached first, as the application does.
        SettingsBox own;
        auto shared = makeStore(own);
        QVERIFY(waitForIdle(*shared, shared->refresh()));
        const QByteArray before = sharedSuite().data(ScreenDataCache::key()).value_or(QByteArray());
        const auto weatherBefore = ScreenDataCache::loadWeather();
        // Without this guard the comparisons further down could pass by comparing nothing with
        // nothing.
        QVERIFY(!before.isEmpty() && weatherBefore);

        // A passive display configured for Denver fetches Denver's data for itself only.
        HorvexSettings display;
        display.location = denver;
        display.locationMode = LocationMode::manual;
        // The lambda owns a copy of the settings, so the store does not depend on the local
        // variable. The returned pointer is raw and the unique_ptr takes ownership.
        std::unique_ptr<ScreenDataStore> place(ScreenDataStore::placeStore([display] { return display; }, 1800));
        QVERIFY(!place->writesSharedCache());
        // A temperature other than the 20.5 already cached makes a leak into the shared cache
        // visible.
        serveAllGood(3);
        QVERIFY(waitForIdle(*place, place->refresh()));
        QCOMPARE(place->data().location, std::optional(denver));
        QCOMPARE(place->data().weather->temperatureC, 3.0);
        QCOMPARE(sharedSuite().data(ScreenDataCache::key()).value_or(QByteArray()), before);
        QCOMPARE(ScreenDataCache::loadWeather(), weatherBefore);
        QCOMPARE(ScreenDataCache::load()->location, std::optional(newYork));
    }

    // Prints how long passes take against the local server (a figure, not a check).
    void refreshPassTiming()
    {
        serveAllGood();
        SettingsBox box;
        auto store = makeStore(box);
        QList<qint64> micros;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer timer;
            timer.start();
            QVERIFY(waitForIdle(*store, store->refresh()));
            micros.append(timer.nsecsElapsed() / 1000);
        }
        // Each pass is awaited before the next begins, so none is folded into another and 20
        // refreshes make exactly 20 forecast requests.
        QCOMPARE(m_server->hits(forecastPath), 20);
        std::sort(micros.begin(), micros.end());
        // The values are microseconds, divided by 1000.0 to print milliseconds. Index 10 of the 20
        // sorted values is the upper of the two middle ones.
        qDebug().nospace() << "refresh pass (forecast + air quality + tides + cache writes), 20 runs: min "
                           << micros.first() / 1000.0 << " ms, median " << micros.at(10) / 1000.0 << " ms, max "
                           << micros.last() / 1000.0 << " ms";
    }

    // The rows cover three kinds of failure: error statuses, a 200 whose body cannot be read as a
    // forecast, and a 200 whose body parses but holds a value the reader refuses. All must have
    // the same effect, so a status of 200 alone proves nothing.
    void failedForecastKeepsThePreviousWeather_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("400") << 400 << test::serviceFixture("openmeteo_error_daily_uv_index_invalid_variable_pretty.json");
        QTest::newRow("404") << 404 << test::serviceFixture("openmeteo_error_not_found_unknown_path.json");
        QTest::newRow("500") << 500 << QByteArray("Internal error");
        QTest::newRow("empty body") << 200 << QByteArray();
        QTest::newRow("array root") << 200 << QByteArray("[]");
        QTest::newRow("malformed JSON") << 200 << QByteArray("{\"current\": ");
        QTest::newRow("no current") << 200 << test::serviceFixture("openmeteo_forecast_paris_hourly_timezone_auto.json");
        // Starts from a valid body and spoils one value by text replacement, so the temperature is
        // the only thing that can cause the refusal. A stored 0 is written as 0 without decimals,
        // which is what the pattern relies on.
        QTest::newRow("null temperature") << 200 << forecastBody(0).replace("\"temperature_2m\":0", "\"temperature_2m\":null");
        QTest::newRow("nan temperature") << 200 << forecastBody(0).replace("\"temperature_2m\":0", "\"temperature_2m\":\"nan\"");
        QTest::newRow("temperature of 1e300") << 200 << forecastBody(1e300);
        QTest::newRow("weather code 123456789")
            << 200 << forecastBody(0, 123456789);
    }
    // A good pass comes first, then a pass in which only the forecast fails. The old weather must
    // survive in memory and in the cache, while the tide is renewed.
    void failedForecastKeepsThePreviousWeather()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        serveAllGood(11);
        SettingsBox box;
        auto store = makeStore(box);
        QVERIFY(waitForIdle(*store, store->refresh()));
        const ScreenData first = store->data();
        QCOMPARE(first.status, DataStatus::fresh);
        // Kept as raw bytes, because the envelope holds a fetch time beside the value: writing the
        // same weather again with a new time would change them.
        const QByteArray weatherEnvelope = *sharedSuite().data(ScreenDataCache::weatherKey());

        m_server->route(forecastPath, status, body);
        // Resets the counts, so the zero hits on air quality checked below speak of the second
        // pass only.
        m_server->clearRequests();
        QVERIFY(waitForIdle(*store, store->refresh()));
        const ScreenData second = store->data();
        QCOMPARE(second.weather, first.weather);
        QVERIFY(second.tide);
        QCOMPARE(second.status, DataStatus::stale);
        // Equality is allowed because two quick passes may read the same clock time.
        QVERIFY(*second.fetchedAt >= *first.fetchedAt); // the tide arrived anew
        QCOMPARE(m_server->hits(airPath), 0);           // no air quality after a failed forecast
        QCOMPARE(*sharedSuite().data(ScreenDataCache::weatherKey()), weatherEnvelope);
        QCOMPARE(ScreenDataCache::load()->status, DataStatus::stale);
    }

    // Answers the reader refuses leave nothing behind: not in the store, not in the shared cache.
    void refusedAnswersAreNeverCached_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("200 MB") << "huge";
        QTest::newRow("redirect to another host") << "redirect";
        QTest::newRow("temperature of 1e300") << "absurd";
    }
    void refusedAnswersAreNeverCached()
    {
        QFETCH(QString, answer);
        serveAllGood();
        // Listens on another loopback address, so the redirect leads to a different host. It
        // serves a perfectly good forecast: if the redirect were followed, weather would appear
        // and the request count here would rise.
        FakeHttpServer elsewhere(nullptr, QHostAddress(QStringLiteral("127.0.0.2")));
        elsewhere.route(forecastPath, 200, forecastBody(20.5));
        // The default is the absurd temperature; the two branches below replace it for the other
        // rows.
        FakeHttpServer::Response forecast{200, forecastBody(1e300)};
        if (answer == QLatin1String("huge")) {
            forecast = FakeHttpServer::Response{};
            // The body is streamed by the server instead of being held in memory: 200 * 1024 *
            // 1024 is 209,715,200 bytes.
            forecast.streamedBytes = 200LL * 1024 * 1024;
        } else if (answer == QLatin1String("redirect")) {
            forecast = FakeHttpServer::Response{302, {}};
            forecast.headers = {"Location: " + (elsewhere.baseUrl() + forecastPath).toLatin1()};
        }
        m_server->route(forecastPath, forecast);
        SettingsBox box;
        auto store = makeStore(box);
        QVERIFY(waitForIdle(*store, store->refresh()));
        QVERIFY(!store->data().weather);
        QVERIFY(store->data().tide); // the tides came in as usual
        QVERIFY(!ScreenDataCache::loadWeather());
        // The tide alone is enough for a snapshot to be saved. Its presence is checked first
        // because the next line dereferences it.
        QVERIFY(ScreenDataCache::load());
        QVERIFY(!ScreenDataCache::load()->weather);
        QCOMPARE(m_server->hits(airPath), 0);
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    // In both rows the stored envelope no longer matches the store's memory, once because it is
    // newer and once because it cannot be parsed. Neither may tempt the store to write its own
    // older weather back.
    void weatherKeptInMemoryIsNeverRedated_data()
    {
        QTest::addColumn<bool>("otherWriter"); // else the stored envelope is unreadable
        QTest::newRow("newer weather from another process") << true;
        QTest::newRow("unreadable envelope") << false;
    }
    void weatherKeptInMemoryIsNeverRedated()
    {
        QFETCH(bool, otherWriter);
        serveAllGood(11);
        SettingsBox box;
        auto store = makeStore(box);
        QVERIFY(waitForIdle(*store, store->refresh()));
        const ScreenData first = store->data();

        WeatherData other = *first.weather;
        // Differs from the 11 degrees in the store's memory, so it is clear afterwards whose
        // weather the envelope holds.
        other.temperatureC = 3;
        // One second later than the store's own fetch, which makes the other writer's envelope the
        // newer one.
        const Date otherTime = first.fetchedAt->addingTimeInterval(1);
        if (otherWriter)
            ScreenDataCache::saveWeather(other, newYork, otherTime);
        else
            sharedSuite().set(QByteArray("{\"value\": 1"), ScreenDataCache::weatherKey());
        // Read after the tampering above, so the later comparison demands that exactly these bytes
        // survive the pass.
        const QByteArray envelopeBefore = *sharedSuite().data(ScreenDataCache::weatherKey());

        // The forecast fails, the tide arrives: the pass saves, but its weather is the old one
        // from memory and must not be written back as if fetched now.
        m_server->route(forecastPath, 500, QByteArray("Internal error"));
        QVERIFY(waitForIdle(*store, store->refresh()));
        QCOMPARE(store->data().weather, first.weather);
        QVERIFY(store->data().tide);
        QCOMPARE(*sharedSuite().data(ScreenDataCache::weatherKey()), envelopeBefore);
        if (otherWriter) {
            QCOMPARE(ScreenDataCache::loadWeather()->value.temperatureC, 3.0);
            QCOMPARE(ScreenDataCache::loadWeather()->fetchedAt, otherTime);
        }
    }

    // Runs three passes: all good, then tide and air quality failing, then only air quality
    // failing. Comparing the last two shows that the tide decides between stale and fresh, and air
    // quality does not.
    void failedTideKeepsThePreviousTide()
    {
        serveAllGood();
        SettingsBox box;
        auto store = makeStore(box);
        QVERIFY(waitForIdle(*store, store->refresh()));
        const TideData tide = *store->data().tide;
        // The refusal comes with status 200, so the store has to recognise it from the body and
        // keep the earlier tide.
        m_server->route(tidePath, 200, test::serviceFixture("noaa_coops_error_no_predictions_data.json"));
        m_server->route(airPath, 400, test::serviceFixture("openmeteo_error_daily_uv_index_invalid_variable_pretty.json"));
        QVERIFY(waitForIdle(*store, store->refresh()));
        QCOMPARE(store->data().tide, std::optional(tide));
        QCOMPARE(store->data().status, DataStatus::stale);
        // The air quality failing alone would not have mattered, but its fields are gone now.
        QVERIFY(!store->data().weather->aqi);

        // Only the tide is mended; the air-quality route still answers 400 in this pass.
        m_server->route(tidePath, 200, tideBody());
        QVERIFY(waitForIdle(*store, store->refresh()));
        QCOMPARE(store->data().status, DataStatus::fresh); // air quality failing alone still fresh
    }

    // Each reading is as old as its own fetch. With a cache three hours old, one service
    // fails and the others answer: what answered is now, what failed says its age, on a face
    // and on the instruments alike.
    void aFailedFetchMarksOnlyItsReading_data()
    {
        QTest::addColumn<bool>("tideFails");
        QTest::newRow("the tide fails") << true;
        QTest::newRow("the forecast fails") << false;
    }
    // Seeds weather and tide separately with an old time, lets one service fail and reads the ages
    // through the two readings, a face panel and the spoken labels of a card.
    void aFailedFetchMarksOnlyItsReading()
    {
        QFETCH(bool, tideFails);
        // Three hours and one minute back, 10,860 seconds. The extra minute keeps the age clear of
        // the hour boundary, so the label says 3 hours.
        const Date before = Date::now().addingTimeInterval(-3 * 3600 - 60);
        ScreenDataCache::saveWeather(*ScreenData::mock().weather, newYork, before);
        // The label "Old" tells the cached tide from a fetched one, which names a real station.
        ScreenDataCache::saveTide(TideData{"Old", ScreenData::mock().tide->points}, newYork, before);
        serveAllGood();
        if (tideFails)
            m_server->route(tidePath, 500, QByteArray());
        else
            m_server->route(forecastPath, 500, QByteArray());
        SettingsBox box;
        auto store = makeStore(box);
        QVERIFY(waitForIdle(*store, store->refresh()));
        const ScreenData data = store->data();
        const Date now = Date::now();
        QCOMPARE(data.tide->stationLabel == u"Old", tideFails);

        // A reading fetched just now has an empty age label; only an aged one carries text.
        const QString fresh = QString(), old = QStringLiteral("3 H AGO");
        QCOMPARE(WeatherReading::of(data, now).ageLabel(), tideFails ? fresh : old);
        QCOMPARE(TideReading::of(data, now).ageLabel(), tideFails ? old : fresh);

        FaceEnvironment env;
        env.data = data;
        QCOMPARE(WordWeatherFace::panelTitle(env, now), tideFails ? u"NEW YORK \u00B7 NOW"_s : u"NEW YORK \u00B7 3 H AGO"_s);
        HomeUtilityWidgetView card;
        card.tier = WidgetTier::medium;
        card.date = now;
        card.data = data;
        for (const QString& id : {u"temperature"_s, u"tide"_s}) {
            card.utilityID = id;
            // True for the reading whose service failed. With tideFails false, "temperature" gives
            // false == false, so the temperature is expected to be aged, and "tide" gives true ==
            // false, so the tide is not.
            const bool agedHere = (id == u"tide") == tideFails;
            const QString spoken = card.accessibilityLabel();
            QVERIFY2(spoken.contains(u", from 3 hours ago"_s) == agedHere, qPrintable(spoken));
        }
    }

    void everythingFailingAtANewPlace()
    {
        serveAllGood();
        SettingsBox box;
        auto store = makeStore(box);
        QVERIFY(waitForIdle(*store, store->refresh()));
        // A copy of the whole suite, so the later comparison covers all its keys and not just the
        // weather and tide.
        const QJsonObject cacheBefore = sharedSuite().dictionaryRepresentation();

        m_server->route(forecastPath, 500, QByteArray());
        m_server->route(tidePath, FakeHttpServer::Response{200, "{\"predictions\": [", 0, true});
        m_server->route(tidePath, 404, QByteArray());
        // The store is not told of the move; its next pass reads the new place through the
        // provider.
        box.settings.location = boston;
        QVERIFY(waitForIdle(*store, store->refresh()));
        // Nothing of New York is carried to Boston.
        ScreenData nothing;
        nothing.location = boston;
        nothing.status = DataStatus::unavailable;
        // Compares the complete value, so a leftover reading or fetch time from New York would
        // fail here too.
        QCOMPARE(store->data(), nothing);
        // A pass that brings in nothing writes nothing: the cache still describes New York even
        // though the store now shows Boston.
        QCOMPARE(sharedSuite().dictionaryRepresentation(), cacheBefore);

        // Both failing at the same place again keeps what there was: here nothing.
        QVERIFY(waitForIdle(*store, store->refresh()));
        QCOMPARE(store->data().status, DataStatus::unavailable);
    }

    // Having no station is an answer, not a failure: the status stays fresh without a tide, and a
    // tide cached for the place is removed. Only the failing forecast in the second half turns the
    // status stale.
    void noStationNearby()
    {
        serveAllGood();
        // Saved for Denver itself, so its removal cannot be put down to a change of place.
        ScreenDataCache::saveTide(TideData{"Old", {{Date(1), 1}}}, denver, Date(1));
        SettingsBox box;
        box.settings.location = denver;
        auto store = makeStore(box);
        QVERIFY(waitForIdle(*store, store->refresh()));
        QCOMPARE(m_server->hits(tidePath), 0);
        QVERIFY(!store->data().tide);
        QCOMPARE(store->data().status, DataStatus::fresh);
        QVERIFY(!sharedSuite().contains(ScreenDataCache::tideKey()));

        // The weather failing while the tide finds no station: old weather and fetch time, stale.
        const ScreenData before = store->data();
        m_server->route(forecastPath, 500, QByteArray());
        QVERIFY(waitForIdle(*store, store->refresh()));
        QCOMPARE(store->data().weather, before.weather);
        // Nothing new arrived in this pass, so the time must not advance either.
        QCOMPARE(store->data().fetchedAt, before.fetchedAt);
        QCOMPARE(store->data().status, DataStatus::stale);
    }

    void requestsDuringAPassFoldIntoOneMore()
    {
        serveAllGood();
        // The 300 ms delay holds the first pass open while the further refresh() calls are made.
        m_server->route(forecastPath, FakeHttpServer::Response{200, forecastBody(15), 300, false});
        SettingsBox box;
        auto store = makeStore(box);
        QSignalSpy published(store.get(), &ScreenDataStore::dataChanged);
        QFuture<void> run = store->refresh();
        QVERIFY(store->isRefreshing());
        // The calls made during a pass get a finished future, so waiting on them says nothing
        // about the data. Only the future of the first call covers the run.
        QVERIFY(store->refresh().isFinished()); // returns at once
        QVERIFY(store->refresh().isFinished());
        QVERIFY(waitForIdle(*store, run));
        // One running pass plus one for both later requests together makes 2, not 3. Awaiting run
        // was enough to see both, so its future ends only after the folded pass.
        QCOMPARE(m_server->hits(forecastPath), 2);
        QCOMPARE(published.size(), 2);
        // Idle again: a new request starts a new run.
        QVERIFY(waitForIdle(*store, store->refresh()));
        QCOMPARE(m_server->hits(forecastPath), 3);
    }

    // The second start() arrives during the first pass and is folded into one further pass, which
    // gives two forecast requests in total.
    void startTwiceAddsOnePassAndOneTimer()
    {
        serveAllGood();
        m_server->route(forecastPath, FakeHttpServer::Response{200, forecastBody(15), 200, false});
        SettingsBox box;
        box.settings.locationMode = LocationMode::manual;
        box.settings.location = boston;
        FakeLocationSource* source = nullptr;
        auto store = makeStore(box, &source);
        store->start();
        store->start();
        QTRY_VERIFY(m_server->hits(forecastPath) >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!store->isRefreshing() && m_server->hits(forecastPath) == 2, 5000);
        // Leaves time for a surplus pass to show itself. The timer, at 1800 seconds, cannot be the
        // source of one.
        QTest::qWait(400);
        QCOMPARE(m_server->hits(forecastPath), 2);
        // Manual mode leaves the location source alone.
        QCOMPARE(source->locationRequests + source->permissionRequests, 0);
        QCOMPARE(store->data().location, std::optional(boston));
    }

    // An interval of 0.15 seconds lets several timer passes fit well within the limit. The check
    // asks for at least three, since the exact number depends on the machine.
    void periodicPasses()
    {
        serveAllGood();
        SettingsBox box;
        box.settings.locationMode = LocationMode::manual;
        auto store = makeStore(box, nullptr, true, 0.15);
        store->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_server->hits(forecastPath) >= 3, 5000);
    }

    // Follows a location fix from start() through the writer into the settings and back out
    // through the provider in the next pass.
    void deviceLocationIsSavedInAutomaticMode()
    {
        serveAllGood();
        SettingsBox box;
        box.settings.locationMode = LocationMode::automatic;
        box.settings.location = boston;
        FakeLocationSource* source = nullptr;
        auto store = makeStore(box, &source);
        store->start();
        QCOMPARE(source->locationRequests, 1);
        // The pass begun by start() has to end before the fix is delivered. Otherwise the refresh
        // after the fix could be folded into it and the count of 2 below would not show which
        // request came from where.
        QTRY_VERIFY(!store->isRefreshing() && m_server->hits(forecastPath) == 1);
        source->deliver({QGeoCoordinate(40.7128, -74.006)});
        // Checked right after deliver() without waiting, so the save has to happen within that
        // call.
        QCOMPARE(box.saves, 1);
        QCOMPARE(box.settings.location->label, QStringLiteral("Current location"));
        // The refresh after the fix reads the new place through the settings.
        QTRY_VERIFY(m_server->hits(forecastPath) == 2 && !store->isRefreshing());
        QCOMPARE(store->data().location->label, QStringLiteral("Current location"));
    }

    // The mode in force when the fix arrives decides, not the one at the time of the request: the
    // source was asked in automatic mode, yet its answer must not be saved.
    void deviceLocationNeverReplacesAChosenCity()
    {
        serveAllGood();
        SettingsBox box;
        box.settings.locationMode = LocationMode::automatic;
        FakeLocationSource* source = nullptr;
        auto store = makeStore(box, &source);
        store->start();
        QCOMPARE(source->locationRequests, 1);
        // Meanwhile the user picks Boston by hand; then the fix arrives.
        box.settings.locationMode = LocationMode::manual;
        box.settings.location = boston;
        // Coordinates far from Boston, so a wrongly saved fix could not pass for the chosen city.
        source->deliver({QGeoCoordinate(35.6762, 139.6503)});
        QCOMPARE(box.saves, 0);
        QCOMPARE(box.settings.location, std::optional(boston));
        QTRY_VERIFY(!store->isRefreshing() && m_server->hits(forecastPath) >= 1);
        QCOMPARE(store->data().location, std::optional(boston));
    }

    // Automatic mode with no writer: a fix may arrive, but the record in the suite has to stay
    // byte for byte as it was.
    void fixedSettingsAreNeverWritten()
    {
        serveAllGood();
        // The user's record in the shared suite; the store is handed a fixed copy and no writer.
        HorvexSettings record;
        record.locationMode = LocationMode::automatic;
        record.location = boston;
        record.twelveHour = true;
        record.save(HorvexSettings::sharedDefaults());
        const QByteArray stored = *sharedSuite().data(HorvexSettings::storageKey());
        HorvexSettings fixed = record;
        // Differs from the stored record, so writing this copy back would change the bytes
        // compared below.
        fixed.twelveHour = false; // an older copy of the record
        SettingsBox box;
        box.settings = fixed;
        FakeLocationSource* source = nullptr;
        auto store = makeStore(box, &source, false);
        store->start();
        source->deliver({QGeoCoordinate(35.6762, 139.6503)});
        QTRY_VERIFY(!store->isRefreshing() && m_server->hits(forecastPath) >= 1);
        // This is the telling check. The box's own counter cannot rise here, because its writer
        // was never handed to the store.
        QCOMPARE(*sharedSuite().data(HorvexSettings::storageKey()), stored);
        QCOMPARE(box.saves, 0);
    }

    // Uses the store that reads and writes the suite itself, without a SettingsBox. The resolved
    // place is passed in directly, so neither start() nor a location source takes part.
    void sharedStoreSavesIntoTheSuite()
    {
        serveAllGood();
        HorvexSettings record;
        record.locationMode = LocationMode::automatic;
        record.save(HorvexSettings::sharedDefaults());
        std::unique_ptr<ScreenDataStore> store(ScreenDataStore::sharedSettingsStore(1800));
        store->handleResolvedLocation(GeoLocation{35.6762, 139.6503, "Current location", "Asia/Tokyo"});
        // Loaded afresh and without waiting, so the location must already be in the suite when
        // handleResolvedLocation() returns.
        const HorvexSettings after = HorvexSettings::load(HorvexSettings::sharedDefaults());
        QCOMPARE(after.location->lat, 35.6762);
        // Saving the place also sets off a refresh. Waiting for it keeps the store from being
        // destroyed in the middle of a pass.
        QTRY_VERIFY(m_server->hits(forecastPath) >= 1 && !store->isRefreshing());
    }

    // A run against services that answer far more than was asked for: a forecast of 30 000
    // plausible hours, a tide of many predictions. The user's record and chosen city stay in the
    // suite, readable, the suite stays small, and no copy of it is set aside; answers a little
    // longer than asked are kept as far as they were asked for.
    void swollenAnswersNeverCrowdOutTheSettings_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("predictions");
        QTest::addColumn<bool>("weatherKept");
        QTest::addColumn<bool>("tideKept");
        QTest::newRow("30 000 forecast hours, 30 000 tide predictions") << 30000 << 30000 << false << false;
        QTest::newRow("30 000 forecast hours") << 30000 << 28 << false << true;
        QTest::newRow("30 000 tide predictions") << 24 << 30000 << true << false;
        QTest::newRow("a week of hours, four days of predictions") << 168 << 96 << true << true;
    }
    void swollenAnswersNeverCrowdOutTheSettings()
    {
        QFETCH(int, hours);
        QFETCH(int, predictions);
        QFETCH(bool, weatherKept);
        QFETCH(bool, tideKept);
        HorvexSettings record;
        record.location = boston;
        record.locationMode = LocationMode::manual;
        QVERIFY(record.save(HorvexSettings::sharedDefaults()));
        QJsonObject forecast = test::recordedForecast();
        // Replaces only the hourly block; the current values stay as recorded, so the length alone
        // decides whether the forecast is kept.
        forecast.insert("hourly", test::hourlyBlock(hours));
        const QByteArray forecastBytes = QJsonDocument(forecast).toJson(QJsonDocument::Compact);
        m_server->route(forecastPath, 200, forecastBytes);
        m_server->route(airPath, 200, airBody());
        m_server->route(tidePath, 200, QJsonDocument(test::tidePredictions(predictions, 60)).toJson(QJsonDocument::Compact));
        qDebug() << "forecast answer of" << forecastBytes.size() << "bytes";

        std::unique_ptr<ScreenDataStore> store(ScreenDataStore::sharedSettingsStore(1800));
        QVERIFY(waitForIdle(*store, store->refresh()));
        // One request each: an oversized answer is not asked for again within the pass.
        QCOMPARE(m_server->hits(forecastPath), 1);
        QCOMPARE(m_server->hits(tidePath), 1);
        const ScreenData& data = store->data();
        QCOMPARE(data.location, std::optional(boston));
        QCOMPARE(data.weather.has_value(), weatherKept);
        // The 168 hours of the last row must come back cut to this constant, and the 96
        // predictions are cut likewise to tidePredictions.
        if (weatherKept)
            QCOMPARE(data.weather->hourly.size(), EphemerisService::forecastHours);
        QCOMPARE(data.tide.has_value(), tideKept);
        if (tideKept)
            QCOMPARE(data.tide->points.size(), EphemerisService::tidePredictions);
        QCOMPARE(ScreenDataCache::loadWeather().has_value(), weatherKept);

        // Opened after the run, so the settings are judged by what the suite holds and not by what
        // the store has in memory.
        DefaultsStore suite = sharedSuite();
        const HorvexSettings after = HorvexSettings::load(suite);
        QCOMPARE(after.location, std::optional(boston));
        QCOMPARE(after.locationMode, LocationMode::manual);
        // A suite that had become unreadable could yield default settings, so the file's state is
        // checked along with the values, and then that no copy was put aside.
        QCOMPARE(suite.fileState(), DefaultsStore::FileState::readable);
        QVERIFY(test::keptCopies(suite.filePath()).isEmpty());
        const qint64 size = QFileInfo(suite.filePath()).size();
        qDebug() << "settings suite after the run:" << size << "bytes";
        // One sixteenth of the permitted size leaves a wide margin: the suite must not merely fit
        // but stay far from the limit where settings could be lost.
        QVERIFY2(size < DefaultsStore::maximumFileSize / 16, qPrintable(QString::number(size)));
    }

    // Destroys the store while its forecast request is open. The future must still finish, or a
    // caller awaiting it would hang, and the late answer must not reach the cache.
    void storeGoneMidPass()
    {
        serveAllGood();
        // The answer comes a second after the question is in: the store is gone well before.
        m_server->route(forecastPath, FakeHttpServer::Response{200, forecastBody(15), 1000, false});
        SettingsBox box;
        auto store = makeStore(box);
        QFuture<void> run = store->refresh();
        // Waits until the request has reached the server; resetting the store sooner would test a
        // pass that had not yet asked for anything.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->hits(forecastPath) == 1, 15000);
        store.reset();
        QVERIFY(test::waitFor(run, 20000));
        QTest::qWait(1500); // the answer arrives for a store that is no more
        // The suite started empty in init(), so the key could only be there if the abandoned pass
        // had saved.
        QVERIFY(!sharedSuite().contains(ScreenDataCache::key()));
    }
};

QTEST_GUILESS_MAIN(TestScreenDataStore)
#include "tst_ScreenDataStore.moc"
