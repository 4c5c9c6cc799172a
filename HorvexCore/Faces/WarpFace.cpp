#include "Faces/WarpFace.h"
#include "Faces/PixelCoverage.h"

#include "Faces/FaceMath.h"
#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/ThreadKept.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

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
    thread_local ThreadKept<std::array<Picture, 2>> cacheKept;
    std::array<Picture, 2>& cache = *cacheKept;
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

// ---- The stars, drawn here rather than through the painter ---------------
//
// Five hundred small discs, halos and streaks a frame cost the painter far
// more in setting each one up than in the few pixels each one covers. Here
// their light is measured straight into rows of floats, and the frame is the
// sky with the veil already laid over it, plus, where a star shines, the light
// the star adds to the sky before the veil dims it. That is the same picture
// as sky, additive stars and veil drawn one over the other.

// One star's light, in device pixels.
struct Shape {
    enum class Kind { polygon, hairline };
    Kind kind = Kind::polygon;
    int first = 0, count = 0;              // a polygon's corners in the frame's list
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // a hairline's two ends
    double radius = 0;                     // half a hairline's width
    std::array<float, 3> light{};          // premultiplied, 0...255
    int top = 0, bottom = 0;               // rows touched, bottom exclusive
};

// Measured on this many sub-rows a pixel, each crossing measured exactly.
constexpr int kSubRows = 16;
constexpr int kBandRows = 64;

// The painter fills a circle as four cubic quarter arcs, each cut into
// straight pieces until it lies within a quarter of a device pixel of them;
// the same corners here, so that a small star keeps the painter's outline.
void flattenCubic(std::vector<PointF>& out, std::array<double, 8> curve, double threshold)
{
    std::array<std::array<double, 8>, 10> stack;
    std::array<int, 10> levels;
    stack[0] = curve;
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
        std::array<double, 8>& b = stack[size_t(top)];
        const double x4x1 = b[6] - b[0], y4y1 = b[7] - b[1];
        double l = std::abs(x4x1) + std::abs(y4y1);
        double d;
        if (l > 1.0) {
            d = std::abs(x4x1 * (b[1] - b[3]) - y4y1 * (b[0] - b[2]))
                + std::abs(x4x1 * (b[1] - b[5]) - y4y1 * (b[0] - b[4]));
        } else {
            d = std::abs(b[0] - b[2]) + std::abs(b[1] - b[3]) + std::abs(b[0] - b[4]) + std::abs(b[1] - b[5]);
            l = 1.0;
        }
        if (d < threshold * l || levels[size_t(top)] == 0) {
            out.emplace_back(b[6], b[7]);
            --top;
        } else {
            // The first half goes on top of the stack, the second stays below it.
            std::array<double, 8> first, second;
            for (int k = 0; k < 2; ++k) {
                const double c = (b[2 + k] + b[4 + k]) * 0.5;
                first[2 + k] = (b[0 + k] + b[2 + k]) * 0.5;
                second[4 + k] = (b[4 + k] + b[6 + k]) * 0.5;
                first[0 + k] = b[0 + k];
                second[6 + k] = b[6 + k];
                first[4 + k] = (first[2 + k] + c) * 0.5;
                second[2 + k] = (second[4 + k] + c) * 0.5;
                first[6 + k] = second[0 + k] = (first[4 + k] + second[2 + k]) * 0.5;
            }
            b = second;
            stack[size_t(top) + 1] = first;
            levels[size_t(top) + 1] = --levels[size_t(top)];
            ++top;
        }
    }
}

