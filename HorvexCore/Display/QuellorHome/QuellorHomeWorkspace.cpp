/*
 * Turns workspace documents into records and back, and holds the JSON helpers that the manifest
 * code shares. Raw bytes pass through `parseDocument`, which checks nesting and hands out one JSON
 * value. The readers then take that value apart from workspace to scene, variant and tile, and
 * throw at the first required member that is missing, null or of the wrong kind. Writing walks the
 * same levels and refuses numbers that are not finite. Tile configuration has no fixed shape, so
 * it travels as a recursive value type. Only the form is judged here, not ranges, sizes or
 * duplicates.
 */
#include "Display/QuellorHome/QuellorHomeWorkspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <cmath>

namespace horvex {

namespace {

// Marked as not returning so that functions such as `readInteger` may end on this call without a
// return statement.
[[noreturn]] void fail(DecodingError error) { throw Failure<DecodingError>(error); }

} // namespace

// ---- Enumerations -------------------------------------------------------------

QString rawValue(QuellorHomeSurface surface)
{
    // There is no default case, so a compiler can warn when a new surface has no text here; the
    // empty result below serves only values outside the enumeration.
    switch (surface) {
    case QuellorHomeSurface::home: return QStringLiteral("home");
    case QuellorHomeSurface::display: return QStringLiteral("display");
    case QuellorHomeSurface::screensaver: return QStringLiteral("screensaver");
    }
    return {};
}

QString rawValue(QuellorHomeAspect aspect)
{
    switch (aspect) {
    case QuellorHomeAspect::narrow: return QStringLiteral("narrow");
    case QuellorHomeAspect::wide: return QStringLiteral("wide");
    case QuellorHomeAspect::ultrawide: return QStringLiteral("ultrawide");
    }
    return {};
}

const QList<QuellorHomeSurface>& allQuellorHomeSurfaces()
{
    // `quellorHomeSurfaceFromRawValue` searches this list, so a surface left out of it could be
    // written but not read back.
    static const QList<QuellorHomeSurface> all{QuellorHomeSurface::home, QuellorHomeSurface::display,
                                               QuellorHomeSurface::screensaver};
    return all;
}

const QList<QuellorHomeAspect>& allQuellorHomeAspects()
{
    static const QList<QuellorHomeAspect> all{QuellorHomeAspect::narrow, QuellorHomeAspect::wide,
                                              QuellorHomeAspect::ultrawide};
    return all;
}

std::optional<QuellorHomeSurface> quellorHomeSurfaceFromRawValue(const QString& raw)
{
    for (QuellorHomeSurface surface : allQuellorHomeSurfaces())
        if (rawValue(surface) == raw)
            return surface;
    return std::nullopt;
}

std::optional<QuellorHomeAspect> quellorHomeAspectFromRawValue(const QString& raw)
{
    for (QuellorHomeAspect aspect : allQuellorHomeAspects())
        if (rawValue(aspect) == raw)
            return aspect;
    return std::nullopt;
}

// ---- Reading helpers ----------------------------------------------------------

namespace QuellorHomeJSON {

// Measures how deep arrays and objects nest and stops early once the limit is passed. For
// {"a":["]"]} the brace gives 1 and the bracket 2; the "]" in the string is skipped, so the result
// is 2. Malformed text is not reported here but left to the parser. Empty input gives 0.
int nestingDepth(const QByteArray& data, int limit)
{
    // One pass, no recursion: brackets inside strings do not count, and a
    // backslash in a string hides the character after it.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    // Bytes can be compared one by one because in UTF-8 the bytes of a multi-byte character never
    // equal an ASCII quote, backslash or bracket.
    for (const char c : data) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                // The depth grows by one at a time, so an early stop returns limit + 1, which is
                // enough for the caller's comparison.
                if (deepest > limit)
                    return deepest;
            }
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

QJsonValue parseDocument(const QByteArray& data)
{
    // Checked before parsing. `QuellorHomeJSONValue::fromJSON` and `toJSON` call themselves once
    // per level, so the limit also bounds their stack use for parsed documents.
    if (nestingDepth(data, maximumDocumentNesting) > maximumDocumentNesting)
        fail(DecodingError::dataCorrupted);
    // The document reader takes only objects and arrays at the top; reading the
    // text as the one element of an array accepts any JSON value there, so a
    // document that is a lone number fails as a wrong kind, not as bad JSON.
    QByteArray wrapped;
    wrapped.reserve(data.size() + 2);
    wrapped.append('[').append(data).append(']');
    // The element count catches what the wrapping would let through: empty input becomes [] with
    // no element, and 1,2 becomes [1,2] with two. Both are refused.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    // The reader refuses numbers beyond a double's range (1e400) as illegal.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        fail(DecodingError::dataCorrupted);
    return document.array().at(0);
}

// Tells an absent key (keyNotFound) from one written as null (valueNotFound), so callers get a
// value that is neither. Its kind is still unchecked; the readers below do that.
QJsonValue required(const QJsonObject& object, const char* key)
{
    const auto it = object.constFind(QLatin1String(key));
    if (it == object.constEnd())
        fail(DecodingError::keyNotFound);
    if (it->isNull())
        fail(DecodingError::valueNotFound);
    return *it;
}

// The kind is tested because `toObject` returns an empty object for any other kind, and a wrong
// document would then look like an empty one. The other readers guard their conversions for the
// same reason.
QJsonObject readObject(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        fail(DecodingError::valueNotFound);
    if (!value.isObject())
        fail(DecodingError::typeMismatch);
    return value.toObject();
}

QJsonArray readArray(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        fail(DecodingError::valueNotFound);
    if (!value.isArray())
        fail(DecodingError::typeMismatch);
    return value.toArray();
}

QString readString(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        fail(DecodingError::valueNotFound);
    if (!value.isString())
        fail(DecodingError::typeMismatch);
    return value.toString();
}

double readDouble(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        fail(DecodingError::valueNotFound);
    if (!value.isDouble())
        fail(DecodingError::typeMismatch);
    return value.toDouble();
}

// Nothing is converted from numbers or text: 1 and "true" are both typeMismatch.
bool readBool(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        fail(DecodingError::valueNotFound);
    if (!value.isBool())
        fail(DecodingError::typeMismatch);
    return value.toBool();
}

qint64 readInteger(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        fail(DecodingError::valueNotFound);
    if (!value.isDouble())
        fail(DecodingError::typeMismatch);
    // Integers that fit 64 bits are kept exactly by the reader; anything else
    // arrives as a double that must be whole and in range.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = value.toDouble();
    // The upper bound is exclusive because 9223372036854775807 has no exact double; the nearest is
    // 9223372036854775808, which does not fit qint64. The lower bound is exact and included. So
    // 1e3 gives 1000, while 1.5 and 1e19 are typeMismatch.
    if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return qint64(d);
    fail(DecodingError::typeMismatch);
}

// JSON has no notation for NaN or infinity, so writing fails here instead of changing the value.
// The record writers below pass their doubles through this function.
QJsonValue number(double value)
{
    if (!std::isfinite(value))
        throw Failure<EncodingError>(EncodingError::invalidValue);
    return QJsonValue(value);
}

} // namespace QuellorHomeJSON

using namespace QuellorHomeJSON;

// ---- Portable JSON value ------------------------------------------------------

QuellorHomeJSONValue QuellorHomeJSONValue::fromString(const QString& value)
{
    // Each factory sets the kind together with the one payload that belongs to it; the other
    // payloads keep their defaults and are ignored by comparison and writing.
    QuellorHomeJSONValue v;
    v.kind = Kind::string;
    v.string = value;
    return v;
}

QuellorHomeJSONValue QuellorHomeJSONValue::fromNumber(double value)
{
    QuellorHomeJSONValue v;
    v.kind = Kind::number;
    v.number = value;
    return v;
}

QuellorHomeJSONValue QuellorHomeJSONValue::fromBool(bool value)
{
    QuellorHomeJSONValue v;
    v.kind = Kind::boolean;
    v.boolean = value;
    return v;
}

QuellorHomeJSONValue QuellorHomeJSONValue::fromObject(const QMap<QString, QuellorHomeJSONValue>& value)
{
    QuellorHomeJSONValue v;
    v.kind = Kind::object;
    v.object = value;
    return v;
}

QuellorHomeJSONValue QuellorHomeJSONValue::fromArray(const QList<QuellorHomeJSONValue>& value)
{
    QuellorHomeJSONValue v;
    v.kind = Kind::array;
    v.array = value;
    return v;
}

// Gives a value only for this exact kind and converts nothing: the number 5 yields no string. The
// two accessors below follow the same rule.
std::optional<QString> QuellorHomeJSONValue::stringValue() const
{
    return kind == Kind::string ? std::optional<QString>(string) : std::nullopt;
}

std::optional<bool> QuellorHomeJSONValue::boolValue() const
{
    return kind == Kind::boolean ? std::optional<bool>(boolean) : std::nullopt;
}

std::optional<double> QuellorHomeJSONValue::numberValue() const
{
    return kind == Kind::number ? std::optional<double>(number) : std::nullopt;
}

// Compares only the payload that the kind selects. Objects and arrays recurse through their
// elements' own comparison, array order counts, and a number holding NaN is unequal even to
// itself.
bool operator==(const QuellorHomeJSONValue& a, const QuellorHomeJSONValue& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case QuellorHomeJSONValue::Kind::string: return a.string == b.string;
    case QuellorHomeJSONValue::Kind::number: return a.number == b.number;
    case QuellorHomeJSONValue::Kind::boolean: return a.boolean == b.boolean;
    case QuellorHomeJSONValue::Kind::object: return a.object == b.object;
    case QuellorHomeJSONValue::Kind::array: return a.array == b.array;
    case QuellorHomeJSONValue::Kind::null: return true;
    }
    return false;
}

