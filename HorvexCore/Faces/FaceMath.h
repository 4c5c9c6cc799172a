#pragma once

// Small numeric helpers that several faces draw with.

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

} // namespace horvex
