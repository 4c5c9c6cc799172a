/*
 * Builds the request to open a clock and converts it to and from JSON. The make path checks face
 * ids against the registry, while the JSON path checks only types and the source name, so a parsed
 * context can name a face the registry lacks.
 */
#include "Model/ClockDetailContext.h"

#include "Model/FaceRegistry.h"

#include <QJsonArray>

namespace horvex {

namespace {
const QString fallbackFaceID = QStringLiteral("wordclock");
} // namespace

ClockDetailContext ClockDetailContext::make(const QString& faceID, ClockDetailSource source,
                                            const std::optional<QString>& categoryID,
                                            const QStringList& orderedFaceIDs)
{
    ClockDetailContext context;
    // The fallback is settled before the list is checked, so an unknown face with the list "dial"
    // ends as "wordclock" with the list "wordclock", not "dial".
    context.faceID = FaceRegistry::descriptor(faceID) ? faceID : fallbackFaceID;
    // Keeps the caller's order and any repeated ids.
    for (const QString& id : orderedFaceIDs)
        if (FaceRegistry::descriptor(id))
            context.orderedFaceIDs.append(id);
    if (!context.orderedFaceIDs.contains(context.faceID))
        context.orderedFaceIDs = QStringList{context.faceID};
    context.source = source;
    context.categoryID = categoryID;
    return context;
}

ClockDetailContext ClockDetailContext::legacy(const QString& faceID)
{
    // The empty list makes the result page through its own face alone.
    return make(faceID, ClockDetailSource::legacyGallery, std::nullopt, {});
}

QJsonObject ClockDetailContext::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("faceID"), faceID);
    object.insert(QStringLiteral("source"), rawValue(source));
    if (categoryID)
        object.insert(QStringLiteral("categoryID"), *categoryID);
    object.insert(QStringLiteral("orderedFaceIDs"), QJsonArray::fromStringList(orderedFaceIDs));
    return object;
}

std::optional<ClockDetailContext> ClockDetailContext::fromJson(const QJsonObject& object)
{
    const QJsonValue faceID = object.value(QStringLiteral("faceID"));
    const QJsonValue source = object.value(QStringLiteral("source"));
    const QJsonValue categoryID = object.value(QStringLiteral("categoryID"));
    const QJsonValue ordered = object.value(QStringLiteral("orderedFaceIDs"));
    if (!faceID.isString() || !source.isString() || !ordered.isArray())
        return std::nullopt;
    const auto parsedSource = fromRawValueClockDetailSource(source.toString());
    if (!parsedSource)
        return std::nullopt;

    ClockDetailContext context;
    context.faceID = faceID.toString();
    context.source = *parsedSource;
    // A missing or null category means none, but one of another type, such as a number, rejects
    // the whole object.
    if (categoryID.isString())
        context.categoryID = categoryID.toString();
    else if (!categoryID.isUndefined() && !categoryID.isNull())
        return std::nullopt;
    for (const QJsonValue& item : ordered.toArray()) {
        // One entry that is not a string discards the whole context, not just that entry.
        if (!item.isString())
            return std::nullopt;
        context.orderedFaceIDs.append(item.toString());
    }
    return context;
}

} // namespace horvex
