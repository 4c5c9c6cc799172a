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

    // Text drawn into a picture (a context on an image of its own, as faces keep their slow
    // parts) is logged where the picture lands, as often as it lands, in the canvas's pixels:
    // its box is the ink the canvas shows, and its coverage lies over that ink.
    void textInAPictureIsLoggedWhereThePictureLands_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("times");
        QTest::newRow("laid at a shift") << "shift" << 1.0 << 1;
        QTest::newRow("laid at a shift, 2x") << "shift" << 2.0 << 1;
        QTest::newRow("laid twice") << "twice" << 1.0 << 2;
        QTest::newRow("laid enlarged") << "enlarged" << 1.0 << 1;
        QTest::newRow("laid on a turned canvas") << "turned" << 1.0 << 1;
        QTest::newRow("a piece of it laid") << "piece" << 1.0 << 1;
        QTest::newRow("within a picture") << "nested" << 2.0 << 1;
        QTest::newRow("never laid") << "never" << 1.0 << 0;
    }
    void textInAPictureIsLoggedWhereThePictureLands()
    {
        QFETCH(QString, how);
        QFETCH(double, scale);
        QFETCH(int, times);
        const Text word = Text(QStringLiteral("Hg 42")).font(Font::system(30, FontWeight::bold)).foregroundColor(Color::white());
        // The word in a picture of its own, 140 by 50 points at the canvas's resolution.
        const auto picture = [&](double resolution) {
            QImage pixels(int(140 * resolution), int(50 * resolution), QImage::Format_ARGB32_Premultiplied);
            pixels.fill(Qt::transparent);
            {
                GraphicsContext g(pixels, resolution);
                g.draw(word, PointF(70, 25));
            }
            return Image(pixels);
        };
        QImage image;
        const auto log = logged(QSize(400, 300), scale, [&](GraphicsContext& c) {
            if (how == QLatin1String("shift")) {
                c.draw(picture(scale), RectF(217, 131, 140, 50));
            } else if (how == QLatin1String("twice")) {
                const Image kept = picture(scale);
                c.draw(kept, RectF(10, 20, 140, 50));
                c.draw(kept, RectF(230, 210, 140, 50));
            } else if (how == QLatin1String("enlarged")) {
                c.draw(picture(scale), RectF(40, 60, 280, 100));
            } else if (how == QLatin1String("turned")) {
                c.translateBy(200, 150);
                c.rotate(0.6);
                c.draw(picture(scale), RectF(-70, -25, 140, 50));
            } else if (how == QLatin1String("piece")) {
                // The right half of the word, laid at the canvas's left.
                c.draw(picture(scale).cropped(QRect(70, 0, 70, 50)), RectF(5, 200, 70, 50));
            } else if (how == QLatin1String("nested")) {
                QImage outer(int(300 * scale), int(200 * scale), QImage::Format_ARGB32_Premultiplied);
                outer.fill(Qt::transparent);
                {
                    GraphicsContext g(outer, scale);
                    g.draw(picture(scale), RectF(100, 120, 140, 50));
                }
                c.draw(Image(outer), RectF(60, 30, 300, 200));
            } else {
                picture(scale);
            }
        }, &image);
        QCOMPARE(int(log.size()), times);
        if (times == 0)
            return;
        // Each landing's box holds the ink the canvas shows, a pixel or two of smoothing aside.
        QRect shown;
        for (const DrawnText& text : log) {
            QCOMPARE(text.text, QStringLiteral("Hg 42"));
            const QRect pixels = test::inkBounds(image.copy(text.ink.toAlignedRect().adjusted(-6, -6, 6, 6)),
                                                 Qt::transparent, 32)
                                     .translated(text.ink.toAlignedRect().topLeft() - QPoint(6, 6));
            shown = shown.united(pixels);
            const QRectF& ink = text.ink;
            QVERIFY2(!pixels.isEmpty() && std::abs(ink.left() - pixels.left()) <= 2
                         && std::abs(ink.right() - pixels.right() - 1) <= 2 && std::abs(ink.top() - pixels.top()) <= 2
                         && std::abs(ink.bottom() - pixels.bottom() - 1) <= 2,
                     qPrintable(QStringLiteral("logged %1,%2 %3x%4, pixels %5,%6 %7x%8")
                                    .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                    .arg(pixels.x()).arg(pixels.y()).arg(pixels.width()).arg(pixels.height())));
            // Where the coverage says the glyphs are solid, the canvas shows them.
            int solid = 0, shownSolid = 0;
            for (int y = 0; y < text.coverage.height(); ++y)
                for (int x = 0; x < text.coverage.width(); ++x)
                    if (qAlpha(text.coverage.pixel(x, y)) >= 230) {
                        ++solid;
                        const QPoint at = text.coverageOrigin + QPoint(x, y);
                        shownSolid += image.rect().contains(at) && qAlpha(image.pixel(at)) >= 128;
                    }
            QVERIFY(solid > 20);
            QVERIFY2(shownSolid >= 0.95 * solid, qPrintable(QStringLiteral("%1 of %2").arg(shownSolid).arg(solid)));
        }
        // And nothing the canvas shows is left out of the boxes.
        QCOMPARE(shown, test::inkBounds(image, Qt::transparent, 32));
    }

    // A text a face marks as an ornament is drawn to the pixel as it would be unmarked, and is
    // logged as an ornament however it reaches the canvas: resolved first, in a layer, in a picture
    // laid on the canvas. A text joined from an ornament and a read text is read.
    void anOrnamentIsLoggedAsSuchAndDrawnTheSame_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("marked");    // the word is marked as an ornament
        QTest::addColumn<bool>("ornament");  // what the log says
        for (const char* how : {"drawn", "resolved", "in a layer", "in a picture"})
            for (const bool marked : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(how), marked ? "marked" : "unmarked")))
                    << QString::fromLatin1(how) << marked << marked;
        QTest::newRow("joined to a read text") << "joined" << true << false;
        QTest::newRow("joined to an ornament") << "joined ornaments" << true << true;
        QTest::newRow("marked, then unmarked") << "unmarked" << true << false;
    }
    void anOrnamentIsLoggedAsSuchAndDrawnTheSame()
    {
        QFETCH(QString, how);
        QFETCH(bool, marked);
        QFETCH(bool, ornament);
        const Text word = Text(QStringLiteral("Hg 42")).font(Font::system(30, FontWeight::bold)).foregroundColor(Color::white(0.2));
        const auto drawing = [&](bool mark) {
            return [&, mark](GraphicsContext& c) {
                const Text text = mark ? word.ornament() : word;
                if (how == QLatin1String("drawn"))
                    c.draw(text, PointF(100, 50));
                else if (how == QLatin1String("resolved"))
                    c.draw(c.resolve(text), PointF(100, 50));
                else if (how == QLatin1String("in a layer"))
                    c.drawLayer([&](GraphicsContext& layer) {
                        layer.addFilter(Filter::shadow(Color::white(0.5), 3));
                        layer.draw(text, PointF(100, 50));
                    });
                else if (how == QLatin1String("in a picture")) {
                    QImage pixels(200, 100, QImage::Format_ARGB32_Premultiplied);
                    pixels.fill(Qt::transparent);
                    {
                        GraphicsContext g(pixels, 1.0);
                        g.draw(text, PointF(100, 50));
                    }
                    c.draw(Image(pixels), RectF(0, 0, 200, 100));
                } else if (how == QLatin1String("joined"))
                    c.draw(text + Text(QStringLiteral(" pm")).font(Font::system(30)), PointF(100, 50));
                else if (how == QLatin1String("joined ornaments"))
                    c.draw(text + Text(QStringLiteral(" pm")).font(Font::system(30)).ornament(), PointF(100, 50));
                else
                    c.draw(text.ornament(false), PointF(100, 50));
            };
        };
        QImage markedImage, unmarkedImage;
        const auto log = logged(QSize(200, 100), 2, drawing(marked), &markedImage);
        logged(QSize(200, 100), 2, drawing(false), &unmarkedImage);
        QCOMPARE(log.size(), size_t(1));
        QVERIFY(!log[0].ink.isEmpty());
        QCOMPARE(log[0].ornament, ornament);
        QVERIFY(markedImage == unmarkedImage);
    }

    // A kept picture drawn again while no log is set holds none of its old words: laid under a
    // log set once more (the same one), it logs nothing rather than what it no longer shows.
    void aPictureDrawnAgainWithoutTheLogForgetsItsWords()
    {
        QImage pixels(140, 50, QImage::Format_ARGB32_Premultiplied);
        const auto drawPicture = [&pixels](const QString& word) {
            pixels.fill(Qt::transparent);
            GraphicsContext g(pixels, 1.0);
            g.draw(Text(word).font(Font::system(30)).foregroundColor(Color::white()), PointF(70, 25));
        };
        const qint64 identity = pixels.cacheKey() >> 32;
        std::vector<DrawnText> log;
        drawnTextLog() = &log;
        test::renderDrawing(QSize(300, 100), [&](GraphicsContext& c) {
            drawPicture(QStringLiteral("old"));
            c.draw(Image(pixels), RectF(10, 10, 140, 50));
        });
        QCOMPARE(log.size(), size_t(1));
        drawnTextLog() = nullptr;
        test::renderDrawing(QSize(300, 100), [&](GraphicsContext&) { drawPicture(QStringLiteral("new")); });
        log.clear();
        drawnTextLog() = &log;
        test::renderDrawing(QSize(300, 100), [&](GraphicsContext& c) { c.draw(Image(pixels), RectF(10, 10, 140, 50)); });
        drawnTextLog() = nullptr;
        QCOMPARE(pixels.cacheKey() >> 32, identity); // the same picture throughout
        QVERIFY2(log.empty(), qPrintable(log.empty() ? QString() : log.front().text));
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
