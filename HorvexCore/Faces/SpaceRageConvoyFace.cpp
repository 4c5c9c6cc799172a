/*
 * Paints a side-on space scene straight from the date, keeping no state between frames: positions
 * come from hashes of an index and from the running time t. render works from back to front
 * through sky, stars, asteroids, buoys, escorts, lead ship, plasma bolt and text. The hour selects
 * one row of formations(), and that row's extent decides the ship size S and the lead ship's x, on
 * which the buoys, the ships and the bolt are all placed. Reduced motion freezes t and the
 * fraction of the second, while the clock's hour, minute and second still count.
 */
#include "Faces/SpaceRageConvoyFace.h"

#include "Faces/ArcadeKit.h"
#include "Faces/FaceMath.h"
#include "Model/ClockTime.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

using namespace arcade;

namespace {

constexpr Color escortBlue(0.36, 0.56, 1.0);
constexpr Color asteroidFill(0.18, 0.22, 0.30);
constexpr Color asteroidRim(0.48, 0.58, 0.72);
constexpr Color hull(0.035, 0.07, 0.13);

} // namespace

const FaceDescriptor& SpaceRageConvoyFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("space-rage-convoy"), QStringLiteral("Space Rage Convoy"),
        QStringLiteral("An original vector convoy crosses a sixty-buoy channel; the hour chooses formation and seconds fire plasma."),
        {}, {}, {}, FaceThemeBehavior::fixed, FaceCadence::continuous, WidgetTier::small);
    return d;
}

// The order must match the rows of formations(), since render uses the same index for both.
const QStringList& SpaceRageConvoyFace::formationNames()
{
    static const QStringList names{"WEDGE", "COLUMN",  "LINE ABREAST", "V",    "ECHELON", "DIAMOND",
                                   "TRAIL", "BOX",     "ARROW",        "PAIR", "STAGGER", "SWARM"};
    return names;
}

// The lead ship is the origin and has no entry. Ships fly to the right, so a negative fx lies
// behind the lead, while fy lies across the lane and is flattened by 0.66 in render.
const std::array<SpaceRageConvoyFace::Formation, 12>& SpaceRageConvoyFace::formations()
{
    static const std::array<Formation, 12> table{{
        {{{-1, -1}, {-1, 1}, {-2, -2}, {-2, 2}, {-3, -3}, {-3, 3}, {-2.1, 0}, {-3.2, 0}}},
        {{{-0.75, 0}, {-1.5, 0.16}, {-2.25, -0.16}, {-3, 0.16}, {-3.75, -0.16}, {-4.5, 0.16}, {-5.25, -0.16}, {-6, 0}}},
        {{{0, -1.1}, {0, 1.1}, {0, -2.2}, {0, 2.2}, {0, -3.3}, {0, 3.3}, {0, -4.4}, {0, 4.4}}},
        {{{-0.9, -1.5}, {-0.9, 1.5}, {-1.8, -3}, {-1.8, 3}, {-2.7, -4.5}, {-2.7, 4.5}, {-1.3, 0}, {-3.5, 0}}},
        {{{-0.6, -0.5}, {-1.2, -1}, {-1.8, -1.5}, {-2.4, -2}, {-3, -2.5}, {-3.6, -3}, {-4.2, -3.5}, {-4.8, -4}}},
        {{{-1, -1}, {-1, 1}, {-2, -2}, {-2, 2}, {-3, -1}, {-3, 1}, {-4, 0}, {-2, 0}}},
        {{{-0.7, 0.45}, {-1.4, -0.5}, {-2.1, 0.6}, {-2.8, -0.7}, {-3.5, 0.8}, {-4.2, -0.9}, {-4.9, 1}, {-5.6, -0.9}}},
        {{{-1, -1.5}, {-1, -0.5}, {-1, 0.5}, {-1, 1.5}, {-2.4, -1.5}, {-2.4, -0.5}, {-2.4, 0.5}, {-2.4, 1.5}}},
        {{{-0.8, -1.2}, {-0.8, 1.2}, {-1.6, -2.4}, {-1.6, 2.4}, {-2.4, -3.6}, {-2.4, 3.6}, {-1.2, 0}, {-3.2, 0}}},
        {{{-1, -0.7}, {-1, 0.7}, {-2.3, -0.7}, {-2.3, 0.7}, {-3.6, -0.7}, {-3.6, 0.7}, {-4.9, -0.7}, {-4.9, 0.7}}},
        {{{-0.9, -0.9}, {-1.6, 0.9}, {-2.5, -1.8}, {-3.2, 1.8}, {-4.1, -2.7}, {-4.8, 2.7}, {-5.7, -3.6}, {-6.4, 3.6}}},
        {{{-1, -1.4}, {-1.3, 1.2}, {-2.2, -2.4}, {-2.5, 0.4}, {-3.2, 2.5}, {-3.9, -1.6}, {-4.5, 1}, {-5.1, -2.9}}},
    }};
    return table;
}

