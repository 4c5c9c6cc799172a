// Pixel arithmetic: where two pictures differ.

#include "Platform/Surface/PixelMath.h"

#include <QTest>

using namespace horvex;

class tst_PixelMath : public QObject {
    Q_OBJECT
private slots:
    void changedBounds_data()
    {
        QTest::addColumn<QList<QPoint>>("changed");
        QTest::addColumn<QRect>("area"); // where they are compared; null for the whole
        QTest::addColumn<QRect>("bounds");
        QTest::newRow("alike") << QList<QPoint>{} << QRect() << QRect();
        QTest::newRow("one pixel inside") << QList<QPoint>{{7, 5}} << QRect() << QRect(7, 5, 1, 1);
        QTest::newRow("the corners") << QList<QPoint>{{0, 0}, {39, 29}} << QRect() << QRect(0, 0, 40, 30);
        // The widest row need not be the first or the last that differs.
        QTest::newRow("a diamond") << QList<QPoint>{{20, 3}, {4, 12}, {33, 12}, {20, 21}} << QRect() << QRect(4, 3, 30, 19);
        QTest::newRow("last column, middle row") << QList<QPoint>{{39, 14}} << QRect() << QRect(39, 14, 1, 1);
        // Within an area, in the images' own coordinates, and only there.
        const QRect area(10, 8, 15, 10);
        QTest::newRow("inside an area") << QList<QPoint>{{12, 9}, {20, 14}} << area << QRect(12, 9, 9, 6);
        QTest::newRow("an area's far corners") << QList<QPoint>{{10, 8}, {24, 17}} << area << area;
        QTest::newRow("a diamond in an area") << QList<QPoint>{{17, 8}, {10, 12}, {24, 12}, {17, 17}} << area << area;
        QTest::newRow("outside an area left out") << QList<QPoint>{{2, 2}, {15, 10}, {25, 12}, {14, 18}} << area
                                                  << QRect(15, 10, 1, 1);
        QTest::newRow("only outside an area") << QList<QPoint>{{9, 8}, {25, 17}, {10, 7}, {24, 18}} << area << QRect();
        QTest::newRow("an area past the image") << QList<QPoint>{{39, 29}, {31, 21}} << QRect(30, 20, 50, 50)
                                                << QRect(31, 21, 9, 9);
        QTest::newRow("an area off the image") << QList<QPoint>{{39, 29}} << QRect(40, 0, 10, 10) << QRect();
    }
    void changedBounds()
    {
        QFETCH(QList<QPoint>, changed);
        QFETCH(QRect, area);
        QFETCH(QRect, bounds);
        QImage before(40, 30, QImage::Format_ARGB32_Premultiplied);
        before.fill(QColor(10, 20, 30));
        QImage after = before.copy();
        for (const QPoint& p : changed)
            after.setPixel(p, qRgb(10, 20, 31)); // one level off in one channel counts
        QCOMPARE(area.isNull() ? horvex::changedBounds(before, after) : horvex::changedBounds(before, after, area), bounds);
    }

    void anotherSizeOrFormatIsAllNew()
    {
        QImage before(40, 30, QImage::Format_ARGB32_Premultiplied);
        before.fill(Qt::black);
        QImage larger(41, 30, QImage::Format_ARGB32_Premultiplied);
        larger.fill(Qt::black);
        QCOMPARE(horvex::changedBounds(before, larger), larger.rect());
        QCOMPARE(horvex::changedBounds(QImage(), larger), larger.rect());
        const QImage rgb = before.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(horvex::changedBounds(before, rgb), rgb.rect());
        // Whatever the area: nothing of one picture can be kept for the other.
        QCOMPARE(horvex::changedBounds(before, larger, QRect(0, 0, 2, 2)), larger.rect());
    }

    void fillAreaFillsOnlyThere_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("filled");
        QTest::newRow("inside") << QRect(5, 4, 10, 7) << QRect(5, 4, 10, 7);
        QTest::newRow("the whole") << QRect(0, 0, 40, 30) << QRect(0, 0, 40, 30);
        QTest::newRow("past the edges") << QRect(-5, 20, 100, 100) << QRect(0, 20, 40, 10);
        QTest::newRow("off the image") << QRect(50, 0, 10, 10) << QRect();
        QTest::newRow("empty") << QRect() << QRect();
    }
    void fillAreaFillsOnlyThere()
    {
        QFETCH(QRect, area);
        QFETCH(QRect, filled);
        // A see-through colour shows that each pixel is made as a whole fill makes it.
        const QColor color(200, 100, 50, 128);
        QImage whole(40, 30, QImage::Format_ARGB32_Premultiplied);
        whole.fill(color);
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        horvex::fillArea(image, area, color);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixel(x, y), filled.contains(x, y) ? whole.pixel(x, y) : qRgb(0, 0, 0));
    }
};

QTEST_GUILESS_MAIN(tst_PixelMath)
#include "tst_PixelMath.moc"
