#pragma once

// Shared pieces of the arcade faces: their colours, the two deterministic
// pseudo-random sources, the date line and the glow/text drawing helpers.

#include "Platform/Surface/Color.h"
#include "Platform/Date.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace horvex::arcade {

inline constexpr Color cyan = Color::rgb255(92, 217, 255);
inline constexpr Color ice = Color::rgb255(190, 240, 255);
inline constexpr Color amber = Color::rgb255(245, 180, 65);
inline constexpr Color cream = Color::rgb255(255, 224, 170);

inline constexpr std::uint64_t splitmixGamma = 0x9E3779B97F4A7C15ULL;

// A cheap per-index hash in [0, 1); a and b pick an independent stream.
double arcadeHash(long long i, double a, double b);
// SplitMix64 finaliser of x (wrapping arithmetic).
std::uint64_t splitmix(std::uint64_t x);
// The top 53 bits of z as a double in [0, 1).
double unitValue(std::uint64_t z);

// "TUE 05 MAR 2024": fixed English abbreviations, in UTC or the current zone.
QString arcadeDateLine(Date date, bool useUTC);

// Seconds since 1970 (the fraction of the second is Date::fractionOfSecond).
double t1970(Date date);

// Draws `content` in a transparency layer that adds its light to what lies below.
void glowLayer(GraphicsContext& context, const std::function<void(GraphicsContext&)>& content);
// A radial gradient over evenly spaced colours filling the circle of radius r about p.
void radialGlow(GraphicsContext& context, PointF p, double r, const QList<Color>& colors);
// A segment stroked with a round cap, miter join and limit 10.
void strokeSegment(GraphicsContext& context, PointF from, PointF to, const Shading& shading, double width);
// Monospaced system text centred on a point.
void drawText(GraphicsContext& context, const QString& text, double size, FontWeight weight, double tracking,
              Color color, PointF at);

} // namespace horvex::arcade
