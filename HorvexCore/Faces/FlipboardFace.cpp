/*
 * Draws the time as six split-flap cells that turn over whenever their digit changes. Nothing
 * about a flip is stored: every frame derives it from the date alone, by comparing the digits now
 * with those one flip duration earlier, so any instant can be drawn on its own and in any order.
 * The render method sizes the board, asks for each cell's flip state and passes it to the cell
 * painter with colours worked out from the palette. Outside compact widgets it then places two
 * lines of caption under the housing.
 */
#include "Faces/FlipboardFace.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

const QList<FacePalette>& FlipboardFace::palettes()
{
    // Built once on the first call, so the reference handed out stays valid for the life of the
    // program; the descriptor is filled from this same list.
    static const QList<FacePalette> list{
        {QStringLiteral("solari"), QStringLiteral("Solari"), Color::rgb255(238, 232, 218), Color::rgb255(34, 34, 36),
         Color::rgb255(12, 12, 14), Color::black().withOpacity(0.5), false},
        {QStringLiteral("amber"), QStringLiteral("Amber"), Color::rgb255(245, 180, 65), Color::rgb255(28, 24, 18),
         Color::rgb255(10, 9, 7), Color::black().withOpacity(0.5), false},
        {QStringLiteral("ivory"), QStringLiteral("Ivory"), Color::rgb255(28, 26, 24), Color::rgb255(228, 222, 208),
         Color::rgb255(24, 22, 20), Color::black().withOpacity(0.32), true},
    };
    return list;
}

const FaceDescriptor& FlipboardFace::descriptor()
{
    static const FaceDescriptor d(QStringLiteral("flipboard"), QStringLiteral("Flipboard"),
                                  QStringLiteral("A split-flap Solari departure board reduced to one departure: now."),
                                  {}, {}, palettes(), FaceThemeBehavior::custom, FaceCadence::continuous,
                                  WidgetTier::small);
    return d;
}

// Only the background, the accent and the light flag are read from the palette. The greys of the
// flaps and housing are fixed numbers, with the flag choosing between two sets, so a new palette
// changes the characters' colour but not the cards'.
FlipboardFace::BoardColors FlipboardFace::BoardColors::from(const FacePalette& palette)
{
    const bool L = palette.isLight;
    BoardColors c;
    c.housing = palette.background;
    c.housingLow = Color::white(0.375);
    c.flapTop = Color::white(L ? 0.52 : 0.525);
    c.flapBot = Color::white(L ? 0.44 : 0.4);
    c.flapHi = Color::white().withOpacity(L ? 0.18 : 0.1);
    c.flapShade = Color::black().withOpacity(L ? 0.1 : 0.16);
    c.seam = Color::black().withOpacity(L ? 0.3 : 0.62);
    c.rim = Color::white().withOpacity(L ? 0.14 : 0.07);
    c.character = palette.accent;
    c.characterShadow = Color::black().withOpacity(L ? 0.18 : 0.45);
    c.screw = L ? Color::black().withOpacity(0.16) : Color::white().withOpacity(0.16);
    c.isLight = L;
    return c;
}

// With the twelve-hour clock, hour 0 and hour 12 both leave remainder 0 and are shown as 12, while
// 13 becomes 1.
QString FlipboardFace::digits(Date date, bool useUTC, bool twelveHour)
{
    const ClockTime t(date, useUTC);
    int hour = t.hour;
    if (twelveHour) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    // The zero padding keeps the string at six characters, so a position names the same digit at
    // any time: 9:05:07 gives "090507", where position 3 is the minute's last digit.
    return QString::asprintf("%02d%02d%02d", hour, t.minute, t.second);
}

double FlipboardFace::subSecondFraction(Date date)
{
    return date.fractionOfSecond();
}

