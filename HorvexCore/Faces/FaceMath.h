#pragma once

// Small numeric helpers that several faces draw with.

#include "Platform/Surface/Color.h"

#include <algorithm>
#include <cmath>

namespace horvex {

// The part of x above its floor, always in [0, 1): a value a hair below a whole
// number lifts to exactly 1 in floating point, which counts as 0 here. Not
// finite gives 0.
inline double fract(double x)
{
    if (!std::isfinite(x))
        return 0.0;
    const double f = x - std::floor(x);
    return f < 1.0 ? f : 0.0;
}

// The fixed sine hash: a steady pseudo-random number in [0, 1) for a seed, the
// same on every run. Faces pick their own streams by scaling and offsetting
// the seed (e.g. `sineHash(n * 12.9898)`).
inline double sineHash(double seed)
{
    return fract(std::sin(seed) * 43758.5453);
}

// A colour as it must be to read at least `ratio` against a ground, laid over it
// (by default a little over 3:1, so that the antialiased body of a glyph reads
// 3:1, not only its fullest pixels):
// the colour itself when it does, otherwise darkened (on a ground lighter than
// it) or lightened just as far as it must be, its hue and opacity kept; black
// or white when even that is not enough.
inline Color shadedToRead(const Color& colour, const Color& ground, double ratio = 3.4)
{
    const auto reads = [&](const Color& c) { return Color::contrastRatio(c.over(ground), ground) >= ratio; };
    if (reads(colour))
        return colour;
    // Towards black keeps the channels' proportions (hue and saturation); towards
    // white keeps the hue.
    const Color end = colour.over(ground).luminance() < ground.luminance() ? Color::black() : Color::white();
    const auto toward = [&](double t) {
        return Color(colour.red + t * (end.red - colour.red), colour.green + t * (end.green - colour.green),
                     colour.blue + t * (end.blue - colour.blue), colour.opacity);
    };
    if (!reads(toward(1)))
        return toward(1);
    double low = 0, high = 1;
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        (reads(toward(mid)) ? high : low) = mid;
    }
    return toward(high);
}

// The contrast a faded text's colour is held to, by its size: type under 6 points tall, a few
// pixels on a widget, has strokes thinner than a pixel, which its antialiasing fades further
// than its colour, so its colour is held to 7:1 for the strokes as drawn to read 3:1; larger type
// to a little over 3:1.
inline double readingRatioAt(double points)
{
    return points < 6 ? 7.0 : 3.4;
}

// A translucent colour made just opaque enough to read at least `ratio` against a
// ground, laid over it: the colour itself when it does, fully opaque at most.
inline Color opaqueEnoughToRead(const Color& colour, const Color& ground, double ratio = 3.4)
{
    Color c = colour;
    while (c.opacity < 1 && Color::contrastRatio(c.over(ground), ground) < ratio)
        c.opacity = std::min(c.opacity + 0.01, 1.0);
    return c;
}

// A faded text's colour as it reads when drawn `points` tall: as it is from 6 points up, and
// below that made opaque enough to hold `readingRatioAt(points)` against the ground.
inline Color fadedInkAt(const Color& colour, const Color& ground, double points)
{
    return points < 6 ? opaqueEnoughToRead(colour, ground, readingRatioAt(points)) : colour;
}

} // namespace horvex
