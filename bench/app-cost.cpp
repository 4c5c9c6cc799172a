// What the real programs cost as a person leaves them running: each case is started in an X
// server of its own (Xvfb, 1920x1080) with a session bus of its own, pinned to two cores, and
// after a settling time measured for `--seconds`: the process's CPU (100 % = one core, every
// thread's time on a core in nanoseconds from the scheduler's own account, so a program that
// runs a millisecond a second is not read in the kernel's 10 ms ticks), its wake-ups a second
// (every thread's voluntary context switches: each is the thread going to sleep to be woken
// later; the involuntary ones, a running thread put off its core, are counted apart, since under
// load they measure the machine more than the program; both from the scheduler's counters in
// /proc), the busiest threads' wake-ups by name, the bytes it wrote a second (at rest, what it
// sends to the X server) and its resident memory at the end; the X server's CPU and wake-ups over the same
// time, since what a program asks of it is paid there; and how many DPMS questions the X server
// answered. Each figure is also given as a ratio to the lightest peer, `xclock -update 1`,
// measured the same way in the same run, the CPU with the X server's added on both sides.
// The table is printed in Markdown, headed by the commit, the machine's load and the cores.
// The program finds what a laptop's desktop offers and Xvfb does not: the X server answers its
// DPMS questions (a small library loaded ahead of libxcb, sending a request the server answers
// for each, and counting them) and one thermal zone stands in a
// folder of its own, so whatever it does to follow the screens' power and the machine's heat
// counts in its figures. A once-a-minute face is measured over at least 75 s, so the window
// holds a turn of the minute wherever it starts.
// Several screens are one Xvfb screen cut into RandR monitors (`xrandr --setmonitor`), which Qt
// reads as as many screens: Xvfb's own screens joined by Xinerama would all lie at one place.
// The case `face-links` is what a long session leaves behind: face links opened one after another
// in the running program, every face in turn, then a wait; its resident memory and heap in use
// (read by a small library loaded into it) at the start, after the links and after the wait, and
// its wake-ups over the wait, in a table of its own; it runs only when named.
//
// usage: app-cost [--seconds S] [--settle S] [--cores LIST] [--app PATH] [--links N] [--idle S] [case ...]
//        cases: xclock, second-face, minute-face, continuous-face, quellor-over-host, control-center,
//        idle-start, second-face-4k, continuous-face-4k, second-face-opening, quellor-four-screens,
//        face-links

#include "Display/QuellorModeConfiguration.h"
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"
#include "AppInX.h"
#include "RunHeader.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>
#include <cerrno>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace horvex;
using namespace horvex::bench;

