/*
 * Keeps the texts of every route in one table indexed by the enum's value, and turns a raw value
 * back into a route by scanning the same table. The lists at the end fix which routes a caller
 * offers and in what order.
 */
#include "ControlCenter/ControlCenterRoute.h"

namespace horvex {

namespace {
struct RouteRow {
    ControlCenterRoute route;
    const char* raw;
    const char* title;
    const char* subtitle;
    const char* symbol;
};

// The rows stand in the enum's declaration order, because row() uses the enum value as the index:
// displays is 2, so rows[2] has to be its row. A route added to the enum needs a row at the same
// position, or the lookup gives the wrong texts or runs past the array.
constexpr RouteRow rows[] = {
    {ControlCenterRoute::widgets, "widgets", "Widgets", "Screen-sized clocks and context-first accessories",
     "rectangle.3.group"},
    {ControlCenterRoute::watch, "watch", "Apple Watch", "Watch app faces, Smart Stack, and complications",
     "applewatch"},
    {ControlCenterRoute::displays, "displays", "TV & Displays", "Quellor clocks and fixed dashboard previews", "tv"},
    {ControlCenterRoute::clocks, "clocks", "Clocks", "Browse every clock by idea and style", "clock"},
    {ControlCenterRoute::information, "information", "Instruments",
     "Browse time, weather, and environmental instruments", "info.circle"},
};

const RouteRow& row(ControlCenterRoute route)
{
    return rows[int(route)];
}
} // namespace

QString rawValue(ControlCenterRoute route)
{
    return QString::fromLatin1(row(route).raw);
}

std::optional<ControlCenterRoute> fromRawValueControlCenterRoute(const QString& raw)
{
    // An empty string, unknown text or another case such as "Widgets" matches no row and gives
    // nullopt.
    for (const RouteRow& r : rows)
        if (raw == QLatin1String(r.raw))
            return r.route;
    return std::nullopt;
}

namespace ControlCenterRoutes {

QString title(ControlCenterRoute route)
{
    return QString::fromUtf8(row(route).title);
}

QString subtitle(ControlCenterRoute route)
{
    return QString::fromUtf8(row(route).subtitle);
}

QString symbol(ControlCenterRoute route)
{
    return QString::fromLatin1(row(route).symbol);
}

const QList<ControlCenterRoute>& everywhere()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<ControlCenterRoute> list{ControlCenterRoute::widgets, ControlCenterRoute::watch,
                                                ControlCenterRoute::displays};
    return list;
}

const QList<ControlCenterRoute>& macEverywhere()
{
    // With no watch entry here, a sidebar filled from this list has no row for that route.
    static const QList<ControlCenterRoute> list{ControlCenterRoute::widgets, ControlCenterRoute::displays};
    return list;
}

const QList<ControlCenterRoute>& explore()
{
    static const QList<ControlCenterRoute> list{ControlCenterRoute::clocks, ControlCenterRoute::information};
    return list;
}

const QList<ControlCenterRoute>& allCases()
{
    static const QList<ControlCenterRoute> list{ControlCenterRoute::widgets, ControlCenterRoute::watch,
                                                ControlCenterRoute::displays, ControlCenterRoute::clocks,
                                                ControlCenterRoute::information};
    return list;
}

} // namespace ControlCenterRoutes
} // namespace horvex
