// The clock widgets' choices: the face lists per size, the theme, language and
// style lists that follow the chosen face, the defaults seeded from the user's
// settings, and how an intent's stored choices become the ids a widget draws.

#include "ClockWidgetIntent.h"
#include "Catalogs/WidgetCatalog.h"
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace horvex;

// Qt has to know these types before they can be columns of a test table and be fetched again by
// QFETCH.
Q_DECLARE_METATYPE(ClockWidgetKind)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Keeps the order of the list, so every comparison made through it checks the order as well as the
// members.
QStringList ids(const QList<WidgetEntity>& list)
{
    QStringList out;
    for (const WidgetEntity& e : list)
        out << e.id;
    return out;
}

// Only for ids of registered faces, as the lookup's result is used without a check.
QString nameOf(const QString& faceID)
{
    return FaceRegistry::descriptor(faceID)->name;
}

// A null pointer stands for a choice the user never made. Otherwise the entity has an id and an
// empty name, which is enough because the intent tests compare ids only.
std::optional<WidgetEntity> entity(const char* id)
{
    if (!id)
        return std::nullopt;
    return WidgetEntity{QString::fromLatin1(id), QString()};
}

} // namespace

// The tests share one temporary configuration folder and the process's default locale. Settings
// are written with storeSettings() and removed before each test, so a query sees just what its own
// test stored. Most tests then ask a query for its list, for the entities of given ids or for its
// default, and the later ones check how an intent combines these.
class TestClockWidgetIntent : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    void storeSettings(const HorvexSettings& settings) { QVERIFY(settings.save(HorvexSettings::sharedDefaults())); }
    // Asks the store for its file's path instead of building it here. There may be no file yet, so
    // the result of the removal is not looked at.
    void clearSettings() { QFile::remove(DefaultsStore::suite(HorvexSettings::appGroupID())->filePath()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Has to be set before the first init() deletes a settings file, so that a store which
        // follows this variable works in the temporary folder and not in the developer's own.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        // The language names expected below are English, whatever the locale of the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Qt Test calls this before every test function and every row of a table, so a default stored
    // by one row cannot reach the next.
    void init() { clearSettings(); }

    void faceLists_data()
    {
        QTest::addColumn<ClockWidgetKind>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("compact") << ClockWidgetKind::compact
                                 << QStringList{"binary", "braun", "wordclock", "spoken", "moon-track"};
        // Neither binary nor wordclock is offered at this size. The default and intent tests below
        // build on that.
        QTest::newRow("standard") << ClockWidgetKind::standard << QStringList{"spoken", "cipher", "tide", "day-arc"};
        // "mandaza" names no registered face and is left out.
        QTest::newRow("showcase") << ClockWidgetKind::showcase
                                  << QStringList{"wordclock", "binary", "cosmic", "ascii-globe", "concentric",
                                                 "moon-track", "tide"};
        QTest::newRow("extra large") << ClockWidgetKind::extraLarge
                                     << QStringList{"binary", "cosmic", "ascii-globe", "concentric", "moon-track",
                                                    "tide"};
        // The lock screen offers no faces at all, which is why it has no default either.
        QTest::newRow("lock screen") << ClockWidgetKind::lockScreen << QStringList{};
    }
    void faceLists()
    {
        QFETCH(ClockWidgetKind, kind);
        QFETCH(QStringList, expected);
        const QList<WidgetEntity> list = FaceQuery{kind}.suggestedEntities();
        QCOMPARE(ids(list), expected);
        // Both ways of asking for the list have to give the same faces in the same order.
        QCOMPARE(ids(FaceQuery{kind}.results()), expected);
        for (const WidgetEntity& e : list)
            QCOMPARE(e.name, nameOf(e.id));
    }

    void faceResolution_data()
    {
        QTest::addColumn<ClockWidgetKind>("kind");
        QTest::addColumn<QStringList>("requested");
        QTest::addColumn<QStringList>("expected");
        // The standard list does not contain this id, yet a stored choice of it still resolves. It
        // is accepted when asked for but never suggested.
        QTest::newRow("minimalist alone") << ClockWidgetKind::standard << QStringList{"minimalist"}
                                          << QStringList{"minimalist"};
        // Requested first but returned last: the offered faces come before it.
        QTest::newRow("minimalist last") << ClockWidgetKind::compact << QStringList{"minimalist", "wordclock"}
                                         << QStringList{"wordclock", "minimalist"};
        // The result follows the size's own list, where binary stands before spoken, and not the
        // order of the request.
        QTest::newRow("collection order") << ClockWidgetKind::compact << QStringList{"spoken", "binary"}
                                          << QStringList{"binary", "spoken"};
        QTest::newRow("duplicate once") << ClockWidgetKind::compact << QStringList{"braun", "braun"}
                                        << QStringList{"braun"};
        // Dropped for two different reasons: cipher is a face of another size, and Binary differs
        // from the offered id by its capital letter.
        QTest::newRow("not offered dropped") << ClockWidgetKind::compact << QStringList{"cipher", "Binary"}
                                             << QStringList{};
        // No face is offered here, so wordclock is dropped, but minimalist is accepted at this
        // size too.
        QTest::newRow("lock screen minimalist") << ClockWidgetKind::lockScreen
                                                << QStringList{"wordclock", "minimalist"}
                                                << QStringList{"minimalist"};
    }
    void faceResolution()
    {
        QFETCH(ClockWidgetKind, kind);
        QFETCH(QStringList, requested);
        QFETCH(QStringList, expected);
        const QList<WidgetEntity> list = FaceQuery{kind}.entities(requested);
        QCOMPARE(ids(list), expected);
        // Its name is compared with a literal, since it does not come from the size's list as the
        // other names do. It is always the last entry.
        if (expected.contains("minimalist"))
            QCOMPARE(list.last().name, QStringLiteral("Minimalist"));
    }

    void defaultFace_data()
    {
        QTest::addColumn<ClockWidgetKind>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        // The fallback is not simply the first face offered: the compact list begins with binary.
        QTest::newRow("compact, nothing stored") << ClockWidgetKind::compact << QString() << "wordclock";
        QTest::newRow("compact, stored binary") << ClockWidgetKind::compact << "binary" << "binary";
        // A stored default counts only if the size offers it. The compact list has no cipher, so
        // the fallback is used.
        QTest::newRow("compact, stored not offered") << ClockWidgetKind::compact << "cipher" << "wordclock";
        QTest::newRow("standard, nothing stored") << ClockWidgetKind::standard << QString() << "spoken";
        QTest::newRow("standard, stored tide") << ClockWidgetKind::standard << "tide" << "tide";
        // This size does not offer wordclock, so its fallback is a different face.
        QTest::newRow("extra large, nothing stored") << ClockWidgetKind::extraLarge << QString() << "binary";
        QTest::newRow("showcase, stored cosmic") << ClockWidgetKind::showcase << "cosmic" << "cosmic";
    }
    void defaultFace()
    {
        QFETCH(ClockWidgetKind, kind);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        HorvexSettings settings;
        // An empty cell means that no entry is made at all, which is not the same as storing an
        // empty id.
        if (!stored.isEmpty())
            settings.widgetDefaultFaceIDs.insert(rawValue(kind), stored);
        storeSettings(settings);
        const auto result = FaceQuery{kind}.defaultResult();
        // Checked before the result is used, because a size may have no default.
        QVERIFY(result);
        QCOMPARE(result->id, expected);
        QCOMPARE(result->name, nameOf(expected));
    }

    void defaultFollowsTheStoreAtOnce()
    {
        // A default chosen in the app since the last call takes effect without a restart.
        QCOMPARE(FaceQuery{ClockWidgetKind::compact}.defaultResult()->id, QStringLiteral("wordclock"));
        // The first call above has already answered wordclock from an empty store. If a query kept
        // that answer, the second call would still return it after the save.
        HorvexSettings settings;
        settings.widgetDefaultFaceIDs.insert(rawValue(ClockWidgetKind::compact), QStringLiteral("spoken"));
        storeSettings(settings);
        QCOMPARE(FaceQuery{ClockWidgetKind::compact}.defaultResult()->id, QStringLiteral("spoken"));
    }

    // The query gives nothing here, while an intent of the same kind still falls back to
    // wordclock, as the intents table shows.
    void lockScreenHasNoDefault() { QVERIFY(!FaceQuery{ClockWidgetKind::lockScreen}.defaultResult()); }

    void unknownCollectionIsLoggedNotFatal()
    {
        // Must come before the call that logs. It also makes the test fail if the warning does not
        // appear, so the message is checked and not just hidden.
        QTest::ignoreMessage(QtWarningMsg, "Unknown widget collection id no-such-collection");
        QVERIFY(ClockWidgetOptions::faceEntities(QStringLiteral("no-such-collection")).isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "Unknown widget collection id nope");
        // With no collection to consult, the answer is the fallback of the kind, the same face
        // that compact uses when nothing is stored.
        QCOMPARE(ClockWidgetOptions::defaultFaceID(QStringLiteral("nope"), ClockWidgetKind::compact),
                 QStringLiteral("wordclock"));
    }

    void themeLists()
    {
        // The list every face without a theme rule of its own should get: "Follow App", then all
        // palettes in their catalog order.
        QList<WidgetEntity> expected{ClockWidgetSentinels::follow()};
        for (const FacePalette& p : FacePalette::all())
            expected.append({p.id, p.name});
        // No face chosen yet and a face nobody knows are treated alike: both offer the full list.
        QCOMPARE(ThemeQuery{std::nullopt}.suggestedEntities(), expected);
        QCOMPARE(ThemeQuery{QStringLiteral("no-such-face")}.suggestedEntities(), expected);
        // Looks for a face by its behaviour, so the test does not depend on the id of a particular
        // one. The first match is enough.
        for (const FaceDescriptor& d : FaceRegistry::descriptors())
            if (d.themeBehavior == FaceThemeBehavior::global) {
                QCOMPARE(ThemeQuery{d.id}.suggestedEntities(), expected);
                break;
            }
        // A fixed theme offers only "Follow App".
        QCOMPARE(ThemeQuery{QStringLiteral("braun")}.suggestedEntities(),
                 QList<WidgetEntity>{ClockWidgetSentinels::follow()});

        // A face of its own palettes lists them after "Follow App".
        const FaceDescriptor* custom = nullptr;
        for (const FaceDescriptor& d : FaceRegistry::descriptors())
            if (d.themeBehavior == FaceThemeBehavior::custom) {
                // Keeps an address inside the list of descriptors, so descriptors() has to hand
                // out a lasting list and not a temporary copy.
                custom = &d;
                break;
            }
        // The checks below need such a face, so the test fails here if none is registered.
        QVERIFY(custom);
        const QList<WidgetEntity> list = ThemeQuery{custom->id}.suggestedEntities();
        QCOMPARE(list.first(), ClockWidgetSentinels::follow());
        QCOMPARE(list.size(), custom->customPalettes.size() + 1);
        // "Follow App" takes place 0, so palette i is found at i + 1.
        for (qsizetype i = 0; i < custom->customPalettes.size(); ++i)
            QCOMPARE(list.at(i + 1).id, custom->customPalettes.at(i).id);
    }

    void themeResolution()
    {
        // Needs a catalog of at least two palettes.
        const FacePalette palette = FacePalette::all().at(1);
        const QList<WidgetEntity> got =
            ThemeQuery{QStringLiteral("binary")}.entities({"__follow__", "no-such-palette", palette.id});
        // The unknown id is left out without an error, and the palette's name is filled in
        // although only its id was given.
        QCOMPARE(got, (QList<WidgetEntity>{ClockWidgetSentinels::follow(), {palette.id, palette.name}}));
        // Nothing requested gives nothing back; "Follow App" is not added on its own.
        QVERIFY(ThemeQuery{QStringLiteral("binary")}.entities({}).isEmpty());
        // A repeated id is kept here, unlike in FaceQuery, where braun requested twice comes back
        // once.
        QCOMPARE(ThemeQuery{QStringLiteral("binary")}.entities({palette.id, palette.id}).size(), 2);
        // The palette exists, but a face with a fixed theme does not offer it, so only the
        // sentinel is left.
        QCOMPARE(ThemeQuery{QStringLiteral("braun")}.entities({"__follow__", palette.id}),
                 QList<WidgetEntity>{ClockWidgetSentinels::follow()});
        // A dropped palette is not replaced by "Follow App" either; the list is simply empty.
        QVERIFY(ThemeQuery{QStringLiteral("braun")}.entities({palette.id}).isEmpty());
    }

    void languageLists()
    {
        const FaceDescriptor wordclock = *FaceRegistry::descriptor(QStringLiteral("wordclock"));
        // With fewer languages the order and count checks below would show little.
        QVERIFY(wordclock.languages.size() >= 2);
        const QList<WidgetEntity> list = LanguageQuery{wordclock.id}.suggestedEntities();
        QCOMPARE(list.size(), wordclock.languages.size() + 1);
        QCOMPARE(list.first(), ClockWidgetSentinels::follow());
        QCOMPARE(list.at(1).id, wordclock.languages.at(0));
        QCOMPARE(LanguageQuery{wordclock.id}.entities({"de"}), (QList<WidgetEntity>{{"de", "German"}}));
        // value(0) gives an empty entity for an empty list, so a missing language fails the
        // comparison instead of reading past the end.
        QCOMPARE(LanguageQuery{wordclock.id}.entities({"fr"}).value(0).name, QStringLiteral("French"));
        // A code no locale names is shown as itself.
        QCOMPARE(LanguageQuery{wordclock.id}.entities({"ipa"}), (QList<WidgetEntity>{{"ipa", "ipa"}}));
        // Names follow the current locale; ids do not.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(LanguageQuery{wordclock.id}.entities({"de"}), (QList<WidgetEntity>{{"de", "Deutsch"}}));
        // The default locale belongs to the whole process, so it is set back for the tests that
        // follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

        // Without a face there are no languages to offer. This differs from themes, where a
        // missing face still gets every palette.
        QCOMPARE(LanguageQuery{std::nullopt}.suggestedEntities(), QList<WidgetEntity>{ClockWidgetSentinels::follow()});
        // This face offers no languages, so de is dropped and the sentinel alone remains.
        QCOMPARE(LanguageQuery{QStringLiteral("binary")}.entities({"de", "__follow__"}),
                 QList<WidgetEntity>{ClockWidgetSentinels::follow()});
    }

    void styleLists()
    {
        // Styles have a sentinel of their own, "Default" instead of "Follow App", and it comes
        // first. The face's own id is also the id of one of its styles.
        QCOMPARE(ids(VariantQuery{QStringLiteral("braun")}.suggestedEntities()),
                 (QStringList{"__default__", "braun", "minimalist", "glass"}));
        // A missing or unknown face leaves just the sentinel, as with languages.
        QCOMPARE(VariantQuery{std::nullopt}.suggestedEntities(),
                 QList<WidgetEntity>{ClockWidgetSentinels::byDefault()});
        QCOMPARE(VariantQuery{QStringLiteral("no-such-face")}.suggestedEntities(),
                 QList<WidgetEntity>{ClockWidgetSentinels::byDefault()});
        // Requested with glass first, returned with the sentinel first: the result follows the
        // list of styles. The unknown ipa is dropped.
        QCOMPARE(ids(VariantQuery{QStringLiteral("braun")}.entities({"glass", "__default__", "ipa"})),
                 (QStringList{"__default__", "glass"}));
        // The style belongs to another face, and nothing is put in its place.
        QVERIFY(VariantQuery{QStringLiteral("binary")}.entities({"glass"}).isEmpty());
    }

    void sentinelDefaults()
    {
        // The default is the sentinel whatever the face: one with a global choice of themes, one
        // with a fixed theme, or one that is not registered.
        for (const char* face : {"binary", "braun", "no-such-face"}) {
            const std::optional<QString> f = QString::fromLatin1(face);
            QCOMPARE(ThemeQuery{f}.defaultResult(), ClockWidgetSentinels::follow());
            QCOMPARE(LanguageQuery{f}.defaultResult(), ClockWidgetSentinels::follow());
            QCOMPARE(VariantQuery{f}.defaultResult(), ClockWidgetSentinels::byDefault());
        }
        QCOMPARE(ClockWidgetSentinels::follow().name, QStringLiteral("Follow App"));
        QCOMPARE(ClockWidgetSentinels::byDefault().name, QStringLiteral("Default"));
    }

    // Each row gives the stored choices and the ids they must become. An empty theme or style id
    // means that the widget names none of its own.
    void intents_data()
    {
        QTest::addColumn<ClockWidgetKind>("kind");
        QTest::addColumn<std::optional<WidgetEntity>>("face");
        QTest::addColumn<std::optional<WidgetEntity>>("theme");
        QTest::addColumn<std::optional<WidgetEntity>>("variant");
        QTest::addColumn<QString>("faceID");
        QTest::addColumn<std::optional<QString>>("themeID");
        QTest::addColumn<std::optional<QString>>("variantID");
        // A typed empty value, because a cell must have exactly its column's type and a bare
        // std::nullopt does not.
        const std::optional<QString> none;
        const QString bio = FacePalette::bio().id;
        QTest::newRow("compact, no choices") << ClockWidgetKind::compact << entity(nullptr) << entity(nullptr)
                                             << entity(nullptr) << "wordclock" << none << none;
        QTest::newRow("standard, no choices") << ClockWidgetKind::standard << entity(nullptr) << entity(nullptr)
                                              << entity(nullptr) << "spoken" << none << none;
        QTest::newRow("showcase, no choices") << ClockWidgetKind::showcase << entity(nullptr) << entity(nullptr)
                                              << entity(nullptr) << "wordclock" << none << none;
        QTest::newRow("extra large, no choices") << ClockWidgetKind::extraLarge << entity(nullptr)
                                                 << entity(nullptr) << entity(nullptr) << "binary" << none << none;
        // A face the size does not offer counts as no choice: binary is missing from the standard
        // list, so the size's fallback is drawn.
        QTest::newRow("standard, face not offered") << ClockWidgetKind::standard << entity("binary")
                                                    << entity(nullptr) << entity(nullptr) << "spoken" << none << none;
        // The chosen face is ignored, since the lock screen offers none, and wordclock is drawn
        // instead.
        QTest::newRow("lock screen, any face") << ClockWidgetKind::lockScreen << entity("binary") << entity(nullptr)
                                               << entity(nullptr) << "wordclock" << none << none;
        // Choosing a sentinel gives the same ids as choosing nothing: its own id is never passed
        // on to the widget.
        QTest::newRow("sentinels") << ClockWidgetKind::compact << entity("binary") << entity("__follow__")
                                   << entity("__default__") << "binary" << none << none;
        QTest::newRow("palette passes") << ClockWidgetKind::compact << entity("binary")
                                        << std::optional<WidgetEntity>(WidgetEntity{bio, {}}) << entity(nullptr)
                                        << "binary" << std::optional<QString>(bio) << none;
        // Theme and style are judged separately. The fixed theme drops the palette, while glass is
        // a style of this face and is kept.
        QTest::newRow("fixed theme drops palette") << ClockWidgetKind::compact << entity("braun")
                                                   << std::optional<WidgetEntity>(WidgetEntity{bio, {}})
                                                   << entity("glass") << "braun" << none
                                                   << std::optional<QString>("glass");
        // The legacy face becomes the Classic face's Minimalist style where the size offers it...
        QTest::newRow("minimalist on compact") << ClockWidgetKind::compact << entity("minimalist") << entity(nullptr)
                                               << entity(nullptr) << "braun" << none
                                               << std::optional<QString>("minimalist");
        // ... and the size's fallback where it does not, the widget's own style kept.
        QTest::newRow("minimalist on standard") << ClockWidgetKind::standard << entity("minimalist")
                                                << entity(nullptr) << entity(nullptr) << "spoken" << none << none;
    }
    void intents()
    {
        QFETCH(ClockWidgetKind, kind);
        QFETCH(std::optional<WidgetEntity>, face);
        QFETCH(std::optional<WidgetEntity>, theme);
        QFETCH(std::optional<WidgetEntity>, variant);
        QFETCH(QString, faceID);
        QFETCH(std::optional<QString>, themeID);
        QFETCH(std::optional<QString>, variantID);
        // The fields are filled by position: kind, face, theme, language, style. The fourth is
        // left empty, so languageID() must be empty in every row.
        ClockWidgetIntent intent{kind, face, theme, std::nullopt, variant};
        QCOMPARE(intent.faceID(), faceID);
        QCOMPARE(intent.themeID(), themeID);
        QCOMPARE(intent.variantID(), variantID);
        QCOMPARE(intent.languageID(), std::optional<QString>());
    }

    void languageChoicePassesUnchanged()
    {
        // The intent does not check the language against the face: binary offers none and the code
        // is made up, yet it is passed on. Only the sentinel turns into no language.
        ClockWidgetIntent intent{ClockWidgetKind::compact, WidgetEntity{"binary", {}}, std::nullopt,
                                 WidgetEntity{"xx-unknown", {}}, std::nullopt};
        QCOMPARE(intent.languageID(), std::optional<QString>("xx-unknown"));
        intent.language = ClockWidgetSentinels::follow();
        QCOMPARE(intent.languageID(), std::optional<QString>());
    }

    void titles()
    {
        // An intent made without any values already has a usable title.
        ClockWidgetIntent intent;
        QCOMPARE(intent.title(), QStringLiteral("Clock"));
        intent.kind = ClockWidgetKind::extraLarge;
        QCOMPARE(intent.title(), QStringLiteral("Extra Large Clock"));
        QCOMPARE(FaceQuery{ClockWidgetKind::showcase}.typeDisplayName(), QStringLiteral("Showcase Face"));
    }

    void storedIdentifiersRoundTrip()
    {
        // Builds an intent from plain ids, as a saved widget would hold them. Each id goes through
        // the lists of the chosen face, so names are filled in and choices the face does not offer
        // become empty.
        const ClockWidgetIntent intent = ClockWidgetIntent::fromIdentifiers(
            ClockWidgetKind::compact, QStringLiteral("braun"), QStringLiteral("__follow__"), QStringLiteral("de"),
            QStringLiteral("glass"));
        // Only the id was given; the name comes from the registry.
        QCOMPARE(intent.face->name, nameOf("braun"));
        QCOMPARE(intent.theme, ClockWidgetSentinels::follow());
        // The language is dropped while the intent is built. An intent whose language field is set
        // directly would pass de on, as languageChoicePassesUnchanged() shows.
        QVERIFY(!intent.language); // the Classic face offers no languages
        QCOMPARE(intent.variant->id, QStringLiteral("glass"));
        QCOMPARE(intent.faceID(), QStringLiteral("braun"));
        QCOMPARE(intent.variantID(), std::optional<QString>("glass"));
    }

    void concurrentCallsAgree()
    {
        // The configuration host calls the queries from its own threads.
        const QStringList expected = ids(FaceQuery{ClockWidgetKind::showcase}.suggestedEntities());
        // The threads only count what goes wrong, and the comparison is made after they have
        // ended, because a failing QCOMPARE inside a thread would leave only that thread's
        // function.
        std::atomic<int> failures = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                // Eight threads with eight rounds each make 64 rounds. A round adds at most one
                // failure, however many of its three checks go wrong. The size of 1 is the lone
                // "Follow App" of a fixed theme.
                for (int i = 0; i < 8; ++i)
                    if (ids(FaceQuery{ClockWidgetKind::showcase}.suggestedEntities()) != expected ||
                        ThemeQuery{QStringLiteral("braun")}.suggestedEntities().size() != 1 ||
                        !FaceQuery{ClockWidgetKind::compact}.defaultResult().has_value())
                        ++failures;
            });
        // Every thread has to be joined before the vector is destroyed, since destroying a running
        // std::thread ends the program. The threads also use expected and failures, which live in
        // this function.
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(failures.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestClockWidgetIntent)
#include "tst_ClockWidgetIntent.moc"