// The corners of a circle of radius r (points) about c, in device pixels.
void circleCorners(std::vector<PointF>& out, PointF c, double r, double scale)
{
    constexpr double kappa = 0.5522847498;
    const double k = kappa * r;
    const double x = c.x(), y = c.y();
    const std::array<std::array<double, 8>, 4> quarters = {{
        {x + r, y, x + r, y + k, x + k, y + r, x, y + r},
        {x, y + r, x - k, y + r, x - r, y + k, x - r, y},
        {x - r, y, x - r, y - k, x - k, y - r, x, y - r},
        {x, y - r, x + k, y - r, x + r, y - k, x + r, y},
    }};
    const size_t start = out.size();
    out.emplace_back(x + r, y);
    for (const auto& q : quarters)
        flattenCubic(out, q, 0.25 / scale);
    for (size_t i = start; i < out.size(); ++i)
        out[i] = PointF(out[i].x() * scale, out[i].y() * scale);
}

// The corners of a stroke from a to b of half width hw (points) with round
// caps, as the painter outlines it: two sides and, at each end, two quarter
// arcs; in device pixels.
void capsuleCorners(std::vector<PointF>& out, PointF a, PointF b, double hw, double scale)
{
    constexpr double kappa = 0.5522847498;
    const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
    const double ux = (b.x() - a.x()) / len, uy = (b.y() - a.y()) / len;
    const double nx = -uy * hw, ny = ux * hw, ex = ux * hw, ey = uy * hw;
    const double k = kappa;
    const size_t start = out.size();
    // Around an end c, from c + n over c + e to c - n (e pointing outward).
    const auto cap = [&](PointF c, double nx_, double ny_, double ex_, double ey_) {
        const double x = c.x(), y = c.y();
        out.emplace_back(x + nx_, y + ny_);
        flattenCubic(out, {x + nx_, y + ny_, x + nx_ + k * ex_, y + ny_ + k * ey_, x + ex_ + k * nx_, y + ey_ + k * ny_,
                           x + ex_, y + ey_}, 0.25 / scale);
        flattenCubic(out, {x + ex_, y + ey_, x + ex_ - k * nx_, y + ey_ - k * ny_, x - nx_ + k * ex_, y - ny_ + k * ey_,
                           x - nx_, y - ny_}, 0.25 / scale);
    };
    cap(b, nx, ny, ex, ey);
    cap(a, -nx, -ny, -ex, -ey);
    for (size_t i = start; i < out.size(); ++i)
        out[i] = PointF(out[i].x() * scale, out[i].y() * scale);
}

class LightBand {
public:
    const std::vector<PointF>* corners = nullptr;
    const quint32* sky = nullptr; // the canvas's sky, rows of `width`
    int height = 0;               // the canvas's rows

    void reset(int width, int top, int rows)
    {
        width_ = width;
        top_ = top;
        rows_ = rows;
        const size_t cells = size_t(width) * size_t(kBandRows);
        if (light_.size() < cells * 3)
            light_.assign(cells * 3, 0.0f);
        if (part_.size() < size_t(width) + 2) {
            part_.assign(size_t(width) + 2, 0.0);
            steps_.assign(size_t(width) + 2, 0.0);
        }
        lit_.clear();
    }

