#include "Faces/CosmicFace.h"

#include "Model/Astro.h"
#include "Model/ClockTime.h"
#include "Platform/GraphicsContext.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

// The fixed sine hash: a steady pseudo-random number in 0...1 for an integer.
double hash(int n)
{
    const double x = std::sin(double(n) * 12.9898) * 43758.5453;
    return x - std::floor(x);
}

Color seasonColor(Astro::Season season)
{
    switch (season) {
    case Astro::Season::spring: return Color(0.46, 0.78, 0.55);
    case Astro::Season::summer: return Color(0.96, 0.71, 0.25);
    case Astro::Season::autumn: return Color(0.85, 0.45, 0.24);
    case Astro::Season::winter: return Color(0.40, 0.62, 0.92);
    }
    return Color(0.46, 0.78, 0.55);
}

struct Crater {
    double dx, dy, radius;  // fractions of the moon's radius
};

constexpr std::array<Crater, 6> craters{{
    {+0.30, -0.20, 0.22},
    {-0.24, +0.26, 0.18},
    {+0.10, +0.38, 0.13},
    {-0.36, -0.18, 0.12},
    {+0.40, +0.14, 0.10},
    {-0.06, -0.40, 0.09},
}};

Path circle(PointF centre, double radius)
{
    return Path::ellipse(RectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
}

// Minutes since midnight (hour and minute only) of an instant on a calendar's wall clock.
int minuteOfDay(Date date, const QTimeZone& calendar)
{
    if (!date.isFinite() || std::abs(date.unixSeconds()) > 9.0e12)
        return 0;
    const qint64 secs = qint64(std::floor(date.unixSeconds()));
    const int offset = calendar.isValid() ? calendar.offsetFromUtc(QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc())) : 0;
    qint64 secOfDay = (secs + offset) % 86400;
    if (secOfDay < 0)
        secOfDay += 86400;
    return int(secOfDay / 60);
}

// The integer nearest to x, halves away from zero; 0 when x has none.
qint64 nearestInteger(double x)
{
    return std::isfinite(x) && std::abs(x) < 9.0e18 ? qint64(std::round(x)) : 0;
}

} // namespace

const FaceDescriptor& CosmicFace::descriptor()
{
    static const FaceDescriptor d(
        u"cosmic"_s, u"Cosmic"_s,
        u"An astrolabe: a terminator-shaded moon, a sun riding the 24-hour horizon, and a turning zodiac wheel."_s,
        {FaceVariant{u"astrolabe"_s, u"Astrolabe"_s}, FaceVariant{u"southern"_s, u"Southern Sky"_s},
         FaceVariant{u"minimal"_s, u"Minimal"_s}, FaceVariant{u"weather"_s, u"Weather"_s}},
        {}, {FacePalette::deepSpace(), FacePalette::nebula(), FacePalette::moonlight()}, FaceThemeBehavior::custom,
        FaceCadence::continuous, WidgetTier::medium);
    return d;
}

void CosmicFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double W = size.width();
    const double H = size.height();
    if (!isDrawable(size))
        return;

    const FacePalette palette = env.vibrant ? env.palette.vibrantSafe() : env.palette;
    const QString variant = env.variantID.value_or(u"astrolabe"_s);
    const bool minimal = variant == u"minimal"_s;
    const bool weatherVariant = variant == u"weather"_s;
    const bool southern = variant == u"southern"_s;
    const bool compact = env.widgetCompact;

    const double cx = 0.5 * W;
    const double cy = (compact ? 0.5 : 0.46) * H;
    const PointF C(cx, cy);
    const double R = std::min(W, H) * (compact ? 0.48 : 0.44);
    // The point at a radius and a dial angle (clockwise from the top) about the centre.
    auto dial = [&](double radius, double angle) {
        return PointF(cx + radius * std::sin(angle), cy - radius * std::cos(angle));
    };

    context.fill(Path(RectF(0, 0, W, H)), Shading::color(palette.background));

    const ClockTime clock(date, env.useUTC);
    const int sod = clock.hour * 3600 + clock.minute * 60 + clock.second;
    const double t = date.unixSeconds();
    const double frac = env.reducedMotion || !std::isfinite(t) ? 0.0 : t - std::floor(t);
    const double tRef = date.secondsSinceReferenceDate;

    const Astro::MoonState moon = Astro::moonState(date);
    const Astro::Season season = Astro::season(date, !southern);
    const QString sign = Astro::zodiac(date);
    const double lambda = Astro::solarTerms(date).longitude;

    const WeatherData* weather = weatherVariant && env.data && env.data->weather ? &*env.data->weather : nullptr;
    const bool hasHourly = weather && !weather->hourly.isEmpty();
    const bool drawsWheel = !compact && !minimal && !hasHourly;
    const bool drawsHourlyRing = weatherVariant && hasHourly;

    // A glow is one fill in a fresh layer, which composes exactly like a plain fill.
    if (!minimal) {
        const Color tint = seasonColor(season);
        const double g = palette.isLight ? 0.05 : 0.11;
        // Beyond the gradient's end radius the season glow is fully transparent,
        // so filling the canvas comes to filling that disc (clipped to the canvas).
        context.fill(circle(C, 1.35 * R),
                     Shading::radialGradient(Gradient({{tint.withOpacity(g), 0}, {tint.withOpacity(0), 1}}), C,
                                             0.2 * R, 1.35 * R));
    }

    const int starCount = compact ? 24 : minimal ? 30 : 56;
    for (int i = 0; i < starCount; ++i) {
        const double x = hash(2 * i + 1) * W;
        const double y = hash(2 * i + 7) * H;
        if (std::hypot(x - cx, y - cy) < 0.4 * R)
            continue;
        const double b = hash(3 * i + 5) * 0.45 + 0.18;
        double opacity = b;
        if (!env.reducedMotion)
            opacity += 0.15 * std::sin((hash(i) * 0.8 + 0.4) * tRef + i);
        opacity = std::clamp(opacity, 0.05, 0.8);
        const double s = hash(5 * i + 2) * 1.2 + 0.6;
        context.fill(circle(PointF(x, y), s), Shading::color(palette.text.withOpacity(opacity)));
    }

    const double degree = pi / 180;
    if (drawsWheel) {
        const Shading rim = Shading::color(palette.accent.withOpacity(0.18));
        context.stroke(circle(C, 0.8 * R), rim, 1);
        context.stroke(circle(C, 0.99 * R), rim, 1);
        Path boundaries;
        for (int j = 0; j < 12; ++j) {
            const double a = (30 * j - lambda) * degree;
            boundaries.move(dial(0.8 * R, a));
            boundaries.addLine(dial(0.83 * R, a));
        }
        context.stroke(boundaries, Shading::color(palette.accent.withOpacity(0.25)), 1);

        const QList<QString>& signs = Astro::zodiacSigns();
        const Font current = Font::system(0.085 * R, FontWeight::semibold);
        const Font other = Font::system(0.064 * R, FontWeight::light);
        for (int j = 0; j < 12; ++j) {
            const double a = (30 * j + 15 - lambda) * degree;
            // The zodiac symbols in text presentation, Aries (U+2648) to Pisces (U+2653).
            const QString glyph = QString(QChar(char16_t(0x2648 + j))) + QChar(char16_t(0xFE0E));
            const bool isCurrent = j < signs.size() && signs[j] == sign;
            context.draw(Text(glyph)
                             .font(isCurrent ? current : other)
                             .foregroundColor(isCurrent ? palette.text : palette.text.withOpacity(0.55)),
                         dial(0.9 * R, a));
        }
    }

    if (drawsHourlyRing) {
        const Shading rim = Shading::color(palette.accent.withOpacity(0.16));
        context.stroke(circle(C, 0.8 * R), rim, 1);
        context.stroke(circle(C, 0.99 * R), rim, 1);
        const QTimeZone calendar = ClockTime::calendar(env.useUTC);
        StrokeStyle band;
        band.lineWidth = 0.055 * R;
        Path rainTicks;
        const qsizetype count = std::min<qsizetype>(weather->hourly.size(), 24);
        for (qsizetype i = 0; i < count; ++i) {
            const WeatherData::HourPoint& point = weather->hourly[i];
            const double a = (minuteOfDay(point.time, calendar) / 1440.0 - 0.5) * 2 * pi;
            Path arc;
            arc.move(dial(0.9 * R, a - pi / 24));
            for (int step = 1; step <= 8; ++step)
                arc.addLine(dial(0.9 * R, a - pi / 24 + step * pi / 96));
            // From blue at −10 °C and colder to red at 40 °C and warmer.
            const double u = (point.temperatureC + 10) / 50;
            const double hue = u < 1 ? (1 - std::max(u, 0.0)) * 0.6 : 0.0;
            context.stroke(arc, Shading::color(Color::hsb(hue, 0.72, 0.95).withOpacity(0.85)), band);
            if (point.precipProbability >= 40) {
                rainTicks.move(dial(0.845 * R, a));
                rainTicks.addLine(dial(0.815 * R, a));
            }
        }
        if (!rainTicks.isEmpty())
            context.stroke(rainTicks, Shading::color(palette.text.withOpacity(0.55)), 1.5);
    }

    const double hr = (compact ? 0.74 : 0.6) * R;
    context.stroke(circle(C, hr), Shading::color(palette.accent.withOpacity(0.3)), 1.5);
    Path majorTicks;
    Path minorTicks;
    for (int i = 0; i < 24; ++i) {
        const double a = (i / 24.0 - 0.5) * 2 * pi;
        const bool major = i % 6 == 0;
        Path& ticks = major ? majorTicks : minorTicks;
        ticks.move(dial(hr - (major ? 0.035 : 0.018) * R, a));
        ticks.addLine(dial(hr, a));
    }
    context.stroke(majorTicks, Shading::color(palette.accent.withOpacity(0.5)), 1.5);
    context.stroke(minorTicks, Shading::color(palette.accent.withOpacity(0.22)), 1);

    if (!compact) {
        context.draw(Text(u"NOON"_s)
                         .font(Font::system(0.038 * R, FontWeight::light, FontDesign::monospaced))
                         .foregroundColor(palette.text.withOpacity(0.55)),
                     PointF(cx, cy - (hr - 0.085 * R)));
    }

    // The sun rides the horizon ring once a day: midnight at the bottom, noon at the top.
    const double dayFraction = (sod + frac) / 86400;
    const PointF sun = dial(hr, (dayFraction - 0.5) * 2 * pi);
    const double sr = 0.045 * R;
    context.fill(circle(sun, 3.2 * sr),
                 Shading::radialGradient(
                     Gradient({{palette.accent.withOpacity(0.55), 0}, {palette.accent.withOpacity(0), 1}}), sun, 0,
                     3.2 * sr));
    context.fill(circle(sun, sr), Shading::color(palette.text));
    Path rays;
    for (int k = 0; k < 8; ++k) {
        const double theta = k * pi / 4;
        rays.move(PointF(sun.x() + 1.4 * sr * std::cos(theta), sun.y() + 1.4 * sr * std::sin(theta)));
        rays.addLine(PointF(sun.x() + 2 * sr * std::cos(theta), sun.y() + 2 * sr * std::sin(theta)));
    }
    context.stroke(rays, Shading::color(palette.accent.withOpacity(0.7)), 1);

    const double mr = 0.3 * R;
    const Path disc = circle(C, mr);
    const double al = moon.illumination * 0.22 + 0.1;
    context.fill(circle(C, 1.4 * mr),
                 Shading::radialGradient(Gradient({{palette.accent.withOpacity(al), 0},
                                                   {palette.accent.withOpacity(al * 0.4), 0.45},
                                                   {palette.accent.withOpacity(0), 1}}),
                                         C, 0.6 * mr, 1.4 * mr));
    context.fill(disc, Shading::color(palette.faint.withOpacity(0.9)));
    context.stroke(disc, Shading::color(palette.faint), std::max(0.012 * mr, 1.0));

    if (moon.illumination > 0.004) {
        // The lit limb runs down the lit side; the terminator comes back up as a
        // half-ellipse, bulging away from the lit side once the moon is gibbous.
        const double sigma = (moon.phase < 0.5 ? 1.0 : -1.0) * (southern ? -1.0 : 1.0);
        const double e = std::abs(1 - 2 * std::min(moon.illumination, 1.0)) * mr;
        const double tau = moon.illumination > 0.5 ? -sigma : sigma;
        Path lit;
        lit.move(PointF(cx, cy - mr));
        for (int k = 1; k <= 96; ++k)
            lit.addLine(PointF(cx + std::sin(k * pi / 96) * sigma * mr, cy - std::cos(k * pi / 96) * mr));
        lit.addLine(PointF(cx, cy + mr));
        for (int k = 1; k <= 96; ++k) {
            const double phi = (1 - k / 96.0) * pi;
            lit.addLine(PointF(cx + std::sin(phi) * tau * e, cy - std::cos(phi) * mr));
        }
        lit.closeSubpath();
        const Shading light = Shading::linearGradient(
            Gradient({{palette.text.withOpacity(0.8), 0}, {palette.text, 0.5}, {palette.text.withOpacity(0.92), 1}}),
            C, PointF(cx + sigma * mr, cy));
        context.drawLayer([&](GraphicsContext& layer) {
            layer.clip(disc);
            layer.fill(lit, light);
        });
    }

    // Craters darken lit and dark parts alike.
    context.drawLayer([&](GraphicsContext& layer) {
        layer.clip(disc);
        const Shading shade = Shading::color(palette.background.withOpacity(0.3));
        for (const Crater& crater : craters)
            layer.fill(circle(PointF(cx + crater.dx * mr, cy + crater.dy * mr), crater.radius * mr), shade);
    });

    const auto temperature = [&] {
        return QString::number(formattedTemperature(weather->temperatureC, env.temperatureFahrenheit).value) + u"°"_s;
    };
    if (!compact) {
        const QString moonLine =
            moon.name.toUpper() + u" · "_s + QString::number(nearestInteger(moon.illumination * 100)) + u"%"_s;
        context.draw(Text(moonLine)
                         .font(Font::system(0.05 * R, FontWeight::light))
                         .tracking(0.018 * R)
                         .foregroundColor(palette.text.withOpacity(0.55)),
                     PointF(cx, cy + 0.52 * R));
        const QString timeLine = clock.timeString(env.twelveHour) + u" · "_s + (weather ? temperature() : sign.toUpper());
        context.draw(Text(timeLine)
                         .font(Font::system(0.072 * R, FontWeight::regular, FontDesign::monospaced))
                         .foregroundColor(palette.text),
                     PointF(cx, cy + 0.66 * R));
    } else if (weather) {
        context.draw(Text(temperature())
                         .font(Font::system(0.15 * R, FontWeight::medium, FontDesign::monospaced))
                         .foregroundColor(palette.text),
                     PointF(cx, cy + 0.52 * R));
    }
}

} // namespace horvex
