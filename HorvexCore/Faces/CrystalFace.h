#pragma once

#include "Model/ClockFace.h"

#include <array>

namespace horvex {

// The hour as a crystal growing over a lattice of 127 hexagonal cells: the seed at
// the start of the hour, one more cell crystallising after another in a spiral,
// the whole lattice grown when the hour ends and a new one begins from the seed.
class CrystalFace : public ClockFace {
public:
    // Axial coordinates of one hexagon.
    struct Cell {
        int q = 0;
        int r = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    static constexpr int cellCount = 127;

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // Every cell in growth order: the centre, then rings 1 to 6 outward.
    static const std::array<Cell, cellCount>& lattice();
};

} // namespace horvex
