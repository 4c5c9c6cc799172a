/*
 * Exercises the HorvexSettings record end to end: its defaults, its JSON form in both directions,
 * the errors for unreadable input, and the rules that choose widget faces, utility defaults and
 * the temperature unit. Qt Test calls the private slots one after another, and a slot whose name
 * ends in _data fills the table its partner then reads row by row. Expected records are built by
 * applying a small change to a default record, so each comparison also checks the members the
 * change leaves alone. The per-member tests draw their cases from the shared settingsMemberCases
 * list. Each slot builds its own records, so no slot depends on another having run.
 */
#include "Catalogs/WidgetCatalog.h"
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "support/SettingsMembers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace horvex;

namespace horvex {
// Readable failures: QCOMPARE prints both records as their JSON.
char* toString(const HorvexSettings& s)
{
    // The JSON bytes are temporaries that die at the end of this statement, so they are copied. Qt
    // Test releases the result with delete[], which matches the allocation qstrdup makes. The
    // function sits in the record's own namespace because QCOMPARE finds it by argument-dependent
    // lookup.
    return qstrdup(QJsonDocument(s.toJSON()).toJson(QJsonDocument::Compact).constData());
}
} // namespace horvex

// Lets the record be a column type for addColumn and QFETCH. The macro has to stand at global
// scope, with the qualified name, and before the first use of the type in a table.
Q_DECLARE_METATYPE(horvex::HorvexSettings)

namespace {

// Starts from a default record and lets the callback edit it, so a row spells out only what
// differs from the defaults. The callback must hold a function, since calling an empty
// std::function throws.
HorvexSettings with(const std::function<void(HorvexSettings&)>& change)
{
    HorvexSettings s;
    change(s);
    return s;
}

} // namespace

class TestHorvexSettings : public QObject {
    Q_OBJECT
private slots:
    // These values are the baseline for the other tests: a row expecting HorvexSettings() or a
    // with() record relies on them. Changing a default means changing it here too.
    void defaults()
    {
        const HorvexSettings s;
        QCOMPARE(s.twelveHour, false);
        QCOMPARE(s.useUTC, false);
        QCOMPARE(s.keepAwake, true);
        QCOMPARE(s.burnInShift, true);
        QCOMPARE(s.selectedFaceID, QString("wordclock"));
        QCOMPARE(s.watchSelectedFaceID, QString("wordclock"));
        QCOMPARE(s.paletteID, QString("bio"));
        QVERIFY(s.faceVariants.isEmpty() && s.faceLanguages.isEmpty() && s.facePalettes.isEmpty());
        QVERIFY(!s.location);
        QCOMPARE(s.locationMode, LocationMode::automatic);
        QVERIFY(s.introducedFaceIDs.isEmpty());
        QCOMPARE(s.showFaceIntro, true);
        QCOMPARE(s.temperatureUnit, TemperatureUnit::automatic);
        QCOMPARE(s.hasCompletedAppTour, false);
        QVERIFY(s.widgetDefaultFaceIDs.isEmpty() && s.utilityDefaultIDs.isEmpty());
    }

    // Records that decode, and what they decode to.
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<HorvexSettings>("expected");

