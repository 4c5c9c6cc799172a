#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace horvex {

// One tile of a dashboard: a clock face (by face id) or an information
// instrument (by information id).
//
// JSON form: {"type": "clock" | "information", "id": "<id>"}, both required.
// Decoding throws Failure<DecodingError> (Model/ScreenDataJSON.h) for a
// missing key, a value of the wrong JSON type or another "type".
class DashboardTileContent {
public:
    enum class Kind { clock, information };

    static DashboardTileContent clock(const QString& faceID) { return {Kind::clock, faceID}; }
    static DashboardTileContent information(const QString& informationID) { return {Kind::information, informationID}; }

    Kind kind() const { return m_kind; }
    bool isClock() const { return m_kind == Kind::clock; }
    bool isInformation() const { return m_kind == Kind::information; }
    // The face id or the information id.
    const QString& referencedID() const { return m_id; }

    // A clock tile is available when its face is a catalogue (gallery) face; a
    // further face that is only implemented does not count. An information tile
    // is available when the information catalogue has its id. Exact matches.
    bool isAvailable() const;

    QJsonObject toJSON() const;
    // The same object as compact text with "type" written before "id".
    QByteArray encodeJSON() const;
    static DashboardTileContent fromJSON(const QJsonValue& value);

    friend bool operator==(const DashboardTileContent&, const DashboardTileContent&) = default;

private:
    DashboardTileContent(Kind kind, QString id) : m_kind(kind), m_id(std::move(id)) {}
    Kind m_kind;
    QString m_id;
};

inline size_t qHash(const DashboardTileContent& tile, size_t seed = 0)
{
    return qHashMulti(seed, int(tile.kind()), tile.referencedID());
}

// One of the fixed dashboards: a clock tile followed by information tiles.
struct DashboardPreset {
    QString id;    // lower-case kebab-case; what is stored
    QString name;  // shown to the user
    QList<DashboardTileContent> tileContents;  // in drawing order, the clock tile first

    friend bool operator==(const DashboardPreset&, const DashboardPreset&) = default;
};

// The seven dashboards the system offers, and the lookups every reader of a
// stored preset id uses.
namespace DashboardPresetCatalog {

// "now", "forecast", "coast", "world", "daylight", "weather-now", "night-sky", in this order.
const QList<DashboardPreset>& presets();
// "now".
QString defaultPresetID();
// The preset "now".
const DashboardPreset& defaultPreset();
// The preset with exactly this id (case-sensitive), or nothing.
std::optional<DashboardPreset> preset(const QString& id);
// What a stored preset id stands for: its preset, else the default preset (so
// an unknown or empty id means "now").
const DashboardPreset& resolved(const QString& id);

} // namespace DashboardPresetCatalog

} // namespace horvex
