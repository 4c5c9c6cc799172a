#pragma once

#include "Model/ClockFace.h"
#include "Model/ClockTime.h"

#include <QHashFunctions>
#include <QList>
#include <QRectF>
#include <QSet>

#include <array>

namespace horvex {

// A golden spiral of nine squares with the Fibonacci numbers as sides. The five
// small squares (1 to 5, summing to 12) tell the hour and the five-minute steps
// by their outline colours, the four large ones a sum that approximates the
// seconds; a comet rides the spiral's arcs once a minute over a sky that drifts
// with the hour of the day.
class FibonacciFace : public ClockFace {
public:
    enum class Role { off, hours, minutes, both, sec };

    // A square of the spiral: its side and its corner with the smallest coordinates.
    struct Square {
        int value = 0;
        double gx = 0;
        double gy = 0;
        friend bool operator==(const Square&, const Square&) = default;
    };

    // The quarter circle through a square: centre, radius, start angle and sweep (radians).
    struct Arc {
        double cx = 0;
        double cy = 0;
        double r = 0;
        double a0 = 0;
        double da = 0;
        friend bool operator==(const Arc&, const Arc&) = default;
    };

    // The spiral in its own units (the smallest square's side, y down).
    struct Layout {
        QList<Square> squares;
        QList<Arc> arcs;
        QRectF bounds;
        double length = 0;  // the arcs' total length
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const Layout& layout();

    // The indices (0...4) of the small squares whose sides sum to n, largest first;
    // a single 1 takes the square at index 1, the one at index 0 only completes 12.
    static QSet<int> subsetFor(int n);
    // The large square sides (8, 13, 21, 34) taken greedily, the largest sum not above n.
    static QSet<int> zeckendorf(int n);
    // The role of every square, by index.
    static std::array<Role, 9> roles(int hour12, int fives, int sec);
    static std::array<Role, 9> roles(const ClockTime& time);
};

inline size_t qHash(FibonacciFace::Role role, size_t seed = 0) noexcept
{
    return ::qHash(int(role), seed);
}

} // namespace horvex
