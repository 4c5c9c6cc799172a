// The real horvex-app and its settings file: a change that waits for another process's lock is
// still written when the program is ended by a signal, and a damaged settings file is told to
// the user once, with where it was kept.

#include "AppUiHarness.h"
#include "Model/FaceRegistry.h"

#include <QDir>
#include <QLockFile>
#include <QTest>

#include <csignal>

using namespace horvex;

class tst_StoreUi : public FreshProgramEachTest {
    Q_OBJECT

private slots:
    void signalWritesAWaitingChange_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalWritesAWaitingChange()
    {
        QFETCH(int, signal);
        // The face opened from the gallery, as a person does: the arrow keys page through its section.
        launch();
        click(QStringLiteral("control-center-gallery"));
        QTRY_VERIFY_WITH_TIMEOUT(widgets().contains(QStringLiteral("face-grid")), uiWaitMs);
        const QString first = HorvexSettings().selectedFaceID;
        click(QStringLiteral("grid-tile-") + first);
        QTRY_COMPARE_WITH_TIMEOUT(stateText("faceID"), first, uiWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(stored().selectedFaceID, first, uiWaitMs);

        // Another process holds the settings lock while the user pages to the next face.
        QLockFile holder(suitePath() + QStringLiteral(".lock"));
        QVERIFY(holder.tryLock(0));
        key(QStringLiteral("Up"));
        QTRY_VERIFY_WITH_TIMEOUT(stateText("faceID") != first, uiWaitMs);
        const QString next = stateText("faceID");
        QTest::qWait(300);
        QCOMPARE(stored().selectedFaceID, first); // still waiting in the program

        ::kill(pid_t(m_app->processId()), signal);
        QTest::qWait(500);
        QCOMPARE(m_app->state(), QProcess::Running); // on its way out, waiting for the lock
        holder.unlock();
        QVERIFY(m_app->waitForFinished(15000));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
        QCOMPARE(stored().selectedFaceID, next);
    }

    void damagedSettingsAreToldOnce()
    {
        const QByteArray damaged = "{\"horvex.settings.v1\": {\"data\": \"eyJ0";
        QVERIFY(QDir().mkpath(QFileInfo(suitePath()).absolutePath()));
        {
            QFile f(suitePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("settings-file-notice-text")), uiWaitMs);
        const QString kept = suitePath() + QStringLiteral(".corrupt");
        QVERIFY2(text(QStringLiteral("settings-file-notice-text")).contains(kept),
                 qPrintable(text(QStringLiteral("settings-file-notice-text"))));
        QFile aside(kept);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), damaged);

        click(QStringLiteral("settings-file-notice-dismiss"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("settings-file-notice")), uiWaitMs);
        stopApp();

        // The next start finds nothing wrong and says nothing.
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("control-center-settings")), uiWaitMs);
        QVERIFY(!shown(QStringLiteral("settings-file-notice")));
    }
};

QTEST_GUILESS_MAIN(tst_StoreUi)
#include "tst_StoreUi.moc"
