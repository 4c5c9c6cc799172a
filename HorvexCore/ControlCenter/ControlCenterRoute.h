#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace horvex {

// The pages of the control center.
enum class ControlCenterRoute { widgets, watch, displays, clocks, information };

QString rawValue(ControlCenterRoute route);
// Exact, case-sensitive match of the raw values.
std::optional<ControlCenterRoute> fromRawValueControlCenterRoute(const QString& raw);

namespace ControlCenterRoutes {
// The route's identifier, equal to its raw value.
inline QString id(ControlCenterRoute route) { return rawValue(route); }
QString title(ControlCenterRoute route);
QString subtitle(ControlCenterRoute route);
// A system symbol name; views map it to an icon of their own.
QString symbol(ControlCenterRoute route);

// The three placement routes.
const QList<ControlCenterRoute>& everywhere();
// The placements offered on the desktop (no watch).
const QList<ControlCenterRoute>& macEverywhere();
// The browsing pages.
const QList<ControlCenterRoute>& explore();
const QList<ControlCenterRoute>& allCases();
} // namespace ControlCenterRoutes

} // namespace horvex
