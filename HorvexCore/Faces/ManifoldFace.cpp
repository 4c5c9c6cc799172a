#include "Faces/ManifoldFace.h"

#include "Model/ClockTime.h"
#include "Platform/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

struct Fan {
    double spread;
    int count;
    double length;
    double hueOffset1;
    double hueOffset2;
};

void drawFan(GraphicsContext& context, PointF c, double r0, const Fan& fan)
{
    const double step = fan.spread / fan.count;
    const auto at = [&](double a, double rho) { return PointF(c.x() + rho * std::cos(a), c.y() + rho * std::sin(a)); };
    const Shading edge = Shading::color(Color::black().withOpacity(0.1575));
    for (int k = 0; k < fan.count; ++k) {
        const double a0 = ManifoldFace::startAngle + k * step;
        const double a1 = a0 + 0.92 * step;
        const bool even = k % 2 == 0;
        const double outer = even ? fan.length : 0.93 * fan.length;
        const PointF p1 = at(a0, r0), p2 = at(a0, outer), p3 = at(a1, outer), p4 = at(a1, r0);
        Path blade;
        blade.move(p1);
        blade.addLine(p2);
        blade.addLine(p3);
        blade.addLine(p4);
        blade.closeSubpath();

        const double t = std::clamp(double(k) / (fan.count - 1), 0.0, 1.0);
        const double t2 = std::clamp(t + 0.12, 0.0, 1.0);
        const Color first = ManifoldFace::color(28 + fan.hueOffset1 + 177 * t, (78 - 14 * t) / 100, (58 + 2 * t) / 100);
        const Color second =
            ManifoldFace::color(28 + fan.hueOffset2 + 177 * t2, (78 - 14 * t2) / 100, (58 + 2 * t2) / 100);
        // One shape under an opacity is the shape in colours of that opacity, so
        // the blade's opacity goes into its gradient instead of a layer.
        const double opacity = even ? 0.95 : 0.78;
        const Gradient gradient({Gradient::Stop{first.withOpacity(opacity), 0}, Gradient::Stop{second.withOpacity(opacity), 1}});
        context.fill(blade, Shading::linearGradient(gradient, p1, PointF((p2.x() + p3.x()) / 2, (p2.y() + p3.y()) / 2)));

        Path startEdge;
        startEdge.move(p1);
        startEdge.addLine(p2);
        context.stroke(startEdge, edge, 1);
    }
}

void drawHand(GraphicsContext& context, PointF c, double r0, double angle, double tip, double width, Color color,
              bool shadowed, bool tipDot)
{
    Path hand;
    hand.move(PointF(c.x() + r0 * std::cos(angle), c.y() + r0 * std::sin(angle)));
    const PointF end(c.x() + tip * std::cos(angle), c.y() + tip * std::sin(angle));
    hand.addLine(end);
    StrokeStyle style;
    style.lineWidth = width;
    style.lineCap = LineCap::round;
    if (shadowed) {
        context.drawLayer([&](GraphicsContext& g) {
            g.addFilter(Filter::shadow(Color::black().withOpacity(0.5), 6));
            g.stroke(hand, Shading::color(color), style);
        });
    } else {
        context.stroke(hand, Shading::color(color), style);
    }
    if (tipDot) {
        const double r = 0.9 * width;
        context.fill(Path::ellipse(RectF(end.x() - r, end.y() - r, 2 * r, 2 * r)), Shading::color(color));
    }
}

} // namespace

const QList<FacePalette>& ManifoldFace::palettes()
{
    static const QList<FacePalette> list{FacePalette::bio(), FacePalette::mono()};
    return list;
}

const FaceDescriptor& ManifoldFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("manifold"), QStringLiteral("Manifold"),
        QStringLiteral("A folding fan of warm-to-cool blades; each fan spreads to the time, its leading blade the hand."),
        {}, {}, palettes(), FaceThemeBehavior::custom, FaceCadence::continuous, WidgetTier::medium);
    return d;
}

Color ManifoldFace::color(double hue, double saturation, double lightness)
{
    const double H = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0) / 60.0;
    const double C = (1 - std::abs(2 * lightness - 1)) * saturation;
    const double X = C * (1 - std::abs(std::fmod(H, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(H)) {
    case 0: r = C; g = X; break;
    case 1: r = X; g = C; break;
    case 2: g = C; b = X; break;
    case 3: g = X; b = C; break;
    case 4: r = X; b = C; break;
    default: r = C; b = X; break;
    }
    const double E = lightness - C / 2;
    return Color(r + E, g + E, b + E, 1);
}

// The whole minutes of the hour, but never fewer than six blades.
int ManifoldFace::minuteBladeCount(double minuteFraction)
{
    return std::max(6, int(std::floor(60 * minuteFraction)));
}

// Three blades per hour of the dial on top of four.
int ManifoldFace::hourBladeCount(int hour12, double minuteFraction)
{
    return 4 + int(std::floor(3 * (hour12 + minuteFraction)));
}

void ManifoldFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();
    const ClockTime time(date, env.useUTC);
    const double f = env.reducedMotion ? 0 : date.fractionOfSecond();
    const double s = (time.second + f) / 60;
    const double m = (time.minute + s) / 60;
    const int h12 = time.hour % 12;
    const double minuteAngle = startAngle + 2 * pi * m;
    const double hourAngle = startAngle + 2 * pi * (h12 + m) / 12;
    const double secondAngle = startAngle + 2 * pi * s;

    const PointF c(w / 2, h / 2);
    const double R = 0.46 * std::min(w, h);
    const double r0 = 0.1 * R;

    context.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(env.palette.background));

    drawFan(context, c, r0, Fan{minuteAngle - startAngle, minuteBladeCount(m), R, 0, -8});
    drawHand(context, c, r0, minuteAngle, R, std::max(0.012 * R, 3.0), Color::rgb255(255, 251, 233), true, true);
    drawFan(context, c, r0, Fan{hourAngle - startAngle, hourBladeCount(h12, m), 0.62 * R, -6, -14});
    drawHand(context, c, r0, hourAngle, 0.62 * R, std::max(0.02 * R, 5.0), Color::rgb255(255, 241, 208), true, true);
    drawHand(context, c, r0, secondAngle, 1.02 * R, std::max(0.004 * R, 1.2), Color::white().withOpacity(0.7), false,
             false);

    const double hub = 0.09 * R;
    const Gradient hubGradient({Gradient::Stop{Color::white(), 0}, Gradient::Stop{Color::rgb255(217, 178, 122), 0.5},
                                Gradient::Stop{Color::rgb255(90, 67, 38), 1}});
    context.fill(Path::ellipse(RectF(c.x() - hub, c.y() - hub, 2 * hub, 2 * hub)),
                 Shading::radialGradient(hubGradient, c, 0, hub));
}

} // namespace horvex
