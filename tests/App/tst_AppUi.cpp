// Drives the real horvex-app in its own X server with real X input, and checks what
// the program stores on disk after each step.

#include "AppUiHarness.h"
#include "Model/ClockGrouping.h"
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

// Stands in for the desktop's screen saver on the test's session bus.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Counts each call, even one made while an earlier request is still held.
    int inhibits = 0;
    // Counts only releases that give back the cookie held at that moment.
    int releases = 0;
    // Raised before use, so the first cookie handed out is 42.
    uint nextCookie = 41;
    // The cookie now held, with 0 for none.
    uint active = 0;
public slots:
    // The parameter and result types form the D-Bus signature callers see. Only the newest request
    // is remembered: after cookies 42 and 43, releasing 42 is ignored and releasing 43 counts.
    uint Inhibit(const QString&, const QString& reason)
    {
        ++inhibits;
        lastReason = reason;
        active = ++nextCookie;
        return active;
    }
    void UnInhibit(uint cookie)
    {
        // The held cookie is cleared after a match, so giving 42 back twice adds only one release.
        if (cookie == active) {
            ++releases;
            active = 0;
        }
    }

public:
    QString lastReason;
};

// Plays the desktop as well as the user: input goes to the app through X, while its D-Bus calls
// and signals come back to this object. What the app saved is read from its files with stored() or
// suiteBytes(), so a check covers the disk and not just the screen. Faces are waited for by id
// before the file is compared.
class tst_AppUi : public AppUiHarness {
    Q_OBJECT

    FakeScreenSaver m_screenSaver;
    // Runs on through the whole class and is not reset by init(), so a test has to compare it with
    // a value noted beforehand.
    int m_timelineReloads = 0;

    // A file that is missing or cannot be opened gives empty bytes. Comparing raw content also
    // notices changes that stored() would not show.
    QByteArray suiteBytes() const
    {
        QFile f(suitePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Clicks a named widget near its left end (where a check box has its box and label).
    void clickLeading(const QString& name)
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(name), uiWaitMs);
        const QJsonArray r = widgets().value(name).toArray();
        // The array holds x, y, width and height: a box at [40, 100, 300, 24] is clicked at 50,
        // 112. The middle of a wide row could fall outside the label.
        clickAt(r.at(0).toInt() + 10, r.at(1).toInt() + r.at(3).toInt() / 2);
    }
    // Scrolls the settings form until a control is on screen.
    void scrollFormTo(const QString& name)
    {
        QTRY_VERIFY_WITH_TIMEOUT(widgets().contains(QStringLiteral("settings-form")), uiWaitMs);
        const QJsonArray form = widgets().value(QStringLiteral("settings-form")).toArray();
        // Wheel steps go to whatever lies under the pointer, so it is moved to the middle of the
        // form first.
        xdotool({QStringLiteral("mousemove"), QString::number(form.at(0).toInt() + form.at(2).toInt() / 2),
                 QString::number(form.at(1).toInt() + form.at(3).toInt() / 2)});
        // Relies on widgets() listing a control only once it is on screen. The limit of 20 steps
        // ends the search for a control that does not exist, and the check below then fails.
        for (int i = 0; i < 20 && !widgets().contains(name); ++i)
            wheelOnce(true);
        QVERIFY(widgets().contains(name));
    }

    // Sends a link the way the desktop does: a second start of the program.
    int secondStart(const QString& url) { return runApp({url}).exitCode; }

    void waitForFace(const QString& id)
    {
        QTRY_COMPARE_WITH_TIMEOUT(stateText("faceID"), id, uiWaitMs);
    }

private slots:
    // bus.connect() finds this by name through SLOT(), so a new name or signature has to be
    // changed there too. It runs while the test's event loop turns, as it does inside the QTRY
    // waits.
    void onTimelineReload() { ++m_timelineReloads; }

    void initTestCase()
    {
        // Checked first, so a missing tool is reported by name and not as an unexplained timeout
        // later.
        for (const char* tool : {"Xvfb", "xdotool", "python3"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is missing: run scripts/install-deps").arg(QLatin1String(tool))));
        auto bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "no session bus: run under dbus-run-session");
        // The object is exported before the service name is claimed, so a caller that sees the
        // name also finds the object.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_screenSaver,
                                   QDBusConnection::ExportAllSlots));
        // Fails if another program on the bus already owns the name, as a real desktop session
        // may; a private bus avoids that.
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        // The empty service name accepts the signal from whichever process sends it, since the
        // app's bus name is not known in advance.
        QVERIFY(bus.connect(QString(), QStringLiteral("/com/tarnwick/horvex/WidgetCenter"),
                            QStringLiteral("com.tarnwick.horvex.WidgetCenter"), QStringLiteral("reloadAllTimelines"),
                            this, SLOT(onTimelineReload())));

