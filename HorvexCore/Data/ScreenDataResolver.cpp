/*
 * Turns the settings' place, the kept readings and, in one form, new fetches into a single graded
 * snapshot. Both forms pick the place first, drop kept readings from elsewhere and judge each
 * remaining one by its own age. The fetching form answers at once when the required parts are
 * current; otherwise it starts the needed fetches, lays their results over the kept readings,
 * stores what arrived and completes one promise. A failed fetch leaves the kept reading in place
 * and shows in the status, not as an error to the caller.
 */
#include "Data/ScreenDataResolver.h"

#include "Data/Async.h"
#include "Data/EphemerisService.h"
#include "Data/LocationManager.h"
#include "Model/HorvexSettings.h"

#include <QPromise>

namespace horvex {

namespace {

using Requirements = ScreenDataResolver::Requirements;
using LocationPolicy = ScreenDataResolver::LocationPolicy;
template <class T> using Snapshot = ScreenDataCache::FieldSnapshot<T>;

std::optional<GeoLocation> resolvePlace(const HorvexSettings& settings, LocationPolicy policy)
{
    // With requireStored a missing place stays missing, and both forms then return noLocation()
    // before touching the cache.
    if (policy == LocationPolicy::requireStored)
        return settings.location;
    return settings.location.value_or(LocationResolver::defaultLocation());
}

// Treats a reading from another place as absent, so after a change of place resolve() fetches a
// required part instead of showing the old place's data.
template <class T> std::optional<Snapshot<T>> keptAt(std::optional<Snapshot<T>> snapshot, const GeoLocation& place)
{
    if (snapshot && isSamePlace(snapshot->location, place))
        return snapshot;
    return std::nullopt;
}

bool usableWeather(const std::optional<WeatherData>& weather, Requirements requirements)
{
    // Weather without daily entries is enough when just the weather bit is set (1), but not when
    // the daily forecast bit is (2, or 6 for all()).
    return weather && (!requirements.contains(Requirements::dailyForecast()) || !weather->daily.isEmpty());
}

// With a limit of 1800, ages from 0 up to but not including 1800 are fresh. A negative age, as
// after a clock was set back, is not.
bool isFreshAge(double age, double staleAfter) { return age >= 0 && age < staleAfter; }

// A kept reading's own fetch: old once its own age reaches the limit.
template <class T> std::optional<ReadingFetch> keptFetch(const std::optional<Snapshot<T>>& snapshot, Date now, double staleAfter)
{
    if (!snapshot)
        return std::nullopt;
    return ReadingFetch{snapshot->fetchedAt, !isFreshAge(snapshot->age(now), staleAfter)};
}

std::optional<Date> later(std::optional<Date> a, std::optional<Date> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return *b > *a ? b : a;
}

// The grade shared by both forms; `anyRequiredPresent` is where they differ.
DataStatus grade(Requirements requirements, bool weatherFresh, bool tideFresh, bool anyRequiredPresent)
{
    if (requirements.isEmpty())
        return DataStatus::fresh;
    // A part that was not asked for counts as met, so it cannot lower the grade. If weather and
    // tide are required and just the tide is old, the result is stale; if nothing required is
    // present, it is unavailable.
    const bool weatherOK = !requirements.requiresWeather() || weatherFresh;
    const bool tideOK = !requirements.requiresTide() || tideFresh;
    if (weatherOK && tideOK)
        return DataStatus::fresh;
    return anyRequiredPresent ? DataStatus::stale : DataStatus::unavailable;
}

ScreenData noLocation()
{
    ScreenData data;
    data.status = DataStatus::noLocation;
    return data;
}

// The outcome of one child fetch.
template <class T> struct FieldResult {
    enum class State { value, notRequested, failed } state = State::notRequested;
    // Set only in the value state. For the tide, T is itself optional, so a set outer value around
    // an empty inner one means the fetch succeeded but found no tide.
    std::optional<T> value;
};

template <class T> FieldResult<T> outcomeOf(const QFuture<T>& future)
{
    try {
        return {FieldResult<T>::State::value, takeResult(future)};
    } catch (...) {
        // Why it failed does not matter here: the cached value stays in place.
        return {FieldResult<T>::State::failed, std::nullopt};
    }
}

} // namespace

ScreenDataResolver::Dependencies ScreenDataResolver::Dependencies::live()
{
    Dependencies d;
    d.loadWeather = [] { return ScreenDataCache::loadWeather(); };
    d.loadTide = [] { return ScreenDataCache::loadTide(); };
    d.saveWeather = [](const WeatherData& w, const GeoLocation& l, Date t) { ScreenDataCache::saveWeather(w, l, t); };
    d.saveTide = [](const TideData& w, const GeoLocation& l, Date t) { ScreenDataCache::saveTide(w, l, t); };
    d.now = [] { return Date::now(); };
    d.fetchForecast = [](double lat, double lon) { return EphemerisService::fetchForecast(lat, lon); };
    d.fetchTide = [](double lat, double lon) { return EphemerisService::fetchTide(lat, lon); };
    return d;
}

ScreenData ScreenDataResolver::resolveCached(const HorvexSettings& settings, Requirements requirements,
                                             LocationPolicy locationPolicy, double staleAfter)
{
    return resolveCached(settings, requirements, locationPolicy, staleAfter, Dependencies::live());
}

ScreenData ScreenDataResolver::resolveCached(const HorvexSettings& settings, Requirements requirements,
                                             LocationPolicy locationPolicy, double staleAfter,
                                             const Dependencies& dependencies)
{
    const auto place = resolvePlace(settings, locationPolicy);
    if (!place)
        return noLocation();
    const Date now = dependencies.now();
    const auto weatherSnapshot = keptAt(dependencies.loadWeather(), *place);
    const auto tideSnapshot = keptAt(dependencies.loadTide(), *place);

    ScreenData data;
    data.location = place;
    if (weatherSnapshot)
        data.weather = weatherSnapshot->value;
    if (tideSnapshot)
        data.tide = tideSnapshot->value;
    data.fetchedAt = later(weatherSnapshot ? std::optional(weatherSnapshot->fetchedAt) : std::nullopt,
                           tideSnapshot ? std::optional(tideSnapshot->fetchedAt) : std::nullopt);

    const bool weatherUsable = usableWeather(data.weather, requirements);
    const bool tideUsable = data.tide.has_value();
    // weatherUsable implies that the snapshot exists, since data.weather came from it, so it
    // guards the dereference; tideUsable does the same below.
    const bool weatherFresh = weatherUsable && isFreshAge(weatherSnapshot->age(now), staleAfter);
    const bool tideFresh = tideUsable && isFreshAge(tideSnapshot->age(now), staleAfter);
    // Asks for usable weather, where resolve() asks for present weather: if the one kept reading
    // lacks the needed daily entries, it grades as unavailable here, but as stale there when its
    // fetch fails.
    const bool anyUsable = (requirements.requiresWeather() && weatherUsable) || (requirements.requiresTide() && tideUsable);
    data.status = grade(requirements, weatherFresh, tideFresh, anyUsable);
    data.weatherFetch = keptFetch(weatherSnapshot, now, staleAfter);
    data.tideFetch = keptFetch(tideSnapshot, now, staleAfter);
    return data;
}

QFuture<ScreenData> ScreenDataResolver::resolve(const HorvexSettings& settings, Requirements requirements,
                                                LocationPolicy locationPolicy, double staleAfter)
{
    return resolve(settings, requirements, locationPolicy, staleAfter, Dependencies::live());
}

QFuture<ScreenData> ScreenDataResolver::resolve(const HorvexSettings& settings, Requirements requirements,
                                                LocationPolicy locationPolicy, double staleAfter,
                                                Dependencies dependencies)
{
    const auto resolvedPlace = resolvePlace(settings, locationPolicy);
    if (!resolvedPlace)
        return readyFuture(noLocation());
    const GeoLocation place = *resolvedPlace;
    // Read once for the whole pass: it measures the ages and also dates what is fetched, so new
    // readings carry the time the pass began, not the time they arrived.
    const Date now = dependencies.now();
    const auto keptWeather = keptAt(dependencies.loadWeather(), place);
    const auto keptTide = keptAt(dependencies.loadTide(), place);

    // A young reading that lacks required daily entries does not count, so it is fetched again.
    const bool cachedWeatherFresh = keptWeather && usableWeather(keptWeather->value, requirements)
        && isFreshAge(keptWeather->age(now), staleAfter);
    const bool cachedTideFresh = keptTide && isFreshAge(keptTide->age(now), staleAfter);
    // A part that is not required passes, so beyond the early return below at least one part is
    // required and needs a fetch.
    const bool weatherFresh = !requirements.requiresWeather() || cachedWeatherFresh;
    const bool tideFresh = !requirements.requiresTide() || cachedTideFresh;

    if (weatherFresh && tideFresh) {
        ScreenData data;
        data.location = place;
        if (keptWeather)
            data.weather = keptWeather->value;
        if (keptTide)
            data.tide = keptTide->value;
        data.fetchedAt = later(keptWeather ? std::optional(keptWeather->fetchedAt) : std::nullopt,
                               keptTide ? std::optional(keptTide->fetchedAt) : std::nullopt);
        data.status = DataStatus::fresh;
        // A kept reading that was not required may be old; it is still handed out, and this entry
        // marks it even though the status is fresh.
        data.weatherFetch = keptFetch(keptWeather, now, staleAfter);
        data.tideFetch = keptFetch(keptTide, now, staleAfter);
        return readyFuture(data);
    }

    // Both children start now and run side by side.
    const bool fetchWeather = requirements.requiresWeather() && !weatherFresh;
    const bool fetchTide = requirements.requiresTide() && !tideFresh;
    // A part that needs no fetch gets an empty future, which is never given a continuation below.
    QFuture<WeatherData> weatherFuture = fetchWeather ? dependencies.fetchForecast(place.lat, place.lon)
                                                      : QFuture<WeatherData>();
    QFuture<std::optional<TideData>> tideFuture = fetchTide ? dependencies.fetchTide(place.lat, place.lon)
                                                            : QFuture<std::optional<TideData>>();

    // QPromise cannot be copied, but finish is copied into the continuations, so they share one
    // promise and keep it alive after this function has returned.
    auto promise = std::make_shared<QPromise<ScreenData>>();
    promise->start();
    QFuture<ScreenData> result = promise->future();

    // Captures by value because it may run after resolve() has returned. It must run once per
    // call, as it finishes the promise.
    auto finish = [=](FieldResult<WeatherData> weatherResult, FieldResult<std::optional<TideData>> tideResult) {
        using WeatherState = FieldResult<WeatherData>::State;
        using TideState = FieldResult<std::optional<TideData>>::State;
        // Starts from the kept readings, so a fetch that failed or was not made leaves them and
        // their times unchanged.
        std::optional<WeatherData> weather = keptWeather ? std::optional(keptWeather->value) : std::nullopt;
        std::optional<Date> weatherTime = keptWeather ? std::optional(keptWeather->fetchedAt) : std::nullopt;
        std::optional<TideData> tide = keptTide ? std::optional(keptTide->value) : std::nullopt;
        std::optional<Date> tideTime = keptTide ? std::optional(keptTide->fetchedAt) : std::nullopt;
        bool weatherFetched = false;
        bool tideFetched = false;

        if (weatherResult.state == WeatherState::value) {
            WeatherData fetched = *weatherResult.value;
            // The forecast alone carries no air quality: the last full refresh's survives with its
            // own fetch time, for one freshness window past the point it went stale. Re-dated or
            // kept without a limit, a days-old reading would ride along as new with every
            // forecast-only refresh.
            if (keptWeather) {
                const Date airTime = keptWeather->value.airQualityFetchedAt.value_or(keptWeather->fetchedAt);
                // With staleAfter at 1800 the limit is 3600: values read 3000 seconds ago are
                // carried along with their old time, and a pass 1800 seconds later finds them 4800
                // old and drops them.
                if (isFreshAge(now.timeIntervalSince(airTime), 2 * staleAfter)) {
                    bool carried = false;
                    auto carry = [&carried](std::optional<double>& field, const std::optional<double>& kept) {
                        if (!field && kept) {
                            field = kept;
                            carried = true;
                        }
                    };
                    carry(fetched.uvIndex, keptWeather->value.uvIndex);
                    carry(fetched.uvIndexMax, keptWeather->value.uvIndexMax);
                    carry(fetched.aqi, keptWeather->value.aqi);
                    if (carried)
                        fetched.airQualityFetchedAt = airTime;
                }
            }
            weather = fetched;
            weatherTime = now;
            weatherFetched = true;
            dependencies.saveWeather(fetched, place, now);
        }
        if (tideResult.state == TideState::value) {
            if (*tideResult.value) {
                tide = **tideResult.value;
                tideTime = now;
                tideFetched = true;
                dependencies.saveTide(*tide, place, now);
            } else {
                // No station near: no tide, but the stored envelope is left alone.
                tide.reset();
                // Cleared with the tide, so that the newest time below does not come from a
                // reading the snapshot no longer has.
                tideTime.reset();
            }
        }

        ScreenData data;
        data.location = place;
        data.weather = weather;
        data.tide = tide;
        data.fetchedAt = later(weatherTime, tideTime);
        const bool weatherUsable = usableWeather(weather, requirements);
        const bool partWeatherFresh = weatherUsable && (weatherFetched || cachedWeatherFresh);
        const bool partTideFresh = tide.has_value() && (tideFetched || cachedTideFresh);
        const bool anyPresent = (requirements.requiresWeather() && weather.has_value())
            || (requirements.requiresTide() && tide.has_value());
        data.status = grade(requirements, partWeatherFresh, partTideFresh, anyPresent);
        // Each reading is old by its own fetch, whatever the other one did.
        const bool weatherYoung = weatherFetched || (keptWeather && isFreshAge(keptWeather->age(now), staleAfter));
        // The flag is about age alone: young weather without the required daily entries, whose new
        // fetch failed, is not marked old although the status is not fresh.
        if (weatherTime)
            data.weatherFetch = ReadingFetch{weatherTime, !weatherYoung};
        if (tide && tideTime)
            data.tideFetch = ReadingFetch{tideTime, !partTideFresh};
        promise->addResult(data);
        promise->finish();
    };

    auto tideOutcome = [fetchTide](const QFuture<std::optional<TideData>>& future) {
        return fetchTide ? outcomeOf(future) : FieldResult<std::optional<TideData>>{};
    };
    if (fetchWeather) {
        // Taking the QFuture instead of its value makes the continuation run when the fetch threw
        // as well, so finish() is still reached. It is mutable because then() is not const and is
        // called on the captured tideFuture.
        weatherFuture.then([=](QFuture<WeatherData> weatherDone) mutable {
            const auto weatherResult = outcomeOf(weatherDone);
            if (!fetchTide) {
                finish(weatherResult, {});
                return;
            }
            // The tide fetch is already under way; waiting for it in here puts the two outcomes in
            // order, so finish() runs once with both results and needs no counter or lock.
            tideFuture.then([=](QFuture<std::optional<TideData>> tideDone) { finish(weatherResult, tideOutcome(tideDone)); });
        });
    } else {
        // The empty first argument has the notRequested state, so finish() keeps the stored
        // weather as it is.
        tideFuture.then([=](QFuture<std::optional<TideData>> tideDone) { finish({}, tideOutcome(tideDone)); });
    }
    return result;
}

} // namespace horvex
