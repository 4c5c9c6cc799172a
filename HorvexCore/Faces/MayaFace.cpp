/*
 * Paints the time as three base-twenty numerals, for hour, minute and second, side by side on a
 * wide canvas and stacked otherwise. render() picks the colours and one numeral size S from the
 * canvas, then calls drawNumeral() for each value, which splits it into twenties and units and
 * passes each place to the dot, bar and shell helpers. Those take their measures from S, with
 * floors that keep thin lines visible. Nothing carries over between frames except constants built
 * on first use.
 */
#include "Faces/MayaFace.h"

#include "Faces/FaceMath.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <array>
#include <functional>

namespace horvex {

const FaceDescriptor& MayaFace::descriptor()
{
    // Once a second is enough because render() reads only whole seconds; showing fractions would
    // need a faster cadence.
    static const FaceDescriptor d(
        QStringLiteral("maya"), QStringLiteral("Maya"),
        QStringLiteral("Hours, minutes, and seconds in Maya base-twenty shell, bar, and dot numerals."), {}, {},
        {FacePalette::instrumentPanel(), FacePalette::brass(), FacePalette::paper()}, FaceThemeBehavior::custom,
        FaceCadence::perSecond, WidgetTier::medium);
    return d;
}

namespace {

const std::array<QString, 3>& captionLabels()
{
    static const std::array<QString, 3> labels{QStringLiteral("H"), QStringLiteral("M"), QStringLiteral("S")};
    return labels;
}

// The captions keep one amber whatever the palette or rendering mode; on a
// light ground (Paper) it is darkened, keeping its hue, just enough to read.
Color captionColor(const Color& ground)
{
    return shadedToRead(Color(0.91, 0.63, 0.23, 0.78), ground);
}

// A row of n dots centred on x, their tops at `top`.
void drawDots(GraphicsContext& context, int n, double x, double top, double S, Color color)
{
    if (n <= 0)
        return;
    const double r = 0.075 * S;
    // The row is n diameters plus n - 1 gaps of 1.6 r wide, and the step below is 2 r + 1.6 r =
    // 3.6 r. Two dots therefore sit at x - 1.8 r and x + 1.8 r.
    const double first = x - ((n - 1) * 1.6 * r + n * 2 * r) / 2 + r;
    for (int k = 0; k < n; ++k) {
        const double cx = first + k * 3.6 * r;
        context.fill(Path::ellipse(RectF(cx - r, top, 2 * r, 2 * r)), Shading::color(color));
    }
}

// Stacks n bars downwards from `top`. The step of 1.55 b leaves a gap of 0.55 b between bars, and
// n = 0 draws nothing.
void drawBars(GraphicsContext& context, int n, double x, double top, double S, Color color)
{
    const double b = 0.13 * S;
    for (int k = 0; k < n; ++k)
        context.fill(Path::roundedRect(RectF(x - 0.39 * S, top + k * 1.55 * b, 0.78 * S, b), b / 2),
                     Shading::color(color));
}

void drawShell(GraphicsContext& context, double x, double top, double S, Color color)
{
    const double Ws = 0.62 * S;
    const double Hs = 0.3 * S;
    // A quadratic curve reaches only halfway to its control point, so controls Hs away from the
    // centre line give an outline from `top` to top + 0.3 S.
    const double cy = top + 0.15 * S;
    Path outline;
    outline.move(PointF(x - Ws / 2, cy));
    outline.addQuadCurve(PointF(x + Ws / 2, cy), PointF(x, cy - Hs));
    outline.addQuadCurve(PointF(x - Ws / 2, cy), PointF(x, cy + Hs));
    StrokeStyle style;
    style.lineWidth = std::max(0.026 * S, 2.0);
    style.lineCap = LineCap::round;
    style.lineJoin = LineJoin::round;
    style.miterLimit = 10;
    context.stroke(outline, Shading::color(color), style);

    const Shading inner = Shading::color(color.withOpacity(0.9));
    const double innerWidth = std::max(0.014 * S, 1.2);
    for (double k : {0.26, 0.13}) {
        Path arc;
        arc.move(PointF(x - k * Ws, cy));
        arc.addQuadCurve(PointF(x + k * Ws, cy), PointF(x, cy - 1.5 * k * Hs));
        context.stroke(arc, inner, innerWidth);
    }
}

} // namespace

// Example: 47 is 2 twenties and 7 units, so two dots stand above a lower place of two dots over
// one bar. A negative value draws a shell in both places, like zero.
void MayaFace::drawNumeral(GraphicsContext& context, int v, double x, double y, double S, Color C)
{
    const int L = v < 0 ? 0 : v % 20;
    const int U = v / 20;
    const Filter glow = Filter::shadow(C.withOpacity(0.48), 0.045 * S);
    // Each place casts one glow for all its shapes: they never overlap, and a
    // glow falling on an opaque shape of its own colour leaves it unchanged,
    // so this is the picture of a glow per shape at a fraction of the cost.
    const auto glowing = [&](const std::function<void(GraphicsContext&)>& shapes) {
        // The inner layer merges the shapes into one picture before the filter sees it; with the
        // filter on the shapes directly, each would cast its own glow.
        context.drawLayer([&](GraphicsContext& lit) {
            lit.addFilter(glow);
            lit.drawLayer(shapes);
        });
    };

    glowing([&](GraphicsContext& upper) {
        if (v <= 19) {
            drawShell(upper, x, y, S, C);
        } else {
            drawDots(upper, U % 5, x, y, S, C);
            // v / 100 is the twenties divided by five, which is 0 for any value below 100, so
            // clock values show no bars up here.
            drawBars(upper, v / 100, x, y + 0.15 * S + 0.1 * S, S, C);
        }
    });

    // The lower place starts 0.38 S down. With three bars it ends at 1.163 S, just inside the 1.18
    // S that render() allows for a numeral.
    const double yL = y + 0.38 * S;
    glowing([&](GraphicsContext& lower) {
        if (L == 0) {
            drawShell(lower, x, yL, S, C);
        } else {
            drawDots(lower, L % 5, x, yL, S, C);
            drawBars(lower, L / 5, x, yL + 0.25 * S, S, C);
        }
    });
}

void MayaFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();

