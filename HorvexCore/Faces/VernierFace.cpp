/*
 * Draws a watch-like instrument from one instant: sixty-step dials for seconds and minutes and a
 * seven-step weekday dial turn so that the current step comes to a fixed index at 12 o'clock, with
 * the hour in the middle and the date below it. Render derives a single measure from the canvas,
 * reads the clock and calendar, then paints from back to front: rings, dials, index, hour, date.
 * The palette id selects the ring material. The ring pictures are reused between frames, while the
 * rest is drawn anew each time. Faint labels need the rings' geometry again, to find out whether
 * they lie over one.
 */
#include "Faces/VernierFace.h"
#include "Faces/FaceMath.h"
#include "Faces/StillLayer.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

// Sunday comes first, matching the weekday that dayValues returns, so the two tables must keep the
// same order.
const std::array<const char*, 7> kWeekdayLetters = {"S", "M", "T", "W", "T", "F", "S"};
const std::array<const char*, 7> kWeekdayAbbreviations = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The three colours run diagonally across a ring from top left to bottom right.
struct MaterialLook {
    std::array<Color, 3> gradient;
    bool shadow;
};

// In each material the palette's accent forms the middle stop, so the lustre follows the palette
// while the end stops give the material its depth.
MaterialLook look(VernierFace::Material material, const FacePalette& p)
{
    using M = VernierFace::Material;
    switch (material) {
    case M::brass:
        return {{Color(0.2, 0.1, 0.025), p.accent.withOpacity(0.72), Color(0.34, 0.18, 0.04)}, true};
    case M::bluedMetal:
        return {{Color(0.05, 0.025, 0.12), p.accent.withOpacity(0.48), Color(0.16, 0.04, 0.2)}, true};
    case M::suede:
        return {{Color(0.02, 0.12, 0.07), p.accent.withOpacity(0.28), Color(0.015, 0.07, 0.045)}, true};
    case M::letterpress:
        return {{Color::white(1, 0.58), p.accent.withOpacity(0.14), Color::white(0, 0.16)}, true};
    // Leaves the switch for the return below it, which also covers a value outside the
    // enumeration.
    case M::floating:
        break;
    }
    return {{p.faint.withOpacity(0.05), p.accent.withOpacity(0.13), p.faint.withOpacity(0.04)}, false};
}

Path segment(PointF from, PointF to)
{
    return Path([&](Path& p) {
        p.move(from);
        p.addLine(to);
    });
}

// The y axis points down, so angles grow clockwise from 3 o'clock and -pi/2 is the top: centre
// (100, 100), radius 50 and angle -pi/2 give (100, 50).
PointF polar(PointF centre, double radius, double angle)
{
    return PointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
}

// Draws a group in its own layer with the accent glow under it.
void glowing(GraphicsContext& context, const Color& accent, double radius,
             const std::function<void(GraphicsContext&)>& draw)
{
    // The shadow is set on the layer, not on the outer context, so later strokes stay without it.
    // The callback has to paint into the layer it is handed for its marks to glow.
    context.drawLayer([&](GraphicsContext& layer) {
        layer.addFilter(Filter::shadow(accent.withOpacity(0.5), radius));
        draw(layer);
    });
}

// Pads with a zero on the left, 5 giving "05"; longer numbers keep all their digits.
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The width of body k's ring, at a canvas of measure m: the two outer rings are a little finer.
double ringWidth(size_t k, double m)
{
    return (k < 2 ? 0.044 : 0.05) * m;
}