    void add(const Shape& s)
    {
        if (s.kind == Shape::Kind::hairline) {
            addHairline(s, height);
            return;
        }
        const int r0 = std::max(s.top, top_), r1 = std::min(s.bottom, top_ + rows_);
        if (r1 <= r0)
            return;
        const double w = 1.0 / kSubRows;
        // A convex outline: each sub-row crosses it at its leftmost and
        // rightmost edge crossings.
        const size_t subRows = size_t(r1 - r0) * kSubRows;
        lefts_.assign(subRows, 1e300);
        rights_.assign(subRows, -1e300);
        const PointF* c = corners->data() + s.first;
        for (int e = 0; e < s.count; ++e) {
            const PointF a = c[e], b = c[(e + 1) % s.count];
            const double ya = std::min(a.y(), b.y()), yb = std::max(a.y(), b.y());
            if (yb <= r0 || ya >= r1 || !(yb > ya))
                continue;
            const int k0 = std::max(0, int(std::ceil((ya - r0) * kSubRows - 0.5)));
            const int k1 = std::min(int(subRows) - 1, int(std::ceil((yb - r0) * kSubRows - 0.5)) - 1);
            const double slope = (b.x() - a.x()) / (b.y() - a.y());
            for (int k = k0; k <= k1; ++k) {
                const double x = a.x() + (r0 + (k + 0.5) * w - a.y()) * slope;
                lefts_[size_t(k)] = std::min(lefts_[size_t(k)], x);
                rights_[size_t(k)] = std::max(rights_[size_t(k)], x);
            }
        }
        for (int row = r0; row < r1; ++row) {
            int lo = width_, hi = -1;
            const double* lefts = lefts_.data() + size_t(row - r0) * kSubRows;
            const double* rights = rights_.data() + size_t(row - r0) * kSubRows;
            for (int k = 0; k < kSubRows; ++k) {
                double left = lefts[k], right = rights[k];
                if (!(right > left))
                    continue;
                left = std::max(left, 0.0);
                right = std::min(right, double(width_));
                if (!(right > left))
                    continue;
                const int i0 = int(left), i1 = int(right);
                if (i0 == i1) {
                    part_[size_t(i0)] += (right - left) * w;
                } else {
                    part_[size_t(i0)] += (i0 + 1 - left) * w;
                    part_[size_t(i1)] += (right - i1) * w;
                    steps_[size_t(i0) + 1] += w;
                    steps_[size_t(i1)] -= w;
                }
                lo = std::min(lo, i0);
                hi = std::max(hi, std::min(i1, width_ - 1));
            }
            if (hi < lo)
                continue;
            float* line = light_.data() + size_t(row - top_) * size_t(width_) * 3;
            double run = 0;
            for (int x = lo; x <= hi; ++x) {
                run += steps_[size_t(x)];
                const double cover = std::min(part_[size_t(x)] + run, 1.0);
                part_[size_t(x)] = steps_[size_t(x)] = 0;
                if (cover > 0)
                    shine(line + size_t(x) * 3, sky[size_t(row) * size_t(width_) + size_t(x)], float(cover), s);
            }
            // What lies just past the last pixel (a span ending on a pixel edge).
            part_[size_t(hi) + 1] = steps_[size_t(hi) + 1] = 0;
            touch(row, lo, hi);
        }
    }

    // Pixels lit in a row of the band: [first, last], empty when last < first.
    // Runs of pixels lit in the band, each as row, first and last pixel; they
    // may overlap.
    struct Run {
        int row, first, last;
    };
    const std::vector<Run>& runs() const { return lit_; }
    float* lightAt(int row, int x) { return light_.data() + (size_t(row - top_) * size_t(width_) + size_t(x)) * 3; }

private:
    // Light added to a pixel as the painter adds it: up to white, and then
    // only the covered part of that, so a pixel lit to white by one star
    // takes no more from the next. `lit` is what the stars have added so far
    // to the sky colour `under`.
    static void shine(float* lit, quint32 under, float cover, const Shape& s)
    {
        for (int c = 0, shift = 16; c < 3; ++c, shift -= 8) {
            const float room = 255.0f - float((under >> shift) & 0xff) - lit[c];
            lit[c] += cover * std::min(room, s.light[size_t(c)]);
        }
    }

    void touch(int row, int lo, int hi)
    {
        if (!lit_.empty()) {
            Run& last = lit_.back();
            if (last.row == row && lo <= last.last + 1 && hi >= last.first - 1) {
                last.first = std::min(last.first, lo);
                last.last = std::max(last.last, hi);
                return;
            }
        }
        lit_.push_back({row, lo, hi});
    }

    void pixel(int x, int y, int coverage, const Shape& s)
    {
        if (x < 0 || x >= width_ || y < top_ || y >= top_ + rows_ || coverage <= 0)
            return;
        shine(lightAt(y, x), sky[size_t(y) * size_t(width_) + size_t(x)], float((coverage * opacity_) >> 8) / 255.0f, s);
        touch(y, x, x);
    }

