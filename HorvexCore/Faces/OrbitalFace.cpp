/*
 * Draws a clock as nine nested elliptical rings, each with an arc that starts at the top and runs
 * clockwise over the elapsed part of its cycle, and puts the time and date as text below unless
 * the widget is compact. For a frame, one Geometry is worked out from the canvas and nine
 * fractions from the date; ring index ties together colour, radius and fraction throughout.
 * Background, tracks and the five outer arcs come from an image kept per drawing thread, and the
 * four inner arcs are then stroked over it.
 */
#include "Faces/OrbitalFace.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/ThreadKept.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

namespace {
constexpr double pi = std::numbers::pi;
} // namespace

const FaceDescriptor& OrbitalFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("orbital"), QStringLiteral("Orbital"),
        QStringLiteral("Nine concentric orbits track the second, minute, day, week, season, and year at once."), {}, {},
        {FacePalette::deepSpace(), FacePalette::paper()}, FaceThemeBehavior::custom, FaceCadence::continuous,
        WidgetTier::medium);
    return d;
}

const std::array<OrbitalFace::Ring, 9>& OrbitalFace::rings()
{
    // Row order must match the indices filled by fractions(), innermost ring first. The number
    // sets only how many ticks are drawn; fractions() has its own divisors, so changing one here
    // leaves the arc as it was.
    static const std::array<Ring, 9> table{{
        {60, Color(0.85, 0.27, 0.17)},
        {60, Color(0.88, 0.41, 0.23)},
        {24, Color(0.91, 0.6, 0.24)},
        {7, Color(0.17, 0.44, 0.85)},
        {53, Color(0.25, 0.56, 0.82)},
        {12, Color(0.35, 0.66, 0.78)},
        {4, Color(0.11, 0.54, 0.36)},
        {4, Color(0.23, 0.63, 0.42)},
        {12, Color(0.43, 0.71, 0.53)},
    }};
    return table;
}

// Each of the first four values carries the one before it, so those arcs glide: at 18:30:00 the
// day ring is (18 + 0.5) / 24 = 0.771. The other five use whole days or months only, which is what
// lets stillPart() keep them until the date changes. If no reading is available the defaults stand
// for 1 January at midnight, giving zeros except 1/365 in the last ring.
std::array<double, 9> OrbitalFace::fractions(Date date, bool useUTC)
{
    int hour = 0, minute = 0, second = 0, weekday = 1, month = 1, day = 1;
    double nano = 0;
    std::optional<int> weekOfYear;
    int daysInMonth = 30, dayOfYear = 1, daysInYear = 365;
    if (const auto dt = ClockTime::reading(date, useUTC)) {
        const QDate d = dt->date();
        const QTime t = dt->time();
        hour = t.hour();
        minute = t.minute();
        second = t.second();
        const double frac = date.fractionOfSecond();
        nano = std::floor(frac * 1e9);
        // Qt counts Monday as 1 to Sunday as 7, so the remainder turns Sunday into 1 and Saturday
        // into 7.
        weekday = d.dayOfWeek() % 7 + 1;  // 1 is Sunday
        month = d.month();
        day = d.day();
        daysInMonth = d.daysInMonth();
        dayOfYear = d.dayOfYear();
        daysInYear = d.daysInYear();
        // Weeks start on Sunday and week 1 is the one holding 1 January, so the last
        // days of December can already belong to week 1 of the next year.
        const int jan1 = QDate(d.year(), 1, 1).dayOfWeek() % 7;
        const int nextJan1Ordinal = daysInYear + 1;
        // Day-of-year of this week's Sunday; it can be zero or negative in early January. For
        // Sunday 29 December 2024 it is 364, and 364 + 6 reaches 367, the ordinal of the next 1
        // January, so the week is 1. Otherwise jan1 pads the count: 2025 began on a Wednesday (3),
        // so 4 January gives 6 / 7 + 1 = 1 and 5 January gives 7 / 7 + 1 = 2.
        const int weekStart = dayOfYear - (weekday - 1);
        if (weekStart + 6 >= nextJan1Ordinal)
            weekOfYear = 1;
        else
            weekOfYear = (dayOfYear - 1 + jan1) / 7 + 1;
    }
    const int wd = std::max(weekday - 1, 0);
    const int m0 = std::max(month - 1, 0);
    const int dd = std::max(day - 1, 0);
    std::array<double, 9> f{};
    f[0] = (second + nano / 1e9) / 60.0;
    f[1] = (minute + f[0]) / 60.0;
    f[2] = (hour + f[1]) / 24.0;
    f[3] = (wd + f[2]) / 7.0;
    f[4] = ((weekOfYear ? std::max(*weekOfYear - 1, 0) : 0) + wd / 7.0) / 53.0;
    // Day of month is scaled by that month's own length, so each month fills exactly a twelfth: 16
    // April is (15 / 30 + 3) / 12 = 0.292.
    f[5] = (double(dd) / daysInMonth + m0) / 12.0;
    // The first division is a whole-number one and picks the quarter; the second adds the months
    // passed within it. May gives (1 + 1/3) / 4 = 0.333.
    f[6] = (m0 / 3 + (m0 % 3) / 3.0) / 4.0;
    // Seasons are whole months with December first, so this ring is empty in December, not
    // January. March gives (1 + 0) / 4 = 0.25 and November (3 + 2/3) / 4 = 0.917.
    const int season = (m0 == 11 || m0 <= 1) ? 0 : m0 <= 4 ? 1 : m0 <= 7 ? 2 : 3;
    f[7] = (season + ((m0 + 1) % 3) / 3.0) / 4.0;
    // Today counts as elapsed here, unlike in the other rings, so the arc is a full turn on the
    // last day of the year.
    f[8] = double(std::max(dayOfYear, 1)) / daysInYear;
    return f;
}

