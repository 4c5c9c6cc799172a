/*
 * Draws an analogue clock whose second hand runs fast, finishes its lap in 58.5 seconds and stands
 * at twelve until the minute turns. Each frame lays down the still dial first, then the hour,
 * minute and second hands, and a hub over their crossing. The dial and the hands work out the same
 * centre and radius separately, so a change to the 0.46 factor must be made in both places.
 */
#include "Faces/StationMasterFace.h"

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

// The second hand's sweep: one dial in this many seconds, then a wait at 12.
constexpr double sweepSeconds = 58.5;

// Builds the hand upright around the origin, then turns it, so angle 0 is twelve and angles grow
// clockwise. The move to the centre must come before the turn, or the hand would swing around the
// canvas corner.
void drawHand(GraphicsContext& context, PointF centre, double angle, double width, double tip, double tail,
              Color color)
{
    context.drawLayer([&](GraphicsContext& g) {
        g.translateBy(centre.x(), centre.y());
        g.rotate(angle);
        g.fill(Path::roundedRect(RectF(-width / 2, -tip, width, tip + tail), width / 2), Shading::color(color));
    });
}

// Serves only as the type that names the dial in the drawStillLayer call.
struct DialLayer;

// Background, dial and ticks: they change only with the canvas and the palette.
void drawDial(GraphicsContext& g, double w, double h, const FacePalette& palette)
{
    const PointF c(w / 2, h / 2);
    const double R = 0.46 * std::min(w, h);
    g.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(palette.background));

    const Path dial = Path::circle(c, R);
    g.fill(dial, Shading::color(palette.isLight ? palette.background : palette.text.withOpacity(0.1)));
    g.stroke(dial, Shading::color(palette.text.withOpacity(0.72)), std::max(0.025 * R, 2.0));

    Path major;
    Path minor;
    for (int i = 0; i < 60; ++i) {
        // Clockwise from twelve, hence sine for x and minus cosine for y: i = 15 gives a quarter
        // turn, the tick at three.
        const double a = i / 60.0 * twoPi;
        const bool isMajor = i % 5 == 0;
        const double r1 = (isMajor ? 0.72 : 0.82) * R;
        Path& path = isMajor ? major : minor;
        path.move(PointF(c.x() + r1 * std::sin(a), c.y() - r1 * std::cos(a)));
        path.addLine(PointF(c.x() + 0.91 * R * std::sin(a), c.y() - 0.91 * R * std::cos(a)));
    }
    const Shading ink = Shading::color(palette.text);
    // Below a radius of 37.5 both widths rest at 1.2, and only length tells the ticks apart.
    g.stroke(minor, ink, std::max(0.011 * R, 1.2));
    g.stroke(major, ink, std::max(0.032 * R, 1.2));
}

} // namespace

const FaceDescriptor& StationMasterFace::descriptor()
{
    static const FaceDescriptor d(u"station-master"_s, u"Station Master"_s,
                                  u"A railway second hand sweeps early, waits, then departs on the minute."_s, {}, {},
                                  {}, FaceThemeBehavior::global, FaceCadence::continuous, WidgetTier::small);
    return d;
}

double StationMasterFace::railwaySecond(double t, bool reducedMotion)
{
    if (!std::isfinite(t))
        return 0;
    if (reducedMotion)
        return std::fmod(std::floor(t), 60.0);
    // fmod keeps the sign of t, so -30 becomes 30 here.
    double x = std::fmod(t, 60.0);
    if (x < 0)
        x += 60;
    if (x >= sweepSeconds)
        return 60;
    // 29.25 seconds gives 30, half a lap.
    return x / sweepSeconds * 60;
}

void StationMasterFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const FacePalette& palette = env.palette;
    const double w = size.width();
    const double h = size.height();
    const PointF c(w / 2, h / 2);
    const double R = 0.46 * std::min(w, h);

    drawStillLayer<DialLayer>(context, size, palette, [&](GraphicsContext& g) { drawDial(g, w, h, palette); });

    // The minute and hour hands move with the real seconds; only the second
    // hand keeps the railway rhythm.
    const ClockTime t(date, env.useUTC);
    const double s = t.second + (env.reducedMotion ? 0.0 : date.fractionOfSecond());
    const double p = env.reducedMotion ? t.second % 60 : railwaySecond(s, false);
    const double m = (t.minute + s / 60) / 60;
    // At 3:30, m is 0.5 and the hour hand stands at 3.5 / 12 of a turn, 105 degrees.
    const double hourAngle = (t.hour % 12 + m) / 12 * twoPi;
    const double minuteAngle = m * twoPi;
    const double secondAngle = p / 60 * twoPi;

    drawHand(context, c, hourAngle, std::max(0.055 * R, 5.0), 0.5 * R, 0.11 * R, palette.text);
    drawHand(context, c, minuteAngle, std::max(0.036 * R, 3.0), 0.76 * R, 0.13 * R, palette.text);
    drawHand(context, c, secondAngle, std::max(0.016 * R, 2.0), 0.68 * R, 0.15 * R, palette.accent);
    // The 0.68 matches the second hand's tip, which keeps the disc centred on its end.
    const PointF disc(c.x() + 0.68 * R * std::sin(secondAngle), c.y() - 0.68 * R * std::cos(secondAngle));
    context.fill(Path::circle(disc, 0.07 * R), Shading::color(palette.accent));

    context.fill(Path::circle(c, 0.04 * R), Shading::color(palette.text));
}

} // namespace horvex
