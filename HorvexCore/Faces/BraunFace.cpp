/*
 * Paints the Classic clock by choosing a treatment from the variant and either handing the canvas
 * to another face or drawing its own dial. The render method fills the background, copies the
 * environment with the treatment's palette put in, and passes that copy on. The dial is split in
 * two: a still picture kept through drawStillLayer, and three hands and a cap drawn over it on
 * every call. All dial measures are fractions of the disc radius, so the design scales with the
 * canvas.
 */
#include "Faces/BraunFace.h"

#include "Faces/GlassFace.h"
#include "Faces/MinimalistFace.h"
#include "Faces/StillLayer.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

// The descriptor spells these three ids out again as literals, so a change here must be made there
// too, or a chosen variant falls through to the face's own dial.
const QString braunVariant = u"braun"_s;
const QString minimalistVariant = u"minimalist"_s;
const QString glassVariant = u"glass"_s;

// The drop shadow of a disc of radius R.
Filter discShadow(double R)
{
    // Both the disc's fill and the size of the kept picture take their shadow from here, so the
    // two stay in step. A radius of 100 gives a blur of 13 and a drop of 5.
    return Filter::shadow(Color::black().withOpacity(0.38), 0.13 * R, 0, 0.05 * R);
}

// A rounded bar in a copy of the context turned about the centre.
void drawBar(GraphicsContext& context, PointF centre, double angle, const RectF& rect, double cornerRadius,
             Color color)
{
    // The turn is made inside a layer so that it ends with the bar and does not add to the next
    // one. The rectangle is given relative to the centre, with negative y pointing to 12 o'clock
    // at angle 0.
    context.drawLayer([&](GraphicsContext& g) {
        g.translateBy(centre.x(), centre.y());
        g.rotate(angle);
        g.fill(Path::roundedRect(rect, cornerRadius), Shading::color(color));
    });
}

// The face's own dial, in the environment's palette.
void drawDial(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env);

} // namespace

const FaceDescriptor& BraunFace::descriptor()
{
    static const FaceDescriptor d(u"braun"_s, u"Classic"_s,
                                  u"Three enduring analog treatments: functional, minimal, and glass."_s,
                                  {FaceVariant{u"braun"_s, u"Braun"_s}, FaceVariant{u"minimalist"_s, u"Minimalist"_s},
                                   FaceVariant{u"glass"_s, u"Glass"_s}},
                                  {}, {}, FaceThemeBehavior::fixed, FaceCadence::continuous, WidgetTier::small);
    return d;
}

// Order matters: the first entry is the one the face's own dial is drawn with.
const QList<FacePalette>& BraunFace::webPalettes()
{
    static const QList<FacePalette> list{
        {u"braun-white"_s, u"Braun White"_s, Color(1.0, 0.353, 0.122), Color::black(), Color::white(),
         Color::black().withOpacity(0.22), true},
        {u"corvane"_s, u"Corvane"_s, Color(1.0, 0.353, 0.122), Color::white(0.965), Color::white(0.047),
         Color::white().withOpacity(0.3), false},
        {u"mono"_s, u"Monochrome"_s, Color::white(), Color::white(), Color::black(), Color::white().withOpacity(0.3),
         false},
        {u"paper"_s, u"Paper"_s, Color(0.784, 0.235, 0.157), Color::white(0.165), Color(0.953, 0.925, 0.855),
         Color::black().withOpacity(0.3), true},
        {u"glass"_s, u"Glass"_s, Color(1.0, 0.698, 0.302), Color::white(), Color(0.039, 0.039, 0.094),
         Color::white().withOpacity(0.14), false},
    };
    return list;
}

const FacePalette& BraunFace::canonicalPalette(const std::optional<QString>& variantID)
{
    // An empty optional equals neither id, so no variant and an unknown one both end at the last
    // return.
    if (variantID == minimalistVariant)
        return MinimalistFace::webPalettes().first();
    if (variantID == glassVariant)
        return GlassFace::palettes().first();
    return webPalettes().first();
}

void BraunFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double W = size.width();
    const double H = size.height();
    if (!isDrawable(size))
        return;

    const QString variant = env.variantID.value_or(braunVariant);
    // In vibrant rendering the canvas behind the treatment is left unfilled here.
    if (!env.vibrant)
        context.fill(Path::rect(RectF(0, 0, W, H)), Shading::color(canonicalPalette(variant).background));

    FaceEnvironment inner = env;
    if (variant == minimalistVariant) {
        // The id "minimalist" only selects a treatment of this face; the Minimalist face is given
        // a variant id of its own instead.
        inner.variantID = u"full"_s;
        inner.palette = MinimalistFace::webPalettes().first();
        MinimalistFace().render(context, size, date, inner);
    } else if (variant == glassVariant) {
        inner.palette = GlassFace::palettes().first();
        GlassFace().render(context, size, date, inner);
    } else {
        inner.variantID = braunVariant;
        inner.palette = webPalettes().first();
        drawDial(context, size, date, inner);
    }
}

