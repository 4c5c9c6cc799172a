#include "Platform/WorkerPools.h"

#include <QCoreApplication>
#include <QMetaObject>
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

void onGuiThread(std::function<void()> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !call)
        return;
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

} // namespace horvex::workers
