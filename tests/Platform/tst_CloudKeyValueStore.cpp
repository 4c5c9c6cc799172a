#include "Platform/CloudKeyValueStore.h"
#include "Platform/DefaultsStore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {

constexpr int announceTimeoutMs = CloudKeyValueStore::settleDelayMs + 2500;

QString storeFile(const QString& folder) { return folder + "/" + CloudKeyValueStore::fileName(); }

} // namespace

class TestCloudKeyValueStore : public QObject {
    Q_OBJECT
private slots:
    void environment()
    {
        QTemporaryDir config; // no folder chosen in the settings
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qunsetenv("RARIRAD_ERUD_CLOUD_DIR");
        QVERIFY(!CloudKeyValueStore::fromEnvironment());
        qputenv("RARIRAD_ERUD_CLOUD_DIR", "  ");
        QVERIFY(!CloudKeyValueStore::fromEnvironment());
        QTemporaryDir dir;
        qputenv("RARIRAD_ERUD_CLOUD_DIR", dir.path().toUtf8());
        const auto store = CloudKeyValueStore::fromEnvironment();
        QVERIFY(store);
        QCOMPARE(store->folderPath(), QDir(dir.path()).absolutePath());
        qunsetenv("RARIRAD_ERUD_CLOUD_DIR");
        qunsetenv("XDG_CONFIG_HOME");
    }

    void chosenFolderUnlessTheEnvironmentSays()
    {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qunsetenv("RARIRAD_ERUD_CLOUD_DIR");
        QVERIFY(!CloudKeyValueStore::configuredFolder());

        QTemporaryDir chosen;
        QVERIFY(CloudKeyValueStore::setChosenFolder(chosen.path() + QStringLiteral("/./")));
        // Kept in this computer's own defaults, cleaned.
        QCOMPARE(DefaultsStore::standard().string(CloudKeyValueStore::chosenFolderKey()),
                 std::optional<QString>(QDir(chosen.path()).absolutePath()));
        QCOMPARE(CloudKeyValueStore::configuredFolder(), std::optional<QString>(QDir(chosen.path()).absolutePath()));
        auto store = CloudKeyValueStore::fromEnvironment();
        QVERIFY(store);
        QCOMPARE(store->folderPath(), QDir(chosen.path()).absolutePath());
        QVERIFY(!CloudKeyValueStore::environmentOverrides());

        // The environment variable wins over the choice.
        QTemporaryDir fromEnvironment;
        qputenv("RARIRAD_ERUD_CLOUD_DIR", fromEnvironment.path().toUtf8());
        QVERIFY(CloudKeyValueStore::environmentOverrides());
        store = CloudKeyValueStore::fromEnvironment();
        QVERIFY(store);
        QCOMPARE(store->folderPath(), QDir(fromEnvironment.path()).absolutePath());
        QCOMPARE(CloudKeyValueStore::chosenFolder(), std::optional<QString>(QDir(chosen.path()).absolutePath()));
        qunsetenv("RARIRAD_ERUD_CLOUD_DIR");

        // Forgetting the choice leaves no folder.
        QVERIFY(CloudKeyValueStore::setChosenFolder(QString()));
        QVERIFY(!CloudKeyValueStore::configuredFolder());
        QVERIFY(!CloudKeyValueStore::fromEnvironment());
        qunsetenv("XDG_CONFIG_HOME");
    }

    void valuesAndFileFormat()
    {
        QTemporaryDir dir;
        CloudKeyValueStore store(dir.path());
        QVERIFY(!store.data("a"));
        const QByteArray bytes("\x00\xff{not json", 12);
        QVERIFY(store.setData(bytes, "a"));
        QVERIFY(store.synchronize());
        QVERIFY(store.setData("second", "b"));
        QCOMPARE(store.data("a"), std::optional<QByteArray>(bytes));
        QCOMPARE(store.data("b"), std::optional<QByteArray>("second"));
        // The defaults file format: each value as {"data": base64}.
        bool damaged = true;
        const QJsonObject object = DefaultsStore::readObject(storeFile(dir.path()), &damaged);
        QVERIFY(!damaged);
        QCOMPARE(object.keys(), (QStringList{"a", "b"}));
        QCOMPARE(object.value("b").toObject().value("data").toString(), QString::fromLatin1(QByteArray("second").toBase64()));
        QVERIFY(store.removeObject("a"));
        QVERIFY(!store.data("a"));
        QCOMPARE(store.data("b"), std::optional<QByteArray>("second"));
        // No temporary copies or locks are left in the synced folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{CloudKeyValueStore::fileName()});
    }

