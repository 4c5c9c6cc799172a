// The Cipher scripts that count: positional numerals, tallies, dice, rods and
// the additive tallies built from repeated marks.

#include "Faces/CipherClockFace.h"

#include "Faces/CipherDrawing.h"
#include "Faces/CipherScripts.h"

#include <algorithm>
#include <cmath>

namespace horvex {

using namespace cipher;

// ---- Positional numerals, tallies, dice and rods ---------------------------------

void CipherClockFace::drawMayan(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                double h)
{
    // Base-20 digits are stacked from top to bottom in list order. An empty list draws nothing,
    // which also keeps n out of the division below.
    const QList<int> D = digits(v, 20);
    const int n = int(D.size());
    if (n == 0)
        return;
    // c is the size unit for one digit. Digit centres lie 1.18 c apart and are balanced around y,
    // so two digits sit 0.59 c above and below it.
    const double c = std::min(0.9 * h / n, 0.7 * w);
    for (int k = 0; k < n; ++k) {
        const double uk = y - (n - 1) * 1.18 * c / 2 + k * 1.18 * c;
        const int digit = D[k];
        if (digit == 0) {
            stroke(ctx, Path::ellipse(RectF(x - 0.34 * c, uk - 0.17 * c, 0.68 * c, 0.34 * c)), p.accent,
                   plain(std::max(0.04 * c, 1.5)));
            continue;
        }
        const int dots = digit % 5;
        const int bars = digit / 5;
        // One gap separates neighbouring rows, and the dots count as one row above the bars. Digit
        // 13 has 3 dots and 2 bars, so 2 gaps and T = 0.26 c + 0.16 c + 0.14 c = 0.56 c; digit 10
        // has no dot row, so 1 gap and 0.33 c.
        const int gaps = std::max(dots > 0 ? bars : bars - 1, 0);
        const double T = bars * 0.13 * c + (dots > 0 ? 0.16 * c : 0) + gaps * 0.07 * c;
        double a = uk - T / 2;
        if (dots > 0) {
            const double d = 0.14 * c;
            for (int i = 0; i < dots; ++i) {
                const double cx = x - (dots - 1) * 0.182 * c / 2 + i * 0.182 * c;
                fill(ctx, Path::ellipse(RectF(cx - d / 2, a, d, d)), p.accent);
            }
            // The step is the 0.16 c dot row plus the 0.07 c gap, just as each bar below advances
            // by 0.13 c + 0.07 c. These steps must agree with the terms of T, or the digit drifts
            // off its centre.
            a += 0.23 * c;
        }
        for (int i = 0; i < bars; ++i) {
            fill(ctx, Path::roundedRect(RectF(x - 0.42 * c, a, 0.84 * c, 0.13 * c), 0.039 * c), p.text);
            a += 0.2 * c;
        }
    }
}

// Places base-20 digits side by side and splits each into fives and a remainder. The remainder
// hangs below y as upright strokes, and the fives stack above y as chevrons; digit 17 gives 2
// strokes and 3 chevrons.
void CipherClockFace::drawKaktovik(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                   double h)
{
    const QList<int> D = digits(v, 20);
    const int n = int(D.size());
    if (n == 0)
        return;
    const double e = std::min(0.8 * h, 0.85 * w / n);
    const StrokeStyle style = plain(std::max(0.06 * e, 2.0));
    for (int k = 0; k < n; ++k) {
        const double g = x - (n - 1) * 1.3 * e / 2 + k * 1.3 * e;
        const int digit = D[k];
        // Zero has neither strokes nor chevrons, so it gets a flat bar of its own to keep its
        // place in the numeral visible.
        if (digit == 0) {
            stroke(ctx, line(g - 0.3 * e, y, g + 0.3 * e, y), p.accent, style);
            continue;
        }
        const int q = digit % 5;
        const int f = digit / 5;
        if (q > 0) {
            // The strokes share a fixed 0.62 e, so they move closer as q grows: 0.31 e apart for
            // two, 0.155 e for four. The q > 0 test keeps zero out of this division.
            const double s = 0.62 * e / q;
            for (int i = 0; i < q; ++i) {
                const double xi = g - (q - 1) * s / 2 + i * s;
                stroke(ctx, line(xi, y + 0.02 * e, xi, y + 0.42 * e), p.text, style);
            }
        }
        for (int i = 0; i < f; ++i) {
            // Each further chevron sits 0.18 e higher, slightly more than its own 0.16 e rise, so
            // stacked chevrons nest without touching along their centre lines.
            const double yi = y - 0.04 * e - 0.18 * e * i;
            Path chevron;
            chevron.move(PointF(g - 0.34 * e, yi));
            chevron.addLine(PointF(g, yi - 0.16 * e));
            chevron.addLine(PointF(g + 0.34 * e, yi));
            stroke(ctx, chevron, p.accent, style);
        }
    }
}

// Lays groups of five out in a grid that fills row by row from the left. The grid is centred as a
// whole, but a short last row stays left-aligned.
void CipherClockFace::drawTally(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                double h)
{
    // A cell without area has no column estimate; nothing to draw there.
    if (v < 1 || !(w > 0) || !(h > 0))
        return;
    // Rounds up so that a remainder gets its own group: 13 needs 3 groups, 10 needs exactly 2.
    const int G = (v + 4) / 5;
    // A column is at least 0.3 of the shorter side wide. A cell of 200 by 100 allows floor(200 /
    // 30) = 6 columns.
    const double cmax = std::floor(w / (0.3 * std::min(w, h)));
    // The minimum is taken in double before the conversion: a very wide, flat cell can make cmax
    // larger than an int holds, while G always fits.
    const int C = std::max(int(std::min(double(G), cmax)), 1);
    const int R = (G + C - 1) / C;
    const double t = w / C;
    // Rows are at most half the shorter side high and shrink to h / R once there are many, so all
    // R rows stay within the cell height.
    const double r = std::min(0.5 * std::min(w, h), h / R);
    const double L = 0.7 * r;
    // A is the distance between strokes. 0.16 t is kept free on each side of a column, and
    // dividing the rest by 4.6 leaves room for the slash, which runs from 0.4 A before the first
    // stroke to 0.4 A past the fourth.
    const double A = (t - 0.32 * t) / 4.6;
    const StrokeStyle style = plain(std::max(0.03 * t, 1.5));
    for (int i = 0; i < G; ++i) {
        const int column = i % C;
        const int row = i / C;
        const double sx = x - w / 2 + column * t + 0.16 * t;
        const double cy = y - (R - 1) * r / 2 + row * r;
        // Only the last group can be incomplete, and only if v is no multiple of 5. For 13 it has
        // 3 strokes and no slash; for 10 the last group is full, with four strokes and the slash
        // as the fifth mark.
        const bool partial = i == G - 1 && v % 5 != 0;
        const int strokes = partial ? v % 5 : 4;
        for (int k = 0; k < strokes; ++k)
            stroke(ctx, line(sx + k * A, cy - L / 2, sx + k * A, cy + L / 2), p.text, style);
        if (!partial)
            stroke(ctx, line(sx - 0.4 * A, cy + L / 2, sx + 3.4 * A, cy - L / 2), p.accent, style);
    }
}

// Writes v in base 6 with one die per digit, from left to right in list order. The faces therefore
// show place values and are not simply added up.
void CipherClockFace::drawDice(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                               double h)
{
    const QList<int> D = digits(v, 6);
    const int n = int(D.size());
    if (n == 0)
        return;
    // The row is (1.22 n - 0.22) e wide. With the width limit in force, two dice take 2.22 * 0.41
    // w, about 0.91 w, so the row stays inside the cell.
    const double e = std::min(0.8 * h, 0.82 * w / n);
    for (int k = 0; k < n; ++k) {
        const double xk = x - (n - 1) * 1.22 * e / 2 + k * 1.22 * e;
        const Path die = Path::roundedRect(RectF(xk - e / 2, y - e / 2, e, e), 0.16 * e);
        fill(ctx, die, p.text.withOpacity(0.1));
        stroke(ctx, die, p.text.withOpacity(0.5), plain(std::max(0.03 * e, 1.0)));
        // Pip offsets are fractions of the die edge measured from its centre, so they scale with
        // e.
        for (const auto& pip : dicePips(D[k]))
            fill(ctx, circle(xk + pip[0] * e, y + pip[1] * e, 0.09 * e), p.accent);
    }
}

// Draws tens to the left and units to the right, each in rows of at most three wedges. Both blocks
// share one row grid, so their rows line up even when their counts differ.
void CipherClockFace::drawBabylonian(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                     double h)
{
    // The lower bound of 6 keeps the wedges readable, at the price that the sign can outgrow a
    // very small cell.
    const double l = std::max(std::min(h / 4.2, w / 9.5), 6.0);
    // Zero would produce no wedges at all, so two faint slanted strokes mark the empty place
    // instead.
    if (v == 0) {
        const double lp = 1.4 * l;
        for (const double c : {x - 0.42 * lp, x + 0.42 * lp})
            stroke(ctx, line(c - 0.18 * lp, y + 0.34 * lp, c + 0.18 * lp, y - 0.34 * lp), p.text.withOpacity(0.22),
                   roundMiter(std::max(0.06 * lp, 1.5)));
        return;
    }
    const int T = v / 10;
    const int U = v % 10;
    const int rowsT = (T + 2) / 3;
    const int rowsU = (U + 2) / 3;
    // The taller block sets the number of rows. For 47 the 4 tens need 2 rows and the 7 units need
    // 3, so R is 3.
    const int R = std::max({rowsT, rowsU, 1});
    const double pitch = 1.2 * l;
    auto rowCentre = [&](int row) { return y - (R - 1) * pitch / 2 + row * pitch; };

    if (T >= 1) {
        const double U1 = 1.12 * l;
        const double V = 0.78 * U1;
        const double U2 = 0.92 * U1;
        // Centres the shorter block in whole rows. One row out of three starts at row 1, the
        // middle; two out of three start at row 0, because the half row is cut off.
        const int start = (R - rowsT) / 2;
        for (int row = 0; row < rowsT; ++row) {
            const int m = std::min(3, T - 3 * row);
            const double F = rowCentre(start + row) + 0.36 * U1;
            for (int i = 0; i < m; ++i) {
                // Rows of tens are right-aligned: the last wedge of each row has its X at x - 0.55
                // l whatever m is. Further wedges extend to the left, so the distance to the units
                // stays constant.
                const double X = x - 0.55 * l - (m - 1) * 1.05 * U1 + i * 1.05 * U1;
                fill(ctx,
                     polygon({PointF(X, F), PointF(X + U2, F - 0.42 * V), PointF(X + 0.62 * U2, F - 0.2 * V),
                              PointF(X + 0.3 * U2, F - V), PointF(X + 0.1 * U2, F - 0.5 * V)}),
                     p.accent);
            }
        }
    }
    if (U >= 1) {
        const int start = (R - rowsU) / 2;
        const double a = 0.224 * l;
        for (int row = 0; row < rowsU; ++row) {
            const int m = std::min(3, U - 3 * row);
            // E is the flat top edge of a unit wedge. The wedge is 1.12 l tall, so starting 0.56 l
            // above the row centre centres it there.
            const double E = rowCentre(start + row) - 0.56 * l;
            for (int i = 0; i < m; ++i) {
                // Units are left-aligned from a fixed start and grow to the right, mirroring the
                // tens.
                const double X = x + 0.65 * l + i * 0.62 * l;
                fill(ctx,
                     polygon({PointF(X - a, E), PointF(X + a, E), PointF(X + 0.3 * a, E + 0.4704 * l),
                              PointF(X, E + 1.12 * l), PointF(X - 0.3 * a, E + 0.4704 * l)}),
                     p.text);
            }
        }
    }
}

// Shows just the last two decimal digits, with tens and units centred at s to either side of x.
void CipherClockFace::drawCountingRods(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                       double h)
{
    const double s = std::min(h / 2.4, w / 3.84);
    auto digit = [&](int d, double cx, bool tens) {
        // An empty place is held by a faint dashed ring, so that 50 and 5 remain distinguishable.
        if (d == 0) {
            StrokeStyle ring = roundMiter(std::max(0.06 * s, 1.5));
            ring.dash = {2, 0.16 * s};
            stroke(ctx, circle(cx, y, 0.5 * s), p.text.withOpacity(0.2), ring);
            return;
        }
        Path rods;
        // Tens and units take their rods from different tables. Rod positions are steps of 0.3 s
        // around the digit centre, and every rod is 0.92 s long, upright or flat according to
        // rod.v.
        for (const CRRod& rod : tens ? countingRodTens(d) : countingRodUnits(d)) {
            const double rx = cx + rod.x * 0.3 * s;
            const double ry = y + rod.y * 0.3 * s;
            if (rod.v) {
                rods.move(PointF(rx, ry - 0.46 * s));
                rods.addLine(PointF(rx, ry + 0.46 * s));
            } else {
                rods.move(PointF(rx - 0.46 * s, ry));
                rods.addLine(PointF(rx + 0.46 * s, ry));
            }
        }
        stroke(ctx, rods, p.accent, roundMiter(std::max(0.085 * s, 2.5)));
    };
    // The modulo drops hundreds, so 105 is drawn as an empty tens place and a 5.
    digit((v / 10) % 10, x - s, true);
    digit(v % 10, x + s, false);
}

void CipherClockFace::drawDomino(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                 double h)
{
    const double k = std::min(h / 1.9, 0.78 * w);
    double H, W;
    // Keeps the tile at a height of 1.9 widths and within 0.94 h. A cell of 100 by 100 gives k =
    // 52.6 and takes this branch with H = 94; a width of 50 gives k = 39 and H = 74.1 in the other
    // one.
    if (0.94 * h < 1.9 * k) {
        H = 0.94 * h;
        W = H / 1.9;
    } else {
        H = 1.9 * k;
        W = k;
    }
    const double left = x - W / 2;
    const double top = y - H / 2;
    fill(ctx, Path::roundedRect(RectF(left, top, W, H), 0.12 * W), p.text.withOpacity(0.1));
    // The outline is drawn on a rectangle one unit smaller on each side, so the stroke stays
    // within the filled tile at its usual widths.
    stroke(ctx, Path::roundedRect(RectF(left + 1, top + 1, W - 2, H - 2), 0.1104 * W), p.text.withOpacity(0.3),
           plain(std::max(0.02 * W, 1.0)));
    stroke(ctx, line(left + 0.16 * W, top + H / 2, left + 0.84 * W, top + H / 2), p.text.withOpacity(0.55),
           plain(std::max(0.035 * W, 2.0)));

    const double q = 0.86 * std::min(H / 2, W);
    const double P = 0.3 * q;
    const double r = 0.078 * q;
    // firstY is the centre of the top pip row, not of the half. Cells number a 3 by 3 grid row by
    // row from 0, so cell 5 falls in column 2, row 1.
    auto half = [&](int d, double firstY) {
        for (const int cell : dominoPips(d)) {
            const Path pip = circle(x - P + (cell % 3) * P, firstY + (cell / 3) * P, r);
            fill(ctx, pip, p.accent);
            stroke(ctx, pip, p.background.withOpacity(0.25), plain(std::max(0.12 * r, 0.5)));
        }
    };
    // Tens go in the upper half and units in the lower. Subtracting P moves from the centre of a
    // half to its first pip row.
    half((v / 10) % 10, top + H / 4 - P);
    half(v % 10, top + 3 * H / 4 - P);
}

// ---- Additive tallies -------------------------------------------------------------

void CipherClockFace::drawAztec(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                double h)
{
    const int F = v / 20;
    const int D = v % 20;
    // Counts the breaks between groups of five dots. Using D - 1 avoids a break after a full last
    // group: 5 dots have none, 7 have one.
    const int G = D >= 1 ? (D - 1) / 5 : 0;
    const double j = D >= 1 && v >= 20 ? 1.224 : 0;
    // Total width in units of r, needed before r is known. The factors repeat the steps taken
    // below: 1.3 u = 4.68 r per banner, 2.5 r per dot, 1.4 r per break and 0.34 u = 1.224 r
    // between the two kinds. For 47 that is 9.36 + 17.5 + 1.4 + 1.224 = 29.484. Change a step and
    // its factor together, or the row is no longer centred.
    const double L = 4.68 * F + 2.5 * D + 1.4 * G + j;
    // L is 0 for v = 0, so the width limit is skipped to avoid dividing by it. The lower bound of
    // 2 can make the row wider than a tiny cell.
    const double r = std::max(L > 0 ? std::min(0.3 * h, 0.92 * w / L) : 0.3 * h, 2.0);
    const double u = 3.6 * r;
    double x0 = x - L * r / 2;

    for (int f = 0; f < F; ++f) {
        const double q = 0.92 * u;
        const double B = 0.78 * q;
        const double bw = 0.92 * q;
        // Places the pole so that the banner, which is 0.92 q wide and extends to the right of it,
        // is centred in its slot of width u.
        const double pole = x0 + 0.5 * u - 0.46 * q;
        const double yt = y - 0.66 * q;
        const double t = yt + 0.06 * q;
        stroke(ctx, line(pole, yt, pole, y + 0.66 * q), p.text, roundJoin(std::max(0.11 * q, 2.0)));
        fill(ctx, circle(pole, yt, 0.12 * q), p.accent);
        // The upper 0.58 of the banner has full width; below that only the middle part continues
        // down as a tab.
        const Path banner = polygon({PointF(pole, t), PointF(pole + bw, t), PointF(pole + bw, t + 0.58 * B),
                                     PointF(pole + 0.66 * bw, t + 0.58 * B), PointF(pole + 0.66 * bw, t + B),
                                     PointF(pole + 0.34 * bw, t + B), PointF(pole + 0.34 * bw, t + 0.58 * B),
                                     PointF(pole, t + 0.58 * B)});
        fill(ctx, banner, p.accent.withOpacity(0.85));
        stroke(ctx, banner, p.text, buttRound(std::max(0.05 * q, 1.4)));
        fill(ctx, Path(RectF(pole + 0.14 * bw, t + 0.16 * B, 0.22 * bw, 0.24 * B)), p.background.withOpacity(0.9));
        fill(ctx, Path(RectF(pole + 0.14 * bw, t + 0.16 * B, 0.11 * bw, 0.12 * B)), p.accent);
        x0 += 1.3 * u;
    }
    if (F >= 1 && D >= 1)
        x0 += 0.34 * u;
    for (int i = 1; i <= D; ++i) {
        const double c = x0 + r;
        fill(ctx, circle(c, y, r), p.text);
        fill(ctx, circle(c, y, 0.76 * r), p.accent);
        fill(ctx, circle(c - 0.26 * r, y - 0.26 * r, 0.26 * r), Color::white().withOpacity(0.45));
        x0 += 2.5 * r;
        // Also runs after a full last group, but x0 is not read again after the loop, so the extra
        // step has no visible effect.
        if (i % 5 == 0)
            x0 += 1.4 * r;
    }
}

namespace {

// Builds one sign from straight strokes around (cx, y). Each stroke is drawn twice, first as a
// shadow offset by 0.4 k and then in the text colour on top.
void drawEtruscanSign(GraphicsContext& ctx, int sign, const FacePalette& p, double cx, double y, double s, double k)
{
    const double d = 0.46 * s;
    const double c = 0.32 * s;
    QList<std::array<double, 4>> strokes;
    switch (sign) {
    case 1: strokes = {{cx, y - d, cx, y + d}}; break;
    case 5: strokes = {{cx - c, y + d, cx, y - d}, {cx + c, y + d, cx, y - d}}; break;
    case 10: strokes = {{cx - c, y - d, cx + c, y + d}, {cx + c, y - d, cx - c, y + d}}; break;
    // The caller passes 50, 10, 5 or 1, so this branch draws 50: an upright with two short arms
    // falling from its top.
    default:
        strokes = {{cx, y - d, cx, y + d}, {cx - 0.7 * c, y - 0.45 * d, cx, y - d}, {cx + 0.7 * c, y - 0.45 * d, cx, y - d}};
        break;
    }
    const StrokeStyle style = roundJoin(k);
    for (const auto& s4 : strokes) {
        stroke(ctx, line(s4[0] + 0.4 * k, s4[1] + 0.4 * k, s4[2] + 0.4 * k, s4[3] + 0.4 * k), p.accent.withOpacity(0.45),
               style);
        stroke(ctx, line(s4[0], s4[1], s4[2], s4[3]), p.text, style);
    }
}

} // namespace

// Breaks v into signs from the largest value down, purely by adding: 87 becomes 50, 10, 10, 10, 5,
// 1, 1, and 9 becomes 5 and four ones. The order of the list matters, because the drawing loop
// relies on the largest coming first.
void CipherClockFace::drawEtruscan(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                   double h)
{
    QList<int> signs;
    for (int i = 0; i < v / 50; ++i)
        signs.append(50);
    for (int i = 0; i < (v % 50) / 10; ++i)
        signs.append(10);
    for (int i = 0; i < (v % 10) / 5; ++i)
        signs.append(5);
    for (int i = 0; i < v % 5; ++i)
        signs.append(1);
    if (signs.isEmpty()) {
        const double m = std::min(w, h);
        stroke(ctx, circle(x, y, 0.16 * m), p.text.withOpacity(0.32), roundMiter(std::max(0.03 * m, 2.5)));
        return;
    }
    const int n = int(signs.size());
    // Signs are 0.44 s apart, and 0.66 s is allowed for the outer ones. Seven signs need 3.3 s, so
    // the width limit gives s of about 0.28 w.
    const double s = std::min(0.92 * w / ((n - 1) * 0.44 + 0.66), 0.86 * h);
    const double k = std::max(0.05 * s, 2.5);
    const double a = 0.44 * s;
    // Largest sign on the right: the numeral reads from right to left.
    for (int i = 0; i < n; ++i)
        drawEtruscanSign(ctx, signs[i], p, x + (n - 1) * a / 2 - i * a, y, s, k);
}

// Draws each ten as a flat stroke and each unit as an upright one, in a single row that is
// measured first and then centred on x.
void CipherClockFace::drawAegean(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                 double h)
{
    const int T = v / 10;
    const int U = v % 10;
    // 59 takes 5 c + 9 * 0.62 c + 0.3 c = 10.88 c, which fits within the 11.5 c allowed here.
    // Larger values such as 99 need 14.88 c and exceed it.
    const double c = std::min(0.42 * h, w / 11.5);
    const double k = std::max(0.14 * c, 2.0);
    const StrokeStyle style = roundMiter(k);
    if (v == 0) {
        stroke(ctx, Path::ellipse(RectF(x - 0.34 * c, y - 0.17 * c, 0.68 * c, 0.34 * c)), p.text.withOpacity(0.3),
               plain(k));
        return;
    }
    // The gap exists only between tens and units, so it must not widen a row that has just one
    // kind.
    const double g = T >= 1 && U >= 1 ? 0.3 * c : 0;
    double x0 = x - (T * c + U * 0.62 * c + g) / 2;
    const Color shadow = p.text.withOpacity(0.22);
    for (int i = 0; i < T; ++i) {
        stroke(ctx, line(x0 + 0.4 * k, y + 0.5 * k, x0 + 0.78 * c + 0.4 * k, y + 0.5 * k), shadow, style);
        stroke(ctx, line(x0, y, x0 + 0.78 * c, y), p.text, style);
        x0 += c;
    }
    x0 += g;
    // e is half the length of an upright. Since c can reach 0.42 h, 2.4 c alone could exceed the
    // cell height, hence the limit of 0.62 h.
    const double e = std::min(2.4 * c, 0.62 * h) / 2;
    for (int i = 0; i < U; ++i) {
        const double xs = x0 + 0.39 * c;
        stroke(ctx, line(xs + 0.4 * k, y - e + 0.5 * k, xs + 0.4 * k, y + e + 0.5 * k), shadow, style);
        stroke(ctx, line(xs, y - e, xs, y + e), p.text, style);
        x0 += 0.62 * c;
    }
}

void CipherClockFace::drawWampum(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                 double h)
{
    const int T = v / 10;
    const int U = v % 10;
    const double b = std::max(std::min(0.42 * h, w / 17), 3.0);
    const double pitch = 1.18 * b;
    const double e = T >= 1 && U >= 1 ? 0.35 * pitch : 0;
    // L runs from the centre of the first bead to the centre of the last: 23 has 5 beads, so 4
    // pitches plus the 0.35 pitch break. The maximum stops zero beads from giving a negative
    // length.
    const double L = std::max(T + U - 1, 0) * pitch + e;
    const double x0 = x - L / 2;
    // With no beads the span is 0 and the string is 1.2 pitches long, centred on x.
    stroke(ctx, line(x0 - 0.6 * pitch, y, x0 + L + 0.6 * pitch, y), p.text.withOpacity(0.4),
           roundMiter(std::max(0.08 * b, 1.5)));
    auto bead = [&](double cx, Color color) {
        const Path shape = Path::roundedRect(RectF(cx - 0.5 * b, y - 0.75 * b, b, 1.5 * b), 0.42 * b);
        fill(ctx, shape, color);
        stroke(ctx, shape, p.text.withOpacity(0.18), plain(std::max(0.04 * b, 0.75)));
        fill(ctx, Path::ellipse(RectF(cx - 0.28 * b, y - 0.57 * b, 0.56 * b, 0.48 * b)), p.text.withOpacity(0.3));
    };
    for (int i = 0; i < T; ++i)
        bead(x0 + i * pitch, p.accent);
    // Units carry on along the same string after T pitches plus the break e, which is 0 when there
    // are no tens.
    for (int i = 0; i < U; ++i)
        bead(x0 + T * pitch + e + i * pitch, p.text);
}

void CipherClockFace::drawHieroglyphic(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                       double h)
{
    if (v == 0)
        return;
    const int T = v / 10;
    const int U = v % 10;
    // Rows hold up to five marks, rounded up separately for tens and units. 47 needs 1 row for 4
    // tens and 2 rows for 7 units.
    const int RT = T >= 1 ? (T + 4) / 5 : 0;
    const int RU = U >= 1 ? (U + 4) / 5 : 0;
    const int R = RT + RU > 0 ? RT + RU : 1;
    const double o = std::max(std::min(h / (0.4 + R), w / 5.4), 4.0);
    // Rows are spaced 1.15 o apart if the height allows it and otherwise move together to o.
    const double q = h / R > 1.15 * o ? 1.15 * o : o;
    const double y0 = y - R * q / 2 + q / 2;
    const StrokeStyle style = plain(std::max(0.085 * o, 1.5));
    // Splits count into rows of five and centres each row on its own: 7 gives a row of 5 and one
    // of 2. A count of 0 never calls glyph.
    auto rowGlyphs = [&](int count, int firstRow, auto&& glyph) {
        for (int row = 0; count - 5 * row > 0; ++row) {
            const int n = std::min(5, count - 5 * row);
            const double yr = y0 + (firstRow + row) * q;
            for (int j = 0; j < n; ++j)
                glyph(x - (n - 1) * o / 2 + j * o, yr);
        }
    };
    rowGlyphs(T, 0, [&](double gx, double yr) {
        const double a = 0.78 * o;
        Path hobble;
        hobble.move(PointF(gx - 0.62 * a, yr + 0.5 * a));
        hobble.addLine(PointF(gx - 0.5 * a, yr - 0.2 * a));
        // The end point comes first and the control point second. The arch therefore peaks halfway
        // to the control point, at 0.44 a above yr.
        hobble.addQuadCurve(PointF(gx + 0.5 * a, yr - 0.2 * a), PointF(gx, yr - 0.68 * a));
        hobble.addLine(PointF(gx + 0.62 * a, yr + 0.5 * a));
        stroke(ctx, hobble, p.accent, style);
    });
    // Starting at row RT puts the units directly below the tens, or at the top if there are none.
    rowGlyphs(U, RT, [&](double gx, double yr) { stroke(ctx, line(gx, yr - 0.4 * o, gx, yr + 0.4 * o), p.text, style); });
}

// Hangs one cord from a sagging top cord. Knots for the tens start at 18 percent of its length and
// the units knot at about 66 percent, so the position on the cord tells the two places apart.
void CipherClockFace::drawQuipu(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                double h)
{
    const double k = std::max(0.085 * std::min(w, h), 3.0);
    const double yT = y - 0.46 * h;
    const double yB = y + 0.46 * h;
    const double Lc = yB - yT;
    stroke(ctx, line(x, yT, x, yB), p.text.withOpacity(0.55), roundMiter(std::max(0.5 * k, 2.0)));
    Path top;
    top.move(PointF(x - 0.34 * w, yT));
    top.addQuadCurve(PointF(x + 0.34 * w, yT), PointF(x, yT + 0.5 * k));
    stroke(ctx, top, p.text.withOpacity(0.7), roundMiter(std::max(0.7 * k, 3.0)));

    const int T = v / 10;
    const int U = v % 10;
    for (int i = 0; i < T; ++i) {
        const double yc = yT + 0.18 * Lc + i * 1.5 * k;
        fill(ctx, Path::ellipse(RectF(x - 0.5 * k, yc - 0.62 * k, k, 1.24 * k)), p.text);
        stroke(ctx, Path::ellipse(RectF(x - 0.3 * k, yc - 0.34 * k, 0.36 * k, 0.216 * k)), p.background.withOpacity(0.5),
               plain(1));
    }
    const double yU = yT + 0.66 * Lc;
    // A single unit has its own form, two overlapping rings. With no units the lower zone stays
    // empty, which stands for zero.
    if (U == 1) {
        const StrokeStyle style = roundMiter(std::max(0.42 * k, 2.0));
        stroke(ctx, circle(x, yU - 0.3 * k, 0.34 * k), p.accent, style);
        stroke(ctx, circle(x, yU + 0.3 * k, 0.34 * k), p.accent, style);
    } else if (U >= 2) {
        // The long knot grows with the number of units and shows one curved line for each. Seven
        // units give F = 3.44 k with turns F / 7, about 0.49 k, apart, so the last one still lies
        // within the body.
        const double F = (0.42 * U + 0.5) * k;
        fill(ctx, Path::ellipse(RectF(x - 0.58 * k, yU, 1.16 * k, F + 0.4 * k)), p.accent);
        for (int i = 0; i < U; ++i) {
            const double ti = yU + 0.45 * k + i * F / U;
            Path turn;
            turn.move(PointF(x - 0.5 * k, ti));
            turn.addQuadCurve(PointF(x + 0.5 * k, ti), PointF(x, ti + 0.12 * k));
            stroke(ctx, turn, p.background.withOpacity(0.55), plain(std::max(0.12 * k, 1.0)));
        }
    }
}

void CipherClockFace::drawYautja(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                 double h)
{
    QList<int> D = digits(v, 10);
    // Pads on the left to at least two places, so 7 is drawn as 0 and 7. This also keeps n above 0
    // for the division by it.
    while (D.size() < 2)
        D.prepend(0);
    const int n = int(D.size());
    const double cw = w / n;
    // A digit from 6 to 9 is widest: two groups 0.62 e apart, each 0.5 e wide, make 1.12 e. At the
    // limit of 0.78 cw that is about 0.87 cw, so neighbouring digits stay apart.
    const double e = std::min(0.82 * h, 0.78 * cw);
    const double kw = std::max(0.1 * e, 2.0);
    const double m = 0.3 * e;
    // Stacks count slanted strokes at a distance of m, centred on y, so a shorter group sits level
    // with the middle of a full one.
    auto group = [&](int count, double gx) {
        for (int i = 0; i < count; ++i) {
            const double ys = y - (count - 1) * m / 2 + i * m;
            stroke(ctx, line(gx - 0.25 * e, ys + 0.12 * e, gx + 0.25 * e, ys - 0.12 * e), p.accent, plain(kw));
        }
    };
    for (int k = 0; k < n; ++k) {
        const double xk = x - (n - 1) * cw / 2 + k * cw;
        const int d = D[k];
        if (d == 0) {
            fill(ctx, circle(xk, y, 0.9 * kw), p.accent);
        } else if (d <= 5) {
            group(d, xk);
        } else {
            // Above five the strokes split into a full left group and the rest on the right: 8
            // becomes 5 and 3.
            group(5, xk - 0.31 * e);
            group(d - 5, xk + 0.31 * e);
        }
    }
}

} // namespace horvex
