#include "Faces/LorenzFace.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/PixelMath.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <array>
#include <cmath>
#include <list>

namespace horvex {

namespace {

using Point3 = LorenzFace::Point3;

template <class Derivative>
std::vector<Point3> integrate(Derivative f, double h, int warmUp, int kept)
{
    Point3 p{0.1, 0, 0};
    const auto step = [&] {
        const auto add = [](const Point3& a, const Point3& b, double s) {
            return Point3{a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]};
        };
        const Point3 k1 = f(p);
        const Point3 k2 = f(add(p, k1, h / 2));
        const Point3 k3 = f(add(p, k2, h / 2));
        const Point3 k4 = f(add(p, k3, h));
        for (size_t i = 0; i < 3; ++i)
            p[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
    };
    for (int i = 0; i < warmUp; ++i)
        step();
    std::vector<Point3> orbit;
    orbit.reserve(size_t(kept));
    for (int i = 0; i < kept; ++i) {
        step();
        orbit.push_back(p);
    }
    return orbit;
}

double fract(double v)
{
    return v - std::floor(v);
}

Path circle(PointF c, double r)
{
    return Path::ellipse(RectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
}

// A bead is its glow and its white core. The glow lies under the hour numbers' patches of
// ground, as the track's does: a bead passing a number lit it nearly white, under numbers
// themselves light. Its core, the hand itself, passes over them.
void drawBeadGlow(GraphicsContext& context, PointF q, double k, Color glow)
{
    const Gradient g({Gradient::Stop{glow.withOpacity(0.9), 0}, Gradient::Stop{glow.withOpacity(0.45), 0.4},
                      Gradient::Stop{glow.withOpacity(0), 1}});
    context.fill(circle(q, 2.6 * k), Shading::radialGradient(g, q, 0, 2.6 * k));
}

void drawBeadCore(GraphicsContext& context, PointF q, double k)
{
    context.fill(circle(q, k / 2), Shading::color(Color::white()));
}

// The track: one stroke per segment, each with its own depth-weighted width and
// opacity, added up where they cross. It depends only on the orbit, the canvas
// and the accent, so its finished pixels are kept process-wide for the last
// few canvases and laid down 1:1 on later frames.
//
// The strokes keep their widths in points while the track shrinks with the canvas, so on
// a widget they lie several times as deep as on a screen and add up to a white mass. Below
// a 540-point canvas their opacity falls with the canvas's shorter side `S`, which holds
// the ink per area at what such a canvas shows. Below the smallest widget (170 points) the
// widths shrink with the canvas too: on a canvas a few points wide, strokes wider than the
// whole track only fill it, and at a large scale thousands of them cost seconds.
void strokeTrack(GraphicsContext& layer, const LorenzFace::Track& t, Color accent, double S)
{
    const double thin = std::min(1.0, S / 540);
    const double narrow = std::min(1.0, S / 170);
    layer.setBlendMode(BlendMode::plusLighter);
    StrokeStyle style;
    style.lineCap = LineCap::round;
    for (size_t i = 0; i + 1 < t.points.size(); ++i) {
        const double D = t.depth[i + 1];
        Path segment;
        segment.move(t.points[i]);
        segment.addLine(t.points[i + 1]);
        style.lineWidth = (1.2 * D + 0.6) * narrow;
        layer.stroke(segment, Shading::color(accent.withOpacity((0.32 * D + 0.13) * thin)), style);
    }
}

struct TrackKey {
    bool aizawa;
    double width, height, scale;
    double red, green, blue, opacity;
    QRect part; // of the canvas's pixels, the part stroked
    bool operator==(const TrackKey&) const = default;
};

// A canvas up to this many pixels (a 5K screen's) is stroked and kept whole, so frames clipped
// to what changed find it kept; past it only the part that can show is stroked.
constexpr double largestWholeTrackPixels = 5120.0 * 2880.0;

thread_local qint64 trackPixelsLaid = 0;

void drawTrack(GraphicsContext& context, const LorenzFace::Track& t, bool aizawa, SizeF size, Color accent)
{
    // The finished track is kept at every size an image can hold (5K screens included): drawn
    // anew, its thousands of strokes cost ten times the rest of the frame.
    const double S = std::min(size.width(), size.height());
    const std::optional<double> scale = context.pixelGridScale();
    const double pixelWidth = scale ? std::ceil(size.width() * *scale) : 0;
    const double pixelHeight = scale ? std::ceil(size.height() * *scale) : 0;
    if (!scale || !(pixelWidth <= 16384 && pixelHeight <= 16384)) {
        context.drawLayer([&](GraphicsContext& layer) { strokeTrack(layer, t, accent, S); });
        return;
    }
    // Kept is only the part of the canvas the track inks: a third of a 16:9 canvas's pixels.
    struct Kept {
        QImage pixels;
        QPoint at; // device pixel of its top left corner on the canvas
    };
    // A small image seen through a canvas of many points at a large scale would otherwise cost
    // thousands of strokes, each hundreds of pixels wide, over a canvas of a hundred million pixels.
    const QRect whole(0, 0, int(pixelWidth), int(pixelHeight));
    const QRect shown = whole & context.pixelGridShown().value_or(whole);
    const QRect part = pixelWidth * pixelHeight <= largestWholeTrackPixels ? whole : shown;
    if (part.isEmpty())
        return;
    static QMutex mutex;
    static std::list<std::pair<TrackKey, Kept>> recent;
    const TrackKey key{aizawa,       size.width(),  size.height(),  *scale, accent.red,
                       accent.green, accent.blue,   accent.opacity, part};
    trackPixelsLaid = qint64(part.width()) * part.height();
    Kept kept;
    {
        QMutexLocker lock(&mutex);
        for (auto it = recent.begin(); it != recent.end(); ++it)
            if (it->first == key) {
                recent.splice(recent.begin(), recent, it);
                kept = recent.front().second;
                break;
            }
    }
    if (kept.pixels.isNull()) {
        QImage pixels(part.size(), QImage::Format_ARGB32_Premultiplied);
        if (pixels.isNull()) {
            trackPixelsLaid = 0;
            context.drawLayer([&](GraphicsContext& layer) { strokeTrack(layer, t, accent, S); });
            return;
        }
        pixels.fill(Qt::transparent);
        {
            GraphicsContext offscreen(pixels, *scale);
            offscreen.translateBy(-part.x() / *scale, -part.y() / *scale);
            strokeTrack(offscreen, t, accent, S);
        }
        const QRect inked = alphaInkBounds(pixels);
        if (inked.isEmpty())
            return;
        kept = {pixels.copy(inked), part.topLeft() + inked.topLeft()};
        QMutexLocker lock(&mutex);
        recent.emplace_front(key, kept);
        while (recent.size() > 2)
            recent.pop_back();
    }
    context.draw(Image(kept.pixels), RectF(kept.at.x() / *scale, kept.at.y() / *scale, kept.pixels.width() / *scale,
                                           kept.pixels.height() / *scale));
}

} // namespace

const FaceDescriptor& LorenzFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("lorenz"), QStringLiteral("Lorenz"),
        QStringLiteral("A strange attractor as a clock track: second, minute and hour beads ride the orbit against 12 ticks."),
        {{QStringLiteral("butterfly"), QStringLiteral("Lorenz Butterfly")},
         {QStringLiteral("aizawa"), QStringLiteral("Aizawa Spindle")}},
        {}, {FacePalette::neon(), FacePalette::bio(), FacePalette::ember()}, FaceThemeBehavior::custom,
        FaceCadence::continuous, WidgetTier::small);
    return d;
}

