#include "Faces/AheadPicture.h"

#include "Platform/WorkerPools.h"

#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

namespace horvex::aheadpicture {

struct Job::State {
    enum class Stage { waiting, making, done, dropped };
    std::mutex mutex;
    std::condition_variable finished;
    Stage stage = Stage::waiting;
    Image picture;
};

std::shared_ptr<Job::State> Job::makeState()
{
    return std::make_shared<State>();
}

void Job::runOnWorker()
{
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stage != State::Stage::waiting)
            return;
        state_->stage = State::Stage::making;
    }
    Image picture = make_();
    {
        std::lock_guard lock(state_->mutex);
        state_->picture = std::move(picture);
        state_->stage = State::Stage::done;
    }
    state_->finished.notify_all();
}

Image Job::take()
{
    std::unique_lock lock(state_->mutex);
    if (state_->stage == State::Stage::waiting) {
        // No worker has begun it: making it here costs no more than waiting would.
        state_->stage = State::Stage::making;
        lock.unlock();
        Image picture = make_();
        lock.lock();
        state_->stage = State::Stage::done;
        state_->picture = picture;
        state_->finished.notify_all();
        return picture;
    }
    state_->finished.wait(lock, [&] { return state_->stage != State::Stage::making; });
    return state_->stage == State::Stage::done ? state_->picture : Image();
}

void Job::drop()
{
    std::lock_guard lock(state_->mutex);
    if (state_->stage == State::Stage::waiting)
        state_->stage = State::Stage::dropped;
    // A picture made and no longer wanted is let go at once.
    state_->picture = Image();
}

namespace {

QThreadPool& threads()
{
    // Idle workers end once faces stop asking for pictures ahead. The drawing frames come
    // first; a coming picture has until its moment.
    static QThreadPool* pool = workers::poolEndingWithTheApplication(QStringLiteral("coming-pictures"),
                                                            std::clamp(QThread::idealThreadCount() / 4, 1, 2), 5000,
                                                            QThread::LowPriority);
    return *pool;
}

} // namespace

void startOnWorker(const std::shared_ptr<Job>& job)
{
    workers::start(threads(), [job] {
        job->runOnWorker();
        // What the drawing kept on the worker (text layouts, scratch rows) is not kept for a
        // picture a minute or more away, made by whichever worker gets it.
        threadkept::releaseAll();
    });
}

void waitForWorkers()
{
    threads().waitForDone();
}

Image make(QSize pixels, double scale, const std::function<void(GraphicsContext&)>& draw)
{
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return Image();
    picture.fill(Qt::transparent);
    QRegion ink;
    {
        GraphicsContext context(picture, scale);
        draw(context);
        ink = context.drawnArea();
    }
    return Image(std::move(picture), ink);
}

} // namespace horvex::aheadpicture
