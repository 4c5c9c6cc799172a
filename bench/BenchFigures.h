#pragma once

// The statistics every benchmark prints: quantiles of a set of timings, taken
// by the nearest rank so that figures compare across benchmarks and runs.

#include "Platform/Surface/GraphicsContext.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace horvex::bench {

// The value at quantile q (0...1) by nearest rank; 0 for no values.
inline double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5))];
}

struct Figures {
    double median = 0;
    double p10 = 0;
    double p90 = 0;
};

// The baseline frame every ratio is taken against: one full-canvas fill and one line of text.
inline void drawBaselineFrame(GraphicsContext& c, QSize size)
{
    c.fill(Path::rect(RectF(0, 0, size.width(), size.height())), Shading::color(Color::rgb255(4, 9, 18)));
    c.draw(Text(QStringLiteral("12:34:56")).font(Font::system(size.height() / 10.0)).foregroundColor(Color::white()),
           PointF(size.width() / 2.0, size.height() / 2.0));
}

// What a frame may cost on one core for 30 frames a second.
inline constexpr double frameBudgetMs = 1000.0 / 30.0;

inline Figures figuresOf(const std::vector<double>& values)
{
    return {quantile(values, 0.5), quantile(values, 0.1), quantile(values, 0.9)};
}

// A canvas size given as WxH on a command line; none unless both are whole numbers in 1..16384.
inline std::optional<QSize> parseSize(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okW = false;
    bool okH = false;
    const int w = parts[0].toInt(&okW);
    const int h = parts[1].toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return std::nullopt;
    return QSize(w, h);
}

} // namespace horvex::bench
