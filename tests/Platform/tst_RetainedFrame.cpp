// A retained frame drawn into again holding what it held is exactly the same drawing on a plain
// ground, whatever the drawing does with the pictures held.

#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/Surface/RetainedFrame.h"

#include <QPainter>
#include <QSet>
#include <QTest>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

using namespace horvex;

using Draw = std::function<void(GraphicsContext&)>;
Q_DECLARE_METATYPE(Draw)
Q_DECLARE_METATYPE(QList<Draw>)

class tst_RetainedFrame : public QObject {
    Q_OBJECT
private slots:
    void heldPicturesLeaveTheCanvasAsDrawnAfresh_data();
    void heldPicturesLeaveTheCanvasAsDrawnAfresh();
    void aHeldPictureInPlaceIsNotComposedAgain();
    void drawnAgainHoldingNothing_data() { heldPicturesLeaveTheCanvasAsDrawnAfresh_data(); }
    void drawnAgainHoldingNothing();
    void drawnInPlaceThePictureBeforeStaysAtHand_data() { heldPicturesLeaveTheCanvasAsDrawnAfresh_data(); }
    void drawnInPlaceThePictureBeforeStaysAtHand();
    void drawingInPlaceIsRefusedWhereEveryPixelWouldChange();
    void turnAfterTurnInPlace_data();
    void turnAfterTurnInPlace();
    void aTurnOfFewChangesKeepsTheBuffersForTheNext();
};

namespace {
// Kept pictures with known ink, the same images (and so the same keys) for every row.
const Image& keptPicture(int which)
{
    static const std::array<Image, 3> pictures = [] {
        std::array<Image, 3> made;
        for (int i = 0; i < 3; ++i) {
            QImage pixels(100, 80, QImage::Format_ARGB32_Premultiplied);
            pixels.fill(Qt::transparent);
            GraphicsContext c(pixels);
            c.fill(Path::ellipse(QRectF(5.5 + 10 * i, 6.2, 40, 40)), Shading::color(Color(0.3, 0.9 - 0.3 * i, 0.6)));
            c.stroke(Path::ellipse(QRectF(60.5, 40.5, 30, 30)), Shading::color(Color(0.9, 0.9, 0.9, 0.6)), 1);
            c.draw(Text(QString::number(i)).font(Font::system(14)).foregroundColor(Color(1, 1, 1, 0.55)), PointF(70, 15));
            made[size_t(i)] = Image(pixels, c.drawnArea());
        }
        return made;
    }();
    return pictures[size_t(which)];
}

void lay(GraphicsContext& c, int which, QPointF at) { c.draw(keptPicture(which), QRectF(at, QSizeF(100, 80))); }

// A kept picture opaque all over (its ink the whole of it), shaded from `colour` across and down
// so that no two of its rows or columns are alike: pictures of one size put pieces of one size
// aside where they replace each other.
void spot(GraphicsContext& c, QColor colour, QRect at)
{
    static std::map<std::tuple<QRgb, int, int>, Image> made;
    Image& picture = made[{colour.rgba(), at.width(), at.height()}];
    if (picture.isNull()) {
        QImage pixels(at.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                pixels.setPixel(x, y, qRgb(colour.red() ^ (x * 9), colour.green() ^ (y * 7), colour.blue()));
        picture = Image(pixels, QRegion(pixels.rect()));
    }
    c.draw(picture, QRectF(at));
}

// A ring with a disc of one of three sizes in it (none, small, large), transparent round it: the
// pictures share their ring and differ only inside it, as a dot lit or not does.
void dot(GraphicsContext& c, int fill, QPoint at)
{
    static const std::array<Image, 3> pictures = [] {
        std::array<Image, 3> made;
        for (int i = 0; i < 3; ++i) {
            QImage pixels(32, 32, QImage::Format_ARGB32_Premultiplied);
            pixels.fill(Qt::transparent);
            QPainter p(&pixels);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(200, 220, 90), 2));
            p.drawEllipse(QRectF(3, 3, 26, 26));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(240, 120, 40));
            if (i > 0)
                p.drawEllipse(QPointF(16, 16), 4.0 * i, 4.0 * i);
            p.end();
            made[size_t(i)] = Image(pixels, QRegion(pixels.rect()));
        }
        return made;
    }();
    c.draw(pictures[size_t(fill)], QRectF(at, QSizeF(32, 32)));
}

