// The saver presentation view on real pixels and real geometry: what it draws, where the
// picture lies as it drifts, which timeline it runs, and what it tells assistive technology.

#include "Catalogs/GeneratedSurfaceCatalog.h"
#include "Display/QuellorHome/QuellorHomeNativeBridge.h"
#include "Display/SaverPresentationView.h"
#include "Faces/SpaceRageSortieFace.h"
#include "Model/ClockTime.h"
#include "Model/FaceRegistry.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QMouseEvent>
#include <stdexcept>
#include <QTest>

using namespace horvex;

namespace {

// The first face Quellor Mode may show that passes the test.
QString saverFace(const std::function<bool(const FaceDescriptor&)>& wanted)
{
    QStringList ids = GeneratedSurfaceCatalog::roomScreenFaceIDs() + GeneratedSurfaceCatalog::afterDarkFaceIDs();
    for (const QString& id : ids)
        if (SaverPresentation::isSaverFace(id))
            if (const auto d = FaceRegistry::descriptor(id); d && wanted(*d))
                return id;
    return {};
}

struct ClickCounter : QObject {
    int clicks = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            ++clicks;
        return false;
    }
};

} // namespace

class tst_SaverPresentationView : public QObject {
    Q_OBJECT

    // Empty when a view draws no more often than once a second over a wait: one frame per turn
    // of the second the wait really spanned (a busy machine may stretch it over several), and at
    // least the two a short wait allows (the turn in it, and one a change asked for at once).
    static QString tooManyFramesOver(const SaverPresentationView& view, int ms)
    {
        const Date from = Date::now();
        const quint64 before = view.framesDrawn();
        QTest::qWait(ms);
        const quint64 frames = view.framesDrawn() - before;
        const qint64 allowed = std::max<qint64>(2, test::secondTurnsBetween(from, Date::now()) + 1);
        return qint64(frames) <= allowed ? QString()
                                         : QStringLiteral("%1 frames over a wait that allows %2").arg(frames).arg(allowed);
    }

private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void burnInOffset_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("on the hour") << QByteArray("America/New_York") << "2026-03-10T12:00:00Z" << true << QPointF(4, 0);
        QTest::newRow("quarter past") << QByteArray("America/New_York") << "2026-03-10T12:15:30Z" << true << QPointF(0, 4);
        QTest::newRow("half past") << QByteArray("America/New_York") << "2026-03-10T12:30:00Z" << true << QPointF(-4, 0);
        QTest::newRow("quarter to") << QByteArray("America/New_York") << "2026-03-10T12:45:59Z" << true << QPointF(0, -4);
        QTest::newRow("switched off") << QByteArray("America/New_York") << "2026-03-10T12:15:00Z" << false << QPointF(0, 0);
        // Local 17:30 in a half-hour zone is minute 0 of the UTC hour.
        QTest::newRow("half-hour zone") << QByteArray("Asia/Kolkata") << "2026-03-10T12:00:00Z" << true << QPointF(4, 0);
    }
    void burnInOffset()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, utc);
        QFETCH(bool, enabled);
        QFETCH(QPointF, offset);
        test::setTimeZone(zone);
        const QPointF got = burnInShift(enabled, test::utc(utc.toLatin1().constData()));
        test::setTimeZone("America/New_York");
        QVERIFY2(std::abs(got.x() - offset.x()) < 1e-9 && std::abs(got.y() - offset.y()) < 1e-9,
                 qPrintable(QStringLiteral("%1, %2").arg(got.x()).arg(got.y())));
    }

    void timelinePolicy_data()
    {
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("thermal");
        QTest::addColumn<bool>("animates");
        for (bool c : {false, true})
            for (bool r : {false, true})
                for (bool t : {false, true})
                    QTest::addRow("%s%s%s", c ? "continuous" : "per second", r ? ", reduce motion" : "",
                                  t ? ", thermal limit" : "")
                        << c << r << t << (c && !r && !t);
    }
    void timelinePolicy()
    {
        QFETCH(bool, continuous);
        QFETCH(bool, reduceMotion);
        QFETCH(bool, thermal);
        QFETCH(bool, animates);
        QCOMPARE(movesAllTheTime(continuous ? FaceCadence::continuous : FaceCadence::perSecond, reduceMotion, thermal),
                 animates);
    }

    void aContinuousFaceSlowsDownUnderLimits()
    {
        const QString id = saverFace([](const FaceDescriptor& d) { return d.cadence == FaceCadence::continuous; });
        QVERIFY(!id.isEmpty());
        SaverPresentationView view(SaverPresentation::face(id), HorvexSettings(), ScreenData(), QuellorHomeSurface::screensaver);
        view.resize(320, 200);
        view.show();
        QVERIFY(view.usesContinuousTimeline());
        QVERIFY(view.timelineInterval() >= 1 && view.timelineInterval() <= 34); // 1/30 s, to the next whole ms
        QVERIFY(!view.environment().reducedMotion);

        view.setReduceMotion(true);
        QVERIFY(!view.usesContinuousTimeline());
        QVERIFY(view.environment().reducedMotion);
        const QString reduced = tooManyFramesOver(view, 700);
        QVERIFY2(reduced.isEmpty(), qPrintable(reduced));

        view.setReduceMotion(false);
        view.setThermallyConstrained(true);
        QVERIFY(!view.usesContinuousTimeline());
        QVERIFY(view.environment().reducedMotion);
        const QString hot = tooManyFramesOver(view, 700);
        QVERIFY2(hot.isEmpty(), qPrintable(hot));

        // Back to a fair thermal state: the next frames are continuous again.
        view.setThermallyConstrained(false);
        QVERIFY(view.usesContinuousTimeline());
        QVERIFY(view.timelineInterval() >= 1 && view.timelineInterval() <= 34); // 1/30 s, to the next whole ms
        const quint64 before = view.framesDrawn();
        QTRY_VERIFY(view.framesDrawn() >= before + 5);
    }

    // Quellor Mode's frames on a clock given to it: the picture on show is the face at the clock's
    // instant, at the clock's drift, and the turn after it is the one shown next, whatever the
    // wall clock says.
    void framesFollowAGivenClock()
    {
        // A face whose picture changes each second.
        const QString id = saverFace([](const FaceDescriptor& d) {
            const std::unique_ptr<ClockFace> face = FaceRegistry::makeDisplayFace(d.id);
            return d.cadence == FaceCadence::perSecond && face && !face->changesOnlyOnTheMinute(FaceEnvironment());
        });
        QVERIFY(!id.isEmpty());
        HorvexSettings settings;
        settings.burnInShift = true;
        SaverPresentationView view(SaverPresentation::face(id), settings, ScreenData(), QuellorHomeSurface::screensaver);
        Date at = test::utc("2019-07-04T08:04:58.400Z"); // years from the wall clock
        view.frames().setClock([&at] { return at; });
        view.resize(320, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.frames().step(), FrameSchedule::Step::second);
        const auto pictureAt = [&](Date date) {
            // The face alone at that instant, larger than the view by the drift, where it lies.
            const QRect place = view.pictureRect(date).toRect();
            const QImage face = test::renderFace(*FaceRegistry::makeDisplayFace(id), place.size(), date,
                                                 view.environment(), view.environment().palette.background);
            return face.copy(QRect(-place.topLeft(), view.size())).convertToFormat(QImage::Format_RGB32);
        };
        const auto shown = [&] { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); };
        QCOMPARE(view.frames().frameDate(), at);
        QCOMPARE(view.accessibleDescription(), view.accessibilityValue(at));
        QVERIFY(view.pictureRect(at).topLeft() != QPointF(-4, -4)); // drifted off the middle
        QCOMPARE(shown(), pictureAt(at));

        // The clock reaches the next second: the tick shows that second, drawn ahead.
        const Date turn = test::utc("2019-07-04T08:04:59Z");
        at = turn.addingTimeInterval(0.002);
        view.frames().frameDue();
        QCOMPARE(view.frames().frameDate(), turn);
        QCOMPARE(shown(), pictureAt(turn));
        // And the next minute: the drift moves with the given clock's minute.
        const Date minute = test::utc("2019-07-04T08:05:00Z");
        at = minute.addingTimeInterval(0.002);
        view.frames().frameDue();
        QCOMPARE(view.frames().frameDate(), minute);
        QVERIFY(view.pictureRect(minute) != view.pictureRect(turn));
        QCOMPARE(shown(), pictureAt(minute));
    }

    // A face that moves all the time draws each frame for the given clock's instant too.
    void continuousFramesFollowAGivenClock()
    {
        const QString id = saverFace([](const FaceDescriptor& d) { return d.cadence == FaceCadence::continuous; });
        QVERIFY(!id.isEmpty());
        SaverPresentationView view(SaverPresentation::face(id), HorvexSettings(), ScreenData(),
                                   QuellorHomeSurface::screensaver);
        Date at = test::utc("2019-07-04T08:37:58.400Z");
        view.frames().setClock([&at] { return at; });
        view.resize(320, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.usesContinuousTimeline());
        at = test::utc("2019-07-04T08:40:00.250Z");
        const quint64 before = view.framesDrawn();
        QTRY_VERIFY(view.framesDrawn() > before + 2);
        QCOMPARE(view.frames().frameDate(), at);
        QCOMPARE(view.accessibleDescription(), view.accessibilityValue(at));
    }

    void framesDrawnOffThreadOutliveNoViewAndNoFace()
    {
        const QString id = saverFace([](const FaceDescriptor& d) { return d.cadence == FaceCadence::continuous; });
        const QString other = saverFace([&](const FaceDescriptor& d) { return d.id != id; });
        QVERIFY(!id.isEmpty() && !other.isEmpty());
        for (int round = 0; round < 6; ++round) {
            auto* view = new SaverPresentationView(SaverPresentation::face(id), HorvexSettings(), ScreenData(),
                                                   QuellorHomeSurface::screensaver);
            view->resize(1600, 900);
            view->show();
            const quint64 before = view->framesDrawn();
            QTRY_VERIFY(view->framesDrawn() > before);
            // Change the face or close the view while the next frame may be on its way.
            QTest::qWait(5 * round);
            if (round % 2) {
                view->setPresentation(SaverPresentation::face(other));
                QCOMPARE(view->presentation().payloadID, other);
            }
            delete view;
            QCoreApplication::processEvents();
        }
    }

    void aPerSecondFaceNeverAnimates()
    {
        const QString id = saverFace([](const FaceDescriptor& d) { return d.cadence == FaceCadence::perSecond; });
        QVERIFY(!id.isEmpty());
        SaverPresentationView view(SaverPresentation::face(id), HorvexSettings(), ScreenData(), QuellorHomeSurface::screensaver);
        view.resize(320, 200);
        view.show();
        QVERIFY(!view.usesContinuousTimeline());
        // Reduce motion and the thermal state change nothing for it: once a second at most.
        view.setReduceMotion(true);
        view.setReduceMotion(false);
        const QString extra = tooManyFramesOver(view, 1100);
        QVERIFY2(extra.isEmpty(), qPrintable(extra));
    }

    void theDriftNeverUncoversAnEdge()
    {
        HorvexSettings settings;
        settings.burnInShift = true;
        SaverPresentationView view(SaverPresentation::face(QStringLiteral("wordclock")), settings, ScreenData(),
                                   QuellorHomeSurface::screensaver);
        view.resize(640, 360);
        const Date hour = test::utc("2026-03-10T12:00:00Z");
        for (int minute = 0; minute < 60; ++minute) {
            const QRectF picture = view.pictureRect(hour.addingTimeInterval(minute * 60.0));
            QVERIFY2(picture.contains(QRectF(view.rect())), qPrintable(QString::number(minute)));
        }
        // Half past: the picture has moved 4 points left and stays 8 points wider than the view.
        QCOMPARE(view.pictureRect(hour.addingTimeInterval(30 * 60.0)), QRectF(-8, -4, 648, 368));

        settings.burnInShift = false;
        view.setSettings(settings);
        QCOMPARE(view.pictureRect(hour), QRectF(0, 0, 640, 360));
    }

    // Until the first frame of a new size is drawn, the old one is shown on
    // the face's ground, never over whatever the window held.
    void aFrameSmallerThanTheViewStandsOnTheGround()
    {
        HorvexSettings settings;
        settings.burnInShift = false;
        SaverPresentationView view(SaverPresentation::face(QStringLiteral("wordclock")), settings, ScreenData(),
                                   QuellorHomeSurface::screensaver);
        view.resize(300, 200);
        view.drawFrame(test::utc("2026-03-10T12:30:00Z"));
        view.resize(500, 320); // not shown: no frame of the new size is drawn
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(500, 320));
        const QColor ground = view.environment().palette.background.toQColor();
        QVERIFY(ground != QColor(Qt::black));
        for (const QPoint at : {QPoint(499, 319), QPoint(400, 100), QPoint(100, 300)})
            QCOMPARE(image.pixelColor(at), ground);
    }

    void drawsTheFaceEdgeToEdge()
    {
        HorvexSettings settings;
        settings.burnInShift = true;
        SaverPresentationView view(SaverPresentation::face(QStringLiteral("wordclock")), settings, ScreenData(),
                                   QuellorHomeSurface::screensaver);
        view.resize(600, 400);
        view.drawFrame(test::utc("2026-03-10T12:30:00Z")); // drifted 4 points left
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor ground = view.environment().palette.background.toQColor();
        // Every edge pixel is the face's own ground: the drift left nothing else showing.
        for (int x = 0; x < image.width(); x += 7) {
            QCOMPARE(image.pixelColor(x, 0), ground);
            QCOMPARE(image.pixelColor(x, image.height() - 1), ground);
        }
        for (int y = 0; y < image.height(); y += 7) {
            QCOMPARE(image.pixelColor(0, y), ground);
            QCOMPARE(image.pixelColor(image.width() - 1, y), ground);
        }
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != ground)
                    ++lit;
        QVERIFY(lit > 2000);
    }

    void drawsBoards_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<int>("longestWait"); // ms: a minute for a dashboard, a second for a scene
        QTest::newRow("dashboard") << "dashboard" << "quellor-mode-dashboard-world" << 60002;
        QTest::newRow("Quellor Home scene") << "quellorHome" << "quellor-mode-quellor-home-morning-desk" << 1002;
    }
    void drawsBoards()
    {
        QFETCH(QString, kind);
        QFETCH(QString, objectName);
        QFETCH(int, longestWait);
        const SaverPresentation presentation = kind == QLatin1String("dashboard")
            ? SaverPresentation::dashboard(QStringLiteral("world"))
            : SaverPresentation::quellorHome(QStringLiteral("rarirad-home"), QStringLiteral("morning-desk"));
        const Date at = test::utc("2026-03-10T12:30:00Z");
        auto picture = [&](const SaverPresentation& shown) {
            SaverPresentationView view(shown, HorvexSettings(), ScreenData::mock(), QuellorHomeSurface::screensaver);
            view.resize(640, 360);
            view.drawFrame(at);
            return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        SaverPresentationView view(presentation, HorvexSettings(), ScreenData::mock(), QuellorHomeSurface::screensaver);
        QCOMPARE(view.objectName(), objectName);
        QVERIFY2(view.accessibleName().endsWith(QStringLiteral(" dashboard")), qPrintable(view.accessibleName()));
        QVERIFY(!view.usesContinuousTimeline());

        // The board itself is drawn, not the fallback clock: the pictures differ widely.
        const QImage board = picture(presentation);
        const QImage fallback = picture(SaverPresentation::fallback());
        QCOMPARE(board.size(), fallback.size());
        int differing = 0;
        for (int y = 0; y < board.height(); y += 2)
            for (int x = 0; x < board.width(); x += 2)
                if (board.pixel(x, y) != fallback.pixel(x, y))
                    ++differing;
        QVERIFY2(differing > board.width() * board.height() / 40, qPrintable(QString::number(differing)));

        view.resize(320, 180);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A Quellor Home scene is drawn on the view's drawing thread and shown when done.
        QTRY_VERIFY(view.framesDrawn() > 0);
        QVERIFY(view.timelineInterval() > 0);
        QVERIFY(view.timelineInterval() <= longestWait);
    }

    void aWorkspaceThatCannotLoadSaysSo()
    {
        const SaverPresentation scene =
            SaverPresentation::quellorHome(QStringLiteral("rarirad-home"), QStringLiteral("morning-desk"));
        SaverPresentationView view(scene, HorvexSettings(), ScreenData::mock(), QuellorHomeSurface::screensaver);
        view.resize(640, 360);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.contentWidget()); // the built-in workspace loads
        const QImage board = view.grab().toImage().convertToFormat(QImage::Format_RGB32);

        // A damaged document (or an import that fails): the unavailable view, not an empty board.
        view.setQuellorHomeLoader([]() -> QuellorHomeImport { throw std::runtime_error("damaged workspace"); });
        QWidget* unavailable = view.contentWidget();
        QVERIFY(unavailable);
        QCOMPARE(unavailable->objectName(), QStringLiteral("quellor-home-unavailable"));
        QCOMPARE(unavailable->accessibleName(), QStringLiteral("Quellor Home unavailable"));
        QCOMPARE(unavailable->accessibleDescription(), QStringLiteral("The portable workspace could not be loaded."));
        QCOMPARE(view.objectName(), QStringLiteral("quellor-mode-quellor-home-morning-desk"));
        // One instant for both: the picture drifts with time.
        const Date now = Date::now();
        view.drawFrame(now);
        QVERIFY(unavailable->isVisible());
        QCOMPARE(unavailable->geometry(), view.pictureRect(now).toAlignedRect());
        // Its words are on the screen: light text in the middle band, none at the edges.
        const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int bright = 0, brightAtEdges = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (qGray(shown.pixel(x, y)) > 200) {
                    ++bright;
                    if (y < shown.height() / 5 || y > shown.height() * 4 / 5)
                        ++brightAtEdges;
                }
        QVERIFY2(bright > 200, qPrintable(QString::number(bright)));
        QCOMPARE(brightAtEdges, 0);
        QVERIFY(shown != board);

        // A loader that works again brings the board back.
        view.setQuellorHomeLoader([] { return QuellorHomeDefaultCatalog::load(); });
        QVERIFY(!view.contentWidget());
    }

    void theFaceIsMadeOncePerFace()
    {
        SaverPresentationView view(SaverPresentation::face(QStringLiteral("lorenz")), HorvexSettings(), ScreenData(),
                                   QuellorHomeSurface::screensaver);
        view.resize(200, 120);
        view.drawFrame(Date::now());
        const ClockFace* first = view.cachedFace();
        QVERIFY(first);
        QCOMPARE(first->faceDescriptor().id, QStringLiteral("lorenz"));
        view.drawFrame(Date::now().addingTimeInterval(1));
        QCOMPARE(view.cachedFace(), first);
        view.setPresentation(SaverPresentation::face(QStringLiteral("no-such-face")));
        view.drawFrame(Date::now());
        QCOMPARE(view.cachedFace()->faceDescriptor().id, QStringLiteral("wordclock"));
        QCOMPARE(view.objectName(), QStringLiteral("quellor-mode-face-wordclock"));
    }

    void accessibility_data()
    {
        QTest::addColumn<QString>("faceID");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("value");
        QTest::newRow("a clock says the time") << "wordclock" << "2026-03-10T21:14:00" << "21:14";
        QTest::newRow("the sortie, evening")
            << "space-rage-sortie" << "2026-03-10T21:14:00"
            << QStringLiteral("21:14, %1, shield 12 percent").arg(SpaceRageSortieFace::doctrine(14));
        QTest::newRow("the sortie, six in the morning")
            << "space-rage-sortie" << "2026-03-10T06:00:00"
            << QStringLiteral("06:00, %1, shield 75 percent").arg(SpaceRageSortieFace::doctrine(0));
        QTest::newRow("the sortie, midnight")
            << "space-rage-sortie" << "2026-03-10T00:00:00"
            << QStringLiteral("00:00, %1, shield 100 percent").arg(SpaceRageSortieFace::doctrine(0));
    }
    void accessibility()
    {
        QFETCH(QString, faceID);
        QFETCH(QString, local);
        QFETCH(QString, value);
        if (!SaverPresentation::isSaverFace(faceID))
            QSKIP("this face is not one Quellor Mode shows");
        SaverPresentationView view(SaverPresentation::face(faceID), HorvexSettings(), ScreenData(),
                                   QuellorHomeSurface::screensaver);
        view.resize(200, 120);
        const QDateTime at = QDateTime::fromString(local, Qt::ISODate); // local time, New York
        const Date date = Date::fromQDateTime(at);
        QCOMPARE(view.accessibilityValue(date), value);
        view.drawFrame(date);
        QCOMPARE(view.accessibleDescription(), value);
        QCOMPARE(view.objectName(), QStringLiteral("quellor-mode-face-") + faceID);
        auto descriptor = FaceRegistry::descriptor(faceID);
        if (!descriptor)
            descriptor = FaceRegistry::implementedDescriptor(faceID);
        QVERIFY(descriptor);
        QCOMPARE(view.accessibleName(), descriptor->name + QStringLiteral(" clock"));
    }

    void palettes()
    {
        const QString custom = saverFace([](const FaceDescriptor& d) { return !d.customPalettes.isEmpty(); });
        const QString global = saverFace([](const FaceDescriptor& d) {
            return d.customPalettes.isEmpty() && d.themeBehavior == FaceThemeBehavior::global;
        });
        QVERIFY(!custom.isEmpty() && !global.isEmpty());
        HorvexSettings settings;
        settings.paletteID = FacePalette::sky().id;
        SaverPresentationView customView(SaverPresentation::face(custom), settings, ScreenData(), QuellorHomeSurface::screensaver);
        QCOMPARE(customView.environment().palette.id, FaceRegistry::descriptor(custom)->customPalettes.first().id);
        SaverPresentationView globalView(SaverPresentation::face(global), settings, ScreenData(), QuellorHomeSurface::screensaver);
        QCOMPARE(globalView.environment().palette.id, FacePalette::sky().id);
    }

    void clicksGoToTheHost()
    {
        QWidget host;
        host.resize(300, 200);
        auto* view = new SaverPresentationView(SaverPresentation::fallback(), HorvexSettings(), ScreenData(),
                                               QuellorHomeSurface::screensaver, &host);
        view->setGeometry(host.rect());
        ClickCounter counter;
        host.installEventFilter(&counter);
        view->installEventFilter(&counter);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, QPoint(150, 100));
        // The press reached the host, never the view.
        QCOMPARE(counter.clicks, 1);
        QVERIFY(view->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
};

QTEST_MAIN(tst_SaverPresentationView)
#include "tst_SaverPresentationView.moc"
