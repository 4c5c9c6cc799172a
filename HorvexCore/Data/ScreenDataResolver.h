#pragma once

#include "Model/ScreenData.h"
#include "Data/ScreenDataCache.h"

#include <QFuture>
#include <functional>

namespace horvex {

struct HorvexSettings;

// Builds one snapshot for a caller from the settings' place and what the caller needs, graded by
// how current the needed parts are. The cache-only form serves the widget host, which never
// fetches; the other form also fetches what is missing or too old.
class ScreenDataResolver {
public:
    struct Requirements {
        quint8 rawValue = 0;

        static constexpr quint8 weatherBit = 1;
        static constexpr quint8 dailyForecastBit = 2;
        static constexpr quint8 tideBit = 4;
        static constexpr Requirements none() { return {0}; }
        static constexpr Requirements weather() { return {weatherBit}; }
        static constexpr Requirements dailyForecast() { return {dailyForecastBit}; }
        static constexpr Requirements tide() { return {tideBit}; }
        // The daily forecast and the tide; the plain weather bit is not part of it.
        static constexpr Requirements all() { return {dailyForecastBit | tideBit}; }

        constexpr bool isEmpty() const { return rawValue == 0; }
        constexpr bool contains(Requirements other) const { return (rawValue & other.rawValue) == other.rawValue; }
        constexpr Requirements operator|(Requirements other) const { return {quint8(rawValue | other.rawValue)}; }
        constexpr Requirements operator&(Requirements other) const { return {quint8(rawValue & other.rawValue)}; }
        constexpr Requirements operator^(Requirements other) const { return {quint8(rawValue ^ other.rawValue)}; }
        constexpr Requirements subtracting(Requirements other) const { return {quint8(rawValue & ~other.rawValue)}; }
        friend constexpr bool operator==(Requirements, Requirements) = default;

        // Weather is needed for either weather bit.
        constexpr bool requiresWeather() const { return (rawValue & (weatherBit | dailyForecastBit)) != 0; }
        constexpr bool requiresTide() const { return (rawValue & tideBit) != 0; }
    };

    enum class LocationPolicy { allowDefault, requireStored };

    // What the resolver reads, writes and fetches; `live()` is the cache, the clock and the network.
    struct Dependencies {
        std::function<std::optional<ScreenDataCache::FieldSnapshot<WeatherData>>()> loadWeather;
        std::function<std::optional<ScreenDataCache::FieldSnapshot<TideData>>()> loadTide;
        std::function<void(const WeatherData&, const GeoLocation&, Date)> saveWeather;
        std::function<void(const TideData&, const GeoLocation&, Date)> saveTide;
        std::function<Date()> now;
        std::function<QFuture<WeatherData>(double lat, double lon)> fetchForecast;
        std::function<QFuture<std::optional<TideData>>(double lat, double lon)> fetchTide;

        static Dependencies live();
    };

    // From the cache alone; never fails, never writes (beyond the cache's own one-time migration).
    static ScreenData resolveCached(const HorvexSettings& settings, Requirements requirements,
                                    LocationPolicy locationPolicy, double staleAfter);
    static ScreenData resolveCached(const HorvexSettings& settings, Requirements requirements,
                                    LocationPolicy locationPolicy, double staleAfter, const Dependencies& dependencies);

    // Fetches the required parts that are missing or stale (both at once), stores what arrived and
    // completes on the GUI thread; never fails.
    static QFuture<ScreenData> resolve(const HorvexSettings& settings, Requirements requirements,
                                       LocationPolicy locationPolicy, double staleAfter);
    static QFuture<ScreenData> resolve(const HorvexSettings& settings, Requirements requirements,
                                       LocationPolicy locationPolicy, double staleAfter, Dependencies dependencies);
};

} // namespace horvex
