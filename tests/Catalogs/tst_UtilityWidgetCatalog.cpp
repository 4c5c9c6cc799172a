/*
 * Pins down a fixed catalogue of utility widgets: which ones exist, what data each needs, and
 * which of them each widget tier offers. A descriptor is looked up by its ID, while a collection
 * ties a tier to an ordered list of those IDs and a default among them. Resolving a requested ID
 * goes through the tier's collection and ends at its default when the request cannot be met. The
 * expected values are written out here, so a change to the catalogue has to be made in these
 * tables too.
 */
#include "Catalogs/UtilityWidgetCatalog.h"

#include <QSet>
#include <QTest>

#include <optional>

using namespace horvex;

// Registers the type with Qt's meta-type system, which stores the values of a test column. The
// macro has to stand outside every namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestUtilityWidgetCatalog : public QObject {
    Q_OBJECT
private slots:
    void catalogueInvariants()
    {
        QCOMPARE(UtilityWidgetCatalog::descriptors().size(), 7);
        QCOMPARE(UtilityWidgetCatalog::collections().size(), 4);
        // A set drops duplicates, so finding four distinct IDs below also proves that no two of
        // the four collections share one.
        QSet<QString> collectionIDs;
        QSet<WidgetTier> tiers;
        for (const auto& c : UtilityWidgetCatalog::collections()) {
            collectionIDs.insert(c.id);
            tiers.insert(c.tier);
            // The default is what a refused request falls back to, so it must itself be on offer
            // in the collection.
            QVERIFY2(c.utilityIDs.contains(c.defaultUtilityID), qPrintable(c.id));
            for (const QString& id : c.utilityIDs)
                QVERIFY2(UtilityWidgetCatalog::descriptor(id), qPrintable(id));
            // An ID lost on the way to its descriptor would shorten this list, so equal sizes mean
            // that each one was found.
            QCOMPARE(UtilityWidgetCatalog::descriptors(c).size(), c.utilityIDs.size());
        }
        QCOMPARE(collectionIDs, (QSet<QString>{"compact-utility", "standard-utility", "showcase-utility",
                                                "extra-large-utility"}));
        for (WidgetTier tier : allWidgetTiers)
            QVERIFY(tiers.contains(tier));
    }

    // The requirements column holds raw bits, and screenData the bits derived from them: the
    // lowest bit, location, is dropped and the others move down by one. Tide has 9, which is
    // location 1 plus tide 8, and gives 4; temperature has 3 and gives 1.
    void descriptorsByID_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("refresh");
        QTest::addColumn<int>("requirements");
        QTest::addColumn<int>("screenData");
        QTest::newRow("temperature") << "temperature" << "Temperature" << 3600.0 << 3 << 1;
        QTest::newRow("rain") << "rain" << "Rain" << 3600.0 << 3 << 1;
        QTest::newRow("moon-phase") << "moon-phase" << "Moon Phase" << 3600.0 << 0 << 0;
        QTest::newRow("golden-hour") << "golden-hour" << "Golden Hour" << 900.0 << 1 << 0;
        QTest::newRow("tide") << "tide" << "Tide" << 1800.0 << 9 << 4;
        QTest::newRow("world-moments") << "world-moments" << "World Moments" << 3600.0 << 0 << 0;
        QTest::newRow("seven-day-forecast") << "seven-day-forecast" << "Seven Day Forecast" << 10800.0 << 5 << 2;
    }
    void descriptorsByID()
    {
        QFETCH(QString, id);
        const auto d = UtilityWidgetCatalog::descriptor(id);
        QVERIFY(d);
        // QTEST reads the expected value from the named column itself, so these columns need no
        // QFETCH.
        QTEST(d->name, "name");
        QTEST(d->refreshInterval, "refresh");
        QTEST(int(d->dataRequirements.rawValue), "requirements");
        QTEST(int(d->dataRequirements.screenDataRequirements()), "screenData");
    }

    void requirementBits()
    {
        using R = UtilityWidgetDataRequirements;
        QCOMPARE((R::weather() | R::dailyForecast()).screenDataRequirements(), std::uint8_t(3));
        QCOMPARE((R::dailyForecast() | R::tide()).screenDataRequirements(), std::uint8_t(6));
        QCOMPARE((R::weather() | R::tide()).screenDataRequirements(), std::uint8_t(5));
        QCOMPARE((R::location() | R::weather() | R::dailyForecast() | R::tide()).screenDataRequirements(),
                 std::uint8_t(7));
        // Location has no counterpart among the screen data bits, so on its own it asks for
        // nothing there.
        QCOMPARE(R::location().screenDataRequirements(), std::uint8_t(0));
        QVERIFY((R::location() | R::tide()).contains(R::tide()));
        QVERIFY(!(R::location() | R::tide()).contains(R::weather()));
        QVERIFY(R::none().isEmpty());
    }

    // The tier column holds raw values, from 0 for small to 3 for extra large. A requested ID is
    // kept only when that tier offers it. Rain is kept on medium, but on large it gives way to the
    // default of large, not to that of a tier which has rain.
    void resolvingUtilities_data()
    {
        QTest::addColumn<std::optional<QString>>("requested");
        QTest::addColumn<int>("tier");
        QTest::addColumn<QString>("expected");
        const std::optional<QString> none;
        QTest::newRow("none, small") << none << 0 << "temperature";
        QTest::newRow("none, medium") << none << 1 << "tide";
        QTest::newRow("none, large") << none << 2 << "seven-day-forecast";
        QTest::newRow("none, extra large") << none << 3 << "seven-day-forecast";
        QTest::newRow("rain on large is not offered") << std::optional<QString>("rain") << 2 << "seven-day-forecast";
        QTest::newRow("rain on medium") << std::optional<QString>("rain") << 1 << "rain";
        for (int tier = 0; tier < 4; ++tier)
            QTest::addRow("golden hour on tier %d", tier) << std::optional<QString>("golden-hour") << tier
                                                         << "golden-hour";
        QTest::newRow("world moments on small") << std::optional<QString>("world-moments") << 0 << "temperature";
        QTest::newRow("seven-day on small") << std::optional<QString>("seven-day-forecast") << 0 << "temperature";
        QTest::newRow("unknown id") << std::optional<QString>("nope") << 1 << "tide";
        QTest::newRow("letter case differs") << std::optional<QString>("Rain") << 1 << "tide";
    }
    void resolvingUtilities()
    {
        QFETCH(std::optional<QString>, requested);
        QFETCH(int, tier);
        // The converted tier is dereferenced unchecked, which holds as long as the rows keep to
        // the raw values 0 to 3.
        QTEST(UtilityWidgetCatalog::resolveUtilityID(requested, *fromRawValueWidgetTier(tier)), "expected");
    }

    void collectionsAndDefaults()
    {
        const auto medium = UtilityWidgetCatalog::defaultDescriptor(WidgetTier::medium);
        QVERIFY(medium);
        QCOMPARE(medium->id, QStringLiteral("tide"));
        QCOMPARE(medium->refreshInterval, 1800.0);
        QCOMPARE(medium->dataRequirements,
                 UtilityWidgetDataRequirements::location() | UtilityWidgetDataRequirements::tide());

        const auto standard = UtilityWidgetCatalog::collection(QStringLiteral("standard-utility"));
        QVERIFY(standard);
        QStringList order;
        // Collected into a list, not a set, because the order of the descriptors is checked as
        // well as their presence.
        for (const auto& d : UtilityWidgetCatalog::descriptors(*standard))
            order << d.id;
        QCOMPARE(order, QStringList({"tide", "rain", "temperature", "golden-hour", "moon-phase", "world-moments"}));
        QCOMPARE(UtilityWidgetCatalog::collection(WidgetTier::small)->id, QStringLiteral("compact-utility"));
        // IDs are compared with their letter case, so one capital letter is enough to find
        // nothing.
        QVERIFY(!UtilityWidgetCatalog::collection(QStringLiteral("Standard-utility")));
        QVERIFY(!UtilityWidgetCatalog::descriptor(QStringLiteral("Temperature")));
    }
};

QTEST_GUILESS_MAIN(TestUtilityWidgetCatalog)
#include "tst_UtilityWidgetCatalog.moc"
