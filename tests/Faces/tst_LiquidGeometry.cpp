#include "Faces/LiquidGeometry.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace horvex;

using Polygon = LiquidGeometry::Polygon;

Q_DECLARE_METATYPE(Polygon)

namespace {

const Polygon kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

Polygon reversed(Polygon p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

double smallestY(const Polygon& p)
{
    double y = std::numeric_limits<double>::infinity();
    for (const QPointF& q : p)
        y = std::min(y, q.y());
    return y;
}

// Whether every point of `inner` lies on or inside the closed convex polygon
// `outer` (either orientation), within a tolerance.
bool insideConvex(const Polygon& inner, const Polygon& outer, double tolerance = 1e-9)
{
    double sign = 0;
    for (qsizetype i = 0; i < outer.size(); ++i) {
        const QPointF a = outer[i], b = outer[(i + 1) % outer.size()];
        for (const QPointF& p : inner) {
            const double cross = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
            if (std::abs(cross) <= tolerance)
                continue;
            if (sign == 0)
                sign = cross > 0 ? 1 : -1;
            else if (cross * sign < 0)
                return false;
        }
    }
    return true;
}

} // namespace

class TestLiquidGeometry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void hourProgress_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<double>("expected");
        // 14:15:30.5 UTC is 10:15:30.5 in New York: the minute and second agree.
        QTest::newRow("quarter past, local") << "2024-06-21T14:15:30.500Z" << false << (15 + 30.5 / 60) / 60;
        QTest::newRow("quarter past, utc") << "2024-06-21T14:15:30.500Z" << true << (15 + 30.5 / 60) / 60;
        QTest::newRow("full hour") << "2024-06-21T14:00:00Z" << false << 0.0;
        QTest::newRow("just before the hour") << "2024-06-21T14:59:59.999Z" << true << (59 + 59.999 / 60) / 60;
        // A zone half an hour off UTC: its hour starts at half past on the UTC clock.
        QTest::newRow("half-hour zone, local") << "2024-06-21T14:40:00Z" << false << 10.0 / 60;
        QTest::newRow("half-hour zone, utc") << "2024-06-21T14:40:00Z" << true << 40.0 / 60;
    }
    void hourProgress()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(double, expected);
        const bool halfHourZone = QString::fromLatin1(QTest::currentDataTag()).startsWith("half-hour");
        if (halfHourZone)
            test::setTimeZone("Asia/Kolkata");
        const double p = LiquidGeometry::hourProgress(*Date::fromISO8601(instant), useUTC);
        if (halfHourZone)
            test::setTimeZone("America/New_York");
        QVERIFY2(std::abs(p - expected) < 1e-6, qPrintable(QString::number(p, 'g', 12)));
        QVERIFY(p >= 0 && p < 1);
    }

    void hourProgressAtTheEdges()
    {
        // Just before the hour is just below 1; at the hour it starts again at 0.
        const Date late = *Date::fromISO8601(QStringLiteral("2024-06-21T10:59:59.999Z"));
        QVERIFY(LiquidGeometry::hourProgress(late, true) > 0.9999);
        QVERIFY(LiquidGeometry::hourProgress(late, true) < 1);
        QCOMPARE(LiquidGeometry::hourProgress(late.addingTimeInterval(0.001), true), 0.0);
        // An instant with no calendar reading counts as the start of an hour.
        QCOMPARE(LiquidGeometry::hourProgress(Date(qQNaN()), true), 0.0);
        QCOMPARE(LiquidGeometry::hourProgress(Date(qInf()), false), 0.0);
        // It grows through the hour.
        double previous = -1;
        for (int s = 0; s < 3600; s += 97) {
            const double p =
                LiquidGeometry::hourProgress(Date::fromUnix(1718964000.0 + s + 0.25), true);  // 10:00 UTC + s
            QVERIFY(p > previous);
            previous = p;
        }
    }

    void vesselFractions_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("lower");
        QTest::newRow("a quarter") << 0.25 << 0.75 << 0.25;
        QTest::newRow("empty lower") << 0.0 << 1.0 << 0.0;
        QTest::newRow("full lower") << 1.0 << 0.0 << 1.0;
        QTest::newRow("below 0") << -1.0 << 1.0 << 0.0;
        QTest::newRow("above 1") << 2.0 << 0.0 << 1.0;
        QTest::newRow("not a number") << qQNaN() << 1.0 << 0.0;
        QTest::newRow("infinite") << qInf() << 0.0 << 1.0;
    }
    void vesselFractions()
    {
        QFETCH(double, progress);
        QFETCH(double, upper);
        QFETCH(double, lower);
        const LiquidGeometry::VesselFractions f = LiquidGeometry::vesselFractions(progress);
        QCOMPARE(f.upper, upper);
        QCOMPARE(f.lower, lower);
        QCOMPARE(f.upper + f.lower, 1.0);
    }

    void clipBelow_data()
    {
        QTest::addColumn<Polygon>("polygon");
        QTest::addColumn<double>("surfaceY");
        QTest::addColumn<Polygon>("expected");
        QTest::newRow("square at 4") << kSquare << 4.0 << Polygon{{10, 4}, {10, 10}, {0, 10}, {0, 4}};
        QTest::newRow("square below it") << kSquare << 11.0 << Polygon{};
        QTest::newRow("square above it") << kSquare << -1.0 << kSquare;
        // A horizontal edge on the surface gives its vertices and no crossing.
        QTest::newRow("edge on the surface") << kSquare << 0.0 << kSquare;
        // Touching the bottom edge: the crossings fall on its ends, and the
        // clipped outline has no area.
        QTest::newRow("bottom edge on the surface") << kSquare << 10.0
                                                    << Polygon{{10, 10}, {10, 10}, {0, 10}, {0, 10}};
        // A triangle standing on its point: the cut runs across its sides.
        QTest::newRow("triangle") << Polygon{{0, 0}, {10, 0}, {5, 10}} << 5.0
                                  << Polygon{{7.5, 5}, {5, 10}, {2.5, 5}};
        QTest::newRow("two points") << Polygon{{0, 0}, {0, 10}} << 5.0 << Polygon{};
        QTest::newRow("no points") << Polygon{} << 5.0 << Polygon{};
    }
    void clipBelow()
    {
        QFETCH(Polygon, polygon);
        QFETCH(double, surfaceY);
        QFETCH(Polygon, expected);
        const Polygon clipped = LiquidGeometry::clipBelow(polygon, surfaceY);
        QCOMPARE(clipped, expected);
        // The part kept never holds more than the vessel.
        QVERIFY(LiquidGeometry::area(clipped) <= LiquidGeometry::area(polygon));
    }

    void area_data()
    {
        QTest::addColumn<Polygon>("polygon");
        QTest::addColumn<double>("expected");
        QTest::newRow("square") << kSquare << 100.0;
        QTest::newRow("square reversed") << reversed(kSquare) << 100.0;
        QTest::newRow("triangle") << Polygon{{0, 0}, {10, 0}, {5, 10}} << 50.0;
        QTest::newRow("two points") << Polygon{{0, 0}, {10, 10}} << 0.0;
        QTest::newRow("collinear") << Polygon{{0, 0}, {5, 5}, {10, 10}} << 0.0;
        // An L-shaped outline: 10 × 10 minus the 6 × 6 notch.
        QTest::newRow("concave") << Polygon{{0, 0}, {4, 0}, {4, 6}, {10, 6}, {10, 10}, {0, 10}} << 64.0;
    }
    void area()
    {
        QFETCH(Polygon, polygon);
        QFETCH(double, expected);
        QCOMPARE(LiquidGeometry::area(polygon), expected);
    }

    void filledPolygonEnds_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<Polygon>("expected");
        QTest::newRow("nothing") << 0.0 << Polygon{};
        QTest::newRow("below nothing") << -0.1 << Polygon{};
        QTest::newRow("not a number") << qQNaN() << Polygon{};
        QTest::newRow("full") << 1.0 << kSquare;
        QTest::newRow("more than full") << 1.5 << kSquare;
    }
    void filledPolygonEnds()
    {
        QFETCH(double, fraction);
        QFETCH(Polygon, expected);
        QCOMPARE(LiquidGeometry::filledPolygon(kSquare, fraction), expected);
        QCOMPARE(LiquidGeometry::filledPolygon(Polygon{{0, 0}, {1, 1}}, 0.5), Polygon{});
    }

    // The liquid holds its share of the area under a level surface, inside the
    // vessel, in vessels of several shapes and both orientations.
    void filledPolygonHoldsItsShare_data()
    {
        QTest::addColumn<Polygon>("vessel");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("surfaceY");  // NaN: checked by area alone
        QTest::newRow("half a square") << kSquare << 0.5 << 5.0;
        QTest::newRow("a fifth, reversed") << reversed(kSquare) << 0.2 << 8.0;
        // A funnel (point down): a quarter of the area lies below half its height.
        QTest::newRow("funnel") << Polygon{{0, 0}, {10, 0}, {5, 10}} << 0.25 << 5.0;
        // A cone standing on its base: the top quarter holds 1/16 of it.
        QTest::newRow("cone") << Polygon{{5, 0}, {10, 20}, {0, 20}} << 15.0 / 16 << 5.0;
        QTest::newRow("hourglass bulb") << Polygon{{2, 30}, {8, 30}, {10, 40}, {8, 50}, {2, 50}, {0, 40}} << 0.37
                                        << qQNaN();
        QTest::newRow("concave L") << Polygon{{0, 0}, {4, 0}, {4, 6}, {10, 6}, {10, 10}, {0, 10}} << 0.5
                                   << 6.8;
    }
    void filledPolygonHoldsItsShare()
    {
        QFETCH(Polygon, vessel);
        QFETCH(double, fraction);
        QFETCH(double, surfaceY);
        const Polygon liquid = LiquidGeometry::filledPolygon(vessel, fraction);
        QVERIFY(liquid.size() >= 3);
        const double total = LiquidGeometry::area(vessel);
        QVERIFY2(std::abs(LiquidGeometry::area(liquid) - fraction * total) < 1e-5 * total,
                 qPrintable(QString::number(LiquidGeometry::area(liquid))));
        // The top of the liquid is one level line.
        const double top = smallestY(liquid);
        int onSurface = 0;
        for (const QPointF& p : liquid)
            onSurface += std::abs(p.y() - top) < 1e-12;
        QVERIFY(onSurface >= 2);
        if (!std::isnan(surfaceY))
            QVERIFY2(std::abs(top - surfaceY) <= 40.0 / (1 << 28) * 2, qPrintable(QString::number(top, 'g', 15)));
        // Nothing of it is above its surface, nothing outside a convex vessel.
        for (const QPointF& p : liquid)
            QVERIFY(p.y() >= top);
        if (insideConvex(vessel, vessel))
            QVERIFY(insideConvex(liquid, vessel));
    }

    // The surface of half a square lands at y = 5 to within its height / 2^28,
    // and more liquid always stands higher.
    void surfaceRisesWithTheShare()
    {
        const Polygon half = LiquidGeometry::filledPolygon(kSquare, 0.5);
        QVERIFY(std::abs(smallestY(half) - 5) <= 10.0 / (1 << 28));
        double previousTop = std::numeric_limits<double>::infinity();
        for (int i = 1; i < 20; ++i) {
            const double top = smallestY(LiquidGeometry::filledPolygon(kSquare, i / 20.0));
            QVERIFY(top < previousTop);
            previousTop = top;
        }
    }
};

QTEST_MAIN(TestLiquidGeometry)
#include "tst_LiquidGeometry.moc"