QJsonValue QuellorHomeJSONValue::toJSON() const
{
    switch (kind) {
    case Kind::string: return string;
    // Inside the class `number` names the member, so the helper needs its namespace spelled out.
    // It throws for a value that is not finite, at whatever depth it sits.
    case Kind::number: return QuellorHomeJSON::number(number);
    case Kind::boolean: return boolean;
    case Kind::object: {
        QJsonObject json;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            json.insert(it.key(), it.value().toJSON());
        return json;
    }
    case Kind::array: {
        QJsonArray json;
        for (const QuellorHomeJSONValue& element : array)
            json.append(element.toJSON());
        return json;
    }
    case Kind::null: return QJsonValue(QJsonValue::Null);
    }
    return QJsonValue(QJsonValue::Null);
}

// Copies the value recursively; one unsupported element fails the whole tree. Null is a valid kind
// here, unlike in `required`, so a configuration entry written as null survives.
QuellorHomeJSONValue QuellorHomeJSONValue::fromJSON(const QJsonValue& json)
{
    // Booleans come before numbers so that true and false stay booleans.
    switch (json.type()) {
    case QJsonValue::Null: return null();
    case QJsonValue::Bool: return fromBool(json.toBool());
    // Integers become doubles too, so 3 and 3.0 in a document give equal values.
    case QJsonValue::Double: return fromNumber(json.toDouble());
    case QJsonValue::String: return fromString(json.toString());
    case QJsonValue::Object: {
        const QJsonObject source = json.toObject();
        QMap<QString, QuellorHomeJSONValue> object;
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            object.insert(it.key(), fromJSON(it.value()));
        return fromObject(object);
    }
    case QJsonValue::Array: {
        const QJsonArray source = json.toArray();
        QList<QuellorHomeJSONValue> array;
        array.reserve(source.size());
        for (const QJsonValue& element : source)
            array.append(fromJSON(element));
        return fromArray(array);
    }
    case QJsonValue::Undefined: break;
    }
    // No JSON value at all: "Unsupported JSON value".
    fail(DecodingError::dataCorrupted);
}

