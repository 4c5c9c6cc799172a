#pragma once

// What the system actually draws of an imported workspace: for each tile of a
// layout variant, either one of the native renderers or the fallback its
// widget capability names; and the clock face a "clock" tile shows.
//
// QuellorHomeDefaultCatalog reads the workspace and the manifest that ship in
// the core resource bundle (QuellorHome/default-workspace.json and
// QuellorHome/widget-manifests.json); it is the only source of workspaces.

#include "Display/QuellorHome/QuellorHomeImporter.h"

#include <QByteArray>
#include <QDir>
#include <QFileDevice>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace horvex {

// How a tile is drawn.
struct QuellorHomeRenderDisposition {
    enum class Kind { native, fallback };
    Kind kind = Kind::fallback;
    QString rendererID;  // native: "master-digital", "clock", "weather" or "timezone"
    QuellorHomeFallback fallback = QuellorHomeFallback::poster;  // fallback: what stands in

    static QuellorHomeRenderDisposition native(const QString& rendererID)
    {
        return {Kind::native, rendererID, QuellorHomeFallback::poster};
    }
    static QuellorHomeRenderDisposition fallbackTo(QuellorHomeFallback kind) { return {Kind::fallback, {}, kind}; }

    bool isNative() const { return kind == Kind::native; }
    // Equal by kind and that kind's payload only.
    friend bool operator==(const QuellorHomeRenderDisposition& a, const QuellorHomeRenderDisposition& b)
    {
        if (a.kind != b.kind)
            return false;
        return a.kind == Kind::native ? a.rendererID == b.rendererID : a.fallback == b.fallback;
    }
};

// One tile with its capability and how it is drawn; identified by the tile's id.
struct QuellorHomeTilePlan {
    QuellorHomeWidgetInstance tile;
    QuellorHomeWidgetCapability capability;
    QuellorHomeRenderDisposition disposition;

    const QString& id() const { return tile.id; }
    friend bool operator==(const QuellorHomeTilePlan&, const QuellorHomeTilePlan&) = default;
};

struct QuellorHomeNativeBridge {
    QuellorHomeImport imported;

    explicit QuellorHomeNativeBridge(QuellorHomeImport imported) : imported(std::move(imported)) {}

    // Clock aliases a workspace may use in place of a face id:
    // "runefell" → "wordclock", "runefell-ephemeris" → "cosmic",
    // "runefell-almanac" → "moon-track".
    static const QMap<QString, QString>& nativeClockAliases();

    // One plan per tile that has a capability, in tile order. A tile is native
    // when its type is a native widget type, its capability has the `swift`
    // renderer, and (for "clock") `nativeFaceID` finds its face; otherwise it
    // takes its capability's fallback.
    QList<QuellorHomeTilePlan> plans(const QuellorHomeLayoutVariant& variant) const;

    // The catalogue face a "clock" tile shows: its config's "clock" string when
    // that is a catalogue face id, else the face of that alias when it is one;
    // nothing for other tiles, a missing or non-string entry, or an unknown name.
    static std::optional<QString> nativeFaceID(const QuellorHomeWidgetInstance& tile);
};

// The file system's reason when a bundle document cannot be read.
using QuellorHomeReadError = QFileDevice::FileError;

namespace QuellorHomeDefaultCatalog {

inline constexpr const char* workspaceDocumentName = "default-workspace";
inline constexpr const char* manifestDocumentName = "widget-manifests";

// The bytes of "<name>.json" from the bundle's QuellorHome folder, else from
// its top level. Throws Failure<QuellorHomeImportError>: missingResource
// ("<name>.json") when neither exists, documentTooLarge when the file is over
// the importer's limit (measured before anything is read); and
// Failure<QuellorHomeReadError> when the file cannot be read.
QByteArray resourceData(const QString& name);
QByteArray resourceData(const QString& name, const QDir& bundle);

// The built-in workspace, imported. The bundle is compiled in and cannot
// change while the program runs, so it is read and validated once per process
// and the result (or the failure, rethrown on every call) is kept: callers may
// ask as often as they like. Throws whatever resourceData or the importer
// throws.
QuellorHomeImport load();
// The same from any bundle directory, read afresh on every call.
QuellorHomeImport load(const QDir& bundle);

} // namespace QuellorHomeDefaultCatalog

} // namespace horvex
