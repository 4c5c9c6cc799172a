/*
 * Turns hue-based values and Qt colours into sRGB components, hands them back to Qt, and judges
 * how well one colour reads on another. For legibility, readableOn lays each candidate on the
 * ground with over, then measures it with contrastRatio, which compares two luminances. No state
 * is shared; each call returns a new value.
 */
#include "Platform/Surface/Color.h"

#include <algorithm>
#include <cmath>

namespace horvex {

namespace {
// Infinity gives 0 like NaN, not 1, because the finite test comes before the clamp.
double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }
}

Color Color::hsb(double hue, double saturation, double brightness, double a)
{
    // Hue wraps around the colour wheel; the others are clamped.
    double h = std::isfinite(hue) ? hue - std::floor(hue) : 0.0;
    const double s = unit(saturation);
    const double v = unit(brightness);
    const double sector = h * 6.0;
    // A tiny negative hue can round to h = 1.0, making sector 6; the remainder turns that into
    // case 0, red.
    const int i = int(std::floor(sector)) % 6;
    const double f = sector - std::floor(sector);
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

Color Color::hsl(double hueDegrees, double saturation, double lightness, double a)
{
    // The inner fmod keeps the hue's sign, hence the added turn and second wrap: -30 becomes 330,
    // and 400 becomes 40.
    double h = std::fmod(std::fmod(hueDegrees, 360.0) + 360.0, 360.0);
    if (!std::isfinite(h))
        h = 0;
    const double c = (1 - std::abs(2 * lightness - 1)) * saturation;
    const double hp = h / 60;
    const double x = c * (1 - std::abs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (std::clamp(int(hp), 0, 5)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
    }
    // Centres the components on the lightness: saturation 1 and lightness 0.25 give c = 0.5 and
    // add = 0, so they span 0 to 0.5.
    const double add = lightness - c / 2;
    return Color(r + add, g + add, b + add, a);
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

double Color::luminance() const
{
    const auto linear = [](double v) {
        v = std::clamp(v, 0.0, 1.0);
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

Color Color::over(const Color& ground) const
{
    // The ground's own opacity is not read, and the result is opaque.
    const double a = std::clamp(opacity, 0.0, 1.0);
    return Color(ground.red + a * (red - ground.red), ground.green + a * (green - ground.green),
                 ground.blue + a * (blue - ground.blue));
}

double Color::contrastRatio(const Color& a, const Color& b)
{
    const double la = a.luminance(), lb = b.luminance();
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color Color::readableOn(const Color& ground, const Color& fallback, double ratio) const
{
    // Step 0 tries the colour unchanged, step 9 nine tenths of the way; the fallback itself is
    // returned untested.
    for (int step = 0; step < 10; ++step) {
        const double t = step / 10.0;
        const Color c(red + t * (fallback.red - red), green + t * (fallback.green - green),
                      blue + t * (fallback.blue - blue), opacity);
        if (contrastRatio(c.over(ground), ground) >= ratio)
            return c;
    }
    return Color(fallback.red, fallback.green, fallback.blue, opacity);
}

} // namespace horvex
