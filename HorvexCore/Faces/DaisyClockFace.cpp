#include "Faces/DaisyClockFace.h"

#include "Model/ClockTime.h"
#include "Platform/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// One petal pointing up from the origin: base `b` from the centre, length `L`,
// half-width `W`; two cubic curves meet at the tip.
Path petal(double b, double L, double W)
{
    Path p;
    p.move(PointF(-0.38 * W, -b));
    p.addCurve(PointF(0, -(b + L)), PointF(-W, -(b + 0.38 * L)), PointF(-0.72 * W, -(b + L)));
    p.addCurve(PointF(0.38 * W, -b), PointF(0.72 * W, -(b + L)), PointF(W, -(b + 0.38 * L)));
    p.closeSubpath();
    return p;
}

void drawPetal(GraphicsContext& context, PointF centre, double angle, const Path& shape, double W, Color fill,
               Color stroke)
{
    context.drawLayer([&](GraphicsContext& g) {
        g.translateBy(centre.x(), centre.y());
        g.rotate(angle);
        g.fill(shape, Shading::color(fill));
        g.stroke(shape, Shading::color(stroke), std::max(0.05 * W, 0.8));
    });
}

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

    // Sepals: the hours.
    {
        const double W = 0.075 * R;
        const Path shape = petal(0.7 * R, 0.2 * R, W);
        for (int v = 0; v < 12; ++v)
            drawPetal(context, c, v / 12.0 * twoPi, shape, W,
                      v == st.hourIndex ? palette.accent : palette.text.withOpacity(0.23),
                      palette.accent.withOpacity(0.58));
    }

    // Minute petals: the ring turns with the hour so that petal 0 points at
    // the current hour's sepal.
    {
        const double W = 0.145 * R;
        const Path full = petal(0.2 * R, 0.42 * R, W);
        const Path growing = petal(0.2 * R, (0.42 + 0.045 * st.minuteProgress) * R, W);
        for (int k = 0; k < 10; ++k) {
            const Color fill = k == st.minutePetal ? palette.text
                               : k < st.minutePetal ? palette.accent.withOpacity(0.78)
                                                    : palette.text.withOpacity(0.2);
            drawPetal(context, c, k / 10.0 * twoPi + A, k == st.minutePetal ? growing : full, W, fill,
                      palette.text.withOpacity(0.3));
        }
    }

    // Corolla: the seconds, turning against the hour.
    {
        const double W = 0.065 * R;
        const Path shape = petal(0.055 * R, 0.2 * R, W);
        for (int k = 0; k < 12; ++k)
            drawPetal(context, c, k / 12.0 * twoPi - A, shape, W,
                      palette.text.withOpacity(k < st.corollaPetals ? 0.92 : 0.18), palette.text.withOpacity(0.22));
    }

    context.fill(Path::circle(c, 0.13 * R), Shading::color(palette.accent));
}

} // namespace horvex
