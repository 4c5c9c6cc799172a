/*
 * Reduces the preset catalogue and the built-in workspace to plain ids and names, copied into
 * small value structs. Lookups that find nothing come back as an empty optional, except
 * resolvedPreset, which works through fallbacks until it has something to draw.
 */
#include "Display/SaverCatalogs.h"

#include "Display/DashboardPreset.h"
#include "Display/QuellorHome/QuellorHomeImporter.h"
#include "Display/QuellorHome/QuellorHomeNativeBridge.h"

namespace horvex::SaverCatalogs {

std::optional<QString> presetName(const QString& presetID)
{
    if (const auto preset = DashboardPresetCatalog::preset(presetID))
        return preset->name;
    return std::nullopt;
}

PresetSummary resolvedPreset(const QString& presetID)
{
    if (const auto preset = DashboardPresetCatalog::preset(presetID))
        return {preset->id, preset->name};
    if (const auto preset = DashboardPresetCatalog::preset(QStringLiteral("now")))
        return {preset->id, preset->name};
    // Reached only when the catalogue lacks "now" as well; first() needs a list with at least one
    // preset.
    const DashboardPreset& first = DashboardPresetCatalog::presets().first();
    return {first.id, first.name};
}

std::optional<WorkspaceSummary> builtInWorkspace()
{
    try {
        const QuellorHomeImport imported = QuellorHomeDefaultCatalog::load();
        WorkspaceSummary summary{imported.workspace.id, imported.workspace.name, {}};
        // Scene ids keep the order of the workspace's own list.
        for (const auto& scene : imported.workspace.scenes)
            summary.sceneIDs.append(scene.id);
        return summary;
    } catch (...) {
        // Missing, undecodable or invalid documents: no workspace at all.
        return std::nullopt;
    }
}

} // namespace horvex::SaverCatalogs
