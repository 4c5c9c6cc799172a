// Two processes share one synced folder: this test's own sync controller and a
// peer program with its own. Saves travel through the folder and its watcher;
// stale, equal, far-future, newer-schema and undecodable records each get the
// treatment they must; a writer killed in the middle of saving never leaves a
// record that cannot be read.
#include "Display/DisplayConfigurationSync.h"
#include "Platform/Storage/CloudKeyValueStore.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {

using Status = DisplaySyncStatus;
const QString key = DisplayConfigurationSyncController::storageKey();
// The folder has gone quiet and been read well within this; the rest is room
// for a loaded machine to schedule two sanitized processes.
constexpr int adoptionTimeoutMs = CloudKeyValueStore::settleDelayMs + 15000;

struct Report {
    QString kind;
    int status = -1;
    QString preset;
    double stamp = 0;
};

Report parse(const QString& line)
{
    const QStringList w = line.split(QLatin1Char(' '));
    return {w.value(0), w.value(1).toInt(), w.value(2), w.value(3).toDouble()};
}

class Peer {
public:
    Peer(const QString& configHome, const QString& cloudDir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        env.insert(QStringLiteral("RARIRAD_ERUD_CLOUD_DIR"), cloudDir);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(HORVEX_SYNC_PEER_PATH), QStringList());
    }
    ~Peer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void send(const QString& line) { process.write((line + QLatin1Char('\n')).toUtf8()); }
    // The next report of this kind, waiting while the event loop runs (so this
    // process's own watcher keeps working); an empty report on time-out.
    Report next(const QString& kind, int timeoutMs = 10000)
    {
        Report found;
        (void)QTest::qWaitFor(
            [&] {
                while (process.canReadLine() || process.bytesAvailable() > 0) {
                    if (!process.canReadLine()) {
                        process.waitForReadyRead(10);
                        if (!process.canReadLine())
                            break;
                    }
                    lines.append(QString::fromUtf8(process.readLine()).trimmed());
                }
                for (qsizetype i = 0; i < lines.size(); ++i)
                    if (lines[i].startsWith(kind + QLatin1Char(' ')) || lines[i] == kind) {
                        found = parse(lines.takeAt(i));
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
    Report call(const QString& line, const QString& kind)
    {
        send(line);
        return next(kind);
    }

    QProcess process;
    QStringList lines;
};

} // namespace

class TestDisplaySyncPeers : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_cloudDir;
    Date m_clock;
    std::shared_ptr<CloudKeyValueStore> m_cloud;
    std::unique_ptr<DisplayConfigurationSyncController> m_controller;

    QString peerHome(const QString& name) const { return m_dir->filePath(name); }

    // This process's controller on its own local store and the shared folder.
    void startHere()
    {
        m_cloud = std::make_shared<CloudKeyValueStore>(m_cloudDir);
        m_controller = std::make_unique<DisplayConfigurationSyncController>(
            *DefaultsStore::suite(QStringLiteral("group.com.tarnwick.horvex")), m_cloud, [this] { return m_clock; });
    }
    DisplayConfiguration preset(const QString& id) const
    {
        DisplayConfiguration c = m_controller->configuration();
        c.presetID = id;
        c.tiles = DashboardPresetCatalog::resolved(id).tileContents;
        return c;
    }
    QString stampArgument(Date d) const { return QString::number(d.secondsSinceReferenceDate, 'f', 3); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_cloudDir = m_dir->filePath(QStringLiteral("synced"));
        QVERIFY(QDir().mkpath(m_cloudDir));
        qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("here")).toUtf8());
        // A whole number of milliseconds, so stamps pass through text exactly.
        m_clock = Date(std::round(Date::now().secondsSinceReferenceDate * 1000) / 1000);
        startHere();
    }
    void cleanup()
    {
        m_controller.reset();
        m_cloud.reset();
        m_dir.reset();
    }

    void saveTravelsBothWays()
    {
        Peer peer(peerHome("peer"), m_cloudDir);
        QCOMPARE(peer.call("start", "state").kind, QStringLiteral("state"));

        QElapsedTimer timer;
        timer.start();
        const Report saved = peer.call("save coast", "saved");
        QCOMPARE(saved.status, int(Status::savedToICloud));
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->configuration().presetID, QStringLiteral("coast"), adoptionTimeoutMs);
        qInfo("adopted here %lld ms after the peer's save", timer.elapsed());
        QCOMPARE(m_controller->status(), Status::updatedFromICloud);
        QCOMPARE(m_controller->configuration().modifiedAt.secondsSinceReferenceDate, saved.stamp);
        // Adopted copies are kept on this computer too.
        const auto local = DefaultsStore::suite(QStringLiteral("group.com.tarnwick.horvex"))->data(key);
        QVERIFY(local);
        QCOMPARE(DisplayConfiguration::decode(*local), m_controller->configuration());

        m_clock = m_clock.addingTimeInterval(3600);  // an hour after the peer's save
        QCOMPARE(m_controller->save(preset("night-sky")), Status::savedToICloud);
        const Report adopted = peer.next("adopted", adoptionTimeoutMs + 1000);
        QCOMPARE(adopted.preset, QStringLiteral("night-sky"));
        QCOMPARE(adopted.stamp, m_clock.secondsSinceReferenceDate);
    }

    void recordsTheReaderMustNotAdopt_data()
    {
        QTest::addColumn<double>("offset");  // the peer's stamp against ours, seconds
        QTest::newRow("stale") << -60.0;
        QTest::newRow("equal stamp") << 0.0;
    }
    void recordsTheReaderMustNotAdopt()
    {
        QFETCH(double, offset);
        QCOMPARE(m_controller->save(preset("world")), Status::savedToICloud);
        Peer peer(peerHome("peer"), m_cloudDir);
        peer.call("start", "state");
        QSignalSpy announced(m_cloud.get(), &CloudKeyValueStore::didChangeExternally);
        int adoptions = 0;
        m_controller->onExternalChange = [&adoptions](const DisplayConfiguration&) { ++adoptions; };
        peer.call("clock " + stampArgument(m_clock.addingTimeInterval(offset)), "clock");
        QCOMPARE(peer.call("save coast", "saved").status, int(Status::savedToICloud));
        QTRY_VERIFY_WITH_TIMEOUT(announced.count() >= 1, adoptionTimeoutMs);
        QCOMPARE(adoptions, 0);
        QCOMPARE(m_controller->configuration().presetID, QStringLiteral("world"));
        QCOMPARE(m_controller->status(), Status::savedToICloud);
    }

    void farFutureStampCountsAsNow()
    {
        Peer peer(peerHome("peer"), m_cloudDir);
        peer.call("start", "state");
        // The peer's clock runs ten days ahead.
        peer.call("clock " + stampArgument(m_clock.addingTimeInterval(10 * 86400)), "clock");
        peer.call("save coast", "saved");
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->configuration().presetID, QStringLiteral("coast"), adoptionTimeoutMs);
        QCOMPARE(m_controller->configuration().modifiedAt, m_clock);

        // So a save made two minutes later on a machine with a right clock is newer.
        m_clock = m_clock.addingTimeInterval(60);
        peer.call("clock " + stampArgument(m_clock.addingTimeInterval(60)), "clock");
        peer.call("save daylight", "saved");
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->configuration().presetID, QStringLiteral("daylight"), adoptionTimeoutMs);
    }

    void newerSchemaIsKept()
    {
        QCOMPARE(m_controller->save(preset("world")), Status::savedToICloud);
        Peer peer(peerHome("peer"), m_cloudDir);
        peer.call("start", "state");
        const QByteArray newer = R"({"schemaVersion":4,"presetID":"aurora-wall","modifiedAt":1e9})";
        QCOMPARE(peer.call("raw " + QString::fromLatin1(newer.toBase64()), "wrote").kind, QStringLiteral("wrote"));
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->status(), Status::newerVersionKept, adoptionTimeoutMs);
        QCOMPARE(m_controller->configuration().presetID, QStringLiteral("world"));

        // Our save stays on this computer; the newer record is not overwritten.
        m_clock = m_clock.addingTimeInterval(60);
        QCOMPARE(m_controller->save(preset("coast")), Status::newerVersionKept);
        QCOMPARE(m_cloud->data(key), std::optional<QByteArray>(newer));
        QCOMPARE(DisplayConfiguration::decode(*DefaultsStore::suite("group.com.tarnwick.horvex")->data(key)).presetID,
                 QStringLiteral("coast"));
        // A process starting now reports it too, and pushes nothing over it.
        Peer late(peerHome("late"), m_cloudDir);
        QCOMPARE(late.call("start", "state").status, int(Status::newerVersionKept));
        QCOMPARE(m_cloud->data(key), std::optional<QByteArray>(newer));
    }

    void undecodableRecordIsIgnored()
    {
        QCOMPARE(m_controller->save(preset("world")), Status::savedToICloud);
        Peer peer(peerHome("peer"), m_cloudDir);
        peer.call("start", "state");
        peer.call("raw " + QString::fromLatin1(QByteArray("{\"presetID\":\"coa").toBase64()), "wrote");
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->status(), Status::usingLocalFallback, adoptionTimeoutMs);
        QCOMPARE(m_controller->configuration().presetID, QStringLiteral("world"));
        // A process starting now counts it as absent and keeps its own (default) copy.
        Peer late(peerHome("late"), m_cloudDir);
        const Report started = late.call("start", "state");
        QCOMPARE(started.status, int(Status::usingLocalFallback));
        QCOMPARE(started.preset, QStringLiteral("now"));
    }

    void tornFileNeverBreaksTheReader()
    {
        QCOMPARE(m_controller->save(preset("world")), Status::savedToICloud);
        const QString path = m_cloudDir + "/" + CloudKeyValueStore::fileName();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        file.close();
        QSignalSpy announced(m_cloud.get(), &CloudKeyValueStore::didChangeExternally);

        // A share that writes in place, caught halfway by another writer's new record.
        DisplayConfiguration coast = preset("coast");
        coast.modifiedAt = m_clock.addingTimeInterval(30);
        QJsonObject object = QJsonDocument::fromJson(whole).object();
        object.insert(key, QJsonObject{{"data", QString::fromLatin1(coast.encode().toBase64())}});
        const QByteArray next = QJsonDocument(object).toJson();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(next.left(next.size() / 2));
        file.flush();
        QTest::qWait(CloudKeyValueStore::settleDelayMs * 3);
        QCOMPARE(announced.count(), 0);
        QCOMPARE(m_controller->configuration().presetID, QStringLiteral("world"));
        // Readers see the last good record meanwhile.
        QCOMPARE(DisplayConfiguration::decode(*m_cloud->data(key)).presetID, QStringLiteral("world"));

        file.write(next.mid(next.size() / 2));
        file.close();
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->configuration().presetID, QStringLiteral("coast"), adoptionTimeoutMs);
    }

    void killedWriterLeavesAReadableRecord()
    {
        auto* random = QRandomGenerator::global();
        QCOMPARE(m_controller->save(preset("night-sky")), Status::savedToICloud);
        for (int round = 0; round < 6; ++round) {
            const QString before = DisplayConfiguration::decode(*m_cloud->data(key)).presetID;
            Peer writer(peerHome(QStringLiteral("writer%1").arg(round)), m_cloudDir);
            writer.call("start", "state");
            QCOMPARE(writer.call("hammer", "hammering").kind, QStringLiteral("hammering"));
            QTest::qWait(int(random->bounded(20, 250)));
            writer.process.kill();
            QVERIFY(writer.process.waitForFinished(5000));

            // The file is whole, and the record in it decodes, here...
            QFile file(m_cloudDir + "/" + CloudKeyValueStore::fileName());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QJsonParseError error{};
            QJsonDocument::fromJson(file.readAll(), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            const std::optional<QByteArray> record = m_cloud->data(key);
            QVERIFY(record);
            const DisplayConfiguration read = DisplayConfiguration::decode(*record);
            // Either the record from before or one the writer finished.
            QVERIFY2(QStringList({before, "coast", "world", "daylight"}).contains(read.presetID), qPrintable(read.presetID));

            // ...and in a process that starts afterwards, which can also still write.
            Peer reader(peerHome(QStringLiteral("reader%1").arg(round)), m_cloudDir);
            const Report started = reader.call("start", "state");
            QCOMPARE(started.status, int(Status::updatedFromICloud));
            QCOMPARE(started.preset, read.presetID);
            // A save that cannot take the folder's lock within its wait reports "this device
            // only" (never success). That happens on a busy machine, and for as long as a lock
            // counts as live when the writer was killed in the instant between making the lock
            // file and writing its name in it. The newcomer may try again until such a lock has
            // gone stale, but it must get through.
            QDeadlineTimer staleLockGone(CloudKeyValueStore::staleLockMs + 5000);
            int saved = reader.call("save forecast", "saved").status;
            while (saved != int(Status::savedToICloud) && !staleLockGone.hasExpired())
                saved = reader.call("save forecast", "saved").status;
            QCOMPARE(saved, int(Status::savedToICloud));
        }
        // This process followed along and was never left without a configuration.
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->configuration().presetID, QStringLiteral("forecast"), adoptionTimeoutMs);
    }
};

QTEST_GUILESS_MAIN(TestDisplaySyncPeers)
#include "tst_DisplaySyncPeers.moc"
