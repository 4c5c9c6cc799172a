/*
 * Holds two fixed tables, the information categories and the instruments that belong to them, and
 * answers lookups over both. Category functions index or scan a small row table, while the
 * instrument lookups all walk the one list that descriptors() builds on its first call. Nothing
 * changes after that, so results depend only on the argument. A lookup that finds nothing returns
 * nullopt, or an empty list for the category filter.
 */
#include "Catalogs/InformationCatalog.h"

namespace horvex {

namespace {
struct CategoryRow {
    InformationCategory category;
    const char* raw;
    const char* name;
};
// Rows are indexed by int(category), so they must stay in the order of the enumerators; a swapped
// or missing row would give a category the wrong raw value and name.
constexpr CategoryRow categoryRows[] = {
    {InformationCategory::weather, "weather", "Weather"},
    {InformationCategory::sunMoonAndTides, "sun-moon-tides", "Sun, Moon & Tides"},
    {InformationCategory::wordsAndWorld, "words-world", "Words & World"},
};
} // namespace

QString rawValue(InformationCategory category)
{
    return QString::fromLatin1(categoryRows[int(category)].raw);
}

std::optional<InformationCategory> fromRawValueInformationCategory(const QString& raw)
{
    for (const auto& row : categoryRows)
        if (raw == QLatin1String(row.raw))
            return row.category;
    return std::nullopt;
}

QString name(InformationCategory category)
{
    return QString::fromLatin1(categoryRows[int(category)].name);
}

const QList<InformationCategory>& allInformationCategories()
{
    // Kept by hand beside the row table, so a new category has to be added in both places.
    static const QList<InformationCategory> list{InformationCategory::weather, InformationCategory::sunMoonAndTides,
                                                 InformationCategory::wordsAndWorld};
    return list;
}

namespace InformationCatalog {

const QList<InformationDescriptor>& descriptors()
{
    using C = InformationCategory;
    auto s = [](const char* text) { return QString::fromLatin1(text); };
    // Built once, so the returned reference stays valid for the life of the program. Each entry
    // gives id, name, category, utility ID and watch widget kind; nullopt means the instrument has
    // no such counterpart.
    static const QList<InformationDescriptor> list{
        {s("temperature"), s("Temperature"), C::weather, s("temperature"), std::nullopt},
        {s("rain"), s("Rain"), C::weather, s("rain"), s("RainWidget")},
        {s("seven-day-forecast"), s("Seven Day Forecast"), C::weather, s("seven-day-forecast"),
         s("SevenDayForecastWidget")},
        {s("golden-hour"), s("Golden Hour"), C::sunMoonAndTides, s("golden-hour"), s("GoldenHourComplication")},
        {s("moon-phase"), s("Moon Phase"), C::sunMoonAndTides, s("moon-phase"), s("MoonPhaseComplication")},
        {s("tide"), s("Tide"), C::sunMoonAndTides, s("tide"), s("TideClockWidget")},
        {s("world-moments"), s("World Moments"), C::wordsAndWorld, s("world-moments"), s("WorldMomentsWidget")},
        {s("WordPhraseComplication"), s("Word Phrase"), C::wordsAndWorld, std::nullopt, s("WordPhraseComplication")},
        {s("ComplimentWidget"), s("Compliment"), C::wordsAndWorld, std::nullopt, s("ComplimentWidget")},
        {s("PoeticWidget"), s("Poetic"), C::wordsAndWorld, std::nullopt, s("PoeticWidget")},
    };
    return list;
}

QList<InformationDescriptor> descriptors(InformationCategory category)
{
    QList<InformationDescriptor> list;
    for (const auto& d : descriptors())
        if (d.category == category)
            list.append(d);
    return list;
}

// Matches the id alone, case-sensitively: "rain" is found, while "RainWidget" is not, since that
// is a watch widget kind.
std::optional<InformationDescriptor> descriptor(const QString& id)
{
    for (const auto& d : descriptors())
        if (d.id == id)
            return d;
    return std::nullopt;
}

std::optional<InformationDescriptor> descriptorForUtilityID(const QString& utilityID)
{
    // The optional is tested before it is dereferenced, so entries without a utility ID, such as
    // "PoeticWidget", are passed over.
    for (const auto& d : descriptors())
        if (d.utilityID && *d.utilityID == utilityID)
            return d;
    return std::nullopt;
}

std::optional<InformationDescriptor> descriptorForWatchWidgetKind(const QString& watchWidgetKind)
{
    for (const auto& d : descriptors())
        if (d.watchWidgetKind && *d.watchWidgetKind == watchWidgetKind)
            return d;
    return std::nullopt;
}

} // namespace InformationCatalog
} // namespace horvex
