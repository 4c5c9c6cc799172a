// The Cipher scripts drawn as built glyphs: stroke-built digits, circle and
// figure glyphs, Glagolitic letters and Maya head variants.

#include "Faces/CipherClockFace.h"

#include "Faces/CipherDrawing.h"
#include "Faces/CipherScripts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

using namespace cipher;

namespace {

constexpr double pi = std::numbers::pi;

} // namespace

// ---- Stroke-built digit glyphs ---------------------------------------------------

void CipherClockFace::drawOgham(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                double h)
{
    // The tens stand in the upper part of the stem and the units in the lower part. 1 to 5 are
    // strokes to the right of the stem, 6 to 9 are one to four slanted strokes across it, and 0 is
    // a ring on it. So 27 has two side strokes above two crossing ones.
    const double s = std::min(0.2 * h, 0.3 * std::min(w, h));
    const double xs = x - 0.46 * s;
    const double top = y - 2.9 * s;
    stroke(ctx, line(xs, top, xs, top + 5.8 * s), p.text.withOpacity(0.85), roundMiter(std::max(0.12 * s, 2.0)));
    auto group = [&](int d, double c) {
        if (d == 0) {
            stroke(ctx, circle(xs, c, 0.42 * s), p.accent, plain(std::max(0.12 * s, 2.0)));
            return;
        }
        const int m = d <= 5 ? d : d - 5;
        const StrokeStyle style = roundJoin(std::max(0.16 * s, 2.4));
        for (int i = 0; i < m; ++i) {
            // The strokes are spread over 1.76 s around c, so three of them lie at c + 0.88 s, c
            // and c - 0.88 s. A single stroke goes to c itself, as m - 1 would be a zero divisor.
            const double yi = m > 1 ? c + 0.88 * s - i * 1.76 * s / (m - 1) : c;
            if (d <= 5)
                stroke(ctx, line(xs, yi, xs + 0.92 * s, yi), p.accent, style);
            else
                stroke(ctx, line(xs - 0.66 * s, yi + 0.23 * s, xs + 0.66 * s, yi - 0.23 * s), p.accent, style);
        }
    };
    group(v / 10, top + 1.8 * s);
    group(v % 10, top + 4.0 * s);
}

// Each digit is a vertical stave. 1 to 4 add that many branches; from 5 on, a filled flag at the
// top counts as five and branches make up the rest, so 8 is a flag and three branches. A bare
// stave is 0.
void CipherClockFace::drawRunic(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                double h)
{
    const double b = std::min(0.66 * w, 0.84 * h);
    const StrokeStyle style = roundMiter(std::max(0.035 * b, 2.0));
    const double top = y - b / 2;
    const double o = 0.16 * b;
    auto branch = [&](double xk, double yb) { return line(xk, yb, xk + 0.3 * b, yb - 0.15 * b); };
    auto stave = [&](double xk, int d) {
        stroke(ctx, line(xk, y - b / 2, xk, y + b / 2), p.text, style);
        if (d >= 1 && d <= 4) {
            for (int j = 1; j <= d; ++j)
                stroke(ctx, branch(xk, top + j * o), p.text, style);
        } else if (d >= 5) {
            fill(ctx,
                 polygon({PointF(xk, top + o), PointF(xk + 0.33 * b, top + o - 0.165 * b),
                          PointF(xk + 0.06 * b, top + o + 0.165 * b)}),
                 p.accent);
            // The flag takes the first branch position, so branches start at the second. For 5 the
            // bound is -1 and the loop does not run.
            for (int i = 0; i <= d - 6; ++i)
                stroke(ctx, branch(xk, top + (i + 2) * o), p.text, style);
        }
    };
    stave(x - 0.275 * b, (v / 10) % 10);
    stave(x + 0.275 * b, v % 10);
}

