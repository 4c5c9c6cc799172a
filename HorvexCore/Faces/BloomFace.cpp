#include "Faces/BloomFace.h"

#include "Faces/FaceMath.h"
#include "Model/ClockTime.h"
#include "Platform/GraphicsContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace horvex {

namespace {

struct SeedTable {
    std::array<double, BloomFace::seedCount> angle;
    std::array<double, BloomFace::seedCount> radius;  // fraction of the head's radius
    std::array<double, BloomFace::seedCount> size;    // grows outward
    std::array<double, BloomFace::seedCount> phase;   // wobble phase, radians
    std::array<double, BloomFace::seedCount> speed;   // wobble rate, radians per millisecond
};

const SeedTable& seeds()
{
    static const SeedTable table = [] {
        SeedTable s{};
        constexpr double goldenAngle = 2.399963229728653;
        constexpr double rootCount = 38.72983346207417;  // sqrt(1500)
        for (int i = 0; i < BloomFace::seedCount; ++i) {
            const double d = i;
            s.angle[size_t(i)] = d * goldenAngle;
            s.radius[size_t(i)] = std::sqrt(d / BloomFace::seedCount);
            s.size[size_t(i)] = std::sqrt(d) / rootCount;
            s.phase[size_t(i)] = sineHash(1.7 * d * 127.1) * 6.283;
            s.speed[size_t(i)] = sineHash((3.3 * d + 11) * 127.1) * 0.0026 + 0.0016;
        }
        return s;
    }();
    return table;
}

struct Circle {
    double x, y, r;
};

// The circles of a set that add something to its union. Away from the centre
// the seeds' dots and halos overlap many times over, and a circle lying wholly
// within others changes no pixel of an opaque union, so it need not be drawn.
// Coverage is judged on a grid of small cells: a circle is dropped when every
// cell it touches (antialiased edge included) lies wholly inside another circle
// still kept. That is exact for the union, and it drops most of the area.
std::vector<Circle> visibleCircles(const std::vector<Circle>& given)
{
    // A circle without a finite place or a positive radius has no pixels to
    // show, and it would poison the grid's bounds.
    std::vector<Circle> circles;
    circles.reserve(given.size());
    for (const Circle& c : given)
        if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.r) && c.r > 0)
            circles.push_back(c);
    if (circles.size() < 8)
        return circles;
    double minX = circles[0].x, minY = circles[0].y, maxX = minX, maxY = minY, largest = 0;
    for (const Circle& c : circles) {
        minX = std::min(minX, c.x - c.r);
        minY = std::min(minY, c.y - c.r);
        maxX = std::max(maxX, c.x + c.r);
        maxY = std::max(maxY, c.y + c.r);
        largest = std::max(largest, c.r);
    }
    // Circles spread over more than any screen shows (an absurd canvas) are
    // left to the surface to clip: squares of such sizes do not stay finite.
    if (!(maxX - minX < 1e6 && maxY - minY < 1e6))
        return circles;
    // Cells small against the larger circles, and a grid of bounded size.
    const double cell = std::max({largest / 12, (maxX - minX) / 1024, (maxY - minY) / 1024, 0.5});
    if (!std::isfinite(cell) || largest < 4 * cell)
        return circles;
    constexpr double fringe = 1.0;  // the antialiased edge, in points
    minX -= 2 * fringe;
    minY -= 2 * fringe;
    const int columns = int((maxX - minX + 2 * fringe) / cell) + 2;
    const int rows = int((maxY - minY + 2 * fringe) / cell) + 2;
    std::vector<quint16> holders(size_t(columns) * size_t(rows), 0);

    // Cells wholly inside a circle: every corner within the radius, with a margin.
    auto forCellsInside = [&](const Circle& c, auto&& visit) {
        const double r = c.r - 0.5;
        if (r <= cell)
            return;
        const int y0 = std::max(0, int((c.y - r - minY) / cell)), y1 = std::min(rows - 1, int((c.y + r - minY) / cell));
        for (int row = y0; row <= y1; ++row) {
            const double top = minY + row * cell - c.y, bottom = top + cell;
            const double dy = std::max(std::abs(top), std::abs(bottom));
            if (dy >= r)
                continue;
            const double half = std::sqrt(r * r - dy * dy);
            const int x0 = std::max(0, int(std::ceil((c.x - half - minX) / cell)));
            const int x1 = std::min(columns - 1, int(std::floor((c.x + half - minX) / cell)) - 1);
            for (int column = x0; column <= x1; ++column)
                visit(holders[size_t(row) * size_t(columns) + size_t(column)]);
        }
    };
    // Cells the circle touches, its antialiased fringe included.
    auto forCellsTouched = [&](const Circle& c, auto&& visit) {
        const double r = c.r + fringe;
        const int y0 = std::max(0, int((c.y - r - minY) / cell)), y1 = std::min(rows - 1, int((c.y + r - minY) / cell));
        const int x0 = std::max(0, int((c.x - r - minX) / cell)), x1 = std::min(columns - 1, int((c.x + r - minX) / cell));
        for (int row = y0; row <= y1; ++row) {
            const double top = minY + row * cell;
            const double dy = std::max({top - c.y, c.y - (top + cell), 0.0});
            for (int column = x0; column <= x1; ++column) {
                const double left = minX + column * cell;
                const double dx = std::max({left - c.x, c.x - (left + cell), 0.0});
                if (dx * dx + dy * dy < r * r && !visit(holders[size_t(row) * size_t(columns) + size_t(column)]))
                    return false;
            }
        }
        return true;
    };

    for (const Circle& c : circles)
        forCellsInside(c, [](quint16& n) { n = quint16(std::min(int(n) + 1, 65535)); });
    std::vector<Circle> kept;
    kept.reserve(circles.size());
    for (const Circle& c : circles) {
        // Take this circle out of the counts; it stays out only if every cell it
        // touches is still held by another kept circle.
        forCellsInside(c, [](quint16& n) { --n; });
        if (forCellsTouched(c, [](quint16& n) { return n > 0; }))
            continue;
        forCellsInside(c, [](quint16& n) { ++n; });
        kept.push_back(c);
    }
    return kept;
}

