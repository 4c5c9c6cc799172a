/*
 * Checks the geometry and the pixels of a line chart and a bar chart made from plain lists of
 * numbers. The tests build a chart as a value, ask it for points or bars in a fixed rectangle, and
 * in some cases also render it to see that the ink lands where the geometry says. A slot ending in
 * _data fills a table, and Qt Test runs the slot it is named after once for each row.
 */
#include "Catalogs/UtilityCharts.h"
#include "support/FaceRender.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace horvex;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const Color kInk = Color::white();

// The ground is black and the ink white, so the red channel alone tells how much ink covers a
// pixel.
QImage draw(const std::function<void(GraphicsContext&)>& f)
{
    return test::renderDrawing(QSize(200, 100), f, Color::black());
}

int inkInRow(const QImage& image, int y)
{
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).red() > 128)
            ++n;
    return n;
}

} // namespace

class TestUtilityCharts : public QObject {
    Q_OBJECT
private slots:
    void linePlacesExtremesAtTheBands()
    {
        // With y growing downwards, the smallest value sits on a floor at 88 and the largest at
        // 12. The value 5 is halfway from 3 to 7, so it lands at 88 - 76 * 0.5 = 50.
        const UtilityLineChart chart{{3, 7, 5}, kInk};
        const QList<PointF> pts = chart.points(RectF(0, 0, 200, 100));
        QCOMPARE(pts.size(), 3);
        QCOMPARE(pts[0], PointF(0, 88));
        QCOMPARE(pts[1], PointF(100, 12));
        QCOMPARE(pts[2], PointF(200, 50));
        // Real pixels: ink on the low point, none at the top-left.
        const QImage img = draw([&](GraphicsContext& c) { chart.draw(c, RectF(0, 0, 200, 100)); });
        QVERIFY(img.pixelColor(50, 50).red() > 128);
        QVERIFY(img.pixelColor(100, 12).red() > 100);
        QCOMPARE(img.pixelColor(5, 5).red(), 0);
    }

    void lineEdgeCases_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("firstY");
        QTest::newRow("none") << QList<double>{} << 0 << 0.0;
        QTest::newRow("one") << QList<double>{4} << 0 << 0.0;
        QTest::newRow("two equal") << QList<double>{4, 4} << 2 << 88.0;
        // A span under 0.01 keeps the 0.01 range: the line stays near the floor.
        QTest::newRow("tiny span") << QList<double>{1.000, 1.005} << 2 << 88.0;
        QTest::newRow("NaN left out") << QList<double>{kNaN, 2, kNaN, 6} << 2 << 88.0;
        QTest::newRow("only one number") << QList<double>{kNaN, 2} << 0 << 0.0;
        // The plain difference of these two values overflows to infinity, and infinity divided by
        // infinity is NaN. The finite check in the test is there to catch that.
        QTest::newRow("ends of the range") << QList<double>{-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}
                                           << 2 << 88.0;
    }
    void lineEdgeCases()
    {
        QFETCH(QList<double>, values);
        QFETCH(int, points);
        QFETCH(double, firstY);
        const QList<PointF> pts = UtilityLineChart{values, kInk}.points(RectF(0, 0, 200, 100));
        QCOMPARE(pts.size(), points);
        for (const PointF& p : pts)
            QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()) && p.y() >= 12 - 1e-9 && p.y() <= 88 + 1e-9);
        if (points) {
            QCOMPARE(pts.first().y(), firstY);
            QVERIFY(pts.last().y() >= 12 - 1e-9);
        }
        // Picks out the tiny span row by its data: 0.005 is half of the 0.01 range, so the second
        // point sits at 88 - 38 = 50.
        if (values.size() == 2 && values[0] == 1.000)
            QVERIFY(std::abs(pts[1].y() - (88 - 0.76 * 100 * 0.5)) < 1e-6);
    }

    void barsAgainstTheMaximum()
    {
        const UtilityBarChart chart{{100, 50, 0, 250}, 100, kInk};
        const QList<RectF> bars = chart.bars(RectF(0, 0, 200, 100));
        QCOMPARE(bars.size(), 4);
        QCOMPARE(bars[0].height(), 100.0);
        QCOMPARE(bars[1].height(), 50.0);
        QCOMPARE(bars[2].height(), 2.0);   // the least height
        QCOMPARE(bars[3].height(), 100.0);  // held to the chart's height
        for (const RectF& b : bars)
            QCOMPARE(b.bottom(), 100.0);
        QCOMPARE(bars[1].left() - bars[0].right(), 2.0);
        // Four bars leave three gaps of 2, so each bar is 194 / 4 = 48.5 wide.
        QCOMPARE(bars[0].width(), (200 - 6) / 4.0);
        // The first bar at full ink, the others at 0.55.
        const QImage img = draw([&](GraphicsContext& c) { chart.draw(c, RectF(0, 0, 200, 100)); });
        QVERIFY(img.pixelColor(24, 60).red() > 250);
        // The second bar covers x from 50.5 to 99 and y from 50 down, so this pixel is well inside
        // it. At 0.55 of 255 the ink is about 140, the middle of the allowed band.
        const int second = img.pixelColor(75, 80).red();
        QVERIFY2(second > 130 && second < 150, qPrintable(QString::number(second)));
    }

    void nonPositiveMaximumDrawsEmptyBars_data()
    {
        QTest::addColumn<double>("maximum");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -10.0;
        QTest::newRow("NaN") << kNaN;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    }
    void nonPositiveMaximumDrawsEmptyBars()
    {
        QFETCH(double, maximum);
        const UtilityBarChart chart{{30, kNaN, 90}, maximum, kInk};
        const QList<RectF> bars = chart.bars(RectF(0, 0, 200, 100));
        QCOMPARE(bars.size(), 3);
        for (const RectF& b : bars)
            QCOMPARE(b.height(), 2.0);
        const QImage img = draw([&](GraphicsContext& c) { chart.draw(c, RectF(0, 0, 200, 100)); });
        // Bars 2 high standing on the bottom edge at 100 can only put ink in the last rows, so the
        // middle row stays black.
        QCOMPARE(inkInRow(img, 50), 0);
        QVERIFY(inkInRow(img, 99) > 0);
    }

    void noBarsWithoutValues()
    {
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // argument.
        QVERIFY((UtilityBarChart{{}, 100, kInk}.bars(RectF(0, 0, 200, 50)).isEmpty()));
        const UtilityBarChart empty{{}, 100, kInk};
        const QImage img = draw([&](GraphicsContext& c) { empty.draw(c, RectF(0, 0, 200, 100)); });
        QCOMPARE(inkInRow(img, 99), 0);
    }
};

QTEST_MAIN(TestUtilityCharts)
#include "tst_UtilityCharts.moc"
