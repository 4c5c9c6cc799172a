// The Quellor Mode controller's rules, with every desktop service replaced by a fake that
// writes what was asked of it into one shared log.

#include "Display/QuellorModeConfiguration.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/NotificationCenter.h"
#include "QuellorModeController.h"
#include "QuellorModeMenu.h"
#include "QuellorModeSystem.h"

#include <QMenuBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <cmath>

using namespace horvex;

namespace {

// The state behind the fakes. Each fake holds a reference to the fixture's one World, so calls to
// different services land in a single log and their order can be compared. A test steers the
// controller by assigning a field here, even in the middle of a run, because the fakes read the
// fields at the time they are asked.
struct World {
    QStringList log;
    QList<QList<QuellorScreen>> screenReads; // successive answers; the last one repeats
    QPointF pointer{500, 400};
    std::optional<double> idleSeconds;
    int idleQueries = 0;
    bool monitorInstalls = true;
    // The callback the controller handed to FakeInput. It is empty until an install succeeds and
    // again after remove(), and calling an empty std::function throws, so the tests call it during
    // a run.
    QuellorInputMonitor::Handler handler;
    // Another application by default, so a run that hands the focus back logs "activate 0x600001".
    // FakeActivation::activateSelf() overwrites this value.
    std::optional<QuellorApplication> frontmost = QuellorApplication{QStringLiteral("0x600001"), QStringLiteral("editor")};
    // The exit callback of the first window made since init(). Later windows, those of a second
    // run among them, do not replace it.
    std::function<void()> exitOfFirstWindow;
    // Goes up when a FakeWindow is built and down when it is closed, not when it is destroyed.
    // Zero after a run therefore means that the windows were closed explicitly.
    int openWindows = 0;
};

class FakeScreens : public QuellorScreens {
public:
    explicit FakeScreens(World& w) : w(w) {}
    // The method is const as the interface demands, yet it may log and use up an answer, because w
    // is a reference to state outside the object. An empty list of answers reads as no screens at
    // all.
    QList<QuellorScreen> screens() const override
    {
        w.log << QStringLiteral("screens");
        if (w.screenReads.isEmpty())
            return {};
        // With two answers queued, the first call takes the first and every later call returns the
        // second, which stays in the list.
        return w.screenReads.size() > 1 ? w.screenReads.takeFirst() : w.screenReads.first();
    }
    QPointF pointerLocation() const override { return w.pointer; }
    World& w;
};

class FakeWindow : public QuellorWindow {
public:
    FakeWindow(World& w, QString name) : w(w), name(std::move(name)) { ++w.openWindows; }
    // A window destroyed without close() leaves a LEAK entry, which breaks any exact comparison of
    // the log made after that. The openWindows count also stays too high in that case.
    ~FakeWindow() override
    {
        if (!closed)
            w.log << QStringLiteral("LEAK ") + name;
    }
    void orderFront() override { w.log << QStringLiteral("front ") + name; }
    void makeKey() override { w.log << QStringLiteral("key ") + name; }
    void close() override
    {
        w.log << QStringLiteral("close ") + name;
        closed = true;
        --w.openWindows;
    }
    World& w;
    QString name;
    bool closed = false;
};

class FakeWindows : public QuellorWindowFactory {
public:
    explicit FakeWindows(World& w) : w(w) {}
    // The log entry joins the screen's name and the presentation's id, as in "make A
    // face-wordclock". The settings are ignored, so the tests see which face goes to which screen
    // but not how it would be drawn.
    std::unique_ptr<QuellorWindow> makeWindow(const QuellorScreen& screen, const SaverPresentation& presentation,
                                              const HorvexSettings&, std::function<void()> onExit) override
    {
        w.log << QStringLiteral("make %1 %2").arg(screen.name, presentation.id());
        if (!w.exitOfFirstWindow)
            w.exitOfFirstWindow = onExit;
        return std::make_unique<FakeWindow>(w, screen.name);
    }
    void hideCursor() override { w.log << QStringLiteral("hide cursor"); }
    void showCursor() override { w.log << QStringLiteral("show cursor"); }
    World& w;
};

class FakeInput : public QuellorInputMonitor {
public:
    explicit FakeInput(World& w) : w(w) {}
    // The attempt is logged even when it fails, but a refused handler is not kept. That gives
    // withoutAMonitorTheRunStillEnds() a run without any input callback.
    bool install(Handler handler) override
    {
        w.log << QStringLiteral("install monitor");
        if (!w.monitorInstalls)
            return false;
        w.handler = std::move(handler);
        return true;
    }
    void remove() override
    {
        w.log << QStringLiteral("remove monitor");
        w.handler = nullptr;
    }
    World& w;
};

class FakeIdle : public QuellorIdleSource {
public:
    explicit FakeIdle(World& w) : w(w) {}
    // Answers before it returns, so a test can look at the controller straight after checkIdle()
    // without running the event loop. An empty optional stands for an idle time that could not be
    // read.
    void querySeconds(std::function<void(std::optional<double>)> answer) override
    {
        ++w.idleQueries;
        answer(w.idleSeconds);
    }
    World& w;
};

class FakeInhibitor : public QuellorDisplayInhibitor {
public:
    explicit FakeInhibitor(World& w) : w(w) {}
    void inhibit(const QString& reason) override { w.log << QStringLiteral("inhibit ") + reason; }
    void release() override { w.log << QStringLiteral("release"); }
    World& w;
};

// Models the focus as far as the controller needs it: activateSelf() changes who is frontmost,
// while activate() only logs the request and leaves w.frontmost alone. The identity "self" is what
// lets the controller tell its own application from another one.
class FakeActivation : public QuellorAppActivation {
public:
    explicit FakeActivation(World& w) : w(w) {}
    std::optional<QuellorApplication> frontmost() const override { return w.frontmost; }
    std::optional<QString> selfIdentity() const override { return QStringLiteral("self"); }
    void activateSelf() override
    {
        w.log << QStringLiteral("activate self");
        // Once active, this application is the frontmost one.
        w.frontmost = QuellorApplication{QStringLiteral("0x100"), QStringLiteral("self")};
    }
    void activate(const QuellorApplication& application) override
    {
        w.log << QStringLiteral("activate ") + application.handle;
    }
    World& w;
};

class FakeData : public QuellorDataSource {
public:
    explicit FakeData(World& w) : w(w) {}
    void start() override { w.log << QStringLiteral("start data"); }
    World& w;
};

// Screens share the top edge y = 0 and differ in x. Screen B at x = 1920 thus begins exactly where
// a 1920 wide screen A at x = 0 ends.
QuellorScreen screen(const char* name, int x, int width = 1920, int height = 1080)
{
    return {QString::fromLatin1(name), QRect(x, 0, width, height)};
}

} // namespace

