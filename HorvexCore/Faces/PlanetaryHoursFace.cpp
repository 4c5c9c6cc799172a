/*
 * Splits the time from one sunrise to the next into 24 planet-ruled hours and paints them as a
 * wheel with the current hour picked out. render takes the place from the environment, or New York
 * when there is none, and hands it to hours, which builds the segments from solar times;
 * activeIndex then finds the one holding the instant. The wheel goes through drawStillLayer under
 * a key, while the captions are drawn directly afterwards. Planet names tie the parts together:
 * the same strings select ruler, tint and drawn sign.
 */
#include "Faces/PlanetaryHoursFace.h"

#include "Faces/StillLayer.h"
#include "Model/Astro.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double degrees = pi / 180;

Path circle(PointF c, double r)
{
    return Path::ellipse(RectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
}

// The planets' signs as strokes. The packaged fonts reach none of them through
// the system or monospaced design, so they are drawn, in an em of `size`
// centred on the point.
void drawPlanetSymbol(GraphicsContext& context, const QString& planet, PointF at, double size, Color colour)
{
    const double s = size;
    const auto p = [&](double x, double y) { return PointF(at.x() + x * s, at.y() + y * s); };
    StrokeStyle style;
    style.lineWidth = 0.085 * s;
    style.lineCap = LineCap::round;
    style.lineJoin = LineJoin::round;
    const Shading paint = Shading::color(colour);
    const auto line = [&](Path& path, double x0, double y0, double x1, double y1) {
        path.move(p(x0, y0));
        path.addLine(p(x1, y1));
    };
    Path path;
    if (planet == QLatin1String("Sun")) {
        path.addEllipse(RectF(p(-0.3, -0.3), p(0.3, 0.3)));
        context.stroke(path, paint, style);
        context.fill(circle(at, 0.075 * s), paint);
        return;
    }
    if (planet == QLatin1String("Moon")) {
        // A crescent bulging to the right.
        const double r2 = std::hypot(0.14, 0.32);
        // Both arcs must meet at (0, 0.32) and (0, -0.32). The inner circle is centred 0.14 to the
        // left, so its radius is hypot(0.14, 0.32), about 0.35, and its end angle about 66
        // degrees; changing one offset alone would part the tips.
        const double a2 = std::atan2(0.32, 0.14);
        path.addArc(at, 0.32 * s, -pi / 2, pi / 2, false);
        path.addArc(p(-0.14, 0), r2 * s, a2, -a2, true);
        path.closeSubpath();
        context.fill(path, paint);
        return;
    }
    if (planet == QLatin1String("Venus")) {
        path.addEllipse(RectF(p(-0.2, -0.34), p(0.2, 0.06)));
        line(path, 0, 0.06, 0, 0.42);
        line(path, -0.14, 0.25, 0.14, 0.25);
    } else if (planet == QLatin1String("Mercury")) {
        path.addEllipse(RectF(p(-0.16, -0.2), p(0.16, 0.12)));
        line(path, 0, 0.12, 0, 0.42);
        line(path, -0.12, 0.28, 0.12, 0.28);
        Path horns;
        // A cup open at the top, whose lowest point, -0.33 + 0.13 = -0.2, touches the circle. Its
        // own path keeps it unconnected to the cross bar.
        horns.addArc(p(0, -0.33), 0.13 * s, pi, 0, true);
        context.stroke(horns, paint, style);
    } else if (planet == QLatin1String("Mars")) {
        const PointF c = p(-0.07, 0.08);
        path.addEllipse(RectF(c.x() - 0.21 * s, c.y() - 0.21 * s, 0.42 * s, 0.42 * s));
        path.move(PointF(c.x() + 0.21 * s * std::cos(-pi / 4), c.y() + 0.21 * s * std::sin(-pi / 4)));
        path.addLine(p(0.3, -0.3));
        line(path, 0.3, -0.3, 0.11, -0.3);
        line(path, 0.3, -0.3, 0.3, -0.11);
    } else if (planet == QLatin1String("Jupiter")) {
        path.move(p(-0.24, -0.22));
        path.addQuadCurve(p(-0.06, -0.04), p(0.0, -0.38));
        path.addLine(p(-0.26, 0.16));
        path.addLine(p(0.3, 0.16));
        line(path, 0.14, -0.34, 0.14, 0.4);
    } else if (planet == QLatin1String("Saturn")) {
        line(path, -0.12, -0.4, -0.12, 0.36);
        line(path, -0.26, -0.26, 0.04, -0.26);
        path.move(p(-0.12, 0.0));
        path.addQuadCurve(p(0.18, 0.06), p(0.2, -0.16));
        path.addQuadCurve(p(0.1, 0.3), p(0.16, 0.16));
        path.addQuadCurve(p(0.24, 0.38), p(0.08, 0.42));
    } else {
        context.draw(Text(QStringLiteral("?")).font(Font::system(size, FontWeight::bold, FontDesign::monospaced))
                         .foregroundColor(colour),
                     at);
        return;
    }
    context.stroke(path, paint, style);
}

// One cell of the wheel: along the outer arc from a0 to a1, then back along the inner arc. The
// opposite directions keep the outline from crossing itself.
Path ringSegment(PointF c, double R, double r, double a0, double a1)
{
    Path path;
    path.addArc(c, R, a0, a1, false);
    path.addArc(c, r, a1, a0, true);
    path.closeSubpath();
    return path;
}

} // namespace

