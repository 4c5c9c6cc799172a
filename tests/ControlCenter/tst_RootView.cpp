/*
 * Drives a whole RootView inside the test process and checks two sides of each step: what the
 * window shows and what the settings store holds. A temporary config folder and a private session
 * bus are set up once, then init() gives each test a fresh folder with a saved record in it before
 * any window is built. Tests act through links, clicks, keys and gesture commands, then compare
 * root.settings() with stored() or the raw file, so that a window working from an old copy is
 * caught. Widget reloads are followed both by the root view's own request counter and by a
 * listener on the bus.
 */
#include "ControlCenter/ControlCenterView.h"
#include "ControlCenter/LaunchSwitches.h"
#include "ControlCenter/RootView.h"
#include "ControlCenter/SettingsSheet.h"
#include "Host/FaceGridView.h"
#include "Host/FaceHostView.h"
#include "Model/ClockGrouping.h"
#include "Model/FaceRegistry.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Desktop/WidgetCenter.h"
#include "support/ConfigFolder.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {
// Asks for the store anew at each call, so no handle is carried over from one test's config folder
// to the next.
DefaultsStore suite() { return HorvexSettings::sharedDefaults(); }
// Loads the record again each time. Compare it with root.settings(), which is the window's own
// copy and can lag behind.
HorvexSettings stored() { return HorvexSettings::load(suite()); }
// The raw bytes show whether anything at all was written, even a save that leaves each setting
// equal. A file that cannot be opened reads as empty.
QByteArray fileBytes()
{
    QFile f(suite().filePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// The first registered face with two variants or more, since its caller reads variants.at(1). The
// id is empty when there is none, and the caller then skips.
QString faceWithStyles()
{
    for (const auto& type : FaceRegistry::all())
        if (type.descriptor().variants.size() >= 2)
            return type.id();
    return {};
}
} // namespace

// Hears the widget host's "reload all timelines" on a connection of its own to the session
// bus, as the widget host does.
class WidgetReloads : public QObject {
    Q_OBJECT
public:
    // A named connection is separate from the one sessionBus() returns, so a signal heard here has
    // really crossed the bus. The name must match the one in the destructor: connecting again
    // under a name still in use would hand back the old connection.
    WidgetReloads() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("widget-host")))
    {
        // The empty service name accepts the signal from any sender. The result is kept because a
        // failed subscription would look just like a silent root view, and the rows expecting no
        // reload would then pass for nothing.
        listening = m_bus.connect(QString(), WidgetCenter::objectPath(), WidgetCenter::interfaceName(),
                                  QStringLiteral("reloadAllTimelines"), this, SLOT(heard()));
    }
    // Frees the name for the next data row. The connection itself closes when m_bus, the last
    // object holding it, is destroyed right after this body.
    ~WidgetReloads() override { QDBusConnection::disconnectFromBus(QStringLiteral("widget-host")); }
    int count = 0;
    bool listening = false;

public slots:
    // Runs from the event loop, so count lags behind the call that caused the signal. Tests have
    // to wait for it and not read it straight away.
    void heard() { ++count; }

private:
    QDBusConnection m_bus;
};

