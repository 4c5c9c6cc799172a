#pragma once

// Drawing straight into a picture's premultiplied pixels the way the surface's own
// rasterizer does (its rounding of coverage, its gradient tables, its one-pixel lines),
// for faces that draw their many shapes themselves so a frame stays on one core and
// matches what the surface would have drawn.

#include "Platform/Surface/Color.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/PixelMath.h"

#include <QRectF>
#include <QSize>
#include <QRgba64>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace horvex::pixels {

// Whole parts of a coordinate without a library call, for loops that take them
// per row of a shape; a value beyond any canvas (or not a number) comes back as a
// bound far outside it.
inline int floorToInt(double v)
{
    const double c = v > -1e9 ? (v < 1e9 ? v : 1e9) : -1e9;
    const int i = int(c);
    return i - (c < i);
}

inline int ceilToInt(double v)
{
    const double c = v > -1e9 ? (v < 1e9 ? v : 1e9) : -1e9;
    const int i = int(c);
    return i + (c > i);
}

// The canvas in device pixels, when a w × h canvas at `scale` pixels per point covers whole
// pixels exactly and is no larger than a face keeps pictures of (16384 pixels a side, 40
// million in all); nothing otherwise, and then the face draws through the surface.
inline std::optional<QSize> wholePixelCanvas(double w, double h, double scale)
{
    const double pw = std::round(w * scale), ph = std::round(h * scale);
    if (!(pw >= 1 && ph >= 1) || pw > 16384 || ph > 16384 || pw * ph > 40e6 || std::abs(pw - w * scale) > 1e-6
        || std::abs(ph - h * scale) > 1e-6)
        return std::nullopt;
    return QSize(int(pw), int(ph));
}

constexpr int tableSize = 1024;
using GradientTable = std::array<quint32, tableSize>;

// Source-over of a premultiplied pixel covering `coverage` (0...255) of the destination.
inline void blend(quint32& d, quint32 s, int coverage)
{
    if (coverage < 255)
        s = byteMul(s, quint32(coverage));
    if (s >= 0xff000000u || !d)
        d = s;
    else if (s)
        d = s + byteMul(d, 255 - (s >> 24));
}

inline QRgba64 premultiplied(const Color& c)
{
    return qPremultiply(c.toQColor().rgba64());
}

// The covered share of a pixel in 1/256ths, rounded up as the surface's
// rasterizer rounds it (a hair's slack keeps exact shares exact).
inline int coverageOf(double area)
{
    const double v = std::abs(area) * 256 - 1e-6;
    int i = int(v);
    if (i < v)
        ++i;
    return std::min(i, 255);
}

// Adds an edge's share of one row to the row's cells: the edge crosses the row
// from x = xa to x = xb (both within the row) over the signed height d, and each
// cell gets the change of covered area it makes, so that a running sum along the
// row gives each pixel's coverage. Returns the first and last cell it changed.
inline std::pair<int, int> addEdgeSpan(double* a, double xa, double xb, double d)
{
    const double xl = std::min(xa, xb), xr = std::max(xa, xb);
    const double xlf = std::floor(xl), xrc = std::ceil(xr);
    const int il = int(xlf), ir = int(xrc);
    if (ir <= il + 1) {
        const double xm = 0.5 * (xa + xb) - xlf;
        a[il] += d - d * xm;
        a[il + 1] += d * xm;
        return {il, il + 1};
    }
    const double s = 1 / (xr - xl);
    const double fl = xl - xlf;
    const double a0 = 0.5 * s * (1 - fl) * (1 - fl);
    const double fr = xr - xrc + 1;
    const double am = 0.5 * s * fr * fr;
    a[il] += d * a0;
    if (ir == il + 2) {
        a[il + 1] += d * (1 - a0 - am);
    } else {
        const double a1 = s * (1.5 - fl);
        a[il + 1] += d * (a1 - a0);
        for (int i = il + 2; i < ir - 1; ++i)
            a[i] += d * s;
        const double a2 = a1 + (ir - il - 3) * s;
        a[ir - 1] += d * (1 - a2 - am);
    }
    a[ir] += d * am;
    return {il, ir};
}