// This script counts in twelves, not tens: the left glyph is v / 12 and the right one v % 12. 59
// is 4 × 12 + 11, so it shows 4 and 11.
void CipherClockFace::drawTengwar(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                  double h)
{
    const double g = std::min(0.86 * h, 0.46 * w);
    const double sw = std::max(0.045 * g, 2.0);
    const double top = y - 0.42 * g;
    const double bottom = y + 0.42 * g;
    const double B = 0.055 * g;
    auto glyph = [&](int d, double xc) {
        if (d == 0) {
            Path ring;
            ring.addArc(PointF(xc, y), 0.3 * g, 110 * pi / 180, 70 * pi / 180, false);
            stroke(ctx, ring, p.accent, roundMiter(sw));
            return;
        }
        Path stem;
        stem.move(PointF(xc, top));
        stem.addLine(PointF(xc, bottom - 0.11 * g));
        stem.addQuadCurve(PointF(xc + 0.22 * g, bottom), PointF(xc, bottom));
        stroke(ctx, stem, p.text, roundJoin(sw));
        // k is the number of dots still to draw. From 5 on the hook stands for five, so 7 is a
        // hook with two dots and 10 a hook with five.
        int k = d;
        if (d >= 5) {
            Path hook;
            hook.move(PointF(xc, y - 0.147 * g));
            hook.addQuadCurve(PointF(xc + 0.26 * g, y + 0.042 * g), PointF(xc, y + 0.231 * g));
            stroke(ctx, hook, p.text, roundMiter(0.9 * sw));
            k = d - 5;
        }
        if (k >= 1) {
            const double e = k >= 2 ? 0.546 * g / k : 0;
            for (int i = 0; i < k; ++i)
                fill(ctx, circle(xc + 0.2 * g, top + 0.1 * g + i * e, B), p.accent);
        }
        // The bow marks 10 and 11, and one more dot above the stem then sets 11 apart.
        if (d >= 10) {
            Path bow;
            bow.move(PointF(xc, top));
            bow.addQuadCurve(PointF(xc - 0.22 * g, top - 0.04 * g), PointF(xc - 0.18 * g, top - 0.22 * g));
            stroke(ctx, bow, p.accent, roundMiter(0.85 * sw));
        }
        if (d == 11)
            fill(ctx, circle(xc, top - 0.16 * g, B), p.accent);
    };
    glyph(v / 12, x - 0.65 * g);
    glyph(v % 12, x + 0.65 * g);
}

namespace {

// Segment ends are fractions of the box, measured from its top left corner, so one table fits a
// box of any size. The whole digit is one path that is stroked three times.
void drawKlingonDigit(GraphicsContext& ctx, int digit, const FacePalette& p, double cx, double cy, double bw, double bh)
{
    Path path;
    for (const auto& s : klingonSegments(digit)) {
        path.move(PointF(cx - bw / 2 + s[0] * bw, cy - bh / 2 + s[1] * bh));
        path.addLine(PointF(cx - bw / 2 + s[2] * bw, cy - bh / 2 + s[3] * bh));
    }
    const double sw = std::max(0.13 * std::min(bw, bh), 2.0);
    // The order of the strokes matters: a wide faint glow at the back, the solid stroke over it,
    // and a thin line in the text colour along its middle.
    stroke(ctx, path, p.accent.withOpacity(0.22), roundJoin(2.4 * sw));
    stroke(ctx, path, p.accent, plain(sw));
    stroke(ctx, path, p.text.withOpacity(0.55), plain(std::max(0.34 * sw, 1.0)));
}

// Draws one unit sign centred on (x, y). Coordinates of ±1 reach 0.42 of the box width and 0.4 of
// its height from the centre, so changing hw or hh scales all nine signs alike.
void drawBrahmiUnit(GraphicsContext& ctx, int digit, const FacePalette& p, double x, double y, double bw, double bh,
                    double lw)
{
    const double hw = 0.42 * bw;
    const double hh = 0.4 * bh;
    const StrokeStyle style = roundJoin(lw);
    auto seg = [&](double x1, double y1, double x2, double y2) {
        stroke(ctx, line(x + x1 * hw, y + y1 * hh, x + x2 * hw, y + y2 * hh), p.text, style);
    };
    auto pt = [&](double a, double b) { return PointF(x + a * hw, y + b * hh); };
    switch (digit) {
    case 1: seg(-0.85, 0, 0.85, 0); break;
    case 2:
        seg(-0.85, -0.34, 0.85, -0.34);
        seg(-0.85, 0.34, 0.85, 0.34);
        break;
    case 3:
        seg(-0.85, -0.6, 0.85, -0.6);
        seg(-0.85, 0, 0.85, 0);
        seg(-0.85, 0.6, 0.85, 0.6);
        break;
    case 4:
        seg(-0.7, -0.7, -0.7, 0.7);
        seg(-0.7, 0, 0.7, 0);
        seg(0.7, -0.7, 0.7, 0.7);
        break;
    case 5:
        seg(-0.5, -0.8, -0.5, 0.5);
        seg(-0.5, 0.5, 0.6, 0.85);
        seg(-0.5, -0.8, 0.55, -0.55);
        break;
    case 6: {
        Path path;
        path.move(pt(0.6, -0.8));
        path.addCurve(pt(-0.55, 0.2), pt(-0.7, -0.7), pt(-0.85, -0.2));
        path.addCurve(pt(0.55, 0.55), pt(-0.2, 0.6), pt(0.4, 0.8));
        stroke(ctx, path, p.text, style);
        break;
    }
    case 7:
        seg(-0.7, -0.75, 0.2, -0.75);
        seg(0.2, -0.75, -0.35, 0.85);
        seg(-0.7, 0.05, 0.35, 0.05);
        break;
    case 8:
        seg(-0.6, -0.8, 0.6, 0.8);
        seg(0.6, -0.8, -0.6, 0.8);
        break;
    case 9: {
        Path path;
        path.move(pt(-0.6, 0.85));
        path.addLine(pt(-0.6, -0.35));
        path.addQuadCurve(pt(0.55, -0.35), pt(-0.02, -1.05));
        path.addLine(pt(0.55, 0.2));
        stroke(ctx, path, p.text, style);
        break;
    }
    default: break;
    }
}

} // namespace

