#include "Faces/DayArcFace.h"

#include "Faces/FaceMath.h"
#include "Faces/StillLayer.h"
#include "Model/Astro.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QRgba64>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

// ---- Proportions -------------------------------------------------------------
// Sizes are fractions of D, the canvas's shorter side; heights of the canvas's
// height H; the margin of its width W.

constexpr double timeSize = 0.16, compactTimeSize = 0.18;  // of D
constexpr double polarTimeY = 0.42, polarTitleY = 0.62, polarPhraseY = 0.70;  // of H
constexpr double polarTitleSize = 0.06, polarPhraseSize = 0.024;              // of D
constexpr double margin = 0.085;                                              // of W
constexpr double horizonY = 0.74, compactHorizonY = 0.66;  // of H
constexpr double peakY = 0.26, compactPeakY = 0.30;        // the arch's top, of H
constexpr double glowDepth = 0.22, glowHeight = 0.26, glowBelow = 0.04;  // the horizon glow, of H
constexpr int archSteps = 120;
constexpr double travelledHalo = 11, travelledCore = 4;  // points
// The travelled arc's halo is at most this many sun radii wide: on a small canvas
// (a medium widget) 11 points is wider than the sun itself, and its round end
// read as a second sun.
constexpr double haloPerSunRadius = 1.2;
constexpr double endpointDot = 4;  // points
constexpr double sunSize = 0.028, nightGlow = 0.035, nightDot = 0.008;  // of D
constexpr double timeHeight = 0.46, compactTimeHeight = 0.42;  // the time, of H
constexpr double secondsSize = 0.4, meridiemSize = 0.28, besideTime = 1.9;  // of the time's size
constexpr double rowY = 0.9;                    // the sunrise / sunset row, of H
constexpr double labelSize = 0.026, valueSize = 0.052;  // of D

struct Place {
    double lat;
    double lon;
    QString label;
};

// The data's place, or New York when the snapshot has none.
Place placeFor(const FaceEnvironment& env)
{
    if (env.data && env.data->location) {
        const GeoLocation& location = *env.data->location;
        return {location.lat, location.lon, location.label};
    }
    return {40.71, -74.01, u"New York"_s};
}

Font monoFont(double size, FontWeight weight)
{
    return Font::system(size, weight, FontDesign::monospaced);
}


// Where the arch runs: from sunrise on the left to sunset on the right, rising
// from the horizon to its peak.
struct Arch {
    double m, W, yH, yP;
    PointF at(double u) const { return PointF(m + u * (W - 2 * m), yH + (yP - yH) * std::sin(pi * u)); }
};

// Polar day or night: the time and which of the two it is, no arch.
void drawPolarDay(GraphicsContext& context, SizeF size, const FacePalette& palette, const Place& place,
                  const QString& timeString, double fs, bool polarDay)
{
    const double W = size.width(), H = size.height();
    const double D = std::min(W, H);
    context.draw(Text(timeString).font(monoFont(fs, FontWeight::semibold)).foregroundColor(palette.text),
                 PointF(W / 2, polarTimeY * H));
    context.draw(Text(polarDay ? u"MIDNIGHT SUN"_s : u"POLAR NIGHT"_s)
                     .font(monoFont(polarTitleSize * D, FontWeight::bold))
                     .foregroundColor(shadedToRead(HorvexTheme::amber(), palette.background)),
                 PointF(W / 2, polarTitleY * H));
    const QString phrase = polarDay ? u"SUN ABOVE THE HORIZON ALL DAY"_s : u"SUN BELOW THE HORIZON ALL DAY"_s;
    context.draw(Text(phrase + u" · "_s + place.label.toUpper())
                     .font(monoFont(polarPhraseSize * D, FontWeight::medium))
                     .foregroundColor(palette.text.withOpacity(0.55)),
                 PointF(W / 2, polarPhraseY * H));
}

// Light added to a light sky only turns it white: there the glows are laid
// over the ground instead of added to it.
BlendMode glowBlend(const FacePalette& palette)
{
    return palette.isLight ? BlendMode::normal : BlendMode::plusLighter;
}

