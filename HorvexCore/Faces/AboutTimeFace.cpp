#include "Faces/AboutTimeFace.h"

#include "Faces/FaceMath.h"
#include "Faces/StillLayer.h"
#include "Faces/UserCharacters.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

// One hand in the hand's own frame (the context is turned so that the hand
// points up the negative y axis): a shadowed bar from the centre to the tip and
// its half-sentence along it, set to read left to right on screen.
void drawHand(GraphicsContext& frame, double angle, double b, double k, double hub, Color handColor,
              const QString& words, Color textColor)
{
    frame.drawLayer([&](GraphicsContext& layer) {
        layer.addFilter(Filter::shadow(Color::black().withOpacity(0.12), 0.22 * b, 0.06 * b, 0.1 * b));
        layer.fill(Path::roundedRect(RectF(-b / 2, -k, b, k), b / 2), Shading::color(handColor));
    });

    const double n = double(userCharacterCount(words));
    const auto set = [&](double size) {
        return frame.resolve(Text(words)
                                 .font(Font::system(size, FontWeight::bold, FontDesign::rounded))
                                 .tracking(0.055 * size)
                                 .foregroundColor(textColor));
    };
    double f = std::max(8.0, std::min(1.3 * k / std::max(n, 8.0), 0.31 * b));
    ResolvedText text = set(f);
    // The text ends (or, on the left half, starts) a little short of the tip.
    const double reach = k - 0.6 * b;
    // On a small dial the 8-point floor made a long half run past the centre cap,
    // losing its end under the other hand: there the words shrink to the room the
    // hand has between the cap and the tip.
    const double room = reach - hub;
    const double width = text.measure(SizeF(1e6, 1e6)).width();
    if (room > 0 && width > room) {
        f *= room / width;
        text = set(f);
    }
    if (std::sin(angle) < 0) {
        frame.rotate(pi / 2);
        frame.draw(text, PointF(-reach, 0), UnitPoint::leading());
    } else {
        frame.rotate(-pi / 2);
        frame.draw(text, PointF(reach, 0), UnitPoint::trailing());
    }
}

} // namespace

const QList<AboutTimeFace::Phrase>& AboutTimeFace::phrases()
{
    static const QList<Phrase> list{
        {u"THE RIGHT TIME"_s, u"IS NOW"_s},
        {u"MAKE TIME"_s, u"FOR THIS"_s},
        {u"YOU ARE HERE"_s, u"IN THIS MOMENT"_s},
        {u"IT ALL WORKS OUT"_s, u"IN DUE TIME"_s},
        {u"ONE MOMENT"_s, u"FOLLOWS ANOTHER"_s},
        {u"TAKE THE TIME"_s, u"YOU NEED"_s},
        {u"KEEP GOING"_s, u"AND GO GENTLY"_s},
        {u"LET DAY IN"_s, u"AND MOVE SLOWLY"_s},
        {u"TIME WITH YOU"_s, u"IS TIME WELL SPENT"_s},
        {u"BEGIN HERE"_s, u"AND BEGIN NOW"_s},
    };
    return list;
}

const QList<FacePalette>& AboutTimeFace::palettes()
{
    static const QList<FacePalette> list{
        {u"about-porcelain"_s, u"Porcelain"_s, Color(0.71, 0.26, 0.15), Color(0.12, 0.12, 0.11),
         Color(0.95, 0.93, 0.87), Color(0, 0, 0, 0.18), true},
        {u"about-blueprint"_s, u"Clear Sky"_s, Color(0.08, 0.38, 0.54), Color(0.06, 0.22, 0.30),
         Color(0.87, 0.95, 0.97), Color(0.08, 0.38, 0.54, 0.18), true},
        {u"about-verdigris"_s, u"Verdigris"_s, Color(0.07, 0.48, 0.42), Color(0.04, 0.24, 0.22),
         Color(0.90, 0.96, 0.90), Color(0.05, 0.35, 0.30, 0.17), true},
        {u"about-frost"_s, u"Morning Frost"_s, Color(0.42, 0.37, 0.72), Color(0.18, 0.17, 0.31),
         Color(0.94, 0.94, 0.99), Color(0.34, 0.32, 0.55, 0.16), true},
        {u"about-workshop"_s, u"Workshop"_s, Color(0.94, 0.54, 0.18), Color(0.16, 0.20, 0.21),
         Color(0.92, 0.91, 0.85), Color(0, 0, 0, 0.16), true},
        {u"about-golden"_s, u"Golden Day"_s, Color(0.95, 0.58, 0.12), Color(0.25, 0.18, 0.07),
         Color(1.00, 0.96, 0.79), Color(0.55, 0.36, 0.08, 0.17), true},
        {u"about-mint"_s, u"Mint Glass"_s, Color(0.16, 0.68, 0.58), Color(0.05, 0.25, 0.26),
         Color(0.87, 0.98, 0.95), Color(0.06, 0.40, 0.36, 0.16), true},
        {u"about-rose"_s, u"Rose Morning"_s, Color(0.82, 0.35, 0.42), Color(0.32, 0.14, 0.18),
         Color(1.00, 0.92, 0.91), Color(0.60, 0.25, 0.30, 0.16), true},
    };
    return list;
}

const FaceDescriptor& AboutTimeFace::descriptor()
{
    static const FaceDescriptor d(u"about-time"_s, u"About Time"_s,
                                  u"Optimistic phrases meet at the center of a bright analog clock."_s, {}, {},
                                  palettes(), std::nullopt, FaceCadence::continuous, WidgetTier::medium);
    return d;
}

