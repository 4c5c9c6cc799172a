#pragma once

#include "Model/ClockFace.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QStringList>

#include <array>
#include <utility>

namespace horvex {

// A convoy of nine vector ships crosses a channel of sixty minute buoys; the
// hour picks the escorts' formation and the lead ship fires once a second.
class SpaceRageConvoyFace : public ClockFace {
public:
    using Formation = std::array<std::pair<double, double>, 8>;  // escort offsets (fx, fy) in ship sizes

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const QStringList& formationNames();
    static const std::array<Formation, 12>& formations();
    static int formationIndex(int hour);
    // One ship, nose to the right, in a layer of its own.
    static void drawShip(GraphicsContext& context, PointF at, double size, Color color, double phase, bool lead,
                         double t, bool reducedMotion);
};

} // namespace horvex
