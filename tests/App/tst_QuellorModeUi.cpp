// Quellor Mode as a person meets it: the real horvex-app in its own X server with two
// screens, started with the menu shortcut, ended by a key (not by a modifier alone) and by a
// small pointer move, started by itself when the session has been idle long enough, and
// ended while the desktop's screen saver blanks the screens.

#include "AppUiHarness.h"
#include "Display/QuellorModeConfiguration.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/XServerPixels.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

using namespace horvex;

namespace {

// Straight questions to the X server, so the checks do not depend on the program's word.
struct XConnection {
    explicit XConnection(const QString& display) : d(XOpenDisplay(display.toLocal8Bit().constData())) {}
    ~XConnection()
    {
        if (d)
            XCloseDisplay(d);
    }
    Display* d;
};

// Whether the pointer's current cursor image has any visible pixel.
std::optional<bool> cursorVisible(const QString& display)
{
    XConnection x(display);
    int eventBase = 0, errorBase = 0;
    if (!x.d || !XFixesQueryExtension(x.d, &eventBase, &errorBase))
        return std::nullopt;
    XFixesCursorImage* image = XFixesGetCursorImage(x.d);
    if (!image)
        return std::nullopt;
    bool visible = false;
    for (int i = 0; i < int(image->width) * int(image->height); ++i)
        visible = visible || ((image->pixels[i] >> 24) & 0xff) != 0;
    XFree(image);
    return visible;
}

} // namespace

// Stands in for the desktop's screen saver: display-sleep inhibitions and the idle time.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    int inhibits = 0;
    int releases = 0;
    uint active = 0;
    uint idleMilliseconds = 0;
    int idleQueries = 0;
public slots:
    uint Inhibit(const QString&, const QString&)
    {
        ++inhibits;
        active = 100 + uint(inhibits);
        return active;
    }
    void UnInhibit(uint cookie)
    {
        if (cookie == active) {
            ++releases;
            active = 0;
        }
    }
    uint GetSessionIdleTime()
    {
        ++idleQueries;
        return idleMilliseconds;
    }
};

class tst_QuellorModeUi : public AppUiHarness {
    Q_OBJECT

    FakeScreenSaver m_screenSaver;

    QJsonObject quellor() const { return state().value(QStringLiteral("quellor")).toObject(); }
    bool running() const { return quellor().value(QStringLiteral("active")).toBool(); }
    QJsonArray windows() const { return quellor().value(QStringLiteral("windows")).toArray(); }