    // A stroke no wider than a pixel is drawn by the painter as a hairline:
    // one pixel across, its coverage split between the two pixels nearest the
    // line in each row (or column) it crosses, half a pixel longer at each
    // end for its caps. Fixed point as the painter has it, so that the
    // hairlines land on the same pixels.
    void addHairline(const Shape& s, int height)
    {
        opacity_ = std::clamp(int(256 * 2 * s.radius), 0, 256);
        const auto f26 = [](double v) { return int(v * 64.0); };
        const auto div16 = [](int a, int b) { return int((qint64(a) << 16) / b); };
        // The painter first cuts the line to a pixel beyond the canvas.
        double ax = s.x0, ay = s.y0, bx = s.x1, by = s.y1;
        if (!pixels::clipLine(ax, ay, bx, by, QRectF(0, 0, width_, height)))
            return;
        int x1 = f26(ax), y1 = f26(ay), x2 = f26(bx), y2 = f26(by);
        const bool vertical = std::abs(x2 - x1) < std::abs(y2 - y1);
        if (!vertical) {
            std::swap(x1, y1);
            std::swap(x2, y2);
        }
        // Now the line runs mostly along "y" (major) with "x" (minor).
        if (y1 == y2)
            return;
        if (y1 > y2) {
            std::swap(y1, y2);
            std::swap(x1, x2);
        }
        const int inc = div16(x2 - x1, y2 - y1);
        int x = (x1 - 32) * (1 << 10);
        x -= (((y1 & 63) - 32) * inc) >> 6;
        // Caps.
        y1 -= 32;
        x -= inc >> 1;
        y2 += 32;
        int y = y1 >> 6;
        const int ys = y2 >> 6;
        int alphaStart, alphaEnd;
        if (y == ys) {
            alphaStart = y2 - y1;
            alphaEnd = 0;
        } else {
            alphaStart = 64 - (y1 & 63);
            alphaEnd = y2 & 63;
        }
        const auto plot = [&](int major, int minor, int coverage) {
            if (vertical)
                pixel(minor, major, coverage, s);
            else
                pixel(major, minor, coverage, s);
        };
        const auto step = [&](int scale, bool scaled) {
            const int alpha = quint8(x >> 8);
            const int a = scaled ? ((255 - alpha) * scale) >> 6 : 255 - alpha;
            const int b = scaled ? (alpha * scale) >> 6 : alpha;
            plot(y, x >> 16, a);
            plot(y, (x >> 16) + 1, b);
        };
        step(alphaStart, true);
        x += inc;
        ++y;
        while (y < ys) {
            step(0, false);
            x += inc;
            ++y;
        }
        if (alphaEnd)
            step(alphaEnd, true);
    }

    int width_ = 0, top_ = 0, rows_ = 0;
    int opacity_ = 256; // a hairline's light scales with its width
    std::vector<float> light_;
    std::vector<double> part_, steps_;
    std::vector<double> lefts_, rights_; // a shape's crossings, per sub-row
    std::vector<Run> lit_;
};

// One star of the field at a time: where it is, its colour, strength and size, and the
// tail of its streak when it has one. Nothing when it is off the canvas.
struct Star {
    PointF p;
    Color colour;
    double o = 0; // opacity of its dot
    double z = 0; // depth, 0 far ... 1 near
    double q = 0; // radius of its dot, width of its streak
    std::optional<PointF> tail;
};

