// Saver presentations and the stored Quellor Mode configuration: normalisation, names,
// the stored JSON form, loading and saving, and the idle rule.

#include "Display/DashboardPreset.h"
#include "Display/DisplayConfiguration.h"
#include "Display/QuellorHome/QuellorHomeImporter.h"
#include "Display/QuellorHome/QuellorHomeNativeBridge.h"
#include "Display/QuellorModeConfiguration.h"
#include "Model/FaceRegistry.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/Failure.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace horvex;

// Lets QTest columns carry this type through addColumn and QFETCH. The macro has to stand outside
// any namespace and before the first use.
Q_DECLARE_METATYPE(horvex::SaverPresentation)

namespace {
SaverPresentation face(const char* id) { return SaverPresentation::face(QString::fromLatin1(id)); }
// Text that does not parse gives an empty object, so a typo in an expected value shows up as a
// failed comparison rather than a crash.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }
} // namespace

// The tests share one named store inside a temporary home. What keeps them independent is the
// clearing in init, not separate stores.
class tst_QuellorModeConfiguration : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

    // Each call opens the store again by name. Tests that save through one call and load through
    // another therefore rely on the data being found by name, not on a shared object.
    static DefaultsStore suite() { return *DefaultsStore::suite(QStringLiteral("quellor-test")); }