namespace {

// How the X server is laid out and when the measuring starts.
struct Setup {
    QSize screen{1920, 1080};
    // The program's window is made as large as the screen (the face host fills it).
    bool fill = false;
    // Measured from the program's start: what a face costs as it opens.
    bool opening = false;
    // The screen cut into these monitors, each a screen of its own to the program (none: the
    // screen is one).
    QList<QRect> monitors = {};
};

// Four 1080p screens side by side.
QList<QRect> fourScreens()
{
    QList<QRect> monitors;
    for (int i = 0; i < 4; ++i)
        monitors << QRect(i * 1920, 0, 1920, 1080);
    return monitors;
}

struct Case {
    QString name;
    QString what;
    QStringList command; // empty: horvex-app with `arguments`
    QStringList arguments;
    bool quellor = false; // start Quellor Mode over what the program shows
    double minSeconds = 0; // measured at least this long, whatever --seconds says
    int idleStartMinutes = 0; // Quellor Mode's automatic start, armed (it does not come in the run)
    Setup setup = {};
    bool links = false; // face links opened one after another, then a wait (a table of its own)
};

QList<Case> allCases()
{
    return {
        {QStringLiteral("xclock"), QStringLiteral("xclock -update 1 (the peer)"),
         {QStringLiteral("xclock"), QStringLiteral("-update"), QStringLiteral("1")}, {}, false},
        {QStringLiteral("second-face"), QStringLiteral("horvex-app, Binary (once a second)"), {},
         {QStringLiteral("rariraderud://face/binary")}, false},
        {QStringLiteral("minute-face"), QStringLiteral("horvex-app, Word Clock (once a minute)"), {},
         {QStringLiteral("rariraderud://face/wordclock")}, false, 75},
        {QStringLiteral("continuous-face"), QStringLiteral("horvex-app, Lorenz (30 fps)"), {},
         {QStringLiteral("rariraderud://face/lorenz")}, false},
        {QStringLiteral("quellor-over-host"), QStringLiteral("Quellor Mode, Braun, face host open"), {},
         {QStringLiteral("rariraderud://face/braun")}, true},
        {QStringLiteral("control-center"), QStringLiteral("horvex-app, control center idle"), {}, {}, false},
        {QStringLiteral("idle-start"), QStringLiteral("horvex-app, control center, Quellor Mode's idle start armed"), {},
         {}, false, 0, 5},
        // Memory where frames are large: a face in a window filling a 4K screen.
        {QStringLiteral("second-face-4k"), QStringLiteral("horvex-app, Binary, window filling a 3840x2160 screen"), {},
         {QStringLiteral("rariraderud://face/binary")}, false, 0, 0, Setup{{3840, 2160}, true, false}},
        {QStringLiteral("continuous-face-4k"), QStringLiteral("horvex-app, Lorenz, window filling a 3840x2160 screen"),
         {}, {QStringLiteral("rariraderud://face/lorenz")}, false, 0, 0, Setup{{3840, 2160}, true, false}},
        // What a face costs as it opens (its hint and intro card fade in and out meanwhile).
        {QStringLiteral("second-face-opening"), QStringLiteral("horvex-app, Binary, its first 6 s"), {},
         {QStringLiteral("rariraderud://face/binary")}, false, 0, 0, Setup{{1920, 1080}, false, true}},
        // A face on every screen of a desk with four: four windows, four frames drawn.
        {QStringLiteral("quellor-four-screens"), QStringLiteral("Quellor Mode, Braun, on four 1920x1080 screens"), {},
         {QStringLiteral("rariraderud://face/braun")}, true, 0, 0, Setup{{7680, 1080}, false, false, fourScreens()}},
        {QStringLiteral("face-links"), QStringLiteral("horvex-app, face links one after another, then at rest"), {}, {},
         false, 0, 0, Setup{}, true},
    };
}

// The four busiest threads' wake-ups a second over `elapsed` seconds, by name.
QString busiestThreads(const Watched& watched, double elapsed)
{
    std::vector<std::pair<qint64, QString>> threads;
    for (const auto& [name, count] : watched.switchesByName())
        if (count > 0)
            threads.emplace_back(count, name);
    std::sort(threads.rbegin(), threads.rend());
    QStringList busiest;
    for (size_t i = 0; i < threads.size() && i < 4; ++i)
        busiest << QStringLiteral("%1 %2").arg(threads[i].second).arg(double(threads[i].first) / elapsed, 0, 'f', 2);
    return busiest.join(QStringLiteral(", "));
}

struct Figures {
    double cpu = 0;    // % of one core
    double wakeups = 0; // per second
    double preemptions = 0; // per second: put off a core while running
    double serverCpu = 0;     // the X server's, % of one core
    double serverWakeups = 0; // the X server's, per second
    double dpmsPerMinute = 0; // the program's DPMS questions the X server answered
    double writtenKB = 0; // kB a second the program wrote: at rest, what it sends to the X server
    QString wakeupsByThread; // the busiest threads' wake-ups a second, by name
    double rss = 0;    // MB
    bool ok = false;
    QString note;
};

Figures measure(const Case& c, double settle, double seconds, const QString& cores, const QString& app)
{
    const Setup& setup = c.setup;
    Figures f;
    Desktop desktop;
    if (!desktop.start(setup.screen, setup.monitors)) {
        f.note = QStringLiteral("no X server, its monitors or a session bus");
        return f;
    }
    QTemporaryDir home;
    QDir().mkpath(home.path() + QStringLiteral("/config"));
    writeThermalZone(home.path() + QStringLiteral("/thermal/thermal_zone0"));
    if (c.quellor || c.idleStartMinutes > 0) {
        // The presentation Quellor Mode shows, stored as the display journey stores it.
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        const QString face = c.quellor ? c.arguments.value(0).section(QLatin1Char('/'), -1) : QStringLiteral("lorenz");
        QuellorModeConfiguration(SaverPresentation::face(face), c.idleStartMinutes, 1).save(HorvexSettings::sharedDefaults());
    }
    QProcess program;
    program.setProcessEnvironment(desktop.environment(home.path()));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    const QStringList command = c.command.isEmpty() ? QStringList{app} + c.arguments
                                                    : c.command;
    // taskset hands its process over to the program, so the process measured is the program.
    program.start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), cores} + command);
    if (!program.waitForStarted()) {
        f.note = QStringLiteral("could not start");
        return f;
    }
    if (!setup.opening)
        wait(3);
    if (setup.fill && !setup.opening && c.command.isEmpty()) {
        desktop.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         QStringLiteral("^Rarirad Erud$"), QStringLiteral("windowmove"), QStringLiteral("0"),
                         QStringLiteral("0"), QStringLiteral("windowsize"), QString::number(setup.screen.width()),
                         QString::number(setup.screen.height())});
        wait(1);
    }
    if (c.quellor && setup.opening) {
        f.note = QStringLiteral("Quellor Mode is started once the program runs: not measured from the start");
        return f;
    }
    if (c.quellor) {
        // The main window is given the keyboard, then the shortcut is pressed. Not by a click:
        // a click on an open face is a tap that moves it to its next style (Braun to
        // Minimalist, which costs four times as much), so the case measured another face than
        // it names.
        desktop.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         QStringLiteral("^Rarirad Erud$"), QStringLiteral("windowfocus")});
        wait(0.5);
        desktop.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+a")});
        wait(1.5);
        // One window on every screen.
        const qsizetype screens = std::max<qsizetype>(1, setup.monitors.size());
        const qsizetype shown = desktop.windowsNamed(QStringLiteral("Quellor Mode"));
        if (shown == 0)
            f.note = QStringLiteral("Quellor Mode did not start");
        else if (shown != screens)
            f.note = QStringLiteral("Quellor Mode showed %1 windows on %2 screens").arg(shown).arg(screens);
    }
    if (!setup.opening)
        wait(settle);
    const qint64 pid = program.processId();
    const QString dpmsCount = home.path() + QStringLiteral("/dpms-answers");
    const qint64 dpmsBefore = dpmsAnswers(dpmsCount);
    Watched measured(pid);
    Watched server(desktop.serverPid());
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < qint64(seconds * 1000)) {
        wait(std::min(0.25, seconds - double(wall.elapsed()) / 1000));
        measured.read();
        server.read();
    }
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    f.rss = rssMegabytes(pid);
    if (measured.valid() && server.valid() && program.state() == QProcess::Running) {
        f.cpu = measured.cpuSeconds() / elapsed * 100.0;
        f.wakeups = double(measured.switches()) / elapsed;
        f.preemptions = double(measured.preemptions()) / elapsed;
        f.serverCpu = server.cpuSeconds() / elapsed * 100.0;
        f.serverWakeups = double(server.switches()) / elapsed;
        f.dpmsPerMinute = double(dpmsAnswers(dpmsCount) - dpmsBefore) / elapsed * 60.0;
        f.writtenKB = double(measured.written()) / elapsed / 1000.0;
        f.wakeupsByThread = busiestThreads(measured, elapsed);
        f.ok = true;
    } else if (f.note.isEmpty()) {
        f.note = QStringLiteral("the program ended early");
    }
    stop(program);
    return f;
}