class tst_QuellorModeController : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    // A member of the fixture rather than a local, so it outlives the controllers the tests
    // create. Their teardown still closes windows and writes to the log through the fakes.
    World w;
    // Borrowed pointers into the platform that make() gave to its controller. They are good only
    // while that controller lives, and the tests use them to raise session and screen events as
    // the desktop would.
    QuellorSessionEvents* m_session = nullptr;
    QuellorScreens* m_screens = nullptr;

    // Screens, windows and the idle source: enough for a controller whose own idle timer runs.
    QuellorModePlatform idleOnlyPlatform()
    {
        QuellorModePlatform platform;
        platform.screens = std::make_unique<FakeScreens>(w);
        platform.windows = std::make_unique<FakeWindows>(w);
        platform.idle = std::make_unique<FakeIdle>(w);
        return platform;
    }

    // Builds a controller with every service faked. The tests let the event loop run when they
    // need input armed, but do not need it for start, stop or checkIdle().
    std::unique_ptr<QuellorModeController> make()
    {
        QuellorModePlatform platform = idleOnlyPlatform();
        platform.input = std::make_unique<FakeInput>(w);
        platform.inhibitor = std::make_unique<FakeInhibitor>(w);
        platform.activation = std::make_unique<FakeActivation>(w);
        platform.session = std::make_unique<QuellorSessionEvents>();
        platform.data = std::make_unique<FakeData>(w);
        // Both pointers are read before the platform is moved into the controller, since the move
        // empties its unique_ptrs.
        m_session = platform.session.get();
        m_screens = platform.screens.get();
        // The idle timer stays out of the way: the tests run the idle check themselves.
        return std::make_unique<QuellorModeController>(std::move(platform),
                                                       QuellorModeController::Timing{3600000, 20});
    }

    // A failed QVERIFY in a helper returns from the helper only. The test goes on to its next
    // line, though it is already marked as failed.
    static void storeSettings(bool keepAwake, const QString& faceID = QStringLiteral("wordclock"))
    {
        HorvexSettings settings;
        settings.keepAwake = keepAwake;
        settings.selectedFaceID = faceID;
        QVERIFY(settings.save(HorvexSettings::sharedDefaults()));
    }
    static void storeConfiguration(int minutes, const SaverPresentation& presentation = SaverPresentation::fallback())
    {
        QVERIFY(QuellorModeConfiguration(presentation, minutes, 1).save(HorvexSettings::sharedDefaults()));
    }
    // Reads the store afresh, so a test sees what the controller really saved and not what it
    // holds in memory.
    static QuellorModeConfiguration storedConfiguration()
    {
        return QuellorModeConfiguration::load(HorvexSettings::sharedDefaults(), QStringLiteral("no-such-face"));
    }
    // Input is armed by a timer, and QTRY_VERIFY runs the event loop while it waits. Code that
    // never returns to the event loop after start() stays unarmed, which the "arming" rows depend
    // on.
    void arm(QuellorModeController& c) { QTRY_VERIFY(c.inputArmed()); }

