#pragma once

// The Quellor Home workspace document: a portable JSON description of boards
// of tiles (scenes, each with layout variants for a surface and a screen
// shape, each variant placing widget tiles on the unit square).
//
// Reading is strict: every member is required (only `templateVersion` may be
// missing or null), a wrong JSON kind or an unknown enumeration text fails, and
// members not listed here are ignored. Failures are thrown as
// Failure<DecodingError> (Model/ScreenDataJSON.h). Reading checks only the JSON
// form; the rules on counts, identifiers, ranges and tiles are the importer's
// (QuellorHomeImporter.h), and nothing downstream of it re-checks them.

#include "Model/ScreenDataJSON.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace horvex {

// ---- Enumerations -------------------------------------------------------------

// Where a layout variant is shown.
enum class QuellorHomeSurface { home, display, screensaver };
// The screen shape a layout variant is laid out for.
enum class QuellorHomeAspect { narrow, wide, ultrawide };

QString rawValue(QuellorHomeSurface surface);
QString rawValue(QuellorHomeAspect aspect);
std::optional<QuellorHomeSurface> quellorHomeSurfaceFromRawValue(const QString& raw);
std::optional<QuellorHomeAspect> quellorHomeAspectFromRawValue(const QString& raw);
// Every case in declaration order.
const QList<QuellorHomeSurface>& allQuellorHomeSurfaces();
const QList<QuellorHomeAspect>& allQuellorHomeAspects();

// ---- Portable JSON value ------------------------------------------------------

// Any JSON value, as a tile's configuration holds it. Equality is by kind and
// payload; numbers compare as doubles (JSON 1 and 1.0 are the same number).
struct QuellorHomeJSONValue {
    enum class Kind { string, number, boolean, object, array, null };

    Kind kind = Kind::null;
    QString string;
    double number = 0;
    bool boolean = false;
    QMap<QString, QuellorHomeJSONValue> object;
    QList<QuellorHomeJSONValue> array;

    static QuellorHomeJSONValue fromString(const QString& value);
    static QuellorHomeJSONValue fromNumber(double value);
    static QuellorHomeJSONValue fromBool(bool value);
    static QuellorHomeJSONValue fromObject(const QMap<QString, QuellorHomeJSONValue>& value);
    static QuellorHomeJSONValue fromArray(const QList<QuellorHomeJSONValue>& value);
    static QuellorHomeJSONValue null() { return {}; }

    // The payload when the value is of that kind.
    std::optional<QString> stringValue() const;
    std::optional<bool> boolValue() const;
    std::optional<double> numberValue() const;

    // A JSON value of the matching kind. Throws Failure<EncodingError> for a
    // number that is not finite, which JSON cannot hold.
    QJsonValue toJSON() const;
    // null, bool, number, string, object, array, tried in that order; an
    // undefined value (no JSON value at all) fails with `dataCorrupted`.
    static QuellorHomeJSONValue fromJSON(const QJsonValue& json);

    friend bool operator==(const QuellorHomeJSONValue& a, const QuellorHomeJSONValue& b);
};

using QuellorHomeJSONObject = QMap<QString, QuellorHomeJSONValue>;

// ---- Records ------------------------------------------------------------------

// The workspace's colours. Not validated; the board reads `bg` and `accent`
// as six hexadecimal digits.
struct QuellorHomeTheme {
    QString palette;
    QString bg;
    QString accent;
    QString amber;
    friend bool operator==(const QuellorHomeTheme&, const QuellorHomeTheme&) = default;
};

// A rectangle on the unit square, origin top-left.
struct QuellorHomeRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    friend bool operator==(const QuellorHomeRect&, const QuellorHomeRect&) = default;
};

struct QuellorHomeBackground {
    QString type;  // "quellor"
    QString route;
    double opacity = 1;
    double dim = 0;
    double blur = 0;
    double saturate = 1;
    friend bool operator==(const QuellorHomeBackground&, const QuellorHomeBackground&) = default;
};

