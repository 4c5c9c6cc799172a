#pragma once

#include "Model/ScreenData.h"

#include <QList>
#include <QString>

namespace horvex {

// A built-in city the user can choose as a manual location.
struct City {
    QString name;
    QString country;
    double lat = 0;
    double lon = 0;

    // "New York,United States": the city's identity in lists.
    QString id() const { return name + QLatin1Char(',') + country; }
    // The city as a place, labelled with its name and without a time zone.
    GeoLocation geoLocation() const { return GeoLocation{lat, lon, name, std::nullopt}; }

    friend bool operator==(const City&, const City&) = default;
};

// The table of built-in cities, in display order.
class CityTable {
public:
    CityTable() = delete;

    static const QList<City>& all();
    // Cities whose name begins with the query, then those whose name contains
    // it elsewhere, each in table order, at most `limit` of them. Case and
    // diacritics are ignored and surrounding blanks trimmed; an empty query
    // gives the first `limit` cities. A negative limit is a programmer error.
    static QList<City> search(const QString& prefix, int limit);

    // The text as search compares it: case- and diacritic-folded, spaces and
    // tabs trimmed from both ends.
    static QString normalizedForSearch(const QString& text);
};

} // namespace horvex