const FaceDescriptor& PlanetaryHoursFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("planetary-hours"), QStringLiteral("Planetary Hours"),
        QStringLiteral("The Chaldean unequal-hour wheel: 24 planet-ruled hours from sunrise, with the active hour glowing."),
        {}, {},
        {FacePalette::bio(), FacePalette::mono(), FacePalette::sodium(), FacePalette::ember(), FacePalette::neon()},
        FaceThemeBehavior::custom, FaceCadence::perSecond, WidgetTier::large);
    return d;
}

// Rulership passes along this list from hour to hour and wraps after the Moon. The names are also
// the keys that dayRulers, color and drawPlanetSymbol use, so their spelling must agree.
const QStringList& PlanetaryHoursFace::chaldeanOrder()
{
    static const QStringList order{"Saturn", "Jupiter", "Mars", "Sun", "Venus", "Mercury", "Moon"};
    return order;
}

// Starts at Sunday = 0. It agrees with the hourly cycle: 24 hours advance seven planets by 24 % 7
// = 3 places, so the hour after Sunday's last falls to the Moon, Monday's ruler.
const QStringList& PlanetaryHoursFace::dayRulers()
{
    static const QStringList rulers{"Sun", "Moon", "Mars", "Mercury", "Jupiter", "Venus", "Saturn"};
    return rulers;
}

QString PlanetaryHoursFace::planetSymbol(const QString& planet)
{
    static const QHash<QString, QString> symbols = [] {
        QHash<QString, QString> table;
        table.reserve(7);
        table.insert(QStringLiteral("Saturn"), QString(QChar(0x2644)));
        table.insert(QStringLiteral("Jupiter"), QString(QChar(0x2643)));
        table.insert(QStringLiteral("Mars"), QString(QChar(0x2642)));
        table.insert(QStringLiteral("Sun"), QString(QChar(0x2609)));
        table.insert(QStringLiteral("Venus"), QString(QChar(0x2640)));
        table.insert(QStringLiteral("Mercury"), QString(QChar(0x263F)));
        table.insert(QStringLiteral("Moon"), QString(QChar(0x263D)));
        return table;
    }();
    return symbols.value(planet, QStringLiteral("?"));
}

Color PlanetaryHoursFace::color(const QString& planet)
{
    if (planet == QLatin1String("Saturn"))
        return Color::rgb255(138, 147, 168);
    if (planet == QLatin1String("Jupiter"))
        return Color::rgb255(245, 180, 65);
    if (planet == QLatin1String("Mars"))
        return Color::rgb255(255, 107, 92);
    if (planet == QLatin1String("Sun"))
        return Color::rgb255(255, 208, 106);
    if (planet == QLatin1String("Venus"))
        return Color::rgb255(124, 224, 192);
    if (planet == QLatin1String("Mercury"))
        return Color::rgb255(170, 182, 255);
    // The Moon has no test of its own; it shares this tint with any unknown name.
    return Color::rgb255(207, 232, 255);
}

