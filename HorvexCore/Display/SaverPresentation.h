#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace horvex {

struct DisplayConfiguration;

// Why a stored presentation object could not be read.
enum class SaverPresentationDecodingError {
    notAnObject,    // the value is not a JSON object
    missingID,      // "id" absent or not a string
    invalidType,    // "type" absent, not a string, or not one of the three cases
    missingSceneID, // a Quellor Home presentation without a string "sceneID"
};

// What one full-screen display shows while nobody works with it: one clock face, one
// dashboard preset, or one scene of the built-in Quellor Home workspace. Whatever is shown
// or stored is normalised first, so no caller ever meets a face, preset or scene that does
// not exist.
struct SaverPresentation {
    enum class Kind { face, dashboard, quellorHome };

    Kind kind = Kind::face;
    // The face id, the dashboard preset id, or the Quellor Home workspace id.
    QString payloadID = QStringLiteral("wordclock");
    // The Quellor Home scene id; empty for the other two kinds.
    QString sceneID;

    static SaverPresentation face(const QString& faceID);
    static SaverPresentation dashboard(const QString& presetID);
    static SaverPresentation quellorHome(const QString& workspaceID, const QString& sceneID);
    // The word clock face.
    static SaverPresentation fallback();

    friend bool operator==(const SaverPresentation&, const SaverPresentation&) = default;

    // The JSON type tag of a kind: "face", "dashboard" or "quellorHome".
    static QString rawValue(Kind kind);

    // A stable identifier built from the stored payload, not normalised:
    // "face-<id>", "dashboard-<id>" or "quellor-home-<workspace>-<scene>".
    QString id() const;
    // The user-visible name of the normalised presentation.
    QString displayName() const;
    // The spoken kind of the normalised presentation.
    QString accessibilityKind() const;
    // The presentation with everything the system cannot show replaced: an inadmissible face
    // by the word clock, an unknown preset by "now", a scene the built-in workspace lacks by
    // the word clock face.
    SaverPresentation normalized() const;

    // A face id that Quellor Mode may show: listed for room screens or After Dark, and known
    // to the face registry.
    static bool isSaverFace(const QString& faceID);

    // {"type", "id"[, "sceneID"]} of the normalised presentation.
    QJsonObject toJSON() const;
    // Reads a stored object; the result is normalised. Throws
    // Failure<SaverPresentationDecodingError>.
    static SaverPresentation fromJSON(const QJsonValue& json);
};

// What a display configuration shows: its Quellor Home scene when it names one, else its single
// clock tile's face (the word clock when Quellor Mode may not show that face), else its
// dashboard preset. Always normalised.
SaverPresentation resolvedPresentation(const DisplayConfiguration& configuration);

} // namespace horvex
