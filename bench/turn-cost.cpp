// What one turn of a once-a-second face costs the thread that draws it, as the window shows it in
// the steady state: the next second drawn ahead into the frame on show (the pixels it changes kept
// aside), where it changed found, and those rectangles copied into the memory the X server reads.
// Each stage is timed on the drawing thread's own clock (CPU time, not wall time), per turn, over
// consecutive seconds after a minute drawn to warm what the face keeps. Between turns a buffer
// larger than the caches is written over, as a second of other programs would, unless
// `--warm` is given.
//
// usage: turn-cost [--turns N] [--sizes WxH,...] [--warm] [face-id ...]   (default: binary)

#include "BenchFigures.h"
#include "RunHeader.h"
#include "ToolCommandLine.h"
#include "support/LoopWatch.h"
#include "Model/FaceRegistry.h"
#include "Platform/Frames/FrameDrawer.h"
#include "Platform/Surface/RetainedFrame.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

using namespace horvex;

namespace {

double threadMicroseconds()
{
    return test::threadCpuMs() * 1000.0;
}

struct Stages {
    std::vector<double> draw, compare, copy, total;
    std::vector<double> changedPixels;
};

double mean(const std::vector<double>& v)
{
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The cost of a once-a-second face's turn on its drawing thread."));
    parser.addHelpOption();
    QCommandLineOption turnsOption(QStringLiteral("turns"), QStringLiteral("Turns measured."), QStringLiteral("N"),
                                   QStringLiteral("120"));
    QCommandLineOption sizesOption(QStringLiteral("sizes"), QStringLiteral("Frame sizes."), QStringLiteral("WxH,..."),
                                   QStringLiteral("1920x1080,3840x2160"));
    QCommandLineOption warmOption(QStringLiteral("warm"), QStringLiteral("Leave the caches warm between turns."));
    parser.addOptions({turnsOption, sizesOption, warmOption});
    parser.addPositionalArgument(QStringLiteral("face-id"), QStringLiteral("Faces to measure (default: binary)."));
    tools::processCommandLine(parser, 0, -1);
    const int turns = std::max(1, parser.value(turnsOption).toInt());
    const bool warm = parser.isSet(warmOption);
    QStringList ids = parser.positionalArguments();
    if (ids.isEmpty())
        ids = {QStringLiteral("binary")};

    std::printf("turn-cost on %s, load %s, %s\n\n", qPrintable(bench::sourceCommit()), qPrintable(bench::loadAverage()),
                qPrintable(bench::pinning()));
    std::printf("| face | size | changed px/turn | draw ahead µs | find changed µs | copy µs | turn µs (median) | turn µs (mean) |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    std::vector<char> evict(warm ? 0 : 96 << 20);
    FrameDrawer drawer;
    for (const QString& id : ids) {
        std::unique_ptr<ClockFace> face = FaceRegistry::makeDisplayFace(id);
        if (!face) {
            std::fprintf(stderr, "turn-cost: no face \"%s\"\n", qPrintable(id));
            return 2;
        }
        FaceEnvironment env;
        env.palette = FacePalette::by(std::nullopt, face->faceDescriptor().customPalettes);
        const QColor ground = env.palette.background.toQColor();
        for (const QString& sizeText : parser.value(sizesOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const std::optional<QSize> parsed = bench::parseSize(sizeText.trimmed());
            if (!parsed) {
                std::fprintf(stderr, "turn-cost: bad size \"%s\" (expected WxH)\n", qPrintable(sizeText));
                return 2;
            }
            const QSize size = *parsed;
            RetainedFrame frame;
            std::vector<uchar> shared(size_t(size.width()) * size_t(size.height()) * 4);
            const auto drawing = [&](Date date) {
                return [&, date](GraphicsContext& c) { face->render(c, SizeF(size), date, env); };
            };
            // A minute before the turns measured, drawn as they are, warms what the face keeps.
            const Date start = *Date::fromISO8601(QStringLiteral("2026-03-14T09:26:00Z"));
            Stages s;
            drawer.run([&] { frame.redraw(size, 1.0, ground, RetainedFrame::Holding::pictures, drawing(start)); });
            for (int i = 1; i <= 60 + turns; ++i) {
                if (!evict.empty())
                    std::memset(evict.data(), i, evict.size());
                drawer.run([&] {
                    const double t0 = threadMicroseconds();
                    frame.redrawKeepingBefore(size, 1.0, ground, drawing(start.addingTimeInterval(i)));
                    const double t1 = threadMicroseconds();
                    const std::vector<QRect> changed = frame.changedSinceBefore();
                    const double t2 = threadMicroseconds();
                    double pixels = 0;
                    const QImage& image = frame.image();
                    for (const QRect& r : changed) {
                        pixels += double(r.width()) * r.height();
                        for (int y = r.top(); y <= r.bottom(); ++y)
                            std::memcpy(shared.data() + (size_t(y) * size_t(size.width()) + size_t(r.left())) * 4,
                                        image.constScanLine(y) + qsizetype(r.left()) * 4, size_t(r.width()) * 4);
                    }
                    frame.dropBefore();
                    const double t3 = threadMicroseconds();
                    if (i > 60) {
                        s.draw.push_back(t1 - t0);
                        s.compare.push_back(t2 - t1);
                        s.copy.push_back(t3 - t2);
                        s.total.push_back(t3 - t0);
                        s.changedPixels.push_back(pixels);
                    }
                });
            }
            std::printf("| %s | %dx%d | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f |\n", qPrintable(id), size.width(),
                        size.height(), mean(s.changedPixels), mean(s.draw), mean(s.compare), mean(s.copy),
                        bench::quantile(s.total, 0.5), mean(s.total));
            std::fflush(stdout);
        }
    }
    return 0;
}
