/*
 * Writes and reads the two messages of a settings sync, the payload and its acknowledgement, and
 * applies a received payload to the local store. encode builds compact JSON, applicationContext
 * wraps those bytes under the message's own key, and decode goes the way back, throwing a typed
 * Failure for a missing or malformed message. apply takes a payload already decoded and checks it
 * against the identifier and send time of the last one applied, both kept in the store. It reports
 * the outcome and builds no acknowledgement.
 */
#include "Catalogs/WatchSettingsExchange.h"

#include "Platform/Storage/DefaultsStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace horvex {

namespace {

// QUuid writes lower case, so the text is raised here for both the messages and the stored
// identifier.
QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A UUID in its canonical 36-character form, any case.
std::optional<QUuid> parseUuid(const QJsonValue& value)
{
    // QUuid also reads a form in braces; the length test, 32 digits and 4 hyphens, shuts that out.
    if (!value.isString() || value.toString().size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(value.toString());
    // fromString reports failure as a null UUID, so a null result counts as valid only when the
    // text spells out that very UUID.
    if (id.isNull() && value.toString() != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

std::optional<QByteArray> contextData(const QVariantMap& context, const QString& key)
{
    const auto it = context.constFind(key);
    // The type must be exactly QByteArray. Without this test toByteArray would also convert a
    // string, for example.
    if (it == context.constEnd() || it->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return it->toByteArray();
}

std::optional<QJsonObject> jsonObject(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Valid JSON whose top level is an array is refused as well.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

QString WatchSettingsPayload::applicationContextKey()
{
    return QStringLiteral("rariradErud.watchSettings");
}

QByteArray WatchSettingsPayload::encode() const
{
    QJsonObject o;
    o.insert(QStringLiteral("schemaVersion"), schemaVersion);
    o.insert(QStringLiteral("identifier"), uuidText(identifier));
    o.insert(QStringLiteral("sentAt"), sentAt.secondsSinceReferenceDate);
    o.insert(QStringLiteral("settings"), settings.toJSON());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QVariantMap WatchSettingsPayload::applicationContext() const
{
    return {{applicationContextKey(), encode()}};
}

WatchSettingsPayload WatchSettingsPayload::decode(const QVariantMap& context)
{
    using Error = WatchSettingsPayloadError;
    using Kind = WatchSettingsPayloadErrorKind;
    const auto data = contextData(context, applicationContextKey());
    // An absent key and a value of the wrong type both count as a missing payload; from here on,
    // faults in the content are invalidPayload.
    if (!data)
        throw Failure<Error>(Error{Kind::missingPayload, 0});
    const auto o = jsonObject(*data);
    const Error invalid{Kind::invalidPayload, 0};
    if (!o)
        throw Failure<Error>(invalid);
    const QJsonValue version = o->value(QStringLiteral("schemaVersion"));
    const QJsonValue sentAt = o->value(QStringLiteral("sentAt"));
    const QJsonValue settings = o->value(QStringLiteral("settings"));
    const auto identifier = parseUuid(o->value(QStringLiteral("identifier")));
    // JSON numbers arrive as doubles, so a whole number is recognised by trunc: 1.0 passes, 1.5
    // does not. The bound of 1e9 keeps the later conversion to int within range. An absent field
    // reads as undefined and fails its type test.
    if (!version.isDouble() || std::trunc(version.toDouble()) != version.toDouble() ||
        std::abs(version.toDouble()) > 1e9 || !identifier || !sentAt.isDouble() || !settings.isObject())
        throw Failure<Error>(invalid);
    WatchSettingsPayload payload;
    try {
        // A settings decoding failure is turned into this message's own error, so the caller need
        // not handle SettingsDecodingError too.
        payload.settings = HorvexSettings::fromJSON(settings);
    } catch (const Failure<SettingsDecodingError>&) {
        throw Failure<Error>(invalid);
    }
    payload.schemaVersion = int(version.toDouble());
    payload.identifier = *identifier;
    payload.sentAt = Date(sentAt.toDouble());
    // The version is compared last, so unsupportedSchema means that everything else was readable.
    // A version of 2 is reported as unsupportedSchema with 2 in schemaVersion.
    if (payload.schemaVersion != currentSchemaVersion)
        throw Failure<Error>(Error{Kind::unsupportedSchema, payload.schemaVersion});
    return payload;
}

QString WatchSettingsAcknowledgement::applicationContextKey()
{
    return QStringLiteral("rariradErud.watchSettingsAck");
}

QByteArray WatchSettingsAcknowledgement::encode() const
{
    QJsonObject o;
    o.insert(QStringLiteral("payloadIdentifier"), uuidText(payloadIdentifier));
    o.insert(QStringLiteral("appliedAt"), appliedAt.secondsSinceReferenceDate);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QVariantMap WatchSettingsAcknowledgement::applicationContext() const
{
    return {{applicationContextKey(), encode()}};
}

WatchSettingsAcknowledgement WatchSettingsAcknowledgement::decode(const QVariantMap& context)
{
    using Error = WatchSettingsAcknowledgementError;
    const auto data = contextData(context, applicationContextKey());
    if (!data)
        throw Failure<Error>(Error::missingAcknowledgement);
    const auto o = jsonObject(*data);
    if (!o)
        throw Failure<Error>(Error::invalidAcknowledgement);
    const auto identifier = parseUuid(o->value(QStringLiteral("payloadIdentifier")));
    const QJsonValue appliedAt = o->value(QStringLiteral("appliedAt"));
    // An acknowledgement carries no schema version; both fields must be present and of the right
    // type.
    if (!identifier || !appliedAt.isDouble())
        throw Failure<Error>(Error::invalidAcknowledgement);
    return WatchSettingsAcknowledgement{*identifier, Date(appliedAt.toDouble())};
}

QString WatchSettingsPayloadApplier::lastIdentifierKey()
{
    return QStringLiteral("horvex.watchSync.lastIdentifier");
}

QString WatchSettingsPayloadApplier::lastSentAtKey()
{
    return QStringLiteral("horvex.watchSync.lastSentAt");
}

WatchSettingsApplyResult WatchSettingsPayloadApplier::apply(const WatchSettingsPayload& payload,
                                                            const DefaultsStore& store,
                                                            const std::function<void()>& reloadWidgets, Date now)
{
    using Kind = WatchSettingsApplyResult::Kind;
    const QString identifier = uuidText(payload.identifier);
    // Only the last applied identifier is remembered, so this catches an immediate repeat; older
    // messages are left to the send-time check below.
    if (const auto last = store.string(lastIdentifierKey()); last && last->compare(identifier, Qt::CaseInsensitive) == 0)
        return {Kind::ignoredDuplicate, false};
    // The guard is kept in seconds since 1970, while the JSON field counts from 2001; the two
    // numbers must not be compared directly.
    const double sentAt = payload.sentAt.unixSeconds();
    // A clock far ahead on the sending side (or a broken date) would otherwise
    // become the stale guard and shut out every true message until then.
    if (!std::isfinite(sentAt) || payload.sentAt.timeIntervalSince(now) > 86400)
        return {Kind::ignoredFromFuture, false};
    // Before any message has been applied there is no guard, and the contains test skips the
    // comparison. The comparison is strict: with 1000 stored, 999 is stale, while 1000 under a new
    // identifier goes through.
    if (store.contains(lastSentAtKey()) && store.doubleValue(lastSentAtKey()) > sentAt)
        return {Kind::ignoredStale, false};

    // This has to be worked out before the save, after which the stored settings would match the
    // payload.
    const bool changed = HorvexSettings::load(store) != payload.settings;
    // The guards only advance once the settings are truly on disk: a message
    // whose save failed (or still waits for the store's lock) must be able to
    // arrive again.
    if (!payload.settings.save(store))
        return {Kind::saveFailed, false};
    store.set(identifier, lastIdentifierKey());
    store.set(sentAt, lastSentAtKey());
    // Calling an empty std::function would throw, hence the second test. A message that changes
    // nothing still advances the guards and returns applied, with settingsChanged false.
    if (changed && reloadWidgets)
        reloadWidgets();
    return {Kind::applied, changed};
}

QString horvexWatchSettingsDidSyncNotificationName()
{
    return QStringLiteral("horvexWatchSettingsDidSync");
}

} // namespace horvex
