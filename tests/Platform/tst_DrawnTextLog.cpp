// The log of drawn texts that tests use to see where a face's words land.

#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/GraphicsContextPrivate.h"
#include "support/FaceRender.h"

#include <QtTest>

using namespace horvex;

namespace {

// Draws on a fresh canvas with the log set, returning the image and the log.
std::vector<DrawnText> logged(QSize size, double scale, const std::function<void(GraphicsContext&)>& draw,
                              QImage* image = nullptr)
{
    std::vector<DrawnText> log;
    drawnTextLog() = &log;
    const QImage drawn = test::renderDrawing(size, draw, std::nullopt, scale);
    drawnTextLog() = nullptr;
    if (image)
        *image = drawn;
    return log;
}

} // namespace

class TestDrawnTextLog : public QObject {
    Q_OBJECT
private slots:
    // The logged box is the drawn ink's bounding box in the canvas's pixels, at any
    // scale and under a turn.
    void inkBoxMatchesThePixels_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("turn");
        QTest::newRow("1x") << 1.0 << 0.0;
        QTest::newRow("2x") << 2.0 << 0.0;
        QTest::newRow("turned") << 1.0 << 0.5;
    }
    void inkBoxMatchesThePixels()
    {
        QFETCH(double, scale);
        QFETCH(double, turn);
        QImage image;
        const auto log = logged(QSize(300, 200), scale, [&](GraphicsContext& c) {
            c.translateBy(150, 100);
            c.rotate(turn);
            c.draw(Text(QStringLiteral("Hg 42")).font(Font::system(40, FontWeight::bold)).foregroundColor(Color::white()),
                   PointF(0, 0));
        }, &image);
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(log[0].text, QStringLiteral("Hg 42"));
        const QRect pixels = test::inkBounds(image, Qt::transparent, 32);
        const QRectF& ink = log[0].ink;
        QVERIFY2(std::abs(ink.left() - pixels.left()) <= 1 && std::abs(ink.right() - pixels.right() - 1) <= 1
                     && std::abs(ink.top() - pixels.top()) <= 1 && std::abs(ink.bottom() - pixels.bottom() - 1) <= 1,
                 qPrintable(QStringLiteral("logged %1,%2 %3x%4, pixels %5,%6 %7x%8")
                                .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                .arg(pixels.x()).arg(pixels.y()).arg(pixels.width()).arg(pixels.height())));
    }

    // Text set partly off the canvas shows beyond it in the log, and empty text is
    // logged without ink; nothing is logged without a log.
    void edges()
    {
        const auto log = logged(QSize(100, 100), 1, [](GraphicsContext& c) {
            c.draw(Text(QStringLiteral("OVER THE EDGE")).font(Font::system(30)), PointF(90, 50));
            c.draw(Text(QStringLiteral(" ")).font(Font::system(20)), PointF(50, 50));
        });
        QCOMPARE(log.size(), size_t(2));
        QCOMPARE(log[0].text, QStringLiteral("OVER THE EDGE"));
        QVERIFY(log[0].ink.right() > 100 && log[0].ink.left() < 100);
        QVERIFY(log[1].ink.isEmpty());
        QVERIFY(drawnTextLog() == nullptr);
        test::renderDrawing(QSize(50, 50), [](GraphicsContext& c) {
            c.draw(Text(QStringLiteral("quiet")).font(Font::system(20)), PointF(25, 25));
        });
        QVERIFY(drawnTextLog() == nullptr);
    }
};

QTEST_MAIN(TestDrawnTextLog)
#include "tst_DrawnTextLog.moc"
