/*
 * Pins the city table, its text search and the tide station lookup to rows, sizes and distances
 * written out here, so an edit to either table shows up as a failure. Slots ending in _data fill
 * rows that Qt Test feeds one at a time to the slot of the same name without the suffix. The tie
 * test depends on the order of the station table, since it picks its pairs by position, and on the
 * distance function, which has its own checks against a sphere.
 */
#include "Model/CityTable.h"
#include "Model/TideStation.h"

#include <QSet>
#include <QTest>
#include <algorithm>
#include <limits>

using namespace horvex;

namespace {
QStringList names(const QList<City>& cities)
{
    QStringList out;
    for (const City& c : cities)
        out << c.name;
    return out;
}
} // namespace

class TestCityTable : public QObject {
    Q_OBJECT
private slots:
    void tableShape()
    {
        const QList<City>& all = CityTable::all();
        QCOMPARE(all.size(), 119);
        QCOMPARE(all.first(), (City{"New York", "United States", 40.7128, -74.006}));
        QCOMPARE(all.at(9), (City{"Denver", "United States", 39.7392, -104.9903}));
        QCOMPARE(all.at(65), (City{"Saint Petersburg", "Russia", 59.9311, 30.3609}));
        QCOMPARE(all.last(), (City{"Wellington", "New Zealand", -41.2865, 174.7762}));
        QSet<QString> ids;
        for (const City& c : all)
            ids.insert(c.id());
        // A set drops repeats, so 119 ids from 119 rows means that no two cities share one.
        QCOMPARE(ids.size(), 119);
    }

    void cityIdentityAndPlace()
    {
        const City& newYork = CityTable::all().first();
        QCOMPARE(newYork.id(), QString("New York,United States"));
        const GeoLocation place = newYork.geoLocation();
        QCOMPARE(place.lat, 40.7128);
        QCOMPARE(place.lon, -74.006);
        QCOMPARE(place.label, QString("New York"));
        QVERIFY(!place.timeZoneIdentifier);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        // Names that begin with the query come before names that only contain it: Santiago starts
        // with "san" and so precedes Busan. The limit keeps the front of that combined list.
        QTest::newRow("prefix then inner") << "san" << 40
                                           << QStringList{"San Francisco", "San Diego", "Santiago", "Busan"};
        QTest::newRow("limit cuts") << "san" << 2 << QStringList{"San Francisco", "San Diego"};
        QTest::newRow("limit zero") << "san" << 0 << QStringList{};
        QTest::newRow("la") << "la" << 40
                            << QStringList{"Lagos",       "Lahore", "Atlanta", "Dallas",       "Portland",
                                           "Guadalajara", "Milan",  "Casablanca", "Kuala Lumpur", "Manila",
                                           "Auckland"};
        QTest::newRow("upper case") << "SAO" << 40 << QStringList{"Sao Paulo"};
        // Case, accents and surrounding spaces or tabs do not count, and a plain "a" followed by a
        // combining tilde matches like the single accented letter.
        QTest::newRow("tilde and blanks") << " \tSÃO  " << 40 << QStringList{"Sao Paulo"};
        QTest::newRow("decomposed tilde") << QString::fromUtf8("sa\u0303o") << 40 << QStringList{"Sao Paulo"};
        QTest::newRow("inner only") << "york" << 40 << QStringList{"New York"};
        QTest::newRow("country not searched") << "japan" << 40 << QStringList{};
        QTest::newRow("nothing") << "zzz" << 40 << QStringList{};
        QTest::newRow("line break not trimmed") << "san\n" << 40 << QStringList{};
        QTest::newRow("inner blank kept") << "new y" << 40 << QStringList{"New York"};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(int, limit);
        QTEST(names(CityTable::search(query, limit)), "expected");
    }

