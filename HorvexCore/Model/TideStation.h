#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace horvex {

// A built-in NOAA CO-OPS tide station.
struct TideStation {
    QString id;
    QString name;
    double lat = 0;
    double lon = 0;

    friend bool operator==(const TideStation&, const TideStation&) = default;

    // The 16 stations, in the order that settles ties.
    static const QList<TideStation>& all();
    // The closest station by great-circle distance, when it lies within maxKm (inclusive).
    static std::optional<TideStation> nearest(double lat, double lon, double maxKm);
};

} // namespace horvex
