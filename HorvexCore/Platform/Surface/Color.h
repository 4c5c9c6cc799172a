#pragma once

#include <QColor>

namespace horvex {

// An sRGB colour with an opacity, each component 0...1, not premultiplied.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    constexpr Color() = default;
    constexpr Color(double r, double g, double b, double a = 1) : red(r), green(g), blue(b), opacity(a) {}

    // Built-in colours are stored as integer components 0...255 divided by 255.
    static constexpr Color rgb255(int r, int g, int b, double a = 1) { return Color(r / 255.0, g / 255.0, b / 255.0, a); }
    static constexpr Color white(double level, double a = 1) { return Color(level, level, level, a); }
    static Color hsb(double hue, double saturation, double brightness, double a = 1);
    // Hue, saturation, lightness: hue in degrees (any value, wrapped onto the
    // wheel; not finite counts as 0), saturation and lightness 0...1.
    static Color hsl(double hueDegrees, double saturation, double lightness, double a = 1);

    // The platform's named colours.
    static constexpr Color white() { return Color(1, 1, 1); }
    static constexpr Color black() { return Color(0, 0, 0); }
    static constexpr Color clear() { return Color(0, 0, 0, 0); }
    static constexpr Color systemRed() { return Color(1, 0.231, 0.188); }
    static constexpr Color systemGreen() { return Color(0.204, 0.78, 0.349); }
    static constexpr Color systemBlue() { return Color(0, 0.478, 1); }
    static constexpr Color cyan() { return Color(0.196, 0.678, 0.902); }
    static constexpr Color purple() { return Color(0.686, 0.322, 0.871); }

    // The colour with its opacity multiplied by a factor.
    constexpr Color withOpacity(double factor) const { return Color(red, green, blue, opacity * factor); }

    // The relative luminance of the colour's sRGB components (0 black ... 1 white), opacity ignored.
    double luminance() const;
    // The colour laid at its opacity over an opaque ground: what a reader sees.
    Color over(const Color& ground) const;
    // How far apart two colours read (1:1 the same ... 21:1 black on white), opacity ignored.
    static double contrastRatio(const Color& a, const Color& b);
    // This colour if, laid over the ground, it reads at least `ratio` against it;
    // otherwise the first step of it towards `fallback` (in tenths) that does, or
    // the fallback itself. The opacity is kept.
    Color readableOn(const Color& ground, const Color& fallback, double ratio = 3) const;

    QColor toQColor() const;
    static Color fromQColor(const QColor& c);

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

} // namespace horvex
