// How long a face-host step holds the window while another process holds the settings lock:
// each step's own time and the longest gap of the event loop over the whole run (which also
// holds the retries that write the waiting change), first with the lock free, then held by a
// second process, then after it lets go. Prints figures; never fails.

#include "BenchFigures.h"
#include "EventLoopBench.h"
#include "ToolCommandLine.h"
#include "Host/FaceHostView.h"
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

using namespace horvex;

namespace {

const char* holderSwitch = "HORVEX_BENCH_HOLD_SETTINGS_LOCK";
constexpr int steps = 40;

// The second process: holds the suite's lock until its input closes.
int holdLock()
{
    QLockFile lock(HorvexSettings::sharedDefaults().filePath() + QStringLiteral(".lock"));
    if (!lock.tryLock(5000))
        return 2;
    std::printf("held\n");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}

struct Run {
    std::vector<double> stepMs;
    double longestLoopGapMs = 0;
    double longestLoopGapCpuMs = 0; // the GUI thread's own CPU time in its longest gap
};

Run stepThrough(FaceHostView& host)
{
    Run run;
    bench::LoopStallWatch watch(50);
    watch.start();
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer t;
        t.start();
        host.perform(i % 2 ? GestureCommand::nextTheme : GestureCommand::nextItem);
        run.stepMs.push_back(double(t.nsecsElapsed()) / 1e6);
        // A person steps a few times a second; the retries run in between.
        bench::settle(120);
    }
    watch.stop();
    run.longestLoopGapMs = watch.longest;
    run.longestLoopGapCpuMs = watch.longestCpu;
    return run;
}

void print(const char* name, const Run& run)
{
    const bench::Figures f = bench::figuresOf(run.stepMs);
    std::printf("%-28s step median %6.2f ms  p90 %6.2f ms  longest %6.2f ms  longest loop gap %6.2f ms (%.2f ms CPU)\n",
                name, f.median, f.p90, bench::quantile(run.stepMs, 1.0), run.longestLoopGapMs, run.longestLoopGapCpuMs);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(holderSwitch)) {
        QCoreApplication app(argc, argv);
        return holdLock();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    for (const char* name : {"RARIRAD_ERUD_FORECAST_HOST", "RARIRAD_ERUD_AIR_QUALITY_HOST", "RARIRAD_ERUD_TIDE_HOST"})
        qputenv(name, "http://127.0.0.1:9");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("How long a face-host step holds the window while another "
                                                    "process holds the settings lock."));
    parser.addHelpOption();
    tools::processCommandLine(parser);

    HorvexSettings start;
    start.showFaceIntro = false;
    start.save(HorvexSettings::sharedDefaults());
    QStringList ids;
    for (const auto& type : FaceRegistry::all())
        if (type.descriptor().themeBehavior != FaceThemeBehavior::fixed && ids.size() < 4)
            ids << type.id();
    FaceHostView host(ClockDetailContext::make(ids.first(), ClockDetailSource::legacyGallery, std::nullopt, ids), [] {});
    host.resize(800, 600);
    host.show();
    bench::settle(300);

    print("lock free", stepThrough(host));

    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(holderSwitch), QStringLiteral("1"));
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(), {});
    if (!holder.waitForReadyRead(10000) || !holder.readAll().contains("held")) {
        std::printf("the second process could not take the lock\n");
        return 1;
    }
    print("lock held by another process", stepThrough(host));
    const bool waiting = DefaultsStore::hasPendingChanges();
    holder.closeWriteChannel();
    holder.waitForFinished(10000);

    QElapsedTimer written;
    written.start();
    while (DefaultsStore::hasPendingChanges() && written.elapsed() < 60000)
        bench::settle(20);
    std::printf("changes waiting while held: %s; written %.0f ms after the lock was let go\n", waiting ? "yes" : "no",
                double(written.elapsed()));
    print("lock free again", stepThrough(host));
    return 0;
}
