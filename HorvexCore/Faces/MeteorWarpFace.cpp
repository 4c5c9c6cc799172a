#include "Faces/MeteorWarpFace.h"

#include "Faces/ArcadeKit.h"
#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/ThreadKept.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace horvex {

using namespace arcade;

namespace {

// One streak: a segment with round caps whose colour runs from clear at its
// inner end to `peak` opacity at its outer end, in device pixels.
struct Streak {
    PointF inner, outer;
    double width;
    Color colour;
    double peak;
};

// The streaks laid source-over on black, straight in pixels: a gradient
// stroke through the painter costs far more than the few pixels it covers.
// Each pixel takes the share of it the stroke covers (its distance to the
// segment against the half width) and the gradient's colour where it
// projects on the segment.
// `pixels` holds the canvas's rows from `top` on.
void rasterStreaks(QImage& pixels, int top, const std::vector<Streak>& streaks)
{
    const int pw = pixels.width(), ph = pixels.height();
    uchar* const bits = pixels.bits();
    const qsizetype stride = pixels.bytesPerLine();
    for (const Streak& s : streaks) {
        const double ax = s.inner.x(), ay = s.inner.y();
        const double dx = s.outer.x() - ax, dy = s.outer.y() - ay;
        const double length2 = dx * dx + dy * dy;
        if (!(length2 > 1e-12) || !(s.width > 0))
            continue;
        const double half = s.width / 2;
        const double reach = half + 0.5;
        const double full = std::min(1.0, s.width);  // the most a pixel can be covered
        // Premultiplied stops at 0, 0.52 and 1 of the way out.
        const double o1 = 0.22 * s.peak, o2 = s.peak;
        const float rgb[3] = {float(s.colour.red * 255), float(s.colour.green * 255), float(s.colour.blue * 255)};
        const int y0 = std::max(top, int(std::floor(std::min(ay, ay + dy) - reach)));
        const int y1 = std::min(top + ph - 1, int(std::ceil(std::max(ay, ay + dy) + reach)));
        const int xa = std::max(0, int(std::floor(std::min(ax, ax + dx) - reach)));
        const int xb = std::min(pw - 1, int(std::ceil(std::max(ax, ax + dx) + reach)));
        if (y0 > y1 || xa > xb)
            continue;
        const double inverse = 1 / length2;
        const double length = std::sqrt(length2);
        const double ux = dx / length, uy = dy / length;
        for (int y = y0; y <= y1; ++y) {
            const double py = y + 0.5 - ay;
            // Where this row crosses the band about the segment's line, widened by the reach.
            int c0 = xa, c1 = xb;
            if (std::abs(uy) > 1e-9) {
                // |cross(p, u)| <= reach: |px uy - py ux| <= reach.
                const double centre = py * ux / uy;
                const double spread = reach / std::abs(uy);
                c0 = std::max(c0, int(std::floor(ax + centre - spread - 0.5)));
                c1 = std::min(c1, int(std::ceil(ax + centre + spread - 0.5)));
            }
            auto* line = reinterpret_cast<uint*>(bits + qsizetype(y - top) * stride);
            for (int x = c0; x <= c1; ++x) {
                const double px = x + 0.5 - ax;
                const double along = (px * dx + py * dy) * inverse;
                const double t = std::clamp(along, 0.0, 1.0);
                const double ex = px - t * dx, ey = py - t * dy;
                const double distance = std::sqrt(ex * ex + ey * ey);
                const double cover = std::min(full, reach - distance);
                if (cover <= 0)
                    continue;
                const double opacity = t < 0.52 ? o1 * (t / 0.52) : o1 + (o2 - o1) * ((t - 0.52) / 0.48);
                const float a = float(opacity * std::min(cover, 1.0));
                if (a <= 0)
                    continue;
                const uint sa = uint(a * 255 + 0.5f);
                if (sa == 0)
                    continue;
                const uint sr = uint(rgb[0] * a + 0.5f), sg = uint(rgb[1] * a + 0.5f), sb = uint(rgb[2] * a + 0.5f);
                const uint d = line[x];
                const uint keep = 255 - sa;
                const auto mix = [keep](uint source, uint beneath) {
                    const uint v = beneath * keep + 128;
                    return std::min(255u, source + ((v + (v >> 8)) >> 8));
                };
                line[x] = (mix(sa, d >> 24) << 24) | (mix(sr, (d >> 16) & 0xff) << 16) | (mix(sg, (d >> 8) & 0xff) << 8)
                    | mix(sb, d & 0xff);
            }
        }
    }
}

} // namespace