void paintBodies(GraphicsContext& context, PointF centre, double m, const FacePalette& palette)
{
    const MaterialLook body = look(VernierFace::material(palette.id), palette);
    for (size_t k = 0; k < VernierFace::bodyRadiusFractions.size(); ++k) {
        const double r = VernierFace::bodyRadiusFractions[k] * m;
        const double b = ringWidth(k, m);
        // Each ring has a layer of its own because its shadow is scaled to its own width. The
        // negative offsets throw it up and to the left, as a white edge on light palettes and a
        // dark one on the others.
        context.drawLayer([&](GraphicsContext& layer) {
            if (body.shadow)
                layer.addFilter(Filter::shadow(palette.isLight ? Color::white(1, 0.7) : Color::white(0, 0.75),
                                               0.35 * b, -0.12 * b, -0.12 * b));
            const Gradient g(QList<Color>{body.gradient[0], body.gradient[1], body.gradient[2]});
            // The stroke is centred on r, so the ring covers r - b/2 to r + b/2.
            layer.stroke(Path::circle(centre, r),
                         Shading::linearGradient(g, PointF(centre.x() - r, centre.y() - r),
                                                 PointF(centre.x() + r, centre.y() + r)),
                         b);
        });
    }
}

// Whether a box reaches a body's ring, or the shade and light the ring casts about it.
bool meetsABody(const RectF& box, PointF centre, double m)
{
    // The distance to the box is zero along an axis on which the centre lies within the box's
    // span; otherwise it is the gap to the nearer side.
    const double dx = std::max({box.left() - centre.x(), 0.0, centre.x() - box.right()});
    const double dy = std::max({box.top() - centre.y(), 0.0, centre.y() - box.bottom()});
    const double nearest = std::hypot(dx, dy);
    // The farthest point of a box is one of its corners, found from the larger offset on each
    // axis.
    const double farthest = std::hypot(std::max(std::abs(box.left() - centre.x()), std::abs(box.right() - centre.x())),
                                       std::max(std::abs(box.top() - centre.y()), std::abs(box.bottom() - centre.y())));
    for (size_t k = 0; k < VernierFace::bodyRadiusFractions.size(); ++k) {
        const double r = VernierFace::bodyRadiusFractions[k] * m;
        const double reach = ringWidth(k, m); // half the ring's width, and its shade's
        // The box covers every distance between nearest and farthest, so it meets the ring's band
        // exactly when the two intervals overlap. With r 100 and reach 5, a box spanning 90 to 97
        // meets it, and one spanning 80 to 94 does not.
        if (farthest > r - reach && nearest < r + reach)
            return true;
    }
    return false;
}

// A faint number or letter where a ring's lit edge would run under it (under 3:1 there): set on a
// small plate of the ground, a notch in the ring; on the plain ground it is drawn as it was.
void drawFaint(GraphicsContext& context, const Text& text, PointF at, double size, PointF centre, double m,
               const Color& ground)
{
    // Resolved once, so the plate is measured from the same text that is drawn over it.
    const ResolvedText resolved = context.resolve(text);
    const RectF plate(at.x() - resolved.measure().width() / 2 - 0.15 * size, at.y() - 0.5 * size,
                      resolved.measure().width() + 0.3 * size, size);
    if (meetsABody(plate, centre, m))
        context.fill(Path::roundedRect(plate, 0.3 * size), Shading::color(ground));
    context.draw(resolved, at);
}

} // namespace

// The ids here are the strings that material() compares; renaming one there or here alone drops
// that palette to the floating material.
const QList<FacePalette>& VernierFace::webPalettes()
{
    static const QList<FacePalette> palettes = {
        {"cyan", "Cyan", Color(0.361, 0.851, 1.0), Color::white(1, 0.92), Color::black(), Color::white(1, 0.4), false},
        {"amber", "Amber", Color(0.961, 0.706, 0.255), Color(1.0, 0.957, 0.878, 0.92), Color(0.039, 0.031, 0.02),
         Color(1.0, 0.957, 0.878, 0.4), false},
        {"magenta", "Magenta", Color(1.0, 0.4, 0.8), Color(1.0, 0.973, 0.992, 0.92), Color(0.051, 0.02, 0.094),
         Color(1.0, 0.973, 0.992, 0.4), false},
        {"green", "Green", Color(0.329, 0.941, 0.659), Color(0.914, 1.0, 0.961, 0.92), Color(0.012, 0.071, 0.047),
         Color(0.914, 1.0, 0.961, 0.4), false},
        {"paper", "Paper", Color(0.604, 0.294, 0.18), Color(0.141, 0.086, 0.071, 0.92), Color(0.953, 0.925, 0.855),
         Color(0.141, 0.086, 0.071, 0.52), true},
    };
    return palettes;
}

