// The single-instance socket: it lives in this user's private runtime folder, whatever is
// found at its name is trusted only when it is a socket of this user's that answers, and a
// start that can neither hand over nor listen says why instead of vanishing.

#include "AppUiHarness.h"
#include "SingleInstance.h"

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
    QString m_runtime;

    QString tempFolder() const { return m_home->path() + QStringLiteral("/tmp"); }

private slots:
    void initTestCase() { m_tmpdir = qgetenv("TMPDIR"); }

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

    void cannotListenSaysWhy_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("a folder at the socket's name") << "folder";
        QTest::newRow("no private folder to be had") << "no folder";
    }
    void cannotListenSaysWhy()
    {
        QFETCH(QString, obstacle);
        if (obstacle == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(SingleInstance::serverName()));
        } else {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another owner needs root");
            // Someone else made the fallback's name first, and there is no XDG_RUNTIME_DIR.
            const passwd* user = ::getpwuid(::geteuid());
            QVERIFY(user);
            const QString fallback = tempFolder() + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name);
            QVERIFY(QDir().mkpath(fallback));
            QVERIFY(chownTo(fallback, foreignUid));
            qunsetenv("XDG_RUNTIME_DIR");
            QCOMPARE(SingleInstance::serverName(), QString());
        }
        QVERIFY(!SingleInstance::sendToRunningInstance(faceLink, 500));
        SingleInstance instance;
        QVERIFY(!instance.listen());
        QVERIFY(!instance.errorString().isEmpty());
    }

    // The program itself, started by a person's click: it shows why it cannot start and
    // ends with a failure once the message is closed.
    void programSaysWhyItCannotStart()
    {
        const QString name = SingleInstance::serverName();
        QVERIFY(QDir().mkpath(name));
        startX();
        m_extraEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        QProcess app;
        app.setProcessEnvironment(appEnvironment());
        app.start(QStringLiteral(HORVEX_APP_PATH), {faceLink});
        QVERIFY(app.waitForStarted());

        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = windowNamed(QStringLiteral("Rarirad Erud"))).isEmpty(), uiWaitMs);
        QCOMPARE(app.state(), QProcess::Running);
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        key(QStringLiteral("Escape"));
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(app.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("cannot start")) && said.contains(name), qPrintable(said));
        // The faceLink went nowhere else: nothing of ours was made at the name.
        QVERIFY(QFileInfo(name).isDir());
    }

private:
    // The id of a mapped window with exactly this title, or empty.
    QString windowNamed(const QString& title)
    {
        QProcess search;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        search.setProcessEnvironment(env);
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
        if (!search.waitForFinished(5000) || search.exitCode() != 0)
            return {};
        return QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    }
};

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