        startX();
    }

    void init() { freshHome(); }

    void cleanup()
    {
        stopApp();
        // Only after stopApp(), so that the app is no longer using the folder when it goes.
        m_home.reset();
    }

    void cleanupTestCase() { stopX(); }

    // The screen saver's counts are not reset between tests and exactly 1 is expected here, so
    // this test has to run before the others that put a face on screen. Qt Test runs them in the
    // order of declaration.
    void faceFromTheHubStepsAndLeaves()
    {
        launch();
        click(QStringLiteral("control-center-gallery"));
        QTRY_VERIFY_WITH_TIMEOUT(widgets().contains(QStringLiteral("face-grid")), uiWaitMs);
        // With a fresh home the app starts from the defaults, so a default-made HorvexSettings
        // names the face it has selected.
        const QString first = HorvexSettings().selectedFaceID;
        click(QStringLiteral("grid-tile-") + first);
        waitForFace(first);
        QCOMPARE(stored().selectedFaceID, first);
        // The display stays awake while the face is on screen.
        QTRY_COMPARE_WITH_TIMEOUT(m_screenSaver.inhibits, 1, uiWaitMs);
        QVERIFY(m_screenSaver.active != 0);
        QCOMPARE(m_screenSaver.lastReason, QStringLiteral("Rarirad Erud clock on screen"));

        // The face opened inside its gallery section: the arrow keys and the wheel page through it.
        QStringList section;
        // Works out the expected paging order from the same model the app is built on, so the test
        // does not depend on particular face ids.
        for (const auto& group : ClockGrouping::groups())
            if (group.faceIDs.contains(first)) {
                for (const auto& d : ClockGrouping::descriptors(group))
                    section << d.id;
                break;
            }
        // In a section with a single face the next one would be the same face, and the steps below
        // would prove nothing.
        QVERIFY(section.size() >= 2);
        const qsizetype at = section.indexOf(first);
        // Wraps at the end: in a section of three with the first face at index 2, (2 + 1) % 3
        // gives index 0.
        const QString next = section.at((at + 1) % section.size());
        // The Up key goes forward, while the wheel turned up goes back.
        key(QStringLiteral("Up"));
        waitForFace(next);
        QTRY_COMPARE_WITH_TIMEOUT(stored().selectedFaceID, next, uiWaitMs);
        xdotool({QStringLiteral("click"), QStringLiteral("4")}); // wheel up: the previous face
        waitForFace(first);
        QTRY_COMPARE_WITH_TIMEOUT(stored().selectedFaceID, first, uiWaitMs);
        // Button 5 is the wheel turned down in X, which goes forward again.
        xdotool({QStringLiteral("click"), QStringLiteral("5")});
        waitForFace(next);
        QTRY_COMPARE_WITH_TIMEOUT(stored().selectedFaceID, next, uiWaitMs);

        key(QStringLiteral("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(stateText("presentation"), QStringLiteral("none"), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_screenSaver.releases, 1, uiWaitMs);
        QCOMPARE(m_screenSaver.active, 0u);
        // Leaving the face keeps the last one reached as the selection; it does not return to the
        // one opened from the grid.
        QCOMPARE(stored().selectedFaceID, next);
    }

    // Closes the sheet with Done, with Escape and through its window, and checks that changes are
    // kept, since they are saved as they are made.
    void settingsSheetClosesEveryWay()
    {
        launch();
        const int reloadsBefore = m_timelineReloads;
        click(QStringLiteral("control-center-settings"));
        QTRY_VERIFY_WITH_TIMEOUT(state().value(QStringLiteral("settingsSheet")).toBool(), uiWaitMs);
        // Read before the click, so the check needs only the opposite value and not a particular
        // default.
        const bool twelve = stored().twelveHour;
        clickLeading(QStringLiteral("settings-twelve-hour"));
        QTRY_COMPARE_WITH_TIMEOUT(stored().twelveHour, !twelve, uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_timelineReloads > reloadsBefore, uiWaitMs);
        click(QStringLiteral("settings-done"));
        QTRY_VERIFY_WITH_TIMEOUT(!state().value(QStringLiteral("settingsSheet")).toBool(), uiWaitMs);

        click(QStringLiteral("control-center-settings"));
        QTRY_VERIFY_WITH_TIMEOUT(state().value(QStringLiteral("settingsSheet")).toBool(), uiWaitMs);
        scrollFormTo(QStringLiteral("settings-burn-in"));
        clickLeading(QStringLiteral("settings-burn-in"));
        // Taken from the defaults and not from stored(), which may already hold the clicked value
        // by now.
        const bool burnIn = !HorvexSettings().burnInShift;
        QTRY_COMPARE_WITH_TIMEOUT(stored().burnInShift, burnIn, uiWaitMs);
        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!state().value(QStringLiteral("settingsSheet")).toBool(), uiWaitMs);
        QCOMPARE(stored().burnInShift, burnIn);

        click(QStringLiteral("control-center-settings"));
        QTRY_VERIFY_WITH_TIMEOUT(state().value(QStringLiteral("settingsSheet")).toBool(), uiWaitMs);
        // Run directly because the window id that xdotool prints is needed.
        QProcess search;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the tools at the test's X server and not at the display the tests were started
        // from.
        env.insert(QStringLiteral("DISPLAY"), m_display);
        search.setProcessEnvironment(env);
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("^Settings$")});
        QVERIFY(search.waitForFinished(uiWaitMs));
        // xdotool prints one id per line. Trimming removes the last line break, which would
        // otherwise make the last item empty; no match still gives one empty item, caught by the
        // next check.
        const QByteArray window = search.readAllStandardOutput().trimmed().split('\n').last();
        QVERIFY(!window.isEmpty());
        QProcess close;
        close.setProcessEnvironment(env);
        // No window manager runs here to offer a close button, so the script asks the window to
        // close in its place.
        close.start(QStringLiteral("python3"), {QStringLiteral(HORVEX_APP_TEST_DIR "/wm-close.py"),
                                                QString::fromLatin1(window)});
        QVERIFY(close.waitForFinished(uiWaitMs));
        QCOMPARE(close.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!state().value(QStringLiteral("settingsSheet")).toBool(), uiWaitMs);
        QCOMPARE(stored().twelveHour, !twelve);
    }

    void pickACity()
    {
        launch();
        click(QStringLiteral("control-center-settings"));
        scrollFormTo(QStringLiteral("settings-choose-city"));
        click(QStringLiteral("settings-choose-city"));
        QTRY_VERIFY_WITH_TIMEOUT(state().value(QStringLiteral("cityPicker")).toBool(), uiWaitMs);
        // Typed text goes to the widget with the focus, so the search field is clicked first.
        click(QStringLiteral("city-picker-search"));
        xdotool({QStringLiteral("type"), QStringLiteral("Paris")});
        // The list may already be on screen unfiltered, so waiting for it is not enough; the pause
        // lets the search take effect.
        QTest::qWait(300);
        QTRY_VERIFY_WITH_TIMEOUT(widgets().contains(QStringLiteral("city-picker-list")), uiWaitMs);
        const QJsonArray list = widgets().value(QStringLiteral("city-picker-list")).toArray();
        // Has to land inside the first row: with rows less than 20 pixels high it would choose
        // another city.
        clickAt(list.at(0).toInt() + 60, list.at(1).toInt() + 20); // the first row
        QTRY_VERIFY_WITH_TIMEOUT(!state().value(QStringLiteral("cityPicker")).toBool(), uiWaitMs);
        // Also guards the next line, which reads through the optional: a failed wait returns
        // before it is used.
        QTRY_VERIFY_WITH_TIMEOUT(stored().location.has_value(), uiWaitMs);
        QCOMPARE(stored().location->label, QStringLiteral("Paris"));
        QCOMPARE(stored().locationMode, LocationMode::manual);
        QVERIFY(state().value(QStringLiteral("settingsSheet")).toBool()); // back on the form
        click(QStringLiteral("settings-done"));
        QTRY_VERIFY_WITH_TIMEOUT(!state().value(QStringLiteral("settingsSheet")).toBool(), uiWaitMs);
    }

    void deepLinksReachTheRunningInstance()
    {
        // Two different faces are needed so that the move from one to the other can be seen; which
        // ones does not matter.
        const QString a = FaceRegistry::all().at(0).id();
        const QString b = FaceRegistry::all().at(1).id();
        launch();
        QCOMPARE(secondStart(QStringLiteral("rariraderud://face/") + b), 0);
        waitForFace(b);
        QTRY_COMPARE_WITH_TIMEOUT(stored().selectedFaceID, b, uiWaitMs);

        // A change made in the host with a tap (its theme or style) survives the next link.
        QTRY_VERIFY_WITH_TIMEOUT(widgets().contains(QStringLiteral("face-canvas")), uiWaitMs);
        const HorvexSettings beforeTap = stored();
        const QJsonArray canvas = widgets().value(QStringLiteral("face-canvas")).toArray();
        clickAt(canvas.at(0).toInt() + canvas.at(2).toInt() / 2, canvas.at(1).toInt() + canvas.at(3).toInt() / 2);
        // A tap can change something only if the face's theme is not fixed or it has variants. For
        // a face with neither, the wait below would run out, so it is skipped.
        const auto tapCommandExists = FaceRegistry::descriptor(b)->themeBehavior != FaceThemeBehavior::fixed ||
                                      !FaceRegistry::descriptor(b)->variants.isEmpty();
        if (tapCommandExists)
            QTRY_VERIFY_WITH_TIMEOUT(stored() != beforeTap, uiWaitMs);
        const HorvexSettings changed = stored();
        QCOMPARE(secondStart(QStringLiteral("rariraderud://face/") + a + QStringLiteral("?source=widgetJourney")), 0);
        waitForFace(a);
        QTRY_COMPARE_WITH_TIMEOUT(stored().selectedFaceID, a, uiWaitMs);
        // Only the selected face may differ from the earlier copy; the palette, variant and
        // language choices must not be overwritten with values from before the tap.
        const HorvexSettings after = stored();
        QCOMPARE(after.paletteID, changed.paletteID);
        QCOMPARE(after.facePalettes, changed.facePalettes);
        QCOMPARE(after.faceVariants, changed.faceVariants);
        QCOMPARE(after.faceLanguages, changed.faceLanguages);

        // Links that name nothing known change nothing; the second start refuses them, and the
        // window says what was wrong (a launcher that starts it shows no terminal).
        const QByteArray before = suiteBytes();
        QCOMPARE(secondStart(QStringLiteral("rariraderud://face/no-such-face")), 1);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("link-error")), uiWaitMs);
        QVERIFY2(text(QStringLiteral("qt_msgbox_label")).contains(QStringLiteral("no face “no-such-face”")),
                 qPrintable(text(QStringLiteral("qt_msgbox_label"))));
        // A second bad link while the box is open joins it: one box lists both.
        QCOMPARE(secondStart(QStringLiteral("rariraderud://face/also-missing")), 1);
        QTRY_VERIFY_WITH_TIMEOUT(text(QStringLiteral("qt_msgbox_label")).contains(QStringLiteral("“also-missing”")),
                                 uiWaitMs);
        QVERIFY2(text(QStringLiteral("qt_msgbox_label")).contains(QStringLiteral("no face “no-such-face”")),
                 qPrintable(text(QStringLiteral("qt_msgbox_label"))));
        // Unlike the two links before it, this one is not even well formed, and it has to be
        // refused with the same status.
        QCOMPARE(secondStart(QStringLiteral("rariraderud:/%%face")), 1);
        QTest::qWait(500);
        // Covers all three refused links at once, byte for byte.
        QCOMPARE(suiteBytes(), before);
        QCOMPARE(stateText("faceID"), a);
    }

    // No instance is running, so the link arrives as an argument of the first start and is not
    // handed over.
    void coldStartWithALink()
    {
        const QString b = FaceRegistry::all().at(1).id();
        launch({QStringLiteral("rariraderud://face/") + b});
        waitForFace(b);
        // Compared without waiting, so the selection has to be on disk by the time the face is
        // reported.
        QCOMPARE(stored().selectedFaceID, b);
    }
};

// Although it has no windows, the test needs the event loop of the application object made here,
// since the app's D-Bus calls are delivered through it.
QTEST_GUILESS_MAIN(tst_AppUi)
#include "tst_AppUi.moc"
