#include "Faces/AuroraFace.h"

#include "Model/ClockTime.h"
#include "Platform/GraphicsContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace horvex {

namespace {

struct Curtain {
    double hue;
    double baseline;  // fraction of the height
    double height;    // fraction of the height
    double frequency; // per point of x
    double drift;     // per second
    double sway;      // fraction of the height
    double intensity;
    double offset;    // noise coordinate
    bool rays;
};

constexpr std::array<Curtain, 3> kCurtains{{
    {150, 0.34, 0.20, 0.0016, 0.045, 0.16, 1.00, 0.0, true},
    {168, 0.40, 0.24, 0.0012, 0.032, 0.20, 0.85, 2.1, true},
    {285, 0.30, 0.16, 0.0021, 0.058, 0.13, 0.55, 4.3, false},
}};

struct Ridge {
    double amplitude;
    double frequency;
    double base;
    double seed;
    Color color;
};

// Back to front.
constexpr std::array<Ridge, 3> kRidges{{
    {0.03, 1.7, 0.80, 11, Color::rgb255(6, 12, 20)},
    {0.055, 1.1, 0.86, 47, Color::rgb255(3, 7, 13)},
    {0.085, 0.7, 0.93, 91, Color::rgb255(1, 3, 5)},
}};

double fbm(double x, double y)
{
    return 0.6 * AuroraFace::valueNoise(x, y) + 0.3 * AuroraFace::valueNoise(2 * x, 2 * y)
        + 0.15 * AuroraFace::valueNoise(4 * x, 4 * y) + 0.075 * AuroraFace::valueNoise(8 * x, 8 * y);
}

// How many of 0, step, 2 step, ... lie within [0, length].
int stepsUpTo(double length, double step)
{
    const double n = std::floor(length / step + 1e-9);
    return int(n) + 1;
}

// Draws in a layer of its own composed with plus-lighter, then restores the blend mode.
void additiveLayer(GraphicsContext& context, const std::function<void(GraphicsContext&)>& content)
{
    const BlendMode previous = context.blendMode();
    context.setBlendMode(BlendMode::plusLighter);
    context.drawLayer(content);
    context.setBlendMode(previous);
}

QString dateLine(const ClockTime& time)
{
    static const std::array<const char*, 7> weekdays{"Sunday", "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};
    static const std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int weekday = 1, month = 1, day = 1;
    const QDateTime dt = time.date.isFinite() ? time.date.toQDateTime() : QDateTime();
    if (dt.isValid()) {
        const QDate local = dt.toTimeZone(ClockTime::calendar(time.useUTC)).date();
        if (local.isValid()) {
            weekday = local.dayOfWeek() % 7 + 1;  // Sunday is 1
            month = local.month();
            day = local.day();
        }
    }
    const size_t wi = size_t(std::clamp(weekday - 1, 0, 6));
    const size_t mi = size_t(std::clamp(month - 1, 0, 11));
    return (QString::fromLatin1(weekdays[wi]) + QStringLiteral(" \u00B7 ") + QString::fromLatin1(months[mi])
            + QLatin1Char(' ') + QString::number(day))
        .toUpper();
}

} // namespace

const FaceDescriptor& AuroraFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("aurora"), QStringLiteral("Aurora"),
        QStringLiteral("Aurora curtains ripple over a starry night and a dark horizon, with a soft elegant time."), {},
        {}, {FacePalette::ultraviolet(), FacePalette::bio(), FacePalette::moonlight()}, FaceThemeBehavior::custom,
        FaceCadence::continuous, WidgetTier::small);
    return d;
}

double AuroraFace::latticeHash(std::int64_t i, std::int64_t j)
{
    // Unsigned arithmetic wraps like 64-bit two's complement and shifts logically.
    const std::uint64_t v = std::uint64_t(i) * 374761393u + std::uint64_t(j) * 668265263u + 1337u;
    const std::uint64_t a = ((v ^ (v >> 13)) * 1274126177u) & 0xFFFFFFFFu;
    const std::uint64_t b = a ^ (a >> 16);
    return double(b & 0xFFFFu) / 65535.0;
}