// The folder and the bus are members and last for the whole run, while each test builds its own
// RootView on the stack and so starts from whatever is stored at that moment.
class tst_RootView : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // A session bus of the test's own, where the widget reloads are heard, so the suite
    // needs no desktop session around it.
    test::PrivateBus m_bus;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Has to come before the first use of the store, or the tests would read and write the
        // settings of whoever runs them.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        QString error;
        // Started before any test touches D-Bus, because Qt keeps the session bus connection it
        // first makes and would not move to a bus started later.
        QVERIFY2(m_bus.start(test::PrivateBus::session, &error), qPrintable(error));
        // Points the service hosts at a loopback port, so that lookups reading these variables
        // stay on this machine.
        for (const char* name : {"RARIRAD_ERUD_FORECAST_HOST", "RARIRAD_ERUD_AIR_QUALITY_HOST", "RARIRAD_ERUD_TIDE_HOST"})
            qputenv(name, "http://127.0.0.1:9");
    }

    void init()
    {
        // Runs before each data row too, so no row sees what the one before it stored.
        test::useFreshConfigFolder(m_home);
        HorvexSettings s;
        // All else keeps its default, the unfinished app tour included, which is why the welcome
        // card is up when a test opens its first window.
        s.showFaceIntro = false;
        // Saved before any RootView exists, so the window finds this record when it is built. It
        // also gives fileBytes() a file to compare.
        QVERIFY(s.save(suite()));
    }

    void welcomeCardUntilDismissed()
    {
        {
            RootView root;
            QVERIFY(root.showTour());
            root.dismissWelcome();
            QVERIFY(!root.showTour());
            QVERIFY(stored().hasCompletedAppTour);
        }
        // The first window is gone by now, so the dismissal can only have come from the store.
        RootView again;
        QVERIFY(!again.showTour());
    }

    // Each does what its words say, at once: "Show welcome card" shows the card (on the hub,
    // whichever page the sheet was opened over), "Start exploring" puts it away and opens the
    // clocks.
    void welcomeCardButtonsActAtOnce()
    {
        RootView root;
        root.resize(1000, 700);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // Looks the card up afresh at each call, so no pointer is held while the hub changes.
        // findChild() finds hidden widgets as well, hence the visibility check.
        const auto card = [&] {
            auto* c = root.controlCenter()->findChild<QWidget*>(QStringLiteral("control-center-welcome"));
            return c && c->isVisible() ? c : nullptr;
        };
        QTRY_VERIFY(card());
        auto* start = card()->findChild<QAbstractButton*>(QStringLiteral("control-center-welcome-continue"));
        QVERIFY(start);
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY(!card());
        QCOMPARE(root.controlCenter()->selectedRoute(), std::optional(ControlCenterRoute::clocks));
        QVERIFY(stored().hasCompletedAppTour);

        // Leaves the hub, so that the empty route checked below proves the button went back to it.
        root.controlCenter()->selectRoute(ControlCenterRoute::widgets);
        root.openSettings();
        QTRY_VERIFY(root.settingsSheet());
        auto* show = root.settingsSheet()->findChild<QAbstractButton*>(QStringLiteral("settings-show-welcome"));
        QVERIFY(show);
        show->click();
        QTRY_VERIFY(!root.settingsSheet());
        QTRY_VERIFY(card());
        // An empty route is the hub. The stored flag is cleared along with it, so the card would
        // also be there at the next start.
        QCOMPARE(root.controlCenter()->selectedRoute(), std::nullopt);
        QVERIFY(!stored().hasCompletedAppTour);
    }

    // Two boards by two ways out. Each board has its own object name and its own exit button,
    // while Escape must work on both.
    void boardPreviewsCoverTheWindowAndLeave_data()
    {
        QTest::addColumn<bool>("dashboard");
        QTest::addColumn<bool>("byButton"); // else Escape
        QTest::addColumn<QString>("objectName");
        QTest::newRow("dashboard, Back") << true << true << "dashboard-display-world";
        QTest::newRow("dashboard, Escape") << true << false << "dashboard-display-world";
        QTest::newRow("Quellor Home scene, Back") << false << true << "passive-display-host";
        QTest::newRow("Quellor Home scene, Escape") << false << false << "passive-display-host";
    }
    void boardPreviewsCoverTheWindowAndLeave()
    {
        QFETCH(bool, dashboard);
        QFETCH(bool, byButton);
        QFETCH(QString, objectName);
        RootView root;
        root.resize(900, 600);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // Taken once the window is up, so that only writes made by the preview itself can change
        // the comparison at the end.
        const QByteArray before = fileBytes();
        if (dashboard)
            root.openDashboard(QStringLiteral("world"));
        else
            root.openPassiveDisplay(SaverPresentation::quellorHome(QStringLiteral("rarirad-home"),
                                                                   QStringLiteral("morning-desk")),
                                    std::nullopt);
        QWidget* board = root.boardPreview();
        QVERIFY(board);
        QCOMPARE(board->objectName(), objectName);
        QTRY_VERIFY(board->isVisible());
        // Covering means both the full 900 by 600 of the window and a control center that is
        // hidden, not merely lying underneath.
        QCOMPARE(board->size(), root.size());
        QVERIFY(!root.controlCenter()->isVisible());

        if (byButton) {
            auto* back = board->findChild<QAbstractButton*>(dashboard ? QStringLiteral("dashboard-back")
                                                                      : QStringLiteral("passive-display-exit"));
            QVERIFY(back);
            QTest::mouseClick(back, Qt::LeftButton);
        } else {
            // A real key press goes to the widget with focus, so it is sent there when the board
            // has one. The board itself takes it otherwise.
            QTest::keyClick(board->focusWidget() ? board->focusWidget() : board, Qt::Key_Escape);
        }
        // The board may outlive the click or key for a turn of the event loop, hence the retry.
        // The board pointer must not be used after this.
        QTRY_VERIFY(!root.boardPreview());
        QTRY_VERIFY(root.controlCenter()->isVisible());
        // A preview stores nothing.
        QCOMPARE(fileBytes(), before);
    }

    void deepLinkOpensKnownFace()
    {
        const QString id = FaceRegistry::all().at(1).id();
        RootView root;
        // A baseline, so that only requests made after the window was built count.
        const int reloads = root.timelineReloadRequests();
        QVERIFY(root.openURL(QUrl(QStringLiteral("rariraderud://face/%1?source=widgetJourney").arg(id))));
        QVERIFY(root.faceHost());
        QCOMPARE(root.faceHost()->currentDescriptor().id, id);
        QCOMPARE(root.presentedClock()->source, ClockDetailSource::widgetJourney);
        // A link brings no gallery order with it, so the host's list holds just the linked face.
        QCOMPARE(root.presentedClock()->orderedFaceIDs, QStringList{id});
        QCOMPARE(stored().selectedFaceID, id);
        // The face opened is this window's matter: no widget shows it.
        QTest::qWait(100);
        // The wait before this gives a late request time to be counted. Without it an unchanged
        // number would prove little.
        QCOMPARE(root.timelineReloadRequests(), reloads);
        // Leaving the face returns to the page of the link's source.
        QTest::keyClick(root.faceHost(), Qt::Key_Escape);
        QTRY_VERIFY(!root.faceHost());
        QCOMPARE(root.controlCenter()->selectedRoute(), std::optional(ControlCenterRoute::widgets));
    }

    // The first four rows each spoil one part of a link: the face id, its presence, the host or
    // the scheme. The last two give nothing that could be taken for a link.
    void badLinksChangeNothing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("unknown face") << "rariraderud://face/no-such-face";
        QTest::newRow("no face id") << "rariraderud://face/";
        QTest::newRow("other host") << "rariraderud://widget/binary";
        QTest::newRow("other scheme") << "https://face/binary";
        QTest::newRow("not a url") << "::::%%%";
        QTest::newRow("empty") << "";
    }

    void badLinksChangeNothing()
    {
        QFETCH(QString, url);
        RootView root;
        const QByteArray before = fileBytes();
        QVERIFY(!root.openURL(QUrl(url)));
        QVERIFY(!root.faceHost());
        QCOMPARE(fileBytes(), before);
        // Compared with zero and not with a baseline, so building the window must not have asked
        // for a reload either.
        QCOMPARE(root.timelineReloadRequests(), 0);
    }

    void deepLinkKeepsTheHostsUnsavedStyle()
    {
        const QString styled = faceWithStyles();
        if (styled.isEmpty())
            QSKIP("no registered face has two styles");
        const auto descriptor = *FaceRegistry::descriptor(styled);
        RootView root;
        root.openFace(ClockDetailContext::legacy(styled));
        QVERIFY(root.faceHost());
        // Moves from the first style to the second, so variants.at(1) is expected in the store.
        // The host saves this itself, behind the root view's back.
        root.faceHost()->perform(GestureCommand::nextStyle);
        QCOMPARE(stored().faceVariants.value(styled), descriptor.variants.at(1).id);

        // Any face but the styled one: if that is at index 0 the link takes index 1, otherwise
        // index 0.
        const QString other = FaceRegistry::all().first().id() == styled ? FaceRegistry::all().at(1).id()
                                                                       : FaceRegistry::all().first().id();
        // The link makes the root view store a new selection while the host is open. Writing back
        // its whole copy from before nextStyle would lose the style, which the next three checks
        // would show.
        QVERIFY(root.openURL(QUrl(QStringLiteral("rariraderud://face/") + other)));
        QCOMPARE(stored().selectedFaceID, other);
        QCOMPARE(stored().faceVariants.value(styled), descriptor.variants.at(1).id);
        QCOMPARE(root.settings().faceVariants.value(styled), descriptor.variants.at(1).id);
    }

    // A save that has to wait for another process's lock is not reported as done: widgets are
    // told to reload only once the retry has written it.
    void waitingSaveReloadsWidgetsOnceWritten()
    {
        RootView root;
        const int reloads = root.timelineReloadRequests();
        // Stands in for another process by taking the lock file beside the suite. tryLock(0) does
        // not wait, so a lock already held fails the test at once.
        QLockFile holder(suite().filePath() + QStringLiteral(".lock"));
        QVERIFY(holder.tryLock(0));
        HorvexSettings changed = root.settings();
        changed.twelveHour = !changed.twelveHour;
        root.setSettings(changed);
        QCOMPARE(root.settings().twelveHour, changed.twelveHour); // the window shows it at once
        QCOMPARE(root.timelineReloadRequests(), reloads);
        QVERIFY(DefaultsStore::hasPendingChanges());
        // Long enough for retries to run into the held lock. A failed retry must not count as a
        // reload request.
        QTest::qWait(400);
        QCOMPARE(root.timelineReloadRequests(), reloads);
        holder.unlock();
        // Exactly one more: neither the first attempt nor the failed retries may add to it.
        QTRY_COMPARE(root.timelineReloadRequests(), reloads + 1);
        QVERIFY(!DefaultsStore::hasPendingChanges());
        // Asks what the file itself holds, since that is what a reloading widget would find.
        QCOMPARE(test::settingsOnDisk().twelveHour, changed.twelveHour);
    }

    // The root view open, a location fix saved by the data store meanwhile: the root view's
    // next change (a journey's, the sheet's, a link's) keeps it.
    void rootChangesKeepALocationSavedMeanwhile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("settings changed") << "settings";
        QTest::newRow("welcome dismissed") << "welcome";
        QTest::newRow("deep link") << "link";
        QTest::newRow("face host closed") << "host";
    }
    void rootChangesKeepALocationSavedMeanwhile()
    {
        QFETCH(QString, action);
        RootView root;
        // Opened before the fix is saved, so the host too dates from before it.
        if (action == "host")
            root.openFace(ClockDetailContext::legacy(FaceRegistry::all().first().id()));
        test::saveDeviceLocationFix(52.52, 13.405);
        QCOMPARE(stored().location->label, QStringLiteral("Current location"));
        // The precondition of the whole test: the window must not know the new location yet. If it
        // did, keeping it would prove nothing.
        QVERIFY(!root.settings().location || root.settings().location->lat != 52.52);

        if (action == "settings") {
            HorvexSettings changed = root.settings();
            changed.useUTC = !changed.useUTC;
            root.setSettings(changed);
            QCOMPARE(stored().useUTC, changed.useUTC);
        } else if (action == "welcome") {
            root.dismissWelcome();
            QVERIFY(stored().hasCompletedAppTour);
        } else if (action == "link") {
            QVERIFY(root.openURL(QUrl(QStringLiteral("rariraderud://face/") + FaceRegistry::all().at(1).id())));
            QCOMPARE(stored().selectedFaceID, FaceRegistry::all().at(1).id());
        } else {
            // Pages once and then leaves, so the location has to survive both the host's own step
            // and its closing.
            root.faceHost()->perform(GestureCommand::nextItem);
            root.faceHost()->perform(GestureCommand::backToIndex);
            QTRY_VERIFY(!root.faceHost());
        }
        QVERIFY(stored().location);
        QCOMPARE(stored().location->lat, 52.52);
        // The window now shows what is stored, the location with it.
        QCOMPARE(root.settings().location, stored().location);
    }

    // A face opened from the gallery and paged on in the host: back in the gallery, the
    // "current" outline is on the face now current, and on no other.
    void galleryOutlineFollowsTheFaceOpened()
    {
        RootView root;
        root.resize(1100, 760);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        root.controlCenter()->showGallery();
        auto* gallery = qobject_cast<FaceGridView*>(root.controlCenter()->page());
        QVERIFY(gallery);
        const QString before = gallery->selectedFaceID();
        const auto group = FaceGridView::groupContaining(before);
        QVERIFY(group);
        const QList<FaceDescriptor> faces = ClockGrouping::descriptors(*group);
        // Three are needed when the selected face is first: index 0 is selected, index 1 is opened
        // and index 2 is left to page to.
        QVERIFY(faces.size() >= 3);
        // A tile other than the selected one, with a further face after it to page to.
        const QString opened = faces.at(faces.first().id == before ? 1 : 0).id;
        auto* tile = gallery->widget()->findChild<FaceTile*>(QStringLiteral("grid-tile-") + opened);
        QVERIFY(tile);
        QVERIFY(!tile->isSelected());
        QTest::mouseClick(tile, Qt::LeftButton);
        QTRY_VERIFY(root.faceHost());
        QCOMPARE(root.faceHost()->currentDescriptor().id, opened);
        root.faceHost()->perform(GestureCommand::nextItem);
        const QString current = root.faceHost()->currentDescriptor().id;
        QVERIFY(current != opened);
        QTest::keyClick(root.faceHost(), Qt::Key_Escape);
        QTRY_VERIFY(!root.faceHost());

        // Fetched again, because the page shown after the host closes need not be the object from
        // before.
        gallery = qobject_cast<FaceGridView*>(root.controlCenter()->page());
        QVERIFY(gallery);
        QCOMPARE(gallery->selectedFaceID(), current);
        const auto outlineIsCyan = [&](const QString& id) {
            auto* t = gallery->widget()->findChild<FaceTile*>(QStringLiteral("grid-tile-") + id);
            if (!t)
                return false;
            // The outline runs along the preview's top edge, a pixel in.
            const QImage image = t->grab().toImage();
            // The grabbed image is in device pixels, so one logical pixel down is row 1 at a ratio
            // of 1 and row 2 at a ratio of 2. The middle column keeps clear of the corners.
            const QColor c = image.pixelColor(image.width() / 2, int(std::lround(1 * image.devicePixelRatio())));
            // Bounds instead of one exact colour, to allow for blending at the edge. The limit on
            // red is what rules out white and light greys.
            return c.blue() > 180 && c.green() > 150 && c.red() < 120;
        };
        QTRY_VERIFY(outlineIsCyan(current));
        for (const QString& id : {before, opened})
            QVERIFY2(!outlineIsCyan(id), qPrintable(id));
        // Counts over all tiles in the gallery, as the pixel check looks at three of them only.
        int selected = 0;
        for (FaceTile* t : gallery->widget()->findChildren<FaceTile*>())
            selected += t->isSelected() ? 1 : 0;
        QCOMPARE(selected, 1);
    }

    void displaySettingsRequestClosesThePresentation()
    {
        RootView root;
        root.openFace(ClockDetailContext::legacy(FaceRegistry::all().first().id()));
        QVERIFY(root.faceHost());
        // Posted by name, as a sender that knows nothing of this window would do it. The face must
        // close by itself and leave the displays page in front.
        NotificationCenter::defaultCenter().post(QStringLiteral("com.tarnwick.horvex.quellor-mode-settings-requested"));
        QTRY_VERIFY(!root.faceHost());
        QVERIFY(root.controlCenter());
        QCOMPARE(root.controlCenter()->selectedRoute(), std::optional(ControlCenterRoute::displays));
    }

    void hostControlsOpenTheSheetOnTheHostsSettings()
    {
        RootView root;
        root.openFace(ClockDetailContext::legacy(FaceRegistry::all().first().id()));
        QVERIFY(root.faceHost());
        QTest::keyClick(root.faceHost(), Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(root.settingsSheet());
        // The host's sheet offers no welcome card.
        QVERIFY(!root.settingsSheet()->findChild<QWidget*>(QStringLiteral("settings-show-welcome")));
        auto* burnIn = root.settingsSheet()->findChild<QAbstractButton*>(QStringLiteral("settings-burn-in"));
        QVERIFY(burnIn);
        const bool before = root.faceHost()->settings().burnInShift;
        burnIn->click();
        QCOMPARE(root.faceHost()->settings().burnInShift, !before);
        QCOMPARE(stored().burnInShift, !before); // the host stores its edits at once
        // Closes the sheet alone. The edit was stored at the click, so accepting has nothing left
        // to save, and the face stays open under it.
        root.settingsSheet()->accept();
        QTRY_VERIFY(!root.settingsSheet());
        QVERIFY(root.faceHost());
    }

    // A change made in the sheet over a face reaches the desktop widgets once it is written, with
    // the face still open, when the widgets show it; the host's own matters do not wake them.
    void sheetEditsOverAFaceReachTheWidgets_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("theme") << "settings-picker-theme" << true;
        QTest::newRow("12-hour time") << "settings-twelve-hour" << true;
        QTest::newRow("burn-in shift") << "settings-burn-in" << false;
    }
    void sheetEditsOverAFaceReachTheWidgets()
    {
        QFETCH(QString, control);
        QFETCH(bool, reloads);
        QString faceID;
        // The theme row expects paletteID to change, so it needs a face that follows the global
        // theme.
        for (const auto& type : FaceRegistry::all())
            if (type.descriptor().themeBehavior == FaceThemeBehavior::global) {
                faceID = type.id();
                break;
            }
        QVERIFY(!faceID.isEmpty());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        // Listens before the root view exists, so that a reload sent while the window or the face
        // opens is counted too and spoils the result.
        WidgetReloads widgets;
        QVERIFY(widgets.listening);
        RootView root;
        root.openFace(ClockDetailContext::legacy(faceID));
        QVERIFY(root.faceHost());
        QTest::keyClick(root.faceHost(), Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(root.settingsSheet());
        const HorvexSettings before = stored();

        // The row gives only an object name, and its type decides the path: the theme picker is a
        // combo box, the other two are buttons.
        if (auto* combo = root.settingsSheet()->findChild<QComboBox*>(control)) {
            // Steps to the next entry and wraps at the end: with four entries, index 3 gives (3 +
            // 1) % 4 = 0. The choice therefore differs whenever there are two or more.
            const int next = (combo->currentIndex() + 1) % combo->count();
            combo->setCurrentIndex(next);
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user, so it is emitted by hand.
            emit combo->activated(next);
            QVERIFY(stored().paletteID != before.paletteID);
            QCOMPARE(root.faceHost()->settings().paletteID, stored().paletteID);
        } else {
            auto* box = root.settingsSheet()->findChild<QAbstractButton*>(control);
            QVERIFY(box);
            box->click();
            QVERIFY(!(stored() == before));
        }
        QVERIFY(root.faceHost());
        if (reloads) {
            QTRY_COMPARE(widgets.count, 1);
        } else {
            // Silence cannot be polled for, so this waits a fixed time and then looks.
            QTest::qWait(300);
            QCOMPARE(widgets.count, 0);
        }
        // Closing the sheet and the face tells them nothing more.
        root.settingsSheet()->accept();
        QTRY_VERIFY(!root.settingsSheet());
        QTest::keyClick(root.faceHost(), Qt::Key_Escape);
        QTRY_VERIFY(!root.faceHost());
        QTest::qWait(300);
        // Still one for a change the widgets show: closing must not announce again what was
        // already announced at the edit.
        QCOMPARE(widgets.count, reloads ? 1 : 0);
    }

    void sheetDismissReloadsFromTheStore()
    {
        RootView root;
        root.openSettings();
        QVERIFY(root.settingsSheet());
        // Something else stores a change while the sheet is open.
        HorvexSettings outside = stored();
        // Flipped and saved past the root view, so its copy is now sure to differ from the store.
        // Dismissing the sheet has to read the store again to catch up.
        outside.burnInShift = !outside.burnInShift;
        QVERIFY(outside.save(suite()));
        root.settingsSheet()->reject();
        QTRY_VERIFY(!root.settingsSheet());
        QCOMPARE(root.settings().burnInShift, outside.burnInShift);
    }

    void damagedSettingsOpenOnDefaults_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("recordLevel");
        // Cut off inside a string, so the file as a whole does not parse. recordLevel is false for
        // damage of that kind and true when only the record inside is odd.
        QTest::newRow("not JSON") << QByteArray("{\"horvex.settings.v1\": {\"data\": \"eyJ0") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        // A later version that gave a member another shape: that member cannot be read here, the
        // rest of the record can.
        const QByteArray future = R"({"twelveHour":{"mode":"auto"},"schemaVersion":9,"selectedFaceID":"binary"})";
        // The outer file is valid and holds the record as base64. Only twelveHour has an
        // unexpected shape, so the selected face must still come through.
        QTest::newRow("from the future") << (QByteArray("{\"horvex.settings.v1\":{\"data\":\"") + future.toBase64() +
                                             "\"}}")
                                         << true;
    }

    void damagedSettingsOpenOnDefaults()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, recordLevel);
        // As a program starts: it has never read the file whole before it finds it so.
        test::useFreshConfigFolder(m_home);
        QVERIFY(QDir().mkpath(DefaultsStore::directoryPath()));
        {
            QFile f(suite().filePath());
            // Closed at the end of this block, so the bytes are on disk before the root view reads
            // them.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(file);
        }
        RootView root;
        HorvexSettings expected;
        // The record names only selectedFaceID, yet the watch face is expected to be "binary" as
        // well: it follows the selection when the record has none of its own. The rest stays at
        // its default.
        if (recordLevel)
            expected.selectedFaceID = expected.watchSelectedFaceID = QStringLiteral("binary");
        QCOMPARE(root.settings(), expected);
        // Saving over a damaged file is the moment its old content could be lost, so the copies
        // set aside are looked for after this.
        root.dismissWelcome(); // the first save
        QVERIFY(stored().hasCompletedAppTour);
        if (recordLevel) {
            QCOMPARE(stored().selectedFaceID, QStringLiteral("binary"));
            // The record as it was stays beside the suite.
            QFile kept(suite().filePath() + HorvexSettings::keptSettingsSuffix());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QVERIFY(kept.readAll().contains("\"mode\":\"auto\""));
        } else if (!file.isEmpty()) {
            // The whole file is kept byte for byte. An empty file has nothing to keep, so that row
            // makes no such check.
            QFile aside(suite().filePath() + QStringLiteral(".corrupt"));
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), file);
        }
    }

    // The gate must be exactly 1, and so must a switch given in the environment: "yes" leaves the
    // gate shut and UITEST_OPEN=true does not open. A warning is due only when a switch is given
    // while the gate is shut. The tour is on unless it is skipped or a face is opened straight
    // away.
    void launchSwitchesNeedTheGate_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("tour");
        QTest::addColumn<bool>("warns");
        QTest::newRow("nothing") << QStringList() << QStringList() << false << false << false << true << false;
        QTest::newRow("gate alone") << QStringList{"RARIRAD_ERUD_TEST_SWITCHES=1"} << QStringList() << true << false
                                    << false << true << false;
        QTest::newRow("reset without gate") << QStringList{"UITEST_RESET=1"} << QStringList() << false << false << false
                                            << true << true;
        QTest::newRow("argument without gate") << QStringList() << QStringList{"app", "UITEST_RESET"} << false << false
                                               << false << true << true;
        QTest::newRow("reset with gate") << QStringList{"UITEST_RESET=1", "RARIRAD_ERUD_TEST_SWITCHES=1"}
                                         << QStringList() << true << true << false << true << false;
        QTest::newRow("reset 0") << QStringList{"UITEST_RESET=0", "RARIRAD_ERUD_TEST_SWITCHES=1"} << QStringList()
                                 << true << false << false << true << false;
        QTest::newRow("argument reset") << QStringList{"RARIRAD_ERUD_TEST_SWITCHES=1", "UITEST_SKIP_TOUR=1"}
                                        << QStringList{"app", "UITEST_RESET"} << true << true << false << false << false;
        QTest::newRow("open") << QStringList{"UITEST_OPEN=1", "RARIRAD_ERUD_TEST_SWITCHES=1"} << QStringList() << true
                              << false << true << false << false;
        QTest::newRow("open true") << QStringList{"UITEST_OPEN=true", "RARIRAD_ERUD_TEST_SWITCHES=1"} << QStringList()
                                   << true << false << false << true << false;
        QTest::newRow("gate not 1") << QStringList{"UITEST_OPEN=1", "RARIRAD_ERUD_TEST_SWITCHES=yes"} << QStringList()
                                    << false << false << false << true << true;
    }

    void launchSwitchesNeedTheGate()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, arguments);
        QFETCH(bool, enabled);
        QFETCH(bool, reset);
        QFETCH(bool, open);
        QFETCH(bool, tour);
        QFETCH(bool, warns);
        QProcessEnvironment env;
        // Splits at the first equals sign only, so a value may hold more of them: "A=b=c" gives
        // the name A and the value "b=c".
        for (const auto& pair : environment)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        QString warning;
        const LaunchSwitches s = LaunchSwitches::read(env, arguments, &warning);
        QCOMPARE(s.enabled, enabled);
        QCOMPARE(s.reset, reset);
        QCOMPARE(s.open, open);
        QCOMPARE(s.tour, tour);
        // Checks only that there is a warning, so its wording can change freely.
        QCOMPARE(!warning.isEmpty(), warns);
    }

    void routeAndOpenSwitches()
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("RARIRAD_ERUD_TEST_SWITCHES"), QStringLiteral("1"));
        env.insert(QStringLiteral("UITEST_ROUTE"), QStringLiteral("Clocks"));
        // Names are matched with their case: "Clocks" is no route, and an unknown name gives none
        // instead of an error.
        QCOMPARE(LaunchSwitches::read(env, {}).route, std::nullopt);
        env.insert(QStringLiteral("UITEST_ROUTE"), QStringLiteral("watch"));
        env.insert(QStringLiteral("UITEST_OPEN"), QStringLiteral("1"));
        const LaunchSwitches s = LaunchSwitches::read(env, {});
        QCOMPARE(s.route, std::optional(ControlCenterRoute::watch));
        // The open switch acts in the constructor, so the face is there without show() or a turn
        // of the event loop, and the welcome card stays away.
        RootView root(s);
        QVERIFY(root.faceHost());
        QCOMPARE(root.presentedClock()->source, ClockDetailSource::legacyGallery);
        QVERIFY(!root.showTour());
    }
};

// Provides the QApplication that widgets need. The include after it is required because classes
// with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(tst_RootView)
#include "tst_RootView.moc"
