// The single-instance socket: it lives in this user's private runtime folder (one of its own in
// the cache folder when the usual ones are taken, and a short one beside it when that folder's
// path is too long for a socket's), whatever is found at its name is trusted only when it is a
// socket of this user's that answers, starts at the same moment give one instance, and so do
// starts that spell the configuration folder's path in different ways.

#include "AppUiHarness.h"
#include "SingleInstance.h"
#include "Platform/Storage/RuntimeDirectory.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// An owner no process of the test runs as.
constexpr uid_t foreignUid = 12345;

const QString faceLink = QStringLiteral("rariraderud://face/aurora");

struct stat statOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// A socket file nobody listens on any more, as a process that died leaves it.
bool plantStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (size_t(native.size()) >= sizeof(address.sun_path)) {
        ::close(fd);
        return false;
    }
    std::copy(native.begin(), native.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

bool chownTo(const QString& path, uid_t uid)
{
    return ::lchown(QFile::encodeName(path).constData(), uid, uid) == 0;
}

} // namespace

class tst_SingleInstance : public AppUiHarness {
    Q_OBJECT

    QByteArray m_tmpdir;
    QByteArray m_cache;
    QString m_runtime;

    QString tempFolder() const { return m_home->path() + QStringLiteral("/tmp"); }

private slots:
    void initTestCase()
    {
        m_tmpdir = qgetenv("TMPDIR");
        m_cache = qgetenv("XDG_CACHE_HOME");
    }

    void init()
    {
        freshHome();
        m_runtime = m_home->path() + QStringLiteral("/run");
        QVERIFY(QDir().mkpath(m_runtime));
        QVERIFY(QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(tempFolder()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->path() + QStringLiteral("/config")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
        qputenv("TMPDIR", QFile::encodeName(tempFolder()));
    }

    void cleanup()
    {
        stopApp();
        if (m_cache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", m_cache);
        if (m_tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdir);
        m_home.reset();
    }

    void cleanupTestCase()
    {
        if (!m_display.isEmpty())
            stopX();
    }

    void socketLivesInThePrivateRuntimeFolder()
    {
        const QString name = SingleInstance::serverName();
        QCOMPARE(QFileInfo(name).absolutePath(), QFileInfo(m_runtime).absoluteFilePath());
        SingleInstance first;
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        QVERIFY2(first.listen(), qPrintable(first.errorString()));
        const struct stat info = statOf(name);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_uid, ::geteuid());
        QCOMPARE(info.st_mode & 077, 0u);

        // A later start of ours is no new instance: it hands its link over.
        SingleInstance second;
        QVERIFY(!second.listen());
        QVERIFY2(second.errorString().isEmpty(), qPrintable(second.errorString()));
        QVERIFY(SingleInstance::sendToRunningInstance(faceLink));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, uiWaitMs);
        QCOMPARE(received.at(0).at(0).toString(), faceLink);
    }

    void takesOverWhatIsNoInstanceOfOurs_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("plain file") << "plain file";
        QTest::newRow("socket left by a dead process") << "stale socket";
        QTest::newRow("another owner's socket that answers") << "foreign socket";
    }
    void takesOverWhatIsNoInstanceOfOurs()
    {
        QFETCH(QString, planted);
        const QString name = SingleInstance::serverName();
        QVERIFY(!name.isEmpty());
        // Declared first so that it closes last: closing removes whatever file has its name.
        QLocalServer foreign;
        QSignalSpy foreignConnections(&foreign, &QLocalServer::newConnection);
        if (planted == QLatin1String("plain file")) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a socket");
        } else if (planted == QLatin1String("stale socket")) {
            QVERIFY(plantStaleSocket(name));
        } else {
            if (::geteuid() != 0)
                QSKIP("giving a socket to another owner needs root");
            QVERIFY(foreign.listen(name));
            QVERIFY(chownTo(name, foreignUid));
        }

