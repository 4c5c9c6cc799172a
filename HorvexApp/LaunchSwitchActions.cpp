/*
 * Applies the launch switches to stored state, and does nothing at all unless they are enabled.
 * The reset runs before the face is stored; the other way round it would wipe the selection just
 * made.
 */
#include "LaunchSwitchActions.h"

#include "Display/DisplayConfigurationSync.h"
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "Platform/Frames/WindowPixels.h"
#include "Platform/Storage/DefaultsStore.h"

using namespace horvex;

void applyLaunchSwitches(const LaunchSwitches& switches)
{
    if (!switches.enabled)
        return;
    if (switches.plainPixels)
        WindowPixels::refuseSharedMemory();
    if (switches.reset) {
        const DefaultsStore shared = HorvexSettings::sharedDefaults();
        shared.removePersistentDomain(HorvexSettings::appGroupID());
        // Only the settings key leaves the standard defaults; other keys there stay.
        DefaultsStore::standard().removeObject(HorvexSettings::storageKey());
        // The display configuration kept in the synced folder goes too, so a reset run
        // starts from nothing saved anywhere.
        if (const auto cloud = CloudKeyValueStore::fromEnvironment())
            cloud->removeObject(DisplayConfigurationSyncController::storageKey());
    }
    // An unknown face id is ignored and the stored selection stays as it is.
    if (switches.face && FaceRegistry::descriptor(*switches.face)) {
        const QString faceID = *switches.face;
        HorvexSettings::update(HorvexSettings::sharedDefaults(), [faceID](HorvexSettings& s) { s.selectedFaceID = faceID; });
    }
}