int AboutTimeFace::phraseIndex(Date date)
{
    // An instant without a value has no hour; it shows the first sentence.
    if (!date.isFinite())
        return 0;
    // Whole hours since 1970, taken modulo ten as a non-negative remainder. fmod is
    // exact on whole numbers, so this also holds beyond the range of a 64-bit count.
    const double hours = std::floor(date.unixSeconds() / 3600);
    double r = std::fmod(hours, 10.0);
    if (r < 0)
        r += 10;
    return int(r);
}

AboutTimeFace::Phrase AboutTimeFace::phrase(Date date)
{
    return phrases().at(phraseIndex(date));
}

AboutTimeFace::HandAngles AboutTimeFace::handAngles(Date date, bool useUTC, bool includeSeconds)
{
    const ClockTime time(date, useUTC);
    double s = 0;
    if (includeSeconds) {
        const double t = date.unixSeconds();
        s = time.second + (std::isfinite(t) ? t - std::floor(t) : 0.0);
    }
    const double m = time.minute + s / 60;
    return HandAngles{2 * pi * ((time.hour % 12) + m / 60) / 12, 2 * pi * m / 60};
}

void AboutTimeFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double w = size.width();
    const double h = size.height();
    if (!(w > 2) || !(h > 2) || !std::isfinite(w) || !std::isfinite(h))
        return;

    const FacePalette palette = env.vibrant ? env.palette.vibrantSafe() : env.palette;
    const PointF c(w / 2, h / 2);
    const double R = std::min(w, h) * (env.widgetRendering ? 0.46 : 0.43);
    const double R1 = 1.08 * R;

    // The dial holds still: it depends on the canvas and the palette alone.
    struct DialTag;
    using DialKey = std::tuple<QRgb, QRgb, bool>;
    const DialKey dialKey{palette.background.toQColor().rgba(), palette.text.toQColor().rgba(), env.widgetRendering};
    drawStillLayer<DialTag, DialKey>(context, size, dialKey, [&](GraphicsContext& still) {
        still.fill(Path(RectF(0, 0, w, h)), Shading::color(palette.background));

        // The dial disc: a soft highlight toward the upper left over the background.
        const PointF sheenCentre(c.x() - 0.3 * R, c.y() - 0.36 * R);
        const Color white = Color::white();
        const QList<Color> sheenStops{white.withOpacity(0.38), Color::clear(), palette.text.withOpacity(0.045)};
        if (!env.widgetRendering) {
            // On screen the disc casts a shadow (text at 0.12, blurred by 0.07 R,
            // 0.025 R down). The disc's ink is this smooth gradient, so its shadow is
            // the same gradient in the shadow colour, moved by the offset: blurring it
            // changes it only along the rim, where the disc is nearly clear and the
            // shadow under a hundredth of opacity. Drawn so, it costs one fill rather
            // than a blurred image of the whole dial.
            const PointF offset(0, 0.025 * R);
            QList<Color> shadowStops;
            for (const Color& stop : sheenStops)
                shadowStops.append(palette.text.withOpacity(0.12 * stop.opacity));
            still.fill(Path::circle(c + offset, R1),
                       Shading::radialGradient(Gradient(shadowStops), sheenCentre + offset, 0, 1.25 * R1));
        }
        still.fill(Path::circle(c, R1), Shading::radialGradient(Gradient(sheenStops), sheenCentre, 0, 1.25 * R1));
        still.stroke(Path::circle(c, R1), Shading::color(palette.text.withOpacity(0.15)), std::max(0.009 * R, 1.0));

        for (int i = 0; i < 60; ++i) {
            still.drawLayer([&](GraphicsContext& tick) {
                tick.translateBy(c.x(), c.y());
                tick.rotate(2 * pi * i / 60);
                const bool major = i % 5 == 0;
                const double L = major ? std::max(0.01 * R, 1.0) : std::max(0.0045 * R, 1.0);
                const double length = (major ? 0.075 : 0.035) * R;
                tick.fill(Path::roundedRect(RectF(-L / 2, -1.01 * R, L, length), L / 2),
                          Shading::color(palette.text.withOpacity(major ? 0.32 : 0.18)));
            });
        }
    });

    // The hour words are white on the accent hand; a vibrant palette makes that
    // hand white too, and then they take the canvas's colour as the minute words do.
    const Color hourWords = env.vibrant ? palette.background : Color::white();
    // White reads only about 2.3:1 on the brightest accents (Golden Day, Workshop,
    // Mint Glass): there the hand is deepened, keeping its hue, just enough for
    // its words to read.
    const Color hourHand = shadedToRead(palette.accent, hourWords);
    const HandAngles angles = handAngles(date, env.useUTC, !(env.widgetRendering || env.reducedMotion));
    const Phrase words = phrase(date);

    context.drawLayer([&](GraphicsContext& frame) {
        frame.translateBy(c.x(), c.y());
        frame.rotate(angles.minute);
        drawHand(frame, angles.minute, 0.112 * R, 0.89 * R, 0.06 * R, palette.text, words.minute, palette.background);
    });
    context.drawLayer([&](GraphicsContext& frame) {
        frame.translateBy(c.x(), c.y());
        frame.rotate(angles.hour);
        drawHand(frame, angles.hour, 0.138 * R, 0.84 * R, 0.06 * R, hourHand, words.hour, hourWords);
    });

    const Path cap = Path::circle(c, 0.032 * R);
    context.fill(cap, Shading::color(palette.background));
    context.stroke(cap, Shading::color(palette.text.withOpacity(0.28)), std::max(0.006 * R, 1.0));
}

} // namespace horvex
