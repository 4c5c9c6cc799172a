/*
 * Animates a meteor that travels in straight legs between walls, one leg per second, with corner
 * markers, a seconds rail and a time panel around it. lattice() derives a minute's 61 points from
 * hashes of the minute number alone, so each frame can rebuild the same walk without stored state.
 * meteorPosition() interpolates between two points and folds the result onto the canvas, and
 * render() uses it for the head, the trail and the impact flash. Consecutive minutes join because
 * the end corner of one and the start corner of the next come from the same hash.
 */
#include "Faces/MeteorBounceFace.h"

#include "Faces/ArcadeKit.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace horvex {

using namespace arcade;

namespace {

// Moves c to the next wall line ahead in direction s.
double snap(double c, double s)
{
    // A point already on a wall must go a full unit, since ceil or floor would leave it in place.
    // This relies on s being 1 or -1.
    if (std::abs(c - std::floor(c)) < 1e-6)
        return c + s;
    return s > 0 ? std::ceil(c) : std::floor(c);
}

// Maps an unfolded coordinate back into [0, 1], mirroring at every wall.
double fold(double v)
{
    // The pattern repeats every 2 units. Example: 3.4 reduces to 1.4 and mirrors to 0.6, while
    // -0.3 becomes 1.7 and mirrors to 0.3.
    double r = v - 2 * std::trunc(v / 2);
    if (r < 0)
        r += 2;
    if (r > 1)
        r = 2 - r;
    return r;
}

} // namespace

const FaceDescriptor& MeteorBounceFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("meteor-bounce"), QStringLiteral("Meteor Bounce"),
        QStringLiteral("A glowing meteor ticks one wall bounce per second and lands on a corner at every minute rollover."),
        {}, {}, {}, FaceThemeBehavior::fixed, FaceCadence::continuous, WidgetTier::small);
    return d;
}

MeteorBounceFace::Lattice MeteorBounceFace::lattice(std::int64_t minute)
{
    const auto M = std::uint64_t(minute);
    const std::uint64_t A = splitmix(M);
    // This is the value the next minute computes as its A, which is what makes the two walks meet.
    // Bit 0 gives the corner's x and bit 1 its y.
    const std::uint64_t B = splitmix(M + 1);
    const std::uint64_t S = splitmix(M * 7919ULL + 17ULL);
    std::uint64_t k = 0;
    // Each call takes the next number of a sequence fixed by the minute, so adding, removing or
    // reordering calls changes the whole path.
    auto draw = [&] {
        ++k;
        return unitValue(splitmix(S + k * splitmixGamma));
    };

    Lattice points{};
    double x = double(A & 1), y = double((A >> 1) & 1);
    points[0] = {x, y};
    double sx = draw() < 0.5 ? -1 : 1;
    double sy = draw() < 0.5 ? -1 : 1;
    bool wallX = draw() < 0.5;

    for (size_t j = 1; j <= 59; ++j) {
        // These are references, so the moves and any reversal of sf below write straight through
        // to x, y, sx and sy.
        double& wall = wallX ? x : y;
        double& free = wallX ? y : x;
        double& sf = wallX ? sy : sx;
        wall = snap(wall, wallX ? sx : sy);
        const double len = 0.3 + 0.42 * draw();
        double f = free - std::floor(free);
        if (f < 0)
            f += 1;
        double room;
        if (f < 1e-6) {
            room = 0.85;
        } else {
            // The free coordinate stops at least 0.15 short of the wall ahead, so a leg doesn't
            // touch two walls. If that leaves under 0.22 of travel it turns round: at f = 0.8
            // going up, room is 0.05, and after the turn it is 0.65.
            room = (sf > 0 ? 1 - f : f) - 0.15;
            if (room < 0.22) {
                sf = -sf;
                room = (sf > 0 ? 1 - f : f) - 0.15;
            }
        }
        free += std::min(len, room) * sf;
        points[j] = {x, y};
        if (draw() < 0.78)
            wallX = !wallX;
    }

    // Land on the corner the next minute starts from.
    x = std::round(snap(x, sx));
    // Even wall lines fold to 0 and odd ones to 1, so a wrong parity needs one more unit. From x =
    // 3.4 going up, snap gives 4; if the corner's x bit is 1, the leg ends at 5.
    if ((std::int64_t(x) & 1) != std::int64_t(B & 1))
        x += sx;
    y = std::round(snap(y, sy));
    if ((std::int64_t(y) & 1) != std::int64_t((B >> 1) & 1))
        y += sy;
    points[60] = {x, y};
    return points;
}

