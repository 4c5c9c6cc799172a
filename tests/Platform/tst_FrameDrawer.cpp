// The frame drawer: one lasting thread of the global pool, jobs in order, Qt filling in place
// there, and never taking a place that other threads' fills need.

#include "Platform/Frames/FrameDrawer.h"

#include <QtTest>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using namespace horvex;

namespace {

// Enough large, many-span fills that Qt would hand them to the pool from any other thread.
QImage drawPicture()
{
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 1200, 800);
    gradient.setColorAt(0, QColor(20, 40, 200));
    gradient.setColorAt(1, QColor(230, 120, 10, 180));
    p.fillRect(image.rect(), gradient);
    for (int i = 0; i < 12; ++i) {
        p.setBrush(QColor(40 + i * 15, 200 - i * 10, 90, 120));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(100 + i * 90, 400 + (i % 3) * 60), 240.0 - i * 9, 300.0 - i * 11);
    }
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 90));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("10:09"));
    return image;
}

} // namespace

class FrameDrawerTest : public QObject {
    Q_OBJECT

private slots:
    void jobsRunInOrderOnOneThreadWhereQtFillsInPlace()
    {
        QVERIFY(!FrameDrawer::fillsInPlace());
        FrameDrawer drawer;
        std::vector<int> order;
        std::vector<QThread*> threads;
        std::atomic<int> inPlace{0};
        for (int i = 0; i < 40; ++i)
            drawer.start([&, i] {
                order.push_back(i);
                threads.push_back(QThread::currentThread());
                if (FrameDrawer::fillsInPlace())
                    ++inPlace;
            });
        drawer.waitForDone();
        QCOMPARE(int(order.size()), 40);
        for (int i = 0; i < 40; ++i)
            QCOMPARE(order[size_t(i)], i);
        for (QThread* t : threads) {
            QCOMPARE(t, threads.front());
            QVERIFY(t != QThread::currentThread());
        }
        QCOMPARE(inPlace.load(), 40);

        // A later job still lands on the same thread, so what a face keeps per thread survives.
        QThread* later = nullptr;
        drawer.run([&] { later = QThread::currentThread(); });
        QCOMPARE(later, threads.front());
    }

    void drawsTheSameBytesAsAnyOtherThread()
    {
        const QImage here = drawPicture();
        FrameDrawer drawer;
        QImage there;
        drawer.run([&] { there = drawPicture(); });
        QCOMPARE(there.size(), here.size());
        QVERIFY(there == here);
    }

    void runFromItsOwnJobDoesNotWaitForItself()
    {
        FrameDrawer drawer;
        int inner = 0;
        drawer.run([&] { drawer.run([&] { inner = 7; }); });
        QCOMPARE(inner, 7);
    }

