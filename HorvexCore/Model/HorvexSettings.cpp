#include "Model/HorvexSettings.h"

#include "Model/ScreenDataJSON.h"

#include "Catalogs/UtilityWidgetCatalog.h"
#include "Catalogs/SurfaceGalleryCatalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace horvex {

namespace {

using Error = SettingsDecodingError;

[[noreturn]] void fail(Error error) { throw Failure<Error>(error); }

// A member read "if present": missing and null both give nothing.
std::optional<QJsonValue> present(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

// ---- Strict readers: a wrong value fails the whole record, or, read member by member, only
// that member (named in `unread`, which then takes its default) ----

// A member of the wrong type: the record fails when it is read whole.
std::nullopt_t mismatch(const QString& key, QStringList* unread)
{
    if (!unread)
        fail(Error::typeMismatch);
    unread->append(key);
    return std::nullopt;
}

std::optional<bool> strictBool(const QJsonObject& object, const QString& key, QStringList* unread)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isBool())
        return mismatch(key, unread);
    return value->toBool();
}

std::optional<QString> strictString(const QJsonObject& object, const QString& key, QStringList* unread)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isString())
        return mismatch(key, unread);
    return value->toString();
}

// A JSON object whose every value is a string, or nothing.
std::optional<QMap<QString, QString>> stringMap(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    QMap<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

std::optional<QMap<QString, QString>> strictStringMap(const QJsonObject& object, const QString& key,
                                                      QStringList* unread)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    auto map = stringMap(*value);
    if (!map)
        return mismatch(key, unread);
    return map;
}

std::optional<QSet<QString>> strictStringSet(const QJsonObject& object, const QString& key, QStringList* unread)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isArray())
        return mismatch(key, unread);
    QSet<QString> set;
    for (const QJsonValue& element : value->toArray()) {
        if (!element.isString())
            return mismatch(key, unread);
        set.insert(element.toString());
    }
    return set;
}

// ---- Lenient readers: a wrong value takes the default without failing the record; read member
// by member, it is named in `unread` as a strict member is, so that it is kept and told too ----

std::nullopt_t dropped(const QString& key, QStringList* unread)
{
    if (unread)
        unread->append(key);
    return std::nullopt;
}

std::optional<QString> lenientString(const QJsonObject& object, const QString& key, QStringList* unread)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isString())
        return dropped(key, unread);
    return value->toString();
}

// A string member that must name one of an enumeration's raw values.
template <class Enum>
std::optional<Enum> lenientRawValue(const QJsonObject& object, const QString& key, QStringList* unread,
                                    std::optional<Enum> (*fromRawValue)(const QString&))
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    const auto read = value->isString() ? fromRawValue(value->toString()) : std::nullopt;
    if (!read)
        return dropped(key, unread);
    return read;
}

std::optional<QMap<QString, QString>> lenientStringMap(const QJsonObject& object, const QString& key,
                                                       QStringList* unread)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    auto map = stringMap(*value);
    if (!map)
        return dropped(key, unread);
    return map;
}

