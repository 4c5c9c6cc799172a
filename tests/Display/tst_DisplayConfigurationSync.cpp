// The sync controller against stores held in memory: start-up reconciliation,
// saving and external changes, each rule with the stores' exact contents.
#include "Display/DisplayConfigurationSync.h"

#include "Model/ScreenDataJSON.h"

#include <QHash>
#include <QTest>

#include <stdexcept>

using namespace horvex;

namespace {

using Status = DisplaySyncStatus;
using Result = DisplayExternalChangeResult;

// Stands in for both the local and the cloud store. Reads and writes can be made to throw,
// successful writes are counted, and the change handler is kept so that a test can call it by
// hand.
class MemoryStore : public DisplayConfigurationStore {
public:
    std::optional<QByteArray> data(const QString& key) override
    {
        if (failReads)
            throw std::runtime_error("unreadable");
        // QHash::value() gives an empty array for a missing key, so absence is checked first and
        // reported as nullopt, distinct from stored empty bytes.
        if (!values.contains(key))
            return std::nullopt;
        return values.value(key);
    }
    void set(const QByteArray& data, const QString& key) override
    {
        // Throws before anything is inserted or counted, so a refused write leaves the earlier
        // contents and the counter as they were.
        if (failWrites)
            throw std::runtime_error("refused");
        values.insert(key, data);
        ++writes;
    }
    QMetaObject::Connection observeExternalChanges(QObject*, std::function<void(const std::optional<QStringList>&)> h) override
    {
        // Just the latest handler is kept, and the returned connection is empty. Nothing
        // disconnects it, so a test may call it no longer than the controller lives.
        handler = std::move(h);
        return {};
    }
    QByteArray record() const { return values.value(DisplayConfigurationSyncController::storageKey()); }
    // Goes around set(), so seeding a store is not counted in writes and is not stopped by
    // failWrites. The counter therefore shows what the controller wrote.
    void put(const QByteArray& bytes) { values.insert(DisplayConfigurationSyncController::storageKey(), bytes); }

    QHash<QString, QByteArray> values;
    bool failReads = false;
    bool failWrites = false;
    int writes = 0;
    std::function<void(const std::optional<QStringList>&)> handler;
};

// 2024-05-01T10:00:00Z and minutes from it.
Date at(double minutes) { return Date(736250400 + minutes * 60); }

// Writes a record with three keys, leaving the others to their defaults. Fixed notation matters:
// with six significant digits at(30) and at(31), 736252200 and 736252260, would both become
// 7.36252e+08 and compare as equal.
QByteArray record(const QString& presetID, Date stamp, int schema = 3)
{
    return QStringLiteral(R"({"schemaVersion":%1,"presetID":"%2","modifiedAt":%3})")
        .arg(schema)
        .arg(presetID)
        .arg(stamp.secondsSinceReferenceDate, 0, 'f', 3)
        .toUtf8();
}

// Sets the tiles along with the id, since the default configuration carries those of "now" and
// would otherwise be inconsistent. The stamp stays at the default, which lets tests see that
// save() replaces it.
DisplayConfiguration withPreset(const QString& presetID)
{
    DisplayConfiguration c = DisplayConfiguration::defaultConfiguration();
    c.presetID = presetID;
    c.tiles = DashboardPresetCatalog::resolved(presetID).tileContents;
    return c;
}

// Two stores and a clock for one controller. The controller's clock function reads the clock
// member through this, so assigning to it moves time for a running controller; the Rig must stay
// in place and outlive that controller.
struct Rig {
    std::shared_ptr<MemoryStore> local = std::make_shared<MemoryStore>();
    std::shared_ptr<MemoryStore> cloud = std::make_shared<MemoryStore>();
    Date clock = at(30);
    // Start-up reconciliation happens inside the constructor, so stores have to be filled before
    // this call. Passing false hands over a null cloud store, although the cloud member still
    // exists and can be inspected.
    std::unique_ptr<DisplayConfigurationSyncController> start(bool withCloud = true)
    {
        return std::make_unique<DisplayConfigurationSyncController>(local, withCloud ? cloud : nullptr,
                                                                    [this] { return clock; });
    }
};

} // namespace