    void othersChangesAreAnnouncedWithTheirKeys()
    {
        QTemporaryDir dir;
        CloudKeyValueStore here(dir.path());
        QVERIFY(here.setData("1", "mine"));
        CloudKeyValueStore there(dir.path());
        QSignalSpy hereHeard(&here, &CloudKeyValueStore::didChangeExternally);
        QSignalSpy thereHeard(&there, &CloudKeyValueStore::didChangeExternally);
        QVERIFY(there.setData("2", "theirs"));
        QVERIFY(there.setData("1", "mine"));  // unchanged value: not a change
        QTRY_COMPARE_WITH_TIMEOUT(hereHeard.count(), 1, announceTimeoutMs);
        QCOMPARE(hereHeard.first().first().toStringList(), QStringList{"theirs"});
        // Nobody is told of their own writes.
        QTest::qWait(CloudKeyValueStore::settleDelayMs * 3);
        QCOMPARE(thereHeard.count(), 0);
        QCOMPARE(hereHeard.count(), 1);

        // A removal elsewhere is a change of that key.
        QVERIFY(there.removeObject("mine"));
        QTRY_COMPARE_WITH_TIMEOUT(hereHeard.count(), 2, announceTimeoutMs);
        QCOMPARE(hereHeard.last().first().toStringList(), QStringList{"mine"});
    }

    void changesSeenOnlyWhileWritingAreStillAnnounced()
    {
        QTemporaryDir dir;
        CloudKeyValueStore here(dir.path());
        CloudKeyValueStore there(dir.path());
        QSignalSpy hereHeard(&here, &CloudKeyValueStore::didChangeExternally);
        QVERIFY(there.setData("x", "theirs"));
        // Written before this store's watcher had a chance to look.
        QVERIFY(here.setData("y", "mine"));
        QTRY_VERIFY_WITH_TIMEOUT(!hereHeard.isEmpty(), announceTimeoutMs);
        QCOMPARE(hereHeard.first().first().toStringList(), QStringList{"theirs"});
        QCOMPARE(there.data("theirs"), std::optional<QByteArray>("x"));
        QCOMPARE(there.data("mine"), std::optional<QByteArray>("y"));
    }

    void missingFolderRefusesWrites()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("share");
        CloudKeyValueStore store(folder);
        QVERIFY(!store.setData("v", "k"));
        QVERIFY(!store.synchronize());
        QVERIFY(!store.data("k"));
        QVERIFY(!QFileInfo::exists(folder));  // a share that is not mounted is not created here
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(store.setData("v", "k"));
        QVERIFY(store.synchronize());
    }

    void damagedOrHugeFilesReadAsTheLastGoodContents_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("torn") << QByteArray("{\"k\": {\"data\": \"dg");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("too large") << QByteArray("{\"k\":{\"data\":\"") + QByteArray(CloudKeyValueStore::maximumFileSize, 'A')
                                              + QByteArray("\"}}");
    }
    void damagedOrHugeFilesReadAsTheLastGoodContents()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        CloudKeyValueStore store(dir.path());
        QVERIFY(store.setData("good", "k"));
        QSignalSpy heard(&store, &CloudKeyValueStore::didChangeExternally);
        QFile file(storeFile(dir.path()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();
        QCOMPARE(store.data("k"), std::optional<QByteArray>("good"));
        QTest::qWait(CloudKeyValueStore::settleDelayMs * 3);
        QCOMPARE(heard.count(), 0);
        // Writing over it keeps what was known and adds the new key.
        QVERIFY(store.setData("new", "n"));
        QCOMPARE(CloudKeyValueStore(dir.path()).data("k"), std::optional<QByteArray>("good"));
        QCOMPARE(CloudKeyValueStore(dir.path()).data("n"), std::optional<QByteArray>("new"));
    }

    void strayCopiesOfKilledWritersAreRemoved()
    {
        QTemporaryDir dir;
        const QString stray = storeFile(dir.path()) + ".Ab12Cd";
        const QString fresh = storeFile(dir.path()) + ".Ef34Gh";
        const QString other = dir.filePath("notes.txt.Ab12Cd");
        for (const QString& path : {stray, fresh, other}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{}");
        }
        QFile old(stray);
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        old.close();
        CloudKeyValueStore store(dir.path());
        QVERIFY(!QFileInfo::exists(stray));
        QVERIFY(QFileInfo::exists(fresh));  // perhaps another writer's, still at work
        QVERIFY(QFileInfo::exists(other));
    }
};

QTEST_GUILESS_MAIN(TestCloudKeyValueStore)
#include "tst_CloudKeyValueStore.moc"
