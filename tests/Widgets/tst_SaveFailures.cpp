// A save that cannot be finished reports failure and leaves the user's old file exactly as it
// was, for each of the three files the programs write: the settings suite, widgets.json and the
// synced folder's file. A file that is there but cannot be read is never replaced.
//
// Each save runs in a child process of this test, which sets its own limits first: a file-size
// limit (RLIMIT_FSIZE, SIGXFSZ ignored so the write fails instead of killing it) stands in for a
// full disk; an unreadable file is one the child may not read (as root it drops to "nobody").

#include "WidgetPlacements.h"
#include "Platform/Storage/CloudKeyValueStore.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace horvex;

namespace {

const char* childSwitch = "HORVEX_TEST_SAVE_FAILURE_CHILD";
const char* limitSwitch = "HORVEX_TEST_SAVE_FAILURE_LIMIT";
const char* dropSwitch = "HORVEX_TEST_SAVE_FAILURE_DROP";
const QString suiteName = QStringLiteral("group.com.tarnwick.horvex");

// Far more than any limit below: the new content never fits.
QByteArray bigValue() { return QByteArray(64 * 1024, 'x'); }

QString fileOf(const QString& writer, const QString& home)
{
    if (writer == QLatin1String("suite"))
        return home + "/rarirad-erud/" + suiteName + ".json";
    if (writer == QLatin1String("widgets"))
        return home + "/rarirad-erud/widgets.json";
    return home + "/cloud/" + CloudKeyValueStore::fileName();
}

QByteArray oldContent(const QString& writer)
{
    if (writer == QLatin1String("widgets"))
        return "{\"version\": 1, \"widgets\": [{\"id\": \"a\", \"kind\": \"CompactWidget\", \"x\": 5, \"y\": 6}]}";
    return "{\"k\": \"the old value\"}";
}

// Child: one save; exit 0 when it reported failure, 1 when it claimed success.
int runChild(const QString& writer)
{
    std::signal(SIGXFSZ, SIG_IGN);
    if (qEnvironmentVariableIsSet(limitSwitch)) {
        const rlim_t limit = qEnvironmentVariableIntValue(limitSwitch);
        const rlimit r{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0)
            return 3;
    }
    if (qEnvironmentVariableIsSet(dropSwitch) && geteuid() == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return 4;
    }
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    bool saved = false;
    if (writer == QLatin1String("suite")) {
        const auto store = DefaultsStore::suite(suiteName);
        if (!store)
            return 2;
        saved = store->set(QString::fromLatin1(bigValue()), QStringLiteral("k"));
        if (!saved && store->string(QStringLiteral("k")) != QString::fromLatin1(bigValue()))
            return 5; // a change that could not be written is still seen here, never dropped
    } else if (writer == QLatin1String("widgets")) {
        QList<WidgetPlacements::Change> added;
        for (int i = 0; i < 400; ++i)
            if (auto p = WidgetPlacement::make(QStringLiteral("CompactWidget"), QPoint(i, i)))
                added.append({WidgetPlacements::Change::Kind::add, *p});
        saved = WidgetPlacements::apply(added, 1000, fileOf(writer, home)).outcome == WidgetPlacements::Outcome::written;
    } else {
        CloudKeyValueStore store(home + "/cloud");
        saved = store.setData(bigValue(), QStringLiteral("k"));
    }
    return saved ? 1 : 0;
}

} // namespace

class TestSaveFailures : public QObject {
    Q_OBJECT

    // Runs one child over a fresh home holding the writer's old file; returns the child's exit code.
    int runSave(const QString& writer, const QTemporaryDir& home, const QHash<const char*, QByteArray>& env)
    {
        QProcess child;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QString::fromLatin1(childSwitch), writer);
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        for (auto it = env.begin(); it != env.end(); ++it)
            e.insert(QString::fromLatin1(it.key()), QString::fromLatin1(it.value()));
        child.setProcessEnvironment(e);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit)
            return -1;
        return child.exitCode();
    }

    static void writeOld(const QString& path, const QByteArray& bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    static QByteArray readAs(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

private slots:
    void shortWriteFailsAndKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("limit");
        for (const char* writer : {"suite", "widgets", "cloud"}) {
            // Room for the lock file and a part of the new content; and room for no more than
            // the old file.
            QTest::addRow("%s, part written", writer) << QString::fromLatin1(writer) << 4096;
            QTest::addRow("%s, barely anything", writer) << QString::fromLatin1(writer) << 200;
        }
    }
    void shortWriteFailsAndKeepsTheOldFile()
    {
        QFETCH(QString, writer);
        QFETCH(int, limit);
        QTemporaryDir home;
        const QString path = fileOf(writer, home.path());
        writeOld(path, oldContent(writer));

        QCOMPARE(runSave(writer, home, {{limitSwitch, QByteArray::number(limit)}}), 0);
        QCOMPARE(readAs(path), oldContent(writer));
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }

    // The same saves with room enough succeed: the failures above come from the limit.
    void saveWithRoomSucceeds_data()
    {
        QTest::addColumn<QString>("writer");
        for (const char* writer : {"suite", "widgets", "cloud"})
            QTest::newRow(writer) << QString::fromLatin1(writer);
    }
    void saveWithRoomSucceeds()
    {
        QFETCH(QString, writer);
        QTemporaryDir home;
        const QString path = fileOf(writer, home.path());
        writeOld(path, oldContent(writer));
        QCOMPARE(runSave(writer, home, {{limitSwitch, QByteArray::number(16 * 1024 * 1024)}}), 1);
        QVERIFY(readAs(path) != oldContent(writer));
    }

    void unreadableFileIsNeverOverwritten_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("settings suite") << QStringLiteral("suite");
        QTest::newRow("widgets.json") << QStringLiteral("widgets");
    }
    void unreadableFileIsNeverOverwritten()
    {
        QFETCH(QString, writer);
        QTemporaryDir home;
        const QString path = fileOf(writer, home.path());
        writeOld(path, oldContent(writer));
        // Write-only for its owner; the folders open to the child, which may be "nobody".
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                          | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup
                          | QFile::ExeGroup;
        QVERIFY(QFile::setPermissions(home.path(), open));
        QVERIFY(QFile::setPermissions(QFileInfo(path).absolutePath(), open));
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));

        QCOMPARE(runSave(writer, home, {{dropSwitch, "1"}}), 0);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(readAs(path), oldContent(writer));
        QCOMPARE(QFileInfo(path).permissions() & QFile::WriteOwner, QFile::WriteOwner);
        QVERIFY(!QFileInfo::exists(path + ".corrupt"));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(childSwitch))
        return runChild(qEnvironmentVariable(childSwitch));
    TestSaveFailures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SaveFailures.moc"