void CipherClockFace::drawKlingon(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                  double h)
{
    const double f = std::min(0.62 * h, 0.4 * w);
    const double gh = std::min(0.86 * h, 1.45 * f);
    const double tensX = x - (2 * f + 0.34 * f) / 2 + f / 2;
    drawKlingonDigit(ctx, (v / 10) % 10, p, tensX, y, f, gh);
    drawKlingonDigit(ctx, v % 10, p, tensX + f + 0.34 * f, y, f, gh);
}

// This script is additive: a tens sign, then a unit sign, with nothing written for a missing unit.
// 40 is a single sign centred in the cell, 42 the same sign followed by 2, and 0 a faint ring.
void CipherClockFace::drawBrahmi(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                 double h)
{
    const double e = std::min(0.74 * std::min(w, h), 0.62 * h);
    const double f = 0.62 * e;
    const double o = std::max(0.07 * e, 2.0);
    const int n = (v <= 9 || v % 10 == 0) ? 1 : 2;
    double c = x - (n * f + (n - 1) * 0.55 * f) / 2 + f / 2;
    if (v > 9) {
        const double top = y - 0.42 * e;
        const double bottom = y + 0.42 * e;
        const double xs = c - 0.3 * f;
        const StrokeStyle style = roundJoin(o);
        stroke(ctx, line(xs, top, xs, bottom), p.accent, style);
        Path foot;
        foot.move(PointF(xs, bottom));
        foot.addQuadCurve(PointF(c + 0.45 * f, bottom - 0.1 * e), PointF(c + 0.2 * f, bottom + 0.14 * e));
        stroke(ctx, foot, p.accent, style);
        const int T = v / 10;
        // Tens are told apart by T - 1 cross strokes: none for 10, one for 20, four for 50.
        for (int i = 0; T >= 2 && i <= T - 2; ++i) {
            // P spreads the strokes from 0 to 1 along the stem; 50 gives 0, 1/3, 2/3 and 1. For 20
            // the divisor T - 2 would be 0, so the one stroke goes to the middle.
            const double P = T == 2 ? 0.5 : double(i) / (T - 2);
            const double yi = top + 0.12 * e + P * 0.588 * e;
            stroke(ctx, line(xs, yi, xs + 0.72 * f, yi - 0.06 * e), p.accent, style);
        }
        c += f + 0.55 * f;
    }
    if (v % 10 >= 1)
        drawBrahmiUnit(ctx, v % 10, p, c, y, f, e, o);
    if (v == 0)
        stroke(ctx, circle(c, y, 0.34 * std::min(e, f)), p.text.withOpacity(0.3), plain(std::max(0.7 * o, 1.5)));
}

