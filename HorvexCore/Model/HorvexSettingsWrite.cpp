#include "Model/HorvexSettings.h"

#include "Platform/Desktop/WidgetCenter.h"

#include <QJsonObject>

namespace horvex {

bool HorvexSettings::widgetsShowChange(const HorvexSettings& a, const HorvexSettings& b)
{
    // The face shown full screen, the watch's face, the intro cards, the tour, keep-awake and the
    // burn-in shift belong to this program's own windows; everything else, a member added later
    // too, reaches some widget's picture.
    static const QStringList ownWindowsOnly{
        QStringLiteral("selectedFaceID"), QStringLiteral("watchSelectedFaceID"), QStringLiteral("introducedFaceIDs"),
        QStringLiteral("showFaceIntro"),  QStringLiteral("hasCompletedAppTour"), QStringLiteral("keepAwake"),
        QStringLiteral("burnInShift")};
    QJsonObject before = a.toJSON();
    QJsonObject after = b.toJSON();
    for (const QString& member : ownWindowsOnly) {
        before.remove(member);
        after.remove(member);
    }
    return before != after;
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
