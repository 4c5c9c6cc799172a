// The application's shell as a person on this desktop meets it: the command line, the menu
// bar's Quit, Help and About, full screen and back, and `--display` handed to the running window,
// which then follows a display configuration saved on another machine. The real horvex-app
// in its own X server.

#include "AppUiHarness.h"
#include "Display/DisplayConfigurationSync.h"
#include "Platform/Storage/CloudKeyValueStore.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QDir>
#include <QJsonArray>
#include <QTest>

#include <csignal>

using namespace horvex;

// Runs the real programs as child processes and judges them from outside, by exit status, printed
// text and the state the harness reads back. One X server serves the whole run, while init() gives
// each test and each data row a fresh home and cleanup() stops the app it launched. Where a window
// is under test, input goes in as keys, clicks or a second start through runApp(), and the small
// accessors at the top are polled until the state agrees. They ask state() again on each call,
// which is what makes them usable inside the QTRY macros.
class tst_AppShellUi : public AppUiHarness {
    Q_OBJECT

    QJsonObject window() const { return state().value(QStringLiteral("window")).toObject(); }
    // The order is x, y, width, height; displayAtStartAndBack() reads the size from indexes 2 and
    // 3. Without state the array is empty, which equals no real geometry.
    QJsonArray geometry() const { return window().value(QStringLiteral("geometry")).toArray(); }
    // A missing key reads as false, so !fullScreen() alone also holds when there is no state; the
    // geometry checks beside it settle the matter.
    bool fullScreen() const { return window().value(QStringLiteral("fullScreen")).toBool(); }
    // Empty means no passive display is on screen; otherwise it names the one shown, such as
    // "dashboard-coast".
    QString passiveDisplay() const { return window().value(QStringLiteral("passiveDisplay")).toString(); }
    // Has to match the size of the X screen the app runs on, since full screen is checked by exact
    // comparison with it.
    static QJsonArray wholeScreen() { return QJsonArray{0, 0, 1280, 800}; }

    // Without a window manager a window gets the keyboard when clicked: an empty spot of the hub.
    void focusWindow()
    {
        QTRY_VERIFY_WITH_TIMEOUT(window().value(QStringLiteral("visible")).toBool(), uiWaitMs);
        // The point must stay clear of controls: if the hub's layout ever puts one at 120, 700,
        // each test that calls this would trigger it.
        clickAt(120, 700);
        // Keyboard focus is not among the values polled here, so a fixed pause stands in for a
        // wait; a key sent too early would miss the window.
        QTest::qWait(200);
    }

private slots:
    void initTestCase() { startX(); }
    // Qt Test calls this before each data row too, so no row sees files left by the one before it.
    void init()
    {
        // Comes first because the lines below build their paths from the new m_home.
        freshHome();
        // Points the app at a synced folder inside the test's own home.
        // displayHandsOverAndFollowsTheSyncedFolder() opens the same path, so the "/cloud" ending
        // has to agree in both places.
        m_extraEnvironment.insert(QStringLiteral("RARIRAD_ERUD_CLOUD_DIR"), m_home->path() + QStringLiteral("/cloud"));
        QVERIFY(QDir().mkpath(m_home->path() + QStringLiteral("/cloud")));
    }
    // stopApp() also checks how the app ended, so a test whose own checks all passed can still
    // fail here.
    void cleanup() { stopApp(); }
    void cleanupTestCase() { stopX(); }

