#include "Faces/FibonacciFace.h"

#include "Faces/AheadPicture.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <tuple>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

Color lerp(const Color& a, const Color& b, double t)
{
    return Color(a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t,
                 a.opacity + (b.opacity - a.opacity) * t);
}

struct RoleStyle {
    Color color;
    double outlineOpacity;
};

const RoleStyle& styleOf(FibonacciFace::Role role)
{
    static const std::array<RoleStyle, 5> styles{{
        {Color::rgb255(200, 210, 232), 0.28},  // off
        {Color::rgb255(230, 159, 0), 0.6},     // hours
        {Color::rgb255(86, 180, 233), 0.6},    // minutes
        {Color::rgb255(240, 228, 66), 0.6},    // both
        {Color::rgb255(213, 94, 0), 0.6},      // sec
    }};
    return styles[size_t(role)];
}

// The sky at four hours of the day (0, 6, 12, 18), centre and edge of the glow.
const std::array<Color, 4>& skyCentres()
{
    static const std::array<Color, 4> c{Color::rgb255(10, 14, 32), Color::rgb255(66, 40, 46),
                                        Color::rgb255(58, 88, 134), Color::rgb255(74, 42, 32)};
    return c;
}

const std::array<Color, 4>& skyEdges()
{
    static const std::array<Color, 4> c{Color::rgb255(4, 6, 16), Color::rgb255(24, 14, 18),
                                        Color::rgb255(26, 44, 80), Color::rgb255(28, 16, 12)};
    return c;
}

const Color trackColor = Color::rgb255(216, 110, 20);
const Color timeColor = Color::rgb255(226, 232, 244);
const Color litLabelColor = Color::rgb255(244, 247, 255);
const Color offLabelColor = Color::rgb255(236, 240, 248);

// The spiral's arcs walked from length a to length b as one polyline.
Path spiralPath(const FibonacciFace::Layout& layout, double a, double b)
{
    Path path;
    bool started = false;
    double start = 0;
    for (const FibonacciFace::Arc& arc : layout.arcs) {
        const double len = arc.r * pi / 2;
        const double end = start + len;
        if (!(len <= 0 || end < a || b < start)) {
            const double u0 = std::max(a, start), u1 = std::min(b, end);
            const double t0 = (u0 - start) / len, t1 = (u1 - start) / len;
            int m = int(std::ceil((t1 - t0) * 24));
            if (m < 3)
                m = 2;
            const double alpha0 = arc.a0 + t0 * arc.da, alpha1 = arc.a0 + t1 * arc.da;
            for (int k = 0; k <= m; ++k) {
                const double alpha = alpha0 + (alpha1 - alpha0) * k / m;
                const PointF p(arc.cx + arc.r * std::cos(alpha), arc.cy + arc.r * std::sin(alpha));
                if (started)
                    path.addLine(p);
                else
                    path.move(p);
                started = true;
            }
        }
        start = end;
    }
    return path;
}

std::optional<PointF> spiralPoint(const FibonacciFace::Layout& layout, double fraction)
{
    const double s = fraction * layout.length;
    double start = 0;
    for (const FibonacciFace::Arc& arc : layout.arcs) {
        const double len = arc.r * pi / 2;
        const double end = start + len;
        if (end >= s) {
            const double u = len <= 0 ? 0 : (s - start) / len;
            const double alpha = arc.a0 + u * arc.da;
            return PointF(arc.cx + arc.r * std::cos(alpha), arc.cy + arc.r * std::sin(alpha));
        }
        start = end;
    }
    return std::nullopt;
}

// What the once-a-second picture shows: the time on a canvas.
struct SecondKey {
    int hour = 0, minute = 0, second = 0;
    int hour12 = 12;
    bool compact = false;
    double width = 0, height = 0;
    bool operator==(const SecondKey&) const = default;
};

// Where the spiral lies on a canvas: in its own units about the canvas centre,
// turned a quarter anticlockwise on a landscape canvas so its long side lies along it.
struct SpiralFrame {
    double W = 0, H = 0;
    bool landscape = false;
    double s = 1;  // points per spiral unit
    PointF centreOffset;

