#include "Faces/NeonFace.h"

#include "Model/ClockTime.h"
#include "Platform/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

namespace {

struct Hue {
    const char* id;
    const char* name;
    double degrees;
};

constexpr std::array<Hue, 5> hues{{
    {"blue", "Blue", 210},
    {"magenta", "Magenta", 300},
    {"cyan", "Cyan", 180},
    {"green", "Green", 130},
    {"amber", "Amber", 40},
}};

constexpr double defaultHue = 210;

QList<FacePalette> huePalettes()
{
    QList<FacePalette> list;
    for (const Hue& h : hues) {
        const Color c = Color::hsb(h.degrees / 360.0, 1, 1);
        list.append(FacePalette{QString::fromLatin1(h.id), QString::fromLatin1(h.name), c, c, Color::black(),
                                c.withOpacity(0.18), false});
    }
    return list;
}

// One segment as placed in the digit: orientation and offsets in units of W
// (the x offset) and of W and T (the y offset).
struct Placement {
    bool horizontal;
    bool right;      // x offset W − T instead of 0
    double yW;       // y offset = yW × W + yT × T
    double yT;
};

constexpr std::array<Placement, 7> placements{{
    {true, false, 0, 0},     // 0 top
    {false, false, 0, 1},    // 1 upper left
    {false, true, 0, 1},     // 2 upper right
    {true, false, 1, -0.5},  // 3 middle
    {false, false, 1, -1},   // 4 lower left
    {false, true, 1, -1},    // 5 lower right
    {true, false, 2, -1},    // 6 bottom
}};

void addHorizontal(Path& p, double a, double b, double W, double T)
{
    p.move(PointF(a, b + T / 2));
    p.addLine(PointF(a + 0.14 * W, b));
    p.addLine(PointF(a + 0.86 * W, b));
    p.addLine(PointF(a + W, b + T / 2));
    p.addLine(PointF(a + 0.86 * W, b + T));
    p.addLine(PointF(a + 0.14 * W, b + T));
    p.closeSubpath();
}

void addVertical(Path& p, double a, double b, double W, double T)
{
    p.move(PointF(a + T / 2, b));
    p.addLine(PointF(a + T, b + 0.14 * W));
    p.addLine(PointF(a + T, b + 0.86 * W));
    p.addLine(PointF(a + T / 2, b + W));
    p.addLine(PointF(a, b + 0.86 * W));
    p.addLine(PointF(a, b + 0.14 * W));
    p.closeSubpath();
}

// The segments of one digit cell whose membership in `lit` equals `wanted`,
// as one path; mirrored about the digit's bottom edge when asked.
Path segments(const std::vector<int>& lit, bool wanted, double x, double y0, double W, double T, bool mirrored)
{
    Path p;
    for (int s = 0; s < 7; ++s) {
        const bool isLit = std::find(lit.begin(), lit.end(), s) != lit.end();
        if (isLit != wanted)
            continue;
        const Placement& place = placements[size_t(s)];
        const double height = place.horizontal ? T : W;
        double dy = place.yW * W + place.yT * T;
        if (mirrored)
            dy = 4 * W - (dy + height);
        const double dx = place.right ? W - T : 0;
        if (place.horizontal)
            addHorizontal(p, x + dx, y0 + dy, W, T);
        else
            addVertical(p, x + dx, y0 + dy, W, T);
    }
    return p;
}

void addGlow(GraphicsContext& layer, Color c, double T)
{
    layer.addFilter(Filter::shadow(c, 0.4 * T));
    layer.addFilter(Filter::shadow(c, 1.2 * T));
}

} // namespace

const FaceDescriptor& NeonFace::descriptor()
{
    static const FaceDescriptor d(QStringLiteral("neon"), QStringLiteral("Neon"),
                                  QStringLiteral("A glowing seven-segment digital clock over its own reflection."), {},
                                  {}, huePalettes(), FaceThemeBehavior::custom, FaceCadence::continuous,
                                  WidgetTier::small);
    return d;
}

