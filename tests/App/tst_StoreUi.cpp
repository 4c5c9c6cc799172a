// The real horvex-app and its settings file: a change that waits for another process's lock is
// still written when the program is ended by a signal, and a damaged settings file is told to
// the user once, with where it was kept.

#include "AppUiHarness.h"
#include "Model/FaceRegistry.h"
#include "support/PermissionChecks.h"

#include <QDir>
#include <QLockFile>
#include <QTest>

#include <csignal>

using namespace horvex;

class tst_StoreUi : public FreshProgramEachTest {
    Q_OBJECT

    // The face opened from the gallery, as a person does (the arrow keys then page through its
    // section), once it is stored.
    QString openFirstFace()
    {
        click(QStringLiteral("control-center-gallery"));
        [this] { QTRY_VERIFY_WITH_TIMEOUT(widgets().contains(QStringLiteral("face-grid")), uiWaitMs); }();
        const QString first = HorvexSettings().selectedFaceID;
        click(QStringLiteral("grid-tile-") + first);
        [&] {
            QTRY_COMPARE_WITH_TIMEOUT(stateText("faceID"), first, uiWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(stored().selectedFaceID, first, uiWaitMs);
        }();
        return first;
    }

    // Pages to the next face; its id.
    QString nextFace(const QString& shown)
    {
        key(QStringLiteral("Up"));
        [&] { QTRY_VERIFY_WITH_TIMEOUT(stateText("faceID") != shown, uiWaitMs); }();
        return stateText("faceID");
    }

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
        launch();
        const QString first = openFirstFace();

        // Another process holds the settings lock while the user pages to the next face.
        QLockFile holder(suitePath() + QStringLiteral(".lock"));
        QVERIFY(holder.tryLock(0));
        const QString next = nextFace(first);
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

    // A change that cannot be written by the end (a link to nowhere at the settings file) does not
    // bring the program down on its way out: it ends normally and names what is lost, on stderr
    // and, when quit from the menu with the window still up, in the window.
    void exitWithAChangeStillWaiting_data()
    {
        QTest::addColumn<bool>("fromTheMenu");
        QTest::newRow("ended by a signal") << false;
        QTest::newRow("quit from the keyboard, window up") << true;
    }
    void exitWithAChangeStillWaiting()
    {
        QFETCH(bool, fromTheMenu);
        m_channels = QProcess::SeparateChannels;
        launch();
        const QString first = openFirstFace();
        QVERIFY(QFile::remove(suitePath()));
        QVERIFY(QFile::link(suitePath() + QStringLiteral(".gone/suite.json"), suitePath()));
        nextFace(first);
        // Told in the window at once: the window shows a choice that is not on disk.
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("settings-save-notice-text")), uiWaitMs);
        QVERIFY2(text(QStringLiteral("settings-save-notice-text")).startsWith(QStringLiteral("Not saved yet: your settings")),
                 qPrintable(text(QStringLiteral("settings-save-notice-text"))));

        if (fromTheMenu) {
            key(QStringLiteral("ctrl+q"));
            QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("unsaved-at-exit")), uiWaitMs);
            QVERIFY2(text(QStringLiteral("qt_msgbox_label")).startsWith(QStringLiteral("Not saved: your settings")),
                     qPrintable(text(QStringLiteral("qt_msgbox_label"))));
            QCOMPARE(m_app->state(), QProcess::Running);
            key(QStringLiteral("Return"));
        } else {
            ::kill(pid_t(m_app->processId()), SIGTERM);
        }
        QVERIFY(m_app->waitForFinished(30000));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
        const QString said = QString::fromLocal8Bit(m_app->readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("horvex-app: your settings could not be saved and is lost (%1 in %2)")
                                   .arg(HorvexSettings::storageKey(), suitePath())),
                 qPrintable(said));
        // Said once when it began to wait, not on every retry.
        QCOMPARE(said.count(QStringLiteral("a change is not saved yet")), 1);
        QVERIFY(!QFile::exists(suitePath() + QStringLiteral(".lock")));
    }

    // A settings folder that cannot be written is told in the window, and the line goes once the
    // change is written after all.
    void readOnlySettingsFolderIsToldInTheWindow()
    {
        QVERIFY(PermissionChecks::applyToChildren());
        launch();
        const QString first = openFirstFace();
        const QString folder = QFileInfo(suitePath()).absolutePath();
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const QString next = nextFace(first);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("settings-save-notice-text")), uiWaitMs);
        const QString said = text(QStringLiteral("settings-save-notice-text"));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY2(said.contains(QStringLiteral("the settings folder %1 cannot be written").arg(folder)), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("if Rarirad Erud ends before then, it is lost")), qPrintable(said));
        QCOMPARE(stored().selectedFaceID, first);

        QTRY_COMPARE_WITH_TIMEOUT(stored().selectedFaceID, next, 3 * uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("settings-save-notice")), uiWaitMs);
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
