// The widget host as a whole, in this process: two hosts on one placements
// file, the cap on placed widgets, what the user is told about a damaged file,
// a change that waits for the file's lock, and the local socket that a later
// start hands its widget to (one for the configuration folder however its path
// is spelled, and within a socket's length however long the runtime folder's is).

#include "WidgetHost.h"
#include "WidgetWindow.h"
#include "Platform/Storage/RuntimeDirectory.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <future>
#include <thread>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace horvex;

namespace {

// A shorthand over the shared test helper, used both by the checks and by storedIDs.
QByteArray bytes(const QString& path) { return test::fileBytes(path); }
// QVERIFY returns from this helper alone when the write fails: the failure is recorded, but the
// calling test goes on to its next line.
void write(const QString& path, const QByteArray& contents) { QVERIFY(test::writeFileBytes(path, contents)); }

// Builds a valid placements file with the ids w0 to w(count-1). x runs from 40 to 59 and then
// starts again, so w19 lies at 59 and w20 at 40. The same count gives the same bytes on each call,
// which lets a test compare a file with a second call's result.
QByteArray manyWidgets(int count)
{
    QJsonArray entries;
    for (int i = 0; i < count; ++i)
        entries.append(QJsonObject{{"id", QStringLiteral("w%1").arg(i)},
                                   {"kind", "CompactWidget"},
                                   {"x", 40 + i % 20},
                                   {"y", 40},
                                   {"configuration", QJsonObject{{"face", "binary"}}}});
    return QJsonDocument(QJsonObject{{"version", 1}, {"widgets", entries}}).toJson();
}

// Reads the ids from the JSON itself, not through WidgetPlacements::load, so entries the host does
// not show are counted too. Content that does not parse gives an empty list.
QStringList storedIDs(const QString& path)
{
    QStringList ids;
    for (const QJsonValue& v : QJsonDocument::fromJson(bytes(path)).object().value("widgets").toArray())
        ids << v.toObject().value("id").toString();
    return ids;
}

// Keeps the list's order, so a comparison with storedIDs checks the order in the file as well as
// which widgets are in it.
QStringList ids(const QList<WidgetPlacement>& placements)
{
    QStringList out;
    for (const WidgetPlacement& p : placements)
        out << p.id;
    return out;
}

// A socket left at a name by a process that is gone: bound, never answered.
void plantSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // Strictly less, because the address was zeroed above: at least one zero byte then remains
    // after the copied name and ends it.
    QVERIFY(size_t(native.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // bind makes the socket's entry in the file system, and closing the descriptor does not remove
    // it. As listen is never called, a connection to the name is refused.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Finds the host's message box by its object name among the top-level widgets. Hidden boxes are
// passed over, so one that was closed no longer counts even while its object still exists. Null
// when none is showing.
QMessageBox* noticeBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("widget-host-notice") && w->isVisible())
            return qobject_cast<QMessageBox*>(w);
    return nullptr;
}

// A later start asks from another thread, as another process would, while
// this thread's event loop lets the host answer.
bool handOverWhileRunning(const QString& kind, QString* message)
{
    // Only the pointer to message is captured, so the caller's string must outlive the call; it
    // does, because this function does not return before the other thread has finished.
    auto asked = std::async(std::launch::async, [kind, message] { return WidgetHost::handOver(kind, message); });
    while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    // The future is ready here, so get() does not block. It also orders the other thread's writes
    // before the caller's reading of *message.
    return asked.get();
}

} // namespace

// Each test runs in a new home folder that init() makes and names in the environment, and there
// the hosts find both the placements file and their socket. Hosts are locals of a test, so they
// have ended before cleanup() runs. DISPLAY is part of what tells hosts apart: two on one file can
// run together only under different displays.
class TestWidgetHost : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    // Read when the test object is made, before any test changes the variables. A null array means
    // the variable was not set, an empty one that it was set to nothing; cleanup() needs the
    // difference to put things back as they were.
    const QByteArray m_tmpdir = qgetenv("TMPDIR");
    const QByteArray m_cache = qgetenv("XDG_CACHE_HOME");
    // Worked out anew at each call, since m_home is another folder in each test; it may not be
    // called before init() has run.
    QString path() const { return m_home->path() + QStringLiteral("/rarirad-erud/widgets.json"); }

