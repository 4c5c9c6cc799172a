/*
 * Draws three circular tracks, each with a dot at the elapsed fraction of its period and a tail
 * behind it, around a pulsing centre dot. render takes the fractions from rings and the pulse from
 * centerScale; both use the same sub-second helper, which lets the faster dots and the pulse glide
 * between whole seconds. Nothing is stored between calls: the picture follows from the instant,
 * the canvas size and the environment.
 */
#include "Faces/PolyrhythmFace.h"

#include "Faces/FaceMath.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

// Sub-second fraction of the instant in [0, 1), from a truncating remainder.
double subSecond(Date date)
{
    const double t = date.unixSeconds();
    if (!std::isfinite(t))
        return 0;
    // fmod keeps the sign of its input, so -0.25 has to be lifted to 0.75. A tiny negative
    // remainder can round to exactly 1 in that addition, which the return turns into 0.
    double f = std::fmod(t, 1.0);
    if (f < 0)
        f += 1;
    return f < 1 ? f : 0;
}

Path circle(PointF c, double r)
{
    return Path::ellipse(RectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
}

} // namespace

const FaceDescriptor& PolyrhythmFace::descriptor()
{
    static const FaceDescriptor d(QStringLiteral("polyrhythm"), QStringLiteral("Polyrhythm"),
                                  QStringLiteral("Three interlocking rhythmic loops with fluid, continuous motion."),
                                  {}, {}, {FacePalette::neon(), FacePalette::bio(), FacePalette::ember()},
                                  FaceThemeBehavior::custom, FaceCadence::continuous, WidgetTier::small);
    return d;
}

std::array<PolyrhythmFace::Ring, 3> PolyrhythmFace::rings(Date date, bool useUTC, bool /*reducedMotion*/)
{
    const ClockTime t(date, useUTC);
    const double f = subSecond(date);
    // Each fraction includes the finer units, so a dot does not wait for its unit to change: at
    // 3:30 the hour dot stands at 3.5 / 12, about 0.29 of a turn.
    return {{
        {QStringLiteral("HOUR"), 12, ((t.hour % 12) + t.minute / 60.0 + t.second / 3600.0) / 12.0, 0.48},
        {QStringLiteral("MINUTE"), 60, (t.minute + t.second / 60.0 + f / 60.0) / 60.0, 0.74},
        {QStringLiteral("SECOND"), 60, (t.second + f) / 60.0, 1.0},
    }};
}

double PolyrhythmFace::centerScale(Date date, bool reducedMotion)
{
    if (reducedMotion)
        return 0.6;
    // The breath follows the local second whatever the UTC setting.
    const ClockTime local(date, false);
    // One sine period per 60 seconds, between 0.3 and 1: 0.65 at second 0, 1 at second 15, 0.3 at
    // second 45.
    return 0.65 + 0.35 * std::sin(pi * (local.second + subSecond(date)) / 30.0);
}

void PolyrhythmFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();
    const PointF c(w / 2, h / 2);
    const double Rb = 0.38 * std::min(w, h);
    const Color accent = env.palette.accent;
    const Color text = env.palette.text;
    const std::array<Ring, 3> all = rings(date, env.useUTC, env.reducedMotion);

    const double trackWidth = std::max(0.012 * Rb, 1.0);
    for (const Ring& ring : all)
        context.stroke(circle(c, ring.radius * Rb), Shading::color(text.withOpacity(0.07)), trackWidth);

    const double v = std::max(0.018 * Rb, 2.5);
    struct TailStroke {
        double width;
        double opacity;
    };
    // All five strokes follow the same arc, from wide and strong to narrow and faint, so their
    // opacities add up along the middle into a bright core.
    const std::array<TailStroke, 5> tail{{{1.0, 0.55}, {0.85, 0.433125}, {0.7, 0.31625}, {0.55, 0.199375},
                                          {0.4, 0.0825}}};
    const Font labelFont = Font::system(std::max(0.055 * Rb, 8.0), FontWeight::semibold, FontDesign::monospaced);
    // The captions are the text colour faded to 0.32, which reads under 3:1 on every palette:
    // faded only as far as still reads.
    const Color captionInk = opaqueEnoughToRead(text.withOpacity(0.32), env.palette.background);
    const double labelOffset = std::max(0.055 * Rb, 11.0);

    for (size_t index = 0; index < all.size(); ++index) {
        const Ring& ring = all[index];
        const bool isSecond = index == 2 && ring.count == 60;
        const double D = std::max((isSecond ? 0.028 : 0.022) * Rb, 4.0);
        const double e = isSecond ? 0.18 : 0.12;
        const int echoes = isSecond ? 3 : 2;
        const double rho = ring.radius * Rb;
        // The quarter turn taken off puts fraction 0 at twelve o'clock; 0.25 gives angle 0, which
        // is three o'clock.
        const double A = 2 * pi * ring.frac - pi / 2;
        const PointF P(c.x() + rho * std::cos(A), c.y() + rho * std::sin(A));

        const Path dot = circle(P, D);
        context.fill(dot, Shading::color(accent.withOpacity(0.95)));
        context.fill(dot, Shading::color(accent.withOpacity(0.25)));

        Path arc;
        arc.addArc(c, rho, A - 2 * pi * e, A, false);
        for (const TailStroke& s : tail) {
            StrokeStyle style;
            style.lineWidth = s.width * v;
            style.lineCap = LineCap::round;
            context.stroke(arc, Shading::color(accent.withOpacity(s.opacity)), style);
        }

        if (!env.reducedMotion) {
            for (int i = 1; i <= echoes; ++i) {
                // Echo radii fall to 0.43, 0.31 and 0.19 of the dot's, and those of 1.5 or less
                // are skipped: a dot of radius 4 keeps only the first, at 1.72.
                const double W = (0.55 - 0.12 * i) * D;
                if (W <= 1.5)
                    continue;
                // Echoes are 1.6 tail lengths apart, so the first already lies beyond the tail.
                // The third on the second ring trails by 0.864 of a turn, short of a full lap.
                const double a = A - 2 * pi * 1.6 * e * i;
                context.fill(circle(PointF(c.x() + rho * std::cos(a), c.y() + rho * std::sin(a)), W),
                             Shading::color(accent.withOpacity(0.22 / i)));
            }
        }

        context.draw(Text(ring.label).font(labelFont).foregroundColor(captionInk),
                     PointF(c.x(), c.y() - rho + labelOffset));
    }

    // The floor of 5 applies before the pulse, so on a small canvas the dot still breathes, down
    // to 1.5.
    const double rc = std::max(0.055 * Rb, 5.0) * centerScale(date, env.reducedMotion);
    context.fill(circle(c, rc), Shading::color(accent.withOpacity(0.9)));
    context.fill(circle(c, 1.8 * rc), Shading::color(accent.withOpacity(0.18)));
}

} // namespace horvex
