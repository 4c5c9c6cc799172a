/*
 * Checks the face registry: lookup by id and position, stepping through variants and palettes, and
 * the clean-up of stored face, variant and palette ids. Two id lists written out here serve as the
 * expected order, and the helper list of faces not built yet decides which of them must be
 * present, so several tests hold while the catalogue is still being filled. Most behaviour is
 * described by rows in a _data method that the test of the same name fetches one at a time. Theme
 * steps run on a small settings record defined here, and no test changes state that another one
 * reads.
 */
#include "Model/FaceRegistry.h"
#include "support/FacesNotBuilt.h"

#include <QTest>

using namespace horvex;

// Many columns below carry an optional id, and test rows store and check their values by meta
// type.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The catalogue in its documented order; positions are indices into this list.
const QStringList catalogueIDs{
    "wordclock",   "dial",           "reflow",     "tide",        "polyrhythm",      "binary",      "year",
    "ascii-globe", "cipher",         "fibonacci",  "hex-color",   "digit-cascade",   "neon",        "braun",
    "vernier",     "concentric",     "anti-grid",  "rotor",       "carousel",        "cosmic",      "circular-calendar",
    "lorenz",      "manifold",       "bloom",      "flow-field",  "spoken",          "about-time",  "inkwell-ledger",
    "aurora",      "warp",           "quellor-sky", "moon-track", "planetary-hours", "syntax-tree", "lumina",
    "ishihara",    "plainlanguage",  "wordWeather", "elements",   "day-arc",         "orbital",     "kaktovik",
    "maya",        "crystal"};

// These faces form a second list with positions of its own, counted from 0 again. The order
// matters, because a registered row's position is used as an index into this list.
const QStringList implementedIDs{"skagen",      "station-master",    "daisy-clock",      "meteor-warp",
                                 "meteor-bounce", "space-rage-sortie", "space-rage-convoy", "mycelium",
                                 "marblerun"};

// Sees catalogue faces only. The faces in implementedIDs have to be asked for through
// implementedDescriptor instead.
bool registered(const QString& id)
{
    return FaceRegistry::descriptor(id).has_value();
}

using test::built;

// A catalogue face the tests rely on; fails the test when it is not registered.
FaceDescriptor catalogueFace(const char* id)
{
    const auto d = FaceRegistry::descriptor(QString::fromLatin1(id));
    // qFatal ends the whole test program, not just the current row, so the dereference below is
    // reached only with a value.
    if (!d)
        qFatal("catalogue face %s is not registered", id);
    return *d;
}

// Turns a missing face into an empty id, so a single comparison covers both "no face" and "the
// wrong face". The caller keeps ownership.
QString idOf(const std::unique_ptr<ClockFace>& face)
{
    return face ? face->faceDescriptor().id : QString();
}

// Gives an empty optional of the exact column type; a bare std::nullopt in a row would have a
// different type from the column.
std::optional<QString> none()
{
    return std::nullopt;
}
// A plain string literal in a row is stored as a QString, which does not match an optional column,
// so the value is wrapped here first.
std::optional<QString> some(const char* text)
{
    return QString::fromUtf8(text);
}

// Shaped like the settings record as far as theme steps are concerned.
struct ThemeSettings {
    // Both maps are keyed by face id; a face without an entry has nothing stored and is stepped
    // from its first variant or palette.
    QMap<QString, QString> faceVariants;
    QMap<QString, QString> facePalettes;
    // The palette for faces that follow the global theme; faces with several custom palettes use
    // facePalettes instead.
    QString paletteID = QStringLiteral("bio");
    // Plays no part in theme steps. Because it takes part in the equality below, whole-record
    // comparisons also show that a step carries unrelated settings over.
    int untouched = 7;
    friend bool operator==(const ThemeSettings&, const ThemeSettings&) = default;
};

} // namespace

class TestFaceRegistry : public QObject {
    Q_OBJECT
private slots:
    // Every built face of both lists is registered, and no face that is still
    // listed as not built.
    void theFullCatalogueIsRegistered()
    {
        // Ties the lists above to the registry's own counts, so adding a face means extending the
        // list, the count and the registry together.
        QCOMPARE(catalogueIDs.size(), FaceRegistry::catalogueSize);
        QCOMPARE(implementedIDs.size(), FaceRegistry::implementedCandidateCount);
        QStringList missing, early;
        for (const QString& id : catalogueIDs) {
            // The check runs both ways: a built face must be registered, and a registered face
            // must no longer be listed as not built. The ids are collected first so that one
            // failure names them all.
            if (built(id) && !registered(id))
                missing << id;
            if (!built(id) && registered(id))
                early << id;
        }
        for (const QString& id : implementedIDs) {
            // The further faces get the same two checks, but through their own lookup, since the
            // catalogue lookup does not find them.
            const bool has = FaceRegistry::implementedDescriptor(id).has_value();
            if (built(id) && !has)
                missing << id;
            if (!built(id) && has)
                early << id;
        }
        QVERIFY2(missing.isEmpty(), qPrintable("built but not registered: " + missing.join(", ")));
        QVERIFY2(early.isEmpty(),
                 qPrintable("registered, so take it off tests/support/FacesNotBuilt.h: " + early.join(", ")));
        // A misspelt entry would excuse no real face, so each must occur in one of the two lists.
        // The id itself serves as the failure message.
        for (const QString& id : test::facesNotBuiltYet())
            QVERIFY2(catalogueIDs.contains(id) || implementedIDs.contains(id), qPrintable(id));
    }

