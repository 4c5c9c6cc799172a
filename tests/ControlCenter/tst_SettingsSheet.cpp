/*
 * Exercises the settings sheet through its own widgets, found by object name, and checks both what
 * the sheet shows and what reaches the settings record. A helper hands each sheet two callbacks
 * onto one shared record: the sheet reads its state through the first and sends its changes
 * through the second, which also counts the writes. The record, the count and the default locale
 * are reset before each test row, so no row depends on an earlier one. The last test turns from
 * widgets to drawing: it renders the registered faces and compares what they write with what the
 * sheet and the help claim about them.
 */
#include "ControlCenter/CityPickerView.h"
#include "ControlCenter/HelpViewer.h"
#include "ControlCenter/SettingsSheet.h"
#include "Model/FaceRegistry.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Storage/CloudKeyValueStore.h"
#include "Platform/NotificationCenter.h"
#include "support/FaceRender.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using namespace horvex;

namespace {
// Builds a face whose variants, languages, theme behavior and palettes come from the test, since
// these decide which sections and pickers appear. The rest is fixed, and tests rely on it: the id
// "test-face" is the key of a stored style, and the name "Test Face" begins the theme section's
// title.
FaceDescriptor descriptor(QList<FaceVariant> variants, QStringList languages, FaceThemeBehavior theme,
                          QList<FacePalette> palettes = {})
{
    // The constructor takes the palettes before the theme behavior, while this helper takes them
    // last so that they can be left out. Keep the two orders apart when adding a parameter.
    return FaceDescriptor(QStringLiteral("test-face"), QStringLiteral("Test Face"), QStringLiteral("A face."),
                          std::move(variants), std::move(languages), std::move(palettes), theme,
                          FaceCadence::perSecond, WidgetTier::small);
}
} // namespace

// QTest runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// the slot of the same name. Helpers therefore stay outside the slots section.
class tst_SettingsSheet : public QObject {
    Q_OBJECT
    HorvexSettings m_settings;
    // Counts calls of the write callback, not differences in the record, so a test can demand 0 to
    // show that nothing was even attempted.
    int m_writes = 0;
    // Handed to the sheets as their parent. Each test owns its sheet through a unique_ptr and
    // destroys it first; a QObject leaves its parent's child list when it is destroyed, so this
    // member does not delete it again.
    QWidget m_parent;

