// Frame cost of every face as a viewer meets it, at three canvas sizes, as
// milliseconds per frame and as a ratio to a baseline frame (one full-canvas
// fill and one line of text) measured in the same run, so figures compare
// across machines.
//
// A running face draws consecutive frames 1/30 s apart: whatever a face keeps
// per minute is reused by all but one frame of 1800. So each face runs from
// several start instants (spread over the year, the day and the minute) for
// `--frames` consecutive frames each; the median of all those frames is the
// "running" figure judged against the budget. The first frame after a minute
// change ("cold") is timed apart, after the minute's last second drawn at the
// running pace: it pays for what a face rebuilds each minute and could not
// prepare while it ran.
//
// The table is printed in Markdown, headed by the commit, the load and the cores it ran on.
//
// Frames are drawn as the hosts draw them, on a frame drawer's thread where Qt fills in
// place (one core per frame). The hand-over to that thread is not counted: it is a wait, not
// work, and Quellor Mode does not even wait for it.
//
// With `--window S`, each face is also shown as a person sees it: the application, in a window
// filling an X server of each size (Xvfb) with a session bus of its own, measured for S seconds
// after it settles. A frame shown there costs the drawing (the threads lent by Qt's pool), the
// window's thread (which hands the picture to the X server), the program's other threads and
// the X server's own work on it; each is given per frame that reached the screen, counted by the
// X server itself (its Damage extension: drawings on the screen less than 12 ms apart are one
// frame). What the drawing-only columns leave out, these count.
//
// usage: face-frames [--frames N] [--starts K] [--sizes WxH,...] [--variant id]
//                    [--palette id] [--budget R] [--window S] [--app PATH] [face-id ...]

#include "AppInX.h"
#include "BenchFigures.h"
#include "FramesShown.h"
#include "RunHeader.h"
#include "Model/FaceRegistry.h"
#include "Platform/Frames/FrameDrawer.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using namespace horvex;

namespace {

constexpr double frameInterval = 1.0 / 30.0;
// Frames drawn in the last second before each timed minute change.
constexpr int leadIn = 30;

struct Figures {
    double median = 0;
    double p10 = 0;
    double p90 = 0;
    double cold = 0;  // median of the first frames after a minute change
};

using bench::quantile;

// Start instants: different seasons, times of day and seconds, each early
// enough in its minute that a run of frames stays inside it.
std::vector<Date> startInstants(int count)
{
    static const char* const instants[] = {
        "2024-06-21T09:41:07.250Z", "2024-12-03T22:12:21.500Z", "2025-03-20T13:05:33.100Z",
        "2025-09-14T03:58:12.800Z", "2024-02-29T18:30:02.000Z", "2025-11-07T06:17:44.600Z",
        "2024-08-01T00:00:15.000Z", "2025-01-01T11:59:25.900Z",
    };
    std::vector<Date> dates;
    for (int i = 0; i < count; ++i)
        dates.push_back(*Date::fromISO8601(QString::fromLatin1(instants[size_t(i) % std::size(instants)])));
    return dates;
}

class Bench {
public:
    Bench(FrameDrawer& drawer, QSize size, QColor background)
        : drawer_(drawer), image_(size, QImage::Format_ARGB32_Premultiplied), background_(background)
    {
    }

    // Draws one frame; returns its cost in milliseconds.
    double frame(const std::function<void(GraphicsContext&, Date)>& draw, Date date)
    {
        // Hosts lay down the palette's background before a face draws.
        image_.fill(background_);
        qint64 ns = 0;
        drawer_.run([&] {
            QElapsedTimer timer;
            timer.start();
            {
                GraphicsContext context(image_);
                draw(context, date);
            }
            ns = timer.nsecsElapsed();
        });
        return double(ns) / 1e6;
    }

