#include "Faces/FaceTextScan.h"
#include "Host/FaceHostView.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Platform/ThreadChecker.h"
#include "Platform/ThreadKept.h"
#include "Platform/Frames/ViewExposure.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QLockFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QTest>
#include <QPainter>
#include <QWheelEvent>

using namespace horvex;
using namespace Qt::StringLiterals;
using horvex::test::utc;

namespace {

HorvexSettings stored() { return HorvexSettings::load(HorvexSettings::sharedDefaults()); }

// What a host's face is drawn with, as far as its pictures depend on it: palette and style.
FaceEnvironment shownEnvironment(const FaceHostView& host)
{
    FaceEnvironment env;
    env.palette = host.currentPalette();
    if (const auto variant = host.currentVariant())
        env.variantID = variant->id;
    return env;
}

std::optional<FaceDescriptor> firstFace(const std::function<bool(const FaceDescriptor&)>& test)
{
    for (const auto& type : FaceRegistry::all())
        if (test(type.descriptor()))
            return type.descriptor();
    return std::nullopt;
}

// Counts the paint events of the widget it watches.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

ClockDetailContext contextOf(const QStringList& ids)
{
    return ClockDetailContext::make(ids.first(), ClockDetailSource::legacyGallery, std::nullopt, ids);
}

} // namespace

