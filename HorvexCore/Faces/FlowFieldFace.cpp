#include "Faces/FlowFieldFace.h"

#include "Model/ClockTime.h"
#include "Platform/GraphicsContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int seedCount = 1400;

double fract(double v)
{
    return v - std::floor(v);
}

double hash(double n)
{
    return fract(std::sin(12.9898 * n) * 43758.5453);
}

double angleOf(double fraction)
{
    return 2 * pi * fraction - pi / 2;
}

struct Vec {
    double x = 0;
    double y = 0;
};

struct Attractors {
    Vec hour, minute, second;
    static constexpr Vec centre{0.5, 0.5};
};

Vec onCircle(double radius, double fraction)
{
    const double a = angleOf(fraction);
    return {0.5 + radius * std::cos(a), 0.5 + radius * std::sin(a)};
}

Vec field(Vec q, double u, const Attractors& at)
{
    const double a = std::sin(3.1 * q.x + u) + std::cos(3.3 * q.y - 0.5 * u) + 0.6 * std::sin(4.2 * (q.x + q.y)) +
                     0.35 * std::sin(7 * (q.x - q.y) + 0.7 * u);
    const double phi = 0.9 * pi * a + u;
    Vec F{0.52 * std::cos(phi), 0.52 * std::sin(phi)};
    const auto pull = [&](Vec A, double c) {
        const double dx = A.x - q.x, dy = A.y - q.y;
        const double k = c / (dx * dx + dy * dy + 0.028);
        F.x += k * dx;
        F.y += k * dy;
    };
    pull(at.hour, 0.42);
    pull(at.minute, 0.55);
    pull(at.second, 0.28);
    pull(Attractors::centre, 0.2);
    return F;
}

double squaredDistance(Vec a, Vec b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

Path circle(PointF c, double r)
{
    return Path::ellipse(RectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
}

void drawRimMarks(GraphicsContext& context, const FacePalette& palette, double w, double h, double hf, double mf,
                  double sf)
{
    const PointF c(w / 2, h / 2);
    const double Rr = 0.4 * std::min(w, h);
    for (int i = 0; i < 12; ++i) {
        const double a = 2 * pi * i / 12 - pi / 2;
        const bool major = i % 3 == 0;
        const double f = major ? 0.93 : 0.965;
        Path tick;
        tick.move(PointF(c.x() + Rr * std::cos(a), c.y() + Rr * std::sin(a)));
        tick.addLine(PointF(c.x() + f * Rr * std::cos(a), c.y() + f * Rr * std::sin(a)));
        context.stroke(tick, Shading::color(palette.text.withOpacity(major ? 0.18 : 0.1)), major ? 1.4 : 0.8);
    }
    struct Dot {
        double radius;
        double fraction;
        double size;
        Color color;
    };
    const std::array<Dot, 3> dots{{{0.5 * Rr, hf, 0.018 * Rr, HorvexTheme::amber()},
                                   {0.78 * Rr, mf, 0.014 * Rr, palette.accent},
                                   {0.93 * Rr, sf, 0.009 * Rr, palette.text}}};
    for (const Dot& dot : dots) {
        const double a = angleOf(dot.fraction);
        const PointF p(c.x() + dot.radius * std::cos(a), c.y() + dot.radius * std::sin(a));
        const Gradient glow({Gradient::Stop{dot.color.withOpacity(0.95), 0}, Gradient::Stop{dot.color.withOpacity(0), 1}});
        context.fill(circle(p, 3 * dot.size), Shading::radialGradient(glow, p, 0, 3 * dot.size));
        context.fill(circle(p, 0.6 * dot.size), Shading::color(Color::white().withOpacity(0.9)));
    }
}

} // namespace

const QList<FacePalette>& FlowFieldFace::palettes()
{
    static const QList<FacePalette> list{FacePalette::bio(), FacePalette::neon(), FacePalette::sodium(),
                                         FacePalette::mono()};
    return list;
}

const FaceDescriptor& FlowFieldFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("flow-field"), QStringLiteral("Flow Field"),
        QStringLiteral("A current of particles streaming along a vector field that the minute slowly steers, with time marked at the rim."),
        {}, {}, palettes(), FaceThemeBehavior::custom, FaceCadence::continuous, WidgetTier::large);
    return d;
}