// ---- Records ------------------------------------------------------------------

namespace {

// Shared by scenes, variants and tiles. Order is kept, an empty array gives an empty list, and an
// exception from `decode` discards the partly filled list.
template <class T, class F> QList<T> listOf(const QJsonValue& value, F&& decode)
{
    const QJsonArray array = readArray(value);
    QList<T> list;
    list.reserve(array.size());
    for (const QJsonValue& element : array)
        list.append(decode(element));
    return list;
}

QuellorHomeTheme themeFromJSON(const QJsonValue& json)
{
    const QJsonObject o = readObject(json);
    // The values are matched by position and all four are strings, so exchanging two would still
    // compile and fill the wrong members. Braced lists are evaluated left to right, so the first
    // bad member in this order is the one reported.
    return {readString(required(o, "palette")), readString(required(o, "bg")), readString(required(o, "accent")),
            readString(required(o, "amber"))};
}

QJsonObject jsonOf(const QuellorHomeTheme& t)
{
    return {{QStringLiteral("palette"), t.palette},
            {QStringLiteral("bg"), t.bg},
            {QStringLiteral("accent"), t.accent},
            {QStringLiteral("amber"), t.amber}};
}

QuellorHomeRect rectFromJSON(const QJsonValue& json)
{
    const QJsonObject o = readObject(json);
    // Positional again: x, y, w, h. Negative or oversized numbers pass this step; the importer has
    // `validateGeometry` for them.
    return {readDouble(required(o, "x")), readDouble(required(o, "y")), readDouble(required(o, "w")),
            readDouble(required(o, "h"))};
}

QJsonObject jsonOf(const QuellorHomeRect& r)
{
    return {{QStringLiteral("x"), number(r.x)},
            {QStringLiteral("y"), number(r.y)},
            {QStringLiteral("w"), number(r.w)},
            {QStringLiteral("h"), number(r.h)}};
}

QuellorHomeBackground backgroundFromJSON(const QJsonValue& json)
{
    const QJsonObject o = readObject(json);
    return {readString(required(o, "type")),    readString(required(o, "route")),
            readDouble(required(o, "opacity")), readDouble(required(o, "dim")),
            readDouble(required(o, "blur")),    readDouble(required(o, "saturate"))};
}

QJsonObject jsonOf(const QuellorHomeBackground& b)
{
    return {{QStringLiteral("type"), b.type},
            {QStringLiteral("route"), b.route},
            {QStringLiteral("opacity"), number(b.opacity)},
            {QStringLiteral("dim"), number(b.dim)},
            {QStringLiteral("blur"), number(b.blur)},
            {QStringLiteral("saturate"), number(b.saturate)}};
}

QuellorHomeBehavior behaviorFromJSON(const QJsonValue& json)
{
    const QJsonObject o = readObject(json);
    // Positional as well, with the boolean between two numbers; 0 or 1 in place of burnInDrift is
    // refused as typeMismatch.
    return {readDouble(required(o, "idleMinutes")), readBool(required(o, "burnInDrift")),
            readDouble(required(o, "rotateMinutes"))};
}

QJsonObject jsonOf(const QuellorHomeBehavior& b)
{
    return {{QStringLiteral("idleMinutes"), number(b.idleMinutes)},
            {QStringLiteral("burnInDrift"), b.burnInDrift},
            {QStringLiteral("rotateMinutes"), number(b.rotateMinutes)}};
}

QuellorHomeLayout layoutFromJSON(const QJsonValue& json)
{
    const QJsonObject o = readObject(json);
    return {readString(required(o, "mode")), readDouble(required(o, "designAspect"))};
}

QJsonObject jsonOf(const QuellorHomeLayout& l)
{
    return {{QStringLiteral("mode"), l.mode}, {QStringLiteral("designAspect"), number(l.designAspect)}};
}

QuellorHomeWidgetInstance tileFromJSON(const QJsonValue& json)
{
    const QJsonObject o = readObject(json);
    QuellorHomeWidgetInstance tile;
    tile.id = readString(required(o, "id"));
    tile.type = readString(required(o, "type"));
    tile.widgetSchemaVersion = readInteger(required(o, "widgetSchemaVersion"));
    tile.rect = rectFromJSON(required(o, "rect"));
    // The configuration must be present and an object, even if only {}. Its keys are not fixed, so
    // each entry is taken over under its own name instead of being asked for with `required`.
    const QJsonObject config = readObject(required(o, "config"));
    for (auto it = config.constBegin(); it != config.constEnd(); ++it)
        tile.config.insert(it.key(), QuellorHomeJSONValue::fromJSON(it.value()));
    return tile;
}

QJsonObject jsonOf(const QuellorHomeWidgetInstance& t)
{
    QJsonObject config;
    for (auto it = t.config.constBegin(); it != t.config.constEnd(); ++it)
        config.insert(it.key(), it.value().toJSON());
    return {{QStringLiteral("id"), t.id},
            {QStringLiteral("type"), t.type},
            {QStringLiteral("widgetSchemaVersion"), QJsonValue(t.widgetSchemaVersion)},
            {QStringLiteral("rect"), jsonOf(t.rect)},
            {QStringLiteral("config"), config}};
}

QuellorHomeLayoutVariant variantFromJSON(const QJsonValue& json)
{
    const QJsonObject o = readObject(json);
    QuellorHomeLayoutVariant v;
    v.id = readString(required(o, "id"));
    v.name = readString(required(o, "name"));
    // A number here fails as typeMismatch, a string that names no surface, such as "lobby", as
    // dataCorrupted. No default surface is substituted, and the aspect below is treated alike.
    const auto surface = quellorHomeSurfaceFromRawValue(readString(required(o, "surface")));
    if (!surface)
        fail(DecodingError::dataCorrupted);
    v.surface = *surface;
    const auto aspect = quellorHomeAspectFromRawValue(readString(required(o, "aspect")));
    if (!aspect)
        fail(DecodingError::dataCorrupted);
    v.aspect = *aspect;
    v.background = backgroundFromJSON(required(o, "background"));
    v.behavior = behaviorFromJSON(required(o, "behavior"));
    v.layout = layoutFromJSON(required(o, "layout"));
    // Tiles keep document order, which the native bridge carries on into its plans.
    v.tiles = listOf<QuellorHomeWidgetInstance>(required(o, "tiles"), tileFromJSON);
    return v;
}

QJsonObject jsonOf(const QuellorHomeLayoutVariant& v)
{
    QJsonArray tiles;
    for (const QuellorHomeWidgetInstance& tile : v.tiles)
        tiles.append(jsonOf(tile));
    return {{QStringLiteral("id"), v.id},
            {QStringLiteral("name"), v.name},
            {QStringLiteral("surface"), rawValue(v.surface)},
            {QStringLiteral("aspect"), rawValue(v.aspect)},
            {QStringLiteral("background"), jsonOf(v.background)},
            {QStringLiteral("behavior"), jsonOf(v.behavior)},
            {QStringLiteral("layout"), jsonOf(v.layout)},
            {QStringLiteral("tiles"), tiles}};
}

QuellorHomeScene sceneFromJSON(const QJsonValue& json)
{
    const QJsonObject o = readObject(json);
    QuellorHomeScene scene;
    scene.id = readString(required(o, "id"));
    scene.name = readString(required(o, "name"));
    scene.variants = listOf<QuellorHomeLayoutVariant>(required(o, "variants"), variantFromJSON);
    return scene;
}

QJsonObject jsonOf(const QuellorHomeScene& s)
{
    QJsonArray variants;
    for (const QuellorHomeLayoutVariant& variant : s.variants)
        variants.append(jsonOf(variant));
    return {{QStringLiteral("id"), s.id}, {QStringLiteral("name"), s.name}, {QStringLiteral("variants"), variants}};
}

} // namespace

