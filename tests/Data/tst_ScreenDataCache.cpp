/*
 * Checks how weather and tide readings survive in a settings store: each has an envelope with its
 * value, place and fetch time, a combined snapshot sits beside them with a save time, and load()
 * merges what it finds into one ScreenData. The tests write through the cache or put raw bytes
 * straight under its keys, then read back through the cache and the bare store. A config directory
 * of its own keeps each test apart from the next. Small builders make values that can be compared
 * whole.
 */
#include "Data/ScreenDataCache.h"
#include "Model/HorvexSettings.h"
#include "Model/ScreenDataJSON.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

using namespace horvex;

namespace {

const GeoLocation paris{48.8566, 2.3522, QStringLiteral("Paris"), QStringLiteral("Europe/Paris")};
const GeoLocation seattle{47.6062, -122.3321, QStringLiteral("Seattle"), std::nullopt};
// Has to match the place the cache falls back to when a snapshot names none, since two tests
// compare against it.
const GeoLocation newYork{40.7128, -74.006, QStringLiteral("New York"), std::nullopt};

// Dereferenced unchecked, so the name has to be one the store accepts.
DefaultsStore suite() { return *DefaultsStore::suite(QStringLiteral("group.com.tarnwick.horvex")); }

// The result depends on the argument alone, so equal temperatures give records that compare equal.
// weather(14), for example, gives its one day the bounds 18 and 10.
WeatherData weather(double temperature)
{
    WeatherData w;
    w.temperatureC = temperature;
    w.weatherCode = 3;
    w.hourly = {{Date(700000000), temperature, 10}};
    w.daily = {{{2023, 3, 8}, 3, temperature + 4, temperature - 4, 20}};
    w.aqi = 31;
    return w;
}

TideData tide(const QString& label, double height)
{
    return TideData{label, {{Date(700000000), height}, {Date(700003600), height + 0.5}}};
}

// The time given here dates the combined record; the readings inside carry none of their own.
// Status starts as stale, so a test that needs another grade sets it afterwards.
ScreenData snapshot(const std::optional<GeoLocation>& place, std::optional<Date> fetchedAt)
{
    ScreenData data;
    data.location = place;
    data.weather = weather(14);
    data.tide = tide("Station", 1.0);
    data.fetchedAt = fetchedAt;
    data.status = DataStatus::stale;
    return data;
}

// Builds envelope bytes by hand, so a test can store one without the save methods. The three
// member names must match those the cache reads, and the time counts from 2001, as the stored
// records do.
QByteArray envelope(const QJsonObject& value, const GeoLocation& place, Date fetchedAt)
{
    QJsonObject object{{"value", value}, {"location", toJSON(place)}, {"fetchedAt", fetchedAt.secondsSinceReferenceDate}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class TestScreenDataCache : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_config;

private slots:
    // Qt Test runs this before each test function and each data row. Some tests also call it
    // midway to begin again, and must then take a new suite() because the old store belongs to the
    // previous directory.
    void init()
    {
        // Every test starts from an empty suite.
        m_config = std::make_unique<QTemporaryDir>();
        // Has to be set before the suite is opened, since the store's location follows from it.
        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
    }

    void emptySuiteHoldsNothingAndWritesNothing()
    {
        QVERIFY(!ScreenDataCache::load());
        QVERIFY(!ScreenDataCache::loadWeather());
        QVERIFY(!ScreenDataCache::loadTide());
        QVERIFY(!ScreenDataCache::cacheAge());
        // A load can write, because it seeds envelopes from a stored snapshot. With no snapshot
        // there is nothing to copy, so four reads must leave no key behind.
        QVERIFY(suite().keys().isEmpty());
    }

    // A reading is as old as its own envelope: a tide fetched long ago beside new weather is
    // the one marked old, with its own fetch time.
    void eachReadingIsAsOldAsItsEnvelope()
    {
        const Date now = Date::now();
        ScreenDataCache::saveWeather(*snapshot(paris, now).weather, paris, now.addingTimeInterval(-60));
        ScreenDataCache::saveTide(*snapshot(paris, now).tide, paris, now.addingTimeInterval(-3 * 3600));
        const auto loaded = ScreenDataCache::load();
        QVERIFY(loaded);
        // No combined snapshot was saved, so the merge rests on the envelopes alone. The flag
        // marks a reading as old: 60 s leaves it false, 10 800 s sets it.
        QCOMPARE(loaded->weatherFetch, std::optional(ReadingFetch{now.addingTimeInterval(-60), false}));
        QCOMPARE(loaded->tideFetch, std::optional(ReadingFetch{now.addingTimeInterval(-3 * 3600), true}));
    }

    void saveThenLoadInAnotherOpening()
    {
        // Taken from the real clock, because load() grades by current age; a fixed instant would
        // not come back as fresh.
        const Date fetched = Date::now().addingTimeInterval(-60);
        ScreenData data = snapshot(paris, fetched);
        data.status = DataStatus::fresh;
        ScreenDataCache::save(data);

        // One save fills four keys: the snapshot, its save time and an envelope for each reading.
        // Sorting keeps the comparison independent of the order the store lists them in.
        QStringList keys = suite().keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"horvex.screendata.tide.v2", "horvex.screendata.v1", "horvex.screendata.v1.at",
                                    "horvex.screendata.weather.v2"}));
        // Each reading comes back with its own fetch.
        data.weatherFetch = data.tideFetch = ReadingFetch{fetched, false};
        QCOMPARE(ScreenDataCache::load(), std::optional(data));
        // The save time counts from 1970, the instants inside the records from 2001.
        QVERIFY(std::abs(suite().doubleValue(ScreenDataCache::savedAtKey()) - fetched.unixSeconds()) < 1e-3);
        const QJsonObject stored = QJsonDocument::fromJson(*suite().data(ScreenDataCache::key())).object();
        QCOMPARE(stored.value("fetchedAt").toDouble(), fetched.secondsSinceReferenceDate);
        const auto weatherSnapshot = ScreenDataCache::loadWeather();
        QCOMPARE(weatherSnapshot->location, paris);
        QCOMPARE(weatherSnapshot->fetchedAt, fetched);
        // The cache reads the clock itself, so the age is 60 s plus the time the test has taken;
        // five seconds are allowed for that.
        QVERIFY(std::abs(*ScreenDataCache::cacheAge() - 60) < 5);
    }

    // Starts from a snapshot without envelopes. The first load of either reading copies both into
    // envelopes, each taking the snapshot's place and time.
    void migrationSeedsEnvelopesOnce()
    {
        // The half second shows that fractions of a second survive encoding and migration.
        const Date fetched(750000000.5);
        DefaultsStore store = suite();
        store.set(encodeJSON(snapshot(seattle, fetched)), ScreenDataCache::key());
        QVERIFY(!store.contains(ScreenDataCache::weatherKey()));

        const auto weatherSnapshot = ScreenDataCache::loadWeather();
        QVERIFY(weatherSnapshot);
        QCOMPARE(weatherSnapshot->location, seattle);
        QCOMPARE(weatherSnapshot->fetchedAt, fetched);
        QVERIFY(store.contains(ScreenDataCache::tideKey())); // both fields were copied
        const auto merged = ScreenDataCache::load();
        QCOMPARE(merged->location, std::optional(seattle));
        QCOMPARE(merged->weather, std::optional(weather(14)));
        QCOMPARE(merged->tide, std::optional(tide("Station", 1.0)));
        QCOMPARE(merged->fetchedAt, std::optional(fetched));
        QCOMPARE(merged->status, DataStatus::stale);

        // A newer envelope is never overwritten by the old snapshot again.
        ScreenDataCache::saveWeather(weather(20), seattle, fetched.addingTimeInterval(100));
        // The snapshot was stored with 14 degrees. Reading 20 shows that an existing envelope
        // keeps the migration from copying again.
        QCOMPARE(ScreenDataCache::loadWeather()->value.temperatureC, 20.0);
    }

    // Covers the order of fallbacks for a seeded envelope's time: the snapshot's own fetch time,
    // then the stored save time, then 1970. A missing place becomes New York.
    void migrationWithoutTimeOrPlace()
    {
        DefaultsStore store = suite();
        store.set(encodeJSON(snapshot(std::nullopt, std::nullopt)), ScreenDataCache::key());
        const auto weatherSnapshot = ScreenDataCache::loadWeather();
        QCOMPARE(weatherSnapshot->fetchedAt, Date::fromUnix(0));
        QCOMPARE(weatherSnapshot->location, newYork);

        init();
        store = suite();
        store.set(encodeJSON(snapshot(paris, std::nullopt)), ScreenDataCache::key());
        // The save time counts from 1970, so 1.7e9 has to come back through fromUnix and not as
        // seconds from 2001.
        store.set(1.7e9, ScreenDataCache::savedAtKey());
        QCOMPARE(ScreenDataCache::loadTide()->fetchedAt, Date::fromUnix(1.7e9));
    }

    void corruptEntriesCountAsAbsent()
    {
        DefaultsStore store = suite();
        store.set(encodeJSON(snapshot(paris, Date(700000000))), ScreenDataCache::key());
        // The closing outer brace is missing, so this does not parse as JSON, quite apart from the
        // text where a number belongs.
        const QByteArray garbage("{\"value\": {\"temperatureC\": \"warm\"}");
        store.set(garbage, ScreenDataCache::weatherKey());
        QVERIFY(!ScreenDataCache::loadWeather());
        // The migration does not repair an envelope that exists; the bytes stay as they were.
        QCOMPARE(*suite().data(ScreenDataCache::weatherKey()), garbage);
        // The snapshot's weather stands in, since the snapshot lies at the chosen place.
        QCOMPARE(ScreenDataCache::load()->weather, std::optional(weather(14)));

        // An envelope lacking a member, and one holding text instead of data.
        store.set(envelope(toJSON(weather(3)), paris, Date(1)).replace("fetchedAt", "fetched"), ScreenDataCache::weatherKey());
        // The rename takes fetchedAt away. A value and a place without a time make no envelope,
        // and because the key still holds data, the snapshot's weather is not copied over it.
        QVERIFY(!ScreenDataCache::loadWeather());
        // Text is not data: the tide key counts as empty, so the snapshot's tide is copied into it.
        store.set(QStringLiteral("not data"), ScreenDataCache::tideKey());
        QCOMPARE(ScreenDataCache::loadTide()->value, tide("Station", 1.0));

        // An unreadable snapshot: the envelopes alone, status stale.
        init();
        store = suite();
        store.set(QByteArray("{\"status\": \"glowing\"}"), ScreenDataCache::key());
        ScreenDataCache::saveWeather(weather(9), paris, Date(800000000));
        const auto merged = ScreenDataCache::load();
        QCOMPARE(merged->status, DataStatus::stale);
        QCOMPARE(merged->weather->temperatureC, 9.0);
        QVERIFY(!merged->tide);
        // Neither saving an envelope nor loading replaces snapshot bytes that cannot be decoded.
        QCOMPARE(*suite().data(ScreenDataCache::key()), QByteArray("{\"status\": \"glowing\"}"));
    }

    // The newest envelope decides the place of the merged result, and readings from elsewhere are
    // dropped instead of being shown under the wrong name.
    void anotherPlacesFieldsAreNotUsed()
    {
        // Weather at Paris fetched at 10:00, tide at Seattle at 09:00, snapshot at Seattle.
        const Date ten(800000000 + 36000);
        const Date nine(800000000 + 32400);
        ScreenData blob = snapshot(seattle, nine);
        blob.status = DataStatus::unavailable;
        DefaultsStore store = suite();
        store.set(encodeJSON(blob), ScreenDataCache::key());
        store.set(envelope(toJSON(weather(21)), paris, ten), ScreenDataCache::weatherKey());
        store.set(envelope(toJSON(tide("Seattle, WA", 2)), seattle, nine), ScreenDataCache::tideKey());
        // The weather is one hour newer, 36 000 against 32 400, so Paris is chosen. The Seattle
        // tides, in the envelope and in the snapshot, are both left out.
        const auto merged = ScreenDataCache::load();
        QCOMPARE(merged->location, std::optional(paris));
        QCOMPARE(merged->weather->temperatureC, 21.0);
        QVERIFY(!merged->tide);
        QCOMPARE(merged->fetchedAt, std::optional(ten));
        // The status still comes from the snapshot, though its place was not the chosen one.
        QCOMPARE(merged->status, DataStatus::unavailable);

        // Equal times: the weather's place wins.
        store.set(envelope(toJSON(tide("Seattle, WA", 2)), seattle, ten), ScreenDataCache::tideKey());
        QCOMPARE(ScreenDataCache::load()->location, std::optional(paris));

        // Two millionths of a degree away is another place.
        GeoLocation nearly = paris;
        nearly.lat += 2e-6;
        // One second newer than the weather, so this tide decides the place. The Paris weather
        // then no longer matches, and neither does the snapshot's weather from Seattle.
        store.set(envelope(toJSON(tide("Paris tide", 2)), nearly, ten.addingTimeInterval(1)), ScreenDataCache::tideKey());
        const auto moved = ScreenDataCache::load();
        QCOMPARE(moved->location, std::optional(nearly));
        QVERIFY(!moved->weather);
        QVERIFY(moved->tide);
    }

    // save() leaves an envelope alone when its weather is the same as before. Storing the same
    // reading again under a later time would otherwise make it look newly fetched.
    void unchangedWeatherKeepsItsEnvelope()
    {
        ScreenData data = snapshot(paris, Date(800000000));
        ScreenDataCache::save(data);
        const QByteArray firstEnvelope = *suite().data(ScreenDataCache::weatherKey());
        data.fetchedAt = Date(800001000);
        data.status = DataStatus::fresh;
        ScreenDataCache::save(data);
        // Compared byte for byte: the second save changed the snapshot's time and status, but
        // nothing in this envelope.
        QCOMPARE(*suite().data(ScreenDataCache::weatherKey()), firstEnvelope);
        QCOMPARE(ScreenDataCache::loadWeather()->fetchedAt, Date(800000000));
        QCOMPARE(suite().doubleValue(ScreenDataCache::savedAtKey()), Date(800001000).unixSeconds());
        const auto merged = ScreenDataCache::load();
        // The merged time is the latest one known, here the snapshot's 800001000 over the
        // envelope's 800000000.
        QCOMPARE(merged->fetchedAt, std::optional(Date(800001000)));
        // Stored as fresh, but its weather was fetched long ago.
        QCOMPARE(merged->status, DataStatus::stale);
    }

    // What a loaded snapshot says follows its age, not what was true when it was stored.
    void loadedStatusFollowsAge_data()
    {
        // Ages are seconds before the moment the test starts; a negative one places the fetch in
        // the future.
        QTest::addColumn<double>("weatherAge");
        QTest::addColumn<double>("tideAge");
        QTest::addColumn<DataStatus>("expected");
        QTest::newRow("both young") << 60.0 << 120.0 << DataStatus::fresh;
        QTest::newRow("weather old") << 3600.0 << 60.0 << DataStatus::stale;
        // By the time load() reads the clock this tide is at least 1800 s old, which is no longer
        // young.
        QTest::newRow("tide old") << 60.0 << 1800.0 << DataStatus::stale;
        // Ten minutes ahead of the clock is no sign of youth: an age below zero is graded as old.
        QTest::newRow("from the future") << -600.0 << 60.0 << DataStatus::stale;
    }
    void loadedStatusFollowsAge()
    {
        QFETCH(double, weatherAge);
        QFETCH(double, tideAge);
        const Date now = Date::now();
        // The snapshot takes the time of the younger reading: ages of 3600 and 60 date it 60 s
        // back.
        ScreenData data = snapshot(paris, now.addingTimeInterval(-std::min(weatherAge, tideAge)));
        data.status = DataStatus::fresh;
        // The envelopes are written before save(), which leaves them alone while their values are
        // unchanged. That is how the two readings keep different ages.
        ScreenDataCache::saveWeather(*data.weather, paris, now.addingTimeInterval(-weatherAge));
        ScreenDataCache::saveTide(*data.tide, paris, now.addingTimeInterval(-tideAge));
        ScreenDataCache::save(data);
        QTEST(ScreenDataCache::load()->status, "expected");
        // A stored "unavailable" stays what it is.
        data.status = DataStatus::unavailable;
        ScreenDataCache::save(data);
        QCOMPARE(ScreenDataCache::load()->status, DataStatus::unavailable);
    }

    // A snapshot may lack a place but an envelope needs one, so New York is filled in on saving
    // and the merged result reports it too.
    void savedWithoutPlaceLandsAtNewYork()
    {
        ScreenData data = snapshot(std::nullopt, Date(800000000));
        data.tide.reset();
        ScreenDataCache::save(data);
        QCOMPARE(ScreenDataCache::loadWeather()->location, newYork);
        QCOMPARE(ScreenDataCache::load()->location, std::optional(newYork));
    }

    // JSON has no form for NaN or infinity, so one such number keeps the whole record out. The
    // save time is held back as well, since it would date a snapshot that was not stored.
    void nonFiniteValuesWriteNothing()
    {
        ScreenData data = snapshot(paris, Date(800000000));
        data.weather->windSpeedKph = std::nan("");
        data.tide.reset();
        ScreenDataCache::save(data);
        QVERIFY(!suite().contains(ScreenDataCache::weatherKey()));
        QVERIFY(!suite().contains(ScreenDataCache::key()));
        QVERIFY(!suite().contains(ScreenDataCache::savedAtKey()));
        // The tide itself is valid here; the infinite fetch time alone is enough to refuse the
        // envelope.
        ScreenDataCache::saveTide(tide("X", 1), paris, Date(std::numeric_limits<double>::infinity()));
        QVERIFY(!suite().contains(ScreenDataCache::tideKey()));
    }

    // Records past their share of the suite (a forecast of 30 000 hours, a tide of 20 000
    // predictions, offered to the cache as they are) are not kept: the last good ones stay, and
    // the user's record and chosen city stay readable beside them, with no copy set aside.
    void recordsPastTheirShareAreNotKept()
    {
        HorvexSettings settings;
        settings.location = seattle;
        settings.locationMode = LocationMode::manual;
        // The settings share the suite with the cache and go in first, so that harm done to them
        // by the large writes would show below.
        QVERIFY(settings.save(suite()));
        const ScreenData good = snapshot(seattle, Date(800000000));
        ScreenDataCache::save(good);

        WeatherData swollen = weather(14);
        // Temperatures cycle from 12 to 16.5, so the record is refused for its size and not for a
        // value JSON cannot hold.
        for (int hour = 0; hour < 30000; ++hour)
            swollen.hourly.append({Date(800000000 + 3600.0 * hour), 12 + (hour % 10) * 0.5, double(hour % 100)});
        TideData flood = tide("Station", 1.0);
        for (int i = 0; i < 20000; ++i)
            flood.points.append({Date(800000000 + 360.0 * i), 1 + (i % 50) * 0.05});
        const Date later(800003600);
        // Both ways in are tried: each reading through its own save, then the two together in a
        // snapshot.
        ScreenDataCache::saveWeather(swollen, seattle, later);
        ScreenDataCache::saveTide(flood, seattle, later);
        ScreenData data = good;
        data.weather = swollen;
        data.tide = flood;
        data.fetchedAt = later;
        ScreenDataCache::save(data);

        QCOMPARE(ScreenDataCache::loadWeather()->value, *good.weather);
        QCOMPARE(ScreenDataCache::loadTide()->value, *good.tide);
        // Decoded from the raw bytes, because load() merges in the envelopes and could hide an
        // oversized snapshot.
        const ScreenData stored = decodeJSON<ScreenData>(*suite().data(ScreenDataCache::key()));
        QCOMPARE(stored.weather, good.weather);
        QCOMPARE(stored.tide, good.tide);

        const HorvexSettings after = HorvexSettings::load(suite());
        QCOMPARE(after.location, std::optional(seattle));
        QCOMPARE(after.locationMode, LocationMode::manual);
        QCOMPARE(suite().fileState(), DefaultsStore::FileState::readable);
        QVERIFY(test::keptCopies(suite().filePath()).isEmpty());
        // At only three bytes an hour, 30 000 hours would take 90 000 bytes and break this bound
        // of 65 536.
        QVERIFY2(QFileInfo(suite().filePath()).size() < 64 * 1024, qPrintable(QString::number(QFileInfo(suite().filePath()).size())));
    }

    void clearingTheTide()
    {
        ScreenDataCache::saveTide(tide("X", 1), paris, Date(800000000));
        ScreenDataCache::clearTide();
        // With no snapshot stored, clearing removes the envelope and creates nothing in its place.
        QVERIFY(suite().keys().isEmpty());

        ScreenDataCache::save(snapshot(paris, Date(800000000)));
        const double savedAt = suite().doubleValue(ScreenDataCache::savedAtKey());
        // Clearing also rewrites the snapshot without its tide, but keeps its weather and its save
        // time, as nothing new was fetched.
        ScreenDataCache::clearTide();
        QVERIFY(!suite().contains(ScreenDataCache::tideKey()));
        QVERIFY(!decodeJSON<ScreenData>(*suite().data(ScreenDataCache::key())).tide);
        QVERIFY(decodeJSON<ScreenData>(*suite().data(ScreenDataCache::key())).weather);
        QCOMPARE(suite().doubleValue(ScreenDataCache::savedAtKey()), savedAt);
        // The stored snapshot no longer holds a tide, so the migration cannot bring it back.
        QVERIFY(!ScreenDataCache::loadTide());
    }

    void ageOfTheOldestField()
    {
        const Date now = Date::now();
        ScreenDataCache::saveWeather(weather(1), paris, now.addingTimeInterval(-300));
        ScreenDataCache::saveTide(tide("X", 1), paris, now.addingTimeInterval(-10800));
        // The oldest reading counts: of 300 s and 10 800 s the cache reports 10 800.
        QVERIFY(std::abs(*ScreenDataCache::cacheAge() - 10800) < 5);
        // An age is measured against the given instant and is not cut off at zero. An instant 400
        // s back lies before a fetch 300 s back, which gives about -100.
        QVERIFY(ScreenDataCache::loadWeather()->age(now.addingTimeInterval(-400)) < 0);

        init();
        // Without envelopes the save time alone gives the age. Zero counts as no time at all, not
        // as a save in 1970.
        suite().set(0.0, ScreenDataCache::savedAtKey());
        QVERIFY(!ScreenDataCache::cacheAge());
        suite().set(Date::now().unixSeconds() - 120, ScreenDataCache::savedAtKey());
        QVERIFY(std::abs(*ScreenDataCache::cacheAge() - 120) < 5);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestScreenDataCache)
#include "tst_ScreenDataCache.moc"
