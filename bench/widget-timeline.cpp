// Widget costs: building a clock widget's 60-entry timeline and drawing its
// first entry, per widget size, in milliseconds and as a ratio to a baseline
// frame (one full-canvas fill and one line of text at 1920x1080, as
// face-frames measures it) taken in the same run; then the widget host's idle
// CPU with four widgets, which should sleep until each next entry date.
//
// Run it on an idle machine: other work makes the idle figure meaningless.
//
// usage: widget-timeline [--runs N] [--idle-seconds S] [--host path/to/horvex-widgets]

#include "WidgetContent.h"
#include "WidgetPlacements.h"
#include "Data/LocationManager.h"
#include "Data/ScreenDataCache.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/Surface/GraphicsContext.h"
#include "ToolCommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace horvex;

namespace {

// Calls the work runs + 2 times, drops the first two times and returns the element at size / 2 of
// the sorted rest. With an even count that is the upper of the two middle values: 30 runs give
// index 15, the 16th smallest. At least one run is needed, or there is no element to return.
double median(int runs, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs + 2; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        if (i >= 2) // the first runs warm fonts and tables
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// CPU seconds (user + system) and voluntary context switches of a process.
struct ProcessTimes {
    double cpuSeconds = 0;
    long wakeups = 0;
};

// Reads running totals since the process started, so a caller needs two samples and their
// difference. A file that cannot be opened leaves its figure at zero and no error is reported.
ProcessTimes timesOf(qint64 pid)
{
    ProcessTimes t;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // The program name stands in parentheses and may itself hold spaces or brackets, so
        // splitting starts after the last one: "7 (a b) S 1" gives "S" at index 0. The 2 skips the
        // bracket and the space behind it.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Fields 14 and 15 of the line (utime, stime) are 11 and 12 after the name.
        if (fields.size() > 12)
            t.cpuSeconds = double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // The prefix is 24 characters long with its colon. It is matched at the start of the line,
    // which keeps the nonvoluntary_ctxt_switches line out.
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                t.wakeups = line.mid(24).trimmed().toLong();
    return t;
}

QString hostPath(const QString& given)
{
    if (!given.isEmpty())
        return given;
    // Relative to this program's own folder, so the working directory does not matter. The
    // application object must exist before this is called.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../HorvexWidgets/horvex-widgets");
}

} // namespace

int main(int argc, char** argv)
{
    // The platform is chosen as QGuiApplication is constructed, so this has to come first. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings, cache and placements go to this folder instead of the user's own, and the host is
    // given the same one later. It is deleted when main returns.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs per measurement."),
                                        QStringLiteral("N"), QStringLiteral("30"));
    const QCommandLineOption idleOption(QStringLiteral("idle-seconds"), QStringLiteral("Idle time measured."),
                                        QStringLiteral("S"), QStringLiteral("65"));
    const QCommandLineOption hostOption(QStringLiteral("host"), QStringLiteral("The horvex-widgets program."),
                                        QStringLiteral("path"));
    parser.addOptions({runsOption, idleOption, hostOption});
    horvex::tools::processCommandLine(parser);
    // Text that is not a number reads as 0 and becomes 3, so median() has values to sort.
    const int runs = std::max(3, parser.value(runsOption).toInt());

    // A stored settings record and a cache of the default place, as the app leaves them.
    {
        HorvexSettings settings;
        settings.location = LocationResolver::defaultLocation();
        settings.save(HorvexSettings::sharedDefaults());
        const ScreenData mock = ScreenData::mock();
        ScreenDataCache::saveWeather(*mock.weather, *settings.location, Date::now().addingTimeInterval(-600));
        ScreenDataCache::saveTide(*mock.tide, *settings.location, Date::now().addingTimeInterval(-600));
    }

    const QSize baselineSize(1920, 1080);
    // The image is allocated inside the timed work, so its cost is part of the baseline. The text
    // is 1080 / 10 = 108 high.
    const double baseline = median(runs, [&] {
        QImage image(baselineSize, QImage::Format_ARGB32_Premultiplied);
        GraphicsContext c(image);
        c.fill(Path::rect(RectF(0, 0, baselineSize.width(), baselineSize.height())),
               Shading::color(Color::rgb255(4, 9, 18)));
        c.draw(Text(QStringLiteral("12:34:56")).font(Font::system(baselineSize.height() / 10.0)).foregroundColor(
                   Color::white()),
               PointF(baselineSize.width() / 2.0, baselineSize.height() / 2.0));
    });

