/*
 * Decides what a full-screen display may show and turns that choice into names, tags and JSON. The
 * factory functions store ids unchecked; normalized() then tests them against the face lists, the
 * preset catalogue or the built-in workspace and substitutes something showable. The display name,
 * the spoken kind and the JSON all pass through it, while id() reports the raw payload. Reading
 * JSON and resolving a display configuration apply the same substitutions on the way in.
 */
#include "Display/SaverPresentation.h"

#include "Catalogs/GeneratedSurfaceCatalog.h"
#include "Display/DisplayConfiguration.h"
#include "Display/SaverCatalogs.h"
#include "Model/FaceRegistry.h"
#include "Platform/Failure.h"

#include <QJsonObject>

namespace horvex {

namespace {

const QString kWordClock = QStringLiteral("wordclock");

// Tries descriptor() first and asks implementedDescriptor() only for an id that the first lookup
// does not return.
std::optional<FaceDescriptor> knownDescriptor(const QString& faceID)
{
    if (auto d = FaceRegistry::descriptor(faceID))
        return d;
    return FaceRegistry::implementedDescriptor(faceID);
}

} // namespace

SaverPresentation SaverPresentation::face(const QString& faceID) { return {Kind::face, faceID, {}}; }
SaverPresentation SaverPresentation::dashboard(const QString& presetID) { return {Kind::dashboard, presetID, {}}; }
SaverPresentation SaverPresentation::quellorHome(const QString& workspaceID, const QString& sceneID)
{
    return {Kind::quellorHome, workspaceID, sceneID};
}
SaverPresentation SaverPresentation::fallback() { return face(kWordClock); }

QString SaverPresentation::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::face:
        return QStringLiteral("face");
    case Kind::dashboard:
        return QStringLiteral("dashboard");
    case Kind::quellorHome:
        return QStringLiteral("quellorHome");
    }
    // Reached only by a value outside the enumeration; it reads as a face, the default kind.
    return QStringLiteral("face");
}

bool SaverPresentation::isSaverFace(const QString& faceID)
{
    const bool listed = GeneratedSurfaceCatalog::roomScreenFaceIDs().contains(faceID) ||
                        GeneratedSurfaceCatalog::afterDarkFaceIDs().contains(faceID);
    // Both conditions count: a listed id without a descriptor is refused, and so is a registered
    // face that neither list names. The registry is asked only for listed ids.
    return listed && knownDescriptor(faceID).has_value();
}

QString SaverPresentation::id() const
{
    switch (kind) {
    case Kind::face:
        return QStringLiteral("face-") + payloadID;
    case Kind::dashboard:
        return QStringLiteral("dashboard-") + payloadID;
    case Kind::quellorHome:
        return QStringLiteral("quellor-home-") + payloadID + QLatin1Char('-') + sceneID;
    }
    return {};
}

// Applying this twice gives the same result as once, provided the word clock is itself an
// admissible face. Substitution can change the kind: a Quellor Home scene that fails becomes a
// face, whereas an unknown dashboard preset stays a dashboard.
SaverPresentation SaverPresentation::normalized() const
{
    switch (kind) {
    case Kind::face:
        return isSaverFace(payloadID) ? face(payloadID) : fallback();
    case Kind::dashboard:
        return SaverCatalogs::presetName(payloadID) ? dashboard(payloadID) : dashboard(QStringLiteral("now"));
    case Kind::quellorHome: {
        // Loads the workspace afresh, so normalising this kind costs a full catalogue load each
        // time.
        const auto workspace = SaverCatalogs::builtInWorkspace();
        // The load, the workspace id and the scene id must all hold. A known scene under another
        // workspace id still gives the word clock.
        if (!workspace || workspace->id != payloadID || !workspace->sceneIDs.contains(sceneID))
            return fallback();
        return quellorHome(payloadID, sceneID);
    }
    }
    return fallback();
}