// A digit can change only as a second begins, so old and new differ just during the first 0.45 s
// of that second. Going from 09 to 10 seconds, the last cell at 10.225 looks back to 9.775, finds
// 9 against 0 and gets progress 0.225 / 0.45 = 0.5. From 10.45 on the look back also reads 10, and
// the cell is at rest.
FlipboardFace::FlipState FlipboardFace::flipState(int position, Date date, bool useUTC, bool twelveHour,
                                                  bool reducedMotion)
{
    const QString now = digits(date, useUTC, twelveHour);
    // A position out of range reads the nearest digit: -1 gives the first and 9 the last.
    const qsizetype k = std::clamp<qsizetype>(position, 0, now.size() - 1);
    FlipState state;
    state.current = now.at(k);
    // Progress keeps its default of 1 here, which the cell painter draws as a card at rest, so
    // digits change at once without a flip.
    if (reducedMotion) {
        state.old = state.current;
        return state;
    }
    state.old = digits(date.addingTimeInterval(-flipDuration), useUTC, twelveHour).at(k);
    // An unchanged digit also keeps progress 1. The clamp covers rounding in the subtraction
    // above, which could otherwise push the ratio slightly past 1.
    if (state.old != state.current)
        state.progress = std::clamp(subSecondFraction(date) / flipDuration, 0.0, 1.0);
    return state;
}

namespace {

Shading verticalGradient(const QList<Color>& colors, const RectF& over)
{
    return Shading::linearGradient(Gradient(colors), PointF(over.center().x(), over.top()),
                                   PointF(over.center().x(), over.bottom()));
}

void drawCharacter(GraphicsContext& context, QChar ch, const Font& font, const FlipboardFace::BoardColors& colors,
                   PointF centre)
{
    const QString s(ch);
    context.draw(Text(s).font(font).foregroundColor(colors.characterShadow), centre + PointF(0.6, 0.6),
                 UnitPoint::center());
    context.draw(Text(s).font(font).foregroundColor(colors.character), centre, UnitPoint::center());
}

// Paints from back to front: backing, two flaps, their characters, the moving card, then screws
// and seam. The card spans the hinge and hides whatever lies under it, so the seam has to come
// after it to stay visible.
void paintCell(GraphicsContext& context, double x, double y, double w, double h, const FlipboardFace::FlipState& flip,
               const FlipboardFace::BoardColors& colors, const Font& font)
{
    const double r = 0.09 * w;
    const double seamHeight = std::max(0.018 * w, 1.0);
    // The two flaps and the gap fill the height exactly. For w = 100 and h = 145 the gap is 1.8
    // and each flap 71.6, so the lower one starts at y + 73.4.
    const double a = (h - seamHeight) / 2;
    const double m = y + h / 2;
    const RectF upperRect(x, y, w, a);
    const RectF lowerRect(x, y + a + seamHeight, w, a);
    const Path upper = Path::roundedRect(upperRect, r);
    const Path lower = Path::roundedRect(lowerRect, r);
    const Color g0 = Color::white(colors.isLight ? 0.53 : 0.535);

    // The card's height as a share of the full one: 1 at progress 0, 0 at one half, when it is
    // seen edge on, and 1 again at the end.
    const double c = std::abs(std::cos(std::numbers::pi * flip.progress));
    // The character changes at the half-way point, where the card has no height, so the swap
    // itself is not seen.
    const QChar cardCharacter = flip.progress > 0.5 ? flip.current : flip.old;
    const QChar lowerCharacter = cardCharacter;
    const PointF centre(x + w / 2, m);

    // The backing reaches slightly past the cell and shows through the gap between the flaps. In a
    // compact widget, which has no housing, it is all that lies behind them.
    const double grow = 0.012 * w;
    context.fill(Path::roundedRect(RectF(x - grow, y - grow, w + 2 * grow, h + 2 * grow), 1.1 * r),
                 Shading::color(colors.housingLow));

    context.fill(upper, verticalGradient({g0, colors.flapTop, Color::white(0.45)}, upperRect));
    Path highlight;
    // The highlight stops one corner radius short of either side, so that it stays on the straight
    // part of the rounded edge.
    highlight.move(PointF(x + r, y + 0.75));
    highlight.addLine(PointF(x + w - r, y + 0.75));
    context.stroke(highlight, Shading::color(colors.flapHi), 1);
    context.stroke(upper, Shading::color(colors.rim), 1);

    context.fill(lower, verticalGradient({g0, colors.flapBot, Color::white(0.45)}, lowerRect));
    const RectF shade(lowerRect.x(), lowerRect.y(), w, 0.2 * a);
    context.fill(Path::rect(shade), verticalGradient({colors.flapShade, Color::clear()}, shade));
    context.stroke(lower, Shading::color(colors.rim), 1);

    // A card half a point high or less is left out, as it is nearly edge on.
    const bool cardShown = 2 * a * c > 0.5;
    // A card standing at full height is opaque and covers both flaps but for a
    // sliver at the top and bottom edges, where no glyph reaches: the flap
    // characters beneath it would never show, and the card's own character
    // lies well inside it, so the clips and the unit scale can be left out.
    // Most frames show every card at rest, and the glyphs are large.
    const bool atRest = cardShown && c == 1.0;
    if (!atRest) {
        context.drawLayer([&](GraphicsContext& clipped) {
            clipped.clip(upper);
            drawCharacter(clipped, flip.old, font, colors, centre);
        });
        context.drawLayer([&](GraphicsContext& clipped) {
            clipped.clip(lower);
            drawCharacter(clipped, lowerCharacter, font, colors, centre);
        });
    }

    if (cardShown) {
        const RectF cardRect(x, m - a * c, w, 2 * a * c);
        const Path card = Path::roundedRect(cardRect, 0.85 * r);
        context.fill(card, verticalGradient({Color::white(0.525), Color::white(0.43)}, cardRect));
        context.stroke(card, Shading::color(colors.rim), 1);
        if (atRest) {
            // At rest the character needs neither clip nor scale, so it is drawn straight onto the
            // card.
            drawCharacter(context, cardCharacter, font, colors, centre);
        } else if (c > 0.04) {
            context.drawLayer([&](GraphicsContext& folded) {
                // The clip is set before the move and the scale because the card's outline is
                // given in the cell's coordinates. Moving the origin to the hinge first makes the
                // scale squash the character towards the hinge rather than towards the top of the
                // canvas. Below a scale of 0.04 the card stays blank.
                folded.clip(card);
                folded.translateBy(centre.x(), centre.y());
                folded.scaleBy(1, c);
                drawCharacter(folded, cardCharacter, font, colors, PointF(0, 0));
            });
        }
    }

    const double screwRadius = std::max(0.03 * w, 1.4);
    Path screws;
    // The screws' vertical inset is also taken from the width, so each sits equally far from both
    // edges of its corner.
    for (const PointF p : {PointF(x + 0.11 * w, y + 0.11 * w), PointF(x + w - 0.11 * w, y + 0.11 * w),
                           PointF(x + 0.11 * w, y + h - 0.11 * w), PointF(x + w - 0.11 * w, y + h - 0.11 * w)})
        screws.addEllipse(RectF(p.x() - screwRadius, p.y() - screwRadius, 2 * screwRadius, 2 * screwRadius));
    context.fill(screws, Shading::color(colors.screw));

    context.fill(Path::rect(RectF(x, m - seamHeight / 2, w, seamHeight)), Shading::color(colors.seam));
    Path seamLine;
    seamLine.move(PointF(x + 2, m + seamHeight / 2));
    seamLine.addLine(PointF(x + w - 2, m + seamHeight / 2));
    context.stroke(seamLine, Shading::color(colors.flapHi.withOpacity(0.6)), 0.75);
}

} // namespace

void FlipboardFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double W = size.width();
    const double H = size.height();
    // Tested before the compact case, so a tall compact widget stacks its pairs as well.
    const bool portrait = H > 1.35 * W;

    double w;
    if (portrait)
        w = std::min(0.82 * W, 0.78 * H) / 6.8;
    else if (env.widgetCompact)
        w = std::min(0.9 * W / 6.8, 0.86 * H / 1.45);
    else
        w = std::min(0.92 * W, 0.72 * H) / 6.8;
    const double h = 1.45 * w;
    // One row is 7.28 w wide: the last cell starts at 2 x 2.58 w + 1.12 w = 6.28 w and is w wide.
    // The constants must change together with those in the cell loop, or the board is no longer
    // centred.
    const double x0 = (W - 7.28 * w) / 2;
    // In portrait the three rows are centred together, not the first alone
    // (which left the board in the lower half).
    const double y0 = (H - (portrait ? 3.6 * h : h)) / 2;

    const BoardColors colors = BoardColors::from(env.palette);

    const double J = 0.22 * w;
    // In portrait the housing grows by 2.6 h for the two further rows, each 1.3 h below the one
    // before.
    const RectF housing(x0 - J, y0 - J, 7.28 * w + 2 * J, h + 2 * J + (portrait ? 2.6 * h : 0));
    const Color housingHigh = Color::white(env.palette.isLight ? 0.53 : 0.52);
    if (!env.widgetCompact) {
        const Path shape = Path::roundedRect(housing, 0.18 * w);
        context.fill(shape, verticalGradient({housingHigh, colors.housingLow}, housing));
        context.stroke(shape, Shading::color(colors.rim), 1);
    }

    const Font font = Font::system(0.92 * w, FontWeight::bold, FontDesign::monospaced);
    for (int k = 0; k < 6; ++k) {
        const int pair = k / 2;
        const int column = k % 2;
        // Cells of a pair stand 0.12 w apart and pairs 0.46 w. The shift by pair applies in
        // portrait too, so there the minutes and seconds step to the right as they go down.
        const double x = x0 + 2.58 * w * pair + 1.12 * w * column;
        const double y = y0 + (portrait ? 1.3 * h * pair : 0);
        paintCell(context, x, y, w, h, flipState(k, date, env.useUTC, env.twelveHour, env.reducedMotion), colors,
                  font);
    }

    if (env.widgetCompact)
        return;
    const Color captionColor = env.palette.text.withOpacity(0.55);
    const double captionSize = std::max(0.18 * w, 8.0);
    const Text caption = Text(QStringLiteral("Local · ") + env.palette.name)
                             .font(Font::system(captionSize, FontWeight::semibold, FontDesign::monospaced));
    // The calendar day of the system's own zone, as the caption says "Local".
    const QDate day = date.toQDateTime().toLocalTime().date();
    const Text dateText = Text(QLocale::system().toString(day, QLocale::LongFormat).toUpper())
                              .font(Font::system(std::max(0.28 * w, 10.0), FontWeight::medium, FontDesign::monospaced));
    // Fixed offsets of 14 and 18 points suit a small board only: a larger
    // housing reaches past them and its captions would lie on its lower edge
    // and on each other. Each line therefore also keeps clear of what is above it.
    const double captionHeight = context.resolve(caption).measure().height();
    const double dateHeight = context.resolve(dateText).measure().height();
    const double clearance = 0.25 * captionSize;
    // The larger of two places wins. At w = 100 the housing ends 22 below the cells and the
    // clearance is 4.5, so a caption 22 high gets its centre 37.5 below them instead of 14; at w =
    // 20 the fixed 14 is usually enough.
    const double yc = std::max(y0 + (portrait ? 3.9 * h : h) + 14, housing.bottom() + clearance + captionHeight / 2);
    // The same rule for the date: 18 below the caption's centre, or further where half of each
    // line's height plus the clearance needs more.
    const double yd = std::max(yc + 18, yc + captionHeight / 2 + clearance + dateHeight / 2);
    // The dark text of the dark palettes (Solari, Amber) is lost where the
    // captions lie on the bare background rather than on the housing: there
    // they take the cards' light colour as far as they need to read.
    const auto groundAt = [&](PointF at) {
        if (!housing.contains(at))
            return env.palette.background;
        const double t = std::clamp((at.y() - housing.top()) / housing.height(), 0.0, 1.0);
        const Color& low = colors.housingLow;
        return Color(housingHigh.red + t * (low.red - housingHigh.red),
                     housingHigh.green + t * (low.green - housingHigh.green),
                     housingHigh.blue + t * (low.blue - housingHigh.blue));
    };
    const PointF captionAt(W / 2, yc);
    context.draw(Text(caption).foregroundColor(captionColor.readableOn(groundAt(captionAt), env.palette.accent, 3.4)),
                 captionAt, UnitPoint::center());
    const PointF dateAt(W / 2, yd);
    context.draw(Text(dateText).foregroundColor(captionColor.readableOn(groundAt(dateAt), env.palette.accent, 3.4)), dateAt,
                 UnitPoint::center());
}

} // namespace horvex
