/*
 * Pins down the rules a display configuration keeps when it is built, decoded, encoded, normalized
 * and applied to settings, along with those of the city it may hold. Values come either from
 * make(), which fixes the arguments a test does not care about, or from JSON text passed to
 * decode(). Failures thrown by decoding are turned into text by decodingError(), so a table row
 * can name the error it expects. A slot ending in _data fills a table, and the slot of the same
 * name without the suffix runs once per row, fetching columns by name. Each test builds its own
 * values, so the tests share no state and need no order.
 */
#include "Display/DisplayConfiguration.h"

#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Model/ScreenDataJSON.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace horvex;

namespace {

using Tile = DashboardTileContent;
using Tiles = QList<Tile>;

// Leaves tiles at nullopt to mean that no list was given, which is a different input from an empty
// list. The city is absent, and the stamp is fixed at 700000000 so that tests can tell a kept
// stamp from a replaced one.
DisplayConfiguration make(const QString& presetID, const std::optional<Tiles>& tiles = std::nullopt,
                          const QString& paletteID = QStringLiteral("bio"),
                          const std::optional<QString>& workspaceID = std::nullopt,
                          const std::optional<QString>& sceneID = std::nullopt)
{
    return DisplayConfiguration(presetID, tiles, paletteID, false, false, TemperatureUnit::automatic, std::nullopt,
                                workspaceID, sceneID, Date(700000000), 3);
}

// Returns a reference into the catalog, so the resolved preset has to outlive the call. The rows
// in tiles_data() index entries 0 to 2 and so depend on this preset having at least three tiles.
const Tiles& forecastTiles() { return DashboardPresetCatalog::resolved("forecast").tileContents; }

// The error a decoding throws, as text, or "" when it decodes.
QString decodingError(const QByteArray& json)
{
    try {
        DisplayConfiguration::decode(json);
        return {};
    } catch (const Failure<DisplayConfigurationError>& f) {
        // The version goes into the text so that a row checks the reported number as well as the
        // kind of failure: a schema of 4 gives "unsupportedSchema(4)".
        return QStringLiteral("unsupportedSchema(%1)").arg(f.error.schemaVersion);
    } catch (const Failure<DecodingError>& f) {
        // There is no default case, so a compiler that warns about unhandled enumerators can point
        // here when DecodingError grows. A value without a case falls through to the "?" below.
        switch (f.error) {
        case DecodingError::dataCorrupted: return QStringLiteral("dataCorrupted");
        case DecodingError::keyNotFound: return QStringLiteral("keyNotFound");
        case DecodingError::valueNotFound: return QStringLiteral("valueNotFound");
        case DecodingError::typeMismatch: return QStringLiteral("typeMismatch");
        }
    }
    return QStringLiteral("?");
}

} // namespace

class TestDisplayConfiguration : public QObject {
    Q_OBJECT
private slots:
    // An unknown preset id is replaced together with its tiles: "beach" yields the id "now" and
    // the default preset's list. The stamp passed in survives the replacement.
    void unknownPresetBecomesNow()
    {
        const DisplayConfiguration c = make("beach");
        QCOMPARE(c.presetID, QStringLiteral("now"));
        QCOMPARE(c.tiles, DashboardPresetCatalog::defaultPreset().tileContents);
        QCOMPARE(c.schemaVersion, 3);
        QCOMPARE(c.modifiedAt, Date(700000000));
    }

    // A given list is kept when it is exactly one clock tile with a face that can be shown.
    // Otherwise the preset's own list is used whole, in the preset's order; the rows vary one
    // aspect of the list at a time.
    void tiles_data()
    {
        QTest::addColumn<Tiles>("given");
        QTest::addColumn<Tiles>("expected");
        const Tiles preset = forecastTiles();
        // This passes a list that is present but empty. The absent list is covered by the tests
        // that leave make() at its default.
        QTest::newRow("none: the preset's") << Tiles{} << preset;
        QTest::newRow("single known clock face stays") << Tiles{Tile::clock("wordclock")} << Tiles{Tile::clock("wordclock")};
        QTest::newRow("single face of another preset stays") << Tiles{Tile::clock("cosmic")} << Tiles{Tile::clock("cosmic")};
        QTest::newRow("single unknown face") << Tiles{Tile::clock("sundial")} << preset;
        // The rain tile belongs to this preset, yet on its own it is not kept, because the
        // single-tile exception covers clock faces and not information tiles.
        QTest::newRow("single information tile") << Tiles{Tile::information("rain")} << preset;
        QTest::newRow("reversed") << Tiles{preset[2], preset[1], preset[0]} << preset;
        QTest::newRow("partial") << Tiles{preset[0], preset[1]} << preset;
        QTest::newRow("extended") << Tiles{preset[0], preset[1], preset[2], Tile::information("tide")} << preset;
        // The list has the right length and two correct tiles. One foreign entry is enough to
        // bring back the whole preset instead of a filtered remainder.
        QTest::newRow("unknown id") << Tiles{preset[0], preset[1], Tile::information("pollen")} << preset;
        QTest::newRow("exact list") << preset << preset;
        QTest::newRow("two clocks") << Tiles{Tile::clock("wordclock"), Tile::clock("spoken")} << preset;
    }
    void tiles()
    {
        QFETCH(Tiles, given);
        QFETCH(Tiles, expected);
        QCOMPARE(make("forecast", given).tiles, expected);
    }

