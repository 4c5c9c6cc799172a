#include "Faces/ElementsFace.h"

#include "Model/WeatherReading.h"
#include "Faces/FaceMath.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

struct Gauge {
    QString label;
    QString value;
    QString unit;
    QString category;
    double frac = 0;
    Color color;
};

constexpr double degrees = std::numbers::pi / 180;

// A reading as shown: the nearest whole number, halves away from zero. Readings
// with no whole-number form are pinned instead of converted (NaN shows 0, values
// beyond the 64-bit range the nearest end of it), as temperatures are.
QString shownNumber(double reading)
{
    const double rounded = std::round(reading);
    constexpr double limit = 9223372036854775808.0;  // 2^63
    qint64 value = 0;
    if (std::isnan(rounded))
        value = 0;
    else if (rounded >= limit)
        value = std::numeric_limits<qint64>::max();
    else if (rounded < -limit)
        value = std::numeric_limits<qint64>::min();
    else
        value = qint64(rounded);
    return QString::number(value);
}

Path ringArc(double x, double y, double r, double startDegrees, double endDegrees)
{
    Path path;
    path.addArc(PointF(x, y), r, startDegrees * degrees, endDegrees * degrees, false);
    return path;
}

// The 270° track open at the bottom and, over it, the filled share with its glow.
void drawRing(GraphicsContext& context, double x, double y, double r, double width, double frac, Color color,
              const FacePalette& palette)
{
    const double f = std::isnan(frac) ? 1.0 : std::clamp(frac, 0.0, 1.0);
    context.stroke(ringArc(x, y, r, 135, 405), Shading::color(palette.faint), StrokeStyle::round(width));
    if (f <= 0.001)
        return;
    const Path value = ringArc(x, y, r, 135, 135 + 270 * f);
    // Additive glow: where it crosses the track or another glow it brightens instead of covering.
    context.drawLayer([&](GraphicsContext& glow) {
        glow.setBlendMode(BlendMode::plusLighter);
        glow.stroke(value, Shading::color(color.withOpacity(0.35)), StrokeStyle::round(1.8 * width));
    });
    context.stroke(value, Shading::color(color), StrokeStyle::round(width));
}

Font semibold(double size)
{
    return Font::system(size, FontWeight::semibold, FontDesign::monospaced);
}

void drawGauge(GraphicsContext& context, const Gauge& g, double x, double y, double r, const FacePalette& palette,
               Color dimText)
{
    drawRing(context, x, y, r, std::max(0.18 * r, 3.0), g.frac, g.color, palette);

    context.draw(Text(g.label).font(semibold(0.2 * r)).tracking(0.05 * r).foregroundColor(dimText),
                 PointF(x, y - 1.55 * r), UnitPoint::center());

    const auto readingText = [&](double scale) {
        Text reading = Text(g.value).font(semibold(0.62 * r * scale)).foregroundColor(palette.text);
        if (!g.unit.isEmpty())
            reading += Text(g.unit).font(semibold(0.26 * r * scale)).foregroundColor(dimText);
        return reading;
    };
    // A long reading ("1013hPa") is set smaller so that it stays inside the ring.
    const double readingWidth = context.resolve(readingText(1)).measure().width();
    const double fit = readingWidth > 1.5 * r ? 1.5 * r / readingWidth : 1.0;
    context.draw(readingText(fit), PointF(x, y - 0.12 * r), UnitPoint::center());

    // A long category ("COMFORTABLE") likewise, rather than running under its own arc.
    const auto categoryText = [&](double scale) {
        return Text(g.category.toUpper())
            .font(semibold(0.22 * r * scale))
            .tracking(0.03 * r * scale)
            .foregroundColor(g.color);
    };
    const double categoryWidth = context.resolve(categoryText(1)).measure().width();
    const double categoryFit = categoryWidth > 1.5 * r ? 1.5 * r / categoryWidth : 1.0;
    context.draw(categoryText(categoryFit), PointF(x, y + 0.45 * r), UnitPoint::center());
}

// What stands for a number the data lacks.
QString missing()
{
    return u"\u2014"_s;
}

// A gauge whose reading the data lacks: an empty ring, a dash and no category.
Gauge missingGauge(const QString& label, Color color)
{
    return Gauge{label, missing(), QString(), QString(), 0, color};
}

QString firstMatch(double reading, std::initializer_list<std::pair<double, const char*>> belows, const char* otherwise)
{
    for (const auto& [limit, name] : belows)
        if (reading < limit)
            return QString::fromLatin1(name);
    return QString::fromLatin1(otherwise);
}

} // namespace

const FaceDescriptor& ElementsFace::descriptor()
{
    static const FaceDescriptor d(
        u"elements"_s, u"Elements"_s,
        u"An environment dashboard: air quality, UV, humidity and pressure as bare radial gauges around a central clock."_s,
        {}, {}, {FacePalette::instrumentPanel(), FacePalette::storm(), FacePalette::sky()}, FaceThemeBehavior::custom,
        FaceCadence::perSecond, WidgetTier::medium);
    return d;
}

