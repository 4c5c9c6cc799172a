// What the views do with the desktop's signals, each signal coming through its real reader:
// the reduce-motion setting from a fake desktop portal on a private session bus, the thermal
// state from fake thermal zones in a folder of the test's own.

#include "ControlCenter/DisplayJourneyView.h"
#include "ControlCenter/JourneyKit.h"
#include "Display/SaverPresentationView.h"
#include "Host/FaceHostView.h"
#include "Model/FaceRegistry.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/Desktop/ReduceMotion.h"
#include "Platform/Desktop/ThermalState.h"
#include "support/FakeDesktopServices.h"
#include "support/PrivateBus.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace horvex;

namespace {

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kReducedMotion = QStringLiteral("reduced-motion");

void writeFile(const QString& path, const QByteArray& contents)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contents + '\n');
}

} // namespace

class tst_FollowsTheDesktop : public QObject {
    Q_OBJECT

    test::PrivateBus m_bus;
    test::FakePortalSettings m_portal;
    QTemporaryDir m_home;
    QTemporaryDir m_zones;

    QString zoneTemp() const { return m_zones.filePath(QStringLiteral("thermal_zone0/temp")); }
    void setTemperature(int milliCelsius) { writeFile(zoneTemp(), QByteArray::number(milliCelsius)); }
    void setReduceMotion(bool on) { m_portal.set(kAppearance, kReducedMotion, on ? 1u : 0u); }

    static QString continuousFace()
    {
        for (const auto& entry : FaceRegistry::all())
            if (entry.descriptor().cadence == FaceCadence::continuous)
                return entry.id();
        return {};
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_bus.start(test::PrivateBus::session | test::PrivateBus::system, &error))
            QFAIL(qPrintable(error));
        QVERIFY(m_home.isValid() && m_zones.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        for (const char* name : {"RARIRAD_ERUD_FORECAST_HOST", "RARIRAD_ERUD_AIR_QUALITY_HOST", "RARIRAD_ERUD_TIDE_HOST"})
            qputenv(name, "http://127.0.0.1:9");

        m_portal.preset(kAppearance, kReducedMotion, 0u);
        QVERIFY(m_bus.serve(test::FakePortalSettings::service(), test::FakePortalSettings::path(), &m_portal));
        // A laptop's zone: fans at 55 °C, throttling at 90 °C.
        QVERIFY(QDir().mkpath(m_zones.filePath(QStringLiteral("thermal_zone0"))));
        writeFile(m_zones.filePath(QStringLiteral("thermal_zone0/trip_point_0_type")), "active");
        writeFile(m_zones.filePath(QStringLiteral("thermal_zone0/trip_point_0_temp")), "55000");
        writeFile(m_zones.filePath(QStringLiteral("thermal_zone0/trip_point_1_type")), "passive");
        writeFile(m_zones.filePath(QStringLiteral("thermal_zone0/trip_point_1_temp")), "90000");
        setTemperature(40000);
        ThermalState::setShared(new ThermalState(m_zones.path(), QDBusConnection::systemBus(), 50));
        // The process's reader, on the private bus and the test's config folder.
        QTRY_VERIFY(m_bus.services().isConnected());
        QCOMPARE(ReduceMotion::shared().on(), false);
        QVERIFY(!continuousFace().isEmpty());
    }

    void cleanup()
    {
        setReduceMotion(false);
        setTemperature(40000);
        QTRY_COMPARE(ReduceMotion::shared().on(), false);
        QTRY_COMPARE(ThermalState::shared().level(), ThermalState::Level::nominal);
    }

