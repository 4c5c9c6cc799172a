/*
 * Draws an analogue dial as a still picture with moving hands on top. render passes drawDial to
 * drawStillLayer together with a DialKey, then takes the turns from handAngles and draws the hour,
 * minute and second hands and a centre dot over the result. render and drawDial each work out the
 * centre and the radius R from the size by the same formula, so the two must change together or
 * the hands no longer fit the ticks.
 */
#include "Faces/SkagenFace.h"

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

// A hand: a bar with fully rounded ends along the hand's angle, from `tail`
// behind the centre to `tip` ahead of it.
void drawHand(GraphicsContext& context, PointF centre, double angle, double width, double tip, double tail,
              Color color)
{
    context.drawLayer([&](GraphicsContext& g) {
        g.translateBy(centre.x(), centre.y());
        g.rotate(angle);
        // Up is negative y before the turn, so the bar runs from -tip to +tail and angle zero
        // points at twelve. With R = 100 the hour hand is 2 wide and reaches from -38 to 5.5.
        g.fill(Path::roundedRect(RectF(-width / 2, -tip, width, tip + tail), width / 2), Shading::color(color));
    });
}

// What the dial draws under its hands depends on the palette and on whether
// the name is shown.
struct DialKey {
    // Equality compares both members, so any further input of drawDial belongs in here too;
    // otherwise a change of it would leave the key the same.
    FacePalette palette;
    bool compact = false;
    friend bool operator==(const DialKey&, const DialKey&) = default;
};
// Only declared, because it serves purely as the template argument of drawStillLayer.
struct DialLayer;

// Background, plate, stripes, ticks and name.
void drawDial(GraphicsContext& context, double w, double h, const FacePalette& palette, bool compact);

} // namespace

const FaceDescriptor& SkagenFace::descriptor()
{
    static const FaceDescriptor d(u"skagen"_s, u"Skagen"_s,
                                  u"Slim analog hands cross a finely striped material plate."_s, {}, {}, {},
                                  FaceThemeBehavior::global, FaceCadence::continuous, WidgetTier::small);
    return d;
}

SkagenFace::Angles SkagenFace::handAngles(Date date, bool useUTC, bool reducedMotion, bool widgetRendering)
{
    const ClockTime t(date, useUTC);
    const double s = widgetRendering ? 0.0 : t.second + (reducedMotion ? 0.0 : date.fractionOfSecond());
    // The part of the hour gone by. At 15:30:00 it is 0.5, which turns the minute hand half way
    // round and puts the hour hand at (3 + 0.5) / 12 of a turn, or 105 degrees.
    const double m = (t.minute + s / 60) / 60;
    Angles a;
    a.hour = (t.hour % 12 + m) / 12 * twoPi;
    a.minute = m * twoPi;
    if (!widgetRendering)
        a.second = s / 60 * twoPi;
    return a;
}

void SkagenFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const FacePalette& palette = env.palette;
    const double w = size.width();
    const double h = size.height();
    const PointF c(w / 2, h / 2);
    const double R = 0.46 * std::min(w, h);

    drawStillLayer<DialLayer>(context, size, DialKey{palette, env.widgetCompact},
                              [&](GraphicsContext& g) { drawDial(g, w, h, palette, env.widgetCompact); });

    const Angles a = handAngles(date, env.useUTC, env.reducedMotion, env.widgetRendering);
    drawHand(context, c, a.hour, std::max(0.018 * R, 2.0), 0.38 * R, 0.055 * R, palette.text);
    drawHand(context, c, a.minute, std::max(0.012 * R, 1.4), 0.56 * R, 0.075 * R, palette.text);
    // Tests whether an angle is present, not its value, so the hand is still drawn at second zero,
    // where the angle is 0.
    if (a.second)
        drawHand(context, c, *a.second, std::max(0.006 * R, 0.8), 0.64 * R, 0.14 * R, palette.accent);

    context.fill(Path::circle(c, 0.025 * R), Shading::color(palette.accent));
}

namespace {

void drawDial(GraphicsContext& g, double w, double h, const FacePalette& palette, bool compact)
{
    const PointF c(w / 2, h / 2);
    const double R = 0.46 * std::min(w, h);
    g.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(palette.background));

    // The plate, lifted off the background by its shadow.
    g.drawLayer([&](GraphicsContext& layer) {
        // The filter has to be set before the fill it is to act on.
        layer.addFilter(Filter::shadow(Color::black().withOpacity(0.32), 0.08 * R, 0, 0.025 * R));
        layer.fill(Path::circle(c, 0.91 * R),
                   Shading::color(palette.faint.withOpacity(palette.isLight ? 0.55 : 1.0)));
    });

    // The striped material in the middle of the plate.
    const double pitch = std::max(0.042 * R, 3.0);
    Path stripes;
    // With R = 100 the pitch is 4.2, which gives 26 stripes about 2.35 wide; the floor of 3 keeps
    // stripes and gaps apart on a small dial.
    for (double x = c.x() - 0.54 * R; x < c.x() + 0.54 * R; x += pitch)
        stripes.addRect(RectF(x, c.y() - 0.54 * R, 0.56 * pitch, 1.08 * R));
    g.drawLayer([&](GraphicsContext& layer) {
        layer.clip(Path::circle(c, 0.55 * R));
        layer.fill(stripes, Shading::color(palette.text.withOpacity(palette.isLight ? 0.08 : 0.12)));
    });

    // Hairline ticks; every fifth one longer, bolder and darker.
    Path major;
    Path minor;
    for (int i = 0; i < 60; ++i) {
        const double a = i / 60.0 * twoPi;
        const bool isMajor = i % 5 == 0;
        const double r1 = (isMajor ? 0.73 : 0.775) * R;
        Path& path = isMajor ? major : minor;
        // The angle runs clockwise from twelve, hence sine for x and minus cosine for y.
        path.move(PointF(c.x() + r1 * std::sin(a), c.y() - r1 * std::cos(a)));
        path.addLine(PointF(c.x() + 0.82 * R * std::sin(a), c.y() - 0.82 * R * std::cos(a)));
    }
    g.stroke(minor, Shading::color(palette.text.withOpacity(0.28)), std::max(0.004 * R, 0.7));
    g.stroke(major, Shading::color(palette.text.withOpacity(0.72)), std::max(0.009 * R, 0.7));

    if (!compact)
        g.draw(Text(u"SKAGEN"_s)
                   .font(Font::system(std::max(0.052 * R, 8.0), FontWeight::medium))
                   .tracking(0.018 * R)
                   // Over the stripes of a light plate the name needs more of the ink to read.
                   .foregroundColor(palette.text.withOpacity(palette.isLight ? 0.72 : 0.58)),
               PointF(c.x(), c.y() - 0.31 * R), UnitPoint::center());
}

} // namespace

} // namespace horvex
