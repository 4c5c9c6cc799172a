#include "Faces/CosmicFace.h"

#include "Model/WeatherReading.h"
#include "Faces/AheadPicture.h"
#include "Faces/FaceMath.h"
#include "Faces/StillLayer.h"
#include "Model/Astro.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <tuple>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

// ---- Proportions -------------------------------------------------------------
// Radii and sizes are fractions of R, the dial's radius, unless said otherwise.

constexpr double dialShare = 0.44, compactDialShare = 0.48;  // R, of the canvas's shorter side
constexpr double centreHeight = 0.46, compactCentreHeight = 0.5;  // the centre, of the height
constexpr double seasonGlowInner = 0.2, seasonGlowOuter = 1.35;
constexpr double starKeepOut = 0.4;  // no stars this close to the centre
constexpr int starCount = 56, minimalStarCount = 30, compactStarCount = 24;
constexpr double wheelInner = 0.8, wheelOuter = 0.99;  // the zodiac wheel's rims
constexpr double wheelBoundary = 0.83;  // outer end of the sign boundaries
constexpr double wheelGlyphs = 0.9;     // the sign glyphs, and the hourly weather band
constexpr double currentGlyph = 0.085, otherGlyph = 0.064;
constexpr double hourlyBand = 0.055;
constexpr double rainTickOuter = 0.845, rainTickInner = 0.815;
constexpr double horizon = 0.6, compactHorizon = 0.74;  // the 24-hour ring the sun rides
constexpr double majorTick = 0.035, minorTick = 0.018;
constexpr double noonSize = 0.038, noonInset = 0.085;
constexpr double sunRadius = 0.045;
constexpr double sunGlow = 3.2, rayInner = 1.4, rayOuter = 2;  // of the sun's radius
constexpr double moonRadius = 0.3;
constexpr double moonGlowInner = 0.6, moonGlowOuter = 1.4;  // of the moon's radius
constexpr double moonLineSize = 0.05, moonLineTracking = 0.018, moonLineY = 0.52;
constexpr double timeLineSize = 0.072, timeLineY = 0.66;
constexpr double compactTemperatureSize = 0.15;

