// Pixel arithmetic: where two pictures differ.

#include "Platform/Surface/PixelMath.h"

#include <QPainter>
#include <QTest>

#include <algorithm>
#include <vector>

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

    // What changed, as a few rectangles holding every differing pixel and at most a sixteenth
    // more, or a few hundred pixels, each: a dot lit, a ring, two dots side by side, a glyph that
    // turned into another.
    void changedRectsHoldTheShapesThatChanged_data()
    {
        QTest::addColumn<QList<QRect>>("discs"); // each drawn as a filled ellipse
        QTest::addColumn<int>("ringWidth");      // 0: filled; else only a ring of this width
        QTest::addColumn<QString>("glyphs");     // a digit drawn before and another after, or none
        // Rectangles a changed row may take at most: a disc's rows join into a few rectangles, and
        // so do a thin ring's two runs a row and a glyph's short runs, which shift from row to row.
        QTest::addColumn<double>("rectanglesPerRow");
        QTest::newRow("one dot lit") << QList<QRect>{QRect(40, 30, 118, 118)} << 0 << QString() << 1.0 / 12;
        QTest::newRow("a large dot lit") << QList<QRect>{QRect(10, 10, 236, 236)} << 0 << QString() << 1.0 / 12;
        QTest::newRow("a ring") << QList<QRect>{QRect(40, 30, 118, 118)} << 3 << QString() << 1.0 / 4;
        QTest::newRow("two dots side by side")
            << QList<QRect>{QRect(10, 40, 90, 90), QRect(150, 60, 90, 90)} << 0 << QString() << 1.0 / 6;
        QTest::newRow("small scattered dots")
            << QList<QRect>{QRect(5, 5, 6, 6), QRect(30, 8, 5, 9), QRect(200, 200, 7, 4), QRect(120, 90, 3, 3)} << 0
            << QString() << 1.0;
        // Rows are compared a few pixels at a time: a shape in the last columns of a row whose
        // width is no multiple of that is found all the same.
        QTest::newRow("a dot at the right edge") << QList<QRect>{QRect(250, 100, 11, 11)} << 0 << QString() << 1.0;
        // Two glyphs differ in short runs scattered along their strokes: a few requests, not one
        // for each run.
        QTest::newRow("a 7 turned 8") << QList<QRect>{} << 0 << QStringLiteral("78") << 1.0 / 4;
        QTest::newRow("a 1 turned 2") << QList<QRect>{} << 0 << QStringLiteral("12") << 1.0 / 4;
    }
    void changedRectsHoldTheShapesThatChanged()
    {
        QFETCH(QList<QRect>, discs);
        QFETCH(int, ringWidth);
        QFETCH(QString, glyphs);
        QFETCH(double, rectanglesPerRow);
        QImage before(261, 260, QImage::Format_ARGB32_Premultiplied);
        before.fill(QColor(4, 9, 18));
        QFont font;
        font.setPixelSize(120);
        const auto drawGlyph = [&](QImage& image, QChar glyph) {
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(font);
            p.setPen(QColor(150, 170, 160));
            p.drawText(image.rect(), Qt::AlignCenter, QString(glyph));
        };
        if (!glyphs.isEmpty())
            drawGlyph(before, glyphs.front());
        QImage after = before.copy();
        if (!glyphs.isEmpty()) {
            after.fill(QColor(4, 9, 18));
            drawGlyph(after, glyphs.back());
        }
        {
            QPainter p(&after);
            p.setRenderHint(QPainter::Antialiasing);
            for (const QRect& d : discs) {
                if (ringWidth > 0) {
                    p.setPen(QPen(QColor(240, 200, 90), ringWidth));
                    p.setBrush(Qt::NoBrush);
                } else {
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(240, 200, 90));
                }
                p.drawEllipse(d);
            }
        }
        const std::vector<QRect> rects = changedRects(before, after, after.rect());
        QRegion covered;
        qint64 area = 0;
        for (const QRect& r : rects) {
            covered += r;
            area += qint64(r.width()) * r.height();
        }
        qint64 differing = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y)) {
                    ++differing;
                    QVERIFY2(covered.contains(QPoint(x, y)), qPrintable(QStringLiteral("%1,%2 left out").arg(x).arg(y)));
                }
        QVERIFY(differing > 0);
        const QString figures = QStringLiteral("%1 pixels in %2 rectangles for %3 that differ")
                                    .arg(area).arg(rects.size()).arg(differing);
        qInfo("%s", qPrintable(figures));
        QVERIFY2(area * 16 <= differing * 17 + 16 * qint64(rectangleGracePixels) * qint64(rects.size()),
                 qPrintable(figures));
        // Not the square round a shape: a large dot leaves out most of what lies beside it.
        if (discs.size() == 1 && ringWidth == 0 && discs.front().width() > 100) {
            const qint64 square = qint64(discs.front().width()) * discs.front().height();
            QVERIFY2(area - differing < (square - differing) / 2, qPrintable(figures));
        }
        // A filled shape or a glyph takes far fewer rectangles than rows: a rectangle a row would
        // be a request a row.
        const int rows = horvex::changedBounds(before, after).height();
        QVERIFY2(double(rects.size()) <= std::max(4.0 * discs.size(), rows * rectanglesPerRow), qPrintable(figures));
        // Nothing where nothing changed.
        QVERIFY(changedRects(before, before.copy(), before.rect()).empty());
    }

    void changedRectsFindRunsWherever_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::newRow("whole rows") << QRect(0, 0, 70, 3);
        QTest::newRow("from the fifth pixel") << QRect(5, 0, 61, 3);
    }
    // Runs that begin and end at every place in a row, on and off the steps in which pixels are
    // compared, with a second run after a gap: each is found whole, and nothing else.
    void changedRectsFindRunsWherever()
    {
        QFETCH(QRect, area);
        QImage before(70, 3, QImage::Format_ARGB32_Premultiplied);
        before.fill(Qt::black);
        for (int begin = area.left(); begin <= area.right(); ++begin)
            for (int end = begin; end <= std::min(area.right(), begin + 40); ++end) {
                QImage after = before.copy();
                const auto mark = [&](int from, int to) {
                    for (int x = from; x <= to; ++x)
                        after.setPixel(x, 1, 0xffffffffu);
                };
                mark(begin, end);
                std::vector<QRect> expected{QRect(begin, 1, end - begin + 1, 1)};
                const int second = end + 2 + begin % 3;
                if (second + 17 <= area.right()) {
                    mark(second, second + 17);
                    expected.push_back(QRect(second, 1, 18, 1));
                }
                std::vector<QRect> found = changedRects(before, after, area);
                std::sort(found.begin(), found.end(), [](const QRect& r, const QRect& t) { return r.x() < t.x(); });
                if (found != expected)
                    QFAIL(qPrintable(QStringLiteral("a run from %1 to %2 not found as it is").arg(begin).arg(end)));
            }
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

    void nonZeroBoundsHoldEveryPixelSet_data()
    {
        QTest::addColumn<QList<QPoint>>("set");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("bounds");
        const QRect whole(0, 0, 40, 30);
        QTest::newRow("nothing set") << QList<QPoint>{} << whole << QRect();
        QTest::newRow("one pixel") << QList<QPoint>{{7, 5}} << whole << QRect(7, 5, 1, 1);
        QTest::newRow("the corners") << QList<QPoint>{{0, 0}, {39, 29}} << whole << whole;
        QTest::newRow("a diamond") << QList<QPoint>{{20, 3}, {4, 12}, {33, 12}, {20, 21}} << whole << QRect(4, 3, 30, 19);
        QTest::newRow("last column only") << QList<QPoint>{{39, 14}, {39, 2}} << whole << QRect(39, 2, 1, 13);
        const QRect area(10, 8, 15, 10);
        QTest::newRow("outside an area left out") << QList<QPoint>{{2, 2}, {15, 10}, {22, 16}, {30, 25}} << area
                                                  << QRect(15, 10, 8, 7);
        QTest::newRow("only outside an area") << QList<QPoint>{{9, 8}, {25, 17}} << area << QRect();
        QTest::newRow("an area past the image") << QList<QPoint>{{39, 29}, {31, 21}} << QRect(30, 20, 50, 50)
                                                << QRect(31, 21, 9, 9);
    }
    // Transparent black is left out whatever its neighbours; any other value, even one a see-through
    // pixel can only have where it is added rather than composed (no alpha, some colour), is kept.
    void nonZeroBoundsHoldEveryPixelSet()
    {
        QFETCH(QList<QPoint>, set);
        QFETCH(QRect, area);
        QFETCH(QRect, bounds);
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QRgb values[] = {0xff204060u, 0x00000001u, 0x01000000u, 0x80402010u};
        for (qsizetype i = 0; i < set.size(); ++i)
            reinterpret_cast<QRgb*>(image.scanLine(set[i].y()))[set[i].x()] = values[i % 4];
        QCOMPARE(nonZeroBounds(image, area), bounds);
    }

    // However the parts come (a drawing's order, not the page's), their union is every pixel of
    // each and no other.
    void unitedAllIsTheUnionInAnyOrder_data()
    {
        QTest::addColumn<QList<QRect>>("rects");
        QTest::newRow("a grid of dots, column by column")
            << QList<QRect>{{10, 10, 20, 20}, {10, 50, 22, 22}, {50, 10, 20, 20}, {50, 50, 20, 20}, {90, 9, 22, 22}};
        QTest::newRow("rows that share no band") << QList<QRect>{{0, 0, 10, 5}, {20, 2, 10, 5}, {40, 4, 10, 5}};
        QTest::newRow("overlapping") << QList<QRect>{{0, 0, 30, 30}, {20, 20, 30, 30}, {10, 40, 5, 5}, {25, 0, 5, 60}};
        QTest::newRow("one inside another") << QList<QRect>{{5, 5, 5, 5}, {0, 0, 20, 20}};
        QTest::newRow("bottom to top") << QList<QRect>{{0, 40, 10, 10}, {0, 20, 10, 10}, {0, 0, 10, 10}};
        QTest::newRow("with empty ones") << QList<QRect>{QRect(), {3, 3, 4, 4}, QRect(8, 8, 0, 5)};
    }
    void unitedAllIsTheUnionInAnyOrder()
    {
        QFETCH(QList<QRect>, rects);
        QList<QRect> order = rects;
        std::sort(order.begin(), order.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
        do {
            const QRegion united = unitedAll(std::vector<QRect>(order.begin(), order.end()));
            for (int y = -1; y < 70; ++y)
                for (int x = -1; x < 120; ++x) {
                    const bool inOne = std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.contains(x, y); });
                    if (united.contains(QPoint(x, y)) != inOne)
                        QFAIL(qPrintable(QStringLiteral("%1,%2 wrong").arg(x).arg(y)));
                }
        } while (std::next_permutation(order.begin(), order.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); }));
    }
};

QTEST_MAIN(tst_PixelMath) // glyphs are drawn with the desktop's fonts
#include "tst_PixelMath.moc"
