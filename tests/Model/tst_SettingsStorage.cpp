/*
 * Tests how the settings record is loaded, repaired, saved, updated and merged in the shared
 * defaults suite, a JSON file below XDG_CONFIG_HOME. Loading repairs values in memory and leaves
 * the file alone; update() applies a change to the record as stored and carries along the members
 * it could not read. init() asks for a fresh config folder before each test, and store() opens the
 * suite there. main() has a second role: with the writer variable set, the program runs no tests
 * but saves two records in turn, which loadsWhileAnotherProcessSaves() uses as its second process.
 */
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "Model/ScreenDataJSON.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/ConfigFolder.h"
#include "support/SettingsMembers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

using namespace horvex;

namespace horvex {
// Lets a failing QCOMPARE print the two records as JSON. QtTest finds it by argument-dependent
// lookup, so it has to be in the namespace of HorvexSettings, and it frees the result with
// delete[], which is why the text is copied with qstrdup().
char* toString(const HorvexSettings& s)
{
    return qstrdup(QJsonDocument(s.toJSON()).toJson(QJsonDocument::Compact).constData());
}
} // namespace horvex

// Needed for the tables in which whole records are the columns.
Q_DECLARE_METATYPE(horvex::HorvexSettings)

namespace {

// Names the environment variable that turns the program into the writer. main() checks only
// whether it is set, not its value.
const char* writerSwitch = "HORVEX_TEST_SETTINGS_WRITER";
// Also bounds the loading test, whose loop runs for as long as the child does.
constexpr int writerMilliseconds = 2000;

using StringMap = QMap<QString, QString>;

// Starts from the default record, so an expected record names only the fields in which it differs
// from the defaults.
HorvexSettings with(const std::function<void(HorvexSettings&)>& change)
{
    HorvexSettings s;
    change(s);
    return s;
}

// A file that cannot be opened reads as empty, the same as an empty file. Checks that need the
// file to exist have to compare with known content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two different records that both survive loading unchanged.
HorvexSettings recordA()
{
    // The ids have to be ones that loading keeps. A palette outside the shared list, for instance,
    // would be reset on load, and the comparisons with this record would fail.
    return with([](HorvexSettings& s) {
        s.twelveHour = true;
        s.paletteID = "sky";
        s.faceLanguages = {{"spoken", "fr"}};
        s.location = GeoLocation{40.7128, -74.006, "New York", QString("America/New_York")};
        s.introducedFaceIDs = {"binary", "tide"};
    });
}

HorvexSettings recordB()
{
    return with([](HorvexSettings& s) {
        s.useUTC = true;
        s.selectedFaceID = "binary";
        s.watchSelectedFaceID = "binary";
        s.paletteID = "paper";
        s.locationMode = LocationMode::manual;
        s.temperatureUnit = TemperatureUnit::fahrenheit;
        // This record differs from recordA() in many fields, so a load that mixed the two would
        // equal neither.
        s.utilityDefaultIDs = {{"compact-utility", "tide"}};
        // A large map, so that a torn write would be likely to show.
        for (int i = 0; i < 400; ++i)
            s.faceLanguages.insert(QString("face-%1").arg(i), QString("lang-%1").arg(i));
    });
}

// Child mode: saves A and B in turn until the time is up.
int runWriter()
{
    QDeadlineTimer deadline(writerMilliseconds);
    const HorvexSettings a = recordA();
    const HorvexSettings b = recordB();
    int saves = 0;
    while (!deadline.hasExpired()) {
        // The suite is opened anew for each save. Even counts save A and odd ones B, so A comes
        // first.
        DefaultsStore store = HorvexSettings::sharedDefaults();
        (saves % 2 ? b : a).save(store);
        ++saves;
    }
    // The exit code tells the parent whether the child saved at all; without a save the race would
    // prove nothing.
    return saves > 0 ? 0 : 1;
}

} // namespace

