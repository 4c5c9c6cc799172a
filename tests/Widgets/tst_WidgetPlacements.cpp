// The host's own file of placed widgets and the configuration dialog that
// edits one widget's choices.

#include "WidgetConfigurationDialog.h"
#include "WidgetPlacements.h"
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace horvex;

namespace {

using Kind = WidgetPlacements::Change::Kind;
using Outcome = WidgetPlacements::Outcome;

QByteArray bytes(const QString& path) { return test::fileBytes(path); }
// QVERIFY returns from the function it stands in, so a failed write marks the test as failed but
// leaves only this helper; the calling test runs on.
void write(const QString& path, const QByteArray& contents) { QVERIFY(test::writeFileBytes(path, contents)); }

// Reads the ids stored as item data, in list order, and not the visible texts, so two lists
// compare equal only when entries and order both agree.
QStringList itemIDs(const QComboBox* combo)
{
    QStringList ids;
    for (int i = 0; i < combo->count(); ++i)
        ids << combo->itemData(i).toString();
    return ids;
}

QStringList ids(const QList<WidgetEntity>& list)
{
    QStringList out;
    for (const WidgetEntity& e : list)
        out << e.id;
    return out;
}

// Picks an entry by its id, as the position of an entry depends on the face and kind. An unknown
// id stops at the check, before setCurrentIndex(-1) could clear the selection. The combo box
// signals a change only if the index really differs, so choosing the current entry would not
// refresh the dependent lists.
void choose(QComboBox* combo, const QString& id)
{
    const int index = combo->findData(id);
    QVERIFY2(index >= 0, qPrintable(id));
    combo->setCurrentIndex(index);
}

} // namespace

// Each test works on a real widgets.json inside one temporary home folder, which is shared by the
// whole run and emptied before each test. The storage tests put bytes or changes in through
// write() and apply(), then compare what load() returns with the raw JSON on disk. The dialog
// tests need no widgets.json: they build a dialog from a placement, drive its combo boxes and read
// configuration() back.
class TestWidgetPlacements : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Spelled out by hand rather than taken from WidgetPlacements::filePath(), so that the two can
    // be checked against each other.
    QString path() const { return m_home.path() + QStringLiteral("/rarirad-erud/widgets.json"); }