    std::printf("%-20s %-12s %8s %12s %12s %12s %8s\n", "widget", "face", "entries", "timeline ms", "render ms",
                "total ms", "ratio");
    std::printf("%-20s %-12s %8s %12s %12s %12.3f %8.2f\n", "(baseline 1080p)", "", "", "", "", baseline, 1.0);
    for (const WidgetDescriptor& d : HorvexWidgetsBundle::widgets()) {
        if (!d.isClock)
            continue;
        const WidgetPlacement placement = *WidgetPlacement::make(d.kind, {});
        const ClockWidgetIntent intent = placement.clockIntent();
        int entries = 0;
        // The entry count leaves the lambda through the capture; the last run's value is the one
        // printed.
        const double timelineMs = median(runs, [&] { entries = int(FaceProvider{}.timeline(intent).entries.size()); });
        // Built once outside the timing, so that the render figure covers only picking the entry
        // and drawing it.
        const Timeline<ClockEntry> timeline = FaceProvider{}.timeline(intent);
        const WidgetEnvironment environment{d.family, true, false};
        const QSize size = HorvexWidgetsBundle::pixelSize(d.family);
        const double renderMs = median(runs, [&] {
            WidgetContent::render(*timeline.entryAt(Date::now()), environment, size, 1.0);
        });
        // Timed in runs of its own, because the median of a sum is not the sum of two medians. The
        // ratio uses this figure: 12 ms against a baseline of 8 ms prints 1.50.
        const double totalMs = median(runs, [&] {
            const Timeline<ClockEntry> t = FaceProvider{}.timeline(intent);
            WidgetContent::render(*t.entryAt(Date::now()), environment, size, 1.0);
        });
        std::printf("%-20s %-12s %8d %12.3f %12.3f %12.3f %8.2f\n", qPrintable(d.kind), qPrintable(intent.faceID()),
                    entries, timelineMs, renderMs, totalMs, totalMs / baseline);
    }

    // The host with four widgets, left alone.
    const QString host = hostPath(parser.value(hostOption));
    // Without a host only the idle part is left out; the table is already printed, so the exit
    // status stays 0.
    if (!QFileInfo(host).isExecutable()) {
        std::printf("\nidle: %s not found (build horvex-widgets or pass --host)\n", qPrintable(host));
        return 0;
    }
    // The list's size is read before each append, so the widgets stand side by side at x = 40,
    // 440, 840 and 1240.
    QList<WidgetPlacements::Change> four;
    for (const char* kind : {"CompactWidget", "StandardWidget", "CompactUtilityWidget", "ShowcaseUtilityWidget"})
        four.append({WidgetPlacements::Change::Kind::add,
                     *WidgetPlacement::make(QString::fromLatin1(kind), QPoint(40 + 400 * int(four.size()), 40))});
    // Has to happen before the host starts: it is started without arguments and shares only the
    // configuration folder with this program.
    WidgetPlacements::apply(four, 1000);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The host is not handed the session bus of the desktop this runs on.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(host, {});
    if (!process.waitForStarted()) {
        std::printf("\nidle: could not start %s\n", qPrintable(host));
        return 0;
    }
    QThread::msleep(3000); // start-up and first timelines
    // At least 1, as the figures below are divided by it. The default of 65 seconds is longer than
    // a minute, so a change of minute falls inside the window whenever it begins.
    const double seconds = std::max(1, parser.value(idleOption).toInt());
    // Both samples are taken while the host should still be running, since its /proc entries go
    // away once it has ended and been waited for.
    const ProcessTimes before = timesOf(process.processId());
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    const ProcessTimes after = timesOf(process.processId());
    process.terminate();
    process.waitForFinished(3000);
    // The differences leave out the start-up cost. For example, 0.13 CPU seconds over 65 s print
    // as 0.200%, and 130 wake-ups as 2.00 per second.
    const double cpu = after.cpuSeconds - before.cpuSeconds;
    std::printf("\nidle host, 4 widgets, %.0f s: %.3f CPU s (%.3f%% of one core), %ld wake-ups (%.2f per second)\n",
                seconds, cpu, 100.0 * cpu / seconds, after.wakeups - before.wakeups,
                double(after.wakeups - before.wakeups) / seconds);
    return 0;
}
