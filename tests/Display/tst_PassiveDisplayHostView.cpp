// The passive display host: the configuration's choices, its own data only for a configured
// city, and the ways out.

#include "Data/ScreenDataStore.h"
#include "Display/DashboardPreset.h"
#include "Display/PassiveDisplayHostView.h"
#include "Model/FaceRegistry.h"
#include "support/FaceRender.h"

#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {

// Only the city and the two clock flags vary. Tiles, workspace and scene stay empty and the stamp
// is the unstamped value, so a difference between two hosts comes from the arguments given here.
DisplayConfiguration configuration(std::optional<DisplayCity> city, bool twelveHour, bool useUTC)
{
    return DisplayConfiguration(QStringLiteral("now"), std::nullopt, QStringLiteral("sky"), twelveHour, useUTC,
                                TemperatureUnit::celsius, city, std::nullopt, std::nullopt,
                                DisplayConfiguration::unstamped(), 3);
}

// London appears in no settings or configuration of these tests, so finding it in a view proves
// that the caller's data got through.
ScreenData callersData()
{
    ScreenData data = ScreenData::locationOnly(GeoLocation{51.5, -0.12, QStringLiteral("London"), std::nullopt});
    data.status = DataStatus::stale;
    return data;
}

} // namespace

// Each test builds its own host on the stack. The only thing shared is the temporary home, which
// lives as long as the test object.
class tst_PassiveDisplayHostView : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // Must be set before the first host is built, so that whatever it stores lands in the
        // temporary directory.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        // Nothing here may reach the real services.
        for (const char* name : {"RARIRAD_ERUD_FORECAST_HOST", "RARIRAD_ERUD_AIR_QUALITY_HOST", "RARIRAD_ERUD_TIDE_HOST"})
            qputenv(name, "http://127.0.0.1:9");
    }

    void withoutACityTheCallersDataIsShown_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::newRow("no configuration") << false;
        QTest::newRow("configuration without a city") << true;
    }
    // The flag serves as input and expectation alike: the caller's settings have twelveHour false,
    // the configuration sets both clock flags to true, so each must equal "configured" afterwards.
    void withoutACityTheCallersDataIsShown()
    {
        QFETCH(bool, configured);
        HorvexSettings own;
        own.twelveHour = false;
        const auto config = configured ? std::optional(configuration(std::nullopt, true, true)) : std::nullopt;
        PassiveDisplayHostView host(SaverPresentation::face(QStringLiteral("lorenz")), own, callersData(), config,
                                    QuellorHomeSurface::display, true, [] {});
        host.resize(480, 300);
        host.show();
        // The store checks below come after the window is exposed, because a host that does use a
        // store creates it late; checking earlier would prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!host.usesConfiguredDataStore());
        QVERIFY(!host.configuredDataStore());
        QCOMPARE(host.presentationView()->screenData(), callersData());
        QCOMPARE(host.settings().twelveHour, configured);
        QCOMPARE(host.settings().useUTC, configured);
        // The inner view must get the merged settings, not the caller's untouched ones.
        QCOMPARE(host.presentationView()->settings(), host.settings());
        // The place inside the caller's data must not leak into the settings.
        QVERIFY(!host.settings().location);
    }

    // Three places compete here: New York in the caller's settings, London in the caller's data
    // and Denver in the configuration. The label read back tells which one won.
    void aConfiguredCityHasItsOwnStore()
    {
        HorvexSettings own;
        own.twelveHour = false;
        own.location = GeoLocation{40.7128, -74.006, QStringLiteral("New York"), std::nullopt};
        const auto denver = DisplayCity::make(QStringLiteral("Denver"), 39.7392, -104.9903);
        // Making a city can yield nothing, and an empty city would turn this into the test above.
        QVERIFY(denver);
        PassiveDisplayHostView host(SaverPresentation::face(QStringLiteral("lorenz")), own, callersData(),
                                    configuration(denver, true, false), QuellorHomeSurface::display, true, [] {});
        QVERIFY(host.usesConfiguredDataStore());
        QVERIFY(!host.configuredDataStore()); // not before it is needed
        host.resize(480, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        ScreenDataStore* store = host.configuredDataStore();
        QVERIFY(store);
        // The store holds data for the configured city only, so it must not write to the cache
        // that others share.
        QVERIFY(!store->writesSharedCache());
        QCOMPARE(store->refreshInterval(), 1800.0);
        // The clock follows the configuration, the place is the city.
        QVERIFY(host.settings().twelveHour);
        QCOMPARE(host.settings().location->label, QStringLiteral("Denver"));
        QCOMPARE(host.settings().locationMode, LocationMode::manual);
        QCOMPARE(host.presentationView()->screenData().location->label, QStringLiteral("Denver"));
        // The caller's data for another place does not replace the city's.
        host.setScreenData(callersData());
        QCOMPARE(host.presentationView()->screenData().location->label, QStringLiteral("Denver"));
    }

    void theWaysOut_data()
    {
        QTest::addColumn<bool>("button");
        QTest::newRow("with the Back button") << true;
        QTest::newRow("without it") << false;
    }
    // With the button, the count goes 1 after the click on it, 1 after the click elsewhere and 2
    // after Escape. Without it, the count goes 0, 0, 1, so Escape works in both rows.
    void theWaysOut()
    {
        QFETCH(bool, button);
        int exits = 0;
        PassiveDisplayHostView host(SaverPresentation::face(QStringLiteral("no-such-face")), HorvexSettings(),
                                    ScreenData(), std::nullopt, QuellorHomeSurface::display, button, [&exits] { ++exits; });
        host.resize(640, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The unknown face is replaced before display, so the host is never left with nothing to
        // show.
        QCOMPARE(host.presentation(), SaverPresentation::fallback());
        QCOMPARE(host.exitButton() != nullptr, button);
        if (button) {
            QCOMPARE(host.exitButton()->objectName(), QStringLiteral("passive-display-exit"));
            QCOMPARE(host.exitButton()->pos(), QPoint(24, 24));
            QVERIFY(host.exitButton()->height() >= 44);
            QTest::mouseClick(host.exitButton(), Qt::LeftButton);
            QCOMPARE(exits, 1);
        }
        // Clicks elsewhere do nothing.
        QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(320, 300));
        QCOMPARE(exits, button ? 1 : 0);
        QTest::keyClick(&host, Qt::Key_Escape);
        QCOMPARE(exits, button ? 2 : 1);
    }

    // The Back button keeps off the words of the face shown: on Tide, off "MODEL HARMONIC"
    // at the top leading corner, in the first corner where the face writes nothing.
    void theBackButtonKeepsOffTheFacesWords()
    {
        const QSize size(1100, 740);
        PassiveDisplayHostView host(SaverPresentation::face(QStringLiteral("tide")), HorvexSettings(), ScreenData(),
                                    std::nullopt, QuellorHomeSurface::display, true, [] {});
        host.resize(size);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The face is drawn a second time at the host's own size and environment, so its ink
        // rectangles share coordinates with the button's geometry.
        const QList<test::TextInk> words = test::renderFaceTexts(*FaceRegistry::makeDisplayFace(QStringLiteral("tide")),
                                                                 size, Date::now(),
                                                                 host.presentationView()->environment());
        // Guards the check below, which would pass trivially if no words had been found.
        QVERIFY(test::inkOfText(words, QStringLiteral("HARMONIC")));
        // Gives the first word the button covers, or a null string when it covers none, so a
        // failure names the word.
        const auto over = [&] {
            const QRectF button(host.exitButton()->geometry());
            for (const test::TextInk& w : words)
                if (w.ink.intersects(button))
                    return w.text;
            return QString();
        };
        // Polls while events run, since the button may be placed after the window is first
        // exposed.
        QTRY_COMPARE(over(), QString());
        // Leaving the window would also avoid every word, so that way out is ruled out.
        QVERIFY(host.rect().contains(host.exitButton()->geometry()));
    }
};

// The host is a real window that takes clicks and keys, so this test needs a GUI application
// object.
QTEST_MAIN(tst_PassiveDisplayHostView)
#include "tst_PassiveDisplayHostView.moc"
