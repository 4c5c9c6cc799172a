/*
 * Draws twelve numeral cards at fixed, scattered distances along their true hour directions, then
 * lays two ordinary clock hands and a centre dot over them. The scatter comes from jitters(), a
 * table computed once and scaled in render() by the room each direction has, so the same pattern
 * adapts to any canvas shape. Only the hands depend on the date.
 */
#include "Faces/AntiGridFace.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

using namespace Qt::StringLiterals;

namespace horvex {

const QList<FacePalette>& AntiGridFace::palettes()
{
    static const QList<FacePalette> list{
        FacePalette{u"wall"_s, u"Office Wall"_s, Color::rgb255(22, 22, 22), Color::rgb255(22, 22, 22),
                    Color::rgb255(239, 236, 228), Color::black().withOpacity(0.2), true},
        FacePalette::inverse(), FacePalette::sky(), FacePalette::bio()};
    return list;
}

const FaceDescriptor& AntiGridFace::descriptor()
{
    static const FaceDescriptor d(
        u"anti-grid"_s, u"Anti-Grid"_s,
        u"The twelve hours scattered off the circle, while true hands still point at the time."_s, {}, {}, palettes(),
        FaceThemeBehavior::custom, FaceCadence::perSecond, WidgetTier::medium);
    return d;
}

const std::array<AntiGridFace::Jitter, 12>& AntiGridFace::jitters()
{
    // A fixed linear congruential sequence, so the scatter never moves between frames.
    static const std::array<Jitter, 12> table = [] {
        std::array<Jitter, 12> t{};
        constexpr std::uint64_t low31 = 0x7fffffffu;
        std::uint64_t state = 90210;
        for (Jitter& j : t) {
            // The state stays below 2^31, so this product fits in 64 bits. The next one may wrap,
            // which is harmless: wrapping leaves the low 31 bits intact, and those are the bits
            // used.
            const std::uint64_t a = state * 1103515245u + 12345u;
            const std::uint64_t b = a * 1103515245u + 12345u;
            const double u0 = double(a & low31) / 2147483647.0;
            const double u1 = double(b & low31) / 2147483647.0;
            // With u0 and u1 in 0...1, the distance lies between 0.46 and 0.92 of the room and the
            // tilt within 0.18 radians either way.
            j.dr = 0.46 + 0.46 * u0;
            j.rot = (u1 - 0.5) * 0.36;
            state = b & low31;
        }
        return t;
    }();
    return table;
}

void AntiGridFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double W = size.width();
    const double H = size.height();
    if (!isDrawable(size))
        return;

    const FacePalette& palette = env.palette;
    context.fill(Path(RectF(0, 0, W, H)), Shading::color(palette.background));

    const ClockTime t(date, env.useUTC);
    const double cx = W / 2, cy = H / 2;
    const double D = std::min(W, H);
    const double s = 0.088 * D;
    // The inset of 0.82 s is more than a card's half diagonal, about 0.71 s, so a card centred on
    // the inset border stays on the canvas at any tilt.
    const double rx = W / 2 - 0.82 * s;
    const double ry = H / 2 - 0.82 * s;

    // The cards keep their own colours whatever the palette: they are paper on a wall.
    static constexpr Color cardWhite = Color::white(0.99);
    static constexpr Color numeralGrey = Color::rgb255(22, 22, 22);
    static constexpr Color cardShadow = Color(0, 0, 0, 0.22);
    const Path card = Path::roundedRect(RectF(-0.5 * s, -0.5 * s, s, s), 0.14 * s);
    const Font numeralFont = Font::system(0.5 * s, FontWeight::bold, FontDesign::monospaced);
    constexpr double huge = std::numeric_limits<double>::max();

    const auto& table = jitters();
    for (int k = 0; k < 12; ++k) {
        const double a = k / 12.0 * 2 * std::numbers::pi;
        const Jitter& j = table[size_t(k)];
        // How far the inset rectangle's border lies along this direction.
        const double sa = std::sin(a), ca = std::cos(a);
        // Straight up, down or sideways, one of the two components is almost zero. That side can
        // never be the nearer one, so it gets a huge distance instead of a division by nearly
        // nothing.
        const double tx = std::abs(sa) < 0.001 ? huge : rx / std::abs(sa);
        const double ty = std::abs(ca) < 0.001 ? huge : ry / std::abs(ca);
        // The nearer side decides. On a 200 by 200 canvas rx and ry are about 85.6, so at k = 1
        // (30°) tx is 171, ty is 99 and the reach is 99. The floor of 10 points matters on tiny
        // canvases.
        const double reach = std::max(std::min(tx, ty), 10.0);
        const double g = j.dr * reach;
        const PointF centre(cx + g * sa, cy - g * ca);

        context.drawLayer([&](GraphicsContext& layer) {
            layer.translateBy(centre.x(), centre.y());
            layer.rotate(j.rot);
            layer.addFilter(Filter::shadow(cardShadow, 0.16 * s, 0, 0.07 * s));
            layer.fill(card, Shading::color(cardWhite));
        });
        // The numeral has its own layer with the same shift and tilt, so the shadow filter of the
        // card's layer does not reach it.
        context.drawLayer([&](GraphicsContext& layer) {
            layer.translateBy(centre.x(), centre.y());
            layer.rotate(j.rot);
            const long long n = k == 0 ? 12 : k;
            layer.draw(Text::format("%lld", n).font(numeralFont).foregroundColor(numeralGrey), PointF(0, 0.02 * s),
                       UnitPoint::center());
        });
    }

    const Shading ink = Shading::color(palette.accent);
    const auto hand = [&](double angle, double length, double width) {
        const double sa = std::sin(angle), ca = std::cos(angle);
        Path segment;
        // A short tail behind the centre, as on a real hand.
        segment.move(PointF(cx - sa * length * 0.14, cy + ca * length * 0.14));
        segment.addLine(PointF(cx + sa * length, cy - ca * length));
        const StrokeStyle style = StrokeStyle::round(width);
        context.stroke(segment, ink, style);
    };
    // At 3:30 this is (0.5 + 3) / 12 of a turn, 105°. Seconds move the minute hand but are left
    // out here.
    const double hourAngle = (t.minute / 60.0 + t.hour % 12) / 12.0 * 2 * std::numbers::pi;
    const double minuteAngle = (t.second / 60.0 + t.minute) / 60.0 * 2 * std::numbers::pi;
    hand(hourAngle, 0.62 * 0.38 * D, std::max(0.1 * s, 3.0));
    hand(minuteAngle, 0.92 * 0.38 * D, std::max(0.06 * s, 2.0));
    context.fill(Path::ellipse(RectF(cx - 0.13 * s, cy - 0.13 * s, 0.26 * s, 0.26 * s)), ink);
}

} // namespace horvex
