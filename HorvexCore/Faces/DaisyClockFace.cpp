#include "Faces/DaisyClockFace.h"

#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// One petal: pointing up from the flower's centre, base `b` from it, length
// `L`, half-width `W`, two cubic curves meeting at the tip; then turned by
// `angle` about the centre (the control points turn with it, so the curve is
// the same). Petals that never touch can share one path.
void addPetal(Path& path, PointF centre, double angle, double b, double L, double W)
{
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    auto at = [&](double x, double y) { return PointF(centre.x() + x * cs - y * sn, centre.y() + x * sn + y * cs); };
    path.move(at(-0.38 * W, -b));
    path.addCurve(at(0, -(b + L)), at(-W, -(b + 0.38 * L)), at(-0.72 * W, -(b + L)));
    path.addCurve(at(0.38 * W, -b), at(0.72 * W, -(b + L)), at(W, -(b + 0.38 * L)));
    path.closeSubpath();
}

// One petal, filled and then outlined, turned by `angle` about the centre.
void drawPetal(GraphicsContext& context, PointF centre, double angle, double b, double L, double W, Color fill,
               Color stroke)
{
    Path shape;
    addPetal(shape, centre, angle, b, L, W);
    context.fill(shape, Shading::color(fill));
    context.stroke(shape, Shading::color(stroke), std::max(0.05 * W, 0.8));
}

struct MinuteKey {
    FacePalette palette;
    int hourIndex = 0;
    int minutePetal = 0;
    friend bool operator==(const MinuteKey&, const MinuteKey&) = default;
};
struct UnderLayer;
struct OverLayer;

} // namespace

const FaceDescriptor& DaisyClockFace::descriptor()
{
    static const FaceDescriptor d(u"daisy-clock"_s, u"Daisy Clock"_s,
                                  u"Sepals, petals, and a bright corolla unfold the hour, minutes, and seconds."_s, {},
                                  {}, {}, FaceThemeBehavior::global, FaceCadence::continuous, WidgetTier::medium);
    return d;
}

DaisyClockFace::State DaisyClockFace::state(Date date, bool useUTC, bool reducedMotion, bool widgetRendering)
{
    const ClockTime t(date, useUTC);
    State st;
    double s = 0;
    if (!widgetRendering) {
        s = t.second + (reducedMotion ? 0.0 : date.fractionOfSecond());
        st.corollaPetals = std::min(12, int(std::floor(s / 5)) + 1);
    }
    st.hourIndex = t.hour % 12;
    st.minutePetal = t.minute / 6;
    st.minuteProgress = (t.minute % 6 + s / 60) / 6;
    return st;
}

void DaisyClockFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const FacePalette& palette = env.palette;
    const double w = size.width();
    const double h = size.height();
    const PointF c(w / 2, h / 2);
    const double R = 0.48 * std::min(w, h);

    context.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(palette.background));

    const State st = state(date, env.useUTC, env.reducedMotion, env.widgetRendering);
    const double A = st.hourIndex / 12.0 * twoPi;

    // Sepals and every minute petal but the growing one change once a
    // minute; they are kept as two pictures, under and over that petal.
    const double minuteW = 0.145 * R;
    const Color petalStroke = palette.text.withOpacity(0.3);
    const MinuteKey key{palette, st.hourIndex, st.minutePetal};
    const double reach = 0.93 * R;  // sepal tips at 0.9 R, and their outline
    const RectF flower(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach);
    drawStillLayer<UnderLayer>(context, size, flower, key, [&](GraphicsContext& g) {
        // The sepals stand apart, so each colour is one path.
        const double W = 0.075 * R;
        Path current;
        Path others;
        for (int v = 0; v < 12; ++v)
            addPetal(v == st.hourIndex ? current : others, c, v / 12.0 * twoPi, 0.7 * R, 0.2 * R, W);
        Path outlines = others;
        outlines.addPath(current);
        g.fill(others, Shading::color(palette.text.withOpacity(0.23)));
        g.fill(current, Shading::color(palette.accent));
        g.stroke(outlines, Shading::color(palette.accent.withOpacity(0.58)), std::max(0.05 * W, 0.8));
        // Minute petals: the ring turns with the hour so that petal 0 points
        // at the current hour's sepal; the spans already past in the accent.
        for (int k = 0; k < st.minutePetal; ++k)
            drawPetal(g, c, k / 10.0 * twoPi + A, 0.2 * R, 0.42 * R, minuteW, palette.accent.withOpacity(0.78),
                      petalStroke);
    });
    drawPetal(context, c, st.minutePetal / 10.0 * twoPi + A, 0.2 * R, (0.42 + 0.045 * st.minuteProgress) * R, minuteW,
              palette.text, petalStroke);
    if (st.minutePetal < 9)
        drawStillLayer<OverLayer>(context, size, flower, key, [&](GraphicsContext& g) {
            for (int k = st.minutePetal + 1; k < 10; ++k)
                drawPetal(g, c, k / 10.0 * twoPi + A, 0.2 * R, 0.42 * R, minuteW, palette.text.withOpacity(0.2),
                          petalStroke);
        });

    // Corolla: the seconds, turning against the hour.
    {
        const double W = 0.065 * R;
        for (int k = 0; k < 12; ++k)
            drawPetal(context, c, k / 12.0 * twoPi - A, 0.055 * R, 0.2 * R, W,
                      palette.text.withOpacity(k < st.corollaPetals ? 0.92 : 0.18), palette.text.withOpacity(0.22));
    }

    context.fill(Path::circle(c, 0.13 * R), Shading::color(palette.accent));
}

} // namespace horvex
