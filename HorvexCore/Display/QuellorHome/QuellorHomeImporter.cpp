/*
 * Turns a workspace document and a widget manifest into a checked QuellorHomeImport, and picks
 * from it the layout a screen should show. Decoding goes through size limits, then parsing, then
 * one validation pass that walks scenes, variants and tiles in turn. The pass stops at the first
 * broken rule by throwing an error value, so a caller gets either a complete import or an
 * exception. The smaller checks it calls cover identifiers, policies, geometry and configuration,
 * and can be called alone. Configuration keys are reduced to plain letters before they are
 * compared with the words that must not be imported.
 */
#include "Display/QuellorHome/QuellorHomeImporter.h"

#include "Catalogs/GeneratedSurfaceCatalog.h"

#include <QHash>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

namespace horvex {

// ---- Errors -------------------------------------------------------------------

namespace {

using Error = QuellorHomeImportError;
using Kind = QuellorHomeImportError::Kind;

// The name field serves several kinds: it carries a resource name, an identifier, a collection
// label, a shape key or a tile id. The factories below add the numbers, the key or the surface
// that their kind needs.
Error make(Kind kind, const QString& name = {})
{
    Error e;
    e.kind = kind;
    e.name = name;
    return e;
}

// Rules are reported by throwing, not by a return value, so code after a failed check does not
// run. Later checks may therefore rely on what earlier ones established, such as a capability
// pointer that is not null.
[[noreturn]] void fail(const Error& error) { throw Failure<Error>(error); }

} // namespace

Error Error::missingResource(const QString& name) { return make(Kind::missingResource, name); }
Error Error::documentTooLarge(qint64 actual, qint64 maximum)
{
    Error e = make(Kind::documentTooLarge);
    e.actual = actual;
    e.maximum = maximum;
    return e;
}
Error Error::unsupportedWorkspaceSchema(qint64 version)
{
    Error e = make(Kind::unsupportedWorkspaceSchema);
    e.version = version;
    return e;
}
Error Error::unsupportedManifestSchema(qint64 version)
{
    Error e = make(Kind::unsupportedManifestSchema);
    e.version = version;
    return e;
}
Error Error::invalidTemplateVersion(qint64 version)
{
    Error e = make(Kind::invalidTemplateVersion);
    e.version = version;
    return e;
}
Error Error::emptyCollection(const QString& label) { return make(Kind::emptyCollection, label); }
Error Error::tooMany(const QString& label, qint64 actual, qint64 maximum)
{
    Error e = make(Kind::tooMany, label);
    e.actual = actual;
    e.maximum = maximum;
    return e;
}
Error Error::invalidIdentifier(const QString& identifier) { return make(Kind::invalidIdentifier, identifier); }
Error Error::duplicateIdentifier(const QString& identifier) { return make(Kind::duplicateIdentifier, identifier); }
Error Error::duplicateVariant(const QString& key) { return make(Kind::duplicateVariant, key); }
Error Error::unknownWidgetType(const QString& type) { return make(Kind::unknownWidgetType, type); }
Error Error::unsupportedWidgetSchema(const QString& type, qint64 version)
{
    Error e = make(Kind::unsupportedWidgetSchema, type);
    e.version = version;
    return e;
}
Error Error::unsupportedSurface(const QString& type, QuellorHomeSurface surface)
{
    Error e = make(Kind::unsupportedSurface, type);
    e.surface = surface;
    return e;
}
Error Error::invalidGeometry(const QString& tileID) { return make(Kind::invalidGeometry, tileID); }
Error Error::oversizedConfiguration(const QString& tileID) { return make(Kind::oversizedConfiguration, tileID); }
Error Error::unsafeScreensaverWidget(const QString& tileID) { return make(Kind::unsafeScreensaverWidget, tileID); }
// The name is the tile's id and the key is the offending one as spelled in the configuration, not
// its normalized form, so it can be found in the document.
Error Error::nonPortableConfiguration(const QString& tileID, const QString& key)
{
    Error e = make(Kind::nonPortableConfiguration, tileID);
    e.key = key;
    return e;
}
Error Error::invalidPolicy(const QString& id) { return make(Kind::invalidPolicy, id); }
Error Error::canonicalNativeCatalogMismatch() { return make(Kind::canonicalNativeCatalogMismatch); }

// Lists only the details that the kind carries, in a fixed order. A tooMany error for "scenes"
// with 40 found and 32 allowed reads "tooMany(scenes, 40, 32)", and a kind without details gives
// empty parentheses.
QString Error::debugDescription() const
{
    // Indexed below by the numeric value of the kind, so the entries must stay in the order in
    // which Kind declares its values. A new kind needs its name at the same position, or the
    // lookup gives a wrong name or reads past the end.
    static const char* const names[] = {
        "missingResource",        "documentTooLarge",        "unsupportedWorkspaceSchema",
        "unsupportedManifestSchema", "invalidTemplateVersion", "emptyCollection",
        "tooMany",                "invalidIdentifier",       "duplicateIdentifier",
        "duplicateVariant",       "unknownWidgetType",       "unsupportedWidgetSchema",
        "unsupportedSurface",     "invalidGeometry",         "oversizedConfiguration",
        "unsafeScreensaverWidget", "nonPortableConfiguration", "invalidPolicy",
        "canonicalNativeCatalogMismatch",
    };
    QStringList parts;
    if (!name.isEmpty())
        parts << name;
    if (!key.isEmpty())
        parts << key;
    // The two numbers belong to these kinds alone and are chosen by kind, not by value, so a count
    // of 0 is still printed.
    if (kind == Kind::documentTooLarge || kind == Kind::tooMany)
        parts << QString::number(actual) << QString::number(maximum);
    if (kind == Kind::unsupportedWorkspaceSchema || kind == Kind::unsupportedManifestSchema ||
        kind == Kind::invalidTemplateVersion || kind == Kind::unsupportedWidgetSchema)
        parts << QString::number(version);
    if (surface)
        parts << rawValue(*surface);
    return QString::fromLatin1(names[int(kind)]) + u'(' + parts.join(QStringLiteral(", ")) + u')';
}

// ---- Variant selection --------------------------------------------------------

std::optional<QuellorHomeLayoutVariant> QuellorHomeImport::selectVariant(const std::optional<QString>& sceneID,
                                                                         QuellorHomeSurface surface,
                                                                         QuellorHomeAspect aspect) const
{
    // Without an id the first scene is used, but an id that matches nothing gives no variant at
    // all instead of falling back to the first scene.
    const QuellorHomeScene* scene = nullptr;
    if (!sceneID) {
        if (!workspace.scenes.isEmpty())
            scene = &workspace.scenes.first();
    } else {
        for (const QuellorHomeScene& candidate : workspace.scenes)
            if (candidate.id == *sceneID) {
                scene = &candidate;
                break;
            }
    }
    if (!scene)
        return std::nullopt;

    // The surface is a hard filter: a variant for another surface is never a substitute, even when
    // its aspect fits. The pointers refer into the scene's own list, and the match is copied on
    // return.
    QList<const QuellorHomeLayoutVariant*> kept;
    for (const QuellorHomeLayoutVariant& variant : scene->variants)
        if (variant.surface == surface)
            kept.append(&variant);

    using A = QuellorHomeAspect;
    // Aspects to try, the exact one first and then the substitutes. With only wide and narrow
    // variants for the surface, a request for ultrawide gets wide, while a request for wide in a
    // scene with ultrawide and narrow gets ultrawide.
    QList<A> order;
    switch (aspect) {
    case A::narrow: order = {A::narrow, A::wide, A::ultrawide}; break;
    case A::wide: order = {A::wide, A::ultrawide, A::narrow}; break;
    case A::ultrawide: order = {A::ultrawide, A::wide, A::narrow}; break;
    }
    // The aspect order is the outer loop so that preference outranks the position in the document.
    // A validated scene has at most one variant for each surface and aspect, so the first match is
    // then the only one.
    for (A tried : order)
        for (const QuellorHomeLayoutVariant* variant : kept)
            if (variant->aspect == tried)
                return *variant;
    return std::nullopt;
}

// ---- The importer -------------------------------------------------------------

namespace QuellorHomeImporter {

// Compared with the end of a normalized key, so an entry must be lower-case plain Latin letters or
// it can never match. Plurals need their own entries, because "contents" does not end with
// "content".
const QStringList& sensitiveKeyWords()
{
    static const QStringList words{
        "lat",      "latitude", "lon",        "lng",         "longitude", "coordinate",
        "coordinates", "content", "contents", "items",       "entries",   "history",
        "histories", "credential", "credentials", "token",   "secret",    "upload",
        "uploads",  "file",     "files",      "note",        "notes",     "checklist",
    };
    return words;
}

// The widget types that the generated catalog must list exactly and the manifest must offer with a
// swift renderer. Adding one here alone makes validation fail until both of those agree.
const QStringList& canonicalNativeWidgetIDs()
{
    static const QStringList ids{"master-digital", "clock", "weather", "timezone"};
    return ids;
}

namespace {

// Cyrillic and Greek letters (after case folding) that are drawn like a Latin
// letter: a key spelled with them reads the same to a person, so it must
// read the same to the rule.
char32_t latinLookalike(char32_t c)
{
    switch (c) {
    case 0x0430: return U'a';  // а
    case 0x0435: return U'e';  // е
    case 0x0456: return U'i';  // і
    case 0x0458: return U'j';  // ј
    case 0x043E: return U'o';  // о
    case 0x0440: return U'p';  // р
    case 0x0441: return U'c';  // с
    case 0x0455: return U's';  // ѕ
    case 0x0443: return U'y';  // у
    case 0x0445: return U'x';  // х
    case 0x04BB: return U'h';  // һ
    case 0x0501: return U'd';  // ԁ
    case 0x051B: return U'q';  // ԛ
    case 0x051D: return U'w';  // ԝ
    case 0x043A: return U'k';  // к
    case 0x0442: return U't';  // т
    // The small letter does not resemble h, but its capital looks like H, and folding has already
    // turned that capital into this one.
    case 0x043D: return U'h';  // н
    case 0x0131: return U'i';  // ı (dotless i)
    case 0x03B1: return U'a';  // α
    case 0x03B5: return U'e';  // ε
    case 0x03B9: return U'i';  // ι
    case 0x03BA: return U'k';  // κ
    case 0x03BD: return U'v';  // ν
    case 0x03BF: return U'o';  // ο
    case 0x03C1: return U'p';  // ρ
    case 0x03C4: return U't';  // τ
    case 0x03C5: return U'u';  // υ
    case 0x03C7: return U'x';  // χ
    // Letters without an entry stay as they are, so keys in other scripts keep their own spelling.
    default: return c;
    }
}

} // namespace

QString normalizedConfigurationKey(const QString& key)
{
    // NFKC first, so fullwidth forms, ligatures and styled letters become
    // their plain letters, then case folding, which also folds what
    // lower-casing misses (the long s, the Kelvin sign).
    const QString folded = key.normalized(QString::NormalizationForm_KC).toCaseFolded();
    QString result;
    result.reserve(folded.size());
    // Walks whole code points, not UTF-16 units, so a letter outside the basic plane is tested as
    // one character and not as two surrogates, which are not letters.
    for (const char32_t c : folded.toUcs4()) {
        if (!QChar::isLetter(c))
            continue;
        // Must come after folding, because the table holds only small letters.
        const char32_t plain = latinLookalike(c);
        result.append(QString::fromUcs4(&plain, 1));
    }
    return result;
}

// A word counts only at the end of the key, so a prefix does not hide it: "homeLat" is sensitive,
// while "latest" is not, since it merely begins with "lat". A key without letters normalizes to an
// empty string and matches nothing.
bool isSensitiveConfigurationKey(const QString& key)
{
    const QString normalized = normalizedConfigurationKey(key);
    for (const QString& word : sensitiveKeyWords())
        if (normalized.endsWith(word))
            return true;
    return false;
}

// Length is measured in UTF-8 bytes, not characters, so a letter outside ASCII uses up more than
// one. The empty identifier is refused, and one of exactly the maximum length is accepted.
void validateIdentifier(const QString& identifier)
{
    const QByteArray bytes = identifier.toUtf8();
    if (bytes.isEmpty() || bytes.size() > maximumIdentifierBytes)
        fail(Error::invalidIdentifier(identifier));
    static const QByteArray alphabet(identifierAlphabet);
    for (const char byte : bytes)
        if (!alphabet.contains(byte))
            fail(Error::invalidIdentifier(identifier));
}

// Opacity and dim must lie between 0 and 1 with both ends included, the design aspect must be
// above 0, and the other amounts only have to be non-negative.
void validatePolicy(const QuellorHomeLayoutVariant& variant)
{
    const QuellorHomeBackground& b = variant.background;
    const QuellorHomeBehavior& h = variant.behavior;
    const QuellorHomeLayout& l = variant.layout;
    // Needed besides the ranges below: blur, saturate, the minutes and the design aspect have no
    // upper limit there, so positive infinity would otherwise pass.
    const bool finite = std::isfinite(b.opacity) && std::isfinite(b.dim) && std::isfinite(b.blur) &&
                        std::isfinite(b.saturate) && std::isfinite(h.idleMinutes) &&
                        std::isfinite(h.rotateMinutes) && std::isfinite(l.designAspect);
    const bool ok = finite && b.type == QLatin1String("quellor") && l.mode == QLatin1String("free") &&
                    b.opacity >= 0 && b.opacity <= 1 && l.designAspect > 0 && b.dim <= 1 && b.dim >= 0 &&
                    b.blur >= 0 && b.saturate >= 0 && h.idleMinutes >= 0 && h.rotateMinutes >= 0;
    if (!ok)
        fail(Error::invalidPolicy(variant.id));
}

// Tiles are judged one at a time against the board, so tiles that overlap are accepted.
void validateGeometry(const QuellorHomeWidgetInstance& tile)
{
    const QuellorHomeRect& r = tile.rect;
    // The right and bottom edges are compared with geometryTolerance itself, which makes that
    // constant the complete upper limit and not a margin to be added to one.
    const bool ok = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h) &&
                    r.x >= 0 && r.y >= 0 && r.w >= minimumTileExtent && r.h >= minimumTileExtent &&
                    r.x + r.w <= geometryTolerance && r.y + r.h <= geometryTolerance;
    if (!ok)
        fail(Error::invalidGeometry(tile.id));
}

namespace {

void checkValue(const QuellorHomeWidgetInstance& tile, const QuellorHomeJSONValue& value, int depth);

// The entries of an object at a depth; a depth beyond the limit fails before
// anything in it is looked at, so the walk never goes deeper than the limit.
void checkObject(const QuellorHomeWidgetInstance& tile, const QuellorHomeJSONObject& object, int depth)
{
    if (depth > maximumConfigurationDepth)
        fail(Error::oversizedConfiguration(tile.id));
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Tested at each level the walk reaches, including objects inside arrays, and before the
        // value is looked at. A sensitive key fails whatever its value is, even null or an empty
        // string.
        if (isSensitiveConfigurationKey(it.key()))
            fail(Error::nonPortableConfiguration(tile.id, it.key()));
        checkValue(tile, it.value(), depth);
    }
}

// An object or an array adds one level, and plain values add none. In {"a":[{"b":1}]} the array is
// at depth 0, the inner object is met at depth 1, and its entries are checked at depth 2.
void checkValue(const QuellorHomeWidgetInstance& tile, const QuellorHomeJSONValue& value, int depth)
{
    if (depth > maximumConfigurationDepth)
        fail(Error::oversizedConfiguration(tile.id));
    if (value.kind == QuellorHomeJSONValue::Kind::object)
        checkObject(tile, value.object, depth + 1);
    else if (value.kind == QuellorHomeJSONValue::Kind::array)
        for (const QuellorHomeJSONValue& element : value.array)
            checkValue(tile, element, depth + 1);
}

// How deep a configuration value nests, stopping once past the limit, so
// that the encoder below never walks a tree deeper than the rule allows.
bool deeperThan(const QuellorHomeJSONValue& value, int depth, int limit)
{
    if (depth > limit)
        return true;
    if (value.kind == QuellorHomeJSONValue::Kind::object) {
        // Depths are counted as in checkValue, so both walks give an entry the same number.
        for (const QuellorHomeJSONValue& child : value.object)
            if (deeperThan(child, depth + 1, limit))
                return true;
    } else if (value.kind == QuellorHomeJSONValue::Kind::array) {
        for (const QuellorHomeJSONValue& child : value.array)
            if (deeperThan(child, depth + 1, limit))
                return true;
    }
    return false;
}

} // namespace

