#include "Platform/Frames/FrameDrawer.h"

#include "Platform/Frames/FreeHeap.h"
#include "Platform/ThreadChecker.h"
#include "Platform/ThreadKept.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>

namespace horvex {

namespace {

// Lets go of what the faces drawn on this thread keep. Pictures let go on a pool thread return to
// that thread's own heap, where they stay mapped for whatever that thread draws next; handed back
// to the system, they do not count against the program while nothing needs them.
void letGoOfKeptHere()
{
    threadkept::releaseAll();
    freeheap::handBack();
}

// A thread a drawer gave back waits idle in the pool until the pool's expiry, then ends. As it
// ends, what Qt and the C library kept for it (its fonts and glyphs, its heap's small blocks) is
// freed into that thread's heap, where nothing hands it back: tens of megabytes after a few
// hundred faces opened one after another. Once the threads given back have had time to end, the
// free heap is handed back, once, on the application's thread: the timer is armed only as a
// drawer ends and restarted by the next, so a clock at rest is not woken by it.
void handBackOnceIdleThreadsEnded()
{
    QCoreApplication* app = QCoreApplication::instance();
    const int expiry = QThreadPool::globalInstance()->expiryTimeout();
    if (!app || expiry < 0)
        return; // threads that never end keep nothing to hand back
    QMetaObject::invokeMethod(app, [expiry] {
        static QPointer<QTimer> timer;
        if (!timer) {
            timer = new QTimer(QCoreApplication::instance());
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, freeheap::handBack);
        }
        timer->start(expiry + 5000);
    });
}

} // namespace

struct FrameDrawer::Shared : std::enable_shared_from_this<FrameDrawer::Shared> {
    struct Job {
        std::function<void(bool due)> run;
        std::optional<std::chrono::steady_clock::time_point> at; // run then, unless needed sooner
    };

    std::mutex mutex;
    // A job came, the drawer is needed at once (a job waits for its instant), or it is going.
    std::condition_variable wake;
    std::condition_variable settled; // the jobs ran out, or the thread went back to the pool
    std::deque<Job> jobs;
    int waiting = 0; // threads in waitForDone()
    bool busy = false;
    bool started = false;
    bool stopping = false;
    bool finished = false;
    QThread* thread = nullptr;

    void give(Job job, std::unique_lock<std::mutex>& lock);
    void stop(); // finishes the jobs given; later ones run on the caller's thread
    void loop()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        // This thread stays for as long as the drawer lives: give its place in the pool's
        // count back, so fills handed to the pool by other threads never wait for it.
        pool->releaseThread();
        std::unique_lock lock(mutex);
        thread = QThread::currentThread();
        for (;;) {
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty())
                break; // stopping, and nothing left to draw
            bool due = true;
            if (const auto at = jobs.front().at) {
                // Asleep until its instant, on the condition alone: whatever needs the drawer
                // sooner wakes it, and the job runs at once, told it is not due.
                due = !wake.wait_until(lock, *at, [this] { return stopping || waiting > 0 || jobs.size() > 1; });
            }
            Job job = std::move(jobs.front());
            jobs.pop_front();
            busy = true;
            lock.unlock();
            job.run(due);
            job = {}; // what the job held goes before it counts as done
            lock.lock();
            busy = false;
            if (jobs.empty())
                settled.notify_all();
        }
        thread = nullptr;
        lock.unlock();
        // What the faces drawn here kept goes with the drawer: the pool may lend this thread to
        // another drawer next, which draws other faces.
        letGoOfKeptHere();
        pool->reserveThread(); // the place given back above, taken again as the task ends
        lock.lock();
        finished = true;
        settled.notify_all();
    }
};

namespace {

// Every drawer alive. The application waits for the global pool's threads as it goes; a drawer
// that is never destroyed (a window left to the end) would keep it waiting for ever, so as the
// application goes every drawer still alive finishes its jobs and gives its thread back.
struct Drawers {
    std::mutex mutex;
    std::set<std::shared_ptr<FrameDrawer::Shared>> alive;
    bool watching = false;
};

Drawers& drawers()
{
    static Drawers* all = new Drawers; // never destroyed: drawers may go after static destruction
    return *all;
}

void stopAllDrawers()
{
    std::set<std::shared_ptr<FrameDrawer::Shared>> alive;
    {
        std::lock_guard lock(drawers().mutex);
        alive.swap(drawers().alive);
        drawers().watching = false;
    }
    for (const auto& shared : alive)
        shared->stop();
}

} // namespace

