#include "Faces/QuellorSkyFace.h"

#include "Faces/FaceMath.h"
#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <utility>
#include <tuple>

namespace horvex {

namespace {

struct SkyStop {
    double hour;
    std::array<int, 3> zenith;
    std::array<int, 3> horizon;
};

// Night, dawn, day, dusk and night again; the last stop closes the day on the first.
constexpr std::array<SkyStop, 11> kSkyStops{{
    {0.0, {8, 10, 28}, {16, 18, 44}},
    {4.5, {14, 16, 40}, {44, 36, 70}},
    {6.0, {62, 56, 104}, {228, 140, 130}},
    {7.5, {120, 150, 210}, {250, 196, 156}},
    {10.0, {78, 142, 214}, {176, 214, 240}},
    {13.0, {56, 126, 212}, {156, 204, 240}},
    {16.5, {70, 130, 200}, {206, 200, 210}},
    {18.0, {88, 96, 168}, {250, 168, 110}},
    {19.5, {54, 48, 104}, {220, 110, 96}},
    {21.0, {22, 22, 60}, {70, 50, 90}},
    {24.0, {8, 10, 28}, {16, 18, 44}},
}};

Color blend(const std::array<int, 3>& a, const std::array<int, 3>& b, double s)
{
    auto mix = [s](int x, int y) { return (x + (y - x) * s) / 255.0; };
    return Color(mix(a[0], b[0]), mix(a[1], b[1]), mix(a[2], b[2]));
}

Color lerp(const Color& a, const Color& b, double f)
{
    return Color(a.red + (b.red - a.red) * f, a.green + (b.green - a.green) * f, a.blue + (b.blue - a.blue) * f,
                 a.opacity + (b.opacity - a.opacity) * f);
}

// The white lettering reads on the night sky but not on the pale day sky. There the sky deepens
// evenly towards the bottom, across the whole width: clear above the lettering, then a soft ramp
// to a veil that lies behind all of it, down to the bottom edge. The veil is the sky's own zenith
// colour (darkened only as far as it must be for the lettering to read on it), so the lower sky
// takes the upper sky's deeper shade rather than a tint of another hue. Its strength is what the
// lightest ground behind the lettering (sky, haze, a passing cloud, the sun's glow) needs for the
// faintest line (white at 0.85) to read; where the sky is dark enough there is none. One even
// veil, rather than a shade cast around each glyph, leaves the sky beside the strokes as dark as
// the sky under them.
bool whiteReads(const Color& ground)
{
    return Color::contrastRatio(Color::white().withOpacity(0.85).over(ground), ground) >= 3.6;
}

Color veilColour(const Color& zenith)
{
    const auto toward = [&](double t) { return Color(zenith.red * (1 - t), zenith.green * (1 - t), zenith.blue * (1 - t)); };
    // Somewhat deeper than the bare minimum, so that a veil over a light ground need not be whole.
    const auto deepEnough = [&](double t) {
        const Color c = toward(t);
        return Color::contrastRatio(Color::white().withOpacity(0.85).over(c), c) >= 5;
    };
    double low = 0, high = 1;
    if (deepEnough(0))
        return zenith;
    for (int i = 0; i < 12; ++i) {
        const double mid = (low + high) / 2;
        (deepEnough(mid) ? high : low) = mid;
    }
    return toward(high);
}

double veilStrength(const Color& veil, const QList<Color>& grounds)
{
    const auto reads = [&](double strength) {
        for (const Color& sky : grounds)
            if (!whiteReads(veil.withOpacity(strength).over(sky)))
                return false;
        return true;
    };
    if (reads(0))
        return 0;
    double low = 0, high = 1;
    for (int i = 0; i < 12; ++i) {
        const double mid = (low + high) / 2;
        (reads(mid) ? high : low) = mid;
    }
    return high;
}

// Where the lettering goes and what it says, worked out before anything is drawn.
struct LabelLayout {
    bool compact = false;
    Text time;
    PointF timeAt;
    Text suffix, date; // with their colours; none in a widget
    PointF suffixAt, dateAt;
    // The lettering's block, and where the veil behind it starts to ramp up and is whole.
    RectF block;
    double veilFrom = 0, veilFull = 0;
    Color veilShade;
    double veil = 0; // its strength; none until the sky behind is known
    // The sun's or moon's disc, left out of the veil when it lies clear of the lettering: the
    // deeper sky does not dull the body itself.
    std::optional<std::pair<PointF, double>> disc;
    // The highest point the lettering and its veil may reach.
    double top = 0;
};

LabelLayout layoutTimeLabel(GraphicsContext& context, double w, double h, const ClockTime& time,
                            const FaceEnvironment& env)
{
    LabelLayout layout;
    const double m = std::min(w, h);
    const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
    const QString label = QString::asprintf("%d:%02d", hour12, time.minute);
    const QString suffix = time.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");

    double y = env.widgetCompact ? 0.5 * h : 0.82 * h;
    const double s = env.widgetCompact ? 0.3 * m : std::min(0.4 * h, 0.21 * w);
    const Text timeText = Text(label).font(Font::system(s, FontWeight::thin, FontDesign::serif));
    layout.time = timeText;
    const QSizeF timeBox = context.resolve(timeText).measure();
    // The veil is whole a little above the time's box and ramps up over most of its height.
    const auto veilAbove = [&](double blockTop) {
        layout.veilFull = std::max(blockTop - 0.1 * timeBox.height(), 0.0);
        layout.veilFrom = std::max(layout.veilFull - 0.7 * timeBox.height(), 0.0);
    };
    if (env.widgetCompact) {
        layout.compact = true;
        layout.timeAt = PointF(w / 2, y);
        layout.block = RectF(w / 2 - timeBox.width() / 2, y - timeBox.height() / 2, timeBox.width(), timeBox.height());
        layout.top = y - timeBox.height() / 2 - 0.1 * s;
        veilAbove(layout.block.top());
        return layout;
    }

    const double a = std::max(0.1 * s, 11.0);
    const double e = std::max(0.022 * m, 10.0);
    const Text suffixLine = Text(suffix).font(Font::system(a, FontWeight::light)).tracking(0.3 * a);
    const Text dateLine =
        Text(QuellorSkyFace::dateLine(time.date, env.useUTC)).font(Font::system(e, FontWeight::light)).tracking(0.34 * e);
    layout.suffix = suffixLine.foregroundColor(Color::white().withOpacity(0.85));
    layout.date = dateLine.foregroundColor(Color::white().withOpacity(0.9));
    const QSizeF dateBox = context.resolve(layout.date).measure();
    // On canvases wider than about 5:4 the date line (and on 16:9 the suffix
    // too) would fall below the bottom edge; the block then rises just enough
    // for the date line to stay whole, half its size clear of the edge.
    const double dateBottom = y + 0.4 * s + 1.7 * a + e + dateBox.height() / 2;
    const double limit = h - 0.5 * e;
    if (dateBottom > limit)
        y -= dateBottom - limit;
    const double y1 = y + 0.4 * s + a;
    layout.timeAt = PointF(w / 2, y);
    layout.suffixAt = PointF(w / 2, y1);
    layout.dateAt = PointF(w / 2, y1 + 0.7 * a + e);
    layout.top = y - timeBox.height() / 2 - 0.1 * s;
    const double blockWidth = std::max(timeBox.width(), dateBox.width());
    const double blockTop = y - timeBox.height() / 2;
    const double blockBottom = y1 + 0.7 * a + e + dateBox.height() / 2;
    layout.block = RectF(w / 2 - blockWidth / 2, blockTop, blockWidth, blockBottom - blockTop);
    veilAbove(blockTop);
    return layout;
}

void drawVeil(GraphicsContext& context, double w, double h, const LabelLayout& layout)
{
    if (layout.veil <= 0 || layout.veilFrom >= h)
        return;
    // A smooth ramp (no edge where it starts or where it is whole), then even to the bottom.
    const double span = h - layout.veilFrom;
    const double whole = std::clamp((layout.veilFull - layout.veilFrom) / span, 0.0, 1.0);
    QList<Gradient::Stop> stops;
    constexpr int steps = 8;
    for (int i = 0; i <= steps; ++i) {
        const double c = double(i) / steps;
        stops.append({layout.veilShade.withOpacity(layout.veil * c * c * (3 - 2 * c)), whole * c});
    }
    if (whole < 1)
        stops.append({layout.veilShade.withOpacity(layout.veil), 1});
    Path veil(RectF(0, layout.veilFrom, w, span));
    if (layout.disc) {
        // Wound against the rectangle, the circle is a hole in it.
        const auto& [centre, radius] = *layout.disc;
        veil.move(PointF(centre.x() + radius, centre.y()));
        veil.addArc(centre, radius, 0, -2 * std::numbers::pi, true);
        veil.closeSubpath();
    }
    context.fill(veil, Shading::linearGradient(Gradient(stops), PointF(0, layout.veilFrom), PointF(0, h)));
}

void drawTimeLabel(GraphicsContext& context, SizeF size, const LabelLayout& layout)
{
    drawVeil(context, size.width(), size.height(), layout);
    const PointF at = layout.timeAt;
    context.draw(layout.time.foregroundColor(Color(0, 0, 0, 0.28)), PointF(at.x() + 1, at.y() + 2), UnitPoint::center());
    context.draw(layout.time.foregroundColor(Color::white()), at, UnitPoint::center());
    if (layout.compact)
        return;
    context.draw(layout.suffix, layout.suffixAt, UnitPoint::center());
    context.draw(layout.date, layout.dateAt, UnitPoint::center());
}

} // namespace

const FaceDescriptor& QuellorSkyFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("quellor-sky"), QStringLiteral("Quellor Sky"),
        QStringLiteral("A full-bleed sky that tracks the real time of day, with the sun or moon arcing overhead."), {},
        {}, {FacePalette::daybreak(), FacePalette::sky(), FacePalette::moonlight()}, FaceThemeBehavior::fixed,
        FaceCadence::continuous, WidgetTier::small);
    return d;
}

