#include "Display/SaverCatalogs.h"

namespace horvex::SaverCatalogs {

// The dashboard preset catalogue and the Quellor Home default catalogue are not part of this
// build yet: no preset and no workspace is known, so dashboards resolve to "now" and Quellor
// Home scenes to the word clock face.

std::optional<QString> presetName(const QString&) { return std::nullopt; }

PresetSummary resolvedPreset(const QString&) { return {QStringLiteral("now"), QStringLiteral("Now")}; }

std::optional<WorkspaceSummary> builtInWorkspace() { return std::nullopt; }

} // namespace horvex::SaverCatalogs
