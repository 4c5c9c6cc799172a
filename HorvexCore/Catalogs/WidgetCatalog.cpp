/*
 * Holds the fixed lists of clock faces offered for each widget size and works out the entry dates
 * of a widget timeline. A lookup goes from a collection id to its stored face ids and from there
 * through FaceRegistry to descriptors, so the registry decides which of the listed faces really
 * appear. The timeline half is plain arithmetic with no shared state: a face id gives a
 * resolution, the resolution gives a step and a default window, and these with a start time give
 * the dates.
 */
#include "Catalogs/WidgetCatalog.h"

#include "Model/FaceRegistry.h"

#include <cmath>
#include <algorithm>

namespace horvex {

namespace WidgetCatalog {

const QList<WidgetCollection>& collections()
{
    // Built on the first call and never changed, so the returned reference stays valid until the
    // program ends. A face may stand under several sizes, as "tide" does under three.
    static const QList<WidgetCollection> list{
        {QStringLiteral("compact"), QStringLiteral("Compact"), WidgetTier::small,
         {QStringLiteral("binary"), QStringLiteral("braun"), QStringLiteral("wordclock"), QStringLiteral("spoken"),
          QStringLiteral("moon-track")}},
        {QStringLiteral("standard"), QStringLiteral("Standard"), WidgetTier::medium,
         {QStringLiteral("spoken"), QStringLiteral("cipher"), QStringLiteral("tide"), QStringLiteral("day-arc")}},
        {QStringLiteral("showcase"), QStringLiteral("Showcase"), WidgetTier::large,
         {QStringLiteral("wordclock"), QStringLiteral("binary"), QStringLiteral("cosmic"), QStringLiteral("mandaza"),
          QStringLiteral("ascii-globe"), QStringLiteral("concentric"), QStringLiteral("moon-track"),
          QStringLiteral("tide")}},
        {QStringLiteral("extra-large"), QStringLiteral("Extra Large"), WidgetTier::extraLarge,
         {QStringLiteral("binary"), QStringLiteral("cosmic"), QStringLiteral("mandaza"), QStringLiteral("ascii-globe"),
          QStringLiteral("concentric"), QStringLiteral("moon-track"), QStringLiteral("tide")}},
    };
    return list;
}

std::optional<WidgetCollection> collection(const QString& id)
{
    for (const WidgetCollection& c : collections())
        if (c.id == id)
            return c;
    return std::nullopt;
}

WidgetCollection requiredCollection(const QString& id)
{
    if (auto found = collection(id))
        return *found;
    // qFatal does not return, so this path needs no value.
    qFatal("Unknown widget collection id %s", qUtf8Printable(id));
}

QList<FaceDescriptor> descriptors(const QStringList& faceIDs)
{
    QList<FaceDescriptor> list;
    for (const QString& id : faceIDs)
        if (auto d = FaceRegistry::descriptor(id))
            list.append(*d);
    return list;
}

QList<FaceDescriptor> descriptors(const WidgetCollection& collection)
{
    return descriptors(collection.faceIDs);
}

const QStringList& lockFaceIDs()
{
    // Static because the function returns a reference, which must outlive the call.
    static const QStringList none;
    return none;
}

QList<FaceDescriptor> lockDescriptors()
{
    return descriptors(lockFaceIDs());
}

} // namespace WidgetCatalog

namespace WidgetTimelinePlanner {

double step(Resolution resolution)
{
    return resolution == Resolution::fiveMinutes ? 300.0 : 60.0;
}

Resolution resolution(const QString& faceID)
{
    return faceID == QLatin1String("wordclock") ? Resolution::fiveMinutes : Resolution::minute;
}

double defaultWindow(Resolution resolution)
{
    // Either default comes to 60 entries: 18000 / 300 and 3600 / 60.
    return resolution == Resolution::fiveMinutes ? 18000.0 : 3600.0;
}

QList<Date> entryDates(Date start, Resolution resolution, double window)
{
    const double stepSeconds = step(resolution);
    // Callers pass the default windows. A window that is not a finite count of
    // steps gives the one floored date, and an absurdly large one is capped, so a
    // bad argument can neither overflow the conversion nor exhaust memory.
    constexpr double maximumCount = 1'000'000;
    // Only whole steps count: a window of 150 s at 60 s gives 2.5, cut to 2.
    const double quotient = std::trunc(window / stepSeconds);
    long long count = 1;
    if (std::isfinite(quotient) && quotient >= 2)
        count = static_cast<long long>(std::min(quotient, maximumCount));

    // Rounds down to the grid: a start of 1000 s with 300 s steps gives 3 * 300 = 900. Times
    // before 1970 also move to the earlier step, which a plain cast would not do.
    const double first = std::floor(start.unixSeconds() / stepSeconds) * stepSeconds;
    QList<Date> dates;
    dates.reserve(count);
    for (long long i = 0; i < count; ++i)
        dates.append(Date::fromUnix(first + double(i) * stepSeconds));
    return dates;
}

} // namespace WidgetTimelinePlanner

} // namespace horvex
