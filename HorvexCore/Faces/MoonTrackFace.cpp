#include "Faces/MoonTrackFace.h"

#include "Faces/FaceMath.h"
#include "Faces/StillLayer.h"
#include "Model/Astro.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

namespace {

// The glow about the disc, kept as a picture that drifts with it.
struct GlowSprite;
struct GlowKey {
    double radius = 0;
    Color background;
    Color accent;
    double strength = 0;
    friend bool operator==(const GlowKey&, const GlowKey&) = default;
};

} // namespace

const FaceDescriptor& MoonTrackFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("moon-track"), QStringLiteral("Moon Track"),
        QStringLiteral("A terminator-shaded lunar disc reading the live phase, illumination, and age."), {}, {},
        {FacePalette::mono(), FacePalette::bio(), FacePalette::sky()}, FaceThemeBehavior::custom,
        FaceCadence::continuous, WidgetTier::small);
    return d;
}

const std::array<MoonTrackFace::Crater, 6>& MoonTrackFace::craters()
{
    static const std::array<Crater, 6> table{{
        {0.30, -0.20, 0.22},
        {-0.24, 0.26, 0.18},
        {0.10, 0.38, 0.13},
        {-0.36, -0.18, 0.12},
        {0.40, 0.14, 0.10},
        {-0.06, -0.40, 0.09},
    }};
    return table;
}

double MoonTrackFace::craterJitter(int k)
{
    const double e = 3.0 + 17.0 * k;
    const double h = std::sin(12.9898 * e) * 43758.5453;
    return (h - std::floor(h) - 0.5) * 0.04;
}

int MoonTrackFace::percent(double illumination)
{
    // An instant without a moon (not a finite date) reads as none lit.
    if (!std::isfinite(illumination))
        return 0;
    return int(std::round(100.0 * std::clamp(illumination, 0.0, 1.0)));
}

QString MoonTrackFace::readingLine(double illumination, double ageDays)
{
    return QString::number(percent(illumination)) + QStringLiteral("% \u00B7 AGE ") + QString::asprintf("%.1f", ageDays)
        + QLatin1Char('d');
}

void MoonTrackFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double W = size.width();
    const double H = size.height();
    const FacePalette& palette = env.palette;
    const Astro::MoonState moon = Astro::moonState(date);
    const double r = std::max(env.widgetCompact ? 0.42 * std::min(W, H) : std::min(0.34 * H, 0.4 * W), 8.0);
    double cx = 0.5 * W;
    double cy = (env.widgetCompact ? 0.42 : 0.4) * H;
    if (!env.reducedMotion) {
        const double t = date.secondsSinceReferenceDate;
        cx += 0.012 * r * std::sin(0.018 * t);
        cy += 0.01 * r * std::cos(0.013 * t);
    }
    const PointF centre(cx, cy);
    const Path disc = Path::ellipse(RectF(cx - r, cy - r, 2 * r, 2 * r));

    // Background, then the glow: additive light around the disc, brighter the more
    // of the Moon is lit.
    const double k = 0.1 + 0.3 * moon.illumination;
    const Color accent = palette.accent;
    // Added onto the opaque background, the light is the background plus the
    // gradient's premultiplied colour. Where no channel passes full, that sum is
    // itself an opaque gradient with the same stops, so background and glow are
    // one fill instead of a canvas fill and an additive layer.
    const Color& bg = palette.background;
    const auto added = [&](double a) {
        const double o = accent.opacity * a;
        return Color(bg.red + accent.red * o, bg.green + accent.green * o, bg.blue + accent.blue * o);
    };
    const Color brightest = added(k);
    if (bg.opacity >= 1 && brightest.red <= 1 && brightest.green <= 1 && brightest.blue <= 1) {
        // Beyond 1.9 r the gradient is the background. Within, it is drawn once for
        // the radius, colours and a strength in steps a thousandth of the lit share
        // apart (a tenth of a level), and drifts with the disc as a picture.
        const double strength = 0.1 + 0.3 * std::round(std::clamp(moon.illumination, 0.0, 1.0) * 1000) / 1000;
        const auto glow = [&](double a) {
            const double o = accent.opacity * a;
            return Color(bg.red + accent.red * o, bg.green + accent.green * o, bg.blue + accent.blue * o);
        };
        context.fill(Path(RectF(0, 0, W, H)), Shading::color(glow(0)));
        const double g = 1.9 * r;
        drawStillSprite<GlowSprite>(
            context, size, RectF(-g, -g, 2 * g, 2 * g), centre, GlowKey{r, bg, accent, strength},
            [&](GraphicsContext& c) {
                c.fill(Path(RectF(-g, -g, 2 * g, 2 * g)),
                       Shading::radialGradient(Gradient(QList<Gradient::Stop>{{glow(strength), 0},
                                                                              {glow(0.4 * strength), 0.45},
                                                                              {glow(0), 1}}),
                                               PointF(0, 0), 0.6 * r, 1.9 * r));
                // Inside the inner radius the glow is its first colour; the gradient
                // leaves a dark speck on its very centre, which would show through
                // the disc, so the inner circle is laid in that colour.
                c.fill(Path::ellipse(RectF(-0.5 * r, -0.5 * r, r, r)), Shading::color(glow(strength)));
            });
    } else {
        context.fill(Path(RectF(0, 0, W, H)), Shading::color(bg));
        const BlendMode previous = context.blendMode();
        context.setBlendMode(BlendMode::plusLighter);
        const double g = 1.9 * r;
        context.fill(Path::ellipse(RectF(cx - g, cy - g, 2 * g, 2 * g)),
                     Shading::radialGradient(Gradient(QList<Gradient::Stop>{{accent.withOpacity(k), 0},
                                                                            {accent.withOpacity(0.4 * k), 0.45},
                                                                            {accent.withOpacity(0), 1}}),
                                             centre, 0.6 * r, 1.9 * r));
        context.setBlendMode(previous);
    }

    context.fill(disc, Shading::color(palette.faint.withOpacity(0.9)));
    context.stroke(disc, Shading::color(palette.faint), std::max(0.012 * r, 1.0));

    // The lit part: the limb on side s down to the bottom, the terminator back up.
    if (moon.illumination > 0.004) {
        const double s = moon.phase < 0.5 ? 1.0 : -1.0;
        double a, side;
        if (moon.illumination < 1) {
            a = std::abs(1 - 2 * moon.illumination) * r;
            side = moon.illumination <= 0.5 ? s : -s;
        } else {
            a = r;
            side = -s;
        }
        constexpr double pi = std::numbers::pi;
        Path lit;
        lit.move(PointF(cx, cy - r));
        for (int k = 1; k <= 96; ++k)
            lit.addLine(PointF(cx + s * r * std::sin(k * pi / 96), cy - r * std::cos(k * pi / 96)));
        lit.addLine(PointF(cx, cy + r));
        for (int j = 1; j <= 96; ++j) {
            const double theta = (1.0 - j / 96.0) * pi;
            lit.addLine(PointF(cx + side * a * std::sin(theta), cy - r * std::cos(theta)));
        }
        lit.closeSubpath();
        context.drawLayer([&](GraphicsContext& layer) {
            layer.clip(disc);
            layer.fill(lit, Shading::linearGradient(Gradient(QList<Gradient::Stop>{{accent.withOpacity(0.78), 0},
                                                                                   {accent, 0.5},
                                                                                   {accent.withOpacity(0.92), 1}}),
                                                    centre, PointF(cx + s * r, cy)));
        });
    }

    // Craters, shaded whether lit or not.
    context.drawLayer([&](GraphicsContext& layer) {
        layer.clip(disc);
        Path holes;
        for (int k = 0; k < 6; ++k) {
            const Crater& c = craters()[size_t(k)];
            const double x = cx + (c.u + craterJitter(k)) * r;
            const double y = cy + c.v * r;
            const double w = c.w * r;
            holes.addEllipse(RectF(x - w, y - w, 2 * w, 2 * w));
        }
        layer.fill(holes, Shading::color(palette.background.withOpacity(0.3)));
    });

    const int p = percent(moon.illumination);
    if (env.widgetCompact) {
        // At 0.86 H the percentage's upper half lay on the disc (which reaches 0.84 H):
        // it is set in the band between the disc at its lowest drift and the bottom
        // edge, and made just small enough to fit there when the band is narrow.
        const QString label = QString::number(p) + QLatin1Char('%');
        double size = 0.2 * std::min(W, H);
        const double discBottom = 0.42 * H + 1.01 * r + std::max(0.012 * r, 1.0);
        const double gap = 0.015 * std::min(W, H);
        const double band = H - discBottom - 2 * gap;
        const double ink = TextMask::lineImageBounds(label, QStringLiteral("JetBrains Mono-SemiBold"), size).height();
        if (band > 0 && ink > band)
            size *= band / ink;
        const double y = std::max(0.86 * H, discBottom + gap + 0.5 * std::min(ink, band));
        context.draw(Text(label)
                         .font(Font::system(size, FontWeight::semibold, FontDesign::monospaced))
                         .foregroundColor(palette.text),
                     PointF(0.5 * W, y), UnitPoint::center());
        return;
    }
    const double n = std::max(std::min(0.06 * H, 0.052 * W), 13.0);
    const double m = std::max(std::min(0.046 * H, 0.042 * W), 11.0);
    context.draw(Text(moon.name.toUpper())
                     .font(Font::system(n, FontWeight::semibold, FontDesign::monospaced))
                     .tracking(0.1 * n)
                     .foregroundColor(palette.text),
                 PointF(0.5 * W, 0.82 * H), UnitPoint::center());
    context.draw(Text(readingLine(moon.illumination, moon.ageDays))
                     .font(Font::system(m, FontWeight::regular, FontDesign::monospaced))
                     .tracking(0.14 * m)
                     .foregroundColor(palette.accent.withOpacity(0.92)),
                 PointF(0.5 * W, 0.82 * H + 1.25 * n), UnitPoint::center());
    if (env.data && env.data->location) {
        const double c = std::max(std::min(0.03 * H, 0.028 * W), 9.0);
        const ResolvedText caption = context.resolve(Text(env.data->location->label.toUpper())
                                                         .font(Font::system(c, FontWeight::regular, FontDesign::monospaced))
                                                         .tracking(0.2 * c)
                                                         .foregroundColor(opaqueEnoughToRead(palette.text.withOpacity(0.5),
                                                                                             palette.background)));
        // Where the disc is sized by the height (landscape and square canvases) the
        // caption's place runs across the disc's lower edge: it drops just below the
        // disc at its lowest drift, and no further than the phase name allows.
        const double half = 0.5 * caption.measure(size).height();
        const double discBottom = 0.4 * H + 1.01 * r + std::max(0.012 * r, 1.0);
        const double nameTop = 0.82 * H - 0.5 * context.resolve(Text(moon.name.toUpper())
                                                                    .font(Font::system(n, FontWeight::semibold,
                                                                                       FontDesign::monospaced)))
                                                         .measure(size)
                                                         .height();
        const double y = std::min(std::max(0.82 * H - 1.6 * n, discBottom + 0.2 * c + half), nameTop - half);
        context.draw(caption, PointF(0.5 * W, y), UnitPoint::center());
    }
}

} // namespace horvex
