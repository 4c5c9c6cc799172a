#pragma once

#include "Display/DashboardPreset.h"
#include "Model/HorvexSettings.h"
#include "Model/TemperatureUnit.h"
#include "Platform/Date.h"
#include "Platform/Failure.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace horvex {

// An explicit place for a display. Every value has a trimmed, non-empty name
// and finite coordinates within ±90° latitude and ±180° longitude.
//
// JSON form: {"name": string, "latitude": number, "longitude": number}, all
// required. Decoding throws Failure<DecodingError> (Model/ScreenDataJSON.h);
// a city that breaks the rules above is `dataCorrupted`.
class DisplayCity {
public:
    // Trims Unicode white space and line breaks from both ends of the name;
    // nothing when the name is then empty or a coordinate is out of range or
    // not finite (the limits themselves are allowed).
    static std::optional<DisplayCity> make(const QString& name, double latitude, double longitude);
    // The settings' place when the user chose it by hand (manual location mode
    // with a location set); an automatic location never becomes a display city.
    static std::optional<DisplayCity> from(const HorvexSettings& settings);

    const QString& name() const { return m_name; }
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }

    QJsonObject toJSON() const;
    // "name", "latitude", "longitude" in that order.
    QByteArray encodeJSON() const;
    static DisplayCity fromJSON(const QJsonValue& value);

    friend bool operator==(const DisplayCity&, const DisplayCity&) = default;

private:
    DisplayCity(QString name, double latitude, double longitude)
        : m_name(std::move(name)), m_latitude(latitude), m_longitude(longitude) {}
    QString m_name;
    double m_latitude = 0;
    double m_longitude = 0;
};

// Why a stored display configuration cannot be read: its schema version is one
// this program does not know (a later version wrote it). Thrown as
// Failure<DisplayConfigurationError>.
struct DisplayConfigurationError {
    enum class Kind { unsupportedSchema };
    Kind kind = Kind::unsupportedSchema;
    qint64 schemaVersion = 0;  // the version that was read
    friend bool operator==(const DisplayConfigurationError&, const DisplayConfigurationError&) = default;
};

// What a television or a spare display shows: a dashboard preset with its
// tiles (or one clock face), a palette, the clock options, the temperature unit,
// an optional explicit city and optionally a Quellor Home workspace and scene.
// The same JSON record is kept on this computer and in the synced folder.
//
// Every way of making one (the constructor, decoding, `normalized`) normalises:
//  - an unknown preset id becomes "now";
//  - the tiles stay only when they are a single clock tile of a known face, or
//    exactly the preset's tiles all available; otherwise they become the
//    preset's available tiles in preset order;
//  - a palette id outside FacePalette::all() becomes "bio";
//  - the workspace and scene stay only as a pair the built-in Quellor Home
//    workspace confirms; otherwise both are dropped.
// The fields can be changed directly afterwards; the sync controller
// normalises again before storing.
//
// JSON form (keys written in this order; "city", "workspaceID" and "sceneID"
// left out when absent; read in any order, unknown keys ignored):
//   "schemaVersion"   integer, 1...3 accepted (absent: 1), written as the record's own
//   "presetID"        string (absent: "now")
//   "tiles"           array of tiles (absent or malformed: the preset's tiles)
//   "paletteID"       string (absent: "bio")
//   "twelveHour"      boolean (absent: false)
//   "useUTC"          boolean (absent: false)
//   "temperatureUnit" "auto" | "celsius" | "fahrenheit" (absent: "auto")
//   "city"            city object (absent or malformed: no city)
//   "workspaceID"     string (absent: none)
//   "sceneID"         string (absent: none)
//   "modifiedAt"      seconds since 2001-01-01T00:00:00Z (absent: 1970-01-01T00:00:00Z)
// Null counts as absent. Any other malformed value fails the whole record.
struct DisplayConfiguration {
    static constexpr int currentSchemaVersion = 3;

    int schemaVersion = currentSchemaVersion;
    QString presetID;
    QList<DashboardTileContent> tiles;
    QString paletteID;
    bool twelveHour = false;
    bool useUTC = false;
    TemperatureUnit temperatureUnit = TemperatureUnit::automatic;
    std::optional<DisplayCity> city;
    std::optional<QString> workspaceID;
    std::optional<QString> sceneID;  // present exactly when workspaceID is
    Date modifiedAt;

    // Normalises as above; keeps `schemaVersion` and `modifiedAt` as given.
    // No `tiles` means the preset's tiles.
    DisplayConfiguration(const QString& presetID, const std::optional<QList<DashboardTileContent>>& tiles,
                         const QString& paletteID, bool twelveHour, bool useUTC, TemperatureUnit temperatureUnit,
                         const std::optional<DisplayCity>& city, const std::optional<QString>& workspaceID,
                         const std::optional<QString>& sceneID, Date modifiedAt, int schemaVersion);

    // Preset "now" with its tiles, palette "bio", 24-hour local time, unit
    // "auto", no city, no workspace, stamped 1970-01-01T00:00:00Z, schema 3.
    static DisplayConfiguration defaultConfiguration();
    // The instant an absent "modifiedAt" stands for: 1970-01-01T00:00:00Z.
    static Date unstamped() { return Date(-Date::referenceOffsetFromUnix); }

    // The same normalisation on this record's fields, stamped with `modifiedAt`
    // (or its own stamp when none is given), schema version 3.
    DisplayConfiguration normalized(std::optional<Date> modifiedAt) const;

    // Reads a record (then normalises it, schema version 3). Throws
    // Failure<DisplayConfigurationError> for a schema version outside 1...3
    // (checked before any other key) and Failure<DecodingError> for text that
    // is not a JSON object or a malformed key (see above).
    static DisplayConfiguration fromJSON(const QJsonValue& value);
    static DisplayConfiguration decode(const QByteArray& data);
    // The schema version a stored record declares, when it is a JSON object
    // whose "schemaVersion" is an integer; 1 when absent. Lets a reader tell a
    // record of a later version from a damaged one without decoding it.
    static std::optional<qint64> declaredSchemaVersion(const QByteArray& data);
    // Compact JSON text in key order. Throws Failure<EncodingError> when
    // `modifiedAt` is not finite (JSON cannot hold it).
    QByteArray encode() const;

    // A copy of the settings showing this configuration: its clock options,
    // palette and temperature unit, and its city as a manual location (the
    // settings' location is left as it is when there is no city).
    HorvexSettings applying(HorvexSettings settings) const;

    // The tile rule above.
    static QList<DashboardTileContent> sanitizedTiles(const QList<DashboardTileContent>& tiles,
                                                      const QList<DashboardTileContent>& presetTiles);
    // The pair when both are present and the built-in workspace confirms it;
    // else both none.
    static std::pair<std::optional<QString>, std::optional<QString>>
    validatedWorkspaceScene(const std::optional<QString>& workspaceID, const std::optional<QString>& sceneID);

    friend bool operator==(const DisplayConfiguration&, const DisplayConfiguration&) = default;
};

} // namespace horvex