    // Makes a sheet bound to m_settings. The tour is optional: an empty function means that there
    // is no welcome to show again, and sectionsFollowTheFace checks the button both ways.
    std::unique_ptr<SettingsSheet> sheet(const FaceDescriptor& d, std::function<void()> tour = {})
    {
        // The getter returns a copy, so the sheet can alter the held record only by sending a
        // change. It reads m_settings at the time of the call and so sees earlier changes.
        return std::make_unique<SettingsSheet>(
            [this] { return m_settings; },
            // The sheet hands on each change as a change; applied here to the held record.
            [this](const HorvexSettings::Change& change) {
                // Calling an empty std::function throws, so an empty change is skipped. It still
                // counts as a write below.
                if (change)
                    change(m_settings);
                ++m_writes;
            },
            d, std::move(tour), &m_parent);
    }

private slots:
    // QTest calls this before each test and before each data row, so a city chosen in one row is
    // gone in the next.
    void init()
    {
        m_settings = HorvexSettings();
        m_writes = 0;
        // Expected texts such as "°F" for the automatic unit depend on the region. The default
        // locale only affects QLocale objects constructed later, so it is set before a test makes
        // its sheet.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void sectionsFollowTheFace()
    {
        // The barest face: no variants, no languages and a fixed theme. The face and theme
        // sections must be absent altogether, not just hidden, because findChild also finds hidden
        // widgets.
        auto bare = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        QVERIFY(!bare->findChild<QGroupBox*>(QStringLiteral("settings-section-face")));
        QVERIFY(!bare->findChild<QGroupBox*>(QStringLiteral("settings-section-theme")));
        QVERIFY(bare->findChild<QGroupBox*>(QStringLiteral("settings-section-clock")));
        QVERIFY(!bare->findChild<QPushButton*>(QStringLiteral("settings-show-welcome")));

        // Languages alone are enough to bring the face section, but without a style picker. The
        // empty lambda does nothing when called, yet it makes a non-empty function, and that
        // brings the welcome button.
        auto languagesOnly = sheet(descriptor({}, {QStringLiteral("en"), QStringLiteral("la")}, FaceThemeBehavior::global),
                                   [] {});
        QVERIFY(languagesOnly->findChild<QGroupBox*>(QStringLiteral("settings-section-face")));
        QVERIFY(!languagesOnly->findChild<QComboBox*>(QStringLiteral("settings-picker-style")));
        auto* language = languagesOnly->findChild<QComboBox*>(QStringLiteral("settings-picker-language"));
        QVERIFY(language);
        // "en" is listed under a readable name, while "la" is expected to appear as the bare code.
        // Nothing is stored for this face, so the first language is the current one.
        QCOMPARE(language->itemText(0), QStringLiteral("English"));
        QCOMPARE(language->itemText(1), QStringLiteral("la"));
        QCOMPARE(language->currentIndex(), 0);
        QVERIFY(languagesOnly->findChild<QPushButton*>(QStringLiteral("settings-show-welcome")));
    }

    // The theme section names the face it changes, as the face's own section does; a face on
    // the shared theme is told that others share it.
    void themeSectionNamesItsFace_data()
    {
        // The enum travels through the table as an int and is cast back where the sheet is made.
        QTest::addColumn<int>("behavior");
        QTest::addColumn<bool>("shared");
        QTest::newRow("own themes") << int(FaceThemeBehavior::custom) << false;
        QTest::newRow("shared theme") << int(FaceThemeBehavior::global) << true;
    }

    void themeSectionNamesItsFace()
    {
        QFETCH(int, behavior);
        QFETCH(bool, shared);
        // Two palettes are passed in both rows. With its own themes the face offers just these 2;
        // on the shared theme they are ignored and the picker holds as many entries as
        // FacePalette::all().
        auto s = sheet(descriptor({}, {}, FaceThemeBehavior(behavior), {FacePalette::sky(), FacePalette::mono()}));
        // isVisible() is true only when the ancestors are shown too, so without this the check on
        // the note would fail in the shared row.
        s->show();
        auto* theme = s->findChild<QGroupBox*>(QStringLiteral("settings-section-theme"));
        QVERIFY(theme);
        QCOMPARE(theme->title(), QStringLiteral("Test Face Theme"));
        QCOMPARE(theme->accessibleName(), QStringLiteral("Test Face Theme"));
        auto* note = theme->findChild<QLabel*>(QStringLiteral("settings-theme-shared"));
        // A note that was never made and one that is hidden count alike: both mean that the user
        // isn't told of sharing.
        QCOMPARE(note != nullptr && note->isVisible(), shared);
        // Still one picker, of the face's own palettes or of all of them.
        auto* picker = theme->findChild<QComboBox*>(QStringLiteral("settings-picker-theme"));
        QVERIFY(picker);
        QCOMPARE(picker->count(), shared ? int(FacePalette::all().size()) : 2);
    }

    void choosingAStyleAddsOneEntry()
    {
        // Each variant is an id followed by a label. The picker shows the label "B", but the id
        // "b" is what must be stored.
        auto s = sheet(descriptor({{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), QStringLiteral("B")}},
                                  {}, FaceThemeBehavior::global));
        auto* style = s->findChild<QComboBox*>(QStringLiteral("settings-picker-style"));
        QVERIFY(style);
        QCOMPARE(style->currentText(), QStringLiteral("A"));
        // Kept so that the whole record can be compared afterwards; a stray change to another
        // setting would fail the test as well.
        const HorvexSettings before = m_settings;
        style->setCurrentIndex(1);
        // setCurrentIndex() moves the selection but doesn't emit activated(), which Qt reserves
        // for a choice by the user. The signal is sent by hand to stand for that choice.
        emit style->activated(1);
        HorvexSettings expected = before;
        expected.faceVariants.insert(QStringLiteral("test-face"), QStringLiteral("b"));
        QCOMPARE(m_settings, expected);
    }