QString OrbitalFace::timeText(Date date, bool useUTC, bool twelveHour)
{
    const ClockTime t(date, useUTC);
    // The 12-hour form leaves the hour unpadded and carries no morning or afternoon marker.
    if (twelveHour)
        return QString::asprintf("%d:%02d:%02d", t.displayHour(true), t.minute, t.second);
    return QString::asprintf("%02d:%02d:%02d", t.hour, t.minute, t.second);
}

QString OrbitalFace::dateText(Date date, bool useUTC)
{
    // The zeros remain when there is no reading, and the text then shows a date of all zeros.
    int year = 0, month = 0, day = 0;
    if (const auto dt = ClockTime::reading(date, useUTC)) {
        year = dt->date().year();
        month = dt->date().month();
        day = dt->date().day();
    }
    return QString::asprintf("%04d \u00B7 %02d \u00B7 %02d", year, month, day);
}

namespace {

struct Geometry {
    double cx, cy, R, r0, e, tk;
    // Squashing only the vertical part by e makes the ellipse. Callers subtract pi / 2 so that
    // angle zero lies at the top.
    PointF at(double radius, double a) const { return PointF(cx + radius * std::cos(a), cy + radius * e * std::sin(a)); }
    // Nine rings have eight gaps, so index 0 lands on r0 and index 8 on R.
    double radius(int i) const { return r0 + i * (R - r0) / 8; }
    static double lineWidth(int i, double R) { return std::max((i == 8 ? 0.018 : 0.014) * R, 1.5); }
};

// A ring's faint track and its ticks.
void drawTrack(GraphicsContext& context, const Geometry& g, int i)
{
    const OrbitalFace::Ring& ring = OrbitalFace::rings()[size_t(i)];
    const double ri = g.radius(i);
    Path track;
    // The 121st point falls on the first, which closes the loop without a separate call.
    for (int j = 0; j <= 120; ++j) {
        const PointF p = g.at(ri, 2 * pi * j / 120 - pi / 2);
        if (j == 0)
            track.move(p);
        else
            track.addLine(p);
    }
    context.stroke(track, Shading::color(ring.color.withOpacity(0.18)), Geometry::lineWidth(i, g.R));
    const int n = std::min(ring.divisor, 60);
    if (n > 0) {
        Path ticks;
        for (int j = 0; j < n; ++j) {
            const double a = 2 * pi * j / n - pi / 2;
            ticks.move(g.at(ri - g.tk, a));
            ticks.addLine(g.at(ri + g.tk, a));
        }
        context.stroke(ticks, Shading::color(ring.color.withOpacity(0.24)), 0.7);
    }
}

// The glowing arc of the elapsed fraction, ending in a dot.
void drawArc(GraphicsContext& context, const Geometry& g, int i, double fraction)
{
    const OrbitalFace::Ring& ring = OrbitalFace::rings()[size_t(i)];
    const double ri = g.radius(i);
    const double lw = Geometry::lineWidth(i, g.R);
    const double fi = std::clamp(fraction, 0.0, 1.0);
    // Steps stay near three degrees whatever the arc's length: a half turn takes 60. The 0.01
    // floor keeps the count above zero, since it divides the angle below; at fraction 0 the points
    // all meet at the top and the dot marks the start.
    int count = int(std::ceil(120 * std::max(fi, 0.01)));
    if (count < 3)
        count = 2;
    Path arc;
    for (int j = 0; j <= count; ++j) {
        const PointF p = g.at(ri, 2 * pi * fi * j / count - pi / 2);
        if (j == 0)
            arc.move(p);
        else
            arc.addLine(p);
    }
    const PointF tip = g.at(ri, 2 * pi * fi - pi / 2);
    const double dot = 0.78 * lw;
    context.drawLayer([&](GraphicsContext& layer) {
        layer.addFilter(Filter::shadow(ring.color.withOpacity(0.65), 2.4 * lw, 0, 0));
        layer.stroke(arc, Shading::color(ring.color.withOpacity(0.92)), lw);
        layer.fill(Path::ellipse(RectF(tip.x() - dot, tip.y() - dot, 2 * dot, 2 * dot)), Shading::color(ring.color));
    });
}

// Everything that moves at most once a day: the background, every track and
// tick, and the arcs of the week-of-year ring outwards. Each drawing thread keeps
// the last one, so a frame draws only the four inner arcs, whose glows are the
// small ones. (The inner arcs then lie over the outer tracks rather than under
// them; only the far edge of a glow touches a neighbouring track.)
struct StillPart {
    // All fields but the image form the key it was drawn with.
    QSizeF size;
    Color background;
    bool compact = false;
    std::array<double, 5> slow{};
    Image image;
};

// The geometry is not compared because render() derives it entirely from W, H and compact, which
// are; a new input to it would have to join the key. The returned reference is to this thread's
// kept copy, which a later call with other arguments redraws.
const Image& stillPart(double W, double H, const Geometry& g, Color background, bool compact,
                       const std::array<double, 9>& f)
{
    thread_local ThreadKept<StillPart> cacheKept;
    StillPart& cache = *cacheKept;
    const std::array<double, 5> slow{f[4], f[5], f[6], f[7], f[8]};
    if (cache.image.isNull() || cache.size != QSizeF(W, H) || !(cache.background == background)
        || cache.compact != compact || cache.slow != slow) {
        // A point a pixel; a canvas larger than any screen has no still part.
        const bool makeable = W > 0 && H > 0 && W <= 16384 && H <= 16384;
        const double scale = 1.0;
        QImage pixels(makeable ? int(std::ceil(W)) : 0, makeable ? int(std::ceil(H)) : 0,
                      QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it has to be cleared before drawing.
        pixels.fill(Qt::transparent);
        {
            // The enclosing block ends this context before its pixel buffer is moved into the
            // Image.
            GraphicsContext context(pixels, scale);
            context.fill(Path(RectF(0, 0, W, H)), Shading::color(background));
            for (int i = 0; i < 9; ++i)
                drawTrack(context, g, i);
            // Starts where the loop in render() stops; moving a ring between the two also means
            // changing what slow holds.
            for (int i = 4; i < 9; ++i)
                drawArc(context, g, i, f[size_t(i)]);
        }
        cache.image = Image(std::move(pixels));
        cache.size = QSizeF(W, H);
        cache.background = background;
        cache.compact = compact;
        cache.slow = slow;
    }
    return cache.image;
}

} // namespace

void OrbitalFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double W = size.width();
    const double H = size.height();
    const Color background = env.vibrant ? Color::black() : env.palette.background;
    const Color textColor = env.vibrant ? Color::white() : env.palette.text;