QJsonObject QuellorHomeWorkspace::toJSON() const
{
    QJsonArray sceneArray;
    for (const QuellorHomeScene& scene : scenes)
        sceneArray.append(jsonOf(scene));
    QJsonObject o{{QStringLiteral("schemaVersion"), QJsonValue(schemaVersion)},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("theme"), jsonOf(theme)},
                  {QStringLiteral("scenes"), sceneArray}};
    // An absent version is left out rather than written as null; the reader treats both as none.
    if (templateVersion)
        o.insert(QStringLiteral("templateVersion"), QJsonValue(*templateVersion));
    return o;
}

QuellorHomeWorkspace QuellorHomeWorkspace::fromJSON(const QJsonValue& json)
{
    const QJsonObject o = readObject(json);
    QuellorHomeWorkspace w;
    w.schemaVersion = readInteger(required(o, "schemaVersion"));
    // The one optional member: absent or null leaves it empty, which is why `required` is not
    // used. Anything else must be a whole number, so "2" written as text is typeMismatch.
    if (const auto it = o.constFind(QLatin1String("templateVersion")); it != o.constEnd() && !it->isNull())
        w.templateVersion = readInteger(*it);
    w.id = readString(required(o, "id"));
    w.name = readString(required(o, "name"));
    w.theme = themeFromJSON(required(o, "theme"));
    w.scenes = listOf<QuellorHomeScene>(required(o, "scenes"), sceneFromJSON);
    return w;
}

} // namespace horvex
