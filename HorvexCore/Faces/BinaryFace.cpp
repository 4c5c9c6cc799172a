#include "Faces/BinaryFace.h"

#include "Faces/StillLayer.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace horvex {

const FaceDescriptor& BinaryFace::descriptor()
{
    static const FaceDescriptor d(QStringLiteral("binary"), QStringLiteral("Binary"),
                                  QStringLiteral("Six columns of 8-4-2-1 dots spell the time."), {}, {},
                                  {FacePalette::phosphorGreen(), FacePalette::bio(), FacePalette::sodium(),
                                   FacePalette::mono()},
                                  FaceThemeBehavior::custom, FaceCadence::perSecond, WidgetTier::small);
    return d;
}

std::array<BinaryFace::Column, 6> BinaryFace::litMatrix(const ClockTime& time)
{
    std::array<Column, 6> columns{};
    const std::array<int, 6> digits = time.digits();
    for (size_t j = 0; j < digits.size(); ++j)
        for (int bit = 0; bit < 4; ++bit)
            columns[j][size_t(bit)] = (digits[j] >> (3 - bit)) & 1;
    return columns;
}

void BinaryFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double W = size.width();
    const double H = size.height();
    if (!isDrawable(size))
        return;

    // Hours always read 00-23: the twelve-hour setting does not apply to a BCD clock.
    const ClockTime t(date, env.useUTC);
    const std::array<int, 6> digits = t.digits();
    const std::array<Column, 6> matrix = litMatrix(t);
    const int n = env.widgetRendering ? 4 : 6;

    const double cell = std::min(H / 12.3, W / (2.2 * n + 1.5));
    const double pitch = 2.2 * cell;
    const double diameter = 1.35 * cell;
    const double x0 = (W - (n - 1) * pitch) / 2;
    const double y0 = (H - 3 * pitch) / 2 - cell;

    const FacePalette& palette = env.palette;
    const Shading lit = Shading::color(palette.accent);
    const Shading ring = Shading::color(palette.faint);
    const Color labelColor = palette.text.withOpacity(0.55);
    const Font labelFont = Font::system(0.9 * cell, FontWeight::semibold, FontDesign::monospaced);

    // Digit pairs (hours, minutes, seconds) are set apart by an extra 0.6 cell.
    const auto columnX = [&](int j) { return x0 + j * pitch + (j / 2) * 0.6 * cell - 0.6 * cell; };
    // Each dot is one of two pictures at its place, lit or not, and each label one of ten: all
    // are kept (a dot's reaching two points past it, beyond its ring; a label's a cell and two
    // points around its middle, past any glyph), so a second only composes those that changed.
    // Up to 48 dots (six columns of four, in both states) and the labels of the last minute.
    struct Dot;
    struct Label;
    for (int j = 0; j < n; ++j) {
        for (int r = 0; r < 4; ++r) {
            const bool isLit = matrix[size_t(j)][size_t(r)];
            const QRectF dot(columnX(j) - diameter / 2, y0 + r * pitch - diameter / 2, diameter, diameter);
            drawStillLayer<Dot, std::tuple<FacePalette, bool>, 48>(
                context, QSizeF(W, H), dot.adjusted(-2, -2, 2, 2), {palette, isLit}, [&](GraphicsContext& still) {
                    if (isLit)
                        still.fill(Path::ellipse(dot), lit);
                    else
                        still.stroke(Path::ellipse(dot), ring, 1);
                });
        }
        const PointF middle(columnX(j), y0 + 3 * pitch + 1.6 * cell);
        const double reach = cell + 2;
        drawStillLayer<Label, std::tuple<FacePalette, int>, 24>(
            context, QSizeF(W, H), QRectF(middle.x() - reach, middle.y() - reach, 2 * reach, 2 * reach),
            {palette, digits[size_t(j)]}, [&](GraphicsContext& still) {
                still.draw(Text(QString::number(digits[size_t(j)])).font(labelFont).foregroundColor(labelColor), middle,
                           UnitPoint::center());
            });
    }
}

} // namespace horvex
