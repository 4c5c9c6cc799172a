#include "Faces/AheadPicture.h"
#include "support/FaceRender.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace horvex;
using namespace Qt::StringLiterals;

namespace {

// Every drawing made, with the key it was for and whether it ran on the test's thread.
struct Drawing {
    int key;
    bool here;
};

QMutex drawingsMutex;
QList<Drawing> drawings;
QThread* testThread = nullptr;

QList<Drawing> drawingsFor(int key)
{
    QMutexLocker lock(&drawingsMutex);
    QList<Drawing> found;
    for (const Drawing& d : drawings)
        if (d.key == key)
            found.append(d);
    return found;
}

// A colour of its own for each key, so the picture shows which key it was made for.
Color colourOf(int key)
{
    return Color((key * 37 % 256) / 255.0, (key * 91 % 256) / 255.0, (key * 13 % 256) / 255.0);
}

void drawKey(GraphicsContext& context, const int& key)
{
    {
        QMutexLocker lock(&drawingsMutex);
        drawings.append({key, QThread::currentThread() == testThread});
    }
    context.fill(Path::rect(RectF(0, 0, 40, 30)), Shading::color(colourOf(key)));
}

// One frame of a face that shows `now` and will show `next`, on a fresh canvas.
template <typename Tag>
QImage frame(int now, int next, double scale = 1.0)
{
    return test::renderDrawing(
        QSize(40, 30),
        [&](GraphicsContext& context) { drawAheadPicture<Tag, int>(context, QSizeF(40, 30), now, next, drawKey); },
        std::nullopt, scale);
}

} // namespace

class tst_AheadPicture : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        testThread = QThread::currentThread();
        QMutexLocker lock(&drawingsMutex);
        drawings.clear();
    }

    void theComingPictureIsMadeOnAWorkerAndShownAsItComes()
    {
        struct Tag;
        QCOMPARE(test::pixelAt(frame<Tag>(5, 6), QPointF(20, 15)).toQColor(), colourOf(5).toQColor());
        QCOMPARE(drawingsFor(5).size(), 1);
        QVERIFY(drawingsFor(5).front().here);
        // The picture is reused on the next frame, which begins the coming one elsewhere.
        QCOMPARE(test::pixelAt(frame<Tag>(5, 6), QPointF(20, 15)).toQColor(), colourOf(5).toQColor());
        QCOMPARE(drawingsFor(5).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(drawingsFor(6).size(), 1, 30000);
        QVERIFY(!drawingsFor(6).front().here);

        // The moment comes: its picture is laid down, not drawn again.
        const QImage turned = frame<Tag>(6, 7);
        QCOMPARE(test::pixelAt(turned, QPointF(0, 0)).toQColor(), colourOf(6).toQColor());
        QCOMPARE(test::pixelAt(turned, QPointF(39, 29)).toQColor(), colourOf(6).toQColor());
        QCOMPARE(drawingsFor(6).size(), 1);
    }

    void aSingleDrawingBeginsNoComingPicture()
    {
        struct Tag;
        // Each frame wants a picture of its own, as a gallery or a one-off render does.
        for (int key = 20; key < 24; ++key)
            QCOMPARE(test::pixelAt(frame<Tag>(key, key + 1), QPointF(20, 15)).toQColor(), colourOf(key).toQColor());
        // A worker would have begun by the time the last frame is drawn a second time.
        frame<Tag>(23, 24);
        QTRY_COMPARE_WITH_TIMEOUT(drawingsFor(24).size(), 1, 30000);
        for (int key = 21; key < 24; ++key) {
            QCOMPARE(drawingsFor(key).size(), 1);
            QVERIFY(drawingsFor(key).front().here);
        }
    }

    void aPictureNotPreparedIsDrawnWhereItIsWanted()
    {
        struct Tag;
        frame<Tag>(30, 31);
        frame<Tag>(30, 31);
        QTRY_COMPARE_WITH_TIMEOUT(drawingsFor(31).size(), 1, 30000);
        // The clock jumps: the prepared picture is not shown in place of the one asked for.
        const QImage jumped = frame<Tag>(40, 41);
        QCOMPARE(test::pixelAt(jumped, QPointF(20, 15)).toQColor(), colourOf(40).toQColor());
        QCOMPARE(drawingsFor(40).size(), 1);
        QVERIFY(drawingsFor(40).front().here);
    }

    void aNewResolutionGetsAPictureOfItsOwn()
    {
        struct Tag;
        frame<Tag>(50, 51);
        frame<Tag>(50, 51);
        QTRY_COMPARE_WITH_TIMEOUT(drawingsFor(51).size(), 1, 30000);
        // Prepared at one pixel per point; wanted at two.
        const QImage sharp = frame<Tag>(51, 52, 2.0);
        QCOMPARE(sharp.size(), QSize(80, 60));
        QCOMPARE(test::pixelAt(sharp, QPointF(79, 59)).toQColor(), colourOf(51).toQColor());
        QCOMPARE(drawingsFor(51).size(), 2);
        QVERIFY(drawingsFor(51).back().here);
    }

    // A picture's clear margin is not composed, laid or added: only the area its drawing reached
    // is, and only that counts as drawn on the canvas.
    void onlyThePicturesInkIsComposed_data()
    {
        QTest::addColumn<bool>("added");
        QTest::newRow("laid") << false;
        QTest::newRow("added") << true;
    }
    void onlyThePicturesInkIsComposed()
    {
        QFETCH(bool, added);
        struct Tag;
        const int key = added ? 61 : 60;
        QRegion drawn;
        const QImage image = test::renderDrawing(
            QSize(40, 30),
            [&](GraphicsContext& context) {
                if (added)
                    context.setBlendMode(BlendMode::plusLighter);
                drawAheadPicture<Tag, int>(context, QSizeF(40, 30), key, key, [](GraphicsContext& g, const int& k) {
                    g.fill(Path::rect(RectF(10, 8, 6, 4)), Shading::color(colourOf(k)));
                });
                drawn = context.drawnArea();
            },
            Color::black());
        const QRect reached = drawn.boundingRect();
        QVERIFY2(QRect(6, 4, 14, 12).contains(reached), qPrintable(u"%1,%2 %3x%4"_s.arg(reached.x())
                                                                      .arg(reached.y())
                                                                      .arg(reached.width())
                                                                      .arg(reached.height())));
        // On black, laid or added, the ink shows its colour, and the rest of the canvas is as it was.
        QCOMPARE(test::pixelAt(image, QPointF(12, 10)).toQColor(), colourOf(key).toQColor());
        QCOMPARE(test::pixelAt(image, QPointF(30, 20)).toQColor(), QColor(Qt::black));
    }

    void aJobIsMadeOnceByWhoeverComesFirst()
    {
        std::atomic<int> made = 0;
        const auto make = [&] {
            ++made;
            QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            return Image(image);
        };
        // Taken before any worker began it: made here, and a late worker adds nothing.
        aheadpicture::Job taken(make);
        QCOMPARE(taken.take().qtImage().pixelColor(1, 1), QColor(Qt::red));
        taken.runOnWorker();
        QCOMPARE(made.load(), 1);

        // Made by a worker: taken as it is.
        aheadpicture::Job worked(make);
        worked.runOnWorker();
        QCOMPARE(worked.take().qtImage().pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(made.load(), 2);

        // Dropped before a worker came to it: never made.
        aheadpicture::Job dropped(make);
        dropped.drop();
        dropped.runOnWorker();
        QCOMPARE(made.load(), 2);
    }
};

QTEST_MAIN(tst_AheadPicture)
#include "tst_AheadPicture.moc"