double QuellorSkyFace::skyHash(int n)
{
    return sineHash(double(n) * 12.9898);
}

QuellorSkyFace::SkyColors QuellorSkyFace::skyColors(double hour)
{
    for (size_t i = 0; i + 1 < kSkyStops.size(); ++i) {
        const SkyStop& first = kSkyStops[i];
        const SkyStop& second = kSkyStops[i + 1];
        if (first.hour <= hour && hour <= second.hour) {
            const double span = second.hour - first.hour;
            const double c = span > 1e-9 ? (hour - first.hour) / span : 0.0;
            const double s = c * c * (3 - 2 * c);
            return {blend(first.zenith, second.zenith, s), blend(first.horizon, second.horizon, s)};
        }
    }
    return {Color::rgb255(8, 10, 28), Color::rgb255(16, 18, 44)};
}

QuellorSkyFace::CelestialPosition QuellorSkyFace::celestialPosition(double hour)
{
    const bool isDay = 6 <= hour && hour < 18;
    double p;
    if (isDay) {
        p = (hour - 6) / 12;
    } else {
        const double shifted = hour < 6 ? hour + 24 : hour;
        p = (shifted - 18) / 12;
    }
    const double altitude = std::sin(p * std::numbers::pi);
    return {isDay, 0.08 + 0.84 * p, 0.82 - 0.7 * altitude, altitude};
}

