#pragma once

#include "Model/ClockFace.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace horvex {

// A glowing fungal network that grows over the day beside a live clock. The
// day's network is laid out once from the date by a seeded generator; each
// branch appears and stretches when the day's progress passes its birth, so
// the web starts from nothing at midnight and is nearly complete by night.
class MyceliumFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // One segment of the network.
    struct Branch {
        double x = 0, y = 0;    // start
        double x2 = 0, y2 = 0;  // end
        double birth = 0;       // share of the day at which it starts to grow
        int gen = 0;            // 0 for the six roots, parent's + 1 below
        double sway = 0;        // phase of its bending
        double pulse = 0;       // phase of its brightness, node and spark
        friend bool operator==(const Branch&, const Branch&) = default;
    };

    // The day's seed: year × 10000 + month × 100 + day of the date on the UTC
    // or the local calendar (2000-01-01 when the date has no calendar reading).
    static std::uint32_t daySeed(Date date, bool useUTC);
    // The network a seed grows from a centre with a base length, in the order
    // the generator makes it (each root's tree follows its root).
    static std::vector<Branch> grow(std::uint32_t seed, QPointF centre, double base);
    // The network area of a canvas: the whole canvas in a compact widget,
    // else all but the clock panel (right 41 % of a landscape canvas, bottom
    // 40 % of a portrait one).
    static QRectF networkArea(SizeF size, bool widgetCompact);
};

} // namespace horvex
