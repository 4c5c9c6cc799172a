#pragma once

#include "Platform/Surface/GraphicsContext.h"

#include <QFont>
#include <QString>

#include <optional>

namespace horvex {

// The one table from the symbol names that views and instruments ask for
// ("gearshape", "cloud.sun.fill", "water.waves", ...) to glyphs of the Material
// Icons font; the moon phases are drawn, as the font has none. Unknown names
// draw nothing.
namespace Symbols {

// The Material Icons code point a symbol name maps to, when the name is in
// the table and the installed font has one of its glyphs.
std::optional<char32_t> codePoint(const QString& symbolName);
// Whether the name is a drawn moon phase ("moonphase.new.moon", ...).
bool isMoonPhase(const QString& symbolName);
// Whether a symbol of that name can be drawn at all.
bool isKnown(const QString& symbolName);

// Draws the symbol filling a square of side `size` centred on `center`.
void draw(GraphicsContext& context, const QString& symbolName, PointF center, double size, Color color);

// The glyph of a single-glyph symbol as text for a widget's label (empty when
// the name is unknown), and the icon font to show it in.
QString glyph(const QString& symbolName);
QFont font(int pixelSize);

} // namespace Symbols

} // namespace horvex