    // Drawers live as long as their views; if they counted against the pool's limit, work
    // (and the fills Qt hands over from other threads) would wait behind them for ever.
    void othersNeverWaitForADrawer()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int limit = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore hold;
        {
            std::vector<std::unique_ptr<FrameDrawer>> drawers;
            QSemaphore started;
            for (int i = 0; i < 3; ++i) {
                drawers.push_back(std::make_unique<FrameDrawer>());
                drawers.back()->start([&] {
                    started.release();
                    hold.acquire();
                });
            }
            QVERIFY(started.tryAcquire(3, 10000)); // every drawer runs at once, past the limit

            QSemaphore ran;
            pool->start([&] { ran.release(); });
            const bool otherRan = ran.tryAcquire(1, 10000);
            hold.release(3);
            drawers.clear(); // each finishes its job, then gives its thread back
            QVERIFY(otherRan);
        }
        // The pool's own count is as it was: no place was lost or gained.
        QTRY_COMPARE(pool->activeThreadCount(), 0);
        pool->setMaxThreadCount(limit);
    }

    void goingAwayFinishesTheJobsGiven()
    {
        std::atomic<int> done{0};
        {
            FrameDrawer drawer;
            for (int i = 0; i < 5; ++i)
                drawer.start([&] {
                    QThread::msleep(20);
                    ++done;
                });
        }
        QCOMPARE(done.load(), 5);
        FrameDrawer neverUsed; // costs no thread until its first job
        Q_UNUSED(neverUsed);
    }

    // A job for an instant runs then, told it is due; whatever needs the drawer sooner (a job
    // given after it, a wait for the jobs, the drawer going) has it run at once instead, told it
    // is not, and in the order given. None of them waits for an instant an hour away.
    void aJobForAnInstantRunsThenOrAtOnceWhenTheDrawerIsNeeded_data()
    {
        QTest::addColumn<QString>("need");
        QTest::newRow("nothing: it waits for its instant") << QString();
        QTest::newRow("a job given after it") << QStringLiteral("job");
        QTest::newRow("a wait for the jobs") << QStringLiteral("wait");
        QTest::newRow("a job run and waited for") << QStringLiteral("run");
        QTest::newRow("the drawer going") << QStringLiteral("going");
    }
    void aJobForAnInstantRunsThenOrAtOnceWhenTheDrawerIsNeeded()
    {
        QFETCH(QString, need);
        const QDeadlineTimer hourAway(3600'000);
        std::vector<QString> order;
        std::mutex mutex;
        std::optional<bool> due;
        bool instantPassed = false;
        {
            FrameDrawer drawer;
            drawer.run([] {}); // the thread taken first, so the job below waits on it
            if (need.isEmpty()) {
                const QDeadlineTimer soon(50);
                drawer.startAt(soon, [&, soon](bool isDue) {
                    std::lock_guard lock(mutex);
                    due = isDue;
                    instantPassed = soon.hasExpired();
                    order.push_back(QStringLiteral("timed"));
                });
                const auto ran = [&] {
                    std::lock_guard lock(mutex);
                    return due.has_value();
                };
                QTRY_VERIFY(ran());
                QVERIFY(*due);
                QVERIFY(instantPassed);
                return;
            }
            drawer.startAt(hourAway, [&](bool isDue) {
                std::lock_guard lock(mutex);
                due = isDue;
                order.push_back(QStringLiteral("timed"));
            });
            const auto after = [&] {
                std::lock_guard lock(mutex);
                order.push_back(QStringLiteral("after"));
            };
            if (need == QLatin1String("job")) {
                drawer.start(after);
                drawer.waitForDone();
            } else if (need == QLatin1String("wait")) {
                drawer.waitForDone();
                after();
            } else if (need == QLatin1String("run")) {
                drawer.run(after);
            }
            // "going": the drawer's end waits for its jobs.
        }
        QVERIFY(!hourAway.hasExpired());
        QVERIFY(due.has_value());
        QVERIFY(!*due);
        QCOMPARE(order.front(), QStringLiteral("timed"));
        QCOMPARE(int(order.size()), need == QLatin1String("going") ? 1 : 2);
    }

    // A job for an instant may give the next one from the drawer itself, as a chain of turns
    // does; a wait for the drawer ends the chain at the link asleep, not at its end.
    void aChainOfInstantsEndsAtTheFirstWait()
    {
        FrameDrawer drawer;
        std::atomic<int> ran{0};
        std::atomic<int> cut{0};
        std::function<void(bool)> link = [&](bool due) {
            if (!due) {
                ++cut;
                return;
            }
            if (++ran < 3)
                drawer.startAt(QDeadlineTimer(10), link);
            else
                drawer.startAt(QDeadlineTimer(3600'000), link);
        };
        drawer.startAt(QDeadlineTimer(0), link);
        QTRY_COMPARE(ran.load(), 3);
        drawer.waitForDone();
        QCOMPARE(ran.load(), 3);
        QCOMPARE(cut.load(), 1);
    }

    // The application waits for the global pool's threads as it goes; a drawer still alive
    // then (a window nobody deleted) must not keep the program from ending.
    void theProgramEndsWithADrawerStillAlive()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FRAME_DRAWER_LEFT_ALIVE"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(10000));
        const bool ended = child.waitForFinished(20000);
        if (!ended)
            child.kill();
        QVERIFY(ended);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // Its job for an instant an hour away ran as the application went, told it was not due.
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("drawn\nnot due"));
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("FRAME_DRAWER_LEFT_ALIVE")) {
        QCoreApplication app(argc, argv);
        auto* leftAlive = new FrameDrawer; // never deleted, as a forgotten window's would be
        leftAlive->run([] { std::printf("drawn\n"); });
        std::fflush(stdout);
        leftAlive->startAt(QDeadlineTimer(3600'000), [](bool due) {
            std::printf(due ? "due\n" : "not due\n");
            std::fflush(stdout);
        });
        return 0;
    }
    QGuiApplication app(argc, argv);
    FrameDrawerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FrameDrawer.moc"
