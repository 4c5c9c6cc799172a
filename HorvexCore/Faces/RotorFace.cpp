#include "Faces/RotorFace.h"

#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
// the ring it covers.
void drawMask(GraphicsContext& context, double angle, double clipRadius, double discRadius, double discOffset)
{
    context.drawLayer([&](GraphicsContext& mask) {
        mask.rotate(angle);
        mask.clip(circle(clipRadius));
        const PointF centre(0, discOffset);
        mask.fill(circle(discRadius, centre), Shading::color(Color::white(0.08)));
        mask.stroke(circle(discRadius, centre), Shading::color(Color::white(0.03)), 3);
        mask.stroke(circle(discRadius - 2, centre), Shading::color(Color::white(0.34)), 1.5);
    });
}

// A marker turned by `angle`: a small wedge whose tip, at radius `tip`, points in at the
// numeral ring from `base` further out. A bar running through the window struck through
// the very numeral it marked ("1|2", "0|0"), so the marker stands off the numerals' ink.
void drawPointer(GraphicsContext& context, double angle, double tip, double base, double halfWidth, Color color)
{
    context.drawLayer([&](GraphicsContext& pointer) {
        pointer.rotate(angle);
        Path wedge;
        wedge.move(PointF(0, -tip));
        wedge.addLine(PointF(halfWidth, -base));
        wedge.addLine(PointF(-halfWidth, -base));
        wedge.closeSubpath();
        pointer.fill(wedge, Shading::color(color));
    });
}

// How far out from the centre a numeral's ink reaches along its own radius (where a
// marker pointing at it lies) when it is centred at `radius` on the angle `a`.
double outerReach(const QString& label, double size, double radius, double a)
{
    const RectF ink = TextMask::lineImageBounds(label, QStringLiteral("Inter-Bold"), size);
    const double s = std::abs(std::sin(a)), c = std::abs(std::cos(a));
    constexpr double far = std::numeric_limits<double>::infinity();
    const double across = std::min(s > 1e-9 ? ink.width() / 2 / s : far, c > 1e-9 ? ink.height() / 2 / c : far);
    return radius + across;
}

QString hourLabel(int i)
{
    return QString::number(i == 0 ? 12 : i);
}

QString minuteLabel(int i)
{
    return QString::asprintf("%02d", 5 * i);
}

// The numerals' sizes and reach hang on nothing but the font: measuring a line's ink looks its
// font up anew each time, which cost more than the rest of a frame, so they are found once.

// The hour numerals live in the band the minute plate leaves of the hour dial (its rim at 160
// out to 200). Set at 36 on radius 170 they reached under the plate ("12", and the wide "10"
// and "11" across the diagonal): they are centred in the band and made just small enough that
// each fits across it.
constexpr double hourBandIn = 161, hourBandOut = 199;

double hourNumeralSize()
{
    static const double size = [] {
        double fitted = 36;
        for (int i = 0; i < 12; ++i) {
            const double a = twoPi * i / 12;
            const RectF ink = TextMask::lineImageBounds(hourLabel(i), QStringLiteral("Inter-Bold"), 36);
            const double across = std::abs(ink.width() * std::sin(a)) + std::abs(ink.height() * std::cos(a));
            if (across > 0)
                fitted = std::min(fitted, 36 * (hourBandOut - hourBandIn) / across);
        }
        return fitted;
    }();
    return size;
}

// How far out the minute numerals' ink reaches, the farthest of the twelve.
double minuteNumeralReach()
{
    static const double reach = [] {
        double farthest = 0;
        for (int i = 0; i < 12; ++i)
            farthest = std::max(farthest, outerReach(minuteLabel(i), 36, 130, twoPi * i / 12));
        return farthest;
    }();
    return reach;
}

} // namespace

void RotorFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();
    const Color ground = env.palette.background;
    const auto layGround = [&](GraphicsContext& c) { c.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(ground)); };
    layGround(context);

    const Angles turn = angles(date, env.useUTC, env.reducedMotion);
    // Design units: ±258 across the shorter side, origin at the centre.
    const double k = 0.8 * std::min(w, h) / 516;
    const auto toDesign = [&](GraphicsContext& c) {
        c.translateBy(w / 2, h / 2);
        c.scaleBy(k, k);
    };
    // The case and the hour dial with its numerals, which never move.
    const auto hourDial = [&](GraphicsContext& dial) {
        dial.fill(circle(244), Shading::color(Color::white(0.11)));
        dial.stroke(circle(224), Shading::color(Color::white(0.3)), 8);
        dial.fill(circle(200), Shading::color(Color::white(0.97)));
        const double hourRadius = (hourBandIn + hourBandOut) / 2;
        const Font hourFont = Font::system(hourNumeralSize(), FontWeight::bold);
        for (int i = 0; i < 12; ++i) {
            const double a = twoPi * i / 12;
            dial.draw(Text(hourLabel(i)).font(hourFont).foregroundColor(Color::black()),
                      PointF(hourRadius * std::sin(a), -hourRadius * std::cos(a)), UnitPoint::center());
        }
    };
    // On an opaque ground they are kept as a picture of the square about the case, ground and
    // all: laid over the ground, an opaque picture is the same pixels as drawing them there,
    // and it spares every frame a dozen numerals and two discs and a ring three quarters of
    // the screen's shorter side across.
    const bool kept = ground.opacity >= 1;
    if (kept) {
        const double reach = 244 * k + 2;  // the case's edge, and its antialiasing
        struct HourDialTag;
        drawStillLayer<HourDialTag, QRgb>(context, size, QRectF(w / 2 - reach, h / 2 - reach, 2 * reach, 2 * reach),
                                          ground.toQColor().rgba(), [&](GraphicsContext& still) {
                                              layGround(still);
                                              toDesign(still);
                                              hourDial(still);
                                          });
    }

    context.drawLayer([&](GraphicsContext& dial) {
        toDesign(dial);
        if (!kept)
            hourDial(dial);

        drawMask(dial, turn.hour, 201, 240, 95);

        dial.fill(circle(159), Shading::color(Color::white(0.06)));
        dial.stroke(circle(159), Shading::color(Color::white(0.12)), 2);
        const Font numeralFont = Font::system(36, FontWeight::bold);
        for (int i = 0; i < 12; ++i) {
            const double a = twoPi * i / 12;
            dial.draw(Text(minuteLabel(i)).font(numeralFont).foregroundColor(Color::white()),
                      PointF(130 * std::sin(a), -130 * std::cos(a)), UnitPoint::center());
        }

        drawMask(dial, turn.minute, 161, 192, 88);

        // The hour numerals fill their band out to the dial's edge, so the hour marker
        // points in from the case, in the dial's own light grey to read on the dark case;
        // the minute marker points in from the plate's rim, past the minute numerals' ink.
        drawPointer(dial, turn.hour, 202, 217, 5, Color::white(0.97));
        drawPointer(dial, turn.minute, std::min(minuteNumeralReach() + 1.5, 156.0), 161, 4.5, Color::white());
    });
}

} // namespace horvex
