#include "Platform/Frames/FrameSchedule.h"

#include <QDateTime>
#include <algorithm>

namespace horvex {

namespace {
// A turn is met a little late rather than early: a timer that fires a hair before the wall
// clock turns would draw the second (or minute) that is just ending.
constexpr int kAfterTurnMs = 2;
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
    if (step != Step::beat || m_step != Step::beat)
        m_nextBeatNs = 0;
    m_step = step;
    if (step == Step::beat && m_nextBeatNs && m_timer.isActive())
        return; // already beating: keep the phase
    arm();
}

void FrameSchedule::setClock(std::function<qint64()> msecsSinceEpoch)
{
    m_wallClock = std::move(msecsSinceEpoch);
}

void FrameSchedule::stop()
{
    m_timer.stop();
    m_nextBeatNs = 0;
}

void FrameSchedule::arm()
{
    if (m_step != Step::beat) {
        m_timer.start(msecsToNextTurn(m_wallClock ? m_wallClock() : QDateTime::currentMSecsSinceEpoch(), m_step));
        return;
    }
    if (!m_clock.isValid())
        m_clock.start();
    const qint64 now = m_clock.nsecsElapsed();
    m_nextBeatNs = m_nextBeatNs ? m_nextBeatNs + beatNs : now + beatNs;
    // Missed: due now, and the beat is counted on from here instead of rushing to catch up.
    if (m_nextBeatNs < now)
        m_nextBeatNs = now;
    m_timer.start(int(std::max<qint64>(0, (m_nextBeatNs - now + 999'999) / 1'000'000)));
}

} // namespace horvex