    void theFaceHostSlowsDownAndSkipsTheIntro()
    {
        HorvexSettings settings;
        settings.showFaceIntro = true;
        QVERIFY(settings.save(HorvexSettings::sharedDefaults()));
        ClockDetailContext context;
        context.faceID = continuousFace();
        FaceHostView host(context, [] {});
        host.resize(320, 240);

        setReduceMotion(true);
        QTRY_VERIFY(host.reduceMotion());
        host.show();
        QVERIFY(!host.isContinuous());
        // Frames wait for the wall clock's second (the wait itself may be short when the turn is
        // near, so the step is what tells).
        QCOMPARE(host.frameStep(), FrameSchedule::Step::second);
        // No intro card, and the face is not counted as introduced.
        QVERIFY(!host.introVisible());
        QVERIFY(!HorvexSettings::load(HorvexSettings::sharedDefaults()).introducedFaceIDs.contains(context.faceID));

        setReduceMotion(false);
        QTRY_VERIFY(host.isContinuous());
        QCOMPARE(host.frameStep(), FrameSchedule::Step::beat);

        // The machine heats up past throttling: one frame a second; back to fair: continuous.
        setTemperature(95000);
        QTRY_VERIFY(!host.isContinuous());
        QCOMPARE(host.frameStep(), FrameSchedule::Step::second);
        setTemperature(60000);
        QTRY_VERIFY(host.isContinuous());
        QCOMPARE(ThermalState::shared().level(), ThermalState::Level::fair);
    }

    void theSaverViewSlowsDownAndTellsTheFace()
    {
        setTemperature(95000);
        QTRY_VERIFY(ThermalState::shared().constrained());
        // Built while the machine is hot: constrained from the start.
        SaverPresentationView view(SaverPresentation::face(continuousFace()), HorvexSettings(), ScreenData(),
                                   QuellorHomeSurface::screensaver);
        view.resize(320, 200);
        view.show();
        QVERIFY(view.thermallyConstrained());
        QVERIFY(!view.usesContinuousTimeline());
        QVERIFY(view.environment().reducedMotion);

        setTemperature(40000);
        QTRY_VERIFY(view.usesContinuousTimeline());
        QVERIFY(!view.environment().reducedMotion);

        setReduceMotion(true);
        QTRY_VERIFY(!view.usesContinuousTimeline());
        QVERIFY(view.environment().reducedMotion);
    }

    void afterDarkPreviewsStandStillUnderReduceMotion_data()
    {
        QTest::addColumn<bool>("frameOnItsWay");
        QTest::newRow("between frames") << false;
        QTest::newRow("a moving frame still being drawn") << true;
    }
    void afterDarkPreviewsStandStillUnderReduceMotion()
    {
        QFETCH(bool, frameOnItsWay);
        DisplayJourneyView view(HorvexSettings(), ScreenData(), std::nullopt, {});
        view.resize(1100, 900);
        view.show();
        view.setJourney(DisplayJourney::afterDark);
        view.grid()->ensureItem(0);
        const QString id = DisplayJourneyView::afterDarkDescriptors().first().id;
        auto* card = view.findChild<QWidget*>(QStringLiteral("display-after-dark-") + id);
        QVERIFY(card);
        auto* preview = card->findChild<PreviewCanvas*>();
        QVERIFY(preview);
        QVERIFY(preview->isAnimating());

        // With every preview thread held, the next moving frame waits, asked for but not drawn,
        // until the setting has changed.
        const auto hold = std::make_shared<QSemaphore>();
        const int threads = PreviewClock::pool().maxThreadCount();
        auto release = qScopeGuard([&] { hold->release(threads); });
        if (frameOnItsWay) {
            QTRY_VERIFY_WITH_TIMEOUT(!preview->isDrawing(), 20000);
            for (int i = 0; i < threads; ++i)
                PreviewClock::pool().start([hold] { hold->acquire(); });
            QTRY_VERIFY_WITH_TIMEOUT(preview->isDrawing(), 20000);
        }
        setReduceMotion(true);
        QTRY_VERIFY(!preview->isAnimating());
        release.dismiss();
        hold->release(threads);
        // Still means still: two pictures a while apart are the same.
        QTRY_VERIFY_WITH_TIMEOUT(!preview->image().isNull() && !preview->isDrawing() && preview->isCurrent(), 20000);
        const QImage first = preview->image();
        QTest::qWait(300);
        preview->render();
        QTRY_VERIFY(!preview->isDrawing());
        QCOMPARE(preview->image(), first);

        setReduceMotion(false);
        QTRY_VERIFY(preview->isAnimating());
    }
};

QTEST_MAIN(tst_FollowsTheDesktop)
#include "tst_FollowsTheDesktop.moc"
