#pragma once

// A program run as a person runs it, for the benchmarks that measure it so: an X server and a
// session bus of its own (Desktop), and what its threads and the X server's cost while it runs
// (Watched), read from the scheduler's own counters in /proc.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QThread>

#include <algorithm>
#include <map>
#include <optional>
#include <unistd.h>

namespace horvex::bench {

struct Sample {
    double cpuSeconds = 0;              // the process's, counted in clock ticks
    qint64 written = 0;                 // bytes the process wrote so far (its writes to the X server among them)
    std::map<QString, QString> names;   // each thread's name, by its id
    std::map<QString, qint64> switches;    // each thread's voluntary ones, by its id
    std::map<QString, qint64> preemptions; // each thread's involuntary ones, by its id
    std::map<QString, qint64> onCpu;    // each thread's time on a core in ns, where the kernel tells it
};

std::optional<Sample> sample(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    Sample s;
    s.cpuSeconds = double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray& row : io.readAll().split('\n'))
            if (row.startsWith("wchar:"))
                s.written = row.mid(6).trimmed().toLongLong();
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            s.names[task] = QString::fromUtf8(comm.readAll().trimmed());
        for (const QByteArray& row : status.readAll().split('\n'))
            if (row.startsWith("voluntary_ctxt_switches:"))
                s.switches[task] += row.mid(row.indexOf(':') + 1).trimmed().toLongLong();
            else if (row.startsWith("nonvoluntary_ctxt_switches:"))
                s.preemptions[task] += row.mid(row.indexOf(':') + 1).trimmed().toLongLong();
        // The first figure is the thread's time on a core, in nanoseconds.
        QFile schedstat(tasks.filePath(task) + QStringLiteral("/schedstat"));
        bool read = false;
        const qint64 ns = schedstat.open(QIODevice::ReadOnly) ? schedstat.readAll().split(' ').value(0).toLongLong(&read) : 0;
        if (read)
            s.onCpu[task] = ns;
    }
    return s;
}

double rssMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& row : status.readAll().split('\n'))
        if (row.startsWith("VmRSS:"))
            return row.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// One process followed over the measured time. Threads come and go (a pool's idle threads end
// after a while), and an ended thread's switches and time leave the count with it: each thread's
// last count is kept from samples taken every quarter second, so one that ends loses at most its
// last quarter second.
class Watched {
public:
    explicit Watched(qint64 pid) : m_pid(pid), m_before(sample(pid)), m_after(m_before)
    {
        if (m_before) {
            m_lastSeen = m_before->switches;
            m_lastPreempted = m_before->preemptions;
            m_lastOnCpu = m_before->onCpu;
            m_names = m_before->names;
        }
    }
    void read()
    {
        if (const std::optional<Sample> now = sample(m_pid)) {
            m_after = now;
            for (const auto& [task, count] : now->switches)
                m_lastSeen[task] = count;
            for (const auto& [task, count] : now->preemptions)
                m_lastPreempted[task] = count;
            for (const auto& [task, ns] : now->onCpu)
                m_lastOnCpu[task] = ns;
            for (const auto& [task, name] : now->names)
                m_names[task] = name;
        }
    }
    bool valid() const { return m_before && m_after; }
    double cpuSeconds() const
    {
        return m_before->onCpu.empty() ? m_after->cpuSeconds - m_before->cpuSeconds
                                       : double(grown(m_lastOnCpu, m_before->onCpu)) / 1e9;
    }
    qint64 switches() const { return grown(m_lastSeen, m_before->switches); }
    qint64 written() const { return m_after->written - m_before->written; }
    // The voluntary switches by thread name (threads of one name, such as a pool's, together).
    std::map<QString, qint64> switchesByName() const
    {
        std::map<QString, qint64> byName;
        for (const auto& [task, count] : m_lastSeen) {
            const auto start = m_before->switches.find(task);
            const auto name = m_names.find(task);
            byName[name == m_names.end() ? task : name->second] +=
                count - (start == m_before->switches.end() ? 0 : start->second);
        }
        return byName;
    }
    qint64 preemptions() const { return grown(m_lastPreempted, m_before->preemptions); }
    // Time on a core of the thread `task` (the process's id: its first thread, which runs the
    // windows), and of all the others by name.
    double cpuSecondsOfTask(qint64 task) const
    {
        const QString id = QString::number(task);
        const auto last = m_lastOnCpu.find(id);
        if (last == m_lastOnCpu.end())
            return 0;
        const auto start = m_before->onCpu.find(id);
        return double(last->second - (start == m_before->onCpu.end() ? 0 : start->second)) / 1e9;
    }
    std::map<QString, double> cpuSecondsByName(qint64 except) const
    {
        std::map<QString, double> byName;
        for (const auto& [task, ns] : m_lastOnCpu) {
            if (task == QString::number(except))
                continue;
            const auto start = m_before->onCpu.find(task);
            const auto name = m_names.find(task);
            byName[name == m_names.end() ? task : name->second] +=
                double(ns - (start == m_before->onCpu.end() ? 0 : start->second)) / 1e9;
        }
        return byName;
    }

private:
    // What each thread counted from the start (or from its birth) to its last sample.
    static qint64 grown(const std::map<QString, qint64>& last, const std::map<QString, qint64>& atStart)
    {
        qint64 sum = 0;
        for (const auto& [task, count] : last) {
            const auto start = atStart.find(task);
            sum += count - (start == atStart.end() ? 0 : start->second);
        }
        return sum;
    }
    qint64 m_pid;
    std::optional<Sample> m_before;
    std::optional<Sample> m_after;
    std::map<QString, qint64> m_lastSeen;
    std::map<QString, qint64> m_lastPreempted;
    std::map<QString, qint64> m_lastOnCpu;
    std::map<QString, QString> m_names;
};