    void registeredRowsSitAtTheirCataloguePositions()
    {
        // Without this check an empty registry would pass, because the loop below would have
        // nothing to compare.
        QVERIFY(!FaceRegistry::all().isEmpty());
        int previous = -1;
        for (const auto& type : FaceRegistry::all()) {
            // value() gives an empty string for a position outside the list, so a bad position
            // fails here before the plain indexing further down is reached.
            QCOMPARE(catalogueIDs.value(type.position), type.id());
            // Strictly rising positions rule out duplicates and wrong order but allow gaps, which
            // is where faces not built yet belong. Starting from -1 admits position 0.
            QVERIFY(type.position > previous);
            previous = type.position;
            // A row's factory makes the face it is registered for.
            QCOMPARE(idOf(type.make()), catalogueIDs[type.position]);
            // The index is the catalogue position, not the place within all(). The two differ as
            // soon as an earlier face is missing.
            QCOMPARE(FaceRegistry::index(type.id()), std::optional<int>(type.position));
        }
        QCOMPARE(FaceRegistry::descriptors().size(), FaceRegistry::all().size());
        // Further faces are checked against their own list, and they must have no catalogue index
        // even though their rows carry a position.
        for (const auto& type : FaceRegistry::implementedCandidates()) {
            QCOMPARE(implementedIDs.value(type.position), type.id());
            QCOMPARE(idOf(type.make()), type.id());
            QVERIFY(!FaceRegistry::index(type.id()));
        }
    }

    void descriptorLookups()
    {
        QVERIFY(registered("binary"));
        // The lookups agree on one known face: the catalogue and display lookups both find it, and
        // its index of 5 matches its place in catalogueIDs.
        QCOMPARE(FaceRegistry::descriptor("binary")->name, QStringLiteral("Binary"));
        QCOMPARE(FaceRegistry::index("binary"), std::optional<int>(5));
        QCOMPARE(FaceRegistry::displayDescriptor("binary")->id, QStringLiteral("binary"));
        // Exact and case-sensitive.
        QVERIFY(!FaceRegistry::descriptor("Binary"));
        QVERIFY(!FaceRegistry::descriptor("Braun"));
        QVERIFY(!FaceRegistry::descriptor(" binary"));
        QVERIFY(!FaceRegistry::index("Binary"));
        QVERIFY(!FaceRegistry::descriptor(""));
        // Faces outside both lists are never found.
        for (const char* id : {"glass", "minimalist", "flipboard", "magnifier", "mandaza"}) {
            // Some of these ids do have a meaning elsewhere: glass and minimalist are variants of
            // the braun face, and mandaza and flipboard have tile shapes. None of that makes them
            // faces.
            QVERIFY2(!FaceRegistry::displayDescriptor(id), id);
            QVERIFY2(!FaceRegistry::makeDisplayFace(id), id);
        }
        // A catalogue face is not a further face and vice versa.
        QVERIFY(!FaceRegistry::implementedDescriptor("binary"));
        QVERIFY(!FaceRegistry::makeImplementedFace("binary"));
        for (const QString& id : implementedIDs) {
            // The catalogue lookups must miss these ids whether or not the face is built; only the
            // display lookups cover both lists.
            QVERIFY(!FaceRegistry::descriptor(id));
            QVERIFY(!FaceRegistry::makeFace(id));
            // Comparing the two lookups with each other, rather than expecting a face, lets this
            // hold for further faces that are not built yet.
            QCOMPARE(FaceRegistry::displayDescriptor(id).has_value(),
                     FaceRegistry::implementedDescriptor(id).has_value());
            // The made face follows the same rule: its id when the descriptor exists, and an empty
            // id, meaning no face, when it does not.
            QCOMPARE(idOf(FaceRegistry::makeDisplayFace(id)), FaceRegistry::implementedDescriptor(id) ? id : QString());
        }
    }

    void makingFaces()
    {
        const auto a = FaceRegistry::makeFace("binary");
        const auto b = FaceRegistry::makeDisplayFace("binary");
        QVERIFY(a && b);
        // Both faces are still alive here, so different addresses do prove two separate objects.
        QVERIFY(a.get() != b.get());  // a new instance each time
        QCOMPARE(idOf(a), QStringLiteral("binary"));
        QVERIFY(!FaceRegistry::makeFace("no-such-face"));
        QVERIFY(!FaceRegistry::makeDisplayFace("no-such-face"));
    }