double AuroraFace::valueNoise(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0;
    const double fx0 = std::floor(x), fy0 = std::floor(y);
    // Beyond 2^62 the lattice coordinates no longer fit; such inputs never come from a frame.
    constexpr double limit = 4.0e18;
    if (std::abs(fx0) > limit || std::abs(fy0) > limit)
        return 0;
    const std::int64_t ix = std::int64_t(fx0), iy = std::int64_t(fy0);
    const double fx = x - fx0, fy = y - fy0;
    auto fade = [](double t) { return t * t * t * (t * (6 * t - 15) + 10); };
    const double c00 = latticeHash(ix, iy);
    const double c10 = latticeHash(ix + 1, iy);
    const double c01 = latticeHash(ix, iy + 1);
    const double c11 = latticeHash(ix + 1, iy + 1);
    const double ux = fade(fx);
    const double lower = c00 + (c10 - c00) * ux;
    const double upper = c01 + (c11 - c01) * ux;
    return 2 * (lower + (upper - lower) * fade(fy)) - 1;
}

void AuroraFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double w = size.width();
    const double h = size.height();
    if (!(w > 1) || !(h > 1) || !std::isfinite(w) || !std::isfinite(h))
        return;
    const double m = std::min(w, h);
    const bool compact = env.widgetCompact || w < 460;
    const double t = (env.reducedMotion || !date.isFinite()) ? 0.0 : date.secondsSinceReferenceDate;
    const ClockTime time(date, env.useUTC);
    const double dayFraction = (time.hour * 3600 + time.minute * 60 + time.second) / 86400.0;
    constexpr double twoPi = 2 * std::numbers::pi;

    // Sky.
    context.fill(Path(RectF(0, 0, w, h)),
                 Shading::linearGradient(Gradient(QList<Gradient::Stop>{{Color::rgb255(7, 13, 28), 0},
                                                                        {Color::rgb255(5, 10, 23), 0.4},
                                                                        {Color::rgb255(3, 6, 15), 0.72},
                                                                        {Color::rgb255(1, 2, 6), 1}}),
                                         PointF(0, 0), PointF(0, h)));

    // Stars.
    additiveLayer(context, [&](GraphicsContext& layer) {
        const double raw = std::trunc(w * h / 2400);
        const int n = int(std::clamp(raw, 80.0, compact ? 220.0 : 420.0));
        const Color core = Color::rgb255(210, 232, 255);
        const Color halo = Color::rgb255(190, 225, 255);
        for (int k = 0; k < n; ++k) {
            auto H = [k](int j) { return latticeHash(k, j); };
            const double x = H(1) * w;
            const double y = H(2) * 0.74 * h * 0.98;
            const double h3 = H(3);
            const double r = (0.35 + 1.4 * h3 * h3) * (compact ? 0.9 : 1.0);
            const double twinkle =
                env.reducedMotion ? 0.8 : 0.55 + 0.45 * std::sin(twoPi * H(5) + (0.4 + 1.6 * H(6)) * t);
            const double b = (0.25 + 0.6 * H(4)) * twinkle;
            layer.fill(Path::circle(PointF(x, y), r),
                       Shading::color(core.withOpacity(std::clamp(b, 0.0, 1.0))));
            if (r > 1 && b > 0.55) {
                const double g = 3 * r;
                layer.fill(Path::circle(PointF(x, y), g), Shading::color(halo.withOpacity(0.16 * b)));
            }
        }
    });

    // Curtains: vertical strips whose hem and brightness follow the noise.
    additiveLayer(context, [&](GraphicsContext& layer) {
        const double hueShift = 12 * std::sin(twoPi * dayFraction);
        const double p = std::max(w / 240, 2.0);
        // Columns at x = 0, p, 2p, ... up to w, counted in whole steps so that
        // rounding cannot drop the last one.
        const int columns = stepsUpTo(w, p);
        for (const Curtain& curtain : kCurtains) {
            const double Hc = curtain.height * h;
            const double e = curtain.drift * t + curtain.offset;
            const double e2 = 1.4 * e + 20;
            for (int c = 0; c < columns; ++c) {
                const double x = c * p;
                const double u = curtain.frequency * x;
                const double shape = fbm(u, e);
                const double glow = fbm(2.3 * u + 50, e2);
                const double q = 0.5 * glow + 0.5;
                const double q2 = q * q;
                if (q < 0 || q2 < 0.02)
                    continue;
                const double I = curtain.intensity * q2;
                const double hue = curtain.hue + hueShift + 14 * glow + 24 * (1 - q2);
                const double L = (shape * curtain.sway + curtain.baseline) * h;
                const double top = L - 1.15 * Hc;
                layer.fill(Path(RectF(x - p / 2, top, p + 1, 1.7 * Hc)),
                           Shading::linearGradient(Gradient(QList<Gradient::Stop>{
                                                       {Color::hsl(hue + 40, 0.90, 0.72, 0), 0},
                                                       {Color::hsl(hue + 22, 0.88, 0.68, 0.16 * I), 0.3},
                                                       {Color::hsl(hue, 0.92, 0.58, 0.42 * I), 0.62},
                                                       {Color::hsl(hue - 10, 0.95, 0.50, 0.2 * I), 0.88},
                                                       {Color::hsl(hue - 18, 0.95, 0.46, 0), 1},
                                                   }),
                                                   PointF(0, top), PointF(0, L + 0.55 * Hc)));
                if (curtain.rays && q2 > 0.6) {
                    const double rayTop = L - 0.45 * Hc;
                    layer.fill(Path(RectF(x - p / 2, rayTop, p + 1, 0.6 * Hc)),
                               Shading::linearGradient(Gradient(QList<Gradient::Stop>{
                                                           {Color::hsl(hue + 10, 0.95, 0.82, 0), 0},
                                                           {Color::hsl(hue + 6, 0.95, 0.82, 0.3 * I), 0.5},
                                                           {Color::hsl(hue, 0.95, 0.7, 0), 1},
                                                       }),
                                                       PointF(0, rayTop), PointF(0, L + 0.15 * Hc)));
                }
            }
        }
    });

    if (!compact) {
        // Ridges, back to front.
        const double p2 = std::max(w / 160, 4.0);
        const int points = stepsUpTo(w, p2);
        for (const Ridge& ridge : kRidges) {
            Path path;
            path.move(PointF(0, h));
            for (int i = 0; i < points; ++i) {
                const double x = i * p2;
                const double lift = fbm(x / w * ridge.frequency * 3 + ridge.seed, 0.5 * ridge.seed);
                path.addLine(PointF(x, ridge.base * h - lift * ridge.amplitude * h));
            }
            path.addLine(PointF(w, h));
            path.closeSubpath();
            context.fill(path, Shading::color(ridge.color));
        }

        // A faint glow over the horizon.
        additiveLayer(context, [&](GraphicsContext& layer) {
            layer.fill(Path(RectF(0, 0.83 * h, w, 0.1 * h)),
                       Shading::linearGradient(Gradient(QList<Gradient::Stop>{{Color::rgb255(60, 150, 130, 0), 0},
                                                                              {Color::rgb255(40, 120, 110, 0.05), 1}}),
                                               PointF(0, 0.83 * h), PointF(0, 0.93 * h)));
        });
    }

    // Time.
    const double S = compact ? 0.3 * m : 0.22 * m;
    const double y = compact ? 0.5 * h : 0.46 * h;
    const Text timeText = Text(time.timeString(env.twelveHour)).font(Font::system(S, FontWeight::thin, FontDesign::serif));
    additiveLayer(context, [&](GraphicsContext& layer) {
        layer.draw(timeText.foregroundColor(Color::rgb255(150, 235, 220, 0.28)), PointF(w / 2, y), UnitPoint::center());
    });
    const Color ink = env.palette.text;
    const ResolvedText resolvedTime = context.resolve(timeText.foregroundColor(ink));
    context.draw(resolvedTime, PointF(w / 2, y), UnitPoint::center());
    if (compact)
        return;

    const double W = resolvedTime.measure(size).width();
    context.draw(Text(QString::asprintf("%02d", time.second))
                     .font(Font::system(0.34 * S, FontWeight::light, FontDesign::monospaced))
                     .foregroundColor(ink.withOpacity(0.6)),
                 PointF(w / 2 + W / 2 + 0.03 * m, y - 0.22 * S), UnitPoint::center());
    context.draw(Text(dateLine(time))
                     .font(Font::system(0.028 * m, FontWeight::light, FontDesign::monospaced))
                     .tracking(0.012 * m)
                     .foregroundColor(ink.withOpacity(0.62)),
                 PointF(w / 2, y + 0.62 * S), UnitPoint::center());
}

} // namespace horvex