// A warm glow rising from the horizon, the stronger the lower the sun.
//
// At 4K the glow's gradient, added row after row, and the dotted arch cost more than the rest of
// the frame, yet the arch changes only with the canvas and the palette, and the glow's colours
// only every few seconds (its stops in the colour's own steps): both are kept as pictures. Laid
// 1:1, a kept picture is the same pixels as the drawing made in place, save where a glow row is
// only partly covered (added light and partial cover round otherwise): those two rows at the
// glow's edges are drawn in place each frame.
struct HorizonGlowTag;
struct GlowKey {
    std::array<quint64, 3> stops{};
    double top = 0, bottom = 0, end = 0;
    friend bool operator==(const GlowKey&, const GlowKey&) = default;
};

void drawHorizonGlow(GraphicsContext& context, SizeF size, const Arch& arch, double intensity, BlendMode blend)
{
    const double W = size.width(), H = size.height();
    const Color amber = HorvexTheme::amber();
    const double yG = arch.yH - glowDepth * H;
    const double yEnd = arch.yH + glowBelow * H;
    const std::array<Color, 3> colors{amber.withOpacity(0), amber.withOpacity(0.06 * intensity),
                                      amber.withOpacity(0.18 * intensity)};
    const Shading glow = Shading::linearGradient(
        Gradient({{colors[0], 0}, {colors[1], 0.65}, {colors[2], 1}}), PointF(0, yG), PointF(0, yEnd));
    const RectF band(0, yG, W, glowHeight * H);
    // The glows add light to what lies below them.
    context.setBlendMode(blend);
    const std::optional<double> grid = context.pixelGridScale();
    const double scale = grid.value_or(0);
    const double top = std::ceil(band.top() * scale) / scale, bottom = std::floor(band.bottom() * scale) / scale;
    if (grid && bottom - top >= 1 / scale && std::isfinite(top) && std::isfinite(bottom)) {
        if (top > band.top())
            context.fill(Path(RectF(0, band.top(), W, top - band.top())), glow);
        const GlowKey key{{colors[0].toQColor().rgba64(), colors[1].toQColor().rgba64(),
                           colors[2].toQColor().rgba64()},
                          yG, bottom, yEnd};
        // The picture starts at the canvas's top left: the gradient is then found from the very
        // same coordinates as in place (shifted, they round a level apart here and there).
        drawStillLayer<HorizonGlowTag, GlowKey>(context, size, RectF(0, 0, W, bottom), key,
                                                [&](GraphicsContext& still) {
                                                    // Added to nothing, or laid over it: the same
                                                    // pixels, drawn as they are in place.
                                                    still.setBlendMode(blend);
                                                    still.fill(Path(RectF(0, top, W, bottom - top)), glow);
                                                });
        if (band.bottom() > bottom)
            context.fill(Path(RectF(0, bottom, W, band.bottom() - bottom)), glow);
    } else {
        context.fill(Path(band), glow);
    }
    context.setBlendMode(BlendMode::normal);
}

// The horizon line and the whole arch, dotted.
struct TrackTag;
struct TrackKey {
    Color faint;
    double m = 0, yH = 0, yP = 0;
    friend bool operator==(const TrackKey&, const TrackKey&) = default;
};

void drawHorizonAndTrack(GraphicsContext& context, SizeF size, const Arch& arch, const FacePalette& palette)
{
    Path horizon;
    horizon.move(PointF(0.5 * arch.m, arch.yH));
    horizon.addLine(PointF(arch.W - 0.5 * arch.m, arch.yH));
    context.stroke(horizon, Shading::color(palette.faint.withOpacity(0.7)), 1);
    const auto track = [&](GraphicsContext& g) {
        Path dots;
        for (int i = 0; i <= archSteps; ++i) {
            const PointF point = arch.at(i / double(archSteps));
            if (i == 0)
                dots.move(point);
            else
                dots.addLine(point);
        }
        StrokeStyle dotted = StrokeStyle::round(2);
        dotted.dash = {2, 9};
        g.stroke(dots, Shading::color(palette.faint.withOpacity(0.55)), dotted);
    };
    // The dots' round caps reach a point past the arch; a few points more hold any antialiasing.
    const RectF reach = RectF(PointF(arch.m, std::min(arch.yP, arch.yH)),
                              PointF(arch.W - arch.m, std::max(arch.yP, arch.yH)))
                            .normalized()
                            .adjusted(-4, -4, 4, 4);
    if (context.pixelGridScale())
        drawStillLayer<TrackTag, TrackKey>(context, size, reach, TrackKey{palette.faint, arch.m, arch.yH, arch.yP},
                                           track);
    else
        track(context);
}

