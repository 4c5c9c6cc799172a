#pragma once

#include "Model/WidgetTier.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace horvex {

// The screen data a utility needs, as a set of option bits.
struct UtilityWidgetDataRequirements {
    std::uint8_t rawValue = 0;

    static constexpr std::uint8_t locationBit = 1;
    static constexpr std::uint8_t weatherBit = 2;
    static constexpr std::uint8_t dailyForecastBit = 4;
    static constexpr std::uint8_t tideBit = 8;

    static constexpr UtilityWidgetDataRequirements location() { return {locationBit}; }
    static constexpr UtilityWidgetDataRequirements weather() { return {weatherBit}; }
    static constexpr UtilityWidgetDataRequirements dailyForecast() { return {dailyForecastBit}; }
    static constexpr UtilityWidgetDataRequirements tide() { return {tideBit}; }
    static constexpr UtilityWidgetDataRequirements none() { return {0}; }

    constexpr bool contains(UtilityWidgetDataRequirements other) const
    {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr bool isEmpty() const { return rawValue == 0; }
    friend constexpr UtilityWidgetDataRequirements operator|(UtilityWidgetDataRequirements a,
                                                             UtilityWidgetDataRequirements b)
    {
        return {std::uint8_t(a.rawValue | b.rawValue)};
    }

    // The cache resolver's requirement bits (weather 1, dailyForecast 2, tide 4):
    // each data bit maps to its namesake; `location` has no counterpart.
    constexpr std::uint8_t screenDataRequirements() const
    {
        return std::uint8_t(((rawValue & weatherBit) ? 1 : 0) | ((rawValue & dailyForecastBit) ? 2 : 0) |
                            ((rawValue & tideBit) ? 4 : 0));
    }

    friend constexpr bool operator==(UtilityWidgetDataRequirements, UtilityWidgetDataRequirements) = default;
};

// One environmental or world instrument offered as a widget.
struct UtilityWidgetDescriptor {
    QString id;
    QString name;
    UtilityWidgetDataRequirements dataRequirements;
    double refreshInterval = 0;  // seconds a timeline lasts and cached data stays fresh
    friend bool operator==(const UtilityWidgetDescriptor&, const UtilityWidgetDescriptor&) = default;
};

// The instruments offered for one widget size.
struct UtilityWidgetCollection {
    QString id;
    QString name;
    WidgetTier tier = WidgetTier::small;
    QStringList utilityIDs;
    QString defaultUtilityID;
    friend bool operator==(const UtilityWidgetCollection&, const UtilityWidgetCollection&) = default;
};

namespace UtilityWidgetCatalog {

const QList<UtilityWidgetDescriptor>& descriptors();
const QList<UtilityWidgetCollection>& collections();
std::optional<UtilityWidgetDescriptor> descriptor(const QString& id);
std::optional<UtilityWidgetCollection> collection(const QString& id);
// The first collection of the tier (every tier has exactly one).
std::optional<UtilityWidgetCollection> collection(WidgetTier tier);
QList<UtilityWidgetDescriptor> descriptors(const UtilityWidgetCollection& collection);
// The requested id when the tier's collection offers it, else the tier's default.
QString resolveUtilityID(const std::optional<QString>& requestedID, WidgetTier tier);
std::optional<UtilityWidgetDescriptor> defaultDescriptor(WidgetTier tier);

} // namespace UtilityWidgetCatalog

} // namespace horvex
