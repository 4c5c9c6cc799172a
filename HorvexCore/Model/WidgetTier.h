#pragma once

#include <array>
#include <compare>
#include <optional>

namespace horvex {

// Widget size classes, ordered by size; the built-in comparisons of the enum
// follow the raw value (small < medium < large < extraLarge).
enum class WidgetTier : int { small = 0, medium = 1, large = 2, extraLarge = 3 };

inline constexpr std::array<WidgetTier, 4> allWidgetTiers{WidgetTier::small, WidgetTier::medium, WidgetTier::large,
                                                         WidgetTier::extraLarge};

constexpr int rawValue(WidgetTier tier)
{
    return static_cast<int>(tier);
}

// The tier with this raw value; absent for anything outside 0...3.
constexpr std::optional<WidgetTier> fromRawValueWidgetTier(int raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<WidgetTier>(raw);
}

} // namespace horvex
