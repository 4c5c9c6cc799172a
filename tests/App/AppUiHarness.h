#pragma once

// What an interface test of the real horvex-app needs: its own X server, the program
// started with a fresh configuration folder and the test probe, real X input through
// xdotool, and the stores read back from disk.

#include "Model/HorvexSettings.h"
#include "support/XWindowState.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

class AppUiHarness : public QObject {
public:
    // How long a test waits for the program to show what it should (or a program to end): generous,
    // as the program runs under the sanitizers on a machine whose every core may be busy (starts
    // of 20 to 40 seconds were seen at a load of 22 on 8 cores). A wait ends as soon as its
    // condition holds, so only a failing one lasts this long.
    static constexpr int uiWaitMs = 60000;

    QProcess m_xvfb;
    QProcess m_windowManager;
    QString m_display;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QProcess> m_app;
    QProcessEnvironment m_extraEnvironment;

    // Starts the X server with one screen of a size.
    void startX(const QString& geometry = QStringLiteral("1280x800x24")) { startX(QStringList{geometry}); }
    // Starts the X server with one screen per size, numbered in order.
    void startX(const QStringList& screens)
    {
        for (const char* tool : {"Xvfb", "xdotool"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is missing: run scripts/install-deps").arg(QLatin1String(tool))));
        // The X server picks a free display itself and tells us its number.
        QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1")};
        for (qsizetype i = 0; i < screens.size(); ++i)
            arguments << QStringLiteral("-screen") << QString::number(i) << screens.at(i);
        // Not reset as its last client leaves: a program that connects while the server resets
        // (after one of the tools the tests run, say) has its connection dropped, and ends saying
        // it "could not connect to display".
        arguments << QStringLiteral("-nolisten") << QStringLiteral("tcp") << QStringLiteral("-noreset");
        // What the server says on its error channel is not read: a full pipe would stop the
        // server while the test waits on it (a window manager's start makes it talk a lot).
        m_xvfb.setStandardErrorFile(QProcess::nullDevice());
        m_xvfb.start(QStringLiteral("Xvfb"), arguments);
        QVERIFY(m_xvfb.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_xvfb.canReadLine(), uiWaitMs);
        m_display = QStringLiteral(":") + QString::fromLatin1(m_xvfb.readLine().trimmed());
        QVERIFY(m_display.size() > 1);
    }
    // Starts a small window manager (openbox) on the X server, as a desktop has one, and waits
    // until it has announced itself.
    void startWindowManager()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(),
                 "openbox is missing: run scripts/install-deps");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        m_windowManager.setProcessEnvironment(env);
        m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager.setStandardOutputFile(QProcess::nullDevice());
        // Now and then openbox ends on its own, silently, before it has taken the screen (seen
        // with a server only just up); then it is started again. One that keeps running without
        // ever announcing itself is a fault all the same.
        for (int attempt = 1;; ++attempt) {
            m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            QVERIFY(m_windowManager.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(horvex::test::xWindowManagerRuns(m_display)
                                         || m_windowManager.state() == QProcess::NotRunning,
                                     uiWaitMs);
            if (horvex::test::xWindowManagerRuns(m_display))
                return;
            QVERIFY2(attempt < 10, qPrintable(QStringLiteral("openbox ended before taking the screen, %1 times (last "
                                                            "status %2)")
                                                 .arg(attempt)
                                                 .arg(m_windowManager.exitCode())));
            qWarning("openbox ended before taking the screen (status %d, %s); starting it again",
                     m_windowManager.exitCode(),
                     m_windowManager.exitStatus() == QProcess::CrashExit ? "a signal" : "its own exit");
            QTest::qWait(200);
        }
    }
    void stopX()
    {
        if (m_windowManager.state() != QProcess::NotRunning) {
            m_windowManager.terminate();
            if (!m_windowManager.waitForFinished(uiWaitMs))
                m_windowManager.kill();
            m_windowManager.waitForFinished(uiWaitMs);
        }
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(uiWaitMs))
            m_xvfb.kill();
        m_xvfb.waitForFinished(uiWaitMs);
    }
    void freshHome()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        m_extraEnvironment = QProcessEnvironment();
    }

    // What a program says as it crashes or breaks a rule of memory or threads: any of these on its
    // stderr fails the test, whatever its exit status.
    static QList<QByteArray> crashTexts()
    {
        return {"malloc",          "Segmentation",
                "Aborted",         "AddressSanitizer",
                "ThreadSanitizer", "UndefinedBehaviorSanitizer",
                "runtime error",   "QMutex: destroying locked mutex",
                "Must construct a QGuiApplication", "QThread: Destroyed while thread",
                "double free",     "free(): invalid",
                "terminate called"};
    }
    // What is wrong with how a program ended: nothing when it ended by its own exit with status 0,
    // having said none of the texts above. `said` is all it wrote on stderr.
    static QString endProblem(const char* program, QProcess::ExitStatus status, int code, const QByteArray& said)
    {
        const QString name = QLatin1String(program);
        if (status != QProcess::NormalExit)
            return QStringLiteral("%1 ended by a signal (%2)").arg(name).arg(code);
        if (code != 0)
            return QStringLiteral("%1 ended with status %2").arg(name).arg(code);
        for (const QByteArray& text : crashTexts())
            if (said.contains(text))
                return QStringLiteral("%1 said \"%2\" on stderr").arg(name, QString::fromLatin1(text));
        return {};
    }
    static void checkCleanEnd(const char* program, QProcess::ExitStatus status, int code, const QByteArray& said)
    {
        const QString problem = endProblem(program, status, code, said);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Asks a program to end as a logout does (SIGTERM), unless it has ended already; kills it when
    // it does not end within the limit (its last saves may wait for the settings lock on a machine
    // whose every core is busy). False when it had to be killed.
    static bool endAsLogoutDoes(QProcess& program)
    {
        if (program.state() == QProcess::NotRunning)
            return true;
        program.terminate();
        if (program.waitForFinished(uiWaitMs))
            return true;
        program.kill();
        program.waitForFinished(uiWaitMs);
        return false;
    }

    // Where the program's stderr goes: a file of the test's, read as the program ends.
    QString appErrorsPath() const { return m_home->path() + QStringLiteral("/app-stderr.txt"); }
    // All the program has said on stderr so far.
    QByteArray appErrors() const
    {
        QFile f(appErrorsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Ends the program as a logout does (SIGTERM) unless it has ended already, passes on what it
    // said on stderr, and fails unless it ended normally with status 0 and without a word of a
    // crash: a program that crashes on its way out passes no test.
    void stopApp()
    {
        if (!m_app)
            return;
        const std::unique_ptr<QProcess> app = std::move(m_app);
        const bool ended = endAsLogoutDoes(*app);
        const QByteArray said = appErrors();
        QFile::remove(appErrorsPath());
        if (!said.isEmpty())
            std::fprintf(stderr, "--- horvex-app said on stderr:\n%s--- (end of what horvex-app said)\n",
                         said.constData());
        QVERIFY2(ended, "horvex-app did not end when asked to (SIGTERM)");
        checkCleanEnd("horvex-app", app->exitStatus(), app->exitCode(), said);
    }

    QProcessEnvironment appEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->path());
        env.insert(QStringLiteral("RARIRAD_ERUD_TEST_SWITCHES"), QStringLiteral("1"));
        env.insert(QStringLiteral("UITEST_PROBE"), probePath());
        for (const char* name : {"RARIRAD_ERUD_FORECAST_HOST", "RARIRAD_ERUD_AIR_QUALITY_HOST", "RARIRAD_ERUD_TIDE_HOST"})
            env.insert(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9"));
        env.insert(m_extraEnvironment);
        return env;
    }
    QString probePath() const { return m_home->path() + QStringLiteral("/probe.json"); }
    QString suitePath() const
    {
        return m_home->path() + QStringLiteral("/config/rarirad-erud/group.com.tarnwick.horvex.json");
    }

    void launch(const QStringList& arguments = {})
    {
        // A program started before in the test ends first, and is checked as it does.
        stopApp();
        m_app = std::make_unique<QProcess>();
        m_app->setProcessEnvironment(appEnvironment());
        m_app->setStandardErrorFile(appErrorsPath(), QIODevice::Append);
        // What a program before wrote is not taken for this one's state (it would be ended before
        // it can end cleanly).
        QFile::remove(probePath());
        m_app->start(QStringLiteral(HORVEX_APP_PATH), arguments);
        QVERIFY(m_app->waitForStarted());
        const double pid = double(m_app->processId());
        QTRY_VERIFY_WITH_TIMEOUT(state().value(QStringLiteral("pid")).toDouble() == pid, uiWaitMs);
    }

    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    // A further start of a program with the program's environment (less the X display when
    // `withDisplay` is false, and less the variables `unset` names), run to its end.
    Run runProgram(const QString& program, const QStringList& arguments, bool withDisplay = true,
                   const QStringList& unset = {}) const
    {
        QProcess p;
        QProcessEnvironment env = appEnvironment();
        if (!withDisplay) {
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        }
        for (const QString& name : unset)
            env.remove(name);
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        Run run;
        if (!p.waitForFinished(uiWaitMs)) {
            p.kill();
            p.waitForFinished(uiWaitMs);
            return run;
        }
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = p.readAllStandardOutput();
        run.err = p.readAllStandardError();
        return run;
    }
    Run runApp(const QStringList& arguments) const { return runProgram(QStringLiteral(HORVEX_APP_PATH), arguments); }

    QJsonObject probe() const
    {
        QFile f(probePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    QJsonObject state() const { return probe().value(QStringLiteral("state")).toObject(); }
    QJsonObject widgets() const { return probe().value(QStringLiteral("widgets")).toObject(); }
    QJsonObject texts() const { return probe().value(QStringLiteral("texts")).toObject(); }
    QString stateText(const char* key) const { return state().value(QLatin1String(key)).toString(); }
    QString text(const QString& name) const { return texts().value(name).toString(); }
    bool shown(const QString& name) const { return widgets().contains(name); }

    QJsonObject suite() const
    {
        QFile f(suitePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // The bytes stored under a key of the suite.
    QByteArray storedData(const QString& key) const
    {
        return QByteArray::fromBase64(
            suite().value(key).toObject().value(QStringLiteral("data")).toString().toLatin1());
    }
    horvex::HorvexSettings stored() const
    {
        try {
            return horvex::HorvexSettings::decode(storedData(horvex::HorvexSettings::storageKey()));
        } catch (...) {
            return {};
        }
    }

    void xdotool(const QStringList& arguments)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), arguments);
        QVERIFY(p.waitForFinished(uiWaitMs));
        QCOMPARE(p.exitCode(), 0);
    }
    void clickAt(int x, int y)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
                 QStringLiteral("1")});
    }
    // Clicks the middle of a named widget once the probe shows it.
    void click(const QString& name)
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(name), uiWaitMs);
        const QJsonArray r = widgets().value(name).toArray();
        clickAt(r.at(0).toInt() + r.at(2).toInt() / 2, r.at(1).toInt() + r.at(3).toInt() / 2);
    }
    void key(const QString& keys) { xdotool({QStringLiteral("key"), keys}); }
    void type(const QString& text) { xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}); }
    // Turns the wheel one notch where the pointer is, and waits until the probe shows the page
    // moved: a busy program may still show the old page, and notches sent on regardless would
    // carry the sought widget past. A page at the end of its range does not move: a few
    // seconds without change are taken as that.
    void wheelOnce(bool down)
    {
        const QJsonObject before = widgets();
        xdotool({QStringLiteral("click"), down ? QStringLiteral("5") : QStringLiteral("4")});
        (void)QTest::qWaitFor([&] { return widgets() != before; }, 3000);
    }
    // Turns the wheel over a named widget until another widget is on screen.
    void scrollUntilShown(const QString& area, const QString& name, bool down = true)
    {
        QTRY_VERIFY_WITH_TIMEOUT(shown(area), uiWaitMs);
        const QJsonArray r = widgets().value(area).toArray();
        xdotool({QStringLiteral("mousemove"), QString::number(r.at(0).toInt() + r.at(2).toInt() / 2),
                 QString::number(r.at(1).toInt() + r.at(3).toInt() / 2)});
        for (int i = 0; i < 60 && !shown(name); ++i)
            wheelOnce(down);
        QVERIFY2(shown(name), qPrintable(name));
        // It has only just come in at the edge: bring it well inside the area.
        for (int i = 0; i < 3; ++i) {
            const QJsonArray item = widgets().value(name).toArray();
            const QJsonArray box = widgets().value(area).toArray();
            const int bottom = box.at(1).toInt() + box.at(3).toInt();
            const int top = box.at(1).toInt();
            if (item.at(1).toInt() + item.at(3).toInt() < bottom - 10 && item.at(1).toInt() > top + 10)
                break;
            wheelOnce(down);
        }
    }
    // Opens the settings sheet from the control center and runs one of its commands, which
    // closes the sheet.
    void openSettingsAndRun(const QString& command)
    {
        click(QStringLiteral("control-center-settings"));
        QTRY_VERIFY_WITH_TIMEOUT(state().value(QStringLiteral("settingsSheet")).toBool(), uiWaitMs);
        scrollUntilShown(QStringLiteral("settings-form"), command);
        click(command);
        QTRY_VERIFY_WITH_TIMEOUT(!state().value(QStringLiteral("settingsSheet")).toBool(), uiWaitMs);
    }
};

// A suite that starts the program afresh for every test, with a configuration folder of its
// own, all in one X server.
class FreshProgramEachTest : public AppUiHarness {
    Q_OBJECT

private slots:
    void initTestCase() { startX(); }
    void init() { freshHome(); }
    void cleanup()
    {
        stopApp();
        m_home.reset();
    }
    void cleanupTestCase() { stopX(); }
};
