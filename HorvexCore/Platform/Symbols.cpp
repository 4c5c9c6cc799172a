/*
 * Turns symbol names into characters of an icon font and supplies that font. The two functions
 * belong together: a character from `glyph` shows its icon only when drawn with `font`.
 */
#include "Platform/Symbols.h"

#include <QHash>

namespace horvex::Symbols {

QString glyph(const QString& symbolName)
{
    // Built on the first call and shared by later ones. Values are single UTF-16 units, so a code
    // above 0xffff would not fit.
    static const QHash<QString, char16_t> table = {
        {QStringLiteral("gearshape"), 0xe8b8},          // settings
        {QStringLiteral("chevron.backward"), 0xe5cb},   // chevron_left
        {QStringLiteral("chevron.right"), 0xe5cc},      // chevron_right
        {QStringLiteral("chevron.down"), 0xe5cf},       // expand_more
        {QStringLiteral("chevron.compact.up"), 0xe316}, // keyboard_arrow_up
        {QStringLiteral("chevron.compact.down"), 0xe313},
        {QStringLiteral("slider.horizontal.3"), 0xe429}, // tune
        {QStringLiteral("rectangle.3.group"), 0xe1bd},   // widgets
        {QStringLiteral("applewatch"), 0xe334},          // watch
        {QStringLiteral("tv"), 0xe333},                  // tv
        {QStringLiteral("clock"), 0xe8b5},               // schedule
        {QStringLiteral("info.circle"), 0xe88e},         // info
        {QStringLiteral("circle.grid.cross"), 0xe5c3},   // apps
        {QStringLiteral("sparkles"), 0xe65f},            // auto_awesome
        {QStringLiteral("checkmark"), 0xe5ca},           // check
        {QStringLiteral("square.grid.2x2"), 0xe9b0},     // grid_view
        {QStringLiteral("hammer"), 0xe869},              // build
    };
    // Names must match exactly, including case.
    const auto it = table.constFind(symbolName);
    if (it == table.constEnd())
        return {};
    return QString(QChar(*it));
}

QFont font(int pixelSize)
{
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    // Without this, Qt may take a character the icon font lacks from some other font and show an
    // unrelated shape.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

} // namespace horvex::Symbols