QString ElementsFace::weekdayDateLine(Date date, const QTimeZone& calendar)
{
    static const QStringList weekdays{u"Sunday"_s,   u"Monday"_s, u"Tuesday"_s, u"Wednesday"_s,
                                      u"Thursday"_s, u"Friday"_s, u"Saturday"_s};
    static const QStringList months{u"January"_s, u"February"_s, u"March"_s,     u"April"_s,
                                    u"May"_s,     u"June"_s,     u"July"_s,      u"August"_s,
                                    u"September"_s, u"October"_s, u"November"_s, u"December"_s};
    // An instant without a calendar reading counts every component as 1.
    int weekday = 1, month = 1, day = 1;
    const QDateTime utc = date.toQDateTime();
    if (utc.isValid()) {
        const QDateTime local = utc.toTimeZone(calendar.isValid() ? calendar : QTimeZone::utc());
        const QDate d = local.date();
        if (d.isValid()) {
            weekday = d.dayOfWeek() % 7 + 1;  // Monday 1 ... Sunday 7 to Sunday 1 ... Saturday 7
            month = d.month();
            day = d.day();
        }
    }
    const QString weekdayName = weekday >= 1 && weekday <= 7 ? weekdays[weekday - 1] : QString();
    const QString monthName = month >= 1 && month <= 12 ? months[month - 1] : QString();
    return weekdayName + u" \u00B7 "_s + monthName + u' ' + QString::number(day);
}

void ElementsFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double W = size.width();
    const double H = size.height();
    if (!isDrawable(size))
        return;

    const FacePalette palette = env.vibrant ? env.palette.vibrantSafe() : env.palette;
    // A light background needs a darker amber to keep the warm readings legible,
    // dark enough to read 3:1 on it.
    const Color warm = palette.isLight ? shadedToRead(Color(0.78, 0.55, 0.10), palette.background) : HorvexTheme::amber();
    // On a light palette (Sky) the dim text is made just opaque enough to read.
    const Color dimText = opaqueEnoughToRead(palette.text.withOpacity(0.55), palette.background);

    context.fill(Path::rect(RectF(0, 0, W, H)), Shading::color(palette.background));

    // A reading the data lacks is shown as missing: its ring stays empty and a
    // dash stands for the number, so that nothing that was not measured looks
    // measured.
    // A stale reading is marked with its age; one too old to mean anything is none.
    const WeatherReading reading = WeatherReading::of(env.data, date);
    const WeatherData* weather = reading.weather ? &*reading.weather : nullptr;
    const QString age = reading.ageLabel();
    const std::optional<double> A = weather ? weather->aqi : std::nullopt;
    const std::optional<double> U = !weather ? std::nullopt : weather->uvIndex ? weather->uvIndex : weather->uvIndexMax;
    const std::optional<double> M = weather ? weather->humidityPct : std::nullopt;
    const std::optional<double> P = weather ? weather->pressureHpa : std::nullopt;

    const double a = A.value_or(0), u = U.value_or(0), m = M.value_or(0), p = P.value_or(0);
    const Gauge airQuality =
        A ? Gauge{u"AIR QUALITY"_s, shownNumber(a), QString(),
                  firstMatch(a, {{51, "Good"}, {101, "Moderate"}, {151, "Sensitive"}, {201, "Unhealthy"}}, "Hazardous"),
                  a / 200, a <= 50 ? palette.accent : warm}
          : missingGauge(u"AIR QUALITY"_s, palette.accent);
    const std::optional<FormattedTemperature> temp =
        weather ? std::optional(formattedTemperature(weather->temperatureC, env.temperatureFahrenheit)) : std::nullopt;
    const QString tempValue = temp ? QString::number(temp->value) : missing();
    const double D = std::min(W, H);
    const double cx = 0.5 * W;
    const ClockTime clock(date, env.useUTC);
    const QString time = clock.timeString(env.twelveHour);

    if (env.widgetCompact) {
        const double cy = 0.46 * H;
        drawRing(context, cx, cy, 0.4 * D, 0.05 * D, airQuality.frac, airQuality.color, palette);
        context.draw(Text(temp ? tempValue + u"\u00B0"_s : tempValue).font(semibold(0.3 * D)).foregroundColor(temp ? warm : dimText),
                     PointF(cx, cy - 0.04 * D), UnitPoint::center());
        if (!age.isEmpty())
            context.draw(Text(age).font(semibold(0.06 * D)).tracking(0.005 * D).foregroundColor(dimText),
                         PointF(cx, cy + 0.17 * D), UnitPoint::center());
        context.draw(Text(time).font(semibold(0.13 * D)).foregroundColor(palette.text), PointF(cx, 0.86 * H),
                     UnitPoint::center());
        return;
    }

    const Gauge uv = U ? Gauge{u"UV INDEX"_s, shownNumber(u), QString(),
                               firstMatch(u, {{3, "Low"}, {6, "Moderate"}, {8, "High"}, {11, "Very High"}}, "Extreme"),
                               u / 11, u < 3 ? palette.accent : warm}
                       : missingGauge(u"UV INDEX"_s, palette.accent);
    const Gauge humidity = M ? Gauge{u"HUMIDITY"_s, shownNumber(m), u"%"_s,
                                     firstMatch(m, {{30, "Dry"}, {60, "Comfortable"}, {75, "Humid"}}, "Muggy"),
                                     m / 100, palette.accent}
                             : missingGauge(u"HUMIDITY"_s, palette.accent);
    const Gauge pressure = P ? Gauge{u"PRESSURE"_s, shownNumber(p), u"hPa"_s,
                                     firstMatch(p, {{1000, "Low"}, {1023, "Steady"}}, "High"), (p - 980) / 60, dimText}
                             : missingGauge(u"PRESSURE"_s, dimText);

    const double r = 0.13 * D;
    drawGauge(context, airQuality, 0.18 * W, 0.22 * H, r, palette, dimText);
    drawGauge(context, uv, 0.82 * W, 0.22 * H, r, palette, dimText);
    drawGauge(context, humidity, 0.18 * W, 0.78 * H, r, palette, dimText);
    drawGauge(context, pressure, 0.82 * W, 0.78 * H, r, palette, dimText);

    context.draw(temp ? Text(tempValue).font(semibold(0.11 * D)).foregroundColor(warm)
                            + Text(temp->symbol).font(semibold(0.044 * D)).foregroundColor(dimText)
                      : Text(tempValue).font(semibold(0.11 * D)).foregroundColor(dimText),
                 PointF(cx, 0.28 * H), UnitPoint::center());
    context.draw(Text(u"TEMPERATURE"_s).font(semibold(0.024 * D)).tracking(0.01 * D).foregroundColor(dimText),
                 PointF(cx, 0.28 * H - 0.085 * D), UnitPoint::center());

    const qsizetype colonAt = time.indexOf(u':');
    const QString hours = colonAt < 0 ? time : time.left(colonAt);
    const QString minutes = colonAt < 0 ? QString() : time.mid(colonAt + 1);
    // The colon blinks with the seconds unless motion is to be kept down.
    const bool colonLit = env.reducedMotion || clock.second % 2 == 0;
    const auto timeText = [&](double scale) {
        const Font timeFont = semibold(0.2 * D * scale);
        Text text = Text(hours).font(timeFont).foregroundColor(palette.text)
            + Text(u":"_s).font(timeFont).foregroundColor(palette.accent.withOpacity(colonLit ? 1 : 0.32))
            + Text(minutes).font(timeFont).foregroundColor(palette.text);
        if (env.twelveHour)
            text += Text(clock.hour < 12 ? u" AM"_s : u" PM"_s).font(semibold(0.052 * D * scale)).foregroundColor(warm);
        return text;
    };
    // On squarer canvases the time at full size reaches over the lower gauges'
    // captions; it is then set just small enough to pass between them.
    const auto captionWidth = [&](const QString& label) {
        return context.resolve(Text(label).font(semibold(0.2 * r)).tracking(0.05 * r)).measure().width();
    };
    const double between = (0.82 * W - captionWidth(pressure.label) / 2)
        - (0.18 * W + captionWidth(humidity.label) / 2) - 0.04 * D;
    const double timeWidth = context.resolve(timeText(1)).measure().width();
    const double timeFit = timeWidth > between && between > 0 ? between / timeWidth : 1.0;
    context.draw(timeText(timeFit), PointF(cx, 0.52 * H), UnitPoint::center());

    // On squarer canvases a long date line ("Wednesday · September 30") reaches into
    // both lower gauges: it is then set just small enough to pass between their rings
    // (each reaching 1.16 r with its glow).
    const auto dateText = [&](double scale) {
        return Text(weekdayDateLine(date, ClockTime::calendar(env.useUTC)))
            .font(Font::system(0.038 * D * scale, FontWeight::regular))
            .foregroundColor(dimText);
    };
    const double dateRoom = (0.82 - 0.18) * W - 2 * 1.17 * r - 0.04 * D;
    const double dateWidth = context.resolve(dateText(1)).measure().width();
    const double dateFit = dateWidth > dateRoom && dateRoom > 0 ? dateRoom / dateWidth : 1.0;
    context.draw(dateText(dateFit), PointF(cx, 0.52 * H + 0.16 * D), UnitPoint::center());

    // Every reading of an old snapshot is as old as the rest: one line between the lower
    // gauges says when they were taken.
    if (!age.isEmpty())
        context.draw(Text(u"READINGS "_s + age).font(semibold(0.024 * D)).tracking(0.01 * D).foregroundColor(dimText),
                     PointF(cx, 0.78 * H), UnitPoint::center());
}

} // namespace horvex