std::optional<Star> starAt(int n, double P, double Q, PointF center, double reach, double width, double height,
                           bool reducedMotion, const Color& warm)
{
    const double i = double(n);
    const double e = sineHash(0.61803398875 * i);
    const double phi = sineHash(1.61803398875 * i + 0.123) * 2 * std::numbers::pi;
    const double spread = sineHash(9.137 * i + 0.5) * 0.75 + 0.25;
    const double z = fract(P + e);
    const double c = std::cos(phi), s = std::sin(phi);
    const double d = spread * std::pow(z, 2.4) * reach;
    const PointF p(center.x() + d * c, center.y() + d * s);
    if (p.x() < -60 || p.x() > width + 60 || p.y() < -60 || p.y() > height + 60)
        return std::nullopt;

    double b = (0.78 * z + 0.22) * std::min(z / 0.06, 1.0);
    if (!reducedMotion)
        b *= 0.86 + 0.14 * std::sin(6.2831 * e + Q);
    Star star;
    star.p = p;
    star.z = z;
    star.o = std::min(b, 1.0);
    star.colour = sineHash(3.71 * i + 7) < 0.09 ? warm : Color(0.78 + 0.16 * z, 0.86 + 0.12 * z, 1.0);
    star.q = (sineHash(5.19 * i + 1.7) * 1.1 + 0.6) * (1.6 * z + 0.4);
    if (!reducedMotion && z > 0.18) {
        const double dt = spread * std::pow(std::max(z - 0.02025, 0.0), 2.4) * reach;
        const PointF tail(center.x() + dt * c, center.y() + dt * s);
        if (std::hypot(p.x() - tail.x(), p.y() - tail.y()) > 1.4)
            star.tail = tail;
    }
    return star;
}

// The star shapes of a frame, in device pixels of a canvas `scale` pixels per
// point; the same stars, colours and rules as drawStarfield.
std::vector<Shape> starShapes(const FaceEnvironment& env, double time, double reach, PointF center, double width,
                              double height, double scale, int pixelHeight, std::vector<PointF>& corners)
{
    corners.clear();
    std::vector<Shape> shapes;
    shapes.reserve(WarpFace::starCount * 3);
    const double P = 0.045 * time;
    const double Q = 1.7 * time;
    const auto add = [&](Shape shape, const Color& colour, double opacity, double reachOut) {
        const double a = std::clamp(opacity, 0.0, 1.0) * 255.0;
        shape.light = {float(std::clamp(colour.red, 0.0, 1.0) * a), float(std::clamp(colour.green, 0.0, 1.0) * a),
                       float(std::clamp(colour.blue, 0.0, 1.0) * a)};
        const double top = std::min(shape.y0, shape.y1) - reachOut, bottom = std::max(shape.y0, shape.y1) + reachOut;
        shape.top = std::clamp(int(std::floor(top)) - 1, 0, pixelHeight);
        shape.bottom = std::clamp(int(std::ceil(bottom)) + 1, 0, pixelHeight);
        if (shape.bottom > shape.top && a > 0)
            shapes.push_back(shape);
    };
    for (int n = 0; n < WarpFace::starCount; ++n) {
        const std::optional<Star> star = starAt(n, P, Q, center, reach, width, height, env.reducedMotion, kWarm);
        if (!star)
            continue;
        const Star& st = *star;
        const PointF& p = st.p;
        const Color& colour = st.colour;
        const double o = st.o, z = st.z, q = st.q;
        const double px = p.x() * scale, py = p.y() * scale;

        if (st.tail) {
            Shape streak;
            const double deviceWidth = q * scale;
            streak.kind = deviceWidth <= 1 ? Shape::Kind::hairline : Shape::Kind::polygon;
            streak.x0 = st.tail->x() * scale;
            streak.y0 = st.tail->y() * scale;
            streak.x1 = px;
            streak.y1 = py;
            streak.radius = deviceWidth / 2;
            if (streak.kind == Shape::Kind::polygon) {
                streak.first = int(corners.size());
                capsuleCorners(corners, *st.tail, p, q / 2, scale);
                streak.count = int(corners.size()) - streak.first;
            }
            add(streak, colour, 0.9 * o, std::max(streak.radius, 1.0) + 1);
        }
        if (q > 0) {
            for (const auto& [radius, opacity] : {std::pair(q, o), std::pair(3.2 * q, z > 0.7 ? 0.12 * o : 0.0)}) {
                if (!(opacity > 0))
                    continue;
                Shape dot;
                dot.kind = Shape::Kind::polygon;
                dot.x0 = dot.x1 = px;
                dot.y0 = dot.y1 = py;
                dot.radius = radius * scale;
                dot.first = int(corners.size());
                circleCorners(corners, p, radius, scale);
                dot.count = int(corners.size()) - dot.first;
                add(dot, colour, opacity, dot.radius + 1);
            }
        }
    }
    return shapes;
}

