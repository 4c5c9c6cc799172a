#include "Platform/WorkerPools.h"

#include "Platform/ThreadChecker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>

#include <mutex>
#include <vector>

namespace horvex::workers {

namespace {

struct Pools {
    std::mutex mutex;
    std::vector<QThreadPool*> all;
    bool watching = false;
};

Pools& pools()
{
    static Pools* every = new Pools; // never destroyed: a pool is never destroyed either
    return *every;
}

// Run first thing as the application object goes (its post routines), before the fonts and
// the platform are torn down.
void stopEveryPool()
{
    std::vector<QThreadPool*> all;
    {
        std::lock_guard lock(pools().mutex);
        all = pools().all;
        pools().watching = false;
    }
    for (QThreadPool* pool : all)
        pool->clear();
    // Waiting also ends the pool's threads.
    for (QThreadPool* pool : all)
        pool->waitForDone();
}

} // namespace

QThreadPool* poolEndingWithTheApplication(const QString& name, int maxThreads, int expiryMs, QThread::Priority priority)
{
    auto* pool = new QThreadPool;
    pool->setObjectName(name);
    pool->setMaxThreadCount(maxThreads);
    pool->setExpiryTimeout(expiryMs);
    pool->setThreadPriority(priority);
    std::lock_guard lock(pools().mutex);
    pools().all.push_back(pool);
    // Routines run once: a pool made after they ran (a later application object) adds them again.
    if (!pools().watching && QCoreApplication::instance()) {
        pools().watching = true;
        qAddPostRoutine(stopEveryPool);
    }
    return pool;
}

namespace {

// Where a hand-over to a pool is told to the thread checker: not the pool, as a job cannot read
// what it was given (even the pool's address) before the checker knows it was handed over.
const char handedToAPool = 0;

// A call handed to the GUI thread. It is built whole before it is handed over, which a call
// posted by QMetaObject::invokeMethod is not (its slot object is made as it is posted).
class GuiCall final : public QEvent
{
public:
    static Type kind()
    {
        static const Type registered = Type(QEvent::registerEventType());
        return registered;
    }
    explicit GuiCall(std::function<void()> call) : QEvent(kind()), call(std::move(call)) {}
    std::function<void()> call;
};

// Receives the calls on the GUI thread. Never destroyed: calls may be posted until the end.
class GuiCalls final : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (event->type() != GuiCall::kind())
            return QObject::event(event);
        threadchecker::tookOver(this);
        static_cast<GuiCall*>(event)->call();
        return true;
    }
};

QObject* guiCalls(QCoreApplication* app)
{
    static QObject* const calls = [app] {
        auto* made = new GuiCalls;
        made->moveToThread(app->thread());
        return made;
    }();
    return calls;
}

} // namespace

void start(QThreadPool& pool, std::function<void()> job)
{
    std::function<void()> run = [job = std::move(job)] {
        threadchecker::tookOver(&handedToAPool);
        job();
    };
    threadchecker::handingOver(&handedToAPool);
    pool.start(std::move(run));
}

void onGuiThread(std::function<void()> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !call)
        return;
    auto* posted = new GuiCall(std::move(call));
    QObject* to = guiCalls(app);
    threadchecker::handingOver(to);
    QCoreApplication::postEvent(to, posted);
}

} // namespace horvex::workers
