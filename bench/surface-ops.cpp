// Prints what the drawing surface's costly operations take at 1920×1080:
// the blur kernel at several radii, a blurred and a shadowed layer, and a
// faded layer, circles far larger than the canvas, next to a plain
// full-canvas fill for scale. Prints only.

#include "Platform/Surface/Blur.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/GraphicsContextPrivate.h"
#include "ToolCommandLine.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace horvex;

namespace {

// Drawings below write their coordinates out for this size (the baseline's 1920 by 1080 rectangle,
// the dial's centre at 960, 540), so a change here has to be carried into them.
constexpr QSize canvasSize(1920, 1080);

// Median milliseconds of `runs` calls.
double medianMs(int runs, const std::function<void()>& work)
{
    // `runs` must be at least 1, since the middle element is read without a check. The callers
    // pass 7 or 21, both odd, so index 3 or 10 is the true median and one slow first run doesn't
    // shift it much.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The canvas is allocated once, outside the timing. The black refill and the context's
// construction and destruction fall inside each sample, so every figure, the baseline's included,
// carries them. A new context per run also keeps filters and opacity from piling up.
double drawMs(int runs, const std::function<void(GraphicsContext&)>& draw, double scale = 1.0)
{
    QImage canvas(canvasSize * scale, QImage::Format_ARGB32_Premultiplied);
    return medianMs(runs, [&] {
        canvas.fill(Qt::black);
        GraphicsContext c(canvas, scale);
        draw(c);
    });
}

// Thirteen drawings: one disc of radius 400 around (960, 540) and twelve marks, 30 degrees apart,
// reaching from 330 to 390 out from the centre. Each mark turns inside a layer of its own.
void dial(GraphicsContext& c)
{
    c.fill(Path::ellipse(QRectF(560, 140, 800, 800)), Shading::color(Color::white(0.9)));
    for (int i = 0; i < 12; ++i) {
        c.drawLayer([i](GraphicsContext& l) {
            l.translateBy(960, 540);
            l.rotate(i * 3.14159265 / 6);
            l.fill(Path::roundedRect(QRectF(-8, -390, 16, 60), 4), Shading::color(Color::black()));
        });
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is built, so this has to come first. A
    // value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("What the drawing surface's costly operations take at "
                                                    "1920x1080."));
    parser.addHelpOption();
    horvex::tools::processCommandLine(parser);
    std::printf("surface operations at %dx%d (median ms)\n", canvasSize.width(), canvasSize.height());

    const double baseline = drawMs(21, [](GraphicsContext& c) {
        c.fill(Path(QRectF(0, 0, 1920, 1080)), Shading::color(Color::systemBlue()));
    });
    std::printf("  full-canvas fill (baseline)            %8.2f\n", baseline);

    // A checkerboard of 40-pixel squares: (0, 0) gets half-transparent black, (40, 0) opaque blue,
    // so the blur has edges in both colour and alpha to work on.
    QImage noise(canvasSize, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, ((x / 40 + y / 40) % 2) ? 0xff3080c0u : 0x80000000u);
    for (double sigma : {1.0, 4.0, 16.0, 64.0, 200.0}) {
        const double ms = medianMs(7, [&] {
            // Each run blurs its own copy, leaving `noise` sharp for the next. QImage shares
            // pixels until a write, so duplicating them is part of the timed work.
            QImage copy = noise;
            gaussianBlur(copy, sigma);
        });
        std::printf("  blur kernel, whole canvas, sigma %5.0f  %8.2f\n", sigma, ms);
    }

    for (double radius : {4.0, 20.0}) {
        const double ms = drawMs(7, [radius](GraphicsContext& c) {
            // Set on the outer context, the filter applies to the dial's layer as a whole, not to
            // its thirteen drawings one by one.
            c.addFilter(Filter::blur(radius));
            c.drawLayer([](GraphicsContext& l) { dial(l); });
        });
        std::printf("  blurred dial layer, radius %5.0f        %8.2f\n", radius, ms);
    }
    // Cleared here so that the largest offscreen printed below comes from the shadow runs and not
    // from the blurred layers before them.
    surfaceStats() = {};
    const double shadow = drawMs(7, [](GraphicsContext& c) {
        c.addFilter(Filter::shadow(Color::white(0, 0.5), 12, 0, 6));
        c.drawLayer([](GraphicsContext& l) { dial(l); });
    });
    std::printf("  layer with a shadow (radius 12)        %8.2f  (largest offscreen %lld px of %d)\n", shadow,
                static_cast<long long>(surfaceStats().largestOffscreen), canvasSize.width() * canvasSize.height());
    // Without the outer layer, the same shadow is applied to the disc and to each mark separately.
    const double perOpShadow = drawMs(7, [](GraphicsContext& c) {
        c.addFilter(Filter::shadow(Color::white(0, 0.5), 12, 0, 6));
        dial(c);
    });
    std::printf("  shadow on each of 13 drawings          %8.2f\n", perOpShadow);
    const double faded = drawMs(21, [](GraphicsContext& c) {
        c.setOpacity(0.5);
        c.drawLayer([](GraphicsContext& l) { dial(l); });
    });
    std::printf("  faded layer                            %8.2f\n", faded);
    // Only the outer layer is gone; the twelve marks still draw through theirs.
    const double plain = drawMs(21, [](GraphicsContext& c) { dial(c); });
    std::printf("  same drawings without a layer          %8.2f\n", plain);
    for (double alpha : {1.0, 0.5}) {
        const double ring = drawMs(21, [alpha](GraphicsContext& c) {
            c.stroke(Path::ellipse(QRectF(560, 140, 800, 800)), Shading::color(Color::white(1, alpha)), 2);
        });
        const double line = drawMs(21, [alpha](GraphicsContext& c) {
            c.stroke(Path([](Path& p) { p.move({100, 100}); p.addLine({1500, 1000}); }),
                     Shading::color(Color::white(1, alpha)), 1.5);
        });
        std::printf("  ring / diagonal stroke, alpha %.1f      %8.3f %8.3f\n", alpha, ring, line);
    }
    // A circle far larger than the canvas whose edge crosses its middle (what
    // absurd sizes and scales make of an ordinary dial).
    for (double radius : {1e4, 1e7, 1e20}) {
        // The circle's top point sits at the canvas centre and the rest hangs below. At radius 1e4
        // the edge drops about 46 pixels by the canvas sides; at 1e20 the 960 is lost in double
        // rounding.
        const Path circle = Path::ellipse(QRectF(960 - radius, 540, 2 * radius, 2 * radius));
        const double fill = drawMs(7, [&](GraphicsContext& c) { c.fill(circle, Shading::color(Color::white())); });
        const double stroke = drawMs(7, [&](GraphicsContext& c) {
            c.stroke(circle, Shading::color(Color::white(1, 0.5)), StrokeStyle::round(40));
        });
        std::printf("  circle of radius %5.0e, fill / stroke   %8.2f %8.2f\n", radius, fill, stroke);
    }
    const double text = drawMs(21, [](GraphicsContext& c) {
        c.draw(Text("10:09:30").font(Font::system(220, FontWeight::thin).monospacedDigit()).foregroundColor(Color::white()),
               {960, 540});
    });
    std::printf("  one line of large text                 %8.2f\n", text);
    // The scale doubles the canvas each way, so the same dial coordinates cover four times the
    // pixels of the earlier shadow figure.
    const double twice = drawMs(7, [](GraphicsContext& c) {
        c.addFilter(Filter::shadow(Color::white(0, 0.5), 12, 0, 6));
        c.drawLayer([](GraphicsContext& l) { dial(l); });
    }, 2.0);
    std::printf("  layer with a shadow at 2x (3840x2160)  %8.2f\n", twice);
    return 0;
}
