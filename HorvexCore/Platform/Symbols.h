#pragma once

#include <QChar>
#include <QFont>
#include <QString>

namespace horvex {

// The one table from the system symbol names views ask for to glyphs of the
// Material Icons font. A name the table lacks gives an empty string.
namespace Symbols {
QString glyph(const QString& symbolName);
// The icon font at a pixel size.
QFont font(int pixelSize);
} // namespace Symbols

} // namespace horvex
