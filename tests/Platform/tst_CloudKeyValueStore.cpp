/*
 * Tests a key-value store that keeps its values in one JSON file inside a folder which other
 * stores, on this machine or others, may write too. A write goes to the file through setData or
 * removeObject, synchronize then tells whether it got there, and a store that finds keys changed
 * by somebody else announces them through didChangeExternally. The tests play the other side by
 * opening a second store on the same folder, or by changing the file directly. A freshly built
 * store knows only what is on disk, so it serves to check what was really saved. Folder choice and
 * lock location depend on environment variables shared by the whole process, so tests that alter
 * them put them back.
 */
#include "Platform/Storage/CloudKeyValueStore.h"
#include "Platform/Storage/DamagedFile.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace horvex;

namespace {

// The folder has gone quiet and been read well within this; the rest is room for a loaded
// machine running the sanitized build.
constexpr int announceTimeoutMs = CloudKeyValueStore::settleDelayMs + 15000;

// Where a store on the given folder keeps its values. Tests use it to damage, replace or link the
// file without going through a store, and add suffixes to it to find the copies kept aside.
QString storeFile(const QString& folder) { return folder + "/" + CloudKeyValueStore::fileName(); }

} // namespace

// Qt Test calls the slots in the order declared, running a slot once for each row of its _data
// partner. Each test works in temporary folders of its own, so the slots share only m_runtime and
// the environment.
class TestCloudKeyValueStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;  // created with mode 0700, as a session's runtime folder is