void disc(GraphicsContext& c, QRectF r) { c.fill(Path::ellipse(r), Shading::color(Color(0.9, 0.3, 0.2, 0.7))); }

// The drawing's own pixels of an area: every one replaced unread, or each dimmed from what lies
// there (the ground, where nothing was drawn before).
void replacePixels(GraphicsContext& c, QRectF area)
{
    std::optional<QImage> pixels = c.canvasPixels(area, GraphicsContext::CanvasUse::replaceAll);
    QVERIFY(pixels);
    for (int y = 0; y < pixels->height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(pixels->scanLine(y));
        for (int x = 0; x < pixels->width(); ++x)
            line[x] = qRgb(x % 256, y % 256, 90);
    }
}

void dimPixels(GraphicsContext& c, QRectF area)
{
    std::optional<QImage> pixels = c.canvasPixels(area);
    QVERIFY(pixels);
    for (int y = 0; y < pixels->height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(pixels->scanLine(y));
        for (int x = 0; x < pixels->width(); ++x)
            line[x] = 0xff000000u | ((line[x] >> 1) & 0x7f7f7fu);
    }
}

const QColor kGround(20, 40, 60);

// A frame of 300 by 200 pixels drawn once with `first`, holding its pictures.
RetainedFrame drawnOnce(const Draw& first)
{
    RetainedFrame frame;
    frame.redraw(QSize(300, 200), 1, kGround, RetainedFrame::Holding::pictures, first);
    return frame;
}

QImage drawnFresh(QSize size, const QColor& ground, const Draw& draw)
{
    QImage fresh(size, QImage::Format_ARGB32_Premultiplied);
    fresh.fill(ground);
    GraphicsContext c(fresh);
    draw(c);
    return fresh;
}

// The smallest rectangle holding every pixel where two images of one size differ.
QRect differing(const QImage& a, const QImage& b)
{
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}
} // namespace

