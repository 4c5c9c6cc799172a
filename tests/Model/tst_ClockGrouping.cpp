/*
 * Checks how clock faces are sorted into groups and how those groups give the navigation order as
 * lists of catalogue positions. Two fixed tables here, the catalogue ids and the full order,
 * describe the complete catalogue, while the registry knows only the faces that are built. Tests
 * of the group table compare with the fixed tables directly; tests of navigation first filter them
 * through the registry, so they hold as more faces are added. Small hand-made group tables then
 * bring out the rules for repeated, unknown and ungrouped ids.
 */
#include "Model/ClockGrouping.h"
#include "Model/FaceRegistry.h"

#include <QTest>

using namespace horvex;

namespace {

// Tells whether a face is built. Expectations are filtered through this so that they do not name
// the built faces outright.
bool registered(const QString& id)
{
    return FaceRegistry::descriptor(id).has_value();
}

// The navigation order of the full catalogue, as catalogue positions, group by group.
const QList<QList<int>> fullNavGenres{
    {1, 13, 14, 15, 16, 17, 18, 40}, {12, 5, 9, 11, 2}, {0, 25, 26, 27, 33, 36}, {7, 8, 41, 42}, {10, 20, 6},
    {30, 19, 28, 29, 31, 32, 39},    {3, 37, 38},       {21, 4, 35, 22, 23, 24, 43}, {34}};

// The index in this list is the catalogue position, from wordclock at 0 through binary at 5 to
// crystal at 43. Inserting or moving an id shifts the numbers that fullNavGenres and the literal 5
// in the tests below rely on.
const QStringList catalogueIDs{
    "wordclock",   "dial",           "reflow",     "tide",        "polyrhythm",      "binary",      "year",
    "ascii-globe", "cipher",         "fibonacci",  "hex-color",   "digit-cascade",   "neon",        "braun",
    "vernier",     "concentric",     "anti-grid",  "rotor",       "carousel",        "cosmic",      "circular-calendar",
    "lorenz",      "manifold",       "bloom",      "flow-field",  "spoken",          "about-time",  "inkwell-ledger",
    "aurora",      "warp",           "quellor-sky", "moon-track", "planetary-hours", "syntax-tree", "lumina",
    "ishihara",    "plainlanguage",  "wordWeather", "elements",   "day-arc",         "orbital",     "kaktovik",
    "maya",        "crystal"};

// Reduces descriptors to their ids, keeping order and repeats, since both are part of what is
// compared.
QStringList ids(const QList<FaceDescriptor>& descriptors)
{
    QStringList list;
    for (const auto& d : descriptors)
        list << d.id;
    return list;
}

} // namespace

class TestClockGrouping : public QObject {
    Q_OBJECT
private slots:
    void groupTable_data()
    {
        // The row number is the index into groups(), so the order of the groups is tested along
        // with their content.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("faceIDs");
        QTest::addColumn<QString>("defaultFaceID");
        QTest::newRow("1") << 0 << "circular-analog" << "Circular & Analog"
                           << QStringList{"dial", "braun", "vernier", "concentric", "anti-grid", "rotor", "carousel",
                                          "orbital"}
                           << "dial";
        QTest::newRow("2") << 1 << "digital-numeric" << "Digital & Numeric"
                           << QStringList{"neon", "binary", "fibonacci", "digit-cascade", "flipboard", "reflow"}
                           << "neon";
        QTest::newRow("3") << 2 << "words-type" << "Words & Type"
                           << QStringList{"wordclock", "spoken", "about-time", "inkwell-ledger", "syntax-tree",
                                          "plainlanguage"}
                           << "wordclock";
        QTest::newRow("4") << 3 << "glyphs-codes" << "Glyphs & Codes"
                           << QStringList{"ascii-globe", "cipher", "kaktovik", "maya"} << "ascii-globe";
        QTest::newRow("5") << 4 << "calendar-jokes" << "Calendar & Jokes"
                           << QStringList{"hex-color", "circular-calendar", "year"} << "hex-color";
        QTest::newRow("6") << 5 << "sky-astronomy" << "Sky & Astronomy"
                           << QStringList{"quellor-sky", "cosmic", "aurora", "warp", "moon-track", "planetary-hours",
                                          "day-arc"}
                           << "quellor-sky";
        QTest::newRow("7") << 6 << "weather-environment" << "Weather & Environment"
                           << QStringList{"tide", "wordWeather", "elements"} << "tide";
        QTest::newRow("8") << 7 << "abstract-generative" << "Abstract & Generative"
                           << QStringList{"lorenz", "mandaza", "polyrhythm", "ishihara", "manifold", "bloom",
                                          "flow-field", "mycelium", "crystal"}
                           << "lorenz";
        QTest::newRow("9") << 8 << "artistic-scenes" << "Artistic Scenes" << QStringList{"lumina"} << "lumina";
    }
    void groupTable()
    {
        QFETCH(int, row);
        // Checked before indexing, so that a shorter table fails here instead of being read past
        // its end.
        QCOMPARE(ClockGrouping::groups().size(), 9);
        const ClockGroup& group = ClockGrouping::groups()[row];
        QTEST(group.id, "id");
        QTEST(group.name, "name");
        QTEST(group.faceIDs, "faceIDs");
        // In each of the nine rows the default is also the first id of the list.
        QTEST(group.defaultFaceID, "defaultFaceID");
    }

