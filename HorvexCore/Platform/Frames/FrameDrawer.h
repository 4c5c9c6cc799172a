#pragma once

#include <QDeadlineTimer>

#include <functional>
#include <memory>

class QTimer;

namespace horvex {

// A thread of its own for drawing frames, lent by QThreadPool::globalInstance().
//
// Qt's raster engine cuts every fill of more than about a hundred spans into pieces for the
// global thread pool and waits for them, unless the painting thread is itself one of that
// pool's threads. A face's frame is hundreds of such fills: on a busy machine the hand-offs
// cost more than the pixels, and one frame spreads over every core. On a drawer's thread Qt
// fills in place, so a frame costs one core and at most one hand-off.
//
// The thread stays the same for the drawer's whole life, so what a face keeps per thread
// survives from frame to frame; what it holds with Platform/ThreadKept.h is let go as the
// drawer hands the thread back, so a later drawer that gets the thread finds none of it. It does not count against the pool's thread limit, so other
// threads' fills never wait for a drawer. Jobs run one at a time, in the order given.
// As the application object goes, every drawer still alive gives its thread back (the
// application waits for the pool's threads); jobs given after that run on the caller's thread.
class FrameDrawer {
public:
    FrameDrawer();
    // Finishes the jobs given, then hands the thread back to the pool; once the pool's idle threads
    // have had time to end, the free heap goes back to the system (one timer, restarted by each).
    ~FrameDrawer();
    FrameDrawer(const FrameDrawer&) = delete;
    FrameDrawer& operator=(const FrameDrawer&) = delete;

    // Runs `job` on the drawer's thread after the jobs before it, without waiting.
    void start(std::function<void()> job);
    // Runs `job` on the drawer's thread after the jobs before it, at `when`, without waiting: the
    // drawer sleeps until then (or runs it at once, the instant past). Should the drawer be needed
    // sooner (a job given after it, run(), waitForDone(), the drawer or the application going), it
    // runs it at once instead, told so (`due` false): nothing ever waits for its instant, and it
    // is to do nothing then that could not wait.
    void startAt(QDeadlineTimer when, std::function<void(bool due)> job);
    // Runs `job` on the drawer's thread and waits for it (in place on that thread).
    void run(const std::function<void()>& job);
    // Waits until every job given so far has run (one waiting for its instant runs now, see startAt).
    void waitForDone();
    // After the jobs given, lets go of what the faces drawn on the drawer's thread keep there
    // (Platform/ThreadKept.h) and hands the free heap back: for a view out of sight, which
    // draws afresh when it is seen again.
    void letGoOfKept();
    // Hands the free heap back on the drawer's thread 2 s after the last call, once: for a view
    // whose frames took another size (not with every size of a window dragged larger).
    void handBackHeapSoon();
    // Whether the calling thread is one where Qt fills in place.
    static bool fillsInPlace();

    struct Shared;

private:
    std::shared_ptr<Shared> d;
    std::unique_ptr<QTimer> m_handBackSoon; // made at the first call, on the caller's thread
};

} // namespace horvex