private slots:
    void initTestCase()
    {
        // No session bus: the hosts here are found through their socket only.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    }
    void init()
    {
        // Replacing the pointer deletes the previous test's folder with everything in it; the
        // hosts that used it are gone by then.
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        // These are set for each test and not just once, because tests change them: one moves
        // DISPLAY to :72, one spells XDG_CONFIG_HOME differently and one removes XDG_RUNTIME_DIR.
        qputenv("XDG_CONFIG_HOME", m_home->path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_home->path().toUtf8());  // a QTemporaryDir is made with mode 0700
        qputenv("DISPLAY", ":71");
    }
    void cleanup()
    {
        // Closing a box hides it, so noticeBox() finds the next one on each round and the loop
        // ends when none is visible.
        while (QMessageBox* box = noticeBox())
            box->close();
        // One turn of the event loop handles what the closing left queued, so that it does not
        // reach into the next test.
        QTest::qWait(0);
        // Only these two variables are put back here: init() does not set them, so a value left by
        // one test would steer the folders of the next.
        if (m_cache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", m_cache);
        if (m_tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdir);
    }

    // Two sessions of one user on one home folder: each host knows the file as
    // it was when it started, and neither drops the other's widgets.
    void twoHostsKeepEachOthersWidgets()
    {
        WidgetHost first(path());
        QVERIFY(first.start());
        // Has to change between the two starts: under the first host's display the second one
        // would find it running and start() would return false.
        qputenv("DISPLAY", ":72");
        WidgetHost second(path());
        QVERIFY(second.start());
        QCOMPARE(first.addWidget("StandardWidget"), WidgetHost::AddOutcome::added);
        QCOMPARE(first.addWidget("ShowcaseWidget"), WidgetHost::AddOutcome::added);
        QCOMPARE(first.addWidget("ShowcaseUtilityWidget"), WidgetHost::AddOutcome::added);
        QCOMPARE(second.addWidget("CompactWidget"), WidgetHost::AddOutcome::added);
        // The second host started when the file held no widgets and does not list the first one's,
        // so its first placement is its own.
        const QString secondsOwn = second.placements().first().id;
        // Sends the signal a window gives after it has been moved, in place of a real drag; the
        // host then stores the position.
        emit second.windows().first()->moved(secondsOwn, QPoint(321, 123));
        // Nothing waits for the lock any more, so the file can be compared at once, without
        // running the event loop.
        QCOMPARE(first.pendingChanges() + second.pendingChanges(), 0);

        // The first host's three were written first and the second's one after them. Had the
        // second written just the list it knew, the file would hold a single id.
        QStringList expected = ids(first.placements()) << secondsOwn;
        QCOMPARE(storedIDs(path()), expected);
        QCOMPARE(WidgetPlacements::load(path()).last().position, QPoint(321, 123));

        second.removeWidget(secondsOwn);
        // The second host's id stands last, so dropping it leaves the first host's three, which
        // the removal must not touch.
        expected.removeLast();
        QCOMPARE(storedIDs(path()), expected);
    }

    // Where a new widget goes, as a table: the first free spot in reading order, a margin from
    // the screen's edges and a gap from every widget; a cascade only when nothing is free.
    void freeSpotInReadingOrder_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRect>>("taken");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1000, 600);
        const QSize small(170, 170);
        // The rows are written in terms of the host's own constants, so a new margin or gap moves
        // the expected points along with it.
        const int m = WidgetHost::margin, g = WidgetHost::gap, c = WidgetHost::cascadeStep;
        QTest::newRow("empty screen: the top-left corner") << screen << small << QList<QRect>{} << QPoint(m, m);
        QTest::newRow("a screen that does not start at 0")
            << QRect(1920, 24, 1000, 600) << small << QList<QRect>{} << QPoint(1920 + m, 24 + m);
        // The widget placed is 364 wide and starts at m, so the first free x is m + 364 + g.
        QTest::newRow("beside the first, a gap apart")
            << screen << small << QList<QRect>{QRect(m, m, 364, 170)} << QPoint(m + 364 + g, m);
        // After the two wide widgets the next x is above 728, and 170 more would pass 830, where
        // the third stands until 929; to its right fewer than 170 are left before 1000. The next
        // spot is under the first widget, which is 170 high, beside the second, which reaches down
        // further.
        QTest::newRow("the row is full: the next row, below the lowest in the way")
            << screen << small
            << QList<QRect>{QRect(m, m, 364, 170), QRect(m + 364 + g, m, 364, 382), QRect(830, m, 100, 100)}
            << QPoint(m, m + 170 + g);
        // The hole is exactly 170 wide with a gap after it, so this also checks that a spot that
        // just fits is taken.
        QTest::newRow("a hole left by a removed widget is filled first")
            << screen << small << QList<QRect>{QRect(m + 170 + g, m, 170, 170), QRect(m + 2 * (170 + g), m, 170, 170)}
            << QPoint(m, m);
        // At x = m a width of 364 would run into the widget that starts at m + 200, so the spot is
        // one gap past that widget's right edge.
        QTest::newRow("a hole too small is passed over")
            << screen << QSize(364, 170) << QList<QRect>{QRect(m + 200, m, 170, 170)}
            << QPoint(m + 200 + 170 + g, m);
        QTest::newRow("a widget on another screen takes no room here")
            << screen << small << QList<QRect>{QRect(1200, m, 170, 170)} << QPoint(m, m);
        // 364 × 382 cannot fit in 300 × 300 at all. With no widget on the screen the cascade has
        // taken no step yet, which leaves the corner itself.
        QTest::newRow("too big for the screen: cascades") << QRect(0, 0, 300, 300) << QSize(364, 382)
                                                          << QList<QRect>{} << QPoint(m, m);
        // Fills the area with 170 × 170 widgets a gap apart, until neither another column nor
        // another row fits inside the margins.
        QList<QRect> full;
        for (int y = m; y + 170 <= 600 - m; y += 170 + g)
            for (int x = m; x + 170 <= 1000 - m; x += 170 + g)
                full.append(QRect(x, y, 170, 170));
        // The shift is one cascade step for each widget on the screen and starts over after 12: 11
        // widgets shift by 11 steps, 12 by none, 15 by 3.
        QTest::newRow("a full screen cascades by the widgets on it")
            << screen << small << full << QPoint(m, m) + QPoint(c, c) * (int(full.size()) % 12);
    }

    void freeSpotInReadingOrder()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, size);
        QFETCH(QList<QRect>, taken);
        QFETCH(QPoint, expected);
        const QPoint spot = WidgetHost::freeSpot(area, size, taken);
        QCOMPARE(spot, expected);
    }

    // Whatever was added and removed before, a new widget overlaps none of those placed.
    void addedWidgetsNeverOverlap()
    {
        WidgetHost host(path());
        QVERIFY(host.start());
        // As many as the test screen (800 × 600) holds side by side.
        const QStringList kinds{"StandardWidget", "CompactWidget", "CompactUtilityWidget", "CompactWidget"};
        // Compares each pair of windows once, by the frame, so window borders count too. The list
        // is read again at each call and so covers widgets added later.
        const auto noOverlap = [&host] {
            const QList<WidgetWindow*>& w = host.windows();
            for (qsizetype i = 0; i < w.size(); ++i)
                for (qsizetype j = i + 1; j < w.size(); ++j)
                    if (w[i]->frameGeometry().intersects(w[j]->frameGeometry()))
                        return false;
            return true;
        };
        for (const QString& kind : kinds)
            QCOMPARE(host.addWidget(kind), WidgetHost::AddOutcome::added);
        QVERIFY(noOverlap());
        // The case: three placed, the second removed, another added.
        const QString second = host.placements().at(1).id;
        // Copied before the removal, after which index 1 is a different widget.
        const QPoint hole = host.placements().at(1).position;
        host.removeWidget(second);
        QCOMPARE(host.addWidget("CompactWidget"), WidgetHost::AddOutcome::added);
        QVERIFY(noOverlap());
        // The removed widget was a CompactWidget as well, so the hole has just the size the new
        // one needs. The new one is last in the list although it stands in the second one's place.
        QCOMPARE(host.placements().last().position, hole);
        // The file says the same.
        const QList<WidgetPlacement> stored = WidgetPlacements::load(path());
        QCOMPARE(stored.size(), host.placements().size());
        QCOMPARE(stored.last().position, hole);
        // Every one on the screen, clear of its edges.
        const QRect inner = QGuiApplication::primaryScreen()->availableGeometry().adjusted(
            WidgetHost::margin, WidgetHost::margin, -WidgetHost::margin, -WidgetHost::margin);
        for (WidgetWindow* w : host.windows())
            QVERIFY2(inner.contains(w->frameGeometry()), qPrintable(w->objectName()));
    }

    void placedWidgetsAreCapped()
    {
        // Far above the cap of 64, so the host must choose what to show and say so.
        write(path(), manyWidgets(2000));
        WidgetHost host(path());
        QVERIFY(host.start());
        QCOMPARE(host.windows().size(), WidgetPlacements::maximumCount);
        // One notice for the whole file, not one for each widget left out, and it names both the
        // number in the file and the cap.
        QCOMPARE(host.notices().size(), 1);
        QVERIFY2(host.notices().first().contains("2000") && host.notices().first().contains("64"),
                 qPrintable(host.notices().first()));
        QVERIFY(noticeBox());
        QCOMPARE(noticeBox()->text(), host.notices().first());

        QCOMPARE(host.addWidget("CompactWidget"), WidgetHost::AddOutcome::full);
        QCOMPARE(host.windows().size(), WidgetPlacements::maximumCount);
        QVERIFY(WidgetHost::refusal(WidgetHost::AddOutcome::full, "CompactWidget").contains("64"));
        // The widgets not shown stay in the file.
        emit host.windows().first()->moved("w0", QPoint(500, 500));
        // The move makes the host write the file while it shows only 64 of the widgets; writing
        // just those would lose the other 1936.
        QCOMPARE(storedIDs(path()).size(), 2000);
        // A place freed is a place to add.
        host.removeWidget("w1");
        // The cap counts the widgets this host has placed, not the entries in the file: 1999 are
        // still stored when this add succeeds, and it brings them back to 2000.
        QCOMPARE(host.addWidget("CompactWidget"), WidgetHost::AddOutcome::added);
        QCOMPARE(storedIDs(path()).size(), 2000);
    }

    void aDamagedFileIsToldAndKeptAside()
    {
        // Cut off in the middle of a key, as a file that was only partly written would be.
        write(path(), "{\"version\": 1, \"widgets\": [{\"id\": \"a\", \"ki");
        WidgetHost host(path());
        QVERIFY(host.start());
        QVERIFY(host.windows().isEmpty());
        const QString aside = path() + QStringLiteral(".corrupt");
        // The aside copy holds the damaged bytes unchanged, so whatever can still be read in them
        // remains for the user.
        QCOMPARE(bytes(aside), QByteArray("{\"version\": 1, \"widgets\": [{\"id\": \"a\", \"ki"));
        QCOMPARE(host.notices().size(), 1);
        QVERIFY2(host.notices().first().contains("damaged") && host.notices().first().contains(aside),
                 qPrintable(host.notices().first()));
        QVERIFY(noticeBox() && noticeBox()->text().contains(aside));
        // Widgets placed now are kept in a new file.
        QCOMPARE(host.addWidget("CompactWidget"), WidgetHost::AddOutcome::added);
        QCOMPARE(storedIDs(path()), ids(host.placements()));
        // Saving to the new file is not a second problem, so no further notice appears.
        QCOMPARE(host.notices().size(), 1);
    }

    void aFileThatCannotBeOpenedIsLeftAlone()
    {
        if (::geteuid() == 0)
            QSKIP("root opens a file of mode 0200 all the same");
        write(path(), manyWidgets(2));
        // Writing is allowed and reading is not, so the system itself would not stop the host from
        // replacing content it never saw; the host has to hold back by itself.
        QVERIFY(QFile::setPermissions(path(), QFileDevice::WriteOwner));
        WidgetHost host(path());
        QVERIFY(host.start());
        QVERIFY(host.notices().first().contains("cannot be opened"));
        QCOMPARE(host.addWidget("CompactWidget"), WidgetHost::AddOutcome::added);
        // The widget is placed on the screen all the same; only its change waits.
        QCOMPARE(host.pendingChanges(), 1);
        // Needed before the test can read the file. The comparison follows with no event loop in
        // between and while the host still exists, so the waiting change is not yet written.
        QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(bytes(path()), manyWidgets(2));
    }

    void aChangeWaitsForTheLockWithoutBlocking()
    {
        WidgetHost host(path());
        QVERIFY(host.start());
        // No file was written yet, so its folder may not exist, and a lock file cannot be made in
        // a missing folder.
        QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
        // The lock's name is the placements file's with .lock added. A QLockFile held in this same
        // process shuts out the host's own just as another process's would.
        QLockFile other(path() + QStringLiteral(".lock"));
        QVERIFY(other.tryLock(0));
        QCOMPARE(host.addWidget("CompactWidget"), WidgetHost::AddOutcome::added);
        QCOMPARE(host.windows().size(), 1);
        QCOMPARE(host.pendingChanges(), 1);
        QVERIFY(!QFileInfo::exists(path()));
        other.unlock();
        // Runs the event loop until the count reaches 0, which gives the host its chance to try
        // again now that the lock is free.
        QTRY_COMPARE(host.pendingChanges(), 0);
        QCOMPARE(storedIDs(path()), ids(host.placements()));
    }

    void aChangeStillWaitingIsWrittenWhenTheHostEnds()
    {
        QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
        QLockFile other(path() + QStringLiteral(".lock"));
        QStringList placed;
        // Declared outside the block so that the thread outlives the host, whose destructor runs
        // at the closing brace while the lock is still held.
        std::thread release;
        {
            WidgetHost host(path());
            QVERIFY(host.start());
            QVERIFY(other.tryLock(0));
            QCOMPARE(host.addWidget("CompactWidget"), WidgetHost::AddOutcome::added);
            QCOMPARE(host.pendingChanges(), 1);
            // Copied now, because the host is gone by the time the file is checked.
            placed = ids(host.placements());
            // The other writer finishes while the host is ending.
            release = std::thread([&other] {
                // Long enough for the destructor to meet a held lock: it has to wait for the lock
                // and then write, not give up at the first try.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                other.unlock();
            });
        }
        // Must come before the locals end: destroying a thread that was not joined ends the
        // program, and the thread still uses the lock object.
        release.join();
        QCOMPARE(storedIDs(path()), placed);
    }

    void aLaterStartHandsItsWidgetToTheRunningHost()
    {
        WidgetHost host(path());
        QVERIFY(host.start());
        const QString channel = WidgetHost::channelPath(path());
        // The folder is compared in its canonical form, since the temporary folder's path may
        // itself lead through a link.
        QCOMPARE(QFileInfo(channel).absolutePath(), QDir(m_home->path()).canonicalPath());
        QVERIFY(RuntimeDirectory::holdsOwn(channel, RuntimeDirectory::EntryKind::socket));

        // A second host for the same display does not start beside it.
        WidgetHost again(path());
        QVERIFY(!again.start());

        QString message;
        QVERIFY(handOverWhileRunning("ShowcaseWidget", &message));
        QCOMPARE(host.windows().size(), 1);
        QCOMPARE(host.placements().first().kind, QStringLiteral("ShowcaseWidget"));
        QCOMPARE(storedIDs(path()), ids(host.placements()));

        // The running host's refusal reaches the asker as text, and no window is added for it.
        QVERIFY(!handOverWhileRunning("NoSuchWidget", &message));
        QVERIFY2(message.contains("unknown widget kind"), qPrintable(message));
        // One widget is placed already, so this adds just as many as are left up to the cap.
        while (host.windows().size() < WidgetPlacements::maximumCount)
            QCOMPARE(host.addWidget("CompactWidget"), WidgetHost::AddOutcome::added);
        QVERIFY(!handOverWhileRunning("CompactWidget", &message));
        // A later start is told the same words as an add within the host gets.
        QCOMPARE(message, WidgetHost::refusal(WidgetHost::AddOutcome::full, "CompactWidget"));
        QCOMPARE(host.windows().size(), WidgetPlacements::maximumCount);
    }

    // XDG_CONFIG_HOME spelled another way names the same folder, and so the same host.
    void oneHostHoweverTheFolderIsSpelled_data()
    {
        QTest::addColumn<QString>("spelling");
        for (const QString& spelling : test::otherFolderSpellings())
            QTest::newRow(qPrintable(spelling)) << spelling;
    }
    void oneHostHoweverTheFolderIsSpelled()
    {
        QFETCH(QString, spelling);
        const QString plain = test::spelledFolder(m_home->path(), "plain");
        const QString other = test::spelledFolder(m_home->path(), spelling);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(plain));
        // filePath() reads XDG_CONFIG_HOME when it is called, so the variable has to be set before
        // this line and changed only after the host has started.
        WidgetHost host(WidgetPlacements::filePath());
        QVERIFY(host.start());

        qputenv("XDG_CONFIG_HOME", QFile::encodeName(other));
        // Without an argument the socket's path comes from the folder as now spelled, with one
        // from the plain spelling; they must be equal for a later start to find the host.
        QCOMPARE(WidgetHost::channelPath(), WidgetHost::channelPath(plain + "/rarirad-erud/widgets.json"));
        WidgetHost again(WidgetPlacements::filePath());
        QVERIFY2(!again.start(), "a second host started on the same folder");
        QString message;
        QVERIFY2(handOverWhileRunning("CompactWidget", &message), qPrintable(message));
        QCOMPARE(host.windows().size(), 1);
    }

    // A session without XDG_RUNTIME_DIR whose usual fallback is taken uses a folder in the cache
    // folder; when that path is too long for a socket's, the socket lies in a short private
    // folder instead, and a later start still finds the host there.
    void aLongRuntimeFolderStillFindsTheRunningHost()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        const QString temporary = m_home->path() + "/tmp";
        // The temporary folder must exist, or the file that blocks the fallback's name could not
        // be written into it.
        QVERIFY(QDir().mkpath(temporary));
        qputenv("TMPDIR", QFile::encodeName(temporary));
        // Someone else made the usual fallback's name first.
        const passwd* user = ::getpwuid(::geteuid());
        QVERIFY(user);
        write(temporary + "/runtime-" + QString::fromLocal8Bit(user->pw_name), "taken");
        // The two names with their slashes add 122 bytes to the home folder's path, more than the
        // 108 a socket address holds on Linux.
        const QString cache = m_home->path() + "/" + QString(60, u'c') + "/" + QString(60, u'd');
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        // Makes sure the blocked name really led to the cache folder; otherwise the rest would
        // pass without testing a long path.
        QVERIFY2(RuntimeDirectory::path().startsWith(cache), qPrintable(RuntimeDirectory::path()));
        // The socket's name in that folder would not fit.
        QVERIFY(QFile::encodeName(RuntimeDirectory::path() + "/rarirad-erud-widgets-0123456789abcdef").size() >
                RuntimeDirectory::maximumSocketPathBytes);

        WidgetHost host(path());
        QVERIFY(host.start());
        const QString channel = WidgetHost::channelPath(path());
        QVERIFY2(!channel.isEmpty() && QFile::encodeName(channel).size() <= RuntimeDirectory::maximumSocketPathBytes,
                 qPrintable(channel));
        QVERIFY(RuntimeDirectory::holdsOwn(channel, RuntimeDirectory::EntryKind::socket));
        const QFileInfo folder(QFileInfo(channel).absolutePath());
        QCOMPARE(folder.ownerId(), ::geteuid());
        // The mask takes in every right of the group and of others, and the result must be empty:
        // the folder is open to its owner alone.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther |
                                         QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());

        // Both hosts must arrive at the same short folder independently, since the long path they
        // start from cannot hold the socket.
        WidgetHost again(path());
        QVERIFY2(!again.start(), "a second host started on the same folder");
        QString message;
        QVERIFY2(handOverWhileRunning("ShowcaseWidget", &message), qPrintable(message));
        QCOMPARE(host.windows().size(), 1);
    }

    void whatIsPlantedAtTheSocketIsNotTrusted_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a plain file") << "file";
        QTest::newRow("a link") << "link";
        QTest::newRow("a socket nobody answers") << "stale";
        QTest::newRow("another user's socket") << "foreign";
        QTest::newRow("an empty folder") << "empty folder";
        QTest::newRow("a folder with something in it") << "full folder";
    }
    void whatIsPlantedAtTheSocketIsNotTrusted()
    {
        QFETCH(QString, planted);
        // The path is known before any host runs, so something can be put there first.
        const QString channel = WidgetHost::channelPath(path());
        if (planted == "file") {
            write(channel, "not a host");
        } else if (planted == "link") {
            write(m_home->path() + "/target", "keep me");
            QVERIFY(QFile::link(m_home->path() + "/target", channel));
        } else if (planted.endsWith("folder")) {
            // Covers both folder rows; the full one also gets a file that must survive.
            QVERIFY(QDir().mkpath(channel));
            if (planted == "full folder")
                write(channel + "/inside", "keep me");
        } else {
            // Both remaining rows start from the same dead socket; the foreign one then changes
            // its owner.
            plantSocket(channel);
            if (planted == "foreign") {
                if (::geteuid() != 0)
                    QSKIP("only root can give a socket to another user");
                QCOMPARE(::chown(QFile::encodeName(channel).constData(), 65534, 65534), 0);
                QVERIFY(!RuntimeDirectory::holdsOwn(channel, RuntimeDirectory::EntryKind::socket));
                // Nothing is handed to a socket of another user's.
                QString message;
                // Called directly and not through handOverWhileRunning: no host runs in this
                // thread yet, so there is no event loop to keep going.
                QVERIFY(!WidgetHost::handOver("CompactWidget", &message));
            }
        }
        // Whatever was put there, the host must clear the name and bind a socket of its own that a
        // later start can reach.
        WidgetHost host(path());
        QVERIFY(host.start());
        QVERIFY(RuntimeDirectory::holdsOwn(channel, RuntimeDirectory::EntryKind::socket));
        QString message;
        QVERIFY2(handOverWhileRunning("CompactWidget", &message), qPrintable(message));
        QCOMPARE(host.windows().size(), 1);
        // The host must replace the link itself; writing through it would have changed the file it
        // points to.
        if (planted == "link")
            QCOMPARE(bytes(m_home->path() + "/target"), QByteArray("keep me"));
        // Nothing of the user's is thrown away: a folder with something in it is moved aside.
        if (planted == "full folder")
            QCOMPARE(bytes(channel + ".moved-aside/inside"), QByteArray("keep me"));
    }
};

QTEST_MAIN(TestWidgetHost)
#include "tst_WidgetHost.moc"
