/*
 * Paints one frame of the word clock and supplies the face's descriptor. render() takes a grid and
 * a set of lit cell indexes for the same language and variant, fits a square cell to the surface,
 * then draws each glyph in the accent colour if its index is in the set and in the faint colour if
 * not. Both lookups must get identical arguments, since an index only has meaning in the grid it
 * was computed for.
 */
#include "Faces/WordClockFace.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace horvex {

const FaceDescriptor& WordClockFace::descriptor()
{
    static const FaceDescriptor d(u"wordclock"_s, u"Word Clock"_s, u"A letter grid lights up to spell the time."_s, {},
                                  languages(),
                                  {FacePalette::phosphorGreen(), FacePalette::bio(), FacePalette::sodium(),
                                   FacePalette::paper()},
                                  FaceThemeBehavior::custom, FaceCadence::perSecond, WidgetTier::small);
    return d;
}

void WordClockFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const ClockTime time(date, env.useUTC);
    const QString language = env.language.value_or(defaultLanguage());
    // This has to stay the same test that grid() makes, or the glyph styling would not match the
    // grid it returns.
    const bool ipa = env.variantID == u"ipa"_s || language == u"ipa"_s;

    const Grid& cells = grid(language, env.variantID);
    const qsizetype rows = cells.size();
    const qsizetype cols = rows > 0 ? cells.first().size() : 0;
    if (rows == 0 || cols == 0)
        return;

    const double width = size.width();
    const double height = size.height();
    if (!std::isfinite(width) || !std::isfinite(height))
        return;
    const double inset = 0.1 * std::min(width, height);  // a margin of 5 % of the shorter side all round
    // On a 200 × 100 surface with 11 columns and 10 rows the inset is 10, so the cell is min(190 /
    // 11, 90 / 10) = 9 and the first glyph is centred at (55, 9.5).
    const double cell = std::min((width - inset) / double(cols), (height - inset) / double(rows));
    if (!(cell > 0))
        return;
    const double x0 = (width - double(cols) * cell) / 2 + cell / 2;
    const double y0 = (height - double(rows) * cell) / 2 + cell / 2;

    const QSet<int> lit = litCells(time.hour, time.minute, language, env.variantID);
    const Font font = Font::system((ipa ? 0.56 : 0.64) * cell, FontWeight::bold, FontDesign::monospaced);

    for (qsizetype r = 0; r < rows; ++r) {
        const QList<Cell>& row = cells[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            const Cell& item = row[c];
            // The lit words are the time; the unlit letters, faint on purpose, only fill the grid.
            const bool isLit = lit.contains(int(r * cols + c));
            const Color color = isLit ? env.palette.accent : env.palette.faint;
            const PointF centre(x0 + double(c) * cell, y0 + double(r) * cell);
            // Phonetic symbols keep their case, because a capital would be a different symbol.
            const QString glyph = ipa ? item.glyph : item.glyph.toUpper();
            context.draw(Text(glyph).font(font).foregroundColor(color).ornament(!isLit), centre, UnitPoint::center());
            if (item.special) {
                context.draw(Text(*item.special).font(font).foregroundColor(color).ornament(!isLit),
                             PointF(centre.x() + 0.36 * cell, centre.y() - 0.1 * cell), UnitPoint::center());
            }
        }
    }
}

} // namespace horvex