class tst_FaceHostView : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    int m_exits = 0;

    std::unique_ptr<FaceHostView> makeHost(std::optional<ClockDetailContext> context, QSize size = {800, 600})
    {
        auto host = std::make_unique<FaceHostView>(std::move(context), [this] { ++m_exits; });
        host->resize(size);
        return host;
    }

    // Binary with its picture where a fresh drawing lays it (no burn-in shift); null where the
    // choice could not be stored.
    std::unique_ptr<FaceHostView> makeUnshiftedBinary(QSize size)
    {
        HorvexSettings settings = stored();
        settings.burnInShift = false;
        if (!settings.save(HorvexSettings::sharedDefaults()))
            return nullptr;
        return makeHost(contextOf({QStringLiteral("binary")}), size);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        // Nothing may leave the machine: fetches fail at once.
        for (const char* name : {"RARIRAD_ERUD_FORECAST_HOST", "RARIRAD_ERUD_AIR_QUALITY_HOST", "RARIRAD_ERUD_TIDE_HOST"})
            qputenv(name, "http://127.0.0.1:9");
        QVERIFY(FaceRegistry::all().size() >= 3);
    }

    void init()
    {
        QDir(DefaultsStore::directoryPath()).removeRecursively();
        m_exits = 0;
        // No intro card unless a test asks for it.
        HorvexSettings s;
        s.showFaceIntro = false;
        QVERIFY(s.save(HorvexSettings::sharedDefaults()));
    }

    void opensContextFaceOrFirst()
    {
        const QString second = FaceRegistry::all().at(1).id();
        auto host = makeHost(contextOf({second}));
        QCOMPARE(host->currentDescriptor().id, second);
        ClockDetailContext unknown{QStringLiteral("no-such-face"), ClockDetailSource::deepLink, std::nullopt,
                                   {QStringLiteral("no-such-face")}};
        auto fallback = makeHost(unknown);
        QCOMPARE(fallback->faceIndex(), FaceRegistry::all().first().position);
        // The fallback is not written back.
        QCOMPARE(stored().selectedFaceID, HorvexSettings().selectedFaceID);
    }

    void stepItemPagesInsideContextAndSaves()
    {
        const QStringList ids = {FaceRegistry::all().at(0).id(), FaceRegistry::all().at(1).id(),
                                 FaceRegistry::all().at(2).id()};
        auto host = makeHost(contextOf(ids));
        QVERIFY(host->hasCategorySiblings());
        host->perform(GestureCommand::nextItem);
        QCOMPARE(host->currentDescriptor().id, ids.at(1));
        QCOMPARE(stored().selectedFaceID, ids.at(1));
        host->perform(GestureCommand::previousItem);
        host->perform(GestureCommand::previousItem);
        QCOMPARE(host->currentDescriptor().id, ids.at(2)); // wrapped from the first to the last
        QCOMPARE(stored().selectedFaceID, ids.at(2));
    }

    void stepItemWithoutSiblingsOnlyHints()
    {
        auto host = makeHost(contextOf({FaceRegistry::all().at(1).id()}));
        QVERIFY(!host->hasCategorySiblings());
        host->perform(GestureCommand::nextItem);
        QCOMPARE(host->currentDescriptor().id, FaceRegistry::all().at(1).id());
        QVERIFY(host->hintVisible());
        QCOMPARE(stored().selectedFaceID, HorvexSettings().selectedFaceID);
    }

    void stepStyleStoresPerFaceEntry()
    {
        const auto face = firstFace([](const FaceDescriptor& d) { return d.variants.size() >= 2; });
        if (!face)
            QSKIP("no registered face has two styles");
        auto host = makeHost(contextOf({face->id}));
        host->perform(GestureCommand::nextStyle);
        QCOMPARE(stored().faceVariants.value(face->id), face->variants.at(1).id);
        QCOMPARE(host->currentVariant()->id, face->variants.at(1).id);
        host->perform(GestureCommand::previousStyle);
        host->perform(GestureCommand::previousStyle);
        QCOMPARE(stored().faceVariants.value(face->id), face->variants.last().id);
    }

    void stepThemeByBehaviour()
    {
        const auto global = firstFace([](const FaceDescriptor& d) { return d.themeBehavior == FaceThemeBehavior::global; });
        QVERIFY(global);
        auto host = makeHost(contextOf({global->id}));
        const auto& all = FacePalette::all();
        host->perform(GestureCommand::nextTheme);
        QCOMPARE(stored().paletteID, all.at(1).id); // bio is the first palette
        host->perform(GestureCommand::previousTheme);
        host->perform(GestureCommand::previousTheme);
        QCOMPARE(stored().paletteID, all.last().id);

        if (const auto fixed = firstFace([](const FaceDescriptor& d) { return d.themeBehavior == FaceThemeBehavior::fixed; })) {
            const QByteArray before = *HorvexSettings::sharedDefaults().data(HorvexSettings::storageKey());
            auto fixedHost = makeHost(contextOf({fixed->id}));
            fixedHost->perform(GestureCommand::nextTheme);
            QCOMPARE(*HorvexSettings::sharedDefaults().data(HorvexSettings::storageKey()), before);
            QVERIFY(!fixedHost->hintVisible());
        }
        if (const auto custom = firstFace([](const FaceDescriptor& d) { return d.customPalettes.size() >= 2; })) {
            auto customHost = makeHost(contextOf({custom->id}));
            const QString globalBefore = stored().paletteID;
            customHost->perform(GestureCommand::nextTheme);
            QCOMPARE(stored().facePalettes.value(custom->id), custom->customPalettes.at(1).id);
            QCOMPARE(stored().paletteID, globalBefore);
        }
    }

    void tapsDeferAndDoubleTapStepsLanguage()
    {
        const auto face = firstFace([](const FaceDescriptor& d) {
            return d.themeBehavior != FaceThemeBehavior::fixed && d.languages.size() >= 2;
        });
        if (!face)
            QSKIP("no registered face with a theme and two languages");
        auto host = makeHost(contextOf({face->id}));
        host->handleTap(10.0);
        host->handleTap(10.2);
        QCOMPARE(stored().faceLanguages.value(face->id), face->languages.at(1));
        const HorvexSettings afterDouble = stored();
        QTest::qWait(400);
        QCOMPARE(stored(), afterDouble); // the first tap's theme step was replaced

        host->handleTap(20.0);
        QCOMPARE(stored(), afterDouble); // not before 0.28 s
        QTRY_VERIFY_WITH_TIMEOUT(stored() != afterDouble, 15000);
        const HorvexSettings themed = stored();
        QCOMPARE(themed.faceLanguages, afterDouble.faceLanguages);
        QVERIFY(themed.paletteID != afterDouble.paletteID || themed.facePalettes != afterDouble.facePalettes);
    }

    void dragsFollowTheGestureModel()
    {
        const QStringList ids = {FaceRegistry::all().at(0).id(), FaceRegistry::all().at(1).id()};
        auto host = makeHost(contextOf(ids), {1920, 1080});
        host->show();
        const QPointF mid(960, 540);
        // A slow 50-point swipe up: not far enough, and not a tap.
        host->dragChanged(mid, mid + QPointF(0, -50), 1.0);
        host->dragEnded(mid, mid + QPointF(0, -50), QSizeF(0, -50), 1.3);
        QCOMPARE(host->currentDescriptor().id, ids.at(0));
        // 70 points: the next face.
        host->dragChanged(mid, mid + QPointF(0, -70), 2.0);
        host->dragEnded(mid, mid + QPointF(0, -70), QSizeF(0, -70), 2.3);
        QCOMPARE(host->currentDescriptor().id, ids.at(1));
        // A 30-point flick whose predicted end is 64 up: the next face too.
        host->dragChanged(mid, mid + QPointF(0, -30), 3.0);
        host->dragEnded(mid, mid + QPointF(0, -30), QSizeF(0, -64), 3.1);
        QCOMPARE(host->currentDescriptor().id, ids.at(0));
        // From 30 points off the left edge to the right: rejected, nothing happens.
        host->dragChanged(QPointF(30, 540), QPointF(130, 540), 4.0);
        host->dragEnded(QPointF(30, 540), QPointF(130, 540), QSizeF(100, 0), 4.2);
        QCOMPARE(m_exits, 0);
        // From the edge strip: leaves.
        host->dragChanged(QPointF(10, 540), QPointF(90, 540), 5.0);
        host->dragEnded(QPointF(10, 540), QPointF(90, 540), QSizeF(80, 0), 5.2);
        QCOMPARE(m_exits, 1);
    }

    void longPressLeaves()
    {
        auto host = makeHost(std::nullopt);
        const QPointF p(400, 300);
        host->dragChanged(p, p, 1.0);
        host->dragEnded(p, p, QSizeF(), 1.4); // 0.4 s: a tap
        QCOMPARE(m_exits, 0);
        host->dragChanged(p, p + QPointF(25, -24), 2.0);
        host->dragEnded(p, p + QPointF(25, -24), QSizeF(25, -24), 2.6); // moving: nothing
        QCOMPARE(m_exits, 0);
        host->dragChanged(p, p, 3.0);
        host->dragEnded(p, p, QSizeF(), 3.6);
        QCOMPARE(m_exits, 1);
    }

    void keysAndWheel()
    {
        const QStringList ids = {FaceRegistry::all().at(0).id(), FaceRegistry::all().at(1).id(),
                                 FaceRegistry::all().at(2).id()};
        auto host = makeHost(contextOf(ids));
        host->show();
        QSignalSpy controls(host.get(), &FaceHostView::controlsRequested);
        QTest::keyClick(host.get(), Qt::Key_Up);
        QCOMPARE(host->currentDescriptor().id, ids.at(1));
        QTest::keyClick(host.get(), Qt::Key_Down);
        QCOMPARE(host->currentDescriptor().id, ids.at(0));
        QTest::keyClick(host.get(), Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(controls.count(), 1);

        QWheelEvent down(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(host.get(), &down);
        QCOMPARE(host->currentDescriptor().id, ids.at(1));
        QCOMPARE(stored().selectedFaceID, ids.at(1));
        QWheelEvent half(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 60), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(host.get(), &half);
        QCOMPARE(host->currentDescriptor().id, ids.at(1)); // half a notch does not page
        QApplication::sendEvent(host.get(), &half);
        QCOMPARE(host->currentDescriptor().id, ids.at(0));

        QTest::keyClick(host.get(), Qt::Key_Escape);
        QCOMPARE(m_exits, 1);
    }

    // Burn-in protection moves the picture round a 4-point circle: what it bares at the window's
    // edges continues the face's own picture there (its edge pixel, whatever its ground: a light
    // day sky, a dark sky on a cream palette, an aurora), never a strip of another colour. So it
    // stays as the seconds turn: the window, painted only where a turn changed the picture, holds
    // the new edge in the strip too (Hex Color's edge takes another colour each second).
    void theShiftBaresThePicturesOwnEdge_data()
    {
        QTest::addColumn<QString>("faceID");
        QTest::addColumn<QString>("palette"); // the face's chosen palette; empty: its default
        QTest::addColumn<QString>("instant");
        // On the hour the picture moves four points right; at :37 left and up; at :08 right and down.
        QTest::newRow("Classic, a ground of its own, a strip") << u"braun"_s << QString() << "2026-03-14T10:00:30Z";
        QTest::newRow("Classic, two strips") << u"braun"_s << QString() << "2026-03-14T10:37:30Z";
        QTest::newRow("Binary, the palette's ground") << u"binary"_s << QString() << "2026-03-14T10:37:30Z";
        QTest::newRow("Quellor Sky, the day sky") << u"quellor-sky"_s << u"sky"_s << "2026-06-21T13:08:30Z";
        QTest::newRow("Quellor Sky, the day sky, left and up") << u"quellor-sky"_s << u"sky"_s << "2026-06-21T13:37:30Z";
        QTest::newRow("Fibonacci, its sky on paper") << u"fibonacci"_s << u"paper"_s << "2026-03-14T10:37:30Z";
        QTest::newRow("Aurora") << u"aurora"_s << QString() << "2026-03-14T22:08:30Z";
        QTest::newRow("Hex Color, an edge of each second's colour") << u"hex-color"_s << QString() << "2026-03-14T10:37:30Z";
    }
    void theShiftBaresThePicturesOwnEdge()
    {
        QFETCH(QString, faceID);
        QFETCH(QString, palette);
        QFETCH(QString, instant);
        HorvexSettings settings = stored();
        settings.burnInShift = true;
        settings.useUTC = true;
        if (!palette.isEmpty())
            settings.facePalettes.insert(faceID, palette);
        QVERIFY(settings.save(HorvexSettings::sharedDefaults()));
        const QSize size(320, 240);
        auto host = makeHost(contextOf({faceID}), size);
        auto* canvas = host->findChild<QWidget*>(u"face-canvas"_s);
        QVERIFY(canvas);
        if (!palette.isEmpty())
            QCOMPARE(host->currentPalette().id, palette);
        Date now = utc(instant.toLatin1().constData());
        host->frames().setClock([&now] { return now; });
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        const QPointF shift = host->burnInOffset(now);
        const QPoint offset(qRound(shift.x()), qRound(shift.y()));
        QVERIFY(offset != QPoint()); // four points off at every minute
        const QRect frame = QRect(offset, size).intersected(QRect(QPoint(), size));
        FaceEnvironment env = shownEnvironment(*host);
        env.useUTC = true;
        const QRgb ground = host->currentPalette().background.toQColor().rgb();

        // `shot` shows the face's own picture of `at` in the frame, and its edge in the strips.
        const auto holdsThePictureOf = [&](const QImage& shot, Date at, const char* what, const QRegion& hidden) {
            const QImage face = test::renderFace(*FaceRegistry::makeDisplayFace(faceID), size, at, env,
                                                 host->currentPalette().background)
                                    .convertToFormat(QImage::Format_RGB32);
            // Where the chrome's buttons lie over the window, neither is looked at.
            QImage expected = shot;
            QImage seen = shot;
            {
                QPainter onExpected(&expected), onSeen(&seen);
                onExpected.drawImage(offset, face);
                for (const QRect& r : hidden) {
                    onExpected.fillRect(r, Qt::black);
                    onSeen.fillRect(r, Qt::black);
                }
            }
            QVERIFY2(seen.copy(frame) == expected.copy(frame), what);
            const QRegion bared = QRegion(shot.rect()) - QRegion(frame);
            QVERIFY(!bared.isEmpty());
            int checked = 0, unlikeTheGround = 0;
            for (const QRect& strip : bared)
                for (int y = strip.top(); y <= strip.bottom(); ++y)
                    for (int x = strip.left(); x <= strip.right(); ++x) {
                        const QPoint neighbour(std::clamp(x, frame.left(), frame.right()),
                                               std::clamp(y, frame.top(), frame.bottom()));
                        if (hidden.contains(QPoint(x, y)) || hidden.contains(neighbour))
                            continue;
                        ++checked;
                        unlikeTheGround += shot.pixel(neighbour) != ground;
                        QVERIFY2(shot.pixel(x, y) == shot.pixel(neighbour),
                                 qPrintable(u"%1: %2,%3 is %4, its neighbour in the picture %5 (offset %6,%7)"_s
                                                .arg(QLatin1String(what)).arg(x).arg(y).arg(shot.pixel(x, y), 8, 16)
                                                .arg(shot.pixel(neighbour), 8, 16).arg(offset.x()).arg(offset.y())));
                    }
            QVERIFY(checked >= 3 * std::min(size.width(), size.height()));
            qInfo("%s: %d bared pixels, %d beside a picture unlike the palette's ground", what, checked, unlikeTheGround);
        };
        holdsThePictureOf(canvas->grab().toImage().convertToFormat(QImage::Format_RGB32), now, "a fresh painting",
                          QRegion());
        // A face that moves all the time paints its whole canvas with each frame.
        if (QTest::currentTestFailed() || host->isContinuous())
            return;

        // The second turns, the minute (and so the shift) does not: only what changed is painted
        // again. What the window holds then, not a fresh painting of it:
        QTest::qWait(200); // what the window had to paint is painted
        const Date turn = now.addingTimeInterval(1);
        now = turn.addingTimeInterval(0.002);
        PaintCounter paints;
        canvas->installEventFilter(&paints);
        host->frames().frameDue();
        QCOMPARE(host->frameDate(), turn); // the turn drawn ahead: painted where it changed the picture
        QTRY_VERIFY(paints.count > 0);
        QPaintDevice* painted = host->backingStore()->paintDevice();
        QVERIFY(painted && painted->devType() == QInternal::Image);
        const QImage window = static_cast<QImage*>(painted)->copy(QRect(canvas->mapTo(host.get(), QPoint()), size));
        QRegion buttons;
        for (const char* name : {"face-back-to-grid", "face-open-controls"}) {
            auto* button = host->findChild<QWidget*>(QLatin1String(name));
            QVERIFY(button);
            buttons += QRect(button->mapTo(host.get(), QPoint()), button->size()).adjusted(-2, -2, 2, 2);
        }
        holdsThePictureOf(window.convertToFormat(QImage::Format_RGB32), turn, "the window a second on", buttons);
    }

    void accessibilityActions()
    {
        FaceDescriptor bare(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("b"), {}, {QStringLiteral("en")},
                            {}, FaceThemeBehavior::fixed, FaceCadence::perSecond, WidgetTier::small);
        QCOMPARE(FaceHostView::accessibilityCommands(bare, false),
                 (QList<GestureCommand>{GestureCommand::backToIndex, GestureCommand::openControls}));
        FaceDescriptor full(QStringLiteral("y"), QStringLiteral("Y"), QStringLiteral("b"),
                            {{QStringLiteral("a"), QStringLiteral("A")}}, {QStringLiteral("en"), QStringLiteral("de")},
                            {}, FaceThemeBehavior::global, FaceCadence::perSecond, WidgetTier::small);
        QCOMPARE(FaceHostView::accessibilityCommands(full, true), FaceHostView::accessibilityCommands());

        auto host = makeHost(std::nullopt);
        const QString label = host->canvasAccessibleLabel(utc("2025-03-01T15:04:05Z"));
        QVERIFY(label.startsWith(host->currentDescriptor().name + QStringLiteral(" clock, ")));
        QVERIFY(host->canvasAccessibleHint().endsWith(QStringLiteral("Use actions for language, controls, and back to index.")));
    }

    void frameCadence()
    {
        const auto continuous = firstFace([](const FaceDescriptor& d) { return d.cadence == FaceCadence::continuous; });
        // A face that changes each second (some per-second faces show nothing finer than the minute).
        const auto perSecond = firstFace([](const FaceDescriptor& d) {
            return d.cadence == FaceCadence::perSecond &&
                   !FaceRegistry::makeDisplayFace(d.id)->changesOnlyOnTheMinute(FaceEnvironment());
        });
        QVERIFY(continuous && perSecond);
        auto fast = makeHost(contextOf({continuous->id}), {320, 240});
        fast->show();
        QVERIFY(fast->isContinuous());
        // The same steady beat as Quellor Mode: 1/30 s from the beat before, to the next whole ms.
        QVERIFY(fast->scheduledFrameDelay() >= 1 && fast->scheduledFrameDelay() <= 34);
        QCOMPARE(fast->frameStep(), FrameSchedule::Step::beat);
        const quint64 fastStart = fast->framesDrawn();
        QTRY_VERIFY(fast->framesDrawn() >= fastStart + 3); // it keeps drawing on its own
        fast->hide();
        QCOMPARE(fast->scheduledFrameDelay(), -1); // nothing is drawn while hidden

        auto slow = makeHost(contextOf({perSecond->id}), {320, 240});
        slow->show();
        QVERIFY(!slow->isContinuous());
        // The next frame waits for the next whole second.
        QVERIFY2(slow->scheduledFrameDelay() >= 1 && slow->scheduledFrameDelay() <= 1002,
                 qPrintable(QString::number(slow->scheduledFrameDelay())));
        // Let the first layout and the (failing) data fetch settle; each may redraw once.
        QTest::qWait(600);
        const Date from = Date::now();
        const quint64 slowStart = slow->framesDrawn();
        QTest::qWait(2100);
        const quint64 slowFrames = slow->framesDrawn() - slowStart;
        // At most one frame per second turn, however fast the machine (and however far a busy one
        // stretched the wait).
        const qint64 turns = test::secondTurnsBetween(from, Date::now());
        QVERIFY2(qint64(slowFrames) <= std::max<qint64>(3, turns + 1),
                 qPrintable(QStringLiteral("%1 frames over %2 turns").arg(slowFrames).arg(turns)));
    }

    // The timer waits exactly until just after the face's next change, on the frames' clock.
    void aFaceWaitsOnlyForItsOwnChange_data()
    {
        QTest::addColumn<QString>("faceID");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("wait");
        QTest::newRow("words, once a minute") << QStringLiteral("wordclock") << int(FrameSchedule::Step::minute) << 29'752;
        QTest::newRow("binary, once a second") << QStringLiteral("binary") << int(FrameSchedule::Step::second) << 752;
    }
    void aFaceWaitsOnlyForItsOwnChange()
    {
        QFETCH(QString, faceID);
        QFETCH(int, step);
        QFETCH(int, wait);
        auto host = makeHost(contextOf({faceID}), {320, 240});
        const Date now = utc("2026-03-14T10:15:30Z").addingTimeInterval(0.25);
        host->frames().setClock([now] { return now; });
        host->show();
        QCOMPARE(host->currentDescriptor().id, faceID);
        QCOMPARE(int(host->frameStep()), step);
        // 2 ms after the turn, so the picture is never one of the second just ending.
        QCOMPARE(host->scheduledFrameDelay(), wait);
    }

    // A face that changes once a second shows, from each tick on, the picture of the second it
    // is shown in: drawn ahead while the one before is on show, never shown before its second
    // has begun nor after it has ended, and the very picture a fresh drawing of that instant makes,
    // also once another theme has changed its ground (each picture is drawn into the one of two
    // seconds before, laid bare only where that was drawn while the ground stays). The frames run
    // on a given clock: each tick comes at the instant the test sets.
    void eachTickShowsThePictureOfItsSecond_data()
    {
        QTest::addColumn<bool>("stepTheme");
        QTest::newRow("steady") << false;
        QTest::newRow("another ground meanwhile") << true;
    }
    void eachTickShowsThePictureOfItsSecond()
    {
        QFETCH(bool, stepTheme);
        const QSize size(320, 240);
        auto host = makeUnshiftedBinary(size);
        QVERIFY(host);
        auto* canvas = host->findChild<QWidget*>(QStringLiteral("face-canvas"));
        QVERIFY(canvas);
        Date now = utc("2026-03-14T09:59:55Z").addingTimeInterval(0.4);
        host->frames().setClock([&now] { return now; });
        struct Shown {
            Date drawnFor;
            Date shownAt;
            QImage picture;
            FaceEnvironment env;
        };
        QList<Shown> shown;
        connect(host.get(), &FaceHostView::frameDrawn, this, [&] {
            shown.append({host->frameDate(), now, canvas->grab().toImage(), shownEnvironment(*host)});
        });
        host->show();
        QVERIFY(!shown.isEmpty());
        const auto onTheTurn = [](const Shown& frame) { return frame.drawnFor.fractionOfSecond() == 0.0; };
        // The ticks as a busy machine may give them: just after the turn, late in the second, a
        // hair early (the present is drawn then), and so late that a whole second was missed.
        const auto tickAt = [&](double secondsAfter) {
            now = utc("2026-03-14T09:59:55Z").addingTimeInterval(secondsAfter);
            host->frames().frameDue();
        };
        const qsizetype first = shown.size();
        tickAt(1.002);
        QVERIFY(onTheTurn(shown.last())); // the picture drawn ahead for it
        tickAt(1.999); // early: the present's own picture
        QCOMPARE(shown.last().drawnFor, now);
        tickAt(2.002);
        tickAt(4.5); // a second missed: the picture drawn ahead is out of date
        QCOMPARE(shown.last().drawnFor, now);
        for (double at : {5.002, 6.002, 7.002})
            tickAt(at);
        QVERIFY(std::count_if(shown.begin() + first, shown.end(), onTheTurn) >= 4);
        if (stepTheme) {
            const Color ground = host->currentPalette().background;
            host->perform(GestureCommand::nextTheme);
            QVERIFY(!(host->currentPalette().background == ground));
            // Two turns drawn ahead on the new ground: the first into a picture of the old one.
            for (double at : {8.002, 9.002, 10.002})
                tickAt(at);
        }
        host->hide();

        const std::unique_ptr<ClockFace> face = FaceRegistry::makeDisplayFace(QStringLiteral("binary"));
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const Shown& frame = shown[i];
            // Never a picture of a second still to come. (How late one is shown depends on how busy
            // the machine is; a stale one shows as a step back below.)
            const double late = frame.shownAt.timeIntervalSince(frame.drawnFor);
            QVERIFY2(late >= 0, qPrintable(QStringLiteral("shown %1 s before the instant it was drawn for").arg(-late)));
            // A picture made ahead and shown after the second it was made for had passed would
            // come after the present's own picture, or repeat its second.
            if (i > 0)
                QVERIFY2(std::floor(frame.drawnFor.unixSeconds())
                             > std::floor(shown[i - 1].drawnFor.unixSeconds())
                             || !onTheTurn(frame),
                         qPrintable(QStringLiteral("frame %1 steps back or repeats its second").arg(i)));
            const QImage expected = test::renderFace(*face, size, frame.drawnFor, frame.env, frame.env.palette.background);
            const test::ImageDifference off = test::imageDifference(frame.picture.convertToFormat(expected.format()), expected);
            QVERIFY2(off.beyondFar < 0.001, qPrintable(QStringLiteral("frame %1: %2 of the pixels unlike the picture of its instant")
                                                           .arg(i).arg(off.beyondFar)));
        }
        // The pictures of two seconds side by side differ by more than that: a picture a second
        // old would not pass as the present one.
        const Shown& turn = *std::find_if(shown.begin() + 1, shown.end(), onTheTurn);
        const Color background = turn.env.palette.background;
        const test::ImageDifference secondApart =
            test::imageDifference(test::renderFace(*face, size, turn.drawnFor, turn.env, background),
                                  test::renderFace(*face, size, turn.drawnFor.addingTimeInterval(-1), turn.env, background));
        QVERIFY2(secondApart.beyondFar >= 0.001, qPrintable(QString::number(secondApart.beyondFar)));
    }

    // What the canvas says of itself follows the frames on show: the time it reads turns with the
    // minute as the seconds drawn ahead go on show, and a theme stepped meanwhile is told at once.
    void theCanvasSaysWhatIsOnShowAsTheClockTurns()
    {
        auto host = makeUnshiftedBinary(QSize(320, 240));
        QVERIFY(host);
        auto* canvas = host->findChild<QWidget*>(QStringLiteral("face-canvas"));
        QVERIFY(canvas);
        const Date start = utc("2026-03-14T09:59:57Z").addingTimeInterval(0.4);
        Date now = start;
        host->frames().setClock([&now] { return now; });
        host->show();
        const auto says = [&](const char* when) {
            QVERIFY2(canvas->accessibleName() == host->canvasAccessibleLabel(host->frameDate()),
                     qPrintable(QStringLiteral("%1: \"%2\" for %3").arg(QLatin1String(when), canvas->accessibleName(),
                                                                     QString::number(host->frameDate().unixSeconds(), 'f', 3))));
            QVERIFY2(canvas->accessibleDescription().contains(host->currentPalette().name + QStringLiteral(" theme")),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(when), canvas->accessibleDescription())));
        };
        says("first frame");
        const QString before = canvas->accessibleName();
        for (double at : {1.002, 2.002, 3.002, 4.002}) {
            now = utc("2026-03-14T09:59:57Z").addingTimeInterval(at);
            host->frames().frameDue();
            QCOMPARE(host->frameDate().fractionOfSecond(), 0.0); // the second drawn ahead went on show
            says("a turn");
        }
        QVERIFY(canvas->accessibleName() != before); // 10:00 now, 09:59 before
        const QString theme = host->currentPalette().name;
        host->perform(GestureCommand::nextTheme);
        QVERIFY(host->currentPalette().name != theme);
        says("a theme stepped");
        now = now.addingTimeInterval(1);
        host->frames().frameDue();
        says("the turn after it");
    }

    // While the next second's picture waits in the frame (drawn ahead in place), the canvas
    // painted for any reason (an expose, the chrome over it) shows the second on show, never
    // the one to come.
    void aPaintWhileTheNextSecondWaitsShowsThisOne()
    {
        const QSize size(320, 240);
        auto host = makeUnshiftedBinary(size);
        QVERIFY(host);
        auto* canvas = host->findChild<QWidget*>(QStringLiteral("face-canvas"));
        QVERIFY(canvas);
        const Date start = utc("2026-03-14T09:59:55Z");
        Date now = start.addingTimeInterval(0.4);
        host->frames().setClock([&now] { return now; });
        host->show();
        const std::unique_ptr<ClockFace> face = FaceRegistry::makeDisplayFace(QStringLiteral("binary"));
        for (int second = 1; second <= 6; ++second) {
            now = start.addingTimeInterval(second + 0.002);
            host->frames().frameDue();
            host->frames().finishDrawing(); // the next second is drawn into the frame by now
            const QImage painted = canvas->grab().toImage();
            const FaceEnvironment env = shownEnvironment(*host);
            const Color ground = env.palette.background;
            const QImage thisSecond = test::renderFace(*face, size, host->frameDate(), env, ground);
            const QImage nextSecond = test::renderFace(*face, size, host->frameDate().addingTimeInterval(1), env, ground);
            QCOMPARE(host->frameDate(), start.addingTimeInterval(second));
            const test::ImageDifference off = test::imageDifference(painted.convertToFormat(thisSecond.format()), thisSecond);
            QVERIFY2(off.beyondFar < 0.001, qPrintable(QStringLiteral("second %1: %2 of the pixels unlike its picture")
                                                           .arg(second).arg(off.beyondFar)));
            const test::ImageDifference ahead = test::imageDifference(painted.convertToFormat(nextSecond.format()), nextSecond);
            QVERIFY2(ahead.beyondFar >= 0.001, qPrintable(QStringLiteral("second %1 shows the next one").arg(second)));
        }
        host->hide();
    }

    // Once a second only what changed is painted again: the window still holds the whole picture
    // of each second, with nothing of an earlier second left around what changed. The frames
    // run on a given clock, a second a tick, with the window painted between ticks.
    void theWindowHoldsTheWholePictureOfEachSecond()
    {
        const QSize size(640, 480);
        auto host = makeUnshiftedBinary(size);
        QVERIFY(host);
        const Date start = utc("2026-03-14T10:59:56Z").addingTimeInterval(0.3);
        Date now = start;
        host->frames().setClock([&now] { return now; });
        auto* canvas = host->findChild<QWidget*>(QStringLiteral("face-canvas"));
        QVERIFY(canvas);
        // How often the canvas was painted, so a frame shown before the one ahead of it was
        // painted is told apart (a redraw for new data may come at any time).
        PaintCounter paints;
        canvas->installEventFilter(&paints);
        // All but the chrome's row, at the top or (clear of the face's words) at the bottom.
        const auto besideChrome = [&host, size] {
            return QRect(0, host->chromeBelow() ? 0 : 80, size.width(), size.height() - 80);
        };
        struct Held {
            Date previousFrame; // the frame shown before this one
            bool paintedBetween; // the window was painted since that frame was shown
            QImage window; // the window as painted, just before this frame is
            QRect compared;
        };
        QList<Held> held;
        Date lastFrame;
        int lastPaints = -1;
        connect(host.get(), &FaceHostView::frameDrawn, this, [&] {
            // What the window holds as last painted, not a fresh painting of it.
            QPaintDevice* painted = host->backingStore()->paintDevice();
            QImage window;
            const QRect compared = besideChrome();
            if (painted && painted->devType() == QInternal::Image)
                window = static_cast<QImage*>(painted)->copy(compared);
            held.append({lastFrame, paints.count > lastPaints, window, compared});
            lastFrame = host->frameDate();
            lastPaints = paints.count;
        });
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        for (int second = 1; second <= 10; ++second) {
            QTest::qWait(40); // the window paints what the last tick changed
            now = start.addingTimeInterval(second - 0.298);
            host->frames().frameDue();
        }
        host->hide();

        const std::unique_ptr<ClockFace> face = FaceRegistry::makeDisplayFace(QStringLiteral("binary"));
        const FaceEnvironment env = shownEnvironment(*host);
        int checked = 0;
        for (qsizetype i = 2; i < held.size(); ++i) {
            // Frames that came in quick succession (a redraw for new data) may share one painting.
            if (!held[i].paintedBetween)
                continue;
            QVERIFY(!held[i].window.isNull());
            const QImage expected =
                test::renderFace(*face, size, held[i].previousFrame, env, host->currentPalette().background)
                    .copy(held[i].compared);
            const double off = test::imageDifference(held[i].window.convertToFormat(expected.format()), expected).beyondFar;
            QVERIFY2(off < 0.0005, qPrintable(QStringLiteral("frame %1: %2 of the window unlike its second").arg(i).arg(off)));
            ++checked;
        }
        QVERIFY2(checked >= 3, qPrintable(QString::number(checked)));
    }

    void nothingIsDrawnOutOfSight()
    {
        const auto continuous = firstFace([](const FaceDescriptor& d) { return d.cadence == FaceCadence::continuous; });
        QVERIFY(continuous);
        auto host = makeHost(contextOf({continuous->id}), {320, 240});
        host->move(50, 50);
        host->show();
        QVERIFY(host->canBeSeen());
        QVERIFY(host->scheduledFrameDelay() >= 0);

        // A window of ours over every screen (Quellor Mode) hides it: no timer, no frames.
        QWidget cover;
        cover.setGeometry(0, 0, 1920, 1080);
        cover.show();
        ViewExposure::addCoveringWindow(&cover);
        QVERIFY(!host->canBeSeen());
        QCOMPARE(host->scheduledFrameDelay(), -1);
        const quint64 covered = host->framesDrawn();
        QTest::qWait(300);
        QCOMPARE(host->framesDrawn(), covered);

        // Uncovered, the current picture is drawn at once and the beat goes on.
        ViewExposure::removeCoveringWindow(&cover);
        QCOMPARE(host->framesDrawn(), covered + 1);
        QVERIFY(host->scheduledFrameDelay() >= 0);
        QTRY_VERIFY(host->framesDrawn() >= covered + 3);

        // Screens asleep: the same.
        ViewExposure::setScreensAsleep(true);
        QCOMPARE(host->scheduledFrameDelay(), -1);
        const quint64 asleep = host->framesDrawn();
        QTest::qWait(200);
        QCOMPARE(host->framesDrawn(), asleep);
        ViewExposure::setScreensAsleep(false);
        QCOMPARE(host->framesDrawn(), asleep + 1);
    }

    // Out of sight, what a face keeps to draw its next frame (the frame, the pictures kept on its
    // drawer's thread) is let go; seen again, its whole picture is there at once.
    void outOfSightWhatItKeepsIsLetGo()
    {
        const QSize size(320, 240);
        auto host = makeUnshiftedBinary(size);
        QVERIFY(host);
        host->move(50, 50);
        host->show();
        QVERIFY(host->canBeSeen());
        QTRY_VERIFY(threadkept::heldEverywhere() > 0); // the dots' pictures, on the drawer
        const qsizetype kept = threadkept::heldEverywhere();

        QWidget cover;
        cover.setGeometry(0, 0, 1920, 1080);
        cover.show();
        ViewExposure::addCoveringWindow(&cover);
        QVERIFY(!host->canBeSeen());
        QTRY_VERIFY(threadkept::heldEverywhere() < kept);

        ViewExposure::removeCoveringWindow(&cover);
        QVERIFY(host->canBeSeen());
        auto* canvas = host->findChild<QWidget*>(QStringLiteral("face-canvas"));
        QVERIFY(canvas);
        const QImage painted = canvas->grab().toImage();
        const std::unique_ptr<ClockFace> face = FaceRegistry::makeDisplayFace(QStringLiteral("binary"));
        const FaceEnvironment env = shownEnvironment(*host);
        const QImage expected = test::renderFace(*face, size, host->frameDate(), env, env.palette.background);
        const double off = test::imageDifference(painted.convertToFormat(expected.format()), expected).beyondFar;
        QVERIFY2(off < 0.001, qPrintable(QString::number(off)));
    }

    // Where only asking tells whether the screens sleep, a face asks as each frame comes due and
    // at no other time; screens found asleep then get no frame and no timer until they wake.
    void theScreensAreAskedAboutAsAFrameComesDue()
    {
        const auto continuous = firstFace([](const FaceDescriptor& d) { return d.cadence == FaceCadence::continuous; });
        QVERIFY(continuous);
        const auto reset = qScopeGuard([] {
            ViewExposure::setAskBeforeDrawing({});
            ViewExposure::setScreensAsleep(false);
        });
        auto host = makeHost(contextOf({continuous->id}), {320, 240});
        host->move(50, 50);
        host->show();
        QVERIFY(host->canBeSeen());
        int asked = 0;
        ViewExposure::setAskBeforeDrawing([&] { ++asked; });
        const quint64 before = host->framesDrawn();
        QTRY_VERIFY(asked >= 5);
        // The frame asked for last may still be on its way from the drawer.
        QVERIFY2(quint64(asked) <= host->framesDrawn() - before + 1,
                 qPrintable(QStringLiteral("%1 asked, %2 drawn").arg(asked).arg(host->framesDrawn() - before)));

        // The screens went to sleep: the frame then due is not drawn, and nothing more is scheduled.
        bool sleeping = false;
        ViewExposure::setAskBeforeDrawing([&] {
            ++asked;
            ViewExposure::setScreensAsleep(sleeping);
        });
        sleeping = true;
        const int askedAwake = asked;
        QTRY_COMPARE(host->scheduledFrameDelay(), -1);
        QCOMPARE(asked, askedAwake + 1);
        const quint64 asleep = host->framesDrawn();
        QTest::qWait(200);
        QCOMPARE(host->framesDrawn(), asleep);
        QCOMPARE(asked, askedAwake + 1);
        // Awake again (as the monitor learns it): the present frame at once, and the beat again.
        sleeping = false;
        ViewExposure::setScreensAsleep(false);
        QCOMPARE(host->framesDrawn(), asleep + 1);
        QVERIFY(host->scheduledFrameDelay() >= 0);
    }

    void introShownOncePerFace()
    {
        HorvexSettings s;
        s.showFaceIntro = true;
        QVERIFY(s.save(HorvexSettings::sharedDefaults()));
        const QString id = FaceRegistry::all().at(1).id();
        {
            auto host = makeHost(contextOf({id}));
            host->show();
            QVERIFY(host->introVisible());
            QVERIFY(stored().introducedFaceIDs.contains(id));
        }
        auto again = makeHost(contextOf({id}));
        again->show();
        QVERIFY(!again->introVisible());
    }

    // The host open with its own copy, a device location saved by the data store meanwhile:
    // each kind of host action writes only what it changed, and the location stays.
    void hostActionsKeepALocationSavedMeanwhile_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action : {"item", "style", "theme", "language", "face from the sheet", "sheet edit", "intro"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void hostActionsKeepALocationSavedMeanwhile()
    {
        QFETCH(QString, action);
        const auto styled = firstFace([](const FaceDescriptor& d) { return d.variants.size() >= 2; });
        const auto themed = firstFace([](const FaceDescriptor& d) { return d.themeBehavior != FaceThemeBehavior::fixed; });
        const auto spoken = firstFace([](const FaceDescriptor& d) { return d.languages.size() >= 2; });
        QVERIFY(styled && themed && spoken);
        const QString first = FaceRegistry::all().at(0).id();
        const QString second = FaceRegistry::all().at(1).id();
        QString opened = first;
        if (action == "style")
            opened = styled->id;
        else if (action == "theme")
            opened = themed->id;
        else if (action == "language")
            opened = spoken->id;
        auto host = makeHost(contextOf({opened, second}));
        host->show();

        test::saveDeviceLocationFix(52.52, 13.405);
        const HorvexSettings before = stored();
        QVERIFY(before.location && before.location->lat == 52.52);

        if (action == "item") {
            host->perform(GestureCommand::nextItem);
        } else if (action == "style") {
            host->perform(GestureCommand::nextStyle);
        } else if (action == "theme") {
            host->perform(GestureCommand::nextTheme);
        } else if (action == "language") {
            host->perform(GestureCommand::nextLanguage);
        } else if (action == "face from the sheet") {
            host->faceSelected(second);
        } else if (action == "sheet edit") {
            HorvexSettings edited = host->settings();
            edited.twelveHour = !edited.twelveHour;
            host->setSettings(edited);
        } else {
            HorvexSettings on = host->settings();
            on.showFaceIntro = true;
            host->setSettings(on);
            host->perform(GestureCommand::nextItem);
            QVERIFY(host->introVisible());
        }
        const HorvexSettings after = stored();
        QVERIFY(after != before); // the action's change is on disk…
        QCOMPARE(after.location, before.location); // …and the location saved meanwhile too
        // Everything else on disk is what the host holds.
        HorvexSettings expected = host->settings();
        expected.location = after.location;
        QCOMPARE(after, expected);
    }

    // Another process holds the settings lock: a step does not wait for it. The change shows
    // at once, waits in this process, and reaches the disk once the lock is free.
    void stepDoesNotWaitForAHeldLock()
    {
        const auto themed = firstFace([](const FaceDescriptor& d) { return d.themeBehavior == FaceThemeBehavior::global; });
        QVERIFY(themed);
        auto host = makeHost(contextOf({themed->id}));
        host->show();
        const QString before = stored().paletteID;
        QLockFile holder(HorvexSettings::sharedDefaults().filePath() + QStringLiteral(".lock"));
        QVERIFY(holder.tryLock(0));
        host->perform(GestureCommand::nextTheme);
        const QString stepped = host->settings().paletteID;
        QVERIFY(stepped != before);
        QVERIFY(DefaultsStore::hasPendingChanges());
        QCOMPARE(stored().paletteID, stepped); // reads in this process see it
        QVERIFY(HorvexSettings::sharedDefaults().fileState() == DefaultsStore::FileState::readable);
        QCOMPARE(test::settingsOnDisk().paletteID, before);
        holder.unlock();
        QTRY_VERIFY(!DefaultsStore::hasPendingChanges());
        QCOMPARE(test::settingsOnDisk().paletteID, stepped);
    }

    // The chrome and the intro card keep off the face's own words: the card off Word + Weather's
    // and Binary's top lines, the Back button off Tide's "MODEL HARMONIC".
    void chromeAndCardKeepOffTheFacesWords_data()
    {
        QTest::addColumn<QString>("faceID");
        QTest::addColumn<QSize>("size");
        QTest::newRow("word + weather") << "wordWeather" << QSize(1100, 740);
        QTest::newRow("binary") << "binary" << QSize(1100, 740);
        QTest::newRow("tide") << "tide" << QSize(1100, 740);
        QTest::newRow("tide, small window") << "tide" << QSize(640, 480);
        // Letters from edge to edge but for margins narrower than the card at its widest.
        QTest::newRow("word clock") << "wordclock" << QSize(1100, 740);
        QTest::newRow("word clock, large window") << "wordclock" << QSize(1400, 900);
    }

    void chromeAndCardKeepOffTheFacesWords()
    {
        QFETCH(QString, faceID);
        QFETCH(QSize, size);
        QVERIFY(FaceRegistry::index(faceID));
        HorvexSettings s;
        s.showFaceIntro = true;
        QVERIFY(s.save(HorvexSettings::sharedDefaults()));
        auto host = makeHost(contextOf({faceID}), size);
        // One instant, the face's words where they are then: Tide's chart labels its highs and lows
        // where they fall, and at some hours one lies in the bottom corner too, leaving no corner
        // free of words for the buttons.
        const Date instant = utc("2026-12-16T14:10:00Z");
        host->frames().setClock([instant] { return instant; });
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QVERIFY(host->introVisible());
        QTRY_VERIFY(!host->introCardArea().isEmpty());
        // The words as the face draws them at this size, found apart from the host.
        QImage face;
        const QList<test::TextInk> log =
            test::renderFaceTexts(*FaceRegistry::makeFace(faceID), size, instant, shownEnvironment(*host), 1.0, &face);
        QVERIFY(!log.isEmpty());
        const auto clear = [&log](const QRect& area, const char* what) {
            for (const test::TextInk& text : log)
                QVERIFY2(!text.ink.intersects(QRectF(area)),
                         qPrintable(QStringLiteral("%1 covers \"%2\"").arg(QLatin1String(what), text.text)));
        };
        const auto at = [&host](const char* name) {
            auto* button = host->findChild<QWidget*>(QLatin1String(name));
            return QRect(button->mapTo(host.get(), QPoint()), button->size());
        };
        QTRY_VERIFY(host->findChild<QWidget*>(QStringLiteral("face-back-to-grid"))->isVisible());
        clear(host->introCardArea(), "the intro card");
        clear(at("face-back-to-grid"), "the Back button");
        clear(at("face-open-controls"), "the Controls button");
        QVERIFY(!host->introCardArea().intersects(at("face-back-to-grid")));
        QVERIFY(!host->introCardArea().intersects(at("face-open-controls")));
        QVERIFY(host->rect().contains(host->introCardArea()));
        // Nor does the card lie over the rest of the face's drawing where a corner is clear of it
        // (Binary's top row of dots, which its old place covered).
        const QColor ground = host->currentPalette().background.toQColor();
        const auto drawnIn = [&](const QRect& area) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = face.pixelColor(x, y);
                    n += c.alpha() > 32 && std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                                               std::abs(c.blue() - ground.blue()) > 16;
                }
            return n;
        };
        if (faceID == QLatin1String("binary")) {
            QVERIFY(drawnIn(QRect(QPoint(16, 68), host->introCardArea().size())) > 0);
            QCOMPARE(drawnIn(host->introCardArea()), 0);
        }
    }

    // A fade repaints what fades, not the whole canvas at every step of it: painting the whole
    // canvas thirty times in half a second (and Qt handing each paint to its pooled threads)
    // cost more than minutes of the face itself.
    void theIntroCardFadesWithoutRepaintingTheCanvas()
    {
        // A face that changes once a minute: no frame of its own repaints much meanwhile.
        HorvexSettings s;
        s.showFaceIntro = true;
        QVERIFY(s.save(HorvexSettings::sharedDefaults()));
        auto host = makeHost(contextOf({QStringLiteral("wordclock")}), QSize(900, 600));
        auto* canvas = host->findChild<QWidget*>(QStringLiteral("face-canvas"));
        QVERIFY(canvas);
        struct Paints : QObject {
            QWidget* canvas = nullptr;
            int all = 0;
            int whole = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint) {
                    ++all;
                    if (static_cast<QPaintEvent*>(e)->region().boundingRect().contains(canvas->rect()))
                        ++whole;
                }
                return false;
            }
        } paints;
        paints.canvas = canvas;
        canvas->installEventFilter(&paints);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QVERIFY(host->introVisible());
        // The card fades in over half a second; its place is known from its first paint on.
        QTRY_VERIFY(!host->introCardArea().isEmpty());
        const int wholeBefore = paints.whole;
        [[maybe_unused]] const int before = paints.all;
        QTest::qWait(700);
