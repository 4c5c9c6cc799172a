/*
 * Draws a calendar of concentric text rings around an analog clock, turned so that today's entries
 * meet under a pointer at the top. Each render reads the instant twice, as a calendar day for the
 * rings and as a clock time for the hands, both under the same UTC setting. The language picks the
 * month and weekday labels, cells() spreads each label list over an arc centred on angle 0, and a
 * Ring ties such a list to its radius, today's index and its colour. Rings, pointer and ticks go
 * through a still layer keyed by the day and the look; the hands are drawn afterwards, straight
 * onto the context, so they lie on top.
 */
#include "Faces/CircularCalendarFace.h"

#include "Faces/FaceMath.h"
#include "Faces/StillLayer.h"
#include "Faces/UserCharacters.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

// Day of the month, month and Sunday-first weekday (1 = Sunday) of the instant
// in the clock's calendar; an instant without a calendar reading counts as 1 for each.
struct CalendarDay {
    int day = 1;
    int month = 1;
    int weekday = 1;
};

// Gives the default day, the first of January on a Sunday, when the instant cannot be read, so
// callers always get values that can serve as positions in the rings.
CalendarDay calendarDay(Date date, bool useUTC)
{
    const double t = date.unixSeconds();
    // Must come before the cast: converting a NaN, an infinity or a value too large for qint64 to
    // an integer is undefined in C++.
    if (!std::isfinite(t) || std::abs(t) > 9.0e12)
        return {};
    // Floor, not truncation, keeps instants before 1970 in the right second: -0.5 becomes -1,
    // which in UTC is still 31 December 1969.
    const QDate d = QDateTime::fromSecsSinceEpoch(qint64(std::floor(t)), ClockTime::calendar(useUTC)).date();
    if (!d.isValid())
        return {};
    // Qt counts weekdays from Monday = 1 to Sunday = 7.
    return {d.day(), d.month(), d.dayOfWeek() % 7 + 1};
}

// All labels have two digits, so in a split ring every day takes the same width and 1 is drawn as
// 01.
const QStringList& dayLabels()
{
    static const QStringList labels = [] {
        QStringList list;
        for (int day = 1; day <= 31; ++day)
            list.append(QString::asprintf("%02d", day));
        return list;
    }();
    return labels;
}

// What render needs to draw one ring. The cells pointer does not own its list, which must outlive
// the Ring; today is an index from 0 into that list, and lit is the colour of that entry.
struct Ring {
    double radius;
    const QList<CircularCalendarFace::Cell>* cells;
    int today;
    Color lit;
};

} // namespace

const FaceDescriptor& CircularCalendarFace::descriptor()
{
    // The twelve language codes listed here are exactly the keys of languageTable(). A code added
    // only here would be drawn in English, because lang() falls back to it.
    static const FaceDescriptor d(
        u"circular-calendar"_s, u"Circular Calendar"_s,
        u"Three rings of curved text — day, month, weekday — turn so today lands lit at the top, around an analog clock."_s,
        {},
        {u"en"_s, u"de"_s, u"fr"_s, u"it"_s, u"es"_s, u"pt"_s, u"nl"_s, u"sv"_s, u"la"_s, u"ja"_s, u"ko"_s, u"ar"_s},
        {FacePalette::sky(), FacePalette::bio(), FacePalette::mono()}, FaceThemeBehavior::custom,
        FaceCadence::perSecond, WidgetTier::medium);
    return d;
}

