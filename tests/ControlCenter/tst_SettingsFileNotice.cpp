// The lines at the top of the window about the settings file: a change that is not saved yet is
// told once, with why and what will become of it, and the line goes once the change is written.

#include "ControlCenter/SettingsFileNotice.h"
#include "Display/QuellorModeConfiguration.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/PermissionChecks.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include <sys/stat.h>

using namespace horvex;

namespace {

DefaultsStore suite() { return HorvexSettings::sharedDefaults(); }

// A settings record that differs from the last one saved, so that saving it is a change.
bool saveAChange()
{
    static int n = 0;
    HorvexSettings s = HorvexSettings::load(suite());
    s.twelveHour = (++n % 2) == 1;
    s.selectedFaceID = n % 2 ? QStringLiteral("binary") : QStringLiteral("wordclock");
    return s.save(suite());
}

} // namespace

class tst_SettingsFileNotice : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // The notice hides itself when it has nothing to say: it lives in a window, as in the program.
    std::unique_ptr<QWidget> m_window;
    SettingsFileNotice* m_notice = nullptr;

    QWidget* saveLine() const { return m_notice->findChild<QWidget*>(QStringLiteral("settings-save-notice")); }
    QString saveText() const
    {
        return m_notice->findChild<QLabel*>(QStringLiteral("settings-save-notice-text"))->text();
    }
    void dismiss()
    {
        auto* button = m_notice->findChild<QAbstractButton*>(QStringLiteral("settings-save-notice-dismiss"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Something that makes every write of the settings file fail until it is taken away.
    void blockTheFile()
    {
        QVERIFY(QFile::remove(suite().filePath()));
        QVERIFY(QFile::link(DefaultsStore::directoryPath() + QStringLiteral("/gone/suite.json"), suite().filePath()));
    }
    void unblockTheFile() { QVERIFY(QFile::remove(suite().filePath())); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }

    void init()
    {
        QDir(DefaultsStore::directoryPath()).removeRecursively();
        QVERIFY(saveAChange());
        m_window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(m_window.get());
        m_notice = new SettingsFileNotice(suite(), m_window.get());
        column->addWidget(m_notice);
        m_window->resize(800, 200);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        // Nothing left waiting for the next test.
        QVERIFY(DefaultsStore::writePendingChanges().isEmpty());
    }

    void waitingMessageSaysWhatAndWhy_data()
    {
        QTest::addColumn<QList<DefaultsStore::WaitingChange>>("waiting");
        QTest::addColumn<QString>("said");
        const QString file = QStringLiteral("/home/u/.config/rarirad-erud/group.com.tarnwick.horvex.json");
        const QString full = QStringLiteral("the disk holding /home/u/.config/rarirad-erud is full");
        const QString busy = QStringLiteral("another program (process 42) is using the settings file");
        const QString tail = QStringLiteral(". The change is kept while Rarirad Erud runs and saved as soon as that "
                                            "works; if Rarirad Erud ends before then, it is lost.");
        QTest::newRow("one change") << QList<DefaultsStore::WaitingChange>{{file, HorvexSettings::storageKey(), full}}
                                    << QStringLiteral("Not saved yet: your settings \u2014 ") + full + tail;
        QTest::newRow("two changes, one reason")
            << QList<DefaultsStore::WaitingChange>{{file, HorvexSettings::storageKey(), full},
                                                   {file, QuellorModeConfiguration::storageKey(), full}}
            << QStringLiteral("Not saved yet: your settings and your Quellor Mode choice \u2014 ") + full + tail;
        QTest::newRow("two files, two reasons")
            << QList<DefaultsStore::WaitingChange>{{file, HorvexSettings::storageKey(), full},
                                                   {QStringLiteral("/s.json"), QStringLiteral("some.key"), busy, true}}
            << QStringLiteral("Not saved yet: your settings \u2014 ") + full
                   + QStringLiteral("; the setting \u201csome.key\u201d \u2014 ") + busy + tail;
    }
    void waitingMessageSaysWhatAndWhy()
    {
        QFETCH(QList<DefaultsStore::WaitingChange>, waiting);
        QFETCH(QString, said);
        QCOMPARE(SettingsFileNotice::waitingMessage(waiting), said);
        QCOMPARE(SettingsFileNotice::waitingMessage({}), QString());
    }

    void failedSaveIsToldOnceAndGoesWhenWritten()
    {
        QVERIFY(!saveLine()->isVisible());
        blockTheFile();
        QVERIFY(!saveAChange());
        QTRY_VERIFY(saveLine()->isVisible());
        QVERIFY2(saveText().startsWith(QStringLiteral("Not saved yet: your settings \u2014 the settings folder %1 is missing")
                                           .arg(DefaultsStore::directoryPath() + QStringLiteral("/gone"))),
                 qPrintable(saveText()));

        // Dismissed, it stays away while retries and further changes fail the same way.
        dismiss();
        QVERIFY(!saveLine()->isVisible());
        QVERIFY(!saveAChange());
        QTest::qWait(1000);
        QVERIFY(!saveLine()->isVisible());

        // Written: nothing more to say. A later failure is a new one, told again.
        unblockTheFile();
        QVERIFY(saveAChange());
        QTRY_VERIFY(DefaultsStore::waitingChanges().isEmpty());
        QTest::qWait(100);
        QVERIFY(!saveLine()->isVisible());
        blockTheFile();
        QVERIFY(!saveAChange());
        QTRY_VERIFY(saveLine()->isVisible());
        unblockTheFile();
        QVERIFY(saveAChange());
        QTRY_VERIFY(!saveLine()->isVisible());
    }

    void readOnlySettingsFolderIsTold()
    {
        PermissionChecks::Applied checks;
        QVERIFY(checks.holds());
        const QString folder = DefaultsStore::directoryPath();
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const bool saved = saveAChange();
        QTRY_VERIFY(saveLine()->isVisible());
        const QString said = saveText();
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!saved);
        QVERIFY2(said.contains(QStringLiteral("the settings folder %1 cannot be written").arg(folder)), qPrintable(said));
        QVERIFY(saveAChange());
        QTRY_VERIFY(!saveLine()->isVisible());
    }

    // A change that would make the file larger than a read accepts is refused for good: told in the
    // window at once (not only on stderr), and the line goes once a later change of it is written.
    void refusedChangeIsTold()
    {
        const QString filler = QStringLiteral("filler");
        const qint64 room = DefaultsStore::maximumFileSize - QFileInfo(suite().filePath()).size();
        QVERIFY(suite().set(QString(room - 64, QLatin1Char('f')), filler));
        QVERIFY(QFileInfo(suite().filePath()).size() <= DefaultsStore::maximumFileSize);
        QVERIFY(!saveLine()->isVisible());

        QVERIFY(!suite().set(QByteArray(300, 'q'), QuellorModeConfiguration::storageKey()));
        QTRY_VERIFY(saveLine()->isVisible());
        QCOMPARE(saveText(), QStringLiteral("Not saved: your Quellor Mode choice \u2014 it would make the settings "
                                            "file larger than the 4 MiB Rarirad Erud reads back, so the file keeps "
                                            "what it held."));
        QVERIFY(!suite().contains(QuellorModeConfiguration::storageKey()));

        QVERIFY(suite().removeObject(filler));
        QVERIFY(suite().set(QByteArray(300, 'q'), QuellorModeConfiguration::storageKey()));
        QTRY_VERIFY(!saveLine()->isVisible());
        QVERIFY(DefaultsStore::refusedChanges().isEmpty());
    }

    // Another program holding the lock for a moment is ordinary: only a long wait is told.
    void briefLockWaitIsNotTold()
    {
        {
            QLockFile other(suite().filePath() + QStringLiteral(".lock"));
            QVERIFY(other.tryLock(0));
            QVERIFY(!saveAChange());
            QTest::qWait(500);
            QVERIFY(!saveLine()->isVisible());
        }
        QTRY_VERIFY(DefaultsStore::waitingChanges().isEmpty());
        QTest::qWait(SettingsFileNotice::busyGraceMs);
        QVERIFY(!saveLine()->isVisible());

        QLockFile other(suite().filePath() + QStringLiteral(".lock"));
        QVERIFY(other.tryLock(0));
        QVERIFY(!saveAChange());
        QTRY_VERIFY_WITH_TIMEOUT(saveLine()->isVisible(), SettingsFileNotice::busyGraceMs + 5000);
        QVERIFY2(saveText().contains(QStringLiteral("another program (process %1)").arg(QCoreApplication::applicationPid())),
                 qPrintable(saveText()));
        other.unlock();
        QTRY_VERIFY_WITH_TIMEOUT(!saveLine()->isVisible(), 40000);
    }

    // What a start finds in the stores the window reads is set aside and said in the window:
    // a settings record with a member this version does not read, and a damaged standard
    // defaults file (the synced-folder choice and the service addresses).
    void whatStartFindsIsKeptAndSaid_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("kept");
        const QString standard = QStringLiteral("standard.json");
        QTest::newRow("odd member") << "member" << "twelveHour"
                                    << "group.com.tarnwick.horvex.json" + HorvexSettings::keptSettingsSuffix();
        QTest::newRow("standard truncated") << "truncated" << "synced-folder choice" << standard + ".corrupt";
        QTest::newRow("standard binary") << "binary" << "synced-folder choice" << standard + ".corrupt";
        QTest::newRow("standard FIFO") << "fifo" << "synced-folder choice" << standard + ".corrupt";
        QTest::newRow("standard folder") << "folder" << "synced-folder choice" << standard + ".corrupt";
    }
    void whatStartFindsIsKeptAndSaid()
    {
        QFETCH(QString, damage);
        QFETCH(QString, said);
        QFETCH(QString, kept);
        const QString folder = DefaultsStore::directoryPath();
        const QByteArray standard = QFile::encodeName(folder + QStringLiteral("/standard.json"));
        if (damage == QLatin1String("member")) {
            DefaultsStore s = suite();
            QVERIFY(s.set(QByteArray("{\"twelveHour\":\"yes\",\"selectedFaceID\":\"binary\"}"), HorvexSettings::storageKey()));
        } else if (damage == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(standard.constData(), 0600), 0);
        } else if (damage == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(QFile::decodeName(standard)));
        } else {
            QFile f(QFile::decodeName(standard));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damage == QLatin1String("binary") ? QByteArray("\x00\xff\x13\x37", 4)
                                                      : QByteArray("{\"rariradErud.syncedFolder\": \"Sy"));
        }

        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* notice = new SettingsFileNotice(suite(), &window);
        column->addWidget(notice);
        window.resize(800, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString text = notice->findChild<QLabel*>(QStringLiteral("settings-file-notice-text"))->text();
        QVERIFY2(notice->isVisible(), qPrintable(text));
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY2(text.contains(folder + QLatin1Char('/') + kept), qPrintable(text));
        QVERIFY(QFileInfo::exists(folder + QLatin1Char('/') + kept));
        // The rest of the record reads; a damaged file is out of the way.
        if (damage == QLatin1String("member"))
            QCOMPARE(HorvexSettings::load(suite()).selectedFaceID, QStringLiteral("binary"));
        else
            QVERIFY(!QFileInfo::exists(QFile::decodeName(standard)));
    }
};

QTEST_MAIN(tst_SettingsFileNotice)
#include "tst_SettingsFileNotice.moc"
