#pragma once

#include "Model/ClockFace.h"

#include <QPointF>
#include <QRectF>

#include <array>

namespace horvex {

// Seconds counted in marbles: each second one marble drops from a chute,
// bounces down a pegboard along a path hashed from the minute and second, and
// comes to rest in a trough, which empties at the top of every minute. Beside
// the run (below it on narrow canvases) a panel shows the time, the date and
// a seconds bar.
class MarbleRunFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    struct Layout {
        bool stacked = false;
        QRectF run;
        QRectF panel;
    };
    // Stacked (run above, panel below) in compact widgets and whenever 1.15 ×
    // the height exceeds the width; side by side otherwise.
    static Layout layout(SizeF size, bool widgetCompact);

    // The 52 pegs in the unit square of the run, row by row.
    static const std::array<QPointF, 52>& pegPositions();
    // The four waypoints in the unit square of the marble that lands at
    // `landingX` in a minute and second: the same path every hour.
    static std::array<QPointF, 4> marblePath(int second, int minute, double landingX);
    // Centre of the resting place k (0-based, 20 to a row) in a run area.
    static QPointF restingPlace(int k, const QRectF& run);
    // Where the falling marble of a second is at a progress p (0 ≤ p < 0.85)
    // through the second, in a run area.
    static QPointF fallingMarble(int second, int minute, double p, const QRectF& run);
};

} // namespace horvex