// Weekdays run from Monday to Sunday and months from January; render computes its indices from
// this order. The flag at the end tells cells() whether to place each character on its own. It is
// off for Japanese and Korean, whose labels stay whole, and for Arabic, whose letters join and
// would lose their connected forms if drawn apart.
const QHash<QString, CircularCalendarFace::Lang>& CircularCalendarFace::languageTable()
{
    static const QHash<QString, Lang> table{
        {u"en"_s,
         Lang{{u"MON"_s, u"TUE"_s, u"WED"_s, u"THU"_s, u"FRI"_s, u"SAT"_s, u"SUN"_s},
              {u"JAN"_s, u"FEB"_s, u"MAR"_s, u"APR"_s, u"MAY"_s, u"JUN"_s,
               u"JUL"_s, u"AUG"_s, u"SEP"_s, u"OCT"_s, u"NOV"_s, u"DEC"_s},
              true}},
        {u"de"_s,
         Lang{{u"MO"_s, u"DI"_s, u"MI"_s, u"DO"_s, u"FR"_s, u"SA"_s, u"SO"_s},
              {u"JAN"_s, u"FEB"_s, u"MÄR"_s, u"APR"_s, u"MAI"_s, u"JUN"_s,
               u"JUL"_s, u"AUG"_s, u"SEP"_s, u"OKT"_s, u"NOV"_s, u"DEZ"_s},
              true}},
        {u"fr"_s,
         Lang{{u"LUN"_s, u"MAR"_s, u"MER"_s, u"JEU"_s, u"VEN"_s, u"SAM"_s, u"DIM"_s},
              {u"JAN"_s, u"FÉV"_s, u"MAR"_s, u"AVR"_s, u"MAI"_s, u"JUIN"_s,
               u"JUIL"_s, u"AOÛ"_s, u"SEP"_s, u"OCT"_s, u"NOV"_s, u"DÉC"_s},
              true}},
        {u"it"_s,
         Lang{{u"LUN"_s, u"MAR"_s, u"MER"_s, u"GIO"_s, u"VEN"_s, u"SAB"_s, u"DOM"_s},
              {u"GEN"_s, u"FEB"_s, u"MAR"_s, u"APR"_s, u"MAG"_s, u"GIU"_s,
               u"LUG"_s, u"AGO"_s, u"SET"_s, u"OTT"_s, u"NOV"_s, u"DIC"_s},
              true}},
        {u"es"_s,
         Lang{{u"LUN"_s, u"MAR"_s, u"MIÉ"_s, u"JUE"_s, u"VIE"_s, u"SÁB"_s, u"DOM"_s},
              {u"ENE"_s, u"FEB"_s, u"MAR"_s, u"ABR"_s, u"MAY"_s, u"JUN"_s,
               u"JUL"_s, u"AGO"_s, u"SEP"_s, u"OCT"_s, u"NOV"_s, u"DIC"_s},
              true}},
        {u"pt"_s,
         Lang{{u"SEG"_s, u"TER"_s, u"QUA"_s, u"QUI"_s, u"SEX"_s, u"SÁB"_s, u"DOM"_s},
              {u"JAN"_s, u"FEV"_s, u"MAR"_s, u"ABR"_s, u"MAI"_s, u"JUN"_s,
               u"JUL"_s, u"AGO"_s, u"SET"_s, u"OUT"_s, u"NOV"_s, u"DEZ"_s},
              true}},
        {u"nl"_s,
         Lang{{u"MAA"_s, u"DIN"_s, u"WOE"_s, u"DON"_s, u"VRI"_s, u"ZAT"_s, u"ZON"_s},
              {u"JAN"_s, u"FEB"_s, u"MRT"_s, u"APR"_s, u"MEI"_s, u"JUN"_s,
               u"JUL"_s, u"AUG"_s, u"SEP"_s, u"OKT"_s, u"NOV"_s, u"DEC"_s},
              true}},
        {u"sv"_s,
         Lang{{u"MÅN"_s, u"TIS"_s, u"ONS"_s, u"TOR"_s, u"FRE"_s, u"LÖR"_s, u"SÖN"_s},
              {u"JAN"_s, u"FEB"_s, u"MAR"_s, u"APR"_s, u"MAJ"_s, u"JUN"_s,
               u"JUL"_s, u"AUG"_s, u"SEP"_s, u"OKT"_s, u"NOV"_s, u"DEC"_s},
              true}},
        {u"la"_s,
         Lang{{u"LVN"_s, u"MAR"_s, u"MER"_s, u"IOV"_s, u"VEN"_s, u"SAT"_s, u"SOL"_s},
              {u"IAN"_s, u"FEB"_s, u"MAR"_s, u"APR"_s, u"MAI"_s, u"IVN"_s,
               u"IVL"_s, u"AVG"_s, u"SEP"_s, u"OCT"_s, u"NOV"_s, u"DEC"_s},
              true}},
        {u"ja"_s,
         Lang{{u"月"_s, u"火"_s, u"水"_s, u"木"_s, u"金"_s, u"土"_s, u"日"_s},
              {u"1月"_s, u"2月"_s, u"3月"_s, u"4月"_s, u"5月"_s, u"6月"_s,
               u"7月"_s, u"8月"_s, u"9月"_s, u"10月"_s, u"11月"_s, u"12月"_s},
              false}},
        {u"ko"_s,
         Lang{{u"월"_s, u"화"_s, u"수"_s, u"목"_s, u"금"_s, u"토"_s, u"일"_s},
              {u"1월"_s, u"2월"_s, u"3월"_s, u"4월"_s, u"5월"_s, u"6월"_s,
               u"7월"_s, u"8월"_s, u"9월"_s, u"10월"_s, u"11월"_s, u"12월"_s},
              false}},
        {u"ar"_s,
         Lang{{u"الاثنين"_s, u"الثلاثاء"_s, u"الأربعاء"_s, u"الخميس"_s, u"الجمعة"_s, u"السبت"_s, u"الأحد"_s},
              {u"يناير"_s, u"فبراير"_s, u"مارس"_s, u"أبريل"_s, u"مايو"_s, u"يونيو"_s,
               u"يوليو"_s, u"أغسطس"_s, u"سبتمبر"_s, u"أكتوبر"_s, u"نوفمبر"_s, u"ديسمبر"_s},
              false}},
    };
    return table;
}

