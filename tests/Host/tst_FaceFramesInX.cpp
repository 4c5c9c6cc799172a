// The frames of a once-a-second view in a real X server, on a clock of the test's own: what the
// window shows at a turn of the second and at a turn of the minute that moves the picture
// (burn-in protection), and what that costs the window's thread.

#include "Host/FaceFrames.h"
#include "Platform/Frames/WindowPixels.h"
#include "Platform/Surface/GraphicsContext.h"
#include "support/TestSupport.h"
#include "support/XServerPixels.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace horvex;

namespace {

// The X server the suite's window lives in: started before the application connects to it.
struct OwnX {
    pid_t pid = -1;
    QByteArray display; // ":N", empty when the server did not start
};
OwnX ownX;

OwnX startOwnX()
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 2);
        // The server picks a free display itself and writes its number on the pipe.
        const std::string fd = std::to_string(pipeFds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    OwnX x{pid, {}};
    QByteArray number;
    pollfd wait{pipeFds[0], POLLIN, 0};
    char c = 0;
    while (pid > 0 && ::poll(&wait, 1, 30000) > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(pipeFds[0]);
    if (!number.isEmpty())
        x.display = ":" + number;
    return x;
}

// A canvas that shows its frames and counts the times Qt paints it.
struct Canvas : QWidget {
    FaceFrames* frames = nullptr;
    int paints = 0;
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        QPainter p(this);
        if (frames)
            frames->paint(p, event->region());
    }
};

qint64 msecsOf(Date date) { return std::llround(date.unixSeconds() * 1000.0); }

const QColor ground(20, 30, 40);

// Two squares, one of which moves with the second: rects on whole pixels, so that the picture
// is known to the pixel.
QRect still() { return {40, 40, 30, 30}; }
QRect moving(Date date) { return {100 + int(msecsOf(date) / 1000 % 2) * 25, 70, 20, 20}; }

// The picture the canvas should show at `date`: the ground, the squares moved by burn-in
// protection (nothing of them reaches the frame's edge, so what the move bares is ground).
QImage pictureAt(Date date, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(ground);
    QPainter p(&picture);
    const QPointF shift = burnInShift(true, date);
    const QPoint at(qRound(shift.x()), qRound(shift.y()));
    p.fillRect(still().translated(at), QColor(230, 60, 20));
    p.fillRect(moving(date).translated(at), QColor(40, 200, 90));
    return picture;
}

} // namespace

class tst_FaceFramesInX : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!ownX.display.isEmpty(), "no X server: Xvfb is missing or did not start");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    // Each turn shows the picture of its instant, sent past Qt: a turn of the second sends what
    // changed, and one of the minute that moves the picture sends it whole, without a paint of
    // Qt's (whose completion would wake Qt's X event thread, and whose round trip the next
    // second would wait on).
    void aMovedPictureGoesToTheWindowPastQt()
    {
        // A turn of the minute at which burn-in protection moves the picture.
        const Date turn = test::utc("2026-03-14T10:02:00Z");
        const Date minuteBefore = test::utc("2026-03-14T10:01:00Z");
        QVERIFY(burnInShift(true, turn).toPoint() != burnInShift(true, minuteBefore).toPoint());
        std::atomic<qint64> now = msecsOf(turn) - 1600;

        // The canvas fills a window of its own, as a view's canvas lies in the program's window.
        QWidget window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(0, 0, 240, 160);
        auto& canvas = *new Canvas;
        canvas.setParent(&window);
        canvas.setGeometry(window.rect());
        FaceFrames::Source source;
        source.drawing = [](Date date, SizeF) -> FaceFrames::Drawing {
            return [date](GraphicsContext& c) {
                c.fill(Path::rect(QRectF(still())), Shading::color(Color::fromQColor(QColor(230, 60, 20))));
                c.fill(Path::rect(QRectF(moving(date))), Shading::color(Color::fromQColor(QColor(40, 200, 90))));
            };
        };
        source.ground = [] { return ground; };
        source.cadence = [] { return FrameSchedule::Step::second; };
        source.shift = [](Date date) { return burnInShift(true, date); };
        FaceFrames frames(&canvas, &canvas, source);
        canvas.frames = &frames;
        frames.setClock([&now] { return Date::fromUnix(double(now.load()) / 1000.0); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(frames.canBeSeen());
        frames.draw(); // the present, and the next turn drawn ahead
        // Turns come when the test says: the timer is stopped, and each turn is made due by hand.
        frames.stop();
        frames.finishDrawing();
        const QRect onScreen(canvas.mapToGlobal(QPoint(0, 0)), canvas.size());
        const auto shows = [&](Date date) {
            return test::grabXScreen(QString::fromLatin1(ownX.display), 0, onScreen) == pictureAt(date, canvas.size());
        };

        // A turn of the second: what changed goes to the window.
        now = msecsOf(turn) - 998;
        const quint64 sentBefore = WindowPixels::sent().pixels;
        frames.frameDue();
        QVERIFY(WindowPixels::sent().pixels > sentBefore);
        QCOMPARE(msecsOf(frames.frameDate()), msecsOf(turn) - 1000);
        QTRY_VERIFY(shows(frames.frameDate()));
        frames.finishDrawing(); // the turn of the minute, drawn ahead

        // The turn of the minute: the picture moved, and the window shows it moved, sent whole.
        const int paints = canvas.paints;
        const WindowPixels::Sent before = WindowPixels::sent();
        now = msecsOf(turn) + 2;
        frames.frameDue();
        QCOMPARE(msecsOf(frames.frameDate()), msecsOf(turn));
        QTRY_VERIFY(shows(turn));
        const WindowPixels::Sent after = WindowPixels::sent();
        QCOMPARE(after.pixels - before.pixels, quint64(canvas.width()) * quint64(canvas.height()));
        QTest::qWait(200); // a paint asked of Qt would have come by now
        QCOMPARE(canvas.paints, paints);
        QVERIFY(shows(turn));
        frames.finishDrawing();
        canvas.frames = nullptr;
    }
};

int main(int argc, char** argv)
{
    // Its own X server, whatever platform the test runner names: the window is read back from it.
    ownX = startOwnX();
    if (!ownX.display.isEmpty()) {
        qputenv("DISPLAY", ownX.display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        tst_FaceFramesInX test;
        status = QTest::qExec(&test, argc, argv);
    }
    if (ownX.pid > 0) {
        ::kill(ownX.pid, SIGTERM);
        ::waitpid(ownX.pid, nullptr, 0);
    }
    return status;
}

#include "tst_FaceFramesInX.moc"
