#pragma once

// What the benchmarks that run windows and scroll pages share: memory read from the kernel,
// a baseline frame on the drawing surface, waiting in the event loop, and how long that loop
// is held.

#include "Platform/GraphicsContext.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

namespace horvex::bench {

// A field of /proc/self/status in kB (e.g. "VmRSS:"); -1 when it cannot be read.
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

// The median time of one baseline frame on the surface at a size: one fill and one line of
// text, the least any frame costs.
inline double baselineMs(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (int i = 0; i < 42; ++i) {
        QElapsedTimer t;
        t.start();
        {
            GraphicsContext c(image);
            c.fill(Path::rect(RectF(0, 0, size.width(), size.height())), Shading::color(Color::rgb255(4, 9, 18)));
            c.draw(Text(QStringLiteral("12:34:56")).font(Font::system(size.height() / 10.0)).foregroundColor(
                       Color::white()),
                   PointF(size.width() / 2.0, size.height() / 2.0));
        }
        if (i >= 2)
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Waits in the event loop, then returns. The loop sleeps while it has nothing to do, as the
// application's does, so drawing threads are not starved by a spinning one.
inline void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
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

} // namespace horvex::bench
