// Both programs under a file-size limit of nothing (`ulimit -f 0`): their first writes come before
// the event loop runs (the widget host writes the widget it is asked to add, the application a
// lock and the face its test switches choose), and a write past the limit must fail, not end the
// program with SIGXFSZ. Each runs, shows its window and ends normally when asked.

#include "AppUiHarness.h"

#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

class tst_FileSizeLimitUi : public FreshProgramEachTest {
    Q_OBJECT

    // The visible X windows whose title is exactly `title`.
    QStringList windowsNamed(const QString& title) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)});
        p.waitForFinished(uiWaitMs);
        return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Whether the process has put its own handler on SIGTERM, which it does last before its
    // event loop runs: until then a SIGTERM ends it on the spot, as it ends any program.
    static bool catchesTermination(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
        return false;
    }

private slots:
    void runsUnderAFileSizeLimitOfNothing_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("window");
        QTest::newRow("the widget host adding a widget")
            << QStringLiteral(HORVEX_WIDGETS_PATH) << QStringList{QStringLiteral("--add"), QStringLiteral("CompactWidget")}
            << QStringList{} << QStringLiteral("Small Clock");
        QTest::newRow("the application on its test switches")
            << QStringLiteral(HORVEX_APP_PATH) << QStringList{}
            << QStringList{QStringLiteral("UITEST_RESET=1"), QStringLiteral("UITEST_FACE=aurora")}
            << QStringLiteral("Rarirad Erud");
    }
    void runsUnderAFileSizeLimitOfNothing()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(QString, window);

        QProcessEnvironment env = appEnvironment();
        // The probe is a file too; nothing here reads it.
        env.remove(QStringLiteral("UITEST_PROBE"));
        for (const QString& pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setChildProcessModifier([] {
            // As a shell's `ulimit -f 0` leaves it: no byte may be written, and the signal that
            // says so has its default action (an ignored signal would stay ignored across exec).
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
            ::signal(SIGXFSZ, SIG_DFL);
        });
        process.start(program, arguments);
        QVERIFY(process.waitForStarted());

        (void)QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning || !windowsNamed(window).isEmpty(); },
                        uiWaitMs);
        const QString said = QString::fromLocal8Bit(process.readAll());
        QVERIFY2(process.state() == QProcess::Running,
                 qPrintable(QStringLiteral("ended (%1 %2) before its window showed; it said: %3")
                                .arg(process.exitStatus() == QProcess::CrashExit ? QStringLiteral("by signal")
                                                                                 : QStringLiteral("with code"))
                                .arg(process.exitCode())
                                .arg(said)));
        QVERIFY2(!windowsNamed(window).isEmpty(), qPrintable(said));

        QTRY_VERIFY_WITH_TIMEOUT(catchesTermination(process.processId()), uiWaitMs);
        process.terminate();
        QVERIFY(process.waitForFinished(uiWaitMs));
        QVERIFY2(process.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("ended by signal %1").arg(process.exitCode())));
    }
};

QTEST_GUILESS_MAIN(tst_FileSizeLimitUi)
#include "tst_FileSizeLimitUi.moc"
