/*
 * Paints the canvas in the colour whose hex code is the time's own digits and prints that code in
 * the middle. render takes one ClockTime and gives it to both color and code, so the field and the
 * text agree within a frame. Nothing is kept between frames apart from the descriptor, which is
 * built once.
 */
#include "Faces/HexColorFace.h"

#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>

namespace horvex {

const FaceDescriptor& HexColorFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("hex-color"), QStringLiteral("Hex Color"),
        QStringLiteral("Local 24-hour time read straight as a CSS color: 12:34:56 paints the field #123456."), {}, {},
        {}, FaceThemeBehavior::fixed, FaceCadence::perSecond, WidgetTier::small);
    return d;
}

QString HexColorFace::code(const ClockTime& time)
{
    return QString::asprintf("#%02d%02d%02d", time.hour, time.minute, time.second);
}

Color HexColorFace::color(const ClockTime& time)
{
    // The decimal digits are taken as hexadecimal ones: 59 becomes 0x59.
    const auto byte = [](int value) { return (value / 10) * 16 + value % 10; };
    // For 23:59:59 the bytes are 2 * 16 + 3 = 35, then 5 * 16 + 9 = 89 twice, so two-digit clock
    // values stay far below 255.
    return Color::rgb255(byte(time.hour), byte(time.minute), byte(time.second));
}

void HexColorFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double W = size.width();
    const double H = size.height();
    const double m = std::min(W, H);

    // Always the 24-hour hour: the code is the time's own digits.
    const ClockTime time(date, env.useUTC);
    context.fill(Path::rect(RectF(0, 0, W, H)), Shading::color(color(time)));

    // The fill never passes #235959, so white text always reads.
    const Color ink = Color::white();
    // On a canvas 200 across its shorter side this gives 40 in a compact widget and 28 elsewhere,
    // where the legend is drawn too.
    const double codeSize = env.widgetCompact ? 0.2 * m : 0.14 * m;
    context.draw(Text(code(time))
                     .font(Font::system(codeSize, FontWeight::semibold, FontDesign::monospaced))
                     .foregroundColor(ink.withOpacity(0.92)),
                 PointF(0.5 * W, 0.5 * H), UnitPoint::center());

    if (!env.widgetCompact)
        context.draw(Text(QStringLiteral("hours · minutes · seconds → red · green · blue"))
                         .font(Font::system(0.022 * m, FontWeight::medium))
                         .foregroundColor(ink.withOpacity(0.5)),
                     PointF(0.5 * W, 0.86 * H), UnitPoint::center());
}

} // namespace horvex
