// The control center's journeys in the real program, in its own X server, with real X input;
// what they change is read back from the stores on disk.

#include "AppUiHarness.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <csignal>

#include "Catalogs/InformationCatalog.h"
#include "Catalogs/WidgetCatalog.h"
#include "Display/DisplayConfigurationSync.h"
#include "Display/QuellorModeConfiguration.h"
#include "Model/ClockGrouping.h"
#include "Model/ClockWidgetKind.h"
#include "Platform/Storage/CloudKeyValueStore.h"

using namespace horvex;

// Starts the program from each test, sends it clicks and keys aimed at named widgets, and checks
// three sources: the state the program reports, the stores under the test's home, and for some
// tests a synced folder or the session bus. A test sets its extra environment before launch(),
// because the program is started with it. Most steps then pair an input with a polled wait, since
// the program reacts in its own process; plain checks follow a wait that has already proved the
// step done. Fixed pauses stand where there is no change to wait for.
class tst_JourneysUi : public FreshProgramEachTest {
    Q_OBJECT

    // What the suite holds for Quellor Mode; minutes of -1 while nothing readable is there.
    QuellorModeConfiguration storedQuellorMode() const
    {
        // This is called from polling checks, at times before the program has stored anything. An
        // exception from decode() would leave the test instead of letting the poll go round again,
        // so it is turned into a value here.
        try {
            return QuellorModeConfiguration::decode(storedData(QuellorModeConfiguration::storageKey()));
        } catch (...) {
            // The -1 can't be mistaken for the 60 minutes the display test waits for, so a poll on
            // the minutes goes on until a real configuration is read.
            QuellorModeConfiguration none;
            none.automaticStartMinutes = -1;
            return none;
        }
    }