void tst_RetainedFrame::heldPicturesLeaveTheCanvasAsDrawnAfresh_data()
{
    QTest::addColumn<Draw>("before");
    QTest::addColumn<Draw>("then");
    const Draw two = [](GraphicsContext& c) {
        lay(c, 0, {10, 10});
        lay(c, 1, {150, 30});
        disc(c, QRectF(120, 130, 30, 30));
    };
    QTest::newRow("the same again") << two << two;
    QTest::newRow("one moved") << two << Draw([](GraphicsContext& c) {
        lay(c, 0, {12, 10});
        lay(c, 1, {150, 30});
    });
    QTest::newRow("one no longer drawn") << two << Draw([](GraphicsContext& c) { lay(c, 1, {150, 30}); });
    QTest::newRow("another in its place") << two << Draw([](GraphicsContext& c) {
        lay(c, 2, {10, 10});
        lay(c, 1, {150, 30});
    });
    QTest::newRow("something under it first") << two << Draw([](GraphicsContext& c) {
        disc(c, QRectF(0, 0, 60, 60));
        lay(c, 0, {10, 10});
        lay(c, 1, {150, 30});
    });
    QTest::newRow("something over it after") << two << Draw([](GraphicsContext& c) {
        lay(c, 0, {10, 10});
        disc(c, QRectF(0, 0, 60, 60));
        lay(c, 1, {150, 30});
    });
    QTest::newRow("drawn twice") << two << Draw([](GraphicsContext& c) {
        lay(c, 0, {10, 10});
        lay(c, 0, {10, 10});
    });
    QTest::newRow("half see-through") << two << Draw([](GraphicsContext& c) {
        c.setOpacity(0.5);
        lay(c, 0, {10, 10});
    });
    QTest::newRow("clipped") << two << Draw([](GraphicsContext& c) {
        c.clip(Path::ellipse(QRectF(10, 10, 40, 40)));
        lay(c, 0, {10, 10});
    });
    QTest::newRow("in a plain layer") << two << Draw([](GraphicsContext& c) {
        c.drawLayer([](GraphicsContext& l) { lay(l, 0, {10, 10}); });
        lay(c, 1, {150, 30});
    });
    QTest::newRow("in a see-through layer") << two << Draw([](GraphicsContext& c) {
        c.setOpacity(0.6);
        c.drawLayer([](GraphicsContext& l) { lay(l, 0, {10, 10}); });
    });
    QTest::newRow("partly off the canvas") << Draw([](GraphicsContext& c) { lay(c, 1, {250, 150}); })
                                           << Draw([](GraphicsContext& c) { lay(c, 1, {250, 150}); });
    QTest::newRow("covered in part before, whole now") << Draw([](GraphicsContext& c) {
        lay(c, 0, {10, 10});
        disc(c, QRectF(20, 20, 20, 20));
    }) << Draw([](GraphicsContext& c) { lay(c, 0, {10, 10}); });
    // A retained frame's clear waits for the drawing: pixels replaced unread spare it, and only them.
    QTest::newRow("pixels all replaced") << two << Draw([](GraphicsContext& c) {
        replacePixels(c, QRectF(0, 0, 300, 200));
        disc(c, QRectF(120, 130, 30, 30));
    });
    QTest::newRow("pixels replaced in part") << two << Draw([](GraphicsContext& c) {
        replacePixels(c, QRectF(100, 20, 120, 100));
        lay(c, 1, {150, 30});
    });
    QTest::newRow("pixels drawn over") << two << Draw([](GraphicsContext& c) {
        dimPixels(c, QRectF(0, 0, 200, 120));
        lay(c, 1, {150, 30});
    });
    QTest::newRow("two overlapping") << Draw([](GraphicsContext& c) {
        lay(c, 0, {10, 10});
        lay(c, 1, {40, 20});
    }) << Draw([](GraphicsContext& c) {
        lay(c, 0, {10, 10});
        lay(c, 1, {40, 20});
    });
}

// The next drawing into a canvas holding the last one's pictures (as a once-a-second face's
// spare buffer does) must leave it exactly as the same drawing on a plain ground.
void tst_RetainedFrame::heldPicturesLeaveTheCanvasAsDrawnAfresh()
{
    QFETCH(Draw, before);
    QFETCH(Draw, then);
    RetainedFrame frame = drawnOnce(before);
    QVERIFY(!frame.held().empty());
    frame.redraw(QSize(300, 200), 1, kGround, RetainedFrame::Holding::pictures, then);
    QCOMPARE(frame.image(), drawnFresh(frame.size(), kGround, then));
}

// A picture drawn many times a second holds nothing from one drawing to the next, and only what
// the drawing before reached is cleared: the frame is still exactly the next drawing on a plain
// ground, after a drawing holding nothing and after one holding its pictures alike.
void tst_RetainedFrame::drawnAgainHoldingNothing()
{
    QFETCH(Draw, before);
    QFETCH(Draw, then);
    for (const auto holding : {RetainedFrame::Holding::none, RetainedFrame::Holding::pictures}) {
        RetainedFrame frame;
        frame.redraw(QSize(300, 200), 1, kGround, holding, before);
        frame.redraw(QSize(300, 200), 1, kGround, RetainedFrame::Holding::none, then);
        QCOMPARE(frame.image(), drawnFresh(frame.size(), kGround, then));
        QVERIFY(frame.held().empty());
        // And again, over a drawing that held nothing.
        frame.redraw(QSize(300, 200), 1, kGround, RetainedFrame::Holding::none, before);
        QCOMPARE(frame.image(), drawnFresh(frame.size(), kGround, before));
    }
}