    SpiralFrame(double width, double height, bool compact) : W(width), H(height), landscape(width > height)
    {
        const double shortSide = std::min(W, H);
        const double margin = (compact ? 0.04 : 0.06) * shortSide;
        s = landscape ? std::min((H - 2 * margin) / 34, (W - 2 * margin) / 55)
                      : std::min((H - 2 * margin) / 55, (W - 2 * margin) / 34);
        centreOffset = -FibonacciFace::layout().bounds.center();
    }

    void inSpiral(GraphicsContext& target, const std::function<void(GraphicsContext&)>& draw) const
    {
        target.drawLayer([&](GraphicsContext& frame) {
            frame.translateBy(W / 2, H / 2);
            if (landscape)
                frame.rotate(-pi / 2);
            frame.scaleBy(s, s);
            frame.translateBy(centreOffset.x(), centreOffset.y());
            draw(frame);
        });
    }
};

// Sky, time, squares and labels.
void drawSecondPicture(GraphicsContext& still, const SecondKey& key)
{
    using Role = FibonacciFace::Role;
    using Square = FibonacciFace::Square;
    const double W = key.width, H = key.height;
    const FibonacciFace::Layout& spiral = FibonacciFace::layout();
    const SpiralFrame placing(W, H, key.compact);
    const double s = placing.s;
    const bool landscape = placing.landscape;
    const PointF centreOffset = placing.centreOffset;
    const double shortSide = std::min(W, H);
    const double hf = key.hour + key.minute / 60.0;
    const auto roles = [](int hour12, int fives, int sec) { return FibonacciFace::roles(hour12, fives, sec); };

    // The sky drifts through its four keyframes over the day.
    {
        const double u = hf / 6;
        const int k = int(std::floor(u));
        const int i = ((k % 4) + 4) % 4, j = (i + 1) % 4;
        const double t = u - k;
        const Color centre = lerp(skyCentres()[size_t(i)], skyCentres()[size_t(j)], t);
        const Color edge = lerp(skyEdges()[size_t(i)], skyEdges()[size_t(j)], t);
        const Gradient sky(QList<Gradient::Stop>{{centre, 0}, {lerp(centre, edge, 0.6), 0.56}, {edge, 1}});
        still.fill(Path::rect(RectF(0, 0, W, H)),
                     Shading::radialGradient(sky, PointF(0.5 * W, 0.4 * H), 0, 0.72 * std::max(W, H)));
    }

    const std::array<Role, 9> role = roles(key.hour12, key.minute / 5, key.second);


    // The box the time takes, so that no square's label is set on it. The time is set large and
    // faint behind the squares, which tell it: an ornament, not what is read.
    std::optional<RectF> timeBox;
    if (!key.compact) {
        const double fontSize = std::max(0.155 * shortSide, 34.0);
        const ResolvedText time =
            still.resolve(Text(QString::asprintf("%02d:%02d:%02d", key.hour12, key.minute, key.second))
                              .font(Font::system(fontSize, FontWeight::medium, FontDesign::serif))
                              .foregroundColor(timeColor.withOpacity(0.15))
                              .ornament());
        still.drawLayer([&](GraphicsContext& haloed) {
            haloed.addFilter(Filter::shadow(timeColor.withOpacity(0.5), 0.14 * fontSize));
            haloed.draw(time, PointF(W / 2, H / 2), UnitPoint::center());
        });
        const SizeF box = time.measure(SizeF(W, H));
        timeBox = RectF(W / 2 - box.width() / 2, H / 2 - box.height() / 2, box.width(), box.height());
    }

    const double gap = std::max(1 / s, 0.04);
    const double outline = std::max(0.75 / s, 0.02);

    placing.inSpiral(still, [&](GraphicsContext& frame) {
        for (qsizetype i = 0; i < spiral.squares.size(); ++i) {
            const Square& sq = spiral.squares[i];
            const double side = sq.value - gap;
            if (!(side > 0))
                continue;  // a canvas so small the gaps swallow the square
            const RoleStyle& style = styleOf(role[size_t(i)]);
            frame.stroke(Path::roundedRect(RectF(sq.gx + gap / 2, sq.gy + gap / 2, side, side),
                                           std::min(0.26 * side, 0.09)),
                         Shading::color(style.color.withOpacity(style.outlineOpacity)), outline);
        }
    });

    // Labels stay upright, drawn in the unturned canvas just inside the top-left
    // corner of their square on screen. Upright, that corner is the square's
    // spiral corner (gx, gy); turned a quarter anticlockwise the spiral corner
    // lands on the square's lower-left, so the top-left is one side higher
    // (a label hung there would sit in the neighbouring square).
    for (qsizetype i = 0; i < spiral.squares.size(); ++i) {
        const Square& sq = spiral.squares[i];
        const double f = sq.value * s - std::max(1.0, 0.04 * s);
        if (!(f > 22))
            continue;
        const double dx = (sq.gx + centreOffset.x()) * s, dy = (sq.gy + centreOffset.y()) * s;
        const PointF corner =
            landscape ? PointF(W / 2 + dy, H / 2 - dx - sq.value * s) : PointF(W / 2 + dx, H / 2 + dy);
        const bool lit = role[size_t(i)] != Role::off;
        const ResolvedText label = still.resolve(
            Text(QString::number(sq.value))
                .font(Font::system(std::max(0.15 * f, 10.0), FontWeight::semibold, FontDesign::serif))
                .foregroundColor(lit ? litLabelColor.withOpacity(0.95) : offLabelColor.withOpacity(0.5)));
        PointF at = corner + PointF(0.07 * f, 0.05 * f);
        const SizeF labelSize = label.measure(SizeF(W, H));
        // A square whose corner lies under the time (the 21 on a wide canvas) would
        // print its number into the seconds: the label drops below the time
        // instead, still inside its square, or is left out when the square has
        // no room there.
        if (timeBox && timeBox->intersects(RectF(at, labelSize))) {
            at.setY(timeBox->bottom());
            if (at.y() + labelSize.height() > corner.y() + f)
                continue;
        }
        still.draw(label, at, UnitPoint::topLeading());
    }
}

} // namespace

