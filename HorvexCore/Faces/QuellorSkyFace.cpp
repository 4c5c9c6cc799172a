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

// The white lettering reads on the night sky but not on the pale day sky. There
// the texts get a soft backing: their glyphs, set in deep blue under the white
// ones, cast shadows of it spread by a few tight blurs, so that each letter
// keeps dark ground right under and around it. `lines` carry no colour.
// The backing is as strong as the lightest sky behind the block needs for its
// faintest line (white at 0.85) to read, and absent where the sky is dark
// enough already.
// Thin small lines (and a widget's time) are too slight to cast enough shade:
// they lie on a soft band of it instead.
struct Lettering {
    Text text;
    PointF at;
    QSizeF box;
    bool band = false;
};
// How far the backing reaches beyond the lettering's block.
double backingReach(const QList<Lettering>& lines)
{
    double reach = 0;
    for (const Lettering& line : lines)
        reach = std::max(reach, line.band ? 0.8 * line.box.height()
                                          : Filter::shadow(Color::black(), std::max(0.05 * line.box.height(), 1.0)).reach() + 2);
    return reach;
}

void drawBacking(GraphicsContext& context, SizeF size, const QList<Lettering>& lines, RectF block,
                 const std::array<Color, 2>& skyBehind)
{
    const Color shade = Color::rgb255(6, 18, 44);
    const Color faintest = Color::white().withOpacity(0.85);
    const auto reads = [&](double strength) {
        for (const Color& sky : skyBehind) {
            const Color ground = shade.withOpacity(strength).over(sky);
            if (Color::contrastRatio(faintest.over(ground), ground) < 3.6)
                return false;
        }
        return true;
    };
    if (reads(0))
        return;
    double low = 0, high = 1;
    for (int i = 0; i < 12; ++i) {
        const double mid = (low + high) / 2;
        (reads(mid) ? high : low) = mid;
    }
    // Kept per minute and per step of strength (the steps an 8-bit alpha can
    // show): the blurs cost far more than laying the picture.
    const int step = int(std::ceil(high * 255));
    QString texts;
    for (const Lettering& line : lines)
        texts += line.text.plainText() + QLatin1Char('\n');
    const double reach = backingReach(lines);
    struct BackingTag;
    using BackingKey = std::tuple<QString, int>;
    drawStillLayer<BackingTag, BackingKey>(
        context, size, block.adjusted(-reach, -reach, reach, reach), BackingKey{texts, step},
        [&](GraphicsContext& still) {
            const Color backing = shade.withOpacity(step / 255.0);
            for (const Lettering& line : lines) {
                if (line.band) {
                    // Full strength under the line, fading out over a pad as deep as
                    // the line around it.
                    const double pad = 0.5 * line.box.height();
                    constexpr int rings = 16;
                    for (int i = rings; i >= 0; --i) {
                        const double p = pad * (0.4 + 0.6 * i / rings);
                        const RectF band(line.at.x() - line.box.width() / 2 - p, line.at.y() - line.box.height() / 2 - p,
                                         line.box.width() + 2 * p, line.box.height() + 2 * p);
                        // Each ring adds to those around it: together they reach the full strength.
                        const double opacity = i == 0 ? 1.0 : 1.0 / (rings + 1);
                        still.fill(Path::roundedRect(band, 0.5 * band.height()), Shading::color(backing.withOpacity(opacity)));
                    }
                    continue;
                }
                const Filter pass = Filter::shadow(backing, std::max(0.05 * line.box.height(), 1.0));
                still.drawLayer([&](GraphicsContext& layer) {
                    layer.addFilter(pass);
                    layer.draw(line.text.foregroundColor(backing), line.at, UnitPoint::center());
                });
            }
        });
}

// Where the lettering goes and what it says, worked out before anything is drawn.
struct LabelLayout {
    bool compact = false;
    Text time;
    PointF timeAt;
    Text suffix, date; // with their colours; none in a widget
    PointF suffixAt, dateAt;
    // The backing under it on a day sky, when one is asked for.
    QList<Lettering> backingLines;
    RectF backingBlock;
    std::array<Color, 2> skyBehind;
    bool backed = false;
    // The highest point the lettering and its backing may reach.
    double top = 0;
};

// `skyAt` gives the sky's colour at a height on the canvas (none on a plain black ground).
LabelLayout layoutTimeLabel(GraphicsContext& context, double w, double h, const ClockTime& time,
                            const FaceEnvironment& env, const std::function<Color(double)>& skyAt = {})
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
    if (env.widgetCompact) {
        const QSizeF box = context.resolve(timeText).measure();
        layout.compact = true;
        layout.timeAt = PointF(w / 2, y);
        layout.top = y - box.height() / 2 - 0.1 * s;
        if (skyAt) {
            layout.backed = true;
            layout.backingLines = {{timeText, PointF(w / 2, y), box, true}};
            layout.backingBlock = RectF(w / 2 - box.width() / 2, y - box.height() / 2, box.width(), box.height());
            layout.skyBehind = {skyAt(y - box.height() / 2), skyAt(y + box.height() / 2)};
            // A band reaches out by most of the line's height.
            layout.top = std::min(layout.top, y - box.height() / 2 - 0.8 * box.height());
        }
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
    const QSizeF timeBox = context.resolve(timeText).measure();
    layout.top = y - timeBox.height() / 2 - 0.1 * s;
    if (skyAt) {
        const QSizeF suffixBox = context.resolve(layout.suffix).measure();
        const double blockWidth = std::max(timeBox.width(), dateBox.width());
        const double blockTop = y - timeBox.height() / 2;
        const double blockBottom = y1 + 0.7 * a + e + dateBox.height() / 2;
        layout.backed = true;
        layout.backingLines = {{timeText, layout.timeAt, timeBox},
                               {suffixLine, layout.suffixAt, suffixBox, true},
                               {dateLine, layout.dateAt, dateBox, true}};
        layout.backingBlock = RectF(w / 2 - blockWidth / 2, blockTop, blockWidth, blockBottom - blockTop);
        layout.skyBehind = {skyAt(blockTop), skyAt(blockBottom)};
        layout.top = std::min(layout.top, blockTop - backingReach(layout.backingLines));
    }
    return layout;
}

void drawTimeLabel(GraphicsContext& context, SizeF size, const LabelLayout& layout)
{
    if (layout.backed)
        drawBacking(context, size, layout.backingLines, layout.backingBlock, layout.skyBehind);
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
    const LabelLayout label = layoutTimeLabel(context, w, h, time, env, skyAt);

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