class TestDisplayConfigurationSync : public QObject {
    Q_OBJECT
private slots:
    void messages()
    {
        QCOMPARE(message(Status::ready), QStringLiteral("Ready"));
        QCOMPARE(message(Status::savedOnThisDevice), QStringLiteral("Saved on this device"));
        QCOMPARE(message(Status::usingLocalFallback), QStringLiteral("Using settings from this device"));
        QCOMPARE(message(Status::saveFailed), QString::fromUtf8("Couldn\u2019t save display settings"));
        // Records are looked up under this exact key, so changing it would leave those already
        // stored unfound.
        QCOMPARE(DisplayConfigurationSyncController::storageKey(), QStringLiteral("rariradErud.displayConfiguration.v1"));
    }

    // With nothing stored, the defaults take effect without being written anywhere. An empty cloud
    // store gives usingLocalFallback, while having no cloud store at all gives ready.
    void bothEmpty()
    {
        Rig rig;
        auto c = rig.start();
        QCOMPARE(c->configuration(), DisplayConfiguration::defaultConfiguration());
        QCOMPARE(c->status(), Status::usingLocalFallback);
        QCOMPARE(rig.local->writes + rig.cloud->writes, 0);

        Rig bare;
        auto d = bare.start(false);
        QCOMPARE(d->configuration(), DisplayConfiguration::defaultConfiguration());
        QCOMPARE(d->status(), Status::ready);
        QVERIFY(!d->hasCloudStore());
    }

    // The cloud copy is adopted when it decodes and is not older than a usable local copy, and it
    // is then written to the local store. In the other cases the local copy, or failing that the
    // default, stays in effect. Empty bytes in a row mean that nothing is stored.
    void startUpChoice_data()
    {
        QTest::addColumn<QByteArray>("local");
        QTest::addColumn<QByteArray>("cloud");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("localRewritten");
        QTest::newRow("equal stamps: the cloud wins") << record("coast", at(0)) << record("world", at(0)) << "world"
                                                      << int(Status::updatedFromICloud) << true;
        QTest::newRow("cloud newer") << record("coast", at(0)) << record("world", at(5)) << "world"
                                     << int(Status::updatedFromICloud) << true;
        // Start-up writes nothing to the cloud: what another machine is about to
        // deliver is not overwritten before the user saves.
        QTest::newRow("local newer: the cloud copy stays") << record("coast", at(5)) << record("world", at(0)) << "coast"
                                                           << int(Status::usingLocalFallback) << false;
        QTest::newRow("cloud absent: nothing pushed") << record("coast", at(5)) << QByteArray() << "coast"
                                                      << int(Status::usingLocalFallback) << false;
        QTest::newRow("cloud undecodable: left as it is") << record("coast", at(5)) << QByteArray("{\"presetID\":")
                                                          << "coast" << int(Status::usingLocalFallback) << false;
        QTest::newRow("local absent") << QByteArray() << record("world", at(0)) << "world" << int(Status::updatedFromICloud)
                                      << true;
        // Bytes that do not decode give the local copy no stamp to compete with, so the cloud copy
        // wins even though it is dated 500 minutes before the base time.
        QTest::newRow("local unreadable") << QByteArray("\x01\x02") << record("world", at(-500)) << "world"
                                          << int(Status::updatedFromICloud) << true;
        // The cloud stamp is later, but schema 4 cannot be read here, so stamps are not what
        // decides. The status tells this case apart from a damaged cloud copy.
        QTest::newRow("cloud of a newer schema is kept") << record("coast", at(0)) << record("world", at(9), 4) << "coast"
                                                         << int(Status::newerVersionKept) << false;
        QTest::newRow("newer schema and no local copy") << QByteArray() << record("world", at(9), 4) << "now"
                                                        << int(Status::newerVersionKept) << false;
    }
    void startUpChoice()
    {
        QFETCH(QByteArray, local);
        QFETCH(QByteArray, cloud);
        QFETCH(QString, preset);
        QFETCH(int, status);
        QFETCH(bool, localRewritten);
        Rig rig;
        if (!local.isEmpty())
            rig.local->put(local);
        if (!cloud.isEmpty())
            rig.cloud->put(cloud);
        auto c = rig.start();
        QCOMPARE(c->configuration().presetID, preset);
        QCOMPARE(int(c->status()), status);
        // Adoption costs exactly one local write, and keeping the local copy costs none.
        QCOMPARE(rig.local->writes, localRewritten ? 1 : 0);
        // Start-up never writes the cloud store; its copy stays byte for byte.
        QCOMPARE(rig.cloud->writes, 0);
        // Compared after decoding because the bytes need not match: the test's record holds three
        // keys, while the controller writes a full configuration.
        if (localRewritten)
            QCOMPARE(DisplayConfiguration::decode(rig.local->record()), c->configuration());
        if (!cloud.isEmpty())
            QCOMPARE(rig.cloud->record(), cloud);
        else
            QVERIFY(!rig.cloud->values.contains(DisplayConfigurationSyncController::storageKey()));
    }

