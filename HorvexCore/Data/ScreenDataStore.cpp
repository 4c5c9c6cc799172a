/*
 * Keeps one place's weather and tide snapshot current. The constructor seeds it from the cache or
 * with the location alone; after that, each pass fetches both readings, merges them with what is
 * held, updates the cache if this store may, and announces the result. The timer, a resolved
 * location, start and direct calls all lead to refresh, where two flags fold overlapping requests
 * into a single run. Each pass reads the settings again, so a changed place takes effect on the
 * next one. Callbacks hold a QPointer because a future can outlive the store.
 */
#include "Data/ScreenDataStore.h"

#include "Data/Async.h"
#include "Data/EphemerisService.h"
#include "Data/ScreenDataCache.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QPointer>
#include <QPromise>
#include <cmath>
#include <limits>

namespace horvex {

namespace {

GeoLocation placeOf(const HorvexSettings& settings)
{
    return settings.location.value_or(LocationResolver::defaultLocation());
}

// The timer takes whole milliseconds in an int; anything else is no schedule at all.
std::optional<int> intervalMilliseconds(double seconds)
{
    const double ms = seconds * 1000.0;
    // The negated comparison also rejects NaN, for which >= is false; a plain ms < 0 would let it
    // through.
    if (!(ms >= 0) || !std::isfinite(ms))
        return std::nullopt;
    // The clamp must come before the cast, since converting a double beyond int's range is
    // undefined. 3,000,000 seconds is 3e9 ms and becomes 2,147,483,647, roughly 24.8 days.
    if (ms >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    // Fractions are cut off: 0.0005 seconds is 0.5 ms and gives 0, which makes a QTimer fire on
    // each turn of the event loop.
    return int(ms);
}

} // namespace

ScreenDataStore::ScreenDataStore(SettingsProvider settings, double refreshInterval, SettingsWriter saveSettings,
                                 std::unique_ptr<LocationSource> locationSource, QObject* parent)
    : QObject(parent),
      m_refreshInterval(refreshInterval),
      m_settingsProvider(std::move(settings)),
      m_saveSettings(std::move(saveSettings)),
      m_locationManager(new LocationManager(std::move(locationSource), this))
{
    // The member is called here because the parameter was already moved from in the initializer
    // list.
    const GeoLocation place = placeOf(m_settingsProvider());
    const auto cached = ScreenDataCache::load();
    // A cached snapshot for another place is ignored entirely, so its readings never appear under
    // this location.
    if (cached && cached->location && isSamePlace(*cached->location, place)) {
        m_data = *cached;
        // What was fresh when stored is not fresh now.
        if (m_data.status == DataStatus::fresh)
            m_data.status = DataStatus::stale;
        for (std::optional<ReadingFetch>* fetch : {&m_data.weatherFetch, &m_data.tideFetch})
            if (*fetch)
                (*fetch)->stale = true;
    } else {
        m_data = ScreenData::locationOnly(place);
    }
    // This only connects the timer; it does not run until schedulePeriodicRefresh starts it.
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { refresh(); });
}

ScreenDataStore::~ScreenDataStore() = default;

ScreenDataStore::SettingsProvider ScreenDataStore::sharedSettingsProvider()
{
    return [] { return HorvexSettings::load(HorvexSettings::sharedDefaults()); };
}

ScreenDataStore::SettingsWriter ScreenDataStore::sharedSettingsWriter()
{
    return [](const HorvexSettings::Change& change) { HorvexSettings::update(HorvexSettings::sharedDefaults(), change); };
}

ScreenDataStore* ScreenDataStore::sharedSettingsStore(double refreshInterval, QObject* parent)
{
    return new ScreenDataStore(sharedSettingsProvider(), refreshInterval, sharedSettingsWriter(), nullptr, parent);
}

ScreenDataStore* ScreenDataStore::placeStore(SettingsProvider settings, double refreshInterval, QObject* parent)
{
    // With an empty writer, handleResolvedLocation skips the save but still refreshes.
    auto* store = new ScreenDataStore(std::move(settings), refreshInterval, {}, nullptr, parent);
    // Setting the flag after construction is early enough, because the constructor starts no pass
    // that could write the cache.
    store->m_writesSharedCache = false;
    return store;
}

void ScreenDataStore::start()
{
    const HorvexSettings settings = m_settingsProvider();
    if (settings.locationMode == LocationMode::automatic) {
        QPointer<ScreenDataStore> guard(this);
        // The handler is installed before the request goes out, so that even an immediate answer
        // finds it in place.
        m_locationManager->setOnResolve([guard](const GeoLocation& location) {
            if (guard)
                guard->handleResolvedLocation(location);
        });
        m_locationManager->requestPermissionOrLocation();
    }
    // Queued, so the pass begins from the event loop after start returns, and a caller can still
    // connect to dataChanged in between.
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    schedulePeriodicRefresh();
}

void ScreenDataStore::schedulePeriodicRefresh()
{
    // Stopping first means that an unusable interval leaves no periodic refresh running.
    m_refreshTimer.stop();
    if (const auto ms = intervalMilliseconds(m_refreshInterval))
        m_refreshTimer.start(*ms);
}

void ScreenDataStore::handleResolvedLocation(const GeoLocation& location)
{
    const HorvexSettings settings = m_settingsProvider();
    // The user may have picked a city since the request went out: a chosen city always wins.
    if (settings.locationMode != LocationMode::automatic)
        return;
    // Only the location is written, and only while the stored record still follows the device.
    if (m_saveSettings)
        m_saveSettings([location](HorvexSettings& stored) {
            if (stored.locationMode == LocationMode::automatic)
                stored.location = location;
        });
    // The refresh follows the save so that its pass reads the settings with the new location in
    // them.
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

QFuture<void> ScreenDataStore::refresh()
{
    // A call that lands in a running pass gets a future that is already finished; it cannot be
    // used to wait for the extra pass it asked for.
    if (m_isRefreshing) {
        m_refreshRequested = true;
        return finishedFuture();
    }
    m_isRefreshing = true;
    m_refreshRequested = false;

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    runPasses(promise);
    return done;
}

// Runs one pass and calls itself again while requests are pending. The same promise travels
// through the repeats, so the first caller's future completes only after the last pass, and
// m_isRefreshing stays set throughout.
void ScreenDataStore::runPasses(std::shared_ptr<QPromise<void>> promise)
{
    QPointer<ScreenDataStore> guard(this);
    performRefresh()
        .then(this,
              [guard, promise](QFuture<void>) {
                  if (!guard) {
                      promise->finish();
                      return;
                  }
                  // Requests that came in during the pass, however many, cost one more pass.
                  if (guard->m_refreshRequested) {
                      // Cleared before the next pass begins, so that a request arriving during
                      // that pass is noticed as a new one.
                      guard->m_refreshRequested = false;
                      guard->runPasses(promise);
                      return;
                  }
                  // The flag drops before the promise finishes, so code waiting on the future can
                  // start a new run straight away.
                  guard->m_isRefreshing = false;
                  promise->finish();
              })
        .onCanceled([promise] { promise->finish(); }); // the store went away mid-pass
}

QFuture<void> ScreenDataStore::performRefresh()
{
    // The place is fixed for the whole pass: fetches, merge and cache entries use this one even if
    // the settings change meanwhile.
    const GeoLocation place = placeOf(m_settingsProvider());
    // The forecast-then-air-quality sequence and the tides run side by side.
    QFuture<WeatherData> weatherFuture = EphemerisService::fetchWeather(place.lat, place.lon);
    QFuture<std::optional<TideData>> tideFuture = EphemerisService::fetchTide(place.lat, place.lon);

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    QPointer<ScreenDataStore> guard(this);

    auto merge = [guard, place](RefreshOutcome<WeatherData> weatherOutcome,
                                RefreshOutcome<std::optional<TideData>> tideOutcome) {
        if (!guard)
            return;
        const Date now = Date::now();
        const ScreenData current = guard->m_data;
        // Old readings may stand in for failed fetches only when they belong to the place this
        // pass fetched.
        const bool same = current.location && isSamePlace(*current.location, place);

        // Each reading is as old as its own fetch: one kept from an earlier pass is old, with the
        // time it was taken, whatever the other reading did this time.
        auto kept = [&current](const std::optional<ReadingFetch>& own) {
            // A reading without its own fetch record falls back to the time of the whole snapshot.
            return ReadingFetch{own ? own->at : current.fetchedAt, true};
        };
        std::optional<WeatherData> weather = weatherOutcome.value;
        std::optional<ReadingFetch> weatherFetch;
        if (weatherOutcome.succeeded()) {
            weatherFetch = ReadingFetch{now, false};
        } else if (same && current.weather) {
            weather = current.weather;
            weatherFetch = kept(current.weatherFetch);
        } else {
            weather.reset();
        }
        std::optional<TideData> tide;
        std::optional<ReadingFetch> tideFetch;
        // The tide result has two levels: an absent outer value is a failed fetch, while an absent
        // inner one is a successful answer that there is no tide. The latter drops a tide held
        // from before; a failure keeps it.
        if (tideOutcome.succeeded()) {
            tide = *tideOutcome.value;
            if (tide)
                tideFetch = ReadingFetch{now, false};
        } else if (same && current.tide) {
            tide = current.tide;
            tideFetch = kept(current.tideFetch);
        }

        std::optional<Date> fetchedAt;
        // Only data that arrived moves this time forward. If the weather fails and the tide answer
        // is "none", the earlier time stays.
        if (weatherOutcome.succeeded() || (tideOutcome.succeeded() && *tideOutcome.value))
            fetchedAt = now;
        else if (same)
            fetchedAt = current.fetchedAt;

        // Fresh needs both fetches to succeed. New tides beside failed weather still give stale,
        // and unavailable means there is neither weather nor tide to show.
        DataStatus status = DataStatus::stale;
        if (weatherOutcome.succeeded() && tideOutcome.succeeded())
            status = DataStatus::fresh;
        else if (!weather && !tide)
            status = DataStatus::unavailable;

        ScreenData next;
        next.location = place;
        next.weather = weather;
        next.tide = tide;
        next.fetchedAt = fetchedAt;
        next.status = status;
        next.weatherFetch = weatherFetch;
        next.tideFetch = tideFetch;

        // A store for a place of its own leaves the shared cache to the user's place.
        if (guard->m_writesSharedCache) {
            if (weatherOutcome.succeeded())
                ScreenDataCache::saveWeather(*weatherOutcome.value, place, now);
            // A failed tide fetch leaves the cached tide alone; only a successful answer replaces
            // or clears it.
            if (tideOutcome.succeeded()) {
                if (*tideOutcome.value)
                    ScreenDataCache::saveTide(**tideOutcome.value, place, now);
                else
                    ScreenDataCache::clearTide();
            }
            // Only what this pass fetched is dated now; weather or tides kept from an earlier pass
            // keep whatever envelope (and fetch time) they already have.
            if (weatherOutcome.succeeded() || tideOutcome.succeeded()) {
                ScreenDataCache::FieldTimes times;
                if (weatherOutcome.succeeded())
                    times.weather = now;
                if (tideOutcome.succeeded())
                    times.tide = now;
                ScreenDataCache::save(next, times);
            }
        }
        guard->publish(next);
    };

    // The tide continuation is attached once the weather has settled, so merge runs once with both
    // outcomes. A fetch that throws leaves its outcome empty, which counts as failure. Every exit
    // finishes the promise, since runPasses would otherwise wait for ever with m_isRefreshing set.
    weatherFuture.then(this, [guard, tideFuture, merge, promise](QFuture<WeatherData> weatherDone) mutable {
        RefreshOutcome<WeatherData> weatherOutcome;
        try {
            weatherOutcome.value = takeResult(weatherDone);
        } catch (...) {
        }
        if (!guard) {
            promise->finish();
            return;
        }
        tideFuture.then(guard.data(), [merge, promise, weatherOutcome](QFuture<std::optional<TideData>> tideDone) {
            RefreshOutcome<std::optional<TideData>> tideOutcome;
            try {
                tideOutcome.value = takeResult(tideDone);
            } catch (...) {
            }
            merge(weatherOutcome, tideOutcome);
            promise->finish();
        }).onCanceled([promise] { promise->finish(); });
    }).onCanceled([promise] { promise->finish(); });
    return done;
}

void ScreenDataStore::publish(const ScreenData& data)
{
    // Stored before the signal, so a slot that calls data() sees the same snapshot it was sent.
    m_data = data;
    emit dataChanged(m_data);
}

} // namespace horvex