QString SaverPresentation::displayName() const
{
    const SaverPresentation shown = normalized();
    switch (shown.kind) {
    case Kind::face:
        // The name comes from the same two-step lookup that isSaverFace uses, so an admitted face
        // has a descriptor here; the literal below covers a word clock that the registry does not
        // know.
        if (const auto d = knownDescriptor(shown.payloadID))
            return d->name;
        return QStringLiteral("Word Clock");
    case Kind::dashboard:
        return SaverCatalogs::resolvedPreset(shown.payloadID).name;
    case Kind::quellorHome:
        // This is a second load after the one in normalized(), and it can fail on its own, hence
        // the fixed name below.
        if (const auto workspace = SaverCatalogs::builtInWorkspace())
            return workspace->name;
        return QStringLiteral("Quellor Home");
    }
    return QStringLiteral("Word Clock");
}

QString SaverPresentation::accessibilityKind() const
{
    switch (normalized().kind) {
    case Kind::face:
        return QStringLiteral("clock");
    case Kind::dashboard:
        return QStringLiteral("dashboard");
    case Kind::quellorHome:
        return QStringLiteral("Quellor Home dashboard");
    }
    return QStringLiteral("clock");
}

QJsonObject SaverPresentation::toJSON() const
{
    // One normalised copy supplies type, id and scene, so the three fields cannot disagree after a
    // substitution.
    const SaverPresentation shown = normalized();
    QJsonObject object{{QStringLiteral("type"), rawValue(shown.kind)}, {QStringLiteral("id"), shown.payloadID}};
    // The key is left out for the other kinds, and fromJSON asks for it only when the type is
    // "quellorHome".
    if (shown.kind == Kind::quellorHome)
        object.insert(QStringLiteral("sceneID"), shown.sceneID);
    return object;
}

SaverPresentation SaverPresentation::fromJSON(const QJsonValue& json)
{
    using E = SaverPresentationDecodingError;
    if (!json.isObject())
        throw Failure<E>(E::notAnObject);
    const QJsonObject object = json.toObject();
    const QJsonValue idValue = object.value(QStringLiteral("id"));
    // The id is checked before the type, so an object with neither reports missingID rather than
    // invalidType.
    if (!idValue.isString())
        throw Failure<E>(E::missingID);
    const QString id = idValue.toString();
    const QJsonValue typeValue = object.value(QStringLiteral("type"));
    if (!typeValue.isString())
        throw Failure<E>(E::invalidType);
    const QString type = typeValue.toString();
    // Tags are compared exactly, case included. A well-formed object naming an unknown face is no
    // error: it reads as the word clock.
    if (type == rawValue(Kind::face))
        return isSaverFace(id) ? face(id) : fallback();
    if (type == rawValue(Kind::dashboard))
        return SaverCatalogs::presetName(id) ? dashboard(id) : dashboard(QStringLiteral("now"));
    if (type == rawValue(Kind::quellorHome)) {
        const QJsonValue scene = object.value(QStringLiteral("sceneID"));
        // A missing scene throws, but a scene string that the workspace lacks is replaced by
        // normalized() below.
        if (!scene.isString())
            throw Failure<E>(E::missingSceneID);
        return quellorHome(id, scene.toString()).normalized();
    }
    throw Failure<E>(E::invalidType);
}

SaverPresentation resolvedPresentation(const DisplayConfiguration& configuration)
{
    // Both ids are needed; a configuration with only one of them falls through to its tiles.
    if (configuration.workspaceID && configuration.sceneID)
        return SaverPresentation::quellorHome(*configuration.workspaceID, *configuration.sceneID).normalized();
    // Only a lone clock tile counts. Two tiles, even two clocks, lead to the preset, as does a
    // single tile of another sort.
    if (configuration.tiles.size() == 1 && configuration.tiles.first().isClock()) {
        const QString faceID = configuration.tiles.first().referencedID();
        return SaverPresentation::isSaverFace(faceID) ? SaverPresentation::face(faceID) : SaverPresentation::fallback();
    }
    return SaverCatalogs::presetName(configuration.presetID) ? SaverPresentation::dashboard(configuration.presetID)
                                                            : SaverPresentation::dashboard(QStringLiteral("now"));
}

} // namespace horvex