// The area of the unit pixel about the origin on the side n.x <= t of a
// line, for a unit normal whose larger component is p and smaller q: the
// pixel's projection on the normal is a trapezoid.
inline double sideArea(double t, double p, double q)
{
    const double a = 0.5 * (p + q), b = 0.5 * (p - q);
    const auto rising = [&](double x) {
        if (x <= -a)
            return 0.0;
        if (x < -b)
            return (x + a) * (x + a) / (2 * p * q);
        return std::min(1.0, 0.5 + x / p);
    };
    return t <= 0 ? rising(t) : 1 - rising(-t);
}

// Cuts the line to a pixel beyond the bounds, as the stroker does; false when none of it is left.
inline bool clipLine(double& x1, double& y1, double& x2, double& y2, const QRectF& bounds)
{
    const double xmin = bounds.left() - 1, xmax = bounds.right() + 1, ymin = bounds.top() - 1,
                 ymax = bounds.bottom() + 1;
    const auto cut = [](double& a1, double& b1, double a2, double b2, double edge) {
        b1 += (b2 - b1) / (a2 - a1) * (edge - a1);
        a1 = edge;
    };
    if (x1 < xmin) {
        if (x2 <= xmin)
            return false;
        cut(x1, y1, x2, y2, xmin);
    } else if (x1 > xmax) {
        if (x2 >= xmax)
            return false;
        cut(x1, y1, x2, y2, xmax);
    }
    if (x2 < xmin)
        cut(x2, y2, x1, y1, xmin);
    else if (x2 > xmax)
        cut(x2, y2, x1, y1, xmax);
    if (y1 < ymin) {
        if (y2 <= ymin)
            return false;
        cut(y1, x1, y2, x2, ymin);
    } else if (y1 > ymax) {
        if (y2 >= ymax)
            return false;
        cut(y1, x1, y2, x2, ymax);
    }
    if (y2 < ymin)
        cut(y2, x2, y1, x1, ymin);
    else if (y2 > ymax)
        cut(y2, x2, y1, x1, ymax);
    return std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)
        && std::abs(x1) < 1e7 && std::abs(y1) < 1e7 && std::abs(x2) < 1e7 && std::abs(y2) < 1e7;
}

// A line one pixel wide with flat ends, as the surface's stroker for such
// lines draws it: a step a pixel along its longer axis, and at each step a
// pair of pixels across it that share the coverage by where the line passes
// between them. Positions are 26.6 fixed point, the cross position 16.16.
struct Hairline {
    bool vertical = false;  // steps along y
    int first = 0;          // the step axis's first pixel
    int last = -1;          // its last step (from 0)
    int v0 = 0, vinc = 0;   // the cross position at step 0 and its change a step
    int alphaStart = 0, alphaEnd = 0;

    Hairline() = default;
    // `bounds` is the canvas in the picture's pixels: the line is cut a pixel beyond it.
    Hairline(PointF a, PointF b, const QRectF& bounds)
    {
        double x1 = a.x(), y1 = a.y(), x2 = b.x(), y2 = b.y();
        if (!clipLine(x1, y1, x2, y2, bounds))
            return;
        int fx1 = int(x1 * 64.), fy1 = int(y1 * 64.), fx2 = int(x2 * 64.), fy2 = int(y2 * 64.);
        vertical = std::abs(fx2 - fx1) < std::abs(fy2 - fy1);
        int u1 = vertical ? fy1 : fx1, v1 = vertical ? fx1 : fy1, u2 = vertical ? fy2 : fx2, v2 = vertical ? fx2 : fy2;
        const int du = u2 - u1, dv = v2 - v1;
        if (!du)
            return;
        vinc = std::abs(dv) > 0x7fff ? int(qint64(dv) * 65536 / du) : dv * 65536 / du;
        if (u1 > u2) {
            std::swap(u1, u2);
            std::swap(v1, v2);
        }
        v0 = (v1 - 32) * (1 << 10) - ((((u1 & 63) - 32) * vinc) >> 6);
        first = u1 >> 6;
        const int end = u2 >> 6;
        alphaStart = first == end ? u2 - u1 : 64 - (u1 & 63);
        alphaEnd = first == end ? 0 : u2 & 63;
        // Without a share of the last pixel the steps end one before it.
        last = alphaEnd ? end - first : std::max(end - first - 1, 0);
    }