const std::vector<Point3>& LorenzFace::lorenzOrbit()
{
    static const std::vector<Point3> orbit = integrate(
        [](const Point3& p) {
            constexpr double sigma = 10, rho = 28, beta = 8.0 / 3.0;
            return Point3{sigma * (p[1] - p[0]), p[0] * (rho - p[2]) - p[1], p[0] * p[1] - beta * p[2]};
        },
        0.006, 1500, 6000);
    return orbit;
}

const std::vector<Point3>& LorenzFace::aizawaOrbit()
{
    static const std::vector<Point3> orbit = integrate(
        [](const Point3& p) {
            constexpr double a = 0.95, b = 0.7, c = 0.6, d = 3.5, e = 0.25, f = 0.1;
            const double x = p[0], y = p[1], z = p[2];
            return Point3{(z - b) * x - d * y, d * x + (z - b) * y,
                          c + a * z - z * z * z / 3 - (x * x + y * y) * (1 + e * z) + f * z * x * x * x};
        },
        0.01, 3000, 9000);
    return orbit;
}

LorenzFace::Track LorenzFace::track(bool aizawa, SizeF size)
{
    const double S = std::min(size.width(), size.height());
    const PointF C(0.5 * size.width(), 0.46 * size.height());
    const std::vector<Point3>& orbit = aizawa ? aizawaOrbit() : lorenzOrbit();
    Track t;
    t.points.reserve(orbit.size());
    t.depth.reserve(orbit.size());
    if (!aizawa) {
        constexpr double c6 = 0.8253356149096783, s6 = 0.5646424733950354;
        for (const Point3& p : orbit) {
            const double z = p[2] - 25;
            const double u = c6 * p[0] - s6 * z;
            const double v = p[1];
            const double D = std::clamp((c6 * z + s6 * p[0] + 30.555555555555557) / 61.111111111111114, 0.0, 1.0);
            const double k = 0.018 * S * (0.34 * D + 0.78);
            t.points.emplace_back(C.x() + k * u, C.y() - k * v);
            t.depth.push_back(D);
        }
    } else {
        constexpr double c7 = 0.7648421872844885, s7 = 0.644217687237691;
        constexpr double c42 = 0.9130889403123083, s42 = 0.40776045305957015;
        std::vector<std::array<double, 3>> turned;
        turned.reserve(orbit.size());
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9, minD = 1e9, maxD = -1e9;
        for (const Point3& p : orbit) {
            const double z = p[2] - 0.75;
            const double x1 = c7 * p[0] - s7 * z;
            const double z1 = s7 * p[0] + c7 * z;
            const double y2 = c42 * p[1] - s42 * z1;
            const double d = s42 * p[1] + c42 * z1;
            turned.push_back({x1, y2, d});
            minX = std::min(minX, x1);
            maxX = std::max(maxX, x1);
            minY = std::min(minY, y2);
            maxY = std::max(maxY, y2);
            minD = std::min(minD, d);
            maxD = std::max(maxD, d);
        }
        const double span = std::max(maxX - minX, maxY - minY);
        const double l = 0.8 * S / std::max(span, 1e-6);
        const PointF M((minX + maxX) / 2, (minY + maxY) / 2);
        for (const auto& q : turned) {
            const double D = std::clamp((q[2] - minD) / std::max(maxD - minD, 1e-6), 0.0, 1.0);
            const double g = 0.32 * D + 0.8;
            t.points.emplace_back(C.x() + g * l * (q[0] - M.x()), C.y() - g * l * (q[1] - M.y()));
            t.depth.push_back(D);
        }
    }
    t.arc.resize(t.points.size());
    for (size_t i = 0; i < t.points.size(); ++i)
        t.arc[i] = i == 0 ? 0
                          : t.arc[i - 1] + std::hypot(t.points[i].x() - t.points[i - 1].x(),
                                                      t.points[i].y() - t.points[i - 1].y());
    return t;
}

