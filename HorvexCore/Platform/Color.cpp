/*
 * Builds colours from hue, saturation and brightness, and converts them to and from QColor,
 * clamping channels on the way out.
 */
#include "Platform/Color.h"

#include <algorithm>
#include <cmath>

namespace horvex {

namespace {
// Infinity becomes 0 as well, not 1.
double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }
}

Color Color::hsb(double hue, double saturation, double brightness, double a)
{
    // Hue wraps around the colour wheel; the others are clamped.
    double h = std::isfinite(hue) ? hue - std::floor(hue) : 0.0;
    const double s = unit(saturation);
    const double v = unit(brightness);
    const double sector = h * 6.0;
    // A tiny negative hue can round up to exactly 1, giving sector 6; the remainder brings it back
    // to 0.
    const int i = int(std::floor(sector)) % 6;
    const double f = sector - std::floor(sector);
    // Hue 0.5 at full saturation and brightness is sector 3 with p 0 and q 1: cyan.
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
    case 0: return Color(v, t, p, a);
    case 1: return Color(q, v, p, a);
    case 2: return Color(p, v, t, a);
    case 3: return Color(p, q, v, a);
    case 4: return Color(t, p, v, a);
    default: return Color(v, p, q, a);
    }
}

QColor Color::toQColor() const
{
    return QColor::fromRgbF(float(unit(red)), float(unit(green)), float(unit(blue)), float(unit(opacity)));
}

Color Color::fromQColor(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return Color(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

} // namespace horvex
