#pragma once

// How long the event loop is held and how much memory the process takes, for tests that show
// a piece of work leaves the window responsive and the memory bounded (and for benchmarks that
// print the same figures).

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace horvex::test {

// A field of /proc/self/status in kB (e.g. "VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline long statusKB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts the process's peak resident memory ("VmHWM:") afresh from what it holds now; false
// when the kernel does not allow it.
inline bool resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// CPU time of the calling thread: unlike the wall clock, it does not grow while the thread
// waits for a core on a busy machine.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Notes the longest gap between turns of the loop: a 2 ms timer and how late it fires. On a
// busy machine a gap also holds time the GUI thread waited for a core, so the GUI thread's
// own CPU time in its longest gap is noted too. Gaps over `stallMs` are counted.
class LoopStallWatch {
public:
    explicit LoopStallWatch(double stallMs) : m_stallMs(stallMs)
    {
        m_clock.start();
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(2);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double cpu = threadCpuMs();
            const double gap = double(now - m_last) / 1e6;
            longest = std::max(longest, gap);
            longestCpu = std::max(longestCpu, cpu - m_lastCpu);
            if (gap > m_stallMs)
                ++stalls;
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void start()
    {
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuMs();
        m_ticker.start();
    }
    void stop() { m_ticker.stop(); }

    double longest = 0;    // ms of wall time
    double longestCpu = 0; // ms of the GUI thread's CPU time
    int stalls = 0;        // gaps over the threshold

private:
    double m_stallMs;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_lastCpu = 0;
    QTimer m_ticker;
};

} // namespace horvex::test
