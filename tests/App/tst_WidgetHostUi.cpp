// Drives the real horvex-widgets (and horvex-app) in their own X server on the
// test's session bus: widgets on screen, a redraw after the app's settings
// change and the reload signal, a click that opens the app on the widget's
// face, a drag that moves a widget and is kept across restarts, the menu as a
// screen reader finds it.

#include "AppUiHarness.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/Desktop/WidgetCenter.h"
#include "support/AccessibilityBus.h"

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {

const QRect compactRect(1450, 40, 170, 170);   // a clock widget: CompactWidget, binary
const QRect utilityRect(1450, 300, 364, 170);  // a utility widget: StandardUtilityWidget, moon phase

// The compact widget's face (binary) follows the app: it is drawn in the face's first palette,
// as the app draws it.
FacePalette binaryAsTheAppShowsIt()
{
    return FaceRegistry::descriptor(QStringLiteral("binary"))->customPalettes.first();
}

bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class tst_WidgetHostUi : public AppUiHarness {
    Q_OBJECT

    std::unique_ptr<QProcess> m_host;

    QString placementsPath() const { return m_home->path() + QStringLiteral("/config/rarirad-erud/widgets.json"); }
    // The choices of the first widget in the placements file as it stands.
    QJsonObject firstStoredConfiguration() const
    {
        QFile f(placementsPath());
        if (!f.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(f.readAll()).object().value("widgets").toArray().at(0).toObject()
            .value("configuration").toObject();
    }

    QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
    {
        // xwininfo and xprop given no window wait for someone to click one: a window not found
        // fails the check that asked, at once, rather than after the wait.
        if (const qsizetype id = arguments.indexOf(QStringLiteral("-id")); id >= 0 && arguments.value(id + 1).isEmpty()) {
            if (exitCode)
                *exitCode = -1;
            return {};
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        p.waitForFinished(uiWaitMs);
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QImage grab()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
        if (!p.waitForFinished(uiWaitMs))
            return {};
        return QImage::fromData(p.readAllStandardOutput(), "PNG");
    }
    // One pixel of the screen, grabbed from a small square around it.
    QColor pixel(QPoint at)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                           QStringLiteral("4x4+%1+%2").arg(at.x()).arg(at.y()), QStringLiteral("png:-")});
        if (!p.waitForFinished(uiWaitMs))
            return {};
        const QImage image = QImage::fromData(p.readAllStandardOutput(), "PNG");
        return image.isNull() ? QColor() : image.pixelColor(0, 0);
    }
    // QTRY counts only its waits; a grab takes a while, so this counts real time.
    static bool waitUntil(const std::function<bool()>& condition, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > ms)
                return false;
            QTest::qWait(100);
        }
        return true;
    }
    // The X window of a widget, by its title.
    // Opens the compact clock's Edit dialog from its menu ("Edit Widget…" is the first item), as a
    // person does; the dialog's window, or nothing when it did not come.
    QString openCompactClockEditor()
    {
        const QString widget = windowNamed(QStringLiteral("Small Clock"));
        const QPoint at = compactRect.center();
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("3")});
        QTest::qWait(400);
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
        QString dialog;
        waitUntil([&] {
            const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                    QStringLiteral("--name"), QStringLiteral("^Small Clock$")})
                                        .split(u'\n', Qt::SkipEmptyParts);
            for (const QString& id : ids)
                if (id != widget)
                    dialog = id;
            return !dialog.isEmpty();
        }, uiWaitMs);
        return dialog;
    }

    QString windowNamed(const QString& title)
    {
        const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)})
                                    .split(u'\n', Qt::SkipEmptyParts);
        return ids.isEmpty() ? QString() : ids.last();
    }
    QRect geometryOf(const QString& window)
    {
        const QString out = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        auto field = [&out](const char* name) {
            const qsizetype at = out.indexOf(QLatin1String(name));
            return at < 0 ? -1 : out.mid(at + qstrlen(name)).section(u'\n', 0, 0).trimmed().toInt();
        };
        return QRect(field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"),
                     field("Height:"));
    }

    void writePlacements()
    {
        QDir().mkpath(QFileInfo(placementsPath()).absolutePath());
        const QJsonObject clock{{"id", "clock-1"},
                                {"kind", "CompactWidget"},
                                {"x", compactRect.x()},
                                {"y", compactRect.y()},
                                {"configuration", QJsonObject{{"face", "binary"},
                                                              {"theme", "__follow__"},
                                                              {"language", "__follow__"},
                                                              {"variant", "__default__"}}}};
        const QJsonObject utility{{"id", "utility-1"},
                                  {"kind", "StandardUtilityWidget"},
                                  {"x", utilityRect.x()},
                                  {"y", utilityRect.y()},
                                  {"configuration", QJsonObject{{"utility", "moon-phase"}}}};
        QFile f(placementsPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{"version", 1}, {"widgets", QJsonArray{clock, utility}}}).toJson());
    }

    // Whether the host came up showing both widgets. A test goes no further when it did not: its
    // next steps would only wait on windows that are not there.
    [[nodiscard]] bool launchHost()
    {
        m_host = std::make_unique<QProcess>();
        m_host->setProcessEnvironment(appEnvironment());
        m_host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_host->start(QStringLiteral(HORVEX_WIDGETS_PATH), {});
        if (!m_host->waitForStarted()) {
            qWarning("horvex-widgets did not start: %s", qPrintable(m_host->errorString()));
            return false;
        }
        for (const QString& title : {QStringLiteral("Small Clock"), QStringLiteral("Medium Instrument")}) {
            // A host that ended (what it said is above, on stderr) is not waited for.
            const bool shownOrEnded = QTest::qWaitFor(
                [&] { return !windowNamed(title).isEmpty() || m_host->state() == QProcess::NotRunning; }, uiWaitMs);
            if (!shownOrEnded || windowNamed(title).isEmpty()) {
                qWarning("horvex-widgets %s without showing \"%s\"",
                         m_host->state() == QProcess::NotRunning ? "ended" : "ran a minute", qPrintable(title));
                return false;
            }
        }
        return true;
    }
    void stopHost()
    {
        if (!m_host)
            return;
        const std::unique_ptr<QProcess> host = std::move(m_host);
        QVERIFY2(endAsLogoutDoes(*host), "horvex-widgets did not end when asked to (SIGTERM)");
        // What it said went to the test's own stderr as it said it.
        checkCleanEnd("horvex-widgets", host->exitStatus(), host->exitCode(), {});
    }
    // Where the app's test probe says a named part of its window is.
    QRect probedWidget(const QString& name)
    {
        const QJsonArray r = widgets().value(name).toArray();
        return r.size() == 4 ? QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt()) : QRect();
    }
    QString appFace() { return stateText("faceID"); }