// Fills the union of the circles in one colour: overlaps neither cancel nor
// build up opacity. The circles go opaque into a layer that is composed once at
// the colour's opacity, which rasterises far faster than one path of a
// thousand overlapping subpaths and gives the same picture.
void fillUnion(GraphicsContext& context, const std::vector<Circle>& circles, const Color& color)
{
    if (circles.empty())
        return;
    const double previous = context.opacity();
    context.setOpacity(previous * color.opacity);
    context.drawLayer([&](GraphicsContext& layer) {
        const Shading opaque = Shading::color(Color(color.red, color.green, color.blue));
        for (const Circle& c : visibleCircles(circles))
            layer.fill(Path::circle(PointF(c.x, c.y), c.r), opaque);
    });
    context.setOpacity(previous);
}

} // namespace

const QList<FacePalette>& BloomFace::palettes()
{
    static const QList<FacePalette> list{FacePalette::bio(), FacePalette::mono()};
    return list;
}

const FaceDescriptor& BloomFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("bloom"), QStringLiteral("Bloom"),
        QStringLiteral(
            "A golden-angle seed head that blooms outward as the minutes fill the hour and shifts colour by the hour."),
        {}, {}, palettes(), std::nullopt, FaceCadence::continuous, WidgetTier::large);
    return d;
}

void BloomFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double w = size.width();
    const double h = size.height();
    if (!isDrawable(size))
        return;
    const FacePalette& palette = env.palette;
    context.fill(Path(RectF(0, 0, w, h)), Shading::color(palette.background));

    const ClockTime time(date, env.useUTC);
    const double t1970 = date.isFinite() ? date.unixSeconds() : 0.0;
    const bool still = env.reducedMotion;
    const double frac = still ? 0.0 : t1970 - std::floor(t1970);
    const double sf = (time.second + frac) / 60;
    const double hf = (time.minute + sf) / 60;

    const double hue = std::fmod(260 + 300 * ((time.hour % 12) + hf) / 12, 360.0);
    const double breath = 0.85 + 0.15 * std::sin(2 * std::numbers::pi * sf);
    const double tau = still ? 0.0 : t1970 * 1000;

    const double grown = seedCount * hf;
    const double cx = w / 2, cy = h / 2;
    const double m = std::min(w, h);
    const double R = 0.42 * m;

    const SeedTable& table = seeds();
    std::vector<Circle> grownDots, grownHalos, waitingDots, waitingHalos;
    for (auto* list : {&grownDots, &grownHalos, &waitingDots, &waitingHalos})
        list->reserve(seedCount);
    for (int i = 0; i < seedCount; ++i) {
        const size_t k = size_t(i);
        const double a = still ? 0.0 : std::sin(table.speed[k] * tau + table.phase[k]);
        const double rho = table.radius[k] * R + 2.2 * a;
        const double x = cx + rho * std::cos(table.angle[k]);
        const double y = cy + rho * std::sin(table.angle[k]);
        const double base = 1.4 + 0.05 * R * table.size[k] + 0.4 * a;
        if (grown > i && grown - i < bloomingSpan) {
            // Blooming: drawn at once, under the merged fills that follow.
            const double E = 1 - (grown - i) / bloomingSpan;
            const double B = 1.3 * (base + 1.6 * E);
            const Color c = Color::hsl(hue, 0.7, (46 + 34 * E) / 100, (0.55 + 0.45 * E) * breath);
            const double glow = 2.3 * B;
            context.fill(Path::circle(PointF(x, y), glow),
                         Shading::radialGradient(Gradient(QList<Color>{c.withOpacity(0.55), c.withOpacity(0)}),
                                                 PointF(x, y), 0, glow));
            context.fill(Path::circle(PointF(x, y), B), Shading::color(c));
            continue;
        }
        const double B = 1.3 * base;
        const bool isGrown = grown > i;
        (isGrown ? grownDots : waitingDots).push_back({x, y, B});
        (isGrown ? grownHalos : waitingHalos).push_back({x, y, 2.1 * B});
    }

    // Halos, blurred together as one layer.
    context.drawLayer([&](GraphicsContext& outer) {
        outer.addFilter(Filter::blur(std::max(0.006 * R, 1.2)));
        outer.drawLayer([&](GraphicsContext& layer) {
            fillUnion(layer, waitingHalos, Color::hsl(hue, 0.2, 0.34, 0.045));
            fillUnion(layer, grownHalos, Color::hsl(hue, 0.7, 0.54, 0.13 * breath));
        });
    });
    fillUnion(context, waitingDots, Color::hsl(hue, 0.2, 0.30, 0.1));
    fillUnion(context, grownDots, Color::hsl(hue, 0.7, 0.46, 0.55 * breath));

    const double centre = 0.012 * R;
    context.fill(Path::circle(PointF(cx, cy), centre),
                 Shading::color(Color::hsl(hue, 0.6, 0.8, 0.7 * breath)));

    if (!env.widgetCompact) {
        context.draw(Text(time.hhmmss())
                         .font(Font::system(0.04 * m, FontWeight::medium, FontDesign::monospaced))
                         .tracking(0.01 * m)
                         .foregroundColor(palette.text.withOpacity(0.52)),
                     PointF(w / 2, h - 0.07 * m), UnitPoint::center());
    }
}

} // namespace horvex
