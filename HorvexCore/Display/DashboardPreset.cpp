/*
 * Encodes, decodes and checks single dashboard tiles, and holds the fixed table in which stored
 * preset ids are looked up. Decoding checks only the shape of a tile, so one with an id in no
 * catalogue still decodes; isAvailable answers that question separately. The lookups read one
 * static table and differ in what a miss gives: nothing from preset, the default preset from
 * resolved.
 */
#include "Display/DashboardPreset.h"

#include "Catalogs/InformationCatalog.h"
#include "Model/FaceRegistry.h"
#include "Display/OrderedJSON.h"
#include "Model/ScreenDataJSON.h"

namespace horvex {

namespace {

const QString typeKey = QStringLiteral("type");
const QString idKey = QStringLiteral("id");

// Null is tested before the string type because a null is not a string either and would otherwise
// be reported as typeMismatch. An empty string passes.
QString requiredString(const QJsonObject& object, const QString& key)
{
    if (!object.contains(key))
        throw Failure<DecodingError>(DecodingError::keyNotFound);
    const QJsonValue value = object.value(key);
    if (value.isNull())
        throw Failure<DecodingError>(DecodingError::valueNotFound);
    if (!value.isString())
        throw Failure<DecodingError>(DecodingError::typeMismatch);
    return value.toString();
}

} // namespace

// The kind picks the catalogue, so a face id held by an information tile is not looked up among
// the faces.
bool DashboardTileContent::isAvailable() const
{
    if (m_kind == Kind::clock)
        return FaceRegistry::descriptor(m_id).has_value();
    return InformationCatalog::descriptor(m_id).has_value();
}

QJsonObject DashboardTileContent::toJSON() const
{
    QJsonObject object;
    object.insert(typeKey, m_kind == Kind::clock ? QStringLiteral("clock") : QStringLiteral("information"));
    object.insert(idKey, m_id);
    return object;
}

QByteArray DashboardTileContent::encodeJSON() const
{
    // QJsonObject sorts its keys, which would put "id" first; the ordered writer keeps the order
    // of the insert calls.
    return OrderedJSONObject()
        .insert(typeKey, m_kind == Kind::clock ? QStringLiteral("clock") : QStringLiteral("information"))
        .insert(idKey, m_id)
        .toJSON();
}

DashboardTileContent DashboardTileContent::fromJSON(const QJsonValue& value)
{
    if (!value.isObject())
        throw Failure<DecodingError>(DecodingError::typeMismatch);
    const QJsonObject object = value.toObject();
    // The id is read first, so {"type": "other"} fails with keyNotFound for the id, not with
    // dataCorrupted for the type.
    const QString id = requiredString(object, idKey);
    const QString type = requiredString(object, typeKey);
    if (type == QLatin1String("clock"))
        return clock(id);
    if (type == QLatin1String("information"))
        return information(id);
    throw Failure<DecodingError>(DecodingError::dataCorrupted);
}

namespace DashboardPresetCatalog {

const QList<DashboardPreset>& presets()
{
    using T = DashboardTileContent;
    // Built on the first call and kept until the program ends, so the references that
    // defaultPreset and resolved return stay valid. DisplayConfiguration::sanitizedTiles compares
    // stored tiles with these lists, order included, so after an edit here a stored copy of the
    // old list gives way to the new one.
    static const QList<DashboardPreset> table{
        {QStringLiteral("now"), QStringLiteral("Now"),
         {T::clock(QStringLiteral("spoken")), T::information(QStringLiteral("temperature")),
          T::information(QStringLiteral("golden-hour"))}},
        {QStringLiteral("forecast"), QStringLiteral("Forecast"),
         {T::clock(QStringLiteral("wordclock")), T::information(QStringLiteral("seven-day-forecast")),
          T::information(QStringLiteral("rain"))}},
        {QStringLiteral("coast"), QStringLiteral("Coast"),
         {T::clock(QStringLiteral("wordclock")), T::information(QStringLiteral("tide")),
          T::information(QStringLiteral("moon-phase"))}},
        {QStringLiteral("world"), QStringLiteral("World"),
         {T::clock(QStringLiteral("spoken")), T::information(QStringLiteral("world-moments")),
          T::information(QStringLiteral("WordPhraseComplication"))}},
        {QStringLiteral("daylight"), QStringLiteral("Daylight"),
         {T::clock(QStringLiteral("day-arc")), T::information(QStringLiteral("golden-hour")),
          T::information(QStringLiteral("moon-phase"))}},
        {QStringLiteral("weather-now"), QStringLiteral("Weather Now"),
         {T::clock(QStringLiteral("quellor-sky")), T::information(QStringLiteral("temperature")),
          T::information(QStringLiteral("rain"))}},
        {QStringLiteral("night-sky"), QStringLiteral("Night Sky"),
         {T::clock(QStringLiteral("cosmic")), T::information(QStringLiteral("moon-phase")),
          T::information(QStringLiteral("golden-hour"))}},
    };
    return table;
}

QString defaultPresetID() { return QStringLiteral("now"); }

const DashboardPreset& defaultPreset()
{
    for (const DashboardPreset& p : presets())
        if (p.id == defaultPresetID())
            return p;
    // Reached only if no row has the default id; the table must not be empty.
    return presets().first();
}

std::optional<DashboardPreset> preset(const QString& id)
{
    for (const DashboardPreset& p : presets())
        if (p.id == id)
            return p;
    return std::nullopt;
}

// An id that differs only in case is a miss: "Coast" gives "now", not "coast".
const DashboardPreset& resolved(const QString& id)
{
    for (const DashboardPreset& p : presets())
        if (p.id == id)
            return p;
    return defaultPreset();
}

} // namespace DashboardPresetCatalog

} // namespace horvex