    void futureStampCountsAsNow()
    {
        // A machine whose clock ran a year ahead saved this.
        Rig rig;
        rig.local->put(record("coast", at(0)));
        rig.cloud->put(record("world", at(60 * 24 * 365)));
        auto c = rig.start();
        QCOMPARE(c->configuration().presetID, QStringLiteral("world"));
        // The stamp lies 525600 minutes after the base time and the clock stands at 30, so the
        // copy is still adopted but dated at(30), both in memory and in the local store.
        QCOMPARE(c->configuration().modifiedAt, rig.clock);
        QCOMPARE(DisplayConfiguration::decode(rig.local->record()).modifiedAt, rig.clock);

        // It does not pin the display: the next save made anywhere wins.
        rig.clock = at(31);
        rig.cloud->put(record("daylight", at(31)));
        QCOMPARE(c->handleExternalChange(std::nullopt), Result::accepted);
        QCOMPARE(c->configuration().presetID, QStringLiteral("daylight"));

        // Less than a day ahead is believed.
        Rig near;
        near.local->put(record("coast", at(0)));
        // 30 + 60 * 23 = 1410 minutes, which is 23 hours ahead of the clock. The stamp is kept
        // unchanged.
        near.cloud->put(record("world", at(30 + 60 * 23)));
        auto n = near.start();
        QCOMPARE(n->configuration().modifiedAt, at(30 + 60 * 23));
    }

    void futureLocalStampDoesNotWinForever()
    {
        Rig rig;
        rig.local->put(record("coast", at(60 * 24 * 30)));
        // Cut back from 30 days ahead to at(30), the local stamp beats this one by a single
        // minute. Without the cut, the record at(31) further down would lose as well.
        rig.cloud->put(record("world", at(29)));
        auto c = rig.start();
        // The local copy counts as made now: still the newer one here...
        QCOMPARE(c->configuration().presetID, QStringLiteral("coast"));
        QCOMPARE(c->configuration().modifiedAt, rig.clock);
        // ...but a change made a minute later elsewhere is adopted.
        rig.clock = at(31);
        rig.cloud->put(record("world", at(31)));
        QCOMPARE(c->handleExternalChange(QStringList{DisplayConfigurationSyncController::storageKey()}), Result::accepted);
    }

    // The stamp comes from the clock and not from the configuration passed in, and both stores
    // receive the same bytes.
    void save()
    {
        Rig rig;
        auto c = rig.start();
        DisplayConfiguration wanted = withPreset("forecast");
        wanted.paletteID = "paper";
        QCOMPARE(c->save(wanted), Status::savedToICloud);
        QCOMPARE(c->status(), Status::savedToICloud);
        QCOMPARE(c->configuration().modifiedAt, rig.clock);
        QCOMPARE(c->configuration().presetID, QStringLiteral("forecast"));
        QCOMPARE(rig.local->record(), rig.cloud->record());
        QCOMPARE(DisplayConfiguration::decode(rig.local->record()), c->configuration());
    }

    // An unknown preset and an old schema number are corrected before the configuration takes
    // effect, so what is shown and what is stored agree.
    void saveNormalisesFirst()
    {
        Rig rig;
        auto c = rig.start();
        DisplayConfiguration wanted = withPreset("forecast");
        wanted.presetID = "sunset-strip";
        wanted.schemaVersion = 1;
        c->save(wanted);
        QCOMPARE(c->configuration().presetID, QStringLiteral("now"));
        QCOMPARE(c->configuration().schemaVersion, 3);
        QCOMPARE(DisplayConfiguration::decode(rig.cloud->record()).presetID, QStringLiteral("now"));
    }

