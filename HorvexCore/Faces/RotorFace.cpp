#include "Faces/RotorFace.h"

#include "Model/ClockTime.h"
#include "Platform/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

const QList<FacePalette>& RotorFace::palettes()
{
    static const QList<FacePalette> list{FacePalette::mono(), FacePalette::bio()};
    return list;
}

const FaceDescriptor& RotorFace::descriptor()
{
    static const FaceDescriptor d(QStringLiteral("rotor"), QStringLiteral("Rotor"),
                                  QStringLiteral("A handless rotor watch: number rings turn behind apertures so the "
                                                 "hour and minute orbit under a marker."),
                                  {}, {}, palettes(), FaceThemeBehavior::custom, FaceCadence::continuous,
                                  WidgetTier::medium);
    return d;
}

RotorFace::Angles RotorFace::angles(Date date, bool useUTC, bool reducedMotion)
{
    const ClockTime t(date, useUTC);
    const double f = reducedMotion ? 0.0 : date.fractionOfSecond();
    const double pm = (t.minute + (t.second + f) / 60.0) / 60.0;
    const double turns = ((t.hour % 12) + pm) / 12.0;
    const double ph = turns - std::floor(turns);
    return {2 * std::numbers::pi * ph, 2 * std::numbers::pi * pm};
}

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

Path circle(double radius, PointF centre = PointF(0, 0))
{
    return Path::ellipse(RectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
}

// A mask disc set off-centre below the pivot, turned by `angle` and clipped to
// the ring it covers, with the marker bar that points out of its window.
void drawMask(GraphicsContext& context, double angle, double clipRadius, double discRadius, double discOffset,
              const RectF& marker, Color markerColor)
{
    context.drawLayer([&](GraphicsContext& mask) {
        mask.rotate(angle);
        mask.clip(circle(clipRadius));
        const PointF centre(0, discOffset);
        mask.fill(circle(discRadius, centre), Shading::color(Color::white(0.08)));
        mask.stroke(circle(discRadius, centre), Shading::color(Color::white(0.03)), 3);
        mask.stroke(circle(discRadius - 2, centre), Shading::color(Color::white(0.34)), 1.5);
        mask.fill(Path::rect(marker), Shading::color(markerColor));
    });
}

} // namespace

void RotorFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();
    context.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(env.palette.background));

    const Angles turn = angles(date, env.useUTC, env.reducedMotion);

    context.drawLayer([&](GraphicsContext& dial) {
        // Design units: ±258 across the shorter side, origin at the centre.
        const double k = 0.8 * std::min(w, h) / 516;
        dial.translateBy(w / 2, h / 2);
        dial.scaleBy(k, k);

        dial.fill(circle(244), Shading::color(Color::white(0.11)));
        dial.stroke(circle(224), Shading::color(Color::white(0.3)), 8);
        dial.fill(circle(200), Shading::color(Color::white(0.97)));
        const Font numeralFont = Font::system(36, FontWeight::bold);
        // The hour numerals live in the band the minute plate leaves of the hour dial
        // (its rim at 160 out to 200). Set at 36 on radius 170 they reached under the
        // plate ("12", and the wide "10" and "11" across the diagonal): they are
        // centred in the band and made just small enough that each fits across it.
        const auto hourLabel = [](int i) { return QString::number(i == 0 ? 12 : i); };
        constexpr double bandIn = 161, bandOut = 199;
        const double hourRadius = (bandIn + bandOut) / 2;
        double hourSize = 36;
        for (int i = 0; i < 12; ++i) {
            const double a = twoPi * i / 12;
            const RectF ink = TextMask::lineImageBounds(hourLabel(i), QStringLiteral("Inter-Bold"), 36);
            const double across = std::abs(ink.width() * std::sin(a)) + std::abs(ink.height() * std::cos(a));
            if (across > 0)
                hourSize = std::min(hourSize, 36 * (bandOut - bandIn) / across);
        }
        const Font hourFont = Font::system(hourSize, FontWeight::bold);
        for (int i = 0; i < 12; ++i) {
            const double a = twoPi * i / 12;
            dial.draw(Text(hourLabel(i)).font(hourFont).foregroundColor(Color::black()),
                      PointF(hourRadius * std::sin(a), -hourRadius * std::cos(a)), UnitPoint::center());
        }

        drawMask(dial, turn.hour, 201, 240, 95, RectF(-1.5, -200, 3, 200), Color::black());

        dial.fill(circle(159), Shading::color(Color::white(0.06)));
        dial.stroke(circle(159), Shading::color(Color::white(0.12)), 2);
        for (int i = 0; i < 12; ++i) {
            const double a = twoPi * i / 12;
            dial.draw(Text(QString::asprintf("%02d", 5 * i)).font(numeralFont).foregroundColor(Color::white()),
                      PointF(130 * std::sin(a), -130 * std::cos(a)), UnitPoint::center());
        }

        drawMask(dial, turn.minute, 161, 192, 88, RectF(-1.5, -162, 3, 38), Color::white());
    });
}

} // namespace horvex