    QProcessEnvironment xEnvironment(const QString& display) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        return env;
    }
    QByteArray run(const QString& program, const QStringList& arguments, const QString& display = {})
    {
        QProcess p;
        p.setProcessEnvironment(xEnvironment(display.isEmpty() ? m_display : display));
        p.start(program, arguments);
        if (!p.waitForFinished(uiWaitMs) || p.exitCode() != 0)
            return QByteArray("failed: ") + p.readAllStandardError();
        return p.readAllStandardOutput();
    }
    QString cursor() const
    {
        const auto visible = cursorVisible(m_display);
        return !visible ? QStringLiteral("unknown") : *visible ? QStringLiteral("visible") : QStringLiteral("blank");
    }

    // Each screen is covered edge to edge by one window showing the presentation: the face's
    // dark ground in every corner, lit letters in the middle, the round exit button near the
    // top-leading corner. Empty when it does; what is wrong otherwise.
    QString screenShowsTheClock(int screen, const QSize& expected) const
    {
        const QImage image = test::grabXScreen(m_display, screen);
        if (image.size() != expected)
            return QStringLiteral("screen %1 is %2x%3").arg(screen).arg(image.width()).arg(image.height());
        const QColor ground = image.pixelColor(2, image.height() - 3);
        if (ground.lightness() >= 40 || ground == QColor(Qt::black))
            return QStringLiteral("ground %1").arg(ground.name());
        for (const QPoint corner : {QPoint(1, 1), QPoint(image.width() - 2, 1), QPoint(image.width() - 2, image.height() - 2)})
            if (image.pixelColor(corner) != ground)
                return QStringLiteral("corner %1,%2 is %3").arg(corner.x()).arg(corner.y()).arg(image.pixelColor(corner).name());
        int lit = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (qGreen(image.pixel(x, y)) > 150)
                    ++lit;
        if (lit <= 200)
            return QStringLiteral("%1 lit pixels").arg(lit);
        // The exit button: a darker disc than the ground, with a light cross at its centre.
        if (image.pixelColor(42, 26).lightness() > ground.lightness() || image.pixelColor(42, 42).lightness() <= 120)
            return QStringLiteral("no exit button");
        return {};
    }

    void startWithTheShortcut()
    {
        // A click in an empty spot of the main window gives it the keyboard.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("120"), QStringLiteral("700"), QStringLiteral("click"),
                 QStringLiteral("1")});
        QTest::qWait(200);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+a")});
        QTRY_VERIFY_WITH_TIMEOUT(running(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(windows().size(), 2, uiWaitMs);
    }

    QuellorModeConfiguration storedConfiguration() const
    {
        return QuellorModeConfiguration::load(HorvexSettings::sharedDefaults(), QStringLiteral("wordclock"));
    }

private slots:
    void initTestCase()
    {
        auto bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "no session bus: run under dbus-run-session");
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_screenSaver,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        freshHome();
        // The test reads and writes the same stores as the program.
        qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/config")).toUtf8());

        // Two screens of different sizes.
        startX(QStringList{QStringLiteral("1280x800x24"), QStringLiteral("1024x768x24")});
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(state().contains(QStringLiteral("quellor")), uiWaitMs);
        QCOMPARE(quellor().value(QStringLiteral("screens")).toArray().size(), 2);
    }

    void cleanupTestCase()
    {
        stopApp();
        stopX();
    }

    void theShortcutCoversEveryScreenAndAKeyEndsIt()
    {
        QCOMPARE(cursor(), QStringLiteral("visible"));
        startWithTheShortcut();
        const QJsonArray screens = quellor().value(QStringLiteral("screens")).toArray();
        QSet<int> covered;
        for (const auto& value : windows()) {
            const QJsonObject window = value.toObject();
            const int screen = window.value(QStringLiteral("screen")).toInt();
            covered.insert(screen);
            QCOMPARE(window.value(QStringLiteral("geometry")).toArray(), screens.at(screen).toArray());
            QCOMPARE(window.value(QStringLiteral("content")).toString(), QStringLiteral("quellor-mode-face-wordclock"));
        }
        QCOMPARE(covered, (QSet<int>{0, 1}));
        // The windows may take a moment to reach the screen after the program lists them.
        QTRY_COMPARE_WITH_TIMEOUT(screenShowsTheClock(0, QSize(1280, 800)), QString(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(screenShowsTheClock(1, QSize(1024, 768)), QString(), uiWaitMs);
        QCOMPARE(cursor(), QStringLiteral("blank"));
        // A manual start keeps the display awake (the settings ask for it by default).
        QTRY_COMPARE_WITH_TIMEOUT(m_screenSaver.inhibits, 1, uiWaitMs);
        QCOMPARE(storedConfiguration().presentation, SaverPresentation::fallback());

        // Any key ends it at once, armed or not.
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!running(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(windows().size(), 0, uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(cursor(), QStringLiteral("visible"), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_screenSaver.releases, 1, uiWaitMs);
        QCOMPARE(m_screenSaver.active, 0u);
        QVERIFY(!quellor().value(QStringLiteral("cursorOverridden")).toBool());
        // The window underneath did not get the key: the control center is still there.
        QTest::qWait(300);
        QVERIFY(state().value(QStringLiteral("pid")).toDouble() > 0);
    }

    void aTwentyPointMoveEndsAnArmedRun()
    {
        startWithTheShortcut();
        QTRY_VERIFY_WITH_TIMEOUT(quellor().value(QStringLiteral("armed")).toBool(), uiWaitMs);
        // A few points of jitter are not a move.
        xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("3"), QStringLiteral("2")});
        QTest::qWait(400);
        QVERIFY(running());
        QCOMPARE(cursor(), QStringLiteral("blank"));
        xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("20"), QStringLiteral("0")});
        QTRY_VERIFY_WITH_TIMEOUT(!running(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(windows().size(), 0, uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(cursor(), QStringLiteral("visible"), uiWaitMs);
    }

    void aModifierAloneLeavesTheRunAndTheShortcutEndsIt()
    {
        startWithTheShortcut();
        QTRY_VERIFY_WITH_TIMEOUT(quellor().value(QStringLiteral("armed")).toBool(), uiWaitMs);
        for (const char* modifier : {"shift", "ctrl", "alt", "super"}) {
            xdotool({QStringLiteral("keydown"), QString::fromLatin1(modifier)});
            xdotool({QStringLiteral("keyup"), QString::fromLatin1(modifier)});
        }
        QTest::qWait(400);
        QVERIFY(running());
        QCOMPARE(windows().size(), 2);

        // The start shortcut during a run ends it, and starts nothing new.
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+a")});
        QTRY_VERIFY_WITH_TIMEOUT(!running(), uiWaitMs);
        QTest::qWait(800);
        QVERIFY(!running());
        QCOMPARE(windows().size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(cursor(), QStringLiteral("visible"), uiWaitMs);
    }

    void theSessionIdleTimeStartsIt()
    {
        QVERIFY(QuellorModeConfiguration(SaverPresentation::face(QStringLiteral("lorenz")), 5, 1)
                    .save(HorvexSettings::sharedDefaults()));
        const int inhibitsBefore = m_screenSaver.inhibits;
        m_screenSaver.idleMilliseconds = 299 * 1000;
        QTRY_VERIFY_WITH_TIMEOUT(m_screenSaver.idleQueries >= 2, uiWaitMs);
        QVERIFY(!running());

        m_screenSaver.idleMilliseconds = 301 * 1000;
        QTRY_VERIFY_WITH_TIMEOUT(running(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(windows().size(), 2, uiWaitMs);
        for (const auto& value : windows())
            QCOMPARE(value.toObject().value(QStringLiteral("content")).toString(),
                     QStringLiteral("quellor-mode-face-lorenz"));
        QCOMPARE(cursor(), QStringLiteral("blank"));
        // An automatic start never keeps the display awake.
        QCOMPARE(m_screenSaver.inhibits, inhibitsBefore);

        // The person is back: the key ends the run, and a fresh idle count starts nothing.
        m_screenSaver.idleMilliseconds = 0;
        xdotool({QStringLiteral("key"), QStringLiteral("space")});
        QTRY_VERIFY_WITH_TIMEOUT(!running(), uiWaitMs);
        const int queries = m_screenSaver.idleQueries;
        QTRY_VERIFY_WITH_TIMEOUT(m_screenSaver.idleQueries >= queries + 1, uiWaitMs);
        QVERIFY(!running());
        QCOMPARE(cursor(), QStringLiteral("visible"));
    }

    // The desktop blanks its screens without locking: an automatic run stops drawing on the
    // dark screens and starts again only once they are awake.
    void screensAsleepEndTheRunUntilTheyWake()
    {
        const auto screenSaverActive = [](bool active) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                             QStringLiteral("org.freedesktop.ScreenSaver"),
                                                             QStringLiteral("ActiveChanged"));
            signal << active;
            QVERIFY(QDBusConnection::sessionBus().send(signal));
        };
        QVERIFY(QuellorModeConfiguration(SaverPresentation::face(QStringLiteral("lorenz")), 5, 1)
                    .save(HorvexSettings::sharedDefaults()));
        m_screenSaver.idleMilliseconds = 301 * 1000;
        QTRY_VERIFY_WITH_TIMEOUT(running(), uiWaitMs);

        screenSaverActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(!running(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(windows().size(), 0, uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(cursor(), QStringLiteral("visible"), uiWaitMs);
        // Still idle, but the screens are dark: no new run over two idle checks.
        QTest::qWait(4500);
        QVERIFY(!running());

        screenSaverActive(false);
        QTRY_VERIFY_WITH_TIMEOUT(running(), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(windows().size(), 2, uiWaitMs);

        m_screenSaver.idleMilliseconds = 0;
        xdotool({QStringLiteral("key"), QStringLiteral("space")});
        QTRY_VERIFY_WITH_TIMEOUT(!running(), uiWaitMs);
    }

    // A face that moves all the time reaches every screen past Qt: Qt does not paint the
    // presentation frame by frame (each such paint waited on a round trip to the X server, and
    // woke two threads per frame), yet the screens show it moving, the exit button over it. Where
    // the X server offers no shared memory, Qt paints every frame as before.
    void aMovingFaceReachesTheScreensPastQt_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("through shared memory") << false;
        QTest::newRow("without shared memory") << true;
    }
    void aMovingFaceReachesTheScreensPastQt()
    {
        QFETCH(bool, plain);
        stopApp();
        if (plain)
            m_extraEnvironment.insert(QStringLiteral("UITEST_PLAIN_PIXELS"), QStringLiteral("1"));
        else
            m_extraEnvironment.remove(QStringLiteral("UITEST_PLAIN_PIXELS"));
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(state().contains(QStringLiteral("quellor")), uiWaitMs);
        QVERIFY(QuellorModeConfiguration(SaverPresentation::face(QStringLiteral("lorenz")), 5, 1)
                    .save(HorvexSettings::sharedDefaults()));
        startWithTheShortcut();
        for (const auto& value : windows())
            QCOMPARE(value.toObject().value(QStringLiteral("content")).toString(),
                     QStringLiteral("quellor-mode-face-lorenz"));
        // The hint lies over the face for its first seconds, and Qt paints it as it fades out.
        const auto hintsGone = [&] {
            const QJsonArray all = windows();
            return !all.isEmpty() && std::none_of(all.begin(), all.end(), [](const QJsonValue& w) {
                       return w.toObject().value(QStringLiteral("hint")).toBool();
                   });
        };
        QTRY_VERIFY_WITH_TIMEOUT(hintsGone(), uiWaitMs);
        QTest::qWait(1500);

        // Frames drawn and paints by Qt, screen by screen.
        const auto counts = [&] {
            QHash<int, std::pair<double, double>> byScreen;
            for (const auto& value : windows()) {
                const QJsonObject w = value.toObject();
                byScreen.insert(w.value(QStringLiteral("screen")).toInt(),
                                {w.value(QStringLiteral("frames")).toDouble(), w.value(QStringLiteral("paints")).toDouble()});
            }
            return byScreen;
        };
        // Read before the frames are counted: what is sent from here on covers them all.
        const double sharedBefore = quellor().value(QStringLiteral("sharedPixelsSent")).toDouble();
        const auto before = counts();
        QCOMPARE(before.size(), 2);
        const QImage first[2] = {test::grabXScreen(m_display, 0), test::grabXScreen(m_display, 1)};
        QTRY_VERIFY_WITH_TIMEOUT(counts().value(0).first >= before.value(0).first + 30
                                     && counts().value(1).first >= before.value(1).first + 30,
                                 uiWaitMs);
        const auto after = counts();
        // The pixels of the frames counted on each screen, less those Qt may have painted, and less
        // one: a frame goes to the window as the drawer finishes it but is counted only at the next
        // beat, so the first counted may have been sent before the shared pixels were first read.
        double straight = 0;
        for (int screen = 0; screen < 2; ++screen) {
            const double frames = after.value(screen).first - before.value(screen).first;
            const double paints = after.value(screen).second - before.value(screen).second;
            straight += std::max(0.0, frames - 1 - paints) * first[screen].width() * first[screen].height();
            const QString figures = QStringLiteral("screen %1: %2 frames, %3 paints by Qt").arg(screen).arg(frames).arg(paints);
            if (plain)
                QVERIFY2(paints >= frames / 2, qPrintable(figures)); // each frame painted through Qt
            else
                QVERIFY2(paints <= 2, qPrintable(figures)); // none of the frames
            // The screen shows the face moving, and the exit button over it.
            const QImage now = test::grabXScreen(m_display, screen);
            QCOMPARE(now.size(), first[screen].size());
            int moved = 0;
            for (int y = 80; y < now.height(); y += 2)
                for (int x = 0; x < now.width(); x += 2)
                    moved += now.pixel(x, y) != first[screen].pixel(x, y);
            QVERIFY2(moved > 100, qPrintable(QStringLiteral("screen %1: %2 pixels changed").arg(screen).arg(moved)));
            QVERIFY2(now.pixelColor(42, 42).lightness() > 120, "no exit button");
        }
        const double shared = quellor().value(QStringLiteral("sharedPixelsSent")).toDouble() - sharedBefore;
        if (plain)
            QCOMPARE(shared, 0.0);
        else // whole frames, at least 29 on each screen, but for the few Qt may have painted
            QVERIFY2(shared >= straight,
                     qPrintable(QStringLiteral("%1 pixels through shared memory for frames of %2").arg(shared).arg(straight)));

        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!running(), uiWaitMs);
    }
};

QTEST_GUILESS_MAIN(tst_QuellorModeUi)
#include "tst_QuellorModeUi.moc"
