// One Quellor Mode window: it covers its screen, its exit button sits in the top-leading
// corner and ends the run, its hint lets clicks through and leaves after four seconds.

#include "QuellorModeSystem.h"
#include "QuellorModeWindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

using namespace horvex;

// Exercises one window directly in the test's own process, then the input monitor on its own. The
// window tests build a fresh window over the primary screen, present it, wait for its exposure and
// only then look at geometry, pixels and hint; an exit shows up as a count raised by the callback
// given to the window. The input test needs no such window: it builds one event per data row,
// checks how it is classified, then sends it to a bare widget with the monitor installed and again
// after removal.
class tst_QuellorModeWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QuellorModeWindow> make(bool reduceMotion, int* exits)
    {
        // The window's callback keeps the raw pointer, so the counter must outlive the window.
        // Callers declare the counter first, which makes it the last of the two to be destroyed.
        QScreen* screen = QGuiApplication::primaryScreen();
        return std::make_unique<QuellorModeWindow>(screen, screen->geometry(), SaverPresentation::fallback(),
                                                   HorvexSettings(), ScreenData(), reduceMotion,
                                                   [exits] { ++*exits; });
    }

private slots:
    void coversItsScreenWithTheChrome()
    {
        int exits = 0;
        auto window = make(false, &exits);
        window->present();
        // Geometry and the grabbed pixels are read only once the window system has really shown
        // the window.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(window->geometry(), screen->geometry());
        QCOMPARE(window->presentationView()->geometry(), window->rect());
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(window->exitButton()->geometry(), QRect(20, 20, 44, 44));
        QCOMPARE(window->exitButton()->accessibleName(), QStringLiteral("Exit Quellor Mode"));
        // The hint sits centred, 28 points above the bottom edge.
        const QRect hint = window->hint()->geometry();
        // QRect::bottom() is the last row inside the rectangle, hence the added one: in a window
        // 800 high the hint's last row is 771, and 772 is 800 - 28.
        QCOMPARE(hint.bottom() + 1, window->height() - 28);
        // Integer halving can put the centre one pixel off: a hint 101 wide at x 349 in a window
        // 800 wide has its centre at 399, not 400.
        QVERIFY(std::abs(hint.center().x() - window->width() / 2) <= 1);

        // On screen: the exit disc is darker than the face's ground, its cross is light.
        const QImage image = window->grab().toImage();
        // The sample at x 200 lies well to the right of the button, which spans 20 to 63.
        const QColor ground = image.pixelColor(200, window->height() / 2);
        // The button's centre is 20 + 44 / 2 = 42. Row 26 is still inside the disc but above the
        // cross, while row 42 hits the cross itself.
        QVERIFY(image.pixelColor(42, 26).lightness() <= ground.lightness());
        QVERIFY(image.pixelColor(42, 42).lightness() > 120);

        QTest::mouseClick(window->exitButton(), Qt::LeftButton);
        QCOMPARE(exits, 1);
    }

    void theHintLetsClicksThroughAndLeaves_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("fades out") << false;
        QTest::newRow("reduce motion: goes at once") << true;
    }
    void theHintLetsClicksThroughAndLeaves()
    {
        QFETCH(bool, reduceMotion);
        int exits = 0;
        auto window = make(reduceMotion, &exits);
        // Started before present(), so the measured time is never less than the hint's real age
        // and the loop below stops early rather than late.
        QElapsedTimer sincePresented;
        sincePresented.start();
        window->present();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(window->hintVisible());
        QCOMPARE(window->hint()->opacity(), 1.0);
        QVERIFY(window->hint()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(window->hint()->accessibleName().isEmpty());

        // Whole until shortly before its time. The time of each look is read after the look, so a
        // busy machine only makes fewer looks, never a look taken later than it counts.
        for (;;) {
            const bool visible = window->hintVisible();
            const qreal opacity = window->hint()->opacity();
            // Leaving before the checks drops a look that came too late, without judging it. For a
            // four-second hint, looks count up to 3600 ms.
            if (sincePresented.elapsed() >= QuellorModeWindow::hintDurationMs - 400)
                break;
            QVERIFY(visible);
            QCOMPARE(opacity, 1.0);
            QTest::qWait(50);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window->hintVisible(), 60000);
        if (reduceMotion) {
            // Compared once, without retrying: the opacity must already be zero when the hint
            // stops being visible.
            QCOMPARE(window->hint()->opacity(), 0.0);
        } else {
            // Fading, then gone after the fade.
            QTRY_VERIFY_WITH_TIMEOUT(window->hint()->opacity() < 1.0, 60000);
            // hintVisible() turns false before the fade has finished, so the end of the fade needs
            // its own wait.
            QTRY_COMPARE_WITH_TIMEOUT(window->hint()->opacity(), 0.0, 60000);
        }
        QCOMPARE(exits, 0);
    }

    void inputReachesTheController_data()
    {
        // Selects the event built in the switch; an expected value of -1 means that the event has
        // no input type.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("expected");
        QTest::newRow("key") << 0 << int(QuellorInputType::keyDown);
        QTest::newRow("left click") << 1 << int(QuellorInputType::leftMouseDown);
        QTest::newRow("right click") << 2 << int(QuellorInputType::rightMouseDown);
        QTest::newRow("move") << 3 << int(QuellorInputType::mouseMoved);
        QTest::newRow("drag") << 4 << int(QuellorInputType::leftMouseDragged);
        QTest::newRow("wheel") << 5 << int(QuellorInputType::scrollWheel);
        QTest::newRow("release: never") << 6 << -1;
        QTest::newRow("key release: never") << 7 << -1;
    }
    void inputReachesTheController()
    {
        QFETCH(int, kind);
        QFETCH(int, expected);
        std::unique_ptr<QEvent> event;
        const QPointF at(10, 10);
        switch (kind) {
        case 0:
            event = std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
            break;
        case 1:
            event = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            break;
        case 2:
            event = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
            break;
        case 3:
            event = std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            break;
        case 4:
            // Differs from the plain move only in the buttons held: a move event names no button
            // of its own, so the held left button is what makes it a drag.
            event = std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            break;
        case 5:
            event = std::make_unique<QWheelEvent>(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                                  Qt::NoScrollPhase, false);
            break;
        case 6:
            event = std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            break;
        default:
            event = std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
            break;
        }
        const auto type = QtQuellorInputMonitor::classify(event.get());
        QCOMPARE(type ? int(*type) : -1, expected);

        // Installed, the monitor hands it on and swallows it when the handler says so.
        QtQuellorInputMonitor monitor;
        QWidget target;
        int handled = 0;
        monitor.install([&handled](QuellorInputType) {
            ++handled;
            return true;
        });
        // sendEvent delivers synchronously, so the count can be read on the next line without an
        // event loop.
        QCoreApplication::sendEvent(&target, event.get());
        QCOMPARE(handled > 0, expected >= 0);
        // Cleared so that the last check counts only what arrives after remove(), which must be
        // nothing for any row.
        handled = 0;
        monitor.remove();
        QCoreApplication::sendEvent(&target, event.get());
        QCOMPARE(handled, 0);
    }
};

// Widgets need a QApplication, so a guiless main would not do here.
QTEST_MAIN(tst_QuellorModeWindow)
#include "tst_QuellorModeWindow.moc"
