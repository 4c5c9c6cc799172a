/*
 * Turns a drag into at most one command, in two stages. lockDecision judges from the starting
 * point and the movement so far which intent the drag is about; command then judges, for an intent
 * already locked, whether the drag went far enough to count. Both work only on the values passed
 * in, so the caller has to carry the locked intent from one to the other. A table ties commands to
 * their names in both directions, and a separate helper steps round a group of numbers.
 */
#include "Host/HostGesture.h"

#include <algorithm>
#include <cmath>

namespace horvex {

namespace {
struct CommandName {
    GestureCommand command;
    const char* name;
};
// The order here is the order allGestureCommands() gives. A command without a row would have an
// empty raw value and be missing from that list.
constexpr CommandName commandNames[] = {
    {GestureCommand::nextItem, "Next item"},
    {GestureCommand::previousItem, "Previous item"},
    {GestureCommand::nextStyle, "Next style"},
    {GestureCommand::previousStyle, "Previous style"},
    {GestureCommand::nextTheme, "Next theme"},
    {GestureCommand::previousTheme, "Previous theme"},
    {GestureCommand::nextLanguage, "Next language"},
    {GestureCommand::previousLanguage, "Previous language"},
    {GestureCommand::openControls, "Open controls"},
    {GestureCommand::backToIndex, "Back to index"},
};

bool horizontallyDominant(QSizeF t)
{
    // The floor of 8 keeps a small movement from deciding anything: (5, 0) is not dominant yet.
    // Beyond it, (20, 16) just passes, as 1.25 * 16 = 20, while (20, 17) would need 21.25 and
    // leaves both axes undecided.
    return std::abs(t.width()) >= std::max(HostGestureResolver::directionalDominance * std::abs(t.height()), 8.0);
}

bool verticallyDominant(QSizeF t)
{
    return std::abs(t.height()) >= std::max(HostGestureResolver::directionalDominance * std::abs(t.width()), 8.0);
}
} // namespace

QString rawValue(GestureCommand command)
{
    for (const auto& entry : commandNames)
        if (entry.command == command)
            return QString::fromLatin1(entry.name);
    return {};
}

std::optional<GestureCommand> fromRawValueGestureCommand(const QString& raw)
{
    for (const auto& entry : commandNames)
        if (raw == QLatin1String(entry.name))
            return entry.command;
    return std::nullopt;
}

const QList<GestureCommand>& allGestureCommands()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // good.
    static const QList<GestureCommand> list = [] {
        QList<GestureCommand> l;
        for (const auto& entry : commandNames)
            l.append(entry.command);
        return l;
    }();
    return list;
}

namespace HostGestureResolver {

HostGestureLockDecision lockDecision(QPointF start, QSizeF translation, QSizeF containerSize,
                                     HostGestureLayoutDirection direction)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(containerSize.width() > 0) || !(containerSize.height() > 0))
        return HostGestureLockDecision::rejected();
    const bool ltr = direction == HostGestureLayoutDirection::leftToRight;
    const double width = containerSize.width();
    // In a container at most 48 points wide the two strips can overlap; the leading edge then
    // wins, being tested first below.
    const bool atLeft = start.x() <= edgeZone;
    const bool atRight = start.x() >= width - edgeZone;
    const bool leading = ltr ? atLeft : atRight;
    const bool trailing = ltr ? atRight : atLeft;
    const double tx = translation.width();

    // An edge drag has to run mainly sideways and into the container. Outwards or mainly vertical
    // it is rejected for good; while neither axis dominates it stays open.
    const auto edge = [&](HostGestureIntent intent, bool inward) {
        if (verticallyDominant(translation))
            return HostGestureLockDecision::rejected();
        if (!horizontallyDominant(translation))
            return HostGestureLockDecision::undecided();
        return inward ? HostGestureLockDecision::locked(intent) : HostGestureLockDecision::rejected();
    };
    if (leading)
        return edge(HostGestureIntent::backToIndex, ltr ? tx > 0 : tx < 0);
    if (trailing)
        return edge(HostGestureIntent::openControls, ltr ? tx < 0 : tx > 0);

    // Away from the edges only vertical drags count, so the tests are the mirror image of those
    // for an edge.
    if (horizontallyDominant(translation))
        return HostGestureLockDecision::rejected();
    if (!verticallyDominant(translation))
        return HostGestureLockDecision::undecided();
    return HostGestureLockDecision::locked(translation.height() < 0 ? HostGestureIntent::nextItem
                                                                    : HostGestureIntent::previousItem);
}

std::optional<HostGestureIntent> lockIntent(QPointF start, QSizeF translation, QSizeF containerSize,
                                            HostGestureLayoutDirection direction)
{
    // Undecided and rejected both come out as none here; a caller that must know whether to go on
    // waiting needs lockDecision.
    const auto decision = lockDecision(start, translation, containerSize, direction);
    if (decision.kind == HostGestureLockDecision::Kind::locked)
        return decision.intent;
    return std::nullopt;
}

std::optional<GestureCommand> command(HostGestureIntent intent, QSizeF translation, QSizeF predicted,
                                      QSizeF containerSize, HostGestureLayoutDirection direction, bool cancelled)
{
    if (cancelled || !(containerSize.width() > 0) || !(containerSize.height() > 0))
        return std::nullopt;
    // A share of the container with a ceiling: a width of 300 asks for 66 points, a width of 400
    // for 72 instead of 88.
    const double th = std::min(0.22 * containerSize.width(), 72.0);
    const double tv = std::min(0.17 * containerSize.height(), 64.0);
    const double tx = translation.width(), ty = translation.height();
    const double px = predicted.width(), py = predicted.height();
    const bool ltr = direction == HostGestureLayoutDirection::leftToRight;
    // The prediction can supply the distance but not the direction: with th = 66, tx = 20 and px =
    // 90 pass, tx = -5 and px = 90 do not.
    const auto towardsRight = [&] { return tx > 0 && std::max(tx, px) >= th; };
    const auto towardsLeft = [&] { return tx < 0 && std::min(tx, px) <= -th; };

    switch (intent) {
    case HostGestureIntent::backToIndex:
        if (ltr ? towardsRight() : towardsLeft())
            return GestureCommand::backToIndex;
        break;
    case HostGestureIntent::openControls:
        if (ltr ? towardsLeft() : towardsRight())
            return GestureCommand::openControls;
        break;
    case HostGestureIntent::nextItem:
        if (ty < 0 && std::min(ty, py) <= -tv)
            return GestureCommand::nextItem;
        break;
    case HostGestureIntent::previousItem:
        if (ty > 0 && std::max(ty, py) >= tv)
            return GestureCommand::previousItem;
        break;
    }
    return std::nullopt;
}

} // namespace HostGestureResolver

namespace HostCategoryNavigator {

std::optional<int> destination(int from, const QList<QList<int>>& groups, int delta)
{
    for (const auto& group : groups) {
        const qsizetype k = group.indexOf(from);
        if (k < 0)
            continue;
        const qsizetype n = group.size();
        // The search ends at the first group holding the number, even if a later, larger group
        // holds it too.
        if (n < 2)
            return std::nullopt;
        // The remainder keeps the sign of delta, hence the added n: with n = 5, k = 1 and delta =
        // -3 this is (1 - 3 + 5) % 5 = 3.
        const qsizetype position = ((k + (delta % n)) + n) % n;
        return group.at(position);
    }
    return std::nullopt;
}

} // namespace HostCategoryNavigator

} // namespace horvex