#ifndef HORVEX_THREAD_CHECKER
        // The card is painted again as it fades (how often depends on how busy the machine is;
        // under the thread checker, the half second can be over within the first paint).
        QVERIFY2(paints.all - before >= 1, qPrintable(QString::number(paints.all - before)));
#endif
        // A turn of the minute may fall in the fade: one whole paint at most.
        QVERIFY2(paints.whole - wholeBefore <= 1, qPrintable(QString::number(paints.whole - wholeBefore)));
    }

    void introCardReadsOnLightAndDarkPalettes_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("light palette") << true;
        QTest::newRow("dark palette") << false;
    }

    void introCardReadsOnLightAndDarkPalettes()
    {
        QFETCH(bool, light);
        // A face that follows the global palette, and a palette of the asked lightness.
        const auto face = firstFace([](const FaceDescriptor& d) { return d.customPalettes.isEmpty(); });
        QVERIFY(face);
        std::optional<FacePalette> palette;
        for (const auto& p : FacePalette::builtIn())
            if (p.isLight == light) {
                palette = p;
                break;
            }
        QVERIFY(palette);
        HorvexSettings s;
        s.showFaceIntro = true;
        s.paletteID = palette->id;
        QVERIFY(s.save(HorvexSettings::sharedDefaults()));
        auto host = makeHost(contextOf({face->id}), QSize(900, 600));
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QVERIFY(host->introVisible());
        // Inside the card: its ground is the palette's, and its words stand out from it. The card
        // fades in (on a busy machine later than its nominal time), and is 94 % opaque, so the
        // face beneath may tint it by up to 6 % of 255 a channel.
        const QColor ground = palette->background.toQColor();
        const auto distance = [&ground](const QColor& c) {
            return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                   std::abs(c.blue() - ground.blue());
        };
        QImage shot;
        QColor corner;
        QTest::qWait(800);
        QTRY_VERIFY(!host->introCardArea().isEmpty());
        const QRect card = host->introCardArea();
        for (QDeadlineTimer fade(3000);;) {
            shot = host->grab().toImage().convertToFormat(QImage::Format_RGB32);
            corner = shot.pixelColor(card.topLeft() + QPoint(8, 8));
            if (distance(corner) < 50 || fade.hasExpired())
                break;
            QTest::qWait(100);
        }
        QVERIFY2(distance(corner) < 50, qPrintable(corner.name() + QStringLiteral(" on ") + ground.name()));
        const auto luminance = [](const QColor& c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); };
        int strong = 0;
        for (int y = card.top() + 14; y < card.top() + 42; ++y)
            for (int x = card.left() + 14; x < card.left() + 184; ++x)
                if (std::abs(luminance(shot.pixelColor(x, y)) - luminance(corner)) > 0.35)
                    ++strong;
        QVERIFY2(strong > 40, qPrintable(QString::number(strong)));
    }
};

QTEST_MAIN(tst_FaceHostView)
#include "tst_FaceHostView.moc"
