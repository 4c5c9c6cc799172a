#pragma once

#include <algorithm>
#include <cmath>

// Small helpers shared by the astronomy sources.
namespace horvex::Astro::detail {

inline constexpr double rad = 0.017453292519943295;  // π / 180
inline constexpr double pi = 3.141592653589793;

// asin of a value that is within [−1, 1] in exact arithmetic but may have rounded
// just past it; NaN stays NaN.
inline double clampedAsin(double x)
{
    return std::isnan(x) ? x : std::asin(std::clamp(x, -1.0, 1.0));
}

} // namespace horvex::Astro::detail
