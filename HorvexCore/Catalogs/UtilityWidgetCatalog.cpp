/*
 * Holds the fixed catalogue of utility widgets and answers which of them a widget size offers. One
 * table describes the utilities, the other gives each listed tier its ids and a default. The two
 * are joined by id strings alone, looked up at call time, so the compiler does not catch an id
 * that matches no descriptor. Single lookups scan a table and return a copy of the entry, or
 * nullopt when none matches.
 */
#include "Catalogs/UtilityWidgetCatalog.h"

namespace horvex::UtilityWidgetCatalog {

namespace {
using R = UtilityWidgetDataRequirements;
}

const QList<UtilityWidgetDescriptor>& descriptors()
{
    // Built on the first call, which C++ makes thread-safe for a local static, and never changed
    // after, so the returned reference stays good while the program runs.
    static const QList<UtilityWidgetDescriptor> list{
        {QStringLiteral("temperature"), QStringLiteral("Temperature"), R::location() | R::weather(), 3600},
        {QStringLiteral("rain"), QStringLiteral("Rain"), R::location() | R::weather(), 3600},
        {QStringLiteral("moon-phase"), QStringLiteral("Moon Phase"), R::none(), 3600},
        {QStringLiteral("golden-hour"), QStringLiteral("Golden Hour"), R::location(), 900},
        {QStringLiteral("tide"), QStringLiteral("Tide"), R::location() | R::tide(), 1800},
        {QStringLiteral("world-moments"), QStringLiteral("World Moments"), R::none(), 3600},
        {QStringLiteral("seven-day-forecast"), QStringLiteral("Seven Day Forecast"),
         R::location() | R::dailyForecast(), 10800},
    };
    return list;
}

const QList<UtilityWidgetCollection>& collections()
{
    // The order of ids here is the order in which descriptors(collection) returns them. Each
    // default must also stand in its own list, or resolveUtilityID could return an id the tier
    // does not offer.
    static const QList<UtilityWidgetCollection> list{
        {QStringLiteral("compact-utility"), QStringLiteral("Compact Utility"), WidgetTier::small,
         {QStringLiteral("temperature"), QStringLiteral("rain"), QStringLiteral("moon-phase"),
          QStringLiteral("golden-hour"), QStringLiteral("tide")},
         QStringLiteral("temperature")},
        {QStringLiteral("standard-utility"), QStringLiteral("Standard Utility"), WidgetTier::medium,
         {QStringLiteral("tide"), QStringLiteral("rain"), QStringLiteral("temperature"), QStringLiteral("golden-hour"),
          QStringLiteral("moon-phase"), QStringLiteral("world-moments")},
         QStringLiteral("tide")},
        {QStringLiteral("showcase-utility"), QStringLiteral("Showcase Utility"), WidgetTier::large,
         {QStringLiteral("seven-day-forecast"), QStringLiteral("tide"), QStringLiteral("golden-hour"),
          QStringLiteral("moon-phase"), QStringLiteral("world-moments")},
         QStringLiteral("seven-day-forecast")},
        {QStringLiteral("extra-large-utility"), QStringLiteral("Extra Large Utility"), WidgetTier::extraLarge,
         {QStringLiteral("seven-day-forecast"), QStringLiteral("tide"), QStringLiteral("golden-hour"),
          QStringLiteral("moon-phase"), QStringLiteral("world-moments")},
         QStringLiteral("seven-day-forecast")},
    };
    return list;
}

std::optional<UtilityWidgetDescriptor> descriptor(const QString& id)
{
    // The match is exact, case included: "tide" is found, "Tide" is not.
    for (const auto& d : descriptors())
        if (d.id == id)
            return d;
    return std::nullopt;
}

std::optional<UtilityWidgetCollection> collection(const QString& id)
{
    for (const auto& c : collections())
        if (c.id == id)
            return c;
    return std::nullopt;
}

std::optional<UtilityWidgetCollection> collection(WidgetTier tier)
{
    for (const auto& c : collections())
        if (c.tier == tier)
            return c;
    return std::nullopt;
}

QList<UtilityWidgetDescriptor> descriptors(const UtilityWidgetCollection& collection)
{
    QList<UtilityWidgetDescriptor> list;
    // An id without a descriptor is dropped silently, so the result can be shorter than
    // utilityIDs; the order is kept.
    for (const QString& id : collection.utilityIDs)
        if (auto d = descriptor(id))
            list.append(*d);
    return list;
}

QString resolveUtilityID(const std::optional<QString>& requestedID, WidgetTier tier)
{
    // Every tier has a collection; the catalogue's tests hold it to that.
    const auto tierCollection = collection(tier);
    if (!tierCollection)
        return {};
    // "rain" is kept for the medium tier, but for the large one, whose list lacks it, the answer
    // is "seven-day-forecast". An absent request takes the same way to the default.
    if (requestedID && tierCollection->utilityIDs.contains(*requestedID))
        return *requestedID;
    return tierCollection->defaultUtilityID;
}

std::optional<UtilityWidgetDescriptor> defaultDescriptor(WidgetTier tier)
{
    const auto tierCollection = collection(tier);
    if (!tierCollection)
        return std::nullopt;
    // This too is nullopt when the default id has no entry in the descriptor table.
    return descriptor(tierCollection->defaultUtilityID);
}

} // namespace horvex::UtilityWidgetCatalog