const FaceDescriptor& MeteorWarpFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("meteor-warp"), QStringLiteral("Meteor Warp"),
        QStringLiteral("The hour sets warp factor, minutes fill a buoy ring, and a warm meteor launches every second."),
        {}, {}, {}, FaceThemeBehavior::fixed, FaceCadence::continuous, WidgetTier::small);
    return d;
}

int MeteorWarpFace::warpFactor(int hour)
{
    const int r = hour % 12;
    return r == 0 ? 12 : r;
}

int MeteorWarpFace::activeStreakCount(int hour)
{
    const int r = hour % 12;
    return r == 0 ? 170 : 12 * r + 26;
}

QString MeteorWarpFace::arcadeDateLine(Date date, bool useUTC)
{
    return arcade::arcadeDateLine(date, useUTC);
}

void MeteorWarpFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double w = size.width();
    const double h = size.height();
    if (!isDrawable(size) || w <= 1 || h <= 1)
        return;

    constexpr double pi = std::numbers::pi;
    const PointF C(w / 2, h / 2);
    const double m = std::min(w, h);
    const double R = std::hypot(w, h) / 2 + 30;
    const double rr = 0.44 * m;
    const ClockTime time(date, env.useUTC);
    const int W = warpFactor(time.hour);
    const int n = 12 * W + 26;
    const bool still = env.reducedMotion;
    const double t = still ? 1994.0 : date.secondsSinceReferenceDate;
    const double frac = date.fractionOfSecond();

    // Streak field. Its light is added to the canvas, which is black here:
    // added onto black, a layer of streaks is the streaks laid straight on the
    // black, so they are drawn so, without a canvas-sized layer.
    std::vector<Streak> streaks;
    streaks.reserve(size_t(n));
    {
        const double k = t * 0.035 * (0.3 * W + 0.55);
        const double gain = 0.22 * W / 12;
        const RectF canvas(0, 0, w, h);
        for (int i = 0; i < n; ++i) {
            const double p0 = arcadeHash(i, 0.61803398875, 9.1);
            const double theta = arcadeHash(i, 1.41421356237, 2.7) * 2 * pi;
            const double v = 0.3 + 0.7 * arcadeHash(i, 3.17, 0.4);
            double p = p0;
            if (!still) {
                const double x = p0 + k * v;
                p = x - std::floor(x);
            }
            const double d = std::pow(p, 1.7) * R;
            const double L = (p + 0.45) * (v * gain + 0.035) * R;
            const double d0 = std::max(0.0, d - std::min(std::max(L, 3.0), 0.55 * R));
            const double c = std::cos(theta), s = std::sin(theta);
            const PointF P0(C.x() + d0 * c, C.y() + d0 * s);
            const PointF P1(C.x() + d * c, C.y() + d * s);
            const double width = (1 + 2.2 * arcadeHash(i, 8.7, 0)) * (0.6 + 0.9 * d / R);
            // Streaks that have flown wholly past the canvas edge draw nothing visible; skip them.
            const RectF reach = RectF(P0, P1).normalized().adjusted(-width, -width, width, width);
            if (!reach.intersects(canvas))
                continue;
            const Color col = arcadeHash(i, 5.31, 1.3) < 0.34 ? cream : ice;
            const double a = std::min(d / R + 0.12, 0.95);
            streaks.push_back({P0, P1, width, col, a});
        }
    }
    // In pixels when the canvas lies on whole device pixels; the painter otherwise.
    const std::optional<double> grid = context.pixelGridScale();
    const double scale = grid.value_or(0);
    const double pw = w * scale, ph = h * scale;
    const bool inPixels = grid && pw >= 1 && ph >= 1 && pw == std::floor(pw) && ph == std::floor(ph) && pw <= 16384 && ph <= 16384;
    // A band of rows at a time, about a megabyte: it stays in the cache.
    const int bandRows = inPixels ? std::clamp((1 << 18) / int(pw), 16, 512) : 0;
    thread_local ThreadKept<QImage> pixelsKept;
    QImage& pixels = *pixelsKept;
    if (inPixels && (pixels.width() != int(pw) || pixels.height() != bandRows))
        pixels = QImage(int(pw), bandRows, QImage::Format_ARGB32_Premultiplied);
    if (inPixels && !pixels.isNull()) {
        for (Streak& streak : streaks) {
            streak.inner *= scale;
            streak.outer *= scale;
            streak.width *= scale;
        }
        for (int top = 0; top < int(ph); top += bandRows) {
            const int rows = std::min(bandRows, int(ph) - top);
            pixels.fill(0xff000000);
            rasterStreaks(pixels, top, streaks);
            // Only the canvas's own rows: the band is opaque.
            context.draw(rows == bandRows ? Image(pixels) : Image(pixels.copy(0, 0, int(pw), rows)),
                         RectF(0, top / scale, w, rows / scale));
        }
    } else {
        context.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(Color::black()));
        for (const Streak& streak : streaks) {
            const Color col = streak.colour;
            const double a = streak.peak;
            const Gradient gradient(QList<Gradient::Stop>{
                {col.withOpacity(0), 0}, {col.withOpacity(0.22 * a), 0.52}, {col.withOpacity(a), 1}});
            strokeSegment(context, streak.inner, streak.outer,
                          Shading::linearGradient(gradient, streak.inner, streak.outer), streak.width);
        }
    }

    // Buoy ring: buoy 0 at the top, numbered clockwise.
    const double rd = std::min(std::max(0.006 * rr, 1.2), 2.4);
    for (int i = 0; i < 60; ++i) {
        const double alpha = 2 * pi * i / 60 - pi / 2;
        const PointF B(C.x() + rr * std::cos(alpha), C.y() + rr * std::sin(alpha));
        if (i < time.minute) {
            context.fill(Path::circle(B, 1.5 * rd), Shading::color(cyan));
        } else if (i == time.minute) {
            const double P = still ? 0.8 : 0.72 + 0.28 * std::sin(2 * pi * frac);
            radialGlow(context, B, 10.5 * rd, {ice.withOpacity(0.45 * P), ice.withOpacity(0)});
            context.fill(Path::circle(B, 2.1 * rd), Shading::color(ice));
        } else {
            context.fill(Path::circle(B, rd), Shading::color(cyan.withOpacity(0.14)));
        }
    }

    // Meteor: a new direction every second, the same on every device.
    const double l = still ? 0.5 : frac / 0.78;
    const double whole = std::floor(t1970(date));
    if (l > 0.02 && l < 1 && std::abs(whole) < 9.0e18) {
        const auto s = static_cast<std::int64_t>(whole);
        const std::uint64_t seed = std::uint64_t(s) * 7919ULL + 13ULL;
        const double phi = double(std::uint32_t(splitmix(seed))) / 4294967295.0 * 2 * pi;
        const double e = 1 - std::pow(1 - l, 3);
        const double dh = 1.02 * e * R;
        const double dt = std::max(0.0, dh - 0.34 * R);
        const PointF dir(std::cos(phi), std::sin(phi));
        const PointF H = C + dh * dir;
        const PointF T = C + dt * dir;
        glowLayer(context, [&](GraphicsContext& g) {
            const Gradient trail(QList<Gradient::Stop>{
                {amber.withOpacity(0), 0}, {amber.withOpacity(0.36), 0.4}, {Color::white().withOpacity(0.96), 1}});
            strokeSegment(g, T, H, Shading::linearGradient(trail, T, H), std::max(0.007 * m, 3.0));
            radialGlow(g, H, std::max(0.035 * m, 14.0), {Color::white().withOpacity(0.85), amber.withOpacity(0)});
        });
    }

    // Panel and texts, the same all minute.
    struct PanelTag;
    const QString dateLine = arcade::arcadeDateLine(date, env.useUTC);
    const QString clockText = QString::asprintf("%02d:%02d", time.hour, time.minute);
    const QRectF panel(C.x() - 0.25 * m, C.y() - 0.13 * m, 0.5 * m, 0.26 * m);
    // Text may reach past the panel's sides on a narrow canvas: the kept picture spans the canvas's width.
    const QRectF area(0, panel.top() - 0.02 * m, w, panel.height() + 0.04 * m);
    drawStillLayer<PanelTag, QString>(context, size, area, clockText + QLatin1Char('|') + dateLine,
                                      [&](GraphicsContext& still) {
        still.fill(Path::roundedRect(panel, 0.025 * m), Shading::color(Color::black().withOpacity(0.7)));
        drawText(still, clockText, 0.115 * m, FontWeight::bold, 0, cyan, PointF(C.x(), C.y() - 0.035 * m));
        drawText(still, QString::asprintf("WARP %lld", static_cast<long long>(W)), 0.034 * m, FontWeight::bold,
                 0.008 * m, amber, PointF(C.x(), C.y() + 0.045 * m));
        drawText(still, dateLine, std::max(0.018 * m, 10.0), FontWeight::light, 0.003 * m, cyan.withOpacity(0.68),
                 PointF(C.x(), C.y() + 0.088 * m));
    });
}

} // namespace horvex