// Resident memory and heap in use at one moment.
struct Memory {
    double rss = 0;       // MB
    double heap = -1;     // MB in use (below 0: the program did not tell)
    double heapFree = -1; // MB its heaps hold free
};

QString megabytes(double mb)
{
    return mb < 0 ? QStringLiteral("?") : QStringLiteral("%1 MB").arg(mb, 0, 'f', 0);
}

// Asks the program for its heap (through bench/shims/heap-figures.cpp), then reads its RSS.
Memory memoryOf(qint64 pid, const QString& ask, const QString& answer)
{
    Memory m;
    QFile::remove(answer);
    QElapsedTimer waited;
    waited.start();
    int fifo = -1;
    // The program's side reopens the FIFO after each question: a moment may pass with nobody there.
    while ((fifo = ::open(QFile::encodeName(ask).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           errno == ENXIO && waited.elapsed() < 5000)
        QThread::msleep(10);
    if (fifo >= 0) {
        const char byte = 1;
        const bool asked = ::write(fifo, &byte, 1) == 1;
        ::close(fifo);
        while (asked && !QFileInfo::exists(answer) && waited.elapsed() < 10000)
            QThread::msleep(10);
        QFile told(answer);
        const QList<QByteArray> figures = told.open(QIODevice::ReadOnly) ? told.readAll().trimmed().split(' ')
                                                                         : QList<QByteArray>();
        if (figures.size() == 2) {
            m.heap = figures.at(0).toDouble() / 1048576.0;
            m.heapFree = figures.at(1).toDouble() / 1048576.0;
        }
    }
    m.rss = rssMegabytes(pid);
    return m;
}

struct LinkFigures {
    Memory start;
    Memory afterLinks;
    Memory atRest;
    int links = 0;        // opened
    double linkSeconds = 0; // the time they took
    double wakeups = 0;   // a second, at rest
    QString wakeupsByThread;
    bool ok = false;
    QString note;
};

// The program started on the control center; `links` face links, every face in turn, each handed
// to it by a second start of the program as a launcher does, 0.3 s apart after each was handed
// over; then `idle` seconds at rest.
LinkFigures measureLinks(const Case& c, double settle, double idle, int links, const QString& cores, const QString& app)
{
    LinkFigures f;
    Desktop desktop;
    if (!desktop.start(c.setup.screen, c.setup.monitors)) {
        f.note = QStringLiteral("no X server or session bus");
        return f;
    }
    QTemporaryDir home;
    QDir().mkpath(home.path() + QStringLiteral("/config"));
    writeThermalZone(home.path() + QStringLiteral("/thermal/thermal_zone0"));
    const QString ask = home.path() + QStringLiteral("/heap-ask");
    const QString answer = home.path() + QStringLiteral("/heap-answer");
    if (::mkfifo(QFile::encodeName(ask).constData(), 0600) != 0) {
        f.note = QStringLiteral("no FIFO to ask for the heap");
        return f;
    }
    const QProcessEnvironment launcher = desktop.environment(home.path());
    QProcessEnvironment env = launcher;
    env.insert(QStringLiteral("LD_PRELOAD"),
               env.value(QStringLiteral("LD_PRELOAD")) + QLatin1Char(' ') + QStringLiteral(HORVEX_HEAP_FIGURES_PATH));
    env.insert(QStringLiteral("HEAP_FIGURES_ASK"), ask);
    env.insert(QStringLiteral("HEAP_FIGURES_ANSWER"), answer);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QStringLiteral("taskset"), {QStringLiteral("-c"), cores, app});
    if (!program.waitForStarted()) {
        f.note = QStringLiteral("could not start");
        return f;
    }
    wait(3 + settle);
    const qint64 pid = program.processId();
    f.start = memoryOf(pid, ask, answer);

    QStringList faces;
    for (const FaceDescriptor& d : FaceRegistry::descriptors())
        faces << d.id;
    QElapsedTimer linking;
    linking.start();
    for (int i = 0; i < links && program.state() == QProcess::Running; ++i) {
        QProcess link;
        link.setProcessEnvironment(launcher);
        link.setStandardOutputFile(QProcess::nullDevice());
        link.setStandardErrorFile(QProcess::nullDevice());
        link.start(app, {QStringLiteral("rariraderud://face/") + faces.at(i % faces.size())});
        if (!link.waitForFinished(15000) || link.exitCode() != 0) {
            f.note = QStringLiteral("link %1 was not handed over").arg(i + 1);
            stop(link);
            break;
        }
        ++f.links;
        wait(0.3);
    }
    f.linkSeconds = double(linking.elapsed()) / 1000.0;
    f.afterLinks = memoryOf(pid, ask, answer);

    Watched measured(pid);
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < qint64(idle * 1000)) {
        wait(std::min(0.25, idle - double(wall.elapsed()) / 1000));
        measured.read();
    }
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    f.atRest = memoryOf(pid, ask, answer);
    if (measured.valid() && program.state() == QProcess::Running) {
        f.wakeups = double(measured.switches()) / elapsed;
        f.wakeupsByThread = busiestThreads(measured, elapsed);
        f.ok = f.note.isEmpty();
    } else if (f.note.isEmpty()) {
        f.note = QStringLiteral("the program ended early");
    }
    stop(program);
    return f;
}

