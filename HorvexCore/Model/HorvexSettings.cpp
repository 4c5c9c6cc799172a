/*
 * Turns the settings record into JSON and back, and picks or changes the default face or utility
 * of a widget. Reading and writing both walk the member table through `settingsMembers::forEach`,
 * and the field's type selects the `readValue` or `valueJSON` overload, so a field of a new type
 * needs one of each. `decode` parses text and passes through `fromJSON` to `readMembers`; `encode`
 * goes through `toJSON`. The widget getters check a stored id against what the kind or tier allows
 * at the moment of asking, so a stale id gives the fallback and stays in the map.
 */
#include "Model/HorvexSettings.h"
#include "Model/HorvexSettingsMembers.h"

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

// ---- One member's value, read from and written to its JSON form. Reading says false, leaving
// `out` as it was, when the value is of the wrong shape; it never fails the record itself ----

bool readValue(const QJsonValue& value, bool& out)
{
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool readValue(const QJsonValue& value, QString& out)
{
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// A JSON object whose every value is a string.
bool readValue(const QJsonValue& value, QMap<QString, QString>& out)
{
    if (!value.isObject())
        return false;
    // Entries collect in a local map, so a non-string found halfway leaves `out` without a partial
    // result.
    const QJsonObject object = value.toObject();
    QMap<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return false;
        map.insert(it.key(), it.value().toString());
    }
    out = map;
    return true;
}

// A JSON array of strings; repeats are one element.
bool readValue(const QJsonValue& value, QSet<QString>& out)
{
    if (!value.isArray())
        return false;
    QSet<QString> set;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return false;
        set.insert(element.toString());
    }
    out = set;
    return true;
}

// A string that names one of an enumeration's raw values.
template <class Enum>
bool readRawValue(const QJsonValue& value, Enum& out, std::optional<Enum> (*fromRawValue)(const QString&))
{
    // A value that is not a string and a string that names no enumerator both end as an empty
    // optional, so the caller can't tell them apart.
    const auto read = value.isString() ? fromRawValue(value.toString()) : std::nullopt;
    if (!read)
        return false;
    out = *read;
    return true;
}

bool readValue(const QJsonValue& value, LocationMode& out)
{
    return readRawValue(value, out, &locationModeFromRawValue);
}

bool readValue(const QJsonValue& value, TemperatureUnit& out)
{
    return readRawValue(value, out, &temperatureUnitFromRawValue);
}

// A place in the screen data's own JSON form; anything that form rejects is no place.
bool readValue(const QJsonValue& value, std::optional<GeoLocation>& out)
{
    // The assignment happens only after the conversion returns, so a throw leaves the earlier
    // place in `out`.
    try {
        out = fromJSON<GeoLocation>(value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QJsonValue valueJSON(bool value) { return value; }
QJsonValue valueJSON(const QString& value) { return value; }
QJsonValue valueJSON(LocationMode mode) { return rawValue(mode); }
QJsonValue valueJSON(TemperatureUnit unit) { return rawValue(unit); }

QJsonValue valueJSON(const QMap<QString, QString>& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QJsonValue valueJSON(const QSet<QString>& set)
{
    QStringList elements(set.begin(), set.end());
    elements.sort(); // any order is valid; a stable one keeps the file diffable
    return QJsonArray::fromStringList(elements);
}

// No place is no member at all.
QJsonValue valueJSON(const std::optional<GeoLocation>& location)
{
    // Undefined, unlike null, is what `toJSON` tests for when it leaves a member out.
    return location ? QJsonValue(horvex::toJSON(*location)) : QJsonValue(QJsonValue::Undefined);
}

} // namespace

// Copies the app's face to the watch, or "wordclock" when the watch catalogue lacks it. It reads
// `selectedFaceID`, so that field must have its final value first.
void settingsMembers::watchFollowsAppFace(HorvexSettings& s)
{
    s.watchSelectedFaceID = WatchFaceCatalog::availableFaceIDs().contains(s.selectedFaceID)
                                ? s.selectedFaceID
                                : QStringLiteral("wordclock");
}

HorvexSettings HorvexSettings::fromJSON(const QJsonValue& json)
{
    if (!json.isObject())
        fail(Error::dataCorrupted);
    // The null list selects the strict mode, in which one mistyped strict member fails the whole
    // record.
    return readMembers(json.toObject(), nullptr);
}

HorvexSettings HorvexSettings::readMembers(const QJsonObject& o, QStringList* unread)
{
    HorvexSettings s;
    // These functions may depend on other fields, so they are held back until the walk is over;
    // the result then doesn't depend on where a member stands in the table.
    QList<void (*)(HorvexSettings&)> notGiven;
    settingsMembers::forEach([&](const auto& member) {
        const QJsonValue value = o.value(member.key);
        // Missing and null both give nothing.
        const bool given = !value.isUndefined() && !value.isNull();
        // A failed read leaves the field at the default that `s` was constructed with.
        const bool read = given && readValue(value, s.*member.field);
        if (given && !read) {
            if (member.reading == settingsMembers::strict && !unread)
                fail(Error::typeMismatch);
            if (unread)
                unread->append(QString(member.key));
        }
        // This covers a member that was given but did not read, as well as a missing one: a number
        // where a lenient string is expected has `given` true and `read` false, and its function
        // is still queued.
        if (!read && member.whenNotGiven)
            notGiven.append(member.whenNotGiven);
    });
    for (const auto& apply : notGiven)
        apply(s);
    return s;
}

HorvexSettings HorvexSettings::decode(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Text such as `[1]` parses without error but has an array as its root, so the second test is
    // needed to refuse it.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(Error::dataCorrupted);
    return fromJSON(document.object());
}

QJsonObject HorvexSettings::toJSON() const
{
    QJsonObject o;
    settingsMembers::forEach([&](const auto& member) {
        const QJsonValue value = valueJSON(this->*member.field);
        if (!value.isUndefined())
            o.insert(member.key, value);
    });
    return o;
}

// The finite check comes before serialising because Qt writes a non-finite number as null, which
// would silently lose the coordinate.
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
    // Clearing needs no check against the allowed faces; afterwards the getter gives the kind's
    // fallback.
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
    // A tier without a collection ends the program here, whereas `setUtilityDefaultID` answers
    // false for it, so callers must ask only for tiers that have one.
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
    // The collection is looked up before this because its id is the map key, so even clearing
    // returns false for a tier without one.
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