namespace {

// The disc, its sheen, the minute ticks and the numerals: all that holds still.
void drawStillDial(GraphicsContext& context, PointF c, double R, const FacePalette& palette, bool compact)
{
    const Path disc = Path::circle(c, R);
    const Color tint = palette.isLight ? Color::black() : Color::white();
    const double k = palette.isLight ? 0.1 : 0.55;

    // The filter is added within a layer so that only this fill casts a shadow, not the sheen,
    // ticks and numerals that follow.
    context.drawLayer([&](GraphicsContext& g) {
        g.addFilter(discShadow(R));
        g.fill(disc, Shading::color(palette.background));
    });
    context.fill(disc, Shading::radialGradient(
                           Gradient({tint.withOpacity(0.06), Color::clear(), Color::black().withOpacity(k)}), c, 0, R));
    // The highlight is centred up and to the right, about 0.88 R from the middle and so still
    // inside the disc.
    const PointF glint(c.x() + 0.56 * R, c.y() - 0.68 * R);
    context.fill(disc, Shading::radialGradient(Gradient({Color::white().withOpacity(0.14),
                                                         Color::white().withOpacity(0.04), Color::clear()}),
                                               glint, 0, 1.05 * R));

    // No hour marks: the numerals stand in for them.
    if (!compact) {
        // Below a radius of 125 the width stops shrinking and stays at 1, so the ticks do not fade
        // out on small dials.
        const double w = std::max(0.008 * R, 1.0);
        const RectF tick(-w / 2, -0.91 * R, w, 0.044 * R);
        for (int i = 0; i < 60; ++i) {
            if (i % 5 == 0)
                continue;
            context.drawLayer([&](GraphicsContext& g) {
                g.translateBy(c.x(), c.y());
                g.rotate(2 * std::numbers::pi * i / 60);
                g.fill(Path::rect(tick), Shading::color(palette.faint));
            });
        }
    }

    const Font font = Font::system(0.164 * R, FontWeight::semibold);
    for (int i = 1; i <= 12; ++i) {
        const double theta = 2 * std::numbers::pi * i / 12;
        // Numerals are placed by sine and cosine rather than by turning the context, so they stay
        // upright. For 3 the angle is a quarter turn, which gives a point 0.8 R right of the
        // centre at its height.
        context.draw(Text(QString::number(i)).font(font).foregroundColor(palette.text),
                     PointF(c.x() + std::sin(theta) * 0.8 * R, c.y() - std::cos(theta) * 0.8 * R), UnitPoint::center());
    }
}

void drawDial(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env)
{
    const FacePalette& palette = env.palette;
    const PointF c(size.width() / 2, size.height() / 2);
    // The shorter side decides: a 200 by 100 canvas gives a radius of 45, leaving 5 above and
    // below the disc.
    const double R = 0.45 * std::min(size.width(), size.height());

    // Only the hands move: the rest is one picture per canvas and palette, as
    // large as the disc and as far as its shadow can reach.
    struct DialTag;
    using DialKey = std::pair<FacePalette, bool>;
    const double reach = R + discShadow(R).reach() + 2;
    const RectF dialArea(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach);
    // The key must hold whatever changes the still picture besides the canvas size. If
    // drawStillDial came to depend on another setting, that setting would have to join the key, or
    // an outdated picture could be shown.
    drawStillLayer<DialTag, DialKey>(context, size, dialArea, DialKey{palette, env.widgetCompact},
                                     [&](GraphicsContext& still) { drawStillDial(still, c, R, palette, env.widgetCompact); });

    const HandAngles a = BraunFace::handAngles(date, env.useUTC, !env.reducedMotion);
    drawBar(context, c, a.hour, RectF(-0.034 * R, -0.54 * R, 0.068 * R, 0.54 * R), 0.034 * R, palette.text);
    drawBar(context, c, a.minute, RectF(-0.022 * R, -0.8 * R, 0.044 * R, 0.8 * R), 0.022 * R, palette.text);
    // This bar is longer than its reach from the centre: with a radius of 100 it runs from 80
    // above to 30 below, which forms the tail. Drawn after the other two, it passes over them.
    drawBar(context, c, a.second, RectF(-0.01 * R, -0.8 * R, 0.02 * R, 1.1 * R), 0.01 * R, palette.accent);

    const double cap = 0.045 * R;
    // Drawn last to cover the pivot; its radius of 0.045 R exceeds the hour hand's half width of
    // 0.034 R.
    context.fill(Path::circle(c, cap), Shading::color(palette.accent));
}

} // namespace

} // namespace horvex