const std::vector<FlowFieldFace::Seed>& FlowFieldFace::seeds()
{
    static const std::vector<Seed> list = [] {
        std::vector<Seed> s;
        s.reserve(seedCount);
        for (int i = 0; i < seedCount; ++i)
            s.push_back({hash(3.0 * i), hash(3.0 * i + 1), hash(3.0 * i + 2)});
        return s;
    }();
    return list;
}

void FlowFieldFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();
    const FacePalette& palette = env.palette;
    const ClockTime time(date, env.useUTC);
    const double sf = time.second / 60.0;
    const double mf = (time.minute + time.second / 60.0) / 60.0;
    const double hf = ((time.hour % 12) + mf) / 12.0;
    const double T = env.reducedMotion ? 0 : date.unixSeconds();
    const double u = 0.01 * T + 2 * pi * mf;

    const double stepLength = (env.widgetCompact ? 0.01 : 0.008) * std::min(w, h);
    const int maxSteps = env.widgetCompact ? 24 : 38;
    const Attractors at{onCircle(0.2, hf), onCircle(0.31, mf), onCircle(0.38, sf)};

    context.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(palette.background));
    drawRimMarks(context, palette, w, h, hf, mf, sf);

    StrokeStyle body;
    body.lineWidth = 1.15;
    body.lineCap = LineCap::round;
    body.lineJoin = LineJoin::round;
    StrokeStyle head = body;
    head.lineWidth = 1.55;

    std::vector<PointF> points;
    points.reserve(size_t(maxSteps) + 1);
    for (const Seed& seed : seeds()) {
        const double life = env.reducedMotion ? 0.6 : fract(seed.phase + 0.1 * T);
        const int n = std::max(1, int(maxSteps * life));
        points.clear();
        PointF p(seed.x * w, seed.y * h);
        points.push_back(p);
        for (int k = 0; k < n; ++k) {
            const Vec F = field({p.x() / w, p.y() / h}, u, at);
            const double length = std::max(std::hypot(F.x, F.y), 0.001);
            p = PointF(p.x() + stepLength * F.x / length, p.y() + stepLength * F.y / length);
            points.push_back(p);
        }
        const double alpha = std::sin(pi * life);

        const Vec end{p.x() / w, p.y() / h};
        const double wh = 0.55 / (squaredDistance(at.hour, end) + 0.018);
        const double wm = 0.8 / (squaredDistance(at.minute, end) + 0.018);
        const double ws = 0.42 / (squaredDistance(at.second, end) + 0.018);
        const double wc = 0.22 / (squaredDistance(Attractors::centre, end) + 0.03);
        Color color;
        if (ws >= wh && ws >= wm && ws >= wc)
            color = palette.text;
        else if (wc <= wm && wh <= wm)
            color = palette.accent;
        else if (wh >= wc)
            color = HorvexTheme::amber();
        else
            color = palette.text.withOpacity(0.55);

        Path trail;
        trail.move(points.front());
        for (size_t k = 1; k < points.size(); ++k)
            trail.addLine(points[k]);
        context.stroke(trail, Shading::color(color.withOpacity(0.3 * alpha)), body);
        if (points.size() >= 10) {
            Path tip;
            tip.move(points[points.size() - 9]);
            for (size_t k = points.size() - 8; k < points.size(); ++k)
                tip.addLine(points[k]);
            context.stroke(tip, Shading::color(color.withOpacity(0.78 * alpha)), head);
        }
        context.fill(circle(p, 1.6), Shading::color(palette.text.withOpacity(0.9 * alpha)));
    }
}

} // namespace horvex