// Drawn in place while the picture before is still on show, the frame becomes the next drawing
// exactly, its pieces laid back give the picture before exactly, they say where the two differ,
// and they keep only what the drawing changed.
void tst_RetainedFrame::drawnInPlaceThePictureBeforeStaysAtHand()
{
    QFETCH(Draw, before);
    QFETCH(Draw, then);
    RetainedFrame frame = drawnOnce(before);
    const QImage shown = frame.image().copy();
    const QRegion drawnBefore = frame.drawnArea();
    QVERIFY(frame.redrawKeepingBefore(QSize(300, 200), 1, kGround, then));
    const QImage next = drawnFresh(frame.size(), kGround, then);
    QCOMPARE(frame.image(), next);

    QImage givenBack = frame.image().copy();
    QRegion kept;
    for (const FramePiece& piece : frame.before()) {
        QPainter(&givenBack).drawImage(piece.at, piece.pixels);
        QVERIFY(!kept.intersects(QRect(piece.at, piece.pixels.size()))); // each pixel kept once
        kept += QRect(piece.at, piece.pixels.size());
    }
    QCOMPARE(givenBack, shown);
    // Every differing pixel is in the changed area, which lies within what was kept.
    QRegion changed;
    qint64 changedArea = 0;
    const std::vector<QRect> said = frame.changedSinceBefore();
    for (const QRect& r : said) {
        changed += r;
        changedArea += qint64(r.width()) * r.height();
    }
    // The shapes that changed, not the rectangles round them: at most a sixteenth more pixels, or
    // a few hundred a rectangle.
    qint64 differingPixels = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differingPixels += shown.pixel(x, y) != next.pixel(x, y);
    QVERIFY2(changedArea * 16 <= differingPixels * 17 + 16 * qint64(rectangleGracePixels) * qint64(said.size()),
             qPrintable(QStringLiteral("%1 pixels in %2 rectangles said for %3 that differ")
                            .arg(changedArea).arg(said.size()).arg(differingPixels)));
    QCOMPARE(changed.boundingRect(), differing(shown, next));
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != next.pixel(x, y))
                QVERIFY2(changed.contains(QPoint(x, y)), qPrintable(QStringLiteral("%1,%2 changed unsaid").arg(x).arg(y)));
    QVERIFY((changed - kept).isEmpty());
    // Only what either drawing reached can have been kept; where a held picture is drawn again
    // in place, nothing is.
    QVERIFY((kept - drawnBefore - frame.drawnArea()).isEmpty());
    if (QByteArray(QTest::currentDataTag()) == "the same again")
        QVERIFY(!kept.intersects(QRect(10, 10, 100, 80)) && !kept.intersects(QRect(150, 30, 100, 80)));

    frame.dropBefore();
    QVERIFY(frame.before().empty());
    QCOMPARE(frame.image(), next);
}

// Another size, ratio or ground changes every pixel: the frame is left as it is, for a drawing
// afresh.
void tst_RetainedFrame::drawingInPlaceIsRefusedWhereEveryPixelWouldChange()
{
    const QColor ground = kGround;
    const Draw draw = [](GraphicsContext& c) { lay(c, 0, {10, 10}); };
    RetainedFrame never;
    QVERIFY(!never.redrawKeepingBefore(QSize(300, 200), 1, ground, draw));
    QVERIFY(never.isNull());
    struct Asked {
        QSize size;
        double ratio;
        QColor ground;
    };
    for (const Asked& asked : {Asked{QSize(301, 200), 1, ground}, Asked{QSize(300, 200), 2, ground},
                               Asked{QSize(300, 200), 1, QColor(21, 40, 60)}}) {
        RetainedFrame frame = drawnOnce(draw);
        const QImage shown = frame.image().copy();
        QVERIFY(!frame.redrawKeepingBefore(asked.size, asked.ratio, asked.ground, draw));
        QCOMPARE(frame.image(), shown);
        QVERIFY(frame.before().empty());
    }
}