    Figures measure(const std::vector<Date>& starts, int frames,
                    const std::function<void(GraphicsContext&, Date)>& draw)
    {
        std::vector<double> running;
        std::vector<double> cold;
        for (const Date& start : starts) {
            // The first frame of a run warms what the face keeps; it is not counted.
            frame(draw, start);
            for (int i = 1; i <= frames; ++i)
                running.push_back(frame(draw, start.addingTimeInterval(i * frameInterval)));
            // The next two minute changes after the run, each after the last second of the
            // minute before it drawn as a running face draws it: 30 frames 1/30 s apart on
            // the clock and on the wall, so what a face prepares while it runs has that
            // second's time, no more (a running face has the whole minute).
            const double unix = start.unixSeconds();
            for (int m = 1; m <= 2; ++m) {
                const Date change = Date::fromUnix(std::floor(unix / 60.0) * 60.0 + 60.0 * m);
                auto slot = std::chrono::steady_clock::now();
                for (int i = leadIn; i >= 1; --i) {
                    frame(draw, change.addingTimeInterval(-i * frameInterval));
                    slot += std::chrono::microseconds(33333);
                    std::this_thread::sleep_until(slot);
                }
                cold.push_back(frame(draw, change));
            }
        }
        return {quantile(running, 0.5), quantile(running, 0.1), quantile(running, 0.9), quantile(cold, 0.5)};
    }

    // The mean time on a core of `count` frames from `start`, 1/30 s apart on the clock and on
    // the wall, each on a frame cleared to the ground on the drawer as the hosts clear theirs: what
    // the drawing thread of a window showing the face from `start` pays per frame, with the window
    // left out. A face's cost follows what it shows (a sky's curtains, say), so a window's drawing
    // compares with this, drawn at the instants it showed, and not with the running figure.
    double meanAt(const std::function<void(GraphicsContext&, Date)>& draw, Date start, int count)
    {
        frame(draw, start); // warms what the face keeps, as a window's first frame does
        double total = 0;
        auto slot = std::chrono::steady_clock::now();
        for (int i = 1; i <= count; ++i) {
            const Date date = start.addingTimeInterval(i * frameInterval);
            drawer_.run([&] {
                const qint64 before = threadCpuNs();
                image_.fill(background_);
                {
                    GraphicsContext context(image_);
                    draw(context, date);
                }
                total += double(threadCpuNs() - before) / 1e6;
            });
            slot += std::chrono::microseconds(33333);
            std::this_thread::sleep_until(slot);
        }
        return total / count;
    }

private:
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }

    FrameDrawer& drawer_;
    QImage image_;
    QColor background_;
};

// What a frame shown costs, in milliseconds on a core.
struct InWindow {
    double drawing = 0; // the pool's threads
    double window = 0;  // the window's thread
    double others = 0;  // the program's other threads
    double server = 0;  // the X server
    double perSecond = 0; // frames shown
    Date from;          // the instant the measured frames began with
    double alone = 0;   // the drawing alone at the instants shown (Bench::meanAt)
    QString note;       // why there are no figures
    double all() const { return drawing + window + others + server; }
};

