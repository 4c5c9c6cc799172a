// Frame cost of every face at three canvas sizes, as milliseconds per frame and as
// a ratio to a baseline frame (one full-canvas fill and one line of text)
// measured in the same run, so figures compare across machines.
//
// usage: face-frames [--frames N] [face-id ...]

#include "Model/FaceRegistry.h"
#include "Platform/GraphicsContext.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace horvex;

namespace {

struct Figures {
    double median = 0;
    double p10 = 0;
    double p90 = 0;
};

Figures measure(QSize size, int frames, const std::function<void(GraphicsContext&, Date)>& frame)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    ms.reserve(size_t(frames));
    // Dates spread over days and seconds so faces show varied pictures.
    const Date start = *Date::fromISO8601(QStringLiteral("2024-06-21T09:41:07Z"));
    for (int i = 0; i < frames + 2; ++i) {
        image.fill(Qt::black);
        const Date date = start.addingTimeInterval(i * 7919.37);
        QElapsedTimer timer;
        timer.start();
        {
            GraphicsContext context(image);
            frame(context, date);
        }
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        if (i >= 2)  // the first frames warm caches (fonts, glyphs)
            ms.push_back(elapsed);
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.1), at(0.9)};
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
    parser.addHelpOption();
    QCommandLineOption framesOption(QStringLiteral("frames"), QStringLiteral("Frames per measurement."),
                                    QStringLiteral("N"), QStringLiteral("40"));
    parser.addOption(framesOption);
    parser.addPositionalArgument(QStringLiteral("faces"), QStringLiteral("Face ids (default: all)."));
    parser.process(app);
    const int frames = std::max(3, parser.value(framesOption).toInt());
    const QStringList wanted = parser.positionalArguments();

    const std::vector<QSize> sizes{QSize(1920, 1080), QSize(3840, 2160), QSize(5120, 2880)};
    std::printf("%-22s %-10s %10s %10s %10s %8s\n", "face", "size", "median ms", "p10 ms", "p90 ms", "ratio");
    for (const QSize& size : sizes) {
        const Figures base = measure(size, frames, [&](GraphicsContext& c, Date) {
            c.fill(Path::rect(RectF(0, 0, size.width(), size.height())), Shading::color(Color::rgb255(4, 9, 18)));
            c.draw(Text(QStringLiteral("12:34:56")).font(Font::system(size.height() / 10.0)).foregroundColor(
                       Color::white()),
                   PointF(size.width() / 2.0, size.height() / 2.0));
        });
        const QString sizeText = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        std::printf("%-22s %-10s %10.3f %10.3f %10.3f %8.2f\n", "(baseline)", qPrintable(sizeText), base.median,
                    base.p10, base.p90, 1.0);
        for (const QString& id : faceIDs()) {
            if (!wanted.isEmpty() && !wanted.contains(id))
                continue;
            const std::unique_ptr<ClockFace> face = FaceRegistry::makeDisplayFace(id);
            if (!face)
                continue;
            FaceEnvironment env;
            env.palette = FacePalette::by(std::nullopt, face->faceDescriptor().customPalettes);
            const Figures f = measure(size, frames, [&](GraphicsContext& c, Date date) {
                face->render(c, SizeF(size), date, env);
            });
            std::printf("%-22s %-10s %10.3f %10.3f %10.3f %8.2f\n", qPrintable(id), qPrintable(sizeText),
                        f.median, f.p10, f.p90, base.median > 0 ? f.median / base.median : 0.0);
        }
    }
    return 0;
}