// What is held and drawn again at its place is left as it is: a mark put there stays, and is
// gone once the picture moves by a pixel.
void tst_RetainedFrame::aHeldPictureInPlaceIsNotComposedAgain()
{
    const QColor ground(20, 40, 60);
    const QPoint mark(30, 30); // inside picture 0's disc, laid at (10, 10)
    for (const QPointF at : {QPointF(10, 10), QPointF(11, 10)}) {
        RetainedFrame frame;
        frame.redraw(QSize(200, 150), 1, ground, RetainedFrame::Holding::pictures, [](GraphicsContext& c) {
            lay(c, 0, {10, 10});
            disc(c, QRectF(150, 100, 20, 20));
        });
        QCOMPARE(frame.held().size(), size_t(1));
        QCOMPARE(frame.held().front().at, QPoint(10, 10));
        QVERIFY(frame.held().front().alone.contains(mark));
        QVERIFY(!frame.held().front().alone.intersects(QRect(150, 100, 20, 20)));
        // A mark put behind the frame's back shows whether the picture is composed again.
        const_cast<QImage&>(frame.image()).setPixelColor(mark, Qt::magenta);
        frame.redraw(QSize(200, 150), 1, ground, RetainedFrame::Holding::pictures,
                     [at](GraphicsContext& c) { lay(c, 0, at); });
        QCOMPARE(frame.image().pixelColor(mark) == QColor(Qt::magenta), at == QPointF(10, 10));
    }
}

void tst_RetainedFrame::turnAfterTurnInPlace_data()
{
    QTest::addColumn<QList<Draw>>("turns");
    QTest::addColumn<bool>("shown");      // each turn goes on show, its pieces let go, before the next
    QTest::addColumn<bool>("piecesHeld"); // whoever shows the pieces holds on to them past that
    const QColor green(40, 200, 90), amber(230, 160, 20), white(250, 250, 250);
    const auto lit = [](QColor colour, QRect at) {
        return Draw([colour, at](GraphicsContext& c) {
            spot(c, colour, at);
            spot(c, QColor(90, 90, 200), QRect(200, 120, 30, 30));
        });
    };
    // A dot changing colour in place each turn: a piece of one size each time.
    const QList<Draw> sameSize{lit(green, {40, 40, 24, 24}), lit(amber, {40, 40, 24, 24}), lit(green, {40, 40, 24, 24}),
                               lit(white, {40, 40, 24, 24})};
    QTest::newRow("the same change each turn") << sameSize << true << false;
    QTest::newRow("drawn over, not shown") << sameSize << false << false;
    QTest::newRow("pieces held past the turn") << sameSize << true << true;
    // Pieces of another size after reused ones: larger, smaller, as wide but taller, moved, and two
    // where there was one.
    const QList<Draw> sizes{lit(green, {40, 40, 24, 24}), lit(amber, {40, 40, 24, 24}), lit(green, {36, 36, 32, 32}),
                            lit(amber, {40, 40, 24, 24}), lit(green, {40, 40, 24, 30}), lit(amber, {40, 40, 24, 24}),
                            lit(white, {44, 40, 24, 24}),
                            Draw([=](GraphicsContext& c) {
                                spot(c, green, {44, 40, 24, 24});
                                spot(c, amber, {100, 40, 24, 24});
                            }),
                            lit(white, {44, 40, 24, 24})};
    // Pictures taking turns at one place, as a dot lit and not: each change comes again, the same,
    // unless something else lands on the picture after it (here on the ring they share, which
    // the change alone leaves as it was).
    const auto filled = [](int fill, bool drawnOver) {
        return Draw([fill, drawnOver](GraphicsContext& c) {
            dot(c, fill, {40, 40});
            spot(c, QColor(90, 90, 200), QRect(200, 120, 30, 30));
            if (drawnOver)
                disc(c, QRectF(41, 50, 8, 12));
        });
    };
    const QList<Draw> takingTurns{filled(0, false), filled(1, false), filled(2, false), filled(0, false),
                                  filled(1, false), filled(2, false), filled(1, false), filled(2, true),
                                  filled(0, false), filled(1, false), filled(2, false), filled(1, true),
                                  filled(0, false), filled(1, false)};
    QTest::newRow("pictures taking turns at one place") << takingTurns << true << false;
    QTest::newRow("taking turns, drawn over") << takingTurns << false << false;
    QTest::newRow("a piece of a new size after a reused one") << sizes << true << false;
    QTest::newRow("new sizes, drawn over") << sizes << false << false;
    QTest::newRow("new sizes, pieces held") << sizes << true << true;
}

