/*
 * Reads stored display configurations from JSON, writes them back and lays them over the user's
 * settings. Data goes from decode to fromJSON, which checks the schema version, reads the keys and
 * passes the values to the constructor, where the preset, tiles, palette and workspace pair are
 * normalised. The default configuration and normalized go through the same constructor, so those
 * rules live in one place. Malformed tiles or a malformed city are dropped, while a wrong type in
 * another known key throws. encode writes the fields as they stand, so fields changed by hand need
 * normalized first.
 */
#include "Display/DisplayConfiguration.h"

#include "Display/BuiltInWorkspace.h"
#include "Display/OrderedJSON.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Model/ScreenDataJSON.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace horvex {

namespace {

// Marked noreturn so that code after a failed check can rely on the check, as
// DisplayCity::fromJSON does when it dereferences its optional city.
[[noreturn]] void fail(DecodingError error) { throw Failure<DecodingError>(error); }

// A JSON number that is a whole number a 64-bit integer holds.
std::optional<qint64> integerValue(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // 2.0 passes and 2.5 does not, as its floor is 2. The bound lies just under 2^63, about
    // 9.223e18, because casting a double outside the 64-bit range is undefined.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) >= 9.2e18)
        return std::nullopt;
    return qint64(d);
}

// Treats a null like a missing key, which gives the readers with a fallback the same result for
// both. requiredNumber tells the two apart instead.
bool isAbsent(const QJsonObject& object, const QString& key)
{
    return !object.contains(key) || object.value(key).isNull();
}

QString stringOr(const QJsonObject& object, const QString& key, const QString& fallback)
{
    if (isAbsent(object, key))
        return fallback;
    const QJsonValue value = object.value(key);
    if (!value.isString())
        fail(DecodingError::typeMismatch);
    return value.toString();
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key)
{
    if (isAbsent(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isString())
        fail(DecodingError::typeMismatch);
    return value.toString();
}

bool boolOr(const QJsonObject& object, const QString& key, bool fallback)
{
    if (isAbsent(object, key))
        return fallback;
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        fail(DecodingError::typeMismatch);
    return value.toBool();
}

// Checks the type only; the coordinate ranges are left to DisplayCity::make.
double requiredNumber(const QJsonObject& object, const QString& key)
{
    if (!object.contains(key))
        fail(DecodingError::keyNotFound);
    const QJsonValue value = object.value(key);
    if (value.isNull())
        fail(DecodingError::valueNotFound);
    if (!value.isDouble())
        fail(DecodingError::typeMismatch);
    return value.toDouble();
}

// "tiles" is read leniently: anything wrong in it counts as no tiles at all.
std::optional<QList<DashboardTileContent>> lenientTiles(const QJsonObject& object)
{
    // A missing key reads as undefined, which is not an array, so absent, null and wrongly typed
    // values all leave through the next check.
    const QJsonValue value = object.value(QStringLiteral("tiles"));
    if (!value.isArray())
        return std::nullopt;
    // One bad element discards the whole list. Keeping the good ones could turn a clock followed
    // by a broken tile into a lone clock, which sanitizedTiles accepts as a choice of its own. An
    // empty array is returned as an empty list, and sanitizedTiles then replaces it with the
    // preset's tiles.
    QList<DashboardTileContent> tiles;
    try {
        for (const QJsonValue& element : value.toArray())
            tiles.append(DashboardTileContent::fromJSON(element));
    } catch (const Failure<DecodingError>&) {
        return std::nullopt;
    }
    return tiles;
}

std::optional<DisplayCity> lenientCity(const QJsonObject& object)
{
    const QJsonValue value = object.value(QStringLiteral("city"));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    try {
        return DisplayCity::fromJSON(value);
    } catch (const Failure<DecodingError>&) {
        return std::nullopt;
    }
}

// Wider than DashboardTileContent::isAvailable, since it also accepts faces that are implemented
// but not in the gallery. sanitizedTiles applies it only to a clock tile standing alone.
bool isKnownFace(const QString& id)
{
    return FaceRegistry::descriptor(id).has_value() || FaceRegistry::implementedDescriptor(id).has_value();
}

} // namespace

// ---- DisplayCity -------------------------------------------------------------

std::optional<DisplayCity> DisplayCity::make(const QString& name, double latitude, double longitude)
{
    const QString trimmed = name.trimmed();
    // Finiteness needs its own test: a NaN compares false with 90 and 180 and would slip through
    // the range checks.
    if (trimmed.isEmpty() || !std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90
        || std::fabs(longitude) > 180)
        return std::nullopt;
    return DisplayCity(trimmed, latitude, longitude);
}

std::optional<DisplayCity> DisplayCity::from(const HorvexSettings& settings)
{
    if (settings.locationMode != LocationMode::manual || !settings.location)
        return std::nullopt;
    // Going through make applies the same rules here, so a manual location with a blank label
    // gives no city.
    return make(settings.location->label, settings.location->lat, settings.location->lon);
}

QJsonObject DisplayCity::toJSON() const
{
    return QJsonObject{{QStringLiteral("name"), m_name},
                       {QStringLiteral("latitude"), m_latitude},
                       {QStringLiteral("longitude"), m_longitude}};
}

QByteArray DisplayCity::encodeJSON() const
{
    // The sorted QJsonObject of toJSON would put "latitude" before "name"; this writer keeps the
    // name first.
    return OrderedJSONObject()
        .insert(QStringLiteral("name"), m_name)
        .insert(QStringLiteral("latitude"), m_latitude)
        .insert(QStringLiteral("longitude"), m_longitude)
        .toJSON();
}

DisplayCity DisplayCity::fromJSON(const QJsonValue& value)
{
    if (!value.isObject())
        fail(DecodingError::typeMismatch);
    const QJsonObject object = value.toObject();
    if (!object.contains(QStringLiteral("name")))
        fail(DecodingError::keyNotFound);
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (name.isNull())
        fail(DecodingError::valueNotFound);
    if (!name.isString())
        fail(DecodingError::typeMismatch);
    const double latitude = requiredNumber(object, QStringLiteral("latitude"));
    const double longitude = requiredNumber(object, QStringLiteral("longitude"));
    // make also trims, so " Oslo " decodes as "Oslo", while a name of spaces alone or a latitude
    // of 91 ends as dataCorrupted.
    const std::optional<DisplayCity> city = make(name.toString(), latitude, longitude);
    if (!city)
        fail(DecodingError::dataCorrupted);  // a display city needs an explicit name and valid coordinates
    return *city;
}

// ---- DisplayConfiguration ----------------------------------------------------

DisplayConfiguration::DisplayConfiguration(const QString& presetID,
                                           const std::optional<QList<DashboardTileContent>>& tiles,
                                           const QString& paletteID, bool twelveHour, bool useUTC,
                                           TemperatureUnit temperatureUnit, const std::optional<DisplayCity>& city,
                                           const std::optional<QString>& workspaceID,
                                           const std::optional<QString>& sceneID, Date modifiedAt, int schemaVersion)
    : schemaVersion(schemaVersion), twelveHour(twelveHour), useUTC(useUTC), temperatureUnit(temperatureUnit),
      city(city), modifiedAt(modifiedAt)
{
    // The preset is settled first because the tiles are judged against it: an unknown id sent with
    // the tiles of "coast" ends as "now" with the available tiles of "now". The parameters hide
    // the fields of the same name, hence this-> on each assignment below.
    const DashboardPreset& preset = DashboardPresetCatalog::resolved(presetID);
    this->presetID = preset.id;
    this->tiles = sanitizedTiles(tiles.value_or(preset.tileContents), preset.tileContents);
    const bool knownPalette = std::any_of(FacePalette::all().begin(), FacePalette::all().end(),
                                          [&paletteID](const FacePalette& p) { return p.id == paletteID; });
    this->paletteID = knownPalette ? paletteID : FacePalette::bio().id;
    // Both fields are assigned from one result, so neither can be set without the other.
    std::tie(this->workspaceID, this->sceneID) = validatedWorkspaceScene(workspaceID, sceneID);
}

DisplayConfiguration DisplayConfiguration::defaultConfiguration()
{
    return DisplayConfiguration(DashboardPresetCatalog::defaultPresetID(), std::nullopt, FacePalette::bio().id, false,
                                false, TemperatureUnit::automatic, std::nullopt, std::nullopt, std::nullopt,
                                unstamped(), currentSchemaVersion);
}

// Rebuilds the record from its present fields, which puts values changed by hand through the rules
// again. The schema version becomes the current one whatever the field held.
DisplayConfiguration DisplayConfiguration::normalized(std::optional<Date> stamp) const
{
    return DisplayConfiguration(presetID, tiles, paletteID, twelveHour, useUTC, temperatureUnit, city, workspaceID,
                                sceneID, stamp.value_or(modifiedAt), currentSchemaVersion);
}

QList<DashboardTileContent> DisplayConfiguration::sanitizedTiles(const QList<DashboardTileContent>& tiles,
                                                                 const QList<DashboardTileContent>& presetTiles)
{
    // One clock face shown on its own.
    if (tiles.size() == 1 && tiles.first().isClock() && isKnownFace(tiles.first().referencedID()))
        return tiles;
    const auto available = [](const DashboardTileContent& t) { return t.isAvailable(); };
    // Equality covers order as well as content: wordclock, moon-phase, tide does not match the
    // "coast" list of wordclock, tide, moon-phase.
    if (tiles == presetTiles && std::all_of(tiles.begin(), tiles.end(), available))
        return tiles;
    // From here on the given tiles are ignored and only the preset's count. If "tide" were
    // unavailable, "coast" would give wordclock and moon-phase. Such a shortened list normalises
    // to itself, and the result is empty when no tile is available.
    QList<DashboardTileContent> result;
    for (const DashboardTileContent& t : presetTiles)
        if (t.isAvailable())
            result.append(t);
    return result;
}

std::pair<std::optional<QString>, std::optional<QString>>
DisplayConfiguration::validatedWorkspaceScene(const std::optional<QString>& workspaceID,
                                              const std::optional<QString>& sceneID)
{
    // The presence tests come first because the lookup dereferences both values. A workspace
    // without a scene is dropped, not kept as half a pair.
    if (!workspaceID || !sceneID || !builtInWorkspaceHasScene(*workspaceID, *sceneID))
        return {std::nullopt, std::nullopt};
    return {workspaceID, sceneID};
}

DisplayConfiguration DisplayConfiguration::fromJSON(const QJsonValue& value)
{
    if (!value.isObject())
        fail(DecodingError::typeMismatch);
    const QJsonObject object = value.toObject();

    // The version first: a record of a later shape is refused before anything
    // else in it is read.
    qint64 version = 1;
    // An absent version leaves the 1 set above. A version of 2.5 or the string "3" is a
    // typeMismatch, not an unsupported schema.
    if (!isAbsent(object, QStringLiteral("schemaVersion"))) {
        const std::optional<qint64> declared = integerValue(object.value(QStringLiteral("schemaVersion")));
        if (!declared)
            fail(DecodingError::typeMismatch);
        version = *declared;
    }
    // The version stays 64 bits wide for this test: narrowed to 32 bits, 4294967297 would become 1
    // and pass. The error carries the number that was read, so 0 and 4 can be told apart.
    if (version < 1 || version > currentSchemaVersion)
        throw Failure<DisplayConfigurationError>({DisplayConfigurationError::Kind::unsupportedSchema, version});

    // Keys are read one after another, so the first malformed one decides which error is thrown.
    // An unknown preset or palette id is still a valid string here and is replaced later by the
    // constructor.
    const QString presetID = stringOr(object, QStringLiteral("presetID"), DashboardPresetCatalog::defaultPresetID());
    const std::optional<QList<DashboardTileContent>> tiles = lenientTiles(object);
    const QString paletteID = stringOr(object, QStringLiteral("paletteID"), FacePalette::bio().id);
    const bool twelveHour = boolOr(object, QStringLiteral("twelveHour"), false);
    const bool useUTC = boolOr(object, QStringLiteral("useUTC"), false);
    TemperatureUnit unit = TemperatureUnit::automatic;
    if (!isAbsent(object, QStringLiteral("temperatureUnit"))) {
        const QJsonValue raw = object.value(QStringLiteral("temperatureUnit"));
        if (!raw.isString())
            fail(DecodingError::typeMismatch);
        // Unlike an unknown palette id, an unknown unit has no replacement and fails the whole
        // record.
        const std::optional<TemperatureUnit> parsed = temperatureUnitFromRawValue(raw.toString());
        if (!parsed)
            fail(DecodingError::dataCorrupted);
        unit = *parsed;
    }
    const std::optional<DisplayCity> city = lenientCity(object);
    const std::optional<QString> workspaceID = optionalString(object, QStringLiteral("workspaceID"));
    const std::optional<QString> sceneID = optionalString(object, QStringLiteral("sceneID"));
    Date modifiedAt = unstamped();
    if (!isAbsent(object, QStringLiteral("modifiedAt"))) {
        const QJsonValue stamp = object.value(QStringLiteral("modifiedAt"));
        if (!stamp.isDouble() || !std::isfinite(stamp.toDouble()))
            fail(DecodingError::typeMismatch);
        modifiedAt = Date(stamp.toDouble());
    }
    // The current version is passed, not the one read, so a version 1 record is written back by
    // encode as version 3.
    return DisplayConfiguration(presetID, tiles, paletteID, twelveHour, useUTC, unit, city, workspaceID, sceneID,
                                modifiedAt, currentSchemaVersion);
}

// Text that does not parse is dataCorrupted, while well-formed JSON with an array at the top is a
// typeMismatch.
DisplayConfiguration DisplayConfiguration::decode(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        fail(DecodingError::dataCorrupted);
    if (!document.isObject())
        fail(DecodingError::typeMismatch);
    return fromJSON(document.object());
}

// Reports the number without a range check and without throwing: a record declaring 7 returns 7
// although decode would refuse it, and a version of 2.5 returns nothing.
std::optional<qint64> DisplayConfiguration::declaredSchemaVersion(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (isAbsent(object, QStringLiteral("schemaVersion")))
        return 1;
    return integerValue(object.value(QStringLiteral("schemaVersion")));
}

QByteArray DisplayConfiguration::encode() const
{
    // Of the numbers written below, only the stamp can be infinite or NaN, since a DisplayCity
    // holds finite coordinates by construction.
    if (!modifiedAt.isFinite())
        throw Failure<EncodingError>(EncodingError::invalidValue);
    // Tiles are joined as finished text because a QJsonArray of objects would sort the keys inside
    // each tile.
    QList<QByteArray> tileTexts;
    for (const DashboardTileContent& t : tiles)
        tileTexts.append(t.encodeJSON());
    OrderedJSONObject object;
    // The order of the insert calls is the order in the text, so a new key has to be placed where
    // it should appear. The schemaVersion field is written as it stands.
    object.insert(QStringLiteral("schemaVersion"), schemaVersion)
        .insert(QStringLiteral("presetID"), presetID)
        .insertRaw(QStringLiteral("tiles"), rawJSONArray(tileTexts))
        .insert(QStringLiteral("paletteID"), paletteID)
        .insert(QStringLiteral("twelveHour"), twelveHour)
        .insert(QStringLiteral("useUTC"), useUTC)
        .insert(QStringLiteral("temperatureUnit"), rawValue(temperatureUnit));
    // Absent optional values leave their key out instead of writing null. Their inserts sit here
    // so that "modifiedAt" stays last.
    if (city)
        object.insertRaw(QStringLiteral("city"), city->encodeJSON());
    if (workspaceID)
        object.insert(QStringLiteral("workspaceID"), *workspaceID);
    if (sceneID)
        object.insert(QStringLiteral("sceneID"), *sceneID);
    object.insert(QStringLiteral("modifiedAt"), modifiedAt.secondsSinceReferenceDate);
    return object.toJSON();
}

// Works on its own copy of the settings and returns it. The preset, tiles, workspace and scene
// have no counterpart set here, so a caller has to take them from the configuration itself.
HorvexSettings DisplayConfiguration::applying(HorvexSettings settings) const
{
    settings.twelveHour = twelveHour;
    settings.useUTC = useUTC;
    settings.paletteID = paletteID;
    settings.temperatureUnit = temperatureUnit;
    // The place and the manual mode are set together, as DisplayCity::from reads a place back only
    // in manual mode. Without a city both keep the values the settings came with.
    if (city) {
        settings.location = GeoLocation{city->latitude(), city->longitude(), city->name(), std::nullopt};
        settings.locationMode = LocationMode::manual;
    }
    return settings;
}

} // namespace horvex