private slots:
    void initTestCase()
    {
        // An invalid QTemporaryDir has an empty path, and the folder that init() deletes would
        // then lie directly under the file system root. A failure here keeps the other tests from
        // running.
        QVERIFY(m_home.isValid());
        // Has to be set before anything asks for the configuration folder; otherwise the tests
        // would read and write the user's real files.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }
    void init()
    {
        // Runs before each test function and also before each data row. Rows that expect the name
        // ".corrupt" or an absent file depend on nothing being left over from the row before.
        QDir(m_home.path() + QStringLiteral("/rarirad-erud")).removeRecursively();
    }

    void fileLivesBesideTheSuite()
    {
        // The location is checked from both sides: against the folder the store reports and
        // against path(). The other tests write to path() and read through WidgetPlacements, which
        // works only while the two agree.
        QCOMPARE(WidgetPlacements::filePath(), DefaultsStore::directoryPath() + QStringLiteral("/widgets.json"));
        QCOMPARE(WidgetPlacements::filePath(), path());
    }

    void newWidgetsTakeTheDefaults()
    {
        HorvexSettings settings;
        settings.widgetDefaultFaceIDs.insert(QStringLiteral("CompactWidget"), QStringLiteral("binary"));
        settings.utilityDefaultIDs.insert(QStringLiteral("standard-utility"), QStringLiteral("rain"));
        // make() takes no settings argument and finds the defaults in the shared store, so they
        // have to be saved before the first widget is made.
        QVERIFY(settings.save(HorvexSettings::sharedDefaults()));
        const auto clock = WidgetPlacement::make(QStringLiteral("CompactWidget"), {10, 20});
        QVERIFY(clock);
        // Only the face was given a default of its own. The other three keys are still written
        // out, with the markers "__follow__" and "__default__" in place of a real id.
        QCOMPARE(clock->configuration,
                 (QMap<QString, QString>{{"face", "binary"}, {"theme", "__follow__"}, {"language", "__follow__"},
                                         {"variant", "__default__"}}));
        QCOMPARE(clock->position, QPoint(10, 20));
        const auto utility = WidgetPlacement::make(QStringLiteral("StandardUtilityWidget"), {});
        QCOMPARE(utility->configuration, (QMap<QString, QString>{{"utility", "rain"}}));
        // An unknown kind gives an empty result. The other tests dereference make() without asking
        // because they pass kinds that are known to exist.
        QVERIFY(!WidgetPlacement::make(QStringLiteral("NoSuchWidget"), {}));
        // Two widgets of the same kind still get different ids. Changes find their widget by id,
        // so a repeated id would make them ambiguous.
        QVERIFY(clock->id != WidgetPlacement::make(QStringLiteral("CompactWidget"), {})->id);
        QFile::remove(DefaultsStore::suite(HorvexSettings::appGroupID())->filePath());
    }

    void roundTrip()
    {
        WidgetPlacement a = *WidgetPlacement::make(QStringLiteral("StandardWidget"), {100, 200});
        a.configuration.insert(QStringLiteral("face"), QStringLiteral("tide"));
        // A negative coordinate is a valid position and has to survive the file unchanged.
        WidgetPlacement b = *WidgetPlacement::make(QStringLiteral("ShowcaseUtilityWidget"), {-30, 900});
        b.configuration.insert(QStringLiteral("utility"), QStringLiteral("moon-phase"));
        QCOMPARE(WidgetPlacements::read().state, WidgetPlacements::FileState::absent);
        // One apply() call carries several changes, and added widgets are stored in the order
        // given; the comparison with {a, b} below relies on that.
        QCOMPARE(WidgetPlacements::apply({{Kind::add, a}, {Kind::add, b}}, 0).outcome, Outcome::written);
        QCOMPARE(WidgetPlacements::read().state, WidgetPlacements::FileState::readable);
        QCOMPARE(WidgetPlacements::load(), (QList<WidgetPlacement>{a, b}));
        QCOMPARE(WidgetPlacements::load().at(0).clockIntent().faceID(), QStringLiteral("tide"));
        QCOMPARE(WidgetPlacements::load().at(1).utilityIntent().utilityID(), QStringLiteral("moon-phase"));
        // Choices are kept as entity ids, in plain text, in a file of version 1.
        const QByteArray text = bytes(path());
        // The blank after the colon belongs to Qt's indented JSON format. Compact output has none,
        // so this check also pins the layout of the file, not just its content.
        QVERIFY(text.contains("\"face\": \"tide\""));
        QVERIFY(text.contains("\"utility\": \"moon-phase\""));
        QCOMPARE(QJsonDocument::fromJson(text).object().value("version").toInt(), 1);

        // Moving, choosing and removing change only the widget named.
        WidgetPlacement moved = a;
        moved.position = {7, 8};
        WidgetPlacement chosen = b;
        chosen.configuration = {{"utility", "tide"}};
        QCOMPARE(WidgetPlacements::apply({{Kind::move, moved}, {Kind::configure, chosen}}, 0).outcome, Outcome::written);
        QCOMPARE(WidgetPlacements::load(), (QList<WidgetPlacement>{moved, chosen}));
        // Here a still has its old position, while the stored widget has moved to (7, 8). The
        // removal works all the same, so it can't depend on the whole value being equal.
        QCOMPARE(WidgetPlacements::apply({{Kind::remove, a}}, 0).outcome, Outcome::written);
        QCOMPARE(WidgetPlacements::load(), QList<WidgetPlacement>{chosen});
    }

    void badEntriesAreSkipped()
    {
        // Of the four entries only "b" is usable: the first has an unknown kind, the second has no
        // id and the last is a bare number. Within "b", 1e300 does not fit an int and "x" is no
        // number, so both coordinates become 0. The face 7 is not a string and is dropped, while
        // the theme beside it stays. No defaults are filled in for missing keys, and the missing
        // version does no harm.
        write(path(), R"({"widgets":[{"id":"a","kind":"NoSuchWidget"},{"kind":"CompactWidget"},
                  {"id":"b","kind":"CompactWidget","x":1e300,"y":"x","configuration":{"face":7,"theme":"__follow__"}},
                  42]})");
        const QList<WidgetPlacement> list = WidgetPlacements::load();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().id, QStringLiteral("b"));
        QCOMPARE(list.first().position, QPoint(0, 0));
        QCOMPARE(list.first().configuration, (QMap<QString, QString>{{"theme", "__follow__"}}));
    }

    void aFileOfTheWrongShapeIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // The first two rows can't be parsed at all. The other three are well-formed JSON but lack
        // an object with a list under "widgets". Both sorts count as damaged, unlike a single bad
        // entry inside a good list, which is merely skipped.
        QTest::newRow("not JSON") << QByteArray("{ not json");
        QTest::newRow("torn") << QByteArray("{\"version\":1,\"widgets\":[{\"id\":\"a\",\"kind\":\"Compa");
        QTest::newRow("a list") << QByteArray(R"([{"id":"a","kind":"CompactWidget"}])");
        QTest::newRow("widgets not a list") << QByteArray(R"({"version":1,"widgets":{"a":{"kind":"CompactWidget"}}})");
        QTest::newRow("a string") << QByteArray(R"("widgets")");
    }
    void aFileOfTheWrongShapeIsKeptAside()
    {
        QFETCH(QByteArray, contents);
        write(path(), contents);
        QCOMPARE(WidgetPlacements::read().state, WidgetPlacements::FileState::damaged);
        QVERIFY(WidgetPlacements::load().isEmpty());
        const WidgetPlacement added = *WidgetPlacement::make(QStringLiteral("CompactWidget"), {});
        // Reading left the damaged file where it was; it is apply() that moves it aside and then
        // starts a new file holding just the added widget. The old bytes are kept exactly, so a
        // user's widgets could still be recovered by hand.
        const WidgetPlacements::Result result = WidgetPlacements::apply({{Kind::add, added}}, 0);
        QCOMPARE(result.outcome, Outcome::written);
        QCOMPARE(result.keptAside, path() + QStringLiteral(".corrupt"));
        QCOMPARE(bytes(result.keptAside), contents);
        QCOMPARE(WidgetPlacements::load(), QList<WidgetPlacement>{added});
        // A second damaged file does not replace the first one kept.
        write(path(), "[]");
        // Even an empty list of changes sets a damaged file aside. As ".corrupt" is taken, the
        // next free name is ".corrupt.1".
        QCOMPARE(WidgetPlacements::apply({}, 0).keptAside, path() + QStringLiteral(".corrupt.1"));
        QCOMPARE(bytes(path() + QStringLiteral(".corrupt")), contents);
        QVERIFY(!QFileInfo::exists(path()));  // with nothing to write, nothing is written
    }

    void aPipeAtTheNameIsNeitherOpenedNorReplaced()
    {
        // init() removed the folder, and mkfifo() does not create missing parents.
        QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
        QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        // Opening a pipe for reading normally blocks until someone opens it for writing, which
        // nobody does here, so the type has to be checked before the open. The state is unreadable
        // and not damaged: a damaged file is moved aside and replaced, this one is left alone and
        // apply() fails.
        QCOMPARE(WidgetPlacements::read().state, WidgetPlacements::FileState::unreadable);
        const WidgetPlacement added = *WidgetPlacement::make(QStringLiteral("CompactWidget"), {});
        QCOMPARE(WidgetPlacements::apply({{Kind::add, added}}, 0).outcome, Outcome::failed);
        // Had apply() written over the name, a regular file would now be there.
        QVERIFY(!QFileInfo(path()).isFile());
    }

    void aFutureFileKeepsWhatItDoesNotKnow()
    {
        const QString fixture = QStringLiteral(HORVEX_FIXTURES_DIR "/widgets/future-widgets.json");
        write(path(), bytes(fixture));
        const QJsonObject before = QJsonDocument::fromJson(bytes(fixture)).object();
        const QJsonArray entriesBefore = before.value("widgets").toArray();

        // What this version can show of it.
        const QList<WidgetPlacement> shown = WidgetPlacements::load();
        // The two widgets shown are entries 0 and 2 of the stored list. Positions in the loaded
        // list therefore don't match positions in the file, and changes have to be matched by id.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).id, QStringLiteral("clock-1"));
        QCOMPARE(shown.at(0).configuration, (QMap<QString, QString>{{"face", "binary"}, {"theme", "__follow__"}}));
        QCOMPARE(shown.at(1).id, QStringLiteral("utility-1"));

        WidgetPlacement moved = shown.at(0);
        moved.position = {300, 310};
        WidgetPlacement chosen = shown.at(1);
        chosen.configuration = {{"utility", "tide"}};
        const WidgetPlacement added = *WidgetPlacement::make(QStringLiteral("StandardWidget"), {5, 5});
        QCOMPARE(WidgetPlacements::apply({{Kind::move, moved}, {Kind::configure, chosen}, {Kind::add, added}}, 0).outcome,
                 Outcome::written);

        const QJsonObject after = QJsonDocument::fromJson(bytes(path())).object();
        // A new file gets version 1, but an existing higher version is not lowered, and top-level
        // keys such as "layout" are carried over.
        QCOMPARE(after.value("version").toInt(), 2);
        QCOMPARE(after.value("layout"), before.value("layout"));
        const QJsonArray entries = after.value("widgets").toArray();
        QCOMPARE(entries.size(), entriesBefore.size() + 1);
        // Untouched entries, whatever they are, stay exactly as they were.
        for (int i : {1, 3, 4})
            QCOMPARE(entries.at(i), entriesBefore.at(i));
        // A changed entry changes only in what was changed.
        QJsonObject clock = entriesBefore.at(0).toObject();
        clock.insert("x", 300);
        clock.insert("y", 310);
        QCOMPARE(entries.at(0).toObject(), clock);
        QJsonObject utility = entriesBefore.at(2).toObject();
        // The new choice is merged into the stored configuration. Replacing the whole object with
        // the one from the placement would lose keys this version does not know.
        QJsonObject configuration = utility.value("configuration").toObject();
        configuration.insert("utility", "tide");
        utility.insert("configuration", configuration);
        QCOMPARE(entries.at(2).toObject(), utility);
        QCOMPARE(entries.at(5).toObject().value("id").toString(), added.id);

        // Removing one widget leaves every other entry.
        QCOMPARE(WidgetPlacements::apply({{Kind::remove, moved}}, 0).outcome, Outcome::written);
        const QJsonArray left = QJsonDocument::fromJson(bytes(path())).object().value("widgets").toArray();
        // One entry was added and one removed, so the count is back to the original. The former
        // entry 1 moves up to the front.
        QCOMPARE(left.size(), entriesBefore.size());
        QCOMPARE(left.at(0), entriesBefore.at(1));
    }

    // Two hosts (two sessions on one home folder) each know the file as it was
    // when they started; neither may drop the other's widgets.
    void twoHostsKeepEachOthersWidgets_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("the second host adds a widget") << int(Kind::add);
        QTest::newRow("the second host moves its widget") << int(Kind::move);
        QTest::newRow("the second host sets a choice") << int(Kind::configure);
        QTest::newRow("the second host removes its widget") << int(Kind::remove);
    }
    void twoHostsKeepEachOthersWidgets()
    {
        QFETCH(int, change);
        const WidgetPlacement mine = *WidgetPlacement::make(QStringLiteral("CompactWidget"), {10, 10});
        QCOMPARE(WidgetPlacements::apply({{Kind::add, mine}}, 0).outcome, Outcome::written);
        // This snapshot holds one widget and is not refreshed while the first host adds three
        // more. If apply() wrote out a host's own list instead of changing the file's current
        // content, those three would vanish.
        const QList<WidgetPlacement> secondHostSaw = WidgetPlacements::load();

        QList<WidgetPlacement> theirs;
        for (const char* kind : {"StandardWidget", "ShowcaseUtilityWidget", "ShowcaseWidget"}) {
            theirs.append(*WidgetPlacement::make(QString::fromLatin1(kind), {}));
            QCOMPARE(WidgetPlacements::apply({{Kind::add, theirs.last()}}, 0).outcome, Outcome::written);
        }

        WidgetPlacement target = change == int(Kind::add) ? *WidgetPlacement::make(QStringLiteral("CompactUtilityWidget"), {})
                                                          : secondHostSaw.first();
        // Position and choices are both altered in every row, although a move may store only the
        // position and a configure only the choices. The expected list below shows which of the
        // two gets through.
        target.position = {44, 55};
        target.configuration.insert(QStringLiteral("face"), QStringLiteral("tide"));
        QCOMPARE(WidgetPlacements::apply({{Kind(change), target}}, 0).outcome, Outcome::written);

        const QList<WidgetPlacement> stored = WidgetPlacements::load();
        // Checked before the full comparison so that a failure names the kind of the widget that
        // was lost.
        for (const WidgetPlacement& p : theirs)
            QVERIFY2(stored.contains(p), qPrintable(p.kind));
        QList<WidgetPlacement> expected{mine};
        if (change == int(Kind::add))
            expected.append(target);
        else if (change == int(Kind::remove))
            expected.clear();
        else if (change == int(Kind::move))
            expected.first().position = target.position;
        else
            expected.first().configuration = target.configuration;
        expected.append(theirs);
        // New widgets go to the end of the file. With the target at index 1 of five, move(1, 4)
        // turns mine, target, three others into mine, three others, target.
        if (change == int(Kind::add))
            expected.move(1, expected.size() - 1);
        QCOMPARE(stored, expected);
    }

    void aTakenLockWritesNothing()
    {
        const WidgetPlacement first = *WidgetPlacement::make(QStringLiteral("CompactWidget"), {});
        // Besides giving the file some content to compare, this first write creates the folder in
        // which the lock file below is placed.
        QCOMPARE(WidgetPlacements::apply({{Kind::add, first}}, 0).outcome, Outcome::written);
        const QByteArray before = bytes(path());
        // The lock's name is an agreement between hosts: the file's own path plus ".lock". A
        // second QLockFile is refused even within one process, so one test can play both sides.
        QLockFile other(path() + QStringLiteral(".lock"));
        QVERIFY(other.tryLock(0));
        const WidgetPlacement second = *WidgetPlacement::make(QStringLiteral("StandardWidget"), {});
        QCOMPARE(WidgetPlacements::apply({{Kind::add, second}}, 0).outcome, Outcome::busy);
        QCOMPARE(bytes(path()), before);
        other.unlock();
        // A change refused as busy is not queued; the caller has to apply it again. The list below
        // holds the second widget just once.
        QCOMPARE(WidgetPlacements::apply({{Kind::add, second}}, 0).outcome, Outcome::written);
        QCOMPARE(WidgetPlacements::load(), (QList<WidgetPlacement>{first, second}));
    }

    void legacyFaceResolves()
    {
        WidgetPlacement p = *WidgetPlacement::make(QStringLiteral("CompactWidget"), {});
        p.configuration.insert(QStringLiteral("face"), QStringLiteral("minimalist"));
        p.configuration.insert(QStringLiteral("variant"), QStringLiteral("__default__"));
        const ClockWidgetIntent intent = p.clockIntent();
        // The old id "minimalist" is now a style of the face "braun". The intent keeps the old
        // name for display but reports the new face id, and the style comes from the old face id
        // even though the stored variant is "__default__".
        QCOMPARE(intent.face->name, QStringLiteral("Minimalist"));
        QCOMPARE(intent.faceID(), QStringLiteral("braun"));
        QCOMPARE(intent.variantID(), std::optional<QString>("minimalist"));
    }

    void dialogForAClock()
    {
        WidgetPlacement p = *WidgetPlacement::make(QStringLiteral("CompactWidget"), {});
        p.configuration.insert(QStringLiteral("face"), QStringLiteral("braun"));
        p.configuration.insert(QStringLiteral("variant"), QStringLiteral("glass"));
        WidgetConfigurationDialog dialog(p);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Small Clock"));
        // The boxes are found by object name, so these names can't change without changing the
        // tests. The same pointers are used after the face changes, which requires the dialog to
        // refill its boxes rather than replace them.
        auto* face = dialog.findChild<QComboBox*>(QStringLiteral("config-face"));
        auto* theme = dialog.findChild<QComboBox*>(QStringLiteral("config-theme"));
        auto* language = dialog.findChild<QComboBox*>(QStringLiteral("config-language"));
        auto* variant = dialog.findChild<QComboBox*>(QStringLiteral("config-variant"));
        QVERIFY(face && theme && language && variant);
        QCOMPARE(itemIDs(face), ids(FaceQuery{ClockWidgetKind::compact}.suggestedEntities()));
        QCOMPARE(face->currentData().toString(), QStringLiteral("braun"));
        QCOMPARE(face->currentText(), FaceRegistry::descriptor("braun")->name);
        // The Classic face's theme is fixed; its styles are its own.
        QCOMPARE(itemIDs(theme), QStringList{"__follow__"});
        QCOMPARE(theme->currentText(), QStringLiteral("Follow App"));
        QCOMPARE(itemIDs(variant), (QStringList{"__default__", "braun", "minimalist", "glass"}));
        QCOMPARE(variant->currentData().toString(), QStringLiteral("glass"));
        QCOMPARE(itemIDs(language), QStringList{"__follow__"});

        // Choosing another face asks the dependent lists again.
        choose(face, QStringLiteral("wordclock"));
        QCOMPARE(itemIDs(theme), ids(ThemeQuery{QStringLiteral("wordclock")}.suggestedEntities()));
        // The comparison with the query would also pass if both sides held a single entry. The
        // counts here and for the languages make sure that the lists really grew.
        QVERIFY(theme->count() > 1);
        QCOMPARE(itemIDs(language), ids(LanguageQuery{QStringLiteral("wordclock")}.suggestedEntities()));
        QVERIFY(language->count() > 2);
        QCOMPARE(itemIDs(variant), ids(VariantQuery{QStringLiteral("wordclock")}.suggestedEntities()));
        // The style "glass" is not offered by the word clock: back to "Default".
        QCOMPARE(variant->currentData().toString(), QStringLiteral("__default__"));
        choose(language, QStringLiteral("de"));
        choose(theme, FacePalette::all().at(2).id);
        // A choice still offered by the next face stays; one it does not offer falls back.
        const QString palette = FacePalette::all().at(2).id;
        QString keeps, drops;
        // Finds one face that offers the chosen palette and one that does not, without tying the
        // test to particular faces; the last match of each sort wins. The word clock is left out
        // because it is already selected, and choosing it again would change nothing.
        for (const WidgetEntity& e : FaceQuery{ClockWidgetKind::compact}.suggestedEntities()) {
            if (e.id == QLatin1String("wordclock"))
                continue;
            const bool offered = ids(ThemeQuery{e.id}.suggestedEntities()).contains(palette);
            (offered ? keeps : drops) = e.id;
        }
        // Without a face of each sort, one of the two cases below could not be tested.
        QVERIFY(!keeps.isEmpty() && !drops.isEmpty());
        choose(face, keeps);
        QCOMPARE(theme->currentData().toString(), palette);
        // Which languages and styles are offered depends on the face found above, so those two
        // values are taken from the boxes. Face and theme are known and are stated outright.
        QCOMPARE(dialog.configuration(),
                 (QMap<QString, QString>{{"face", keeps},
                                         {"theme", palette},
                                         {"language", language->currentData().toString()},
                                         {"variant", variant->currentData().toString()}}));
        choose(face, drops);
        QCOMPARE(theme->currentData().toString(), QStringLiteral("__follow__"));
    }

    void dialogKeepsALegacyFace()
    {
        WidgetPlacement p = *WidgetPlacement::make(QStringLiteral("StandardWidget"), {});
        p.configuration.insert(QStringLiteral("face"), QStringLiteral("minimalist"));
        WidgetConfigurationDialog dialog(p);
        auto* face = dialog.findChild<QComboBox*>(QStringLiteral("config-face"));
        // Although clockIntent() resolves this id to "braun", the dialog shows and returns the
        // stored one, so opening it does not rewrite the user's choice.
        QCOMPARE(face->currentData().toString(), QStringLiteral("minimalist"));
        QCOMPARE(face->currentText(), QStringLiteral("Minimalist"));
        QCOMPARE(dialog.configuration().value(QStringLiteral("face")), QStringLiteral("minimalist"));
    }

    void dialogForAUtility()
    {
        WidgetPlacement p = *WidgetPlacement::make(QStringLiteral("StandardUtilityWidget"), {});
        p.configuration.insert(QStringLiteral("utility"), QStringLiteral("seven-day-forecast")); // not offered
        WidgetConfigurationDialog dialog(p);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Medium Instrument"));
        auto* utility = dialog.findChild<QComboBox*>(QStringLiteral("config-utility"));
        QVERIFY(utility);
        // A utility widget has a single choice, so the clock's face box must not exist at all, and
        // the configuration below contains just the one key.
        QVERIFY(!dialog.findChild<QComboBox*>(QStringLiteral("config-face")));
        QCOMPARE(itemIDs(utility), ids(UtilityQuery::forTier(WidgetTier::medium).suggestedEntities()));
        // Unlike the old face id above, a utility that is not offered is not kept: the box starts
        // on "tide" instead.
        QCOMPARE(utility->currentData().toString(), QStringLiteral("tide"));
        choose(utility, QStringLiteral("world-moments"));
        QCOMPARE(dialog.configuration(), (QMap<QString, QString>{{"utility", "world-moments"}}));
    }
};

// With Qt Widgets in use, this macro creates a QApplication before the tests run, which the
// dialogs need. The .moc file has to be included because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_MAIN(TestWidgetPlacements)
#include "tst_WidgetPlacements.moc"