class TestSettingsStorage : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // Read on each call, so that it follows whatever folder the set-up has put into the
    // environment.
    static QString configHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }

    // Each call gives a new handle. Tests save through one and load through another, so a value
    // has to reach what the handles share before it is found.
    static DefaultsStore store() { return HorvexSettings::sharedDefaults(); }
    static void storeBytes(const QByteArray& bytes)
    {
        DefaultsStore s = store();
        // A failure here leaves only this helper; the calling test goes on, with the failure
        // recorded.
        QVERIFY(s.set(bytes, HorvexSettings::storageKey()));
    }
    static void storeJSON(const QByteArray& json) { storeBytes(json); }
    // The stored record's members, as written.
    static QJsonObject storedMembers()
    {
        // An absent or unreadable record gives an empty object, in which value() returns Undefined
        // and a comparison with a real value fails.
        return QJsonDocument::fromJson(store().data(HorvexSettings::storageKey()).value_or(QByteArray())).object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // No region: automatic temperature means Celsius.
        QLocale::setDefault(QLocale::c());
        // The writer process inherits this environment, which is how both processes come to use
        // the same folder.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }

    void init() { test::useFreshConfigFolder(m_home); }

    void keysAndSuite()
    {
        QCOMPARE(HorvexSettings::storageKey(), QString("horvex.settings.v1"));
        QCOMPARE(HorvexSettings::appGroupID(), QString("group.com.tarnwick.horvex"));
        // The suite is named after the app group, and that name plus .json is the name of its
        // file.
        QCOMPARE(store().domainName(), QString("group.com.tarnwick.horvex"));
        QCOMPARE(store().filePath(), configHome() + "/rarirad-erud/group.com.tarnwick.horvex.json");
    }

    void nothingStoredLoadsDefaults()
    {
        QCOMPARE(HorvexSettings::load(store()), HorvexSettings());
        QVERIFY(!QFile::exists(store().filePath())); // loading never writes
    }

    void unreadableRecordLoadsDefaults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n", 6);
        QTest::newRow("truncated") << QByteArray("{\"twelveHour\":true,\"paletteID\":\"sk");
        // Valid JSON, but not an object, so it is no record either.
        QTest::newRow("array") << QByteArray("[]");
    }
    void unreadableRecordLoadsDefaults()
    {
        QFETCH(QByteArray, bytes);
        storeBytes(bytes);
        const HorvexSettings loaded = HorvexSettings::load(store());
        QCOMPARE(loaded, HorvexSettings());
        // The comparison above would still hold if the defaults themselves changed. These two
        // lines pin the palette and the face a new user starts with.
        QCOMPARE(loaded.paletteID, FacePalette::bio().id);
        QCOMPARE(loaded.selectedFaceID, QString("wordclock"));
    }

    void valueOfAnotherKindUnderTheKeyLoadsDefaults()
    {
        DefaultsStore s = store();
        // The text would parse as a record, but it is stored as a string, not as data, so
        // twelveHour must not be picked up from it.
        QVERIFY(s.set(QString(R"({"twelveHour":true})"), HorvexSettings::storageKey()));
        QCOMPARE(HorvexSettings::load(store()), HorvexSettings());
    }

    // The repairs loading applies, each row one stored record and the fields it loads with.
    void repairs_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<HorvexSettings>("expected");
        // What loading makes of the old id depends on whether the registry lists braun, so the
        // expectation follows the registry and falls back to wordclock.
        const bool braunKnown = FaceRegistry::descriptor("braun").has_value();
        const QString braunOrDefault = braunKnown ? "braun" : "wordclock";

        // An old face id turns into a face and a variant: the selection becomes braun and
        // minimalist moves into faceVariants. A valid variant that is already stored, such as
        // glass in the next row, wins over it, while an unknown one such as chrome is replaced.
        QTest::newRow("minimalist becomes the Classic face")
            << QByteArray(R"({"selectedFaceID":"minimalist"})") << with([&](HorvexSettings& s) {
                   s.selectedFaceID = braunOrDefault;
                   s.faceVariants = {{"braun", "minimalist"}};
               });
        QTest::newRow("minimalist keeps a valid Classic variant")
            << QByteArray(R"({"selectedFaceID":"minimalist","faceVariants":{"braun":"glass"}})")
            << with([&](HorvexSettings& s) {
                   s.selectedFaceID = braunOrDefault;
                   s.faceVariants = {{"braun", "glass"}};
               });
        QTest::newRow("minimalist replaces an invalid Classic variant")
            << QByteArray(R"({"selectedFaceID":"minimalist","faceVariants":{"braun":"chrome"}})")
            << with([&](HorvexSettings& s) {
                   s.selectedFaceID = braunOrDefault;
                   s.faceVariants = {{"braun", "minimalist"}};
               });
        // The entry moves from facePalettes to faceVariants and is gone from its old place; the
        // entry of the binary face stays where it is.
        QTest::newRow("Classic palette glass becomes the variant")
            << QByteArray(R"({"facePalettes":{"braun":"glass","binary":"mono"}})")
            << with([](HorvexSettings& s) {
                   s.faceVariants = {{"braun", "glass"}};
                   s.facePalettes = {{"binary", "mono"}};
               });
        // Here the value is renamed as well as moved: the palette corvane becomes the variant
        // braun.
        QTest::newRow("Classic palette corvane becomes variant braun")
            << QByteArray(R"({"facePalettes":{"braun":"corvane"}})")
            << with([](HorvexSettings& s) { s.faceVariants = {{"braun", "braun"}}; });
        // A valid variant is kept, and the palette entry is dropped all the same, so no second
        // answer stays behind in the record.
        QTest::newRow("Classic palette dropped when a variant is set")
            << QByteArray(R"({"faceVariants":{"braun":"minimalist"},"facePalettes":{"braun":"glass"}})")
            << with([](HorvexSettings& s) { s.faceVariants = {{"braun", "minimalist"}}; });
        QTest::newRow("Classic palette replaces an invalid variant")
            << QByteArray(R"({"faceVariants":{"braun":"chrome"},"facePalettes":{"braun":"glass"}})")
            << with([](HorvexSettings& s) { s.faceVariants = {{"braun", "glass"}}; });
        // Only the entry of this face is translated: phosphor and amber become blackboard, paper
        // becomes whiteboard. The reflow face two rows further down keeps its amber.
        QTest::newRow("syntax tree palettes")
            << QByteArray(R"({"facePalettes":{"syntax-tree":"phosphor"}})")
            << with([](HorvexSettings& s) { s.facePalettes = {{"syntax-tree", "blackboard"}}; });
        QTest::newRow("syntax tree paper") << QByteArray(R"({"facePalettes":{"syntax-tree":"paper"}})")
                                           << with([](HorvexSettings& s) {
                                                  s.facePalettes = {{"syntax-tree", "whiteboard"}};
                                              });
        QTest::newRow("syntax tree amber") << QByteArray(R"({"facePalettes":{"syntax-tree":"amber"}})")
                                           << with([](HorvexSettings& s) {
                                                  s.facePalettes = {{"syntax-tree", "blackboard"}};
                                              });
        QTest::newRow("syntax tree own palette stays")
            << QByteArray(R"({"facePalettes":{"syntax-tree":"blackboard","reflow":"amber"}})")
            << with([](HorvexSettings& s) { s.facePalettes = {{"syntax-tree", "blackboard"}, {"reflow", "amber"}}; });
        QTest::newRow("implemented-only face reset") << QByteArray(R"({"selectedFaceID":"skagen"})") << HorvexSettings();
        // Ids are matched by exact case, so "Binary" is as unknown as any other text and the
        // default face takes its place.
        QTest::newRow("unknown face reset") << QByteArray(R"({"selectedFaceID":"Binary"})") << HorvexSettings();
        QTest::newRow("catalogue face kept") << QByteArray(R"({"selectedFaceID":"dial","watchSelectedFaceID":"binary"})")
                                             << with([](HorvexSettings& s) {
                                                    s.selectedFaceID = "dial";
                                                    s.watchSelectedFaceID = "binary";
                                                });
        // Only the face id changes here. Unlike the main selection, the watch selection adds no
        // entry to faceVariants.
        QTest::newRow("watch minimalist") << QByteArray(R"({"watchSelectedFaceID":"minimalist"})")
                                          << with([](HorvexSettings& s) { s.watchSelectedFaceID = "braun"; });
        // tide is a known face, but one the watch does not offer, so the watch selection goes back
        // to its default.
        QTest::newRow("watch face not on the watch") << QByteArray(R"({"watchSelectedFaceID":"tide"})")
                                                     << HorvexSettings();
        QTest::newRow("palette outside the shared list") << QByteArray(R"({"paletteID":"ember"})") << HorvexSettings();
        QTest::newRow("shared palette kept") << QByteArray(R"({"paletteID":"sodium"})")
                                             << with([](HorvexSettings& s) { s.paletteID = "sodium"; });
        // For a known widget kind, a face it does not offer is dropped, which removes three of the
        // five entries. The unknown key Elsewhere is kept with its value unchecked.
        QTest::newRow("widget defaults")
            << QByteArray(R"({"widgetDefaultFaceIDs":{"CompactWidget":"binary","StandardWidget":"neon",
                           "ClockLockWidget":"wordclock","Elsewhere":"anything","ExtraLargeWidget":"mandaza"}})")
            << with([](HorvexSettings& s) {
                   s.widgetDefaultFaceIDs = {{"CompactWidget", "binary"}, {"Elsewhere", "anything"}};
               });
        // The old id is translated first and then checked against the kind's list. In the other
        // order the compact entry would be dropped as an unknown face.
        QTest::newRow("widget default minimalist")
            << QByteArray(R"({"widgetDefaultFaceIDs":{"CompactWidget":"minimalist","ShowcaseWidget":"minimalist"}})")
            << with([&](HorvexSettings& s) {
                   // Compact offers the Classic face, showcase does not.
                   if (allowedFaceIDs(ClockWidgetKind::compact).contains("braun"))
                       s.widgetDefaultFaceIDs = {{"CompactWidget", "braun"}};
               });
        // Unknown keys fare differently here than among the widget defaults: nowhere is dropped
        // although its value, tide, is valid elsewhere in the same map.
        QTest::newRow("utility defaults")
            << QByteArray(R"({"utilityDefaultIDs":{"compact-utility":"tide","standard-utility":"seven-day-forecast",
                           "showcase-utility":"world-moments","nowhere":"tide"}})")
            << with([](HorvexSettings& s) {
                   s.utilityDefaultIDs = {{"compact-utility", "tide"}, {"showcase-utility", "world-moments"}};
               });
    }
    void repairs()
    {
        QFETCH(QByteArray, stored);
        QFETCH(HorvexSettings, expected);
        storeJSON(stored);
        // The raw file is compared, so a load that rewrote the same content in another layout
        // would be noticed too.
        const QByteArray before = readFile(store().filePath());
        QCOMPARE(HorvexSettings::load(store()), expected);
        // Loading again gives the same; neither load wrote anything.
        QCOMPARE(HorvexSettings::load(store()), expected);
        QCOMPARE(readFile(store().filePath()), before);
    }

    void repairsAreIdempotent()
    {
        storeJSON(R"({"selectedFaceID":"minimalist","facePalettes":{"braun":"glass","syntax-tree":"paper"},
                      "paletteID":"neon","widgetDefaultFaceIDs":{"ClockLockWidget":"x"}})");
        // Several repairs meet in one record. Running them over their own result must change
        // nothing, or settings would drift a little further with each load and save.
        const HorvexSettings once = HorvexSettings::load(store());
        QCOMPARE(HorvexSettings::normalized(once), once);
    }

    void saveThenLoad()
    {
        for (const HorvexSettings& record : {recordA(), recordB(), HorvexSettings()}) {
            // Each record replaces the one before in the same suite. The defaults come last, which
            // shows that saving them clears what recordB() had stored.
            DefaultsStore s = store();
            record.save(s);
            QCOMPARE(HorvexSettings::load(store()), record);
        }
        // The stored value is the record's JSON, as data.
        DefaultsStore s = store();
        recordA().save(s);
        const QJsonObject stored = QJsonDocument::fromJson(*store().data(HorvexSettings::storageKey())).object();
        QCOMPARE(stored.value("twelveHour"), QJsonValue(true));
        QCOMPARE(stored.value("location").toObject().value("label"), QJsonValue("New York"));
        // Readable records were replaced several times above, and none of them may be set aside as
        // undecodable.
        QVERIFY(!store().contains(HorvexSettings::undecodableKey()));
    }

    void saveKeepsOtherKeys()
    {
        DefaultsStore s = store();
        // The suite file holds other keys next to the settings, so a save that wrote the file from
        // the settings alone would lose this number.
        QVERIFY(s.set(1234.5, "horvex.screendata.v1.at"));
        recordA().save(s);
        QCOMPARE(store().number("horvex.screendata.v1.at"), std::optional<double>(1234.5));
    }

    void unwritableRecordLeavesTheStoredOne()
    {
        DefaultsStore s = store();
        recordA().save(s);
        HorvexSettings broken = recordB();
        // NaN has no JSON form, so this record cannot be written. save() must then leave the
        // stored record whole, without even the fields that could be written.
        broken.location = GeoLocation{std::numeric_limits<double>::quiet_NaN(), 0, "Nowhere", std::nullopt};
        broken.save(s);
        QCOMPARE(HorvexSettings::load(store()), recordA());
    }

    // A record that cannot be read is not thrown away by the next save.
    void undecodableRecordIsKeptOnSave_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("truncated") << QByteArray("{\"twelveHour\":true,\"selectedFaceID\":\"ti");
        // The length is given because the bytes begin with a zero, which would end the string at
        // once and leave an empty array.
        QTest::newRow("binary") << QByteArray("\x00\x01\xfe\xff", 4);
    }
    void undecodableRecordIsKeptOnSave()
    {
        QFETCH(QByteArray, bytes);
        storeBytes(bytes);
        HorvexSettings loaded = HorvexSettings::load(store());
        QCOMPARE(loaded, HorvexSettings());
        // Makes the saved record differ from the defaults. Otherwise the load below could not tell
        // a stored record from one that still failed to read.
        loaded.twelveHour = true;
        DefaultsStore s = store();
        loaded.save(s);

        QCOMPARE(store().data(HorvexSettings::undecodableKey()), std::optional<QByteArray>(bytes));
        QCOMPARE(HorvexSettings::load(store()), loaded);

        // Later saves of a readable record leave the kept bytes alone.
        recordA().save(s);
        QCOMPARE(store().data(HorvexSettings::undecodableKey()), std::optional<QByteArray>(bytes));
    }

    // One member in a shape this version does not read (a hand edit, another version's form)
    // costs that member alone: the rest loads, the record as it was is kept beside the suite
    // and named, and nothing is written until the user changes something.
    void oneOddMemberCostsOnlyThatMember_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("odd");
        // The rows take a strictly read member of each shape: a boolean, a text, a map and a set.
        QTest::newRow("boolean as text") << "twelveHour" << QJsonValue("yes");
        QTest::newRow("string as number") << "paletteID" << QJsonValue(7);
        QTest::newRow("map of numbers") << "faceLanguages" << QJsonValue(QJsonObject{{"spoken", 3}});
        QTest::newRow("set as text") << "introducedFaceIDs" << QJsonValue("binary");
    }
    void oneOddMemberCostsOnlyThatMember()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, odd);
        QJsonObject json = recordA().toJSON();
        // The other members stay valid, so whatever differs after loading is due to this one.
        json.insert(member, odd);
        const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
        storeBytes(bytes);
        const QByteArray suiteBefore = readFile(store().filePath());

        const HorvexSettings loaded = HorvexSettings::load(store());
        QJsonObject expected = recordA().toJSON();
        // The odd member takes its default. If the default record leaves the member out, value()
        // is Undefined, and inserting that removes the key, which is the result wanted.
        expected.insert(member, HorvexSettings().toJSON().value(member));
        QCOMPARE(loaded, HorvexSettings::fromJSON(expected));
        QCOMPARE(loaded.location, recordA().location); // the city stays

        const auto unread = HorvexSettings::keepUnreadAside(store());
        QVERIFY(unread);
        QVERIFY(!unread->unreadable);
        QCOMPARE(unread->members, QStringList{member});
        QCOMPARE(unread->keptAs, store().filePath() + HorvexSettings::keptSettingsSuffix());
        QCOMPARE(readFile(unread->keptAs), bytes);
        QCOMPARE(readFile(store().filePath()), suiteBefore); // looking writes nothing to the suite

        // Asked again (the next start), the same record is not kept twice.
        QCOMPARE(HorvexSettings::keepUnreadAside(store())->keptAs, unread->keptAs);
        // The pattern has a star on both sides of the suffix, so a second copy with something
        // appended to its name would be counted as well.
        QCOMPARE(QDir(DefaultsStore::directoryPath()).entryList({"*" + HorvexSettings::keptSettingsSuffix() + "*"}).size(), 1);

        // A change writes the record with the rest as it was, the odd member too: it is not
        // replaced by its default, so a version that reads it finds it again.
        DefaultsStore s = store();
        QVERIFY(HorvexSettings::update(s, [](HorvexSettings& r) { r.useUTC = true; }));
        HorvexSettings changed = loaded;
        changed.useUTC = true;
        QCOMPARE(HorvexSettings::load(store()), changed);
        QCOMPARE(storedMembers().value(member), odd);
        // The member is still stored in its odd shape after the update, so it is still reported.
        // The first copy keeps the bytes from before the change.
        QCOMPARE(HorvexSettings::keepUnreadAside(store())->members, QStringList{member});
        QCOMPARE(readFile(unread->keptAs), bytes);
    }

    // Members read leniently (a wrong value takes the default rather than failing the record)
    // did not read all the same: each is named and kept as a strict one is, and written back as
    // it stood until the user sets it. A member of another version is written back as it was.
    void memberThatDoesNotReadAsItStandsIsKeptAndTold_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("odd");
        QTest::addColumn<QJsonValue>("chosen"); // what the user sets it to later
        // Built with toJSON(), so that the later choice has the shape that reading accepts.
        const QJsonValue lisbon = toJSON(GeoLocation{38.72, -9.14, "Lisbon", std::nullopt});
        QTest::newRow("latitude as text")
            << "location" << QJsonValue(QJsonObject{{"lat", "38.72"}, {"lon", -9.14}, {"name", "Lisbon"}}) << lisbon;
        QTest::newRow("location in a newer shape")
            << "location" << QJsonValue(QJsonObject{{"coordinate", QJsonArray{38.72, -9.14}}, {"name", "Lisbon"}})
            << lisbon;
        // Only the capital letter differs, yet the value counts as unread: matching is exact, and
        // the stored spelling is kept until the user chooses a mode.
        QTest::newRow("location mode spelled otherwise") << "locationMode" << QJsonValue("Manual") << QJsonValue("manual");
        QTest::newRow("temperature unit as a number")
            << "temperatureUnit" << QJsonValue(1) << QJsonValue("fahrenheit");
        QTest::newRow("watch face as a list")
            << "watchSelectedFaceID" << QJsonValue(QJsonArray{"binary"}) << QJsonValue("binary");
        QTest::newRow("widget faces as a list") << "widgetDefaultFaceIDs" << QJsonValue(QJsonArray{"binary"})
                                                << QJsonValue(QJsonObject{{"CompactWidget", "binary"}});
        QTest::newRow("utility defaults with a number")
            << "utilityDefaultIDs" << QJsonValue(QJsonObject{{"compact-utility", 3}})
            << QJsonValue(QJsonObject{{"compact-utility", "tide"}});
    }
    void memberThatDoesNotReadAsItStandsIsKeptAndTold()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, odd);
        QFETCH(QJsonValue, chosen);
        QJsonObject json = recordA().toJSON();
        json.insert(member, odd);
        // A member unknown to this code. It must survive each rewrite, but it is not listed among
        // the unread members, because nothing here tried to read it.
        json.insert("futureMember", QJsonObject{{"from", "a later version"}});
        const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
        storeBytes(bytes);

        const auto unread = HorvexSettings::keepUnreadAside(store());
        QVERIFY(unread);
        QCOMPARE(unread->members, QStringList{member});
        QCOMPARE(readFile(unread->keptAs), bytes);

        DefaultsStore s = store();
        QVERIFY(HorvexSettings::update(s, [](HorvexSettings& r) { r.keepAwake = false; }));
        const QJsonObject written = storedMembers();
        // Written back as found. Writing the record from its loaded fields alone would put the
        // default here and lose what the user had.
        QCOMPARE(written.value(member), odd);
        QCOMPARE(written.value("futureMember"), json.value("futureMember"));
        QCOMPARE(written.value("keepAwake"), QJsonValue(false));
        QCOMPARE(written.value("paletteID"), QJsonValue("sky"));

        // Set by the user, the member takes the new value; the other version's stays.
        QVERIFY(HorvexSettings::update(s, [member, chosen](HorvexSettings& r) {
            // The detour through JSON lets one function set any member by its name, whatever the
            // type of the field.
            QJsonObject set = r.toJSON();
            set.insert(member, chosen);
            r = HorvexSettings::fromJSON(set);
        }));
        // With the chosen value stored, the record reads in full, so there is nothing left to keep
        // or report.
        QVERIFY(!HorvexSettings::keepUnreadAside(store()));
        QCOMPARE(storedMembers().value(member), chosen);
        QCOMPARE(storedMembers().value("futureMember"), json.value("futureMember"));
    }

    // Each member, one row each: a change that sets it writes it and leaves every other member
    // as stored; stored in a shape this version does not read, it is named, and written back as
    // it stood (beside a later version's member) when something else changes, until it is set.
    void everyMemberIsWrittenAndKept_data()
    {
        QTest::addColumn<int>("index");
        const QList<test::SettingsMemberCase>& cases = test::settingsMemberCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].key) << i;
    }
    void everyMemberIsWrittenAndKept()
    {
        QFETCH(int, index);
        const test::SettingsMemberCase& member = test::settingsMemberCases().at(index);
        const QString key = member.key;
        const HorvexSettings others = test::everyMemberChangedBut(key);
        QVERIFY(others.save(store()));
        QCOMPARE(HorvexSettings::load(store()), others);

        DefaultsStore s = store();
        QVERIFY(HorvexSettings::update(s, member.change));
        HorvexSettings expected = others;
        member.change(expected);
        QCOMPARE(HorvexSettings::load(store()), expected);
        // The stored object is compared as a whole, so a surplus or missing member shows even
        // where loading would hide it behind a default.
        QCOMPARE(storedMembers(), expected.toJSON());

        QJsonObject json = others.toJSON();
        json.insert(key, member.wrongShape);
        json.insert("futureMember", QJsonObject{{"from", "a later version"}});
        storeBytes(QJsonDocument(json).toJson(QJsonDocument::Compact));
        const auto unread = HorvexSettings::keepUnreadAside(store());
        QVERIFY(unread);
        QCOMPARE(unread->members, QStringList{key});

        // The second change has to touch some other member than the one under test, so the row for
        // showFaceIntro flips twelveHour instead. Flipping makes sure that the value really
        // changes, whatever it was before.
        const bool introFlipped = key != QLatin1String("showFaceIntro");
        QVERIFY(HorvexSettings::update(s, [introFlipped](HorvexSettings& r) {
            if (introFlipped)
                r.showFaceIntro = !r.showFaceIntro;
            else
                r.twelveHour = !r.twelveHour;
        }));
        QJsonObject written = storedMembers();
        QCOMPARE(written.value(key), member.wrongShape);
        QCOMPARE(written.value("futureMember"), json.value("futureMember"));
        QCOMPARE(written.value(introFlipped ? "showFaceIntro" : "twelveHour"),
                 QJsonValue(!json.value(introFlipped ? "showFaceIntro" : "twelveHour").toBool()));

        // The same change as at the start, now applied to a record in which the member is stored
        // in the wrong shape: setting it is what ends the keeping.
        QVERIFY(HorvexSettings::update(s, member.change));
        written = storedMembers();
        QCOMPARE(written.value(key), expected.toJSON().value(key));
        QCOMPARE(written.value("futureMember"), json.value("futureMember"));
        QVERIFY(!HorvexSettings::keepUnreadAside(store()));
    }

    // A change that had to wait for another program's lock is written after that program wrote
    // its own: what the other program changed meanwhile stands, and the rest of the change lands.
    void waitingChangeNeverOverwritesANewerOne()
    {
        DefaultsStore s = store();
        QVERIFY(recordA().save(s));
        {
            // The suite is guarded by a lock file named after it. While this object holds the
            // lock, update() cannot write: it returns false and the change waits. The end of the
            // block releases the lock and closes the file, and both have to happen before the
            // waiting change is written.
            QLockFile other(s.filePath() + ".lock");
            QVERIFY(other.tryLock(0));
            QVERIFY(!HorvexSettings::update(s, [](HorvexSettings& r) {
                r.selectedFaceID = "binary";
                r.useUTC = true;
                r.faceLanguages.insert("spoken", "de");
                r.faceLanguages.insert("word-clock", "it");
                r.introducedFaceIDs.insert("spoken");
            }));
            QVERIFY(DefaultsStore::hasPendingChanges());

            // The other program, holding the lock, writes its own choices of the same members.
            QJsonObject theirs = recordA().toJSON();
            theirs.insert("selectedFaceID", "tide");
            theirs.insert("faceLanguages", QJsonObject{{"spoken", "es"}});
            theirs.insert("introducedFaceIDs", QJsonArray{"binary", "orbital", "tide"});
            QFile file(s.filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The record is wrapped in the suite's own form for data. A bare object under the key
            // would not be read as a record.
            file.write(QJsonDocument(QJsonObject{{HorvexSettings::storageKey(),
                                                  DefaultsStore::dataMemberValue(QJsonDocument(theirs).toJson())}})
                           .toJson());
        }
        QVERIFY(DefaultsStore::writePendingChanges().isEmpty());

        // A field that changed in the store while the change waited keeps the stored value; the
        // others take ours. So selectedFaceID stays tide, although we asked for binary, and useUTC
        // becomes true. Maps and sets are merged entry by entry: "spoken" stays es, "word-clock"
        // is added, and the set gains "spoken" next to their three.
        const HorvexSettings now = HorvexSettings::load(store());
        QCOMPARE(now.selectedFaceID, QStringLiteral("tide"));                    // theirs, newer
        QCOMPARE(now.faceLanguages.value("spoken"), QStringLiteral("es"));       // theirs, newer
        QCOMPARE(now.faceLanguages.value("word-clock"), QStringLiteral("it"));   // ours: nobody else's
        QCOMPARE(now.useUTC, true);                                             // ours
        QCOMPARE(now.introducedFaceIDs, (QSet<QString>{"binary", "orbital", "tide", "spoken"}));
    }

    // A value under the key that is no record at all: defaults, and the value kept beside the
    // suite, before any save as well as by the save that replaces it.
    void recordThatDoesNotReadIsKeptBesideTheSuite_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QByteArray>("kept");
        // A value that is not data is kept as its JSON text, hence the outer quotes and the
        // escaped inner ones. Where data can be decoded, as in the last row, its raw bytes are
        // kept instead.
        QTest::newRow("text") << QJsonValue("{\"twelveHour\":true}") << QByteArray("\"{\\\"twelveHour\\\":true}\"");
        QTest::newRow("bad base64") << QJsonValue(QJsonObject{{"data", "@@not base64@@"}})
                                    << QByteArray("{\"data\":\"@@not base64@@\"}");
        QTest::newRow("not JSON") << DefaultsStore::dataMemberValue("\x89PNG") << QByteArray("\x89PNG");
    }
    void recordThatDoesNotReadIsKeptBesideTheSuite()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QByteArray, kept);
        // The file is written by hand below, and QFile does not create missing directories.
        QVERIFY(QDir().mkpath(DefaultsStore::directoryPath()));
        {
            QFile f(store().filePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(QJsonObject{{HorvexSettings::storageKey(), stored}}).toJson());
        }
        QCOMPARE(HorvexSettings::load(store()), HorvexSettings());
        const auto unread = HorvexSettings::keepUnreadAside(store());
        QVERIFY(unread);
        // This flag marks a record that could not be read at all. Where only some members failed,
        // it is false and they are listed by name.
        QVERIFY(unread->unreadable);
        QCOMPARE(readFile(unread->keptAs), kept);

        // The save that replaces it keeps it too, when nobody looked first.
        QVERIFY(QFile::remove(unread->keptAs));
        DefaultsStore s = store();
        QVERIFY(HorvexSettings::update(s, [](HorvexSettings& r) { r.twelveHour = true; }));
        QCOMPARE(readFile(unread->keptAs), kept);
        QVERIFY(HorvexSettings::load(store()).twelveHour);
    }

    void valueOfAnotherKindIsKeptOnSave()
    {
        DefaultsStore s = store();
        QVERIFY(s.set(QString("legacy text"), HorvexSettings::storageKey()));
        recordA().save(s);
        // The quotes are part of what is kept: they show that the value was a string and not data.
        QCOMPARE(store().data(HorvexSettings::undecodableKey()), std::optional<QByteArray>("\"legacy text\""));
        QCOMPARE(HorvexSettings::load(store()), recordA());
    }

    void damagedSuiteFileIsKeptAside()
    {
        QDir().mkpath(DefaultsStore::directoryPath());
        {
            QFile f(store().filePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Here the suite file itself breaks off in the middle of a string, so no key in it can
            // be read, and the undecodable key is of no use. The whole file is kept under the
            // suffix .corrupt instead.
            f.write("{\"horvex.settings.v1\": {\"data\": \"eyJ0d2VsdmVIb3Vy");
        }
        QCOMPARE(HorvexSettings::load(store()), HorvexSettings());
        DefaultsStore s = store();
        recordA().save(s);
        QCOMPARE(HorvexSettings::load(store()), recordA());
        QCOMPARE(readFile(store().filePath() + ".corrupt"),
                 QByteArray("{\"horvex.settings.v1\": {\"data\": \"eyJ0d2VsdmVIb3Vy"));
    }

    // Each field one action may change, and the record it is applied to holds other values
    // everywhere: only that field (or map entry, or set member) may change.
    void changeBetweenCarriesOnlyWhatChanged_data()
    {
        QTest::addColumn<HorvexSettings>("after");
        QTest::addColumn<HorvexSettings>("expected");
        const HorvexSettings base;
        const HorvexSettings other = recordB();
        // Applies one change twice: to the defaults, giving the record after the user's action,
        // and to recordB(), giving the expected result. The test then rebuilds the change from the
        // first pair alone, and it must have the same effect on recordB().
        const auto row = [&](const char* name, const std::function<void(HorvexSettings&)>& change) {
            HorvexSettings after = base;
            change(after);
            HorvexSettings expected = other;
            change(expected);
            QTest::newRow(name) << after << expected;
        };
        row("twelve hour", [](HorvexSettings& s) { s.twelveHour = true; });
        row("UTC", [](HorvexSettings& s) { s.useUTC = true; });
        // The new value has to differ from the default. Otherwise both records handed to
        // changeBetween() are equal and it finds no change to carry.
        row("keep awake", [](HorvexSettings& s) { s.keepAwake = false; });
        row("burn-in shift", [](HorvexSettings& s) { s.burnInShift = false; });
        row("selected face", [](HorvexSettings& s) { s.selectedFaceID = "tide"; });
        row("watch face", [](HorvexSettings& s) { s.watchSelectedFaceID = "tide"; });
        row("palette", [](HorvexSettings& s) { s.paletteID = "sky"; });
        row("a face's variant", [](HorvexSettings& s) { s.faceVariants.insert("braun", "glass"); });
        // recordB() has 400 languages and no "spoken", so the result must have 401. Carrying the
        // map as a whole would leave just this one.
        row("a face's language", [](HorvexSettings& s) { s.faceLanguages.insert("spoken", "de"); });
        row("a face's palette", [](HorvexSettings& s) { s.facePalettes.insert("tide", "paper"); });
        row("location", [](HorvexSettings& s) { s.location = GeoLocation{52.52, 13.405, "Berlin", std::nullopt}; });
        row("location mode", [](HorvexSettings& s) { s.locationMode = LocationMode::manual; });
        row("introduced face", [](HorvexSettings& s) { s.introducedFaceIDs.insert("binary"); });
        row("face intro", [](HorvexSettings& s) { s.showFaceIntro = false; });
        row("temperature unit", [](HorvexSettings& s) { s.temperatureUnit = TemperatureUnit::celsius; });
        row("app tour", [](HorvexSettings& s) { s.hasCompletedAppTour = true; });
        row("widget default face", [](HorvexSettings& s) { s.widgetDefaultFaceIDs.insert("CompactWidget", "binary"); });
        row("utility default", [](HorvexSettings& s) { s.utilityDefaultIDs.insert("large-utility", "tide"); });
    }
    void changeBetweenCarriesOnlyWhatChanged()
    {
        QFETCH(HorvexSettings, after);
        QFETCH(HorvexSettings, expected);
        HorvexSettings target = recordB();
        // changeBetween() returns a function. The two records it compared stay as they are, and
        // the difference is applied to whatever record is passed to that function.
        HorvexSettings::changeBetween(HorvexSettings(), after)(target);
        QCOMPARE(target, expected);
    }

    // Removing a map entry or a set member removes only that one.
    void changeBetweenRemovesEntries()
    {
        // The target holds "other" and "aurora", which neither compared record knows. From the set
        // {binary, tide, aurora} only tide may go.
        HorvexSettings before = recordA();
        HorvexSettings after = before;
        after.faceLanguages.remove("spoken");
        after.introducedFaceIDs.remove("tide");
        after.location.reset();
        HorvexSettings target = recordA();
        target.faceLanguages.insert("other", "it");
        target.introducedFaceIDs.insert("aurora");
        HorvexSettings::changeBetween(before, after)(target);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(target.faceLanguages, (StringMap{{"other", "it"}}));
        QCOMPARE(target.introducedFaceIDs, (QSet<QString>{"binary", "aurora"}));
        QVERIFY(!target.location);
    }

    // Two writers, each with its own copy loaded before the other saved: an update changes
    // only its own fields on the record as stored, so neither loses the other's change.
    void updateKeepsWhatOthersStoredSince()
    {
        const DefaultsStore store = HorvexSettings::sharedDefaults();
        QVERIFY(recordA().save(store));
        // This copy is out of date as soon as the next update stores Berlin. Saving it whole would
        // bring New York back.
        const HorvexSettings mine = HorvexSettings::load(store);

        const GeoLocation berlin{52.52, 13.405, "Current location", std::nullopt};
        QVERIFY(HorvexSettings::update(store, [berlin](HorvexSettings& s) { s.location = berlin; }));

        HorvexSettings changed = mine;
        changed.paletteID = "paper";
        changed.faceVariants.insert("braun", "glass");
        // The difference between the two copies is just the palette and one variant. The location
        // is equal in both, so the change does not touch it.
        QVERIFY(HorvexSettings::update(store, HorvexSettings::changeBetween(mine, changed)));

        const HorvexSettings now = HorvexSettings::load(store);
        QCOMPARE(now.location, std::optional(berlin));
        QCOMPARE(now.paletteID, QStringLiteral("paper"));
        QCOMPARE(now.faceVariants.value("braun"), QStringLiteral("glass"));
        QCOMPARE(now.twelveHour, true);
    }

    // A change with no JSON form is refused whole: nothing waits, nothing is written.
    void updateRefusesAChangeThatCannotBeStored()
    {
        const DefaultsStore store = HorvexSettings::sharedDefaults();
        QVERIFY(recordA().save(store));
        const QByteArray before = readFile(store.filePath());
        QVERIFY(!HorvexSettings::update(store, [](HorvexSettings& s) {
            s.location = GeoLocation{std::numeric_limits<double>::quiet_NaN(), 0, "x", std::nullopt};
        }));
        // update() also returns false when a change has to wait for the lock. This line tells
        // refusal from waiting: a change that cannot be written must not stay queued, since it
        // would fail again each time.
        QVERIFY(!DefaultsStore::hasPendingChanges());
        QCOMPARE(readFile(store.filePath()), before);
    }

    void sharedDefaultsFallsBackToStandard()
    {
        // Nothing can be made where the folder should be: the suite cannot be opened.
        QDir().mkpath(configHome());
        // An ordinary file takes the place of the suite's directory, so the directory cannot be
        // created.
        QFile blocker(DefaultsStore::directoryPath());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(HorvexSettings::sharedDefaults().domainName(), DefaultsStore::standardDomainName());
        QCOMPARE(HorvexSettings::load(HorvexSettings::sharedDefaults()), HorvexSettings());
        QVERIFY(blocker.remove());
    }

    // ---- Render environments ----

    void environmentForAFaceWithoutCustomPalettes()
    {
        HorvexSettings s;
        s.twelveHour = true;
        s.useUTC = true;
        s.paletteID = "sky";
        s.faceVariants = {{"nope", "v2"}};
        s.faceLanguages = {{"nope", "fr"}};
        // A face that offers no palettes of its own ignores its entry here, so the global palette
        // sky is expected below.
        s.facePalettes = {{"nope", "mono"}};
        s.temperatureUnit = TemperatureUnit::fahrenheit;
        ScreenData data;
        data.status = DataStatus::fresh;
        const FaceEnvironment env = s.renderEnvironment("nope", false, true, false, data);
        QCOMPARE(env.twelveHour, true);
        QCOMPARE(env.useUTC, true);
        QCOMPARE(env.variantID, std::optional<QString>("v2"));
        QCOMPARE(env.language, std::optional<QString>("fr"));
        QCOMPARE(env.reducedMotion, false);
        QCOMPARE(env.palette, FacePalette::sky()); // the global palette, not the face entry
        QCOMPARE(env.widgetCompact, true);
        QCOMPARE(env.widgetRendering, false);
        QCOMPARE(env.vibrant, false);
        QCOMPARE(env.temperatureFahrenheit, true);
        QVERIFY(env.data == std::optional<ScreenData>(data));

        // Reverses the three flags of the first call, so that a field stuck at one value would
        // show. The default settings also give each optional the chance to stay empty.
        const FaceEnvironment bare = HorvexSettings().renderEnvironment("nope", true, false, true, std::nullopt);
        QVERIFY(!bare.variantID && !bare.language && !bare.data);
        QCOMPARE(bare.palette, FacePalette::bio());
        QCOMPARE(bare.reducedMotion, true);
        QCOMPARE(bare.widgetRendering, true);
        // The default unit follows the region, and initTestCase() has chosen a locale without one,
        // so the result is Celsius.
        QCOMPARE(bare.temperatureFahrenheit, false);
    }

    void environmentForAFaceWithCustomPalettes()
    {
        // The binary face draws in its own palettes; the global one does not apply.
        QVERIFY(FaceRegistry::descriptor("binary"));
        HorvexSettings s;
        s.paletteID = "sky";
        QCOMPARE(s.renderEnvironment("binary", false, false, false, std::nullopt).palette,
                 FaceRegistry::descriptor("binary")->customPalettes.first());
        // An entry counts only if the face offers that palette. Without an entry, or with an
        // unknown id as in the last case, the first palette of the face is used.
        s.facePalettes = {{"binary", "sodium"}};
        QCOMPARE(s.renderEnvironment("binary", false, false, false, std::nullopt).palette, FacePalette::sodium());
        s.facePalettes = {{"binary", "not-one-of-them"}};
        QCOMPARE(s.renderEnvironment("binary", false, false, false, std::nullopt).palette,
                 FaceRegistry::descriptor("binary")->customPalettes.first());
    }

    void environmentAlwaysReducesMotion()
    {
        HorvexSettings s;
        s.faceVariants = {{"binary", "x"}};
        // Takes no argument for motion, as renderEnvironment() does, and reports it as reduced by
        // itself.
        const FaceEnvironment env = s.environment("binary", true, true, std::nullopt);
        QCOMPARE(env.reducedMotion, true);
        QCOMPARE(env.vibrant, false);
        QCOMPARE(env.variantID, std::optional<QString>("x"));
        QCOMPARE(env.widgetCompact, true);
    }

    // ---- Two processes ----

    // A second process saves two records in turn while this one loads: every
    // load finds one of the two, never a torn or missing record.
    void loadsWhileAnotherProcessSaves()
    {
        // Saved before the child starts. Without it the first loads could find the defaults, which
        // equal neither record, and the test would fail.
        DefaultsStore s = store();
        recordA().save(s);

        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(writerSwitch), "1");
        writer.setProcessEnvironment(env);
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        // Starts this same program again; the variable set above sends its main() into
        // runWriter().
        writer.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(writer.waitForStarted());

        const HorvexSettings a = recordA();
        const HorvexSettings b = recordB();
        int loads = 0, sawA = 0, sawB = 0;
        // Ends when the child exits, which it does by itself once its time is up.
        while (writer.state() != QProcess::NotRunning) {
            const HorvexSettings loaded = HorvexSettings::load(HorvexSettings::sharedDefaults());
            ++loads;
            if (loaded == a)
                ++sawA;
            else if (loaded == b)
                ++sawB;
            else
                QFAIL(qPrintable("load " + QString::number(loads) + " found neither record"));
            // No event loop is running, so QProcess has to be asked to look at the child. The call
            // does not wait, but without it state() would go on saying Running and the loop would
            // not end.
            writer.waitForFinished(0);
        }
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
        qInfo("%d loads: %d of A, %d of B", loads, sawA, sawB);
        QVERIFY(sawA > 0 && sawB > 0); // the two really overlapped
        // The writer sets aside whatever it finds unreadable, so a record or file torn on its side
        // would have left one of these traces.
        QVERIFY(!store().contains(HorvexSettings::undecodableKey()));
        QVERIFY(!QFile::exists(store().filePath() + ".corrupt"));
    }
};

// Written out because the usual QtTest macro would run the tests in the child as well, and each
// child would start another. The variable is checked before the test object is created, so the
// writer does none of the set-up and uses the folder it inherits.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(writerSwitch))
        return runWriter();
    TestSettingsStorage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsStorage.moc"
