/*
 * Pins down the built-in dashboard presets and the tile values they are made of. Presets are
 * looked up in the catalogue, their tiles flattened to text and compared with a written table, so
 * a change to a preset must be made here too. The other tests take a tile alone: its JSON form in
 * both directions, the error each bad input raises, whether it can be drawn, and equality. Nothing
 * is painted.
 */
#include "Display/DashboardPreset.h"

#include "Model/FaceRegistry.h"
#include "Model/ScreenDataJSON.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace horvex;

using Tile = DashboardTileContent;

class TestDashboardPreset : public QObject {
    Q_OBJECT
private slots:
    // Each tile is written as its kind, a colon and its id, so one comparison of string lists
    // covers kind, id and order together.
    void table_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("tiles");
        QTest::newRow("now") << "now" << "Now" << QStringList{"clock:spoken", "information:temperature", "information:golden-hour"};
        QTest::newRow("forecast") << "forecast" << "Forecast"
                                  << QStringList{"clock:wordclock", "information:seven-day-forecast", "information:rain"};
        QTest::newRow("coast") << "coast" << "Coast" << QStringList{"clock:wordclock", "information:tide", "information:moon-phase"};
        QTest::newRow("world") << "world" << "World"
                               << QStringList{"clock:spoken", "information:world-moments", "information:WordPhraseComplication"};
        QTest::newRow("daylight") << "daylight" << "Daylight"
                                  << QStringList{"clock:day-arc", "information:golden-hour", "information:moon-phase"};
        QTest::newRow("weather-now") << "weather-now" << "Weather Now"
                                     << QStringList{"clock:quellor-sky", "information:temperature", "information:rain"};
        QTest::newRow("night-sky") << "night-sky" << "Night Sky"
                                   << QStringList{"clock:cosmic", "information:moon-phase", "information:golden-hour"};
    }
    void table()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QStringList, tiles);
        const auto preset = DashboardPresetCatalog::preset(id);
        QVERIFY(preset);
        QCOMPARE(preset->id, id);
        QCOMPARE(preset->name, name);
        QStringList actual;
        for (const Tile& t : preset->tileContents) {
            // The brackets make the choice of prefix come before the id is appended; without them
            // the id would join only the second branch.
            actual << (t.isClock() ? "clock:" : "information:") + t.referencedID();
            // Every tile of every preset can be drawn.
            QVERIFY2(t.isAvailable(), qPrintable(t.referencedID()));
        }
        QCOMPARE(actual, tiles);
    }

    // The whole list is compared, so adding, removing or moving a preset fails here even when the
    // table above still holds.
    void order()
    {
        QStringList ids;
        for (const DashboardPreset& p : DashboardPresetCatalog::presets())
            ids << p.id;
        QCOMPARE(ids, (QStringList{"now", "forecast", "coast", "world", "daylight", "weather-now", "night-sky"}));
    }

    // Case, spaces and display names are not forgiven. The strict lookup finds nothing for these
    // ids, while resolved still gives a preset to show, the now one.
    void lookupIsExact_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("capitalised") << "Now";
        QTest::newRow("empty") << "";
        QTest::newRow("unknown") << "beach";
        QTest::newRow("padded") << " now";
        QTest::newRow("name not id") << "Weather Now";
    }
    void lookupIsExact()
    {
        QFETCH(QString, id);
        QVERIFY(!DashboardPresetCatalog::preset(id));
        QCOMPARE(DashboardPresetCatalog::resolved(id).id, QStringLiteral("now"));
    }

    void defaults()
    {
        QCOMPARE(DashboardPresetCatalog::defaultPresetID(), QStringLiteral("now"));
        QCOMPARE(DashboardPresetCatalog::defaultPreset().id, QStringLiteral("now"));
        QCOMPARE(DashboardPresetCatalog::defaultPreset().name, QStringLiteral("Now"));
        QCOMPARE(DashboardPresetCatalog::resolved("coast").name, QStringLiteral("Coast"));
    }

    void encodingRoundTrips()
    {
        // QJsonObject keeps its keys sorted and would put id first, so the written order has to
        // come from encodeJSON. That is why the bytes are compared as well as the object's values.
        const QJsonObject json = Tile::clock("wordclock").toJSON();
        QCOMPARE(json.value("type").toString(), QStringLiteral("clock"));
        QCOMPARE(json.value("id").toString(), QStringLiteral("wordclock"));
        QCOMPARE(json.size(), 2);
        // "type" is written before "id".
        QCOMPARE(Tile::clock("wordclock").encodeJSON(), QByteArray(R"({"type":"clock","id":"wordclock"})"));
        QCOMPARE(Tile::fromJSON(QJsonDocument::fromJson(Tile::clock("wordclock").encodeJSON()).object()),
                 Tile::clock("wordclock"));
        QCOMPARE(Tile::fromJSON(json), Tile::clock("wordclock"));
        const Tile info = Tile::information("WordPhraseComplication");
        QCOMPARE(Tile::fromJSON(info.toJSON()), info);
    }

    // Four failures are kept apart: a missing key, a key holding null, a value of the wrong JSON
    // type, and a type string that names neither kind of tile. Kinds are matched by exact case, so
    // Clock counts as corrupt data.
    void decodingFailures_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("error");
        QTest::newRow("other type") << QByteArray(R"({"type":"weather","id":"rain"})") << int(DecodingError::dataCorrupted);
        QTest::newRow("type in capitals") << QByteArray(R"({"type":"Clock","id":"wordclock"})") << int(DecodingError::dataCorrupted);
        QTest::newRow("no id") << QByteArray(R"({"type":"clock"})") << int(DecodingError::keyNotFound);
        QTest::newRow("no type") << QByteArray(R"({"id":"wordclock"})") << int(DecodingError::keyNotFound);
        QTest::newRow("null id") << QByteArray(R"({"type":"clock","id":null})") << int(DecodingError::valueNotFound);
        QTest::newRow("numeric id") << QByteArray(R"({"type":"clock","id":7})") << int(DecodingError::typeMismatch);
        QTest::newRow("numeric type") << QByteArray(R"({"type":1,"id":"x"})") << int(DecodingError::typeMismatch);
        QTest::newRow("array") << QByteArray(R"([["clock","x"]])") << int(DecodingError::typeMismatch);
    }
    void decodingFailures()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, error);
        const QJsonDocument document = QJsonDocument::fromJson(json);
        // A parsed document has an object or an array at the top and is wrapped to suit; the array
        // row thus reaches fromJSON as a value that is no object.
        const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        try {
            // This call must throw. QFAIL fails the row if it returns, and an exception of another
            // type is not caught here, so it does not pass either.
            Tile::fromJSON(value);
            QFAIL("decoded");
        } catch (const Failure<DecodingError>& failure) {
            QCOMPARE(int(failure.error), error);
        }
    }

    // The two kinds do not share ids: wordclock is known as a clock but not as information, and
    // temperature the other way round.
    void availability_data()
    {
        QTest::addColumn<bool>("clock");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("available");
        QTest::newRow("information temperature") << false << "temperature" << true;
        QTest::newRow("information compliment") << false << "ComplimentWidget" << true;
        QTest::newRow("information unknown") << false << "pollen" << false;
        QTest::newRow("information wrong case") << false << "Temperature" << false;
        QTest::newRow("information named like a face") << false << "wordclock" << false;
        QTest::newRow("clock wordclock") << true << "wordclock" << true;
        QTest::newRow("clock unknown") << true << "sundial" << false;
        QTest::newRow("clock named like information") << true << "temperature" << false;
    }
    void availability()
    {
        QFETCH(bool, clock);
        QFETCH(QString, id);
        QFETCH(bool, available);
        QCOMPARE((clock ? Tile::clock(id) : Tile::information(id)).isAvailable(), available);
    }

    void furtherFacesAreNotAvailable()
    {
        // A face that can be shown but is not in the gallery is no dashboard tile.
        const QList<FaceDescriptor>& further = FaceRegistry::implementedCandidateDescriptors();
        int checked = 0;
        for (const FaceDescriptor& d : further) {
            // A candidate may be in the gallery as well, and the rule does not apply to it then.
            if (FaceRegistry::descriptor(d.id))
                continue;
            QVERIFY2(!Tile::clock(d.id).isAvailable(), qPrintable(d.id));
            ++checked;
        }
        // Without this count the test would pass having checked nothing if the list were empty or
        // wholly in the gallery.
        QVERIFY(checked > 0);
    }

    // The kind is part of a tile's identity, so two tiles with the id rain can differ. The set is
    // given three tiles and folds the repeated clock into the first, leaving 2, which needs equal
    // tiles to have equal hashes.
    void equalityAndHashing()
    {
        const Tile a = Tile::clock("rain"), b = Tile::information("rain");
        QVERIFY(a != b);
        QCOMPARE(a.referencedID(), b.referencedID());
        QSet<Tile> set{a, b, Tile::clock("rain")};
        QCOMPARE(set.size(), 2);
    }
};

// Nothing here draws, so an application object without a GUI is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestDashboardPreset)
#include "tst_DashboardPreset.moc"