    // Tests the first implemented face that the gallery lookup does not find, then returns.
    // Without that return the loop would be followed by QSKIP, which marks the test as skipped.
    void furtherFaceStaysAsSingleTile()
    {
        // A face the registry can show but does not list in the gallery still
        // shows on its own.
        for (const FaceDescriptor& d : FaceRegistry::implementedCandidateDescriptors()) {
            if (FaceRegistry::descriptor(d.id))
                continue;
            QCOMPARE(make("now", Tiles{Tile::clock(d.id)}).tiles, Tiles{Tile::clock(d.id)});
            return;
        }
        QSKIP("every further face is also a gallery face");
    }

    // The filter works on whichever list ends up in use. In the first call the given list loses
    // "pollen"; in the second the given list is empty, so the preset's list takes its place and
    // loses "pollen" as well. The remaining tiles keep their order.
    void sanitizedTilesDropsUnavailable()
    {
        const Tiles presetTiles{Tile::clock("wordclock"), Tile::information("pollen"), Tile::information("rain")};
        QCOMPARE(DisplayConfiguration::sanitizedTiles(presetTiles, presetTiles),
                 (Tiles{Tile::clock("wordclock"), Tile::information("rain")}));
        QCOMPARE(DisplayConfiguration::sanitizedTiles({}, presetTiles),
                 (Tiles{Tile::clock("wordclock"), Tile::information("rain")}));
    }

