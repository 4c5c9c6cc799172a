#include "Model/HorvexSettings.h"

#include "Platform/Desktop/WidgetCenter.h"

namespace horvex {

bool HorvexSettings::widgetsShowChange(const HorvexSettings& a, const HorvexSettings& b)
{
    // The face shown full screen, the intro cards, the tour, keep-awake and the burn-in shift
    // belong to this program's own windows; everything else reaches some widget's picture.
    return a.twelveHour != b.twelveHour || a.useUTC != b.useUTC || a.paletteID != b.paletteID
        || a.faceVariants != b.faceVariants || a.faceLanguages != b.faceLanguages || a.facePalettes != b.facePalettes
        || a.temperatureUnit != b.temperatureUnit || !(a.location == b.location) || a.locationMode != b.locationMode
        || a.widgetDefaultFaceIDs != b.widgetDefaultFaceIDs || a.utilityDefaultIDs != b.utilityDefaultIDs;
}

bool HorvexSettings::write(const DefaultsStore& store, const HorvexSettings& held, const Change& change,
                           std::function<void()> onReload)
{
    if (!change)
        return false;
    HorvexSettings after = held;
    change(after);
    std::function<void()> onWritten;
    if (widgetsShowChange(held, after))
        onWritten = [onReload = std::move(onReload)] {
            if (onReload)
                onReload();
            WidgetCenter::reloadAllTimelines();
        };
    return update(store, change, std::move(onWritten));
}

} // namespace horvex