// The sky with the veil laid over it, one opaque picture, and beside it what a
// star's light needs: the sky beneath the veil and how much the veil hides.
struct StarCanvas {
    QSizeF size;
    double scale = 0;
    Color background;
    int width = 0, height = 0;
    QImage composed;              // sky under veil, opaque
    std::vector<quint32> sky;     // sky colour in the low bytes, the veil's alpha in the top byte
    std::vector<std::pair<quint32, quint32>> lit; // pixels lit last frame and their unlit colour
    LightBand band;
    std::vector<PointF> corners;
};

inline int channel(quint32 v, int shift) { return int((v >> shift) & 0xff); }

// Sky, stars and veil as one picture made here; false, having drawn nothing,
// when the canvas does not lie on whole device pixels, is too large to keep or
// has a see-through background.
bool drawSkyStarsVeil(GraphicsContext& context, const FaceEnvironment& env, double w, double h, const Color& bg,
                      double time)
{
    const std::optional<double> grid = context.pixelGridScale();
    if (!grid || !(bg.toQColor().alpha() == 255))
        return false;
    const double scale = *grid;
    const std::optional<QSize> pixelSize = pixels::wholePixelCanvas(w, h, scale);
    if (!pixelSize)
        return false;
    const int W = pixelSize->width(), H = pixelSize->height();

    thread_local ThreadKept<StarCanvas> cacheKept;
    StarCanvas& cache = *cacheKept;
    if (cache.composed.isNull() || cache.size != QSizeF(w, h) || cache.scale != scale || !(cache.background == bg)) {
        cache = StarCanvas();
        QImage sky(W, H, QImage::Format_ARGB32_Premultiplied);
        QImage veil(W, H, QImage::Format_ARGB32_Premultiplied);
        QImage composed(W, H, QImage::Format_RGB32);
        if (sky.isNull() || veil.isNull() || composed.isNull())
            return false;
        sky.fill(Qt::transparent);
        veil.fill(Qt::transparent);
        {
            GraphicsContext c(sky, scale);
            paintSky(c, w, h, bg);
        }
        {
            GraphicsContext c(veil, scale);
            paintVeil(c, w, h, bg);
        }
        cache.sky.resize(size_t(W) * size_t(H));
        for (int y = 0; y < H; ++y) {
            const auto* s = reinterpret_cast<const quint32*>(sky.constScanLine(y));
            const auto* v = reinterpret_cast<const quint32*>(veil.constScanLine(y));
            auto* out = reinterpret_cast<quint32*>(composed.scanLine(y));
            quint32* keep = cache.sky.data() + size_t(y) * size_t(W);
            for (int x = 0; x < W; ++x) {
                const int a = channel(v[x], 24);
                quint32 pixel = 0xff000000u;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const int under = channel(s[x], shift) * (255 - a) + 128;
                    pixel |= quint32(std::min(255, channel(v[x], shift) + ((under + (under >> 8)) >> 8))) << shift;
                }
                out[x] = pixel;
                keep[x] = (quint32(a) << 24) | (s[x] & 0xffffffu);
            }
        }
        cache.composed = std::move(composed);
        cache.size = QSizeF(w, h);
        cache.scale = scale;
        cache.background = bg;
        cache.width = W;
        cache.height = H;
    }

    // Last frame's stars leave the picture, this frame's come in.
    auto* bits = reinterpret_cast<quint32*>(cache.composed.bits());
    for (const auto& [index, unlit] : cache.lit)
        bits[index] = unlit;
    cache.lit.clear();

    const double L = std::max(w, h);
    std::vector<PointF>& corners = cache.corners;
    const std::vector<Shape> shapes =
        starShapes(env, time, 0.72 * L, PointF(0.5 * w, 0.46 * h), w, h, scale, H, corners);
    const int bands = (H + kBandRows - 1) / kBandRows;
    std::vector<std::vector<int>> inBand(static_cast<size_t>(bands));
    for (int i = 0; i < int(shapes.size()); ++i)
        for (int b = shapes[size_t(i)].top / kBandRows; b <= (shapes[size_t(i)].bottom - 1) / kBandRows; ++b)
            inBand[size_t(b)].push_back(i);
    LightBand& band = cache.band;
    band.corners = &corners;
    band.sky = cache.sky.data();
    band.height = H;
    for (int b = 0; b < bands; ++b) {
        if (inBand[size_t(b)].empty())
            continue;
        const int top = b * kBandRows, rows = std::min(kBandRows, H - top);
        band.reset(W, top, rows);
        for (int i : inBand[size_t(b)])
            band.add(shapes[size_t(i)]);
        for (const LightBand::Run& run : band.runs()) {
            const int y = run.row;
            const quint32* sky = cache.sky.data() + size_t(y) * size_t(W);
            quint32* out = bits + size_t(y) * size_t(W);
            for (int x = run.first; x <= run.last; ++x) {
                float* light = band.lightAt(y, x);
                if (light[0] <= 0 && light[1] <= 0 && light[2] <= 0)
                    continue;
                // The star's light adds to the sky (up to white), then the veil
                // lets through what it lets through of the sky.
                const int keep = 255 - channel(sky[x], 24);
                quint32 pixel = 0xff000000u;
                for (int c = 0, shift = 16; c < 3; ++c, shift -= 8) {
                    const float under = float(channel(sky[x], shift));
                    const float lit = std::min(255.0f, under + light[c] + 0.5f);
                    const int added = int((lit - under) * float(keep) / 255.0f + 0.5f);
                    pixel |= quint32(std::min(255, channel(out[x], shift) + added)) << shift;
                    light[c] = 0;
                }
                if (pixel != out[x]) {
                    cache.lit.emplace_back(quint32(size_t(y) * size_t(W) + size_t(x)), out[x]);
                    out[x] = pixel;
                }
            }
        }
    }
    context.draw(Image(cache.composed), RectF(0, 0, w, h));
    return true;
}

