// The TV & Displays journey offscreen: its pages and lists, "Use in Quellor Mode", the idle
// picker and "Save for TV", checked in the stores on disk.

#include "ControlCenter/DisplayJourneyView.h"
#include "ControlCenter/DisplayPreviews.h"
#include "Catalogs/SurfaceGalleryCatalog.h"
#include "Model/FaceRegistry.h"
#include "Platform/Storage/CloudKeyValueStore.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/NotificationCenter.h"
#include "support/PermissionChecks.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace horvex;

namespace {

void settle(int ms = 150) { test::settle(ms); }

// Keeps the list's order and any duplicates, so comparing two results checks the order of the
// faces as well as which ones are there.
QStringList ids(const QList<FaceDescriptor>& list)
{
    QStringList out;
    for (const auto& d : list)
        out << d.id;
    return out;
}

// Loads from the shared store on each call and asks the view nothing, so a test that compares this
// with the page compares what was saved with what is shown.
QuellorModeConfiguration storedQuellorMode()
{
    return QuellorModeConfiguration::load(HorvexSettings::sharedDefaults(), QStringLiteral("braun"));
}

// findChild sees only widgets that exist, so each grid item is made first through ensureItem. The
// result is null when no card bears the name, and tests use that to show that a search has left a
// face out.
DisplayCandidateCard* card(DisplayJourneyView& view, const QString& identifier)
{
    for (int i = 0; view.grid() && i < view.grid()->count(); ++i)
        view.grid()->ensureItem(i);
    return view.findChild<DisplayCandidateCard*>(identifier);
}

} // namespace

// Both directories live as long as the test object, while init() empties them before each test
// function and each data row. A test can therefore rely on starting with nothing stored and an
// empty synced folder, whatever ran before it.
class tst_DisplayJourney : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    QTemporaryDir m_cloud;

