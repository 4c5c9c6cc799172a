#include "Faces/GlassFace.h"

#include "Faces/StillLayer.h"

#include "Platform/Surface/Blur.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

using namespace Qt::StringLiterals;

namespace horvex {

const QList<GlassFace::GlassTheme>& GlassFace::themes()
{
    static const QList<GlassTheme> table{
        {u"aurora"_s, Color::rgb255(27, 17, 53), Color::rgb255(10, 10, 24), Color::rgb255(255, 77, 157),
         Color::rgb255(77, 208, 255), Color::rgb255(157, 108, 255), Color::rgb255(255, 178, 77)},
        {u"lagoon"_s, Color::rgb255(6, 35, 31), Color::rgb255(4, 20, 15), Color::rgb255(43, 217, 168),
         Color::rgb255(77, 208, 255), Color::rgb255(202, 255, 112), Color::rgb255(255, 125, 107)},
        {u"sunset"_s, Color::rgb255(42, 15, 28), Color::rgb255(20, 6, 9), Color::rgb255(255, 94, 126),
         Color::rgb255(255, 178, 77), Color::rgb255(255, 138, 214), Color::rgb255(125, 240, 255)},
        {u"cobalt"_s, Color::rgb255(10, 21, 48), Color::rgb255(5, 8, 15), Color::rgb255(77, 125, 255),
         Color::rgb255(54, 224, 255), Color::rgb255(166, 184, 255), Color::rgb255(255, 210, 77)},
        {u"mono"_s, Color::rgb255(20, 20, 20), Color::black(), Color::rgb255(136, 136, 136),
         Color::rgb255(187, 187, 187), Color::rgb255(102, 102, 102), Color::white()},
    };
    return table;
}

const QList<FacePalette>& GlassFace::palettes()
{
    static const QList<FacePalette> list = [] {
        QList<FacePalette> out;
        for (const GlassTheme& t : themes()) {
            const QString name = t.id.left(1).toUpper() + t.id.mid(1);
            out.append(FacePalette{t.id, name, t.second, Color::white(), t.g2, Color::white().withOpacity(0.14), false});
        }
        return out;
    }();
    return list;
}

const FaceDescriptor& GlassFace::descriptor()
{
    static const FaceDescriptor d(u"glass"_s, u"Glass"_s, u"A frosted glass analog clock over a drift of colored light."_s,
                                  {}, {}, palettes(), FaceThemeBehavior::custom, FaceCadence::continuous,
                                  WidgetTier::small);
    return d;
}

const GlassFace::GlassTheme& GlassFace::theme(const FaceEnvironment& env)
{
    const QList<GlassTheme>& all = themes();
    for (const GlassTheme& t : all)
        if (t.id == env.palette.id)
            return t;
    return all.first();
}

namespace {

// The blur of the lights' layer, for a canvas whose longer side is M.
double lightBlur(double M)
{
    return 0.06 * M;
}

// The drop shadow of the disc of radius R.
Filter discShadow(double R)
{
    return Filter::shadow(Color::black().withOpacity(0.45), 0.16 * R, 0, 0.08 * R);
}

// A hand pointing straight up from the centre before rotation, reaching `tail`
// back past the centre.
void drawHand(GraphicsContext& context, PointF centre, double angle, double width, double length, double tail,
              double cornerRadius, Color color, std::optional<Filter> shadow = std::nullopt)
{
    context.drawLayer([&](GraphicsContext& g) {
        if (shadow)
            g.addFilter(*shadow);
        g.translateBy(centre.x(), centre.y());
        g.rotate(angle);
        g.fill(Path::roundedRect(RectF(-width / 2, -length, width, length + tail), cornerRadius),
               Shading::color(color));
    });
}

// The frosted disc, its rim and its numerals.
void drawDisc(GraphicsContext& context, PointF c, double R)
{
    const Path disc = Path::circle(c, R);
    context.drawLayer([&](GraphicsContext& g) {
        g.addFilter(discShadow(R));
        g.fill(disc, Shading::color(Color::white().withOpacity(0.08)));
    });
    context.fill(disc, Shading::linearGradient(Gradient({Gradient::Stop{Color::white().withOpacity(0.3), 0},
                                                         Gradient::Stop{Color::white().withOpacity(0), 0.45}}),
                                               PointF(c.x() - R, c.y() - R), c));
    context.stroke(disc, Shading::color(Color::white().withOpacity(0.22)), std::max(0.01 * R, 1.5));

    const Font numeralFont = Font::system(0.16 * R, FontWeight::medium, FontDesign::rounded);
    const Color numeralColor = Color::white().withOpacity(0.9);
    for (int n = 1; n <= 12; ++n) {
        const double theta = 2 * std::numbers::pi * n / 12;
        context.draw(Text(QString::number(n)).font(numeralFont).foregroundColor(numeralColor),
                     PointF(c.x() + 0.78 * R * std::sin(theta), c.y() - 0.78 * R * std::cos(theta)),
                     UnitPoint::center());
    }
}

// The gradient and the three lights, blurred as one layer, over the area `fill`
// (the canvas, or more of the gradient's plane).
void drawLights(GraphicsContext& context, SizeF size, const RectF& fill, const GlassFace::GlassTheme& scene, double t,
                bool still)
{
    const double w = size.width();
    const double h = size.height();
    const double M = std::max(w, h);
    context.fill(Path::rect(fill),
                 Shading::linearGradient(Gradient({scene.g1, scene.g2}), PointF(0.15 * w, 0), PointF(0.85 * w, h)));

    // The lights drift on slow sines of the time, each with its own period.
    struct Light {
        Color color;
        PointF base;
        double period;
        PointF swing;
    };
    const Light lights[3] = {
        {scene.blob1, PointF(0.10 * w, 0.06 * h), 26, PointF(0.08 * M, 0.06 * M)},
        {scene.blob2, PointF(0.92 * w, 0.94 * h), 32, PointF(-0.07 * M, -0.05 * M)},
        {scene.blob3, PointF(0.55 * w, 0.45 * h), 38, PointF(-0.06 * M, 0.07 * M)},
    };
    const double Rb = 0.46 * M;
    context.drawLayer([&](GraphicsContext& g) {
        g.addFilter(Filter::blur(lightBlur(M)));
        g.drawLayer([&](GraphicsContext& pool) {
            for (const Light& light : lights) {
                const double k = still ? 0 : std::sin(2 * std::numbers::pi * t / light.period);
                const PointF at = light.base + k * light.swing;
                const Gradient glow({Gradient::Stop{light.color.withOpacity(0.55), 0},
                                     Gradient::Stop{light.color.withOpacity(0), 1}});
                // The glow is clear beyond 0.65 Rb, so only that much of the circle carries ink.
                pool.fill(Path::circle(at, 0.65 * Rb), Shading::radialGradient(glow, at, 0, 0.65 * Rb));
            }
        });
    });
}

// The backdrop behind the disc. Filling every pixel of a large canvas with the
// gradient and then composing the enlarged blurred lights over it cost most of
// a frame. Neither holds detail finer than the reduction the blur runs at (the
// gradient is linear, which bilinear enlargement keeps), so the whole backdrop
// is drawn at that reduced resolution, where the lights are blurred anyway, and
// enlarged onto the canvas in one pass. Off the pixel grid the blur would not
// follow the transform, so the backdrop is then drawn straight.
void drawBackdrop(GraphicsContext& context, SizeF size, const GlassFace::GlassTheme& scene, double t, bool still)
{
    const double w = size.width();
    const double h = size.height();
    const double scale = context.pointScale();
    const std::optional<double> grid = context.pixelGridScale();
    const int f = reductionFor(lightBlur(std::max(w, h)) * scale);
    const RectF canvas(0, 0, w, h);
    const std::optional<QRect> pixels = keptPixels(canvas, scale);
    // A canvas that ends inside a pixel has that pixel part-covered, which an
    // enlarged picture cannot show.
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    if (f <= 1 || !grid || std::abs(*grid - scale) > 1e-9 || !pixels || !whole(w * scale) || !whole(h * scale)) {
        drawLights(context, size, canvas, scene, t, still);
        return;
    }
    // One reduced pixel stands for f by f canvas pixels; the last row and column
    // may reach past the canvas, where the gradient carries on.
    const int sw = (pixels->width() + f - 1) / f;
    const int sh = (pixels->height() + f - 1) / f;
    QImage small(sw, sh, QImage::Format_ARGB32_Premultiplied);
    if (small.isNull()) {
        drawLights(context, size, canvas, scene, t, still);
        return;
    }
    const RectF covered(0, 0, sw * f / scale, sh * f / scale);
    {
        GraphicsContext reduced(small, scale / f);
        drawLights(reduced, size, covered, scene, t, still);
    }
    // The gradient leaves no pixel uncovered, so the backdrop is opaque: saying so
    // lets it be copied onto the canvas rather than blended.
    small.reinterpretAsFormat(QImage::Format_RGB32);
    // What reaches past the canvas is cut off, as the straight drawing's fill is.
    context.drawLayer([&](GraphicsContext& g) {
        g.clip(Path::rect(canvas));
        g.draw(Image(std::move(small)), covered);
    });
}

} // namespace

void GlassFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double w = size.width();
    const double h = size.height();
    if (!isDrawable(size))
        return;