// The part of the arch the sun has travelled today (pc of it), glowing.
void drawTravelled(GraphicsContext& context, const Arch& arch, double pc, double sunRadius, BlendMode blend)
{
    const Color amber = HorvexTheme::amber();
    const Color cyan = HorvexTheme::cyan();
    const long n = std::lround(archSteps * pc);
    const long k = n >= 3 ? n : 2;
    Path travelled;
    travelled.move(arch.at(0));
    for (long i = 1; i <= k; ++i)
        travelled.addLine(arch.at(double(i) * pc / double(k)));
    const double narrowing = std::min(1.0, haloPerSunRadius * sunRadius / travelledHalo);
    const StrokeStyle halo = StrokeStyle::round(travelledHalo * narrowing);
    StrokeStyle core = halo;
    core.lineWidth = travelledCore * narrowing;
    context.setBlendMode(blend);
    context.stroke(travelled, Shading::color(amber.withOpacity(0.35)), halo);
    // The gradient spans the whole arch, so the tip turns from amber toward cyan as the day goes on.
    context.stroke(travelled,
                   Shading::linearGradient(Gradient({{amber.withOpacity(0.55), 0},
                                                     {amber.withOpacity(0.95), 0.5},
                                                     {cyan.withOpacity(0.85), 1}}),
                                           PointF(arch.at(0).x(), 0), PointF(arch.at(1).x(), 0)),
                   core);
    context.setBlendMode(BlendMode::normal);
}

// The sun on the arch, pulsing gently unless motion is reduced (pulse 0).
void drawSun(GraphicsContext& context, PointF sun, double r, double pulse, BlendMode blend)
{
    const Color amber = HorvexTheme::amber();
    const double g = (3.4 + 0.35 * pulse) * r;
    context.setBlendMode(blend);
    context.fill(Path::circle(sun, g),
                 Shading::radialGradient(Gradient({{amber.withOpacity(0.5 + 0.12 * pulse), 0},
                                                   {amber.withOpacity(0.28), 0.4},
                                                   {amber.withOpacity(0), 1}}),
                                         sun, 0.5 * r, g));
    context.setBlendMode(BlendMode::normal);
    context.fill(Path::circle(sun, r), Shading::radialGradient(Gradient({{Color(1.0, 0.97, 0.90), 0},
                                                                          {Color(1.0, 0.90, 0.66), 0.5},
                                                                          {amber, 1}}),
                                                                sun, 0, r));
}

// At night: a faint marker on the horizon where the sun will rise or has set.
void drawNightMarker(GraphicsContext& context, PointF marker, double D, const FacePalette& palette)
{
    const double glow = nightGlow * D;
    context.setBlendMode(glowBlend(palette));
    context.fill(Path::circle(marker, glow),
                 Shading::radialGradient(
                     Gradient({{palette.faint.withOpacity(0.5), 0}, {palette.faint.withOpacity(0), 1}}), marker, 0,
                     glow));
    context.setBlendMode(BlendMode::normal);
    context.fill(Path::circle(marker, nightDot * D), Shading::color(palette.text.withOpacity(0.55)));
}

} // namespace

const FaceDescriptor& DayArcFace::descriptor()
{
    static const FaceDescriptor d(
        u"day-arc"_s, u"Day Arc"_s,
        u"The daylight window as an arc across the sky — sunrise to sunset, a glowing sun on its current position, and daylight remaining."_s,
        {}, {}, {FacePalette::daybreak(), FacePalette::sky(), FacePalette::deepSpace()}, FaceThemeBehavior::custom,
        FaceCadence::continuous, WidgetTier::medium);
    return d;
}

double DayArcFace::minutesOfDay(Date date, const QTimeZone& calendar)
{
    const int secOfDay = ClockTime::secondOfDay(date, calendar).value_or(0);
    return double(secOfDay / 60) + double(secOfDay % 60) / 60;
}

QString DayArcFace::clockText(double minutes, bool twelveHour)
{
    // Wrapped in floating point first, so that any finite value has a time of day.
    double rounded = std::isfinite(minutes) ? std::fmod(std::round(minutes), 1440.0) : 0.0;
    if (rounded < 0)
        rounded += 1440;
    const int m = int(rounded);
    const int h = m / 60;
    const int mm = m % 60;
    if (!twelveHour)
        return QString::asprintf("%02d:%02d", h, mm);
    const int hour12 = m < 720 ? h : h - 12;
    return QString::asprintf("%d:%02d ", hour12 == 0 ? 12 : hour12, mm) + (m < 720 ? u"AM"_s : u"PM"_s);
}