void printLinks(const std::vector<std::pair<const Case*, LinkFigures>>& results, const QString& commit,
                const QString& program, const QString& loadAtStart, const QString& loadAtEnd, const QString& cores,
                double settle, int links, double idle)
{
    std::printf("Commit %s (%s), load %s at the start and %s at the end, the program pinned to cores %s; Xvfb with "
                "one 1920x1080 screen; started on the control center, %.0f s to settle, then %d face links (every "
                "face in turn, each 0.3 s after the last was handed over), then %.0f s at rest. Heap: in use (and "
                "held free by the heaps).\n\n",
                qPrintable(commit), qPrintable(QFileInfo(program).fileName()), qPrintable(loadAtStart),
                qPrintable(loadAtEnd), qPrintable(cores), 3 + settle, links, idle);
    std::printf("| case | RSS at start | after the links | at rest | heap at start | after the links | at rest | "
                "links in | wake-ups/s at rest | by thread |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    const auto heap = [](const Memory& m) {
        return megabytes(m.heap) + QStringLiteral(" (") + megabytes(m.heapFree) + QLatin1Char(')');
    };
    for (const auto& [c, f] : results) {
        if (!f.ok && f.links == 0) {
            std::printf("| %s | %s | | | | | | | | |\n", qPrintable(c->what), qPrintable(f.note));
            continue;
        }
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %.0f s | %.2f | %s |%s%s\n", qPrintable(c->what),
                    qPrintable(megabytes(f.start.rss)), qPrintable(megabytes(f.afterLinks.rss)),
                    qPrintable(megabytes(f.atRest.rss)), qPrintable(heap(f.start)), qPrintable(heap(f.afterLinks)),
                    qPrintable(heap(f.atRest)), f.linkSeconds, f.wakeups, qPrintable(f.wakeupsByThread),
                    f.note.isEmpty() ? "" : " ", qPrintable(f.note));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("CPU, wake-ups and memory of the running programs."));
    parser.addHelpOption();
    QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Measured time of each case."),
                                     QStringLiteral("S"), QStringLiteral("30"));
    QCommandLineOption settleOption(QStringLiteral("settle"), QStringLiteral("Time left to settle before measuring."),
                                    QStringLiteral("S"), QStringLiteral("5"));
    QCommandLineOption coresOption(QStringLiteral("cores"), QStringLiteral("Cores the program may use (taskset)."),
                                   QStringLiteral("LIST"), QStringLiteral("0,1"));
    // Another build of the program (an earlier one, to compare) measured the same way.
    QCommandLineOption appOption(QStringLiteral("app"), QStringLiteral("The horvex-app to measure."), QStringLiteral("PATH"),
                                 QStringLiteral(HORVEX_APP_PATH));
    QCommandLineOption linksOption(QStringLiteral("links"), QStringLiteral("Face links opened in the case face-links."),
                                   QStringLiteral("N"), QStringLiteral("400"));
    QCommandLineOption idleOption(QStringLiteral("idle"),
                                  QStringLiteral("Time at rest after the links, in the case face-links."),
                                  QStringLiteral("S"), QStringLiteral("60"));
    parser.addOptions({secondsOption, settleOption, coresOption, appOption, linksOption, idleOption});
    parser.addPositionalArgument(QStringLiteral("case"), QStringLiteral("Cases to run (default: all)."));
    parser.process(app);
    const double seconds = std::max(1.0, parser.value(secondsOption).toDouble());
    const double settle = std::max(0.0, parser.value(settleOption).toDouble());
    const QString cores = parser.value(coresOption);
    const QString program = parser.value(appOption);
    const int links = std::max(0, parser.value(linksOption).toInt());
    const double idle = std::max(1.0, parser.value(idleOption).toDouble());
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "app-cost: %s is not a program\n", qPrintable(program));
        return 2;
    }

    for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool", "xclock", "taskset", "xrandr"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr,
                         "app-cost: %s is missing (Debian: xvfb, dbus, xdotool, x11-apps, util-linux, x11-xserver-utils)\n",
                         tool);
            return 2;
        }

    QList<Case> cases = allCases();
    const QStringList wanted = parser.positionalArguments();
    if (wanted.isEmpty()) {
        // Minutes long and of another kind: run when named.
        cases.removeIf([](const Case& c) { return c.links; });
    } else {
        QList<Case> chosen;
        for (const QString& name : wanted) {
            const auto found = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return c.name == name; });
            if (found == cases.end()) {
                std::fprintf(stderr, "app-cost: unknown case \"%s\"\n", qPrintable(name));
                return 2;
            }
            chosen << *found;
        }
        // The peer is always measured where there are ratios to it.
        const bool ratios = std::any_of(chosen.begin(), chosen.end(), [](const Case& c) { return !c.links; });
        if (ratios && !wanted.contains(QStringLiteral("xclock")))
            chosen.prepend(cases.first());
        cases = chosen;
    }

    // Read before the run: the source may change while it runs.
    const QString commit = bench::sourceCommit();
    const QString loadAtStart = bench::loadAverage();
    std::vector<std::pair<const Case*, Figures>> results;
    std::vector<std::pair<const Case*, LinkFigures>> linkResults;
    for (const Case& c : cases) {
        if (c.links)
            linkResults.emplace_back(&c, measureLinks(c, settle, idle, links, cores, program));
        else
            results.emplace_back(&c, measure(c, settle, c.setup.opening ? 6.0 : std::max(seconds, c.minSeconds),
                                             cores, program));
        std::fprintf(stderr, "app-cost: %s measured\n", qPrintable(c.name));
    }
    const QString loadAtEnd = bench::loadAverage();
    if (results.empty()) {
        printLinks(linkResults, commit, program, loadAtStart, loadAtEnd, cores, settle, links, idle);
        return 0;
    }

    std::printf("Commit %s (%s), load %s at the start and %s at the end, the program pinned to cores %s "
                "(the X server not pinned); Xvfb with one 1920x1080 screen unless the case says otherwise, answering "
                "DPMS as a desktop does, one thermal zone; %.0f s to settle, then %.0f s measured (a once-a-minute face "
                "at least 75 s; an opening its first 6 s, from the program's start). Ratios to `xclock -update 1` in "
                "the same run; CPU with the X server's added on both sides.\n\n",
                qPrintable(commit), qPrintable(QFileInfo(program).fileName()), qPrintable(loadAtStart),
                qPrintable(loadAtEnd), qPrintable(cores), settle, seconds);
    std::printf("| case | CPU | wake-ups/s | wake-ups/s by thread | put off a core/s | written kB/s | X server CPU | "
                "X server wake-ups/s | DPMS questions/min | RSS | × xclock (CPU with X / wake-ups / RSS) |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    const Figures* peer = nullptr;
    for (const auto& [c, f] : results)
        if (c->name == QLatin1String("xclock") && f.ok)
            peer = &f;
    for (const auto& [c, f] : results) {
        if (!f.ok) {
            std::printf("| %s | %s | | | | | | | | | |\n", qPrintable(c->what), qPrintable(f.note));
            continue;
        }
        auto ratio = [](double value, double base) { return base > 0 ? QString::number(value / base, 'f', 1) : QStringLiteral("–"); };
        const QString ratios = peer ? QStringLiteral("%1 / %2 / %3")
                                          .arg(ratio(f.cpu + f.serverCpu, peer->cpu + peer->serverCpu),
                                               ratio(f.wakeups, peer->wakeups), ratio(f.rss, peer->rss))
                                    : QStringLiteral("no peer");
        std::printf("| %s | %.3f %% | %.2f | %s | %.2f | %.1f | %.3f %% | %.2f | %.1f | %.0f MB | %s |%s%s\n",
                    qPrintable(c->what), f.cpu, f.wakeups, qPrintable(f.wakeupsByThread), f.preemptions, f.writtenKB,
                    f.serverCpu, f.serverWakeups, f.dpmsPerMinute, f.rss,
                    qPrintable(ratios),
                    f.note.isEmpty() ? "" : " ", qPrintable(f.note));
    }
    if (!linkResults.empty()) {
        std::printf("\n");
        printLinks(linkResults, commit, program, loadAtStart, loadAtEnd, cores, settle, links, idle);
    }
    return 0;
}