    Geometry g;
    g.cx = 0.5 * W;
    g.cy = (env.widgetCompact ? 0.5 : 0.43) * H;
    // The smaller limit wins, so the rings fit both ways: a 400 by 300 canvas gives min(102, 184)
    // = 102, and the full layout leaves the lower part for text.
    g.R = std::min((env.widgetCompact ? 0.43 : 0.34) * H, 0.46 * W);
    g.r0 = 0.19 * g.R;
    // Wider canvases get flatter rings, within limits: 400 by 300 gives 0.54, while tall ones stop
    // at 0.78.
    g.e = std::clamp(0.72 * H / std::max(W, 1.0), 0.52, 0.78);
    g.tk = std::max(0.01 * g.R, 1.5);

    const std::array<double, 9> f = fractions(date, env.useUTC);
    // This must come first, as it paints the background over the whole canvas.
    context.draw(stillPart(W, H, g, background, env.widgetCompact, f), RectF(0, 0, W, H));
    for (int i = 0; i < 4; ++i)
        drawArc(context, g, i, f[size_t(i)]);

    if (env.widgetCompact)
        return;
    const double s = std::min(W, H);
    context.draw(Text(timeText(date, env.useUTC, env.twelveHour))
                     .font(Font::system(std::max(0.075 * s, 20.0), FontWeight::semibold, FontDesign::monospaced))
                     .foregroundColor(textColor.withOpacity(0.94)),
                 PointF(0.5 * W, 0.83 * H), UnitPoint::center());
    context.draw(Text(dateText(date, env.useUTC))
                     .font(Font::system(std::max(0.025 * s, 9.0), FontWeight::medium, FontDesign::monospaced))
                     .foregroundColor(textColor.withOpacity(0.55)),
                 PointF(0.5 * W, 0.89 * H), UnitPoint::center());
}

} // namespace horvex
