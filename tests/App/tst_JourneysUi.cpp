// The control center's journeys in the real program, in its own X server, with real X input;
// what they change is read back from the stores on disk.

#include "AppUiHarness.h"

#include "Catalogs/InformationCatalog.h"
#include "Catalogs/WidgetCatalog.h"
#include "Model/ClockGrouping.h"
#include "Model/ClockWidgetKind.h"

using namespace horvex;

class tst_JourneysUi : public AppUiHarness {
    Q_OBJECT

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
        click(QStringLiteral("clock-catalog-moon-track"));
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
};

QTEST_GUILESS_MAIN(tst_JourneysUi)
#include "tst_JourneysUi.moc"