// Finds the sunrise that opened the planetary day and the one that closes it, then cuts day and
// night into twelve equal parts each. A result holds exactly 24 segments in time order, which
// render relies on when indexing. If either solar day it needs has no window, there is no result.
std::optional<PlanetaryHoursFace::Hours> PlanetaryHoursFace::hours(Date t, double lat, double lon, const QTimeZone& zone)
{
    const Astro::SolarDayState today = Astro::daylightState(t, lat, lon);
    if (!today.window())
        return std::nullopt;
    const Date sunrise = today.window()->sunrise;
    const Date sunset = today.window()->sunset;
    Date start, set;
    std::optional<Date> nextRise;
    // From sunrise on, the night ends at tomorrow's sunrise. Before it, the instant still belongs
    // to the night that began yesterday: 03:00 with a 06:00 sunrise is counted from yesterday's
    // sunrise and sunset, and today's sunrise closes that night.
    if (t >= sunrise) {
        start = sunrise;
        set = sunset;
        const Astro::SolarDayState tomorrow = Astro::daylightState(t.addingTimeInterval(86400), lat, lon);
        if (tomorrow.window())
            nextRise = tomorrow.window()->sunrise;
    } else {
        const Astro::SolarDayState yesterday = Astro::daylightState(t.addingTimeInterval(-86400), lat, lon);
        if (!yesterday.window())
            return std::nullopt;
        start = yesterday.window()->sunrise;
        set = yesterday.window()->sunset;
        nextRise = sunrise;
    }
    if (!nextRise)
        return std::nullopt;
    // Lengths of day and night in seconds. Fourteen hours of daylight give day hours of 70
    // minutes; a ten-hour night gives 50.
    const double D = set.timeIntervalSince(start);
    const double N = nextRise->timeIntervalSince(set);

    // The day belongs to the weekday its sunrise fell on at the place. The
    // device's zone may be hours away from the place's, and the instant itself
    // crosses midnight within the night, so neither may name the day.
    const double meanSolarOffset = std::isfinite(lon) ? std::clamp(lon, -180.0, 180.0) * 240 : 0;
    // A degree of longitude is worth 240 seconds (86400 / 360), so -74.01 gives -17762, nearly
    // five hours behind UTC. The clamp keeps the offset within twelve hours either way, and a
    // longitude that is not finite counts as zero.
    const QTimeZone dayZone = zone.isValid() ? zone : QTimeZone(int(std::lround(meanSolarOffset)));
    // Weekdays 1 = Sunday ... 7 = Saturday; Qt counts Monday = 1 ... Sunday = 7.
    const int dayOfWeek = start.toQDateTime().toTimeZone(dayZone).date().dayOfWeek();
    // Sunday, 7 in Qt, becomes 1 and k = 0, the Sun; Wednesday, 3 in Qt, becomes 4 and k = 3,
    // Mercury.
    const int weekday = dayOfWeek % 7 + 1;
    const int k = (weekday - 1 + 7) % 7;
    Hours result;
    result.ruler = dayRulers().at(k);
    result.rise = start;
    result.set = set;
    // The first hour takes the day's own ruler. On a Sunday e = 3, so the hours run Sun, Venus,
    // Mercury, Moon and wrap at (3 + 4) % 7 = 0 to Saturn. The floor of zero keeps a failed
    // search, -1, from becoming an index.
    const int e = std::max<qsizetype>(0, chaldeanOrder().indexOf(result.ruler));
    result.segs.reserve(24);
    for (int i = 0; i < 24; ++i) {
        Seg seg;
        seg.planet = chaldeanOrder().at((e + i) % 7);
        double length;
        if (i < 12) {
            length = D / 12;
            // Counted from sunrise, and below from sunset, instead of from the previous end, so
            // rounding does not accumulate and hour 12 begins exactly at sunset.
            seg.start = start.addingTimeInterval(i * length);
            seg.day = true;
        } else {
            length = N / 12;
            seg.start = set.addingTimeInterval((i - 12) * length);
            seg.day = false;
        }
        seg.end = seg.start.addingTimeInterval(length);
        result.segs.push_back(seg);
    }
    return result;
}

QTimeZone PlanetaryHoursFace::placeZone(const GeoLocation& place)
{
    if (place.timeZoneIdentifier) {
        QTimeZone zone(place.timeZoneIdentifier->toUtf8());
        if (zone.isValid())
            return zone;
    }
    return QTimeZone();
}

