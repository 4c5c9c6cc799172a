// The control center's journeys in the real program, in its own X server, with real X input;
// what they change is read back from the stores on disk.

#include "AppUiHarness.h"

#include <QDir>

#include "Catalogs/InformationCatalog.h"
#include "Catalogs/WidgetCatalog.h"
#include "Display/DisplayConfigurationSync.h"
#include "Display/QuellorModeConfiguration.h"
#include "Model/ClockGrouping.h"
#include "Model/ClockWidgetKind.h"

using namespace horvex;

class tst_JourneysUi : public AppUiHarness {
    Q_OBJECT

    // What the suite holds for Quellor Mode; minutes of -1 while nothing readable is there.
    QuellorModeConfiguration storedQuellorMode() const
    {
        try {
            return QuellorModeConfiguration::decode(storedData(QuellorModeConfiguration::storageKey()));
        } catch (...) {
            QuellorModeConfiguration none;
            none.automaticStartMinutes = -1;
            return none;
        }
    }

private slots:
    void initTestCase() { startX(); }
    void init() { freshHome(); }
    void cleanup()
    {
        stopApp();
        m_home.reset();
    }
    void cleanupTestCase() { stopX(); }

    void journeyReachedFromTheHub_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("page");
        QTest::newRow("widgets") << "widgets" << "widgets-journey";
        QTest::newRow("clocks") << "clocks" << "clocks-catalog";
        QTest::newRow("instruments") << "information" << "information-center";
        QTest::newRow("displays") << "displays" << "display-journey";
    }

    void journeyReachedFromTheHub()
    {
        QFETCH(QString, route);
        QFETCH(QString, page);
        launch();
        click(QStringLiteral("control-center-hub-") + route);
        QTRY_VERIFY_WITH_TIMEOUT(shown(page), 8000);
        QCOMPARE(stateText("route"), route);
        QVERIFY(!shown(QStringLiteral("control-center-hub")));
        QVERIFY(!shown(QStringLiteral("control-center-page-notice")));
    }

    void clockSearchNarrowsClearsAndIsKept()
    {
        const QList<FaceDescriptor> first = ClockGrouping::descriptors(ClockGrouping::groups().first());
        QVERIFY(!first.isEmpty());
        const QString top = first.first().id;
        QVERIFY(!first.first().name.contains(QStringLiteral("moon"), Qt::CaseInsensitive));
        launch();
        click(QStringLiteral("control-center-hub-clocks"));
        QTRY_VERIFY(shown(QStringLiteral("clock-catalog-") + top));
        click(QStringLiteral("clocks-search"));
        type(QStringLiteral("MOON"));
        QTRY_VERIFY(shown(QStringLiteral("clock-catalog-moon-track")));
        QTRY_VERIFY(!shown(QStringLiteral("clock-catalog-") + top));
        key(QStringLiteral("ctrl+a"));
        key(QStringLiteral("BackSpace"));
        QTRY_VERIFY(shown(QStringLiteral("clock-catalog-") + top));

        // A face opened from a search: the host pages through its whole group, and the
        // search is still there when the page is entered again.
        type(QStringLiteral("moon track"));
        // The grid is rebuilt as the search settles after the last keystroke; on a busy machine
        // the card can be replaced under a click, so click again until something opens.
        QTRY_VERIFY(!shown(QStringLiteral("clock-catalog-") + top));
        for (int attempt = 0; attempt < 4; ++attempt) {
            click(QStringLiteral("clock-catalog-moon-track"));
            if (QTest::qWaitFor([&] { return stateText("presentation") != QLatin1String("none"); }, 2000))
                break;
        }
        QTRY_COMPARE_WITH_TIMEOUT(stateText("faceID"), QStringLiteral("moon-track"), 8000);
        QCOMPARE(stored().selectedFaceID, QStringLiteral("moon-track"));
        key(QStringLiteral("Escape"));
        QTRY_COMPARE(stateText("presentation"), QStringLiteral("none"));
        click(QStringLiteral("control-center-hub-clocks"));
        QTRY_COMPARE(text(QStringLiteral("clocks-search")), QStringLiteral("moon track"));
        QVERIFY(shown(QStringLiteral("clock-catalog-moon-track")));
    }

    void widgetDefaultsChangeOnlyTheChosenSize()
    {
        launch();
        click(QStringLiteral("control-center-hub-widgets"));
        QTRY_VERIFY(shown(QStringLiteral("widgets-journey")));
        const HorvexSettings before = stored();
        click(QStringLiteral("widget-size-picker-1"));
        const WidgetCollection medium = *WidgetCatalog::collection(QStringLiteral("standard"));
        const QString current = before.widgetDefaultFaceID(ClockWidgetKind::standard);
        QString pick;
        for (const auto& d : WidgetCatalog::descriptors(medium))
            if (d.id != current) {
                pick = d.id;
                break;
            }
        const QString card = QStringLiteral("widget-clock-") + medium.id + QLatin1Char('-') + pick;
        scrollUntilShown(QStringLiteral("widgets-journey"), card);
        click(card);
        QTRY_COMPARE(stored().widgetDefaultFaceIDs.value(QStringLiteral("StandardWidget")), pick);
        HorvexSettings expected = before;
        expected.widgetDefaultFaceIDs.insert(QStringLiteral("StandardWidget"), pick);
        QCOMPARE(stored().widgetDefaultFaceIDs, expected.widgetDefaultFaceIDs);
        QCOMPARE(stored().utilityDefaultIDs, before.utilityDefaultIDs);
        QTRY_COMPARE(text(QStringLiteral("widget-default-status-") + pick), QStringLiteral("New-widget default"));
        QTRY_COMPARE(text(card), QStringLiteral(" [disabled]"));
    }

    void desktopPlacementBringsTheInstrumentForward()
    {
        const auto d = InformationCatalog::descriptorForUtilityID(QStringLiteral("world-moments"));
        QVERIFY(d);
        launch();
        click(QStringLiteral("control-center-hub-information"));
        const QString button = QStringLiteral("information-placement-") + d->id + QStringLiteral("-widgets");
        scrollUntilShown(QStringLiteral("information-center"), button);
        click(button);
        QTRY_VERIFY(shown(QStringLiteral("widgets-journey")));
        QCOMPARE(stateText("route"), QStringLiteral("widgets"));
        // Medium is the first size that lists it, and it comes first there.
        scrollUntilShown(QStringLiteral("widgets-journey"),
                         QStringLiteral("widget-information-standard-utility-world-moments"));
        const QJsonArray focused = widgets().value(QStringLiteral("widget-information-standard-utility-world-moments")).toArray();
        const QJsonArray tide = widgets().value(QStringLiteral("widget-information-standard-utility-tide")).toArray();
        if (!tide.isEmpty())
            QVERIFY(focused.at(0).toInt() < tide.at(0).toInt() || focused.at(1).toInt() < tide.at(1).toInt());
    }
    void displayJourneyUseIdleAndSave()
    {
        QTemporaryDir cloud;
        m_extraEnvironment.insert(QStringLiteral("RARIRAD_ERUD_CLOUD_DIR"), cloud.path());
        launch();
        click(QStringLiteral("control-center-hub-displays"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("display-journey")), 8000);
        QTest::qWait(300);
        // Opening the journey stores nothing.
        QVERIFY(storedData(QuellorModeConfiguration::storageKey()).isEmpty());
        QVERIFY(storedData(DisplayConfigurationSyncController::storageKey()).isEmpty());
        QVERIFY(!shown(QStringLiteral("display-save-status")));

        // The idle picker: a choice is stored, and only then.
        click(QStringLiteral("quellor-mode-idle-picker"));
        QTest::qWait(300);
        key(QStringLiteral("End"));
        key(QStringLiteral("Return"));
        QTRY_COMPARE(storedQuellorMode()
                         .automaticStartMinutes,
                     60);
        QTRY_COMPARE(text(QStringLiteral("quellor-mode-idle-picker")), QStringLiteral("1 hour"));

        // Use in Quellor Mode: the stored presentation changes, the minutes stay.
        const QString choose = QStringLiteral("display-choose-quellor-braun");
        scrollUntilShown(QStringLiteral("display-journey"), choose);
        click(choose);
        QTRY_COMPARE(storedQuellorMode().presentation,
                     SaverPresentation::face(QStringLiteral("braun")));
        QCOMPARE(storedQuellorMode()
                     .automaticStartMinutes,
                 60);
        QTRY_COMPARE(text(choose), QStringLiteral("Selected [disabled]"));
        QVERIFY(storedData(DisplayConfigurationSyncController::storageKey()).isEmpty());

        // Save for the TV: this computer's store and the synced folder hold it.
        const QString save = QStringLiteral("display-save-quellor-braun");
        click(save);
        QTRY_VERIFY(!storedData(DisplayConfigurationSyncController::storageKey()).isEmpty());
        const DisplayConfiguration saved =
            DisplayConfiguration::decode(storedData(DisplayConfigurationSyncController::storageKey()));
        QCOMPARE(saved.presetID, QStringLiteral("now"));
        QCOMPARE(saved.tiles, QList<DashboardTileContent>{DashboardTileContent::clock(QStringLiteral("braun"))});
        QTRY_COMPARE(text(save), QStringLiteral("Saved for TV [disabled]"));
        scrollUntilShown(QStringLiteral("display-journey"), QStringLiteral("display-save-status"));
        QVERIFY(text(QStringLiteral("display-save-status")).startsWith(message(DisplaySyncStatus::savedToICloud)));
        QVERIFY(!QDir(cloud.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        // The Quellor Mode choice is untouched by the save.
        QCOMPARE(storedQuellorMode().presentation,
                 SaverPresentation::face(QStringLiteral("braun")));

        // Another computer sharing the synced folder sees the saved choice.
        AppUiHarness other;
        other.m_display = m_display;
        other.freshHome();
        other.m_extraEnvironment.insert(QStringLiteral("RARIRAD_ERUD_CLOUD_DIR"), cloud.path());
        other.launch();
        other.click(QStringLiteral("control-center-hub-displays"));
        QTRY_VERIFY_WITH_TIMEOUT(other.shown(QStringLiteral("display-journey")), 8000);
        other.scrollUntilShown(QStringLiteral("display-journey"), save);
        QTRY_COMPARE_WITH_TIMEOUT(other.text(save), QStringLiteral("Saved for TV [disabled]"), 8000);
        QVERIFY(DisplayConfiguration::decode(other.storedData(DisplayConfigurationSyncController::storageKey())).tiles ==
                saved.tiles);
        other.stopApp();
    }
};

QTEST_GUILESS_MAIN(tst_JourneysUi)
#include "tst_JourneysUi.moc"