// An unset language and an unknown code both end at English. The fallback is dereferenced without
// a check, so the "en" entry must stay in the table.
const CircularCalendarFace::Lang& CircularCalendarFace::lang(const std::optional<QString>& language)
{
    const QHash<QString, Lang>& table = languageTable();
    const auto found = table.constFind(language.value_or(u"en"_s));
    return found != table.constEnd() ? *found : *table.constFind(u"en"_s);
}

// Lays the labels out along a line measured in glyph widths, with a gap between neighbours, then
// scales that line to degrees. English weekdays take 7 * 3 widths plus 6 gaps of 0.55, 24.3 in
// all, so one width is about 11.1 degrees. Angles are relative to the middle of the whole row;
// render does the turning to today.
QList<CircularCalendarFace::Cell> CircularCalendarFace::cells(const QStringList& labels, bool split)
{
    constexpr double gap = 0.55;
    QList<qsizetype> widths;
    widths.reserve(labels.size());
    double total = 0;
    for (const QString& label : labels) {
        // A label that is not split counts as one width however long it is, so whole labels are
        // evenly spaced. The minimum of 1 gives even an empty label a place.
        const qsizetype width = split ? std::max<qsizetype>(userCharacterCount(label), 1) : 1;
        widths.append(width);
        total += double(width);
    }
    // There is one gap fewer than there are labels. An empty list makes the total negative here,
    // and the check below returns before anything is divided by it.
    total += gap * double(labels.size() - 1);
    if (labels.isEmpty() || total <= 0)
        return {};

    // The entries share 270 degrees centred on angle 0, leaving a quarter of the ring empty.
    const double unit = 270 / total;
    // Half the distance between the centres of the first and the last glyph; subtracting it puts
    // the row symmetrically around 0. With a total of 24.3 it is 11.65, so the first glyph sits at
    // about -129.4 degrees and the last at +129.4.
    const double e = (total - 1) / 2;
    QList<Cell> result;
    result.reserve(labels.size());
    double s = 0;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QStringList glyphTexts = split ? userCharacters(labels[i]) : QStringList{labels[i]};
        Cell cell;
        for (qsizetype k = 0; k < glyphTexts.size(); ++k)
            cell.glyphs.append(Glyph{(s + double(k) - e) * unit, glyphTexts[k]});
        // The middle of the label's own glyphs, which is the angle render brings to the top. In
        // the English weekdays, MON has its glyphs at positions 0, 1 and 2, so its centre is that
        // of the O.
        cell.center = (s + double(glyphTexts.size() - 1) / 2 - e) * unit;
        result.append(cell);
        s += double(widths[i]) + gap;
    }
    return result;
}

void CircularCalendarFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double W = size.width();
    const double H = size.height();
    if (!isDrawable(size))
        return;

    const double cx = W / 2;
    const double cy = H / 2;
    // Every length below is a share of the shorter side, so the face stays round and centred on a
    // canvas of any proportions.
    const double S = std::min(W, H);
    const double f = 0.03 * S;
    const double b = 0.052 * S;
    const FacePalette& palette = env.palette;

    const ClockTime clock(date, env.useUTC);
    const CalendarDay today = calendarDay(date, env.useUTC);

    // Laid out once: the rings only change with the language.
    static const QList<Cell> dayCells = cells(dayLabels(), true);
    const Lang& language = lang(env.language);
    // The rings below hold the addresses of these lists, so both must stay alive until the still
    // layer has been drawn.
    const QList<Cell> monthCells = cells(language.months, language.split);
    const QList<Cell> weekdayCells = cells(language.days, language.split);

    QList<Ring> rings;
    // The day and the month count from 1 while the cells count from 0, hence the subtraction here
    // and for the month ring.
    rings.append(Ring{0.435 * S, &dayCells, today.day - 1, palette.accent});
    // The compact widget leaves out the month ring; the other two keep their radii, so the space
    // between them stays empty.
    if (!env.widgetCompact)
        // Amber reads on the dark palettes; on the light Sky it is darkened,
        // keeping its hue, just enough to read where the pointer's amber needle
        // runs over the middle of the month.
        rings.append(Ring{0.35 * S, &monthCells, today.month - 1, shadedToRead(HorvexTheme::amber(), palette.background, 3.8)});
    // Converts the Sunday-first weekday to the Monday-first order of the labels: Sunday, 1,
    // becomes 6 and Monday, 2, becomes 0.
    rings.append(Ring{0.265 * S, &weekdayCells, (today.weekday + 5) % 7, palette.text});

    const Font dimFont = Font::system(f, FontWeight::medium, FontDesign::monospaced);
    const Font litFont = Font::system(f, FontWeight::bold, FontDesign::monospaced);
    // The other entries are faded against today's, but still read: a little over 3:1 on their
    // ring's band (type a few pixels tall, on a small widget, is held higher: its strokes fade).
    const Color band = palette.text.withOpacity(0.05);
    const Color dimColor =
        opaqueEnoughToRead(palette.text.withOpacity(0.22), band.over(palette.background), readingRatioAt(f));

    // The rings, the pointer and the dial's ticks change with the day alone:
    // kept as one picture; the hands are drawn over it.
    struct DayTag;
    using DayKey = std::tuple<int, int, int, QString, bool, QRgb, QRgb>;
    // Day, language, compact form and two palette colours identify the picture, the colours as
    // packed integers that compare exactly. No hour, minute or second is part of the key, so
    // nothing that moves with the time may be drawn inside the lambda.
    const DayKey dayKey{today.day, today.month, today.weekday, env.language.value_or(QString()), env.widgetCompact,
                        palette.text.toQColor().rgba(), palette.accent.toQColor().rgba()};
    // The dial's radius, shared by the ticks in the still layer and the hands outside it. It stays
    // clear of the weekday ring, whose band begins at 0.265 - 0.026 = 0.239 of S.
    const double R = 0.189 * S;
    drawStillLayer<DayTag, DayKey>(context, size, dayKey, [&](GraphicsContext& still) {
        for (const Ring& ring : rings) {
            const double r = ring.radius;
            still.stroke(Path::circle(PointF(cx, cy), r), Shading::color(band), b);
            const QList<Cell>& ringCells = *ring.cells;
            if (ringCells.isEmpty())
                continue;
            // Guards the lookup that follows, should a list be shorter than the calendar expects.
            const qsizetype lit = std::clamp<qsizetype>(ring.today, 0, ringCells.size() - 1);
            const double ref = ringCells[lit].center;
            for (qsizetype i = 0; i < ringCells.size(); ++i) {
                const bool isLit = i == lit;
                for (const Glyph& glyph : ringCells[i].glyphs) {
                    // Subtracting today's centre turns the whole ring so that this entry lands on
                    // 0. The entries span less than 270 degrees, so even with the first or last
                    // one lit the two ends of the row do not meet.
                    const double d = glyph.angle - ref;
                    // Angle 0 has to mean the top, but cosine and sine start at the right and y
                    // grows downwards, so a quarter turn is taken off: d = 0 gives the point (cx,
                    // cy - r).
                    const double radians = (d - 90) * pi / 180;
                    // Turned with its position so that each glyph's top points outwards.
                    still.drawLayer([&](GraphicsContext& g) {
                        // Moving comes before rotating, so the glyph turns about its own place on
                        // the ring; in the other order its position would swing around the canvas
                        // origin.
                        g.translateBy(cx + r * std::cos(radians), cy + r * std::sin(radians));
                        g.rotate(d * pi / 180);
                        if (isLit) {
                            g.addFilter(Filter::shadow(ring.lit.withOpacity(0.85), 0.5 * f));
                            g.draw(Text(glyph.text).font(litFont).foregroundColor(ring.lit), PointF(0, 0));
                        } else {
                            g.draw(Text(glyph.text).font(dimFont).foregroundColor(dimColor), PointF(0, 0));
                        }
                    });
                }
            }
        }

        // The pointer over today's entries: a glowing amber triangle and a fading needle.
        const Color amber = HorvexTheme::amber();
        // The pointer stands just inside the canvas: on the shorter side's edge its
        // upper half would be cut off by the top of a landscape or square canvas.
        const double yT = cy - 0.485 * S;
        still.drawLayer([&](GraphicsContext& layer) {
            layer.addFilter(Filter::shadow(amber.withOpacity(0.8), 0.018 * S));
            Path triangle;
            // The tip points down and ends at 0.471 of S above the centre, just outside the day
            // ring's outer edge at 0.461. The base lies at 0.497, which leaves 0.003 of S to the
            // edge of the shorter side.
            triangle.move(PointF(cx, yT + 0.014 * S));
            triangle.addLine(PointF(cx - 0.018 * S, yT - 0.012 * S));
            triangle.addLine(PointF(cx + 0.018 * S, yT - 0.012 * S));
            triangle.closeSubpath();
            layer.fill(triangle, Shading::color(amber));
        });
        // The needle runs from 0.47 to 0.2 of S above the centre, across all the rings and ending
        // just short of the dial. The gradient uses the same two heights, so it reaches full
        // transparency exactly where the rectangle ends; change them together.
        still.fill(Path(RectF(cx - 0.002 * S, cy - 0.47 * S, 0.004 * S, 0.27 * S)),
                     Shading::linearGradient(Gradient({amber.withOpacity(0.28), amber.withOpacity(0)}),
                                             PointF(cx, cy - 0.47 * S), PointF(cx, cy - 0.2 * S)));

        // The analog clock in the middle.
        Path majorTicks, minorTicks;
        for (int i = 0; i < 60; ++i) {
            // The quarter turn puts i = 0 at twelve o'clock; i = 15 then has angle 0 and points
            // right, to three.
            const double theta = i * pi / 30 - pi / 2;
            const bool major = i % 5 == 0;
            const double L = (major ? 0.11 : 0.06) * R;
            Path& ticks = major ? majorTicks : minorTicks;
            ticks.move(PointF(cx + (R - L) * std::cos(theta), cy + (R - L) * std::sin(theta)));
            ticks.addLine(PointF(cx + R * std::cos(theta), cy + R * std::sin(theta)));
        }
        still.stroke(minorTicks, Shading::color(palette.text.withOpacity(0.22)), 1);
        still.stroke(majorTicks, Shading::color(palette.text.withOpacity(0.85)), 2);
    });

    const double second = clock.second;
    const double minute = clock.minute;
    const double hour = clock.hour % 12;
    // Draws on the outer context, not the still layer, because the hands move with the time. The
    // angle is measured clockwise from the right, so callers subtract pi / 2 to start at twelve.
    auto hand = [&](double angle, double length, Color color, double width) {
        Path path;
        path.move(PointF(cx, cy));
        path.addLine(PointF(cx + length * std::cos(angle), cy + length * std::sin(angle)));
        const StrokeStyle style = StrokeStyle::round(width);
        context.stroke(path, Shading::color(color), style);
    };
    // Minutes and seconds are carried into the hour, so the hand creeps between the numerals: at
    // 3:30:00 it stands at 3.5 * 30 = 105 degrees past twelve. The lower bound on the width keeps
    // the hand visible on a small widget.
    hand(((second / 60 + minute) / 60 + hour) * pi / 6 - pi / 2, 0.52 * R, palette.text.withOpacity(0.92),
         std::max(0.06 * R, 2.0));
    // The seconds move this hand too: at 30 seconds it stands halfway between two minute ticks.
    hand((second / 60 + minute) * pi / 30 - pi / 2, 0.78 * R, palette.text.withOpacity(0.72),
         std::max(0.045 * R, 1.5));
    hand(second * pi / 30 - pi / 2, 0.82 * R, palette.accent, std::max(0.02 * R, 1.0));

    // Filled last, so that it covers the point where the three hands meet.
    const double dot = std::max(0.06 * R, 3.0);
    context.fill(Path::circle(PointF(cx, cy), dot), Shading::color(palette.accent));
}

} // namespace horvex
