#include "Faces/BinaryFace.h"

#include "Faces/StillLayer.h"
#include "Platform/GraphicsContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>

namespace horvex {

namespace {

// One kept picture per row of the last column and per state of its dot.
template <int Row, bool Lit>
struct LastColumnDot;

using DrawKeptDot = void (*)(GraphicsContext&, QSizeF, QRectF, const FacePalette&,
                             const std::function<void(GraphicsContext&)>&);

template <int... Rows>
constexpr std::array<DrawKeptDot, 2 * sizeof...(Rows)> keptDotDrawers(std::integer_sequence<int, Rows...>)
{
    return {&drawStillLayer<LastColumnDot<Rows, false>, FacePalette>...,
            &drawStillLayer<LastColumnDot<Rows, true>, FacePalette>...};
}

} // namespace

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
    const auto dotAt = [&](GraphicsContext& on, int j, int r) {
        const Path dot = Path::ellipse(RectF(columnX(j) - diameter / 2, y0 + r * pitch - diameter / 2, diameter, diameter));
        if (matrix[size_t(j)][size_t(r)])
            on.fill(dot, lit);
        else
            on.stroke(dot, ring, 1);
    };
    const auto label = [&](GraphicsContext& on, int j) {
        on.draw(Text(QString::number(digits[size_t(j)])).font(labelFont).foregroundColor(labelColor),
                PointF(columnX(j), y0 + 3 * pitch + 1.6 * cell), UnitPoint::center());
    };
    const auto column = [&](GraphicsContext& on, int j) {
        for (int r = 0; r < 4; ++r)
            dotAt(on, j, r);
        label(on, j);
    };

    // Every column but the last changes at most once in ten seconds: they are
    // kept as one picture, and each second draws only the last column afresh.
    // The picture reaches a cell and two points past the dots and labels of the
    // columns it holds, more than their rings and glyphs ever reach.
    const double margin = 1.2 * cell + 2;
    const QRectF kept(QPointF(columnX(0) - margin, y0 - margin),
                      QPointF(columnX(n - 2) + margin, y0 + 3 * pitch + 1.6 * cell + margin));
    // Only the kept columns' digits, so that the seconds the widget leaves out
    // do not draw the picture afresh.
    std::array<int, 6> keptDigits{-1, -1, -1, -1, -1, -1};
    std::copy_n(digits.begin(), n - 1, keptDigits.begin());
    struct SettledColumns;
    drawStillLayer<SettledColumns, std::tuple<FacePalette, std::array<int, 6>, int>>(
        context, QSizeF(W, H), kept, {palette, keptDigits, n}, [&](GraphicsContext& still) {
            for (int j = 0; j + 1 < n; ++j)
                column(still, j);
        });
    // The last column changes each second, yet each of its dots is one of two pictures in its
    // row: those are kept too (reaching two points past the dot, beyond its ring), and only the
    // digit under them is drawn afresh.
    static constexpr std::array<DrawKeptDot, 8> keptDot = keptDotDrawers(std::make_integer_sequence<int, 4>());
    for (int r = 0; r < 4; ++r) {
        const bool isLit = matrix[size_t(n - 1)][size_t(r)];
        const QRectF area(columnX(n - 1) - diameter / 2 - 2, y0 + r * pitch - diameter / 2 - 2, diameter + 4, diameter + 4);
        keptDot[size_t(r + (isLit ? 4 : 0))](context, QSizeF(W, H), area, palette,
                                          [&](GraphicsContext& still) { dotAt(still, n - 1, r); });
    }
    label(context, n - 1);
}

} // namespace horvex
