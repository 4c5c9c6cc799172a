/*
 * Draws the time as three pairs of base-twenty digits and, outside the compact widget, prints the
 * decimal value beside or below each pair. The render method picks a unit size and three centres
 * from the canvas shape, splits each value into a twenties and a units digit, and lets the glyph
 * builder append both to one shared path. That path is stroked once inside a glowing layer, and
 * the labels follow on the plain context.
 */
#include "Faces/KaktovikFace.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <array>

namespace horvex {

const FaceDescriptor& KaktovikFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("kaktovik"), QStringLiteral("Kaktovik"),
        QStringLiteral("The time in Kaktovik Iñupiaq base-twenty numerals, built from strokes and chevrons."), {}, {},
        {FacePalette::instrumentPanel(), FacePalette::paper()}, FaceThemeBehavior::custom, FaceCadence::perSecond,
        WidgetTier::medium);
    return d;
}

// Appends to the path without clearing it, so several digits can share one stroke. Units fill the
// top of the box (0.1 to 0.4 of its side) and fives the bottom (from 0.5), so the two parts never
// overlap. For 13 that gives three strokes over two chevrons.
void KaktovikFace::addDigitGlyph(Path& path, int n, double x, double y, double S)
{
    const auto at = [&](double u, double v) { return PointF(x + u * S, y + v * S); };
    const auto segment = [&](double u0, double v0, double u1, double v1) {
        path.move(at(u0, v0));
        path.addLine(at(u1, v1));
    };
    if (n == 0) {
        segment(0.28, 0.42, 0.72, 0.60);
        segment(0.72, 0.42, 0.28, 0.60);
        return;
    }
    const int strokes = n % 5;
    for (int i = 0; i < strokes; ++i) {
        // A lone stroke is centred, which also avoids dividing by zero; three strokes land at
        // 0.24, 0.5 and 0.76.
        const double u = strokes == 1 ? 0.5 : 0.24 + 0.52 * i / (strokes - 1);
        segment(u - 0.045, 0.4, u + 0.045, 0.1);
    }
    const int chevrons = n / 5;
    if (chevrons >= 1) {
        // The chevrons share a fixed height of 0.46, so more of them means flatter ones: two get
        // bands of 0.23 each.
        const double band = 0.46 / chevrons;
        const double depth = 0.62 * band;
        const double pad = (band - depth) / 2;
        for (int j = 0; j < chevrons; ++j) {
            const double t = 0.5 + j * band + pad;
            path.move(at(0.13, t));
            path.addLine(at(0.5, t + depth));
            path.addLine(at(0.87, t));
        }
    }
}

void KaktovikFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double W = size.width();
    const double H = size.height();

    const Color ink = env.vibrant ? Color::white() : env.palette.accent;
    const Color ground = env.vibrant ? Color::black() : env.palette.background;
    context.fill(Path::rect(RectF(0, 0, W, H)), Shading::color(ground));

    // Always the 24-hour hour: base twenty holds it in two digits.
    const ClockTime time(date, env.useUTC);
    const std::array<int, 3> values{time.hour, time.minute, time.second};
    static const std::array<QString, 3> letters{QStringLiteral("H"), QStringLiteral("M"), QStringLiteral("S")};

    // A canvas must be clearly taller than wide to stack the rows; a square one keeps the columns.
    const bool portrait = H > 1.05 * W;
    double l;
    std::array<PointF, 3> centres;
    if (portrait) {
        // The compact widget has no labels, so its digits may be larger.
        l = std::min((env.widgetCompact ? 0.24 : 0.2) * H, 0.27 * W);
        for (int i = 0; i < 3; ++i)
            centres[size_t(i)] = PointF(W / 2, H / 2 + (i - 1) * 1.28 * l);
    } else {
        l = std::min((env.widgetCompact ? 0.46 : 0.38) * H, 0.115 * W);
        const double y = (env.widgetCompact ? 0.5 : 0.45) * H;
        for (int i = 0; i < 3; ++i)
            centres[size_t(i)] = PointF(W * (1 + 2 * i) / 6.0, y);
    }

    StrokeStyle style;
    // The floor keeps lines visible once l drops below 44.
    style.lineWidth = std::max(0.05 * l, 2.2);
    style.lineCap = LineCap::round;
    style.lineJoin = LineJoin::round;
    style.miterLimit = 10;

    Path glyphs;
    for (int i = 0; i < 3; ++i) {
        const PointF c = centres[size_t(i)];
        const int v = values[size_t(i)];
        // Minute 59 becomes 2 and 19. The boxes leave a gap of 0.16 l, centred on c.
        addDigitGlyph(glyphs, v / 20, c.x() - 1.08 * l, c.y() - 0.5 * l, l);
        addDigitGlyph(glyphs, v % 20, c.x() + 0.08 * l, c.y() - 0.5 * l, l);
    }
    // The glow belongs to the glyphs alone, not to the labels.
    context.drawLayer([&](GraphicsContext& glow) {
        glow.addFilter(Filter::shadow(ink.withOpacity(0.48), 0.07 * l));
        glow.stroke(glyphs, Shading::color(ink), style);
    });

    if (env.widgetCompact)
        return;
    const Font labelFont = Font::system(std::max(0.18 * l, 9.0), FontWeight::semibold, FontDesign::monospaced);
    // The light blue reads on dark grounds; on a light one (Paper) it would all but
    // vanish, so there it deepens, same hue, until it reads at 3:1.
    const Color lightBlue(0.56, 0.83, 1.0);
    const Color deepBlue(0.3 * lightBlue.red, 0.3 * lightBlue.green, 0.3 * lightBlue.blue);
    const Color labelColor = lightBlue.withOpacity(0.82).readableOn(ground, deepBlue);
    for (int i = 0; i < 3; ++i) {
        const PointF c = centres[size_t(i)];
        const QString label = letters[size_t(i)] + QString::asprintf(" %02d", values[size_t(i)]);
        const PointF at = portrait ? PointF(0.88 * W, c.y()) : PointF(c.x(), c.y() + 0.72 * l);
        context.draw(Text(label).font(labelFont).foregroundColor(labelColor), at, UnitPoint::center());
    }
}

} // namespace horvex