QString DayArcFace::durationText(double seconds)
{
    // NaN and negative durations show as nothing left; absurd lengths are capped
    // rather than overflowing the integer.
    const double clamped = std::isnan(seconds) ? 0.0 : std::clamp(std::floor(seconds), 0.0, 1.0e15);
    const qint64 s = qint64(clamped);
    return QString::asprintf("%lldh %02lldm %02llds", s / 3600, (s % 3600) / 60, s % 60);
}

void DayArcFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double W = size.width();
    const double H = size.height();
    if (!isDrawable(size))
        return;

    const FacePalette palette = env.vibrant ? env.palette.vibrantSafe() : env.palette;
    const Color amber = HorvexTheme::amber();
    const Color cyan = HorvexTheme::cyan();
    context.fill(Path(RectF(0, 0, W, H)), Shading::color(palette.background));

    const Place place = placeFor(env);
    const ClockTime clock(date, env.useUTC);
    const Astro::SolarDayState state = Astro::daylightState(date, place.lat, place.lon);

    const double D = std::min(W, H);
    const double fs = (env.widgetCompact ? compactTimeSize : timeSize) * D;
    const QString timeString = clock.timeString(env.twelveHour);

    if (state.kind() != Astro::SolarDayState::Kind::normal || !state.window()) {
        drawPolarDay(context, size, palette, place, timeString, fs, state == Astro::SolarDayState::polarDay());
        return;
    }

    // Sunrise and sunset as minutes on the user's clock (or UTC), not the place's own.
    const QTimeZone calendar = ClockTime::calendar(env.useUTC);
    const Astro::DaylightWindow& window = *state.window();
    const double rise = minutesOfDay(window.sunrise, calendar);
    const double shownSet = minutesOfDay(window.sunset, calendar);
    const double t = date.unixSeconds();
    const double frac = env.reducedMotion ? 0.0 : date.fractionOfSecond();
    const double clockNow = clock.hour * 60 + clock.minute + (clock.second + frac) / 60;
    // On a clock far from the place's own (UTC, or another zone) the daylight
    // window can run past midnight, its sunset minute falling before its sunrise
    // minute. It is then counted on past 24:00, and the small hours before that
    // sunset belong to the day that began with the previous sunrise; otherwise
    // the face would show night while the sun is up.
    const double set = shownSet < rise ? shownSet + 1440 : shownSet;
    const double now = set >= 1440 && clockNow < rise && clockNow + 1440 <= set ? clockNow + 1440 : clockNow;
    const bool isDay = rise <= now && now <= set;
    const bool beforeSunrise = now < rise;
    const double p = (now - rise) / std::max(set - rise, 1.0);
    const double pc = std::clamp(p, 0.0, 1.0);
    const double intensity = isDay ? 0.35 + 0.5 * std::max(0.0, 1 - std::sin(pi * pc)) : 0.12;

    const Arch arch{margin * W, W, (env.widgetCompact ? compactHorizonY : horizonY) * H,
                    (env.widgetCompact ? compactPeakY : peakY) * H};
    const double m = arch.m;

    const BlendMode blend = glowBlend(palette);
    const double sunRadius = sunSize * D;
    drawHorizonGlow(context, size, arch, intensity, blend);
    drawHorizonAndTrack(context, size, arch, palette);
    if (isDay && pc > 0)
        drawTravelled(context, arch, pc, sunRadius, blend);

    const Shading faint = Shading::color(palette.faint);
    context.fill(Path::circle(arch.at(0), endpointDot), faint);
    context.fill(Path::circle(arch.at(1), endpointDot), faint);

    if (isDay) {
        const double pulse = env.reducedMotion || !std::isfinite(t) ? 0.0 : 0.5 + 0.5 * std::sin(0.9 * t);
        drawSun(context, arch.at(pc), sunRadius, pulse, blend);
    } else {
        drawNightMarker(context, PointF(beforeSunrise ? arch.at(0).x() : arch.at(1).x(), arch.yH), D, palette);
    }

    // The time, with the seconds (and AM or PM) beside it. On a canvas near square the time is
    // wide for the arch, whose sides then run through its first and last digits: there it drops
    // into the arch's bowl, just far enough that the sun (and the glow right round it) passes
    // above its digits' corners (digits stand about 0.8 of the type's size), and no further than
    // a sun's width above the horizon. At night no sun passes.
    const ResolvedText time = context.resolve(Text(timeString).font(monoFont(fs, FontWeight::semibold)).foregroundColor(palette.text));
    double timeY = (env.widgetCompact ? compactTimeHeight : timeHeight) * H;
    if (isDay) {
        const QSizeF box = time.measure();
        const auto archAbove = [&](double x) {
            const double u = std::clamp((x - arch.m) / (arch.W - 2 * arch.m), 0.0, 1.0);
            return arch.yH + (arch.yP - arch.yH) * std::sin(pi * u);
        };
        const double digits = 0.4 * fs; // half their height
        const double clear = std::max(archAbove(W / 2 - box.width() / 2), archAbove(W / 2 + box.width() / 2)) + 1.5 * sunRadius;
        const double lowest = arch.yH - 2 * sunRadius - digits;
        timeY = std::max(timeY, std::min(clear + digits, lowest));
    }
    context.draw(time, PointF(W / 2, timeY));
    if (env.widgetCompact)
        return;

    const Color secondary = palette.text.withOpacity(0.55);
    // The small names over the readings (SUNRISE, SUNSET) read just under 3:1 in that colour on
    // the light palette: they are faded only as far as still reads.
    const Color labelInk = opaqueEnoughToRead(secondary, palette.background);
    // Amber and cyan read on the dark palettes; on a light one (Sky) the figures
    // set in them are darkened, keeping their hue, just enough to read.
    const Color amberText = shadedToRead(amber, palette.background);
    const Color cyanText = shadedToRead(cyan, palette.background);
    context.draw(Text(QString::asprintf("%02d", clock.second)).font(monoFont(secondsSize * fs, FontWeight::semibold)).foregroundColor(amberText),
                 PointF(W / 2 + besideTime * fs, timeY - 0.2 * fs), UnitPoint::leading());
    if (env.twelveHour) {
        context.draw(Text(clock.hour < 12 ? u"AM"_s : u"PM"_s)
                         .font(monoFont(meridiemSize * fs, FontWeight::regular))
                         .foregroundColor(secondary),
                     PointF(W / 2 + besideTime * fs, timeY + 0.28 * fs), UnitPoint::leading());
    }

    const double yB = rowY * H;
    const double ls = labelSize * D;
    double vs = valueSize * D;
    const double labelY = yB - 0.55 * vs;
    const double valueY = yB + 0.3 * vs;
    auto label = [&](const QString& text) {
        return Text(text).font(monoFont(ls, FontWeight::regular)).tracking(0.18 * ls).foregroundColor(labelInk);
    };
    auto value = [&](const QString& text, Color color) {
        return Text(text).font(monoFont(vs, FontWeight::semibold)).foregroundColor(color);
    };

    // Daylight left until this day's sunset, or the wait for sunrise: this day's
    // before it, and the same minute tomorrow once the sun has set.
    const double remaining = isDay ? (set - now) * 60 : beforeSunrise ? (rise - now) * 60 : (rise + 1440 - now) * 60;
    const QString glyph = isDay ? u"\u2600\uFE0E"_s : u"\u263E\uFE0E"_s;
    const QString riseText = clockText(rise, env.twelveHour);
    const QString setText = clockText(shownSet, env.twelveHour);
    const QString middleText = glyph + u"  "_s + durationText(remaining);
    // On narrow canvases (a square one with 12-hour times) the three values
    // would run into each other: they are then set just small enough to keep
    // a gap between the centred middle value and each side's.
    {
        const auto width = [&](const QString& text) { return context.resolve(value(text, amber)).measure().width(); };
        const double middleHalf = width(middleText) / 2;
        const double room = W / 2 - m - 0.03 * D;
        const double need = std::max(width(riseText), width(setText)) + middleHalf;
        if (need > room && room > 0)
            vs *= room / need;
    }

    context.draw(label(u"SUNRISE"_s), PointF(m, labelY), UnitPoint::leading());
    context.draw(value(riseText, amberText), PointF(m, valueY), UnitPoint::leading());
    context.draw(label(u"SUNSET"_s), PointF(W - m, labelY), UnitPoint::trailing());
    context.draw(value(setText, cyanText), PointF(W - m, valueY), UnitPoint::trailing());
    context.draw(label(isDay ? u"DAYLIGHT REMAINING"_s : u"UNTIL SUNRISE"_s), PointF(W / 2, labelY));
    context.draw(value(middleText, isDay ? palette.text : secondary),
                 PointF(W / 2, valueY));
}

} // namespace horvex