const FaceDescriptor& FibonacciFace::descriptor()
{
    static const FaceDescriptor d(
        u"fibonacci"_s, u"Fibonacci"_s,
        u"A golden spiral of squares: lit ones sum to the hour, the minutes, the seconds, while a comet rides the spiral and the field drifts from night to day."_s,
        {}, {}, {FacePalette::daybreak(), FacePalette::deepSpace(), FacePalette::paper()}, FaceThemeBehavior::custom,
        FaceCadence::continuous, WidgetTier::medium);
    return d;
}

const FibonacciFace::Layout& FibonacciFace::layout()
{
    static const Layout spiral = [] {
        Layout l;
        // A pen turning a quarter left before each square, drawing the square's
        // quarter circle; the squares tile outwards from the unit squares.
        PointF p(0, 0);
        double heading = -pi / 2;
        bool first = true;
        for (int g : {1, 1, 2, 3, 5, 8, 13, 21, 34}) {
            heading += pi / 2;
            // Centres and corners are whole units; rounding drops the trigonometric noise.
            const PointF c(std::round(p.x() + g * std::cos(heading)), std::round(p.y() + g * std::sin(heading)));
            const double theta = std::atan2(p.y() - c.y(), p.x() - c.x());
            const PointF q(std::round(c.x() + g * std::cos(theta + pi / 2)),
                           std::round(c.y() + g * std::sin(theta + pi / 2)));
            const PointF opposite = p + q - c;
            const double gx = std::min({p.x(), q.x(), c.x(), opposite.x()});
            const double gy = std::min({p.y(), q.y(), c.y(), opposite.y()});
            l.squares.append(Square{g, gx, gy});
            l.arcs.append(Arc{c.x(), c.y(), double(g), theta, pi / 2});
            const QRectF square(gx, gy, g, g);
            l.bounds = first ? square : l.bounds.united(square);
            first = false;
            l.length += g * pi / 2;
            p = q;
        }
        return l;
    }();
    return spiral;
}

QSet<int> FibonacciFace::subsetFor(int n)
{
    static constexpr std::array<std::pair<int, int>, 5> squares{{{4, 5}, {3, 3}, {2, 2}, {1, 1}, {0, 1}}};
    QSet<int> chosen;
    for (const auto& [index, value] : squares) {
        if (n >= value) {
            chosen.insert(index);
            n -= value;
        }
    }
    return chosen;
}

QSet<int> FibonacciFace::zeckendorf(int n)
{
    QSet<int> chosen;
    for (int value : {34, 21, 13, 8}) {
        if (n >= value) {
            chosen.insert(value);
            n -= value;
        }
    }
    return chosen;
}