    void theTableGivesTheFullNavigationOrder()
    {
        // Mapped over the full catalogue, whichever faces are built, the table
        // yields the documented order (flipboard, mandaza and mycelium have no place).
        QList<QList<int>> genres;
        for (const ClockGroup& group : ClockGrouping::groups()) {
            // Ids outside the catalogue are dropped and the rest keep the group's order. For the
            // digital group: neon 12, binary 5, fibonacci 9, digit-cascade 11, flipboard dropped,
            // reflow 2, which gives {12, 5, 9, 11, 2}.
            QList<int> positions;
            for (const QString& id : group.faceIDs)
                if (catalogueIDs.contains(id))
                    positions << int(catalogueIDs.indexOf(id));
            genres << positions;
        }
        QCOMPARE(genres, fullNavGenres);
    }

    void everyCatalogueFaceIsInExactlyOneGroup()
    {
        for (const QString& id : catalogueIDs) {
            // Counts occurrences, not groups, so an id listed twice within one group fails as
            // well. The message names the face concerned.
            int count = 0;
            for (const ClockGroup& group : ClockGrouping::groups())
                count += int(group.faceIDs.count(id));
            QVERIFY2(count == 1, qPrintable(id));
        }
        QVERIFY(ClockGrouping::ungroupedFaceIDs().isEmpty());
    }

    void navigationOrderFollowsTheGroups()
    {
        // Faces not built yet are skipped; the remaining positions keep their
        // full-catalogue numbers.
        QList<QList<int>> expected;
        // A group left without any built face disappears from the expected order; it does not stay
        // as an empty list.
        for (const auto& genre : fullNavGenres) {
            QList<int> kept;
            for (int position : genre)
                if (registered(catalogueIDs[position]))
                    kept << position;
            if (!kept.isEmpty())
                expected << kept;
        }
        QCOMPARE(ClockGrouping::navGenres(), expected);
        // The binary face is in the second group's list.
        bool foundBinary = false;
        for (const auto& genre : ClockGrouping::navGenres())
            foundBinary = foundBinary || genre.contains(5);
        QVERIFY(foundBinary);
    }

    void descriptorsOfAGroupSkipUnknownIDs()
    {
        // Index 7 is the abstract group, which names mandaza and mycelium although neither is
        // registered.
        const ClockGroup& abstract = ClockGrouping::groups()[7];
        QStringList expected;
        for (const QString& id : abstract.faceIDs)
            if (registered(id))
                expected << id;
        // These two checks make sure the filter really removed something, so that the comparison
        // below does test the skipping.
        QVERIFY(!expected.contains("mandaza"));
        QVERIFY(!expected.contains("mycelium"));
        QCOMPARE(ids(ClockGrouping::descriptors(abstract)), expected);

        const ClockGroup& digital = ClockGrouping::groups()[1];
        QVERIFY(ids(ClockGrouping::descriptors(digital)).contains("binary"));
        QVERIFY(!ids(ClockGrouping::descriptors(digital)).contains("flipboard"));
    }

    void aFaceInTwoGroupsCountsForTheFirstOnly()
    {
        // Traced: the first binary gives position 5, mandaza is unknown and the second binary is
        // already used, so group a yields {5}. Nothing is left for group b.
        const QList<ClockGroup> table{
            ClockGroup("a", "A", {"binary", "mandaza", "binary"}),
            ClockGroup("b", "B", {"binary"}),
        };
        QCOMPARE(ClockGrouping::navGenres(table).first(), QList<int>{5});
        // Group b is empty once binary is used and is not listed; the registered
        // faces no group names follow one by one.
        for (int i = 1; i < ClockGrouping::navGenres(table).size(); ++i)
            QCOMPARE(ClockGrouping::navGenres(table)[i].size(), 1);
        // Only the navigation order removes repeats. descriptors() looks at one group by itself,
        // so binary appears twice for group a and again for group b.
        QCOMPARE(ids(ClockGrouping::descriptors(table[0])), QStringList({"binary", "binary"}));
        QCOMPARE(ids(ClockGrouping::descriptors(table[1])), QStringList({"binary"}));
    }

    void ungroupedFacesComeLastOneByOne()
    {
        // Neither id is registered, so the group adds nothing and every registered face counts as
        // ungrouped.
        const QList<ClockGroup> table{ClockGroup("x", "X", {"mandaza", "no-such-face"})};
        QStringList expectedIDs;
        QList<QList<int>> expectedGenres;
        // Ungrouped faces follow in registry order, each as a list of its own holding its
        // catalogue position.
        for (const auto& type : FaceRegistry::all()) {
            expectedIDs << type.id();
            expectedGenres << QList<int>{type.position};
        }
        // Without this, an empty registry would let both comparisons below pass with nothing to
        // compare.
        QVERIFY(expectedIDs.contains("binary"));
        QCOMPARE(ClockGrouping::ungroupedFaceIDs(table), expectedIDs);
        QCOMPARE(ClockGrouping::navGenres(table), expectedGenres);
    }

    void groupDefaults()
    {
        // The default is wordclock for an empty list, otherwise the first id, here tide. An
        // explicit default wins over both, even when the list does not contain it.
        QCOMPARE(ClockGroup("g", "G", {}).defaultFaceID, QStringLiteral("wordclock"));
        QCOMPARE(ClockGroup("g", "G", {"tide", "binary"}).defaultFaceID, QStringLiteral("tide"));
        QCOMPARE(ClockGroup("g", "G", {"tide"}, QStringLiteral("binary")).defaultFaceID, QStringLiteral("binary"));
    }
};

QTEST_GUILESS_MAIN(TestClockGrouping)
#include "tst_ClockGrouping.moc"