    // Reads the second number of the widget's reported geometry. A name that isn't reported gives
    // an empty array and so 0, not a failure, so make sure the widget is shown before trusting the
    // result.
    int topOf(const QString& name) const { return widgets().value(name).toArray().at(1).toInt(); }

private slots:
    // The route completes the hub button's name and is also what the program reports as its route;
    // the page is the widget that must appear. The two differ: "information" leads to
    // "information-center".
    void journeyReachedFromTheHub_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("page");
        QTest::newRow("widgets") << "widgets" << "widgets-journey";
        QTest::newRow("clocks") << "clocks" << "clocks-catalog";
        QTest::newRow("instruments") << "information" << "information-center";
        QTest::newRow("displays") << "displays" << "display-journey";
    }

    // Once the page is shown, the route and the absence of the hub and the notice are checked
    // without waiting, so the hub must be gone by the time the page is reported.
    void journeyReachedFromTheHub()
    {
        QFETCH(QString, route);
        QFETCH(QString, page);
        launch();
        click(QStringLiteral("control-center-hub-") + route);
        QTRY_VERIFY_WITH_TIMEOUT(shown(page), uiWaitMs);
        QCOMPARE(stateText("route"), route);
        QVERIFY(!shown(QStringLiteral("control-center-hub")));
        QVERIFY(!shown(QStringLiteral("control-center-page-notice")));
    }

    // The pages with previews draw them on threads of their own, every second, so a drawing is
    // nearly always under way as the program quits. Quit at once on arriving (the probe shows a
    // page within a tenth of a second), by the keys or as a logout does: the program ends with
    // status 0 and nothing of a crash on stderr (stopApp checks).
    void quittingRightAfterAPreviewPageEndsCleanly_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("backFromAFace");
        QTest::addColumn<bool>("byKeys");
        // Two ways of quitting times four ways of arriving give eight rows. The way of quitting is
        // put into the row name to keep names distinct, as in "clocks, Ctrl+Q" and "clocks,
        // SIGTERM".
        for (const bool byKeys : {true, false}) {
            const char* how = byKeys ? "Ctrl+Q" : "SIGTERM";
            QTest::addRow("clocks, %s", how) << "clocks" << "clocks-catalog" << false << byKeys;
            QTest::addRow("clocks after a face, %s", how) << "clocks" << "clocks-catalog" << true << byKeys;
            QTest::addRow("widgets, %s", how) << "widgets" << "widgets-journey" << false << byKeys;
            QTest::addRow("displays, %s", how) << "displays" << "display-journey" << false << byKeys;
        }
    }
    // There is deliberately no pause between the page appearing and the quit: any wait added there
    // would give a drawing time to finish and weaken the test.
    void quittingRightAfterAPreviewPageEndsCleanly()
    {
        QFETCH(QString, route);
        QFETCH(QString, page);
        QFETCH(bool, backFromAFace);
        QFETCH(bool, byKeys);
        launch();
        click(QStringLiteral("control-center-hub-") + route);
        QTRY_VERIFY_WITH_TIMEOUT(shown(page), uiWaitMs);
        // Opens the first face of the first group and leaves it again, so that the quit comes just
        // after the catalog has returned instead of after its first showing. Waiting for "clock"
        // first makes sure Escape reaches an open face.
        if (backFromAFace) {
            click(QStringLiteral("clock-catalog-") + ClockGrouping::descriptors(ClockGrouping::groups().first()).first().id);
            QTRY_COMPARE_WITH_TIMEOUT(stateText("presentation"), QStringLiteral("clock"), uiWaitMs);
            key(QStringLiteral("Escape"));
            QTRY_VERIFY_WITH_TIMEOUT(shown(page), uiWaitMs);
        }
        // With the keys the program has to end by itself, and the wait proves that before
        // stopApp() looks at how it ended. Without them, stopApp() is what ends it.
        if (byKeys) {
            key(QStringLiteral("ctrl+q"));
            QVERIFY2(m_app->waitForFinished(uiWaitMs), "Ctrl+Q did not end the program");
        }
        stopApp();
    }

    // Uses the first card of the first group as the marker for an unfiltered list: it disappears
    // when a search excludes it and returns when the search is cleared.
    void clockSearchNarrowsClearsAndIsKept()
    {
        const QList<FaceDescriptor> first = ClockGrouping::descriptors(ClockGrouping::groups().first());
        QVERIFY(!first.isEmpty());
        const QString top = first.first().id;
        // The marker must not match the search itself. If the first face had "moon" in its name,
        // its card would stay and the wait for it to vanish would time out.
        QVERIFY(!first.first().name.contains(QStringLiteral("moon"), Qt::CaseInsensitive));
        launch();
        click(QStringLiteral("control-center-hub-clocks"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("clock-catalog-") + top), uiWaitMs);
        click(QStringLiteral("clocks-search"));
        // Typed in capitals while the card's face is moon-track, so this also covers matching
        // without regard to case.
        type(QStringLiteral("MOON"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("clock-catalog-moon-track")), uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("clock-catalog-") + top), uiWaitMs);
        // Selecting all and deleting once empties the field whatever its length, and the marker
        // card coming back shows that the filter went with it.
        key(QStringLiteral("ctrl+a"));
        key(QStringLiteral("BackSpace"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("clock-catalog-") + top), uiWaitMs);

        // A face opened from a search: the host pages through its whole group, and closing
        // it comes back to the page with the search as it was.
        type(QStringLiteral("moon track"));
        // The grid is rebuilt as the search settles after the last keystroke; on a busy machine
        // the card can be replaced under a click, so click again until something opens.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("clock-catalog-") + top), uiWaitMs);
        // Up to four clicks, each given two seconds to open something, so at most about eight
        // seconds of waiting. The loop doesn't fail by itself; the faceID check after it does if
        // nothing opened or the wrong face did.
        for (int attempt = 0; attempt < 4; ++attempt) {
            click(QStringLiteral("clock-catalog-moon-track"));
            if (QTest::qWaitFor([&] { return stateText("presentation") != QLatin1String("none"); }, 2000))
                break;
        }
        QTRY_COMPARE_WITH_TIMEOUT(stateText("faceID"), QStringLiteral("moon-track"), uiWaitMs);
        // Opening a face also stores it as the selected one, so the store is read as well as the
        // reported state.
        QCOMPARE(stored().selectedFaceID, QStringLiteral("moon-track"));
        key(QStringLiteral("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(stateText("presentation"), QStringLiteral("none"), uiWaitMs);
        QCOMPARE(stateText("route"), QStringLiteral("clocks"));
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("clocks-search")), QStringLiteral("moon track"), uiWaitMs);
        QVERIFY(shown(QStringLiteral("clock-catalog-moon-track")));
    }

    // Changes the default clock for one widget size, then compares the stored defaults with a copy
    // taken before the click.
    void widgetDefaultsChangeOnlyTheChosenSize()
    {
        launch();
        click(QStringLiteral("control-center-hub-widgets"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("widgets-journey")), uiWaitMs);
        // Taken after the page has opened and before anything is chosen, so the later comparison
        // covers just the choice made here.
        const HorvexSettings before = stored();
        click(QStringLiteral("widget-size-picker-1"));
        const WidgetCollection medium = *WidgetCatalog::collection(QStringLiteral("standard"));
        const QString current = before.widgetDefaultFaceID(ClockWidgetKind::standard);
        // Takes the first face that isn't already the default. With the current one, the stored
        // value would match before the click and the wait would prove nothing.
        QString pick;
        for (const auto& d : WidgetCatalog::descriptors(medium))
            if (d.id != current) {
                pick = d.id;
                break;
            }
        const QString card = QStringLiteral("widget-clock-") + medium.id + QLatin1Char('-') + pick;
        scrollUntilShown(QStringLiteral("widgets-journey"), card);
        click(card);
        QTRY_COMPARE_WITH_TIMEOUT(stored().widgetDefaultFaceIDs.value(QStringLiteral("StandardWidget")), pick, uiWaitMs);
        // The expected map is the old one with a single entry replaced. Comparing whole maps
        // catches a change to another size's entry, which a look at "StandardWidget" alone would
        // miss.
        HorvexSettings expected = before;
        expected.widgetDefaultFaceIDs.insert(QStringLiteral("StandardWidget"), pick);
        QCOMPARE(stored().widgetDefaultFaceIDs, expected.widgetDefaultFaceIDs);
        // Instrument defaults are kept in a separate map, and choosing a clock must leave it
        // alone.
        QCOMPARE(stored().utilityDefaultIDs, before.utilityDefaultIDs);
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("widget-default-status-") + pick), QStringLiteral("New-widget default"), uiWaitMs);
    }

    void desktopPlacementBringsTheInstrumentForward()
    {
        // The lookup goes from the utility ID to the descriptor because the placement button is
        // named by the descriptor's own id, while the widget card further down is named by the
        // utility ID.
        const auto d = InformationCatalog::descriptorForUtilityID(QStringLiteral("world-moments"));
        QVERIFY(d);
        launch();
        click(QStringLiteral("control-center-hub-information"));
        const QString button = QStringLiteral("information-placement-") + d->id + QStringLiteral("-widgets");
        scrollUntilShown(QStringLiteral("information-center"), button);
        click(button);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("widgets-journey")), uiWaitMs);
        QCOMPARE(stateText("route"), QStringLiteral("widgets"));
        // Medium is the first size that lists it, and it comes first there.
        scrollUntilShown(QStringLiteral("widgets-journey"),
                         QStringLiteral("widget-information-standard-utility-world-moments"));
        // The reported geometry starts with the horizontal and then the vertical position. In a
        // grid, an earlier card is further left or higher up: at 0,300 it precedes one at 200,300
        // through the first number, and one at 0,500 through the second.
        const QJsonArray focused = widgets().value(QStringLiteral("widget-information-standard-utility-world-moments")).toArray();
        const QJsonArray tide = widgets().value(QStringLiteral("widget-information-standard-utility-tide")).toArray();
        // The neighbour may not be reported at all, in which case there is no position to compare
        // with and the order check is skipped.
        if (!tide.isEmpty())
            QVERIFY(focused.at(0).toInt() < tide.at(0).toInt() || focused.at(1).toInt() < tide.at(1).toInt());
    }
    void faceReturnsToTheCatalogPlaceItWasOpenedFrom()
    {
        // A face well down the page: the last group's first.
        const ClockGroup last = ClockGrouping::groups().last();
        // Taken from the catalog instead of being written out, so the test keeps aiming at the
        // last group when faces or groups are added.
        const QString face = ClockGrouping::descriptors(last).first().id;
        const QString card = QStringLiteral("clock-catalog-") + face;
        launch();
        click(QStringLiteral("control-center-hub-clocks"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("clocks-catalog")), uiWaitMs);
        scrollUntilShown(QStringLiteral("clocks-catalog"), card);
        // Lets the scrolling come to rest. A position recorded while the page still moved would
        // not match the one found on return.
        QTest::qWait(300);
        const QJsonArray before = widgets().value(card).toArray();
        // Guards the test's own premise: had the page not scrolled, returning to its top would
        // pass as returning to the same place.
        QVERIFY(!shown(QStringLiteral("clocks-search"))); // scrolled past the search
        click(card);
        QTRY_COMPARE_WITH_TIMEOUT(stateText("faceID"), face, uiWaitMs);
        QVERIFY(!shown(QStringLiteral("clocks-catalog")));
        key(QStringLiteral("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(stateText("presentation"), QStringLiteral("none"), uiWaitMs);
        // The same page, the same card at the same place.
        QCOMPARE(stateText("route"), QStringLiteral("clocks"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(card), uiWaitMs);
        // Compares the whole geometry array, so both a shifted and a resized card fail.
        QCOMPARE(widgets().value(card).toArray(), before);
    }

    // The counterpart of the scrolled case: the face is opened from the top of the page, and
    // returning must not scroll the search out of view to bring the card forward.
    void comingBackUnscrolledKeepsTheSearchInView()
    {
        const QString first =
            QStringLiteral("clock-catalog-") + ClockGrouping::descriptors(ClockGrouping::groups().first()).first().id;
        launch();
        click(QStringLiteral("control-center-hub-clocks"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(first), uiWaitMs);
        click(first);
        QTRY_VERIFY_WITH_TIMEOUT(stateText("presentation") == QLatin1String("clock"), uiWaitMs);
        key(QStringLiteral("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(stateText("presentation"), QStringLiteral("none"), uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("clocks-search")), uiWaitMs);
        // The filter in the page is visible and the pinned one is not, which is the state of a
        // page that hasn't been scrolled.
        QVERIFY(shown(QStringLiteral("clock-group-filter")));
        QVERIFY(!shown(QStringLiteral("clock-group-pinned")));
    }

    // Follows the "Displays" button of one instrument to the displays page, and checks that an
    // instrument with nowhere to go has no such button.
    void instrumentsOfferDisplaysForWhatBoardsShow()
    {
        launch();
        click(QStringLiteral("control-center-hub-information"));
        const QString button = QStringLiteral("information-placement-tide-displays");
        scrollUntilShown(QStringLiteral("information-center"), button);
        // Checks just the end of the label, so text in front of the word doesn't matter.
        QVERIFY(text(button).endsWith(QStringLiteral("Displays")));
        // An instrument no board shows and no widget offers has no button at all.
        QVERIFY(!widgets().contains(QStringLiteral("information-placement-ComplimentWidget-displays")));
        click(button);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("display-journey")), uiWaitMs);
        QCOMPARE(stateText("route"), QStringLiteral("displays"));
    }

    // The rows cross a known or unknown board with the switch that opens the face. A known board
    // wins even with that switch set, and an unknown one behaves as if no board had been named:
    // "clock" with the switch, "none" without.
    void dashboardSwitchShowsThePreset_data()
    {
        QTest::addColumn<QString>("dashboard");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("expected"); // a board's name, or "clock", or "none"
        QTest::newRow("known preset") << "coast" << false << "dashboard-display-coast";
        QTest::newRow("wins over opening the face") << "night-sky" << true << "dashboard-display-night-sky";
        QTest::newRow("unknown preset, open") << "no-such-board" << true << "clock";
        QTest::newRow("unknown preset") << "no-such-board" << false << "none";
    }

    void dashboardSwitchShowsThePreset()
    {
        QFETCH(QString, dashboard);
        QFETCH(bool, open);
        QFETCH(QString, expected);
        m_extraEnvironment.insert(QStringLiteral("UITEST_DASHBOARD"), dashboard);
        if (open)
            m_extraEnvironment.insert(QStringLiteral("UITEST_OPEN"), QStringLiteral("1"));
        launch();
        // The prefix of the expected value picks the branch: a board's widget name is looked for
        // among the widgets, while "clock" and "none" are compared with the reported presentation.
        if (expected.startsWith(QLatin1String("dashboard-display-"))) {
            QTRY_VERIFY_WITH_TIMEOUT(shown(expected), uiWaitMs);
            QVERIFY(shown(QStringLiteral("dashboard-back")));
            QCOMPARE(stateText("presentation"), QStringLiteral("none")); // no face under it
            click(QStringLiteral("dashboard-back"));
            QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("control-center-hub")), uiWaitMs);
        } else {
            // Waiting for "none" could succeed at once, before a board or face opened by mistake
            // had time to appear. The pause gives such a mistake time to show.
            QTest::qWait(500);
            QTRY_COMPARE_WITH_TIMEOUT(stateText("presentation"), expected, uiWaitMs);
            for (const QString& name : widgets().keys())
                QVERIFY2(!name.startsWith(QLatin1String("dashboard-display-")), qPrintable(name));
        }
    }

    // Seeds the folder with two keys and resets. The display configuration must go and the
    // unrelated key must survive, so clearing the whole folder would fail too.
    void resetEmptiesTheSyncedFolderToo()
    {
        QTemporaryDir cloud;
        {
            // The block ends this store's life before the program starts, so the seeding object
            // isn't open while the program changes the folder.
            CloudKeyValueStore store(cloud.path());
            QVERIFY(store.setData(QByteArray("{\"schemaVersion\":3}"), DisplayConfigurationSyncController::storageKey()));
            QVERIFY(store.setData(QByteArray("kept"), QStringLiteral("another.key")));
        }
        m_extraEnvironment.insert(QStringLiteral("RARIRAD_ERUD_CLOUD_DIR"), cloud.path());
        m_extraEnvironment.insert(QStringLiteral("UITEST_RESET"), QStringLiteral("1"));
        launch();
        // A new store reads the folder as the program left it. There is no polling, so the reset
        // must be finished by the time launch() returns.
        CloudKeyValueStore store(cloud.path());
        QVERIFY(!store.data(DisplayConfigurationSyncController::storageKey()));
        QCOMPARE(store.data(QStringLiteral("another.key")), std::optional<QByteArray>(QByteArray("kept")));
    }

    // Adds two widgets in turn. The first finds no host and must start one; the second must reach
    // that same host, which the unchanged process id on the bus proves.
    void addToDesktopStartsTheHostThenHandsItMore()
    {
        launch();
        click(QStringLiteral("control-center-hub-widgets"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("widgets-journey")), uiWaitMs);
        const QString add = QStringLiteral("widget-add-clock");
        scrollUntilShown(QStringLiteral("widgets-journey"), add);
        QCOMPARE(text(add), QStringLiteral("Add to Desktop"));
        auto bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        // The first half depends on this: with a host already on the bus, the click would hand the
        // widget over instead of starting one.
        QVERIFY(!bus.interface()->isServiceRegistered(QStringLiteral("com.tarnwick.horvex.Widgets")));
        const int addTop = topOf(add);
        click(add);
        // No host ran: one is started with the widget, and it takes the bus name.
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("widget-add-status-clock")),
                                  QStringLiteral("Started the widget host with a new Small Clock widget, in the "
                                                 "first free spot."),
                                  uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(QStringLiteral("com.tarnwick.horvex.Widgets")),
                                 uiWaitMs);
        // The page stayed where it was and the keyboard on the button (the status line beside it
        // may move it a line's height at most).
        QVERIFY2(std::abs(topOf(add) - addTop) < 20, qPrintable(QString::number(topOf(add) - addTop)));
        QCOMPARE(stateText("focus"), add);
        // Kept for two uses: to show later that the second widget went to the same process, and to
        // end that process when the test is done.
        const uint hostPid = bus.interface()->servicePid(QStringLiteral("com.tarnwick.horvex.Widgets")).value();
        QVERIFY(hostPid > 0);
        const QString placements = m_home->path() + QStringLiteral("/config/rarirad-erud/widgets.json");
        // Lists the kinds in the order the file holds them. A missing or half-written file gives
        // an empty list, so the call can be polled while the host is still writing.
        const auto kinds = [&] {
            QFile f(placements);
            QStringList out;
            if (f.open(QIODevice::ReadOnly))
                for (const auto& w : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("widgets")).toArray())
                    out << w.toObject().value(QStringLiteral("kind")).toString();
            return out;
        };
        QTRY_COMPARE_WITH_TIMEOUT(kinds(), QStringList{QStringLiteral("CompactWidget")}, uiWaitMs);

        // The running host takes the next one over the bus; an instrument of the size this time.
        const QString addUtility = QStringLiteral("widget-add-utility");
        scrollUntilShown(QStringLiteral("widgets-journey"), addUtility);
        click(addUtility);
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("widget-add-status-utility")),
                                  QStringLiteral("Added a Small Instrument widget to the desktop, in the first free "
                                                 "spot."),
                                  uiWaitMs);
        // Not polled, unlike the first time: the file must already hold both widgets when the
        // status line says the second was added. The extra parentheses keep the comma in the
        // braces from splitting the macro's arguments.
        QCOMPARE(kinds(), (QStringList{QStringLiteral("CompactWidget"), QStringLiteral("CompactUtilityWidget")}));
        QCOMPARE(bus.interface()->servicePid(QStringLiteral("com.tarnwick.horvex.Widgets")).value(), hostPid);
        // The host this test caused to start ends with it.
        QVERIFY(::kill(pid_t(hostPid), SIGTERM) == 0);
        // Waits for the name to leave the bus and not just for the signal to be sent, so that no
        // host is left there when the test returns.
        QTRY_VERIFY_WITH_TIMEOUT(!bus.interface()->isServiceRegistered(QStringLiteral("com.tarnwick.horvex.Widgets")),
                                 uiWaitMs);
    }

    // Walks through the displays page and checks after each action that one store changed and the
    // others did not: first the idle time, then the Quellor Mode face, then the saved TV
    // configuration, and last a second program sharing the synced folder.
    void displayJourneyUseIdleAndSave()
    {
        QTemporaryDir cloud;
        m_extraEnvironment.insert(QStringLiteral("RARIRAD_ERUD_CLOUD_DIR"), cloud.path());
        launch();
        click(QStringLiteral("control-center-hub-displays"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("display-journey")), uiWaitMs);
        // Gives an unwanted write time to happen before the stores are checked for being empty.
        QTest::qWait(300);
        // Opening the journey stores nothing.
        QVERIFY(storedData(QuellorModeConfiguration::storageKey()).isEmpty());
        QVERIFY(storedData(DisplayConfigurationSyncController::storageKey()).isEmpty());
        QVERIFY(!shown(QStringLiteral("display-save-status")));

        // The idle picker: a choice is stored, and only then.
        click(QStringLiteral("quellor-mode-idle-picker"));
        // The picker's list needs a moment to open; keys sent sooner could miss it. End then goes
        // to the last choice, one hour, and Return accepts it, which is stored as 60 minutes.
        QTest::qWait(300);
        key(QStringLiteral("End"));
        key(QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(storedQuellorMode()
                         .automaticStartMinutes,
                     60, uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("quellor-mode-idle-picker")), QStringLiteral("1 hour"), uiWaitMs);

        // Use in Quellor Mode: the stored presentation changes, the minutes stay.
        const QString choose = QStringLiteral("display-choose-quellor-braun");
        scrollUntilShown(QStringLiteral("display-journey"), choose);
        click(choose);
        QTRY_COMPARE_WITH_TIMEOUT(storedQuellorMode().presentation,
                     SaverPresentation::face(QStringLiteral("braun")), uiWaitMs);
        // Both values live in one stored configuration, so writing the face must carry the minutes
        // along. A write built from defaults would lose the 60.
        QCOMPARE(storedQuellorMode()
                     .automaticStartMinutes,
                 60);
        QTRY_COMPARE_WITH_TIMEOUT(text(choose), QStringLiteral("Selected [disabled]"), uiWaitMs);
        // Choosing a face for Quellor Mode must not save anything for the TV; that store stays
        // empty until the save button is pressed.
        QVERIFY(storedData(DisplayConfigurationSyncController::storageKey()).isEmpty());

        // Save for the TV: this computer's store and the synced folder hold it.
        const QString save = QStringLiteral("display-save-quellor-braun");
        // Measured just before the click, after the last scrolling, so that a difference
        // afterwards comes from the save itself.
        const int saveTop = topOf(save);
        click(save);
        QTRY_VERIFY_WITH_TIMEOUT(!storedData(DisplayConfigurationSyncController::storageKey()).isEmpty(), uiWaitMs);
        const DisplayConfiguration saved =
            DisplayConfiguration::decode(storedData(DisplayConfigurationSyncController::storageKey()));
        // A single face is saved as the "now" preset with one clock tile, here the tile for
        // "braun".
        QCOMPARE(saved.presetID, QStringLiteral("now"));
        QCOMPARE(saved.tiles, QList<DashboardTileContent>{DashboardTileContent::clock(QStringLiteral("braun"))});
        QTRY_COMPARE_WITH_TIMEOUT(text(save), QStringLiteral("Saved for TV [disabled]"), uiWaitMs);
        // The page did not move, and the keyboard stayed on the card that was pressed.
        QCOMPARE(topOf(save), saveTop);
        // The pressed button is now disabled and a disabled widget can't hold the keyboard focus,
        // so the focus has to be on the card around it, not somewhere else on the page.
        QCOMPARE(stateText("focus"), QStringLiteral("display-quellor-braun"));
        scrollUntilShown(QStringLiteral("display-journey"), QStringLiteral("display-save-status"));
        QVERIFY(text(QStringLiteral("display-save-status")).startsWith(message(DisplaySyncStatus::savedToICloud)));
        QVERIFY(!QDir(cloud.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        // The Quellor Mode choice is untouched by the save.
        QCOMPARE(storedQuellorMode().presentation,
                 SaverPresentation::face(QStringLiteral("braun")));

        // Another computer sharing the synced folder sees the saved choice.
        AppUiHarness other;
        // The second program uses the same X server but gets a home of its own, so the synced
        // folder given below is the one store the two have in common. The display has to be set
        // before launch().
        other.m_display = m_display;
        other.freshHome();
        other.m_extraEnvironment.insert(QStringLiteral("RARIRAD_ERUD_CLOUD_DIR"), cloud.path());
        other.launch();
        other.click(QStringLiteral("control-center-hub-displays"));
        QTRY_VERIFY_WITH_TIMEOUT(other.shown(QStringLiteral("display-journey")), uiWaitMs);
        other.scrollUntilShown(QStringLiteral("display-journey"), save);
        QTRY_COMPARE_WITH_TIMEOUT(other.text(save), QStringLiteral("Saved for TV [disabled]"), uiWaitMs);
        // Reads the second home's own store, which shows that the configuration was copied there
        // from the folder and not merely displayed.
        QVERIFY(DisplayConfiguration::decode(other.storedData(DisplayConfigurationSyncController::storageKey())).tiles ==
                saved.tiles);
        other.stopApp();
    }

    // Tab follows the page as it reads; Down and Enter in the search do what they do in the
    // city picker.
    void clocksKeyboardFollowsTheLayout()
    {
        // The expected focus order is worked out from the catalog's groups, so new faces don't
        // break the test. It needs at least two groups, neither of them empty.
        const QList<ClockGroup> groups = ClockGrouping::groups();
        const QString firstCard = QStringLiteral("clock-catalog-") + ClockGrouping::descriptors(groups.at(0)).first().id;
        const QString secondGroupCard =
            QStringLiteral("clock-catalog-") + ClockGrouping::descriptors(groups.at(1)).first().id;
        launch();
        click(QStringLiteral("control-center-hub-clocks"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(firstCard), uiWaitMs);
        click(QStringLiteral("clocks-search"));
        QTRY_COMPARE_WITH_TIMEOUT(stateText("focus"), QStringLiteral("clocks-search"), uiWaitMs);
        key(QStringLiteral("Tab"));
        QTRY_COMPARE_WITH_TIMEOUT(stateText("focus"), QStringLiteral("clock-group-filter"), uiWaitMs);
        key(QStringLiteral("Tab"));
        QTRY_COMPARE_WITH_TIMEOUT(stateText("focus"), firstCard, uiWaitMs);
        // Through the whole first group, then on to the second.
        const int firstGroupSize = int(ClockGrouping::descriptors(groups.at(0)).size());
        // Starts at 1 because the first card already has the focus: a group of five cards takes
        // four more Tabs to reach its last.
        for (int i = 1; i < firstGroupSize; ++i)
            key(QStringLiteral("Tab"));
        QTRY_COMPARE_WITH_TIMEOUT(stateText("focus"),
                                  QStringLiteral("clock-catalog-") + ClockGrouping::descriptors(groups.at(0)).last().id,
                                  uiWaitMs);
        key(QStringLiteral("Tab"));
        QTRY_COMPARE_WITH_TIMEOUT(stateText("focus"), secondGroupCard, uiWaitMs);
        QVERIFY(shown(secondGroupCard));
        // Going back over the boundary must land on the last card of the first group, the reverse
        // of the step just made.
        key(QStringLiteral("shift+Tab"));
        QTRY_COMPARE_WITH_TIMEOUT(stateText("focus"),
                                  QStringLiteral("clock-catalog-") + ClockGrouping::descriptors(groups.at(0)).last().id,
                                  uiWaitMs);

        // Down moves to the first match; Enter in the search opens it.
        scrollUntilShown(QStringLiteral("clocks-catalog"), QStringLiteral("clocks-search"), false);
        click(QStringLiteral("clocks-search"));
        type(QStringLiteral("moon track"));
        // Waits until the filter has taken effect; otherwise Down could move to the first card of
        // the unfiltered list.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(firstCard), uiWaitMs);
        key(QStringLiteral("Down"));
        QTRY_COMPARE_WITH_TIMEOUT(stateText("focus"), QStringLiteral("clock-catalog-moon-track"), uiWaitMs);
        // Two steps back, through the group filter to the search, matching the two Tabs that led
        // from the search to the first card.
        key(QStringLiteral("shift+Tab"));
        key(QStringLiteral("shift+Tab"));
        QTRY_COMPARE_WITH_TIMEOUT(stateText("focus"), QStringLiteral("clocks-search"), uiWaitMs);
        key(QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(stateText("faceID"), QStringLiteral("moon-track"), uiWaitMs);
    }
};

// The test process shows no windows itself, so it needs no GUI application object; the programs it
// starts are the ones that connect to the X server.
QTEST_GUILESS_MAIN(tst_JourneysUi)
#include "tst_JourneysUi.moc"
