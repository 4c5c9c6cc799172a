#include "Faces/WarpFace.h"

#include "Faces/FaceMath.h"
#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace horvex {

namespace {

const std::array<Color, 5> kNebula = {Color::rgb255(40, 80, 170), Color::rgb255(90, 60, 150),
                                      Color::rgb255(30, 110, 150), Color::rgb255(60, 70, 140),
                                      Color::rgb255(80, 100, 180)};
const Color kWarm = Color::rgb255(255, 214, 170);
const Color kBloom(0.47, 0.7, 1.0, 0.4);

const std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
const std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Background and the five still nebula clouds.
void paintSky(GraphicsContext& context, double w, double h, const Color& bg)
{
    const double s = std::min(w, h);
    const RectF canvas(0, 0, w, h);
    context.fill(Path(canvas), Shading::color(bg));
    for (int k = 0; k < 5; ++k) {
        const double i = double(k);
        const double a = sineHash(21.317 * i + 6.5) * 0.05 + 0.05;
        const double r = (sineHash(37.719 * i + 2.3) * 0.5 + 0.35) * s;
        const PointF c(sineHash(12.9898 * i + 4.1) * w, sineHash(78.233 * i + 9.7) * h);
        const Color colour = kNebula[size_t(k)];
        context.fill(Path(canvas),
                     Shading::radialGradient(
                         Gradient(QList<Gradient::Stop>{{colour.withOpacity(a), 0}, {colour.withOpacity(0), 1}}), c, 0, r));
    }
}

// The dark pool behind the time and the vignette, laid over the stars.
void paintVeil(GraphicsContext& context, double w, double h, const Color& bg)
{
    const double s = std::min(w, h), L = std::max(w, h);
    const double cx = 0.5 * w, cy = 0.46 * h;
    const RectF canvas(0, 0, w, h);
    context.fill(Path(canvas),
                 Shading::radialGradient(Gradient(QList<Gradient::Stop>{{bg.withOpacity(0.62), 0},
                                                                        {bg.withOpacity(0.3), 0.45},
                                                                        {bg.withOpacity(0), 1}}),
                                         PointF(cx, 0.58 * h), 0, 0.62 * s));
    context.fill(Path(canvas),
                 Shading::radialGradient(Gradient(QList<Gradient::Stop>{{bg.withOpacity(0), 0.55},
                                                                        {bg.withOpacity(0.55), 1}}),
                                         PointF(cx, cy), 0, 0.62 * L));
}

struct Picture {
    Image image;
    QSizeF size;
    double scale = 0;
    Color background;
};

// One picture per slot and drawing thread, redrawn when the canvas, its pixel
// density or the background changes.
const Image& cachedPicture(int slot, double w, double h, double scale, const Color& bg,
                           const std::function<void(GraphicsContext&)>& paint)
{
    thread_local std::array<Picture, 2> cache;
    Picture& p = cache[size_t(slot)];
    if (p.image.isNull() || p.size != QSizeF(w, h) || p.scale != scale || !(p.background == bg)) {
        QImage pixels(int(std::ceil(w * scale)), int(std::ceil(h * scale)), QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::transparent);
        {
            GraphicsContext context(pixels, scale);
            paint(context);
        }
        p.image = Image(std::move(pixels));
        p.size = QSizeF(w, h);
        p.scale = scale;
        p.background = bg;
    }
    return p.image;
}

// The large time and its bloom change once a minute; each is kept as a picture
// of the text's neighbourhood, set on whole pixels so that composing it is a copy.
struct BloomLayer;
struct TimeLayer;
struct TimeKey {
    QString text;
    double size = 0;
    Color colour;
    friend bool operator==(const TimeKey&, const TimeKey&) = default;
};

} // namespace

const FaceDescriptor& WarpFace::descriptor()
{
    static const FaceDescriptor d(QStringLiteral("warp"), QStringLiteral("Warp"),
                                  QStringLiteral("A calm cinematic starfield drifts through space, with a large "
                                                 "luminous time."),
                                  {}, {}, {FacePalette::deepSpace(), FacePalette::nebula(), FacePalette::ultraviolet()},
                                  FaceThemeBehavior::custom, FaceCadence::continuous, WidgetTier::small);
    return d;
}

QString WarpFace::dateText(Date date, bool useUTC)
{
    int weekday = 1, month = 1, day = 1; // weekday 1 = Sunday
    const double ms = std::floor(date.unixSeconds() * 1000.0);
    if (std::isfinite(ms) && std::abs(ms) < 8.0e15) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(ms), ClockTime::calendar(useUTC));
        if (local.isValid()) {
            weekday = local.date().dayOfWeek() % 7 + 1;
            month = local.date().month();
            day = local.date().day();
        }
    }
    const QString weekdayName =
        weekday >= 1 && weekday <= 7 ? QLatin1String(kWeekdays[size_t(weekday - 1)]) : QLatin1String("");
    const QString monthName = month >= 1 && month <= 12 ? QLatin1String(kMonths[size_t(month - 1)]) : QLatin1String("");
    return weekdayName + QStringLiteral("  ·  ") + monthName + QLatin1Char(' ') + QString::number(day);
}

