// The real horvex-app and its settings file: a change that waits for another process's lock is
// still written when the program is ended by a signal, and a damaged settings file is told to
// the user once, with where it was kept.

#include "AppUiHarness.h"
#include "Model/FaceRegistry.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/PermissionChecks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QTest>

#include <csignal>

using namespace horvex;

namespace horvex {
char* toString(const HorvexSettings& s)
{
    return qstrdup(QJsonDocument(s.toJSON()).toJson(QJsonDocument::Compact).constData());
}
} // namespace horvex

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

    // Asks the program to end as a person does: Ctrl+Q, or the close button a window manager puts
    // on the window (its request to close).
    void askToEnd(const QString& how)
    {
        if (how == QLatin1String("keys")) {
            key(QStringLiteral("ctrl+q"));
            return;
        }
        QProcess search;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        search.setProcessEnvironment(env);
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("^Rarirad Erud$")});
        QVERIFY(search.waitForFinished(uiWaitMs));
        const QByteArray window = search.readAllStandardOutput().trimmed().split('\n').last();
        QVERIFY(!window.isEmpty());
        QProcess close;
        close.setProcessEnvironment(env);
        close.start(QStringLiteral("python3"), {QStringLiteral(HORVEX_APP_TEST_DIR "/wm-close.py"),
                                                QString::fromLatin1(window)});
        QVERIFY(close.waitForFinished(uiWaitMs));
        QCOMPARE(close.exitCode(), 0);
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
        QVERIFY(m_app->waitForFinished(uiWaitMs));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
        QCOMPARE(stored().selectedFaceID, next);
    }

    // A change that cannot be written by the end (a link to nowhere at the settings file) does not
    // bring the program down on its way out: it ends normally and names what is lost, on stderr
    // and, when quit from the menu with the window still up, in the window.
    void exitWithAChangeStillWaiting_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("ended by a signal") << QString();
        QTest::newRow("quit from the keyboard, window up") << QStringLiteral("keys");
        QTest::newRow("window closed by its close button") << QStringLiteral("close button");
    }
    void exitWithAChangeStillWaiting()
    {
        QFETCH(QString, how);
        const bool fromTheWindow = !how.isEmpty();
        launch();
        const QString first = openFirstFace();
        QVERIFY(QFile::remove(suitePath()));
        QVERIFY(QFile::link(suitePath() + QStringLiteral(".gone/suite.json"), suitePath()));
        nextFace(first);
        // Told in the window at once: the window shows a choice that is not on disk.
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("settings-save-notice-text")), uiWaitMs);
        QVERIFY2(text(QStringLiteral("settings-save-notice-text")).startsWith(QStringLiteral("Not saved yet: your settings")),
                 qPrintable(text(QStringLiteral("settings-save-notice-text"))));

        if (fromTheWindow) {
            askToEnd(how);
            QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("unsaved-at-exit")), uiWaitMs);
            QVERIFY2(text(QStringLiteral("qt_msgbox_label")).startsWith(QStringLiteral("Not saved: your settings")),
                     qPrintable(text(QStringLiteral("qt_msgbox_label"))));
            QCOMPARE(m_app->state(), QProcess::Running);
            key(QStringLiteral("Return"));
        } else {
            ::kill(pid_t(m_app->processId()), SIGTERM);
        }
        QVERIFY(m_app->waitForFinished(uiWaitMs));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
        const QString said = QString::fromLocal8Bit(appErrors());
        QVERIFY2(said.contains(QStringLiteral("horvex-app: your settings could not be saved and is lost (%1 in %2)")
                                   .arg(HorvexSettings::storageKey(), suitePath())),
                 qPrintable(said));
        // Said once when it began to wait, not on every retry.
        QCOMPARE(said.count(QStringLiteral("a change is not saved yet")), 1);
        QVERIFY(!QFile::exists(suitePath() + QStringLiteral(".lock")));
    }

    // Asked to end while another program holds the settings lock, the window says at once that it
    // is still saving, and goes on meanwhile; the program ends by itself once the change is written.
    void endingWhileTheLockIsBusySaysItIsSaving_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+Q") << QStringLiteral("keys");
        QTest::newRow("the window's close button") << QStringLiteral("close button");
    }
    void endingWhileTheLockIsBusySaysItIsSaving()
    {
        QFETCH(QString, how);
        launch();
        const QString first = openFirstFace();
        QLockFile holder(suitePath() + QStringLiteral(".lock"));
        QVERIFY(holder.tryLock(0));
        const QString next = nextFace(first);

        askToEnd(how);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("saving-at-exit")), uiWaitMs);
        QVERIFY2(text(QStringLiteral("qt_msgbox_label")).startsWith(QStringLiteral("Still saving: your settings")),
                 qPrintable(text(QStringLiteral("qt_msgbox_label"))));
        QVERIFY(!shown(QStringLiteral("unsaved-at-exit")));
        QCOMPARE(m_app->state(), QProcess::Running);
        QCOMPARE(stored().selectedFaceID, first);

        holder.unlock();
        QVERIFY(m_app->waitForFinished(uiWaitMs));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
        QCOMPARE(stored().selectedFaceID, next);
    }

    // A start made while the program is on its way out is not handed to it (it would open nothing):
    // it runs on its own, with its own window, and opens its link there.
    void startWhileEndingGetsItsOwnWindow()
    {
        launch();
        const QString first = openFirstFace();
        // A change that cannot be written: the program, asked to end, waits on its box saying so.
        QVERIFY(QFile::remove(suitePath()));
        QVERIFY(QFile::link(suitePath() + QStringLiteral(".gone/suite.json"), suitePath()));
        nextFace(first);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("settings-save-notice-text")), uiWaitMs);
        askToEnd(QStringLiteral("keys"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("unsaved-at-exit")), uiWaitMs);

        const QString linked = FaceRegistry::all().at(2).id();
        const QString secondProbe = m_home->path() + QStringLiteral("/second-probe.json");
        QProcess second;
        QProcessEnvironment env = appEnvironment();
        env.insert(QStringLiteral("UITEST_PROBE"), secondProbe);
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(HORVEX_APP_PATH), {QStringLiteral("rariraderud://face/") + linked});
        QVERIFY(second.waitForStarted());
        const auto secondState = [&] {
            QFile f(secondProbe);
            if (!f.open(QIODevice::ReadOnly))
                return QJsonObject();
            return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("state")).toObject();
        };
        QTRY_COMPARE_WITH_TIMEOUT(secondState().value(QStringLiteral("faceID")).toString(), linked, uiWaitMs);
        QCOMPARE(second.state(), QProcess::Running);
        QCOMPARE(m_app->state(), QProcess::Running);

        second.terminate();
        QVERIFY(second.waitForFinished(uiWaitMs));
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

    // The settings file damaged by hand while the window shows (an edit left with a trailing
    // comma): the next change writes back the settings the program holds, with the change; the
    // damaged file is kept; the window says so at once, and the next start says it again until
    // the line is dismissed.
    void fileDamagedWhileTheWindowShowsCostsNoSetting()
    {
        HorvexSettings mine;
        mine.twelveHour = true;
        mine.location = GeoLocation{38.7223, -9.1393, QStringLiteral("Lisbon"), QStringLiteral("Europe/Lisbon")};
        mine.locationMode = LocationMode::manual;
        mine.hasCompletedAppTour = true;
        mine.showFaceIntro = false;
        writeRecord(mine.toJSON());
        launch();
        const QString first = openFirstFace();
        QVERIFY(!shown(QStringLiteral("settings-file-notice")));
        HorvexSettings expected = stored();
        QVERIFY(expected.twelveHour && expected.location == mine.location);

        // Under the file's lock, so that no save of the program's is under way as it is damaged.
        QLockFile editing(suitePath() + QStringLiteral(".lock"));
        QVERIFY(editing.tryLock(uiWaitMs));
        QByteArray damaged = readSuite();
        damaged.insert(damaged.lastIndexOf('}'), ",");
        writeSuite(damaged);
        editing.unlock();
        expected.selectedFaceID = nextFace(first);
        QTRY_COMPARE_WITH_TIMEOUT(stored(), expected, uiWaitMs);
        const QString kept = suitePath() + QStringLiteral(".corrupt");
        QFile aside(kept);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), damaged);

        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("settings-file-notice-text")), uiWaitMs);
        const QString said = text(QStringLiteral("settings-file-notice-text"));
        QVERIFY2(said.contains(kept) && said.contains(QStringLiteral("were saved in its place")), qPrintable(said));
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("settings-file-notice-text")), uiWaitMs);
        QCOMPARE(text(QStringLiteral("settings-file-notice-text")), said);
        click(QStringLiteral("settings-file-notice-dismiss"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("settings-file-notice")), uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!suite().contains(DefaultsStore::damagedFileReplacedKey()), uiWaitMs);
        QCOMPARE(stored(), expected);
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("control-center-settings")), uiWaitMs);
        QVERIFY2(!shown(QStringLiteral("settings-file-notice")), qPrintable(text(QStringLiteral("settings-file-notice-text"))));
    }

    // Ctrl+Q while another program holds the settings lock for 7 s, and writes a newer choice of
    // face meanwhile: the window says it is still saving the whole time, the program ends once
    // its change is written, and the other program's newer choice stands.
    void quitWhileALockIsHeldLongEndsOnceSavedAndKeepsANewerChange()
    {
        launch();
        const QString first = openFirstFace();
        QLockFile holder(suitePath() + QStringLiteral(".lock"));
        QVERIFY(holder.tryLock(0));
        QElapsedTimer held;
        held.start();
        const QString next = nextFace(first);
        askToEnd(QStringLiteral("keys"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("saving-at-exit")), uiWaitMs);

        QString newer;
        for (const auto& face : FaceRegistry::all())
            if (face.id() != first && face.id() != next && newer.isEmpty())
                newer = face.id();
        QJsonObject theirs = QJsonDocument::fromJson(storedData(HorvexSettings::storageKey())).object();
        theirs.insert(QStringLiteral("selectedFaceID"), newer);
        writeRecord(theirs);

        while (held.elapsed() < 7000) {
            QTest::qWait(250);
            QVERIFY(!shown(QStringLiteral("unsaved-at-exit")));
            QCOMPARE(m_app->state(), QProcess::Running);
        }
        holder.unlock();
        QVERIFY(m_app->waitForFinished(uiWaitMs));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
        QCOMPARE(stored().selectedFaceID, newer);
        QVERIFY(!QFile::exists(suitePath() + QStringLiteral(".lock")));
    }

    // "Quit Now" on the saving box quits at once and says the change is given up.
    void quitNowGivesTheChangeUp()
    {
        launch();
        const QString first = openFirstFace();
        QLockFile holder(suitePath() + QStringLiteral(".lock"));
        QVERIFY(holder.tryLock(0));
        nextFace(first);
        askToEnd(QStringLiteral("keys"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("saving-at-exit")), uiWaitMs);
        QVERIFY2(text(QStringLiteral("qt_msgbox_label")).contains(QStringLiteral("Quit Now gives the change up")),
                 qPrintable(text(QStringLiteral("qt_msgbox_label"))));
        key(QStringLiteral("Return"));
        // Ends while the lock is still held: nothing waits for it on the way out.
        QVERIFY(m_app->waitForFinished(uiWaitMs));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
        const QString said = QString::fromLocal8Bit(appErrors());
        QVERIFY2(said.contains(QStringLiteral("horvex-app: your settings could not be saved and is lost")),
                 qPrintable(said));
        holder.unlock();
        QCOMPARE(stored().selectedFaceID, first);
    }

private:
    QByteArray readSuite() const
    {
        QFile f(suitePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeSuite(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(suitePath()).absolutePath());
        QFile f(suitePath());
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    // Writes a settings record into the suite as another program would, keeping its other keys.
    void writeRecord(const QJsonObject& record) const
    {
        QJsonObject all = suite();
        all.insert(HorvexSettings::storageKey(),
                   DefaultsStore::dataMemberValue(QJsonDocument(record).toJson(QJsonDocument::Compact)));
        writeSuite(QJsonDocument(all).toJson());
    }
};

QTEST_GUILESS_MAIN(tst_StoreUi)
#include "tst_StoreUi.moc"