// ---- Circle and figure glyphs ------------------------------------------------------

void CipherClockFace::drawGallifreyan(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                      double h)
{
    // Tens are small rings on the circle at steps of 60° and units are dots inside it at steps of
    // 36°, both counted clockwise from the accent dot at the top. 23 has rings at 60° and 120° and
    // dots at 36°, 72° and 108°.
    const double m = std::min(w, h);
    const double sw = std::max(0.012 * m, 1.5);
    const double R = 0.4 * m;
    stroke(ctx, circle(x, y, R), p.text, plain(sw));
    stroke(ctx, circle(x, y, 0.47 * m), p.text.withOpacity(0.22), plain(std::max(0.6 * sw, 1.0)));
    fill(ctx, circle(x, y - R, 0.085 * R), p.accent);
    // Up to 59 there are at most five rings, ending at 300°, so none lands on the top dot. Taking
    // off 90° moves the zero direction from the right to the top.
    for (int t = 1; v > 9 && t <= v / 10; ++t) {
        const double a = (t * 60.0 - 90.0) * pi / 180;
        stroke(ctx, circle(x + R * std::cos(a), y + R * std::sin(a), 0.1 * R), p.text, plain(sw));
    }
    for (int i = 1; i <= v % 10; ++i) {
        const double a = (i * 36.0 - 90.0) * pi / 180;
        fill(ctx, circle(x + 0.82 * R * std::cos(a), y + 0.82 * R * std::sin(a), 0.07 * R), p.accent);
    }
}

void CipherClockFace::drawHeptapod(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                   double h)
{
    // One large mark on the ring gives the tens by its position, in sixths of a turn from the top,
    // while the units add one small mark for each step of a tenth. For 32 the large mark is at the
    // bottom and two small ones stand at 36° and 72°.
    const double R = 0.34 * std::min(w, h);
    const double T = 0.12 * R;
    auto widthFactor = [](double t) {
        // The sum before the division stays between -0.34 and 1.34, so the result lies between
        // about 0.27 and 1 and the ring keeps some thickness throughout. The whole-number factors
        // 3 and 7 make the value at a full turn equal to that at 0, so the ring closes without a
        // step.
        return ((0.5 * std::sin(3 * t + 0.6) + 0.5 + 0.34 * std::sin(7 * t - 1.1)) / 1.34) * 0.58 + 0.42;
    };
    Path ring;
    // The outer edge runs forward and the inner edge backward, so one closed path surrounds the
    // band between them. Both loops include i = 0 and i = 96, which puts the crossing from one
    // edge to the other on a single radius.
    for (int i = 0; i <= 96; ++i) {
        const double t = i / 96.0 * 2 * pi;
        const PointF pt(x + (R + 0.5 * T * widthFactor(t)) * std::cos(t), y + (R + 0.5 * T * widthFactor(t)) * std::sin(t));
        if (i == 0)
            ring.move(pt);
        else
            ring.addLine(pt);
    }
    for (int i = 96; i >= 0; --i) {
        const double t = i / 96.0 * 2 * pi;
        ring.addLine(PointF(x + (R - 0.5 * T * widthFactor(t)) * std::cos(t), y + (R - 0.5 * T * widthFactor(t)) * std::sin(t)));
    }
    ring.closeSubpath();
    fill(ctx, ring, p.text.withOpacity(0.86));

    auto mark = [&](double a, double bw, double bh, double tip, double control, double lw, Color color) {
        const double bx = x + R * std::cos(a);
        const double by = y + R * std::sin(a);
        fill(ctx, Path::ellipse(RectF(bx - bw / 2, by - bh / 2, bw, bh)), color);
        Path flick;
        flick.move(PointF(bx, by));
        flick.addQuadCurve(PointF(x + tip * R * std::cos(a + 0.02), y + tip * R * std::sin(a + 0.02)),
                           PointF(x + control * R * std::cos(a + 0.14), y + control * R * std::sin(a + 0.14)));
        stroke(ctx, flick, color, roundMiter(lw));
    };
    if (v > 9)
        mark((v / 10) / 6.0 * 2 * pi - pi / 2, 0.32 * R, 0.1984 * R, 1.34, 1.204, 0.08 * R, p.accent);
    for (int o = 1; o <= v % 10; ++o)
        mark(o / 10.0 * 2 * pi - pi / 2, 0.17 * R, 0.1054 * R, 1.2, 1.12, 0.0425 * R, p.text.withOpacity(0.92));
    fill(ctx, circle(x, y - R, 0.07 * R), p.accent);
}