    // The rig's cloud store was not handed to the controller, and its zero count confirms that the
    // save went to the local store alone.
    void saveWithoutCloud()
    {
        Rig rig;
        auto c = rig.start(false);
        QCOMPARE(c->save(withPreset("coast")), Status::savedOnThisDevice);
        QCOMPARE(DisplayConfiguration::decode(rig.local->record()).presetID, QStringLiteral("coast"));
        QCOMPARE(rig.cloud->writes, 0);
    }

    // An exception from the cloud store does not leave save(). The local copy is written
    // regardless, and the status claims no more than that.
    void saveWhenCloudRefuses()
    {
        Rig rig;
        auto c = rig.start();
        rig.cloud->failWrites = true;
        QCOMPARE(c->save(withPreset("coast")), Status::savedOnThisDevice);
        QCOMPARE(DisplayConfiguration::decode(rig.local->record()).presetID, QStringLiteral("coast"));
        QCOMPARE(c->configuration().modifiedAt, rig.clock);
    }

    // A refused local write also keeps the cloud from being written, whereas a refused cloud write
    // does not undo the local one. The order in save() therefore matters: the local store comes
    // first.
    void saveWhenLocalRefuses()
    {
        Rig rig;
        auto c = rig.start();
        rig.local->failWrites = true;
        QCOMPARE(c->save(withPreset("coast")), Status::saveFailed);
        QCOMPARE(rig.cloud->writes, 0);
        // The new copy is in effect all the same.
        QCOMPARE(c->configuration().presetID, QStringLiteral("coast"));
        QCOMPARE(c->configuration().modifiedAt, rig.clock);
    }

    // A cloud record with a schema above 3 is not overwritten, even by an explicit save. The
    // user's choice goes to the local store, and the status reports why the cloud was left alone.
    void saveLeavesNewerSchemaAlone()
    {
        Rig rig;
        const QByteArray newer = record("world", at(0), 5);
        rig.cloud->put(newer);
        auto c = rig.start();
        QCOMPARE(c->save(withPreset("coast")), Status::newerVersionKept);
        QCOMPARE(rig.cloud->record(), newer);
        QCOMPARE(rig.cloud->writes, 0);
        QCOMPARE(DisplayConfiguration::decode(rig.local->record()).presetID, QStringLiteral("coast"));
    }