    const Color background = env.vibrant ? Color::black() : env.palette.background;
    const Color ink = env.vibrant ? Color::white() : env.palette.accent;
    context.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(background));

    // The hour is always the 24-hour one: a vigesimal numeral has room for 23.
    const ClockTime t(date, env.useUTC);
    const std::array<int, 3> values{t.hour, t.minute, t.second};
    const auto& labels = captionLabels();

    if (w > h) {
        const double S = std::min(0.2 * w, 0.7 * h);
        const double N = 1.18 * S;
        // Without captions the numeral is centred; with them it moves up 0.1 S to make room below.
        // On 600 × 300, S is 120, N is 141.6 and y is 67.2, with the caption centred at 232.8.
        const double y = (h - N) / 2 - (env.widgetCompact ? 0 : 0.1 * S);
        const Font font = Font::system(std::max(0.16 * S, 9.0), FontWeight::semibold, FontDesign::monospaced);
        for (int i = 0; i < 3; ++i) {
            const double x = (i + 0.5) * w / 3;
            drawNumeral(context, values[size_t(i)], x, y, S, ink);
            if (!env.widgetCompact)
                context.draw(Text(labels[size_t(i)] + QStringLiteral(" ")
                                  + QString::asprintf("%02d", values[size_t(i)]))
                                 .font(font)
                                 .foregroundColor(captionColor(background)),
                             PointF(x, y + N + 0.2 * S), UnitPoint::center());
        }
    } else {
        // Square canvases come here too. Three numerals and two gaps take 4.3 S, at most about
        // 0.82 of the height, and the width limit keeps the numerals clear of the captions at 0.8
        // w.
        const double S = std::min(0.19 * h, 0.34 * w);
        const double N = 1.18 * S;
        const double G = 0.38 * S;
        const double y0 = (h - (2 * G + 3 * N)) / 2;
        const Font font = Font::system(std::max(0.18 * S, 10.0), FontWeight::semibold, FontDesign::monospaced);
        for (int i = 0; i < 3; ++i) {
            const double top = y0 + i * (N + G);
            drawNumeral(context, values[size_t(i)], w / 2, top, S, ink);
            if (!env.widgetCompact)
                context.draw(Text(QString::asprintf("%02d", values[size_t(i)])).font(font).foregroundColor(captionColor(background)),
                             PointF(0.8 * w, top + N / 2), UnitPoint::center());
        }
    }
}

} // namespace horvex