    const GlassTheme& scene = theme(env);
    const PointF c(w / 2, h / 2);
    const double R = 0.45 * std::min(w, h);
    const double D = 2 * R;
    const double t = date.unixSeconds();

    if (!env.vibrant)
        drawBackdrop(context, size, scene, t, env.reducedMotion);

    // The frosted disc and its numerals hold still over the drifting lights:
    // one picture per canvas, as large as the disc and as far as its shadow reaches.
    struct DiscTag;
    const double reach = R + discShadow(R).reach() + 2;
    drawStillLayer<DiscTag, bool>(context, size, RectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach), true,
                                  [&](GraphicsContext& still) { drawDisc(still, c, R); });

    const HandAngles a = handAngles(date, env.useUTC, !env.reducedMotion);
    drawHand(context, c, a.hour, 0.028 * D, 0.26 * D, 0, 0.014 * D, Color::white().withOpacity(0.55));
    drawHand(context, c, a.minute, 0.018 * D, 0.36 * D, 0, 0.009 * D, Color::white().withOpacity(0.45));
    drawHand(context, c, a.second, 0.01 * D, 0.4 * D, 0.09 * D, 0.005 * D, scene.second,
             Filter::shadow(scene.second.withOpacity(0.9), 0.012 * D));

    const double cap = 0.025 * D;
    context.drawLayer([&](GraphicsContext& g) {
        g.addFilter(Filter::shadow(scene.second.withOpacity(0.8), 0.9 * cap));
        g.fill(Path::circle(c, cap), Shading::color(scene.second));
    });
}

} // namespace horvex
