/*
 * Checks the widget catalogue's collections and tiers, and the planner that turns a start time and
 * a window into timeline dates. Most tests are table-driven: a _data slot fills rows and the slot
 * of the same name runs once per row. Expected face lists pass through a filter of built faces, so
 * the tests hold while some faces are absent from the build. The executable also plays a second
 * role: one test starts it again with an environment variable set, and main then makes a single
 * catalogue lookup instead of running tests.
 */
#include "Catalogs/WidgetCatalog.h"
#include "Model/FaceRegistry.h"
#include "support/FacesNotBuilt.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <limits>

using namespace horvex;

// Lets the enum travel in a QVariant, which QTest data columns need. It has to stand at global
// scope, outside any namespace.
Q_DECLARE_METATYPE(WidgetTimelinePlanner::Resolution)

namespace {

// The text must be valid ISO 8601, because the parse result is dereferenced without a check.
Date at(const char* iso)
{
    return *Date::fromISO8601(QString::fromLatin1(iso));
}

// Keeps order and repeats, so comparing two results also compares their sequence.
QStringList ids(const QList<FaceDescriptor>& descriptors)
{
    QStringList list;
    for (const auto& d : descriptors)
        list << d.id;
    return list;
}

// The catalogue faces among the ids that are built; "mandaza" is no face of the catalogue.
QStringList builtOf(const QStringList& faceIDs)
{
    QStringList kept;
    // Expected lists shrink with the build: without "tide", the standard collection is expected to
    // give spoken, cipher, day-arc.
    for (const QString& id : faceIDs)
        if (id != QLatin1String("mandaza") && test::built(id))
            kept << id;
    return kept;
}

// Shared by the parent test, which sets it, and main, which reads it, so both sides agree on the
// name.
const char* requiredCollectionVariable = "HORVEX_TEST_REQUIRE_COLLECTION";

} // namespace

class TestWidgetCatalog : public QObject {
    Q_OBJECT
private slots:
    void tiers()
    {
        QCOMPARE(rawValue(WidgetTier::small), 0);
        QCOMPARE(rawValue(WidgetTier::extraLarge), 3);
        for (int raw = 0; raw < 4; ++raw)
            QCOMPARE(rawValue(*fromRawValueWidgetTier(raw)), raw);
        // 4 and -1 are the nearest values outside the valid range 0 to 3; both must give an empty
        // result.
        QVERIFY(!fromRawValueWidgetTier(4));
        QVERIFY(!fromRawValueWidgetTier(-1));
        QVERIFY(WidgetTier::small < WidgetTier::extraLarge);
        QVERIFY(WidgetTier::large <= WidgetTier::large);
        QVERIFY(!(WidgetTier::medium > WidgetTier::large));
        QCOMPARE(allWidgetTiers.size(), size_t(4));
        // The list must run in raw-value order, with the tier at index i having raw value i.
        for (size_t i = 0; i < allWidgetTiers.size(); ++i)
            QCOMPARE(rawValue(allWidgetTiers[i]), int(i));
    }