int PlanetaryHoursFace::activeIndex(const Hours& hours, Date at)
{
    // The ranges are half-open: the instant at which one hour ends already belongs to the next.
    // Bounding by the list's size makes an empty Hours give -1.
    for (int i = 0; i < std::min<int>(24, int(hours.segs.size())); ++i)
        if (hours.segs[size_t(i)].start <= at && at < hours.segs[size_t(i)].end)
            return i;
    return -1;
}

QString PlanetaryHoursFace::durationText(double seconds)
{
    double m = std::round(seconds / 60);
    // The negated comparison also catches NaN, which compares false with everything, so neither it
    // nor a negative time reaches the integer cast.
    if (!(m >= 1))
        m = 0;
    const auto minutes = qint64(m);
    QString text;
    // 5400 seconds read "1H 30M", 3600 read "1H 0M", and 29 round down to "0M".
    if (minutes >= 60)
        text = QString::number(minutes / 60) + QStringLiteral("H ");
    return text + QString::number(minutes % 60) + QStringLiteral("M");
}

void PlanetaryHoursFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();
    const double m = std::min(w, h);
    const FacePalette& palette = env.palette;

    double lat = 40.71, lon = -74.01;
    QString label = QStringLiteral("New York");
    QTimeZone zone(QByteArrayLiteral("America/New_York"));
    if (env.data && env.data->location) {
        lat = env.data->location->lat;
        lon = env.data->location->lon;
        label = env.data->location->label;
        // Assigned even when invalid: keeping New York's zone for another place could name the
        // wrong weekday.
        zone = placeZone(*env.data->location);
    }

    const PointF c(0.5 * w, (env.widgetCompact ? 0.46 : 0.4) * h);
    // With the centre at 0.4 h, a wheel of 0.4 h on a landscape canvas would put its
    // outer ring (R + 4) over the top edge: the wheel shrinks just enough to keep the
    // ring whole, with a little air above it.
    const double R = std::min((env.widgetCompact ? 0.38 : 0.4) * m, c.y() - 4 - std::max(2.0, 0.01 * m));
    const double r = 0.52 * R;
    const double symbolRadius = (R + r) / 2;
    const double symbolSize = std::max(0.1 * R, 11.0);
    const double smallSize = std::max(std::min(0.034 * h, 0.03 * w), 10.0);

    const std::optional<Hours> day = hours(date, lat, lon, zone);
    // The notice replaces the whole wheel. It has to fill the background itself, because otherwise
    // that happens inside the kept picture.
    if (!day) {
        context.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(palette.background));
        const double T = (env.widgetCompact ? 0.08 : 0.05) * m;
        context.draw(Text(QStringLiteral("POLAR DAY/NIGHT"))
                         .font(Font::system(T, FontWeight::bold, FontDesign::monospaced))
                         .foregroundColor(palette.accent.withOpacity(0.7)),
                     c);
        context.draw(Text(label.toUpper())
                         .font(Font::system(smallSize, FontWeight::regular, FontDesign::monospaced))
                         .foregroundColor(palette.text.withOpacity(0.5)),
                     PointF(c.x(), c.y() + 1.8 * T));
        return;
    }

    const int active = activeIndex(*day, date);
    // The ring and the ruling planet change only when the planetary hour does:
    // kept as one picture per day's hours, active hour and palette.
    struct RingTag;
    using RingKey = std::tuple<int, QString, double, double, double, QRgb, QRgb, QRgb, bool>;
    // Whatever the drawing lambda reads must be reflected in this key; an input left out could
    // leave an outdated wheel on screen. The canvas size is handed over separately.
    const RingKey ringKey{active,
                          day->ruler,
                          day->rise.secondsSinceReferenceDate,
                          day->set.secondsSinceReferenceDate,
                          day->segs.empty() ? 0.0 : day->segs.back().end.secondsSinceReferenceDate,
                          palette.background.toQColor().rgba(),
                          palette.text.toQColor().rgba(),
                          palette.accent.toQColor().rgba(),
                          env.widgetCompact};
    drawStillLayer<RingTag, RingKey>(context, size, ringKey, [&](GraphicsContext& still) {
        still.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(palette.background));
        for (int i = 0; i < 24; ++i) {
            const Seg& seg = day->segs[size_t(i)];
            // Fifteen degrees an hour, clockwise, with -90 moving the start to twelve o'clock.
            // Sunrise is at the top, and hour 12 starts at 12 * 15 - 90 = 90 degrees, so sunset is
            // at the bottom, with day on the right half and night on the left. Cells are equal in
            // angle even though the hours differ in length.
            const double a0 = (i * 15 - 90) * degrees;
            const double a1 = ((i + 1) * 15 - 90) * degrees;
            const Path segment = ringSegment(c, R, r, a0, a1);
            const Color planet = color(seg.planet);
            if (i == active) {
                still.setBlendMode(BlendMode::plusLighter);
                still.fill(segment, Shading::color(planet.withOpacity(0.6)));
                still.setBlendMode(BlendMode::normal);
                still.fill(segment, Shading::color(planet));
            } else {
                still.fill(segment, Shading::color(planet.withOpacity(seg.day ? 0.2 : 0.1)));
            }
            still.stroke(segment, Shading::color(palette.background.withOpacity(0.8)), 1.5);
            const double mid = (a0 + a1) / 2;
            // On the active cell the sign takes the background colour, as the planet's own would
            // vanish against the full-strength fill.
            drawPlanetSymbol(still, seg.planet,
                             PointF(c.x() + symbolRadius * std::cos(mid), c.y() + symbolRadius * std::sin(mid)), symbolSize,
                             i == active ? palette.background : planet.withOpacity(0.85));
        }
        still.stroke(circle(c, R + 4), Shading::color(palette.text.withOpacity(0.25)), 1);

        if (active >= 0) {
            const Seg& seg = day->segs[size_t(active)];
            drawPlanetSymbol(still, seg.planet, PointF(c.x(), c.y() - 0.05 * r), std::max(0.7 * r, 30.0),
                             color(seg.planet));
        }
    });

    // The captions include a countdown that changes within the hour, so they stay outside the kept
    // picture; widget rendering ends with the wheel alone.
    if (env.widgetRendering)
        return;
    QString line1, line2;
    if (active >= 0) {
        const Seg& seg = day->segs[size_t(active)];
        line1 = QStringLiteral("HOUR OF ") + seg.planet.toUpper() + QStringLiteral(" \u00B7 ") +
                durationText(seg.end.timeIntervalSince(date)) + QStringLiteral(" LEFT");
        // Index 0 is day hour 1 and index 12 is night hour 1, hence + 1 and - 11.
        line2 = (seg.day ? QStringLiteral("DAY HOUR ") + QString::number(active + 1)
                         : QStringLiteral("NIGHT HOUR ") + QString::number(active - 11)) +
                QStringLiteral(" \u00B7 DAY OF ") + day->ruler.toUpper();
    } else {
        line1 = QStringLiteral("--");
        line2 = label.toUpper();
    }
    if (env.widgetCompact) {
        // A long planet name at this size outruns a small square widget; the
        // line then shrinks until it fits rather than being cut at the edges.
        double size = 0.075 * m;
        // Holds size by reference, so the call after the correction builds the text at the reduced
        // size: a width of 240 on a canvas 200 wide scales it by 192 / 240 = 0.8.
        const auto line = [&] {
            return Text(line1).font(Font::system(size, FontWeight::bold, FontDesign::monospaced)).foregroundColor(palette.text);
        };
        const double width = context.resolve(line()).measure().width();
        if (width > 0.96 * w && width > 0)
            size *= 0.96 * w / width;
        context.draw(line(), PointF(0.5 * w, 0.9 * h));
        return;
    }
    const double L = std::max(std::min(0.052 * h, 0.046 * w), 13.0);
    context.draw(Text(line1).font(Font::system(L, FontWeight::bold, FontDesign::monospaced)).foregroundColor(palette.text),
                 PointF(0.5 * w, 0.86 * h));
    context.draw(Text(line2)
                     .font(Font::system(smallSize, FontWeight::regular, FontDesign::monospaced))
                     .tracking(0.14 * smallSize)
                     .foregroundColor(palette.accent.withOpacity(0.9)),
                 PointF(0.5 * w, 0.86 * h + 1.4 * L));
}

} // namespace horvex