private slots:
    void initTestCase()
    {
        // Without a valid directory the path would be empty, and an empty XDG_CONFIG_HOME counts
        // as unset, which would point the tests at the user's real configuration.
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }
    // QTest runs this before each data row as well as before each plain test, so a record stored
    // by one row cannot reach the "nothing stored" rows.
    void init() { suite().removePersistentDomain(QStringLiteral("quellor-test")); }

    // Bad input falls back within its own kind where it can: an unknown face becomes wordclock and
    // an unknown preset becomes the "now" dashboard. A scene that cannot be found has no default
    // scene to fall back on and becomes the wordclock face.
    void normalisation_data()
    {
        QTest::addColumn<SaverPresentation>("given");
        QTest::addColumn<SaverPresentation>("shown");
        QTest::newRow("room-screen face stays") << face("lorenz") << face("lorenz");
        QTest::newRow("room-screen face stays (2)") << face("quellor-sky") << face("quellor-sky");
        QTest::newRow("unknown face") << face("no-such-face") << face("wordclock");
        // Being registered is not enough; a face must also be on the list of those allowed on room
        // screens.
        QTest::newRow("registered but not for rooms") << face("aurora") << face("wordclock");
        QTest::newRow("empty face id") << face("") << face("wordclock");
        QTest::newRow("unknown preset") << SaverPresentation::dashboard(QStringLiteral("no-such-board"))
                                        << SaverPresentation::dashboard(QStringLiteral("now"));
        QTest::newRow("empty preset") << SaverPresentation::dashboard(QString())
                                      << SaverPresentation::dashboard(QStringLiteral("now"));
        QTest::newRow("scene the workspace lacks")
            << SaverPresentation::quellorHome(QStringLiteral("nowhere"), QStringLiteral("nothing")) << face("wordclock");
        QTest::newRow("known preset stays") << SaverPresentation::dashboard(QStringLiteral("night-sky"))
                                            << SaverPresentation::dashboard(QStringLiteral("night-sky"));
        // The ids come from the built-in workspace itself, so these rows keep working when its
        // scenes are renamed.
        const QuellorHomeImport home = QuellorHomeDefaultCatalog::load();
        const QString scene = home.workspace.scenes.last().id;
        QTest::newRow("built-in scene stays") << SaverPresentation::quellorHome(home.workspace.id, scene)
                                              << SaverPresentation::quellorHome(home.workspace.id, scene);
        // This row and the next each spoil one half of a valid pair, which shows that workspace id
        // and scene id must both match.
        QTest::newRow("built-in workspace, unknown scene")
            << SaverPresentation::quellorHome(home.workspace.id, QStringLiteral("no-such-scene")) << face("wordclock");
        QTest::newRow("scene of the built-in workspace under another id")
            << SaverPresentation::quellorHome(QStringLiteral("elsewhere"), scene) << face("wordclock");
    }
    void normalisation()
    {
        QFETCH(SaverPresentation, given);
        QFETCH(SaverPresentation, shown);
        QCOMPARE(given.normalized(), shown);
        // Normalising twice must change nothing more, because values are normalised again when
        // they are encoded or named.
        QCOMPARE(shown.normalized(), shown);
    }

    // Two separate conditions are tested: wordclock meets both, aurora fails the list, and the
    // made-up id fails the registry.
    void aFaceNeedsTheListAndTheRegistry()
    {
        // "aurora" is registered, so only the list keeps it out; every listed id the registry
        // knows passes.
        QVERIFY(FaceRegistry::descriptor(QStringLiteral("aurora")) ||
                FaceRegistry::implementedDescriptor(QStringLiteral("aurora")));
        QVERIFY(!SaverPresentation::isSaverFace(QStringLiteral("aurora")));
        QVERIFY(SaverPresentation::isSaverFace(QStringLiteral("wordclock")));
        QVERIFY(!SaverPresentation::isSaverFace(QStringLiteral("no-such-face")));
    }

    // The id is built from the raw values, while the name and kind are taken after normalising.
    // The unknown face thus keeps "no-such-face" in its id but is called by wordclock's name.
    void identifiersNamesAndKinds()
    {
        QCOMPARE(face("no-such-face").id(), QStringLiteral("face-no-such-face"));
        QCOMPARE(SaverPresentation::dashboard(QStringLiteral("night-sky")).id(), QStringLiteral("dashboard-night-sky"));
        // The doubled word is no slip: the prefix "quellor-home-" is followed by the workspace id
        // "home" and the scene id "evening".
        QCOMPARE(SaverPresentation::quellorHome(QStringLiteral("home"), QStringLiteral("evening")).id(),
                 QStringLiteral("quellor-home-home-evening"));
        QCOMPARE(face("lorenz").displayName(), FaceRegistry::descriptor(QStringLiteral("lorenz"))->name);
        QCOMPARE(face("no-such-face").displayName(), FaceRegistry::descriptor(QStringLiteral("wordclock"))->name);
        QCOMPARE(face("lorenz").accessibilityKind(), QStringLiteral("clock"));
        QCOMPARE(SaverPresentation::dashboard(QStringLiteral("now")).accessibilityKind(), QStringLiteral("dashboard"));
        QCOMPARE(SaverPresentation::dashboard(QStringLiteral("night-sky")).displayName(),
                 DashboardPresetCatalog::preset(QStringLiteral("night-sky"))->name);
        QCOMPARE(SaverPresentation::dashboard(QStringLiteral("zzz")).displayName(),
                 DashboardPresetCatalog::preset(QStringLiteral("now"))->name);
        const QuellorHomeImport home = QuellorHomeDefaultCatalog::load();
        // A workspace and scene that really exist are needed here, or the value would be named as
        // a clock, as the last check shows.
        const SaverPresentation scene = SaverPresentation::quellorHome(home.workspace.id, home.workspace.scenes.first().id);
        // The workspace's name, not the scene's.
        QCOMPARE(scene.displayName(), home.workspace.name);
        QCOMPARE(scene.accessibilityKind(), QStringLiteral("Quellor Home dashboard"));
        QCOMPARE(scene.toJSON().value(QStringLiteral("sceneID")).toString(), home.workspace.scenes.first().id);
        // The round trip only holds for a value that is already normal, since encoding replaces
        // anything else.
        QCOMPARE(SaverPresentation::fromJSON(scene.toJSON()), scene);
        // A scene the built-in workspace lacks is a clock by the time it is named.
        QCOMPARE(SaverPresentation::quellorHome(QStringLiteral("x"), QStringLiteral("y")).accessibilityKind(),
                 QStringLiteral("clock"));
    }

    // The rows separate two kinds of bad input. A missing or wrongly typed field, or an unknown
    // type, makes decoding throw; a well-formed record that names something unknown decodes and is
    // normalised.
    void decodingPresentations_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<SaverPresentation>("decoded");
        QTest::newRow("face") << QByteArray(R"({"type":"face","id":"lorenz"})") << true << face("lorenz");
        QTest::newRow("face the list lacks") << QByteArray(R"({"type":"face","id":"aurora"})") << true << face("wordclock");
        QTest::newRow("scene id ignored for a face") << QByteArray(R"({"type":"face","id":"lorenz","sceneID":"x"})")
                                                     << true << face("lorenz");
        QTest::newRow("unknown preset") << QByteArray(R"({"type":"dashboard","id":"zzz"})") << true
                                        << SaverPresentation::dashboard(QStringLiteral("now"));
        // In the rows that must throw, the last column is only a filler, as the comparison is not
        // reached.
        QTest::newRow("type clock") << QByteArray(R"({"type":"clock","id":"lorenz"})") << false << SaverPresentation();
        QTest::newRow("no type") << QByteArray(R"({"id":"lorenz"})") << false << SaverPresentation();
        QTest::newRow("no id") << QByteArray(R"({"type":"face"})") << false << SaverPresentation();
        QTest::newRow("id not a string") << QByteArray(R"({"type":"face","id":3})") << false << SaverPresentation();
        QTest::newRow("scene without scene id") << QByteArray(R"({"type":"quellorHome","id":"w"})") << false
                                                << SaverPresentation();
        QTest::newRow("scene the workspace lacks") << QByteArray(R"({"type":"quellorHome","id":"w","sceneID":"s"})")
                                                   << true << face("wordclock");
    }
    // Both outcomes are checked against "ok": returning when a throw was expected fails in the try
    // block, and throwing when a value was expected fails in the catch block. An exception of
    // another type is not caught here and fails the test.
    void decodingPresentations()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(SaverPresentation, decoded);
        try {
            const SaverPresentation p = SaverPresentation::fromJSON(QJsonDocument::fromJson(json).object());
            QVERIFY(ok);
            QCOMPARE(p, decoded);
        } catch (const Failure<SaverPresentationDecodingError>&) {
            QVERIFY(!ok);
        }
    }

    void encodingNormalisesFirst()
    {
        QCOMPARE(face("no-such-face").toJSON(), object(R"({"type":"face","id":"wordclock"})"));
        QCOMPARE(SaverPresentation::dashboard(QStringLiteral("zzz")).toJSON(), object(R"({"type":"dashboard","id":"now"})"));
        // JSON objects compare by keys and values, so the order in the literal does not matter,
        // but an extra or missing key would fail.
        QCOMPARE(QuellorModeConfiguration(face("lorenz"), 15, 1).toJSON(),
                 object(R"({"schemaVersion":1,"presentation":{"type":"face","id":"lorenz"},"automaticStartMinutes":15})"));
    }

    void initialiserKeepsItsInvariants()
    {
        // Three arguments, three treatments: the unknown face is normalised, 45 is not a supported
        // number of minutes and becomes 0, and the schema version passes through.
        const QuellorModeConfiguration c(face("no-such-face"), 45, 3);
        QCOMPARE(c.presentation, face("wordclock"));
        QCOMPARE(c.automaticStartMinutes, 0);
        QCOMPARE(c.schemaVersion, 3); // kept as given; only reading forces 1
        for (int minutes : QuellorModeConfiguration::supportedIdleMinutes())
            QCOMPARE(QuellorModeConfiguration(face("lorenz"), minutes, 1).automaticStartMinutes, minutes);
        // Pins the list itself, as the loop above would also pass on an empty or changed one.
        QCOMPARE(QuellorModeConfiguration::supportedIdleMinutes(), (QList<int>{0, 5, 10, 15, 30, 60}));
    }

    // Two fallbacks are told apart by using "braun" as the fallback face. A record that can be
    // read but lacks a usable presentation gets wordclock and keeps its minutes; a record rejected
    // as a whole gives the caller's fallback face and 0 minutes.
    void loadingWhatIsStored_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("fallbackFace");
        QTest::addColumn<SaverPresentation>("presentation");
        QTest::addColumn<int>("minutes");
        QTest::newRow("a whole record") << QByteArray(R"({"schemaVersion":1,"presentation":{"type":"face","id":"lorenz"},"automaticStartMinutes":15})")
                                        << "braun" << face("lorenz") << 15;
        QTest::newRow("presentation unreadable") << QByteArray(R"({"presentation":{"type":"face"},"automaticStartMinutes":10})")
                                                 << "braun" << face("wordclock") << 10;
        QTest::newRow("presentation of another type") << QByteArray(R"({"presentation":"lorenz","automaticStartMinutes":5})")
                                                      << "braun" << face("wordclock") << 5;
        // Seven is a proper whole number but not a supported choice, so only the minutes drop to 0
        // and the face survives. Compare the rows below, where a value of the wrong type costs the
        // whole record.
        QTest::newRow("seven minutes") << QByteArray(R"({"presentation":{"type":"face","id":"lorenz"},"automaticStartMinutes":7})")
                                       << "braun" << face("lorenz") << 0;
        // An empty object counts as a readable record with everything absent, hence wordclock and
        // not the fallback face.
        QTest::newRow("nothing but braces") << QByteArray("{}") << "braun" << face("wordclock") << 0;
        // A record from a newer schema is not read in part, although its fields look familiar
        // here.
        QTest::newRow("schema 2: the default") << QByteArray(R"({"schemaVersion":2,"presentation":{"type":"face","id":"lorenz"},"automaticStartMinutes":15})")
                                               << "braun" << face("braun") << 0;
        QTest::newRow("minutes as text: the default") << QByteArray(R"({"presentation":{"type":"face","id":"lorenz"},"automaticStartMinutes":"15"})")
                                                      << "braun" << face("braun") << 0;
        QTest::newRow("schema as text: the default") << QByteArray(R"({"schemaVersion":"1","automaticStartMinutes":15})")
                                                     << "braun" << face("braun") << 0;
        QTest::newRow("minutes with a fraction: the default") << QByteArray(R"({"automaticStartMinutes":5.5})")
                                                              << "braun" << face("braun") << 0;
        // The fallback changes to lorenz in this row, which shows that the result follows the
        // argument and is not a fixed face.
        QTest::newRow("not JSON: the default") << QByteArray("{{{") << "lorenz" << face("lorenz") << 0;
        QTest::newRow("nothing stored") << QByteArray() << "braun" << face("braun") << 0;
        // The fallback face is normalised too, so a caller cannot bring in a face that Quellor
        // Mode may not show.
        QTest::newRow("nothing stored, unknown fallback") << QByteArray() << "no-such-face" << face("wordclock") << 0;
        QTest::newRow("nothing stored, fallback not for rooms") << QByteArray() << "aurora" << face("wordclock") << 0;
    }
    void loadingWhatIsStored()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, fallbackFace);
        QFETCH(SaverPresentation, presentation);
        QFETCH(int, minutes);
        // A null array means the key is left unset, which differs from storing bytes that hold
        // nothing useful.
        if (!stored.isNull())
            QVERIFY(suite().set(stored, QuellorModeConfiguration::storageKey()));
        // Takes the whole store as text, so the comparison after loading would notice a change
        // under any key, not just the configuration's own.
        const QByteArray before = suite().dictionaryRepresentation().isEmpty() ? QByteArray() : QJsonDocument(suite().dictionaryRepresentation()).toJson();
        const QuellorModeConfiguration loaded = QuellorModeConfiguration::load(suite(), fallbackFace);
        QCOMPARE(loaded.presentation, presentation);
        QCOMPARE(loaded.automaticStartMinutes, minutes);
        // Holds in every row, including those whose record names no schema or schema 2.
        QCOMPARE(loaded.schemaVersion, 1);
        // Loading never writes.
        const QByteArray after = suite().dictionaryRepresentation().isEmpty() ? QByteArray() : QJsonDocument(suite().dictionaryRepresentation()).toJson();
        QCOMPARE(after, before);
    }

    void aValueOfAnotherKindCountsAsAbsent()
    {
        // The key holds a plain string here, where a saved configuration is stored as JSON bytes.
        // Loading must cope with the other kind of value and still give a presentation.
        QVERIFY(suite().set(QStringLiteral("lorenz"), QuellorModeConfiguration::storageKey()));
        QCOMPARE(QuellorModeConfiguration::load(suite(), QStringLiteral("lorenz")).presentation, face("lorenz"));
    }

    // The fallback "braun" differs from both saved faces, so equality can only come from the
    // stored record. The second save goes over the first and must replace it fully, face and
    // minutes alike.
    void saveThenLoad()
    {
        const QuellorModeConfiguration c(SaverPresentation::face(QStringLiteral("quellor-sky")), 30, 1);
        QVERIFY(c.save(suite()));
        QCOMPARE(QuellorModeConfiguration::load(suite(), QStringLiteral("braun")), c);
        const QuellorModeConfiguration d(face("lorenz"), 60, 1);
        QVERIFY(d.save(suite()));
        QCOMPARE(QuellorModeConfiguration::load(suite(), QStringLiteral("braun")), d);
    }

    // Checks the order of precedence: a scene first, then a single clock tile, then the preset's
    // dashboard. The preset stays "coast" throughout, so each result shows which rule applied.
    void displayConfigurationToPresentation()
    {
        // Leaves open just the four values that can decide the presentation; the remaining
        // arguments are constant.
        const auto make = [](const QString& preset, const std::optional<QList<DashboardTileContent>>& tiles,
                             const std::optional<QString>& workspace, const std::optional<QString>& scene) {
            return DisplayConfiguration(preset, tiles, QStringLiteral("bio"), false, false, TemperatureUnit::automatic,
                                        std::nullopt, workspace, scene, DisplayConfiguration::unstamped(), 3);
        };
        const QuellorHomeImport home = QuellorHomeDefaultCatalog::load();
        const QString scene = home.workspace.scenes.first().id;
        // A scene wins over everything else.
        QCOMPARE(resolvedPresentation(make(QStringLiteral("coast"), QList<DashboardTileContent>{DashboardTileContent::clock(QStringLiteral("lorenz"))},
                                           home.workspace.id, scene)),
                 SaverPresentation::quellorHome(home.workspace.id, scene));
        // One clock tile: its face, when Quellor Mode may show it.
        QCOMPARE(resolvedPresentation(make(QStringLiteral("coast"), QList<DashboardTileContent>{DashboardTileContent::clock(QStringLiteral("lorenz"))},
                                           std::nullopt, std::nullopt)),
                 face("lorenz"));
        // A single clock tile still wins over the preset when its face is not allowed. The face is
        // normalised to wordclock, and the choice does not move on to the coast dashboard.
        QCOMPARE(resolvedPresentation(make(QStringLiteral("coast"), QList<DashboardTileContent>{DashboardTileContent::clock(QStringLiteral("aurora"))},
                                           std::nullopt, std::nullopt)),
                 face("wordclock"));
        // The preset's tiles: the dashboard.
        QCOMPARE(resolvedPresentation(make(QStringLiteral("coast"), std::nullopt, std::nullopt, std::nullopt)),
                 SaverPresentation::dashboard(QStringLiteral("coast")));
    }

    // The limit is minutes times 60 and is inclusive: 10 minutes is 600 s, so 600 activates and
    // 599.99 does not.
    void shouldActivate_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("activates");
        QTest::newRow("600 s, 10 min") << 600.0 << 10 << true;
        QTest::newRow("599.99 s, 10 min") << 599.99 << 10 << false;
        QTest::newRow("300 s, 5 min") << 300.0 << 5 << true;
        QTest::newRow("299.9 s, 5 min") << 299.9 << 5 << false;
        QTest::newRow("3600 s, 60 min") << 3600.0 << 60 << true;
        // Zero minutes turns automatic start off. Taken as a limit of 0 s it would activate at
        // once.
        QTest::newRow("10000 s, 0 min") << 10000.0 << 0 << false;
        // Past the 420 s that seven minutes would make, yet still refused, because only the
        // supported choices count.
        QTest::newRow("10000 s, 7 min") << 10000.0 << 7 << false;
        // Five minutes below zero would give a limit of -300 s, which any idle time passes, so a
        // plain comparison is not enough.
        QTest::newRow("10000 s, -5 min") << 10000.0 << -5 << false;
        QTest::newRow("NaN, 5 min") << qQNaN() << 5 << false;
        // Infinity is greater than 300, so it has to be refused explicitly, whereas NaN fails any
        // greater-or-equal comparison by itself.
        QTest::newRow("infinity, 5 min") << qInf() << 5 << false;
        QTest::newRow("-1 s, 5 min") << -1.0 << 5 << false;
    }
    void shouldActivate()
    {
        QFETCH(double, seconds);
        QFETCH(int, minutes);
        QFETCH(bool, activates);
        QCOMPARE(QuellorModeConfiguration::shouldActivate(seconds, minutes), activates);
    }
};

// Nothing here opens a window, so a core application object is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(tst_QuellorModeConfiguration)
#include "tst_QuellorModeConfiguration.moc"
