// Full screen under a real window manager (openbox, started by the test): F11, the settings
// sheet's command and --display put the window in the window manager's own full-screen state
// (no frame, above panels), and leaving it gives back a framed window wholly on the screen,
// also when the window was full screen from its start. What the X server records is checked,
// not the program's word. In full screen the menu bar gives way to the content, and its keys
// still answer.

#include "AppUiHarness.h"
#include "MainWindowCommands.h"

#include <QTest>

using namespace horvex;
using horvex::test::XWindowState;

class tst_WindowManagerUi : public AppUiHarness {
    Q_OBJECT

    static QRect screen() { return {0, 0, 1280, 800}; }
    QJsonObject window() const { return state().value(QStringLiteral("window")).toObject(); }
    QString passiveDisplay() const { return window().value(QStringLiteral("passiveDisplay")).toString(); }
    std::optional<XWindowState> x() const
    {
        return test::xWindowState(m_display, window().value(QStringLiteral("id")).toString().toULong());
    }
    bool fullScreenByWindowManager() const
    {
        const auto s = x();
        return s && s->fullScreen && s->frame.isNull() && s->client == screen();
    }
    // A title bar and the rest of the frame, all of it on the screen.
    bool framedWhollyOnScreen() const
    {
        const auto s = x();
        return s && !s->fullScreen && s->framed && s->frame.top() > 0 && screen().contains(s->outer());
    }
    // Where a named widget lies on the screen, as the program reports it.
    QRect rect(const QString& name) const
    {
        const QJsonArray r = widgets().value(name).toArray();
        return r.size() == 4 ? QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt()) : QRect();
    }
    QString describe() const
    {
        const auto s = x();
        if (!s)
            return QStringLiteral("no window");
        const QRect o = s->outer();
        return QStringLiteral("client %1,%2 %3x%4; frame %5 %6 %7 %8; full screen %9")
            .arg(s->client.x())
            .arg(s->client.y())
            .arg(s->client.width())
            .arg(s->client.height())
            .arg(s->frame.left())
            .arg(s->frame.top())
            .arg(s->frame.right())
            .arg(s->frame.bottom())
            .arg(s->fullScreen)
            + QStringLiteral("; outer %1,%2 %3x%4").arg(o.x()).arg(o.y()).arg(o.width()).arg(o.height());
    }
    // The keys go to the window the window manager gives the focus; a click on an empty spot
    // of the hub's side column makes sure it is ours.
    void focusWindow()
    {
        const auto s = x();
        QVERIFY(s);
        clickAt(s->client.x() + 120, s->client.y() + s->client.height() - 60);
        QTest::qWait(200);
    }
    // Past the moment in which the program would cover the screen by hand, which would end the
    // window manager's full-screen state.
    void waitPastTheWindowManagersMoment() { QTest::qWait(MainWindowCommands::windowManagerMomentMs + 500); }