// The time over its bloom, centred on `at`; returns the time's text box. Both
// change once a minute and are laid over everything else: on a canvas on the
// pixel grid they are kept as one picture (the bloom laid under the time, as
// the two layers would be), made from one drawing of the time's coverage.
QSizeF drawTime(GraphicsContext& context, QSizeF size, const TimeKey& key, const Font& font, PointF at)
{
    struct Picture {
        TimeKey key;
        QSizeF size;
        double scale = 0;
        QSizeF box;
        QRectF rect;
        Image image;
    };
    thread_local ThreadKept<Picture> keptHere;
    Picture& kept = *keptHere;
    const std::optional<double> grid = context.pixelGridScale();
    if (grid && kept.scale == *grid && kept.size == size && kept.key == key && !kept.image.isNull()) {
        context.draw(kept.image, kept.rect);
        return kept.box;
    }

    const ResolvedText text = context.resolve(Text(key.text).font(font).foregroundColor(key.colour));
    const QSizeF box = text.measure();
    // Room for the glyphs' ink beyond the text box on every side.
    const double F = key.size;
    const QRectF area = QRectF(at.x() - 0.5 * box.width() - 0.25 * F, at.y() - 0.5 * box.height() - 0.25 * F,
                               box.width() + 0.5 * F, box.height() + 0.5 * F)
                            .intersected(QRectF(QPointF(0, 0), size));
    const double scale = grid.value_or(0);
    const double x0 = std::floor(area.left() * scale), y0 = std::floor(area.top() * scale);
    const double x1 = std::ceil(area.right() * scale), y1 = std::ceil(area.bottom() * scale);
    if (!grid || !(x1 - x0 > 0 && x1 - x0 <= 16384) || !(y1 - y0 > 0 && y1 - y0 <= 16384)
        || (x1 - x0) * (y1 - y0) > 64.0 * 1024 * 1024) {
        // The bloom, then the time, each a layer of its own.
        drawStillLayer<BloomLayer>(context, size, area, key, [&](GraphicsContext& g) {
            WarpFace::drawBloom(g, key.text, F, at.x(), at.y());
        });
        drawStillLayer<TimeLayer>(context, size, area, key, [&](GraphicsContext& g) { g.draw(text, at); });
        return box;
    }
    const int pw = int(x1 - x0), ph = int(y1 - y0);
    QImage pixels(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        return box;
    pixels.fill(Qt::transparent);
    {
        GraphicsContext g(pixels, scale);
        g.translateBy(-x0 / scale, -y0 / scale);
        g.draw(Text(key.text).font(font).foregroundColor(Color::white()), at);
    }
    // Each pixel's coverage c lays the bloom's colour at c, and the time's
    // colour at c over it.
    const auto premultiplied = [](const Color& colour) {
        const double o = std::clamp(colour.opacity, 0.0, 1.0) * 255;
        return std::array<double, 4>{o, std::clamp(colour.red, 0.0, 1.0) * o, std::clamp(colour.green, 0.0, 1.0) * o,
                                     std::clamp(colour.blue, 0.0, 1.0) * o};
    };
    const std::array<double, 4> bloom = premultiplied(kBloom), ink = premultiplied(key.colour);
    std::array<quint32, 256> laid{};
    for (int c = 1; c < 256; ++c) {
        const double k = c / 255.0;
        const double under = 1 - ink[0] * k / 255;
        for (int i = 0; i < 4; ++i)
            laid[size_t(c)] |= quint32(std::clamp(int(ink[size_t(i)] * k + bloom[size_t(i)] * k * under + 0.5), 0, 255))
                << (24 - 8 * i);
    }
    for (int y = 0; y < ph; ++y) {
        auto* line = reinterpret_cast<quint32*>(pixels.scanLine(y));
        for (int x = 0; x < pw; ++x)
            line[x] = laid[line[x] >> 24];
    }
    kept = Picture{key, size, scale, box, QRectF(x0 / scale, y0 / scale, pw / scale, ph / scale),
                   Image(std::move(pixels))};
    context.draw(kept.image, kept.rect);
    return box;
}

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
    for (int n = 0; n < starCount; ++n) {
        const std::optional<Star> star = starAt(n, P, Q, center, reach, width, height, env.reducedMotion, warmColor);
        if (!star)
            continue;
        const Star& st = *star;
        const PointF& p = st.p;
        const Color& colour = st.colour;
        const double o = st.o, z = st.z, q = st.q;
        if (st.tail)
            context.stroke(Path([&](Path& path) {
                               path.move(*st.tail);
                               path.addLine(p);
                           }),
                           Shading::color(colour.withOpacity(0.9 * o)), StrokeStyle::round(q));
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

    if (!drawSkyStarsVeil(context, env, w, h, bg, T)) {
        // The sky under the stars and the veil over them depend only on the
        // canvas and the background colour: kept as pictures between frames.
        const auto drawSky = [&](GraphicsContext& c) { paintSky(c, w, h, bg); };
        const auto drawVeil = [&](GraphicsContext& c) { paintVeil(c, w, h, bg); };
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
    }

    const QString time = t.timeString(env.twelveHour);
    const double F = env.widgetCompact ? 0.3 * s : std::min(0.3 * h, 0.2 * w);
    const Font timeFont = Font::system(F, FontWeight::regular, FontDesign::serif);
    const TimeKey timeKey{time, F, palette.text};
    const QSizeF box = drawTime(context, size, timeKey, timeFont, PointF(cx, 0.5 * h));

    if (!env.widgetCompact) {
        const Color dim = palette.text.withOpacity(0.55);
        // The serif's line box is tall: centred 0.42 F below the time, the
        // seconds would sit on its baseline. Keep them below the line box's
        // lower part instead.
        const double y2 = std::max(0.5 * h + 0.42 * F, 0.5 * h + 0.5 * box.height() - 0.1 * F);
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
