#pragma once

#include "Model/ClockFace.h"

#include <QChar>
#include <array>

namespace horvex {

// A field of small rounded tiles, each holding one character of a dotted filler
// text; every second the tiles under six 5×7 pixel digits and two colons light
// up and show that digit instead, so HH:MM:SS is carved out of the text.
class ReflowFace : public ClockFace {
public:
    static constexpr int gridColumns = 41;
    static constexpr int gridRows = 9;

    struct Cell {
        QChar glyph;
        bool lit = false;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    using Row = std::array<Cell, gridColumns>;
    using Field = std::array<Row, gridRows>;

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The grid for a time, row 0 at the top; the hour is shown as given.
    static Field field(int hour, int minute, int second);
};

} // namespace horvex
