#pragma once

// What a benchmark's table is headed by, said once: the commit measured, the machine's load
// and the cores the process may run on.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sched.h>
#include <thread>

namespace horvex::bench {

// The one-minute load average.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 0);
}

// The source's commit, with "-dirty" when it has changes not committed.
inline QString sourceCommit()
{
    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("-C"), QStringLiteral(HORVEX_SOURCE_DIR), QStringLiteral("describe"),
                                      QStringLiteral("--always"), QStringLiteral("--dirty")});
    if (!git.waitForFinished(5000) || git.exitCode() != 0)
        return QStringLiteral("unknown");
    return QString::fromLatin1(git.readAllStandardOutput().trimmed());
}

// The cores this process may run on ("any of N" when not pinned).
inline QString pinning()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return QStringLiteral("unknown cores");
    QStringList cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cores << QString::number(cpu);
    const int all = int(std::thread::hardware_concurrency());
    if (cores.size() >= all)
        return QStringLiteral("not pinned (any of %1 cores)").arg(all);
    return QStringLiteral("pinned to core%1 %2").arg(cores.size() > 1 ? QStringLiteral("s") : QString(), cores.join(QLatin1Char(',')));
}

} // namespace horvex::bench