// One face in the application, in a window filling an X server of `size`.
InWindow measureInWindow(const QString& app, const QString& faceID, QSize size, double seconds)
{
    InWindow figures;
    bench::Desktop desktop;
    if (!desktop.start(size, {})) {
        figures.note = QStringLiteral("no X server or session bus");
        return figures;
    }
    QTemporaryDir home;
    QDir().mkpath(home.path() + QStringLiteral("/config"));
    bench::writeThermalZone(home.path() + QStringLiteral("/thermal/thermal_zone0"));
    QProcess program;
    program.setProcessEnvironment(desktop.environment(home.path()));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(app, {QStringLiteral("rariraderud://face/") + faceID});
    if (!program.waitForStarted()) {
        figures.note = QStringLiteral("could not start");
        return figures;
    }
    bench::wait(3);
    desktop.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QStringLiteral("^Rarirad Erud$"), QStringLiteral("windowmove"), QStringLiteral("0"),
                     QStringLiteral("0"), QStringLiteral("windowsize"), QString::number(size.width()),
                     QString::number(size.height())});
    // Settled: the hint and the card that open a face are gone, the window has its size.
    bench::wait(4);
    bench::FramesShown shown;
    if (!shown.start(desktop.display())) {
        figures.note = QStringLiteral("the X server does not tell what is drawn");
        bench::stop(program);
        return figures;
    }
    const qint64 pid = program.processId();
    bench::Watched measured(pid);
    bench::Watched server(desktop.serverPid());
    figures.from = Date::now();
    QElapsedTimer wall;
    wall.start();
    QElapsedTimer sinceRead;
    sinceRead.start();
    while (wall.elapsed() < qint64(seconds * 1000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
        shown.read();
        if (sinceRead.elapsed() >= 250) {
            measured.read();
            server.read();
            sinceRead.restart();
        }
    }
    measured.read();
    server.read();
    shown.read();
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double frames = double(shown.frames());
    if (!measured.valid() || !server.valid() || program.state() != QProcess::Running) {
        figures.note = QStringLiteral("the program ended early");
    } else if (frames < 1) {
        figures.note = QStringLiteral("no frame shown");
    } else {
        const auto perFrame = [frames](double cpuSeconds) { return cpuSeconds * 1000.0 / frames; };
        figures.window = perFrame(measured.cpuSecondsOfTask(pid));
        for (const auto& [name, cpu] : measured.cpuSecondsByName(pid))
            (name == QLatin1String("Thread (pooled)") ? figures.drawing : figures.others) += perFrame(cpu);
        figures.server = perFrame(server.cpuSeconds());
        figures.perSecond = frames / elapsed;
    }
    bench::stop(program);
    return figures;
}