// Checks nesting first, then encoded size, then keys. A tile that is both too large and holds a
// sensitive key is therefore reported as oversized.
void validateConfiguration(const QuellorHomeWidgetInstance& tile)
{
    // A configuration built in memory may nest without bound and the encoder
    // recurses, so a tree deeper than the walk below could ever accept is
    // refused before it is encoded. Parsed documents never get here that deep.
    for (const QuellorHomeJSONValue& value : tile.config)
        if (deeperThan(value, 0, maximumConfigurationDepth + 1))
            fail(Error::oversizedConfiguration(tile.id));
    const QJsonValue encoded = QuellorHomeJSONValue::fromObject(tile.config).toJSON();
    // The size is that of the compact encoding, so spacing and indentation in the source document
    // do not count. An empty configuration takes 2 bytes, and a size equal to the limit passes.
    const qint64 size = QJsonDocument(encoded.toObject()).toJson(QJsonDocument::Compact).size();
    if (size > maximumConfigurationBytes)
        fail(Error::oversizedConfiguration(tile.id));
    checkObject(tile, tile.config, 0);
}

// Checks run from the outside in: versions, collection sizes, the manifest, then each scene with
// its variants and tiles. The manifest has to come before the scenes because tiles are looked up
// in the index built from it.
void validate(const QuellorHomeWorkspace& workspace, const QuellorHomeWidgetManifest& manifest)
{
    if (workspace.schemaVersion != QuellorHomeWorkspace::currentSchemaVersion)
        fail(Error::unsupportedWorkspaceSchema(workspace.schemaVersion));
    if (manifest.schemaVersion != QuellorHomeWidgetManifest::currentSchemaVersion)
        fail(Error::unsupportedManifestSchema(manifest.schemaVersion));
    // A workspace without a template version is accepted; one that gives it must use 1 or more, so
    // 0 fails.
    if (workspace.templateVersion && *workspace.templateVersion < 1)
        fail(Error::invalidTemplateVersion(*workspace.templateVersion));
    validateIdentifier(workspace.id);
    if (workspace.scenes.isEmpty())
        fail(Error::emptyCollection(QStringLiteral("scenes")));
    if (workspace.scenes.size() > maximumScenes)
        fail(Error::tooMany(QStringLiteral("scenes"), workspace.scenes.size(), maximumScenes));

    // Compared as sets, so the order of the generated list does not matter, but an id that is
    // extra or absent on either side stops the import.
    const QStringList& nativeList = GeneratedSurfaceCatalog::quellorHomeNativeWidgetIDs();
    const QSet<QString> nativeIDs(nativeList.begin(), nativeList.end());
    const QSet<QString> canonical(canonicalNativeWidgetIDs().begin(), canonicalNativeWidgetIDs().end());
    if (nativeIDs != canonical)
        fail(Error::canonicalNativeCatalogMismatch());

    // Holds pointers into the manifest's own list, which must stay unchanged while the index is in
    // use. The duplicate check before each insertion keeps a later entry from replacing an earlier
    // one.
    QHash<QString, const QuellorHomeWidgetCapability*> index;
    for (const QuellorHomeWidgetCapability& capability : manifest.widgets) {
        validateIdentifier(capability.id);
        if (index.contains(capability.id))
            fail(Error::duplicateIdentifier(capability.id));
        if (capability.schemaVersion != 1)
            fail(Error::unsupportedWidgetSchema(capability.id, capability.schemaVersion));
        if (capability.surfaces.isEmpty() || capability.renderers.isEmpty())
            fail(Error::invalidPolicy(capability.id));
        index.insert(capability.id, &capability);
    }
    // A native type that the manifest leaves out gives a null pointer here and is reported as a
    // mismatch, even if no tile in the workspace uses it.
    for (const QString& native : nativeIDs) {
        const auto* capability = index.value(native);
        if (!capability || !capability->hasRenderer(QuellorHomeRenderer::swift))
            fail(Error::canonicalNativeCatalogMismatch());
    }

    // Declared outside the loop because scene and variant ids must be unique across the workspace.
    // The two sets are separate, so a scene and a variant may share an id.
    QSet<QString> sceneIDs, variantIDs;
    for (const QuellorHomeScene& scene : workspace.scenes) {
        validateIdentifier(scene.id);
        if (sceneIDs.contains(scene.id))
            fail(Error::duplicateIdentifier(scene.id));
        sceneIDs.insert(scene.id);
        const QString variantsLabel = QStringLiteral("variants in ") + scene.id;
        if (scene.variants.isEmpty())
            fail(Error::emptyCollection(variantsLabel));
        if (scene.variants.size() > maximumVariantsPerScene)
            fail(Error::tooMany(variantsLabel, scene.variants.size(), maximumVariantsPerScene));

        // Starts empty for each scene, so two scenes may both have a variant for the same surface
        // and aspect, but one scene may not. This is what makes the choice in selectVariant
        // unambiguous.
        QSet<QString> shapeKeys;
        for (const QuellorHomeLayoutVariant& variant : scene.variants) {
            validateIdentifier(variant.id);
            if (variantIDs.contains(variant.id))
                fail(Error::duplicateIdentifier(variant.id));
            variantIDs.insert(variant.id);
            const QString shapeKey = rawValue(variant.surface) + u':' + rawValue(variant.aspect);
            if (shapeKeys.contains(shapeKey))
                fail(Error::duplicateVariant(shapeKey));
            shapeKeys.insert(shapeKey);
            validatePolicy(variant);
            const QString tilesLabel = QStringLiteral("tiles in ") + variant.id;
            if (variant.tiles.isEmpty())
                fail(Error::emptyCollection(tilesLabel));
            if (variant.tiles.size() > maximumTilesPerVariant)
                fail(Error::tooMany(tilesLabel, variant.tiles.size(), maximumTilesPerVariant));

            // Tile ids need to be unique only within their variant, so the same id can appear in
            // the wide and the narrow layout of a scene.
            QSet<QString> tileIDs;
            for (const QuellorHomeWidgetInstance& tile : variant.tiles) {
                validateIdentifier(tile.id);
                if (tileIDs.contains(tile.id))
                    fail(Error::duplicateIdentifier(tile.id));
                tileIDs.insert(tile.id);
                const QuellorHomeWidgetCapability* capability = index.value(tile.type);
                if (!capability)
                    fail(Error::unknownWidgetType(tile.type));
                // Capabilities were held to schema version 1 above, so in effect a tile must state
                // version 1 as well.
                if (tile.widgetSchemaVersion != capability->schemaVersion)
                    fail(Error::unsupportedWidgetSchema(tile.type, tile.widgetSchemaVersion));
                if (!capability->surfaces.contains(variant.surface))
                    fail(Error::unsupportedSurface(tile.type, variant.surface));
                validateGeometry(tile);
                validateConfiguration(tile);
                // The screensaver surface asks for more than the capability's list of surfaces:
                // the type must also be marked burn-in safe, be native and have a swift renderer.
                // On other surfaces a tile of a type that is not native is accepted.
                if (variant.surface == QuellorHomeSurface::screensaver &&
                    !(capability->burnInSafe && nativeIDs.contains(tile.type) &&
                      capability->hasRenderer(QuellorHomeRenderer::swift)))
                    fail(Error::unsafeScreensaverWidget(tile.id));
            }
        }
    }
}

// Either document may be exactly as large as the limit. The result is returned only after
// validation, so callers never receive a partly checked import from here.
QuellorHomeImport decode(const QByteArray& workspaceData, const QByteArray& manifestData)
{
    // Sizes first: an oversized document is never parsed.
    if (workspaceData.size() > maximumDocumentBytes)
        fail(Error::documentTooLarge(workspaceData.size(), maximumDocumentBytes));
    if (manifestData.size() > maximumDocumentBytes)
        fail(Error::documentTooLarge(manifestData.size(), maximumDocumentBytes));
    // Members in a braced list are initialized from left to right, so the workspace is parsed
    // before the manifest, and a failure in the workspace is the one reported when both are
    // broken.
    QuellorHomeImport result{QuellorHomeWorkspace::fromJSON(QuellorHomeJSON::parseDocument(workspaceData)),
                             QuellorHomeWidgetManifest::fromJSON(QuellorHomeJSON::parseDocument(manifestData))};
    validate(result.workspace, result.manifest);
    return result;
}

} // namespace QuellorHomeImporter

} // namespace horvex