void CipherClockFace::drawSemaphore(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                    double h)
{
    // An arm of length d with a flag of 0.5 d beyond the hand reaches about 1.5 d sideways. With
    // the figures at ±1.65 d that makes 3.15 d on each side, hence the divisor 6.3, and leaves
    // about 0.3 d between flags that point at each other.
    const double d = std::min(h / 3.4, w / 6.3);
    const double lw = std::max(0.06 * d, 2.0);
    const double aw = std::max(0.11 * d, 3.0);
    const Color body = p.text.withOpacity(0.55);
    auto figure = [&](int digit, double fx) {
        const double sy = y - 0.16 * d;
        const double hy = y + 0.66 * d;
        stroke(ctx, line(fx, sy, fx, hy), body, roundMiter(lw));
        Path legs;
        legs.move(PointF(fx, hy));
        legs.addLine(PointF(fx - 0.3 * d, hy + 0.36 * d));
        legs.move(PointF(fx, hy));
        legs.addLine(PointF(fx + 0.3 * d, hy + 0.36 * d));
        stroke(ctx, legs, body, roundJoin(lw));
        const Path head = circle(fx, sy - 0.45 * d, 0.17 * d);
        fill(ctx, head, p.text.withOpacity(0.3));
        stroke(ctx, head, body, plain(lw));
        const auto angles = semaphoreAngles(digit);
        for (int arm = 0; arm < 2; ++arm) {
            // Angles are in degrees, with 0 to the right and 90 downward, since y grows down the
            // canvas.
            const double a = angles[size_t(arm)] * pi / 180;
            const double c = std::cos(a);
            const double s = std::sin(a);
            const Color color = arm == 0 ? p.accent : p.text.withOpacity(0.78);
            const PointF H(fx + d * c, sy + d * s);
            stroke(ctx, line(PointF(fx, sy), H), color, roundMiter(aw));
            fill(ctx, circle(H.x(), H.y(), 0.55 * aw), color);
            // The flag hangs on the side the arm turned by +90° points to; the
            // second flag's far edge leans the other way.
            const double k2 = arm == 0 ? 0.048 : -0.03;
            const double k3 = arm == 0 ? 0.0192 : -0.012;
            // For the first arm at 0°, measured from the shoulder, H is (d, 0), P1 (1.5 d, 0), P2
            // (1.548 d, 0.3 d) and P3 (1.019 d, 0.3 d): a flag that hangs below the arm and leans
            // outward.
            const PointF P1 = H + 0.5 * d * PointF(c, s);
            const PointF P2 = P1 + PointF(-0.3 * d * s + k2 * d * c, 0.3 * d * c + k2 * d * s);
            const PointF P3 = H + PointF(-0.3 * d * s + k3 * d * c, 0.3 * d * c + k3 * d * s);
            fill(ctx, polygon({H, P1, P2, P3}), color);
        }
    };
    figure((v / 10) % 10, x - 1.65 * d);
    figure(v % 10, x + 1.65 * d);
}

// ---- Glagolitic letters -------------------------------------------------------------