// A place in the screen data's own JSON form; anything that form rejects is no place.
std::optional<GeoLocation> geoLocation(const QJsonValue& value)
{
    try {
        return fromJSON<GeoLocation>(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QJsonObject mapJSON(const QMap<QString, QString>& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace

HorvexSettings HorvexSettings::fromJSON(const QJsonValue& json)
{
    if (!json.isObject())
        fail(Error::dataCorrupted);
    return readMembers(json.toObject(), nullptr);
}

HorvexSettings HorvexSettings::readMembers(const QJsonObject& o, QStringList* unread)
{
    HorvexSettings s;

    if (auto v = strictBool(o, QStringLiteral("twelveHour"), unread))
        s.twelveHour = *v;
    if (auto v = strictBool(o, QStringLiteral("useUTC"), unread))
        s.useUTC = *v;
    if (auto v = strictBool(o, QStringLiteral("keepAwake"), unread))
        s.keepAwake = *v;
    if (auto v = strictBool(o, QStringLiteral("burnInShift"), unread))
        s.burnInShift = *v;
    if (auto v = strictString(o, QStringLiteral("selectedFaceID"), unread))
        s.selectedFaceID = *v;
    if (auto v = lenientString(o, QStringLiteral("watchSelectedFaceID"), unread)) {
        s.watchSelectedFaceID = *v;
    } else {
        // No usable watch face: follow the app's face when the watch can show it.
        s.watchSelectedFaceID = WatchFaceCatalog::availableFaceIDs().contains(s.selectedFaceID)
                                    ? s.selectedFaceID
                                    : QStringLiteral("wordclock");
    }
    if (auto v = strictString(o, QStringLiteral("paletteID"), unread))
        s.paletteID = *v;
    if (auto v = strictStringMap(o, QStringLiteral("faceVariants"), unread))
        s.faceVariants = *v;
    if (auto v = strictStringMap(o, QStringLiteral("faceLanguages"), unread))
        s.faceLanguages = *v;
    if (auto v = strictStringMap(o, QStringLiteral("facePalettes"), unread))
        s.facePalettes = *v;
    if (auto v = present(o, QStringLiteral("location"))) {
        s.location = geoLocation(*v);
        if (!s.location)
            dropped(QStringLiteral("location"), unread);
    }
    if (auto v = lenientRawValue(o, QStringLiteral("locationMode"), unread, &locationModeFromRawValue))
        s.locationMode = *v;
    if (auto v = strictStringSet(o, QStringLiteral("introducedFaceIDs"), unread))
        s.introducedFaceIDs = *v;
    if (auto v = strictBool(o, QStringLiteral("showFaceIntro"), unread))
        s.showFaceIntro = *v;
    if (auto v = lenientRawValue(o, QStringLiteral("temperatureUnit"), unread, &temperatureUnitFromRawValue))
        s.temperatureUnit = *v;
    if (auto v = strictBool(o, QStringLiteral("hasCompletedAppTour"), unread))
        s.hasCompletedAppTour = *v;
    if (auto v = lenientStringMap(o, QStringLiteral("widgetDefaultFaceIDs"), unread))
        s.widgetDefaultFaceIDs = *v;
    if (auto v = lenientStringMap(o, QStringLiteral("utilityDefaultIDs"), unread))
        s.utilityDefaultIDs = *v;
    return s;
}

HorvexSettings HorvexSettings::decode(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(Error::dataCorrupted);
    return fromJSON(document.object());
}

QJsonObject HorvexSettings::toJSON() const
{
    QStringList introduced(introducedFaceIDs.begin(), introducedFaceIDs.end());
    introduced.sort(); // any order is valid; a stable one keeps the file diffable

    QJsonObject o;
    o.insert(QLatin1String("twelveHour"), twelveHour);
    o.insert(QLatin1String("useUTC"), useUTC);
    o.insert(QLatin1String("keepAwake"), keepAwake);
    o.insert(QLatin1String("burnInShift"), burnInShift);
    o.insert(QLatin1String("selectedFaceID"), selectedFaceID);
    o.insert(QLatin1String("watchSelectedFaceID"), watchSelectedFaceID);
    o.insert(QLatin1String("paletteID"), paletteID);
    o.insert(QLatin1String("faceVariants"), mapJSON(faceVariants));
    o.insert(QLatin1String("faceLanguages"), mapJSON(faceLanguages));
    o.insert(QLatin1String("facePalettes"), mapJSON(facePalettes));
    if (location)
        o.insert(QLatin1String("location"), horvex::toJSON(*location));
    o.insert(QLatin1String("locationMode"), rawValue(locationMode));
    o.insert(QLatin1String("introducedFaceIDs"), QJsonArray::fromStringList(introduced));
    o.insert(QLatin1String("showFaceIntro"), showFaceIntro);
    o.insert(QLatin1String("temperatureUnit"), rawValue(temperatureUnit));
    o.insert(QLatin1String("hasCompletedAppTour"), hasCompletedAppTour);
    o.insert(QLatin1String("widgetDefaultFaceIDs"), mapJSON(widgetDefaultFaceIDs));
    o.insert(QLatin1String("utilityDefaultIDs"), mapJSON(utilityDefaultIDs));
    return o;
}

std::optional<QByteArray> HorvexSettings::encode() const
{
    // JSON has no form for NaN or the infinities.
    if (location && (!std::isfinite(location->lat) || !std::isfinite(location->lon)))
        return std::nullopt;
    return QJsonDocument(toJSON()).toJson(QJsonDocument::Compact);
}

QString HorvexSettings::widgetDefaultFaceID(ClockWidgetKind kind) const
{
    const auto it = widgetDefaultFaceIDs.constFind(rawValue(kind));
    if (it != widgetDefaultFaceIDs.constEnd() && allowedFaceIDs(kind).contains(*it))
        return *it;
    return fallbackFaceID(kind);
}

bool HorvexSettings::setWidgetDefaultFaceID(const std::optional<QString>& faceID, ClockWidgetKind kind)
{
    if (!faceID) {
        widgetDefaultFaceIDs.remove(rawValue(kind));
        return true;
    }
    if (!allowedFaceIDs(kind).contains(*faceID))
        return false;
    widgetDefaultFaceIDs.insert(rawValue(kind), *faceID);
    return true;
}

QString HorvexSettings::utilityDefaultID(WidgetTier tier) const
{
    const auto collection = UtilityWidgetCatalog::collection(tier);
    if (!collection)
        qFatal("No utility widget collection for widget tier %d", int(tier));
    const auto it = utilityDefaultIDs.constFind(collection->id);
    if (it != utilityDefaultIDs.constEnd() && collection->utilityIDs.contains(*it))
        return *it;
    return collection->defaultUtilityID;
}

bool HorvexSettings::setUtilityDefaultID(const std::optional<QString>& utilityID, WidgetTier tier)
{
    const auto collection = UtilityWidgetCatalog::collection(tier);
    if (!collection)
        return false;
    if (!utilityID) {
        utilityDefaultIDs.remove(collection->id);
        return true;
    }
    if (!collection->utilityIDs.contains(*utilityID))
        return false;
    utilityDefaultIDs.insert(collection->id, *utilityID);
    return true;
}

} // namespace horvex
