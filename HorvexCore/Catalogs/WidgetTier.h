#pragma once

#include <array>
#include <compare>

namespace horvex {

// Widget size classes, ordered by size.
enum class WidgetTier : int { small = 0, medium = 1, large = 2, extraLarge = 3 };

inline constexpr std::array<WidgetTier, 4> allWidgetTiers{WidgetTier::small, WidgetTier::medium, WidgetTier::large,
                                                         WidgetTier::extraLarge};

} // namespace horvex