    // A change is adopted when it concerns the storage key, decodes, and is strictly newer than
    // the copy in effect. The keysGiven column is needed because an empty list and no list at all
    // are different announcements.
    void externalChanges_data()
    {
        QTest::addColumn<QByteArray>("cloud");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("keysGiven");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("preset");
        const QString key = DisplayConfigurationSyncController::storageKey();
        // In effect: "coast" saved at minute 30, status savedToICloud.
        QTest::newRow("newer") << record("world", at(31)) << QStringList{key} << true << int(Result::accepted)
                               << int(Status::updatedFromICloud) << "world";
        QTest::newRow("no key list counts") << record("world", at(31)) << QStringList{} << false << int(Result::accepted)
                                            << int(Status::updatedFromICloud) << "world";
        // The cloud record is newer, but the key list does not name it, so it is not adopted and
        // the status stays as the save left it.
        QTest::newRow("other keys only") << record("world", at(31)) << QStringList{"other"} << true
                                         << int(Result::ignoredUnrelated) << int(Status::savedToICloud) << "coast";
        // Here a tie keeps the copy in effect, the reverse of start-up, where equal stamps favour
        // the cloud. That also makes a repeated announcement of the same record harmless.
        QTest::newRow("equal stamp") << record("world", at(30)) << QStringList{key} << true << int(Result::ignoredStale)
                                     << int(Status::savedToICloud) << "coast";
        QTest::newRow("older") << record("world", at(1)) << QStringList{key} << true << int(Result::ignoredStale)
                               << int(Status::savedToICloud) << "coast";
        QTest::newRow("undecodable") << QByteArray("not json") << QStringList{key} << true << int(Result::ignoredInvalid)
                                     << int(Status::usingLocalFallback) << "coast";
        QTest::newRow("wrong types") << QByteArray(R"({"presetID":4})") << QStringList{key} << true
                                     << int(Result::ignoredInvalid) << int(Status::usingLocalFallback) << "coast";
        // The stamp is ten minutes newer, but the schema cannot be read. The result is the same as
        // for damaged data, and the status makes the difference.
        QTest::newRow("newer schema") << record("world", at(40), 4) << QStringList{key} << true
                                      << int(Result::ignoredInvalid) << int(Status::newerVersionKept) << "coast";
        QTest::newRow("removed") << QByteArray() << QStringList{key} << true << int(Result::ignoredInvalid)
                                 << int(Status::usingLocalFallback) << "coast";
    }
    void externalChanges()
    {
        QFETCH(QByteArray, cloud);
        QFETCH(QStringList, keys);
        QFETCH(bool, keysGiven);
        QFETCH(int, result);
        QFETCH(int, status);
        QFETCH(QString, preset);
        Rig rig;
        auto c = rig.start();
        // Brings the controller to its starting point: "coast" stamped at(30) in both stores. The
        // rows then replace or remove the cloud's copy.
        c->save(withPreset("coast"));
        const QByteArray localBefore = rig.local->record();
        QList<DisplayConfiguration> adopted;
        // Set after the save, so the list collects just the copies adopted from outside.
        c->onExternalChange = [&adopted](const DisplayConfiguration& d) { adopted.append(d); };
        if (cloud.isEmpty())
            rig.cloud->values.clear();
        else
            rig.cloud->put(cloud);
        // Through the store's own announcement, as the folder watcher delivers it.
        QVERIFY(rig.cloud->handler);
        // The handler returns nothing, so its outcome is read from the state checked below. The
        // Result itself comes from the direct call that follows.
        rig.cloud->handler(keysGiven ? std::optional<QStringList>(keys) : std::nullopt);
        // The same copy looked at again directly: once adopted it is no longer newer.
        const Result again = c->handleExternalChange(keysGiven ? std::optional<QStringList>(keys) : std::nullopt);
        // An adopted record now ties with the copy in effect and turns stale. A rejected one
        // changed nothing that matters to the decision, so it is rejected again for the same
        // reason.
        QCOMPARE(again, Result(result) == Result::accepted ? Result::ignoredStale : Result(result));
        QCOMPARE(int(c->status()), status);
        QCOMPARE(c->configuration().presetID, preset);
        if (Result(result) == Result::accepted) {
            // One entry after two looks at the same record: the callback runs on adoption and not
            // on the stale repeat.
            QCOMPARE(adopted.size(), 1);
            QCOMPARE(adopted.first(), c->configuration());
            // The clock still stands at 30, so this stamp is a minute in the future, well within
            // the day that is tolerated, and is kept as it is.
            QCOMPARE(c->configuration().modifiedAt, at(31));
            QCOMPARE(c->configuration().schemaVersion, 3);
            QCOMPARE(DisplayConfiguration::decode(rig.local->record()), c->configuration());
        } else {
            QVERIFY(adopted.isEmpty());
            QCOMPARE(rig.local->record(), localBefore);
        }
    }

    // Without a cloud store there is nothing to read, so the call is answered as invalid, and the
    // status moves from ready to usingLocalFallback.
    void externalChangeWithoutCloud()
    {
        Rig rig;
        auto c = rig.start(false);
        QCOMPARE(c->handleExternalChange(std::nullopt), Result::ignoredInvalid);
        QCOMPARE(c->status(), Status::usingLocalFallback);
    }

    // Exceptions thrown while reading do not escape the constructor. The stored "coast" record
    // counts as absent, and the controller starts with the defaults, just as with two empty
    // stores.
    void unreadableStoresCountAsEmpty()
    {
        Rig rig;
        rig.local->put(record("coast", at(0)));
        rig.local->failReads = true;
        rig.cloud->failReads = true;
        auto c = rig.start();
        QCOMPARE(c->configuration(), DisplayConfiguration::defaultConfiguration());
        QCOMPARE(c->status(), Status::usingLocalFallback);
    }
};

QTEST_GUILESS_MAIN(TestDisplayConfigurationSync)
#include "tst_DisplayConfigurationSync.moc"