namespace {

// Appends one letter to path and leaves the stroking to the caller. Coordinates are in units of s
// from the letter's centre; tens selects a separate set of letters, so 3 and 30 look different.
void glagoliticGlyphPath(Path& path, int digit, bool tens, double gx, double y, double s)
{
    auto P = [&](double a, double b) { return PointF(gx + a * s, y + b * s); };
    auto seg = [&](double a1, double b1, double a2, double b2) {
        path.move(P(a1, b1));
        path.addLine(P(a2, b2));
    };
    auto ring = [&](double r, double a, double b) { addCircle(path, gx + a * s, y + b * s, r * s); };
    auto arc = [&](double r, double a, double b, double from, double to) {
        path.addArc(P(a, b), r * s, from, to, false);
    };
    if (tens) {
        switch (digit) {
        case 1:
            path.move(P(-0.24, -0.1));
            path.addLine(P(0, -0.4));
            path.addLine(P(0.24, -0.1));
            path.closeSubpath();
            seg(0, -0.1, 0, 0.42);
            break;
        case 2:
            ring(0.16, -0.24, 0);
            ring(0.16, 0.24, 0);
            seg(-0.08, 0, 0.08, 0);
            break;
        case 3:
            ring(0.18, 0, -0.2);
            seg(0, -0.02, 0, 0.34);
            break;
        case 4:
            seg(-0.24, -0.42, -0.24, 0.42);
            ring(0.14, 0.1, -0.16);
            ring(0.14, 0.1, 0.18);
            seg(-0.24, 0.01, -0.04, 0.01);
            break;
        default:
            // The leg ends at (-0.32, -0.06), which is also the arc's point at angle π, so leg and
            // arch join without an extra line.
            seg(-0.32, 0.4, -0.32, -0.06);
            arc(0.32, 0, -0.06, pi, 2 * pi);
            seg(0.32, -0.06, 0.32, 0.4);
            seg(0, -0.06, 0, 0.3);
            break;
        }
        return;
    }
    switch (digit) {
    case 1:
        seg(0, -0.42, 0, 0.42);
        seg(-0.3, -0.08, 0.3, -0.08);
        ring(0.12, -0.3, 0.2);
        ring(0.12, 0.3, 0.2);
        break;
    case 2:
        seg(-0.22, -0.42, -0.22, 0.42);
        ring(0.16, 0.06, -0.18);
        ring(0.16, 0.06, 0.2);
        break;
    case 3:
        seg(-0.26, -0.42, -0.26, 0.42);
        ring(0.13, 0.04, -0.26);
        ring(0.13, 0.04, 0);
        ring(0.13, 0.04, 0.26);
        break;
    case 4:
        seg(-0.3, 0.42, -0.3, -0.1);
        arc(0.3, 0, -0.1, pi, 2 * pi);
        seg(0.3, -0.1, 0.3, 0.42);
        break;
    case 5:
        ring(0.2, 0, -0.18);
        seg(0, 0.02, 0, 0.42);
        seg(-0.18, 0.42, 0.18, 0.42);
        break;
    case 6: {
        // The second arc joins the first with a straight line, as arcs do.
        Path piece;
        piece.addArc(P(0, -0.2), 0.2 * s, -pi / 3, pi / 3, false);
        piece.addArc(P(0, 0.2), 0.2 * s, 2 * pi / 3, 4 * pi / 3, false);
        path.addPath(piece);
        break;
    }
    case 7:
        seg(0, -0.42, 0, 0.42);
        ring(0.15, -0.26, 0);
        ring(0.15, 0.26, 0);
        path.move(P(-0.18, -0.42));
        path.addLine(P(0, -0.2));
        path.addLine(P(0.18, -0.42));
        break;
    case 8:
        path.move(P(0.2, -0.4));
        path.addCurve(P(0.06, 0.02), P(-0.3, -0.3), P(-0.3, -0.02));
        path.addCurve(P(-0.18, 0.4), P(0.34, 0.06), P(0.3, 0.36));
        break;
    default:
        ring(0.18, 0, -0.2);
        ring(0.18, 0, 0.2);
        break;
    }
}

} // namespace

// Letters add up: a tens letter, then a unit letter, with no sign for a missing unit, so 30 is one
// letter and 34 two.
void CipherClockFace::drawGlagolitic(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                     double h)
{
    struct Glyph {
        int digit;
        bool tens;
    };
    QList<Glyph> glyphs;
    if (v >= 10)
        glyphs.append({v / 10, true});
    // Zero is let through here because it would otherwise leave the list empty, and n divides the
    // width below.
    if (v % 10 != 0 || v == 0)
        glyphs.append({v % 10, false});
    const int n = int(glyphs.size());
    const double s = std::min(0.86 * h, w / (1.16 * n));
    const StrokeStyle style = roundJoin(std::max(0.085 * s, 2.0));
    for (int i = 0; i < n; ++i) {
        // The letters are spaced 1.16 s apart and centred as a group: two of them sit at x - 0.58
        // s and x + 0.58 s.
        const double gx = x - ((n - 1) * 0.16 * s + n * s) / 2 + s / 2 + i * 1.16 * s;
        Path path;
        glagoliticGlyphPath(path, glyphs[i].digit, glyphs[i].tens, gx, y, s);
        stroke(ctx, path, p.text, style);
    }
}