private slots:
    // Qt Test calls this before each test function and again before each data row. A new config
    // folder and a new World keep settings, log entries and callbacks from carrying over to the
    // next row.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_home->path().toUtf8());
        w = World{};
        // One answer holding two screens, repeated for every reading: A is 1920 by 1080 and B, to
        // its right, is 3840 by 2160.
        w.screenReads = {{screen("A", 0), screen("B", 1920, 3840, 2160)}};
    }

    void startAndStopSequences_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("keepAwake");
        QTest::addColumn<QStringList>("expectedStart");
        // The order matters as much as the entries. Input is monitored before any window exists,
        // both windows are made before either comes to the front, only the first one takes the
        // keyboard, and the cursor is hidden last, once the screens are covered.
        const QStringList tail{QStringLiteral("start data"), QStringLiteral("install monitor"),
                               QStringLiteral("activate self"), QStringLiteral("make A face-wordclock"),
                               QStringLiteral("make B face-wordclock"), QStringLiteral("front A"),
                               QStringLiteral("front B"), QStringLiteral("key A"), QStringLiteral("hide cursor")};
        QTest::newRow("manual, keep awake") << true << true
                                            << (QStringList{QStringLiteral("screens"),
                                                            QStringLiteral("inhibit Rarirad Erud manual Quellor Mode")}
                                                + tail);
        QTest::newRow("manual, may sleep") << true << false << (QStringList{QStringLiteral("screens")} + tail);
        // Keep awake is switched on in this row, yet no "inhibit" entry is expected, because the
        // setting counts for manual starts alone.
        QTest::newRow("automatic never holds the display") << false << true
                                                           << (QStringList{QStringLiteral("screens")} + tail);
    }
    void startAndStopSequences()
    {
        QFETCH(bool, manual);
        QFETCH(bool, keepAwake);
        QFETCH(QStringList, expectedStart);
        storeSettings(keepAwake);
        auto c = make();
        QSignalSpy active(c.get(), &QuellorModeController::activeChanged);
        c->start(SaverPresentation::face(QStringLiteral("wordclock")), manual);
        // Compares the whole log, so an extra, missing or swapped call fails here. A change to the
        // order of steps in the controller's start has to be matched in the data function.
        QCOMPARE(w.log, expectedStart);
        QVERIFY(c->isActive());
        QCOMPARE(c->windowCount(), 2);
        QCOMPARE(active.size(), 1);
        QCOMPARE(c->keepAwakeHeld(), manual && keepAwake);

        w.log.clear();
        c->stop(true);
        // Monitoring ends first and the focus is handed over last, after the windows are gone and
        // the cursor is back. "release" is expected only if this run took the inhibitor, so an
        // unmatched release would show up too.
        QStringList expectedStop{QStringLiteral("remove monitor"), QStringLiteral("close A"), QStringLiteral("close B"),
                                 QStringLiteral("show cursor")};
        if (manual && keepAwake)
            expectedStop << QStringLiteral("release");
        // By now FakeActivation names this application as frontmost. The editor's handle can come
        // back only if the controller noted it before it activated itself.
        expectedStop << QStringLiteral("activate 0x600001");
        QCOMPARE(w.log, expectedStop);
        QVERIFY(!c->isActive());
        QCOMPARE(w.openWindows, 0);
        QCOMPARE(active.size(), 2);

        // A second stop changes nothing on the desktop, but says again that nothing runs.
        w.log.clear();
        c->stop(true);
        QCOMPARE(w.log, QStringList());
        // One signal from the start, one from the first stop and one from the second stop, which
        // carries false once more.
        QCOMPARE(active.size(), 3);
        QCOMPARE(active.last().at(0).toBool(), false);
    }

    void everyInputBeforeAndAfterArming_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<bool>("ends");
        const struct {
            QuellorInputType type;
            const char* name;
        } types[] = {
            {QuellorInputType::leftMouseDown, "left click"},       {QuellorInputType::rightMouseDown, "right click"},
            {QuellorInputType::otherMouseDown, "other click"},     {QuellorInputType::leftMouseDragged, "left drag"},
            {QuellorInputType::rightMouseDragged, "right drag"},   {QuellorInputType::otherMouseDragged, "other drag"},
            {QuellorInputType::keyDown, "key"},                    {QuellorInputType::scrollWheel, "scroll"},
            {QuellorInputType::rotate, "rotate"},                  {QuellorInputType::magnify, "magnify"},
            {QuellorInputType::gesture, "gesture"},                {QuellorInputType::swipe, "swipe"},
            {QuellorInputType::leftMouseUp, "left release"},       {QuellorInputType::rightMouseUp, "right release"},
            {QuellorInputType::otherMouseUp, "other release"},     {QuellorInputType::keyUp, "key release"},
            {QuellorInputType::modifierFlags, "modifier alone"},   {QuellorInputType::mouseEntered, "pointer enters"},
            {QuellorInputType::mouseExited, "pointer leaves"},
        };
        // Nineteen input types, each tried before and after arming, give 38 rows. Pointer movement
        // is left out because it depends on distance as well; pointerMoves() covers it.
        for (const auto& t : types)
            for (bool armed : {false, true}) {
                const bool monitored = isMonitoredInput(t.type);
                // A key press ends the run even while input is still arming; other input needs
                // both arming and isMonitoredInput(). For example, "left click, arming" goes on
                // and "left click, armed" ends, while "key release" goes on in both. Taking the
                // list from isMonitoredInput() holds the controller to that function.
                const bool ends = t.type == QuellorInputType::keyDown || (armed && monitored);
                QTest::addRow("%s, %s", t.name, armed ? "armed" : "arming") << int(t.type) << armed << ends;
            }
    }
    void everyInputBeforeAndAfterArming()
    {
        QFETCH(int, type);
        QFETCH(bool, armed);
        QFETCH(bool, ends);
        storeSettings(true);
        auto c = make();
        c->start(SaverPresentation::fallback(), true);
        if (armed)
            arm(*c);
        else
            QVERIFY(!c->inputArmed());
        // Guards the call below, which would throw on an empty handler.
        QVERIFY(w.handler);
        w.log.clear();
        const bool swallowed = w.handler(QuellorInputType(type));
        // The return value tells the monitor to swallow the input. It must be true exactly when
        // the input ends the run, so the click or key that ends it does not also reach whatever is
        // underneath.
        QCOMPARE(swallowed, ends);
        QCOMPARE(c->isActive(), !ends);
        if (ends) {
            // Ended by the user: the focus goes back to the editor that had it.
            QVERIFY(w.log.contains(QStringLiteral("activate 0x600001")));
            QCOMPARE(w.openWindows, 0);
            QVERIFY(!c->cursorHidden());
        } else {
            // Input that does not end the run must leave both windows open; closing one of the two
            // would already be wrong.
            QCOMPARE(w.openWindows, 2);
        }
    }

    void pointerMoves_data()
    {
        QTest::addColumn<QPointF>("move");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<bool>("ends");
        QTest::newRow("no travel") << QPointF(0, 0) << true << false;
        QTest::newRow("11.9 points") << QPointF(11.9, 0) << true << false;
        // The threshold itself counts as a move, and the direction does not matter: 12 points
        // straight up end the run.
        QTest::newRow("12 points") << QPointF(0, -12) << true << true;
        // Distance is measured along the straight line, not per axis or as a sum. Here it is the
        // root of 8.4² + 8.4² = 141.12, about 11.88, just short of 12. In the next row 8.5² + 8.5²
        // = 144.5 gives about 12.02, which ends the run.
        QTest::newRow("8.4 and 8.4: under 12") << QPointF(8.4, 8.4) << true << false;
        QTest::newRow("8.5 and 8.5: over 12") << QPointF(8.5, 8.5) << true << true;
        QTest::newRow("20 points") << QPointF(-20, 0) << true << true;
        QTest::newRow("100 points while arming") << QPointF(100, 0) << false << false;
    }
    void pointerMoves()
    {
        QFETCH(QPointF, move);
        QFETCH(bool, armed);
        QFETCH(bool, ends);
        auto c = make();
        w.pointer = {300, 300};
        c->start(SaverPresentation::fallback(), true);
        if (armed) {
            // The pointer drifted while arming: the threshold counts from where it is when arming ends.
            w.pointer = {340, 310};
            arm(*c);
            QCOMPARE(c->pointerOrigin(), QPointF(340, 310));
        }
        w.pointer += move;
        // The handler receives the type of input and no position, so the controller has to ask
        // FakeScreens for the pointer. That is why w.pointer is changed before this call.
        QCOMPARE(w.handler(QuellorInputType::mouseMoved), ends);
        QCOMPARE(c->isActive(), !ends);
    }

    // The first run is stopped with its arming delay still pending. If that delay were not tied to
    // its own run, it could arm the second one early.
    void stopBeforeArmingNeverArmsTheNextRun()
    {
        auto c = make();
        QElapsedTimer sinceFirstStart;
        sinceFirstStart.start();
        c->start(SaverPresentation::fallback(), true);
        c->stop(false);
        c->start(SaverPresentation::fallback(), true);
        QVERIFY(!c->inputArmed());
        QTest::qWait(5);
        // Still unarmed a moment on, as long as that moment (read after the look) comes before
        // either run's arming delay could have passed: a stalled machine may be past it.
        const bool armedSoon = c->inputArmed();
        // The arming delay set in make() is 20 ms and the clock started before both runs, so a
        // reading under 15 ms proves that neither delay was over when armedSoon was read.
        if (sinceFirstStart.elapsed() < 15)
            QVERIFY(!armedSoon);
        arm(*c);
    }

    // A run does not adapt its windows to a new arrangement. It ends, and a later idle check
    // builds new windows from a fresh reading of the screens.
    void screensChangingMidRun()
    {
        storeConfiguration(5);
        auto c = make();
        c->start(SaverPresentation::fallback(), false);
        QCOMPARE(c->windowCount(), 2);
        w.log.clear();
        w.screenReads = {{screen("A", 0)}};
        m_screens->onParametersChanged();
        QVERIFY(!c->isActive());
        QCOMPARE(w.openWindows, 0);
        // Joining the log turns this into a search within the entries, so it rules out "activate
        // self" as well as any handle. QStringList::contains() would match whole entries only.
        QVERIFY(!w.log.join(',').contains(QStringLiteral("activate")));

        // Still idle and no input: the next idle tick starts again on the new arrangement.
        w.idleSeconds = 400;
        w.log.clear();
        c->checkIdle();
        QVERIFY(c->isActive());
        QCOMPARE(c->windowCount(), 1);
        QVERIFY(w.log.contains(QStringLiteral("make A face-wordclock")));
        QVERIFY(!c->keepAwakeHeld());

        // Outside a run a screen change does nothing.
        c->stop(false);
        w.log.clear();
        m_screens->onParametersChanged();
        QCOMPARE(w.log, QStringList());
    }

    // A second reading would return the empty list. Checking two windows as well as one "screens"
    // entry shows that the run was built from the first answer.
    void theScreenListIsReadOncePerStart()
    {
        // Two screens at the first reading, none at any later one: the run must not look again.
        w.screenReads = {{screen("A", 0), screen("B", 1920)}, {}};
        auto c = make();
        c->start(SaverPresentation::fallback(), true);
        QCOMPARE(w.log.count(QStringLiteral("screens")), 1);
        QVERIFY(c->isActive());
        QCOMPARE(c->windowCount(), 2);
    }

    void noScreensShowsNothing()
    {
        w.screenReads = {};
        // The selected face differs from the one requested below, so finding the requested face in
        // the store proves that it came from the start request and not from the settings.
        storeSettings(true, QStringLiteral("lorenz"));
        auto c = make();
        c->start(SaverPresentation::face(QStringLiteral("quellor-sky")), true);
        QVERIFY(!c->isActive());
        QVERIFY(!c->cursorHidden());
        // The screens are read before anything else is touched. With none to cover, the controller
        // takes no inhibitor, installs no monitor and does not take the focus.
        QCOMPARE(w.log, QStringList{QStringLiteral("screens")});
        // The request still decides what the next automatic start shows.
        QCOMPARE(storedConfiguration().presentation, SaverPresentation::face(QStringLiteral("quellor-sky")));
    }

    void sleepAndLockDuringARun_data()
    {
        QTest::addColumn<int>("away");
        QTest::addColumn<int>("back");
        QTest::newRow("sleep, wake") << int(QuellorSessionEvent::willSleep) << int(QuellorSessionEvent::didWake);
        QTest::newRow("screens asleep, awake")
            << int(QuellorSessionEvent::screensDidSleep) << int(QuellorSessionEvent::screensDidWake);
        QTest::newRow("lock or switch, active again")
            << int(QuellorSessionEvent::sessionDidResignActive) << int(QuellorSessionEvent::sessionDidBecomeActive);
        // The event that brings the session back need not be the counterpart of the one that took
        // it away: an active session also ends a sleep.
        QTest::newRow("sleep, session active") << int(QuellorSessionEvent::willSleep)
                                               << int(QuellorSessionEvent::sessionDidBecomeActive);
    }
    void sleepAndLockDuringARun()
    {
        QFETCH(int, away);
        QFETCH(int, back);
        storeSettings(true);
        storeConfiguration(5);
        auto c = make();
        c->start(SaverPresentation::fallback(), true);
        w.log.clear();
        m_session->onEvent(QuellorSessionEvent(away));
        QVERIFY(!c->isActive());
        QVERIFY(!c->sessionAvailable());
        QCOMPARE(w.openWindows, 0);
        // A manual run with keep awake holds the inhibitor, and it must be let go when the session
        // goes away, or the display would be held with nothing showing.
        QVERIFY(w.log.contains(QStringLiteral("release")));
        QVERIFY(!w.log.join(',').contains(QStringLiteral("activate")));

        // While away, neither a request nor the idle check shows anything.
        w.idleSeconds = 10000;
        c->checkIdle();
        c->start(SaverPresentation::fallback(), true);
        QVERIFY(!c->isActive());
        QVERIFY(!c->cursorHidden());

        m_session->onEvent(QuellorSessionEvent(back));
        QVERIFY(c->sessionAvailable());
        QVERIFY(!c->isActive()); // coming back starts nothing by itself
        c->checkIdle();
        QVERIFY(c->isActive());
    }

    // A start during a run is a full stop followed by a full start. The log is cleared in between,
    // so each count below covers the handover alone: one release and one shown cursor from the old
    // run, one inhibit and one hidden cursor from the new.
    void aSecondStartReplacesTheRun()
    {
        storeSettings(true);
        auto c = make();
        c->start(SaverPresentation::fallback(), true);
        arm(*c);
        w.log.clear();
        c->start(SaverPresentation::face(QStringLiteral("lorenz")), true);
        // The first run ends without handing the focus away, the second begins on every screen.
        const QStringList log = w.log;
        // The full handle is searched for here, since the second start rightly logs "activate
        // self".
        QVERIFY(!log.join(',').contains(QStringLiteral("activate 0x600001")));
        QVERIFY(log.indexOf(QStringLiteral("close B")) < log.indexOf(QStringLiteral("make A face-lorenz")));
        QCOMPARE(log.count(QStringLiteral("hide cursor")), 1);
        QCOMPARE(log.count(QStringLiteral("show cursor")), 1);
        QCOMPARE(log.count(QStringLiteral("release")), 1);
        QCOMPARE(log.count(QStringLiteral("inhibit Rarirad Erud manual Quellor Mode")), 1);
        QVERIFY(c->isActive());
        QVERIFY(!c->inputArmed());
        QCOMPARE(c->windowCount(), 2);
        // Had the old windows stayed open, this count would be 4.
        QCOMPARE(w.openWindows, 2);

        // The application that had the focus when the second run began is this one: a key
        // press now gives the focus to nobody else.
        w.log.clear();
        // The second run is not armed yet, but a key press ends it all the same. FakeActivation
        // made this application frontmost during the first run, so the second run found no other
        // one to return to.
        QVERIFY(w.handler(QuellorInputType::keyDown));
        QVERIFY(!w.log.join(',').contains(QStringLiteral("activate")));
    }

    // Keys as the application receives them, classified by the real input monitor.
    void keysThroughTheClassifier_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << int(Qt::ControlModifier) << false;
        QTest::newRow("Alt alone") << int(Qt::Key_Alt) << int(Qt::AltModifier) << false;
        // Both key codes for this modifier are covered, since a press may arrive as Key_Super_L or
        // as Key_Meta.
        QTest::newRow("Super alone") << int(Qt::Key_Super_L) << int(Qt::MetaModifier) << false;
        QTest::newRow("Meta alone") << int(Qt::Key_Meta) << int(Qt::MetaModifier) << false;
        QTest::newRow("Caps Lock") << int(Qt::Key_CapsLock) << int(Qt::NoModifier) << false;
        QTest::newRow("a letter") << int(Qt::Key_Q) << int(Qt::NoModifier) << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
        // A held modifier does not shield the key pressed with it; only a modifier key by itself
        // is ignored.
        QTest::newRow("Shift+letter") << int(Qt::Key_Q) << int(Qt::ShiftModifier) << true;
        QTest::newRow("F11") << int(Qt::Key_F11) << int(Qt::NoModifier) << true;
    }
    // The fake keeps the controller's handler, and a real QtQuellorInputMonitor is set in front of
    // it, so real Qt key events are classified on their way to the controller.
    void keysThroughTheClassifier()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, ends);
        storeSettings(false);
        auto c = make();
        QtQuellorInputMonitor monitor;
        c->start(SaverPresentation::fallback(), true);
        // Looks up w.handler at every event instead of copying it, because ending the run empties
        // it. The release that follows the ending key then finds no handler and is passed on as
        // not handled.
        QVERIFY(monitor.install([this](QuellorInputType type) { return w.handler && w.handler(type); }));
        QWidget target;
        target.show();
        QVERIFY(QTest::qWaitForWindowActive(&target));
        QTest::keyPress(&target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(c->isActive(), !ends);
        QTest::keyRelease(&target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A release must not change the outcome: it neither ends a run that survived the press nor
        // brings back one that ended.
        QCOMPARE(c->isActive(), !ends);
        if (ends)
            return;
        // Once input is armed a modifier alone still does not end the run.
        arm(*c);
        QTest::keyPress(&target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::keyRelease(&target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(c->isActive());
    }

    // The menu's start shortcut pressed during a run ends it; it does not start another.
    void theStartShortcutDuringARunEndsIt()
    {
        storeSettings(false);
        // Declared before the window so that it is destroyed after it. The menu holds a plain
        // pointer to the controller and belongs to the menu bar, which goes with the window.
        auto c = make();
        QtQuellorInputMonitor monitor;
        QWidget window;
        auto* bar = new QMenuBar(&window);
        bar->addMenu(new QuellorModeMenu(c.get(), bar));
        auto* layout = new QVBoxLayout(&window);
        layout->setMenuBar(bar);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Outside a run the shortcut starts one.
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(c->isActive());
        // Installed only once the run is going, so the first shortcut reaches the menu unhindered.
        // From here on, the monitor sees each key before the window does and can swallow it.
        QVERIFY(monitor.install([this](QuellorInputType type) { return w.handler && w.handler(type); }));
        QSignalSpy active(c.get(), &QuellorModeController::activeChanged);

        // As a person types it: Ctrl, then Alt, then A.
        QTest::keyPress(&window, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyPress(&window, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(c->isActive());
        // This is the first press that is not a bare modifier. The monitor swallows it, so the
        // menu's shortcut does not fire and start a new run straight after this one ends.
        QTest::keyPress(&window, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyRelease(&window, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyRelease(&window, Qt::Key_Alt, Qt::ControlModifier);
        QTest::keyRelease(&window, Qt::Key_Control, Qt::NoModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isActive(), 60000);
        QTest::qWait(50); // no new run follows
        QVERIFY(!c->isActive());
        // One change since the spy was made: the end of the run. A restart would have added
        // another, and a second "hide cursor" in the log as well.
        QCOMPARE(active.size(), 1);
        QCOMPARE(w.log.count(QStringLiteral("hide cursor")), 1);
    }

    void idleThresholds_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<double>("idle");
        QTest::addColumn<bool>("starts");
        // For 5 minutes the rows are 299.5, 300 and 5300 seconds, and the last two start. For 0
        // the threshold is 0 as well, max() keeps the first row from going negative, and no row
        // starts, because 0 means never.
        for (int minutes : {0, 5, 10, 15, 30, 60}) {
            const double threshold = minutes * 60.0;
            QTest::addRow("%d min, just under", minutes) << minutes << std::max(0.0, threshold - 0.5) << false;
            QTest::addRow("%d min, reached", minutes) << minutes << threshold << (minutes > 0);
            QTest::addRow("%d min, long idle", minutes) << minutes << threshold + 5000 << (minutes > 0);
        }
        // The column holds a double, which cannot be empty, so NaN marks the unknown reading here
        // and the test turns it into an empty optional. Infinity is passed on as it is and must be
        // refused by the controller.
        QTest::newRow("unknown idle time") << 5 << qQNaN() << false;
        QTest::newRow("negative idle time") << 5 << -1.0 << false;
        QTest::newRow("infinite idle time") << 5 << qInf() << false;
    }
    void idleThresholds()
    {
        QFETCH(int, minutes);
        QFETCH(double, idle);
        QFETCH(bool, starts);
        // Keep awake is on so that the check for an inhibitor after an automatic start means
        // something.
        storeSettings(true);
        storeConfiguration(minutes, SaverPresentation::face(QStringLiteral("lorenz")));
        auto c = make();
        w.idleSeconds = std::isnan(idle) ? std::nullopt : std::optional<double>(idle);
        c->checkIdle();
        QCOMPARE(c->isActive(), starts);
        // Without an automatic start the idle time is not even asked.
        QCOMPARE(w.idleQueries, minutes > 0 ? 1 : 0);
        if (starts) {
            QVERIFY(w.log.contains(QStringLiteral("make A face-lorenz")));
            QVERIFY(!c->keepAwakeHeld()); // an automatic start never holds the display awake
        }
    }

    void unsupportedMinutesInTheStoreNeverStart()
    {
        // A hand-edited store with 7 minutes reads as "never".
        const QByteArray raw = R"({"schemaVersion":1,"presentation":{"type":"face","id":"lorenz"},"automaticStartMinutes":7})";
        QVERIFY(HorvexSettings::sharedDefaults().set(raw, QuellorModeConfiguration::storageKey()));
        auto c = make();
        w.idleSeconds = 100000;
        c->checkIdle();
        QVERIFY(!c->isActive());
        QCOMPARE(w.idleQueries, 0);
    }

    void theIdleTimerChecksByItself()
    {
        storeConfiguration(5);
        QuellorModeController c(idleOnlyPlatform(), QuellorModeController::Timing{20, 20});
        // The timer may fire every 20 ms here, so the 80 ms wait leaves time for a check. That
        // check finds 299 of 300 seconds and puts the next one about 1000 ms off, well within the
        // five seconds QTRY_VERIFY allows by default.
        w.idleSeconds = 299;
        QTest::qWait(80);
        QVERIFY(!c.isActive());
        w.idleSeconds = 300;
        QTRY_VERIFY(c.isActive());
    }

    // The controller has to notice changes to the store by itself, with no call from the test. The
    // idle time is past every threshold from the outset, so only the stored choice decides whether
    // a check runs.
    void theIdleTimerRestsUntilAnAutomaticStartIsChosen()
    {
        storeConfiguration(0);
        QuellorModeController c(idleOnlyPlatform(), QuellorModeController::Timing{20, 20});
        w.idleSeconds = 100000;
        QVERIFY(!c.idleCheckRunning());
        // Another save to the same folder leaves it resting.
        storeSettings(false);
        QTest::qWait(200);
        QVERIFY(!c.idleCheckRunning());
        QCOMPARE(w.idleQueries, 0);
        // Chosen (here, or by another process writing the same folder): it checks by itself.
        storeConfiguration(5);
        QTRY_VERIFY_WITH_TIMEOUT(c.isActive(), 60000);
        // Nothing runs the event loop between this stop and the save below, so no idle check can
        // slip in and start another run before "never" is stored.
        c.stop(false);
        // Back to "never": it rests again.
        storeConfiguration(0);
        QTRY_VERIFY_WITH_TIMEOUT(!c.idleCheckRunning(), 60000);
    }

    // The idle time grows no faster than the clock: the next check waits for what it still
    // needs, and the idle control center wakes once in that stretch rather than every second.
    void theIdleCheckWaitsForWhatTheIdleTimeStillNeeds_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<double>("idle");
        QTest::addColumn<int>("waitMs");
        // The wait is the threshold less the idle time, in milliseconds: 300 − 0 seconds gives
        // 300000, and in the next row 300 − 100 gives 200000.
        QTest::newRow("5 min, just used") << 5 << 0.0 << 300000;
        QTest::newRow("5 min, idle 100 s") << 5 << 100.0 << 200000;
        QTest::newRow("5 min, idle 299.5 s") << 5 << 299.5 << 500;
        // Only 10 ms are missing, but the wait is raised to the 100 ms given as the first Timing
        // value. Without such a floor the checks could follow each other almost without pause near
        // the threshold.
        QTest::newRow("5 min, idle 299.99 s: the shortest wait") << 5 << 299.99 << 100;
        QTest::newRow("60 min, idle 1 s") << 60 << 1.0 << 3599000;
        // Without a reading there is nothing to subtract, so the full five minutes are waited.
        QTest::newRow("unknown idle time: a whole idle time") << 5 << qQNaN() << 300000;
    }
    void theIdleCheckWaitsForWhatTheIdleTimeStillNeeds()
    {
        QFETCH(int, minutes);
        QFETCH(double, idle);
        QFETCH(int, waitMs);
        storeConfiguration(minutes);
        QuellorModeController c(idleOnlyPlatform(), QuellorModeController::Timing{100, 20});
        // Set after the controller is built but before the event loop runs, so the first timed
        // check already sees it.
        w.idleSeconds = std::isnan(idle) ? std::nullopt : std::optional<double>(idle);
        QTRY_COMPARE(w.idleQueries, 1);
        QVERIFY(!c.isActive());
        QCOMPARE(c.idleCheckWait(), waitMs);
        // A run that ends leaves the idle time to be asked again soon.
        c.start(SaverPresentation::fallback(), true);
        c.stop(false);
        QCOMPARE(c.idleCheckWait(), 100);
    }

    // Before a run starts by itself, the screens are asked whether they sleep (the X server
    // announces no change of its power state); sleeping ones keep it from starting.
    void anAutomaticStartAsksWhetherTheScreensSleep_data()
    {
        QTest::addColumn<bool>("asleep");
        QTest::newRow("awake") << false;
        QTest::newRow("asleep") << true;
    }
    void anAutomaticStartAsksWhetherTheScreensSleep()
    {
        QFETCH(bool, asleep);
        // Stands in for a display that is found asleep only when asked. The base call keeps the
        // screensAsked count going, and the event is raised inside askScreens(), so the controller
        // has to look at the session again after asking and before it starts.
        struct AskedScreens : QuellorSessionEvents {
            bool asleep = false;
            void askScreens() override
            {
                QuellorSessionEvents::askScreens();
                if (asleep && onEvent)
                    onEvent(QuellorSessionEvent::screensDidSleep);
            }
        };
        storeConfiguration(5);
        QuellorModePlatform platform = idleOnlyPlatform();
        auto session = std::make_unique<AskedScreens>();
        session->asleep = asleep;
        // Taken before the session is moved into the platform; the counts are read through it
        // while the controller owns the object.
        AskedScreens* screens = session.get();
        platform.session = std::move(session);
        QuellorModeController c(std::move(platform), QuellorModeController::Timing{3600000, 20});
        // Not asked while the idle time is short of the threshold.
        w.idleSeconds = 10;
        c.checkIdle();
        QCOMPARE(screens->screensAsked, 0);
        w.idleSeconds = 100000;
        c.checkIdle();
        QCOMPARE(screens->screensAsked, 1);
        QCOMPARE(c.isActive(), !asleep);
        // A sleeping screen found this way counts like an announced one: the session stays
        // unavailable, not just this one start refused.
        QCOMPARE(c.sessionAvailable(), !asleep);
    }

    // Two separate reasons keep the screens followed: a run on show, or a stored automatic start
    // still waiting. With "never" stored, the end of the run removes the last one.
    void theScreensAreFollowedOnlyWhileARunShowsOrWaits()
    {
        storeConfiguration(0);
        auto c = make();
        QVERIFY(!m_session->screensFollowed);
        c->start(SaverPresentation::fallback(), true);
        QVERIFY(c->isActive());
        QVERIFY(m_session->screensFollowed);
        c->stop(false);
        QVERIFY(!m_session->screensFollowed);
        // An automatic start waits for the idle time: the screens' sleep matters again.
        storeConfiguration(5);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->screensFollowed, 60000);
        storeConfiguration(0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_session->screensFollowed, 60000);
    }

    void focusGoesBackOnlyWhenTheUserEndsTheRun_data()
    {
        QTest::addColumn<bool>("byUser");
        QTest::addColumn<bool>("otherWasFrontmost");
        QTest::addColumn<bool>("activates");
        QTest::newRow("key, editor had the focus") << true << true << true;
        QTest::newRow("key, this application had it") << true << false << false;
        // A run ended by the desktop leaves the focus where it is, even though another application
        // had it before.
        QTest::newRow("display change, editor had it") << false << true << false;
    }
    void focusGoesBackOnlyWhenTheUserEndsTheRun()
    {
        QFETCH(bool, byUser);
        QFETCH(bool, otherWasFrontmost);
        QFETCH(bool, activates);
        // The same identity as FakeActivation::selfIdentity(), so the controller sees that it was
        // frontmost itself and has nobody to hand the focus to.
        if (!otherWasFrontmost)
            w.frontmost = QuellorApplication{QStringLiteral("0x100"), QStringLiteral("self")};
        auto c = make();
        c->start(SaverPresentation::fallback(), true);
        w.log.clear();
        if (byUser)
            w.handler(QuellorInputType::keyDown);
        else
            c->handleScreenParametersChanged();
        QCOMPARE(w.log.contains(QStringLiteral("activate 0x600001")), activates);
    }

    // The window's callback bypasses the input monitor and needs no arming, but it still counts as
    // an end by the user, so the editor gets its focus back.
    void theExitButtonEndsLikeAKey()
    {
        auto c = make();
        c->start(SaverPresentation::fallback(), true);
        QVERIFY(w.exitOfFirstWindow);
        w.exitOfFirstWindow();
        QVERIFY(!c->isActive());
        QVERIFY(w.log.contains(QStringLiteral("activate 0x600001")));
    }

    // A refused monitor does not stop the run from showing. What was never installed must not be
    // removed either, so stop() has to remember how the install went.
    void withoutAMonitorTheRunStillEnds()
    {
        w.monitorInstalls = false;
        auto c = make();
        c->start(SaverPresentation::fallback(), true);
        QVERIFY(c->isActive());
        QVERIFY(!c->monitorInstalled());
        w.log.clear();
        c->stop(true);
        QVERIFY(!w.log.contains(QStringLiteral("remove monitor")));
        QVERIFY(!c->isActive());
    }

    void startStoresWhatItShowsAndAPreviewDoesNot()
    {
        storeConfiguration(15, SaverPresentation::face(QStringLiteral("lorenz")));
        auto c = make();
        c->preview(SaverPresentation::face(QStringLiteral("quellor-sky")));
        QVERIFY(c->isActive());
        QVERIFY(w.log.contains(QStringLiteral("make A face-quellor-sky")));
        // The preview replaced neither the stored face nor the 15 minutes, although its windows
        // were really shown.
        QCOMPARE(storedConfiguration(), QuellorModeConfiguration(SaverPresentation::face(QStringLiteral("lorenz")), 15, 1));

        c->start(SaverPresentation::face(QStringLiteral("no-such-face")), true);
        // Normalised before it is stored or shown; the idle minutes stay.
        QCOMPARE(storedConfiguration(), QuellorModeConfiguration(SaverPresentation::fallback(), 15, 1));
        // The preview before it made windows for another face, so this entry can only come from
        // the start, which fell back to the word clock.
        QVERIFY(w.log.contains(QStringLiteral("make A face-wordclock")));
    }

    // The request carries no presentation, so the controller takes it from the store. It counts as
    // a manual start: it works with the automatic start set to never, and it holds the display
    // awake.
    void theStartRequestShowsTheStoredPresentation()
    {
        storeSettings(true);
        storeConfiguration(0, SaverPresentation::face(QStringLiteral("lorenz")));
        auto c = make();
        NotificationCenter::defaultCenter().post(QuellorModeNotifications::startRequested());
        QVERIFY(!c->isActive()); // delivered after the poster returns
        QTRY_VERIFY(c->isActive());
        QVERIFY(w.log.contains(QStringLiteral("make A face-lorenz")));
        QVERIFY(c->keepAwakeHeld());
    }

    void destroyingTheControllerTakesTheRunDown()
    {
        auto c = make();
        c->start(SaverPresentation::fallback(), true);
        // No stop() comes first, so the destructor itself must close both windows and bring back
        // the cursor, which would otherwise stay hidden with nothing left to show it.
        c.reset();
        QCOMPARE(w.openWindows, 0);
        QVERIFY(w.log.contains(QStringLiteral("show cursor")));
    }
};

// The window tests need a QApplication, which QTEST_MAIN creates when Qt Widgets is linked;
// QTEST_GUILESS_MAIN would give a QCoreApplication, under which no QWidget can be made.
QTEST_MAIN(tst_QuellorModeController)
#include "tst_QuellorModeController.moc"
