#include "Display/BuiltInWorkspace.h"

namespace horvex {

// The built-in Quellor Home catalogue is not part of this build yet: no pair
// can be confirmed, so every workspace and scene pair is dropped.
bool builtInWorkspaceHasScene(const QString& workspaceID, const QString& sceneID)
{
    Q_UNUSED(workspaceID);
    Q_UNUSED(sceneID);
    return false;
}

} // namespace horvex