private slots:
    void initTestCase()
    {
        startX();
        startWindowManager();
    }
    void init() { freshHome(); }
    void cleanup() { stopApp(); }
    void cleanupTestCase() { stopX(); }

    void fullScreenIsTheWindowManagers_data()
    {
        QTest::addColumn<QString>("enter");
        QTest::addColumn<QString>("leave");
        QTest::newRow("F11, then Escape") << QStringLiteral("F11") << QStringLiteral("Escape");
        QTest::newRow("F11 twice") << QStringLiteral("F11") << QStringLiteral("F11");
        QTest::newRow("the settings sheet's command twice") << QStringLiteral("settings-full-screen")
                                                            << QStringLiteral("settings-full-screen");
    }
    void fullScreenIsTheWindowManagers()
    {
        QFETCH(QString, enter);
        QFETCH(QString, leave);
        launch();
        QTRY_VERIFY2_WITH_TIMEOUT(framedWhollyOnScreen(), qPrintable(describe()), uiWaitMs);
        const QRect normal = x()->client;

        const auto run = [this](const QString& command) {
            if (command.startsWith(QLatin1String("settings-"))) {
                openSettingsAndRun(command);
            } else {
                focusWindow();
                key(command);
            }
        };
        QVERIFY(shown(QStringLiteral("menu-bar")));
        run(enter);
        QTRY_VERIFY2_WITH_TIMEOUT(fullScreenByWindowManager(), qPrintable(describe()), uiWaitMs);
        waitPastTheWindowManagersMoment();
        QVERIFY2(fullScreenByWindowManager(), qPrintable(describe()));
        // The content alone, edge to edge: no menu bar above it.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("menu-bar")), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(rect(QStringLiteral("control-center-tablet")), screen(), uiWaitMs);

        run(leave);
        QTRY_VERIFY2_WITH_TIMEOUT(framedWhollyOnScreen(), qPrintable(describe()), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(x()->client, normal, uiWaitMs);
        waitPastTheWindowManagersMoment();
        QVERIFY2(framedWhollyOnScreen(), qPrintable(describe()));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("menu-bar")), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(rect(QStringLiteral("control-center-tablet")).bottom(), normal.bottom(), uiWaitMs);
        QVERIFY(rect(QStringLiteral("control-center-tablet")).top() > normal.top());
    }

    // With the bar hidden in full screen its menus' keys still answer.
    void menuKeysWorkInFullScreen_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("Help") << QStringLiteral("F1");
        QTest::newRow("Start Quellor Mode") << QStringLiteral("ctrl+alt+a");
        QTest::newRow("Quit") << QStringLiteral("ctrl+q");
    }
    void menuKeysWorkInFullScreen()
    {
        QFETCH(QString, keys);
        launch();
        QTRY_VERIFY2_WITH_TIMEOUT(framedWhollyOnScreen(), qPrintable(describe()), uiWaitMs);
        focusWindow();
        key(QStringLiteral("F11"));
        QTRY_VERIFY2_WITH_TIMEOUT(fullScreenByWindowManager(), qPrintable(describe()), uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("menu-bar")), uiWaitMs);

        key(keys);
        if (keys == QLatin1String("F1")) {
            QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("help-viewer")), uiWaitMs);
        } else if (keys == QLatin1String("ctrl+alt+a")) {
            QTRY_VERIFY_WITH_TIMEOUT(
                state().value(QStringLiteral("quellor")).toObject().value(QStringLiteral("active")).toBool(), uiWaitMs);
        } else {
            QVERIFY(m_app->waitForFinished(uiWaitMs));
            QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
            QCOMPARE(m_app->exitCode(), 0);
        }
    }

    void displayAtStartLeavesAFramedWindowOnScreen()
    {
        launch({QStringLiteral("--display")});
        QTRY_VERIFY_WITH_TIMEOUT(!passiveDisplay().isEmpty(), uiWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(fullScreenByWindowManager(), qPrintable(describe()), uiWaitMs);
        waitPastTheWindowManagersMoment();
        QVERIFY2(fullScreenByWindowManager(), qPrintable(describe()));

        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(passiveDisplay().isEmpty(), uiWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(framedWhollyOnScreen(), qPrintable(describe()), uiWaitMs);
        waitPastTheWindowManagersMoment();
        QVERIFY2(framedWhollyOnScreen(), qPrintable(describe()));
        // The window the program opens by itself.
        QCOMPARE(x()->client.size(), QSize(1100, 760));
    }

    void displayHandedToTheRunningWindowAndBack()
    {
        launch();
        QTRY_VERIFY2_WITH_TIMEOUT(framedWhollyOnScreen(), qPrintable(describe()), uiWaitMs);
        const QRect normal = x()->client;
        QCOMPARE(runApp({QStringLiteral("--display")}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!passiveDisplay().isEmpty(), uiWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(fullScreenByWindowManager(), qPrintable(describe()), uiWaitMs);

        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(passiveDisplay().isEmpty(), uiWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(framedWhollyOnScreen(), qPrintable(describe()), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(x()->client, normal, uiWaitMs);
    }
};

QTEST_GUILESS_MAIN(tst_WindowManagerUi)
#include "tst_WindowManagerUi.moc"