    void collections_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tier");
        QTest::addColumn<QStringList>("faceIDs");
        QTest::newRow("compact") << "compact" << "Compact" << 0
                                 << QStringList{"binary", "braun", "wordclock", "spoken", "moon-track"};
        QTest::newRow("standard") << "standard" << "Standard" << 1
                                  << QStringList{"spoken", "cipher", "tide", "day-arc"};
        QTest::newRow("showcase") << "showcase" << "Showcase" << 2
                                  << QStringList{"wordclock", "binary", "cosmic", "mandaza", "ascii-globe", "concentric",
                                                 "moon-track", "tide"};
        QTest::newRow("extra-large") << "extra-large" << "Extra Large" << 3
                                     << QStringList{"binary", "cosmic", "mandaza", "ascii-globe", "concentric",
                                                    "moon-track", "tide"};
    }
    void collections()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, faceIDs);
        const auto collection = WidgetCatalog::collection(id);
        // A failed QVERIFY returns from the slot, so the dereferences below are reached only when
        // the lookup succeeded.
        QVERIFY(collection);
        QCOMPARE(collection->id, id);
        QTEST(collection->name, "name");
        QTEST(rawValue(collection->tier), "tier");
        QCOMPARE(collection->faceIDs, faceIDs);
        // Descriptors follow the collection, unknown faces ("mandaza") left out;
        // every built face of the collection is there.
        QCOMPARE(ids(WidgetCatalog::descriptors(*collection)), builtOf(faceIDs));
        QVERIFY(!ids(WidgetCatalog::descriptors(*collection)).contains("mandaza"));
    }

    void collectionLookupIsExact()
    {
        QCOMPARE(WidgetCatalog::collections().size(), 4);
        QCOMPARE(WidgetCatalog::collection("compact")->tier, WidgetTier::small);
        // Ids match character for character: a capital, a space in place of the hyphen, an empty
        // id and a trailing space each find nothing.
        for (const char* id : {"Compact", "extra large", "", "compact "})
            QVERIFY2(!WidgetCatalog::collection(id), id);
    }

    void descriptorsKeepOrderAndRepeats()
    {
        // The unknown id vanishes without leaving a gap, and the second "binary" survives, so
        // removing duplicates would fail here. The expected list isn't filtered by builtOf, so
        // this check needs "binary" to be built.
        QCOMPARE(ids(WidgetCatalog::descriptors(QStringList{"binary", "mandaza", "binary"})),
                 QStringList({"binary", "binary"}));
        QVERIFY(WidgetCatalog::descriptors(QStringList{}).isEmpty());
        QVERIFY(WidgetCatalog::lockFaceIDs().isEmpty());
        QVERIFY(WidgetCatalog::lockDescriptors().isEmpty());
    }

    void fullCatalogueCounts()
    {
        // With every face built the showcase offers seven faces and the
        // extra-large collection six; until then, those of them that are built.
        const QStringList showcase{"wordclock", "binary", "cosmic", "ascii-globe", "concentric", "moon-track", "tide"};
        const QStringList extraLarge{"binary", "cosmic", "ascii-globe", "concentric", "moon-track", "tide"};
        QCOMPARE(ids(WidgetCatalog::descriptors(*WidgetCatalog::collection("showcase"))), builtOf(showcase));
        QCOMPARE(ids(WidgetCatalog::descriptors(*WidgetCatalog::collection("extra-large"))), builtOf(extraLarge));
    }

    void aMissingRequiredCollectionStopsTheProcess_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("stops");
        QTest::newRow("known") << "standard" << false;
        // Differs from the real id "compact" only in its capital, so the exact lookup misses.
        QTest::newRow("unknown") << "Compact" << true;
    }
    // A stop would end the test run itself, so the lookup happens in a child process started from
    // this same executable, and the parent judges it by its exit and its error output.
    void aMissingRequiredCollectionStopsTheProcess()
    {
        QFETCH(QString, id);
        QFETCH(bool, stops);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(requiredCollectionVariable, id);
        // An inherited message pattern could leave out the message text that is searched for
        // below.
        env.remove("QT_MESSAGE_PATTERN");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray err = child.readAllStandardError();
        if (stops) {
            // How a fatal stop shows up depends on the platform, so either a crash or a non-zero
            // exit code counts.
            QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
            QVERIFY2(err.contains("Unknown widget collection id Compact"), err.constData());
        } else {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        }
    }

    void resolutions_data()
    {
        QTest::addColumn<QString>("faceID");
        QTest::addColumn<WidgetTimelinePlanner::Resolution>("resolution");
        using R = WidgetTimelinePlanner::Resolution;
        QTest::newRow("wordclock") << "wordclock" << R::fiveMinutes;
        QTest::newRow("capitals") << "WordClock" << R::minute;
        QTest::newRow("hyphen") << "word-clock" << R::minute;
        QTest::newRow("empty") << "" << R::minute;
        QTest::newRow("binary") << "binary" << R::minute;
    }
    void resolutions()
    {
        QFETCH(QString, faceID);
        QTEST(WidgetTimelinePlanner::resolution(faceID), "resolution");
    }

    void defaults()
    {
        using namespace WidgetTimelinePlanner;
        // Both defaults give 60 entries: 3600 / 60 and 18000 / 300.
        QCOMPARE(defaultWindow(Resolution::minute), 3600.0);
        QCOMPARE(defaultWindow(Resolution::fiveMinutes), 18000.0);
        QCOMPARE(step(Resolution::minute), 60.0);
        QCOMPARE(step(Resolution::fiveMinutes), 300.0);
    }

    void entryDates_data()
    {
        using R = WidgetTimelinePlanner::Resolution;
        QTest::addColumn<QString>("start");
        QTest::addColumn<WidgetTimelinePlanner::Resolution>("resolution");
        QTest::addColumn<double>("window");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("minutes over an hour") << "2024-03-01T12:34:56Z" << R::minute << 3600.0 << 60
                                              << "2024-03-01T12:34:00Z" << "2024-03-01T13:33:00Z";
        // 12:34:56 floors to 12:30, and 18000 / 300 gives 60 entries; the last is 59 steps of five
        // minutes later, at 17:25.
        QTest::newRow("five minutes over five hours") << "2024-03-01T12:34:56Z" << R::fiveMinutes << 18000.0 << 60
                                                      << "2024-03-01T12:30:00Z" << "2024-03-01T17:25:00Z";
        QTest::newRow("on a boundary") << "2024-03-01T12:35:00.000Z" << R::minute << 3600.0 << 60
                                       << "2024-03-01T12:35:00Z" << "2024-03-01T13:34:00Z";
        QTest::newRow("on a five-minute boundary") << "2024-03-01T12:35:00Z" << R::fiveMinutes << 18000.0 << 60
                                                   << "2024-03-01T12:35:00Z" << "2024-03-01T17:30:00Z";
        // Rounding to the nearest minute would start at 12:35, after the start; flooring keeps
        // 12:34.
        QTest::newRow("just before a boundary") << "2024-03-01T12:34:59.999Z" << R::minute << 120.0 << 2
                                                << "2024-03-01T12:34:00Z" << "2024-03-01T12:35:00Z";
        // The start is 12:32:56 in UTC, which floors to 12:30Z. Flooring the local time would give
        // 12:30+00:02, which is 12:28Z.
        QTest::newRow("grid in UTC, not local time")
            << "2024-03-01T12:34:56+00:02" << R::fiveMinutes << 600.0 << 2 << "2024-03-01T12:30:00Z"
            << "2024-03-01T12:35:00Z";
        // The start is 30 seconds before the epoch: -30 / 60 is -0.5, which floors to -1 and gives
        // 23:59:00. Truncating to 0 would give midnight, later than the start.
        QTest::newRow("before 1970 floors, not truncates") << "1969-12-31T23:59:30Z" << R::minute << 60.0 << 1
                                                           << "1969-12-31T23:59:00Z" << "1969-12-31T23:59:00Z";
        // A window shorter than one step still yields one entry, so the timeline is never empty.
        QTest::newRow("window 0") << "2024-03-01T12:34:56Z" << R::minute << 0.0 << 1 << "2024-03-01T12:34:00Z"
                                  << "2024-03-01T12:34:00Z";
        QTest::newRow("window 59") << "2024-03-01T12:34:56Z" << R::minute << 59.0 << 1 << "2024-03-01T12:34:00Z"
                                   << "2024-03-01T12:34:00Z";
        QTest::newRow("window 119") << "2024-03-01T12:34:56Z" << R::minute << 119.0 << 1 << "2024-03-01T12:34:00Z"
                                    << "2024-03-01T12:34:00Z";
        // 150 / 60 is 2.5 and gives 2 entries; a partial step adds none.
        QTest::newRow("window 150 truncates") << "2024-03-01T12:34:56Z" << R::minute << 150.0 << 2
                                              << "2024-03-01T12:34:00Z" << "2024-03-01T12:35:00Z";
        QTest::newRow("negative window") << "2024-03-01T12:34:56Z" << R::minute << -3600.0 << 1
                                         << "2024-03-01T12:34:00Z" << "2024-03-01T12:34:00Z";
        QTest::newRow("not a number") << "2024-03-01T12:34:56Z" << R::minute
                                      << std::numeric_limits<double>::quiet_NaN() << 1 << "2024-03-01T12:34:00Z"
                                      << "2024-03-01T12:34:00Z";
        // Infinity falls back to a single entry, unlike a huge finite window, which
        // hugeWindowsAreCapped expects to yield more than one.
        QTest::newRow("infinite window") << "2024-03-01T12:34:56Z" << R::minute
                                         << std::numeric_limits<double>::infinity() << 1 << "2024-03-01T12:34:00Z"
                                         << "2024-03-01T12:34:00Z";
    }
    void entryDates()
    {
        QFETCH(QString, start);
        QFETCH(WidgetTimelinePlanner::Resolution, resolution);
        QFETCH(double, window);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const QList<Date> dates =
            WidgetTimelinePlanner::entryDates(at(start.toLatin1().constData()), resolution, window);
        // Comes before first() and last(), which need a non-empty list; each row expects at least
        // one entry.
        QCOMPARE(dates.size(), count);
        QCOMPARE(dates.first(), at(first.toLatin1().constData()));
        QCOMPARE(dates.last(), at(last.toLatin1().constData()));
        // The first entry may not lie after the start, or the beginning of the timeline would have
        // no entry to show.
        QVERIFY(dates.first() <= at(start.toLatin1().constData()));
        const double step = WidgetTimelinePlanner::step(resolution);
        for (int i = 1; i < dates.size(); ++i)
            QCOMPARE(dates[i].timeIntervalSince(dates[i - 1]), step);
    }

    void hugeWindowsAreCapped()
    {
        const auto dates =
            WidgetTimelinePlanner::entryDates(at("2024-03-01T12:34:56Z"), WidgetTimelinePlanner::Resolution::minute, 1e300);
        // 1e300 / 60 exceeds the range of every integer type, so the count has to be bounded
        // rather than converted directly. The lower bound tells capping apart from the one-entry
        // fallback.
        QVERIFY(dates.size() > 1);
        QVERIFY(dates.size() <= 1'000'000);
    }
};

int main(int argc, char* argv[])
{
    // Child mode for the test of the programming-error stop.
    if (qEnvironmentVariableIsSet(requiredCollectionVariable)) {
        WidgetCatalog::requiredCollection(qEnvironmentVariable(requiredCollectionVariable));
        // Reached only when the lookup returns, which is how the parent recognises a known id.
        return 0;
    }
    // Must exist before the tests run, since applicationFilePath() depends on it.
    QCoreApplication app(argc, argv);
    TestWidgetCatalog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WidgetCatalog.moc"
