#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace horvex {

// When a view draws its next frame: on a steady beat for a picture that moves all the time, or
// just after the wall clock turns the second (or the minute) for one that changes only then.
//
// One precise single-shot timer does it all, so a waiting view wakes exactly when its picture
// changes and at no other time. The steady beat is one for every schedule of a thread that
// beats (the views on several screens, say): their frames fall due together, and the thread
// wakes once a beat for all of them rather than once for each. It is counted from the beat
// before (in nanoseconds), not from when the timer happened to fire or a frame happened to end,
// so neither drawing time nor whole milliseconds make the rate drift below the beat's. A beat
// already missed (a frame that took longer than a beat) is due at once rather than a whole beat
// later, and the beat goes on from there: a late frame never makes the next one wait.
class FrameSchedule : public QObject {
    Q_OBJECT
public:
    enum class Step { beat, second, minute };
    static constexpr qint64 beatNs = 1'000'000'000 / 30; // at most 30 frames a second

    explicit FrameSchedule(QObject* parent = nullptr);

    // Ticks by `step` from now on: the first tick at the thread's next beat, or just after the
    // next turn of the wall clock's second or minute.
    void start(Step step);
    // Ticks first just after the wall clock's turn at `turnMsecs` (since the epoch; at once if it
    // has passed), then by `step`, a second or a minute, as start() does: for a view whose turns
    // before that one are shown by something else.
    void startAt(Step step, qint64 turnMsecs);
    void stop();
    ~FrameSchedule() override;
    bool isActive() const;
    Step step() const { return m_step; }
    // Milliseconds the armed timer waits in all; -1 when stopped.
    int interval() const;
    // Milliseconds still to wait; 0 when a tick is overdue, -1 when stopped.
    int remaining() const;

    // The wall clock the turns are read on, in milliseconds since the epoch: the system's unless
    // a caller gives another (a view on a given clock in a test).
    void setClock(std::function<qint64()> msecsSinceEpoch);

    // Milliseconds from `msecsSinceEpoch` to just after the next turn of a second or minute.
    static int msecsToNextTurn(qint64 msecsSinceEpoch, Step step);
    // The next turn of a second or minute after `msecsSinceEpoch`, in milliseconds since the
    // epoch: the instant the picture shown from the next tick on belongs to.
    static qint64 nextTurn(qint64 msecsSinceEpoch, Step step);

signals:
    // A frame is due. The next one is armed before this is emitted.
    void tick();

private:
    void arm();
    const QTimer* armed() const;

    QTimer m_timer; // the turns of the clock; the beat is the thread's (see SharedBeat)
    bool m_beating = false; // ticks with the thread's beat
    Step m_step = Step::second;
    std::function<qint64()> m_wallClock;
};

} // namespace horvex
