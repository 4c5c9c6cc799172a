#pragma once

#include "Model/ClockFace.h"

#include <QPointF>

#include <cstdint>
#include <optional>
#include <vector>

namespace horvex {

// The hour as the hidden numeral of a colour-vision test plate: a disc packed
// with dots of varied size, the dots on the numeral in one family of colours and
// the rest in a confusable family. The plate regenerates every minute; analogue
// hands over it keep the time readable for everybody.
class IshiharaFace : public ClockFace {
public:
    // The 32-bit generator the plate is built from.
    class Mulberry32 {
    public:
        explicit Mulberry32(std::uint32_t seed) : a(seed) {}
        double next();
        std::uint32_t a;
    };

    struct LabBox {
        double L, LR, a, aR, b, bR;
    };
    struct Pair {
        LabBox fg;  // dots on the numeral
        LabBox bg;  // dots of the field
    };
    enum class PlateType { protan, deutan, tritan };

    struct Dot {
        double x = 0, y = 0, r = 0;
        double red = 0, green = 0, blue = 0;
        bool isFigure = false;
    };
    struct Plate {
        std::vector<Dot> dots;
        QString number;
        PlateType type = PlateType::deutan;
        QPointF center;
        double radius = 0;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const Pair& pair(PlateType type);
    static std::uint32_t plateSeed(Date date, double radius);
    // The plate of a minute on a canvas; an absent type resolves from the first draw.
    static Plate makePlate(Date date, bool useUTC, std::optional<PlateType> type, SizeF size);
    // The numeral as an n x n mask, row-major, row 0 at the top.
    static std::vector<bool> digitMask(int n, const QString& text);
    static void labToSRGB(double l, double a, double b, double& red, double& green, double& blue);
};

} // namespace horvex
