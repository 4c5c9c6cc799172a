#include "Platform/Frames/FrameSchedule.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace horvex {

namespace {
// A turn is met a little late rather than early: a timer that fires a hair before the wall
// clock turns would draw the second (or minute) that is just ending.
constexpr int kAfterTurnMs = 2;

// The steady beat of one thread: one precise timer for every schedule on the thread that beats.
// Timers of their own, each started as its view was shown, would fall apart by a little and
// wake the thread once per view per beat.
class SharedBeat {
public:
    SharedBeat()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
    }

    static SharedBeat& ofThisThread()
    {
        // One per thread that shows frames (a beat never crosses threads, as the schedules' timers
        // never did), kept to the end of the process: its timer is never stopped from elsewhere,
        // nor after the thread's event loop has gone.
        thread_local SharedBeat* beat = nullptr;
        if (!beat)
            beat = new SharedBeat;
        return *beat;
    }

    void join(FrameSchedule* schedule)
    {
        if (std::find(m_schedules.begin(), m_schedules.end(), schedule) == m_schedules.end())
            m_schedules.push_back(schedule);
        if (!m_timer.isActive())
            arm(); // the first beat a beat from now; a running beat keeps its phase
    }

    void leave(FrameSchedule* schedule)
    {
        std::erase_if(m_schedules, [schedule](const QPointer<FrameSchedule>& s) { return !s || s == schedule; });
        if (m_schedules.empty()) {
            m_timer.stop();
            m_nextBeatNs = 0;
        }
    }

    const QTimer& timer() const { return m_timer; }

private:
    void arm()
    {
        if (!m_clock.isValid())
            m_clock.start();
        const qint64 now = m_clock.nsecsElapsed();
        m_nextBeatNs = m_nextBeatNs ? m_nextBeatNs + FrameSchedule::beatNs : now + FrameSchedule::beatNs;
        // Missed: due now, and the beat is counted on from here instead of rushing to catch up.
        if (m_nextBeatNs < now)
            m_nextBeatNs = now;
        m_timer.start(int(std::max<qint64>(0, (m_nextBeatNs - now + 999'999) / 1'000'000)));
    }

    void beat()
    {
        arm(); // before the ticks: a frame that takes past the next beat finds it due
        // A schedule may stop, start or go as another ticks: each still joined ticks once.
        const std::vector<QPointer<FrameSchedule>> now = m_schedules;
        for (const QPointer<FrameSchedule>& schedule : now)
            if (schedule && std::find(m_schedules.begin(), m_schedules.end(), schedule) != m_schedules.end())
                emit schedule->tick();
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_nextBeatNs = 0; // on m_clock; 0 while no beat runs
    std::vector<QPointer<FrameSchedule>> m_schedules;
};

} // namespace

FrameSchedule::FrameSchedule(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        arm();
        emit tick();
    });
}

FrameSchedule::~FrameSchedule()
{
    stop();
}

const QTimer* FrameSchedule::armed() const
{
    if (!m_beating)
        return m_timer.isActive() ? &m_timer : nullptr;
    const QTimer& beat = SharedBeat::ofThisThread().timer();
    return beat.isActive() ? &beat : nullptr;
}

bool FrameSchedule::isActive() const
{
    return armed() != nullptr;
}

int FrameSchedule::interval() const
{
    const QTimer* timer = armed();
    return timer ? timer->interval() : -1;
}

int FrameSchedule::remaining() const
{
    const QTimer* timer = armed();
    return timer ? timer->remainingTime() : -1;
}

qint64 FrameSchedule::nextTurn(qint64 msecsSinceEpoch, Step step)
{
    const qint64 period = step == Step::minute ? 60'000 : 1'000;
    const qint64 into = ((msecsSinceEpoch % period) + period) % period;
    return msecsSinceEpoch - into + period;
}

int FrameSchedule::msecsToNextTurn(qint64 msecsSinceEpoch, Step step)
{
    return int(nextTurn(msecsSinceEpoch, step) - msecsSinceEpoch) + kAfterTurnMs;
}

void FrameSchedule::start(Step step)
{
    m_step = step;
    if (step == Step::beat) {
        m_timer.stop();
        m_beating = true;
        SharedBeat::ofThisThread().join(this);
        return;
    }
    if (std::exchange(m_beating, false))
        SharedBeat::ofThisThread().leave(this);
    arm();
}

void FrameSchedule::startAt(Step step, qint64 turnMsecs)
{
    if (step == Step::beat) {
        start(step);
        return;
    }
    m_step = step;
    if (std::exchange(m_beating, false))
        SharedBeat::ofThisThread().leave(this);
    const qint64 now = m_wallClock ? m_wallClock() : QDateTime::currentMSecsSinceEpoch();
    m_timer.start(int(std::clamp<qint64>(turnMsecs - now, 0, std::numeric_limits<int>::max() - kAfterTurnMs))
                  + kAfterTurnMs);
}

void FrameSchedule::setClock(std::function<qint64()> msecsSinceEpoch)
{
    m_wallClock = std::move(msecsSinceEpoch);
}

void FrameSchedule::stop()
{
    m_timer.stop();
    if (std::exchange(m_beating, false))
        SharedBeat::ofThisThread().leave(this);
}

void FrameSchedule::arm()
{
    // The turns of the wall clock; the beat is the thread's.
    m_timer.start(msecsToNextTurn(m_wallClock ? m_wallClock() : QDateTime::currentMSecsSinceEpoch(), m_step));
}

} // namespace horvex