private slots:
    void initTestCase()
    {
        for (const char* tool : {"Xvfb", "xdotool", "xprop", "xwininfo", "import"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is missing: run scripts/install-deps").arg(QLatin1String(tool))));
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus: run under dbus-run-session");
    }

    void init()
    {
        // An X server of its own for each test, as each had in effect before the servers were kept
        // from resetting: on a server where an earlier test gave a host's Edit dialog the focus
        // through xdotool (windowfocus), the next host's first right-click opens no menu.
        startX(QStringLiteral("1920x1080x24"));
        freshHome();
        m_extraEnvironment.insert(QStringLiteral("RARIRAD_ERUD_APP"), QStringLiteral(HORVEX_APP_PATH));
        // This process writes the app's store as the app does.
        qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/config")).toUtf8());
        writePlacements();
    }

    void cleanup()
    {
        stopHost();
        stopApp();
        m_home.reset();
        stopX();
    }

    void widgetsSitOnTheDesktop()
    {
        QVERIFY(launchHost());
        const QString clock = windowNamed(QStringLiteral("Small Clock"));
        QCOMPARE(geometryOf(clock), compactRect);
        QCOMPARE(geometryOf(windowNamed(QStringLiteral("Medium Instrument"))), utilityRect);
        // Below other windows, on every workspace, out of the task bar and pager.
        const QString props = run(QStringLiteral("xprop"), {QStringLiteral("-id"), clock});
        for (const char* state : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                  "_NET_WM_STATE_SKIP_PAGER"})
            QVERIFY2(props.contains(QLatin1String(state)), qPrintable(props));
        QVERIFY2(props.contains(QLatin1String("_NET_WM_DESKTOP(CARDINAL) = 4294967295")), qPrintable(props));

        // Both widgets draw: the clock on its palette's background, the instrument on the theme's.
        const QImage screen = grab();
        QVERIFY(!screen.isNull());
        QVERIFY(near(screen.pixelColor(compactRect.topLeft() + QPoint(2, 2)),
                     binaryAsTheAppShowsIt().background.toQColor()));
        QVERIFY(near(screen.pixelColor(utilityRect.topLeft() + QPoint(2, 2)), HorvexTheme::background().toQColor()));
        auto inked = [&screen](QRect r) {
            const QColor bg = screen.pixelColor(r.topLeft() + QPoint(2, 2));
            for (int y = r.top(); y <= r.bottom(); y += 2)
                for (int x = r.left(); x <= r.right(); x += 2)
                    if (!near(screen.pixelColor(x, y), bg, 40))
                        return true;
            return false;
        };
        QVERIFY(inked(compactRect));
        QVERIFY(inked(utilityRect));
    }

    void redrawsWhenTheAppReloadsTimelines()
    {
        QVERIFY(launchHost());
        const QPoint corner = compactRect.topLeft() + QPoint(2, 2);
        QVERIFY(waitUntil([&] { return near(pixel(corner), binaryAsTheAppShowsIt().background.toQColor()); }, uiWaitMs));

        // The app stores another theme for the widget's face; until it announces
        // the change, nothing moves.
        std::optional<FacePalette> other;
        const QList<FacePalette> palettes = FaceRegistry::descriptor(QStringLiteral("binary"))->customPalettes;
        for (const FacePalette& p : palettes)
            if (!near(p.background.toQColor(), binaryAsTheAppShowsIt().background.toQColor(), 6))
                other = p;
        QVERIFY(other);
        HorvexSettings settings;
        settings.facePalettes.insert(QStringLiteral("binary"), other->id);
        QVERIFY(settings.save(HorvexSettings::sharedDefaults()));
        QTest::qWait(600);
        QVERIFY(near(pixel(corner), binaryAsTheAppShowsIt().background.toQColor()));

        QVERIFY(WidgetCenter::reloadAllTimelines());
        QVERIFY(waitUntil([&] { return near(pixel(corner), other->background.toQColor()); }, uiWaitMs));
    }

    void aClickOpensTheAppOnTheWidgetsFace()
    {
        launch();
        QVERIFY(launchHost());

        const QPoint clock = compactRect.center();
        xdotool({QStringLiteral("mousemove"), QString::number(clock.x()), QString::number(clock.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        QTRY_COMPARE_WITH_TIMEOUT(appFace(), QStringLiteral("binary"), uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(HorvexSettings::load(HorvexSettings::sharedDefaults()).selectedFaceID, QStringLiteral("binary"), uiWaitMs);

        const QPoint moon = utilityRect.center();
        xdotool({QStringLiteral("mousemove"), QString::number(moon.x()), QString::number(moon.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        QTRY_COMPARE_WITH_TIMEOUT(appFace(), QStringLiteral("moon-track"), uiWaitMs);
    }

    void aThemeChangedInTheAppReachesTheWidget()
    {
        launch();
        QVERIFY(launchHost());
        const QPoint corner = compactRect.topLeft() + QPoint(2, 2);
        QVERIFY(waitUntil([&] { return near(pixel(corner), binaryAsTheAppShowsIt().background.toQColor()); }, uiWaitMs));

        // Open the widget's face in the app and tap it: the app steps its theme,
        // stores the settings and announces the reload.
        int code = -1;
        QProcess second;
        second.setProcessEnvironment(appEnvironment());
        second.start(QStringLiteral(HORVEX_APP_PATH), {QStringLiteral("rariraderud://face/binary")});
        QVERIFY(second.waitForFinished(uiWaitMs));
        code = second.exitCode();
        QCOMPARE(code, 0);
        QTRY_COMPARE_WITH_TIMEOUT(appFace(), QStringLiteral("binary"), uiWaitMs);
        const QList<FacePalette> palettes = FaceRegistry::descriptor(QStringLiteral("binary"))->customPalettes;
        auto expected = [&]() -> std::optional<QColor> {
            const HorvexSettings stored = HorvexSettings::load(HorvexSettings::sharedDefaults());
            const QString id = stored.facePalettes.value(QStringLiteral("binary"));
            for (const FacePalette& p : palettes)
                if (p.id == id)
                    return p.background.toQColor();
            return std::nullopt;
        };
        // Tap until the theme lands on a palette whose background tells it apart.
        for (int taps = 0; taps < palettes.size(); ++taps) {
            const QRect canvas = probedWidget(QStringLiteral("face-canvas"));
            QVERIFY(!canvas.isEmpty());
            const auto before = expected();
            xdotool({QStringLiteral("mousemove"), QString::number(canvas.center().x()),
                     QString::number(canvas.center().y()), QStringLiteral("click"), QStringLiteral("1")});
            QTRY_VERIFY_WITH_TIMEOUT(expected() != before, uiWaitMs);
            if (!near(*expected(), binaryAsTheAppShowsIt().background.toQColor(), 6))
                break;
        }
        QVERIFY(expected() && !near(*expected(), binaryAsTheAppShowsIt().background.toQColor(), 6));
        QVERIFY(waitUntil([&] { return near(pixel(corner), *expected()); }, uiWaitMs));
    }

    void aDraggedWidgetStaysWhereItWasPut()
    {
        QVERIFY(launchHost());
        const QPoint from = compactRect.center();
        xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 5; ++step) {
            xdotool({QStringLiteral("mousemove"), QString::number(from.x() - 20 * step),
                     QString::number(from.y() + 60 * step)});
            QTest::qWait(40);
        }
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        const QRect moved = compactRect.translated(-100, 300);
        QTRY_COMPARE_WITH_TIMEOUT(geometryOf(windowNamed(QStringLiteral("Small Clock"))), moved, uiWaitMs);
        auto storedPosition = [this] {
            QFile f(placementsPath());
            f.open(QIODevice::ReadOnly);
            const QJsonObject first =
                QJsonDocument::fromJson(f.readAll()).object().value("widgets").toArray().at(0).toObject();
            return QPoint(first.value("x").toInt(), first.value("y").toInt());
        };
        QTRY_COMPARE_WITH_TIMEOUT(storedPosition(), moved.topLeft(), uiWaitMs);
        // No link was opened by the drag.
        QVERIFY(!QFile::exists(probePath()));

        stopHost();
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Small Clock")).isEmpty(), uiWaitMs);
        QVERIFY(launchHost());
        QCOMPARE(geometryOf(windowNamed(QStringLiteral("Small Clock"))), moved);
        QCOMPARE(geometryOf(windowNamed(QStringLiteral("Medium Instrument"))), utilityRect);
    }

    void editingThroughTheMenuIsKept()
    {
        QVERIFY(launchHost());
        const QString dialog = openCompactClockEditor();
        QVERIFY(!dialog.isEmpty());
        // The dialog wears the application's dark theme.
        const QRect box = geometryOf(dialog);
        QVERIFY(waitUntil([&] { return near(pixel(box.topLeft() + QPoint(4, 4)), HorvexTheme::background().toQColor()); },
                          uiWaitMs));
        // The face list has the focus: the next face, then OK.
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
        xdotool({QStringLiteral("key"), QStringLiteral("--window"), dialog, QStringLiteral("Down")});
        QTest::qWait(200);
        xdotool({QStringLiteral("key"), QStringLiteral("--window"), dialog, QStringLiteral("Return")});
        auto storedFace = [this] { return firstStoredConfiguration().value("face").toString(); };
        // "binary" is the first compact face; the next one is the Classic face.
        QTRY_COMPARE_WITH_TIMEOUT(storedFace(), QStringLiteral("braun"), uiWaitMs);
        stopHost();
        QVERIFY(launchHost());
        QCOMPARE(storedFace(), QStringLiteral("braun"));
    }

    // With a screen reader on, the menu a right-click opens is on the accessibility bus, inside
    // the widget host, with its items named, for as long as it is open.
    void theMenuIsOnTheAccessibilityBusWhileOpen()
    {
        test::AccessibilityBus accessibility;
        QString error;
        QVERIFY2(accessibility.start(m_display, m_home->path(), &error), qPrintable(error));
        QVERIFY(launchHost());
        const QString host = QStringLiteral("Rarirad Erud Widgets");
        const QStringList menuRoles{QStringLiteral("menu"), QStringLiteral("popup menu")};
        // Both widgets are read before anything is asked of them, and no menu is among them.
        QTRY_COMPARE_WITH_TIMEOUT(accessibility.application(host).children.size(), 2, uiWaitMs);
        QVERIFY(!accessibility.application(host).find(menuRoles));

        const QPoint at = compactRect.center();
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("3")});
        QStringList items;
        QVERIFY2(waitUntil([&] {
                     const test::AccessibilityBus::Node application = accessibility.application(host);
                     const test::AccessibilityBus::Node* menu = application.find(menuRoles);
                     items = menu ? menu->childNames(QStringLiteral("menu item")) : QStringList();
                     return !items.isEmpty();
                 }, uiWaitMs),
                 "the open menu is not on the accessibility bus");
        QCOMPARE(items, (QStringList{QStringLiteral("Edit Widget…"), QStringLiteral("Remove Widget"),
                                     QStringLiteral("Add Widget"), QStringLiteral("Quit Widgets")}));

        // Closed, it leaves the bus; the widgets stay.
        key(QStringLiteral("Escape"));
        QVERIFY2(waitUntil([&] {
                     const test::AccessibilityBus::Node application = accessibility.application(host);
                     return application.children.size() == 2 && !application.find(menuRoles);
                 }, uiWaitMs),
                 "the closed menu is still on the accessibility bus");
    }

    // The wheel passing over the Edit dialog's lists changes none of them: only the one a
    // person chose with the keyboard is stored.
    void theWheelLeavesTheEditDialogsChoices()
    {
        QVERIFY(launchHost());
        const QString dialog = openCompactClockEditor();
        QVERIFY(!dialog.isEmpty());
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
        // The face list has the focus; Tab gives it to the theme list, which takes the next
        // theme; three more bring the keyboard to OK, past the language and style lists.
        const auto press = [&](const char* key) {
            xdotool({QStringLiteral("key"), QStringLiteral("--window"), dialog, QString::fromLatin1(key)});
            QTest::qWait(100);
        };
        press("Tab");
        press("Down");
        for (int i = 0; i < 3; ++i)
            press("Tab");
        // The wheel over the whole dialog, a notch every few pixels, over each list's middle and
        // its right part.
        const QRect box = geometryOf(dialog);
        QVERIFY(!box.isEmpty());
        for (int x : {box.left() + box.width() / 2, box.left() + box.width() * 4 / 5})
            for (int y = box.top() + 4; y < box.bottom(); y += 6)
                xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
                         QStringLiteral("5")});
        press("Return");
        const auto stored = [this] { return firstStoredConfiguration(); };
        QTRY_VERIFY_WITH_TIMEOUT(stored().value("theme").toString() != QStringLiteral("__follow__"), uiWaitMs);
        QCOMPARE(stored().value("face").toString(), QStringLiteral("binary"));
        QCOMPARE(stored().value("language").toString(), QStringLiteral("__follow__"));
        QCOMPARE(stored().value("variant").toString(), QStringLiteral("__default__"));
    }

    // Widgets added and removed as a person does: each new one lands clear of every other,
    // the first free spot from the top left, and a spot freed by a removal is taken again.
    void newWidgetsNeverLandOnOthers()
    {
        QVERIFY(launchHost());
        const auto add = [this](const QString& kind) {
            QProcess p;
            p.setProcessEnvironment(appEnvironment());
            p.start(QStringLiteral(HORVEX_WIDGETS_PATH), {QStringLiteral("--add"), kind});
            QVERIFY(p.waitForFinished(uiWaitMs));
            QCOMPARE(p.exitCode(), 0);
        };
        const auto shown = [this] {
            QList<QRect> frames;
            const QStringList ids =
                run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--name"), QStringLiteral("^(Small|Medium|Large) (Clock|Instrument)$")})
                    .split(u'\n', Qt::SkipEmptyParts);
            for (const QString& id : ids)
                frames.append(geometryOf(id));
            return frames;
        };
        const auto overlapping = [](const QList<QRect>& frames) {
            for (qsizetype i = 0; i < frames.size(); ++i)
                for (qsizetype j = i + 1; j < frames.size(); ++j)
                    if (frames[i].intersects(frames[j]))
                        return QStringLiteral("%1,%2 %3x%4 on %5,%6 %7x%8")
                            .arg(frames[i].x()).arg(frames[i].y()).arg(frames[i].width()).arg(frames[i].height())
                            .arg(frames[j].x()).arg(frames[j].y()).arg(frames[j].width()).arg(frames[j].height());
            return QString();
        };
        add(QStringLiteral("StandardWidget"));
        add(QStringLiteral("CompactWidget"));
        add(QStringLiteral("ShowcaseWidget"));
        QTRY_COMPARE_WITH_TIMEOUT(shown().size(), 5, uiWaitMs);
        QCOMPARE(overlapping(shown()), QString());
        // The first one added sits in the top-left corner, clear of the screen's edge.
        const QRect standard = geometryOf(windowNamed(QStringLiteral("Medium Clock")));
        QCOMPARE(standard.topLeft(), QPoint(40, 40));

        // Remove it through its menu ("Remove Widget" is the second item), then add another.
        xdotool({QStringLiteral("mousemove"), QString::number(standard.center().x()),
                 QString::number(standard.center().y()), QStringLiteral("click"), QStringLiteral("3")});
        QTest::qWait(400);
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Medium Clock")).isEmpty(), uiWaitMs);
        add(QStringLiteral("StandardUtilityWidget"));
        QTRY_COMPARE_WITH_TIMEOUT(shown().size(), 5, uiWaitMs);
        QCOMPARE(overlapping(shown()), QString());
        QCOMPARE(geometryOf(windowNamed(QStringLiteral("Medium Instrument"))).size(), utilityRect.size());
        // Two "Medium Instrument" windows now: the new one took the freed corner.
        QList<QPoint> utilities;
        for (const QString& id : run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                  QStringLiteral("--name"), QStringLiteral("^Medium Instrument$")})
                                     .split(u'\n', Qt::SkipEmptyParts))
            utilities.append(geometryOf(id).topLeft());
        QVERIFY2(utilities.contains(QPoint(40, 40)), qPrintable(QString::number(utilities.size())));
        // What is stored overlaps no more than what is shown.
        QFile f(placementsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(f.readAll()).object().value("widgets").toArray().size(), 5);
    }

    void oneHostPerSession()
    {
        QVERIFY(launchHost());
        QProcess second;
        second.setProcessEnvironment(appEnvironment());
        second.start(QStringLiteral(HORVEX_WIDGETS_PATH), {QStringLiteral("--add"), QStringLiteral("ShowcaseWidget")});
        QVERIFY(second.waitForFinished(uiWaitMs));
        QCOMPARE(second.exitCode(), 0);
        // It says what happened, and nothing that reads like a failure.
        const QString said = QString::fromUtf8(second.readAllStandardOutput() + second.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("Large Clock widget was handed to the widget host that runs")),
                 qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("already runs")), qPrintable(said));
        // The running host placed the new widget and wrote it down.
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(QStringLiteral("Large Clock")).isEmpty(), uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT([this] {
            QFile f(placementsPath());
            return f.open(QIODevice::ReadOnly) &&
                   QJsonDocument::fromJson(f.readAll()).object().value("widgets").toArray().size() == 3;
        }(), uiWaitMs);
        QCOMPARE(m_host->state(), QProcess::Running);
    }

    // A session without a bus: a later --add still reaches the running host
    // (through its socket) instead of starting a second host that shows every
    // widget twice.
    void withoutASessionBusAddReachesTheRunningHost()
    {
        m_extraEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        QVERIFY(launchHost());
        QProcess second;
        second.setProcessEnvironment(appEnvironment());
        second.start(QStringLiteral(HORVEX_WIDGETS_PATH), {QStringLiteral("--add"), QStringLiteral("ShowcaseWidget")});
        QVERIFY2(second.waitForFinished(uiWaitMs), "the second start stayed on as a host of its own");
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(QStringLiteral("Large Clock")).isEmpty(), uiWaitMs);
        const QStringList clocks = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                    QStringLiteral("--name"), QStringLiteral("^Small Clock$")})
                                       .split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(clocks.size(), 1);
        QFile f(placementsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(f.readAll()).object().value("widgets").toArray().size(), 3);
        QCOMPARE(m_host->state(), QProcess::Running);
    }

    // A damaged file is told in a window of the host, naming where it was kept.
    void aDamagedFileIsToldInAWindow()
    {
        QFile f(placementsPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{\"version\": 1, \"widgets\": [{\"id\": \"clock-1\", \"kin");
        f.close();
        m_host = std::make_unique<QProcess>();
        m_host->setProcessEnvironment(appEnvironment());
        m_host->start(QStringLiteral(HORVEX_WIDGETS_PATH), {});
        QVERIFY(m_host->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(QStringLiteral("Rarirad Erud Widgets")).isEmpty(), uiWaitMs);
        const QString aside = placementsPath() + QStringLiteral(".corrupt");
        QVERIFY(QFileInfo::exists(aside));
        QString said;
        QTRY_VERIFY_WITH_TIMEOUT((said += QString::fromUtf8(m_host->readAllStandardError())).contains(aside), uiWaitMs);
        QVERIFY(windowNamed(QStringLiteral("Small Clock")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_WidgetHostUi)
#include "tst_WidgetHostUi.moc"
