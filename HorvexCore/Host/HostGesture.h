#pragma once

// The face host's command vocabulary and the pure rules that turn a drag into a
// command and step through a group of faces. Nothing here touches a view.

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace horvex {

// What every gesture, key, button and accessibility action of the face host ends in.
// The raw value is also the name of the matching accessibility action.
enum class GestureCommand {
    nextItem,
    previousItem,
    nextStyle,
    previousStyle,
    nextTheme,
    previousTheme,
    nextLanguage,
    previousLanguage,
    openControls,
    backToIndex,
};
QString rawValue(GestureCommand command);
// Exact, case-sensitive match of the ten raw values.
std::optional<GestureCommand> fromRawValueGestureCommand(const QString& raw);
const QList<GestureCommand>& allGestureCommands();

enum class HostGestureLayoutDirection { leftToRight, rightToLeft };

enum class HostGestureIntent { backToIndex, openControls, nextItem, previousItem };

// What a drag is about so far: locked on an intent, not clear yet, or going the wrong way for good.
struct HostGestureLockDecision {
    enum class Kind { locked, undecided, rejected };
    Kind kind = Kind::undecided;
    HostGestureIntent intent = HostGestureIntent::nextItem; // meaningful only when locked

    static HostGestureLockDecision locked(HostGestureIntent i) { return {Kind::locked, i}; }
    static HostGestureLockDecision undecided() { return {Kind::undecided, HostGestureIntent::nextItem}; }
    static HostGestureLockDecision rejected() { return {Kind::rejected, HostGestureIntent::nextItem}; }

    friend bool operator==(const HostGestureLockDecision& a, const HostGestureLockDecision& b)
    {
        return a.kind == b.kind && (a.kind != Kind::locked || a.intent == b.intent);
    }
};

namespace HostGestureResolver {
// Width of the leading and trailing edge strips, in points.
inline constexpr double edgeZone = 24;
// How much larger one axis of a translation must be than the other.
inline constexpr double directionalDominance = 1.25;

HostGestureLockDecision lockDecision(QPointF start, QSizeF translation, QSizeF containerSize,
                                     HostGestureLayoutDirection direction);
std::optional<HostGestureIntent> lockIntent(QPointF start, QSizeF translation, QSizeF containerSize,
                                            HostGestureLayoutDirection direction);
// Whether a locked drag, at its end, becomes a command.
std::optional<GestureCommand> command(HostGestureIntent intent, QSizeF translation, QSizeF predictedEndTranslation,
                                      QSizeF containerSize, HostGestureLayoutDirection direction, bool cancelled);
} // namespace HostGestureResolver

namespace HostCategoryNavigator {
// The member `delta` steps from `from` inside the first group holding it, wrapping both ways;
// none when no group holds it or that group has fewer than two members.
std::optional<int> destination(int from, const QList<QList<int>>& groups, int delta);
} // namespace HostCategoryNavigator

} // namespace horvex
