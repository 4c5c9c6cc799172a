#pragma once

#include "Model/HorvexSettings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <functional>

namespace horvex::test {

// One member of the settings record, written out here apart from the program's own table so
// that a test sees a member the table lost or got wrong.
struct SettingsMemberCase {
    const char* key;                                // its name in the stored record
    std::function<void(HorvexSettings&)> change;    // sets it to a value a load keeps as it is
    bool strict;                                    // a wrong shape fails the record read whole
    bool shownOnWidgets;                            // a change of it reaches a desktop widget
    QJsonValue wrongShape;                          // a stored value of a shape it does not read
};

// Every member of the record, once each.
inline const QList<SettingsMemberCase>& settingsMemberCases()
{
    using S = HorvexSettings;
    static const QList<SettingsMemberCase> cases{
        {"twelveHour", [](S& s) { s.twelveHour = true; }, true, true, QJsonValue("yes")},
        {"useUTC", [](S& s) { s.useUTC = true; }, true, true, QJsonValue(1)},
        {"keepAwake", [](S& s) { s.keepAwake = false; }, true, false, QJsonValue(0)},
        {"burnInShift", [](S& s) { s.burnInShift = false; }, true, false, QJsonValue(QJsonObject{})},
        {"selectedFaceID", [](S& s) { s.selectedFaceID = "tide"; }, true, false, QJsonValue(3)},
        {"watchSelectedFaceID", [](S& s) { s.watchSelectedFaceID = "binary"; }, false, false,
         QJsonValue(QJsonArray{"binary"})},
        {"paletteID", [](S& s) { s.paletteID = "sky"; }, true, true, QJsonValue(false)},
        {"faceVariants", [](S& s) { s.faceVariants.insert("braun", "glass"); }, true, true,
         QJsonValue(QJsonArray{"braun"})},
        {"faceLanguages", [](S& s) { s.faceLanguages.insert("spoken", "de"); }, true, true,
         QJsonValue(QJsonObject{{"spoken", 3}})},
        {"facePalettes", [](S& s) { s.facePalettes.insert("tide", "paper"); }, true, true, QJsonValue("paper")},
        {"location", [](S& s) { s.location = GeoLocation{52.52, 13.405, "Berlin", QString("Europe/Berlin")}; },
         false, true, QJsonValue(QJsonArray{52.52, 13.405})},
        {"locationMode", [](S& s) { s.locationMode = LocationMode::manual; }, false, true, QJsonValue("Manual")},
        {"introducedFaceIDs", [](S& s) { s.introducedFaceIDs.insert("binary"); }, true, false,
         QJsonValue(QJsonArray{"binary", 2})},
        {"showFaceIntro", [](S& s) { s.showFaceIntro = false; }, true, false, QJsonValue("no")},
        {"temperatureUnit", [](S& s) { s.temperatureUnit = TemperatureUnit::celsius; }, false, true,
         QJsonValue("kelvin")},
        {"hasCompletedAppTour", [](S& s) { s.hasCompletedAppTour = true; }, true, false, QJsonValue(1)},
        {"widgetDefaultFaceIDs", [](S& s) { s.widgetDefaultFaceIDs.insert("CompactWidget", "binary"); }, false,
         true, QJsonValue(QJsonArray{"binary"})},
        {"utilityDefaultIDs", [](S& s) { s.utilityDefaultIDs.insert("compact-utility", "tide"); }, false, true,
         QJsonValue(QJsonObject{{"compact-utility", 3}})},
    };
    return cases;
}

// A record in which every member but `except` holds its changed value.
inline HorvexSettings everyMemberChangedBut(const QString& except)
{
    HorvexSettings s;
    for (const SettingsMemberCase& member : settingsMemberCases())
        if (except != QLatin1String(member.key))
            member.change(s);
    return s;
}

} // namespace horvex::test