        QTest::newRow("empty object") << QByteArray("{}") << HorvexSettings();
        // A null counts as an absent member, even for members such as twelveHour that fail the
        // whole record when they hold a wrong type.
        QTest::newRow("nulls take defaults")
            << QByteArray(R"({"twelveHour":null,"keepAwake":null,"selectedFaceID":null,"faceVariants":null,
                              "introducedFaceIDs":null,"location":null,"temperatureUnit":null})")
            << HorvexSettings();
        QTest::newRow("unknown members ignored") << QByteArray(R"({"schemaVersion":9,"extra":[1,2]})")
                                                 << HorvexSettings();
        QTest::newRow("every member")
            << QByteArray(R"({"twelveHour":true,"useUTC":true,"keepAwake":false,"burnInShift":false,
                "selectedFaceID":"tide","watchSelectedFaceID":"year","paletteID":"sky",
                "faceVariants":{"braun":"glass"},"faceLanguages":{"spoken":"fr"},"facePalettes":{"binary":"mono"},
                "location":{"lat":48.85,"lon":2.35,"label":"Paris","timeZoneIdentifier":"Europe/Paris"},
                "locationMode":"manual","introducedFaceIDs":["a","b","a"],"showFaceIntro":false,
                "temperatureUnit":"fahrenheit","hasCompletedAppTour":true,
                "widgetDefaultFaceIDs":{"CompactWidget":"binary"},"utilityDefaultIDs":{"compact-utility":"tide"}})")
            << with([](HorvexSettings& s) {
                   s.twelveHour = true;
                   s.useUTC = true;
                   s.keepAwake = false;
                   s.burnInShift = false;
                   s.selectedFaceID = "tide";
                   s.watchSelectedFaceID = "year";
                   s.paletteID = "sky";
                   s.faceVariants = {{"braun", "glass"}};
                   s.faceLanguages = {{"spoken", "fr"}};
                   s.facePalettes = {{"binary", "mono"}};
                   s.location = GeoLocation{48.85, 2.35, "Paris", QString("Europe/Paris")};
                   s.locationMode = LocationMode::manual;
                   // The input lists "a" twice; the decoded record holds it once.
                   s.introducedFaceIDs = {"a", "b"};
                   s.showFaceIntro = false;
                   s.temperatureUnit = TemperatureUnit::fahrenheit;
                   s.hasCompletedAppTour = true;
                   s.widgetDefaultFaceIDs = {{"CompactWidget", "binary"}};
                   s.utilityDefaultIDs = {{"compact-utility", "tide"}};
               });
        // Values are not validated here; loading repairs them.
        QTest::newRow("unknown ids kept") << QByteArray(R"({"selectedFaceID":"nope","paletteID":"ember"})")
                                          << with([](HorvexSettings& s) {
                                                 // The id is kept although no such face is known. The
                                                 // watch face is missing from the input and stays at
                                                 // "wordclock", because an unknown face is not one
                                                 // the watch offers.
                                                 s.selectedFaceID = "nope";
                                                 s.paletteID = "ember";
                                             });

        // The watch face follows the app's face when the watch offers it.
        QTest::newRow("watch follows a watch face") << QByteArray(R"({"selectedFaceID":"binary"})")
                                                    << with([](HorvexSettings& s) {
                                                           s.selectedFaceID = "binary";
                                                           // Derived, not read: the input has no watch face,
                                                           // "binary" is offered on the watch, so it is copied
                                                           // from selectedFaceID.
                                                           s.watchSelectedFaceID = "binary";
                                                       });
        // "tide" is not offered on the watch, so the missing watch face keeps its default,
        // "wordclock".
        QTest::newRow("watch ignores a non-watch face") << QByteArray(R"({"selectedFaceID":"tide"})")
                                                        << with([](HorvexSettings& s) { s.selectedFaceID = "tide"; });
        // A watch face of the wrong type does not fail the record, and it does not simply become
        // the default either. It is treated as missing, so the rule that follows the app's face
        // applies: the result is "binary", not "wordclock".
        QTest::newRow("wrong watch face: watch rule") << QByteArray(R"({"selectedFaceID":"binary","watchSelectedFaceID":4})")
                                                      << with([](HorvexSettings& s) {
                                                             s.selectedFaceID = "binary";
                                                             s.watchSelectedFaceID = "binary";
                                                         });
        QTest::newRow("stored watch face kept unvalidated")
            << QByteArray(R"({"selectedFaceID":"year","watchSelectedFaceID":"tide"})") << with([](HorvexSettings& s) {
                   s.selectedFaceID = "year";
                   // The follow rule fills in only a missing or unreadable watch face. A stored
                   // text wins, even "tide", which the watch does not offer.
                   s.watchSelectedFaceID = "tide";
               });

        // Lenient members: a wrong value resets only that member.
        QTest::newRow("location mode a number") << QByteArray(R"({"locationMode":1,"twelveHour":true})")
                                                << with([](HorvexSettings& s) { s.twelveHour = true; });
        // Raw values are matched with case: "manual" is a mode, "Manual" is not, and the member
        // falls back to automatic.
        QTest::newRow("location mode unknown text") << QByteArray(R"({"locationMode":"Manual"})") << HorvexSettings();
        QTest::newRow("temperature unit unknown") << QByteArray(R"({"temperatureUnit":"kelvin","useUTC":true})")
                                                  << with([](HorvexSettings& s) { s.useUTC = true; });
        QTest::newRow("temperature unit a bool") << QByteArray(R"({"temperatureUnit":true})") << HorvexSettings();
        QTest::newRow("widget defaults an array") << QByteArray(R"({"widgetDefaultFaceIDs":["binary"]})")
                                                  << HorvexSettings();
        // A map is taken whole or not at all. The number under "c" also discards the good pair
        // "a":"b", so the result is an empty map rather than a partial one.
        QTest::newRow("widget defaults with a number") << QByteArray(R"({"widgetDefaultFaceIDs":{"a":"b","c":3}})")
                                                       << HorvexSettings();
        QTest::newRow("utility defaults a string") << QByteArray(R"({"utilityDefaultIDs":"tide"})") << HorvexSettings();
        QTest::newRow("location an array") << QByteArray(R"({"location":[1,2]})") << HorvexSettings();
        // A location is all or nothing as well: without a label, the valid latitude and longitude
        // are dropped with it.
        QTest::newRow("location without label") << QByteArray(R"({"location":{"lat":1,"lon":2}})") << HorvexSettings();
        QTest::newRow("location lat as text") << QByteArray(R"({"location":{"lat":"1","lon":2,"label":"x"}})")
                                              << HorvexSettings();
        // The zone may be null or absent, but a zone of the wrong type drops the whole location,
        // not just the zone. The next row shows the null case, where the place is kept without a
        // zone.
        QTest::newRow("location zone a number")
            << QByteArray(R"({"location":{"lat":1,"lon":2,"label":"x","timeZoneIdentifier":5}})") << HorvexSettings();
        QTest::newRow("location without zone")
            << QByteArray(R"({"location":{"lat":-33.9,"lon":18.4,"label":"Cape Town","timeZoneIdentifier":null}})")
            << with([](HorvexSettings& s) { s.location = GeoLocation{-33.9, 18.4, "Cape Town", std::nullopt}; });
    }
    void decodes()
    {
        // QFETCH looks columns up by name and type, so these declarations must match the addColumn
        // calls of the data slot exactly.
        QFETCH(QByteArray, json);
        QFETCH(HorvexSettings, expected);
        QCOMPARE(HorvexSettings::decode(json), expected);
    }

    // Records whose strictly read members are wrong fail as a whole.
    void fails_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<SettingsDecodingError>("error");
        // Two kinds of failure are told apart: typeMismatch for text that parses to an object but
        // holds a strict member of the wrong shape, and dataCorrupted for text that gives no JSON
        // object at all.
        const auto mismatch = SettingsDecodingError::typeMismatch;
        const auto corrupted = SettingsDecodingError::dataCorrupted;
        // Numbers are not converted to booleans: 1 here and 0 for keepAwake are both refused.
        QTest::newRow("twelveHour a number") << QByteArray(R"({"twelveHour":1})") << mismatch;
        QTest::newRow("useUTC a string") << QByteArray(R"({"useUTC":"true"})") << mismatch;
        QTest::newRow("keepAwake a number") << QByteArray(R"({"keepAwake":0})") << mismatch;
        QTest::newRow("burnInShift an object") << QByteArray(R"({"burnInShift":{}})") << mismatch;
        QTest::newRow("selectedFaceID a number") << QByteArray(R"({"selectedFaceID":3})") << mismatch;
        QTest::newRow("paletteID a bool") << QByteArray(R"({"paletteID":false})") << mismatch;
        QTest::newRow("faceVariants an array") << QByteArray(R"({"faceVariants":["braun"]})") << mismatch;
        QTest::newRow("faceVariants a number value") << QByteArray(R"({"faceVariants":{"braun":1}})") << mismatch;
        QTest::newRow("faceLanguages a string") << QByteArray(R"({"faceLanguages":"fr"})") << mismatch;
        // A null in place of the whole map means the default, but a null as a value inside the map
        // is a mismatch.
        QTest::newRow("facePalettes a null value") << QByteArray(R"({"facePalettes":{"binary":null}})") << mismatch;
        QTest::newRow("introducedFaceIDs an object") << QByteArray(R"({"introducedFaceIDs":{"a":"b"}})") << mismatch;
        // One wrong element fails the list, and with it the record; the readable "a" is not
        // salvaged.
        QTest::newRow("introducedFaceIDs with a number") << QByteArray(R"({"introducedFaceIDs":["a",2]})") << mismatch;
        QTest::newRow("showFaceIntro a string") << QByteArray(R"({"showFaceIntro":"no"})") << mismatch;
        QTest::newRow("hasCompletedAppTour a number") << QByteArray(R"({"hasCompletedAppTour":1})") << mismatch;
        QTest::newRow("empty data") << QByteArray() << corrupted;
        QTest::newRow("not JSON") << QByteArray("settings") << corrupted;
        QTest::newRow("truncated") << QByteArray("{\"twelveHour\":true,\"selectedFa") << corrupted;
        // This is well-formed JSON, yet it counts as corrupted rather than mismatched, because a
        // record needs an object at its root.
        QTest::newRow("array root") << QByteArray("[{}]") << corrupted;
        // A number JSON cannot hold makes the text unreadable, not just the place.
        QTest::newRow("overflowing number") << QByteArray(R"({"location":{"lat":1e999,"lon":2,"label":"x"}})")
                                            << corrupted;
        QTest::newRow("string root") << QByteArray("\"{}\"") << corrupted;
    }
    void fails()
    {
        QFETCH(QByteArray, json);
        QFETCH(SettingsDecodingError, error);
        try {
            HorvexSettings::decode(json);
            // Reached only when decode returned without throwing. QFAIL records the failure and
            // leaves the slot, so a row passes only through the catch below.
            QFAIL("decoded");
        } catch (const Failure<SettingsDecodingError>& failure) {
            QCOMPARE(failure.error, error);
        }
    }

    void encodedForm()
    {
        HorvexSettings s;
        s.introducedFaceIDs = {"tide", "binary"};
        s.temperatureUnit = TemperatureUnit::celsius;
        s.locationMode = LocationMode::manual;
        // The result of encode is optional and is dereferenced unchecked. That holds here because
        // the record has no location, and so no coordinate that JSON could not write.
        const QJsonObject o = QJsonDocument::fromJson(*s.encode()).object();
        // The record has 18 members and writes 17 of them here. Members still at their default are
        // written too, as the checks on keepAwake and the empty faceVariants show. A new member
        // changes this count and the one further down.
        QCOMPARE(o.size(), 17); // no location member without a location
        QVERIFY(!o.contains("location"));
        QCOMPARE(o.value("keepAwake"), QJsonValue(true));
        QCOMPARE(o.value("paletteID"), QJsonValue("bio"));
        QCOMPARE(o.value("locationMode"), QJsonValue("manual"));
        QCOMPARE(o.value("temperatureUnit"), QJsonValue("celsius"));
        QVERIFY(o.value("faceVariants").isObject());
        QCOMPARE(o.value("introducedFaceIDs").toArray().size(), 2);

        s.location = GeoLocation{1.5, -2.25, "Somewhere", std::nullopt};
        const QJsonObject withPlace = QJsonDocument::fromJson(*s.encode()).object();
        QCOMPARE(withPlace.size(), 18);
        const QJsonObject place = withPlace.value("location").toObject();
        // A place without a zone omits timeZoneIdentifier instead of writing null. QJsonObject
        // returns its keys sorted, hence the alphabetical list, and the extra parentheses keep the
        // commas in the braces from splitting the macro's arguments.
        QCOMPARE(place.keys(), (QStringList{"label", "lat", "lon"}));
    }

    void encodeDecodeRoundTrip()
    {
        HorvexSettings s;
        s.twelveHour = true;
        s.selectedFaceID = "a face with \"quotes\" and ü";
        s.faceLanguages = {{"spoken", "de"}, {"words", "ja"}};
        s.introducedFaceIDs = {"z", "a", "m"};
        // The latitude has 17 significant digits. If the text rounded it to, say, six, it would
        // read back as 40.7128, a different double, and the comparison would fail.
        s.location = GeoLocation{40.712812345678901, -74.006, "New York", QString("America/New_York")};
        // "Unknown" is not the raw value of a widget kind, yet the entry has to survive: decoding
        // keeps map keys it does not recognise.
        s.widgetDefaultFaceIDs = {{"Unknown", "x"}};
        QCOMPARE(HorvexSettings::decode(*s.encode()), s);
    }

    void nonFiniteLocationCannotBeEncoded()
    {
        HorvexSettings s;
        s.location = GeoLocation{std::numeric_limits<double>::quiet_NaN(), 0, "x", std::nullopt};
        // JSON has no notation for NaN or infinity. The whole encoding gives no result, rather
        // than a record whose place is silently lost or altered.
        QVERIFY(!s.encode());
        // The latitude is made finite again so that the next check can fail only because of the
        // longitude.
        s.location->lat = 0;
        s.location->lon = std::numeric_limits<double>::infinity();
        QVERIFY(!s.encode());
    }

    // Each member of the record, one row each, is seen by every rule that walks the members:
    // equality, the JSON form both ways, the change one action makes, the widgets' rule and the
    // strict or lenient reading. A member one of them forgot fails its row here.
    void everyMemberIsCarried_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        // Rows carry an index into the shared case list instead of the case itself. The test slot
        // looks the case up again, so the list must have the same order on each call.
        const QList<test::SettingsMemberCase>& cases = test::settingsMemberCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].key) << QString(cases[i].key) << i;
    }
    void everyMemberIsCarried()
    {
        QFETCH(QString, key);
        QFETCH(int, index);
        // The reference outlives this statement, so settingsMemberCases must hand out a lasting
        // list, not a temporary one.
        const test::SettingsMemberCase& member = test::settingsMemberCases().at(index);
        const HorvexSettings base;
        const HorvexSettings changed = with(member.change);
        // Shows that operator== looks at this member, and also that the case's change really moves
        // it off its default. A change to the default value would make the checks below
        // meaningless.
        QVERIFY(!(changed == base));

        // Written under its own key, and under no other.
        const QJsonObject baseJSON = base.toJSON();
        const QJsonObject changedJSON = changed.toJSON();
        // Keys are collected from both objects because a member can be missing from one of them:
        // location is not written for the default record. For a missing key value() returns an
        // undefined value, which differs from whatever the other side wrote.
        QStringList keys = baseJSON.keys() + changedJSON.keys();
        keys.removeDuplicates();
        QStringList differing;
        for (const QString& k : keys)
            if (baseJSON.value(k) != changedJSON.value(k))
                differing.append(k);
        QCOMPARE(differing, QStringList{key});
        // Reads the JSON object directly, while the next line takes the longer path through
        // encoded bytes. When the case is selectedFaceID, the watch rule does not interfere, since
        // the written record carries its own watch face.
        QCOMPARE(HorvexSettings::fromJSON(changedJSON), changed);
        QCOMPARE(HorvexSettings::decode(*changed.encode()), changed);

        // One action's change carries it onto a record that differs everywhere else.
        const HorvexSettings busy = test::everyMemberChangedBut(key);
        HorvexSettings target = busy;
        // The change computed from base to changed must touch only this member. In busy this one
        // is at its default and the others are not, so a change that copied the whole record would
        // reset the others to their defaults and fail the comparison below.
        HorvexSettings::changeBetween(base, changed)(target);
        HorvexSettings expected = busy;
        member.change(expected);
        QCOMPARE(target, expected);

        QCOMPARE(HorvexSettings::widgetsShowChange(base, changed), member.shownOnWidgets);
        // Asks again with records whose other members are off their defaults. The answer may
        // depend only on the member that differs, not on what both records share.
        QCOMPARE(HorvexSettings::widgetsShowChange(busy, expected), member.shownOnWidgets);

        // Of a shape it does not read: named and left at its default member by member; read
        // whole, a strict member fails the record and a lenient one its own value only.
        const QJsonObject wrong{{key, member.wrongShape}};
        QStringList unread;
        // readMembers never fails here: it leaves the unreadable member at its default and reports
        // its key, for strict and lenient members alike. Only fromJSON below treats the two
        // differently.
        QCOMPARE(HorvexSettings::readMembers(wrong, &unread), base);
        QCOMPARE(unread, QStringList{key});
        try {
            QCOMPARE(HorvexSettings::fromJSON(wrong), base);
            // Reached only if fromJSON did not throw, which is right for a lenient member alone.
            // The catch holds the opposite check, so a member whose strict flag disagrees with the
            // reader fails on whichever path it takes.
            QVERIFY2(!member.strict, "a strict member of the wrong shape was read");
        } catch (const Failure<SettingsDecodingError>& failure) {
            QVERIFY2(member.strict, "a lenient member of the wrong shape failed the record");
            QCOMPARE(failure.error, SettingsDecodingError::typeMismatch);
        }
    }

    // The rows above name each member the record writes, once.
    void everyMemberHasItsRow()
    {
        QStringList rows;
        for (const test::SettingsMemberCase& member : test::settingsMemberCases())
            rows.append(member.key);
        // The record with its members changed is used, not a default one, because a default record
        // would leave location out of the written keys.
        QStringList written = test::everyMemberChangedBut(QString()).toJSON().keys();
        // Both lists are sorted since the case list has an order of its own. Duplicates are kept,
        // so a member listed twice in the cases fails as surely as one left out.
        rows.sort();
        written.sort();
        QCOMPARE(rows, written);
    }

    void hugeMapsDecode()
    {
        QJsonObject variants;
        QJsonArray introduced;
        for (int i = 0; i < 50000; ++i) {
            variants.insert(QString("face-%1").arg(i), QString("variant-%1").arg(i));
            // All ids are distinct, so dropping repeats must keep all 50000. Searching the kept
            // ids one by one for each new entry would take about 1.25 billion comparisons, so that
            // step needs a faster lookup.
            introduced.append(QString("face-%1").arg(i));
        }
        QJsonObject record{{"faceVariants", variants}, {"introducedFaceIDs", introduced}};
        const HorvexSettings s = HorvexSettings::decode(QJsonDocument(record).toJson());
        QCOMPARE(s.faceVariants.size(), 50000);
        QCOMPARE(s.faceVariants.value("face-49999"), QString("variant-49999"));
        QCOMPARE(s.introducedFaceIDs.size(), 50000);
        QCOMPARE(HorvexSettings::decode(*s.encode()), s);
    }

    // The registry's theme step works on the record's own maps.
    void themeStepOnTheRecord()
    {
        HorvexSettings s;
        s.paletteID = "sky";
        const HorvexSettings stepped = FaceRegistry::settingsBySteppingTheme(QString("binary"), s, 1);
        const QList<FacePalette> custom = FaceRegistry::descriptor("binary")->customPalettes;
        // Nothing is stored for "binary" yet, and a step of 1 lands on index 1 of its custom
        // palettes, so an unset face counts as standing at index 0. The face must be registered
        // with at least two custom palettes for this line to work.
        QCOMPARE(stepped.facePalettes.value("binary"), custom.at(1).id);
        // The step is recorded for the one face; the palette shared by the record stays as it was.
        QCOMPARE(stepped.paletteID, QString("sky"));
        // An unknown face has nothing to step through, so the record comes back unchanged.
        QCOMPARE(FaceRegistry::settingsBySteppingTheme(QString("nope"), s, 1), s);
    }

    // ---- Widget kinds ----

    void widgetKindRawValues()
    {
        // Paired with allClockWidgetKinds by index, so both must list the kinds in the same order.
        const QStringList raws{"CompactWidget", "StandardWidget", "ShowcaseWidget", "ClockLockWidget",
                               "ExtraLargeWidget"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(rawValue(allClockWidgetKinds[i]), raws[i]);
            QCOMPARE(clockWidgetKindFromRawValue(raws[i]), std::optional(allClockWidgetKinds[i]));
        }
        // Matching is case-sensitive, and text that matches no kind gives an empty optional rather
        // than some default kind.
        QVERIFY(!clockWidgetKindFromRawValue("compactWidget"));
        QVERIFY(!clockWidgetKindFromRawValue(""));
    }

    void allowedFacesComeFromTheCollections()
    {
        // Every allowed face is a registered face of the kind's collection, in collection order.
        const QList<std::pair<ClockWidgetKind, QString>> kinds{{ClockWidgetKind::compact, "compact"},
                                                               {ClockWidgetKind::standard, "standard"},
                                                               {ClockWidgetKind::showcase, "showcase"},
                                                               {ClockWidgetKind::extraLarge, "extra-large"}};
        for (const auto& [kind, collectionID] : kinds) {
            const QStringList collection = WidgetCatalog::collection(collectionID)->faceIDs;
            // Starting at -1 makes the first search begin at index 0 of the collection.
            qsizetype last = -1;
            for (const QString& id : allowedFaceIDs(kind)) {
                QVERIFY(FaceRegistry::descriptor(id));
                // Searching from just after the previous hit allows gaps but neither repeats nor a
                // changed order. With a collection A, B, C, the allowed list A, C gives 0 and 2
                // and passes; C, A gives 2 and then -1, which is not above 2 and fails.
                const qsizetype at = collection.indexOf(id, last + 1);
                QVERIFY2(at > last, qPrintable(id));
                last = at;
            }
        }
        QVERIFY(allowedFaceIDs(ClockWidgetKind::compact).contains("binary"));
        QVERIFY(!allowedFaceIDs(ClockWidgetKind::showcase).contains("mandaza"));
        // The lock screen kind allows no faces, which is why it has no collection in the loop
        // above.
        QVERIFY(allowedFaceIDs(ClockWidgetKind::lockScreen).isEmpty());
    }

    void fallbackFaces()
    {
        // The fallback need not be an allowed face: the lock screen kind allows none and still
        // answers "wordclock".
        QCOMPARE(fallbackFaceID(ClockWidgetKind::lockScreen), QString("wordclock"));
        // The compact kind prefers the word clock; without it, its first face.
        const bool wordClockKnown = FaceRegistry::descriptor("wordclock").has_value();
        QCOMPARE(fallbackFaceID(ClockWidgetKind::compact),
                 wordClockKnown ? QString("wordclock") : allowedFaceIDs(ClockWidgetKind::compact).first());
        // The extra-large kind does not prefer it: its first face, which is binary.
        QCOMPARE(fallbackFaceID(ClockWidgetKind::extraLarge), QString("binary"));
    }

    void widgetDefaults()
    {
        HorvexSettings s;
        QCOMPARE(s.widgetDefaultFaceID(ClockWidgetKind::compact), fallbackFaceID(ClockWidgetKind::compact));

        QVERIFY(s.setWidgetDefaultFaceID(QString("binary"), ClockWidgetKind::compact));
        QCOMPARE(s.widgetDefaultFaceIDs.value("CompactWidget"), QString("binary"));
        QCOMPARE(s.widgetDefaultFaceID(ClockWidgetKind::compact), QString("binary"));

        // Refused: not allowed for the kind; nothing changes.
        const HorvexSettings before = s;
        QVERIFY(!s.setWidgetDefaultFaceID(QString("neon"), ClockWidgetKind::compact));
        // Even the kind's own fallback is refused here, because the setter goes by the allowed
        // list, which is empty for the lock screen.
        QVERIFY(!s.setWidgetDefaultFaceID(QString("wordclock"), ClockWidgetKind::lockScreen));
        QVERIFY(!s.setWidgetDefaultFaceID(QString("binary"), ClockWidgetKind::lockScreen));
        QCOMPARE(s, before);
        QCOMPARE(s.widgetDefaultFaceID(ClockWidgetKind::lockScreen), QString("wordclock"));

        // Clearing always succeeds.
        QVERIFY(s.setWidgetDefaultFaceID(std::nullopt, ClockWidgetKind::compact));
        QVERIFY(!s.widgetDefaultFaceIDs.contains("CompactWidget"));
        // Nothing was stored for this kind, and clearing it still reports success.
        QVERIFY(s.setWidgetDefaultFaceID(std::nullopt, ClockWidgetKind::standard));

        // A stored face the kind does not allow reads as the fallback.
        s.widgetDefaultFaceIDs["ExtraLargeWidget"] = "neon";
        QCOMPARE(s.widgetDefaultFaceID(ClockWidgetKind::extraLarge), QString("binary"));
    }

    // Each row pairs a tier with the collection whose id serves as the key in utilityDefaultIDs.
    // What is foreign depends on the tier: "seven-day-forecast" is refused for small but is the
    // fallback for large.
    void utilityDefaults_data()
    {
        QTest::addColumn<WidgetTier>("tier");
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("other");   // listed by the collection
        QTest::addColumn<QString>("foreign"); // not listed by it
        QTest::newRow("small") << WidgetTier::small << "compact-utility" << "temperature" << "tide"
                               << "seven-day-forecast";
        QTest::newRow("medium") << WidgetTier::medium << "standard-utility" << "tide" << "world-moments"
                                << "seven-day-forecast";
        QTest::newRow("large") << WidgetTier::large << "showcase-utility" << "seven-day-forecast" << "moon-phase"
                               << "temperature";
        QTest::newRow("extra large") << WidgetTier::extraLarge << "extra-large-utility" << "seven-day-forecast"
                                     << "golden-hour" << "rain";
    }
    void utilityDefaults()
    {
        QFETCH(WidgetTier, tier);
        QFETCH(QString, collection);
        QFETCH(QString, fallback);
        QFETCH(QString, other);
        QFETCH(QString, foreign);
        HorvexSettings s;
        QCOMPARE(s.utilityDefaultID(tier), fallback);
        QVERIFY(s.setUtilityDefaultID(other, tier));
        QCOMPARE(s.utilityDefaultIDs.value(collection), other);
        QCOMPARE(s.utilityDefaultID(tier), other);
        // A refused id leaves the earlier choice in place; it does not clear it back to the
        // fallback.
        QVERIFY(!s.setUtilityDefaultID(foreign, tier));
        QCOMPARE(s.utilityDefaultID(tier), other);
        QVERIFY(s.setUtilityDefaultID(std::nullopt, tier));
        // Clearing removes the entry itself. Storing the fallback instead would pin today's value
        // and leave the map non-empty.
        QVERIFY(s.utilityDefaultIDs.isEmpty());
        s.utilityDefaultIDs[collection] = foreign; // stored by someone else
        // The foreign id is still in the map, but reading ignores it in favour of the fallback.
        QCOMPARE(s.utilityDefaultID(tier), fallback);
    }

    // ---- Temperature unit ----

    void temperatureUnitRawValues()
    {
        // The stored text is "auto", not the enumerator's name, which is why "automatic" is
        // refused below.
        QCOMPARE(rawValue(TemperatureUnit::automatic), QString("auto"));
        QCOMPARE(rawValue(TemperatureUnit::celsius), QString("celsius"));
        QCOMPARE(rawValue(TemperatureUnit::fahrenheit), QString("fahrenheit"));
        QCOMPARE(temperatureUnitFromRawValue("fahrenheit"), std::optional(TemperatureUnit::fahrenheit));
        QVERIFY(!temperatureUnitFromRawValue("Fahrenheit"));
        QVERIFY(!temperatureUnitFromRawValue("automatic"));
    }

    void fahrenheitByLocale_data()
    {
        QTest::addColumn<TemperatureUnit>("unit");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("fahrenheit");
        const auto aut = TemperatureUnit::automatic;
        QTest::newRow("auto US") << aut << QLocale("en_US") << true;
        QTest::newRow("auto Liberia") << aut << QLocale("en_LR") << true;
        QTest::newRow("auto Myanmar") << aut << QLocale("my_MM") << true;
        QTest::newRow("auto Britain") << aut << QLocale("en_GB") << false;
        QTest::newRow("auto Germany") << aut << QLocale("de_DE") << false;
        // Without a region the automatic unit settles on Celsius.
        QTest::newRow("auto C locale, no region") << aut << QLocale::c() << false;
        // An explicit unit overrides the locale, as this row and the next show in both directions.
        QTest::newRow("celsius in US") << TemperatureUnit::celsius << QLocale("en_US") << false;
        QTest::newRow("fahrenheit in Germany") << TemperatureUnit::fahrenheit << QLocale("de_DE") << true;
    }
    void fahrenheitByLocale()
    {
        QFETCH(TemperatureUnit, unit);
        QFETCH(QLocale, locale);
        // QTEST compares with the current row's "fahrenheit" column by itself, so that column is
        // not fetched above.
        QTEST(isFahrenheit(unit, locale), "fahrenheit");
    }

    void fahrenheitByRegionCode()
    {
        QVERIFY(isFahrenheit(TemperatureUnit::automatic, QString("US")));
        QVERIFY(!isFahrenheit(TemperatureUnit::automatic, QString()));
        // Region codes are compared as given, in upper case; "us" is not folded to "US" and yields
        // Celsius.
        QVERIFY(!isFahrenheit(TemperatureUnit::automatic, QString("us")));
    }
};

// Runs on a QCoreApplication, so the tests need no display. The moc output has to be included
// after the class because a Q_OBJECT class defined in a .cpp file has no header for moc to serve,
// and Qt Test finds the slots through that generated meta-object.
QTEST_GUILESS_MAIN(TestHorvexSettings)
#include "tst_HorvexSettings.moc"