qint64 LorenzFace::trackPixelsLastLaid() { return trackPixelsLaid; }

PointF LorenzFace::Track::at(double fraction) const
{
    if (points.empty())
        return PointF();
    const double target = fraction * arc.back();
    size_t lo = 0, hi = points.size() - 1;
    while (lo + 1 < hi) {
        const size_t mid = (lo + hi) / 2;
        if (target > arc[mid])
            lo = mid;
        else
            hi = mid;
    }
    const double seg = arc[hi] - arc[lo];
    const double t = seg > 0 ? (target - arc[lo]) / seg : 0;
    return points[lo] + t * (points[hi] - points[lo]);
}

void LorenzFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    trackPixelsLaid = 0;
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();
    const double S = std::min(w, h);
    const bool aizawa = env.variantID == QStringLiteral("aizawa");
    const FacePalette& palette = env.palette;

    context.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(palette.background));

    const Track t = track(aizawa, size);

    drawTrack(context, t, aizawa, size, palette.accent);

    const ClockTime time(date, env.useUTC);
    const double s = env.reducedMotion ? 0 : date.fractionOfSecond();
    const double hourFraction = fract((time.minute / 60.0 + time.hour % 12) / 12.0);
    const double minuteFraction = fract((time.second / 60.0 + time.minute) / 60.0);
    const double secondFraction = fract((s + time.second) / 60.0);
    struct Bead {
        PointF at;
        double k;
        Color glow;
    };
    const std::array<Bead, 3> beads{Bead{t.at(hourFraction), 0.02 * S, HorvexTheme::amber()},
                                    Bead{t.at(minuteFraction), 0.015 * S, palette.accent},
                                    Bead{t.at(secondFraction), 0.011 * S, Color::white()}};
    for (const Bead& bead : beads)
        drawBeadGlow(context, bead.at, bead.k, bead.glow);

    const Font labelFont = Font::system(0.026 * S, FontWeight::medium, FontDesign::monospaced);
    // Ticks of the orbit can fall close together (the 10 and the 4 of the butterfly
    // do): a label whose place above its dot is taken goes below it, or beside it.
    QList<RectF> placed;
    // The dots keep their size in points down to the smallest widget, then shrink with the
    // canvas as the track's strokes do.
    const double dot = 1.6 * std::min(1.0, S / 170);
    for (int n = 0; n < 12; ++n) {
        const PointF p = t.at(n / 12.0);
        context.fill(circle(p, dot), Shading::color(palette.text.withOpacity(0.5)));
        const ResolvedText label = context.resolve(Text(n == 0 ? QStringLiteral("12") : QString::number(n))
                                                       .font(labelFont)
                                                       .foregroundColor(palette.text.withOpacity(0.75)));
        const SizeF box = label.measure(size);
        const double lift = 0.028 * S;
        const double aside = box.width() / 2 + 0.012 * S;
        const std::array<PointF, 4> spots{PointF(p.x(), p.y() - lift), PointF(p.x(), p.y() + lift),
                                          PointF(p.x() + aside, p.y()), PointF(p.x() - aside, p.y())};
        const auto boxAt = [&](PointF c) {
            return RectF(c.x() - box.width() / 2, c.y() - box.height() / 2, box.width(), box.height());
        };
        PointF at = spots[0];
        for (const PointF& spot : spots) {
            const RectF r = boxAt(spot);
            if (std::none_of(placed.begin(), placed.end(), [&](const RectF& o) { return o.intersects(r); })) {
                at = spot;
                break;
            }
        }
        placed.append(boxAt(at));
        // The track's glow and the beads' pass under some numbers: a patch of the ground keeps
        // them legible (the beads' cores, the clock's hands, still pass over them).
        context.fill(Path::roundedRect(boxAt(at).adjusted(-0.004 * S, 0, 0.004 * S, 0), 0.006 * S),
                     Shading::color(palette.background.withOpacity(0.85)));
        context.draw(label, at);
    }

    for (const Bead& bead : beads)
        drawBeadCore(context, bead.at, bead.k);

    if (!env.widgetCompact) {
        context.draw(Text::format("%02d:%02d:%02d", time.hour, time.minute, time.second)
                         .font(Font::system(0.05 * S, FontWeight::light, FontDesign::monospaced))
                         .foregroundColor(palette.text.withOpacity(0.55)),
                     PointF(0.5 * w, h - std::max(0.08 * h, 40.0)));
    }
}

} // namespace horvex