// The remainder takes the sign of the hour in C++, so a negative one is lifted by 12: -1 gives 11,
// 12 gives 0 and 13 gives 1. The result therefore stays within the twelve rows of both tables.
int SpaceRageConvoyFace::formationIndex(int hour)
{
    const int r = hour % 12;
    return r < 0 ? r + 12 : r;
}

void SpaceRageConvoyFace::drawShip(GraphicsContext& context, PointF at, double s, Color c, double phase, bool lead,
                                   double t, bool reducedMotion)
{
    context.drawLayer([&](GraphicsContext& g) {
        // Moving before turning makes the ship sway about its own centre, by at most 0.08 radians.
        g.translateBy(at.x(), at.y());
        g.rotate(reducedMotion ? 0.0 : std::sin(0.6 * t + phase) * 0.08);
        // Flame strength, flickering between 0.44 and 0.92.
        const double F = reducedMotion ? 0.72 : 0.68 + 0.24 * std::sin(17 * t + phase);

        const double k = lead ? 0.82 : 0.68;
        const double L = lead ? 0.58 : 0.46;
        const Gradient flame(QList<Color>{c.withOpacity(0), c.withOpacity(F), Color::white().withOpacity(0.8)});
        for (double cy : {-0.13 * s, 0.13 * s}) {
            // The lead's flames run from -0.82 to -0.24 ship sizes and an escort's from -0.68 to
            // -0.22. Their front ends lie within the outline, so the hull has to be filled
            // afterwards to cover them.
            const RectF r(-k * s, cy - 0.035 * s, L * s, 0.07 * s);
            const double mid = r.center().y();
            g.fill(Path::rect(r),
                   Shading::linearGradient(flame, PointF(r.left(), mid), PointF(r.right(), mid)));
        }

        // Corners in ship sizes, beginning at the nose and mirrored about the long axis. They are
        // scaled here rather than through the context, so the line widths below are not multiplied
        // by s.
        static const std::array<PointF, 10> outline{{{0.58, 0}, {0.16, -0.11}, {-0.28, -0.42}, {-0.5, -0.32},
                                                     {-0.28, -0.06}, {-0.52, 0}, {-0.28, 0.06}, {-0.5, 0.32},
                                                     {-0.28, 0.42}, {0.16, 0.11}}};
        Path body;
        body.move(outline[0] * s);
        for (size_t i = 1; i < outline.size(); ++i)
            body.addLine(outline[i] * s);
        body.closeSubpath();
        g.fill(body, Shading::color(hull.withOpacity(0.98)));
        StrokeStyle rim;
        rim.lineWidth = std::max(0.025 * s, 1.2);
        rim.lineCap = LineCap::butt;
        rim.lineJoin = LineJoin::round;
        g.stroke(body, Shading::color(c.withOpacity(0.92)), rim);

        g.fill(Path::ellipse(RectF(0.08 * s, -0.08 * s, 0.2 * s, 0.16 * s)),
               Shading::color(c.withOpacity(lead ? 0.84 : 0.54)));

        Path spine;
        spine.move(PointF(-0.26 * s, 0));
        spine.addLine(PointF(0.42 * s, 0));
        g.stroke(spine, Shading::color(c.withOpacity(0.44)), std::max(0.012 * s, 0.8));
    });
}

void SpaceRageConvoyFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double w = size.width();
    const double h = size.height();
    if (!isDrawable(size) || w <= 1 || h <= 1)
        return;

    constexpr double pi = std::numbers::pi;
    const double m = std::min(w, h);
    const bool still = env.reducedMotion;
    const ClockTime time(date, env.useUTC);
    const int I = formationIndex(time.hour);
    const Formation& formation = formations()[size_t(I)];
    // With reduced motion these two constants stand in for the running time; the buoys still
    // follow the clock, as they use its minute and second directly.
    const double t = still ? 2.86 : date.secondsSinceReferenceDate;
    const double frac = still ? 0.38 : date.fractionOfSecond();

    context.fill(Path::rect(RectF(0, 0, w, h)),
                 Shading::linearGradient(Gradient(QList<Color>{Color::rgb255(6, 13, 26), Color::rgb255(3, 6, 14),
                                                               Color::black()}),
                                         PointF(0, 0), PointF(0, h)));

    // Stars drift left and wrap.
    for (int i = 0; i < 42; ++i) {
        const double a = arcadeHash(i, 5.1, 0);
        // Hashing the index alone gives each star a lasting start and speed, so nothing has to be
        // stored; only t shifts it.
        const double x = fract(arcadeHash(i, 2.1, 0) - (0.009 * a + 0.003) * t) * w;
        const double y = arcadeHash(i, 7.3, 2) * h;
        const double r = 0.5 + 1.4 * arcadeHash(i, 11.7, 0);
        context.fill(Path::circle(PointF(x, y), r), Shading::color(cyan.withOpacity(0.12 + 0.1 * r)));
    }

    // Asteroids.
    for (int i = 0; i < 5; ++i) {
        double a = arcadeHash(i, 1.9, 0);
        if (!still)
            a = fract(a - (0.006 + 0.006 * arcadeHash(i, 3.7, 0)) * t);
        // The path is 160 longer than the canvas is wide, so a rock wraps from -80 to w + 80 while
        // its centre is out of view.
        const double cx = (w + 160) * a - 80;
        const double cy = h * (0.08 + 0.18 * arcadeHash(i, 8.2, 0));
        const double R = m * (0.018 + 0.025 * arcadeHash(i, 4.3, 0));
        Path rock;
        for (int k = 0; k < 9; ++k) {
            const double angle = 2 * pi * k / 9;
            // Multiplying by 31 keeps the hash inputs of the rocks apart: rock 0 uses 0 to 8 and
            // rock 1 uses 31 to 39, so their shapes differ.
            const double d = R * (0.72 + 0.45 * arcadeHash(31 * i + k, 2.4, 0));
            const PointF p(cx + d * std::cos(angle), cy + d * std::sin(angle));
            if (k == 0)
                rock.move(p);
            else
                rock.addLine(p);
        }
        rock.closeSubpath();
        context.fill(rock, Shading::color(asteroidFill.withOpacity(0.88)));
        context.stroke(rock, Shading::color(asteroidRim.withOpacity(0.42)), 1);
    }

    // Sizes and the lane.
    double ay = 0, back = 0;
    // Finds how far the formation spreads to either side of the lane and how far it trails the
    // lead. LINE ABREAST gives 0.66 * 4.4 = 2.904 and 0.
    for (const auto& [fx, fy] : formation) {
        ay = std::max(ay, std::abs(0.66 * fy));
        back = std::max(back, std::max(-fx, 0.0));
    }
    // The smallest of three fits wins. On 1280 by 720, LINE ABREAST allows 417.6 / 7.008, about
    // 59.6, against 100 and 121.9. The lower bound of 24 takes precedence over the fit on a small
    // canvas.
    const double S = std::clamp(std::min({0.58 * h / (2 * ay + 1.2), h / 7.2, w / 10.5}), 24.0, 120.0);
    // A long formation pushes the lead to the right to keep its last escort in view. STAGGER
    // trails by 6.4, so on 1280 by 720 the lead stands at 7.3 * S, about 512, instead of 435.
    const double leadX = std::max(0.34 * w, (back + 0.9) * S);
    const double yLane = 0.62 * h;
    const double D = std::max(1.9 * S, w / 7.5);
    const double mp = time.minute + (time.second + frac) / 60;

    Path channel;
    channel.move(PointF(0, yLane));
    channel.addLine(PointF(w, yLane));
    context.stroke(channel, Shading::color(cyan.withOpacity(0.08)), 1);

    // Buoys: buoy j passes the lead ship at minute j.
    for (int j = 0; j < 60; ++j) {
        // At 20 minutes 30 seconds mp is about 20.5, so buoy 20 is half a spacing behind the lead
        // and buoy 21 half a spacing ahead. The row does not wrap; it starts again from buoy 0 on
        // the hour.
        const double bx = leadX + (j - mp) * D;
        // The margin of S is wider than the largest glow, 0.34 * S, so no buoy appears or vanishes
        // while part of it is in view.
        if (!(bx > -S && bx < w + S))
            continue;
        const Color c = j < time.minute ? amber : cyan;
        const PointF p(bx, yLane);
        const bool current = j == time.minute;
        radialGlow(context, p, (current ? 0.34 : 0.2) * S, {c.withOpacity(current ? 0.46 : 0.26), c.withOpacity(0)});
        context.fill(Path::circle(p, std::max((current ? 0.075 : 0.05) * S, 2.5)),
                     Shading::color(c.withOpacity(j > time.minute ? 0.55 : 0.95)));
    }

    for (size_t k = 0; k < formation.size(); ++k) {
        const auto [fx, fy] = formation[k];
        // Spreads the escorts' phases so that they do not bob together. drawShip gets the same
        // phase and uses the same rate of 0.6, which keeps a ship's sway in step with its bob.
        const double psi = 0.75 * double(k) + I;
        const double bob = still ? 0.0 : std::sin(0.6 * t + psi) * 0.15 * S;
        drawShip(context, PointF(leadX + fx * S, yLane + 0.66 * fy * S + bob), 0.84 * S,
                 k % 2 == 0 ? cyan : escortBlue, psi, false, t, still);
    }
    const double bobL = still ? 0.0 : std::sin(0.55 * t) * 0.2 * S;
    // Drawn after the escorts so that the lead lies on top where they overlap.
    drawShip(context, PointF(leadX, yLane + bobL), 1.2 * S, amber, 1.0, true, t, still);

    // Plasma bolt, fired from the nose at the start of every second.
    const double q = still ? 0.36 : frac / 0.82;
    // q grows from 0 to 1 in the first 0.82 of the second; for the rest of it there is no bolt.
    if (q < 1) {
        const double x0 = leadX + 0.46 * 1.2 * S;
        // The head travels from x0 to S beyond the right edge, with the tail 1.2 * S behind it.
        // The height follows bobL so that the bolt leaves from where the lead ship is drawn.
        const double xH = x0 + q * (w - x0 + S);
        const double xT = xH - 1.2 * S;
        const double y = yLane + bobL;
        glowLayer(context, [&](GraphicsContext& g) {
            const Gradient bolt(QList<Color>{cyan.withOpacity(0), cyan.withOpacity(0.55), Color::white()});
            strokeSegment(g, PointF(xT, y), PointF(xH, y), Shading::linearGradient(bolt, PointF(xT, y), PointF(xH, y)),
                          std::max(0.08 * S, 3.0));
        });
    }

    // Heads-up display.
    drawText(context, QString::asprintf("%02d:%02d", time.hour, time.minute), 0.09 * m, FontWeight::bold, 0, cyan,
             PointF(w / 2, 0.105 * m));
    drawText(context, arcadeDateLine(date, env.useUTC), std::max(0.017 * m, 10.0), FontWeight::light, 0.0025 * m,
             cyan.withOpacity(0.58), PointF(w / 2, 0.165 * m));
    drawText(context,
             QStringLiteral("FORMATION: ") + formationNames()[I] + QStringLiteral("  \u00B7  BUOY ") +
                 QString::asprintf("%02d", time.minute) + QStringLiteral(" / 60"),
             std::max(0.017 * m, 10.0), FontWeight::semibold, 0.0015 * m, amber.withOpacity(0.82),
             PointF(w / 2, 0.205 * m));
}

} // namespace horvex
