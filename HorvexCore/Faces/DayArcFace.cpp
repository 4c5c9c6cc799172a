#include "Faces/DayArcFace.h"

#include "Model/Astro.h"
#include "Model/ClockTime.h"
#include "Platform/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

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

Path circle(PointF centre, double radius)
{
    return Path::ellipse(RectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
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
    if (!date.isFinite())
        return 0;
    const double whole = std::floor(date.unixSeconds());
    if (std::abs(whole) > 9.0e12)  // beyond any calendar
        return 0;
    const qint64 secs = qint64(whole);
    const int offset = calendar.isValid() ? calendar.offsetFromUtc(QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc())) : 0;
    qint64 secOfDay = (secs + offset) % 86400;
    if (secOfDay < 0)
        secOfDay += 86400;
    const qint64 hour = secOfDay / 3600;
    const qint64 minute = (secOfDay / 60) % 60;
    const qint64 second = secOfDay % 60;
    return double(hour * 60 + minute) + double(second) / 60;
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
    const double fs = (env.widgetCompact ? 0.18 : 0.16) * D;
    const QString timeString = clock.timeString(env.twelveHour);

    if (state.kind() != Astro::SolarDayState::Kind::normal || !state.window()) {
        const bool polarDay = state == Astro::SolarDayState::polarDay();
        context.draw(Text(timeString).font(monoFont(fs, FontWeight::semibold)).foregroundColor(palette.text),
                     PointF(W / 2, 0.42 * H));
        context.draw(Text(polarDay ? u"MIDNIGHT SUN"_s : u"POLAR NIGHT"_s)
                         .font(monoFont(0.06 * D, FontWeight::bold))
                         .foregroundColor(amber),
                     PointF(W / 2, 0.62 * H));
        const QString phrase = polarDay ? u"SUN ABOVE THE HORIZON ALL DAY"_s : u"SUN BELOW THE HORIZON ALL DAY"_s;
        context.draw(Text(phrase + u" · "_s + place.label.toUpper())
                         .font(monoFont(0.024 * D, FontWeight::medium))
                         .foregroundColor(palette.text.withOpacity(0.55)),
                     PointF(W / 2, 0.70 * H));
        return;
    }

    // Sunrise and sunset as minutes on the user's clock (or UTC), not the place's own.
    const QTimeZone calendar = ClockTime::calendar(env.useUTC);
    const Astro::DaylightWindow& window = *state.window();
    const double rise = minutesOfDay(window.sunrise, calendar);
    const double shownSet = minutesOfDay(window.sunset, calendar);
    const double t = date.unixSeconds();
    const double frac = env.reducedMotion || !std::isfinite(t) ? 0.0 : t - std::floor(t);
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

    const double m = 0.085 * W;
    const double yH = (env.widgetCompact ? 0.66 : 0.74) * H;
    const double yP = (env.widgetCompact ? 0.30 : 0.26) * H;
    const double yG = yH - 0.22 * H;
    auto arch = [&](double u) { return PointF(m + u * (W - 2 * m), yH + (yP - yH) * std::sin(pi * u)); };

    // The glows add light to what lies below them.
    context.setBlendMode(BlendMode::plusLighter);
    context.fill(Path(RectF(0, yG, W, 0.26 * H)),
                 Shading::linearGradient(Gradient({{amber.withOpacity(0), 0},
                                                   {amber.withOpacity(0.06 * intensity), 0.65},
                                                   {amber.withOpacity(0.18 * intensity), 1}}),
                                         PointF(0, yG), PointF(0, yH + 0.04 * H)));
    context.setBlendMode(BlendMode::normal);

    Path horizon;
    horizon.move(PointF(0.5 * m, yH));
    horizon.addLine(PointF(W - 0.5 * m, yH));
    context.stroke(horizon, Shading::color(palette.faint.withOpacity(0.7)), 1);

    Path track;
    for (int i = 0; i <= 120; ++i) {
        const PointF point = arch(i / 120.0);
        if (i == 0)
            track.move(point);
        else
            track.addLine(point);
    }
    StrokeStyle dotted;
    dotted.lineWidth = 2;
    dotted.lineCap = LineCap::round;
    dotted.dash = {2, 9};
    context.stroke(track, Shading::color(palette.faint.withOpacity(0.55)), dotted);

    if (isDay && pc > 0) {
        const long n = std::lround(120 * pc);
        const long k = n >= 3 ? n : 2;
        Path travelled;
        travelled.move(arch(0));
        for (long i = 1; i <= k; ++i)
            travelled.addLine(arch(double(i) * pc / double(k)));
        StrokeStyle halo;
        halo.lineWidth = 11;
        halo.lineCap = LineCap::round;
        StrokeStyle core = halo;
        core.lineWidth = 4;
        context.setBlendMode(BlendMode::plusLighter);
        context.stroke(travelled, Shading::color(amber.withOpacity(0.35)), halo);
        // The gradient spans the whole arch, so the tip turns from amber toward cyan as the day goes on.
        context.stroke(travelled,
                       Shading::linearGradient(Gradient({{amber.withOpacity(0.55), 0},
                                                         {amber.withOpacity(0.95), 0.5},
                                                         {cyan.withOpacity(0.85), 1}}),
                                               PointF(arch(0).x(), 0), PointF(arch(1).x(), 0)),
                       core);
        context.setBlendMode(BlendMode::normal);
    }

    const Shading faint = Shading::color(palette.faint);
    context.fill(circle(arch(0), 4), faint);
    context.fill(circle(arch(1), 4), faint);

    if (isDay) {
        const PointF sun = arch(pc);
        const double pulse = env.reducedMotion || !std::isfinite(t) ? 0.0 : 0.5 + 0.5 * std::sin(0.9 * t);
        const double r = 0.028 * D;
        const double g = (3.4 + 0.35 * pulse) * r;
        context.setBlendMode(BlendMode::plusLighter);
        context.fill(circle(sun, g),
                     Shading::radialGradient(Gradient({{amber.withOpacity(0.5 + 0.12 * pulse), 0},
                                                       {amber.withOpacity(0.28), 0.4},
                                                       {amber.withOpacity(0), 1}}),
                                             sun, 0.5 * r, g));
        context.setBlendMode(BlendMode::normal);
        context.fill(circle(sun, r), Shading::radialGradient(Gradient({{Color(1.0, 0.97, 0.90), 0},
                                                                        {Color(1.0, 0.90, 0.66), 0.5},
                                                                        {amber, 1}}),
                                                              sun, 0, r));
    } else {
        const PointF marker(beforeSunrise ? arch(0).x() : arch(1).x(), yH);
        const double glow = 0.035 * D;
        context.setBlendMode(BlendMode::plusLighter);
        context.fill(circle(marker, glow),
                     Shading::radialGradient(
                         Gradient({{palette.faint.withOpacity(0.5), 0}, {palette.faint.withOpacity(0), 1}}), marker, 0,
                         glow));
        context.setBlendMode(BlendMode::normal);
        context.fill(circle(marker, 0.008 * D), Shading::color(palette.text.withOpacity(0.55)));
    }

    const double timeY = (env.widgetCompact ? 0.42 : 0.46) * H;
    context.draw(Text(timeString).font(monoFont(fs, FontWeight::semibold)).foregroundColor(palette.text),
                 PointF(W / 2, timeY));
    if (env.widgetCompact)
        return;

    const Color secondary = palette.text.withOpacity(0.55);
    context.draw(Text(QString::asprintf("%02d", clock.second)).font(monoFont(0.4 * fs, FontWeight::semibold)).foregroundColor(amber),
                 PointF(W / 2 + 1.9 * fs, timeY - 0.2 * fs), UnitPoint::leading());
    if (env.twelveHour) {
        context.draw(Text(clock.hour < 12 ? u"AM"_s : u"PM"_s)
                         .font(monoFont(0.28 * fs, FontWeight::regular))
                         .foregroundColor(secondary),
                     PointF(W / 2 + 1.9 * fs, timeY + 0.28 * fs), UnitPoint::leading());
    }

    const double yB = 0.9 * H;
    const double ls = 0.026 * D;
    const double vs = 0.052 * D;
    const double labelY = yB - 0.55 * vs;
    const double valueY = yB + 0.3 * vs;
    auto label = [&](const QString& text) {
        return Text(text).font(monoFont(ls, FontWeight::regular)).tracking(0.18 * ls).foregroundColor(secondary);
    };
    auto value = [&](const QString& text, Color color) {
        return Text(text).font(monoFont(vs, FontWeight::semibold)).foregroundColor(color);
    };

    context.draw(label(u"SUNRISE"_s), PointF(m, labelY), UnitPoint::leading());
    context.draw(value(clockText(rise, env.twelveHour), amber), PointF(m, valueY), UnitPoint::leading());
    context.draw(label(u"SUNSET"_s), PointF(W - m, labelY), UnitPoint::trailing());
    context.draw(value(clockText(shownSet, env.twelveHour), cyan), PointF(W - m, valueY), UnitPoint::trailing());

    // Daylight left until this day's sunset, or the wait for sunrise: this day's
    // before it, and the same minute tomorrow once the sun has set.
    const double remaining = isDay ? (set - now) * 60 : beforeSunrise ? (rise - now) * 60 : (rise + 1440 - now) * 60;
    const QString glyph = isDay ? u"\u2600\uFE0E"_s : u"\u263E\uFE0E"_s;
    context.draw(label(isDay ? u"DAYLIGHT REMAINING"_s : u"UNTIL SUNRISE"_s), PointF(W / 2, labelY));
    context.draw(value(glyph + u"  "_s + durationText(remaining), isDay ? palette.text : secondary),
                 PointF(W / 2, valueY));
}

} // namespace horvex
