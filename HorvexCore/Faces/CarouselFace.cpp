#include "Faces/CarouselFace.h"

#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

// The dial is laid out in design units: a 480-unit square, the dial's radius 238.
constexpr double dialRadius = 238;

FacePalette metal(const char* id, const char* name, Color accent, Color text, Color background, Color faint)
{
    return FacePalette{QString::fromLatin1(id), QString::fromLatin1(name), accent, text, background,
                       faint.withOpacity(0.3), false};
}

// Angles run clockwise from 12 o'clock.
PointF polar(double radius, double angle)
{
    return PointF(radius * std::sin(angle), -radius * std::cos(angle));
}

struct Ring {
    int count;
    double value;   // the continuous value standing at 3 o'clock
    double radius;
    int lit;
    double litSize;
    double otherSize;
    bool hours;
};

// Position i of a ring of n positions showing the value v: the value sits at
// 3 o'clock and the ring turns anticlockwise as the value grows.
double positionAngle(int i, double v, int n)
{
    return (i - v) * 2 * pi / n + pi / 2;
}

} // namespace

const QList<FacePalette>& CarouselFace::palettes()
{
    static const QList<FacePalette> list{
        metal("steel", "Brushed Steel", Color::rgb255(190, 200, 212), Color::rgb255(232, 236, 242),
              Color::rgb255(58, 62, 68), Color::rgb255(200, 210, 220)),
        metal("gunmetal", "Gunmetal", Color::rgb255(132, 142, 160), Color::rgb255(206, 211, 221),
              Color::rgb255(38, 42, 50), Color::rgb255(150, 160, 175)),
        metal("brass", "Brass", Color::rgb255(205, 170, 92), Color::rgb255(242, 224, 168),
              Color::rgb255(46, 38, 22), Color::rgb255(210, 180, 110)),
        metal("copper", "Copper", Color::rgb255(200, 120, 80), Color::rgb255(236, 176, 138),
              Color::rgb255(44, 28, 22), Color::rgb255(210, 140, 100)),
        metal("titanium", "Titanium", Color::rgb255(168, 164, 180), Color::rgb255(220, 218, 228),
              Color::rgb255(54, 52, 60), Color::rgb255(180, 178, 195)),
        FacePalette::mono(),
    };
    return list;
}

const FaceDescriptor& CarouselFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("carousel"), QStringLiteral("Carousel"),
        QStringLiteral("Three numbered rings turn so the live value glides to an engraved groove at 3 o'clock; "
                       "five brushed-metal styles."),
        {}, {}, palettes(), FaceThemeBehavior::custom, FaceCadence::continuous, WidgetTier::large);
    return d;
}

void CarouselFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double W = size.width();
    const double H = size.height();
    if (!isDrawable(size))
        return;

    const FacePalette& palette = env.palette;
    context.fill(Path(RectF(0, 0, W, H)), Shading::color(palette.background));

    const ClockTime clock(date, env.useUTC);
    const double frac = env.reducedMotion ? 0 : date.fractionOfSecond();
    const double s = clock.second + frac;
    const double m = clock.minute + s / 60;
    const double h = (clock.hour % 12) + m / 60;
    const double k = 0.92 * std::min(W, H) / 480;
    // The lit labels glow in the accent at full strength.
    const Color glowColor(palette.accent.red, palette.accent.green, palette.accent.blue, 1);

    // The dial in its own units, centred on the canvas.
    const auto inDial = [&](GraphicsContext& g) {
        g.translateBy(W / 2, H / 2);
        g.scaleBy(k, k);
    };
    const Path disc = Path::ellipse(RectF(-dialRadius, -dialRadius, 2 * dialRadius, 2 * dialRadius));
    // Everything drawn reaches no farther than 240 units from the centre.
    const double reach = 240 * k + 2;
    const QRectF dialArea(W / 2 - reach, H / 2 - reach, 2 * reach, 2 * reach);

    // The disc and its sheen hold still: kept per canvas and palette.
    struct DiscTag;
    drawStillLayer<DiscTag, QRgb>(context, size, dialArea, palette.background.toQColor().rgba(),
                                  [&](GraphicsContext& still) {
        inDial(still);
        still.fill(disc, Shading::color(palette.background));
        const Gradient sheen({{Color::white(1, 0.1), 0}, {Color::white(1, 0), 0.55}, {Color::white(0, 0.3), 1}});
        still.fill(disc, Shading::radialGradient(sheen, PointF(-0.25 * dialRadius, -0.3 * dialRadius), 0,
                                                 1.3 * dialRadius));
    });

    const Ring rings[] = {
        {60, s, 207, clock.second, 16, 14, false},
        // Sixty two-digit numbers share this ring's 1043-unit circumference:
        // at 15 units they run together where the ring runs level, so the
        // unlit ones are set at 12, leaving a clear gap between neighbours.
        {60, m, 166, clock.minute, 17, 12, false},
        {12, h, 104, clock.hour % 12, 28, 26, true},
    };
    const Ring& seconds = rings[0];

    // A lit label: bold white with a glow of the accent.
    const auto drawLit = [&](GraphicsContext& dial, const QString& label, double size, PointF at) {
        dial.drawLayer([&](GraphicsContext& glow) {
            glow.addFilter(Filter::shadow(glowColor, 11));
            glow.draw(Text(label).font(Font::system(size, FontWeight::bold)).foregroundColor(Color::white()), at);
        });
    };

    context.drawLayer([&](GraphicsContext& dial) {
        inDial(dial);

        // Seconds ticks turn with the seconds ring; the two weights go out as one path each.
        // A major tick starting at 215 cuts into the two-digit label beside it (the lit
        // one at 3 o'clock reaches about 217): it starts just clear of the widest label.
        const ResolvedText widest = dial.resolve(Text(QStringLiteral("00")).font(Font::system(16, FontWeight::bold)));
        const double litHalfWidth = widest.measure(SizeF(480, 480)).width() / 2;
        const double majorStart = std::clamp(207 + litHalfWidth + 2, 215.0, 221.0);
        Path major, minor;
        for (int i = 0; i < 60; ++i) {
            const double theta = positionAngle(i, s, 60);
            Path& p = (i % 5 == 0) ? major : minor;
            p.move(polar(i % 5 == 0 ? majorStart : 221, theta));
            p.addLine(polar(228, theta));
        }
        dial.stroke(major, Shading::color(palette.text.withOpacity(0.85)), 2);
        dial.stroke(minor, Shading::color(palette.text.withOpacity(0.4)), 2);

        for (const Ring& ring : rings) {
            const Font regular = Font::system(ring.otherSize, FontWeight::regular);
            for (int i = 0; i < ring.count; ++i) {
                const double theta = positionAngle(i, ring.value, ring.count);
                const PointF at = polar(ring.radius, theta);
                // Labels well inside the left half are hidden by the opaque panel drawn
                // over them; skipping them saves most of the text work.
                if (at.x() < -2.5 * ring.otherSize)
                    continue;
                const QString label = ring.hours ? QString::number(i == 0 ? 12 : i) : QString::asprintf("%02d", i);
                if (i == ring.lit) {
                    // The lit second reaches into the groove: it is laid over it below.
                    if (&ring != &seconds)
                        drawLit(dial, label, ring.litSize, at);
                } else {
                    const double opacity = 0.32 + 0.46 * (std::sin(theta) + 1) / 2;
                    dial.draw(Text(label).font(regular).foregroundColor(palette.text.withOpacity(opacity)), at);
                }
            }
        }

    });

    // The left panel hides the left half of the rings and carries the read-out;
    // with the groove it changes once a second.
    struct PanelTag;
    using PanelKey = std::tuple<QString, QRgb, QRgb>;
    const PanelKey panelKey{clock.hhmmss(), palette.accent.toQColor().rgba(), palette.text.toQColor().rgba()};
    drawStillLayer<PanelTag, PanelKey>(context, size, dialArea, panelKey, [&](GraphicsContext& dial) {
        inDial(dial);
        dial.drawLayer([&](GraphicsContext& panel) {
            panel.clip(disc);
            panel.fill(Path(RectF(-dialRadius, -dialRadius, dialRadius, 2 * dialRadius)),
                       Shading::linearGradient(Gradient({Color::white(0.09), Color::white(0.05)}), PointF(0, 0),
                                               PointF(-dialRadius, 0)));
            panel.stroke(Path([](Path& p) {
                             p.move(PointF(0, -dialRadius));
                             p.addLine(PointF(0, dialRadius));
                         }),
                         Shading::color(Color::white(0, 0.85)), 1.5);
            panel.stroke(Path([](Path& p) { p.addArc(PointF(0, 0), 233, pi / 2, 3 * pi / 2, false); }),
                         Shading::color(palette.accent.withOpacity(0.45)), 2);
            const Path plaque = Path::roundedRect(RectF(-189, -20, 140, 40), 8);
            panel.fill(plaque, Shading::color(Color::white(0.02)));
            panel.stroke(plaque, Shading::color(palette.accent.withOpacity(0.4)), 1);
            panel.draw(Text(clock.hhmmss())
                           .font(Font::system(26, FontWeight::bold, FontDesign::monospaced))
                           .foregroundColor(Color::white()),
                       PointF(-119, 0));
        });

        // The groove the live values glide into.
        dial.fill(Path::roundedRect(RectF(211, -22, 22, 44), 4), Shading::color(Color::white(0, 0.5)));
        const auto line = [](PointF a, PointF b) {
            return Path([&](Path& p) {
                p.move(a);
                p.addLine(b);
            });
        };
        dial.stroke(line(PointF(211, -19), PointF(211, 19)), Shading::color(palette.text.withOpacity(0.5)), 1.5);
        dial.stroke(line(PointF(233, -19), PointF(233, 19)), Shading::color(Color::white(0, 0.6)), 1.5);
        Path marks = line(PointF(208, -28), PointF(219, -28));
        marks.addPath(line(PointF(208, 28), PointF(219, 28)));
        dial.stroke(marks, Shading::color(palette.text.withOpacity(0.5)), 2);
    });

    // The lit second lies over the groove: under it, the groove's dark fill
    // hid the right half of its last digit and the groove's edge struck it.
    context.drawLayer([&](GraphicsContext& dial) {
        inDial(dial);
        drawLit(dial, QString::asprintf("%02d", seconds.lit), seconds.litSize,
                polar(seconds.radius, positionAngle(seconds.lit, seconds.value, seconds.count)));
    });
}

} // namespace horvex
