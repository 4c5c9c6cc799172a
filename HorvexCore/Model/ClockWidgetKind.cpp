/*
 * Maps a widget kind to its fixed strings and to the faces it may show. The face side runs in
 * steps: a kind picks a catalogue collection, or the lock screen's descriptors, the descriptors
 * are reduced to ids, and the fallback is chosen from that list. Nothing is kept between calls, so
 * the id list is built afresh each time it is asked for.
 */
#include "Model/ClockWidgetKind.h"

#include "Catalogs/WidgetCatalog.h"

namespace horvex {

// Four kinds borrow their word from the tier overload, so kind and tier cannot come to differ; the
// lock screen has no tier and brings its own. The return after the switch is reached only by a
// value outside the enum.
QString sizeName(ClockWidgetKind kind)
{
    switch (kind) {
    case ClockWidgetKind::compact: return sizeName(WidgetTier::small);
    case ClockWidgetKind::standard: return sizeName(WidgetTier::medium);
    case ClockWidgetKind::showcase: return sizeName(WidgetTier::large);
    case ClockWidgetKind::lockScreen: return QStringLiteral("Lock Screen");
    case ClockWidgetKind::extraLarge: return sizeName(WidgetTier::extraLarge);
    }
    return sizeName(WidgetTier::small);
}

QString sizeName(WidgetTier tier)
{
    switch (tier) {
    case WidgetTier::small: return QStringLiteral("Small");
    case WidgetTier::medium: return QStringLiteral("Medium");
    case WidgetTier::large: return QStringLiteral("Large");
    case WidgetTier::extraLarge: return QStringLiteral("Extra Large");
    }
    return QStringLiteral("Small");
}

QString rawValue(ClockWidgetKind kind)
{
    switch (kind) {
    case ClockWidgetKind::compact:
        return QStringLiteral("CompactWidget");
    case ClockWidgetKind::standard:
        return QStringLiteral("StandardWidget");
    case ClockWidgetKind::showcase:
        return QStringLiteral("ShowcaseWidget");
    case ClockWidgetKind::lockScreen:
        return QStringLiteral("ClockLockWidget");
    case ClockWidgetKind::extraLarge:
        return QStringLiteral("ExtraLargeWidget");
    }
    return QStringLiteral("CompactWidget");
}

// Searches by running rawValue over allClockWidgetKinds, so both directions share one table; a
// kind left out of that array would never be found. The match is exact and case-sensitive:
// "compactwidget" gives nothing.
std::optional<ClockWidgetKind> clockWidgetKindFromRawValue(const QString& raw)
{
    for (ClockWidgetKind kind : allClockWidgetKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

namespace {

QStringList idsOf(const QList<FaceDescriptor>& descriptors)
{
    QStringList ids;
    ids.reserve(descriptors.size());
    for (const FaceDescriptor& descriptor : descriptors)
        ids.append(descriptor.id);
    return ids;
}

// The ids go through descriptors and back, not straight from the collection, so an id without a
// descriptor does not reach the result. An unknown collection gives an empty list.
QStringList collectionFaceIDs(const QString& collectionID)
{
    const auto collection = WidgetCatalog::collection(collectionID);
    if (!collection)
        return {};
    return idsOf(WidgetCatalog::descriptors(collection->faceIDs));
}

} // namespace

QStringList allowedFaceIDs(ClockWidgetKind kind)
{
    switch (kind) {
    case ClockWidgetKind::compact:
        return collectionFaceIDs(QStringLiteral("compact"));
    case ClockWidgetKind::standard:
        return collectionFaceIDs(QStringLiteral("standard"));
    case ClockWidgetKind::showcase:
        return collectionFaceIDs(QStringLiteral("showcase"));
    case ClockWidgetKind::lockScreen:
        return idsOf(WidgetCatalog::lockDescriptors());
    case ClockWidgetKind::extraLarge:
        return collectionFaceIDs(QStringLiteral("extra-large"));
    }
    return {};
}

QString fallbackFaceID(ClockWidgetKind kind)
{
    const QString wordClock = QStringLiteral("wordclock");
    const QStringList allowed = allowedFaceIDs(kind);
    // The standard and extra-large kinds are left out, so they take their first allowed face even
    // when the word clock is allowed too.
    const bool prefersWordClock = kind == ClockWidgetKind::compact || kind == ClockWidgetKind::showcase
                                  || kind == ClockWidgetKind::lockScreen;
    if (prefersWordClock && allowed.contains(wordClock))
        return wordClock;
    if (!allowed.isEmpty())
        return allowed.first();
    // Reached with an empty allowed list, so this id is then not among the allowed ones; callers
    // still get a non-empty id.
    return wordClock;
}

} // namespace horvex
