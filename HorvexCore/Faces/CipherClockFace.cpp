#include "Faces/CipherClockFace.h"

#include "Faces/CipherDrawing.h"
#include "Faces/CipherScripts.h"
#include "Faces/FaceMath.h"
#include "Faces/UserCharacters.h"
#include "Model/ClockTime.h"
#include "Platform/ThreadKept.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace horvex {

using namespace cipher;

const QList<CipherClockFace::CipherScript>& CipherClockFace::scripts()
{
    using C = CipherClockFace;
    static const QList<CipherScript> table{
        {u"roman"_s, u"Roman"_s, &C::drawRoman},
        {u"greek-ionic"_s, u"Greek"_s, &C::drawGreek},
        {u"mayan"_s, u"Mayan"_s, &C::drawMayan},
        {u"kaktovik"_s, u"Kaktovik"_s, &C::drawKaktovik},
        {u"tally"_s, u"Tally"_s, &C::drawTally},
        {u"dice"_s, u"Dice"_s, &C::drawDice},
        {u"ogham"_s, u"Ogham"_s, &C::drawOgham},
        {u"runic"_s, u"Runic"_s, &C::drawRunic},
        {u"babylonian"_s, u"Babylonian"_s, &C::drawBabylonian},
        {u"counting-rods"_s, u"Counting Rods"_s, &C::drawCountingRods},
        {u"domino"_s, u"Domino"_s, &C::drawDomino},
        {u"gallifreyan"_s, u"Gallifreyan"_s, &C::drawGallifreyan},
        {u"tengwar"_s, u"Tengwar"_s, &C::drawTengwar},
        {u"klingon"_s, u"Klingon"_s, &C::drawKlingon},
        {u"heptapod"_s, u"Heptapod"_s, &C::drawHeptapod},
        {u"brahmi"_s, u"Brahmi"_s, &C::drawBrahmi},
        {u"geez"_s, u"Ge'ez"_s, &C::drawGeez},
        {u"semaphore"_s, u"Semaphore"_s, &C::drawSemaphore},
        {u"aztec"_s, u"Aztec"_s, &C::drawAztec},
        {u"etruscan"_s, u"Etruscan"_s, &C::drawEtruscan},
        {u"glagolitic"_s, u"Glagolitic"_s, &C::drawGlagolitic},
        {u"aegean"_s, u"Aegean"_s, &C::drawAegean},
        {u"wampum"_s, u"Wampum"_s, &C::drawWampum},
        {u"eye-of-horus"_s, u"Eye of Horus"_s, &C::drawEyeOfHorus},
        {u"cistercian"_s, u"Cistercian"_s, &C::drawCistercian},
        {u"morse"_s, u"Morse"_s, &C::drawMorse},
        {u"iching"_s, u"I Ching"_s, &C::drawIChing},
        {u"quipu"_s, u"Quipu"_s, &C::drawQuipu},
        {u"yautja"_s, u"Yautja"_s, &C::drawYautja},
        {u"hieroglyphic"_s, u"Egyptian"_s, &C::drawHieroglyphic},
        {u"pigpen"_s, u"Pigpen"_s, &C::drawPigpen},
        {u"resistor"_s, u"Resistor"_s, &C::drawResistor},
        {u"maritime"_s, u"Maritime"_s, &C::drawMaritime},
        {u"hangul"_s, u"Hangul"_s, &C::drawHangul},
        {u"chinese"_s, u"Chinese"_s, &C::drawChineseCommon},
        {u"chinese-daiji"_s, u"Chinese (Daiji)"_s, &C::drawChineseDaiji},
        {u"ternary"_s, u"Ternary"_s, &C::drawTernary},
        {u"maya-heads"_s, u"Maya Heads"_s, &C::drawMayaHeads},
    };
    return table;
}

const FaceDescriptor& CipherClockFace::descriptor()
{
    static const FaceDescriptor d = [] {
        QList<FaceVariant> variants;
        for (const CipherScript& s : scripts())
            variants.append(FaceVariant{s.id, s.name});
        return FaceDescriptor(
            u"cipher"_s, u"Cipher"_s,
            u"The time in dozens of writing systems: Roman, Greek, Mayan and Aztec, Egyptian, Cistercian "
            u"monk-marks, Morse, I Ching, resistor colour-bands, even Tengwar and Klingon. Tap to change script."_s,
            variants, {}, {FacePalette::brass(), FacePalette::phosphorGreen(), FacePalette::paper(), FacePalette::mono()},
            FaceThemeBehavior::custom, FaceCadence::perSecond, WidgetTier::medium);
    }();
    return d;
}

