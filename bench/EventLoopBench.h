#pragma once

// What the benchmarks that run windows and scroll pages share: memory read from the kernel,
// a baseline frame on the drawing surface, waiting in the event loop, and how long that loop
// is held.

#include "Platform/Surface/GraphicsContext.h"
#include "support/LoopWatch.h"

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
#include <vector>

namespace horvex::bench {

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

// Memory read from the kernel and the loop watch are the tests' too.
using test::LoopStallWatch;
using test::statusKB;
using test::threadCpuMs;

} // namespace horvex::bench