// The DPMS questions the shim answered so far (0 before the first).
qint64 dpmsAnswers(const QString& countFile)
{
    QFile f(countFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// One X server and one session bus, for one case.
class Desktop {
public:
    // One screen of `size`, cut into `monitors` where there are any.
    bool start(QSize size, const QList<QRect>& monitors)
    {
        // Not reset when its last client leaves: the monitors are set by clients that leave
        // before the program comes, and a reset would forget them.
        m_x.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                                          QStringLiteral("0"),
                                          QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height())});
        if (!m_x.waitForStarted() || !m_x.waitForReadyRead(10000))
            return false;
        m_display = QStringLiteral(":") + QString::fromLatin1(m_x.readLine().trimmed());
        if (!monitors.isEmpty() && !setMonitors(monitors))
            return false;
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(10000))
            return false;
        m_busAddress = QString::fromLatin1(m_bus.readLine().trimmed());
        return m_display.size() > 1 && !m_busAddress.isEmpty();
    }
    ~Desktop()
    {
        stop(m_bus);
        stop(m_x);
    }
    QProcessEnvironment environment(const QString& home) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(HORVEX_DPMS_ANSWERS_PATH));
        env.insert(QStringLiteral("DPMS_ANSWERS_COUNT"), home + QStringLiteral("/dpms-answers"));
        env.insert(QStringLiteral("RARIRAD_ERUD_THERMAL_ROOT"), home + QStringLiteral("/thermal"));
        // Nothing leaves the machine: every service host answers "refused" at once.
        for (const char* name : {"RARIRAD_ERUD_FORECAST_HOST", "RARIRAD_ERUD_AIR_QUALITY_HOST", "RARIRAD_ERUD_TIDE_HOST"})
            env.insert(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9"));
        return env;
    }
    // Each monitor at 96 dpi. The first takes Xvfb's one output ("screen"), so the monitor
    // RandR makes of it by itself, the whole screen, is no longer listed beside them.
    bool setMonitors(const QList<QRect>& monitors) const
    {
        for (qsizetype i = 0; i < monitors.size(); ++i) {
            const QRect& m = monitors.at(i);
            const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                         .arg(m.width())
                                         .arg(qRound(m.width() * 25.4 / 96))
                                         .arg(m.height())
                                         .arg(qRound(m.height() * 25.4 / 96))
                                         .arg(m.x())
                                         .arg(m.y());
            if (!xrandr({QStringLiteral("--setmonitor"), QStringLiteral("bench-%1").arg(i), geometry,
                         i == 0 ? QStringLiteral("screen") : QStringLiteral("none")}))
                return false;
        }
        QProcess list;
        list.setProcessEnvironment(displayEnvironment());
        list.start(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
        list.waitForFinished(5000);
        return list.readAllStandardOutput().startsWith(QStringLiteral("Monitors: %1\n").arg(monitors.size()).toLatin1());
    }
    bool xrandr(const QStringList& arguments) const
    {
        QProcess p;
        p.setProcessEnvironment(displayEnvironment());
        p.start(QStringLiteral("xrandr"), arguments);
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QProcessEnvironment displayEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        return env;
    }
    void xdotool(const QStringList& arguments) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), arguments);
        p.waitForFinished(5000);
    }
    // How many windows shown bear this name.
    qsizetype windowsNamed(const QString& name) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), name});
        p.waitForFinished(5000);
        const QByteArray ids = p.readAllStandardOutput().trimmed();
        return ids.isEmpty() ? 0 : ids.split('\n').size();
    }

    qint64 serverPid() const { return m_x.processId(); }
    QString display() const { return m_display; }

private:
    QProcess m_x;
    QProcess m_bus;
    QString m_display;
    QString m_busAddress;
};


// A laptop's zone, cool: fans at 55 °C, throttling at 90 °C, 40 °C now.
void writeThermalZone(const QString& folder)
{
    QDir().mkpath(folder);
    const auto write = [&](const char* name, const char* value) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(value);
    };
    write("temp", "40000");
    write("trip_point_0_type", "active");
    write("trip_point_0_temp", "55000");
    write("trip_point_1_type", "passive");
    write("trip_point_1_temp", "90000");
}

void wait(double seconds)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < qint64(seconds * 1000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

} // namespace horvex::bench