// Built on the first call, together with the palettes it takes; the reference stays good for later
// calls.
const FaceDescriptor& VernierFace::descriptor()
{
    static const FaceDescriptor d(QStringLiteral("vernier"), QStringLiteral("Vernier"),
                                  QStringLiteral("Concentric spike dials for seconds, minutes, and weekday under a "
                                                 "fixed index."),
                                  {}, {}, webPalettes(), FaceThemeBehavior::custom, FaceCadence::continuous,
                                  WidgetTier::medium);
    return d;
}

VernierFace::Material VernierFace::material(const QString& id)
{
    if (id == QStringLiteral("amber"))
        return Material::brass;
    if (id == QStringLiteral("magenta"))
        return Material::bluedMetal;
    if (id == QStringLiteral("green"))
        return Material::suede;
    if (id == QStringLiteral("paper"))
        return Material::letterpress;
    // Cyan and unknown ids end up here.
    return Material::floating;
}

VernierFace::DayValues VernierFace::dayValues(Date date, bool useUTC)
{
    // Rounding down, not towards zero, keeps instants just before 1970 on their own day: -0.0004 s
    // becomes -1 ms, not 0.
    const double ms = std::floor(date.unixSeconds() * 1000.0);
    // Beyond the calendar's range there is no day: the missing components count as 1.
    if (!std::isfinite(ms) || std::abs(ms) > 8.0e15)
        return {0, 1};
    // The range check above must come first: converting a NaN or an oversized double to qint64 is
    // undefined.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(ms), ClockTime::calendar(useUTC));
    if (!local.isValid())
        return {0, 1};
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves the other days
    // as they are.
    return {local.date().dayOfWeek() % 7, local.date().day()};
}

// The share of a full turn a dial has made, from 0 up to but not including 1 for a value below
// count and a sub below 1. Second 15 with sub 0.5 gives 15.5 / 60, or 93 degrees.
double VernierFace::dialFraction(int value, int count, double sub)
{
    return (double(value) + sub) / double(count);
}

void VernierFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width(), h = size.height();
    const PointF centre(w / 2, h / 2);
    const double cx = centre.x(), cy = centre.y();
    // The factor leaves a margin: on a 200 by 300 canvas m is 184, so the index starts 92 above
    // the centre, 8 short of the circle that would touch the sides.
    const double m = 0.92 * std::min(w, h);
    const ClockTime t(date, env.useUTC);
    const DayValues day = dayValues(date, env.useUTC);
    // Zero under reduced motion makes the seconds dial step instead of glide.
    const double f = env.reducedMotion ? 0.0 : date.fractionOfSecond();
    const FacePalette& palette = env.palette;
    // The numbers and day letters not current are faint; a few points tall (a medium widget)
    // they take the ink that reads as drawn.
    const auto faintToRead = [&](double points) { return fadedInkAt(palette.faint, palette.background, points); };

    // Bodies: three thick rings in the palette's material. They depend only on
    // the canvas and the palette, so they are kept as one picture between frames.
    struct BodiesTag;
    // Centre and m follow from the size, so size and palette cover everything paintBodies reads. A
    // new input would have to join the key, or an old picture would be shown.
    drawStillLayer<BodiesTag, FacePalette>(context, QSizeF(w, h), palette,
                                           [&](GraphicsContext& still) { paintBodies(still, centre, m, palette); });

    // Seconds and minutes: sixty steps each, turned so that the current one is at the top.
    struct Dial {
        // r is where the ticks start, theta how far the dial is turned back, and s the size of its
        // numbers.
        double r, theta, s;
        int current;
    };
    // The fraction goes to the seconds alone; the minute dial jumps once a minute.
    const std::array<Dial, 2> dials = {{{0.462 * m, dialFraction(t.second, 60, f) * 2 * pi, 0.034 * m, t.second},
                                        {0.36 * m, dialFraction(t.minute, 60, 0) * 2 * pi, 0.032 * m, t.minute}}};
    for (const Dial& dial : dials) {
        const double r = dial.r, s = dial.s;
        for (int i = 0; i < 60; ++i) {
            // Subtracting theta brings the current step to the top. At 15.5 seconds theta is 93
            // degrees, so tick 15 stands 3 degrees left of the top and tick 16 as far to the
            // right.
            const double a = double(i) / 60 * 2 * pi - dial.theta - pi / 2;
            const bool current = i == dial.current;
            const bool five = i % 5 == 0;
            const Color colour = current ? palette.accent : five ? palette.text : palette.faint;
            // The lower bounds keep ticks visible on small canvases: the current tick's width
            // stays at 2 until r exceeds about 417.
            const double width = current ? std::max(0.0048 * r, 2.0)
                                 : five  ? std::max(0.0048 * r, 1.5)
                                         : std::max(0.0024 * r, 1.0);
            const double length = current ? std::max(0.043 * r, 3.0)
                                   : five  ? std::max(0.033 * r, 2.0)
                                           : std::max(0.019 * r, 1.0);
            const Path tick = segment(polar(centre, r, a), polar(centre, r - length, a));
            if (current)
                glowing(context, palette.accent, 0.6 * length, [&](GraphicsContext& layer) {
                    layer.stroke(tick, Shading::color(colour), StrokeStyle::round(width));
                });
            else
                context.stroke(tick, Shading::color(colour), StrokeStyle::round(width));

            // Numbers stand at multiples of five, so at second 17 the dial has a bright tick but
            // no enlarged number.
            if (!five)
                continue;
            // Measured from the current tick's proportion, so a number does not shift inwards when
            // its turn comes. At r 100 an ordinary five's tick is 3.3 long, yet 4.3 is used for
            // both. Below r of about 70 the minimum of 3 takes over for the current one.
            const PointF at = polar(centre, r - std::max(length, 0.043 * r) - 0.85 * s, a);
            if (current)
                glowing(context, palette.accent, 0.5 * s, [&](GraphicsContext& layer) {
                    layer.draw(Text(twoDigits(i))
                                   .font(Font::system(1.4 * s, FontWeight::bold, FontDesign::rounded))
                                   .foregroundColor(palette.accent),
                               at);
                });
            else
                drawFaint(context,
                          Text(twoDigits(i))
                              .font(Font::system(s, FontWeight::semibold, FontDesign::rounded))
                              .foregroundColor(faintToRead(s)),
                          at, s, centre, m, palette.background);
        }
    }

    // Weekday dial: seven letters, a tick only for today.
    {
        const double r = 0.25 * m, s = 0.03 * m;
        // On a Wednesday the dial turns back by 3/7, which puts the fourth letter at the top.
        const double theta = dialFraction(day.weekday, 7, 0) * 2 * pi;
        for (int i = 0; i < 7; ++i) {
            const double a = double(i) / 7 * 2 * pi - theta - pi / 2;
            const bool current = i == day.weekday;
            const double length = current ? std::max(0.043 * r, 3.0) : std::max(0.033 * r, 2.0);
            const QString letter = QLatin1String(kWeekdayLetters[size_t(i)]);
            // Placed by the unraised s; the minimum of 5.5 below affects the letter and its plate,
            // not the position.
            const PointF at = polar(centre, r - std::max(length, 0.043 * r) - 0.85 * s, a);
            if (current) {
                const Path tick = segment(polar(centre, r, a), polar(centre, r - length, a));
                glowing(context, palette.accent, 0.6 * length, [&](GraphicsContext& layer) {
                    layer.stroke(tick, Shading::color(palette.accent), StrokeStyle::round(std::max(0.0048 * r, 2.0)));
                });
                glowing(context, palette.accent, 0.5 * s, [&](GraphicsContext& layer) {
                    layer.draw(Text(letter)
                                   .font(Font::system(1.4 * s, FontWeight::bold, FontDesign::rounded))
                                   .foregroundColor(palette.accent),
                               at);
                });
            } else {
                // A medium widget would set them under 5 points, where a T's bar is thinner than
                // a pixel: they are set no smaller than 5.5.
                drawFaint(context,
                          Text(letter)
                              .font(Font::system(std::max(s, 5.5), FontWeight::semibold, FontDesign::rounded))
                              .foregroundColor(faintToRead(std::max(s, 5.5))),
                          at, std::max(s, 5.5), centre, m, palette.background);
            }
        }
    }

    // The index at 12 o'clock, beating once a second.
    const double k = env.reducedMotion ? 1.0 : 1.0 + 0.24 * std::pow(std::max(0.0, 1.0 - f), 3);
    const double y0 = cy - 0.5 * m;
    // The scale k falls from 1.24 at the start of a second to 1.03 halfway and 1 at its end.
    // Reduced motion sets it to 1 outright, since f is 0 there and would freeze the index at its
    // largest.
    const double q = 0.02 * m * k, p = 0.03 * m * k;
    const Gradient fade(QList<Color>{palette.accent.withOpacity(0.28), Color::clear()});
    // Starts at the triangle's moving tip and fades to clear nine tenths of the way to the centre.
    // It is stroked before the hour so that the figures lie over it.
    context.stroke(segment(PointF(cx, y0 + p), PointF(cx, cy)),
                   Shading::linearGradient(fade, PointF(cx, y0), PointF(cx, 0.1 * y0 + 0.9 * cy)),
                   std::max(0.002 * m, 1.0));
    glowing(context, palette.accent, 0.012 * m, [&](GraphicsContext& layer) {
        // The base stays on y0, so the beat pushes the tip down. At its largest the tip is 0.4628
        // m from the centre, just outside the seconds ticks at 0.462 m; a stronger beat would run
        // into them.
        layer.fill(Path([&](Path& path) {
                       path.move(PointF(cx - q, y0));
                       path.addLine(PointF(cx + q, y0));
                       path.addLine(PointF(cx, y0 + p));
                       path.closeSubpath();
                   }),
                   Shading::color(palette.accent));
    });

    // In twelve-hour style 0 and 12 both show as 12 and 13 as 1, without padding; in 24-hour style
    // 7 shows as "07".
    const QString hour = env.twelveHour ? QString::number(t.hour % 12 == 0 ? 12 : t.hour % 12) : twoDigits(t.hour);
    context.draw(Text(hour).font(Font::system(0.2 * m, FontWeight::black, FontDesign::rounded))
                     .foregroundColor(palette.text),
                 PointF(cx, cy - 0.02 * m));

    // Compact widgets go without the date line; elsewhere it reads like "WED 5".
    if (!env.widgetCompact) {
        const double ds = 0.045 * m;
        const QString line =
            (QLatin1String(kWeekdayAbbreviations[size_t(day.weekday)]) + QLatin1Char(' ') + QString::number(day.dayOfMonth))
                .toUpper();
        glowing(context, palette.accent, 0.4 * ds, [&](GraphicsContext& layer) {
            layer.draw(Text(line).font(Font::system(ds, FontWeight::medium, FontDesign::rounded))
                           .tracking(0.26 * ds)
                           .foregroundColor(palette.accent),
                       PointF(cx, cy + 0.11 * m));
        });
    }
}

} // namespace horvex
