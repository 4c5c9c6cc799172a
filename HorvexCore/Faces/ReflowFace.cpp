#include "Faces/ReflowFace.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <functional>

namespace horvex {

const FaceDescriptor& ReflowFace::descriptor()
{
    static const FaceDescriptor d(QStringLiteral("reflow"), QStringLiteral("Reflow"),
                                  QStringLiteral("A glyph field re-justifies each second to carve out HH:MM:SS."), {},
                                  {},
                                  {FacePalette::electricBlue(), FacePalette::phosphorGreen(),
                                   FacePalette::ultraviolet(), FacePalette::mono()},
                                  FaceThemeBehavior::custom, FaceCadence::perSecond, WidgetTier::small);
    return d;
}

namespace {

// The filler runs on from the end of one row into the next.
const std::array<QChar, 8>& fillerText()
{
    static const std::array<QChar, 8> text{QChar(u'.'), QChar(0x00B7), QChar(u':'), QChar(0x00B7),
                                           QChar(u'.'), QChar(u' '),    QChar(0x00B7), QChar(u' ')};
    return text;
}

// 5×7 pixel digits, top row first; '1' marks a lit pixel.
using Glyph = std::array<const char*, 7>;
const QHash<QString, Glyph>& digitGlyphs()
{
    static const QHash<QString, Glyph> glyphs{
        {QStringLiteral("0"), {"01110", "10001", "10011", "10101", "11001", "10001", "01110"}},
        {QStringLiteral("1"), {"00100", "01100", "00100", "00100", "00100", "00100", "01110"}},
        {QStringLiteral("2"), {"01110", "10001", "00001", "00010", "00100", "01000", "11111"}},
        {QStringLiteral("3"), {"11111", "00010", "00100", "00010", "00001", "10001", "01110"}},
        {QStringLiteral("4"), {"00010", "00110", "01010", "10010", "11111", "00010", "00010"}},
        {QStringLiteral("5"), {"11111", "10000", "11110", "00001", "00001", "10001", "01110"}},
        {QStringLiteral("6"), {"00110", "01000", "10000", "11110", "10001", "10001", "01110"}},
        {QStringLiteral("7"), {"11111", "00001", "00010", "00100", "01000", "01000", "01000"}},
        {QStringLiteral("8"), {"01110", "10001", "10001", "01110", "10001", "10001", "01110"}},
        {QStringLiteral("9"), {"01110", "10001", "10001", "01111", "00001", "00010", "01100"}},
    };
    return glyphs;
}

constexpr int rowOffset = 1;
constexpr std::array<int, 6> digitColumns{1, 7, 15, 21, 29, 35};
constexpr std::array<int, 2> colonColumns{13, 27};

} // namespace

ReflowFace::Field ReflowFace::field(int hour, int minute, int second)
{
    Field grid;
    const auto& filler = fillerText();
    for (int r = 0; r < gridRows; ++r)
        for (int c = 0; c < gridColumns; ++c)
            grid[size_t(r)][size_t(c)] = Cell{filler[size_t((c + gridColumns * r) % 8)], false};

    const auto& glyphs = digitGlyphs();
    const std::array<int, 3> values{hour, minute, second};
    for (size_t v = 0; v < values.size(); ++v) {
        const QString text = QString::asprintf("%02d", values[v]);
        // A clock value always has two digits; anything else (a sign, a third
        // digit) stamps only the digits that have a place and no more.
        for (int k = 0; k < 2 && k < text.size(); ++k) {
            const QChar digit = text[k];
            const auto glyph = glyphs.constFind(QString(digit));
            if (glyph == glyphs.constEnd())
                continue;
            const int column = digitColumns[2 * v + size_t(k)];
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 5; ++j)
                    if ((*glyph)[size_t(i)][j] == '1')
                        grid[size_t(rowOffset + i)][size_t(column + j)] = Cell{digit, true};
        }
    }
    for (int c : colonColumns)
        for (int r : {rowOffset + 2, rowOffset + 5})
            grid[size_t(r)][size_t(c)] = Cell{QChar(u':'), true};
    return grid;
}

void ReflowFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();

    const ClockTime t(date, env.useUTC);
    const Field grid = field(t.displayHour(env.twelveHour), t.minute, t.second);

    const double m = 0.06 * std::min(w, h);
    const double s = std::min((h - 2 * m) / gridRows, (w - 2 * m) / gridColumns);
    if (!(s > 0))
        return;
    const double x0 = (w - gridColumns * s) / 2;
    const double y0 = (h - gridRows * s) / 2;
    const double q = 0.82 * s;
    const double inset = (s - q) / 2;
    const double corner = std::max(0.1 * q, 1.0);

    const FacePalette& palette = env.palette;
    const Color accent = palette.accent;
    const Color faint = palette.faint;
    const Font font = Font::system(0.82 * q, FontWeight::semibold, FontDesign::monospaced);

    // Tiles never overlap: each goes down on its own in its kind's translucent colour, every
    // pixel composed once. (Laying each kind as one opaque layer at the colour's opacity gives
    // the same picture within a level, but the layers, the grid's size, cost more than the tiles.)
    const auto eachTile = [&](bool lit, const std::function<void(const Path&)>& take) {
        for (int r = 0; r < gridRows; ++r)
            for (int c = 0; c < gridColumns; ++c)
                if (grid[size_t(r)][size_t(c)].lit == lit)
                    take(Path::roundedRect(RectF(x0 + c * s + inset, y0 + r * s + inset, q, q), corner));
    };
    const Shading unlitTile = Shading::color(faint.withOpacity(0.3)), litTile = Shading::color(accent.withOpacity(0.14));
    eachTile(false, [&](const Path& tile) { context.fill(tile, unlitTile); });
    eachTile(true, [&](const Path& tile) { context.fill(tile, litTile); });
    // The 1-point rims of lit tiles are apart while the gap between tiles (0.18 s) is at least a
    // point: then they go down as one opaque layer at their opacity, which inks a rim's rounded
    // corners a shade lighter than a stroke in the translucent colour does. Closer than that,
    // neighbouring rims overlap and each is stroked on its own so that the overlaps darken as
    // they should.
    const Color rim = accent.withOpacity(0.35);
    if (0.18 * s >= 1) {
        context.drawLayer([&](GraphicsContext& group) {
            group.setOpacity(rim.opacity);
            group.drawLayer([&](GraphicsContext& layer) {
                const Shading solid = Shading::color(Color(rim.red, rim.green, rim.blue));
                eachTile(true, [&](const Path& tile) { layer.stroke(tile, solid, 1); });
            });
        });
    } else {
        const Shading translucent = Shading::color(rim);
        eachTile(true, [&](const Path& tile) { context.stroke(tile, translucent, 1); });
    }

    // A dozen distinct characters in two colours: lay each out once per frame.
    QHash<QPair<QChar, bool>, ResolvedText> laidOut;
    for (int r = 0; r < gridRows; ++r) {
        for (int c = 0; c < gridColumns; ++c) {
            const Cell& cell = grid[size_t(r)][size_t(c)];
            if (cell.glyph == QChar(u' '))
                continue;
            const auto key = qMakePair(cell.glyph, cell.lit);
            auto found = laidOut.find(key);
            // The lit tiles spell the time, its colons too; the filler on the unlit ones, faint on
            // purpose, is only the ground they are set in.
            if (found == laidOut.end())
                found = laidOut.insert(key, context.resolve(Text(QString(cell.glyph))
                                                                .font(font)
                                                                .foregroundColor(cell.lit ? accent : faint)
                                                                .ornament(!cell.lit)));
            context.draw(*found, PointF(x0 + (c + 0.5) * s, y0 + (r + 0.5) * s), UnitPoint::center());
        }
    }

    // Lines every 3 points, counted by an integer: on a canvas of absurd
    // height adding 3 no longer moves a double, and no screen is taller than
    // the lines kept here.
    Path scanLines;
    const int lineCount = int(std::min(std::ceil(h / 3), 20000.0));
    for (int i = 0; i < lineCount; ++i)
        scanLines.addRect(RectF(0, 3.0 * i, w, 1));
    context.fill(scanLines, Shading::color(palette.text.withOpacity(0.015)));
}

} // namespace horvex