    // Checks the rule behind the pickers' current entry without a sheet, as the function is
    // static.
    void selectionRule()
    {
        QMap<QString, QString> map{{QStringLiteral("f"), QStringLiteral("gone")}};
        // A stored value wins even if it is not on offer: "gone" is returned although the list
        // holds only "x". A key with nothing stored falls back to the first offer, and with no
        // offers to an empty string.
        QCOMPARE(SettingsSheet::selection(map, QStringLiteral("f"), {QStringLiteral("x")}), QStringLiteral("gone"));
        QCOMPARE(SettingsSheet::selection(map, QStringLiteral("g"), {QStringLiteral("x")}), QStringLiteral("x"));
        QCOMPARE(SettingsSheet::selection(map, QStringLiteral("g"), {}), QString());
    }

    void temperatureCaptionFollowsTheUnit()
    {
        auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        s->show();
        auto* caption = s->findChild<QLabel*>(QStringLiteral("settings-temperature-auto"));
        // QVERIFY returns from the test on failure, so the null check here also protects the uses
        // of the caption below.
        QVERIFY(caption && caption->isVisible());
        QCOMPARE(caption->text(), QStringLiteral("Auto follows your region: °F"));
        auto* celsius = s->findChild<QPushButton*>(QStringLiteral("settings-temperature-1"));
        QTest::mouseClick(celsius, Qt::LeftButton);
        QCOMPARE(m_settings.temperatureUnit, TemperatureUnit::celsius);
        // The caption explains the automatic choice only; once Celsius is picked the region no
        // longer decides, and the caption goes.
        QVERIFY(!caption->isVisible());
    }

    void cityPickerSearchesAndChooses()
    {
        auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        s->show();
        auto* current = s->findChild<QLabel*>(QStringLiteral("settings-current-location"));
        QCOMPARE(current->text(), QStringLiteral("Current: New York (default)"));
        QTest::mouseClick(s->findChild<QPushButton*>(QStringLiteral("settings-choose-city")), Qt::LeftButton);
        QVERIFY(s->cityPickerShown());
        CityPickerView* picker = s->cityPicker();
        // Before anything is typed the picker offers a list of 40 cities with New York, the
        // default location, at its head.
        QCOMPARE(picker->shownCities().size(), 40);
        QCOMPARE(picker->shownCities().first().name, QStringLiteral("New York"));
        picker->setQuery(QStringLiteral("san"));
        QStringList names;
        for (const auto& c : picker->shownCities())
            names << c.name;
        // Names that begin with the query come before names that merely contain it. "Busan" has
        // "san" at its end, so it must be listed, but its place is left open.
        QCOMPARE(names.mid(0, 3), (QStringList{"San Francisco", "San Diego", "Santiago"}));
        QVERIFY(names.contains(QStringLiteral("Busan")));
        // Capitals make no difference to the search, and this query leaves exactly one city, so
        // first() below is sure to be Paris.
        picker->setQuery(QStringLiteral("PARIS"));
        QCOMPARE(picker->shownCities().size(), 1);
        picker->choose(picker->shownCities().first());
        // Retries while events are processed, so the picker may close at once or a little later.
        QTRY_VERIFY(!s->cityPickerShown());
        // The location is optional and must be known to be set before the lines below look inside
        // it.
        QVERIFY(m_settings.location);
        QCOMPARE(m_settings.location->label, QStringLiteral("Paris"));
        QCOMPARE(m_settings.location->lat, 48.8566);
        QCOMPARE(m_settings.locationMode, LocationMode::manual);
        QCOMPARE(current->text(), QStringLiteral("Current: Paris"));
        s->showCityPicker();
        // After reopening, the chosen city must carry the check mark. The lambda finds the row of
        // Paris in the shown list, and that index is used on a second call's list, which matches
        // because the query isn't touched in between.
        QVERIFY(s->cityPicker()->isChecked(s->cityPicker()->shownCities().at(
            [&] {
                const auto cities = s->cityPicker()->shownCities();
                for (int i = 0; i < cities.size(); ++i)
                    if (cities.at(i).name == QLatin1String("Paris"))
                        return i;
                // An index of -1 is outside what at() accepts, so Paris has to be in the list the
                // picker reopens with.
                return -1;
            }())));
    }

