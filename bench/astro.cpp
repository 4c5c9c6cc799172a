// Prints how long the astronomy that faces call per frame takes: a full
// golden-hour lookup, the daylight state and one moon state. Median of many
// batches, in microseconds per call. Prints only; never fails.

#include "Model/Astro.h"
#include "ToolCommandLine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace horvex;

namespace {

volatile double sink = 0;

struct Place {
    double lat;
    double lon;
};

// Places from the equator to the polar circle, so that ordinary days, light
// nights and low days are all part of the mix.
const Place places[] = {
    {40.71, -74.01}, {69.65, 18.96}, {64.1, -21.9}, {-33.87, 151.21}, {0.0, 180.0}, {51.5, -0.12}, {61.22, -149.9},
};

// Median over `batches` batches of `perBatch` calls, in microseconds per call.
double medianMicroseconds(int batches, int perBatch, const std::function<void(int)>& call)
{
    std::vector<double> samples;
    samples.reserve(std::size_t(batches));
    int n = 0;
    for (int i = 0; i < 20; ++i)  // warm up the calendar and the caches
        call(n++);
    for (int b = 0; b < batches; ++b) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < perBatch; ++i)
            call(n++);
        const auto stop = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(stop - start).count() / perBatch);
    }
    std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(samples.size() / 2), samples.end());
    return samples[samples.size() / 2];
}

// A new instant for every call: hours and days apart over a few years.
Date instant(int n)
{
    return Date(7.0e8 + n * 37813.0);
}

const Place& place(int n)
{
    return places[std::size_t(n) % std::size(places)];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("What the astronomy faces call per frame costs, in microseconds."));
    parser.addHelpOption();
    horvex::tools::processCommandLine(parser);
    const int batches = 201;
    const int perBatch = 50;

    const double windows = medianMicroseconds(batches, perBatch, [](int n) {
        const Place& p = place(n);
        sink = sink + double(Astro::goldenHourWindows(instant(n), p.lat, p.lon).size());
    });
    const double lookup = medianMicroseconds(batches, perBatch, [](int n) {
        const Place& p = place(n);
        const Date t = instant(n);
        const std::optional<Astro::GoldenHourWindow> now = Astro::goldenHourWindow(t, p.lat, p.lon);
        const std::optional<Astro::GoldenHourWindow> next = Astro::nextGoldenHour(t, p.lat, p.lon);
        sink = sink + (now ? now->progress(t) : 0.0) + (next ? 1.0 : 0.0);
    });
    const double state = medianMicroseconds(batches, perBatch, [](int n) {
        const Place& p = place(n);
        sink = sink + double(Astro::daylightState(instant(n), p.lat, p.lon).kind());
    });
    const double moon = medianMicroseconds(batches, perBatch * 10, [](int n) {
        sink = sink + Astro::moonState(instant(n)).phase;
    });

    std::printf("astro: median of %d batches, microseconds per call\n", batches);
    std::printf("  goldenHourWindows(around:)                          %8.2f us\n", windows);
    std::printf("  goldenHourWindow(containing:) + nextGoldenHour     %8.2f us\n", lookup);
    std::printf("  daylightState(forSolarDayContaining:)               %8.2f us\n", state);
    std::printf("  moonState                                           %8.3f us\n", moon);
    return 0;
}