const CipherClockFace::CipherScript& CipherClockFace::script(const std::optional<QString>& variantID)
{
    const QList<CipherScript>& table = scripts();
    const QString id = variantID.value_or(u"roman"_s);
    for (const CipherScript& s : table)
        if (s.id == id)
            return s;
    return table.first();
}

namespace {

// Text below a point covers less than a pixel and shows as nothing legible,
// while the font system spends seconds hunting every installed family for a
// face of that size (a canvas still being laid out at a few points would
// freeze its window); such text is left out.
constexpr double kSmallestText = 1.0;

// Laying out a numeral (font fallback into the Noto Hangul, CJK and Ethiopic
// faces, shaping) costs far more than drawing it, and the face shows at most
// sixty strings per script and size. Layouts are kept per thread, keyed by
// everything that shapes and colours them; the set is dropped when it grows
// past a few scripts' worth (a resize or a palette change).
const ResolvedText& resolvedText(GraphicsContext& context, const QString& s, const Font& font, Color color,
                                 double tracking = 0)
{
    thread_local ThreadKept<QHash<QString, ResolvedText>> layoutsKept;
    QHash<QString, ResolvedText>& layouts = *layoutsKept;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6,%7,%8,%9")
                            .arg(s)
                            .arg(font.size, 0, 'g', 17)
                            .arg(int(font.weight))
                            .arg(int(font.design))
                            .arg(tracking, 0, 'g', 17)
                            .arg(color.red, 0, 'g', 17)
                            .arg(color.green, 0, 'g', 17)
                            .arg(color.blue, 0, 'g', 17)
                            .arg(color.opacity, 0, 'g', 17);
    const auto found = layouts.constFind(key);
    if (found != layouts.constEnd())
        return *found;
    if (layouts.size() >= 400)
        layouts.clear();
    Text text = Text(s).font(font).foregroundColor(color);
    if (tracking != 0)
        text = text.tracking(tracking);
    return *layouts.insert(key, context.resolve(text));
}

} // namespace

void CipherClockFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double W = size.width();
    const double H = size.height();
    const FacePalette& palette = env.palette;
    context.fill(Path(RectF(0, 0, W, H)), Shading::color(palette.background));
    // Marks keep floors in points (a 2-point line, a 2-point Aztec dot, an
    // 8-point head), so on a small canvas a long numeral can reach past its
    // edges; there the canvas bounds them. From 400 points up every numeral
    // stays on the canvas, and a clip would only slow each drawing down.
    if (std::min(W, H) < 400)
        context.clip(Path(RectF(0, 0, W, H)));

    // Hours always read 0 to 23: a script's numeral is the 24-hour value.
    const ClockTime t(date, env.useUTC);
    const CipherScript& row = script(env.variantID);
    const double u = 0.02 * std::min(W, H);

    struct Cell {
        QString label;
        int value;
    };
    const bool widget = env.widgetRendering;
    QList<Cell> cells{{u"HOURS"_s, t.hour}, {u"MINUTES"_s, t.minute}};
    if (!widget)
        cells.append({u"SECONDS"_s, t.second});
    const double E = widget ? 0.24 : 0.18;
    const double F = widget ? 0.34 : 0.27;

    // A medium widget would set the labels 3.4 points (5 pixels) tall, too small for any ink to
    // read: they are set no smaller than 4.5 points.
    const double labelSize = widget ? std::max(u, 4.5) : u;
    const Font labelFont = Font::system(labelSize, FontWeight::medium, FontDesign::monospaced);
    // The labels are the text colour faded to 0.3, which reads about 2.5:1 on
    // the dark palettes: they are faded only as far as still reads at their size.
    const Color labelColor =
        opaqueEnoughToRead(palette.text.withOpacity(0.3), palette.background, readingRatioAt(labelSize));
    for (qsizetype i = 0; i < cells.size(); ++i) {
        double cx, cy, cw, ch;
        if (W > H) {
            cx = (widget ? 0.32 + 0.36 * double(i) : 0.2 + 0.3 * double(i)) * W;
            cy = 0.52 * H;
            cw = F * W;
            ch = 0.62 * H;
        } else {
            cx = 0.5 * W;
            cy = (widget ? 0.36 + 0.28 * double(i) : 0.28 + 0.22 * double(i)) * H;
            cw = 0.8 * W;
            ch = E * H;
        }
        if (labelSize >= kSmallestText)
            context.draw(resolvedText(context, cells[i].label, labelFont, labelColor, 0.3 * labelSize),
                         PointF(cx, cy - ch / 2 - labelSize), UnitPoint::center());
        row.draw(context, cells[i].value, palette, cx, cy, cw, ch);
    }
}

// ---- Numerals written as text -------------------------------------------------