    // Calls plot(x, y, coverage) for the line's pixels on rows [top, bottom).
    template <typename Plot>
    void draw(int top, int bottom, Plot&& plot) const
    {
        if (last < 0)
            return;
        int n0 = 0, n1 = last;
        if (vertical) {
            n0 = std::max(n0, top - first);
            n1 = std::min(n1, bottom - 1 - first);
        } else if (vinc != 0) {
            // The rows a step touches move steadily with it: only the steps near the band.
            const double a = ((double(top) - 1) * 65536 - v0) / vinc, b = (double(bottom) * 65536 - v0) / vinc;
            n0 = std::max(n0, int(std::clamp(std::floor(std::min(a, b)), -1e8, 1e8)) - 2);
            n1 = std::min(n1, int(std::clamp(std::ceil(std::max(a, b)), -1e8, 1e8)) + 2);
        }
        for (int n = n0; n <= n1; ++n) {
            const int share = n == 0 ? alphaStart : n == last && alphaEnd ? alphaEnd : 64;
            const int v = v0 + n * vinc;
            const int alpha = quint8(v >> 8);
            const int u = first + n;
            const int c0 = (255 - alpha) * share >> 6, c1 = alpha * share >> 6;
            if (vertical) {
                plot(v >> 16, u, c0);
                plot((v >> 16) + 1, u, c1);
            } else {
                if ((v >> 16) >= top && (v >> 16) < bottom)
                    plot(u, v >> 16, c0);
                if ((v >> 16) + 1 >= top && (v >> 16) + 1 < bottom)
                    plot(u, (v >> 16) + 1, c1);
            }
        }
    }
};

// The surface fills a circle of radius r (device pixels, about the origin) as a
// polygon: each quarter's cubic flattened into chords, which lie inside the curve, by
// halving it until each piece is within a quarter pixel of straight. Calls
// corner(x, y) for the first quarter's corners after (r, 0), in order, up to (0, r).
template <typename Corner>
void flattenQuarterCircle(double r, Corner&& corner)
{
    constexpr double kappa = 0.5522847498;  // the quarter circle's cubic
    struct Cubic {
        double x1, y1, x2, y2, x3, y3, x4, y4;
    };
    std::array<Cubic, 10> stack{};
    std::array<int, 10> levels{};
    stack[0] = {r, 0, r, kappa * r, kappa * r, r, 0, r};
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
        Cubic& b = stack[size_t(top)];
        const double dx = b.x4 - b.x1, dy = b.y4 - b.y1;
        double l = std::abs(dx) + std::abs(dy), d;
        if (l > 1) {
            d = std::abs(dx * (b.y1 - b.y2) - dy * (b.x1 - b.x2)) + std::abs(dx * (b.y1 - b.y3) - dy * (b.x1 - b.x3));
        } else {
            d = std::abs(b.x1 - b.x2) + std::abs(b.y1 - b.y2) + std::abs(b.x1 - b.x3) + std::abs(b.y1 - b.y3);
            l = 1;
        }
        if (d < 0.25 * l || levels[size_t(top)] == 0) {
            corner(b.x4, b.y4);
            --top;
            continue;
        }
        // De Casteljau halves: the first half is flattened first.
        Cubic first, second;
        const double cx = (b.x2 + b.x3) / 2, cy = (b.y2 + b.y3) / 2;
        first.x1 = b.x1, first.y1 = b.y1;
        first.x2 = (b.x1 + b.x2) / 2, first.y2 = (b.y1 + b.y2) / 2;
        second.x4 = b.x4, second.y4 = b.y4;
        second.x3 = (b.x3 + b.x4) / 2, second.y3 = (b.y3 + b.y4) / 2;
        first.x3 = (first.x2 + cx) / 2, first.y3 = (first.y2 + cy) / 2;
        second.x2 = (second.x3 + cx) / 2, second.y2 = (second.y3 + cy) / 2;
        first.x4 = second.x1 = (first.x3 + second.x2) / 2;
        first.y4 = second.y1 = (first.y3 + second.y2) / 2;
        b = second;
        stack[size_t(top) + 1] = first;
        levels[size_t(top) + 1] = --levels[size_t(top)];
        ++top;
    }
}

} // namespace horvex::pixels
