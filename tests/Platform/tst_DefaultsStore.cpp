#include "Platform/Storage/DamagedFile.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/ConfigFolder.h"
#include "Platform/NotificationCenter.h"
#include "support/PermissionChecks.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <limits>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace horvex;

namespace {

const char* writerSwitch = "HORVEX_TEST_DEFAULTS_WRITER";
const char* queuedWriterSwitch = "HORVEX_TEST_DEFAULTS_QUEUED_WRITER";
const QString suiteName = QStringLiteral("group.com.tarnwick.horvex");
constexpr int keysPerWriter = 150;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Child mode: sets its own keys one by one, each a separate read-modify-write.
int runWriter(const QString& prefix)
{
    auto store = DefaultsStore::suite(suiteName);
    if (!store)
        return 2;
    for (int i = 0; i < keysPerWriter; ++i)
        if (!store->set(QString::number(i), prefix + QString::number(i)))
            return 3;
    return 0;
}

// What a change of the child reaches: a table of this file's own, built on first use, as the
// settings' edits reach the face catalogues. Gone once static objects are destroyed.
const QStringList& lateValues()
{
    static const QStringList values{QStringLiteral("late")};
    return values;
}

// Child mode: one change while another process holds the lock; it has to wait in this process.
// With "last-try" the child makes the program's last try on its way out, as a program's main
// does, and prints what is still not written; with anything else it just returns.
int runQueuedWriter(const QString& mode)
{
    auto store = DefaultsStore::suite(suiteName);
    if (!store || store->update(QStringLiteral("k"), [](QJsonObject& o) { o.insert("k", lateValues().first()); }))
        return 2;
    if (store->string(QStringLiteral("k")) != QStringLiteral("late"))
        return 3;
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 4;
    out.write("queued\n");
    out.flush();
    if (mode != QLatin1String("last-try"))
        return 0;
    for (const DefaultsStore::WaitingChange& lost : DefaultsStore::writePendingChanges())
        out.write("lost " + lost.key.toUtf8() + ": " + lost.problem.toUtf8() + "\n");
    return 0;
}

QJsonObject onDisk(const QString& path) { return QJsonDocument::fromJson(readFile(path)).object(); }

void age(const QString& path, int seconds)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}

} // namespace

class TestDefaultsStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    static QString configHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }

    DefaultsStore suite() { return *DefaultsStore::suite(suiteName); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }

    void init() { test::useFreshConfigFolder(m_home); }

    void filesLiveUnderTheConfigFolder()
    {
        QCOMPARE(DefaultsStore::directoryPath(), configHome() + "/rarirad-erud");
        QCOMPARE(suite().filePath(), configHome() + "/rarirad-erud/group.com.tarnwick.horvex.json");
        QCOMPARE(DefaultsStore::standard().filePath(), configHome() + "/rarirad-erud/standard.json");
    }

    void suiteNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::newRow("app group") << suiteName << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("path separator") << "../escape" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("standard's own name") << DefaultsStore::standardDomainName() << false;
    }
    void suiteNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        QCOMPARE(DefaultsStore::suite(name).has_value(), opens);
    }

    void suiteCannotOpenWhenFolderCannotBeMade()
    {
        // A plain file where the folder should be.
        writeFile(DefaultsStore::directoryPath(), "not a folder");
        QVERIFY(!DefaultsStore::suite(suiteName));
        QVERIFY(!DefaultsStore::standard().set(QStringLiteral("x"), "k"));
        QVERIFY(QFile::remove(DefaultsStore::directoryPath()));
    }

    void valuesRoundTripThroughTheFile()
    {
        QByteArray bytes("\x00\xff{not json", 12);
        QVERIFY(suite().set(bytes, "blob"));
        QVERIFY(suite().set(QStringLiteral("hello é"), "text"));
        QVERIFY(suite().set(1.5e9, "number"));
        QVERIFY(suite().set(true, "flag"));

        // A fresh handle reads the file again.
        const DefaultsStore other = *DefaultsStore::suite(suiteName);
        QCOMPARE(other.data("blob"), std::optional<QByteArray>(bytes));
        QCOMPARE(other.string("text"), std::optional<QString>("hello é"));
        QCOMPARE(other.number("number"), std::optional<double>(1.5e9));
        QCOMPARE(other.doubleValue("number"), 1.5e9);
        QVERIFY(other.boolValue("flag"));
        QVERIFY(other.contains("blob"));
        QStringList keys = other.keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"blob", "flag", "number", "text"}));

        // Typed reads of another type give nothing.
        QCOMPARE(other.data("text"), std::nullopt);
        QCOMPARE(other.string("blob"), std::nullopt);
        QCOMPARE(other.number("text"), std::nullopt);
        QCOMPARE(other.doubleValue("missing"), 0.0);
        QVERIFY(!other.boolValue("missing"));
    }

    void readsSeeChangesMadeByOthers()
    {
        const DefaultsStore handle = suite();
        QVERIFY(handle.set(QStringLiteral("mine"), "k"));
        // Another program replaces the file: the same handle reads the new content.
        writeFile(handle.filePath(), R"({"k": "theirs"})");
        QCOMPARE(handle.string("k"), std::optional<QString>("theirs"));
        QVERIFY(QFile::remove(handle.filePath()));
        QVERIFY(!handle.contains("k"));
    }

    void dataIsStoredAsBase64Member()
    {
        QVERIFY(suite().set(QByteArray("{\"a\":1}"), "horvex.settings.v1"));
        const QJsonObject stored = QJsonDocument::fromJson(readFile(suite().filePath())).object();
        QCOMPARE(stored.value("horvex.settings.v1").toObject().value("data").toString(),
                 QString::fromLatin1(QByteArray("{\"a\":1}").toBase64()));
    }

    void suitesAreSeparate()
    {
        QVERIFY(suite().set(QStringLiteral("group"), "k"));
        QVERIFY(DefaultsStore::standard().set(QStringLiteral("standard"), "k"));
        QCOMPARE(suite().string("k"), std::optional<QString>("group"));
        QCOMPARE(DefaultsStore::standard().string("k"), std::optional<QString>("standard"));
    }

    void nonFiniteNumbersAreRefused()
    {
        QVERIFY(suite().set(2.0, "n"));
        QVERIFY(!suite().set(std::numeric_limits<double>::quiet_NaN(), "n"));
        QVERIFY(!suite().set(std::numeric_limits<double>::infinity(), "n"));
        QCOMPARE(suite().number("n"), std::optional<double>(2.0));
    }

    void removeObjectKeepsOtherKeys()
    {
        QVERIFY(suite().set(QStringLiteral("a"), "a"));
        QVERIFY(suite().set(QStringLiteral("b"), "b"));
        QVERIFY(suite().removeObject("a"));
        QVERIFY(!suite().contains("a"));
        QCOMPARE(suite().string("b"), std::optional<QString>("b"));
        QVERIFY(suite().removeObject("never there"));
    }

    void removePersistentDomainEmptiesOnlyThatDomain()
    {
        QVERIFY(suite().set(QStringLiteral("a"), "a"));
        QVERIFY(DefaultsStore::standard().set(QStringLiteral("s"), "s"));
        QVERIFY(DefaultsStore::standard().removePersistentDomain(suiteName));
        QVERIFY(suite().keys().isEmpty());
        QCOMPARE(DefaultsStore::standard().string("s"), std::optional<QString>("s"));
        QVERIFY(suite().removePersistentDomain(DefaultsStore::standardDomainName()));
        QVERIFY(!DefaultsStore::standard().contains("s"));
        QVERIFY(!suite().removePersistentDomain("../x"));
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("truncated JSON") << QByteArray("{\"k\": {\"data\": \"ab") << true;
        QTest::newRow("array at top") << QByteArray("[1,2]") << true;
        QTest::newRow("binary junk") << QByteArray("\x01\x02\x03", 3) << true;
    }
    void unreadableFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, keptAside);
        QDir().mkpath(DefaultsStore::directoryPath());
        const QString path = suite().filePath();
        writeFile(path, content);

        // Reads find nothing rather than failing.
        QVERIFY(suite().keys().isEmpty());
        QCOMPARE(suite().data("k"), std::nullopt);

        // The next write starts a fresh file and keeps the damaged one aside.
        QVERIFY(suite().set(QStringLiteral("v"), "k"));
        QCOMPARE(suite().string("k"), std::optional<QString>("v"));
        QCOMPARE(QFile::exists(path + ".corrupt"), keptAside);
        if (keptAside)
            QCOMPARE(readFile(path + ".corrupt"), content);
    }

    void secondDamagedFileDoesNotOverwriteTheFirst()
    {
        QDir().mkpath(DefaultsStore::directoryPath());
        const QString path = suite().filePath();
        writeFile(path, "first{");
        QVERIFY(suite().set(QStringLiteral("v"), "k"));
        writeFile(path, "second{");
        QVERIFY(suite().set(QStringLiteral("v"), "k"));
        QCOMPARE(readFile(path + ".corrupt"), QByteArray("first{"));
        QCOMPARE(readFile(path + ".corrupt.1"), QByteArray("second{"));
    }

    // A damaged suite put back before each of 20 saves (a sync tool restoring a torn copy, say):
    // every save lands, and the copies kept beside the suite stay few and all different.
    void damagePutBackBeforeEverySaveKeepsFewCopies_data()
    {
        QTest::addColumn<bool>("sameDamage");
        QTest::newRow("the same torn file each time") << true;
        QTest::newRow("a different torn file each time") << false;
    }
    void damagePutBackBeforeEverySaveKeepsFewCopies()
    {
        QFETCH(bool, sameDamage);
        QDir().mkpath(DefaultsStore::directoryPath());
        const QString path = suite().filePath();
        for (int i = 0; i < 20; ++i) {
            writeFile(path, "{\"torn\": " + QByteArray::number(sameDamage ? 0 : i));
            QVERIFY(suite().set(QString::number(i), "saved"));
            QCOMPARE(onDisk(path).value("saved").toString(), QString::number(i));
        }
        const QStringList kept = test::keptCopies(path);
        QCOMPARE(kept.size(), sameDamage ? 1 : maximumKeptCopies);
        QSet<QByteArray> contents;
        for (const QString& name : kept)
            contents.insert(readFile(DefaultsStore::directoryPath() + "/" + name));
        QCOMPARE(contents.size(), kept.size());
        // The first damaged file is kept, and the last one.
        QVERIFY(contents.contains("{\"torn\": 0"));
        QVERIFY(contents.contains("{\"torn\": " + QByteArray::number(sameDamage ? 0 : 19)));
    }

    // A change that would make the suite larger than a read accepts is refused: the file keeps
    // what it holds (a damaged one is not even set aside), and later changes are written as usual.
    void changeMakingTheFileTooLargeIsRefused_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("a good suite") << QByteArray(R"({"horvex.settings.v1": "the record of the user"})");
        QTest::newRow("a damaged suite") << QByteArray("{\"torn\": ");
    }
    void changeMakingTheFileTooLargeIsRefused()
    {
        QFETCH(QByteArray, before);
        QDir().mkpath(DefaultsStore::directoryPath());
        const QString path = suite().filePath();
        writeFile(path, before);
        // Base64 adds a third: this is past the limit once stored.
        const QByteArray huge(DefaultsStore::maximumFileSize * 3 / 4 + 1, 'x');
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("would make it larger than 4 MiB"));
        QVERIFY(!suite().set(huge, "cache"));
        QCOMPARE(readFile(path), before);
        QVERIFY(test::keptCopies(path).isEmpty());
        QVERIFY(!suite().contains("cache"));
        QVERIFY(!DefaultsStore::hasPendingChanges());
        // Just under the limit is still written.
        QVERIFY(suite().set(QByteArray(DefaultsStore::maximumFileSize / 2, 'y'), "cache"));
        QVERIFY(QFileInfo(path).size() <= DefaultsStore::maximumFileSize);
        QCOMPARE(suite().fileState(), DefaultsStore::FileState::readable);
        QVERIFY(suite().set(QStringLiteral("v"), "later"));
        QCOMPARE(suite().string("later"), std::optional<QString>("v"));
    }

    void membersOfOtherShapesSurviveRewrites()
    {
        QDir().mkpath(DefaultsStore::directoryPath());
        writeFile(suite().filePath(), R"({"legacy": [1, {"x": null}], "bad data": {"data": "%%%"}})");
        QCOMPARE(suite().data("bad data"), std::nullopt);
        QVERIFY(suite().set(QStringLiteral("v"), "k"));
        const QJsonObject stored = suite().dictionaryRepresentation();
        QCOMPARE(stored.value("legacy").toArray().size(), 2);
        QCOMPARE(stored.value("bad data").toObject().value("data").toString(), QString("%%%"));
    }

    void writesLeaveNoTemporaryFiles()
    {
        for (int i = 0; i < 20; ++i)
            QVERIFY(suite().set(double(i), "n"));
        const QStringList files = QDir(DefaultsStore::directoryPath()).entryList(QDir::Files);
        QCOMPARE(files, QStringList{"group.com.tarnwick.horvex.json"});
    }

    // A writer killed between creating the lock file and writing its pid into it
    // leaves an empty lock: once older than a moment it no longer blocks saves.
    void abandonedEmptyLockIsBroken()
    {
        QVERIFY(suite().set(QStringLiteral("before"), "a"));
        const QString lockPath = suite().filePath() + ".lock";
        writeFile(lockPath, QByteArray());
        age(lockPath, 5);
        QVERIFY(suite().set(QStringLiteral("after"), "a"));
        QCOMPARE(onDisk(suite().filePath()).value("a").toString(), QStringLiteral("after"));
        QVERIFY(!DefaultsStore::hasPendingChanges());
    }

    // A lock whose owner has died is broken at once, however young it is.
    void deadOwnersLockIsBroken()
    {
        // A pid above the kernel's limit: no process can have it.
        const QByteArray deadPid = "2147483000";
        QVERIFY(QDir().mkpath(DefaultsStore::directoryPath()));
        // QLockFile's own format: pid, application name, host name.
        writeFile(suite().filePath() + ".lock", deadPid + "\ntrue\n"
                                                   + QSysInfo::machineHostName().toUtf8() + "\n");
        QVERIFY(suite().set(QStringLiteral("v"), "k"));
        QCOMPARE(onDisk(suite().filePath()).value("k").toString(), QStringLiteral("v"));
    }

    // A lock held by a live writer: the change is not lost but waits in this
    // process, is seen by reads here at once, and is written when the lock is free.
    void heldLockQueuesTheChangeAndRetries()
    {
        QVERIFY(suite().set(QStringLiteral("old"), "k"));
        QLockFile holder(suite().filePath() + ".lock");
        QVERIFY(holder.tryLock(0));
        QVERIFY(!suite().set(QStringLiteral("new"), "k"));
        QVERIFY(DefaultsStore::hasPendingChanges());
        QCOMPARE(suite().string("k"), std::optional(QStringLiteral("new")));
        QCOMPARE(onDisk(suite().filePath()).value("k").toString(), QStringLiteral("old"));
        holder.unlock();
        QTRY_COMPARE(onDisk(suite().filePath()).value("k").toString(), QStringLiteral("new"));
        QVERIFY(!DefaultsStore::hasPendingChanges());
    }

    // The next change to the file writes the waiting ones first, in order.
    void laterChangeWritesWaitingOnesFirst()
    {
        QLockFile holder(suite().filePath() + ".lock");
        QVERIFY(QDir().mkpath(DefaultsStore::directoryPath()));
        QVERIFY(holder.tryLock(0));
        QVERIFY(!suite().set(QStringLiteral("first"), "a"));
        QVERIFY(!suite().removeObject("a"));
        QVERIFY(!suite().set(QStringLiteral("second"), "b"));
        QVERIFY(!suite().contains("a"));
        holder.unlock();
        QVERIFY(suite().set(QStringLiteral("third"), "c"));
        const QJsonObject stored = onDisk(suite().filePath());
        QVERIFY(!stored.contains("a"));
        QCOMPARE(stored.value("b").toString(), QStringLiteral("second"));
        QCOMPARE(stored.value("c").toString(), QStringLiteral("third"));
        QVERIFY(!DefaultsStore::hasPendingChanges());
    }

    // A change that still waits at the end: the program's last try, made from its main while
    // everything lives, writes it when the lock is free by then and names it when it is not;
    // nothing runs after main (where the tables a change reaches are gone), and the program
    // ends normally either way.
    void lastTryOnTheWayOut_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("lockFreed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("named");
        QTest::newRow("last try, the lock freed meanwhile") << "last-try" << true << "late" << false;
        QTest::newRow("last try, the lock still held") << "last-try" << false << "old" << true;
        QTest::newRow("no last try") << "none" << true << "old" << false;
    }
    void lastTryOnTheWayOut()
    {
        QFETCH(QString, mode);
        QFETCH(bool, lockFreed);
        QFETCH(QString, stored);
        QFETCH(bool, named);
        QVERIFY(suite().set(QStringLiteral("old"), "k"));
        const QString lockPath = suite().filePath() + ".lock";
        auto holder = std::make_unique<QLockFile>(lockPath);
        QVERIFY(holder->tryLock(0));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(queuedWriterSwitch), mode);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("queued")
                                     || child.state() == QProcess::NotRunning,
                                 60000);
        if (lockFreed)
            holder.reset();
        // (Waiting for a process that has already ended counts as a failure.)
        QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(60000));
        said += child.readAllStandardOutput();
        holder.reset();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(said.contains("queued"), said.constData());
        QCOMPARE(said.contains("lost k: another program"), named);
        QCOMPARE(onDisk(suite().filePath()).value("k").toString(), stored);
        QVERIFY(!QFile::exists(lockPath));
    }

    // Why a change waits is known and given with it, and it is written once the obstacle goes.
    void waitingChangeSaysWhy_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("busy");
        QTest::newRow("lock held by a live process") << "lock" << "another program (process" << true;
        // The lock is beside where the link leads, so the folder missing there is named.
        QTest::newRow("link into a missing folder") << "dangling link" << "rarirad-erud/gone is missing" << false;
        QTest::newRow("read-only folder") << "read-only" << "cannot be written" << false;
        QTest::newRow("file-size limit") << "size limit" << "could not be written" << false;
    }
    void waitingChangeSaysWhy()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, why);
        QFETCH(bool, busy);
        QVERIFY(suite().set(QStringLiteral("old"), "k"));
        const QString path = suite().filePath();
        const QString folder = DefaultsStore::directoryPath();
        std::unique_ptr<QLockFile> holder;
        std::unique_ptr<PermissionChecks::Applied> checks;
        rlimit limit{};
        if (obstacle == QLatin1String("lock")) {
            holder = std::make_unique<QLockFile>(path + ".lock");
            QVERIFY(holder->tryLock(0));
        } else if (obstacle == QLatin1String("dangling link")) {
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(folder + "/gone/suite.json", path));
        } else if (obstacle == QLatin1String("read-only")) {
            checks = std::make_unique<PermissionChecks::Applied>();
            QVERIFY(checks->holds());
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        } else {
            // Past the limit a write fails (EFBIG) rather than ending the program.
            ::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
            // Room for the lock file, not for the change.
            rlimit small = limit;
            small.rlim_cur = 1024;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }

        const QString value(4000, QLatin1Char('n'));
        const bool written = suite().set(value, "k");
        const QList<DefaultsStore::WaitingChange> waiting = DefaultsStore::waitingChanges();
        // The obstacle goes again before anything can fail, so the next row starts clean.
        holder.reset();
        if (obstacle == QLatin1String("dangling link"))
            QVERIFY(QFile::remove(path));
        if (obstacle == QLatin1String("read-only"))
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        checks.reset();
        if (obstacle == QLatin1String("size limit"))
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);

        QVERIFY(!written);
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.first().key, QStringLiteral("k"));
        QCOMPARE(waiting.first().filePath, path);
        QVERIFY2(waiting.first().problem.contains(why), qPrintable(waiting.first().problem));
        QCOMPARE(waiting.first().lockBusy, busy);
        // The next change to the file writes the waiting one first.
        QVERIFY(suite().set(QStringLiteral("other"), "j"));
        QVERIFY(DefaultsStore::waitingChanges().isEmpty());
        QCOMPARE(onDisk(path).value("k").toString(), value);
    }

    // Retries that fail the same way are not news: what waits is told when it starts waiting
    // and when it is written, not on every try in between.
    void waitingChangeIsToldOnce()
    {
        QVERIFY(suite().set(QStringLiteral("old"), "k"));
        const QString path = suite().filePath();
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(DefaultsStore::directoryPath() + "/gone/suite.json", path));
        // What earlier tests told is delivered first, so that only this test's news are counted.
        QCoreApplication::sendPostedEvents();
        QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        const auto told = [&posted] {
            return std::count_if(posted.begin(), posted.end(), [](const QList<QVariant>& args) {
                return args.value(0).toString() == DefaultsStore::waitingChangesNotification();
            });
        };
        QVERIFY(!suite().set(QStringLiteral("a"), "k"));
        QVERIFY(!suite().set(QStringLiteral("b"), "k"));
        QTest::qWait(1200); // the retry timer tries again, twice or more
        QCOMPARE(told(), 1);
        QCOMPARE(DefaultsStore::waitingChanges().size(), 1);

        QVERIFY(QFile::remove(path));
        QTRY_VERIFY_WITH_TIMEOUT(DefaultsStore::waitingChanges().isEmpty(), 40000);
        QTRY_COMPARE(told(), 2);
        QCOMPARE(onDisk(path).value("k").toString(), QStringLiteral("b"));
    }

    // Copies left by a writer killed between writing and renaming are removed when the store
    // is opened; a writer's young copy and every file of the user's own stay, whatever its name
    // (what `cp x x.backup` or `sed -i.backup` leave before a hand edit).
    void onlyOurOwnLeftoverCopiesAreRemovedOnOpening_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("old");
        QTest::addColumn<bool>("removed");
        const QString suite = suiteName + QStringLiteral(".json");
        const QString standard = QStringLiteral("standard.json");
        QTest::newRow("our leftover") << suite << ".rarirad-erud-save-AbC123" << true << true;
        QTest::newRow("our leftover, standard") << standard << ".rarirad-erud-save-q1W2e3" << true << true;
        QTest::newRow("a writer at work") << suite << ".rarirad-erud-save-XyZ789" << false << false;
        QTest::newRow(".backup") << suite << ".backup" << true << false;
        QTest::newRow(".before") << suite << ".before" << true << false;
        QTest::newRow(".202612") << suite << ".202612" << true << false;
        QTest::newRow("six letters") << suite << ".AbC123" << true << false;
        QTest::newRow("standard .backup") << standard << ".backup" << true << false;
        QTest::newRow(".corrupt") << suite << ".corrupt" << true << false;
        QTest::newRow("lock guard") << suite << ".lock.rmlock" << true << false;
    }
    void onlyOurOwnLeftoverCopiesAreRemovedOnOpening()
    {
        QFETCH(QString, file);
        QFETCH(QString, suffix);
        QFETCH(bool, old);
        QFETCH(bool, removed);
        QTemporaryDir home;
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        const QString dir = DefaultsStore::directoryPath();
        QVERIFY(QDir().mkpath(dir));
        const QString copy = dir + "/" + file + suffix;
        writeFile(copy, "{\"k\": \"mine\"}");
        if (old)
            age(copy, 60);
        QVERIFY(DefaultsStore::suite(suiteName));
        DefaultsStore::standard();
        QCOMPARE(!QFileInfo::exists(copy), removed);
        qputenv("XDG_CONFIG_HOME", previous);
    }

    // A write leaves no copy behind, keeps the file's permissions and, for a file kept through
    // a link, replaces the file the link leads to.
    void writeKeepsPermissionsAndLinks()
    {
        QTemporaryDir elsewhere;
        QVERIFY(QDir().mkpath(DefaultsStore::directoryPath()));
        const QString path = suite().filePath();
        const QString target = elsewhere.filePath("kept.json");
        writeFile(target, "{\"k\": \"old\"}");
        const QFileDevice::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(target, mode));
        QVERIFY(QFile::link(target, path));

        QVERIFY(suite().set(QStringLiteral("new"), "k"));
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(onDisk(target).value("k").toString(), QStringLiteral("new"));
        const QFileDevice::Permissions ownerGroupOther(0x7777 & ~0x0700); // not the "user" bits, which repeat one of them
        QCOMPARE(QFile::permissions(target) & ownerGroupOther, mode);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.json"});
        QVERIFY(QFile::remove(path));
    }

    // A suite far larger than any settings file: never read whole, treated as damaged and
    // kept aside at the next write, which starts a fresh file.
    void hugeSuiteIsKeptAside()
    {
        QVERIFY(QDir().mkpath(DefaultsStore::directoryPath()));
        const QString path = suite().filePath();
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write("{\"k\": \"old\", \"pad\": \"") > 0);
            // 100 MB without writing 100 MB: the rest is a hole.
            QVERIFY(f.resize(100LL * 1024 * 1024));
        }
        QCOMPARE(suite().fileState(), DefaultsStore::FileState::damaged);
        QVERIFY(suite().keys().isEmpty());

        QVERIFY(suite().set(QStringLiteral("new"), "k"));
        QCOMPARE(QFileInfo(path + ".corrupt").size(), 100LL * 1024 * 1024);
        QVERIFY(QFileInfo(path).size() < 1024);
        QCOMPARE(onDisk(path).value("k").toString(), QStringLiteral("new"));
    }

    // A FIFO where the suite belongs: reading it would wait for a writer forever. It is never
    // opened for reading; the next write keeps it aside.
    void fifoIsRefused()
    {
        QVERIFY(QDir().mkpath(DefaultsStore::directoryPath()));
        const QString path = suite().filePath();
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(suite().fileState(), DefaultsStore::FileState::damaged);
        QVERIFY(suite().keys().isEmpty());
        QVERIFY(suite().set(QStringLiteral("v"), "k"));
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(onDisk(path).value("k").toString(), QStringLiteral("v"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path + ".corrupt").constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
    }

    // A file damaged underneath a running program (a hand edit left half done, a copy cut short):
    // reads go on with what the program held, and the next change writes that back whole with
    // the change, keeps the damaged file aside and says so, in the file until the user is told.
    void fileDamagedWhileRunningIsReplacedByWhatWasHeld_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("a trailing comma") << QByteArray("{\"city\": \"Lisbon\", \"twelveHour\": true,}");
        QTest::newRow("cut in half") << QByteArray("{\"city\": \"Lis");
    }
    void fileDamagedWhileRunningIsReplacedByWhatWasHeld()
    {
        QFETCH(QByteArray, damage);
        const QString path = suite().filePath();
        QVERIFY(suite().set(QStringLiteral("Lisbon"), "city"));
        QVERIFY(suite().set(true, "twelveHour"));
        QCOMPARE(suite().string("city"), std::optional<QString>("Lisbon"));

        writeFile(path, damage);
        QCOMPARE(suite().fileState(), DefaultsStore::FileState::damaged);
        QCOMPARE(suite().string("city"), std::optional<QString>("Lisbon"));
        QVERIFY(suite().boolValue("twelveHour"));

        QSignalSpy told(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        QVERIFY(suite().set(QStringLiteral("cached"), "weather"));
        const QJsonObject written = onDisk(path);
        QCOMPARE(written.value("city").toString(), QStringLiteral("Lisbon"));
        QCOMPARE(written.value("twelveHour"), QJsonValue(true));
        QCOMPARE(written.value("weather").toString(), QStringLiteral("cached"));
        QCOMPARE(readFile(path + ".corrupt"), damage);
        QTRY_VERIFY(told.contains(QVariantList{DefaultsStore::damagedFileReplacedNotification()}));

        const auto replaced = suite().damagedFileReplaced();
        QVERIFY(replaced);
        QCOMPARE(replaced->keptAs, path + ".corrupt");
        QVERIFY(replaced->keptWhatWasHeld);
        QVERIFY(!replaced->problem.isEmpty());

        // Once told, the note goes and nothing else does.
        QVERIFY(suite().forgetDamagedFileReplaced());
        QVERIFY(!suite().damagedFileReplaced());
        QVERIFY(!onDisk(path).contains(DefaultsStore::damagedFileReplacedKey()));
        QCOMPARE(onDisk(path).value("city").toString(), QStringLiteral("Lisbon"));
    }

    // A window opened after the damage puts back what the program held, rather than setting the
    // file aside and leaving nothing in its place.
    void inspectingAFileDamagedWhileRunningPutsBackWhatWasHeld()
    {
        const QString path = suite().filePath();
        QVERIFY(suite().set(QStringLiteral("Lisbon"), "city"));
        writeFile(path, "{\"city\": ");
        const DefaultsStore::Inspection inspection = suite().setDamagedFileAside();
        QCOMPARE(inspection.state, DefaultsStore::FileState::readable);
        QCOMPARE(onDisk(path).value("city").toString(), QStringLiteral("Lisbon"));
        QCOMPARE(suite().damagedFileReplaced().value_or(DefaultsStore::ReplacedFile{}).keptAs, path + ".corrupt");
    }

    // Start-up sets a damaged suite aside at once and says where it went.
    void damagedSuiteIsSetAsideOnRequest_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("not JSON") << QByteArray("{\"k\": ") << true;
        QTest::newRow("a JSON array") << QByteArray("[]") << true;
        QTest::newRow("a good suite") << QByteArray(R"({"k": "v"})") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void damagedSuiteIsSetAsideOnRequest()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, damaged);
        QVERIFY(QDir().mkpath(DefaultsStore::directoryPath()));
        const QString path = suite().filePath();
        writeFile(path, content);
        const DefaultsStore::Inspection inspection = suite().setDamagedFileAside();
        QCOMPARE(inspection.state, damaged ? DefaultsStore::FileState::damaged : DefaultsStore::FileState::readable);
        QCOMPARE(inspection.keptAs.has_value(), damaged);
        if (damaged) {
            QCOMPARE(*inspection.keptAs, path + ".corrupt");
            QCOMPARE(readFile(*inspection.keptAs), content);
            QVERIFY(!QFileInfo::exists(path));
        } else {
            QCOMPARE(readFile(path), content);
        }
    }

    // Reads parse the file again whenever it changed, however it was changed, and only then.
    void changedFileIsReadAgain_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("rewritten in place, same size") << "in place";
        QTest::newRow("replaced by a rename") << "rename";
        QTest::newRow("grown") << "append";
        QTest::newRow("changed long ago") << "old";
    }
    void changedFileIsReadAgain()
    {
        QFETCH(QString, how);
        QVERIFY(QDir().mkpath(DefaultsStore::directoryPath()));
        const QString path = suite().filePath();
        writeFile(path, R"({"k": "aaa"})");
        age(path, 60);
        QCOMPARE(suite().string("k"), std::optional<QString>("aaa"));
        QCOMPARE(suite().string("k"), std::optional<QString>("aaa"));
        if (how == "in place") {
            writeFile(path, R"({"k": "bbb"})");
        } else if (how == "rename") {
            writeFile(path + ".new", R"({"k": "bbb"})");
            QVERIFY(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()) == 0);
        } else if (how == "append") {
            writeFile(path, R"({"k": "bbb"}   )");
        } else {
            writeFile(path, R"({"k": "bbb"})");
            age(path, 30);
        }
        QCOMPARE(suite().string("k"), std::optional<QString>("bbb"));
    }

    // A change made with an edit is applied to the file as it stands when it is written,
    // also when it had to wait: what another writer stored meanwhile stays.
    void waitingEditAppliesToTheFileAsItStandsThen()
    {
        QVERIFY(suite().set(QStringLiteral("one"), "list"));
        QLockFile holder(suite().filePath() + ".lock");
        QVERIFY(holder.tryLock(0));
        int told = 0;
        const auto append = [](QJsonObject& o) { o.insert("list", o.value("list").toString() + "+mine"); };
        QVERIFY(!suite().update("list", append, [&told] { ++told; }));
        QCOMPARE(suite().string("list"), std::optional<QString>("one+mine"));
        // Another writer's change lands while ours waits.
        writeFile(suite().filePath(), R"({"list": "one+theirs", "other": "x"})");
        QCOMPARE(suite().string("list"), std::optional<QString>("one+theirs+mine"));
        QCOMPARE(told, 0);
        holder.unlock();
        QTRY_COMPARE(onDisk(suite().filePath()).value("list").toString(), QStringLiteral("one+theirs+mine"));
        QCOMPARE(onDisk(suite().filePath()).value("other").toString(), QStringLiteral("x"));
        QTRY_COMPARE(told, 1);
        QVERIFY(!DefaultsStore::hasPendingChanges());
    }

    // The owner of a change hears once that it is on disk, and not for a change that changed nothing.
    void ownerIsToldWhenWritten()
    {
        int told = 0;
        const auto setK = [](QJsonObject& o) { o.insert("k", "v"); };
        QVERIFY(suite().update("k", setK, [&told] { ++told; }));
        QCOMPARE(told, 1);
        QVERIFY(suite().update("k", setK, [&told] { ++told; }));
        QCOMPARE(told, 1);
    }

    // Two processes changing different keys of one suite at once: every
    // read-modify-write is serialised by the lock, so no key is lost and the
    // file is always whole. Also when the other process's configuration folder
    // holds the suite as a link to this one's (a sandbox with a folder of its
    // own, two profiles): the lock is beside the file both really write.
    void concurrentWritersLoseNothing_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("one folder") << false;
        QTest::newRow("a second folder whose suite is a link") << true;
    }
    void concurrentWritersLoseNothing()
    {
        QFETCH(bool, throughLink);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(writerSwitch), "child.");
        QTemporaryDir otherHome;
        if (throughLink) {
            QVERIFY(QDir().mkpath(otherHome.filePath("rarirad-erud")));
            QVERIFY(suite().set(QStringLiteral("first"), "parent.first"));
            QVERIFY(QFile::link(suite().filePath(), otherHome.filePath("rarirad-erud/" + suiteName + ".json")));
            env.insert("XDG_CONFIG_HOME", otherHome.path());
        }
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());

        int reads = 0;
        for (int i = 0; i < keysPerWriter; ++i) {
            QVERIFY(suite().set(QString::number(i), "parent." + QString::number(i)));
            // The file is parseable at every moment.
            const QByteArray bytes = readFile(suite().filePath());
            if (!bytes.isEmpty()) {
                QVERIFY2(QJsonDocument::fromJson(bytes).isObject(), "torn file seen");
                ++reads;
            }
        }
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(reads > 0);

        QJsonObject stored = suite().dictionaryRepresentation();
        if (throughLink) {
            QVERIFY(stored.contains("parent.first"));
            stored.remove("parent.first");
            QVERIFY(QFileInfo(otherHome.filePath("rarirad-erud/" + suiteName + ".json")).isSymLink());
        }
        QCOMPARE(stored.size(), 2 * keysPerWriter);
        for (int i = 0; i < keysPerWriter; ++i) {
            QVERIFY(stored.contains("parent." + QString::number(i)));
            QVERIFY(stored.contains("child." + QString::number(i)));
        }
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(writerSwitch))
        return runWriter(qEnvironmentVariable(writerSwitch));
    if (qEnvironmentVariableIsSet(queuedWriterSwitch))
        return runQueuedWriter(qEnvironmentVariable(queuedWriterSwitch));
    TestDefaultsStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DefaultsStore.moc"
