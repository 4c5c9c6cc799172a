#pragma once

#include <QString>

namespace horvex {

// Whether the built-in Quellor Home workspace (the default documents of the
// resource bundle, decoded and validated) has this id and a scene with this id.
// False when the documents are missing or do not pass validation.
bool builtInWorkspaceHasScene(const QString& workspaceID, const QString& sceneID);

} // namespace horvex
