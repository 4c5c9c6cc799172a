#pragma once

#include "Platform/GraphicsContext.h"

#include <QString>

#include <optional>

namespace horvex {

// The symbols the instruments name ("cloud.sun.fill", "water.waves", ...)
// drawn from the Material Icons font through one table; the moon phases are
// drawn, as the font has none. Unknown names draw nothing.
namespace UtilitySymbols {

// The Material Icons code point a symbol name maps to, when the name is in
// the table and the installed font has one of its glyphs.
std::optional<char32_t> codePoint(const QString& symbolName);
// Whether the name is a drawn moon phase ("moonphase.new.moon", ...).
bool isMoonPhase(const QString& symbolName);
// Whether a symbol of that name can be drawn at all.
bool isKnown(const QString& symbolName);

// Draws the symbol filling a square of side `size` centred on `center`.
void draw(GraphicsContext& context, const QString& symbolName, PointF center, double size, Color color);

} // namespace UtilitySymbols

} // namespace horvex