// A steady pseudo-random number in [0, 1) for an integer.
double hash(int n)
{
    return sineHash(double(n) * 12.9898);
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

// Minutes since midnight (hour and minute only) of an instant on a calendar's wall clock.
int minuteOfDay(Date date, const QTimeZone& calendar)
{
    return ClockTime::secondOfDay(date, calendar).value_or(0) / 60;
}

// The integer nearest to x, halves away from zero; 0 when x has none.
qint64 nearestInteger(double x)
{
    return std::isfinite(x) && std::abs(x) < 9.0e18 ? qint64(std::round(x)) : 0;
}

// The dial: its centre and radius, and points on it.
struct Dial {
    double cx, cy, R;
    PointF centre() const { return PointF(cx, cy); }
    // The point at a radius and a dial angle (clockwise from the top) about the centre.
    PointF at(double radius, double angle) const
    {
        return PointF(cx + radius * std::sin(angle), cy - radius * std::cos(angle));
    }
};

// A glow in the season's colour behind the dial.
void drawSeasonGlow(GraphicsContext& context, const Dial& dial, const FacePalette& palette, Astro::Season season)
{
    const double R = dial.R;
    const PointF C = dial.centre();
    const Color tint = seasonColor(season);
    const double g = palette.isLight ? 0.05 : 0.11;
    // Beyond the gradient's end radius the season glow is fully transparent,
    // so filling the canvas comes to filling that disc (clipped to the canvas).
    context.fill(Path::circle(C, seasonGlowOuter * R),
                 Shading::radialGradient(Gradient({{tint.withOpacity(g), 0}, {tint.withOpacity(0), 1}}), C,
                                         seasonGlowInner * R, seasonGlowOuter * R));
}

// Fixed stars that twinkle unless motion is reduced; none near the centre.
void drawStars(GraphicsContext& context, SizeF size, const Dial& dial, const FacePalette& palette, int count,
               double tRef, bool reducedMotion)
{
    const double W = size.width(), H = size.height();
    for (int i = 0; i < count; ++i) {
        const double x = hash(2 * i + 1) * W;
        const double y = hash(2 * i + 7) * H;
        if (std::hypot(x - dial.cx, y - dial.cy) < starKeepOut * dial.R)
            continue;
        const double b = hash(3 * i + 5) * 0.45 + 0.18;
        double opacity = b;
        if (!reducedMotion)
            opacity += 0.15 * std::sin((hash(i) * 0.8 + 0.4) * tRef + i);
        opacity = std::clamp(opacity, 0.05, 0.8);
        const double s = hash(5 * i + 2) * 1.2 + 0.6;
        context.fill(Path::circle(PointF(x, y), s), Shading::color(palette.text.withOpacity(opacity)));
    }
}

// The zodiac wheel turned by the sun's ecliptic longitude, the current sign bold.
void drawZodiacWheel(GraphicsContext& context, const Dial& dial, const FacePalette& palette, double lambda,
                     const QString& sign)
{
    constexpr double degree = pi / 180;
    const double R = dial.R;
    const PointF C = dial.centre();
    const Shading rim = Shading::color(palette.accent.withOpacity(0.18));
    context.stroke(Path::circle(C, wheelInner * R), rim, 1);
    context.stroke(Path::circle(C, wheelOuter * R), rim, 1);
    Path boundaries;
    for (int j = 0; j < 12; ++j) {
        const double a = (30 * j - lambda) * degree;
        boundaries.move(dial.at(wheelInner * R, a));
        boundaries.addLine(dial.at(wheelBoundary * R, a));
    }
    context.stroke(boundaries, Shading::color(palette.accent.withOpacity(0.25)), 1);

    const QList<QString>& signs = Astro::zodiacSigns();
    const Font current = Font::system(currentGlyph * R, FontWeight::semibold);
    const Font other = Font::system(otherGlyph * R, FontWeight::light);
    for (int j = 0; j < 12; ++j) {
        const double a = (30 * j + 15 - lambda) * degree;
        // The zodiac symbols in text presentation, Aries (U+2648) to Pisces (U+2653).
        const QString glyph = QString(QChar(char16_t(0x2648 + j))) + QChar(char16_t(0xFE0E));
        const bool isCurrent = j < signs.size() && signs[j] == sign;
        context.draw(Text(glyph)
                         .font(isCurrent ? current : other)
                         .foregroundColor(isCurrent ? palette.text : palette.text.withOpacity(0.55)),
                     dial.at(wheelGlyphs * R, a));
    }
}

// In place of the wheel: the coming hours' temperatures as coloured arcs on the
// 24-hour dial, with a tick where rain is likely.
void drawHourlyRing(GraphicsContext& context, const Dial& dial, const FacePalette& palette,
                    const QList<WeatherData::HourPoint>& hourly, bool useUTC)
{
    const double R = dial.R;
    const PointF C = dial.centre();
    const Shading rim = Shading::color(palette.accent.withOpacity(0.16));
    context.stroke(Path::circle(C, wheelInner * R), rim, 1);
    context.stroke(Path::circle(C, wheelOuter * R), rim, 1);
    const QTimeZone calendar = ClockTime::calendar(useUTC);
    StrokeStyle band;
    band.lineWidth = hourlyBand * R;
    Path rainTicks;
    const qsizetype count = std::min<qsizetype>(hourly.size(), 24);
    for (qsizetype i = 0; i < count; ++i) {
        const WeatherData::HourPoint& point = hourly[i];
        const double a = (minuteOfDay(point.time, calendar) / 1440.0 - 0.5) * 2 * pi;
        Path arc;
        arc.move(dial.at(wheelGlyphs * R, a - pi / 24));
        for (int step = 1; step <= 8; ++step)
            arc.addLine(dial.at(wheelGlyphs * R, a - pi / 24 + step * pi / 96));
        // From blue at −10 °C and colder to red at 40 °C and warmer.
        const double u = (point.temperatureC + 10) / 50;
        const double hue = u < 1 ? (1 - std::max(u, 0.0)) * 0.6 : 0.0;
        context.stroke(arc, Shading::color(Color::hsb(hue, 0.72, 0.95).withOpacity(0.85)), band);
        if (point.precipProbability >= 40) {
            rainTicks.move(dial.at(rainTickOuter * R, a));
            rainTicks.addLine(dial.at(rainTickInner * R, a));
        }
    }
    if (!rainTicks.isEmpty())
        context.stroke(rainTicks, Shading::color(palette.text.withOpacity(0.55)), 1.5);
}

// The 24-hour horizon ring with its hour ticks (midnight at the bottom) and,
// on a full dial, NOON at the top.
void drawHorizonRing(GraphicsContext& context, const Dial& dial, double hr, const FacePalette& palette,
                     bool compact)
{
    const double R = dial.R;
    context.stroke(Path::circle(dial.centre(), hr), Shading::color(palette.accent.withOpacity(0.3)), 1.5);
    Path majorTicks;
    Path minorTicks;
    for (int i = 0; i < 24; ++i) {
        const double a = (i / 24.0 - 0.5) * 2 * pi;
        const bool major = i % 6 == 0;
        Path& ticks = major ? majorTicks : minorTicks;
        ticks.move(dial.at(hr - (major ? majorTick : minorTick) * R, a));
        ticks.addLine(dial.at(hr, a));
    }
    context.stroke(majorTicks, Shading::color(palette.accent.withOpacity(0.5)), 1.5);
    context.stroke(minorTicks, Shading::color(palette.accent.withOpacity(0.22)), 1);

    if (!compact) {
        context.draw(Text(u"NOON"_s)
                         .font(Font::system(noonSize * R, FontWeight::light, FontDesign::monospaced))
                         .foregroundColor(palette.text.withOpacity(0.55)),
                     PointF(dial.cx, dial.cy - (hr - noonInset * R)));
    }
}

// The sun on the horizon ring at a fraction of the day, glowing, with rays;
// `betweenGlowAndDisc` draws over the glow and under the disc.
void drawSun(GraphicsContext& context, const Dial& dial, double hr, const FacePalette& palette, double dayFraction,
             const std::function<void()>& betweenGlowAndDisc = {})
{
    const PointF sun = dial.at(hr, (dayFraction - 0.5) * 2 * pi);
    const double sr = sunRadius * dial.R;
    context.fill(Path::circle(sun, sunGlow * sr),
                 Shading::radialGradient(
                     Gradient({{palette.accent.withOpacity(0.55), 0}, {palette.accent.withOpacity(0), 1}}), sun, 0,
                     sunGlow * sr));
    if (betweenGlowAndDisc)
        betweenGlowAndDisc();
    context.fill(Path::circle(sun, sr), Shading::color(palette.text));
    Path rays;
    for (int k = 0; k < 8; ++k) {
        const double theta = k * pi / 4;
        rays.move(PointF(sun.x() + rayInner * sr * std::cos(theta), sun.y() + rayInner * sr * std::sin(theta)));
        rays.addLine(PointF(sun.x() + rayOuter * sr * std::cos(theta), sun.y() + rayOuter * sr * std::sin(theta)));
    }
    context.stroke(rays, Shading::color(palette.accent.withOpacity(0.7)), 1);
}

// A caption under the moon, the same words in the ground's colour (where it
// crosses the sun), where the face centres it and the size of its box.
struct Caption {
    Text text;
    Text inGround;
    PointF at;
    QSizeF box;
};

// Around midnight the sun rides the bottom of the horizon ring, between the
// two captions under the moon, and its glow would wash out their letters. A
// caption near the sun gets a soft backing: its glyphs cast shadows in the
// background colour, spread by a few tight blurs, drawn over the glow but
// under the sun's disc, so the letters keep dark ground right around them
// while the disc stays whole (the glyphs the shadows come from lie under the
// caption's own and brighten the dimmed moon line a little against the glow).
// The backing fades in as the glow nears the caption, and costs nothing while
// the sun is far away.
template <int Index>
void drawCaptionBacking(GraphicsContext& context, SizeF size, const Caption& caption, PointF sun, double sunReach,
                        const Color& background)
{
    const QSizeF box = caption.box;
    const double dx = std::max(std::abs(sun.x() - caption.at.x()) - box.width() / 2, 0.0);
    const double dy = std::max(std::abs(sun.y() - caption.at.y()) - box.height() / 2, 0.0);
    const double strength = std::clamp((1.5 * sunReach - std::hypot(dx, dy)) / (0.5 * sunReach), 0.0, 1.0);
    if (!(strength > 0) || !(box.height() > 0))
        return;
    // The blurs are the dearest thing on the face, and the sun creeps: the
    // backing is kept as a picture per caption and per step of its strength
    // (the steps an 8-bit alpha can show), so it is made again about once a
    // second while the caption's text or the sun's nearness changes.
    const int step = int(std::lround(strength * 255));
    if (step <= 0)
        return;
    const Color backing = background.withOpacity(step / 255.0);
    // Each pass blurs the glyphs and the passes before it, so the backing is
    // dense at the glyphs' edges and dies out within a few pixels; small
    // type still gets a point of it.
    const double spread = std::max(0.03 * box.height(), 1.0);
    // Three passes of the same blur; the box is centred on the caption's point.
    const Filter pass = Filter::shadow(backing, spread);
    const double reach = 3 * pass.reach() + 2;
    const RectF area(caption.at.x() - box.width() / 2 - reach, caption.at.y() - box.height() / 2 - reach,
                     box.width() + 2 * reach, box.height() + 2 * reach);
    struct BackingTag;
    using BackingKey = std::tuple<QString, int, QRgb, double>;
    const BackingKey key{caption.text.plainText(), step, background.toQColor().rgba(), box.height()};
    drawStillLayer<BackingTag, BackingKey>(context, size, area, key, [&](GraphicsContext& still) {
        still.drawLayer([&](GraphicsContext& layer) {
            layer.addFilter(pass);
            layer.addFilter(pass);
            layer.addFilter(pass);
            layer.draw(caption.text, caption.at);
        });
    });
}

// The moon in the middle: glow, disc, the lit part up to the terminator, craters.
void drawMoon(GraphicsContext& context, const Dial& dial, const FacePalette& palette, const Astro::MoonState& moon,
              bool southern)
{
    const double cx = dial.cx, cy = dial.cy;
    const PointF C = dial.centre();
    const double mr = moonRadius * dial.R;
    const Path disc = Path::circle(C, mr);
    const double al = moon.illumination * 0.22 + 0.1;
    context.fill(Path::circle(C, moonGlowOuter * mr),
                 Shading::radialGradient(Gradient({{palette.accent.withOpacity(al), 0},
                                                   {palette.accent.withOpacity(al * 0.4), 0.45},
                                                   {palette.accent.withOpacity(0), 1}}),
                                         C, moonGlowInner * mr, moonGlowOuter * mr));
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
            layer.fill(Path::circle(PointF(cx + crater.dx * mr, cy + crater.dy * mr), crater.radius * mr), shade);
    });
}