// ---- Maya head variants ---------------------------------------------------------------

void CipherClockFace::drawMayaHead(GraphicsContext& ctx, int digit, const FacePalette& p, double left, double top,
                                   double s)
{
    // Each part of the head carries some of the number: the headdress shows d % 5, the jaw that d
    // is at least 10, and the bars and dots beside the head the full count. 13 has the headdress
    // of 3, the jaw, two bars and three dots.
    const double w1 = std::max(0.022 * s, 2.0);
    const double w2 = std::max(0.018 * s, 1.6);
    const double w3 = std::max(0.016 * s, 1.4);
    const double w4 = std::max(0.02 * s, 1.8);
    const double w5 = std::max(0.014 * s, 1.3);
    const Color ink = p.accent;
    auto P = [&](double a, double b) { return PointF(left + a * s, top + b * s); };
    auto ring = [&](double r, double a, double b) { return circle(left + a * s, top + b * s, r * s); };
    auto quad = [&](double a1, double b1, double a2, double b2, double ca, double cb) {
        Path path;
        path.move(P(a1, b1));
        path.addQuadCurve(P(a2, b2), P(ca, cb));
        return path;
    };
    auto seg = [&](double a1, double b1, double a2, double b2) { return line(P(a1, b1), P(a2, b2)); };

    Path head;
    head.move(P(0.52, 0.1));
    head.addQuadCurve(P(0.3, 0.16), P(0.4, 0.1));
    head.addQuadCurve(P(0.245, 0.3), P(0.255, 0.22));
    head.addQuadCurve(P(0.1, 0.4), P(0.165, 0.31));
    head.addQuadCurve(P(0.2, 0.46), P(0.135, 0.45));
    head.addQuadCurve(P(0.2, 0.55), P(0.3, 0.5));
    head.addQuadCurve(P(0.27, 0.66), P(0.2, 0.62));
    head.addQuadCurve(P(0.6, 0.74), P(0.42, 0.78));
    head.addQuadCurve(P(0.82, 0.42), P(0.85, 0.66));
    head.addQuadCurve(P(0.52, 0.1), P(0.74, 0.12));
    head.closeSubpath();
    fill(ctx, head, ink.withOpacity(0.10));
    stroke(ctx, head, ink, roundJoin(w1));

    stroke(ctx, Path::ellipse(RectF(left + 0.27 * s, top + 0.26 * s, 0.15 * s, 0.1 * s)), ink, plain(w2));
    fill(ctx, ring(0.026, 0.345, 0.31), ink);
    fill(ctx, ring(0.018, 0.205, 0.405), ink);
    stroke(ctx, quad(0.205, 0.52, 0.315, 0.52, 0.26, 0.545), ink, roundJoin(w3));

    // Zero has its own face marks and leaves early: it gets no headdress, jaw or count, but a ring
    // with a dot at (0.92, 0.42), the point around which the bars and dots of other digits are
    // stacked.
    if (digit <= 0) {
        stroke(ctx, quad(0.27, 0.38, 0.42, 0.38, 0.345, 0.45), ink, roundJoin(w2));
        stroke(ctx, quad(0.22, 0.58, 0.44, 0.58, 0.32, 0.5), ink, roundJoin(w4));
        for (const auto& t : {std::array<double, 4>{0.27, 0.555, 0.27, 0.6}, std::array<double, 4>{0.33, 0.545, 0.33, 0.595},
                              std::array<double, 4>{0.39, 0.555, 0.39, 0.6}})
            stroke(ctx, seg(t[0], t[1], t[2], t[3]), ink, roundJoin(w3));
        stroke(ctx, ring(0.05, 0.92, 0.42), ink, plain(w2));
        fill(ctx, ring(0.022, 0.92, 0.42), ink);
        return;
    }
    // The clamp keeps the count within three bars and four dots.
    const int d = std::min(digit, 19);

    // The headdress repeats every five digits: 3, 8, 13 and 18 share one, and the jaw and the bars
    // tell them apart.
    switch (d % 5) {
    case 1:
        stroke(ctx, ring(0.04, 0.4, 0.135), ink, plain(w3));
        fill(ctx, ring(0.018, 0.4, 0.135), ink);
        break;
    case 2:
        stroke(ctx, quad(0.34, 0.1, 0.6, 0.1, 0.46, -0.02), ink, roundJoin(w4));
        stroke(ctx, seg(0.4, 0.075, 0.4, 0.115), ink, roundJoin(w2));
        stroke(ctx, seg(0.47, 0.06, 0.47, 0.105), ink, roundJoin(w2));
        stroke(ctx, seg(0.54, 0.075, 0.54, 0.115), ink, roundJoin(w2));
        break;
    case 3:
        stroke(ctx, quad(0.3, 0.135, 0.68, 0.165, 0.5, 0.04), ink, roundJoin(w4));
        stroke(ctx, ring(0.045, 0.46, 0.045), ink, plain(w3));
        fill(ctx, ring(0.018, 0.46, 0.045), ink);
        stroke(ctx, seg(0.4, 0.075, 0.36, 0.03), ink, roundJoin(w2));
        stroke(ctx, seg(0.52, 0.075, 0.56, 0.03), ink, roundJoin(w2));
        break;
    case 4:
        stroke(ctx, quad(0.42, 0.12, 0.4, 0.02, 0.3, -0.04), ink, roundJoin(w2));
        stroke(ctx, quad(0.5, 0.11, 0.56, 0.01, 0.5, -0.06), ink, roundJoin(w2));
        stroke(ctx, quad(0.58, 0.13, 0.66, 0.06, 0.72, -0.02), ink, roundJoin(w2));
        break;
    // Only 5, 10 and 15 arrive here, because zero has returned above.
    default:
        stroke(ctx, seg(0.34, 0.115, 0.66, 0.115), ink, roundJoin(w1));
        stroke(ctx, seg(0.4, 0.115, 0.4, 0.05), ink, roundJoin(w2));
        stroke(ctx, seg(0.5, 0.115, 0.5, 0.035), ink, roundJoin(w2));
        stroke(ctx, seg(0.6, 0.115, 0.6, 0.05), ink, roundJoin(w2));
        break;
    }

    if (d >= 10) {
        stroke(ctx, quad(0.2, 0.6, 0.58, 0.8, 0.26, 0.8), ink, roundJoin(w4));
        stroke(ctx, seg(0.58, 0.8, 0.64, 0.66), ink, roundJoin(w4));
        for (const double t : {0.27, 0.34, 0.41, 0.48, 0.55})
            stroke(ctx, seg(t, 0.71, t, 0.79), ink, roundJoin(w5));
    }

    const int dots = d % 5;
    const int bars = d / 5;
    // A bar takes 0.065 s with its gap and the dot row 0.076 s. For 13 the stack is 2 × 0.065 +
    // 0.076 = 0.206 s high and starts 0.317 s below top, with the dots above the bars.
    const double height = bars * 0.065 * s + (dots > 0 ? 0.076 * s : 0);
    const double stackTop = top + 0.42 * s - height / 2;
    if (dots > 0) {
        // Dots are 0.056 s wide with gaps of 0.042 s, which gives the step of 0.098 s. Three dots
        // have centres at 0.822, 0.92 and 1.018 s from left; four reach 1.095 s, still within the
        // 1.1 s width.
        const double first = left + 0.92 * s - ((dots - 1) * 0.042 * s + dots * 0.056 * s) / 2 + 0.028 * s;
        for (int i = 0; i < dots; ++i)
            fill(ctx, circle(first + i * 0.098 * s, stackTop + 0.028 * s, 0.028 * s), ink);
    }
    const double barsTop = stackTop + (dots > 0 ? 0.076 * s : 0);
    for (int i = 0; i < bars; ++i)
        fill(ctx, Path::roundedRect(RectF(left + 0.84 * s, barsTop + i * 0.065 * s, 0.16 * s, 0.045 * s), 0.0225 * s),
             ink);
}

} // namespace horvex
