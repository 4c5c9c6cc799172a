/*
 * Applies a settings change to the store and reloads the desktop widgets only when something they
 * draw differs. The change is tried on the caller's held settings to decide that, then passed to
 * update, which works from the stored record.
 */
#include "Model/HorvexSettings.h"
#include "Model/HorvexSettingsMembers.h"

#include "Platform/Desktop/WidgetCenter.h"

#include <QJsonObject>

namespace horvex {

bool HorvexSettings::widgetsShowChange(const HorvexSettings& a, const HorvexSettings& b)
{
    // Compared in their stored form, as the widgets read them from the file.
    const QJsonObject before = a.toJSON();
    const QJsonObject after = b.toJSON();
    bool shown = false;
    settingsMembers::forEach([&](const auto& member) {
        if (member.shown == settingsMembers::onWidgets && before.value(member.key) != after.value(member.key))
            shown = true;
    });
    return shown;
}

bool HorvexSettings::write(const DefaultsStore& store, const HorvexSettings& held, const Change& change,
                           std::function<void()> onReload)
{
    if (!change)
        return false;
    // The change runs here on a copy and again inside update, so it must give the same result each
    // time.
    HorvexSettings after = held;
    change(after);
    std::function<void()> onWritten;
    // If only keepAwake differs, onWritten stays empty and onReload is not called either.
    if (widgetsShowChange(held, after))
        onWritten = [onReload = std::move(onReload)] {
            if (onReload)
                onReload();
            WidgetCenter::reloadAllTimelines();
        };
    return update(store, change, std::move(onWritten));
}

} // namespace horvex