QString QuellorSkyFace::dateLine(Date date, bool useUTC)
{
    static const std::array<const char*, 7> weekdays{"Sunday", "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};
    static const std::array<const char*, 12> months{"January", "February", "March",     "April",
                                                    "May",     "June",     "July",      "August",
                                                    "September", "October", "November", "December"};
    // Without a calendar reading (a non-finite instant) every component counts as 1.
    int weekday = 1, month = 1, day = 1;
    const QDateTime dt = date.isFinite() ? date.toQDateTime() : QDateTime();
    if (dt.isValid()) {
        const QDate local = dt.toTimeZone(ClockTime::calendar(useUTC)).date();
        if (local.isValid()) {
            weekday = local.dayOfWeek() % 7 + 1;  // Sunday is 1
            month = local.month();
            day = local.day();
        }
    }
    const QString weekdayName =
        weekday >= 1 && weekday <= 7 ? QString::fromLatin1(weekdays[size_t(weekday - 1)]).toUpper() : QString();
    const QString monthName =
        month >= 1 && month <= 12 ? QString::fromLatin1(months[size_t(month - 1)]).toUpper() : QString();
    return weekdayName + QStringLiteral(" \u00B7 ") + monthName + QLatin1Char(' ') + QString::number(day);
}

void QuellorSkyFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double w = size.width();
    const double h = size.height();
    if (!isDrawable(size))
        return;
    const double m = std::min(w, h);
    const ClockTime time(date, env.useUTC);
    const RectF canvas(0, 0, w, h);

    if (env.widgetRendering && env.vibrant) {
        context.fill(Path(canvas), Shading::color(Color::black()));
        drawTimeLabel(context, size, layoutTimeLabel(context, w, h, time, env));
        return;
    }

    const double H = std::fmod(time.hour + time.minute / 60.0 + time.second / 3600.0, 24.0);
    double daylight = 1;
    if (H < 5.5 || H > 19.5)
        daylight = 0;
    else if (H < 7.5)
        daylight = (H - 5.5) * 0.5;
    else if (H > 17.5)
        daylight = 1 - (H - 17.5) * 0.5;
    const double night = 1 - daylight;
    const double t = (env.reducedMotion || !date.isFinite()) ? 0.0 : date.secondsSinceReferenceDate;

    // Sky.
    const SkyColors sky = skyColors(H);
    const Color mid = lerp(sky.zenith, sky.horizon, 0.55);
    const auto drawSky = [&](GraphicsContext& g) {
        g.fill(Path(canvas),
               Shading::linearGradient(Gradient(QList<Gradient::Stop>{{sky.zenith, 0}, {mid, 0.55}, {sky.horizon, 1}}),
                                       PointF(0, 0), PointF(0, h)));
    };

    // Sun or moon.
    const CelestialPosition body = celestialPosition(H);
    const double X = body.x * w;
    const double Y = body.y * h;
    const double R = std::max(0.052 * m, 34.0);
    const double G = 5.5 * R;
    const bool low = body.altitude < 0.35;
    const auto drawBody = [&](GraphicsContext& g) {
        Color glow;
        double o1, o2;
        if (body.isDay) {
            glow = low ? Color::rgb255(255, 196, 130) : Color::rgb255(255, 244, 214);
            o1 = 0.55;
            o2 = 0.2;
        } else {
            glow = Color::rgb255(196, 214, 255);
            o1 = 0.42;
            o2 = 0.16;
        }
        g.fill(Path::circle(PointF(X, Y), G),
               Shading::radialGradient(Gradient(QList<Gradient::Stop>{{glow.withOpacity(o1), 0},
                                                                      {glow.withOpacity(o2), 0.4},
                                                                      {glow.withOpacity(0), 1}}),
                                       PointF(X, Y), 0.4 * R, G));
        const Path disc = Path::circle(PointF(X, Y), R);
        const PointF highlight(X - 0.2 * R, Y - 0.2 * R);
        if (body.isDay) {
            const Gradient sun(QList<Gradient::Stop>{
                {Color(1.0, 0.992, 0.957), 0},
                {low ? Color(1.0, 0.835, 0.541) : Color(1.0, 0.945, 0.761), 0.6},
                {low ? Color(1.0, 0.69, 0.376) : Color(1.0, 0.894, 0.604), 1},
            });
            g.fill(disc, Shading::radialGradient(sun, highlight, 0.1 * R, R));
        } else {
            const Gradient moon(QList<Gradient::Stop>{{Color(0.992, 0.992, 1.0), 0}, {Color(0.769, 0.812, 0.902), 1}});
            g.fill(disc, Shading::radialGradient(moon, highlight, 0.1 * R, R));
            g.drawLayer([&](GraphicsContext& layer) {
                layer.clip(disc);
                static constexpr std::array<std::array<double, 3>, 4> craters{{
                    {0.32, -0.18, 0.20},
                    {-0.22, 0.28, 0.16},
                    {0.12, 0.36, 0.11},
                    {-0.34, -0.22, 0.10},
                }};
                const Shading crater = Shading::color(Color(0.588, 0.643, 0.769, 0.35));
                for (const auto& c : craters)
                    layer.fill(Path::circle(PointF(X + c[0] * R, Y + c[1] * R), c[2] * R), crater);
            });
        }
    };

    // Haze along the horizon, over a low sun or moon.
    const auto drawHaze = [&](GraphicsContext& g) {
        g.fill(Path(RectF(0, 0.78 * h, w, 0.22 * h)),
               Shading::linearGradient(Gradient(QList<Gradient::Stop>{{sky.horizon.withOpacity(0), 0},
                                                                      {sky.horizon.withOpacity(0.55), 1}}),
                                       PointF(0, 0.78 * h), PointF(0, h)));
    };

    const bool starry = night > 0.01;
    const bool cloudy = daylight > 0.02;
    // The clouds: five of them drifting across the upper sky.
    struct Cloud {
        double x, y, u;
        int puffs;
    };
    std::array<Cloud, 5> clouds{};
    for (int c = 0; c < 5; ++c) {
        const double sigma = 1.1 * skyHash(3 * c + 3) + 0.7;
        const double u = 34 * sigma;
        const double y = (0.34 * skyHash(3 * c + 2) + 0.1) * h;
        const double v = 10 * skyHash(5 * c + 4) + 6;
        const double L = 270 * sigma + w;
        double x = std::fmod(skyHash(3 * c + 1) * w + v * t, L);
        if (x < 0)
            x += L;
        x -= 135 * sigma;
        clouds[size_t(c)] = {x, y, u, 3 + int(std::trunc(3 * skyHash(9 * c + 6)))};
    }
    const auto drawClouds = [&](GraphicsContext& g) {
        const Shading cloud = Shading::color(Color::white().withOpacity(0.7 * 0.85 * daylight));
        for (const Cloud& c : clouds) {
            const int middle = c.puffs / 2;
            const double half = c.puffs / 2.0;
            // One shape for the whole cloud, filled once: puffs filled one by one would
            // show darker seams where they overlap. The flat base is rounded at its
            // ends so that no corner sticks out past the last puff.
            Path shape;
            for (int i = 0; i < c.puffs; ++i) {
                const double r = (i == middle ? 1.2 : 0.85) * c.u;
                shape.addPath(Path::circle(PointF(c.x + (i - half) * 0.85 * c.u, c.y + std::sin(1.7 * i) * 0.18 * c.u), r));
            }
            shape.addRoundedRect(RectF(c.x - half * 0.85 * c.u, c.y, c.puffs * 0.85 * c.u, 0.6 * c.u), 0.3 * c.u);
            g.fill(shape, cloud);
        }
    };

    // The sky as drawn: its gradient, with the haze over its lowest fifth.
    const auto skyAt = [&](double y) {
        const double f = std::clamp(y / h, 0.0, 1.0);
        Color c = f < 0.55 ? lerp(sky.zenith, mid, f / 0.55) : lerp(mid, sky.horizon, (f - 0.55) / 0.45);
        if (f > 0.78)
            c = sky.horizon.withOpacity(0.55 * (f - 0.78) / 0.22).over(c);
        return c;
    };
    LabelLayout label = layoutTimeLabel(context, w, h, time, env);
    {
        // The lightest grounds the lettering can stand on: the sky at the block's top, middle and
        // bottom (haze included), a cloud whose row reaches the block as it drifts past, and the
        // sun's glow where it comes nearest the block.
        const RectF block = label.block;
        QList<Color> grounds;
        for (const double y : {block.top(), block.center().y(), block.bottom()}) {
            const Color under = skyAt(y);
            grounds.append(under);
            if (cloudy)
                for (const Cloud& c : clouds)
                    if (c.y - 1.25 * c.u < block.bottom() && c.y + 1.38 * c.u > block.top())
                        grounds.append(Color::white().withOpacity(0.7 * 0.85 * daylight).over(under));
        }
        const double dx = std::max({block.left() - X, 0.0, X - block.right()});
        const double dy = std::max({block.top() - Y, 0.0, Y - block.bottom()});
        const double d = std::hypot(dx, dy);
        if (d < G) {
            const double o1 = body.isDay ? 0.55 : 0.42, o2 = body.isDay ? 0.2 : 0.16;
            const Color glow = body.isDay ? (low ? Color::rgb255(255, 196, 130) : Color::rgb255(255, 244, 214))
                                          : Color::rgb255(196, 214, 255);
            const double f = std::clamp((d - 0.4 * R) / (G - 0.4 * R), 0.0, 1.0);
            const double o = f < 0.4 ? o1 + (o2 - o1) * f / 0.4 : o2 * (1 - (f - 0.4) / 0.6);
            const Color under = skyAt(std::clamp(Y, block.top(), block.bottom()));
            grounds.append(d < R ? Color(1.0, 0.945, 0.761) : glow.withOpacity(o).over(under));
        }
        if (d > R)
            label.disc = std::pair{PointF(X, Y), R};
        label.veilShade = veilColour(sky.zenith);
        label.veil = veilStrength(label.veilShade, grounds);
        if (label.veil > 0)
            label.top = std::min(label.top, label.veilFrom);
    }

    // Everything but the stars and the clouds changes only with the second. Without stars, and
    // with the clouds' rows clear of the haze and the lettering, the clouds touch no pixel that
    // is drawn after them: the rest is kept as one opaque picture for the second, and a frame
    // lays it and draws the clouds on it. The sky is opaque, so the picture is the very pixels
    // those drawings leave on any canvas, as long as it is laid pixel for pixel (a canvas off
    // the pixel grid would resample it, and is drawn straight).
    if (!starry && date.isFinite() && context.pixelGridScale() && context.opacity() >= 1
        && context.blendMode() == BlendMode::normal) {
        double cloudsBottom = -1;
        if (cloudy)
            for (const Cloud& c : clouds)
                cloudsBottom = std::max(cloudsBottom, c.y + 1.38 * c.u);
        // A pixel and a spare one for the edges' antialiasing, in points.
        const double edge = 2 / std::max(context.pointScale(), 0.25);
        if (cloudsBottom + edge < std::min(0.78 * h, label.top)) {
            struct StillSkyTag;
            using StillSkyKey = std::tuple<double, bool, bool, bool>;
            drawStillLayer<StillSkyTag, StillSkyKey>(
                context, size, StillSkyKey{std::floor(date.secondsSinceReferenceDate), env.useUTC, env.widgetCompact, env.twelveHour},
                [&](GraphicsContext& still) {
                    drawSky(still);
                    drawBody(still);
                    drawHaze(still);
                    drawTimeLabel(still, size, label);
                });
            if (cloudy)
                drawClouds(context);
            return;
        }
    }

    drawSky(context);
    // Stars.
    if (starry) {
        const double count = std::round(w * h / 5200);
        const int cap = env.widgetCompact ? 90 : 320;
        const int n = count <= 0 ? 0 : int(std::min<double>(count, cap));
        const Color starColor(0.918, 0.949, 1.0);
        for (int k = 0; k < n; ++k) {
            const double x = skyHash(2 * k + 1) * w;
            const double y = skyHash(2 * k + 2) * 0.78 * h;
            const double twinkle = std::sin(2 * std::numbers::pi * skyHash(5 + 11 * k)
                                            + (1.5 * skyHash(7 + 13 * k) + 0.5) * t);
            const double alpha = (0.55 + 0.45 * twinkle) * night * (0.9 - 0.4 * y / h);
            if (alpha <= 0.01)
                continue;
            const double r = 1.3 * skyHash(3 + 7 * k) + 0.3;
            context.fill(Path::circle(PointF(x, y), r), Shading::color(starColor.withOpacity(alpha)));
        }
    }
    drawBody(context);
    if (cloudy)
        drawClouds(context);
    drawHaze(context);
    drawTimeLabel(context, size, label);
}

} // namespace horvex
