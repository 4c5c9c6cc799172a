#pragma once

// The statistics every benchmark prints: quantiles of a set of timings, taken
// by the nearest rank so that figures compare across benchmarks and runs.

#include <algorithm>
#include <cstddef>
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

inline Figures figuresOf(const std::vector<double>& values)
{
    return {quantile(values, 0.5), quantile(values, 0.1), quantile(values, 0.9)};
}

} // namespace horvex::bench