void FrameDrawer::Shared::stop()
{
    std::unique_lock lock(mutex);
    stopping = true;
    if (!started)
        return;
    wake.notify_all();
    settled.wait(lock, [this] { return finished; });
}

FrameDrawer::FrameDrawer() : d(std::make_shared<Shared>())
{
    std::lock_guard lock(drawers().mutex);
    drawers().alive.insert(d);
    if (!drawers().watching && QCoreApplication::instance()) {
        drawers().watching = true;
        qAddPostRoutine(stopAllDrawers);
    }
}

FrameDrawer::~FrameDrawer()
{
    {
        std::lock_guard lock(drawers().mutex);
        drawers().alive.erase(d);
    }
    const bool started = [this] {
        std::lock_guard lock(d->mutex);
        return d->started && !d->stopping;
    }();
    d->stop();
    if (started)
        handBackOnceIdleThreadsEnded();
}

void FrameDrawer::Shared::give(Job job, std::unique_lock<std::mutex>& lock)
{
    if (stopping) {
        // The application is going and the thread is given back: draw here instead, at once.
        lock.unlock();
        job.run(!job.at);
        return;
    }
    jobs.push_back(std::move(job));
    if (!started) {
        started = true;
        lock.unlock();
        // A reserved thread starts at once even when the pool is full.
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->reserveThread();
        std::function<void()> run = [shared = shared_from_this()] {
            threadchecker::tookOver(QThreadPool::globalInstance());
            shared->loop();
        };
        threadchecker::handingOver(pool); // Qt's own lock, which the checker cannot see
        pool->startOnReservedThread(std::move(run));
        return;
    }
    // Told after the lock is let go: woken while it is still held, the drawer would wake only
    // to sleep again on the lock, and be woken a second time as it is let go.
    lock.unlock();
    wake.notify_one();
}

void FrameDrawer::start(std::function<void()> job)
{
    std::unique_lock lock(d->mutex);
    d->give({[job = std::move(job)](bool) { job(); }, std::nullopt}, lock);
}

void FrameDrawer::startAt(QDeadlineTimer when, std::function<void(bool due)> job)
{
    std::unique_lock lock(d->mutex);
    d->give({std::move(job), when.deadline<std::chrono::steady_clock>()}, lock);
}

void FrameDrawer::run(const std::function<void()>& job)
{
    {
        std::lock_guard lock(d->mutex);
        if (d->thread == QThread::currentThread()) {
            // Called from one of its own jobs: waiting would never end.
            job();
            return;
        }
    }
    // Waited for on a standard mutex and condition, which a thread checker follows: what the
    // job wrote is the caller's once this returns.
    std::mutex mutex;
    std::condition_variable settled;
    bool done = false;
    start([&] {
        job();
        std::lock_guard lock(mutex);
        done = true;
        settled.notify_one(); // under the lock: the caller cannot return (and take these) before it is let go
    });
    std::unique_lock lock(mutex);
    settled.wait(lock, [&] { return done; });
}

void FrameDrawer::waitForDone()
{
    std::unique_lock lock(d->mutex);
    if (d->thread == QThread::currentThread())
        return;
    // A job waiting for its instant is told to run now, and this waits for nothing else.
    ++d->waiting;
    d->wake.notify_one();
    d->settled.wait(lock, [this] { return (d->jobs.empty() && !d->busy) || d->finished; });
    --d->waiting;
}

void FrameDrawer::letGoOfKept()
{
    start(letGoOfKeptHere);
}

void FrameDrawer::handBackHeapSoon()
{
    if (!m_handBackSoon) {
        m_handBackSoon = std::make_unique<QTimer>();
        m_handBackSoon->setSingleShot(true);
        m_handBackSoon->setInterval(2000);
        QObject::connect(m_handBackSoon.get(), &QTimer::timeout, [this] { start(freeheap::handBack); });
    }
    m_handBackSoon->start();
}

bool FrameDrawer::fillsInPlace()
{
    return QThreadPool::globalInstance()->contains(QThread::currentThread());
}

} // namespace horvex