std::array<FibonacciFace::Role, 9> FibonacciFace::roles(int hour12, int fives, int sec)
{
    const QSet<int> hours = subsetFor(hour12);
    const QSet<int> minutes = subsetFor(fives);
    const QSet<int> seconds = zeckendorf(sec);
    static constexpr std::array<int, 4> large{8, 13, 21, 34};
    std::array<Role, 9> result{};
    for (int i = 0; i < 5; ++i) {
        const bool h = hours.contains(i), m = minutes.contains(i);
        result[size_t(i)] = h && m ? Role::both : h ? Role::hours : m ? Role::minutes : Role::off;
    }
    for (int i = 5; i < 9; ++i)
        result[size_t(i)] = seconds.contains(large[size_t(i - 5)]) ? Role::sec : Role::off;
    return result;
}

std::array<FibonacciFace::Role, 9> FibonacciFace::roles(const ClockTime& time)
{
    const int h = time.hour % 12;
    return roles(h == 0 ? 12 : h, time.minute / 5, time.second);
}

void FibonacciFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double W = size.width();
    const double H = size.height();
    if (!isDrawable(size))
        return;

    const Layout& spiral = layout();
    const ClockTime clock(date, env.useUTC);

    // nf is 1 at midnight, 0 at noon.
    const double hf = clock.hour + clock.minute / 60.0;
    const double nf = (std::cos(pi * hf / 12) + 1) / 2;
    const SpiralFrame placing(W, H, env.widgetCompact);
    const double s = placing.s;

    // Sky, time, squares and labels change once a second: kept as one picture,
    // and while the face runs, the coming second's is made on a worker (its
    // haloed time is the dearest thing on the face).
    struct SecondTag;
    const auto keyAt = [&](Date at) {
        const ClockTime shown(at, env.useUTC);
        const int h = shown.hour % 12 == 0 ? 12 : shown.hour % 12;
        return SecondKey{shown.hour, shown.minute, shown.second, h, env.widgetCompact, W, H};
    };
    drawAheadPicture<SecondTag, SecondKey>(context, size, keyAt(date), keyAt(date.addingTimeInterval(1)),
                                           drawSecondPicture);

    // The comet covers the whole spiral once a minute, moving smoothly between seconds.
    const double fraction = date.fractionOfSecond();
    const double phase = (clock.second + fraction) / 60;
    const double L = spiral.length;
    const double d = L * phase;
    const Color head = lerp(Color::rgb255(255, 232, 150), Color::rgb255(232, 238, 252), nf);
    const Color glow = lerp(Color::rgb255(216, 110, 20), Color::rgb255(150, 175, 218), nf);

    placing.inSpiral(context, [&](GraphicsContext& frame) {
        const StrokeStyle track = StrokeStyle::round(std::max(0.04, 0.9 / s), LineJoin::round);
        frame.stroke(spiralPath(spiral, d, L), Shading::color(trackColor.withOpacity(0.18)), track);
        frame.stroke(spiralPath(spiral, 0, d), Shading::color(trackColor.withOpacity(0.4)), track);

        // The tail: nine overlapping strokes, shorter and brighter towards the head.
        const StrokeStyle tail = StrokeStyle::round(std::max(0.05, 1 / s), LineJoin::round);
        for (int i = 0; i < 9; ++i) {
            const double k = 1 - i / 9.0;
            const double opacity = 0.07 + i * 0.125 * 0.33;
            const Path piece = spiralPath(spiral, std::max(0.0, d - k * 0.2 * L), d);
            const Shading paint = Shading::color(head.withOpacity(opacity));
            if (i < 8) {
                frame.stroke(piece, paint, tail);
            } else {
                // Filter radii are in points; the glow's size is set in spiral units.
                frame.drawLayer([&](GraphicsContext& glowing) {
                    glowing.addFilter(Filter::shadow(glow.withOpacity(0.6), 0.5 * s));
                    glowing.stroke(piece, paint, tail);
                });
            }
        }

        const std::optional<PointF> at = spiralPoint(spiral, phase);
        if (!at)
            return;
        const double radius = std::max(0.09, 2 / s);
        frame.drawLayer([&](GraphicsContext& glowing) {
            glowing.addFilter(Filter::shadow(glow.withOpacity(0.85), 0.55 * s));
            glowing.fill(Path::circle(*at, radius),
                         Shading::color(head.withOpacity(0.97)));
        });
    });
}

} // namespace horvex
