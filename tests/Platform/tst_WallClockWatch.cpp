// The wall-clock watch: a new time zone is told once, whether its link is replaced (as
// timedatectl does) or the zone file is copied over; nothing else in the zone's folder is. The
// kernel's timer that reports clock steps is armed (setting this machine's clock to show a step
// is not something a test may do; the widget tests show what follows from the report).

#include "Platform/Desktop/WallClockWatch.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {

// Long enough for the file watch to have said anything it would say.
constexpr int quietMs = 300;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Points `link` at `target` in one step, as timedatectl does: a new link renamed over the old.
bool relink(const QString& target, const QString& link)
{
    const QString next = link + QStringLiteral(".next");
    return QFile::link(target, next) && ::rename(QFile::encodeName(next).constData(), QFile::encodeName(link).constData()) == 0;
}

} // namespace

class tst_WallClockWatch : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_etc;
    QString m_zones;

    QString zoneFile() const { return m_etc + QStringLiteral("/localtime"); }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_etc = m_root->path() + QStringLiteral("/etc");
        m_zones = m_root->path() + QStringLiteral("/zoneinfo");
        QVERIFY(QDir().mkpath(m_etc) && QDir().mkpath(m_zones + QStringLiteral("/Europe")));
        QVERIFY(writeFile(m_zones + QStringLiteral("/Europe/Berlin"), "TZif Berlin"));
        QVERIFY(writeFile(m_zones + QStringLiteral("/Europe/Lisbon"), "TZif Lisbon"));
        QVERIFY(QFile::link(m_zones + QStringLiteral("/Europe/Berlin"), zoneFile()));
    }

    void theKernelReportsClockSteps()
    {
        WallClockWatch watch(zoneFile());
        QVERIFY(watch.watchesSteps());
        // Armed so that only a step ends it: nothing is told while the clock runs on.
        QSignalSpy changed(&watch, &WallClockWatch::changed);
        QTest::qWait(quietMs);
        QCOMPARE(changed.size(), 0);
    }

    void aNewZoneIsToldOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the link replaced") << "relink";
        QTest::newRow("the zone file copied over") << "copy";
        QTest::newRow("the link removed") << "remove";
    }
    void aNewZoneIsToldOnce()
    {
        QFETCH(QString, how);
        if (how == QLatin1String("copy")) {
            QVERIFY(QFile::remove(zoneFile()));
            QVERIFY(QFile::copy(m_zones + QStringLiteral("/Europe/Berlin"), zoneFile()));
        }
        WallClockWatch watch(zoneFile());
        QSignalSpy changed(&watch, &WallClockWatch::changed);
        if (how == QLatin1String("relink"))
            QVERIFY(relink(m_zones + QStringLiteral("/Europe/Lisbon"), zoneFile()));
        else if (how == QLatin1String("copy"))
            QVERIFY(writeFile(zoneFile(), "TZif Lisbon"));
        else
            QVERIFY(QFile::remove(zoneFile()));
        QTRY_COMPARE(changed.size(), 1);
        QTest::qWait(quietMs);
        QCOMPARE(changed.size(), 1);
    }

    void otherFilesBesideTheZoneAreNotTold()
    {
        WallClockWatch watch(zoneFile());
        QSignalSpy changed(&watch, &WallClockWatch::changed);
        QVERIFY(writeFile(m_etc + QStringLiteral("/resolv.conf"), "nameserver 127.0.0.1\n"));
        QVERIFY(writeFile(m_etc + QStringLiteral("/resolv.conf"), "nameserver 127.0.0.2\n"));
        // The same zone again, through a new link: no change.
        QVERIFY(relink(m_zones + QStringLiteral("/Europe/Berlin"), zoneFile()));
        QTest::qWait(quietMs);
        QCOMPARE(changed.size(), 0);
        // And a real change after them is still told.
        QVERIFY(relink(m_zones + QStringLiteral("/Europe/Lisbon"), zoneFile()));
        QTRY_COMPARE(changed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_WallClockWatch)
#include "tst_WallClockWatch.moc"