// Every face the registry lists, then the further implemented ones.
QStringList faceIDs()
{
    QStringList ids;
    for (const FaceDescriptor& d : FaceRegistry::descriptors())
        ids << d.id;
    for (const FaceDescriptor& d : FaceRegistry::implementedCandidateDescriptors())
        if (!ids.contains(d.id))
            ids << d.id;
    return ids;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Frame cost of clock faces while running and after a minute change."));
    parser.addHelpOption();
    QCommandLineOption framesOption(QStringLiteral("frames"),
                                    QStringLiteral("Consecutive frames (1/30 s apart) per start instant."),
                                    QStringLiteral("N"), QStringLiteral("15"));
    QCommandLineOption startsOption(QStringLiteral("starts"), QStringLiteral("Start instants per face (1-8)."),
                                    QStringLiteral("K"), QStringLiteral("4"));
    QCommandLineOption sizesOption(QStringLiteral("sizes"), QStringLiteral("Canvas sizes, comma separated."),
                                   QStringLiteral("WxH,..."), QStringLiteral("1920x1080,3840x2160,5120x2880"));
    QCommandLineOption variantOption(QStringLiteral("variant"),
                                     QStringLiteral("Variant id; faces without it are left out."), QStringLiteral("id"));
    QCommandLineOption paletteOption(QStringLiteral("palette"),
                                     QStringLiteral("Palette id (the face's own or a built-in one)."),
                                     QStringLiteral("id"));
    QCommandLineOption budgetOption(QStringLiteral("budget"),
                                    QStringLiteral("Budget as a ratio to the baseline frame."), QStringLiteral("R"),
                                    QStringLiteral("20"));
    QCommandLineOption windowOption(QStringLiteral("window"),
                                    QStringLiteral("Also show each face in the application, in a window filling an X "
                                                   "server of each size, and measure it this long (0: not)."),
                                    QStringLiteral("S"), QStringLiteral("0"));
    QCommandLineOption appOption(QStringLiteral("app"), QStringLiteral("The horvex-app shown in a window."),
                                 QStringLiteral("PATH"), QStringLiteral(HORVEX_APP_PATH));
    parser.addOptions({framesOption, startsOption, sizesOption, variantOption, paletteOption, budgetOption,
                       windowOption, appOption});
    parser.addPositionalArgument(QStringLiteral("faces"), QStringLiteral("Face ids (default: all)."));
    parser.process(app);

    const int frames = std::max(3, parser.value(framesOption).toInt());
    const int starts = std::clamp(parser.value(startsOption).toInt(), 1, 8);
    const double budget = parser.value(budgetOption).toDouble() > 0 ? parser.value(budgetOption).toDouble() : 20.0;
    std::vector<QSize> sizes;
    for (const QString& text : parser.value(sizesOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::optional<QSize> size = bench::parseSize(text.trimmed());
        if (!size) {
            std::fprintf(stderr, "face-frames: bad size \"%s\" (expected WxH)\n", qPrintable(text));
            return 2;
        }
        sizes.push_back(*size);
    }
    const std::optional<QString> variant =
        parser.isSet(variantOption) ? std::optional<QString>(parser.value(variantOption)) : std::nullopt;
    const std::optional<QString> paletteID =
        parser.isSet(paletteOption) ? std::optional<QString>(parser.value(paletteOption)) : std::nullopt;

    const double windowSeconds = std::max(0.0, parser.value(windowOption).toDouble());
    const QString appPath = parser.value(appOption);
    if (windowSeconds > 0) {
        if (variant || paletteID) {
            std::fprintf(stderr, "face-frames: --window shows each face as the application keeps it: not with "
                                 "--variant or --palette\n");
            return 2;
        }
        if (!QFileInfo(appPath).isExecutable()) {
            std::fprintf(stderr, "face-frames: %s is not a program\n", qPrintable(appPath));
            return 2;
        }
        for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                std::fprintf(stderr, "face-frames: %s is missing (Debian: xvfb, dbus, xdotool)\n", tool);
                return 2;
            }
    }

    QStringList ids = faceIDs();
    const QStringList wanted = parser.positionalArguments();
    for (const QString& id : wanted)
        if (!ids.contains(id)) {
            std::fprintf(stderr, "face-frames: unknown face \"%s\"\n", qPrintable(id));
            return 2;
        }
    if (!wanted.isEmpty())
        ids = wanted;

    // Each face with its environment, settled once.
    struct Subject {
        QString id;
        std::unique_ptr<ClockFace> face;
        FaceEnvironment env;
    };
    std::vector<Subject> subjects;
    for (const QString& id : ids) {
        std::unique_ptr<ClockFace> face = FaceRegistry::makeDisplayFace(id);
        if (!face)
            continue;
        const FaceDescriptor& descriptor = face->faceDescriptor();
        FaceEnvironment env;
        if (variant) {
            const bool has = std::any_of(descriptor.variants.begin(), descriptor.variants.end(),
                                         [&](const FaceVariant& v) { return v.id == *variant; });
            if (!has) {
                if (!wanted.isEmpty())
                    std::fprintf(stderr, "face-frames: face \"%s\" has no variant \"%s\"\n", qPrintable(id),
                                 qPrintable(*variant));
                continue;
            }
            env.variantID = variant;
        }
        env.palette = FacePalette::by(std::nullopt, descriptor.customPalettes);
        if (paletteID) {
            std::optional<FacePalette> chosen;
            for (const QList<FacePalette>* list : {&descriptor.customPalettes, &FacePalette::builtIn()})
                for (const FacePalette& p : *list)
                    if (!chosen && p.id == *paletteID)
                        chosen = p;
            if (!chosen) {
                std::fprintf(stderr, "face-frames: unknown palette \"%s\"\n", qPrintable(*paletteID));
                return 2;
            }
            env.palette = *chosen;
        }
        subjects.push_back({id, std::move(face), env});
    }

    const std::vector<Date> startDates = startInstants(starts);
    // Read before the run: the source may change while it runs.
    const QString commit = bench::sourceCommit();
    const QString loadAtStart = bench::loadAverage();
    // Per face (the baseline first), per size: the running frame and the first frame of a minute.
    struct Row {
        QString name;
        std::vector<Figures> figures;
        std::vector<InWindow> inWindow; // per size, with --window
    };
    std::vector<Row> rows{{QStringLiteral("(baseline frame)"), {}, {}}};
    for (const Subject& subject : subjects)
        rows.push_back({subject.face->faceDescriptor().name, {}, {}});
    std::vector<double> baseMedians;
    std::map<int, int> within;  // per size index: faces within budget
    std::map<int, int> withinMs; // per size index: faces within a 30 fps frame on one core
    std::map<int, int> firstWithinMs; // per size index: faces whose first frame of a minute fits one
    FrameDrawer drawer;
    for (size_t s = 0; s < sizes.size(); ++s) {
        const QSize size = sizes[s];
        Bench baseBench(drawer, size, QColor(4, 9, 18));
        const Figures base = baseBench.measure(startDates, frames,
                                               [&](GraphicsContext& c, Date) { bench::drawBaselineFrame(c, size); });
        rows[0].figures.push_back(base);
        baseMedians.push_back(base.median);
        within[int(s)] = 0;
        withinMs[int(s)] = 0;
        firstWithinMs[int(s)] = 0;
        for (size_t i = 0; i < subjects.size(); ++i) {
            Subject& subject = subjects[i];
            Bench bench(drawer, size, subject.env.palette.background.toQColor());
            const Figures f = bench.measure(startDates, frames, [&](GraphicsContext& c, Date date) {
                subject.face->render(c, SizeF(size), date, subject.env);
            });
            rows[i + 1].figures.push_back(f);
            if (windowSeconds > 0) {
                InWindow shown = measureInWindow(appPath, subject.id, size, windowSeconds);
                if (shown.note.isEmpty())
                    shown.alone = bench.meanAt(
                        [&](GraphicsContext& c, Date date) { subject.face->render(c, SizeF(size), date, subject.env); },
                        shown.from, std::min(int(std::lround(windowSeconds * 30)), 150));
                rows[i + 1].inWindow.push_back(shown);
            }
            if (base.median > 0 && f.median / base.median <= budget)
                ++within[int(s)];
            if (f.median <= bench::frameBudgetMs)
                ++withinMs[int(s)];
            if (f.cold <= bench::frameBudgetMs)
                ++firstWithinMs[int(s)];
        }
        std::fprintf(stderr, "face-frames: %dx%d measured\n", size.width(), size.height());
    }

    // One Markdown table, headed by what it was measured on.
    std::printf("Commit %s, load %s at the start and %s at the end, %s; %d start instants x %d frames 1/30 s "
                "apart%s%s. Running: the median frame (p10-p90) and its ratio to the baseline frame of the same "
                "size; first: the first frame of a minute.\n\n",
                qPrintable(commit), qPrintable(loadAtStart), qPrintable(bench::loadAverage()),
                qPrintable(bench::pinning()), starts, frames,
                variant ? qPrintable(QStringLiteral(", variant ") + *variant) : "",
                paletteID ? qPrintable(QStringLiteral(", palette ") + *paletteID) : "");
    std::printf("| face |");
    for (const QSize& size : sizes)
        std::printf(" %dx%d running | first |", size.width(), size.height());
    std::printf("\n|---|");
    for (size_t s = 0; s < sizes.size(); ++s)
        std::printf("---|---|");
    std::printf("\n");
    for (const Row& row : rows) {
        std::printf("| %s |", qPrintable(row.name));
        for (size_t s = 0; s < sizes.size(); ++s) {
            const Figures& f = row.figures[s];
            const double base = baseMedians[s];
            const auto ratio = [base](double ms) { return base > 0 ? ms / base : 0.0; };
            const bool over = ratio(f.median) > budget || (sizes[s].width() >= 3840 && f.median > bench::frameBudgetMs);
            // The first frame of a minute is a frame like any other: at 4K and above it too has a
            // 30 fps frame's time, no more.
            const bool firstOver = sizes[s].width() >= 3840 && f.cold > bench::frameBudgetMs;
            std::printf(" %.2f ms (%.2f-%.2f) %.1fx%s | %.2f ms %.1fx%s |", f.median, f.p10, f.p90, ratio(f.median),
                        over ? " **over**" : "", f.cold, ratio(f.cold), firstOver ? " **over**" : "");
        }
        std::printf("\n");
    }
    std::printf("\nWithin %gx the baseline (running median):", budget);
    for (size_t s = 0; s < sizes.size(); ++s)
        std::printf("%s %dx%d %d of %zu", s ? "," : "", sizes[s].width(), sizes[s].height(), within[int(s)],
                    subjects.size());
    // At 4K and above 20x the baseline is more than a 30 fps frame allows: the budget there is
    // the frame itself, 33 ms per screen on one core.
    std::printf(". Within %.0f ms (30 fps on one core; the budget at 3840x2160 and above):", bench::frameBudgetMs);
    for (size_t s = 0; s < sizes.size(); ++s)
        std::printf("%s %dx%d %d of %zu", s ? "," : "", sizes[s].width(), sizes[s].height(), withinMs[int(s)],
                    subjects.size());
    bool anyLarge = false;
    for (size_t s = 0; s < sizes.size(); ++s) {
        if (sizes[s].width() < 3840)
            continue;
        std::printf("%s %dx%d %d of %zu", anyLarge ? "," : ". First frames of a minute within it:", sizes[s].width(),
                    sizes[s].height(), firstWithinMs[int(s)], subjects.size());
        anyLarge = true;
    }
    std::printf(".\n");
    if (windowSeconds <= 0)
        return 0;

    std::printf("\nIn a window filling an X server of each size (Xvfb), %.0f s measured after 7 s to settle: what a "
                "frame shown costs on a core, in ms: the drawing (Qt's pool threads), the window's thread, the "
                "program's other threads, the X server; all of it, and its ratio to the baseline frame of the same "
                "size; frames shown a second; alone: the same face drawn alone right after, at the instants the "
                "window showed (up to 5 s of them, each frame cleared first, as the window's are), in ms on a core "
                "per frame, to set beside its drawing.\n\n",
                windowSeconds);
    std::printf("| face |");
    for (const QSize& size : sizes)
        std::printf(" %dx%d drawing / window / others / X server | all | frames/s | alone |", size.width(),
                    size.height());
    std::printf("\n|---|");
    for (size_t s = 0; s < sizes.size(); ++s)
        std::printf("---|---|---|---|");
    std::printf("\n");
    std::map<int, int> withinShown; // per size index: faces whose frame shown is within budget
    for (size_t r = 1; r < rows.size(); ++r) {
        std::printf("| %s |", qPrintable(rows[r].name));
        for (size_t s = 0; s < sizes.size(); ++s) {
            const InWindow& w = rows[r].inWindow[s];
            if (!w.note.isEmpty()) {
                std::printf(" %s | | | |", qPrintable(w.note));
                continue;
            }
            const double ratio = baseMedians[s] > 0 ? w.all() / baseMedians[s] : 0.0;
            const bool over = ratio > budget || (sizes[s].width() >= 3840 && w.all() > bench::frameBudgetMs);
            if (!over)
                ++withinShown[int(s)];
            std::printf(" %.2f / %.2f / %.2f / %.2f | %.2f ms %.1fx%s | %.1f | %.2f |", w.drawing, w.window, w.others,
                        w.server, w.all(), ratio, over ? " **over**" : "", w.perSecond, w.alone);
        }
        std::printf("\n");
    }
    std::printf("\nFrames shown within budget (%gx the baseline; at 3840x2160 and above also %.0f ms):", budget,
                bench::frameBudgetMs);
    for (size_t s = 0; s < sizes.size(); ++s)
        std::printf("%s %dx%d %d of %zu", s ? "," : "", sizes[s].width(), sizes[s].height(), withinShown[int(s)],
                    subjects.size());
    std::printf(".\n");
    return 0;
}