PointF MeteorBounceFace::meteorPosition(const Lattice& lattice, double seconds, SizeF size)
{
    // The upper limit stays below 60 so that point i + 1 is still within the 61 points; NaN counts
    // as the start of the minute.
    double s = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, 59.999999);
    const int i = std::min(int(std::floor(s)), 59);
    const double f = s - i;
    const LatticePoint& a = lattice[size_t(i)];
    const LatticePoint& b = lattice[size_t(i) + 1];
    // Interpolation has to come before folding, because the last leg may cross a wall. From 3.4 to
    // 5 the folded x runs from 0.6 down to 0 and then up to 1.
    return PointF(fold(a.x + f * (b.x - a.x)) * size.width(), fold(a.y + f * (b.y - a.y)) * size.height());
}

void MeteorBounceFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double w = size.width();
    const double h = size.height();
    if (!isDrawable(size) || w <= 1 || h <= 1)
        return;
    // The bound keeps the conversion to a 64-bit minute number below in range; an out-of-range or
    // non-finite value would make it undefined.
    const double unix = t1970(date);
    if (!std::isfinite(unix) || std::abs(unix) > 9.0e15)
        return;

    const double m = std::min(w, h);
    const bool still = env.reducedMotion;
    const ClockTime time(date, env.useUTC);
    const double frac = date.fractionOfSecond();
    const auto minuteIndex = std::int64_t(std::floor(unix / 60));
    const Lattice walk = lattice(minuteIndex);
    // With reduced motion the meteor is held partway along its final leg. The trail point is 0.22
    // s behind, but not before second 0, as this walk has no earlier points.
    const double s = still ? 59.55 : time.second + frac;
    const PointF head = meteorPosition(walk, s, size);
    const PointF trail = meteorPosition(walk, std::max(s - 0.22, 0.0), size);

    const double q = (time.hour % 12) / 12.0;
    const Color spark = Color::hsb(q, 0.96, 1);
    const Color marker = Color::hsb(q, 0.9, 0.95);

    context.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(Color::black()));

    // Corner markers; the landing corner lights up over the last eight seconds.
    const std::uint64_t B = splitmix(std::uint64_t(minuteIndex) + 1);
    // The same two bits that lattice() lands on, in the order the loop below reads from k. Both
    // must use the same hash, or the wrong corner lights up.
    const int target = int(B & 3);
    const double rem = 60 - (time.second + frac);
    const double L = std::min(std::max(0.085 * m, 34.0), 60.0);
    // Rises from 0 with eight seconds left to 1 at the rollover; with two seconds left it is 0.75.
    const double glow = still ? 0.0 : (rem <= 8 ? (8 - rem) * 0.125 : 0.0);
    StrokeStyle edge;
    edge.lineWidth = 1.5;
    for (int k = 0; k < 4; ++k) {
        const PointF K((k & 1) ? w : 0, (k & 2) ? h : 0);
        const double a = (k & 1) ? -0.7071 : 0.7071;
        const double b = (k & 2) ? -0.7071 : 0.7071;
        // Turns wedge coordinates into canvas points: u runs from the corner inwards along the
        // diagonal and v across it, so one shape serves all four corners.
        auto at = [&](double u, double v) { return PointF(K.x() + u * a - v * b, K.y() + u * b + v * a); };
        Path wedge;
        wedge.move(at(5, -0.15 * L));
        wedge.addLine(at(5, 0.15 * L));
        wedge.addLine(at(0.7 * L, 0.075 * L));
        wedge.addLine(at(L, 0));
        wedge.addLine(at(0.7 * L, -0.075 * L));
        wedge.closeSubpath();
        const double hl = k == target ? glow : 0.0;
        if (hl > 0) {
            context.fill(wedge, Shading::color(marker.withOpacity(0.35 + 0.55 * hl)));
            context.stroke(wedge, Shading::color(marker.withOpacity(0.45 + 0.45 * hl)), edge);
        } else {
            context.fill(wedge, Shading::color(Color::rgb255(24, 37, 58, 0.94)));
            context.stroke(wedge, Shading::color(Color::rgb255(140, 190, 235, 0.48)), edge);
        }
    }

    // Seconds rail.
    const double railWidth = std::min(0.72 * w, 620.0);
    const double x0 = (w - railWidth) / 2;
    const double cell = railWidth / 60;
    const double yb = h - std::max(0.035 * m, 28.0);
    const double tw = std::max(0.28 * cell, 2.0);
    for (int i = 1; i <= 60; ++i) {
        const double x = x0 + (i - 0.5) * cell - tw / 2;
        // At second 0 no tick is lit, and at second 59 all but the last are.
        if (i <= time.second)
            context.fill(Path::rect(RectF(x, yb - 5.5, tw, 11)), Shading::color(cyan.withOpacity(0.9)));
        else
            context.fill(Path::rect(RectF(x, yb - 3.5, tw, 7)), Shading::color(cyan.withOpacity(0.13)));
    }

    // Impact flash at the wall just touched, or the landing flash at the rollover.
    if (!still) {
        // Fades from 1 at the touch to 0 after 0.42 s. Second 0 is left to the larger landing
        // flash below, which fades over 0.95 s.
        const double p = 1 - frac / 0.42;
        if (p > 0 && time.second > 0) {
            // A whole second gives the lattice point itself, so the flash stays on the wall while
            // the head moves away.
            const PointF wallPoint = meteorPosition(walk, time.second, size);
            glowLayer(context, [&](GraphicsContext& g) {
                radialGlow(g, wallPoint, 0.055 * m,
                           {Color::white().withOpacity(0.65 * p), spark.withOpacity(0.45 * 0.65 * p), spark.withOpacity(0)});
            });
        } else if (time.second == 0 && frac < 0.95) {
            const double I = 0.72 * (1 - frac / 0.95);
            glowLayer(context, [&](GraphicsContext& g) {
                radialGlow(g, head, 0.45 * m,
                           {Color::white().withOpacity(I), spark.withOpacity(0.45 * I), spark.withOpacity(0)});
            });
        }
    }

    // Trail; a jump across the canvas (a fold) draws none.
    if (std::hypot(head.x() - trail.x(), head.y() - trail.y()) < 0.45 * std::max(w, h)) {
        glowLayer(context, [&](GraphicsContext& g) {
            strokeSegment(g, trail, head, Shading::color(spark.withOpacity(0.15)), 0.022 * m);
            const Gradient gradient(
                QList<Gradient::Stop>{{spark.withOpacity(0), 0}, {spark.withOpacity(0.48), 0.55}, {Color::white(), 1}});
            // The narrow bright stroke goes over the wide faint one, clear at the tail and white
            // at the head.
            strokeSegment(g, trail, head, Shading::linearGradient(gradient, trail, head), 0.008 * m);
        });
    }

    glowLayer(context, [&](GraphicsContext& g) {
        radialGlow(g, head, 0.035 * m, {Color::white().withOpacity(0.95), spark.withOpacity(0.4275), spark.withOpacity(0)});
    });
    context.fill(Path::circle(head, 0.006 * m), Shading::color(Color::white()));

    // Panel and texts.
    const Path panel =
        Path::roundedRect(RectF(w / 2 - 0.22 * m, h / 2 - 0.095 * m, 0.44 * m, 0.19 * m), 0.025 * m);
    // Drawn after the meteor, so the time stays readable when the meteor passes behind the panel.
    context.fill(panel, Shading::color(Color::rgb255(3, 7, 12, 0.78)));
    context.stroke(panel, Shading::color(cyan.withOpacity(0.18)), 1);
    drawText(context, QString::asprintf("%02d:%02d", time.hour, time.minute), 0.105 * m, FontWeight::bold, 0,
             Color::rgb255(191, 239, 255), PointF(w / 2, h / 2 - 0.018 * m));
    drawText(context, arcadeDateLine(date, env.useUTC), std::max(0.018 * m, 10.0), FontWeight::light, 0.003 * m,
             cyan.withOpacity(0.58), PointF(w / 2, h / 2 + 0.055 * m));
}

} // namespace horvex
