// Pixel arithmetic: where two pictures differ.

#include "Platform/PixelMath.h"

#include <QTest>

using namespace horvex;

class tst_PixelMath : public QObject {
    Q_OBJECT
private slots:
    void changedBounds_data()
    {
        QTest::addColumn<QList<QPoint>>("changed");
        QTest::addColumn<QRect>("bounds");
        QTest::newRow("alike") << QList<QPoint>{} << QRect();
        QTest::newRow("one pixel inside") << QList<QPoint>{{7, 5}} << QRect(7, 5, 1, 1);
        QTest::newRow("the corners") << QList<QPoint>{{0, 0}, {39, 29}} << QRect(0, 0, 40, 30);
        // The widest row need not be the first or the last that differs.
        QTest::newRow("a diamond") << QList<QPoint>{{20, 3}, {4, 12}, {33, 12}, {20, 21}} << QRect(4, 3, 30, 19);
        QTest::newRow("last column, middle row") << QList<QPoint>{{39, 14}} << QRect(39, 14, 1, 1);
    }
    void changedBounds()
    {
        QFETCH(QList<QPoint>, changed);
        QFETCH(QRect, bounds);
        QImage before(40, 30, QImage::Format_ARGB32_Premultiplied);
        before.fill(QColor(10, 20, 30));
        QImage after = before.copy();
        for (const QPoint& p : changed)
            after.setPixel(p, qRgb(10, 20, 31)); // one level off in one channel counts
        QCOMPARE(horvex::changedBounds(before, after), bounds);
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
    }
};

QTEST_GUILESS_MAIN(tst_PixelMath)
#include "tst_PixelMath.moc"