const std::array<std::vector<int>, 10>& NeonFace::digitSegments()
{
    static const std::array<std::vector<int>, 10> table{{
        {0, 1, 2, 4, 5, 6},
        {2, 5},
        {0, 2, 3, 4, 6},
        {0, 2, 3, 5, 6},
        {1, 2, 3, 5},
        {0, 1, 3, 5, 6},
        {0, 1, 3, 4, 5, 6},
        {0, 2, 5},
        {0, 1, 2, 3, 4, 5, 6},
        {0, 1, 2, 3, 5, 6},
    }};
    return table;
}

std::array<int, 6> NeonFace::digits(Date date, bool useUTC)
{
    const ClockTime t(date, useUTC);
    return {t.hour / 10, t.hour % 10, t.minute / 10, t.minute % 10, t.second / 10, t.second % 10};
}

double NeonFace::hue(const QString& paletteID)
{
    for (const Hue& h : hues)
        if (paletteID == QLatin1String(h.id))
            return h.degrees;
    return defaultHue;
}

void NeonFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();

    const Color C = Color::hsb(hue(env.palette.id) / 360.0, 1, 1);

    context.fill(Path::rect(RectF(0, 0, w, h)),
                 Shading::linearGradient(Gradient({Color::rgb255(19, 19, 19), Color::black()}), PointF(w / 2, 0),
                                         PointF(w / 2, h)));

    if (!env.reducedMotion) {
        const double t = date.unixSeconds();
        const double tau = 2 * std::numbers::pi;
        context.translateBy(0.02 * w * std::sin(tau * t / 30), 0);
        context.translateBy(w / 2, h / 2);
        context.rotate(0.03 * std::sin(tau * t / 40));
        context.translateBy(-w / 2, -h / 2);
    }

    const double W = std::min(h / 2.4, w / 9);
    const double T = 0.16 * W;
    const double y0 = (h - 2 * W) / 2;
    const std::array<int, 6> shown = digits(date, env.useUTC);
    const auto& table = digitSegments();

    double x = (w - 8.42 * W) / 2;
    int digitIndex = 0;
    for (int cell = 0; cell < 8; ++cell) {
        if (cell == 2 || cell == 5) {
            context.drawLayer([&](GraphicsContext& layer) {
                addGlow(layer, C, T);
                Path dots;
                dots.addEllipse(RectF(x, y0 + 0.62 * W - T / 2, T, T));
                dots.addEllipse(RectF(x, y0 + 1.38 * W - T / 2, T, T));
                layer.fill(dots, Shading::color(C));
            });
            x += 0.16 * W + 0.3 * W;
            continue;
        }
        const std::vector<int>& lit = table[size_t(shown[size_t(digitIndex++)])];
        context.fill(segments(lit, false, x, y0, W, T, false), Shading::color(C.withOpacity(0.03)));
        context.drawLayer([&](GraphicsContext& layer) {
            addGlow(layer, C, T);
            layer.fill(segments(lit, true, x, y0, W, T, false), Shading::color(C));
        });
        if (!env.reducedMotion) {
            // The blur and the opacity act on the reflection as one picture.
            context.drawLayer([&](GraphicsContext& outer) {
                outer.addFilter(Filter::blur(0.7 * T));
                outer.setOpacity(0.28);
                outer.drawLayer([&](GraphicsContext& layer) {
                    layer.fill(segments(lit, false, x, y0, W, T, true), Shading::color(C.withOpacity(0.03)));
                    layer.drawLayer([&](GraphicsContext& inner) {
                        addGlow(inner, C, T);
                        inner.fill(segments(lit, true, x, y0, W, T, true), Shading::color(C));
                    });
                });
            });
        }
        x += W + 0.3 * W;
    }
}

} // namespace horvex
