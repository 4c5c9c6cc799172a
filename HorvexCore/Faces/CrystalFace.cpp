#include "Faces/CrystalFace.h"

#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace horvex {

const FaceDescriptor& CrystalFace::descriptor()
{
    static const FaceDescriptor d(
        u"crystal"_s, u"Crystal"_s,
        u"A crystal grows across a hexagonal lattice through the hour, then dissolves and nucleates again."_s, {}, {},
        {FacePalette::ocean(), FacePalette::deepSpace()}, FaceThemeBehavior::custom, FaceCadence::continuous,
        WidgetTier::medium);
    return d;
}

const std::array<CrystalFace::Cell, CrystalFace::cellCount>& CrystalFace::lattice()
{
    static const std::array<Cell, cellCount> cells = [] {
        std::array<Cell, cellCount> list{};
        size_t i = 0;
        list[i++] = Cell{0, 0};
        static constexpr std::array<Cell, 6> directions{{{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}}};
        for (int k = 1; k <= 6; ++k) {
            Cell c{-k, k};
            for (const Cell& d : directions) {
                for (int step = 0; step < k; ++step) {
                    list[i++] = c;
                    c.q += d.q;
                    c.r += d.r;
                }
            }
        }
        return list;
    }();
    return cells;
}

namespace {

struct BackdropLayer;

constexpr double sqrt3 = 1.7320508075688772;
constexpr double halfSqrt3 = 0.8660254037844387;

// A hexagon with a vertex at the top.
Path hexagon(double x, double y, double rho)
{
    Path p;
    p.move(PointF(x, y - rho));
    p.addLine(PointF(x + halfSqrt3 * rho, y - 0.5 * rho));
    p.addLine(PointF(x + halfSqrt3 * rho, y + 0.5 * rho));
    p.addLine(PointF(x, y + rho));
    p.addLine(PointF(x - halfSqrt3 * rho, y + 0.5 * rho));
    p.addLine(PointF(x - halfSqrt3 * rho, y - 0.5 * rho));
    p.closeSubpath();
    return p;
}

} // namespace

void CrystalFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double W = size.width();
    const double H = size.height();
    if (!isDrawable(size))
        return;
    const double D = std::min(W, H);

    const FacePalette palette = env.vibrant ? env.palette.vibrantSafe() : env.palette;
    static constexpr Color gold = Color(0.96, 0.71, 0.25);

    // How far through the hour we are, to the nanosecond, in the face's calendar.
    const ClockTime clock(date, env.useUTC);
    const double fraction = date.fractionOfSecond();
    const double x = (clock.minute + (clock.second + fraction) / 60.0) / 60.0;
    const double grown = (cellCount - 1) * x + 1;
    // Whole cells grown (the seed always is), and how far the next one has come.
    const int n = std::clamp(int(std::floor(grown)), 1, cellCount - 1);
    const double f = std::clamp(grown - n, 0.0, 1.0);

    // The backdrop depends on the canvas and the palette alone: kept as a
    // picture, it is a copy each frame rather than a gradient over every pixel.
    drawStillLayer<BackdropLayer>(context, size, palette.background, [&](GraphicsContext& still) {
        still.fill(Path(RectF(0, 0, W, H)),
                   Shading::linearGradient(Gradient(QList<Color>{palette.background.withOpacity(0.84),
                                                                 palette.background, Color::black().withOpacity(0.95)}),
                                           PointF(0, 0), PointF(0, H)));
    });

    const double cy = env.widgetCompact ? 0.5 * H : 0.47 * H;
    const double k = env.widgetCompact ? 0.42 : 0.34;
    const double cx = 0.5 * W;
    const double R = std::min(k * H, 0.42 * W);
    const double u = R / 7.2;

    const double T = date.secondsSinceReferenceDate;
    // About one turn every 126 seconds; reduced to a turn first so huge instants keep their precision.
    const double theta = env.reducedMotion || !std::isfinite(T) ? 0.0 : std::fmod(0.05 * T, 2 * std::numbers::pi);
    const double cosT = std::cos(theta), sinT = std::sin(theta);
    const double shimmerPhase = std::isfinite(T) ? std::fmod(0.6 * T, 2 * std::numbers::pi) : 0.0;

    const double rimWidth = std::max(0.055 * u, 0.8);
    // Cells in growth order are: complete (i < n), the growing one (n), then bare
    // outlines. Complete cells' nuclei never lie under a later cell (neighbours
    // reach no closer than 0.77 u to a centre), and bare outlines come last, so
    // each of those sets is drawn as one path.
    Path nuclei;
    Path outlines;
    const auto& cells = lattice();
    for (int i = 0; i < cellCount; ++i) {
        const Cell& c = cells[size_t(i)];
        const double px = sqrt3 * u * (c.q + c.r / 2.0);
        const double py = 1.5 * u * c.r;
        const double dx = px * cosT - py * sinT;
        const double dy = px * sinT + py * cosT;
        const double cellX = cx + dx, cellY = cy + dy;
        if (i > n) {
            outlines.addPath(hexagon(cellX, cellY, 0.96 * u));
            continue;
        }
        const Path shape = hexagon(cellX, cellY, 0.96 * u);
        const double a = i < n ? 1.0 : f;
        const double shimmer = std::max(std::sin(shimmerPhase + 2 * std::atan2(dy, dx)), 0.0) * 0.32;
        const Gradient glass(QList<Color>{palette.text.withOpacity((shimmer + 0.3) * a),
                                          palette.accent.withOpacity(0.2 * a), palette.accent.withOpacity(0.08 * a)});
        context.fill(shape, Shading::radialGradient(glass, PointF(cellX - 0.3 * u, cellY - 0.35 * u), 0.08 * u, 1.15 * u));
        const RectF dot(cellX - 0.12 * u, cellY - 0.12 * u, 0.24 * u, 0.24 * u);
        if (i < n) {
            context.stroke(shape, Shading::color(palette.text.withOpacity(0.38)), rimWidth);
            nuclei.addEllipse(dot);
            continue;
        }
        // The growing cell: its complete neighbours' nuclei go down first.
        context.fill(nuclei, Shading::color(palette.text.withOpacity(0.68)));
        const Color rim = gold.withOpacity(0.88 * a);
        context.stroke(shape, Shading::color(rim), rimWidth);
        context.fill(Path::ellipse(dot), Shading::color(rim));
    }
    context.stroke(outlines, Shading::color(palette.accent.withOpacity(0.075)), 0.7);

    context.drawLayer([&](GraphicsContext& layer) {
        layer.addFilter(Filter::shadow(gold.withOpacity(0.8), 0.55 * u));
        layer.fill(Path::ellipse(RectF(cx - 0.22 * u, cy - 0.22 * u, 0.44 * u, 0.44 * u)), Shading::color(gold));
    });

    if (env.widgetCompact)
        return;

    // The turning lattice reaches under the text lines on most canvases; each
    // line sits on a plate of the background so that it stays readable.
    const auto line = [&](const Text& text, double fontSize, FontWeight weight, Color color, double y) {
        const Text styled = text.font(Font::system(fontSize, weight, FontDesign::monospaced)).foregroundColor(color);
        const QSizeF box = context.resolve(styled).measure();
        const double pad = 0.3 * fontSize;
        context.fill(Path::roundedRect(RectF(cx - box.width() / 2 - pad, y - box.height() / 2 - 0.5 * pad,
                                             box.width() + 2 * pad, box.height() + pad),
                                       pad),
                     Shading::color(palette.background.withOpacity(0.92)));
        context.draw(styled, PointF(cx, y), UnitPoint::center());
    };
    line(Text::format("%02d", clock.displayHour(env.twelveHour)), std::max(0.1 * D, 24.0), FontWeight::bold,
         palette.text.withOpacity(0.92), 0.08 * H);
    line(Text(u"HOUR"_s), std::max(0.021 * D, 8.0), FontWeight::semibold, palette.accent.withOpacity(0.64), 0.13 * H);
    const double yc = std::min(cy + R + 0.035 * D, 0.88 * H);
    line(Text::format("%lld / %lld CELLS", static_cast<long long>(std::min(n, cellCount)),
                      static_cast<long long>(cellCount)),
         std::max(0.024 * D, 9.0), FontWeight::bold, gold.withOpacity(0.9), yc);
    // The mass always counts the 24-hour day, whatever the hour shown.
    const double mass = cellCount * (clock.hour + clock.minute / 60.0 + clock.second / 3600.0) * 0.0146;
    line(Text::format("MASS %.3f MG", mass), std::max(0.02 * D, 8.0), FontWeight::semibold,
         palette.accent.withOpacity(0.72), yc + 0.04 * D);
}

} // namespace horvex