// What the picture of the wheel, the horizon ring and the moon depends on.
struct DialKey {
    FacePalette palette;
    QString variant;
    bool compact = false;
    double minute = 0;  // whole minutes since 2001, toward minus infinity
    QList<WeatherData::HourPoint> hourly;
    bool useUTC = false;
    double width = 0, height = 0;
    bool operator==(const DialKey&) const = default;
};

// The wheel (or the hourly ring), the horizon ring and the moon, as they stand at the key's minute.
void drawDialPicture(GraphicsContext& still, const DialKey& key)
{
    const bool minimal = key.variant == u"minimal"_s;
    const bool weatherVariant = key.variant == u"weather"_s;
    const bool southern = key.variant == u"southern"_s;
    const bool hasHourly = weatherVariant && !key.hourly.isEmpty();
    const Dial dial{0.5 * key.width, (key.compact ? compactCentreHeight : centreHeight) * key.height,
                    std::min(key.width, key.height) * (key.compact ? compactDialShare : dialShare)};
    const Date minuteStart(key.minute * 60);
    if (!key.compact && !minimal && !hasHourly)
        drawZodiacWheel(still, dial, key.palette, Astro::solarTerms(minuteStart).longitude, Astro::zodiac(minuteStart));
    if (hasHourly)
        drawHourlyRing(still, dial, key.palette, key.hourly, key.useUTC);
    drawHorizonRing(still, dial, (key.compact ? compactHorizon : horizon) * dial.R, key.palette, key.compact);
    // The moon and its glow lie well inside the ring the sun rides, so
    // drawing it before the sun changes nothing.
    drawMoon(still, dial, key.palette, Astro::moonState(minuteStart), southern);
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

    const Dial dial{0.5 * W, (compact ? compactCentreHeight : centreHeight) * H,
                    std::min(W, H) * (compact ? compactDialShare : dialShare)};
    const double R = dial.R;

    const ClockTime clock(date, env.useUTC);
    const int sod = clock.hour * 3600 + clock.minute * 60 + clock.second;
    const double frac = env.reducedMotion ? 0.0 : date.fractionOfSecond();
    const double tRef = date.secondsSinceReferenceDate;

    const Astro::MoonState moon = Astro::moonState(date);
    const QString sign = Astro::zodiac(date);

    // A stale reading is marked with its age; one too old to mean anything is none.
    const WeatherReading reading = weatherVariant ? WeatherReading::of(env.data, date) : WeatherReading();
    const WeatherData* weather = reading.weather ? &*reading.weather : nullptr;
    const bool hasHourly = weather && !weather->hourly.isEmpty();
    const double hr = (compact ? compactHorizon : horizon) * R;

    // The ground and the season's glow change with the season only; the wheel,
    // the horizon ring and the moon drift by far less than a pixel in a
    // minute. Both are kept as pictures and made again once a minute at most
    // (the wheel and the moon as they stand at the minute's start; while the
    // face runs, the coming minute's on a worker); a frame draws the twinkling
    // stars between them, then the sun and the captions.
    const double minuteIndex = std::floor(tRef / 60);
    struct SkyTag;
    using SkyKey = std::tuple<FacePalette, bool, int>;
    const Astro::Season season = Astro::season(date, !southern);
    drawStillLayer<SkyTag, SkyKey>(context, size, SkyKey{palette, minimal, int(season)}, [&](GraphicsContext& still) {
        still.fill(Path(RectF(0, 0, W, H)), Shading::color(palette.background));
        // A glow is one fill in a fresh layer, which composes exactly like a plain fill.
        if (!minimal)
            drawSeasonGlow(still, dial, palette, season);
    });
    drawStars(context, size, dial, palette, compact ? compactStarCount : minimal ? minimalStarCount : starCount, tRef,
              env.reducedMotion);

    struct DialTag;
    const auto dialKeyAt = [&](double minute) {
        return DialKey{palette, variant, compact, minute, hasHourly ? weather->hourly : QList<WeatherData::HourPoint>(),
                       env.useUTC, W, H};
    };
    const double dialReach = 1.1 * R;
    drawAheadPicture<DialTag, DialKey>(context, size,
                                       RectF(dial.cx - dialReach, dial.cy - dialReach, 2 * dialReach, 2 * dialReach),
                                       dialKeyAt(minuteIndex), dialKeyAt(minuteIndex + 1), drawDialPicture);

    const double cx = dial.cx, cy = dial.cy;
    const auto temperature = [&] {
        const QString age = reading.ageLabel();
        return QString::number(formattedTemperature(weather->temperatureC, env.temperatureFahrenheit).value) + u"°"_s
            + (age.isEmpty() ? QString() : u" · "_s + age);
    };

    // Captions under the moon: its phase, then the time with the temperature or the sign.
    QList<Caption> captions;
    if (!compact) {
        const QString moonLine =
            moon.name.toUpper() + u" · "_s + QString::number(nearestInteger(moon.illumination * 100)) + u"%"_s;
        const Text moonText =
            Text(moonLine).font(Font::system(moonLineSize * R, FontWeight::light)).tracking(moonLineTracking * R);
        const auto caption = [&](const Text& text, Color color, double y) {
            const Text drawn = text.foregroundColor(color);
            return Caption{drawn, text.foregroundColor(palette.background), PointF(cx, cy + y * R),
                           context.resolve(drawn).measure()};
        };
        captions.append(caption(moonText, palette.text.withOpacity(0.55), moonLineY));
        const Text timeText =
            Text(clock.timeString(env.twelveHour) + u" · "_s + (weather ? temperature() : sign.toUpper()))
                .font(Font::system(timeLineSize * R, FontWeight::regular, FontDesign::monospaced));
        captions.append(caption(timeText, palette.text, timeLineY));
    }

    // The sun rides the horizon ring once a day: midnight at the bottom, noon at the top.
    const double dayFraction = (sod + frac) / 86400;
    const PointF sun = dial.at(hr, (dayFraction - 0.5) * 2 * pi);
    drawSun(context, dial, hr, palette, dayFraction, [&] {
        if (captions.size() > 0)
            drawCaptionBacking<0>(context, size, captions[0], sun, sunGlow * sunRadius * R, palette.background);
        if (captions.size() > 1)
            drawCaptionBacking<1>(context, size, captions[1], sun, sunGlow * sunRadius * R, palette.background);
    });

    if (!compact) {
        // Light letters would vanish where a caption crosses the sun's white
        // disc: there they are inked again in the ground's colour, clipped to
        // the disc, so the line reads straight across the sun and the disc's
        // outline stays whole.
        const double sr = sunRadius * R;
        const RectF discBox(sun.x() - sr, sun.y() - sr, 2 * sr, 2 * sr);
        for (const Caption& caption : captions) {
            context.draw(caption.text, caption.at);
            const RectF captionBox(caption.at.x() - caption.box.width() / 2, caption.at.y() - caption.box.height() / 2,
                                   caption.box.width(), caption.box.height());
            if (!captionBox.intersects(discBox))
                continue;
            context.drawLayer([&](GraphicsContext& layer) {
                layer.clip(Path::circle(sun, sr));
                layer.draw(caption.inGround, caption.at);
            });
        }
    } else if (weather) {
        context.draw(Text(temperature())
                         .font(Font::system(compactTemperatureSize * R, FontWeight::medium, FontDesign::monospaced))
                         .foregroundColor(palette.text),
                     PointF(cx, cy + moonLineY * R));
    }
}

} // namespace horvex
