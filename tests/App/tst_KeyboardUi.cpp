// The control center by keyboard alone, in the real program in its own X server: Tab follows
// each page from top to bottom, Enter presses the focused button, the focus shows on screen,
// and the settings sheet's links open with Enter or Space without closing the sheet.

#include "AppUiHarness.h"

#include "Catalogs/UtilityWidgetCatalog.h"
#include "Catalogs/WidgetCatalog.h"
#include "ControlCenter/WidgetJourneyView.h"
#include "support/XServerPixels.h"

using namespace horvex;

class tst_KeyboardUi : public FreshProgramEachTest {
    Q_OBJECT

    QString focus() const { return stateText("focus"); }

    // Without a window manager a window takes the keyboard when clicked: the toolbar's empty
    // left end, which holds no control.
    void focusWindow()
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("control-center-toolbar")), uiWaitMs);
        const QJsonArray r = widgets().value(QStringLiteral("control-center-toolbar")).toArray();
        clickAt(r.at(0).toInt() + 20, r.at(1).toInt() + r.at(3).toInt() / 2);
        QTest::qWait(200);
    }

    // Presses Tab until the named control has the keyboard; false when it never comes.
    bool tabTo(const QString& name, int most = 80)
    {
        for (int i = 0; i < most; ++i) {
            if (focus() == name)
                return true;
            const QString before = focus();
            key(QStringLiteral("Tab"));
            (void)QTest::qWaitFor([&] { return focus() != before; }, 2000);
        }
        return focus() == name;
    }

    // How many pixels of the focus ring's cyan lie in the band just inside a control's edge.
    int ringPixels(const QString& name)
    {
        const QJsonArray r = widgets().value(name).toArray();
        const QRect box(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt());
        const QImage shot = test::grabXScreen(m_display, 0, box);
        if (shot.isNull())
            return -1;
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                if (x > 3 && x < shot.width() - 4 && y > 3 && y < shot.height() - 4)
                    continue;
                const QColor c = shot.pixelColor(x, y);
                if (c.blue() > 200 && c.green() > 150 && c.red() < 160)
                    ++count;
            }
        return count;
    }

