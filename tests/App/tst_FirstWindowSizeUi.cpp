// The window's first size on screens smaller than the one it is laid out for: under a real window
// manager (openbox, started by the test) the framed window starts wholly inside the screen, as the
// X server records it.

#include "AppUiHarness.h"

#include <QTest>

using namespace horvex;

class tst_FirstWindowSizeUi : public AppUiHarness {
    Q_OBJECT

private slots:
    void cleanup()
    {
        stopApp();
        stopX();
    }

    void firstSizeFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void firstSizeFitsTheScreen()
    {
        QFETCH(QSize, screen);
        startX(QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()));
        startWindowManager();
        freshHome();
        launch();
        const auto framed = [&] {
            const QJsonObject window = state().value(QStringLiteral("window")).toObject();
            return test::xWindowState(m_display, window.value(QStringLiteral("id")).toString().toULong());
        };
        QTRY_VERIFY_WITH_TIMEOUT(framed() && framed()->framed && framed()->frame.top() > 0, uiWaitMs);
        const QRect outer = framed()->outer();
        QVERIFY2(QRect(QPoint(0, 0), screen).contains(outer),
                 qPrintable(QStringLiteral("the window lies at %1,%2 %3x%4")
                                .arg(outer.x())
                                .arg(outer.y())
                                .arg(outer.width())
                                .arg(outer.height())));
        // A screen with room for it gets the whole layout.
        if (screen.width() >= 1200 && screen.height() >= 900)
            QCOMPARE(framed()->client.size(), QSize(1100, 760));
    }
};

QTEST_MAIN(tst_FirstWindowSizeUi)
#include "tst_FirstWindowSizeUi.moc"