struct QuellorHomeBehavior {
    double idleMinutes = 0;
    bool burnInDrift = false;
    double rotateMinutes = 0;
    friend bool operator==(const QuellorHomeBehavior&, const QuellorHomeBehavior&) = default;
};

struct QuellorHomeLayout {
    QString mode;  // "free"
    double designAspect = 16.0 / 9.0;
    friend bool operator==(const QuellorHomeLayout&, const QuellorHomeLayout&) = default;
};

// One tile: a widget of a manifest type placed on the unit square.
struct QuellorHomeWidgetInstance {
    QString id;
    QString type;  // a capability id of the widget manifest
    qint64 widgetSchemaVersion = 1;
    QuellorHomeRect rect;
    QuellorHomeJSONObject config;
    friend bool operator==(const QuellorHomeWidgetInstance&, const QuellorHomeWidgetInstance&) = default;
};

// The tiles of a scene for one surface and one screen shape.
struct QuellorHomeLayoutVariant {
    QString id;  // unique across the whole workspace
    QString name;
    QuellorHomeSurface surface = QuellorHomeSurface::home;
    QuellorHomeAspect aspect = QuellorHomeAspect::wide;
    QuellorHomeBackground background;
    QuellorHomeBehavior behavior;
    QuellorHomeLayout layout;
    QList<QuellorHomeWidgetInstance> tiles;
    friend bool operator==(const QuellorHomeLayoutVariant&, const QuellorHomeLayoutVariant&) = default;
};

struct QuellorHomeScene {
    QString id;
    QString name;  // what the user sees when choosing a scene
    QList<QuellorHomeLayoutVariant> variants;
    friend bool operator==(const QuellorHomeScene&, const QuellorHomeScene&) = default;
};

struct QuellorHomeWorkspace {
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    std::optional<qint64> templateVersion;
    QString id;
    QString name;
    QuellorHomeTheme theme;
    QList<QuellorHomeScene> scenes;
    friend bool operator==(const QuellorHomeWorkspace&, const QuellorHomeWorkspace&) = default;

    // Every member; `templateVersion` only when present. Throws
    // Failure<EncodingError> when a number is not finite.
    QJsonObject toJSON() const;
    static QuellorHomeWorkspace fromJSON(const QJsonValue& json);
};

// ---- Reading helpers shared by the two documents -------------------------------

namespace QuellorHomeJSON {

// Deepest nesting of arrays and objects a document may have. Far above what
// the documents need (a tile's configuration, itself at the eighth level, may
// nest sixteen more), low enough that a hostile document is refused while
// it is read, before any tree is built.
inline constexpr int maximumDocumentNesting = 64;

// The outermost JSON value of a document. Refuses, with `dataCorrupted`,
// text that is not JSON, numbers beyond the range of a double (1e400) and
// nesting deeper than `maximumDocumentNesting`; the nesting is measured in one
// pass over the bytes, before the text is parsed.
QJsonValue parseDocument(const QByteArray& data);

// The deepest nesting of arrays and objects in the text, counting only
// brackets outside strings; stops counting once `limit` is exceeded.
int nestingDepth(const QByteArray& data, int limit);

// A required member, by the documents' rules: missing → keyNotFound, null →
// valueNotFound.
QJsonValue required(const QJsonObject& object, const char* key);
QJsonObject readObject(const QJsonValue& value);
QJsonArray readArray(const QJsonValue& value);
QString readString(const QJsonValue& value);
double readDouble(const QJsonValue& value);
bool readBool(const QJsonValue& value);
// A whole number that fits 64 bits; 1.5 or 1e300 is a type mismatch.
qint64 readInteger(const QJsonValue& value);
// A finite number as JSON; Failure<EncodingError> otherwise.
QJsonValue number(double value);

} // namespace QuellorHomeJSON

} // namespace horvex