        QVERIFY(!SingleInstance::sendToRunningInstance(faceLink, 500));
        SingleInstance instance;
        QSignalSpy received(&instance, &SingleInstance::messageReceived);
        QVERIFY2(instance.listen(), qPrintable(instance.errorString()));
        const struct stat info = statOf(name);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_uid, ::geteuid());
        QVERIFY(SingleInstance::sendToRunningInstance(faceLink));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, uiWaitMs);
        QCOMPARE(received.at(0).at(0).toString(), faceLink);
        QCOMPARE(foreignConnections.size(), 0);
    }

    void unfitRuntimeFolderIsPassedOver_data()
    {
        QTest::addColumn<QString>("unfit");
        QTest::newRow("open to others") << "open";
        QTest::newRow("a link to a private folder") << "link";
        QTest::newRow("another owner's") << "foreign";
    }
    void unfitRuntimeFolderIsPassedOver()
    {
        QFETCH(QString, unfit);
        QString runtime = m_runtime;
        if (unfit == QLatin1String("open")) {
            QVERIFY(QFile::setPermissions(m_runtime, QFile::permissions(m_runtime) | QFile::ReadOther
                                                          | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        } else if (unfit == QLatin1String("link")) {
            runtime = m_home->path() + QStringLiteral("/run-link");
            QVERIFY(QFile::link(m_runtime, runtime));
        } else {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another owner needs root");
            QVERIFY(chownTo(m_runtime, foreignUid));
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

        const QString name = SingleInstance::serverName();
        QVERIFY2(!name.startsWith(runtime) && !name.startsWith(m_runtime), qPrintable(name));
        // The private folder Qt keeps for this user in the temporary folder serves instead.
        QVERIFY2(name.startsWith(tempFolder() + QStringLiteral("/runtime-")), qPrintable(name));
        SingleInstance instance;
        QVERIFY2(instance.listen(), qPrintable(instance.errorString()));
        QCOMPARE(statOf(QFileInfo(name).absolutePath()).st_mode & 077, 0u);
    }

    // Whatever lies at the socket's or the lock's name, and whatever took the fallback runtime
    // folder's name first, a start listens: nothing is refused.
    void startsWhateverIsInTheWay_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("an empty folder at the socket's name") << "empty folder";
        QTest::newRow("a folder with something in it at the socket's name") << "full folder";
        QTest::newRow("a folder at the lock's name") << "lock folder";
        QTest::newRow("the fallback runtime folder's name: a link") << "fallback link";
        QTest::newRow("the fallback runtime folder's name: a plain file") << "fallback file";
        QTest::newRow("the fallback runtime folder's name: open to all") << "fallback open";
        QTest::newRow("the fallback runtime folder's name: another owner's") << "fallback foreign";
    }
    void startsWhateverIsInTheWay()
    {
        QFETCH(QString, obstacle);
        const QString cache = m_home->path() + QStringLiteral("/cache");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        if (obstacle.startsWith(QLatin1String("fallback"))) {
            // A session without the variable, where someone made the usual fallback's name first.
            qunsetenv("XDG_RUNTIME_DIR");
            const QString fallback = takenFallback(obstacle.mid(9));
            if (fallback.isEmpty())
                return;
            const QString name = SingleInstance::serverName();
            QVERIFY2(name.startsWith(cache + QStringLiteral("/rarirad-erud/runtime/")), qPrintable(name));
            const struct stat folder = statOf(QFileInfo(name).absolutePath());
            QVERIFY(S_ISDIR(folder.st_mode));
            QCOMPARE(folder.st_uid, ::geteuid());
            QCOMPARE(folder.st_mode & 077, 0u);
        } else {
            const QString name = SingleInstance::serverName();
            const QString blocked = obstacle == QLatin1String("lock folder") ? name + QStringLiteral(".lock") : name;
            QVERIFY(QDir().mkpath(blocked));
            if (obstacle != QLatin1String("empty folder")) {
                QFile inside(blocked + QStringLiteral("/inside"));
                QVERIFY(inside.open(QIODevice::WriteOnly));
                inside.write("keep me");
            }
        }
        const QString name = SingleInstance::serverName();
        SingleInstance instance;
        QSignalSpy received(&instance, &SingleInstance::messageReceived);
        QCOMPARE(instance.start(QString()), SingleInstance::Start::first);
        QVERIFY2(instance.errorString().isEmpty(), qPrintable(instance.errorString()));
        QVERIFY(S_ISSOCK(statOf(name).st_mode));
        // Nothing of the user's is thrown away.
        if (obstacle == QLatin1String("full folder") || obstacle == QLatin1String("lock folder")) {
            const QString blocked = obstacle == QLatin1String("lock folder") ? name + QStringLiteral(".lock") : name;
            QFile inside(blocked + QStringLiteral(".moved-aside/inside"));
            QVERIFY(inside.open(QIODevice::ReadOnly));
            QCOMPARE(inside.readAll(), QByteArray("keep me"));
        }
        // A later start is no new instance: it hands its link over.
        SingleInstance second;
        QCOMPARE(second.start(faceLink), SingleInstance::Start::handedOver);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, uiWaitMs);
        QCOMPARE(received.at(0).at(0).toString(), faceLink);
    }

    // XDG_CONFIG_HOME spelled another way names the same folder: a start that spells it so hands
    // its link to the instance that runs.
    void oneInstanceHoweverTheFolderIsSpelled_data()
    {
        QTest::addColumn<QString>("spelling");
        for (const QString& spelling : horvex::test::otherFolderSpellings())
            QTest::newRow(qPrintable(spelling)) << spelling;
    }
    void oneInstanceHoweverTheFolderIsSpelled()
    {
        QFETCH(QString, spelling);
        const QString plain = horvex::test::spelledFolder(m_home->path(), QStringLiteral("plain"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(plain));
        const QString name = SingleInstance::serverName();
        SingleInstance first;
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        QCOMPARE(first.start(QString()), SingleInstance::Start::first);

        qputenv("XDG_CONFIG_HOME", QFile::encodeName(horvex::test::spelledFolder(m_home->path(), spelling)));
        QCOMPARE(SingleInstance::serverName(), name);
        SingleInstance second;
        QCOMPARE(second.start(faceLink), SingleInstance::Start::handedOver);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, uiWaitMs);
        QCOMPARE(received.at(0).at(0).toString(), faceLink);
    }

    // Without XDG_RUNTIME_DIR, with the usual fallback taken and a cache folder whose path leaves
    // no room for the socket's name, the socket lies in a short private folder that a link in the
    // runtime folder names: the first start listens and a later one finds it.
    void aLongRuntimeFolderStillGivesOneInstance()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        if (takenFallback(QStringLiteral("file")).isEmpty())
            return;
        const QString cache = m_home->path() + QLatin1Char('/') + QString(60, u'c') + QLatin1Char('/') + QString(60, u'd');
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        const QString runtime = horvex::RuntimeDirectory::path();
        QVERIFY2(runtime.startsWith(cache), qPrintable(runtime));
        QVERIFY(QFile::encodeName(runtime + QStringLiteral("/rarirad-erud-0123456789abcdef")).size() >
                horvex::RuntimeDirectory::maximumSocketPathBytes);

        SingleInstance first;
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        QCOMPARE(first.start(QString()), SingleInstance::Start::first);
        QVERIFY2(first.errorString().isEmpty(), qPrintable(first.errorString()));
        const QString name = SingleInstance::serverName();
        QVERIFY2(!name.isEmpty() && QFile::encodeName(name).size() <= horvex::RuntimeDirectory::maximumSocketPathBytes,
                 qPrintable(name));
        const struct stat socket = statOf(name);
        QVERIFY(S_ISSOCK(socket.st_mode));
        QCOMPARE(socket.st_uid, ::geteuid());
        const struct stat folder = statOf(QFileInfo(name).absolutePath());
        QVERIFY(S_ISDIR(folder.st_mode));
        QCOMPARE(folder.st_uid, ::geteuid());
        QCOMPARE(folder.st_mode & 077, 0u);

        SingleInstance second;
        QCOMPARE(second.start(faceLink), SingleInstance::Start::handedOver);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, uiWaitMs);
        QCOMPARE(received.at(0).at(0).toString(), faceLink);
    }

    // Started by a person's clicks at the same moment: of each pair, one runs and the other hands
    // its link over and ends.
    void simultaneousStartsGiveOneInstance()
    {
        startOnce();
        m_extraEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        const QProcessEnvironment env = appEnvironment();
        for (int pair = 0; pair < 20; ++pair) {
            QProcess a;
            QProcess b;
            for (QProcess* p : {&a, &b}) {
                p->setProcessEnvironment(env);
                p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            }
            a.start(QStringLiteral(HORVEX_APP_PATH), {faceLink});
            b.start(QStringLiteral(HORVEX_APP_PATH), {faceLink});
            QVERIFY(a.waitForStarted() && b.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning, uiWaitMs);
            QProcess& ended = a.state() == QProcess::NotRunning ? a : b;
            QProcess& running = &ended == &a ? b : a;
            QCOMPARE(ended.exitStatus(), QProcess::NormalExit);
            QCOMPARE(ended.exitCode(), 0);
            // The one that runs shows its window and stays.
            QTRY_COMPARE_WITH_TIMEOUT(qint64(state().value(QStringLiteral("pid")).toDouble()), running.processId(),
                                      uiWaitMs);
            QTest::qWait(300);
            QVERIFY2(running.state() == QProcess::Running, qPrintable(QStringLiteral("pair %1").arg(pair)));
            running.terminate();
            QVERIFY(running.waitForFinished(uiWaitMs));
            QFile::remove(probePath());
        }
    }

    // The program itself, with the usual fallback runtime folder taken and a folder of the user's
    // at its socket's name in the one it falls back to: it starts, says what it moved, and a later
    // start still finds it.
    void programStartsWithTheFallbackTaken()
    {
        startOnce();
        const QString cache = m_home->path() + QStringLiteral("/cache");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        qunsetenv("XDG_RUNTIME_DIR");
        if (takenFallback(QStringLiteral("link")).isEmpty())
            return;
        const QString name = SingleInstance::serverName();
        QVERIFY(name.startsWith(cache));
        QVERIFY(QDir().mkpath(name + QStringLiteral("/left-over")));

        QProcessEnvironment env = appEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        env.insert(QStringLiteral("TMPDIR"), tempFolder());
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(HORVEX_APP_PATH), {});
        QVERIFY(app.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(qint64(state().value(QStringLiteral("pid")).toDouble()), app.processId(), uiWaitMs);
        QVERIFY(QFileInfo(name + QStringLiteral(".moved-aside/left-over")).isDir());

        QProcess later;
        later.setProcessEnvironment(env);
        later.start(QStringLiteral(HORVEX_APP_PATH), {faceLink});
        QVERIFY(later.waitForFinished(uiWaitMs));
        QCOMPARE(later.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(state().value(QStringLiteral("faceID")).toString(), QStringLiteral("aurora"), uiWaitMs);
        QCOMPARE(app.state(), QProcess::Running);
        app.terminate();
        QVERIFY(app.waitForFinished(uiWaitMs));
        const QString said = QString::fromLocal8Bit(app.readAllStandardError());
        QVERIFY2(said.contains(name + QStringLiteral(".moved-aside")), qPrintable(said));
    }

private:
    // The X server, started by the first test that needs one and kept for the others.
    void startOnce()
    {
        if (m_display.isEmpty())
            startX();
    }

    // Makes the usual fallback runtime folder's name (runtime-<user> in the temporary folder)
    // unusable, as another user who got there first would: a link to a private folder, a plain
    // file, a folder open to all, or (as root) a folder of another owner. Its path; empty when
    // the row was skipped.
    QString takenFallback(const QString& how)
    {
        const passwd* user = ::getpwuid(::geteuid());
        if (!user)
            return {};
        const QString fallback = tempFolder() + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name);
        if (how == QLatin1String("link")) {
            const QString target = m_home->path() + QStringLiteral("/elsewhere");
            QDir().mkpath(target);
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::link(target, fallback);
        } else if (how == QLatin1String("file")) {
            QFile file(fallback);
            if (!file.open(QIODevice::WriteOnly))
                return {};
        } else {
            QDir().mkpath(fallback);
            QFile::setPermissions(fallback, QFileDevice::Permissions(0x7777));
            if (how == QLatin1String("foreign")) {
                if (::geteuid() != 0) {
                    QTest::qSkip("giving a folder to another owner needs root", __FILE__, __LINE__);
                    return {};
                }
                chownTo(fallback, foreignUid);
            }
        }
        return fallback;
    }
};

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