private slots:
    // Desktop → Small → every clock card, the default among them → Add to Desktop → every
    // instrument card → Add to Desktop → the guide; Shift+Tab goes back the same way.
    void widgetsPageTabFollowsThePage()
    {
        m_extraEnvironment.insert(QStringLiteral("UITEST_ROUTE"), QStringLiteral("widgets"));
        m_extraEnvironment.insert(QStringLiteral("UITEST_SKIP_TOUR"), QStringLiteral("1"));
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("widgets-journey")), uiWaitMs);
        QStringList expected{QStringLiteral("widget-size-picker-0")};
        const WidgetCollection clocks = *WidgetJourney::clockCollection(WidgetTier::small);
        for (const auto& d : WidgetCatalog::descriptors(clocks))
            expected << QStringLiteral("widget-clock-") + clocks.id + QLatin1Char('-') + d.id;
        expected << QStringLiteral("widget-add-clock");
        const UtilityWidgetCollection utilities = *UtilityWidgetCatalog::collection(WidgetTier::small);
        for (const auto& d : WidgetJourney::orderedUtilities(WidgetTier::small, std::nullopt))
            expected << QStringLiteral("widget-information-") + utilities.id + QLatin1Char('-') + d.id;
        expected << QStringLiteral("widget-add-utility") << QStringLiteral("setup-guide-add-a-widget-on-this-computer-toggle");

        click(QStringLiteral("widget-placement-picker-0"));
        QTRY_COMPARE_WITH_TIMEOUT(focus(), QStringLiteral("widget-placement-picker-0"), uiWaitMs);
        QStringList walked;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QString before = focus();
            key(QStringLiteral("Tab"));
            (void)QTest::qWaitFor([&] { return focus() != before; }, uiWaitMs);
            walked << focus();
            // Each stop is on screen: the page follows the keyboard.
            QVERIFY2(shown(walked.last()), qPrintable(walked.last()));
        }
        QCOMPARE(walked, expected);
        // The default card is one of the stops.
        const QString defaultCard = QStringLiteral("widget-clock-") + clocks.id + QLatin1Char('-') +
                                    stored().widgetDefaultFaceID(ClockWidgetKind::compact);
        QVERIFY2(walked.contains(defaultCard), qPrintable(defaultCard));

        // Back up from the guide to the first Add to Desktop, card by card.
        const qsizetype firstAdd = expected.indexOf(QStringLiteral("widget-add-clock"));
        for (qsizetype i = expected.size() - 2; i >= firstAdd - 1; --i) {
            const QString before = focus();
            key(QStringLiteral("shift+Tab"));
            QTRY_COMPARE_WITH_TIMEOUT(focus(), expected.at(i), uiWaitMs);
            QVERIFY(before != focus());
        }
    }

    // Enter presses the focused push button as Space and a click do.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("stateKey");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Instruments' Desktop") << "information" << "information-placement-world-moments-widgets"
                                              << "route" << "widgets";
        QTest::newRow("Instruments' Displays") << "information" << "information-placement-world-moments-displays"
                                               << "route" << "displays";
        QTest::newRow("a display card's Preview") << "displays" << "display-open-quellor-braun" << "faceID"
                                                  << "braun";
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, route);
        QFETCH(QString, button);
        QFETCH(QString, stateKey);
        QFETCH(QString, expected);
        m_extraEnvironment.insert(QStringLiteral("UITEST_ROUTE"), route);
        m_extraEnvironment.insert(QStringLiteral("UITEST_SKIP_TOUR"), QStringLiteral("1"));
        launch();
        focusWindow();
        QVERIFY2(tabTo(button, 200), qPrintable(focus()));
        key(QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(state().value(stateKey).toString(), expected, uiWaitMs);
    }

    // Start on All Displays answers Enter: Quellor Mode starts.
    void enterStartsQuellorMode()
    {
        m_extraEnvironment.insert(QStringLiteral("UITEST_ROUTE"), QStringLiteral("displays"));
        m_extraEnvironment.insert(QStringLiteral("UITEST_SKIP_TOUR"), QStringLiteral("1"));
        launch();
        focusWindow();
        QVERIFY2(tabTo(QStringLiteral("quellor-mode-start")), qPrintable(focus()));
        key(QStringLiteral("KP_Enter"));
        QTRY_VERIFY_WITH_TIMEOUT(state().value(QStringLiteral("quellor")).toObject().value(QStringLiteral("active")).toBool(),
                                 uiWaitMs);
    }

    // At launch nothing looks chosen; Tab reaches Start exploring, shows it, and Enter presses it.
    void welcomeCardByKeyboard()
    {
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("control-center-welcome-continue")), uiWaitMs);
        focusWindow();
        // The keyboard is on the page, not on the sidebar, whose first row would look chosen.
        QTRY_COMPARE_WITH_TIMEOUT(focus(), QStringLiteral("control-center-hub"), uiWaitMs);
        const QString start = QStringLiteral("control-center-welcome-continue");
        const int before = ringPixels(start);
        QCOMPARE(before, 0);
        key(QStringLiteral("Tab"));
        QTRY_COMPARE_WITH_TIMEOUT(focus(), start, uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(ringPixels(start) > 40, uiWaitMs);
        key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("control-center-welcome")), uiWaitMs);
    }

    // The help links: Tab shows the focus on them, Enter and Space open the help, and the sheet
    // stays open behind it.
    void settingsLinksByKeyboard_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("press");
        QTest::newRow("widget help, Enter") << "settings-help-widgets" << "settings-help-privacy" << "Return";
        QTest::newRow("privacy, Space") << "settings-help-privacy" << "settings-help-widgets" << "space";
    }
    void settingsLinksByKeyboard()
    {
        QFETCH(QString, link);
        QFETCH(QString, other);
        QFETCH(QString, press);
        m_extraEnvironment.insert(QStringLiteral("UITEST_SKIP_TOUR"), QStringLiteral("1"));
        launch();
        click(QStringLiteral("control-center-settings"));
        QTRY_VERIFY_WITH_TIMEOUT(state().value(QStringLiteral("settingsSheet")).toBool(), uiWaitMs);
        QVERIFY2(tabTo(link), qPrintable(focus()));
        // The link's own cyan text is in both; the ring only round the focused one.
        QTRY_VERIFY_WITH_TIMEOUT(ringPixels(link) > ringPixels(other) + 40, uiWaitMs);
        key(press);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("help-viewer")), uiWaitMs);
        QVERIFY(state().value(QStringLiteral("settingsSheet")).toBool());
    }
};

QTEST_GUILESS_MAIN(tst_KeyboardUi)
#include "tst_KeyboardUi.moc"
