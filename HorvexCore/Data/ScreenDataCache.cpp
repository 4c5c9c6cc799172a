/*
 * Keeps the last weather and tide readings as JSON in a defaults store, in two layers: an envelope
 * for each field and one merged snapshot. Loading first lets a stored snapshot fill absent
 * envelopes, and the merge then prefers an envelope over the snapshot's copy of the same field.
 * Saving writes changed envelopes first, so that the merge which follows picks them up and the
 * snapshot is written from its result. Records that fail to decode or encode end up as absent or
 * unwritten.
 */
#include "Data/ScreenDataCache.h"

#include "Data/LocationManager.h"
#include "Model/ScreenDataJSON.h"
#include "Platform/Storage/DefaultsStore.h"

namespace horvex {

namespace {

template <class T> using Snapshot = ScreenDataCache::FieldSnapshot<T>;

std::optional<ScreenData> readSnapshot(const DefaultsStore& store)
{
    const auto bytes = store.data(ScreenDataCache::key());
    if (!bytes)
        return std::nullopt;
    try {
        return decodeJSON<ScreenData>(*bytes);
    } catch (const Failure<DecodingError>&) {
        return std::nullopt;
    }
}

// Reads one envelope, whole or not at all: a missing member, a time that is not a number or a
// value that fails to decode all give nothing.
template <class T> std::optional<Snapshot<T>> readEnvelope(const DefaultsStore& store, const QString& key)
{
    const auto bytes = store.data(key);
    if (!bytes)
        return std::nullopt;
    try {
        const QJsonValue root = parseJSONData(*bytes);
        if (!root.isObject())
            return std::nullopt;
        const QJsonObject envelope = root.toObject();
        for (const char* member : {"value", "location", "fetchedAt"})
            if (!envelope.contains(QLatin1String(member)))
                return std::nullopt;
        const QJsonValue fetchedAt = envelope.value(QLatin1String("fetchedAt"));
        if (!fetchedAt.isDouble())
            return std::nullopt;
        return Snapshot<T>{fromJSON<T>(envelope.value(QLatin1String("value"))),
                           fromJSON<GeoLocation>(envelope.value(QLatin1String("location"))),
                           Date(fetchedAt.toDouble())};
    } catch (const Failure<DecodingError>&) {
        return std::nullopt;
    }
}

// The whole cache, base64 and all, takes a small part of what the store reads, so the user's
// record always has room beside it whatever the services answer.
static_assert((2 * ScreenDataCache::maximumFieldBytes + ScreenDataCache::maximumSnapshotBytes) * 4 / 3
                  < DefaultsStore::maximumFileSize / 8,
              "the screen-data cache must stay well under the settings suite's limit");

// Stores one record when it is within its share of the suite; one past it is not kept, and what
// was stored before stays.
void writeRecord(DefaultsStore& store, const QString& key, const QByteArray& bytes, qsizetype maximumBytes)
{
    if (bytes.size() <= maximumBytes)
        store.set(bytes, key);
}

template <class T>
void writeEnvelope(DefaultsStore& store, const QString& key, const T& value, const GeoLocation& location, Date fetchedAt)
{
    if (!fetchedAt.isFinite())
        return; // JSON cannot hold the time, so the envelope is not kept
    try {
        QJsonObject envelope;
        envelope.insert(QLatin1String("value"), toJSON(value));
        envelope.insert(QLatin1String("location"), toJSON(location));
        // Written as seconds since the reference date, the same unit readEnvelope() hands to Date;
        // the two must change together.
        envelope.insert(QLatin1String("fetchedAt"), fetchedAt.secondsSinceReferenceDate);
        writeRecord(store, key, encodeJSONData(envelope), ScreenDataCache::maximumFieldBytes);
    } catch (const Failure<EncodingError>&) {
        // A record JSON cannot hold is simply not kept.
    }
}

// A snapshot written before the per-field envelopes existed seeds them, once.
void migrate(DefaultsStore& store)
{
    const auto snapshot = readSnapshot(store);
    if (!snapshot)
        return;
    double at = store.doubleValue(ScreenDataCache::savedAtKey());
    // The negated test makes NaN fall back to 0 too. With neither a fetch time nor a save time,
    // the snapshot's fields are then dated 1970 and read as old.
    if (!(at > 0))
        at = 0;
    const Date time = snapshot->fetchedAt.value_or(Date::fromUnix(at));
    const GeoLocation place = snapshot->location.value_or(LocationResolver::defaultLocation());
    // The test is for stored bytes, not for a readable envelope, so an envelope that exists is not
    // replaced by the snapshot's copy even when it cannot be decoded.
    if (!store.data(ScreenDataCache::weatherKey()) && snapshot->weather)
        writeEnvelope(store, ScreenDataCache::weatherKey(), *snapshot->weather, place, time);
    if (!store.data(ScreenDataCache::tideKey()) && snapshot->tide)
        writeEnvelope(store, ScreenDataCache::tideKey(), *snapshot->tide, place, time);
}

} // namespace

QString ScreenDataCache::key() { return QStringLiteral("horvex.screendata.v1"); }
QString ScreenDataCache::savedAtKey() { return QStringLiteral("horvex.screendata.v1.at"); }
QString ScreenDataCache::weatherKey() { return QStringLiteral("horvex.screendata.weather.v2"); }
QString ScreenDataCache::tideKey() { return QStringLiteral("horvex.screendata.tide.v2"); }

DefaultsStore ScreenDataCache::suite()
{
    // The suite both programs open; the process's own defaults when it cannot be opened.
    return DefaultsStore::suite(QStringLiteral("group.com.tarnwick.horvex")).value_or(DefaultsStore::standard());
}

std::optional<ScreenDataCache::FieldSnapshot<WeatherData>> ScreenDataCache::loadWeather()
{
    DefaultsStore store = suite();
    migrate(store);
    return readEnvelope<WeatherData>(store, weatherKey());
}

std::optional<ScreenDataCache::FieldSnapshot<TideData>> ScreenDataCache::loadTide()
{
    DefaultsStore store = suite();
    migrate(store);
    return readEnvelope<TideData>(store, tideKey());
}

void ScreenDataCache::saveWeather(const WeatherData& weather, const GeoLocation& location, Date fetchedAt)
{
    DefaultsStore store = suite();
    writeEnvelope(store, weatherKey(), weather, location, fetchedAt);
}

void ScreenDataCache::saveTide(const TideData& tide, const GeoLocation& location, Date fetchedAt)
{
    DefaultsStore store = suite();
    writeEnvelope(store, tideKey(), tide, location, fetchedAt);
}

void ScreenDataCache::clearTide()
{
    DefaultsStore store = suite();
    store.removeObject(tideKey());
    auto snapshot = readSnapshot(store);
    if (!snapshot)
        return;
    // The snapshot's copy has to go too: with the envelope removed, the next migrate() would
    // otherwise seed a new tide envelope from it.
    snapshot->tide.reset();
    try {
        writeRecord(store, key(), encodeJSON(*snapshot), maximumSnapshotBytes);
    } catch (const Failure<EncodingError>&) {
    }
}

std::optional<ScreenData> ScreenDataCache::load(double staleAfter)
{
    const auto blob = readSnapshot(suite());
    const auto weather = loadWeather();
    const auto tide = loadTide();
    if (!blob && !weather && !tide)
        return std::nullopt;

    std::optional<GeoLocation> place;
    // The more recently fetched envelope decides the place, and weather wins a tie. A reading from
    // another place is left out of the merge below.
    if (weather && tide)
        place = tide->fetchedAt > weather->fetchedAt ? tide->location : weather->location;
    else if (weather)
        place = weather->location;
    else if (tide)
        place = tide->location;
    else
        place = blob->location;

    if (!place) {
        // Without a place there are no envelopes either, so blob is set here and its status is all
        // that is passed on.
        ScreenData bare;
        bare.status = blob->status;
        return bare;
    }

    const bool blobMatches = blob && blob->location && isSamePlace(*blob->location, *place);
    const Date now = Date::now();
    // Each envelope's reading is old by its own fetch time (or when it claims the future).
    auto ownFetch = [now, staleAfter](Date fetchedAt) {
        const double age = now.timeIntervalSince(fetchedAt);
        // With a staleAfter of 1800, an age of 1799 is young, while 1800 and -5 are both old; the
        // negated form makes NaN old as well.
        return ReadingFetch{fetchedAt, !(age >= 0 && age < staleAfter)};
    };
    ScreenData merged;
    merged.location = place;
    std::optional<Date> latest;
    std::optional<Date> oldest;
    auto consider = [&latest, &oldest](Date time) {
        if (!latest || time > *latest)
            latest = time;
        if (!oldest || time < *oldest)
            oldest = time;
    };
    if (weather && isSamePlace(weather->location, *place)) {
        merged.weather = weather->value;
        merged.weatherFetch = ownFetch(weather->fetchedAt);
        consider(weather->fetchedAt);
    } else if (blobMatches) {
        merged.weather = blob->weather;
    }
    if (tide && isSamePlace(tide->location, *place)) {
        merged.tide = tide->value;
        merged.tideFetch = ownFetch(tide->fetchedAt);
        consider(tide->fetchedAt);
    } else if (blobMatches) {
        merged.tide = blob->tide;
    }
    if (blobMatches && blob->fetchedAt)
        consider(*blob->fetchedAt);
    merged.fetchedAt = latest;
    // Without a snapshot there is no stored grade to follow, so envelopes alone read as stale
    // however young they are.
    merged.status = blob ? blob->status : DataStatus::stale;
    // A snapshot stored as fresh is fresh only while every part is young (and none
    // claims to come from the future).
    if (merged.status == DataStatus::fresh) {
        // The oldest time must be inside the limit and the newest not in the future. With weather
        // 600 seconds old, tide 2000 seconds old and a limit of 1800, fetchedAt shows the
        // weather's time but the status turns stale.
        const bool young = oldest && latest && now.timeIntervalSince(*oldest) < staleAfter
            && now.timeIntervalSince(*latest) >= 0;
        if (!young)
            merged.status = DataStatus::stale;
    }
    return merged;
}

void ScreenDataCache::save(const ScreenData& data)
{
    const Date time = data.fetchedAt.value_or(Date::now());
    save(data, FieldTimes{time, time});
}

void ScreenDataCache::save(const ScreenData& data, const FieldTimes& times)
{
    const Date time = data.fetchedAt.value_or(Date::now());
    const GeoLocation place = data.location.value_or(LocationResolver::defaultLocation());
    // These loads also migrate, so an older snapshot has seeded its envelopes before this save
    // replaces it.
    const auto storedWeather = loadWeather();
    const auto storedTide = loadTide();
    // Skips a reading already stored for exactly the same place, leaving the envelope and its time
    // as they are. The match covers the label too, so a renamed place is written again.
    if (data.weather && times.weather
        && !(storedWeather && storedWeather->value == *data.weather && storedWeather->location == place))
        saveWeather(*data.weather, place, *times.weather);
    if (data.tide && times.tide && !(storedTide && storedTide->value == *data.tide && storedTide->location == place))
        saveTide(*data.tide, place, *times.tide);

    // Must follow the envelope writes, as load() builds its result from them. data itself is used
    // when nothing at all is stored.
    ScreenData merged = load().value_or(data);
    if (!merged.weather && !merged.tide && data.location)
        merged.location = data.location;
    merged.status = data.status;
    if (data.fetchedAt)
        merged.fetchedAt = data.fetchedAt;

    DefaultsStore store = suite();
    try {
        const QByteArray bytes = encodeJSON(merged);
        if (bytes.size() > maximumSnapshotBytes)
            return; // neither key changes, as when the snapshot cannot be encoded
        // The record and its save time are written as a pair, because migrate() and cacheAge() can
        // fall back on that time.
        store.set(bytes, key());
        store.set(time.unixSeconds(), savedAtKey());
    } catch (const Failure<EncodingError>&) {
    }
}

std::optional<double> ScreenDataCache::cacheAge()
{
    const auto weather = loadWeather();
    const auto tide = loadTide();
    const Date now = Date::now();
    if (weather || tide) {
        // The older envelope sets the age: weather fetched 300 seconds ago and tide 900 seconds
        // ago give 900.
        Date earliest = weather ? weather->fetchedAt : tide->fetchedAt;
        if (tide && tide->fetchedAt < earliest)
            earliest = tide->fetchedAt;
        return now.timeIntervalSince(earliest);
    }
    const double at = suite().doubleValue(savedAtKey());
    if (at > 0)
        return now.unixSeconds() - at;
    return std::nullopt;
}

} // namespace horvex
