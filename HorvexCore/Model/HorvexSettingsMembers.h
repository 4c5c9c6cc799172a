#pragma once

// The settings record's members, one line each: the key it is stored under, how strictly it is
// read and whether the desktop widgets draw it. Reading, writing, the list of members this version
// knows and the widgets' rule all walk this one table, so a member is added here and nowhere else;
// the count check below refuses a record member the table lacks. For the settings sources only.

#include "Model/HorvexSettings.h"

#include <QLatin1StringView>
#include <cstddef>
#include <tuple>
#include <utility>

namespace horvex::settingsMembers {

// How a member is read when its stored value is of the wrong shape. Either way, read member by
// member (`HorvexSettings::readMembers` with a list), it takes its default and is named.
enum class Reading {
    strict,  // `HorvexSettings::fromJSON` fails the whole record
    lenient, // the member takes its default and the record reads on
};

// Whether a change of the member reaches a desktop widget's picture.
enum class Shown {
    onWidgets,
    ownWindowsOnly, // only this program's own windows use it
};

template <class T>
struct Member {
    QLatin1StringView key;
    T HorvexSettings::*field;
    Reading reading;
    Shown shown;
    // What the member becomes, once every member is read, when the record does not give it
    // (missing, null or not readable); nothing keeps the member's own default.
    void (*whenNotGiven)(HorvexSettings&) = nullptr;
};
// Spelled out for compilers that do not deduce an aggregate's arguments by themselves (clang 14).
template <class T>
Member(QLatin1StringView, T HorvexSettings::*, Reading, Shown) -> Member<T>;
template <class T>
Member(QLatin1StringView, T HorvexSettings::*, Reading, Shown, void (*)(HorvexSettings&)) -> Member<T>;

// The watch shows the app's face when the record names no watch face and the watch can show it.
void watchFollowsAppFace(HorvexSettings& settings);

using enum Reading;
using enum Shown;
using S = HorvexSettings;
using namespace Qt::Literals::StringLiterals;

// The JSON form writes members in the order of their keys, whatever the order here.
inline constexpr std::tuple members{
    Member{"twelveHour"_L1, &S::twelveHour, strict, onWidgets},
    Member{"useUTC"_L1, &S::useUTC, strict, onWidgets},
    Member{"keepAwake"_L1, &S::keepAwake, strict, ownWindowsOnly},
    Member{"burnInShift"_L1, &S::burnInShift, strict, ownWindowsOnly},
    Member{"selectedFaceID"_L1, &S::selectedFaceID, strict, ownWindowsOnly},
    Member{"watchSelectedFaceID"_L1, &S::watchSelectedFaceID, lenient, ownWindowsOnly, &watchFollowsAppFace},
    Member{"paletteID"_L1, &S::paletteID, strict, onWidgets},
    Member{"faceVariants"_L1, &S::faceVariants, strict, onWidgets},
    Member{"faceLanguages"_L1, &S::faceLanguages, strict, onWidgets},
    Member{"facePalettes"_L1, &S::facePalettes, strict, onWidgets},
    Member{"location"_L1, &S::location, lenient, onWidgets},
    Member{"locationMode"_L1, &S::locationMode, lenient, onWidgets},
    Member{"introducedFaceIDs"_L1, &S::introducedFaceIDs, strict, ownWindowsOnly},
    Member{"showFaceIntro"_L1, &S::showFaceIntro, strict, ownWindowsOnly},
    Member{"temperatureUnit"_L1, &S::temperatureUnit, lenient, onWidgets},
    Member{"hasCompletedAppTour"_L1, &S::hasCompletedAppTour, strict, ownWindowsOnly},
    Member{"widgetDefaultFaceIDs"_L1, &S::widgetDefaultFaceIDs, lenient, onWidgets},
    Member{"utilityDefaultIDs"_L1, &S::utilityDefaultIDs, lenient, onWidgets},
};

// Calls `visit` with each member of the table, in its order.
template <class Visit>
void forEach(Visit&& visit)
{
    std::apply([&](const auto&... member) { (visit(member), ...); }, members);
}

// ---- The count check ------------------------------------------------------------------------

// Converts to any member's type, so that `T{AnyMember{}, ...}` compiles with as many as T has
// members and no more.
struct AnyMember {
    template <class T>
    operator T() const;
};

template <class T, class... Given>
constexpr std::size_t memberCount()
{
    if constexpr (requires { T{Given{}..., AnyMember{}}; })
        return memberCount<T, Given..., AnyMember>();
    else
        return sizeof...(Given);
}

static_assert(memberCount<HorvexSettings>() == std::tuple_size_v<decltype(members)>,
              "every member of HorvexSettings needs its line in settingsMembers::members");

} // namespace horvex::settingsMembers
