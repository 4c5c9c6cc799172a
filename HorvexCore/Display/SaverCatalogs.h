#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace horvex::SaverCatalogs {

// What Quellor Mode needs of the dashboard preset catalogue and of the built-in Quellor Home
// workspace, in one place so that the presentation rules read the same everywhere.

struct PresetSummary {
    QString id;
    QString name;
};

// The name of the preset with this id, or nothing when the catalogue does not hold it.
std::optional<QString> presetName(const QString& presetID);
// The preset that a dashboard presentation draws: the one with this id, else "now", else the
// catalogue's first.
PresetSummary resolvedPreset(const QString& presetID);

struct WorkspaceSummary {
    QString id;
    QString name;
    QStringList sceneIDs;
};

// The built-in workspace as the default catalogue loads it, or nothing when its documents
// cannot be read, decoded or validated. Read afresh on every call.
std::optional<WorkspaceSummary> builtInWorkspace();

} // namespace horvex::SaverCatalogs
