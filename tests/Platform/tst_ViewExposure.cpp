// Whether a view can be seen: covered by our full-screen windows, minimised, screens asleep.

#include "Platform/Frames/ViewExposure.h"

#include <QList>
#include <QRect>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

using namespace horvex;

// Checks when a ViewExposure reports its view as visible and when it emits changed. Each test puts
// a view inside a window, attaches an exposure, and then changes what hides it: covering windows,
// minimising, sleeping screens or the view's own hiding. Covering windows and screen sleep are set
// through static calls and not on one exposure, so a test has to undo them before it ends.
Q_DECLARE_METATYPE(QList<QRect>)

class tst_ViewExposure : public QObject {
    Q_OBJECT
private slots:
    void coveredOnlyWhenWhollyCovered_data()
    {
        QTest::addColumn<QList<QRect>>("covers");
        QTest::addColumn<bool>("seen");
        // Must match the geometry given to the window in the test; it spans x 100 to 499 and y 100
        // to 399.
        const QRect window(100, 100, 400, 300);
        QTest::newRow("one cover over all of it") << QList<QRect>{QRect(0, 0, 1920, 1080)} << false;
        QTest::newRow("exactly its size") << QList<QRect>{window} << false;
        // The cover ends at x = 299, leaving 300 to 499 of the window free.
        QTest::newRow("half of it") << QList<QRect>{QRect(0, 0, 300, 1080)} << true;
        // The covers meet at x = 300 without a gap. Neither hides the window alone, so they have
        // to be judged together.
        QTest::newRow("two screens, each half") << QList<QRect>{QRect(0, 0, 300, 1080), QRect(300, 0, 1920, 1080)}
                                                << false;
        QTest::newRow("elsewhere") << QList<QRect>{QRect(1920, 0, 1920, 1080)} << true;
    }
    void coveredOnlyWhenWhollyCovered()
    {
        QFETCH(QList<QRect>, covers);
        QFETCH(bool, seen);
        QWidget window;
        window.setGeometry(100, 100, 400, 300);
        auto* view = new QWidget(&window);
        auto* exposure = new ViewExposure(view);
        window.show();
        QVERIFY(exposure->canBeSeen());
        QSignalSpy changes(exposure, &ViewExposure::changed);

        std::vector<std::unique_ptr<QWidget>> windows;
        for (const QRect& geometry : covers) {
            windows.push_back(std::make_unique<QWidget>());
            windows.back()->setGeometry(geometry);
            windows.back()->show();
            ViewExposure::addCoveringWindow(windows.back().get());
        }
        QCOMPARE(exposure->canBeSeen(), seen);
        // Covers are added one at a time, yet only the one that completes the covering signals:
        // with two halves the first add is silent.
        QCOMPARE(changes.count(), seen ? 0 : 1);
        if (!seen)
            QCOMPARE(changes.constFirst().constFirst().toBool(), false);
        // A covering window is never hidden by itself or by its fellows.
        for (const auto& cover : windows) {
            ViewExposure own(cover.get());
            QVERIFY(own.canBeSeen());
        }

        // The covers go (closed or destroyed): seen again, and told so.
        windows.front()->hide();
        // Taken off the list before clear() destroys the widgets, so no covering window is left
        // registered after its end.
        for (const auto& cover : windows)
            ViewExposure::removeCoveringWindow(cover.get());
        windows.clear();
        QVERIFY(exposure->canBeSeen());
        if (!seen) {
            // Exactly one more signal, even where two covers go one after the other.
            QCOMPARE(changes.count(), 2);
            QCOMPARE(changes.constLast().constFirst().toBool(), true);
        }
    }

    void minimisedAndAsleep()
    {
        QWidget window;
        window.resize(200, 100);
        auto* view = new QWidget(&window);
        auto* exposure = new ViewExposure(view);
        window.show();
        QVERIFY(exposure->canBeSeen());
        QSignalSpy changes(exposure, &ViewExposure::changed);

        window.setWindowState(Qt::WindowMinimized);
        // The window system may apply the new state later, so this waits; the sleep checks further
        // down compare at once.
        QTRY_VERIFY(!exposure->canBeSeen());
        QCOMPARE(changes.count(), 1);
        window.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(exposure->canBeSeen());
        QCOMPARE(changes.count(), 2);

        ViewExposure::setScreensAsleep(true);
        QVERIFY(ViewExposure::screensAsleep());
        QVERIFY(!exposure->canBeSeen());
        QCOMPARE(changes.count(), 3);
        ViewExposure::setScreensAsleep(true); // no news, no signal
        QCOMPARE(changes.count(), 3);
        // Wakes the screens again, also for the tests that follow, since the setting belongs to no
        // single exposure.
        ViewExposure::setScreensAsleep(false);
        QVERIFY(exposure->canBeSeen());
        QCOMPARE(changes.count(), 4);
        QCOMPARE(changes.constLast().constFirst().toBool(), true);
    }

    void aViewsOwnShowingIsNotAnnounced()
    {
        QWidget window;
        auto* view = new QWidget(&window);
        auto* exposure = new ViewExposure(view);
        QVERIFY(!exposure->canBeSeen()); // not shown yet
        QSignalSpy changes(exposure, &ViewExposure::changed);
        window.show();
        QVERIFY(exposure->canBeSeen());
        // Hides only the view; its window stays shown, so the view's own visibility has to count.
        view->hide();
        QVERIFY(!exposure->canBeSeen());
        // Its own show and hide events tell the view; a second word would draw twice.
        QCOMPARE(changes.count(), 0);
    }
};

// Widgets need a full QApplication, which this main creates.
QTEST_MAIN(tst_ViewExposure)
#include "tst_ViewExposure.moc"