namespace {

void drawString(GraphicsContext& context, const QString& s, const Font& font, Color color, PointF at)
{
    if (font.size < kSmallestText)
        return;
    context.draw(resolvedText(context, s, font, color), at, UnitPoint::center());
}

void drawSerifNumeral(GraphicsContext& context, const QString& s, double k, const FacePalette& palette, double x,
                      double y, double w, double h)
{
    // At least two characters in the size rule, so V and IV share one size.
    const double n = double(std::max<qsizetype>(userCharacterCount(s), 2));
    const double size = std::min(w / n * 1.7, k * h);
    drawString(context, s, Font::system(size, FontWeight::regular, FontDesign::serif), palette.text, PointF(x, y));
}

void drawHan(GraphicsContext& context, const QString& s, const FacePalette& palette, double x, double y, double w,
             double h)
{
    const double n = double(std::max<qsizetype>(userCharacterCount(s), 1));
    const double size = std::min(w * 0.92 / n, 0.78 * h);
    drawString(context, s, Font::system(size, FontWeight::regular, FontDesign::serif), palette.text, PointF(x, y));
}

} // namespace

void CipherClockFace::drawRoman(GraphicsContext& c, int v, const FacePalette& p, double x, double y, double w, double h)
{
    drawSerifNumeral(c, romanNumeral(v), 0.66, p, x, y, w, h);
}

void CipherClockFace::drawGreek(GraphicsContext& c, int v, const FacePalette& p, double x, double y, double w, double h)
{
    drawSerifNumeral(c, greekNumeral(v), 0.6, p, x, y, w, h);
}

void CipherClockFace::drawHangul(GraphicsContext& c, int v, const FacePalette& p, double x, double y, double w, double h)
{
    const QString s = hangulNumeral(v);
    const double n = double(std::max<qsizetype>(userCharacterCount(s), 1));
    const double size = std::min(w / n * 1.02, 0.74 * h);
    const Font font = Font::system(size, FontWeight::heavy, FontDesign::rounded);
    drawString(c, s, font, p.text.withOpacity(0.16), PointF(x, y + 0.012 * size));
    drawString(c, s, font, p.text, PointF(x, y));
}

void CipherClockFace::drawChineseCommon(GraphicsContext& c, int v, const FacePalette& p, double x, double y, double w,
                                        double h)
{
    drawHan(c, chineseNumeral(v), p, x, y, w, h);
}

void CipherClockFace::drawChineseDaiji(GraphicsContext& c, int v, const FacePalette& p, double x, double y, double w,
                                       double h)
{
    drawHan(c, daijiNumeral(v), p, x, y, w, h);
}

void CipherClockFace::drawGeez(GraphicsContext& c, int v, const FacePalette& p, double x, double y, double w, double h)
{
    const double m = std::min(w, h);
    if (v == 0) {
        stroke(c, circle(x, y, 0.2 * m), p.text.withOpacity(0.34), plain(std::max(0.02 * m, 1.5)));
        return;
    }
    const int t = (v / 10) % 6;
    const int units = v % 10;
    const int count = (t != 0 ? 1 : 0) + (units != 0 ? 1 : 0);
    const double d = 0.82 * w / std::max(count, 1);
    const double s = std::max(std::min(0.74 * h, 1.35 * d), 10.0);
    drawString(c, geezNumeral(v), Font::system(s, FontWeight::bold, FontDesign::serif), p.text, PointF(x, y));
    if (t != 0 && units != 0)
        stroke(c, line(x - d / 2 - 0.21 * s, y + 0.4 * s, x - d / 2 + 0.21 * s, y + 0.4 * s), p.accent.withOpacity(0.55),
               roundMiter(std::max(0.03 * s, 1.0)));
}

// ---- Maya heads: two head glyphs, twenties then units ---------------------------

void CipherClockFace::drawMayaHeads(GraphicsContext& c, int v, const FacePalette& p, double x, double y, double w,
                                    double h)
{
    const int first = v / 20;
    const int second = v % 20;
    if (w > 1.25 * h) {
        const double g = 0.04 * w;
        const double s = std::max(std::min(0.86 * h, (w - g) * 0.5 / 1.1), 8.0);
        const double left = x - (2 * 1.1 * s + g) / 2;
        const double top = y - s / 2;
        drawMayaHead(c, first, p, left, top, s);
        drawMayaHead(c, second, p, left + 1.1 * s + g, top, s);
    } else {
        const double g = 0.05 * h;
        const double s = std::max(std::min(w / 1.1, (h - g) * 0.5), 8.0);
        const double left = x - 1.1 * s / 2;
        const double top = y - (2 * s + g) / 2;
        drawMayaHead(c, first, p, left, top, s);
        drawMayaHead(c, second, p, left, top + s + g, s);
    }
}

} // namespace horvex