    void cityPickerKeys_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("chosen"); // empty: nothing chosen, the picker stays
        // The row gives the typed query, the number of Down presses and the city that Return must
        // choose. With no Down, Return is pressed in the search field itself and takes the top
        // match.
        QTest::newRow("Enter takes the best match") << "pari" << 0 << "Paris";
        QTest::newRow("Down moves into the list") << "san" << 1 << "San Francisco";
        QTest::newRow("Down twice, the second") << "san" << 2 << "San Diego";
        QTest::newRow("nothing matches") << "zzqq" << 1 << "";
    }

    void cityPickerKeys()
    {
        QFETCH(QString, query);
        QFETCH(int, downs);
        QFETCH(QString, chosen);
        auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        s->show();
        s->showCityPicker();
        CityPickerView* picker = s->cityPicker();
        auto* search = picker->findChild<QLineEdit*>(QStringLiteral("city-picker-search"));
        QVERIFY(search);
        search->setFocus();
        QTest::keyClicks(search, query);
        auto* empty = picker->findChild<QLabel*>(QStringLiteral("city-picker-empty"));
        QVERIFY(empty);
        // isVisibleTo() asks whether the label would show if the picker did, so the answer doesn't
        // depend on the state of the window.
        QCOMPARE(empty->isVisibleTo(picker), chosen.isEmpty());
        if (chosen.isEmpty())
            QCOMPARE(empty->text(), QStringLiteral("No cities match “%1”").arg(query));
        // The first Down leaves the field for the list's first row; the list takes the rest.
        auto* list = picker->findChild<QListWidget*>(QStringLiteral("city-picker-list"));
        QWidget* focused = search;
        // For "san" with two presses, the first goes to the search field and puts the list on row
        // 0, San Francisco; the second goes to the list and reaches row 1, San Diego. Return then
        // goes to the list.
        for (int i = 0; i < downs; ++i) {
            QTest::keyClick(focused, Qt::Key_Down);
            // With no match the list is hidden, so there is no row to check and the search field
            // keeps receiving the keys.
            if (list->isVisibleTo(picker)) {
                QCOMPARE(list->currentRow(), i);
                focused = list;
            }
        }
        QTest::keyClick(focused, Qt::Key_Return);
        // Return on an empty result must do nothing: the picker stays open and no change is sent.
        if (chosen.isEmpty()) {
            QVERIFY(s->cityPickerShown());
            QCOMPARE(m_writes, 0);
            return;
        }
        QTRY_VERIFY(!s->cityPickerShown());
        QVERIFY(m_settings.location);
        QCOMPARE(m_settings.location->label, chosen);
    }

    // Whatever the list holds, down to nothing, the picker's title and search field stay at
    // the top of the sheet.
    void cityPickerKeepsItsHeaderAtTheTop()
    {
        auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        s->resize(680, 700);
        s->show();
        // Positions mean something only after the window has been laid out, so the test waits for
        // it before measuring.
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        s->showCityPicker();
        CityPickerView* picker = s->cityPicker();
        auto* search = picker->findChild<QLineEdit*>(QStringLiteral("city-picker-search"));
        auto* back = picker->findChild<QPushButton*>(QStringLiteral("city-picker-back"));
        auto* empty = picker->findChild<QLabel*>(QStringLiteral("city-picker-empty"));
        QVERIFY(search && back && empty);
        QTRY_VERIFY(search->isVisible());
        // The positions with the full list are the reference for the later comparisons. They are
        // taken relative to the picker, so moving the window doesn't alter them.
        const QPoint searchAt = search->mapTo(picker, QPoint());
        const QPoint backAt = back->mapTo(picker, QPoint());
        QVERIFY2(searchAt.y() < 120, qPrintable(QString::number(searchAt.y())));
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("zzqq"));
        QVERIFY(picker->shownCities().isEmpty());
        QTRY_VERIFY(empty->isVisible());
        // Lets layout work still waiting in the event queue run; otherwise the old positions could
        // be compared and a shift missed.
        QCoreApplication::processEvents();
        QCOMPARE(search->mapTo(picker, QPoint()), searchAt);
        QCOMPARE(back->mapTo(picker, QPoint()), backAt);
        // The message sits right under the field, not in the middle of the sheet.
        const int gapBelowField = empty->mapTo(picker, QPoint()).y() - (searchAt.y() + search->height());
        // A field at y 60 with a height of 30 ends at 90: a message at 100 leaves a gap of 10 and
        // passes, one at 130 leaves 40 and fails. A negative gap would mean that the two overlap.
        QVERIFY2(gapBelowField >= 0 && gapBelowField < 40, qPrintable(QString::number(gapBelowField)));
        // Going back from the message to the list must leave the field in place too.
        search->clear();
        QTRY_VERIFY(!empty->isVisible());
        QCOMPARE(search->mapTo(picker, QPoint()), searchAt);
    }

    void helpOpensTheReadmeBuiltIn()
    {
        auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        // "&" is text in the section's title, not a mnemonic mark.
        auto* box = s->findChild<QGroupBox*>(QStringLiteral("settings-section-help-&-support"));
        QVERIFY(box);
        // A group box reads a single "&" as a mnemonic mark, so the title holds it doubled. The
        // accessible name is read as plain text and holds it once.
        QCOMPARE(box->title(), QStringLiteral("Help && Support"));
        QCOMPARE(box->accessibleName(), QStringLiteral("Help & Support"));
        // No link leads to a placeholder host.
        for (auto* label : s->findChildren<QLabel*>())
            QVERIFY2(!label->text().contains(QStringLiteral(".example")), qPrintable(label->text()));
        auto* widgets = s->findChild<QAbstractButton*>(QStringLiteral("settings-help-widgets"));
        QVERIFY(widgets);
        widgets->click();
        QVERIFY(s->helpViewer());
        // Gives null if the window is of another type, so the next check covers the type as well.
        auto* viewer = qobject_cast<HelpViewer*>(s->helpViewer());
        QVERIFY(viewer);
        QVERIFY(viewer->shownHeading().startsWith(QStringLiteral("Desktop widgets")));
        QVERIFY(viewer->browser()->toPlainText().contains(QStringLiteral("Add to Desktop")));
        viewer->close();
        auto* privacy = s->findChild<QAbstractButton*>(QStringLiteral("settings-help-privacy"));
        QVERIFY(privacy);
        privacy->click();
        QTRY_VERIFY(s->helpViewer());
        QCOMPARE(qobject_cast<HelpViewer*>(s->helpViewer())->shownHeading(), QStringLiteral("Privacy"));
    }

    void syncedFolderIsChosenUnlessTheEnvironmentSays()
    {
        QTemporaryDir config, folder, fromEnvironment;
        // The environment belongs to the whole process, so the old value is kept to be put back at
        // the end for the tests that follow.
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // The variable overrides a chosen folder, so it must be unset while choosing and
        // forgetting are tested.
        qunsetenv("RARIRAD_ERUD_CLOUD_DIR");
        // The spy must exist before the folder is set, as it records only signals sent after its
        // creation.
        QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        {
            auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
            auto* shownFolder = s->findChild<QLabel*>(QStringLiteral("settings-synced-folder"));
            auto* choose = s->findChild<QPushButton*>(QStringLiteral("settings-choose-synced-folder"));
            auto* forget = s->findChild<QPushButton*>(QStringLiteral("settings-forget-synced-folder"));
            QVERIFY(shownFolder && choose && forget);
            QVERIFY(shownFolder->text().startsWith(QStringLiteral("None")));
            QVERIFY(choose->isEnabled());
            // This sheet is never shown, so isVisible() would be false in any case; isVisibleTo()
            // tells whether the button itself is hidden.
            QVERIFY(!forget->isVisibleTo(s.get()));
            s->setSyncedFolder(folder.path());
            // The label and the stored setting must both hold the absolute path, so the path is
            // normalised here before comparing.
            QCOMPARE(shownFolder->text(), QDir(folder.path()).absolutePath());
            QCOMPARE(CloudKeyValueStore::configuredFolder(), std::optional<QString>(QDir(folder.path()).absolutePath()));
            QVERIFY(forget->isVisibleTo(s.get()));
            // Looks for the notification among all those posted, so other posts don't disturb the
            // check.
            QTRY_VERIFY(posted.contains(QVariantList{QStringLiteral("com.tarnwick.horvex.synced-folder-changed")}));
            QTest::mouseClick(forget, Qt::LeftButton);
            QVERIFY(!CloudKeyValueStore::configuredFolder());
            QVERIFY(shownFolder->text().startsWith(QStringLiteral("None")));
        }
        // Set only after the first sheet is gone. The second sheet must name the variable as the
        // source and disable the choice, because the environment decides.
        qputenv("RARIRAD_ERUD_CLOUD_DIR", fromEnvironment.path().toUtf8());
        {
            auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
            QCOMPARE(s->findChild<QLabel*>(QStringLiteral("settings-synced-folder"))->text(),
                     QStringLiteral("Set by RARIRAD_ERUD_CLOUD_DIR: ") + fromEnvironment.path());
            QVERIFY(!s->findChild<QPushButton*>(QStringLiteral("settings-choose-synced-folder"))->isEnabled());
        }
        qunsetenv("RARIRAD_ERUD_CLOUD_DIR");
        // qgetenv() returns an empty array for an unset variable and for an empty one, so both are
        // restored as unset.
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }

    void everyWayOfClosingRunsTheHook_data()
    {
        // The number selects the way of closing in the test: 0 clicks Done, 1 presses Escape, 2
        // calls close().
        QTest::addColumn<int>("how");
        QTest::newRow("Done") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("window close") << 2;
    }

    void everyWayOfClosingRunsTheHook()
    {
        QFETCH(int, how);
        m_parent.show();
        auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        QSignalSpy finished(s.get(), &QDialog::finished);
        // open() shows the dialog modal to its parent window and returns at once, so the test can
        // go on to close it; exec() would block here.
        s->open();
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        if (how == 0)
            QTest::mouseClick(s->findChild<QPushButton*>(QStringLiteral("settings-done")), Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(s.get(), Qt::Key_Escape);
        else
            s->close();
        // Each way must end in exactly one finished signal. A count of 0 would skip whatever hangs
        // on it, and 2 would run it twice.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!s->isVisible());
    }

    void quellorModeCommandPostsOnceAndCloses()
    {
        auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        s->open();
        // Created after the sheet is open, so the count of 1 covers the click alone.
        QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        QTest::mouseClick(s->findChild<QPushButton*>(QStringLiteral("settings-quellor-mode")), Qt::LeftButton);
        QTRY_COMPARE(posted.count(), 1);
        // The outer first() is the first recorded signal and the inner one its first argument, the
        // notification's name.
        QCOMPARE(posted.first().first().toString(), QStringLiteral("com.tarnwick.horvex.quellor-mode-start-requested"));
        QVERIFY(!s->isVisible());
        QCOMPARE(m_writes, 0);
    }

    // The 12-hour line and the help name every clock that keeps its own form of the time, and only
    // those: each registered face is drawn at 17:47:20 with the setting on and off, and what it
    // drew tells.
    void twelveHourNoteTellsTheTruth()
    {
        auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        auto* note = s->findChild<QLabel*>(QStringLiteral("settings-twelve-hour-note"));
        QVERIFY(note);
        // The help says the same in its own words, in brackets after the setting.
        const QString help = HelpViewer::helpText();
        const qsizetype from = help.indexOf(QStringLiteral("keep their own form of the time"));
        QVERIFY(from >= 0);
        // Takes the text from the phrase up to the closing bracket. Only faces named after the
        // phrase and within the same brackets count as named by the help.
        const QString helpNote = help.mid(from, help.indexOf(u')', from) - from);

        QList<FaceDescriptor> faces;
        for (const QList<FaceRegistry::FaceType>* list : {&FaceRegistry::all(), &FaceRegistry::implementedCandidates()})
            for (const FaceRegistry::FaceType& type : *list)
                faces << type.descriptor();
        // Whether a text names a face: its whole name, not a part of a longer one ("Warp" in
        // "Meteor Warp").
        const auto names = [&](QString text, const QString& name) {
            // Longer names that contain this one are cut out first. Asked for "Warp", the text
            // "Meteor Warp, Dial" becomes ", Dial" and doesn't match. The text is a by-value copy,
            // so the caller's stays whole.
            for (const FaceDescriptor& other : faces)
                if (other.name.size() > name.size() && other.name.contains(name))
                    text.remove(other.name);
            // The name is escaped so that a character special to regular expressions is taken
            // literally, and the word boundaries keep it from matching inside a longer word.
            return text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name))));
        };

        // An afternoon hour is needed, since 17 and 5 tell the two forms apart while a morning
        // hour could read the same in both. The time is in UTC and so is the drawing, so the
        // machine's zone has no effect.
        const Date date = *Date::fromISO8601(QStringLiteral("2026-06-21T17:47:20Z"));
        // An hour past noon written on the 24-hour clock ("17:47", "H 17", a city's "13:47").
        const QRegularExpression hours24(QStringLiteral("(^|[^\\d])(17(?![\\d°%])|(1[3-9]|2[0-3])[:h.][0-5]\\d)"));
        // The afternoon's hour written on the 12-hour clock with its minutes ("5:47", "05:47").
        const QRegularExpression hours12(QStringLiteral("(^|[^\\d])0?5[:h.]47"));
        // Matches capitals as whole words only, so the letters inside another word don't count.
        const QRegularExpression dayPart(QStringLiteral("\\b(AM|PM)\\b"));
        QStringList wrong, seen;
        for (const FaceDescriptor& d : faces) {
            const auto face = FaceRegistry::makeDisplayFace(d.id);
            QVERIFY(face);
            const auto draw = [&](bool twelveHour, QImage* image) {
                FaceEnvironment env;
                env.useUTC = true;
                env.reducedMotion = true;
                env.twelveHour = twelveHour;
                QStringList texts;
                for (const test::TextInk& t : test::renderFaceTexts(*face, QSize(1280, 720), date, env, 1.0, image))
                    texts << t.text;
                // The line break keeps separate texts apart; a "1" and a "7" drawn side by side
                // would otherwise read as 17.
                return texts.join(QLatin1Char('\n'));
            };
            QImage on, off;
            // The two drawings differ only in the setting, so a difference between them comes from
            // it.
            const QString textsOn = draw(true, &on), textsOff = draw(false, &off);
            // Each form is sought where the setting doesn't ask for it: "17:47" with the 12-hour
            // setting on, "5:47" or AM/PM with it off. "17:47" doesn't count as "5:47", because
            // the hour there has to be 5 or 05 by itself.
            const bool keeps24 = hours24.match(textsOn).hasMatch();
            const bool keeps12 = hours12.match(textsOff).hasMatch();
            const bool alwaysDayPart = dayPart.match(textsOff).hasMatch();
            const bool keepsOwn = keeps24 || keeps12 || alwaysDayPart;
            seen << QStringLiteral("%1%2%3%4%5").arg(d.name, keeps24 ? QStringLiteral(" (0-23)") : QString(),
                                                    keeps12 ? QStringLiteral(" (1-12)") : QString(),
                                                    alwaysDayPart ? QStringLiteral(" (AM/PM)") : QString(),
                                                    on == off ? QStringLiteral(" (same both ways)") : QString());
            // A clock that writes a form of the time the setting does not ask for is named; a
            // clock named either does so or looks the same whichever way the setting is.
            for (const auto& [where, text] : {std::pair{QStringLiteral("note"), note->text()}, {QStringLiteral("help"), helpNote}}) {
                const bool named = names(text, d.name);
                // A face that keeps its own form but isn't named is wrong, and so is a named face
                // that follows the setting. A named face whose two images are equal passes, and an
                // unnamed one with nothing of its own needs no mention.
                if (keepsOwn != named && !(named && on == off))
                    wrong << d.name + QStringLiteral(" (") + where + QLatin1Char(')');
            }
        }
        // Failures are gathered over all faces and reported together, along with what was found
        // for each face, so one run shows the whole correction the texts need.
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("wrongly named or left out: ") + wrong.join(u", ")
                                             + QStringLiteral("\nfaces: ") + seen.join(u", ")));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_SettingsSheet)
#include "tst_SettingsSheet.moc"
