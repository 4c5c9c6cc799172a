#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace horvex {

// A tide-prediction station; `id` is the station parameter of the tide request.
struct TideStation {
    QString id;
    QString name;
    double lat = 0;
    double lon = 0;

    static const QList<TideStation>& all();
    // The station closest to the point by great-circle distance (earlier
    // stations win ties), when it lies within `maxKm` kilometres; else nothing.
    // Coordinates that are not finite find nothing.
    static std::optional<TideStation> nearest(double lat, double lon, double maxKm);
    // Great-circle distance in kilometres by the haversine formula on a sphere
    // 12742 km across.
    static double distanceKm(double lat1, double lon1, double lat2, double lon2);

    friend bool operator==(const TideStation&, const TideStation&) = default;
};

} // namespace horvex
