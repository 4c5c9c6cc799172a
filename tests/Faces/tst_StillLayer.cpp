// A kept picture is composed frame after frame only where its ink is said to lie: that must hold
// every pixel its drawing set, and no clear margin round them (a text's drawing reaches a whole
// font size round its line, which, composed each frame, costs pixels and meets the neighbours).

#include "Faces/StillLayer.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <functional>

using namespace horvex;

using Draw = std::function<void(GraphicsContext&)>;
Q_DECLARE_METATYPE(Draw)

class tst_StillLayer : public QObject {
    Q_OBJECT
private slots:
    void inkHoldsWhatTheDrawingSetAndNoMore_data();
    void inkHoldsWhatTheDrawingSetAndNoMore();
};

void tst_StillLayer::inkHoldsWhatTheDrawingSetAndNoMore_data()
{
    QTest::addColumn<Draw>("draw");
    QTest::addColumn<bool>("inked");
    const Color green(0.2, 0.8, 0.4);
    QTest::newRow("a digit") << Draw([](GraphicsContext& c) {
        c.draw(Text(QStringLiteral("7")).font(Font::system(30, FontWeight::semibold, FontDesign::monospaced))
                   .foregroundColor(Color(1, 1, 1, 0.55)),
               PointF(80, 60), UnitPoint::center());
    }) << true;
    QTest::newRow("a disc") << Draw([green](GraphicsContext& c) {
        c.fill(Path::ellipse(QRectF(30.5, 20.25, 50, 50)), Shading::color(green));
    }) << true;
    QTest::newRow("a ring and a faint digit apart") << Draw([green](GraphicsContext& c) {
        c.stroke(Path::ellipse(QRectF(10, 10, 40, 40)), Shading::color(green), 1);
        c.draw(Text(QStringLiteral("1")).font(Font::system(12)).foregroundColor(Color(1, 1, 1, 0.1)), PointF(140, 100),
               UnitPoint::center());
    }) << true;
    QTest::newRow("to the edges") << Draw([green](GraphicsContext& c) {
        c.stroke(Path::rect(QRectF(0, 0, 160, 120)), Shading::color(green), 4);
    }) << true;
    QTest::newRow("a space") << Draw([](GraphicsContext& c) {
        c.draw(Text(QStringLiteral(" ")).font(Font::system(30)).foregroundColor(Color(1, 1, 1)), PointF(80, 60),
               UnitPoint::center());
    }) << false;
}

void tst_StillLayer::inkHoldsWhatTheDrawingSetAndNoMore()
{
    QFETCH(Draw, draw);
    QFETCH(bool, inked);
    QImage pixels;
    const Image picture = drawKeptPicture(pixels, QSize(160, 120), QPointF(0, 0), 1, draw);
    QVERIFY(!picture.isNull());
    QVERIFY(picture.ink());
    const QRegion ink = *picture.ink();
    QCOMPARE(!ink.isEmpty(), inked);
    // Outside the ink every pixel is transparent black: composing the ink alone composes it all.
    const QImage& image = picture.qtImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0 && !ink.contains(QPoint(x, y)))
                QFAIL(qPrintable(QStringLiteral("%1,%2 set outside the ink").arg(x).arg(y)));
    if (!inked)
        return;
    // And each edge of its bounds holds a pixel the drawing set: no clear row or column round it.
    const QRect bounds = ink.boundingRect();
    const auto setAlong = [&](QPoint from, QPoint step, int count) {
        for (int i = 0; i < count; ++i)
            if (image.pixel(from + i * step) != 0)
                return true;
        return false;
    };
    QVERIFY(setAlong(bounds.topLeft(), QPoint(1, 0), bounds.width()));
    QVERIFY(setAlong(bounds.bottomLeft(), QPoint(1, 0), bounds.width()));
    QVERIFY(setAlong(bounds.topLeft(), QPoint(0, 1), bounds.height()));
    QVERIFY(setAlong(bounds.topRight(), QPoint(0, 1), bounds.height()));
}

QTEST_MAIN(tst_StillLayer)
#include "tst_StillLayer.moc"
