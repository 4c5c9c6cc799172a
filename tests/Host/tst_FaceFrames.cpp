// The frames of a view on a given clock, with a picture of the test's own: which instants are
// drawn when, and who may call in.

#include "Host/FaceFrames.h"
#include "Platform/Frames/OwnerThread.h"
#include "Platform/Surface/GraphicsContext.h"
#include "support/TestSupport.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <thread>

using namespace horvex;

namespace {

// A canvas that shows its frames.
struct Canvas : QWidget {
    FaceFrames* frames = nullptr;
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        if (frames)
            frames->paint(p, event->region());
    }
};

qint64 msecsOf(Date date) { return std::llround(date.unixSeconds() * 1000.0); }

// Shows `canvas` at `size` with `frames` on a clock read from `now` (milliseconds since 1970),
// once its first frame is drawn.
void showFrames(Canvas& canvas, FaceFrames& frames, const std::atomic<qint64>& now, QSize size)
{
    canvas.frames = &frames;
    frames.setClock([&now] { return Date::fromUnix(double(now.load()) / 1000.0); });
    canvas.resize(size);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    frames.finishDrawing();
}

} // namespace

class tst_FaceFrames : public QObject {
    Q_OBJECT

private slots:
    // Burn-in protection moves the picture round its circle once an hour by the UTC minute, in
    // every zone (a zone half an hour off UTC would otherwise put it a half turn away), and at
    // instants before 1970 too.
    void theBurnInShiftFollowsTheUtcMinute_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QPointF>("shift");
        QTest::newRow("minute 0") << QByteArray("UTC") << "2026-03-14T10:00:30Z" << QPointF(4, 0);
        QTest::newRow("minute 15") << QByteArray("UTC") << "2026-03-14T10:15:59Z" << QPointF(0, 4);
        QTest::newRow("minute 30, Kolkata") << QByteArray("Asia/Kolkata") << "2026-03-14T10:30:00Z" << QPointF(-4, 0);
        QTest::newRow("minute 45, Kathmandu") << QByteArray("Asia/Kathmandu") << "2026-03-14T23:45:10Z"
                                              << QPointF(0, -4);
        QTest::newRow("minute 45 in 1969") << QByteArray("UTC") << "1969-07-20T20:45:40Z" << QPointF(0, -4);
    }
    void theBurnInShiftFollowsTheUtcMinute()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, instant);
        QFETCH(QPointF, shift);
        test::setTimeZone(zone);
        const QPointF got = burnInShift(true, test::utc(instant.toLatin1().constData()));
        QVERIFY2(std::abs(got.x() - shift.x()) < 1e-9 && std::abs(got.y() - shift.y()) < 1e-9,
                 qPrintable(QStringLiteral("(%1, %2)").arg(got.x()).arg(got.y())));
        QCOMPARE(burnInShift(false, test::utc(instant.toLatin1().constData())), QPointF());
    }

    // A drawing that takes past a turn of the clock (a machine under load, a face's first frame
    // at 4K) leaves a picture older than the present on show. The drawer then draws the present
    // second next, and it goes on show as soon as it is done: never the turns that passed
    // meanwhile, nor a wait for the next turn with the old picture up.
    void aDrawerBehindDrawsThePresentSecondNext()
    {
        const Date start = test::utc("2026-03-14T10:00:00Z");
        std::atomic<qint64> now = msecsOf(start) + 400;
        std::atomic<bool> slow = false; // the next drawing takes 3 s of the clock
        QList<Date> asked;              // the instants drawings were asked for, in order
        Canvas canvas;
        FaceFrames::Source source;
        source.drawing = [&](Date date, SizeF) -> FaceFrames::Drawing {
            asked.append(date);
            return [&](GraphicsContext&) {
                if (slow.exchange(false))
                    now += 3000;
            };
        };
        source.ground = [] { return QColor(10, 20, 30); };
        source.cadence = [] { return FrameSchedule::Step::second; };
        FaceFrames frames(&canvas, &canvas, source);
        showFrames(canvas, frames, now, QSize(64, 48));
        if (QTest::currentTestFailed())
            return;

        asked.clear();
        slow = true;
        frames.draw(); // drawn for 10:00:00.4, done at 10:00:03.4
        const qint64 at = msecsOf(start);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(msecsOf(asked.first()), at + 400);
        QCOMPARE(msecsOf(frames.frameDate()), at + 400);
        // Next: the second now running, not the one after it.
        QCOMPARE(msecsOf(asked.at(1)), at + 3000);
        // On show once it is drawn, with no tick of the clock to wait for.
        QTRY_COMPARE(msecsOf(frames.frameDate()), at + 3000);
        // And from there on, each turn as it comes.
        QVERIFY(asked.size() >= 3);
        QCOMPARE(msecsOf(asked.at(2)), at + 4000);
        now = at + 4002;
        frames.frameDue();
        QCOMPARE(msecsOf(frames.frameDate()), at + 4000);
    }

    // A picture that moves all the time is drawn into the same frame 30 times a second, which is
    // cleared only where the drawing before reached: each frame shown is still exactly its
    // drawing on a plain ground, where the drawing before reached further (a disc shrinking and
    // moving away) as where it reached less.
    void eachFrameOfAMovingPictureIsItsDrawingAlone()
    {
        const Date start = test::utc("2026-03-14T10:00:00Z");
        std::atomic<qint64> now = msecsOf(start);
        const QColor ground(10, 20, 30);
        // A disc whose place and size follow the instant; every other frame draws a bar too.
        const auto drawingAt = [](Date date) {
            const qint64 ms = msecsOf(date);
            return [ms](GraphicsContext& c) {
                const double step = double(ms / 33 % 6);
                c.fill(Path::ellipse(QRectF(4 + 14 * step, 6 + 3 * step, 60 - 8 * step, 50 - 6 * step)),
                       Shading::color(Color(0.9, 0.6, 0.2, 0.8)));
                if (ms / 33 % 2 == 0)
                    c.fill(Path(RectF(0, 70, 120, 6)), Shading::color(Color(0.2, 0.8, 0.9)));
            };
        };
        Canvas canvas;
        FaceFrames::Source source;
        source.drawing = [&](Date date, SizeF) -> FaceFrames::Drawing { return drawingAt(date); };
        source.ground = [&] { return ground; };
        source.cadence = [] { return FrameSchedule::Step::beat; };
        FaceFrames frames(&canvas, &canvas, source);
        showFrames(canvas, frames, now, QSize(128, 96));
        if (QTest::currentTestFailed())
            return;
        for (int frame = 1; frame <= 12; ++frame) {
            now = msecsOf(start) + 33 * frame;
            frames.frameDue();
            QTRY_COMPARE(msecsOf(frames.frameDate()), now.load());
            QImage expected(canvas.size(), QImage::Format_ARGB32_Premultiplied);
            expected.fill(ground);
            {
                GraphicsContext c(expected);
                drawingAt(frames.frameDate())(c);
            }
            const QImage shown = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown, expected.convertToFormat(QImage::Format_RGB32));
        }
    }

    // The frames' entry points belong to the window's thread: a call from another is told of.
    void aCallOffTheOwnersThreadIsToldOf()
    {
        if (OwnerThread::stopsAtOnce())
            QSKIP("this build stops at such a call rather than telling of it");
        OwnerThread owner;
        QVERIFY(owner.check("FaceFrames::paint"));
        bool onOwner = true;
        QTest::ignoreMessage(QtCriticalMsg, "FaceFrames::paint called off the thread that owns it");
        std::thread other([&] { onOwner = owner.check("FaceFrames::paint"); });
        other.join();
        QVERIFY(!onOwner);
    }
};

QTEST_MAIN(tst_FaceFrames)
#include "tst_FaceFrames.moc"
