/*
 * Holds a fixed table of tide stations and picks the one closest to a point. The search measures
 * the distance to each entry in turn and applies the limit only to the winner. The table is built
 * once and then shared by reference, read-only.
 */
#include "Model/TideStation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

const QList<TideStation>& TideStation::all()
{
    // Built on the first call and kept until exit, so the returned reference and pointers into the
    // list stay valid.
    static const QList<TideStation> stations{
        {QStringLiteral("8518750"), QStringLiteral("The Battery, NY"), 40.7006, -74.0142},
        {QStringLiteral("8443970"), QStringLiteral("Boston, MA"), 42.3548, -71.0534},
        {QStringLiteral("8534720"), QStringLiteral("Atlantic City, NJ"), 39.3567, -74.4181},
        {QStringLiteral("8638610"), QStringLiteral("Sewells Point, VA"), 36.9467, -76.33},
        {QStringLiteral("8723214"), QStringLiteral("Virginia Key, FL"), 25.7314, -80.1622},
        {QStringLiteral("8729108"), QStringLiteral("Panama City, FL"), 30.1522, -85.6669},
        {QStringLiteral("8761724"), QStringLiteral("Grand Isle, LA"), 29.2633, -89.9567},
        {QStringLiteral("8771450"), QStringLiteral("Galveston Pier 21, TX"), 29.31, -94.7933},
        {QStringLiteral("9410230"), QStringLiteral("La Jolla, CA"), 32.8669, -117.2571},
        {QStringLiteral("9410660"), QStringLiteral("Los Angeles, CA"), 33.7197, -118.2722},
        {QStringLiteral("9414290"), QStringLiteral("San Francisco, CA"), 37.8063, -122.4659},
        {QStringLiteral("9447130"), QStringLiteral("Seattle, WA"), 47.6026, -122.3393},
        {QStringLiteral("8418150"), QStringLiteral("Portland, ME"), 43.6581, -70.2467},
        {QStringLiteral("8723970"), QStringLiteral("Vaca Key, FL"), 24.7117, -81.1067},
        {QStringLiteral("1612340"), QStringLiteral("Honolulu, HI"), 21.3067, -157.867},
        {QStringLiteral("9455920"), QStringLiteral("Anchorage, AK"), 61.2378, -149.89},
    };
    return stations;
}

double TideStation::distanceKm(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double radians = std::numbers::pi / 180.0;
    const double phi1 = lat1 * radians;
    const double phi2 = lat2 * radians;
    const double dPhi = (lat2 - lat1) * radians;
    // No wrap at the date line is needed, because the sine is squared: from 179 to -179 the
    // difference is -358 degrees, which gives the same result as 2.
    const double dLambda = (lon2 - lon1) * radians;
    const double sinPhi = std::sin(dPhi / 2);
    const double sinLambda = std::sin(dLambda / 2);
    const double h = sinPhi * sinPhi + std::cos(phi1) * std::cos(phi2) * sinLambda * sinLambda;
    // Rounding can lift the root just above 1 for opposite points, where asin would give NaN. One
    // degree of latitude comes out at about 111.2 km.
    return 12742.0 * std::asin(std::min(std::sqrt(h), 1.0));
}

std::optional<TideStation> TideStation::nearest(double lat, double lon, double maxKm)
{
    // A NaN distance compares false with everything, so the search would stick at the first
    // station.
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return std::nullopt;
    const TideStation* best = nullptr;
    double bestDistance = 0;
    for (const TideStation& station : all()) {
        const double d = distanceKm(lat, lon, station.lat, station.lon);
        if (!best || d < bestDistance) {
            best = &station;
            bestDistance = d;
        }
    }
    // A station exactly at the limit counts; the negated test also turns away a NaN limit.
    if (!best || !(bestDistance <= maxKm))
        return std::nullopt;
    return *best;
}

} // namespace horvex