    // Palette ids are matched exactly, including case, and anything unmatched becomes "bio".
    void palette_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bio") << "bio" << "bio";
        QTest::newRow("sodium") << "sodium" << "sodium";
        QTest::newRow("sky") << "sky" << "sky";
        QTest::newRow("unknown") << "lava" << "bio";
        QTest::newRow("wrong case") << "Sodium" << "bio";
        // An id that exists on a FacePalette is not enough: this one belongs to a face's own
        // palette and cannot be chosen for the whole display.
        QTest::newRow("only a face's custom palette") << FacePalette::nebula().id << "bio";
        QTest::newRow("empty") << "" << "bio";
    }
    void palette()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(make("now", std::nullopt, given).paletteID, expected);
    }

    // The two ids stand or fall together: if one is missing, or the pair is not known, both are
    // cleared.
    void workspacePairWithoutBothIdsIsDropped_data()
    {
        QTest::addColumn<std::optional<QString>>("workspace");
        QTest::addColumn<std::optional<QString>>("scene");
        // The optionals are spelled out because a row checks each streamed value's type against
        // its column. A bare string literal would arrive as a QString and not match
        // std::optional<QString>.
        QTest::newRow("workspace only") << std::optional<QString>("quellor-home") << std::optional<QString>();
        QTest::newRow("scene only") << std::optional<QString>() << std::optional<QString>("morning");
        QTest::newRow("unknown pair") << std::optional<QString>("nowhere") << std::optional<QString>("nothing");
    }
    void workspacePairWithoutBothIdsIsDropped()
    {
        QFETCH(std::optional<QString>, workspace);
        QFETCH(std::optional<QString>, scene);
        const DisplayConfiguration c = make("now", std::nullopt, "bio", workspace, scene);
        QVERIFY(!c.workspaceID);
        QVERIFY(!c.sceneID);
    }

    // Every key may be missing, and the result then equals the default configuration. An absent
    // schemaVersion is accepted too and reads as 3.
    void decodingEmptyObject()
    {
        const DisplayConfiguration c = DisplayConfiguration::decode("{}");
        QCOMPARE(c, DisplayConfiguration::defaultConfiguration());
        QCOMPARE(c.schemaVersion, 3);
        QCOMPARE(c.presetID, QStringLiteral("now"));
        QCOMPARE(c.tiles, DashboardPresetCatalog::defaultPreset().tileContents);
        QCOMPARE(c.paletteID, QStringLiteral("bio"));
        QVERIFY(!c.twelveHour && !c.useUTC);
        QCOMPARE(c.temperatureUnit, TemperatureUnit::automatic);
        QVERIFY(!c.city && !c.workspaceID && !c.sceneID);
        QCOMPARE(c.modifiedAt.unixSeconds(), 0.0);
        // A missing stamp means the Unix epoch. The reference date is 2001-01-01 UTC, 11323 days
        // later, and 11323 * 86400 = 978307200, hence the negative value.
        QCOMPARE(c.modifiedAt.secondsSinceReferenceDate, -978307200.0);
    }

    // Three kinds of failure are kept apart: a whole schema number outside 1 to 3 reports that
    // number, a value of the wrong JSON type is a typeMismatch, and a value of the right type with
    // unusable content is dataCorrupted.
    void decodingFailures_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("schema 0") << QByteArray(R"({"schemaVersion":0})") << "unsupportedSchema(0)";
        QTest::newRow("schema 4") << QByteArray(R"({"schemaVersion":4})") << "unsupportedSchema(4)";
        QTest::newRow("schema -1") << QByteArray(R"({"schemaVersion":-1})") << "unsupportedSchema(-1)";
        // The version is checked first, whatever else is wrong.
        QTest::newRow("schema 4 with bad keys") << QByteArray(R"({"presetID":1,"schemaVersion":4})") << "unsupportedSchema(4)";
        QTest::newRow("schema as text") << QByteArray(R"({"schemaVersion":"3"})") << "typeMismatch";
        // 2.5 lies between supported versions but is not whole, so it counts as a wrong type and
        // not as an unsupported version. The 1e30 row ends the same way because the number does
        // not fit in 64 bits.
        QTest::newRow("schema fractional") << QByteArray(R"({"schemaVersion":2.5})") << "typeMismatch";
        QTest::newRow("schema beyond 64 bits") << QByteArray(R"({"schemaVersion":1e30})") << "typeMismatch";
        QTest::newRow("presetID number") << QByteArray(R"({"presetID":3})") << "typeMismatch";
        QTest::newRow("paletteID bool") << QByteArray(R"({"paletteID":true})") << "typeMismatch";
        QTest::newRow("twelveHour string") << QByteArray(R"({"twelveHour":"yes"})") << "typeMismatch";
        // Numbers are not converted to booleans, so 1 does not stand for true.
        QTest::newRow("useUTC number") << QByteArray(R"({"useUTC":1})") << "typeMismatch";
        // "kelvin" is a string, as the key requires, but names no known unit, which makes it
        // corrupted data. The number in the next row already fails on its type.
        QTest::newRow("unit unknown") << QByteArray(R"({"temperatureUnit":"kelvin"})") << "dataCorrupted";
        QTest::newRow("unit number") << QByteArray(R"({"temperatureUnit":0})") << "typeMismatch";
        QTest::newRow("workspaceID number") << QByteArray(R"({"workspaceID":1})") << "typeMismatch";
        QTest::newRow("sceneID array") << QByteArray(R"({"sceneID":[]})") << "typeMismatch";
        QTest::newRow("modifiedAt string") << QByteArray(R"({"modifiedAt":"2024-01-01"})") << "typeMismatch";
        QTest::newRow("not JSON") << QByteArray("{\"presetID\":") << "dataCorrupted";
        // The text parses as JSON but its root is not an object, so this is a type error.
        // Truncated text and zero bytes do not parse at all and give dataCorrupted.
        QTest::newRow("array root") << QByteArray("[]") << "typeMismatch";
        QTest::newRow("empty") << QByteArray() << "dataCorrupted";
    }
    void decodingFailures()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QCOMPARE(decodingError(json), error);
    }

    // Versions 1 to 3 are all readable, and the decoded value reports 3 whichever of them the text
    // declared.
    void olderSchemasReadAsCurrent_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
    }
    void olderSchemasReadAsCurrent()
    {
        QFETCH(int, version);
        const QByteArray json = QStringLiteral(R"({"schemaVersion":%1,"presetID":"coast","modifiedAt":12.5})")
                                    .arg(version)
                                    .toUtf8();
        const DisplayConfiguration c = DisplayConfiguration::decode(json);
        QCOMPARE(c.schemaVersion, 3);
        QCOMPARE(c.presetID, QStringLiteral("coast"));
        QCOMPARE(c.modifiedAt, Date(12.5));
    }

    // A faulty city or tile list does not make decoding fail, unlike the keys in
    // decodingFailures_data(). The city is dropped, or the tiles fall back to the preset's, and
    // the rest of the record is still used.
    void lenientKeys_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("cityKept");
        QTest::addColumn<Tiles>("tiles");
        const Tiles coast = DashboardPresetCatalog::resolved("coast").tileContents;
        QTest::newRow("city latitude 91")
            << QByteArray(R"({"presetID":"coast","city":{"name":"Nowhere","latitude":91,"longitude":0}})") << false << coast;
        QTest::newRow("city without longitude")
            << QByteArray(R"({"presetID":"coast","city":{"name":"Oslo","latitude":59.9}})") << false << coast;
        QTest::newRow("city of blanks")
            << QByteArray(R"({"presetID":"coast","city":{"name":" \n ","latitude":1,"longitude":2}})") << false << coast;
        QTest::newRow("city as string") << QByteArray(R"({"presetID":"coast","city":"Oslo"})") << false << coast;
        // One unusable entry discards the whole list. Dropping just that entry would leave a lone
        // "wordclock" tile, which the single-face rule would then keep.
        QTest::newRow("tile of another type")
            << QByteArray(R"({"presetID":"coast","tiles":[{"type":"clock","id":"wordclock"},{"type":"map","id":"x"}]})")
            << false << coast;
        QTest::newRow("tile without id") << QByteArray(R"({"presetID":"coast","tiles":[{"type":"clock"}]})") << false << coast;
        QTest::newRow("tiles as object") << QByteArray(R"({"presetID":"coast","tiles":{}})") << false << coast;
        // The tile puts its id before its type to show that key order does not matter on reading.
        QTest::newRow("good city, single face")
            << QByteArray(R"({"presetID":"coast","tiles":[{"id":"cosmic","type":"clock"}],)"
                          R"("city":{"name":"Oslo","latitude":59.9,"longitude":10.7}})")
            << true << Tiles{Tile::clock("cosmic")};
    }
    void lenientKeys()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, cityKept);
        QFETCH(Tiles, tiles);
        const DisplayConfiguration c = DisplayConfiguration::decode(json);
        QCOMPARE(c.presetID, QStringLiteral("coast"));
        QCOMPARE(c.city.has_value(), cityKept);
        QCOMPARE(c.tiles, tiles);
    }

    // An explicit null behaves like a missing key, even for schemaVersion, and an unknown key such
    // as "extra" is ignored.
    void nullCountsAsAbsent()
    {
        const DisplayConfiguration c = DisplayConfiguration::decode(
            R"({"schemaVersion":null,"presetID":null,"paletteID":null,"twelveHour":null,"temperatureUnit":null,)"
            R"("city":null,"workspaceID":null,"modifiedAt":null,"extra":{"x":1}})");
        QCOMPARE(c, DisplayConfiguration::defaultConfiguration());
    }

    void encoding()
    {
        DisplayConfiguration c = make("forecast");
        const QByteArray text = c.encode();
        // Compared as bytes because the key order is part of the format, and a parsed QJsonObject
        // sorts its keys and would hide a change in it.
        QCOMPARE(text,
                 QByteArray(R"({"schemaVersion":3,"presetID":"forecast","tiles":[{"type":"clock","id":"wordclock"},)"
                            R"({"type":"information","id":"seven-day-forecast"},{"type":"information","id":"rain"}],)"
                            R"("paletteID":"bio","twelveHour":false,"useUTC":false,"temperatureUnit":"auto",)"
                            R"("modifiedAt":700000000})"));
        // The absent city, workspaceID and sceneID are left out instead of being written as null,
        // which leaves eight keys.
        QCOMPARE(QJsonDocument::fromJson(text).object().size(), 8);

        c.twelveHour = true;
        c.useUTC = true;
        c.temperatureUnit = TemperatureUnit::fahrenheit;
        c.paletteID = "sodium";
        c.city = DisplayCity::make("Reykjavík", 64.1466, -21.9426);
        // Assigning fields directly skips the constructor's checks, while decoding applies them
        // again. The values set here must therefore be valid ones, such as a single known face, or
        // the round trip would change them.
        c.tiles = Tiles{Tile::clock("day-arc")};
        // Doubles of this size lie about 1.2e-7 apart, so the encoder has to write enough digits
        // to pick out this exact one for the comparison at the end to hold.
        c.modifiedAt = Date(754321098.123456789);
        const QByteArray full = c.encode();
        const QJsonObject object = QJsonDocument::fromJson(full).object();
        QCOMPARE(object.size(), 9);
        // The search text stops before the accented letter, so the check does not depend on how
        // that letter is written. Together with the next check it places the city between
        // temperatureUnit and modifiedAt.
        QVERIFY(full.indexOf("\"city\":{\"name\":\"Reykjav") > full.indexOf("temperatureUnit"));
        QVERIFY(full.indexOf("modifiedAt") > full.indexOf("city"));
        const DisplayConfiguration back = DisplayConfiguration::decode(full);
        QCOMPARE(back, c);  // the stamp keeps every bit
    }

    // JSON has no notation for NaN, so encode() throws instead of producing text that could not be
    // read back.
    void encodingRefusesNonFiniteStamp()
    {
        DisplayConfiguration c = make("now");
        c.modifiedAt = Date(std::numeric_limits<double>::quiet_NaN());
        QVERIFY_THROWS_EXCEPTION(Failure<EncodingError>, c.encode());
    }

    // The fields are spoiled after construction, which the constructor cannot catch; normalized()
    // applies its rules to the result. The tiles left over from "forecast" are replaced along with
    // the unknown id.
    void normalizedRestamps()
    {
        DisplayConfiguration c = make("forecast");
        c.presetID = "gone";
        c.paletteID = "lava";
        c.schemaVersion = 1;
        const DisplayConfiguration n = c.normalized(Date(800000000));
        QCOMPARE(n.presetID, QStringLiteral("now"));
        QCOMPARE(n.tiles, DashboardPresetCatalog::defaultPreset().tileContents);
        QCOMPARE(n.paletteID, QStringLiteral("bio"));
        QCOMPARE(n.schemaVersion, 3);
        QCOMPARE(n.modifiedAt, Date(800000000));
        // Without a new stamp the old one is kept. It is still 700000000 here because the earlier
        // call returned a new value and left c alone.
        QCOMPARE(c.normalized(std::nullopt).modifiedAt, Date(700000000));
    }

    // Reads the version without judging the rest: 7 is unsupported and the presetID has the wrong
    // type, yet 7 is returned. A missing key counts as version 1, while text that does not parse
    // or a version of the wrong type gives no value.
    void declaredSchemaVersion()
    {
        QCOMPARE(DisplayConfiguration::declaredSchemaVersion(R"({"schemaVersion":7,"presetID":5})"), std::optional<qint64>(7));
        QCOMPARE(DisplayConfiguration::declaredSchemaVersion("{}"), std::optional<qint64>(1));
        QVERIFY(!DisplayConfiguration::declaredSchemaVersion("garbage"));
        QVERIFY(!DisplayConfiguration::declaredSchemaVersion(R"({"schemaVersion":"7"})"));
    }

    // The limits of 90 and 180 degrees are themselves allowed, and a value just past them is
    // refused instead of being clamped.
    void city_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("expected");  // empty: refused
        // NaN compares false with every number, so a check written as "below -90 or above 90"
        // would let it through. The row demands that it is refused.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("trimmed") << " \n\tLisbon \n" << 38.7 << -9.1 << "Lisbon";
        // U+2003 and U+00A0 are blanks outside ASCII, so trimming has to follow Unicode's idea of
        // white space.
        QTest::newRow("unicode blanks trimmed") << QString::fromUtf8("\u2003Oslo\u00a0") << 59.9 << 10.7 << "Oslo";
        QTest::newRow("limits allowed") << "Pole" << 90.0 << -180.0 << "Pole";
        QTest::newRow("other limits") << "Antipode" << -90.0 << 180.0 << "Antipode";
        QTest::newRow("latitude beyond") << "X" << 90.000001 << 0.0 << "";
        QTest::newRow("longitude beyond") << "X" << 0.0 << -180.000001 << "";
        QTest::newRow("NaN latitude") << "X" << nan << 0.0 << "";
        QTest::newRow("infinite longitude") << "X" << 0.0 << inf << "";
        QTest::newRow("blanks only") << " \n " << 0.0 << 0.0 << "";
        QTest::newRow("empty") << "" << 0.0 << 0.0 << "";
    }
    void city()
    {
        QFETCH(QString, name);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, expected);
        const std::optional<DisplayCity> c = DisplayCity::make(name, latitude, longitude);
        QCOMPARE(c.has_value(), !expected.isEmpty());
        if (c) {
            QCOMPARE(c->name(), expected);
            QCOMPARE(c->latitude(), latitude);
            QCOMPARE(c->longitude(), longitude);
        }
    }

    // Decoded on its own, a bad city throws, whereas inside a configuration it is quietly dropped.
    // Output order is name, latitude, longitude, whatever the order of the input.
    void cityDecodedAlone()
    {
        const DisplayCity oslo = DisplayCity::fromJSON(
            QJsonDocument::fromJson(R"({"longitude":10.75,"name":" Oslo ","latitude":59.91})").object());
        QCOMPARE(oslo.name(), QStringLiteral("Oslo"));
        QCOMPARE(oslo.encodeJSON(), QByteArray(R"({"name":"Oslo","latitude":59.91,"longitude":10.75})"));
        // Written as try and catch because the error's kind is checked too. If decoding succeeds,
        // QFAIL ends the test.
        try {
            DisplayCity::fromJSON(QJsonDocument::fromJson(R"({"name":"Oslo","latitude":91,"longitude":0})").object());
            QFAIL("decoded");
        } catch (const Failure<DecodingError>& f) {
            QCOMPARE(f.error, DecodingError::dataCorrupted);
        }
        QVERIFY_THROWS_EXCEPTION(Failure<DecodingError>,
                                 DisplayCity::fromJSON(QJsonDocument::fromJson(R"({"name":"Oslo","latitude":1})").object()));
    }

    // A city is taken from settings when the mode is manual and the location has a label that is
    // not blank. The steps break one condition at a time: automatic mode, a blank label, then no
    // location at all.
    void cityFromSettings()
    {
        HorvexSettings s;
        s.location = GeoLocation{51.5, -0.12, "London", std::nullopt};
        s.locationMode = LocationMode::automatic;
        QVERIFY(!DisplayCity::from(s));
        s.locationMode = LocationMode::manual;
        QCOMPARE(DisplayCity::from(s)->name(), QStringLiteral("London"));
        s.location->label = "  ";
        QVERIFY(!DisplayCity::from(s));
        s.location.reset();
        QVERIFY(!DisplayCity::from(s));
    }

    void applying()
    {
        HorvexSettings s;
        s.location = GeoLocation{51.5, -0.12, "London", QString("Europe/London")};
        s.locationMode = LocationMode::automatic;
        s.selectedFaceID = "binary";
        DisplayConfiguration c = make("now", std::nullopt, "sodium");
        c.twelveHour = true;
        c.useUTC = true;
        c.temperatureUnit = TemperatureUnit::celsius;

        // With no city in the configuration, the location and its mode pass through unchanged,
        // while the palette, unit and clock options are taken over.
        HorvexSettings noCity = c.applying(s);
        QVERIFY(noCity.twelveHour && noCity.useUTC);
        QCOMPARE(noCity.paletteID, QStringLiteral("sodium"));
        QCOMPARE(noCity.temperatureUnit, TemperatureUnit::celsius);
        QCOMPARE(noCity.location, s.location);
        QCOMPARE(noCity.locationMode, LocationMode::automatic);
        QCOMPARE(noCity.selectedFaceID, QStringLiteral("binary"));

        c.city = DisplayCity::make("Tromsø", 69.65, 18.96);
        // Starts again from s, which the first call left as it was. A city replaces the location
        // and switches the mode to manual.
        const HorvexSettings withCity = c.applying(s);
        QCOMPARE(withCity.locationMode, LocationMode::manual);
        QCOMPARE(withCity.location->label, QStringLiteral("Tromsø"));
        QCOMPARE(withCity.location->lat, 69.65);
        QCOMPARE(withCity.location->lon, 18.96);
        // The old zone "Europe/London" belonged to the replaced place and must not be carried over
        // to the new coordinates.
        QVERIFY(!withCity.location->timeZoneIdentifier);
        QCOMPARE(withCity.selectedFaceID, QStringLiteral("binary"));
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include below is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestDisplayConfiguration)
#include "tst_DisplayConfiguration.moc"