    void emptyQueryListsTheTable_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("count");
        QTest::newRow("empty, 40") << "" << 40 << 40;
        QTest::newRow("blanks, 3") << "  \t " << 3 << 3;
        QTest::newRow("empty, more than all") << "" << 500 << 119;
    }
    void emptyQueryListsTheTable()
    {
        QFETCH(QString, query);
        QFETCH(int, limit);
        QFETCH(int, count);
        const QList<City> result = CityTable::search(query, limit);
        QCOMPARE(result.size(), count);
        // Comparing with the front of the table checks the order as well as the count. A limit of
        // 500 simply yields the 119 rows.
        QCOMPARE(result, CityTable::all().mid(0, count));
    }

    void stationTable()
    {
        const QList<TideStation>& all = TideStation::all();
        QCOMPARE(all.size(), 16);
        QCOMPARE(all.first(), (TideStation{"8518750", "The Battery, NY", 40.7006, -74.0142}));
        QCOMPARE(all.last(), (TideStation{"9455920", "Anchorage, AK", 61.2378, -149.89}));
        for (const TideStation& s : all)
            QCOMPARE(s.id.size(), 7);
    }

    void nearest_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("maxKm");
        QTest::addColumn<QString>("expectedID"); // empty: none
        QTest::newRow("New York") << 40.7128 << -74.006 << 250.0 << "8518750";
        QTest::newRow("Denver") << 39.7392 << -104.9903 << 250.0 << "";
        QTest::newRow("Seattle") << 47.6062 << -122.3321 << 250.0 << "9447130";
        QTest::newRow("Honolulu") << 21.3069 << -157.8583 << 250.0 << "1612340";
        QTest::newRow("Boston, far limit") << 42.3601 << -71.0589 << 20000.0 << "8443970";
        // The limit is inclusive, so distance 0 passes a maxKm of 0. In the next row 0.0001
        // degrees of latitude, about 11 m, is already too far.
        QTest::newRow("exactly at a station, limit 0") << 32.8669 << -117.2571 << 0.0 << "9410230";
        QTest::newRow("near a station, limit 0") << 32.867 << -117.2571 << 0.0 << "";
        QTest::newRow("NaN latitude") << std::numeric_limits<double>::quiet_NaN() << -74.0 << 250.0 << "";
        // A limit of 1e9 km exceeds any distance on the globe, so the refusal must come from the
        // infinite coordinate and not from the range.
        QTest::newRow("infinite longitude") << 40.7 << std::numeric_limits<double>::infinity() << 1e9 << "";
    }
    void nearest()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, maxKm);
        QFETCH(QString, expectedID);
        const auto station = TideStation::nearest(lat, lon, maxKm);
        // With no station the left side is a null QString, which Qt compares equal to an empty
        // one.
        QCOMPARE(station ? station->id : QString(), expectedID);
    }

    // Two stations at exactly the same computed distance: the earlier one in the
    // table wins. Such a point is found by bisecting along meridians between the
    // two stations until the two distances compare equal.
    void nearestTieGoesToTheEarlierStation_data()
    {
        QTest::addColumn<int>("earlier");
        QTest::addColumn<int>("later");
        QTest::newRow("The Battery and Atlantic City") << 0 << 2;
        QTest::newRow("Boston and Portland, ME") << 1 << 12;
    }
    void nearestTieGoesToTheEarlierStation()
    {
        QFETCH(int, earlier);
        QFETCH(int, later);
        const QList<TideStation>& all = TideStation::all();
        const TideStation& a = all.at(earlier);
        const TideStation& b = all.at(later);
        const double south = std::min(a.lat, b.lat);
        const double north = std::max(a.lat, b.lat);
        const double midLon = (a.lon + b.lon) / 2;

        std::optional<std::pair<double, double>> tie;
        for (int k = 0; k < 4000 && !tie; ++k) {
            // Meridians fan out from the middle in steps of 0.0001 degrees: k = 0 and 1 both give
            // midLon, 2 gives -0.0001, 3 gives +0.0001, and the last, 3999, gives +0.1999.
            const double lon = midLon + (k % 2 ? 1 : -1) * 0.0001 * (k / 2);
            // Positive where the later station is nearer, negative where the earlier one is.
            const auto gap = [&](double lat) {
                return TideStation::distanceKm(lat, lon, a.lat, a.lon) - TideStation::distanceKm(lat, lon, b.lat, b.lon);
            };
            double lo = south, hi = north;
            // Without a change of sign between the ends no crossing is bracketed, so bisecting
            // would be pointless on this meridian.
            if ((gap(lo) > 0) == (gap(hi) > 0))
                continue;
            while (true) {
                // Halves the interval until no double lies between lo and hi and the midpoint
                // rounds onto one of them. Each step keeps the half whose ends still differ in
                // sign.
                const double mid = lo + (hi - lo) / 2;
                if (mid == lo || mid == hi)
                    break;
                ((gap(mid) > 0) == (gap(lo) > 0) ? lo : hi) = mid;
            }
            // The gap can jump past zero between two neighbouring doubles, so both are tested for
            // exact equality. If neither fits, the outer loop tries another meridian.
            for (const double lat : {lo, hi}) {
                if (gap(lat) != 0)
                    continue;
                // The tied pair must also be the closest of all stations.
                const double d = TideStation::distanceKm(lat, lon, a.lat, a.lon);
                const bool closest = std::all_of(all.begin(), all.end(), [&](const TideStation& s) {
                    return TideStation::distanceKm(lat, lon, s.lat, s.lon) >= d;
                });
                if (closest) {
                    tie = std::pair(lat, lon);
                    break;
                }
            }
        }
        QVERIFY2(tie, "no point of exactly equal distance found");
        const auto station = TideStation::nearest(tie->first, tie->second, 1000);
        QVERIFY(station);
        QCOMPARE(station->id, a.id);
    }

    // 12742 km is the diameter, so a quarter of a great circle is 12742 * pi / 4, about 10007.5
    // km, and half of one about 20015.1 km.
    void distanceFollowsTheHaversineOnA12742KmSphere()
    {
        // A quarter of the equator and the pole from the equator.
        QCOMPARE(TideStation::distanceKm(0, 0, 0, 90), 12742.0 * M_PI / 4);
        QCOMPARE(TideStation::distanceKm(0, 0, 90, 0), 12742.0 * M_PI / 4);
        // QCOMPARE allows doubles a relative error, which shrinks to nothing against 0.0, so this
        // distance must be exactly zero.
        QCOMPARE(TideStation::distanceKm(10, 20, 10, 20), 0.0);
        // Antipodes: the clamp keeps asin's argument at 1.
        QCOMPARE(TideStation::distanceKm(0, 0, 0, 180), 12742.0 * M_PI / 2);
    }
};

// The Q_OBJECT class lives in a .cpp file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestCityTable)
#include "tst_CityTable.moc"