    // Each row gives a program, its arguments, the exit status and the pieces of text expected on
    // each stream. An empty list checks nothing on that stream; it does not demand silence, which
    // printingSaysOnlyWhatWasAsked() does for the error stream.
    void commandLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QStringList>("err");
        // The macro has to expand to a string literal, because QStringLiteral takes nothing else.
        const QString app = QStringLiteral(HORVEX_APP_PATH);
        const QString widgets = QStringLiteral(HORVEX_WIDGETS_PATH);
        // The help lists the face ids a link takes, each with the name a person knows it by.
        const QStringList help{QStringLiteral("--display"), QStringLiteral("rariraderud://face/"),
                               QStringLiteral("--version"), QStringLiteral("  braun "), QStringLiteral(" Classic\n"),
                               QStringLiteral("  wordWeather "), QStringLiteral(" Word + Weather\n")};
        // The spaces and line ends in the help pieces matter: "  braun " matches the id only as an
        // indented word of its own, and " Classic\n" only a name that ends its line.
        QTest::newRow("app --help") << app << QStringList{QStringLiteral("--help")} << 0 << help << QStringList();
        QTest::newRow("app -h") << app << QStringList{QStringLiteral("-h")} << 0 << help << QStringList();
        QTest::newRow("app --version") << app << QStringList{QStringLiteral("--version")} << 0
                                       << QStringList{QStringLiteral("Rarirad Erud 0.1")} << QStringList();
        // The option is looked for without its dashes, so the message may quote it in whatever way
        // it likes.
        QTest::newRow("app unknown option") << app << QStringList{QStringLiteral("--frobnicate")} << 1 << QStringList()
                                            << QStringList{QStringLiteral("frobnicate"), QStringLiteral("--help")};
        // Whatever is not understood is named, and nothing starts.
        QTest::newRow("app stray word") << app << QStringList{QStringLiteral("foo")} << 1 << QStringList()
                                        << QStringList{QStringLiteral("“foo”"), QStringLiteral("--help")};
        // This link has the right form and only its id is unknown, so the message must name the
        // id; the next row's link is refused as a whole.
        QTest::newRow("app link to no face") << app << QStringList{QStringLiteral("rariraderud://face/doesnotexist")}
                                             << 1 << QStringList()
                                             << QStringList{QStringLiteral("rariraderud://face/doesnotexist"),
                                                            QStringLiteral("no face “doesnotexist”"),
                                                            QStringLiteral("horvex-app --help lists the face ids")};
        QTest::newRow("app link to no page") << app << QStringList{QStringLiteral("rariraderud://weather/today")} << 1
                                             << QStringList()
                                             << QStringList{QStringLiteral("“rariraderud://weather/today” is not a link")};
        // Each link is of the accepted form by itself, so only their number can be the reason for
        // the refusal.
        QTest::newRow("app two links") << app
                                       << QStringList{QStringLiteral("rariraderud://face/binary"),
                                                      QStringLiteral("rariraderud://face/braun")}
                                       << 1 << QStringList() << QStringList{QStringLiteral("one link at a time")};
        QTest::newRow("widgets --help") << widgets << QStringList{QStringLiteral("--help")} << 0
                                        << QStringList{QStringLiteral("--add"), QStringLiteral("--version")}
                                        << QStringList();
        QTest::newRow("widgets unknown option") << widgets << QStringList{QStringLiteral("--frobnicate")} << 1
                                                << QStringList() << QStringList{QStringLiteral("frobnicate")};
        // This program quotes with plain ASCII marks where the app uses curly ones, so the
        // expected text differs from the "app stray word" row.
        QTest::newRow("widgets stray word") << widgets << QStringList{QStringLiteral("foo")} << 1 << QStringList()
                                            << QStringList{QStringLiteral("\"foo\""), QStringLiteral("--help")};
        // The extra word keeps the two version rows apart: "Rarirad Erud Widgets 0.1" does not
        // contain "Rarirad Erud 0.1", so neither program could pass for the other.
        QTest::newRow("widgets --version") << widgets << QStringList{QStringLiteral("--version")} << 0
                                           << QStringList{QStringLiteral("Rarirad Erud Widgets 0.1")} << QStringList();
    }

    // What only prints says nothing else on a session without a runtime folder.
    void printingSaysOnlyWhatWasAsked_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        const QString app = QStringLiteral(HORVEX_APP_PATH);
        const QString widgets = QStringLiteral(HORVEX_WIDGETS_PATH);
        // --list is asked of the widgets program alone; the loop after this one leaves it out for
        // the app.
        for (const char* option : {"--help", "--version", "--list"})
            QTest::newRow(qPrintable(QStringLiteral("widgets ") + QLatin1String(option)))
                << widgets << QStringList{QLatin1String(option)};
        for (const char* option : {"--help", "--version"})
            QTest::newRow(qPrintable(QStringLiteral("app ") + QLatin1String(option)))
                << app << QStringList{QLatin1String(option)};
    }
    void printingSaysOnlyWhatWasAsked()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        // The last argument names what is taken out of the environment. XDG_RUNTIME_DIR is the
        // variable whose absence could draw a warning from the libraries underneath.
        const Run run = runProgram(program, arguments, false, {QStringLiteral("XDG_RUNTIME_DIR")});
        QCOMPARE(run.exitCode, 0);
        // Without this a program that printed nothing and ended with 0 would pass.
        QVERIFY(!run.out.isEmpty());
        QVERIFY2(run.err.isEmpty(), run.err.constData());
    }
    void commandLine()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, out);
        QFETCH(QStringList, err);
        // Printing needs no display, and starts no window.
        const Run run = runProgram(program, arguments, false);
        QCOMPARE(run.exitCode, exitCode);
        // The output is raw bytes, so each piece is turned into UTF-8 first; the curly quotes in
        // “foo” take three bytes each.
        for (const QString& text : out)
            QVERIFY2(run.out.contains(text.toUtf8()), run.out.constData());
        for (const QString& text : err)
            QVERIFY2(run.err.contains(text.toUtf8()), run.err.constData());
        // The probe file stands for a started window, so it must be absent after the successful
        // rows as well as the refused ones.
        QVERIFY(!QFile::exists(probePath()));
    }

    void unknownOptionWithARunningWindowChangesNothing()
    {
        launch();
        // The status is that of the second process; the first one, in m_app, is only asked whether
        // it is still running.
        const Run run = runApp({QStringLiteral("--frobnicate")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(m_app->state() == QProcess::Running);
    }

    void fullScreenComesAndGoes()
    {
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(window().value(QStringLiteral("visible")).toBool(), uiWaitMs);
        // Read only once the window is visible, and kept as the value each way out of full screen
        // has to restore.
        const QJsonArray normal = geometry();
        // If the normal window already filled the screen, the geometry checks below could not tell
        // the two states apart.
        QVERIFY(normal != wholeScreen());

        // The settings sheet's command enters, and the same command leaves.
        openSettingsAndRun(QStringLiteral("settings-full-screen"));
        QTRY_VERIFY_WITH_TIMEOUT(fullScreen(), uiWaitMs);
        // The flag and the geometry are waited for separately, as the X server may resize the
        // window some time after the app has changed its state.
        QTRY_COMPARE_WITH_TIMEOUT(geometry(), wholeScreen(), uiWaitMs);
        openSettingsAndRun(QStringLiteral("settings-full-screen"));
        QTRY_VERIFY_WITH_TIMEOUT(!fullScreen(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(geometry(), normal, uiWaitMs);

        // F11 toggles; Escape leaves.
        focusWindow();
        key(QStringLiteral("F11"));
        // Each key waits for its effect before the next is sent. F11 is a toggle, so one pressed
        // in the middle of a change could turn the window the wrong way.
        QTRY_VERIFY_WITH_TIMEOUT(fullScreen(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(geometry(), wholeScreen(), uiWaitMs);
        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!fullScreen(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(geometry(), normal, uiWaitMs);
        key(QStringLiteral("F11"));
        QTRY_VERIFY_WITH_TIMEOUT(fullScreen(), uiWaitMs);
        key(QStringLiteral("F11"));
        QTRY_VERIFY_WITH_TIMEOUT(!fullScreen(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(geometry(), normal, uiWaitMs);
        // Outside full screen Escape belongs to the content: the window stays as it is.
        key(QStringLiteral("Escape"));
        // No change is expected, so there is nothing to poll for; the pause gives a wrong change
        // time to show.
        QTest::qWait(300);
        QCOMPARE(geometry(), normal);
    }

    // F11, then --display handed to the window, then Back: the window is in full screen again,
    // as its command says, and the next F11 leaves it.
    void displayOverFullScreenGivesFullScreenBack()
    {
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(window().value(QStringLiteral("visible")).toBool(), uiWaitMs);
        // Taken before both modes are entered, because the last F11 has to bring back this
        // geometry and not one saved on the way.
        const QJsonArray normal = geometry();
        focusWindow();
        key(QStringLiteral("F11"));
        QTRY_VERIFY_WITH_TIMEOUT(fullScreen(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(geometry(), wholeScreen(), uiWaitMs);

        QCOMPARE(runApp({QStringLiteral("--display")}).exitCode, 0);
        // The second start may end before the running window has acted, so its exit status alone
        // does not show that the display is up.
        QTRY_VERIFY_WITH_TIMEOUT(!passiveDisplay().isEmpty(), uiWaitMs);
        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(passiveDisplay().isEmpty(), uiWaitMs);
        // Escape also leaves plain full screen, so the pause shows that one press closed the
        // display and went no further.
        QTest::qWait(300);
        QVERIFY(fullScreen());
        QTRY_COMPARE_WITH_TIMEOUT(geometry(), wholeScreen(), uiWaitMs);
        QVERIFY(!shown(QStringLiteral("menu-bar")));

        // A toggle acts on what the app believes, so leaving with a single press shows that its
        // belief and the real window agree.
        key(QStringLiteral("F11"));
        QTRY_VERIFY_WITH_TIMEOUT(!fullScreen(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(geometry(), normal, uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("menu-bar")), uiWaitMs);
    }

    void quitFromTheKeyboard()
    {
        launch();
        focusWindow();
        key(QStringLiteral("ctrl+q"));
        QVERIFY(m_app->waitForFinished(uiWaitMs));
        // The exit code means something only after a normal exit, so the status is checked first.
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
    }

    // The end check every interface test relies on (the harness's stopApp) fails a program that
    // crashes as it quits: here one asked to end as a logout does, and brought down on its way out.
    void aCrashOnTheWayOutIsCaught_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGSEGV") << int(SIGSEGV);
        QTest::newRow("SIGABRT") << int(SIGABRT);
    }
    void aCrashOnTheWayOutIsCaught()
    {
        QFETCH(int, signal);
        launch();
        const auto pid = pid_t(m_app->processId());
        // kill() returning 0 says only that the signal was sent. The second one follows at once,
        // to reach the process while it is still ending.
        QCOMPARE(::kill(pid, SIGTERM), 0);
        QCOMPARE(::kill(pid, signal), 0);
        QVERIFY(m_app->waitForFinished(uiWaitMs));
        // endProblem() gives an empty string for a good end and a description otherwise, so here
        // the text has to be there.
        const QString problem = endProblem("horvex-app", m_app->exitStatus(), m_app->exitCode(), appErrors());
        QVERIFY2(!problem.isEmpty(), "a crash at quit passed the end check");
        // Letting go of the process now keeps cleanup() from running the same check on it and
        // failing the test for the crash it asked for.
        m_app.reset(); // its end is checked here
    }
    // What a program says as it crashes fails the check even where it ends with status 0; what it
    // says otherwise does not.
    void theEndCheckReadsWhatWasSaid_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("said");
        QTest::addColumn<bool>("clean");
        QTest::newRow("quiet") << 0 << QByteArray() << true;
        // Ordinary Qt warnings must pass; otherwise harmless noise would fail each interface test.
        QTest::newRow("a warning") << 0 << QByteArray("qt.qpa.xcb: could not connect to display\n") << true;
        QTest::newRow("heap") << 0 << QByteArray("malloc_consolidate(): unaligned fastbin chunk detected\n") << false;
        QTest::newRow("locked mutex") << 0 << QByteArray("QMutex: destroying locked mutex\n") << false;
        QTest::newRow("fonts gone") << 0 << QByteArray("QFontDatabase: Must construct a QGuiApplication first\n")
                                    << false;
        QTest::newRow("race") << 0 << QByteArray("WARNING: ThreadSanitizer: data race (pid=12)\n") << false;
        QTest::newRow("undefined") << 0 << QByteArray("Text.cpp:384:9: runtime error: signed integer overflow\n")
                                   << false;
        // Nothing was said here, so the exit status by itself has to be enough to fail the check.
        QTest::newRow("status 1") << 1 << QByteArray() << false;
    }
    void theEndCheckReadsWhatWasSaid()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, said);
        QFETCH(bool, clean);
        // Calls the check directly and starts no app. The way of ending is normal in each row, so
        // only the code and the text decide.
        QCOMPARE(endProblem("horvex-app", QProcess::NormalExit, code, said).isEmpty(), clean);
    }

    void aboutFromTheHelpMenu()
    {
        launch();
        focusWindow();
        // Alt+H opens Help; A is About's mnemonic.
        key(QStringLiteral("alt+h"));
        // The open menu is not waited for by name, so a pause keeps the mnemonic from arriving
        // before the menu can take it.
        QTest::qWait(300);
        key(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("about-dialog")), uiWaitMs);
        // qt_msgbox_label is the object name QMessageBox gives its own text label.
        QVERIFY(text(QStringLiteral("qt_msgbox_label")).contains(QStringLiteral("Version 0.1")));
        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("about-dialog")), uiWaitMs);
        // The Escape that closes the dialog must not reach the window and end the program.
        QVERIFY(m_app->state() == QProcess::Running);
    }

    void helpFromTheHelpMenuAndF1()
    {
        launch();
        focusWindow();
        // F1 opens the help built into the program; Escape closes it.
        key(QStringLiteral("F1"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("help-viewer")), uiWaitMs);
        QVERIFY(shown(QStringLiteral("help-viewer-text")));
        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("help-viewer")), uiWaitMs);

        // Help's first entry is the same help.
        focusWindow();
        key(QStringLiteral("alt+h"));
        QTest::qWait(300);
        key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("help-viewer")), uiWaitMs);
        // Return takes whichever entry comes first, so this catches a menu in which About has
        // moved to the top.
        QVERIFY(!shown(QStringLiteral("about-dialog")));
        click(QStringLiteral("help-viewer-close"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("help-viewer")), uiWaitMs);

        // Also over a face, which takes the other keys for itself; the face stays.
        QCOMPARE(runApp({QStringLiteral("rariraderud://face/binary")}).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(stateText("presentation"), QStringLiteral("clock"), uiWaitMs);
        key(QStringLiteral("F1"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("help-viewer")), uiWaitMs);
        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("help-viewer")), uiWaitMs);
        // Escape would leave the face if it got that far, so the unchanged value shows that the
        // help viewer kept the key for itself.
        QCOMPARE(stateText("presentation"), QStringLiteral("clock"));
    }

    // Starts directly in the display, so there is no earlier window geometry to restore and the
    // way back has to produce the default window.
    void displayAtStartAndBack()
    {
        launch({QStringLiteral("--display")});
        QTRY_VERIFY_WITH_TIMEOUT(!passiveDisplay().isEmpty(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(geometry(), wholeScreen(), uiWaitMs);
        QVERIFY(fullScreen());
        QVERIFY(!shown(QStringLiteral("menu-bar")));
        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(passiveDisplay().isEmpty(), uiWaitMs);
        // Full screen ends together with the display here, unlike in
        // displayOverFullScreenGivesFullScreenBack(), where the window had been in full screen
        // beforehand.
        QTRY_VERIFY_WITH_TIMEOUT(!fullScreen(), uiWaitMs);
        // The window the program opens by itself, with its menu bar.
        QTRY_COMPARE_WITH_TIMEOUT(geometry().at(2).toInt(), 1100, uiWaitMs);
        // Only width and height are compared; the position is left open.
        QTRY_COMPARE_WITH_TIMEOUT(geometry().at(3).toInt(), 760, uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("menu-bar")), uiWaitMs);
        QVERIFY(m_app->state() == QProcess::Running);
    }

    void displayHandsOverAndFollowsTheSyncedFolder()
    {
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(window().value(QStringLiteral("visible")).toBool(), uiWaitMs);
        const QJsonArray normal = geometry();

        // A second start with --display hands the request over and ends.
        QCOMPARE(runApp({QStringLiteral("--display")}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!passiveDisplay().isEmpty(), uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(fullScreen(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(geometry(), wholeScreen(), uiWaitMs);
        QVERIFY(!shown(QStringLiteral("menu-bar")));
        // Has to be read after the display is up: an empty value would make the later comparison
        // with it hold at once.
        const QString before = passiveDisplay();

        // Another machine saves a configuration to the synced folder.
        const QByteArray otherMachine = (m_home->path() + QStringLiteral("/other-machine")).toUtf8();
        const QByteArray ours = qgetenv("XDG_CONFIG_HOME");
        // Gives the second controller a configuration folder of its own, so what it saves can
        // reach the app only through the cloud folder.
        qputenv("XDG_CONFIG_HOME", otherMachine);
        {
            auto cloud = std::make_shared<CloudKeyValueStore>(m_home->path() + QStringLiteral("/cloud"));
            DisplayConfigurationSyncController other(*DefaultsStore::suite(QStringLiteral("group.com.tarnwick.horvex")),
                                                     cloud);
            DisplayConfiguration c = other.configuration();
            // Picks a preset that is not on screen, so the name must change: "dashboard-coast"
            // leads to "world", and anything else to "coast".
            c.presetID = before == QStringLiteral("dashboard-coast") ? QStringLiteral("world") : QStringLiteral("coast");
            // The tiles are stored beside the preset id, so they are replaced with it; otherwise
            // the new id would be saved with the old tiles.
            c.tiles = DashboardPresetCatalog::resolved(c.presetID).tileContents;
            other.save(c);
        }
        // Put back after the block has destroyed the controller and the store, and before the next
        // check, since a failed check returns at once and would leave later tests with the wrong
        // folder.
        qputenv("XDG_CONFIG_HOME", ours);
        QTRY_VERIFY_WITH_TIMEOUT(passiveDisplay() != before, uiWaitMs);
        // An empty name also differs from the earlier one, so the prefix shows that the display
        // changed its content and did not close.
        QVERIFY(passiveDisplay().startsWith(QStringLiteral("dashboard-")));
        QVERIFY(fullScreen());

        // Escape leaves and gives the window back as it was.
        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(passiveDisplay().isEmpty(), uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fullScreen(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(geometry(), normal, uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("menu-bar")), uiWaitMs);
    }
};

// The guiless main needs no display for the test itself, as the windows belong to the child
// process. The .moc include is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_AppShellUi)
#include "tst_AppShellUi.moc"