// Turn after turn drawn in place, as a once-a-second face is: each time the frame is the drawing
// exactly, its pieces give back the turn before exactly and say where it changed, and pieces given
// out keep the pixels they were given, whatever later turns do with the buffers they leave.
void tst_RetainedFrame::turnAfterTurnInPlace()
{
    QFETCH(QList<Draw>, turns);
    QFETCH(bool, shown);
    QFETCH(bool, piecesHeld);
    RetainedFrame frame = drawnOnce(turns.front());
    struct Given {
        FramePiece piece;   // as handed out, sharing the frame's buffer
        QImage pixelsThen;  // a copy of its pixels as they were
    };
    std::vector<Given> given;
    for (qsizetype turn = 1; turn < turns.size(); ++turn) {
        const QImage before = frame.image().copy();
        QVERIFY(frame.redrawKeepingBefore(QSize(300, 200), 1, kGround, turns[turn]));
        const QImage next = drawnFresh(frame.size(), kGround, turns[turn]);
        QCOMPARE(frame.image(), next);
        QImage givenBack = frame.image().copy();
        for (const FramePiece& piece : frame.before()) {
            QPainter(&givenBack).drawImage(piece.at, piece.pixels);
            if (piecesHeld)
                given.push_back({piece, piece.pixels.copy()});
        }
        QCOMPARE(givenBack, before);
        QRegion changed;
        for (const QRect& r : frame.changedSinceBefore())
            changed += r;
        QCOMPARE(changed.boundingRect(), differing(before, next));
        for (int y = 0; y < next.height(); ++y)
            for (int x = 0; x < next.width(); ++x)
                if (before.pixel(x, y) != next.pixel(x, y) && !changed.contains(QPoint(x, y)))
                    QFAIL(qPrintable(QStringLiteral("turn %1: %2,%3 changed unsaid").arg(turn).arg(x).arg(y)));
        if (shown)
            frame.dropBefore();
    }
    for (const Given& g : given)
        QCOMPARE(g.piece.pixels, g.pixelsThen);
}

// A clock's seconds change one dot at one turn and four at the next: the buffers the turn of many
// changes let go of are kept through the turn of few for the next of many, not made afresh (a
// buffer's serial, the high half of its cache key, stays with it through reuse).
void tst_RetainedFrame::aTurnOfFewChangesKeepsTheBuffersForTheNext()
{
    const QColor green(40, 200, 90), amber(230, 160, 20);
    const auto spots = [](QColor first, QColor rest) {
        return Draw([first, rest](GraphicsContext& c) {
            spot(c, first, {20, 20, 24, 24});
            for (const int x : {80, 140, 200})
                spot(c, rest, {x, 20, 24, 24});
        });
    };
    const auto serials = [](const RetainedFrame& frame) {
        QSet<qint64> made;
        for (const FramePiece& piece : frame.before())
            made.insert(piece.pixels.cacheKey() >> 32);
        return made;
    };
    RetainedFrame frame = drawnOnce(spots(green, green));
    QVERIFY(frame.redrawKeepingBefore(QSize(300, 200), 1, kGround, spots(amber, amber)));
    QSet<qint64> made = serials(frame);
    QCOMPARE(made.size(), 4);
    frame.dropBefore();
    QVERIFY(frame.redrawKeepingBefore(QSize(300, 200), 1, kGround, spots(green, amber)));
    QCOMPARE(frame.before().size(), size_t(1));
    made += serials(frame);
    frame.dropBefore();
    QVERIFY(frame.redrawKeepingBefore(QSize(300, 200), 1, kGround, spots(amber, green)));
    QCOMPARE(frame.before().size(), size_t(4));
    QVERIFY2(made.contains(serials(frame)), "a buffer was made afresh");
    QCOMPARE(frame.image(), drawnFresh(frame.size(), kGround, spots(amber, green)));
}

QTEST_MAIN(tst_RetainedFrame)
#include "tst_RetainedFrame.moc"
