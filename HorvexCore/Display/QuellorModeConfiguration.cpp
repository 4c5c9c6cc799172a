/*
 * Reads, checks and writes the JSON record of what Quellor Mode shows and when it starts by
 * itself. Stored bytes go from load through decode to fromJSON, and the result is built by the
 * three-argument constructor, which normalises it. Read errors travel up as Failure<Error> and end
 * in load, which answers with a default configuration instead. Saving goes the other way, through
 * toJSON and encode, under the same storage key.
 */
#include "Display/QuellorModeConfiguration.h"

#include "Platform/Storage/DefaultsStore.h"
#include "Platform/Failure.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace horvex {

namespace {

using Error = QuellorModeConfigurationError;

// An unsupported period turns automatic start off rather than moving to a neighbour: 7 gives 0,
// not 5 or 10.
int supportedOrZero(int minutes)
{
    return QuellorModeConfiguration::supportedIdleMinutes().contains(minutes) ? minutes : 0;
}

// An integer member, as a typed decoder reads one: absent gives nothing; a JSON number with a
// fraction, out of range, or of another type is an error.
std::optional<int> integerMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // An explicit null counts as absent, so the caller's default applies.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        throw Failure<Error>({Error::Kind::invalidValue, 0});
    const double number = value.toDouble();
    // The range test must come before the cast, because converting a double that int cannot hold
    // is undefined. 5.0 passes, 5.5 throws.
    if (!std::isfinite(number) || number != std::floor(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        throw Failure<Error>({Error::Kind::invalidValue, 0});
    return int(number);
}

} // namespace

QuellorModeConfiguration::QuellorModeConfiguration(const SaverPresentation& presentation, int automaticStartMinutes,
                                                   int schemaVersion)
    : schemaVersion(schemaVersion),
      presentation(presentation.normalized()),
      automaticStartMinutes(supportedOrZero(automaticStartMinutes))
{
}

// Under a changed key, load would no longer find configurations saved before.
QString QuellorModeConfiguration::storageKey() { return QStringLiteral("quellor.mode.configuration.v1"); }

const QList<int>& QuellorModeConfiguration::supportedIdleMinutes()
{
    static const QList<int> minutes{0, 5, 10, 15, 30, 60};
    return minutes;
}

// Writes the public fields as they stand; minutes changed after construction are checked again
// only when read back.
QJsonObject QuellorModeConfiguration::toJSON() const
{
    return {{QStringLiteral("schemaVersion"), schemaVersion},
            {QStringLiteral("presentation"), presentation.toJSON()},
            {QStringLiteral("automaticStartMinutes"), automaticStartMinutes}};
}

QByteArray QuellorModeConfiguration::encode() const { return QJsonDocument(toJSON()).toJson(QJsonDocument::Compact); }

QuellorModeConfiguration QuellorModeConfiguration::fromJSON(const QJsonValue& json)
{
    if (!json.isObject())
        throw Failure<Error>({Error::Kind::notAnObject, 0});
    const QJsonObject object = json.toObject();
    // A missing version reads as 1. Any other version is refused before the remaining members are
    // interpreted.
    const int version = integerMember(object, QStringLiteral("schemaVersion")).value_or(1);
    if (version != currentSchemaVersion)
        throw Failure<Error>({Error::Kind::unsupportedSchema, version});
    SaverPresentation presentation = SaverPresentation::fallback();
    try {
        presentation = SaverPresentation::fromJSON(object.value(QStringLiteral("presentation")));
    } catch (const Failure<SaverPresentationDecodingError>&) {
        // A presentation that cannot be read is not worth losing the idle choice over.
    }
    // Stricter than the presentation: 7 quietly becomes 0 in the constructor, but 7.5 or a string
    // rejects the whole document.
    const int minutes = integerMember(object, QStringLiteral("automaticStartMinutes")).value_or(0);
    return QuellorModeConfiguration(presentation, minutes, currentSchemaVersion);
}

QuellorModeConfiguration QuellorModeConfiguration::decode(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Failure<Error>({Error::Kind::notAnObject, 0});
    return fromJSON(document.object());
}

QuellorModeConfiguration QuellorModeConfiguration::load(const DefaultsStore& store, const QString& fallbackFaceID)
{
    if (const auto data = store.data(storageKey())) {
        try {
            return decode(*data);
        } catch (const Failure<Error>&) {
        }
    }
    // Reached both when nothing is stored and when decoding failed; unreadable bytes stay stored
    // until the next save.
    const SaverPresentation fallback = SaverPresentation::isSaverFace(fallbackFaceID)
                                           ? SaverPresentation::face(fallbackFaceID)
                                           : SaverPresentation::fallback();
    return QuellorModeConfiguration(fallback, 0, currentSchemaVersion);
}

bool QuellorModeConfiguration::save(const DefaultsStore& store) const { return store.set(encode(), storageKey()); }

bool QuellorModeConfiguration::shouldActivate(double afterIdleSeconds, int automaticStartMinutes)
{
    // 0 is itself a supported value, so without the first test "never" would activate at once.
    if (automaticStartMinutes <= 0 || !supportedIdleMinutes().contains(automaticStartMinutes))
        return false;
    // An infinite idle time would otherwise pass the comparison below.
    if (!std::isfinite(afterIdleSeconds) || afterIdleSeconds < 0)
        return false;
    // With 5 minutes, 300 seconds activates and 299.9 does not.
    return afterIdleSeconds >= double(automaticStartMinutes) * 60.0;
}

namespace QuellorModeNotifications {
QString settingsRequested() { return QStringLiteral("com.tarnwick.horvex.quellor-mode-settings-requested"); }
QString startRequested() { return QStringLiteral("com.tarnwick.horvex.quellor-mode-start-requested"); }
QString fullScreenRequested() { return QStringLiteral("com.tarnwick.horvex.mac-full-screen-requested"); }
} // namespace QuellorModeNotifications

} // namespace horvex
