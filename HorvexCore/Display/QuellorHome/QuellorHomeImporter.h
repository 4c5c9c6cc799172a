#pragma once

// Turns a workspace document and a widget manifest into a QuellorHomeImport,
// or refuses the pair with the first rule it breaks. Every rule is checked
// here, once; the native bridge and the board rely on the result without
// checking again.
//
//   decode(workspaceData, manifestData)
//     throws Failure<QuellorHomeImportError> for a broken rule,
//     Failure<DecodingError> for a document that is not a well-formed
//     workspace or manifest (bad JSON, a missing member, a wrong kind, an
//     unknown enumeration text, a number beyond a double's range, nesting
//     deeper than QuellorHomeJSON::maximumDocumentNesting), and
//     Failure<EncodingError> for a tile configuration that holds a number JSON
//     cannot write (only possible for records built in memory).
//
// Callers map any failure to their own fallback; the importer has no texts.

#include "Display/QuellorHome/QuellorHomeWidgetManifest.h"
#include "Display/QuellorHome/QuellorHomeWorkspace.h"
#include "Platform/Failure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace horvex {

// Why an import was refused. `kind` says which rule; the other members carry
// the case's values, as listed beside each kind (the rest stay empty).
struct QuellorHomeImportError {
    enum class Kind {
        missingResource,                 // name: the resource, e.g. "default-workspace.json"
        documentTooLarge,                // actual, maximum (bytes)
        unsupportedWorkspaceSchema,      // version
        unsupportedManifestSchema,       // version
        invalidTemplateVersion,          // version
        emptyCollection,                 // name: the collection label
        tooMany,                         // name: the collection label; actual, maximum
        invalidIdentifier,               // name: the identifier
        duplicateIdentifier,             // name: the identifier
        duplicateVariant,                // name: surface and aspect key, e.g. "home:wide"
        unknownWidgetType,               // name: the tile's type
        unsupportedWidgetSchema,         // name: the widget type; version
        unsupportedSurface,              // name: the widget type; surface
        invalidGeometry,                 // name: the tile id
        oversizedConfiguration,          // name: the tile id
        unsafeScreensaverWidget,         // name: the tile id
        nonPortableConfiguration,        // name: the tile id; key: the key as written
        invalidPolicy,                   // name: a capability id or a variant id
        canonicalNativeCatalogMismatch,  // nothing
    };

    Kind kind = Kind::canonicalNativeCatalogMismatch;
    QString name;
    QString key;
    qint64 actual = 0;
    qint64 maximum = 0;
    qint64 version = 0;
    std::optional<QuellorHomeSurface> surface;

    friend bool operator==(const QuellorHomeImportError&, const QuellorHomeImportError&) = default;

    static QuellorHomeImportError missingResource(const QString& name);
    static QuellorHomeImportError documentTooLarge(qint64 actual, qint64 maximum);
    static QuellorHomeImportError unsupportedWorkspaceSchema(qint64 version);
    static QuellorHomeImportError unsupportedManifestSchema(qint64 version);
    static QuellorHomeImportError invalidTemplateVersion(qint64 version);
    static QuellorHomeImportError emptyCollection(const QString& label);
    static QuellorHomeImportError tooMany(const QString& label, qint64 actual, qint64 maximum);
    static QuellorHomeImportError invalidIdentifier(const QString& identifier);
    static QuellorHomeImportError duplicateIdentifier(const QString& identifier);
    static QuellorHomeImportError duplicateVariant(const QString& key);
    static QuellorHomeImportError unknownWidgetType(const QString& type);
    static QuellorHomeImportError unsupportedWidgetSchema(const QString& type, qint64 version);
    static QuellorHomeImportError unsupportedSurface(const QString& type, QuellorHomeSurface surface);
    static QuellorHomeImportError invalidGeometry(const QString& tileID);
    static QuellorHomeImportError oversizedConfiguration(const QString& tileID);
    static QuellorHomeImportError unsafeScreensaverWidget(const QString& tileID);
    static QuellorHomeImportError nonPortableConfiguration(const QString& tileID, const QString& key);
    static QuellorHomeImportError invalidPolicy(const QString& id);
    static QuellorHomeImportError canonicalNativeCatalogMismatch();

    // "tooMany(scenes, 33, 32)" and the like: for logs and test failures only.
    QString debugDescription() const;
};

// A workspace with its manifest, as only the importer makes them: every rule
// of the importer holds for it.
struct QuellorHomeImport {
    QuellorHomeWorkspace workspace;
    QuellorHomeWidgetManifest manifest;
    friend bool operator==(const QuellorHomeImport&, const QuellorHomeImport&) = default;

    // The layout variant of a scene for a surface and a screen shape.
    // Without a scene id the first scene; with one, the first scene of that id
    // (none: nothing, never another scene). Only variants of the requested
    // surface count (none: nothing); among them the first of the requested
    // aspect, then by preference: narrow → wide → ultrawide; wide → ultrawide
    // → narrow; ultrawide → wide → narrow.
    std::optional<QuellorHomeLayoutVariant> selectVariant(const std::optional<QString>& sceneID,
                                                         QuellorHomeSurface surface,
                                                         QuellorHomeAspect aspect) const;
};

namespace QuellorHomeImporter {

inline constexpr qint64 maximumDocumentBytes = 524288;
inline constexpr int maximumScenes = 32;
inline constexpr int maximumVariantsPerScene = 64;
inline constexpr int maximumTilesPerVariant = 128;
inline constexpr qint64 maximumConfigurationBytes = 16384;
inline constexpr double minimumTileExtent = 0.02;
inline constexpr int maximumIdentifierBytes = 128;
inline constexpr int maximumConfigurationDepth = 16;
inline constexpr double geometryTolerance = 1.0000001;
inline constexpr const char* identifierAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._";

// Configuration keys that may not travel in a portable workspace, in order.
const QStringList& sensitiveKeyWords();
// The importer's own copy of the widget types the system draws natively.
const QStringList& canonicalNativeWidgetIDs();

// Size limits (workspace first, then manifest), decoding, validation.
QuellorHomeImport decode(const QByteArray& workspaceData, const QByteArray& manifestData);

// Every rule, in order; throws the first one broken. Called by `decode`;
// public so that records built in memory can be checked the same way.
void validate(const QuellorHomeWorkspace& workspace, const QuellorHomeWidgetManifest& manifest);

// The single checks, each throwing its own case.
void validateIdentifier(const QString& identifier);
void validatePolicy(const QuellorHomeLayoutVariant& variant);
void validateGeometry(const QuellorHomeWidgetInstance& tile);
void validateConfiguration(const QuellorHomeWidgetInstance& tile);

// A configuration key as the sensitive-key rule compares it: compatibility
// composed (NFKC), case-folded, Cyrillic and Greek letters that look like
// Latin ones read as those, and everything but letters dropped. "Home_Lat-2",
// "ＬＡＴ" (fullwidth) and "lаt" (Cyrillic а) all become "…lat".
QString normalizedConfigurationKey(const QString& key);
// Whether the key's normalised form equals or ends with a sensitive word.
bool isSensitiveConfigurationKey(const QString& key);

} // namespace QuellorHomeImporter

} // namespace horvex
