// The Cipher scripts that encode a number as a code, a cipher or a signal.

#include "Faces/CipherClockFace.h"

#include "Faces/CipherDrawing.h"
#include "Faces/CipherScripts.h"

#include <algorithm>
#include <cmath>

namespace horvex {

using namespace cipher;

// Both digits share one vertical stem: units branch to its right in the accent colour, tens are
// mirrored to its left in the text colour. For 47, the strokes of 7 stand on the right and those
// of 4 on the left.
void CipherClockFace::drawCistercian(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                     double h)
{
    const double d = std::min({0.95 * std::min(w, h), 1.1 * w, 0.92 * h});
    const StrokeStyle style = plain(std::max(0.032 * d, 1.6));
    stroke(ctx, line(x, y - d / 2, x, y + d / 2), p.text, style);
    // Segment coordinates start at the top of the stem and are scaled by 0.4 d; side mirrors x
    // only, so one table serves both digits. A zero adds no strokes, which leaves the bare stem
    // for 0.
    auto digit = [&](int value, double side, Color color) {
        if (value == 0)
            return;
        Path path;
        for (const auto& s : cistercianSegments(value)) {
            path.move(PointF(x + side * s[0] * 0.4 * d, y - d / 2 + s[1] * 0.4 * d));
            path.addLine(PointF(x + side * s[2] * 0.4 * d, y - d / 2 + s[3] * 0.4 * d));
        }
        stroke(ctx, path, color, style);
    };
    digit(v % 10, 1, p.accent);
    digit((v / 10) % 10, -1, p.text);
}

// Each decimal digit takes one row of five signs, with tens above units; values below 10 get a
// single centred row without a leading zero.
void CipherClockFace::drawMorse(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                double h)
{
    const QList<int> rows = v < 10 ? QList<int>{v} : QList<int>{v / 10, v % 10};
    const int n = int(rows.size());
    // g is the length of a dot. A row takes 4 g of height, and its widest form, five dashes and
    // four gaps, is 5 × 3 + 4 = 19 units wide. The floor of 2 keeps the signs visible but lets a
    // row outgrow a very small cell.
    const double g = std::max(std::min(0.86 * h / (4 * n), 0.92 * w / 19), 2.0);
    for (int k = 0; k < n; ++k) {
        const double yk = y - n * 2 * g + 2 * g + k * 4 * g;
        const std::array<bool, 5> code = morseCode(rows[k]);
        // The count starts at 4 for the gaps between five signs. Two dots and three dashes give 4
        // + 2 + 9 = 15 units, and the row is then centred from that width.
        double B = 4;
        for (const bool dash : code)
            B += dash ? 3 : 1;
        double xs = x - B * g / 2;
        for (int j = 0; j < 5; ++j) {
            const Color color = p.text.withOpacity(j % 2 == 0 ? 0.92 : 0.78);
            if (code[size_t(j)]) {
                fill(ctx, Path::roundedRect(RectF(xs, yk - 0.43 * g, 3 * g, 0.86 * g), 0.2408 * g), color);
                xs += 3 * g;
            } else {
                fill(ctx, circle(xs + 0.5 * g, yk, 0.46 * g), color);
                xs += g;
            }
            if (j < 4)
                xs += g;
        }
        stroke(ctx, line(x - B * g / 2, yk + 0.903 * g, x + B * g / 2, yk + 0.903 * g), p.accent.withOpacity(0.35),
               roundMiter(std::max(0.1 * g, 1.0)));
    }
}

// The value is shown in binary, one line per bit with the highest at the top: solid for 1, broken
// for 0. 59 is 111011, so only the fourth line from the top is broken.
void CipherClockFace::drawIChing(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                 double h)
{
    // A negative value would shift in ones from the sign bit, so it is drawn as 0. Only bits 0 to
    // 5 are tested, which covers values up to 63.
    const int value = std::max(v, 0);
    const double b = 0.92 * h;
    const double d = std::min(0.95 * b, 0.82 * w);
    const StrokeStyle style = roundMiter(std::max(0.095 * d, 2.0));
    for (int i = 0; i < 6; ++i) {
        const double yi = y - b / 2 + i * b / 5.5;
        if ((value >> (5 - i)) & 1) {
            stroke(ctx, line(x - d / 2, yi, x + d / 2, yi), p.accent, style);
        } else {
            stroke(ctx, line(x - d / 2, yi, x - 0.2 * d, yi), p.accent, style);
            stroke(ctx, line(x + 0.2 * d, yi, x + d / 2, yi), p.accent, style);
        }
    }
}

// Six parts of the eye stand for the bits 32, 16, 8, 4, 2 and 1, and the lit ones add up to v. For
// 45 these are 32, 8, 4 and 1: right wedge, brow, left wedge and tear. Unlit parts stay faintly
// visible, so 0 still shows the whole figure.
void CipherClockFace::drawEyeOfHorus(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                     double h)
{
    const double s = 0.84 * std::min(w, h);
    auto P = [&](double a, double b) { return PointF(x + a * s, y + b * s); };
    Path outline;
    outline.move(P(-0.5, 0));
    outline.addQuadCurve(P(0, -0.23), P(-0.25, -0.26));
    outline.addQuadCurve(P(0.5, 0), P(0.28, -0.19));
    outline.addQuadCurve(P(0, 0.22), P(0.28, 0.2));
    outline.addQuadCurve(P(-0.5, 0), P(-0.25, 0.2));
    stroke(ctx, outline, p.text.withOpacity(0.22), roundJoin(std::max(0.014 * s, 1.2)));

    const StrokeStyle style = roundJoin(std::max(0.018 * s, 1.5));
    // Open strokes such as the brow are passed with closed = false, because filling them would
    // paint the area between the curve and a straight line joining its ends.
    auto part = [&](int bit, const Path& path, bool closed) {
        const bool lit = (v & bit) != 0;
        if (lit && closed)
            fill(ctx, path, p.accent.withOpacity(0.16));
        stroke(ctx, path, lit ? p.accent : p.text.withOpacity(0.12), style);
    };
    part(32, polygon({P(0.12, -0.13), P(0.47, 0), P(0.12, 0.13)}), true);
    part(16, circle(x, y, 0.125 * s), true);
    Path brow;
    brow.move(P(-0.42, -0.27));
    brow.addQuadCurve(P(0.44, -0.25), P(0, -0.5));
    part(8, brow, false);
    part(4, polygon({P(-0.12, -0.13), P(-0.47, 0), P(-0.12, 0.13)}), true);
    Path curl;
    curl.move(P(0.06, 0.2));
    curl.addQuadCurve(P(0.44, 0.33), P(0.22, 0.42));
    curl.addQuadCurve(P(0.56, 0.5), P(0.64, 0.26));
    part(2, curl, false);
    Path tear;
    tear.move(P(-0.06, 0.2));
    tear.addQuadCurve(P(-0.12, 0.52), P(-0.14, 0.38));
    part(1, tear, false);
}

// Two cells are drawn for each value, tens left and units right, so 7 appears as 0 and 7.
void CipherClockFace::drawPigpen(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                 double h)
{
    // Two cells of side g and a gap of 0.34 g need 2.34 g of width, hence the last limit.
    const double g = std::min({0.78 * std::min(w, h), 0.86 * h, w / 2.34});
    const double a = g / 2;
    const StrokeStyle style = roundJoin(std::max(0.085 * g, 2.0));
    auto cell = [&](int d, double c) {
        const std::array<bool, 4> sides = pigpenSides(d);  // 0 draws all four
        Path path;
        if (sides[0]) {
            path.move(PointF(c - a, y - a));
            path.addLine(PointF(c + a, y - a));
        }
        if (sides[1]) {
            path.move(PointF(c + a, y - a));
            path.addLine(PointF(c + a, y + a));
        }
        if (sides[2]) {
            path.move(PointF(c + a, y + a));
            path.addLine(PointF(c - a, y + a));
        }
        if (sides[3]) {
            path.move(PointF(c - a, y + a));
            path.addLine(PointF(c - a, y - a));
        }
        stroke(ctx, path, p.text, style);
        // The dot sets zero apart from a digit whose sides also close the square.
        if (d == 0)
            fill(ctx, circle(c, y, 0.13 * g), p.accent);
    };
    const double c0 = x - (2 * g + 0.34 * g) / 2 + g / 2;
    cell((v / 10) % 10, c0);
    cell(v % 10, c0 + 1.34 * g);
}

// The first two bands carry the tens and units as colours; the third has a fixed colour and says
// nothing about the value. Drawing goes from back to front: leads, body, shading, bands.
void CipherClockFace::drawResistor(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                   double h)
{
    const double d = std::min(2.4 * h, 0.62 * w);
    const double e = (w - d) * 0.45;
    const double x0 = x - d / 2;
    const double bh = std::min(0.46 * d, 0.62 * h);
    Path leads;
    leads.move(PointF(x0 - e, y));
    // The leads run 0.4 bh in under the body's rounded ends, so no gap shows there; the body has
    // to be filled after them.
    leads.addLine(PointF(x0 + 0.4 * bh, y));
    leads.move(PointF(x0 + d - 0.4 * bh, y));
    leads.addLine(PointF(x0 + d + e, y));
    stroke(ctx, leads, p.text.withOpacity(0.7), roundMiter(std::max(0.1 * bh, 1.5)));
    const Path body = Path::roundedRect(RectF(x0, y - bh / 2, d, bh), bh / 2);
    fill(ctx, body, Color(0.85, 0.74, 0.52));
    fill(ctx, Path::roundedRect(RectF(x0, y + 0.18 * bh, d, 0.32 * bh), 0.16 * bh), Color::black().withOpacity(0.12));
    stroke(ctx, body, Color::black().withOpacity(0.25), plain(std::max(0.05 * bh, 1.0)));
    const double bw = 0.34 * bh;
    // Bands are placed by fractions of run, counted from s0. With d = 100 and bh = 46, run is 58.6
    // and the centres lie about 35.8, 49.9 and 79.2 from the left end.
    const double run = d - 0.9 * bh;
    const double s0 = x0 + 0.55 * bh;
    auto band = [&](double f, Color color) {
        fill(ctx, Path::roundedRect(RectF(s0 + f * run - bw / 2, y - 0.48 * bh, bw, 0.96 * bh), 0.18 * bw), color);
    };
    band(0.18, resistorBandColor((v / 10) % 10));
    band(0.42, resistorBandColor(v % 10));
    band(0.92, Color(0.83, 0.69, 0.22, 0.55));
}

namespace {

// These colours ignore the palette because they carry meaning: digits 1 and 2 share the disc, and
// 4 and 8 the saltire, so colour alone tells them apart.
constexpr Color pennantRed(0.827, 0.125, 0.169);
constexpr Color pennantYellow(0.949, 0.761, 0);
constexpr Color pennantBlue(0.086, 0.263, 0.549);
constexpr Color pennantWhite(0.957, 0.965, 0.957);
constexpr Color pennantBlack(0.086, 0.094, 0.11);

// Fills the pattern of a numeral pennant over its bounding rectangle; the
// caller clips it to the pennant's outline.
void drawNumeralPennant(GraphicsContext& ctx, int digit, double l, double y, double f, double ph)
{
    const RectF R(l, y - ph / 2, f, ph);
    const double top = y - ph / 2;
    auto band = [&](double from, double to, Color color) { fill(ctx, Path(RectF(from, top, to - from, ph)), color); };
    auto disc = [&](Color color) { fill(ctx, circle(l + 0.55 * ph, y, 0.26 * ph), color); };
    auto saltire = [&](Color color) {
        Path path;
        path.move(PointF(l + 0.18 * ph, top + 0.16 * ph));
        path.addLine(PointF(l + ph, y + ph / 2 - 0.16 * ph));
        path.move(PointF(l + 0.18 * ph, y + ph / 2 - 0.16 * ph));
        path.addLine(PointF(l + ph, top + 0.16 * ph));
        stroke(ctx, path, color, roundMiter(0.16 * ph));
    };
    switch (digit) {
    case 0:
        fill(ctx, Path(R), pennantYellow);
        band(l + 0.42 * ph, l + 0.78 * ph, pennantRed);
        break;
    case 1:
        fill(ctx, Path(R), pennantWhite);
        disc(pennantRed);
        break;
    case 2:
        fill(ctx, Path(R), pennantBlue);
        disc(pennantWhite);
        break;
    case 3:
        fill(ctx, Path(R), pennantRed);
        band(l + 0.42 * ph, l + 0.84 * ph, pennantWhite);
        band(l + 0.84 * ph, l + f, pennantBlue);
        break;
    case 4:
        fill(ctx, Path(R), pennantRed);
        saltire(pennantWhite);
        break;
    case 5:
        band(l, l + 0.42 * f, pennantYellow);
        band(l + 0.42 * f, l + f, pennantBlue);
        break;
    case 6:
        fill(ctx, Path(RectF(l, top, f, ph / 2)), pennantBlack);
        fill(ctx, Path(RectF(l, y, f, ph / 2)), pennantWhite);
        break;
    case 7:
        fill(ctx, Path(RectF(l, top, f, ph / 2)), pennantYellow);
        fill(ctx, Path(RectF(l, y, f, ph / 2)), pennantRed);
        break;
    case 8:
        fill(ctx, Path(R), pennantWhite);
        saltire(pennantRed);
        break;
    default: {
        const double split = l + 0.7 * ph;
        fill(ctx, Path(RectF(l, top, split - l, ph / 2)), pennantWhite);
        fill(ctx, Path(RectF(split, top, l + f - split, ph / 2)), pennantBlack);
        fill(ctx, Path(RectF(l, y, split - l, ph / 2)), pennantRed);
        fill(ctx, Path(RectF(split, y, l + f - split, ph / 2)), pennantYellow);
        break;
    }
    }
}

} // namespace

void CipherClockFace::drawMaritime(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                   double h)
{
    const double ph = std::min(0.2 * w, 0.78 * h);
    const double e = 0.55 * ph;
    // If the cell is too narrow for a length of 3.2 ph, the pennants share the width left by the
    // gap. For w = 200 and h = 100, ph is 40, e is 22 and f is 89, which fills the width: 89 + 22
    // + 89 = 200.
    const double f = std::min(3.2 * ph, (w - e) / 2);
    const double first = x - (2 * f + e) / 2;
    auto pennant = [&](double l, int q) {
        const Path outline = polygon({PointF(l, y - ph / 2), PointF(l + 0.96 * f, y - 0.12 * ph), PointF(l + f, y),
                                      PointF(l + 0.96 * f, y + 0.12 * ph), PointF(l, y + ph / 2)});
        fill(ctx, circle(l, y, 0.06 * ph), p.text.withOpacity(0.5));
        // The clip belongs to this layer alone; set on ctx, it would also cut the outline stroke
        // and the second pennant.
        ctx.drawLayer([&](GraphicsContext& layer) {
            layer.clip(outline);
            drawNumeralPennant(layer, q, l, y, f, ph);
        });
        stroke(ctx, outline, p.background.withOpacity(0.6), plain(std::max(0.03 * ph, 1.0)));
    };
    pennant(first, v / 10);
    pennant(first + f + e, v % 10);
}

// Each of the five places is worth three times the next and holds 1, 0 or -1, drawn as an upward
// triangle, a flat bar or a downward triangle. 59 is 81 - 27 + 9 - 3 - 1, so it shows two upward
// and three downward triangles.
void CipherClockFace::drawTernary(GraphicsContext& ctx, int v, const FacePalette& p, double x, double y, double w,
                                  double h)
{
    const std::array<int, 5> trits = balancedTernaryDigits(v);
    const double e = std::min(0.85 * h, w / 5);
    const double c = 0.34 * std::min(h, e);
    for (int i = 0; i < 5; ++i) {
        const double xi = x - 2 * e + i * e;
        switch (trits[size_t(i)]) {
        case 1:
            fill(ctx, polygon({PointF(xi, y - c), PointF(xi + 0.95 * c, y + 0.75 * c), PointF(xi - 0.95 * c, y + 0.75 * c)}),
                 p.accent);
            break;
        case -1:
            fill(ctx, polygon({PointF(xi, y + c), PointF(xi + 0.95 * c, y - 0.75 * c), PointF(xi - 0.95 * c, y - 0.75 * c)}),
                 p.text.withOpacity(0.62));
            break;
        default:
            stroke(ctx, line(xi - 0.9 * c, y, xi + 0.9 * c, y), p.text.withOpacity(0.34), roundMiter(std::max(0.16 * c, 2.0)));
            break;
        }
    }
}

} // namespace horvex
