/*
 * Paints an analogue dial in back-to-front order: the disc with its two outer shadows, the inner
 * shadow ring, ticks, numerals, hands and centre cap. Lengths are fractions of a radius taken from
 * the shorter canvas side, so the dial scales as a whole. Filters, clips and rotations are set
 * inside drawLayer callbacks, which keeps them from affecting what is painted next.
 */
#include "Faces/MinimalistFace.h"

#include "Platform/Surface/GraphicsContext.h"

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace horvex {

const QList<FacePalette>& MinimalistFace::webPalettes()
{
    static const QList<FacePalette> list{
        {u"light"_s, u"Light"_s, Color(1.0, 0.3686, 0.3686), Color::white(0.2667), Color::white(0.8784),
         Color::white(0.5333), true},
        {u"slate"_s, u"Slate"_s, Color(0.9529, 0.2, 0.3333), Color::white(0.8), Color::white(0.1725),
         Color::white(0.6), false},
        {u"paper"_s, u"Paper"_s, Color(0.7843, 0.2353, 0.1569), Color(0.2745, 0.2078, 0.1216),
         Color(0.9529, 0.9255, 0.8549), Color(0.6, 0.55, 0.45), true},
        {u"sodium"_s, u"Sodium"_s, Color(1.0, 0.847, 0.29), Color(0.9098, 0.7255, 0.3608), Color(0.1294, 0.102, 0.0627),
         Color(0.7, 0.6, 0.4), false},
        {u"neon"_s, u"Neon"_s, Color(1.0, 0.3098, 0.847), Color(0.8118, 0.7647, 0.9255), Color(0.1333, 0.0863, 0.2196),
         Color(0.6, 0.55, 0.75), false},
    };
    return list;
}

// Built once, on the first call. The id "simple" must stay equal to the string render compares
// with.
const FaceDescriptor& MinimalistFace::descriptor()
{
    static const FaceDescriptor d(u"minimalist"_s, u"Minimalist"_s,
                                  u"A neumorphic analog dial with softly shadowed hands."_s,
                                  {FaceVariant{u"full"_s, u"Full"_s}, FaceVariant{u"simple"_s, u"Simple"_s}}, {},
                                  webPalettes(), FaceThemeBehavior::custom, FaceCadence::continuous, WidgetTier::small);
    return d;
}

// Both lines are ellipses inscribed in bounds, whatever the shape, so shape should be the ellipse
// of those same bounds. With render's arguments and R = 100, the blur is 6.3, the line width 7 and
// each line shifts by 3.
void MinimalistFace::drawInsetShadow(GraphicsContext& context, const Path& shape, const RectF& bounds,
                                     const FacePalette& palette, double blurLength, double lineLength,
                                     double offsetLength)
{
    const bool light = palette.isLight;
    const double half = offsetLength / 2;
    const double width = 0.07 * lineLength;
    context.drawLayer([&](GraphicsContext& g) {
        // The strokes straddle the edge and the blur spreads them further; the clip cuts off the
        // part outside the shape.
        g.clip(shape);
        g.addFilter(Filter::blur(0.7 * blurLength));
        // Both lines blur as one group.
        g.drawLayer([&](GraphicsContext& lines) {
            // Shifted down-right, the dark line moves inward at the upper left and out of the clip
            // at the lower right; the light line does the reverse.
            lines.stroke(Path::ellipse(bounds.translated(half, half)),
                         Shading::color(Color::black().withOpacity(light ? 0.12 : 0.16)), width);
            lines.stroke(Path::ellipse(bounds.translated(-half, -half)),
                         Shading::color(Color::white().withOpacity(light ? 0.85 : 0.12)), width);
        });
    });
}

namespace {

// A bar of rounded ends in a copy of the context turned about the centre; before
// the turn it spans x ±width/2 and y from `top` down by `length`.
void drawBar(GraphicsContext& context, PointF centre, double angle, double width, double top, double length,
             Color color)
{
    context.drawLayer([&](GraphicsContext& g) {
        // Moving the origin before rotating makes the bar turn about the centre. Angle 0 with a
        // negative top points up, and positive angles run clockwise.
        g.translateBy(centre.x(), centre.y());
        g.rotate(angle);
        g.fill(Path::roundedRect(RectF(-width / 2, top, width, length), width / 2), Shading::color(color));
    });
}

} // namespace

void MinimalistFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double w = size.width();
    const double h = size.height();
    if (!isDrawable(size))
        return;

    // Any other variant id gets the full dial.
    const bool simple = env.variantID == u"simple"_s;
    const FacePalette& palette = env.palette;
    const bool L = palette.isLight;
    const PointF c(w / 2, h / 2);
    const double R = 0.44 * std::min(w, h);
    const double D = 2 * R;
    const RectF square(c.x() - R, c.y() - R, D, D);
    const Path dial = Path::ellipse(square);
    const Shading background = Shading::color(palette.background);

    context.drawLayer([&](GraphicsContext& g) {
        g.addFilter(Filter::shadow(Color::black().withOpacity(L ? 0.2 : 0.32), 0.09 * R, 0.06 * R, 0.06 * R));
        g.fill(dial, background);
    });
    // This second disc covers the part of the first that the light shadow fell on, leaving both
    // shadows visible only around the rim. The inset ring must follow, or this fill would hide it.
    context.drawLayer([&](GraphicsContext& g) {
        g.addFilter(Filter::shadow(Color::white().withOpacity(L ? 0.95 : 0.22), 0.09 * R, -0.06 * R, -0.06 * R));
        g.fill(dial, background);
    });
    drawInsetShadow(context, dial, square, palette, 0.09 * R, R, 0.06 * R);

    for (int i = 0; i < 60; ++i) {
        const bool hourMark = i % 5 == 0;
        if (simple && !hourMark)
            continue;
        const double angle = 2 * std::numbers::pi * i / 60;
        // Quarter marks are hour marks too, so they are tested first. Ticks share the outer end at
        // 0.9 R and grow inward, a quarter mark to 0.78 R.
        if (i % 15 == 0)
            drawBar(context, c, angle, 0.013 * D, -0.9 * R, 0.06 * D, palette.text);
        else if (hourMark)
            drawBar(context, c, angle, 0.01 * D, -0.9 * R, 0.04 * D, palette.text.withOpacity(0.55));
        else
            drawBar(context, c, angle, 0.007 * D, -0.9 * R, 0.027 * D, palette.text.withOpacity(0.3));
    }

    if (!simple) {
        const Font font = Font::system(0.17 * R, FontWeight::medium, FontDesign::rounded);
        const Color color = palette.text.withOpacity(0.85);
        for (int n = 1; n <= 12; ++n) {
            // Cosine and sine start at three o'clock, hence the quarter turn back: n = 3 gives 0,
            // directly right of the centre, and n = 12 lands at the top.
            const double phi = 2 * std::numbers::pi * n / 12 - std::numbers::pi / 2;
            context.draw(Text(QString::number(n)).font(font).foregroundColor(color),
                         PointF(c.x() + 0.7 * R * std::cos(phi), c.y() + 0.7 * R * std::sin(phi)), UnitPoint::center());
        }
    }

    const HandAngles a = handAngles(date, env.useUTC, !env.reducedMotion);
    // Each top is minus the length, so hands start exactly at the centre, without a tail.
    drawBar(context, c, a.hour, 0.027 * D, -0.233 * D, 0.233 * D, palette.text);
    drawBar(context, c, a.minute, 0.02 * D, -0.367 * D, 0.367 * D, palette.text.withOpacity(0.8));
    drawBar(context, c, a.second, 0.01 * D, -0.4 * D, 0.4 * D, palette.accent);

    // Painted last, to cover the inner ends of the hands.
    const double cap = 0.05 * R;
    context.fill(Path::circle(c, cap), Shading::color(palette.text));
}

} // namespace horvex
