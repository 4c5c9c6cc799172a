#pragma once

#include "Model/ScreenData.h"

#include <optional>

namespace horvex {

class DefaultsStore;

// The environmental data kept between runs and handed from the application to the widget host,
// in the shared defaults suite: one whole snapshot with its save time, and one envelope each for
// the last weather and the last tide, with the place and time they were fetched for. Every call
// opens the suite anew and keeps nothing in memory; unreadable entries count as absent and are
// left as they are; nothing is ever reported.
class ScreenDataCache {
public:
    template <class T> struct FieldSnapshot {
        T value;
        GeoLocation location;
        Date fetchedAt;
        // Seconds from the fetch to `at`; negative when the fetch lies after it.
        double age(Date at) const { return at.timeIntervalSince(fetchedAt); }
        friend bool operator==(const FieldSnapshot&, const FieldSnapshot&) = default;
    };

    // The most each stored record may take, as JSON (the suite holds it in base64, a third more).
    // A record past this is not kept, as one that JSON cannot hold is not: the suite also holds the
    // user's settings and must never grow past what the store reads, whatever the services answer.
    // An answer as the requests ask for it takes a few kilobytes.
    static constexpr qsizetype maximumFieldBytes = 64 * 1024;     // each envelope
    static constexpr qsizetype maximumSnapshotBytes = 160 * 1024; // the snapshot, both fields in it

    static QString key();        // the snapshot: "horvex.screendata.v1"
    static QString savedAtKey(); // its save time, seconds since 1970: "horvex.screendata.v1.at"
    static QString weatherKey(); // "horvex.screendata.weather.v2"
    static QString tideKey();    // "horvex.screendata.tide.v2"

    // Each first copies a stored snapshot's fields into envelopes that do not exist yet.
    static std::optional<FieldSnapshot<WeatherData>> loadWeather();
    static std::optional<FieldSnapshot<TideData>> loadTide();
    static void saveWeather(const WeatherData& weather, const GeoLocation& location, Date fetchedAt);
    static void saveTide(const TideData& tide, const GeoLocation& location, Date fetchedAt);
    // Drops the tide envelope and the stored snapshot's tide.
    static void clearTide();
    // How long a stored snapshot counts as fresh: the application's refresh interval.
    static constexpr double freshFor = 1800;
    // The snapshot merged with the envelopes of its place. Its status follows its
    // age: what was stored as fresh reads stale once its oldest field is
    // `staleAfter` seconds old (or of unknown age).
    static std::optional<ScreenData> load(double staleAfter = freshFor);
    // Writes changed envelopes, then the merged snapshot and its save time. The envelopes take
    // data's fetch time (now when it has none): right for a snapshot fetched as a whole.
    static void save(const ScreenData& data);
    // When each field was really fetched. A field carried over from an earlier pass has its own
    // time or none; a field with no time never gets an envelope from this save, so old weather
    // kept in memory is never written back dated as new.
    struct FieldTimes {
        std::optional<Date> weather;
        std::optional<Date> tide;
    };
    static void save(const ScreenData& data, const FieldTimes& times);
    // Seconds since the oldest envelope was fetched, or since the snapshot was last saved.
    static std::optional<double> cacheAge();

private:
    static DefaultsStore suite();
};

} // namespace horvex