    // Reaches the word clock by display lookup, by catalogue lookup and by position 0. Unlike the
    // tests around it, this one makes no exception for a face that is not built, so the word clock
    // must be registered at all times.
    void theFallbackFaceIsSafeToAskFor()
    {
        // Callers fall back to the word clock: the first catalogue row, a
        // square tile, eligible for widgets.
        QCOMPARE(idOf(FaceRegistry::makeDisplayFace("wordclock")), QStringLiteral("wordclock"));
        QCOMPARE(idOf(FaceRegistry::makeFace("wordclock")), QStringLiteral("wordclock"));
        QCOMPARE(idOf(FaceRegistry::face(0)), QStringLiteral("wordclock"));
        QCOMPARE(FaceRegistry::index("wordclock"), std::optional<int>(0));
        QCOMPARE(FaceRegistry::indexTileShape("wordclock"), IndexTileShape::square);
        QVERIFY(FaceRegistry::isWidgetEligible("wordclock"));
    }

    void faceAtWrapsAroundTheFullCatalogue_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("position");
        QTest::newRow("binary") << 5 << 5;
        // The catalogue has 44 positions, so 49 - 44 = 5, and in the next row -39 + 44 = 5.
        QTest::newRow("binary one lap on") << 49 << 5;
        QTest::newRow("binary one lap back") << -39 << 5;
        // A thousand laps further back still lands on 5, which adding the size just once to a
        // negative index would not achieve.
        QTest::newRow("binary far back") << -39 - 44 * 1000 << 5;
        QTest::newRow("-1 is the last face") << -1 << 43;
        QTest::newRow("-44 is the first face") << -44 << 0;
        QTest::newRow("44 is the first face") << 44 << 0;
        // 2147483647 % 44 is 23, the position of bloom.
        QTest::newRow("int max") << std::numeric_limits<int>::max() << int(std::numeric_limits<int>::max() % 44);
        // The remainder takes the sign of the dividend: -2147483648 % 44 is -24, and adding 44
        // gives 20, circular-calendar. The outer remainder matters for exact multiples, where the
        // sum would be 44 instead of 0. This index also cannot be negated within int, so wrapping
        // must not rely on that.
        QTest::newRow("int min") << std::numeric_limits<int>::min()
                                 << int(((long long)std::numeric_limits<int>::min() % 44 + 44) % 44);
    }
    void faceAtWrapsAroundTheFullCatalogue()
    {
        QFETCH(int, index);
        QFETCH(int, position);
        // Wrapping counts over the full list, including faces not built yet, so the expected
        // position stays the same as more faces are added.
        const QString expected = catalogueIDs[position];
        // Rows whose face is not built yet give no face; built rows give theirs.
        QCOMPARE(idOf(FaceRegistry::face(index)), built(expected) ? expected : QString());
    }

    void faceAtAndIndexAreInverse()
    {
        for (int position = 0; position < FaceRegistry::catalogueSize; ++position) {
            const auto face = FaceRegistry::face(position);
            // A position whose face is not built gives a null pointer rather than the next
            // available face, and its id has no index either.
            QCOMPARE(face != nullptr, built(catalogueIDs[position]));
            if (face)
                QCOMPARE(FaceRegistry::index(idOf(face)), std::optional<int>(position));
            else
                QVERIFY(!FaceRegistry::index(catalogueIDs[position]));
        }
    }

    void indexTileShapes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<IndexTileShape>("shape");
        // Shapes come from two id sets, square and horizontal, and an id found in neither is
        // landscape. That also covers unknown, empty and wrongly cased ids.
        QTest::newRow("neon is in neither set") << "neon" << IndexTileShape::landscape;
        QTest::newRow("wordclock") << "wordclock" << IndexTileShape::square;
        QTest::newRow("reflow") << "reflow" << IndexTileShape::horizontal;
        QTest::newRow("unlisted") << "no-such-face" << IndexTileShape::landscape;
        QTest::newRow("case matters") << "Wordclock" << IndexTileShape::landscape;
        // The shape depends on the id alone. This id has no face, as descriptorLookups shows, and
        // still gets a square tile.
        QTest::newRow("mandaza, no face but listed") << "mandaza" << IndexTileShape::square;
        QTest::newRow("flipboard, unregistered") << "flipboard" << IndexTileShape::horizontal;
        QTest::newRow("further face skagen") << "skagen" << IndexTileShape::square;
        QTest::newRow("further face meteor-warp") << "meteor-warp" << IndexTileShape::horizontal;
        QTest::newRow("wordWeather") << "wordWeather" << IndexTileShape::horizontal;
        QTest::newRow("bloom") << "bloom" << IndexTileShape::landscape;
        QTest::newRow("empty") << "" << IndexTileShape::landscape;
    }
    void indexTileShapes()
    {
        QFETCH(QString, id);
        QTEST(FaceRegistry::indexTileShape(id), "shape");
    }

    void tileSetsCoverTheDocumentedIDs()
    {
        int square = 0, horizontal = 0;
        for (const QString& id : catalogueIDs + implementedIDs + QStringList{"mandaza", "flipboard"}) {
            // Each comparison adds 0 or 1, so the two sums count how many ids have that shape.
            square += FaceRegistry::indexTileShape(id) == IndexTileShape::square;
            horizontal += FaceRegistry::indexTileShape(id) == IndexTileShape::horizontal;
        }
        // The joined list has 44 + 9 + 2 = 55 ids. With 28 square and 18 horizontal, 9 remain
        // landscape, so moving an id between the sets or dropping one changes a count.
        QCOMPARE(square, 28);
        QCOMPARE(horizontal, 18);
    }

    void widgetEligibility_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("eligible");
        // Eligibility is decided by a list of excluded ids, so an id nobody has listed counts as
        // eligible, and so does neon written with a capital.
        QTest::newRow("unlisted") << "no-such-face" << true;
        QTest::newRow("neon") << "neon" << false;
        QTest::newRow("binary") << "binary" << true;
        QTest::newRow("mycelium, no registered face") << "mycelium" << false;
        QTest::newRow("space-rage-convoy") << "space-rage-convoy" << false;
        QTest::newRow("case matters") << "Neon" << true;
    }
    void widgetEligibility()
    {
        QFETCH(QString, id);
        QTEST(FaceRegistry::isWidgetEligible(id), "eligible");
        // Ties the published set to the yes/no query for each row, so that the two cannot drift
        // apart.
        QCOMPARE(FaceRegistry::widgetIneligibleIDs().contains(id), !FaceRegistry::isWidgetEligible(id));
    }

    void widgetEligibleDescriptorsFollowTheCatalogue()
    {
        QCOMPARE(FaceRegistry::widgetIneligibleIDs().size(), 27);
        // Written in catalogue order, because the result is compared as a list and must keep that
        // order.
        const QStringList eligible{"wordclock", "tide", "binary", "year", "ascii-globe", "cipher", "braun", "vernier",
                                   "concentric", "anti-grid", "rotor", "cosmic", "circular-calendar", "spoken",
                                   "about-time", "inkwell-ledger", "moon-track", "syntax-tree", "ishihara",
                                   "plainlanguage", "wordWeather", "elements", "day-arc", "orbital"};
        QCOMPARE(eligible.size(), 24);
        QStringList expected;
        // Faces not built yet are left out of the expectation, so the list above can already name
        // the complete set.
        for (const QString& id : eligible)
            if (built(id))
                expected << id;
        QStringList actual;
        for (const FaceDescriptor& d : FaceRegistry::widgetEligibleDescriptors())
            actual << d.id;
        QCOMPARE(actual, expected);
        // Makes sure the comparison above was not between two empty lists.
        QVERIFY(actual.contains("binary"));
    }

    void variantsOfFacesWithoutVariants()
    {
        // The binary face has no variants, an unknown face has none to step.
        for (const char* id : {"binary", "no-such-face"}) {
            // The result is empty in both cases, whatever variant id is passed in and whichever
            // way the step goes, so callers must expect no value here.
            QVERIFY(!FaceRegistry::resolveVariant(id, some("x")));
            QVERIFY(!FaceRegistry::steppedVariant(id, none(), 1));
            QVERIFY(!FaceRegistry::variantForThemeStep(id, none(), -1));
        }
    }

    void steppingTheClassicFace_data()
    {
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("expected");
        // The variants are in the order braun, minimalist, glass, at positions 0 to 2. From glass,
        // 2 + 1 = 3 wraps to 0.
        QTest::newRow("glass +1 wraps to braun") << some("glass") << 1 << "braun";
        QTest::newRow("braun -1 wraps to glass") << some("braun") << -1 << "glass";
        // An absent variant counts as the first one, so a step of +1 gives the second. An unknown
        // id is treated the same way.
        QTest::newRow("absent +1") << none() << 1 << "minimalist";
        QTest::newRow("unknown +1 steps from the first") << some("nope") << 1 << "minimalist";
        // 0 - 4 = -4, and adding 3 twice gives 2, which is glass.
        QTest::newRow("-4 from braun") << some("braun") << -4 << "glass";
        QTest::newRow("+0 keeps") << some("glass") << 0 << "glass";
        // 1 - 3001 = -3000, a multiple of 3, so the step ends on position 0.
        QTest::newRow("large negative") << some("minimalist") << -3001 << "braun";
    }
    void steppingTheClassicFace()
    {
        QFETCH(std::optional<QString>, current);
        QFETCH(int, delta);
        QFETCH(QString, expected);
        QCOMPARE(FaceRegistry::steppedVariant("braun", current, delta)->id, expected);
    }

    void steppingAnyFaceWithVariants_data()
    {
        // Rows name the current variant by position (-1: absent, -2: an id no
        // variant has) and the expected variant by position from the end when negative.
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("expected");
        QTest::newRow("first +1") << 0 << 1 << 1;
        QTest::newRow("first -1 wraps to the last") << 0 << -1 << -1;
        QTest::newRow("last +1 wraps to the first") << -1 << 1 << 0;
        QTest::newRow("absent +1 gives the second") << -100 << 1 << 1;
        QTest::newRow("unknown +1 gives the second") << -200 << 1 << 1;
        QTest::newRow("absent -1 gives the last") << -100 << -1 << -1;
    }
    void steppingAnyFaceWithVariants()
    {
        // The Cosmic face: four variants, three custom palettes.
        const std::optional<FaceDescriptor> face = catalogueFace("cosmic");
        // The row positions and the lap lengths below build on these four variants.
        QCOMPARE(face->variants.size(), 4);
        QFETCH(int, current);
        QFETCH(int, delta);
        QFETCH(int, expected);
        const auto& variants = face->variants;
        // Negative positions count from the end, so -1 becomes 4 - 1 = 3, the last variant.
        const auto at = [&](int i) { return variants[i < 0 ? variants.size() + i : i]; };
        std::optional<QString> currentID;
        // Since -1 already means the last variant, the special cases use values far outside the
        // list: -200 stands for an id that no variant has, and -100 for no stored id.
        if (current == -200)
            currentID = QStringLiteral("no-such-variant");
        else if (current != -100)
            currentID = at(current).id;
        QCOMPARE(FaceRegistry::steppedVariant(face->id, currentID, delta), std::optional(at(expected)));
        // A whole lap, forwards or backwards, comes back to the start.
        const FaceVariant start = *FaceRegistry::resolveVariant(face->id, currentID);
        // Steps of 12 and -28 are whole laps of four. They return to the resolved variant, so for
        // an absent or unknown id the lap ends on the first variant, not on the id passed in.
        QCOMPARE(FaceRegistry::steppedVariant(face->id, currentID, int(variants.size()) * 3), std::optional(start));
        QCOMPARE(FaceRegistry::steppedVariant(face->id, currentID, -int(variants.size()) * 7), std::optional(start));
        // A theme step moves the variant only when the face has at most one custom palette.
        const auto themed = FaceRegistry::variantForThemeStep(face->id, currentID, delta);
        // This face has three custom palettes, so a theme step belongs to the palette. The call
        // still returns the resolved current variant rather than an empty value.
        QCOMPARE(themed, face->customPalettes.size() > 1 ? std::optional(start) : std::optional(at(expected)));
    }

    void resolvingVariants()
    {
        const std::optional<FaceDescriptor> face = catalogueFace("cosmic");
        QCOMPARE(face->variants[1].id, QStringLiteral("southern"));
        // A known id gives its own variant, while an absent or unknown one gives the first, so a
        // face with variants resolves to one in all three cases.
        QCOMPARE(FaceRegistry::resolveVariant(face->id, face->variants[1].id), face->variants[1]);
        QCOMPARE(FaceRegistry::resolveVariant(face->id, none()), face->variants[0]);
        QCOMPARE(FaceRegistry::resolveVariant(face->id, some("no-such-variant")), face->variants[0]);
    }

    void themeStepOnACustomPaletteFace_data()
    {
        // The binary face: no variants, custom palettes phosphor-green, bio, sodium, mono.
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("expected");
        // The first palette, phosphor-green, is taken as current when nothing is stored, so +1
        // gives position 1, bio. In the next row 0 - 1 = -1 wraps to 3, mono.
        QTest::newRow("none stored +1") << none() << 1 << "bio";
        QTest::newRow("none stored -1 wraps to the last") << none() << -1 << "mono";
        QTest::newRow("last +1 wraps") << some("mono") << 1 << "phosphor-green";
        // Sky is a shared palette but not one of the four custom ones, so it counts as unknown
        // here and the step starts from position 0.
        QTest::newRow("unknown stored steps from the first") << some("sky") << 1 << "bio";
        QTest::newRow("sodium -2") << some("sodium") << -2 << "phosphor-green";
    }
    void themeStepOnACustomPaletteFace()
    {
        QFETCH(std::optional<QString>, current);
        QFETCH(int, delta);
        QFETCH(QString, expected);
        ThemeSettings settings;
        // A global palette that is not among the face's own makes it visible if the step wrongly
        // started from it or changed it.
        settings.paletteID = QStringLiteral("sky");
        if (current)
            settings.facePalettes.insert("binary", *current);
        // An entry for another face, which has to come through the step unchanged.
        settings.facePalettes.insert("other", "keep");
        const ThemeSettings after = FaceRegistry::settingsBySteppingTheme(QStringLiteral("binary"), settings, delta);
        QCOMPARE(after.facePalettes.value("binary"), expected);
        // Nothing else changes.
        ThemeSettings expectedSettings = settings;
        // The expectation starts from the input record and changes a single entry, so the
        // comparison covers the other face's palette, the global palette and the unrelated field
        // at once.
        expectedSettings.facePalettes.insert("binary", expected);
        QCOMPARE(after, expectedSettings);
    }

    void themeStepOnAnUnknownFaceChangesNothing()
    {
        ThemeSettings settings;
        settings.faceVariants.insert("nope", "x");
        // The stored variant of the unknown face is kept too: a step on an unknown face neither
        // changes nor removes old entries.
        QCOMPARE(FaceRegistry::settingsBySteppingTheme(QStringLiteral("nope"), settings, 1), settings);
        // A default-constructed ThemeStep is the result for a face that cannot be stepped.
        QCOMPARE(FaceRegistry::themeStep("nope", none(), none(), "bio", 1), FaceRegistry::ThemeStep{});
    }

    void themeStepOnAGlobalFace_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("expected");
        // The shared order is bio, mono, sodium, paper, sky. Sky is at position 4, and 4 + 1 = 5
        // wraps to 0.
        QTest::newRow("sky +1 wraps to bio") << "sky" << 1 << "bio";
        // Ruby is built in but not shared, so the step counts from bio at position 0 and gives
        // mono.
        QTest::newRow("not shared +1 gives mono") << "ruby" << 1 << "mono";
        QTest::newRow("bio -1 wraps to sky") << "bio" << -1 << "sky";
        QTest::newRow("sodium +2") << "sodium" << 2 << "sky";
    }
    void themeStepOnAGlobalFace()
    {
        // The Concentric face follows the global palette and has no variants.
        const std::optional<FaceDescriptor> face = catalogueFace("concentric");
        // Confirms the precondition first: the expected values below hold only for a face that
        // follows the global palette.
        QCOMPARE(face->themeBehavior, FaceThemeBehavior::global);
        QFETCH(QString, palette);
        QFETCH(int, delta);
        QFETCH(QString, expected);
        ThemeSettings settings;
        settings.paletteID = palette;
        const auto after = FaceRegistry::settingsBySteppingTheme(face->id, settings, delta);
        QCOMPARE(after.paletteID, expected);
        // The step goes into the global palette id alone; no entry for this face may appear in
        // either map.
        QCOMPARE(after.faceVariants, settings.faceVariants);
        QCOMPARE(after.facePalettes, settings.facePalettes);
    }

    void themeStepOnAFaceWithVariantsChangesOnlyTheVariant()
    {
        // The Classic face: three variants and no palettes of its own.
        const std::optional<FaceDescriptor> face = catalogueFace("braun");
        QCOMPARE(face->variants[1].id, QStringLiteral("minimalist"));
        ThemeSettings settings;
        settings.paletteID = QStringLiteral("sky");
        const auto after = FaceRegistry::settingsBySteppingTheme(face->id, settings, 1);
        // Nothing was stored for this face, so the step starts from the first variant, braun, and
        // stores the second. Without several palettes of its own, the face has its variant
        // stepped.
        QCOMPARE(after.faceVariants.value(face->id), face->variants[1].id);
        // The global palette must stay sky, since one theme step changes either the variant or a
        // palette and not both.
        QCOMPARE(after.paletteID, settings.paletteID);
        QCOMPARE(after.facePalettes, settings.facePalettes);
    }

    void selectablePalettes()
    {
        // No face and an unknown face both offer the shared palettes, in the shared order.
        QCOMPARE(FaceRegistry::selectablePalettes(std::nullopt), FacePalette::all());
        QCOMPARE(FaceRegistry::selectablePalettes(QStringLiteral("no-such-face")), FacePalette::all());
        // An empty list means there is nothing to choose. Braun gets it although it is a
        // registered face, so callers must not take an empty list for an unknown id.
        QVERIFY(FaceRegistry::selectablePalettes(QStringLiteral("braun")).isEmpty());
        QCOMPARE(FaceRegistry::selectablePalettes(QStringLiteral("binary")),
                 FaceRegistry::descriptor("binary")->customPalettes);
        QCOMPARE(FaceRegistry::selectablePalettes(QStringLiteral("binary")).size(), 4);
        // The fixed behaviour is checked first because it explains the empty list that follows.
        QCOMPARE(catalogueFace("quellor-sky").themeBehavior, FaceThemeBehavior::fixed);
        QVERIFY(FaceRegistry::selectablePalettes(QStringLiteral("quellor-sky")).isEmpty());
    }

    void normalizedPaletteIDs_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<std::optional<QString>>("palette");
        QTest::addColumn<std::optional<QString>>("expected");
        // The mapping applies to the syntax-tree face alone: paper becomes whiteboard, and four
        // other old ids become blackboard.
        QTest::newRow("paper -> whiteboard") << "syntax-tree" << some("paper") << some("whiteboard");
        QTest::newRow("blue -> blackboard") << "syntax-tree" << some("blue") << some("blackboard");
        QTest::newRow("amber -> blackboard") << "syntax-tree" << some("amber") << some("blackboard");
        QTest::newRow("magenta -> blackboard") << "syntax-tree" << some("magenta") << some("blackboard");
        QTest::newRow("phosphor -> blackboard") << "syntax-tree" << some("phosphor") << some("blackboard");
        // Ids outside the mapping pass through without a check that the face has such a palette.
        // Case counts, so Amber is not mapped either.
        QTest::newRow("other id kept") << "syntax-tree" << some("sky") << some("sky");
        QTest::newRow("case matters") << "syntax-tree" << some("Amber") << some("Amber");
        QTest::newRow("absent stays absent") << "syntax-tree" << none() << none();
        // The same palette id that is mapped for syntax-tree stays as it is for another face.
        QTest::newRow("other face kept") << "reflow" << some("amber") << some("amber");
        QTest::newRow("face id case matters") << "Syntax-Tree" << some("paper") << some("paper");
    }
    void normalizedPaletteIDs()
    {
        QFETCH(QString, face);
        QFETCH(std::optional<QString>, palette);
        QTEST(FaceRegistry::normalizedPaletteID(face, palette), "expected");
    }

    void rehydratingPalettes_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QStringList>("requested");
        QTest::addColumn<QStringList>("expectedPalettes");
        // nope matches nothing and ruby is not a shared palette, so both are dropped instead of
        // being replaced by a default. Sky was asked for twice and comes back twice.
        QTest::newRow("unlisted face uses the shared palettes, order and repeats kept")
            << "no-such-face" << QStringList{"sky", "nope", "bio", "sky", "ruby"} << QStringList{"sky", "bio", "sky"};
        QTest::newRow("empty face id") << "" << QStringList{"mono"} << QStringList{"mono"};
        // Sky is dropped because this face has its own palettes. The result follows the order of
        // the request, not that of the palette table.
        QTest::newRow("custom palettes of the binary face")
            << "binary" << QStringList{"sky", "phosphor-green", "bio"} << QStringList{"phosphor-green", "bio"};
        QTest::newRow("nothing requested") << "binary" << QStringList{} << QStringList{};
    }
    void rehydratingPalettes()
    {
        QFETCH(QString, face);
        QFETCH(QStringList, requested);
        QFETCH(QStringList, expectedPalettes);
        const auto result = FaceRegistry::rehydratedPalettes(face, requested);
        QStringList palettes;
        for (const auto& r : result) {
            palettes << r.palette.id;
            QCOMPARE(r.requestedID, r.palette.id);  // no mapping outside the syntax tree face
        }
        QCOMPARE(palettes, expectedPalettes);
    }

    void rehydratingSyntaxTreePalettesKeepsTheRequestedID()
    {
        // While the face is not built its palettes cannot be looked up, so the test only confirms
        // that it is unregistered and ends early.
        if (!built("syntax-tree")) {
            QVERIFY(!registered("syntax-tree"));
            return;
        }
        const auto result = FaceRegistry::rehydratedPalettes("syntax-tree", {"paper", "no-such-palette"});
        // The unknown id is dropped. A failed comparison leaves the test method, so the indexing
        // below is not reached with an empty result.
        QCOMPARE(result.size(), 1);
        // The result keeps the id that was asked for next to the palette it was mapped to, so a
        // caller can still match results to its request.
        QCOMPARE(result[0].requestedID, QStringLiteral("paper"));
        QCOMPARE(result[0].palette.id, QStringLiteral("whiteboard"));
    }

    void rehydratingClassicPalettesUsesItsOwnTable()
    {
        // The widget selection decides the Classic variant by these ids.
        QStringList ids;
        for (const FacePalette& p : FaceRegistry::braunWebPalettes())
            ids << p.id;
        // The widget tests below depend on this table: an id in it can select a braun variant,
        // while an id outside it, such as sky, selects none.
        QCOMPARE(ids, QStringList({"braun-white", "corvane", "mono", "paper", "glass"}));
        const auto result = FaceRegistry::rehydratedPalettes("braun", {"corvane", "sky", "glass"});
        // Sky is a shared palette but not in this face's table, so it is dropped, and glass moves
        // up to second place.
        QCOMPARE(result.size(), 2);
        QCOMPARE(result[0].palette.id, QStringLiteral("corvane"));
        QCOMPARE(result[1].palette.id, QStringLiteral("glass"));
    }

    void normalizedSelections_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<std::optional<QString>>("variant");
        QTest::addColumn<QString>("expectedFace");
        QTest::addColumn<std::optional<QString>>("expectedVariant");
        // The id minimalist is accepted as a face and rewritten to braun with the variant
        // minimalist. The variant passed in is overridden, not merged.
        QTest::newRow("minimalist becomes the classic face")
            << "minimalist" << some("whatever") << "braun" << some("minimalist");
        QTest::newRow("minimalist without variant") << "minimalist" << none() << "braun" << some("minimalist");
        QTest::newRow("unknown pair unchanged") << "nope" << some("x") << "nope" << some("x");
        // Only the rewrite above happens here. An unsuitable variant is kept, while the widget
        // version of this call drops it.
        QTest::newRow("binary unchanged, variant not checked") << "binary" << some("x") << "binary" << some("x");
        QTest::newRow("case matters") << "Minimalist" << none() << "Minimalist" << none();
    }
    void normalizedSelections()
    {
        QFETCH(QString, face);
        QFETCH(std::optional<QString>, variant);
        QFETCH(QString, expectedFace);
        QFETCH(std::optional<QString>, expectedVariant);
        // Face and variant are compared as one value, so a row cannot pass with just one of them
        // right.
        QCOMPARE(FaceRegistry::normalizedSelection(face, variant),
                 (FaceRegistry::Selection{expectedFace, expectedVariant}));
    }

    void normalizedWidgetSelections_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<std::optional<QString>>("variant");
        QTest::addColumn<std::optional<QString>>("palette");
        QTest::addColumn<QString>("expectedFace");
        QTest::addColumn<std::optional<QString>>("expectedVariant");
        QTest::addColumn<std::optional<QString>>("expectedPalette");
        // For braun a palette from its own table is turned into a variant and then cleared: glass
        // selects glass, while corvane and paper select braun.
        QTest::newRow("classic, corvane palette") << "braun" << none() << some("corvane") << "braun" << some("braun")
                                                  << none();
        QTest::newRow("classic, glass palette") << "braun" << none() << some("glass") << "braun" << some("glass")
                                                << none();
        QTest::newRow("classic, paper palette") << "braun" << none() << some("paper") << "braun" << some("braun")
                                                << none();
        // Sky is not in the braun table, so it selects no variant, and it is still cleared.
        QTest::newRow("classic, shared palette only") << "braun" << none() << some("sky") << "braun" << none()
                                                      << none();
        QTest::newRow("classic, nothing") << "braun" << none() << none() << "braun" << none() << none();
        // Without a known face the variant cannot be resolved and is removed. The palette is not
        // checked and stays.
        QTest::newRow("unknown face keeps its id and palette, loses its variant")
            << "nope" << some("v") << some("p") << "nope" << none() << some("p");
        QTest::newRow("face without variants drops the variant")
            << "binary" << some("v") << some("mono") << "binary" << none() << some("mono");
        QTest::newRow("absent variant stays absent")
            << "binary" << none() << none() << "binary" << none() << none();
        // The palette mapping depends on the face id alone, so paper becomes whiteboard whether or
        // not the face is registered.
        QTest::newRow("syntax tree palette mapped even while unregistered")
            << "syntax-tree" << none() << some("paper") << "syntax-tree" << none() << some("whiteboard");
    }
    void normalizedWidgetSelections()
    {
        QFETCH(QString, face);
        QFETCH(std::optional<QString>, variant);
        QFETCH(std::optional<QString>, palette);
        QFETCH(QString, expectedFace);
        QFETCH(std::optional<QString>, expectedVariant);
        QFETCH(std::optional<QString>, expectedPalette);
        QCOMPARE(FaceRegistry::normalizedWidgetSelection(face, variant, palette),
                 (FaceRegistry::WidgetSelection{expectedFace, expectedVariant, expectedPalette}));
    }

    void normalizedWidgetSelectionsOfTheClassicFace_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<std::optional<QString>>("variant");
        QTest::addColumn<std::optional<QString>>("palette");
        QTest::addColumn<std::optional<QString>>("expectedVariant");
        // The face id is rewritten first and brings the variant minimalist with it, so the glass
        // palette no longer has a say.
        QTest::newRow("minimalist") << "minimalist" << none() << some("glass") << some("minimalist");
        QTest::newRow("own variant wins over the palette") << "braun" << some("braun") << some("glass")
                                                           << some("braun");
        // The palette decides only when the stored variant is missing or not one of the face's
        // own. Nope is unknown, so glass is used.
        QTest::newRow("unknown variant falls to the palette") << "braun" << some("nope") << some("glass")
                                                              << some("glass");
    }
    void normalizedWidgetSelectionsOfTheClassicFace()
    {
        QFETCH(QString, face);
        QFETCH(std::optional<QString>, variant);
        QFETCH(std::optional<QString>, palette);
        QFETCH(std::optional<QString>, expectedVariant);
        // Whichever source decides the variant, the face is braun and the palette is cleared.
        QCOMPARE(FaceRegistry::normalizedWidgetSelection(face, variant, palette),
                 (FaceRegistry::WidgetSelection{"braun", expectedVariant, std::nullopt}));
    }

    void normalizedWidgetSelectionsResolveVariants()
    {
        const std::optional<FaceDescriptor> face = catalogueFace("cosmic");
        // A variant the face knows is kept, and an unknown one is replaced by the first.
        QCOMPARE(FaceRegistry::normalizedWidgetSelection(face->id, face->variants[1].id, none()).variantID,
                 std::optional<QString>(face->variants[1].id));
        QCOMPARE(FaceRegistry::normalizedWidgetSelection(face->id, some("no-such-variant"), none()).variantID,
                 std::optional<QString>(face->variants[0].id));
        // An absent variant stays absent instead of becoming the first one, unlike in
        // resolveVariant, so a widget without a stored choice remains without one.
        QCOMPARE(FaceRegistry::normalizedWidgetSelection(face->id, none(), none()).variantID, none());
    }

    // Sky is a valid shared palette, yet it is dropped, because a face with fixed behaviour offers
    // none to choose from.
    void fixedFacesLoseTheirPalette()
    {
        // The Quellor Sky face draws its own fixed colours.
        QCOMPARE(FaceRegistry::normalizedWidgetSelection("quellor-sky", none(), some("sky")).paletteID, none());
    }
};

// Provides a main with a core application only, so no display is needed. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFaceRegistry)
#include "tst_FaceRegistry.moc"
