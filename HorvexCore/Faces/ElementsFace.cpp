#include "Faces/ElementsFace.h"

#include "Model/ClockTime.h"
#include "Platform/GraphicsContext.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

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
    // A light background needs a darker amber to keep the warm readings legible.
    const Color warm = palette.isLight ? Color(0.78, 0.55, 0.10) : HorvexTheme::amber();
    const Color dimText = palette.text.withOpacity(0.55);

    context.fill(Path::rect(RectF(0, 0, W, H)), Shading::color(palette.background));

    // Every reading has a typical value to stand in when the data lacks it, so
    // the dashboard is always complete.
    const WeatherData* weather = env.data && env.data->weather ? &*env.data->weather : nullptr;
    const double A = weather && weather->aqi ? *weather->aqi : 32;
    const double U = weather && weather->uvIndex ? *weather->uvIndex
                   : weather && weather->uvIndexMax ? *weather->uvIndexMax
                                                     : 4;
    const double M = weather && weather->humidityPct ? *weather->humidityPct : 58;
    const double P = weather && weather->pressureHpa ? *weather->pressureHpa : 1014;
    const double T = weather ? weather->temperatureC : 14;

    const Gauge airQuality{u"AIR QUALITY"_s, shownNumber(A), QString(),
                           firstMatch(A, {{51, "Good"}, {101, "Moderate"}, {151, "Sensitive"}, {201, "Unhealthy"}},
                                      "Hazardous"),
                           A / 200, A <= 50 ? palette.accent : warm};
    const FormattedTemperature temp = formattedTemperature(T, env.temperatureFahrenheit);
    const double D = std::min(W, H);
    const double cx = 0.5 * W;
    const ClockTime clock(date, env.useUTC);
    const QString time = clock.timeString(env.twelveHour);

    if (env.widgetCompact) {
        const double cy = 0.46 * H;
        drawRing(context, cx, cy, 0.4 * D, 0.05 * D, airQuality.frac, airQuality.color, palette);
        context.draw(Text(QString::number(temp.value) + u"\u00B0"_s).font(semibold(0.3 * D)).foregroundColor(warm),
                     PointF(cx, cy - 0.04 * D), UnitPoint::center());
        context.draw(Text(time).font(semibold(0.13 * D)).foregroundColor(palette.text), PointF(cx, 0.86 * H),
                     UnitPoint::center());
        return;
    }

    const Gauge uv{u"UV INDEX"_s, shownNumber(U), QString(),
                   firstMatch(U, {{3, "Low"}, {6, "Moderate"}, {8, "High"}, {11, "Very High"}}, "Extreme"), U / 11,
                   U < 3 ? palette.accent : warm};
    const Gauge humidity{u"HUMIDITY"_s, shownNumber(M), u"%"_s,
                         firstMatch(M, {{30, "Dry"}, {60, "Comfortable"}, {75, "Humid"}}, "Muggy"), M / 100,
                         palette.accent};
    const Gauge pressure{u"PRESSURE"_s, shownNumber(P), u"hPa"_s,
                         firstMatch(P, {{1000, "Low"}, {1023, "Steady"}}, "High"), (P - 980) / 60, dimText};

    const double r = 0.13 * D;
    drawGauge(context, airQuality, 0.18 * W, 0.22 * H, r, palette, dimText);
    drawGauge(context, uv, 0.82 * W, 0.22 * H, r, palette, dimText);
    drawGauge(context, humidity, 0.18 * W, 0.78 * H, r, palette, dimText);
    drawGauge(context, pressure, 0.82 * W, 0.78 * H, r, palette, dimText);

    context.draw(Text(QString::number(temp.value)).font(semibold(0.11 * D)).foregroundColor(warm)
                     + Text(temp.symbol).font(semibold(0.044 * D)).foregroundColor(dimText),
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
}

} // namespace horvex
