/*
 * Maps each clock source to its text form and back, with one string table serving both directions.
 */
#include "Model/ClockDetailSource.h"

namespace horvex {

namespace {
// Indexed by the enum's numeric value, so the order must match the declaration: deepLink is 4 and
// reads "deepLink". A new enumerator needs an entry here and in allClockDetailSources(), or
// parsing will not find it.
constexpr const char* sourceRawValues[] = {"clockCatalog",   "widgetJourney", "watchJourney",
                                           "displayJourney", "deepLink",      "legacyGallery"};
} // namespace

QString rawValue(ClockDetailSource source)
{
    return QString::fromLatin1(sourceRawValues[int(source)]);
}

std::optional<ClockDetailSource> fromRawValueClockDetailSource(const QString& raw)
{
    for (ClockDetailSource s : allClockDetailSources())
        if (raw == QLatin1String(sourceRawValues[int(s)]))
            return s;
    return std::nullopt;
}

const QList<ClockDetailSource>& allClockDetailSources()
{
    static const QList<ClockDetailSource> list{ClockDetailSource::clockCatalog,   ClockDetailSource::widgetJourney,
                                               ClockDetailSource::watchJourney,   ClockDetailSource::displayJourney,
                                               ClockDetailSource::deepLink,       ClockDetailSource::legacyGallery};
    return list;
}

} // namespace horvex
