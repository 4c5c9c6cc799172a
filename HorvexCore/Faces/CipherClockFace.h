#pragma once

#include "Model/ClockFace.h"

#include <QList>
#include <QString>

namespace horvex {

// The time written in one of 38 scripts, numeral systems and codes: hours,
// minutes and (outside widgets) seconds in three labelled cells. Each script is
// one variant; its drawer writes one number into one cell.
class CipherClockFace : public ClockFace {
public:
    // Draws one number (0 to 59) into the cell centred on (x, y) of size w × h.
    using Drawer = void (*)(GraphicsContext& context, int value, const FacePalette& palette, double x, double y,
                            double w, double h);

    struct CipherScript {
        QString id;
        QString name;
        Drawer draw = nullptr;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The script table, in catalogue order.
    static const QList<CipherScript>& scripts();
    // The row a variant id selects: the exact id, else Roman.
    static const CipherScript& script(const std::optional<QString>& variantID);

    // Text numerals.
    static void drawRoman(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawGreek(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawHangul(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawChineseCommon(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawChineseDaiji(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawGeez(GraphicsContext&, int, const FacePalette&, double, double, double, double);

    // Positional numerals, tallies, dice and rods.
    static void drawMayan(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawKaktovik(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawTally(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawDice(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawBabylonian(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawCountingRods(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawDomino(GraphicsContext&, int, const FacePalette&, double, double, double, double);

    // Stroke-built digit glyphs.
    static void drawOgham(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawRunic(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawTengwar(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawKlingon(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawBrahmi(GraphicsContext&, int, const FacePalette&, double, double, double, double);

    // Circle and figure glyphs.
    static void drawGallifreyan(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawHeptapod(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawSemaphore(GraphicsContext&, int, const FacePalette&, double, double, double, double);

    // Additive tallies.
    static void drawAztec(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawEtruscan(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawAegean(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawWampum(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawHieroglyphic(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawQuipu(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawYautja(GraphicsContext&, int, const FacePalette&, double, double, double, double);

    // Codes and signals.
    static void drawCistercian(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawMorse(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawIChing(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawEyeOfHorus(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawPigpen(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawResistor(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawMaritime(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawTernary(GraphicsContext&, int, const FacePalette&, double, double, double, double);

    // Letters and head glyphs.
    static void drawGlagolitic(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    static void drawMayaHeads(GraphicsContext&, int, const FacePalette&, double, double, double, double);
    // One head-variant glyph for a digit 0 to 19 in a box 1.1·s wide and s tall at (left, top).
    static void drawMayaHead(GraphicsContext& context, int digit, const FacePalette& palette, double left, double top,
                             double s);
};

} // namespace horvex