private slots:
    void initTestCase()
    {
        // This has to come first: the path of a QTemporaryDir that could not be made is empty, and
        // a QDir on an empty path is the working directory, which init() would then remove
        // recursively. When initTestCase fails, Qt Test runs none of the test functions.
        QVERIFY(m_home.isValid() && m_cloud.isValid());
        // Set before any test opens a store, so that configuration paths built from this variable
        // lead into the temporary directory and not into the settings of whoever runs the test.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        test::pointServicesAtNowhere();
        // A QLocale made without arguments from here on is US English, so text that depends on the
        // locale does not vary with the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void init()
    {
        // Without this the choices saved by one test would be read by the next. Several tests
        // check that nothing is stored yet, or that the word clock stands selected because nothing
        // is.
        QDir(DefaultsStore::directoryPath()).removeRecursively();
        QDir(m_cloud.path()).removeRecursively();
        // removeRecursively takes the folder itself along with its contents, so it is made again
        // at the same path.
        QDir().mkpath(m_cloud.path());
        // Repeated for each test and not set once in initTestCase, because
        // withoutASyncedFolderTheSaveSaysItStaysHere unsets the variable.
        qputenv("RARIRAD_ERUD_CLOUD_DIR", m_cloud.path().toUtf8());
    }

    void pagesAndLists()
    {
        QCOMPARE(DisplayJourneyView::journeys(),
                 (QList<DisplayJourney>{DisplayJourney::quellor, DisplayJourney::dashboard, DisplayJourney::afterDark,
                                        DisplayJourney::quellorHome}));
        QStringList room;
        // An id counts when either lookup knows it. The expected list keeps the catalogue's order,
        // so the comparison with compatibleFaces() covers order too.
        for (const QString& id : SurfaceGalleryCatalog::roomFaceIDs())
            if (FaceRegistry::descriptor(id) || FaceRegistry::implementedDescriptor(id))
                room << id;
        QCOMPARE(ids(DisplayJourneyView::compatibleFaces(QString())), room);
        // A query of nothing but spaces and a line break has to give the same full list as an
        // empty one.
        QCOMPARE(ids(DisplayJourneyView::compatibleFaces(QStringLiteral(" \n "))), room);
        // The expected list is derived from the catalogue, so a face lost there could vanish from
        // both sides unnoticed. The fixed count and the first id catch that.
        QCOMPARE(room.size(), 14);
        QCOMPARE(room.first(), QStringLiteral("wordclock"));
        // The query is in capitals and the id in small letters: the search has to find the face
        // regardless of case, and still leave out one that does not match.
        QVERIFY(ids(DisplayJourneyView::compatibleFaces(QStringLiteral("MOON"))).contains(QStringLiteral("moon-track")));
        QVERIFY(!ids(DisplayJourneyView::compatibleFaces(QStringLiteral("MOON"))).contains(QStringLiteral("braun")));

        // Three kinds of label: 0 means that the idle start is off, smaller values are given in
        // minutes, and 60 reads as one hour and not as "60 minutes".
        QCOMPARE(DisplayJourneyView::idleStartLabel(0), QStringLiteral("Off"));
        QCOMPARE(DisplayJourneyView::idleStartLabel(5), QStringLiteral("5 minutes"));
        QCOMPARE(DisplayJourneyView::idleStartLabel(60), QStringLiteral("1 hour"));
        QCOMPARE(DisplayJourneyView::afterDarkDescriptors().size(), 4);
    }

    // The page's previews turn at the next minute, however far into a minute the page was
    // built, so a clock preview never shows the minute that has ended.
    void previewsTurnAtTheMinute()
    {
        DisplayJourneyView view(HorvexSettings(), ScreenData(), std::nullopt, {});
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // nextTurn gives a point in time, so taking away now leaves the wait. At 20 seconds into a
        // minute that is 40000 ms.
        const qint64 toTurn = FrameSchedule::nextTurn(now, FrameSchedule::Step::minute) - now;
        QCOMPARE(view.previewClock()->step(), FrameSchedule::Step::minute);
        const int wait = view.previewClock()->msecsToNextTick();
        // Some time passes between reading now and asking the clock, so the wait may be up to 250
        // ms short, and 50 ms over for rounding. With 40000 ms to go, 39750 to 40050 passes; a
        // clock that simply ticked 60 seconds after the page was built would fail.
        QVERIFY2(wait >= toTurn - 250 && wait <= toTurn + 50,
                 qPrintable(QStringLiteral("ticks in %1 ms, the minute turns in %2 ms").arg(wait).arg(toTurn)));
    }

    void focusedInstrumentPutsItsBoardsFirst()
    {
        const auto catalogue = DashboardPresetCatalog::presets();
        QCOMPARE(DisplayJourneyView::sortedPresets(std::nullopt), catalogue);
        // An instrument some boards show and others do not.
        QString focus;
        for (const auto& p : catalogue)
            for (const auto& t : p.tileContents)
                if (t.isInformation() && focus.isEmpty()) {
                    int showing = 0;
                    // The comparison turns each board's count into 0 or 1, so a board that shows
                    // the instrument twice still counts as one board.
                    for (const auto& q : catalogue)
                        showing += std::count_if(q.tileContents.begin(), q.tileContents.end(), [&](const auto& u) {
                            return u.isInformation() && u.referencedID() == t.referencedID();
                        }) > 0;
                    // The instrument must be missing from at least one board, and its tile from
                    // the first one, or sorting could leave the catalogue as it is and the test
                    // would prove nothing. With five boards, an instrument on the second and
                    // fourth qualifies and the order becomes 2, 4, 1, 3, 5.
                    if (showing > 0 && showing < catalogue.size() && !catalogue.first().tileContents.contains(t))
                        focus = t.referencedID();
                }
        QVERIFY(!focus.isEmpty());
        const auto sorted = DisplayJourneyView::sortedPresets(focus);
        QCOMPARE(sorted.size(), catalogue.size());
        // Turns false at the first board without the instrument. A board that shows it after that
        // point fails the test, which proves that the two groups are not mixed.
        bool inFront = true;
        QList<DashboardPreset> front, back;
        for (const auto& p : sorted) {
            const bool shows = std::any_of(p.tileContents.begin(), p.tileContents.end(), [&](const auto& t) {
                return t.isInformation() && t.referencedID() == focus;
            });
            if (shows)
                QVERIFY(inFront);
            else
                inFront = false;
            (shows ? front : back) << p;
        }
        QVERIFY(!front.isEmpty());
        // Each side keeps the catalogue order.
        QList<DashboardPreset> expected;
        // Two passes over the catalogue, first for the boards in front and then for the rest,
        // build the order a stable sort must give. The check above shows only that the groups are
        // apart; this one also fixes the order inside each.
        for (const auto& p : catalogue)
            if (front.contains(p))
                expected << p;
        for (const auto& p : catalogue)
            if (back.contains(p))
                expected << p;
        QCOMPARE(sorted, expected);
        // An id that no board shows puts nothing in front, so the catalogue order stays as it was.
        QCOMPARE(DisplayJourneyView::sortedPresets(QStringLiteral("no-such-instrument")), catalogue);

        DisplayJourneyView view(HorvexSettings(), ScreenData(), focus, {});
        view.resize(1000, 800);
        view.show();
        // The page was not chosen with setJourney: being given a focused instrument is enough to
        // open the view on the boards.
        QCOMPARE(view.journey(), DisplayJourney::dashboard);
        DisplayCandidateCard* first = card(view, QStringLiteral("display-dashboard-") + sorted.first().id);
        QVERIFY(first);
        QCOMPARE(view.grid()->item(0), first);
    }

    void previewOpensTheRoomFaces()
    {
        // Empty until the callback runs, so a click that opens nothing is told apart from one that
        // opens the wrong face. It is declared before the view, which is destroyed first, so the
        // captured reference stays valid for as long as the view can call it.
        std::optional<ClockDetailContext> opened;
        DisplayJourneyActions actions;
        actions.onOpenFace = [&](const ClockDetailContext& c) { opened = c; };
        DisplayJourneyView view(HorvexSettings(), ScreenData(), std::nullopt, actions);
        view.resize(1000, 800);
        view.show();
        // Typing goes through the real search field, so the cards looked up next are those left
        // after filtering: moon-track remains and braun does not.
        QTest::keyClicks(view.findChild<QLineEdit*>(QStringLiteral("display-quellor-search")), QStringLiteral("moon"));
        QVERIFY(card(view, QStringLiteral("display-quellor-moon-track")));
        QVERIFY(!card(view, QStringLiteral("display-quellor-braun")));
        QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("display-open-quellor-moon-track")), Qt::LeftButton);
        QVERIFY(opened);
        QCOMPARE(opened->faceID, QStringLiteral("moon-track"));
        QCOMPARE(opened->source, ClockDetailSource::displayJourney);
        QCOMPARE(opened->categoryID, std::optional<QString>(QStringLiteral("quellor-displays")));
        // The search for "moon" is still in the field, yet the context carries the whole
        // unfiltered list. Whoever moves on from the opened face goes through all the room faces,
        // not just the matches.
        QCOMPARE(opened->orderedFaceIDs, ids(DisplayJourneyView::compatibleFaces(QString())));
    }

    void useInQuellorModeMovesTheSelection()
    {
        DisplayJourneyView view(HorvexSettings(), ScreenData(), std::nullopt, {});
        view.resize(1000, 800);
        view.show();
        DisplayCandidateCard* word = card(view, QStringLiteral("display-quellor-wordclock"));
        DisplayCandidateCard* braun = card(view, QStringLiteral("display-quellor-braun"));
        QVERIFY(word && braun);
        QVERIFY(word->isSelected()); // nothing stored: the word clock
        // The word clock is selected as a default only. Either the settings file does not exist
        // yet or it lacks the key, so showing the page has not turned the default into a stored
        // choice.
        QVERIFY(!QFile::exists(HorvexSettings::sharedDefaults().filePath()) ||
                !HorvexSettings::sharedDefaults().data(QuellorModeConfiguration::storageKey()));
        QTest::mouseClick(braun->useButton(), Qt::LeftButton);
        // From here the store and every place on the page that names the choice have to agree:
        // both cards' buttons and accessible descriptions, and the line with the selected name.
        QCOMPARE(storedQuellorMode().presentation, SaverPresentation::face(QStringLiteral("braun")));
        QVERIFY(braun->isSelected());
        QCOMPARE(braun->useButton()->text(), QStringLiteral("Selected"));
        QVERIFY(!braun->useButton()->isEnabled());
        QCOMPARE(braun->accessibleDescription(), QStringLiteral("Selected for Quellor Mode"));
        QVERIFY(!word->isSelected());
        QCOMPARE(word->useButton()->text(), QStringLiteral("Use in Quellor Mode"));
        QCOMPARE(word->accessibleDescription(), QStringLiteral("Not selected for Quellor Mode"));
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("quellor-mode-selected"))->text(),
                 QStringLiteral("Selected: ") + FaceRegistry::descriptor(QStringLiteral("braun"))->name);

        // The outline is drawn in the theme's cyan on the selected card only.
        settle();
        const QImage selected = braun->grab().toImage();
        const QImage plain = word->grab().toImage();
        const QColor cyan = HorvexTheme::cyan().toQColor();
        // Each channel may differ by up to 39, which leaves room for the outline being blended
        // with what lies under it while still telling cyan from the plain card.
        const auto near = [&](QColor c) {
            return std::abs(c.red() - cyan.red()) < 40 && std::abs(c.green() - cyan.green()) < 40 &&
                   std::abs(c.blue() - cyan.blue()) < 40;
        };
        // Halfway down, one pixel in from the left edge, the outline runs straight and clear of
        // the corners. The same height is used for both pictures.
        const int y = selected.height() / 2;
        QVERIFY(near(selected.pixelColor(1, y)));
        QVERIFY(!near(plain.pixelColor(1, y)));

        // A choice that cannot be saved is not shown as selected.
        auto* error = view.findChild<QLabel*>(QStringLiteral("quellor-mode-save-error"));
        // isHidden() asks whether the label itself was hidden, whatever the state of its parents,
        // so it tells exactly whether the page has put up the error.
        QVERIFY(error && error->isHidden());

        {
            // Another process holds the settings file for longer than a save waits.
            QLockFile holder(HorvexSettings::sharedDefaults().filePath() + QStringLiteral(".lock"));
            // The lock must really be held, or the saves below would succeed. tryLock(0) does not
            // wait, and the lock is let go when holder leaves this block. A lock object in the
            // same process bars the others just as one in another process would.
            QVERIFY(holder.tryLock(0));
            QTest::mouseClick(word->useButton(), Qt::LeftButton);
            // After the failed save the page must stay on the old choice throughout: braun
            // selected, the word clock's button still enabled for another try, and the error line
            // shown.
            QVERIFY(braun->isSelected());
            QVERIFY(!word->isSelected());
            QVERIFY(word->useButton()->isEnabled());
            QVERIFY(!error->isHidden());
            QVERIFY(error->text().startsWith(QStringLiteral("Couldn’t save")));
            QCOMPARE(view.findChild<QLabel*>(QStringLiteral("quellor-mode-selected"))->text(),
                     QStringLiteral("Selected: ") + FaceRegistry::descriptor(QStringLiteral("braun"))->name);
            QCOMPARE(storedQuellorMode().presentation, SaverPresentation::face(QStringLiteral("braun")));

            // The picker is tried under the same lock. End picks the last entry, which would be
            // one hour, and as that cannot be saved the picker has to fall back to "Off".
            auto* picker = view.findChild<QComboBox*>(QStringLiteral("quellor-mode-idle-picker"));
            picker->setFocus();
            QTest::keyClick(picker, Qt::Key_End);
            QCOMPARE(picker->currentText(), QStringLiteral("Off"));
        }
        // The choice that failed is not written behind the user's back once the file is free.
        settle(600);
        // The wait before this gives a delayed write time to happen now that the lock is gone.
        // Nothing may be queued, or a choice the page reported as failed would take effect later.
        QVERIFY(!DefaultsStore::hasPendingChanges());
        // Reads the JSON file itself instead of asking the store, so a value held only in memory
        // cannot pass for one on disk.
        const QJsonObject file = DefaultsStore::readObject(HorvexSettings::sharedDefaults().filePath(), nullptr);
        // The store keeps binary data as an object whose "data" field is base64 text, so it is
        // unwrapped and decoded before the configuration can be read.
        const QByteArray stored = QByteArray::fromBase64(
            file.value(QuellorModeConfiguration::storageKey()).toObject().value(QStringLiteral("data")).toString().toLatin1());
        const QuellorModeConfiguration onDisk = QuellorModeConfiguration::decode(stored);
        QCOMPARE(onDisk.presentation, SaverPresentation::face(QStringLiteral("braun")));
        // Still 0 and not 60: the picker's failed change did not reach the file either.
        QCOMPARE(onDisk.automaticStartMinutes, 0);

        // Trying again once the file is free works and clears the line.
        QTest::mouseClick(word->useButton(), Qt::LeftButton);
        QVERIFY(word->isSelected());
        QVERIFY(error->isHidden());
        QCOMPARE(storedQuellorMode().presentation, SaverPresentation::face(QStringLiteral("wordclock")));
    }

    void idlePickerStoresOnlyAChoice()
    {
        const DefaultsStore store = HorvexSettings::sharedDefaults();
        {
            DisplayJourneyView view(HorvexSettings(), ScreenData(), std::nullopt, {});
            view.resize(1000, 800);
            view.show();
            settle();
            QVERIFY(!store.data(QuellorModeConfiguration::storageKey())); // opening writes nothing
            auto* picker = view.findChild<QComboBox*>(QStringLiteral("quellor-mode-idle-picker"));
            QCOMPARE(picker->currentText(), QStringLiteral("Off"));
            // The count is fixed because the keys below depend on the ends of the list: Home must
            // land on "Off", stored as 0, and End on one hour, stored as 60.
            QCOMPARE(picker->count(), 6);
            picker->setFocus();
            QTest::keyClick(picker, Qt::Key_End);
            QCOMPARE(storedQuellorMode().automaticStartMinutes, 60);
            QTest::keyClick(picker, Qt::Key_Home);
            QCOMPARE(storedQuellorMode().automaticStartMinutes, 0);
            // Leaves 60 in the store as the first view goes away at the end of the block. The
            // second view, built afterwards, has to show "1 hour" from what was stored.
            QTest::keyClick(picker, Qt::Key_End);
        }
        DisplayJourneyView again(HorvexSettings(), ScreenData(), std::nullopt, {});
        again.show();
        QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("quellor-mode-idle-picker"))->currentText(),
                 QStringLiteral("1 hour"));
    }

    void withoutASyncedFolderTheSaveSaysItStaysHere()
    {
        // Must come before the view is built, so that the view finds no synced folder from the
        // start. init() sets the variable again for the next test.
        qunsetenv("RARIRAD_ERUD_CLOUD_DIR");
        DisplayJourneyView view(HorvexSettings(), ScreenData(), std::nullopt, {});
        view.resize(1000, 800);
        view.show();
        auto* note = view.findChild<QLabel*>(QStringLiteral("display-synced-folder-note"));
        QVERIFY(note);
        // Polls while events run, because the note need not be up as soon as show() returns.
        QTRY_VERIFY(note->isVisible());
        QVERIFY(note->text().contains(QStringLiteral("Choose one in Settings, under Synced Folder")));
        DisplayCandidateCard* word = card(view, QStringLiteral("display-quellor-wordclock"));
        QTest::mouseClick(word->saveButton(), Qt::LeftButton);
        QCOMPARE(view.saveStatus(), DisplaySyncStatus::savedOnThisDevice);
        // No promise of a delivery that cannot happen.
        QCOMPARE(word->saveStatus()->text(), message(DisplaySyncStatus::savedOnThisDevice) + QStringLiteral("."));

        // A folder chosen in the settings: the page saves there from now on.
        QVERIFY(CloudKeyValueStore::setChosenFolder(m_cloud.path()));
        // Posted after the folder is set, so that a page looking it up on this notification finds
        // the new one. The same view then hides its note and saves to the folder without being
        // built again.
        NotificationCenter::defaultCenter().post(QStringLiteral("com.tarnwick.horvex.synced-folder-changed"));
        QTRY_VERIFY(!note->isVisible());
        DisplayCandidateCard* braun = card(view, QStringLiteral("display-quellor-braun"));
        QTest::mouseClick(braun->saveButton(), Qt::LeftButton);
        QCOMPARE(view.saveStatus(), DisplaySyncStatus::savedToICloud);
        QVERIFY(QFileInfo::exists(m_cloud.path() + QLatin1Char('/') + CloudKeyValueStore::fileName()));
        // Takes the choice back, so that the folder picked here does not carry over into other
        // tests.
        QVERIFY(CloudKeyValueStore::setChosenFolder(QString()));
    }

    // Kept on this computer although a synced folder is set: the line says why the folder was not
    // written, and promises no delivery.
    void savedOnThisDeviceSaysWhy_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("why");
        QTest::newRow("folder not there") << "missing" << "the synced folder is not there";
        QTest::newRow("folder not writable") << "read-only" << "the synced folder is not writable";
        // Ends in "at " because the path follows, and that differs from run to run. The test
        // compares only the start of the line, so the reason can stop here.
        QTest::newRow("something in the way") << "in the way" << "something that is not a file is in the way at ";
        QTest::newRow("newer version there")
            << "newer" << "it holds display settings from a newer version of Rarirad Erud, which are left as they are";
    }
    void savedOnThisDeviceSaysWhy()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, why);
        const QString file = m_cloud.path() + QLatin1Char('/') + CloudKeyValueStore::fileName();
        // Filled only in the read-only row and kept until the click is over. Permission bits do
        // not stop a privileged user such as root, so holds() has to confirm that they count
        // before the row relies on them.
        std::unique_ptr<PermissionChecks::Applied> checks;
        if (obstacle == QLatin1String("missing")) {
            QVERIFY(QDir(m_cloud.path()).removeRecursively());
        } else if (obstacle == QLatin1String("read-only")) {
            checks = std::make_unique<PermissionChecks::Applied>();
            QVERIFY(checks->holds());
            // Without the write bit no file can be created in the folder, while read and execute
            // still let it be listed and entered. It is there but not writable, which is a
            // different reason from "missing".
            QVERIFY(QFile::setPermissions(m_cloud.path(), QFile::ReadOwner | QFile::ExeOwner));
        } else if (obstacle == QLatin1String("in the way")) {
            // Makes a directory at the very path where the store's file belongs, so the name is
            // taken by something that cannot be written as a file.
            QVERIFY(QDir().mkpath(file));
        } else {
            // Puts settings with schema version 99 in the folder, above what this program writes.
            // They have to be there before the view is built and the save is tried.
            CloudKeyValueStore cloud(m_cloud.path());
            QVERIFY(cloud.setData(R"({"schemaVersion": 99, "presetID": "now", "modifiedAt": 0})", 
                                  DisplayConfigurationSyncController::storageKey()));
        }
        DisplayJourneyView view(HorvexSettings(), ScreenData(), std::nullopt, {});
        view.resize(1000, 800);
        view.show();
        DisplayCandidateCard* word = card(view, QStringLiteral("display-quellor-wordclock"));
        QTest::mouseClick(word->saveButton(), Qt::LeftButton);
        // The text is copied before the permissions are put back, and both happen before the
        // checks. A failing check returns at once and would otherwise leave a read-only folder for
        // the next init() to clear.
        const QString said = word->saveStatus()->text();
        if (obstacle == QLatin1String("read-only"))
            QVERIFY(QFile::setPermissions(m_cloud.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        checks.reset();
        // The button says saved even though the folder was refused, because the configuration did
        // reach this computer's store, as the last check confirms.
        QCOMPARE(word->saveButton()->text(), QStringLiteral("Saved for TV"));
        QVERIFY2(said.startsWith(message(DisplaySyncStatus::savedOnThisDevice)
                                 + QStringLiteral("; the synced folder was not written: ") + why),
                 qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("Delivery")), qPrintable(said));
        QVERIFY(HorvexSettings::sharedDefaults().data(DisplayConfigurationSyncController::storageKey()));
    }

    void startStoresThenStarts()
    {
        QList<SaverPresentation> started;
        QList<int> storedWhenStarted;
        DisplayJourneyActions actions;
        actions.onStartQuellorMode = [&](const SaverPresentation& p) {
            started << p;
            // Looks into the store at the moment of the call and notes 1 if the configuration is
            // already there. Checking after the click could not tell storing first from storing
            // afterwards.
            storedWhenStarted << int(HorvexSettings::sharedDefaults().data(QuellorModeConfiguration::storageKey()).has_value());
        };
        DisplayJourneyView view(HorvexSettings(), ScreenData(), std::nullopt, actions);
        view.show();
        QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("quellor-mode-start")), Qt::LeftButton);
        // One start, with the word clock that stands selected by default. Start thus also stores a
        // choice the user has not picked by hand.
        QCOMPARE(started, QList<SaverPresentation>{SaverPresentation::face(QStringLiteral("wordclock"))});
        QCOMPARE(storedWhenStarted, QList<int>{1});
    }

    // Starting a card's scene on all displays stores it as the Quellor Mode choice (as the
    // application does): the page names it at once, not the choice it replaced.
    void previewOnAllDisplaysNamesWhatItStarted()
    {
        DisplayJourneyActions actions;
        QList<SaverPresentation> started;
        // Does the application's part: it loads the stored configuration, changes only the
        // presentation and saves it, so the idle time is kept. The page must then take the new
        // choice from the store, since the callback returns nothing to it.
        actions.onStartQuellorMode = [&](const SaverPresentation& p) {
            started << p;
            QuellorModeConfiguration c = storedQuellorMode();
            c.presentation = p;
            QVERIFY(c.save(HorvexSettings::sharedDefaults()));
        };
        DisplayJourneyView view(HorvexSettings(), ScreenData(), std::nullopt, actions);
        view.resize(1000, 800);
        view.show();
        QLabel* selected = view.findChild<QLabel*>(QStringLiteral("quellor-mode-selected"));
        QVERIFY(selected);
        const QString before = selected->text();
        view.setJourney(DisplayJourney::afterDark);
        const FaceDescriptor scene = DisplayJourneyView::afterDarkDescriptors().first();
        DisplayCandidateCard* startedCard = card(view, QStringLiteral("display-after-dark-") + scene.id);
        QVERIFY(startedCard);
        QVERIFY(!startedCard->isSelected());
        auto* start = view.findChild<QPushButton*>(QStringLiteral("display-start-after-dark-") + scene.id);
        QVERIFY(start);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(started, QList<SaverPresentation>{SaverPresentation::face(scene.id)});
        // Rules out that the scene was already the named choice before the click, in which case
        // the next check would pass without any update.
        QVERIFY(selected->text() != before);
        QCOMPARE(selected->text(), QStringLiteral("Selected: ") + scene.name);
        QVERIFY(startedCard->isSelected());
    }

    void saveForTheTVMovesTheMark()
    {
        DisplayJourneyView view(HorvexSettings(), ScreenData(), std::nullopt, {});
        view.resize(1000, 800);
        view.show();
        DisplayCandidateCard* word = card(view, QStringLiteral("display-quellor-wordclock"));
        DisplayCandidateCard* braun = card(view, QStringLiteral("display-quellor-braun"));
        QLabel* status = word->saveStatus();
        QCOMPARE(status->objectName(), QStringLiteral("display-save-status"));
        QVERIFY(!status->isVisible()); // ready: no line
        // A synced folder is set: no note that saves stay here.
        QVERIFY(!view.findChild<QLabel*>(QStringLiteral("display-synced-folder-note"))->isVisible());
        QCOMPARE(word->saveButton()->text(), QStringLiteral("Save for TV"));
        QTest::mouseClick(word->saveButton(), Qt::LeftButton);
        const DisplayConfiguration& saved = view.displaySync()->configuration();
        // A single face is saved as preset "now" with one clock tile, while a board is saved under
        // its own id. That is how savedID() can later tell "face-braun" from "dashboard-forecast".
        QCOMPARE(saved.presetID, QStringLiteral("now"));
        QCOMPARE(saved.tiles, QList<DashboardTileContent>{DashboardTileContent::clock(QStringLiteral("wordclock"))});
        QCOMPARE(word->saveButton()->text(), QStringLiteral("Saved for TV"));
        QVERIFY(!word->saveButton()->isEnabled());
        QCOMPARE(braun->saveButton()->text(), QStringLiteral("Save for TV"));
        QCOMPARE(view.saveStatus(), DisplaySyncStatus::savedToICloud);
        // The outcome stands in the saved card, under its button; the other cards say nothing.
        QTRY_VERIFY(status->isVisible());
        QVERIFY(status->text().startsWith(message(DisplaySyncStatus::savedToICloud) + QStringLiteral(". ")));
        // Checked before the positions are compared, because a widget's geometry is given in its
        // parent's coordinates.
        QCOMPARE(status->parentWidget(), word);
        QVERIFY(status->geometry().top() >= word->saveButton()->geometry().bottom());
        QVERIFY(!braun->saveStatus()->isVisible());

        // On disk, in this computer's store and in the synced folder.
        const auto local = HorvexSettings::sharedDefaults().data(DisplayConfigurationSyncController::storageKey());
        QVERIFY(local);
        QCOMPARE(DisplayConfiguration::decode(*local).tiles, saved.tiles);
        QVERIFY(!QDir(m_cloud.path()).entryList(QDir::Files).isEmpty());

        // A board, then a face: the mark follows.
        view.setJourney(DisplayJourney::dashboard);
        DisplayCandidateCard* board = card(view, QStringLiteral("display-dashboard-forecast"));
        QVERIFY(board);
        QTest::mouseClick(board->saveButton(), Qt::LeftButton);
        QCOMPARE(view.savedID(), std::optional<QString>(QStringLiteral("dashboard-forecast")));
        QCOMPARE(board->saveButton()->text(), QStringLiteral("Saved for TV"));
        view.setJourney(DisplayJourney::quellor);
        // Looked up again and not reached through the earlier pointer, as the page has been
        // switched twice since that card was found.
        DisplayCandidateCard* again = card(view, QStringLiteral("display-quellor-braun"));
        QCOMPARE(again->saveButton()->text(), QStringLiteral("Save for TV"));
        QTest::mouseClick(again->saveButton(), Qt::LeftButton);
        QCOMPARE(view.savedID(), std::optional<QString>(QStringLiteral("face-braun")));

        // A journey made later finds the mark from what is stored.
        DisplayJourneyView later(HorvexSettings(), ScreenData(), std::nullopt, {});
        later.show();
        QCOMPARE(later.savedID(), std::optional<QString>(QStringLiteral("face-braun")));
        QCOMPARE(card(later, QStringLiteral("display-quellor-braun"))->saveButton()->text(), QStringLiteral("Saved for TV"));
    }

    void adoptedChangeMovesTheMarkAndSaysSo()
    {
        DisplayJourneyView view(HorvexSettings(), ScreenData(), std::nullopt, {});
        view.show();
        const DashboardPreset coast = *DashboardPresetCatalog::preset(QStringLiteral("coast"));
        DisplayConfiguration adopted(coast.id, coast.tileContents, QStringLiteral("bio"), false, false,
                                     TemperatureUnit::automatic, std::nullopt, std::nullopt, std::nullopt,
                                     Date::now(), DisplayConfiguration::currentSchemaVersion);
        // The view must have set this handler itself when it was built. Calling an empty
        // std::function would throw.
        QVERIFY(view.displaySync()->onExternalChange);
        // Calls the handler directly, so the test plays the part of a change arriving from
        // elsewhere without a second device or a file. No events run before the next check, which
        // therefore still sees the old status.
        view.displaySync()->onExternalChange(adopted);
        QCOMPARE(view.saveStatus(), DisplaySyncStatus::ready); // not before the handler has returned
        QTRY_COMPARE(view.saveStatus(), DisplaySyncStatus::updatedFromICloud);
        QCOMPARE(view.savedID(), std::optional<QString>(QStringLiteral("dashboard-coast")));
        // The Clocks page has no card for a board: the page says it above its cards.
        auto* line = view.findChild<QLabel*>(QStringLiteral("display-sync-status"));
        QVERIFY(line);
        QTRY_VERIFY(line->isVisible());
        QVERIFY(line->text().startsWith(message(DisplaySyncStatus::updatedFromICloud)));
    }

    void afterDarkCardsAndPreviews()
    {
        DisplayJourneyView view(HorvexSettings(), ScreenData(), std::nullopt, {});
        view.resize(1100, 900);
        view.show();
        view.setJourney(DisplayJourney::afterDark);
        QCOMPARE(view.grid()->count(), 4);
        for (const auto& d : DisplayJourneyView::afterDarkDescriptors()) {
            QVERIFY(card(view, QStringLiteral("display-after-dark-") + d.id));
            const QString badges =
                view.findChild<QLabel*>(QStringLiteral("display-after-dark-badges-") + d.id)->text();
            QVERIFY(badges.contains(QStringLiteral("Offline")) && badges.contains(QStringLiteral("30 fps max")));
            QVERIFY(!badges.contains(QStringLiteral("Validation pending")));
            QVERIFY(view.findChild<QPushButton*>(QStringLiteral("display-save-after-dark-") + d.id));
        }
        // Drawn on black, and moving.
        const QString id = DisplayJourneyView::afterDarkDescriptors().first().id;
        // Both instants are fixed, so the pictures are the same on each run. They lie half a
        // second apart, and the scene must have changed by then.
        const QImage a = renderAfterDarkPreview(id, HorvexSettings(), ScreenData(), false, Date(800000000), QSize(320, 180), 1);
        const QImage b = renderAfterDarkPreview(id, HorvexSettings(), ScreenData(), false, Date(800000000.5), QSize(320, 180), 1);
        QSet<QRgb> colours;
        // Every fourth pixel each way gives 80 by 45 samples of the 320 by 180 picture, enough to
        // tell a drawn scene from a flat fill.
        for (int y = 0; y < a.height(); y += 4)
            for (int x = 0; x < a.width(); x += 4)
                colours.insert(a.pixel(x, y));
        QVERIFY(colours.size() > 4);
        QVERIFY(a != b);
    }
};

// Supplies main() with the Qt application object that the widgets need. The test class is declared
// in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(tst_DisplayJourney)
#include "tst_DisplayJourney.moc"
