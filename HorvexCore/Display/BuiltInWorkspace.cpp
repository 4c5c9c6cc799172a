#include "Display/BuiltInWorkspace.h"

#include "Display/QuellorHome/QuellorHomeNativeBridge.h"

namespace horvex {

bool builtInWorkspaceHasScene(const QString& workspaceID, const QString& sceneID)
{
    try {
        // Imported once per process by the catalogue; cheap to ask again.
        const QuellorHomeImport imported = QuellorHomeDefaultCatalog::load();
        if (imported.workspace.id != workspaceID)
            return false;
        for (const QuellorHomeScene& scene : imported.workspace.scenes)
            if (scene.id == sceneID)
                return true;
    } catch (...) {
        // A missing or invalid built-in document confirms nothing.
    }
    return false;
}

} // namespace horvex
