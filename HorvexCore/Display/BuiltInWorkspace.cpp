#include "Display/BuiltInWorkspace.h"

#include "Display/QuellorHome/QuellorHomeImporter.h"
#include "Display/QuellorHome/QuellorHomeNativeBridge.h"

namespace horvex {

bool builtInWorkspaceHasScene(const QString& workspaceID, const QString& sceneID)
{
    try {
        const QuellorHomeImport imported = QuellorHomeDefaultCatalog::load();
        if (imported.workspace.id != workspaceID)
            return false;
        for (const auto& scene : imported.workspace.scenes)
            if (scene.id == sceneID)
                return true;
        return false;
    } catch (...) {
        // Documents that cannot be read or do not pass validation confirm no pair.
        return false;
    }
}

} // namespace horvex