private slots:
    // Runs before the other slots. Lock paths are derived from XDG_RUNTIME_DIR, so pointing it at
    // a private folder keeps locks out of the real session and gives theLockIsThisUsersOwn a known
    // place to compare with.
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }

    void environment()
    {
        QTemporaryDir config; // no folder chosen in the settings
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qunsetenv("RARIRAD_ERUD_CLOUD_DIR");
        QVERIFY(!CloudKeyValueStore::fromEnvironment());
        // A value of nothing but blanks counts as no folder, just like an unset variable.
        // Otherwise it would be taken for a relative path.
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
        // The trailing "/./" is there to be removed: the checks below expect the plain absolute
        // path, both in the defaults and from configuredFolder.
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
        // The override hides the choice without erasing it: chosenFolder still gives the stored
        // path while fromEnvironment uses the other one, so the choice applies again once the
        // variable is gone.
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
        // The length is given because the text starts with a zero byte, at which a QByteArray
        // built without one would stop and be empty. The 12 bytes are 0x00, 0xff, the nine
        // characters of "{not json" and the literal's closing zero. They are neither valid UTF-8
        // nor JSON, so they survive only if values are encoded.
        const QByteArray bytes("\x00\xff{not json", 12);
        QVERIFY(store.setData(bytes, "a"));
        QVERIFY(store.synchronize());
        QVERIFY(store.setData("second", "b"));
        QCOMPARE(store.data("a"), std::optional<QByteArray>(bytes));
        QCOMPARE(store.data("b"), std::optional<QByteArray>("second"));
        // The defaults file format: each value as {"data": base64}.
        bool damaged = true;
        // The flag starts out true so that the next check passes only if readObject itself cleared
        // it.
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
        // Written before the second store and the spies exist, so that store starts out knowing
        // "mine" and its later write of the same value is no change.
        QVERIFY(here.setData("1", "mine"));
        CloudKeyValueStore there(dir.path());
        QSignalSpy hereHeard(&here, &CloudKeyValueStore::didChangeExternally);
        QSignalSpy thereHeard(&there, &CloudKeyValueStore::didChangeExternally);
        QVERIFY(there.setData("2", "theirs"));
        QVERIFY(there.setData("1", "mine"));  // unchanged value: not a change
        // Two writes were made elsewhere but one signal is expected, naming only the key whose
        // value differs. A spy entry holds the signal's arguments, so first().first() is the key
        // list of the first signal.
        QTRY_COMPARE_WITH_TIMEOUT(hereHeard.count(), 1, announceTimeoutMs);
        QCOMPARE(hereHeard.first().first().toStringList(), QStringList{"theirs"});
        // Nobody is told of their own writes.
        QTest::qWait(CloudKeyValueStore::settleDelayMs * 3);
        // The wait above spans three settle delays, time for a late or repeated announcement to
        // arrive. Checking the counts at once would pass even if one were still on its way.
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
        // The two writes above follow each other without a turn of the event loop, so the watcher
        // could not report the first. This store meets "theirs" while merging its own write, and
        // must still announce it, leaving out "mine".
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
        // The same store object recovers once the folder appears; it need not be built again. The
        // earlier refused value was not queued, so it is set anew here.
        QVERIFY(store.setData("v", "k"));
        QVERIFY(store.synchronize());
    }

    void damagedOrHugeFilesReadAsTheLastGoodContents_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("torn") << QByteArray("{\"k\": {\"data\": \"dg");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("empty") << QByteArray();
        // Well-formed apart from its size: the value alone fills the limit, and the 14 characters
        // before it and 3 after it put the file 17 bytes over.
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
        // An unreadable file does not count as an empty one. Were it read as such, "k" would
        // vanish here, be announced as removed, and be lost for good at the next save.
        QCOMPARE(store.data("k"), std::optional<QByteArray>("good"));
        QTest::qWait(CloudKeyValueStore::settleDelayMs * 3);
        QCOMPARE(heard.count(), 0);
        // Writing over it keeps what was known and adds the new key.
        QVERIFY(store.setData("new", "n"));
        QCOMPARE(CloudKeyValueStore(dir.path()).data("k"), std::optional<QByteArray>("good"));
        QCOMPARE(CloudKeyValueStore(dir.path()).data("n"), std::optional<QByteArray>("new"));
        // The file it could not read is kept aside whole (an empty one holds nothing to keep).
        QFile aside(storeFile(dir.path()) + ".corrupt");
        QCOMPARE(aside.exists(), !contents.isEmpty());
        if (!contents.isEmpty()) {
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), contents);
        }
        // A second damaged file does not replace the first one kept.
        if (!contents.isEmpty()) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("{ second");
            file.close();
            QVERIFY(store.setData("newer", "n"));
            // The name ".corrupt" is already taken by the first damaged file, so this one gets the
            // next free number.
            QFile second(storeFile(dir.path()) + ".corrupt.1");
            QVERIFY(second.open(QIODevice::ReadOnly));
            QCOMPARE(second.readAll(), QByteArray("{ second"));
            QCOMPARE(CloudKeyValueStore(dir.path()).data("k"), std::optional<QByteArray>("good"));
        }
    }

    // The sync tool carries every file of the folder to every machine: a torn record it puts back
    // before each of 20 saves leaves the first copy and the newest, never two alike.
    void tornFilePutBackBeforeEverySaveKeepsFewCopies_data()
    {
        QTest::addColumn<bool>("sameDamage");
        QTest::newRow("the same torn file each time") << true;
        QTest::newRow("a different torn file each time") << false;
    }
    void tornFilePutBackBeforeEverySaveKeepsFewCopies()
    {
        QFETCH(bool, sameDamage);
        QTemporaryDir dir;
        CloudKeyValueStore store(dir.path());
        const QString path = storeFile(dir.path());
        for (int i = 0; i < 20; ++i) {
            // With the same damage the text ends in 0 every round; otherwise it ends in the
            // round's number, so round 7 leaves a file ending in 7 and no two are alike. The
            // quotes and braces stay open, which makes it unreadable as JSON.
            QVERIFY(test::writeFileBytes(path, "{\"k\": {\"data\": \"" + QByteArray::number(sameDamage ? 0 : i)));
            QVERIFY(store.setData(QByteArray::number(i), "saved"));
            QCOMPARE(CloudKeyValueStore(dir.path()).data("saved"), std::optional(QByteArray::number(i)));
        }
        const QStringList kept = test::keptCopies(path);
        const QString name = CloudKeyValueStore::fileName();
        // Round 0 is kept as ".corrupt" and round i as ".corrupt.i". After rounds 0 to 19 the
        // first copy and the two newest, 18 and 19, remain. Identical damage adds nothing after
        // the first copy.
        const QStringList expected = sameDamage ? QStringList{name + ".corrupt"}
                                                : QStringList{name + ".corrupt", name + ".corrupt.18", name + ".corrupt.19"};
        QCOMPARE(kept, expected);
        QVERIFY(kept.size() <= maximumKeptCopies);
    }

    // A write this store could not read back is refused; the file stays as it was.
    void writeTooLargeToReadBackIsRefused()
    {
        QTemporaryDir dir;
        CloudKeyValueStore store(dir.path());
        QVERIFY(store.setData("good", "k"));
        const QByteArray before = test::fileBytes(storeFile(dir.path()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("would make it larger than 4 MiB"));
        // Base64 turns every 3 bytes into 4 characters, so the limit applies to the encoded size.
        // At 4 MiB, or 4194304 bytes, the value has 3145729 bytes and encodes to 4194308
        // characters, already 4 too many before any JSON around it. The expected warning has to be
        // registered before this call.
        QVERIFY(!store.setData(QByteArray(CloudKeyValueStore::maximumFileSize * 3 / 4 + 1, 'x'), "huge"));
        QVERIFY(!store.synchronize());
        QCOMPARE(test::fileBytes(storeFile(dir.path())), before);
        QVERIFY(test::keptCopies(storeFile(dir.path())).isEmpty());
        QCOMPARE(CloudKeyValueStore(dir.path()).data("k"), std::optional<QByteArray>("good"));
        // A refusal concerns only the write that was too large; the store goes on accepting
        // others.
        QVERIFY(store.setData("later", "n"));
    }

    void aFileThatCannotBeOpenedIsNeverReplaced_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("no permission to read") << false;
        QTest::newRow("a pipe") << true;
    }
    void aFileThatCannotBeOpenedIsNeverReplaced()
    {
        QFETCH(bool, pipe);
        QTemporaryDir dir;
        CloudKeyValueStore store(dir.path());
        QVERIFY(store.setData("theirs", "k"));
        const QString path = storeFile(dir.path());
        if (pipe) {
            QVERIFY(QFile::remove(path));
            // Opening a pipe for reading normally blocks until someone opens it for writing, which
            // nobody does here. A store that opened it plainly would hang the test.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            if (::geteuid() == 0)
                QSKIP("root opens a file of mode 0200 all the same");
            // The owner may still write but not read, so it is the store's own refusal, not the
            // file mode, that must protect the contents. Reading is allowed again below to see
            // that they are unchanged.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        // Neither read nor write waits on it, and it is not written over.
        QCOMPARE(store.data("k"), std::optional<QByteArray>("theirs"));
        QVERIFY(!store.setData("mine", "k"));
        QVERIFY(!store.synchronize());
        if (pipe) {
            QVERIFY(!QFileInfo(path).isFile());
        } else {
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(CloudKeyValueStore(dir.path()).data("k"), std::optional<QByteArray>("theirs"));
        }
    }

    void theLockIsThisUsersOwn()
    {
        QTemporaryDir dir;
        CloudKeyValueStore store(dir.path());
        const QFileInfo lock(store.lockPath());
        // The canonical path is used because the lock's folder is given with links resolved, and
        // the temporary folder may itself be reached through one.
        QCOMPARE(lock.absolutePath(), QDir(m_runtime.path()).canonicalPath());
        QVERIFY(lock.fileName().startsWith("rarirad-erud-cloud-"));

        // A runtime folder that others may enter is not used; the folder chosen
        // instead is this user's alone.
        QTemporaryDir open;
        QVERIFY(QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                       | QFileDevice::ReadOther | QFileDevice::ExeOther));
        qputenv("XDG_RUNTIME_DIR", open.path().toUtf8());
        // The same store gives a different answer after the variable changes, so the lock's place
        // is worked out on each call. The variable is put back before the checks, so that a
        // failing one does not leave later tests with the open folder.
        const QString elsewhere = QFileInfo(store.lockPath()).absolutePath();
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        QVERIFY2(!elsewhere.startsWith(open.path()) && elsewhere != QDir::tempPath(), qPrintable(elsewhere));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(elsewhere).constData(), &info), 0);
        QCOMPARE(info.st_uid, ::geteuid());
        // The mask 077 picks out the rights of group and others. A folder of mode 0700 gives 0,
        // while the open one above, 0705, would give 5.
        QCOMPARE(info.st_mode & 077, 0u);
    }

    // Every way to one file shares its lock, so writers reaching it by different ways still take
    // turns; another folder's file has a lock of its own.
    void waysToOneFileShareItsLock_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("the folder through a link") << "folder link";
        QTest::newRow("the file through a link from another folder") << "file link";
        QTest::newRow("a link to a link to the file") << "chain";
    }
    void waysToOneFileShareItsLock()
    {
        QFETCH(QString, way);
        QTemporaryDir real, other;
        const CloudKeyValueStore store(real.path());
        QVERIFY(CloudKeyValueStore(real.path()).setData("here", "k"));
        QString folder = other.path();
        if (way == "folder link") {
            folder = other.filePath("synced");
            QVERIFY(QFile::link(real.path(), folder));
        } else if (way == "file link") {
            // Here the folders really differ and only the file inside is a link, so a lock named
            // after the folder path alone would not match. The lock must follow the file to where
            // it finally lies, through both links in the chain case.
            QVERIFY(QFile::link(storeFile(real.path()), storeFile(folder)));
        } else {
            QVERIFY(QFile::link(storeFile(real.path()), other.filePath("middle.json")));
            QVERIFY(QFile::link(other.filePath("middle.json"), storeFile(folder)));
        }
        const CloudKeyValueStore linked(folder);
        QCOMPARE(linked.data("k"), std::optional<QByteArray>("here"));
        QCOMPARE(linked.lockPath(), store.lockPath());
        QTemporaryDir unrelated;
        QVERIFY(CloudKeyValueStore(unrelated.path()).lockPath() != store.lockPath());
    }

    void whatIsPlantedAtTheLockIsNotTrusted_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a link to another file") << "link";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("an old empty lock") << "empty";
        QTest::newRow("another user's file") << "foreign";
    }
    void whatIsPlantedAtTheLockIsNotTrusted()
    {
        QFETCH(QString, planted);
        QTemporaryDir dir;
        CloudKeyValueStore store(dir.path());
        // The lock's path is asked for before any write, so that something can be put there first.
        // Whatever the row leaves in the way, the save further down has to succeed.
        const QString lock = store.lockPath();
        const QByteArray native = QFile::encodeName(lock);
        const QString target = dir.filePath("elsewhere.txt");
        if (planted == "link") {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
            f.close();
            QVERIFY(QFile::link(target, lock));
        } else if (planted == "folder") {
            QVERIFY(QDir().mkdir(lock));
        } else if (planted == "pipe") {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else {
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (planted == "empty") {
                // Left by a writer killed before it wrote its pid.
                QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
            } else {
                // Fresh, so only its owner tells it is not ours.
                if (::geteuid() != 0)
                    QSKIP("only root can give a file to another user");
                QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
            }
            f.close();
        }
        QVERIFY(store.setData("saved", "k"));
        QVERIFY(store.synchronize());
        QCOMPARE(CloudKeyValueStore(dir.path()).data("k"), std::optional<QByteArray>("saved"));
        QVERIFY(!QFileInfo(lock).isSymLink());
        if (planted == "link") {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Had the lock been written through the link, this text would have been replaced or
            // added to.
            QCOMPARE(f.readAll(), QByteArray("keep me"));
        }
    }

    void strayCopiesOfKilledWritersAreRemoved()
    {
        QTemporaryDir dir;
        const QString stray = storeFile(dir.path()) + ".rarirad-erud-save-Ab12Cd";
        const QString fresh = storeFile(dir.path()) + ".rarirad-erud-save-Ef34Gh";
        const QString other = dir.filePath("notes.txt.rarirad-erud-save-Ab12Cd");
        // The user's own copies, however they are named.
        const QString backup = storeFile(dir.path()) + ".Ab12Cd";
        for (const QString& path : {stray, fresh, other, backup}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{}");
        }
        // The backup is aged along with the stray copy, so that only its name, which lacks the
        // save marker, can be what spares it.
        for (const QString& path : {stray, backup}) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::ReadWrite));
            QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
        // Building the store is what clears strays, so the files have to be in place and aged
        // before this line.
        CloudKeyValueStore store(dir.path());
        QVERIFY(!QFileInfo::exists(stray));
        QVERIFY(QFileInfo::exists(fresh));  // perhaps another writer's, still at work
        QVERIFY(QFileInfo::exists(other));
        QVERIFY(QFileInfo::exists(backup));
    }
};

// The watcher and the delayed announcements need a running event loop, which this provides without
// needing a display.
QTEST_GUILESS_MAIN(TestCloudKeyValueStore)
#include "tst_CloudKeyValueStore.moc"