void WarpFace::drawStarfield(GraphicsContext& context, const FaceEnvironment& env, const Color& warmColor,
                             double time, double reach, PointF center, double width, double height)
{
    context.setBlendMode(BlendMode::plusLighter);
    const double P = 0.045 * time;
    const double Q = 1.7 * time;
    const double cx = center.x(), cy = center.y();
    for (int n = 0; n < starCount; ++n) {
        const double i = double(n);
        const double e = sineHash(0.61803398875 * i);
        const double phi = sineHash(1.61803398875 * i + 0.123) * 2 * std::numbers::pi;
        const double spread = sineHash(9.137 * i + 0.5) * 0.75 + 0.25;
        const double z = fract(P + e);
        const double c = std::cos(phi), s = std::sin(phi);
        const double d = spread * std::pow(z, 2.4) * reach;
        const PointF p(cx + d * c, cy + d * s);
        if (p.x() < -60 || p.x() > width + 60 || p.y() < -60 || p.y() > height + 60)
            continue;

        double b = (0.78 * z + 0.22) * std::min(z / 0.06, 1.0);
        if (!env.reducedMotion)
            b *= 0.86 + 0.14 * std::sin(6.2831 * e + Q);
        const double o = std::min(b, 1.0);
        const Color colour = sineHash(3.71 * i + 7) < 0.09 ? warmColor : Color(0.78 + 0.16 * z, 0.86 + 0.12 * z, 1.0);
        const double q = (sineHash(5.19 * i + 1.7) * 1.1 + 0.6) * (1.6 * z + 0.4);

        if (!env.reducedMotion && z > 0.18) {
            const double dt = spread * std::pow(std::max(z - 0.02025, 0.0), 2.4) * reach;
            const PointF tail(cx + dt * c, cy + dt * s);
            if (std::hypot(p.x() - tail.x(), p.y() - tail.y()) > 1.4)
                context.stroke(Path([&](Path& path) {
                                   path.move(tail);
                                   path.addLine(p);
                               }),
                               Shading::color(colour.withOpacity(0.9 * o)), StrokeStyle::round(q));
        }
        context.fill(Path::circle(p, q), Shading::color(colour.withOpacity(o)));
        if (z > 0.7)
            context.fill(Path::circle(p, 3.2 * q), Shading::color(colour.withOpacity(0.12 * o)));
    }
}

void WarpFace::drawBloom(GraphicsContext& context, const QString& text, double size, double x, double y)
{
    context.setBlendMode(BlendMode::plusLighter);
    context.draw(Text(text).font(Font::system(size, FontWeight::regular, FontDesign::serif)).foregroundColor(kBloom),
                 PointF(x, y));
}

void WarpFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width(), h = size.height();
    const double s = std::min(w, h), L = std::max(w, h);
    const double cx = 0.5 * w, cy = 0.46 * h;
    const FacePalette& palette = env.palette;
    const RectF canvas(0, 0, w, h);
    const ClockTime t(date, env.useUTC);
    const double T = env.reducedMotion ? 1234.0 : date.secondsSinceReferenceDate;
    const Color bg = palette.background;
    const auto drawSky = [&](GraphicsContext& c) { paintSky(c, w, h, bg); };
    const auto drawVeil = [&](GraphicsContext& c) { paintVeil(c, w, h, bg); };

    // The sky under the stars and the veil over them depend only on the canvas
    // and the background colour: kept as pictures between frames.
    const double scale = context.pointScale();
    const bool cacheable = w * scale <= 16384 && h * scale <= 16384 && w * scale * h * scale <= 40e6;
    if (cacheable)
        context.draw(cachedPicture(0, w, h, scale, bg, drawSky), canvas);
    else
        drawSky(context);

    // Stars add their light straight onto the sky: the same picture as an
    // additive layer of their own, without a canvas-sized layer per frame.
    const BlendMode before = context.blendMode();
    drawStarfield(context, env, kWarm, T, 0.72 * L, PointF(cx, cy), w, h);
    context.setBlendMode(before);

    if (cacheable)
        context.draw(cachedPicture(1, w, h, scale, bg, drawVeil), canvas);
    else
        drawVeil(context);

    const QString time = t.timeString(env.twelveHour);
    const double F = env.widgetCompact ? 0.3 * s : std::min(0.3 * h, 0.2 * w);
    const ResolvedText timeText =
        context.resolve(Text(time).font(Font::system(F, FontWeight::regular, FontDesign::serif)).foregroundColor(palette.text));
    // Room for the glyphs' ink beyond the text box on every side.
    const QSizeF box = timeText.measure();
    const RectF area(cx - 0.5 * box.width() - 0.25 * F, 0.5 * h - 0.5 * box.height() - 0.25 * F,
                     box.width() + 0.5 * F, box.height() + 0.5 * F);
    const TimeKey timeKey{time, F, palette.text};
    // The bloom is a picture of its own laid over the veil, as a layer would be.
    drawStillLayer<BloomLayer>(context, size, area, timeKey,
                               [&](GraphicsContext& g) { drawBloom(g, time, F, cx, 0.5 * h); });
    drawStillLayer<TimeLayer>(context, size, area, timeKey,
                              [&](GraphicsContext& g) { g.draw(timeText, PointF(cx, 0.5 * h)); });

    if (!env.widgetCompact) {
        const Color dim = palette.text.withOpacity(0.55);
        // The serif's line box is tall: centred 0.42 F below the time, the
        // seconds would sit on its baseline. Keep them below the line box's
        // lower part instead.
        const double y2 = std::max(0.5 * h + 0.42 * F, 0.5 * h + 0.5 * timeText.measure().height() - 0.1 * F);
        context.draw(Text(QStringLiteral("%1").arg(t.second, 2, 10, QLatin1Char('0')))
                         .font(Font::system(0.2 * F, FontWeight::light, FontDesign::serif))
                         .foregroundColor(dim),
                     PointF(cx, y2));
        context.draw(Text(dateText(date, env.useUTC))
                         .font(Font::system(std::max(0.02 * s, 11.0), FontWeight::light, FontDesign::monospaced))
                         .foregroundColor(dim),
                     PointF(cx, y2 + std::max(0.05 * s, 26.0)));
    }
}

} // namespace horvex
