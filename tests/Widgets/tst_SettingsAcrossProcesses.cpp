// The application saves the settings while the widget side reads them from
// another process: every read must see one whole record, never a torn one.
// The writer is this program started again with "--writer".

#include "ClockWidgetIntent.h"
#include "WidgetTimeline.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {

// Two records that differ everywhere, large enough that a write takes a while.
HorvexSettings record(bool first)
{
    HorvexSettings s;
    s.twelveHour = first;
    s.useUTC = !first;
    s.selectedFaceID = first ? QStringLiteral("binary") : QStringLiteral("spoken");
    s.paletteID = first ? FacePalette::all().at(1).id : FacePalette::all().at(2).id;
    s.faceVariants.insert(QStringLiteral("braun"), first ? QStringLiteral("glass") : QStringLiteral("minimalist"));
    for (int i = 0; i < 400; ++i)
        s.introducedFaceIDs.insert(QStringLiteral("%1-face-%2").arg(first ? "a" : "b").arg(i));
    return s;
}

int runWriter(int rounds)
{
    const HorvexSettings a = record(true), b = record(false);
    // Two writers in a tight loop can keep each other from the lock for over a second on a
    // busy machine; such a save waits in this process and goes out with the next one, so a
    // writer fails only if something it saved is still not written at its end.
    for (int i = 0; i < rounds; ++i)
        (i % 2 ? b : a).save(HorvexSettings::sharedDefaults());
    return DefaultsStore::writePendingChanges().isEmpty() ? 0 : 1;
}

} // namespace

class TestSettingsAcrossProcesses : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }

    void readerNeverSeesATornRecord()
    {
        const HorvexSettings a = HorvexSettings::normalized(record(true));
        const HorvexSettings b = HorvexSettings::normalized(record(false));
        QVERIFY(a != b);
        QVERIFY(record(true).save(HorvexSettings::sharedDefaults()));

        QList<QProcess*> writers;
        for (int i = 0; i < 2; ++i) {
            auto* writer = new QProcess(this);
            writer->setProcessChannelMode(QProcess::ForwardedChannels);
            writer->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), QStringLiteral("150")});
            QVERIFY(writer->waitForStarted());
            writers << writer;
        }

        int reads = 0, seenA = 0, seenB = 0, torn = 0;
        const auto running = [&] {
            for (QProcess* w : writers)
                if (w->state() != QProcess::NotRunning)
                    return true;
            return false;
        };
        const ClockWidgetIntent intent{ClockWidgetKind::compact, WidgetEntity{"braun", {}}, {}, {}, {}};
        while (running()) {
            // What the stored bytes decode to, strictly...
            const auto bytes = HorvexSettings::sharedDefaults().data(HorvexSettings::storageKey());
            try {
                if (!bytes)
                    ++torn;
                else
                    HorvexSettings::decode(*bytes);
            } catch (...) {
                ++torn;
            }
            // ... and what the widget side reads for a timeline.
            const HorvexSettings loaded = FaceProvider{}.timeline(intent).entries.first().settings;
            if (loaded == a)
                ++seenA;
            else if (loaded == b)
                ++seenB;
            else
                ++torn;
            ++reads;
            QCoreApplication::processEvents();
        }
        for (QProcess* w : writers) {
            QCOMPARE(w->exitStatus(), QProcess::NormalExit);
            QCOMPARE(w->exitCode(), 0);
        }
        qInfo("%d reads: %d of one record, %d of the other", reads, seenA, seenB);
        QCOMPARE(torn, 0);
        QVERIFY(reads > 20);
        QVERIFY(seenA > 0 && seenB > 0); // the reads did overlap the writes
    }
};

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--writer") == 0) {
        QCoreApplication app(argc, argv);
        return runWriter(QByteArray(argv[2]).toInt());
    }
    QCoreApplication app(argc, argv);
    TestSettingsAcrossProcesses test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsAcrossProcesses.moc"
