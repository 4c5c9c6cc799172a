/*
 * Draws a turning globe in monospaced characters with a UTC clock and, in the full layout, the
 * local times of eight cities. phase() turns the instant into a rotation angle, and frame() turns
 * that angle into rows of characters by looking up each point of the visible disc in a land mask
 * and lighting it. render() works out the layout, shrinks it where it would overrun the canvas,
 * and draws everything in one layer. No state passes from frame to frame: the mask, ramp and city
 * zones are built on first use and only read afterwards.
 */
#include "Faces/AsciiGlobeFace.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

// The strings in landMask() must match these sizes. 180 / 60 and 360 / 120 both give 3, so a cell
// spans the same number of degrees in latitude and longitude.
constexpr int maskRows = 60;
constexpr int maskColumns = 120;

// The world at 3° a cell, equirectangular: row 0 is the band south of the north
// pole, column 0 the band east of 180° W; "#" is land. Traced by hand from the
// continents' outlines; Antarctica fills every row south of 63° S.
const std::vector<std::vector<bool>>& landMask()
{
    // Parsed on the first call and kept for the life of the program. A function-local static is
    // initialised once even when several threads arrive together.
    static const std::vector<std::vector<bool>> mask = [] {
        // The size is fixed by maskRows: a row too many does not compile, while a row too few
        // would leave a null pointer for the loop below to read.
        static const char* const rows[maskRows] = {
        "........................................................................................................................",
        "........................................................................................................................",
        "...............................#########################................................................................",
        "........................####..##########################........#####......................###..........................",
        "....................##############..##################..........###............####......#########........####..........",
        "..................#########.######......##############........................###..####################...##............",
        "#....######################.#.########....###########.............#####.......#..#####################################..",
        "###.###################################...#########..##.........#########.##############################################",
        "###.#############################.#####...######....####.......#########################################################",
        ".....#########################....####.....###...............#####.####################################################.",
        "......###.....###############.....#####...................#..#####.################################################.....",
        ".....##.........#################.######.................###..############################################......###.....",
        ".................#########################..............####################################################....#.......",
        ".............#############################.................##########################################......#............",
        "..................#########################................###############################################.#............",
        "..................#####################..................#############...###.############################..##...........",
        "..................##################.....................####...#############.##########################..#.............",
        "...................################......................#######...#.##################################..##.............",
        "...................################......................#######........#############################.#####.............",
        ".....................############.......................#############################################...................",
        ".....................#########..#.......................#############################################...................",
        "......................######....##.....................#############################################....................",
        "........................####....###...................##########################...################.#...................",
        "........#................######...###.................##########################....#####..######.......................",
        "..........................######......................###################.#####.....####...#####....#...................",
        ".............................####.....................#######################.......###.....#####...#...................",
        "...............................##.######...............######################........##.....####.....#..................",
        "................................#########...............#####################.........#......#.......#..................",
        "..................................#########..............###..##############................###...##....................",
        ".................................###########...................#############.................##.#####.#.................",
        ".................................###############...............###########..................###.######.#######..........",
        ".................................###############................##########....................##.####.#.#####.#.........",
        ".................................################...............##########.....................###.###....####..........",
        "..................................##############................##########.........................###.......#..........",
        "..................................##############................##########..#.........................####.#............",
        "...................................############.................#########..##........................########...........",
        "....................................###########.................########..###......................##########...........",
        "....................................###########.................########..##......................############.....#....",
        "....................................#########....................#######...#......................#############.........",
        "....................................########.....................######...........................##############........",
        "....................................#######.......................####............................#############.........",
        "...................................#######........................###.............................####...######.........",
        "...................................######.................................................................####........##",
        "...................................#####....................................................................##.......##.",
        "...................................####.....................................................................##......##..",
        "...................................###..............................................................................#...",
        "...................................###.............................................#....................................",
        "...................................###..#...............................................................................",
        "....................................##..................................................................................",
        "........................................................................................................................",
        "........................................................................................................................",
        "########################################################################################################################",
        "########################################################################################################################",
        "########################################################################################################################",
        "########################################################################################################################",
        "########################################################################################################################",
        "########################################################################################################################",
        "########################################################################################################################",
        "########################################################################################################################",
        "########################################################################################################################",
        };
        std::vector<std::vector<bool>> cells;
        cells.reserve(maskRows);
        for (const char* row : rows) {
            std::vector<bool> line;
            line.reserve(maskColumns);
            // A row becomes as long as its string. isLand() takes the column count from the first
            // row, so a shorter row further down would be indexed past its end.
            for (const char* c = row; *c; ++c)
                line.push_back(*c == '#');
            cells.push_back(std::move(line));
        }
        return cells;
    }();
    return mask;
}

// The zone of an identifier, or nothing when the identifier names none (Qt takes
// an empty one for the system zone, which is not what an empty name means).
std::optional<QTimeZone> zoneNamed(const QString& zoneID)
{
    // Trimming serves this test alone: an identifier that has text goes to Qt as it stands,
    // surrounding spaces included.
    if (zoneID.trimmed().isEmpty())
        return std::nullopt;
    QTimeZone zone(zoneID.toUtf8());
    return zone.isValid() ? std::optional<QTimeZone>(zone) : std::nullopt;
}

// A city's label with its zone already looked up. An empty zone means the identifier named none,
// which localTimeText() shows as dashes.
struct CityCalendar {
    QString name;
    std::optional<QTimeZone> zone;
};

const QList<CityCalendar>& cityCalendars()
{
    // Looking up zones by name once here spares cityTimes() that work on each frame. The order of
    // cities() is kept, and render() relies on it when it pairs the two lists by index.
    static const QList<CityCalendar> calendars = [] {
        QList<CityCalendar> list;
        for (const AsciiGlobeFace::City& city : AsciiGlobeFace::cities())
            list.append({city.name, zoneNamed(city.zoneID)});
        return list;
    }();
    return calendars;
}

// The instant in a zone, or nothing when it has no calendar reading.
std::optional<QDateTime> inZone(Date date, const QTimeZone& zone)
{
    // Refuses infinities, NaN and instants more than 9.0e12 seconds from 1970, roughly 285,000
    // years. Callers get an empty result and choose their own fallback.
    if (!date.isFinite() || std::abs(date.unixSeconds()) > 9.0e12)
        return std::nullopt;
    const QDateTime dt = date.toQDateTime().toTimeZone(zone);
    return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
}

// These are the ramp's two faintest visible marks, the middle dot and the long dash. render()
// splits each row by this test, so a change to asciiRamp() has to be matched here.
bool isDim(QChar c) { return c == QChar(0x00B7) || c == QChar(0x2014); }

} // namespace

const FaceDescriptor& AsciiGlobeFace::descriptor()
{
    static const FaceDescriptor d(u"ascii-globe"_s, u"ASCII World Clock"_s, u"A globe, a clock, and nostalgia."_s, {},
                                  {}, {FacePalette::mono(), FacePalette::bio(), FacePalette::sodium()},
                                  FaceThemeBehavior::custom, FaceCadence::continuous, WidgetTier::large);
    return d;
}

const std::array<QChar, 9>& AsciiGlobeFace::asciiRamp()
{
    // Ordered from dark to bright and indexed by frame() with intensity times 9. The three leading
    // blanks keep the dimmest parts of the disc empty; sea reaches index 3 at most, so the marks
    // from the dash upwards appear on land alone.
    static const std::array<QChar, 9> ramp{QChar(' '),    QChar(' '), QChar(' '), QChar(0x00B7), QChar(0x2014),
                                           QChar('+'),    QChar('='), QChar('#'), QChar('#')};
    return ramp;
}

const QList<AsciiGlobeFace::City>& AsciiGlobeFace::cities()
{
    static const QList<City> list{
        {u"SF"_s, u"America/Los_Angeles"_s}, {u"CHI"_s, u"America/Chicago"_s},  {u"NYC"_s, u"America/New_York"_s},
        {u"LDN"_s, u"Europe/London"_s},      {u"BER"_s, u"Europe/Berlin"_s},     {u"DXB"_s, u"Asia/Dubai"_s},
        {u"TYO"_s, u"Asia/Tokyo"_s},         {u"SYD"_s, u"Australia/Sydney"_s}};
    return list;
}

// The angle is computed from the instant itself rather than advanced per frame, so skipped or
// repeated frames cannot make the globe drift. With reduced motion it is the same angle for every
// date.
double AsciiGlobeFace::phase(Date date, bool reducedMotion)
{
    if (reducedMotion)
        return frozenPhase;
    // fmod keeps the sign of its first operand, so the result may lie anywhere between -2π and 2π;
    // frame() wraps the longitude it adds this to. An infinite date gives NaN here, which isLand()
    // answers with false, leaving a globe of sea.
    return std::fmod(frozenPhase - rotationSpeed * date.unixSeconds(), 2 * std::numbers::pi);
}

bool AsciiGlobeFace::isLand(double latDeg, double lonDeg)
{
    // A coordinate that is not a number is nowhere, so not land.
    if (!std::isfinite(latDeg) || !std::isfinite(lonDeg))
        return false;
    const auto& mask = landMask();
    const int R = int(mask.size());
    const int C = int(mask.front().size());
    // Latitude 51.5, longitude -0.1 gives 60 * 38.5 / 180 = 12.8 and 120 * 179.9 / 360 = 59.97, so
    // row 12, column 59, which is land. The clamp catches the far edges: latitude -90 would give
    // row 60 and longitude 180 column 120, one past the end. Clamping while still in double also
    // keeps huge coordinates from overflowing the cast.
    const double rowAt = std::clamp(std::trunc(R * (90 - latDeg) / 180), 0.0, double(R - 1));
    const double columnAt = std::clamp(std::trunc(C * (lonDeg + 180) / 360), 0.0, double(C - 1));
    return mask[size_t(rowAt)][size_t(columnAt)];
}

// Looks straight at a sphere that fills the grid: each cell centre inside the disc is projected
// back onto the near surface, turned by the phase, looked up as land or sea, and lit. Cells
// outside the disc stay blank, and each line has exactly `cols` characters, which render() needs
// to keep columns aligned. An empty list comes back for a grid without cells.
QStringList AsciiGlobeFace::frame(double phase, int cols, int rows)
{
    QStringList lines;
    if (cols <= 0 || rows <= 0)
        return lines;
    const auto& ramp = asciiRamp();
    // The light comes from (0.1, 0.1, 1): slightly right of and below the viewer.
    constexpr double lz = 0.9901475429766744, lxy = 0.09901475429766743;
    constexpr double toDegrees = 180 / std::numbers::pi;
    lines.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        QString line(cols, QChar(' '));
        // Sampling at cell centres keeps the grid symmetric and v strictly between -1 and 1; with
        // two rows v is -0.5 and 0.5. v grows downwards, hence the minus sign in the latitude.
        const double v = (i + 0.5) / rows * 2 - 1;
        for (int j = 0; j < cols; ++j) {
            const double u = (j + 0.5) / cols * 2 - 1;
            // The squared distance from the disc's centre. Past 1 there is no surface to hit, and
            // the square root below would be of a negative number.
            const double rr = u * u + v * v;
            if (rr > 1)
                continue;
            // The height of the surface towards the viewer: 1 at the middle of the disc, 0 at its
            // rim.
            const double z = std::sqrt(1 - rr);
            const double lat = std::asin(-v) * toDegrees;
            // atan2(u, z) is the angle east of the middle of the disc, so the phase is the
            // longitude that faces the viewer. fmod leaves a value between -360 and 360, and one
            // correction then brings it into -180...180: 200 becomes -160. Without it isLand()
            // would clamp everything past 180 to the last column.
            double lon = std::fmod((std::atan2(u, z) + phase) * toDegrees, 360);
            if (lon > 180)
                lon -= 360;
            if (lon < -180)
                lon += 360;
            const bool land = isLand(lat, lon);
            // The dot product of the surface normal (u, v, z) with the light's unit vector, so it
            // is at most 1. Towards the upper left rim it turns negative, where the surface faces
            // away from the light, and is cut to 0.
            const double shade = std::max(0.0, lz * z + lxy * u + lxy * v);
            // Land runs from 0.32 to 0.98 and sea from 0.1 to 0.4. In full light land gives 0.98 *
            // 9 = 8.82, index 8, a "#", while sea gives 3.6, index 3, a dot. Land with no light
            // gives 2.88, index 2, so it fades to blank at the dark rim.
            const double intensity = land ? 0.32 + 0.66 * shade : 0.1 + 0.3 * shade;
            const int k = std::clamp(int(std::trunc(intensity * 9)), 0, 8);
            line[j] = ramp[size_t(k)];
        }
        lines.append(line);
    }
    return lines;
}

QString AsciiGlobeFace::localTimeText(const std::optional<QTimeZone>& zone, Date date)
{
    // Dashes stand for an unknown zone. A known zone whose instant has no calendar reading shows
    // 00:00 instead.
    if (!zone)
        return u"--:--"_s;
    const auto dt = inZone(date, *zone);
    const int hour = dt ? dt->time().hour() : 0;
    const int minute = dt ? dt->time().minute() : 0;
    return QString::asprintf("%02d:%02d", hour, minute);
}

QList<AsciiGlobeFace::CityTime> AsciiGlobeFace::cityTimes(Date date)
{
    QList<CityTime> times;
    for (const CityCalendar& c : cityCalendars())
        times.append({c.name, localTimeText(c.zone, date)});
    return times;
}

// Formats the offset in force at the given instant, so a zone with daylight saving changes its
// text during the year: New York reads UTC-5 in winter and UTC-4 in summer. An unknown zone, an
// instant without a calendar reading and an offset of zero all give plain "UTC".
QString AsciiGlobeFace::offsetString(const QString& zoneID, Date at)
{
    const std::optional<QTimeZone> zone = zoneNamed(zoneID);
    if (!zone)
        return u"UTC"_s;
    const auto dt = inZone(at, *zone);
    const int s = dt ? dt->offsetFromUtc() : 0;
    if (s == 0)
        return u"UTC"_s;
    // Integer division drops the remainder towards zero, so -25200 s gives -7 and prints "UTC-7",
    // while 20700 s gives 5 hours and 345 % 60 = 45 minutes, "UTC+5:45".
    const int hours = s / 3600;
    const int minutes = (std::abs(s) / 60) % 60;
    if (minutes == 0)
        return QString::asprintf("UTC%+d", hours);
    // The sign comes from the offset itself, so that less than an hour west of
    // Greenwich still reads as west ("UTC-0:30").
    return QString::asprintf("UTC%c%d:%02d", s < 0 ? '-' : '+', std::abs(hours), minutes);
}

QString AsciiGlobeFace::utcDateLine(Date date)
{
    static const char* const weekdays[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    static const char* const months[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                           "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Empty for an instant without a calendar reading; the fallbacks below then print "SUN, 01 JAN
    // 0".
    const auto dt = inZone(date, ClockTime::calendar(true));
    // Qt counts weekdays from Monday (1) to Sunday (7); the table starts on Sunday.
    const int weekday = dt ? dt->date().dayOfWeek() % 7 + 1 : 1;
    const int month = dt ? dt->date().month() : 1;
    const int day = dt ? dt->date().day() : 1;
    const int year = dt ? dt->date().year() : 0;
    return QString::asprintf("%s, %02d %s %d \u00B7 UTC", weekdays[(weekday - 1 + 7) % 7], day,
                             months[(month - 1 + 12) % 12], year);
}

void AsciiGlobeFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double w = size.width();
    const double h = size.height();
    if (!isDrawable(size))
        return;
    const FacePalette& palette = env.palette;
    const auto mono = [](double size, FontWeight weight) { return Font::system(size, weight, FontDesign::monospaced); };
    const Color secondary = palette.text.withOpacity(0.55);
    // A city's offset from UTC, the quietest line that is still read.
    const Color offsetColor = palette.text.withOpacity(0.45);

    // Height set aside under the globe for the compact widget's two lines of text. On a 200 by 200
    // canvas f is 44 and the globe is 0.9 * 156 = 140.4 wide, leaving 7.8 above it.
    const double f = env.widgetCompact ? 0.22 * std::min(w, h) : 0.0;
    // The full layout limits the globe by height first, to leave room for the clock above and the
    // cities below; on a narrow canvas the width takes over.
    const double g = env.widgetCompact ? 0.9 * std::min(h - f, w) : std::min(0.56 * h, 0.92 * w);
    const double x0 = w / 2 - g / 2;
    // The top edge of the globe. Half of f lifts the globe above the canvas centre in the compact
    // layout; in the full one f is 0 and it sits in the middle.
    const double T = h / 2 - f / 2 - g / 2;
    // Side of one square character cell: gridSize of them span the globe in both directions.
    const double c = g / gridSize;

    // The face is a UTC clock whatever the environment asks.
    const ClockTime clock(date, true);

    // Full layout: the time and date above the globe, two rows of cities below.
    const double s = std::min(0.26 * g, 0.13 * w);
    // The base unit of the city block: names are set at u, times at J = 1.5 u, and the vertical
    // steps are multiples of J, so the block scales as a whole.
    const double u = 0.022 * std::min(w, h);
    const double J = 1.5 * u;
    // Distance between the centres of neighbouring city columns, a quarter of a block that may run
    // wider than the globe but stays within 94% of the canvas.
    const double P = 0.25 * std::min(1.6 * g, 0.94 * w);
    // Centre line of the first row of city names, measured from the bottom of the globe.
    const double Y0 = h / 2 + g / 2 + 2.2 * J;
    // A widget is drawn afresh once a minute: it shows no seconds it could not keep current.
    const bool seconds = !env.widgetRendering;
    const QString timeText =
        seconds ? (env.twelveHour ? QString::asprintf("%d:%02d:%02d", clock.displayHour(true), clock.minute, clock.second)
                                  : QString::asprintf("%02d:%02d:%02d", clock.hour, clock.minute, clock.second))
                : (env.twelveHour ? QString::asprintf("%d:%02d", clock.displayHour(true), clock.minute)
                                  : QString::asprintf("%02d:%02d", clock.hour, clock.minute));
    const Text timeLine = Text(timeText).font(mono(s, FontWeight::medium)).foregroundColor(palette.text);
    const Font offsetFont = mono(0.85 * u, FontWeight::regular);

    // On canvases wider than tall that stack is taller than the canvas: the time
    // would lose its top and the second row of cities its bottom. The whole face
    // is then drawn smaller about the canvas centre, just enough for both to show;
    // in a widget, clear of its rounded corners as well.
    double fit = 1;
    if (!env.widgetCompact) {
        const double margin = env.widgetRendering ? std::max(6.0, 0.045 * std::min(w, h)) : 0.0;
        // The upper edge of the time line. The offset of 1.35 s repeats the position it is drawn
        // at below; changing one without the other makes the fit wrong.
        const double top = T - 1.35 * s - context.resolve(timeLine).measure().height() / 2;
        // The lower edge of the second row's offset lines: 3.6 J down to that row and 2 J down to
        // its last line, as drawn below. A ninth city would open a third row that this sum does
        // not count. The text "UTC" serves only to measure the line's height.
        const double bottom = Y0 + 3.6 * J + 2 * J + context.resolve(Text(u"UTC"_s).font(offsetFont)).measure().height() / 2;
        if (top < margin)
            fit = std::min(fit, (h / 2 - margin) / (h / 2 - top));
        // Scaling about the centre multiplies an edge's distance from it, so the factor is the
        // distance allowed over the distance needed. With h = 400, no margin and a top at -25,
        // that is 200 / 225, about 0.89. The smaller of the two factors wins, so both edges fit.
        if (bottom > h - margin)
            fit = std::min(fit, (h / 2 - margin) / (bottom - h / 2));
    }

    context.drawLayer([&](GraphicsContext& layer) {
        // Moves the canvas centre to the origin, scales, and moves it back, so the centre stays
        // put while everything else draws in towards it. The positions below can then ignore the
        // fit.
        if (fit < 1) {
            layer.translateBy(w / 2, h / 2);
            layer.scaleBy(fit, fit);
            layer.translateBy(-w / 2, -h / 2);
        }

        const QStringList grid = frame(phase(date, env.reducedMotion), gridSize, gridSize);
        // Takes a monospaced character as 0.6 of the font size wide, so a cell of 6 points needs
        // size 10. One character then advances by about c, the same as the step between rows, and
        // the globe comes out round.
        const Font globeFont = Font::system(c / 0.6, FontWeight::regular, FontDesign::monospaced);
        // Each row is set twice over the same cells: the dim marks in the faint
        // colour, the bright ones in the accent, spaces standing in for the other.
        for (int i = 0; i < grid.size(); ++i) {
            const QString& row = grid[i];
            QString dim(row.size(), QChar(' '));
            QString bright(row.size(), QChar(' '));
            // Lets a row skip either pass when it has no mark for it, rather than laying out a
            // line of spaces.
            bool anyDim = false, anyBright = false;
            for (qsizetype j = 0; j < row.size(); ++j) {
                const QChar ch = row[j];
                if (ch == QChar(' '))
                    continue;
                if (isDim(ch)) {
                    dim[j] = ch;
                    anyDim = true;
                } else {
                    bright[j] = ch;
                    anyBright = true;
                }
            }
            // The globe is a picture drawn in characters, not text anyone reads.
            const PointF at(x0, T + (i + 0.5) * c);
            if (anyDim)
                layer.draw(Text(dim).font(globeFont).foregroundColor(palette.faint).ornament(), at, UnitPoint::leading());
            if (anyBright)
                layer.draw(Text(bright).font(globeFont).foregroundColor(palette.accent).ornament(), at,
                           UnitPoint::leading());
        }

        if (env.widgetCompact) {
            // Formatted apart from the full layout's time text because the compact one leaves out
            // seconds in every case.
            const QString time = env.twelveHour ? QString::asprintf("%d:%02d", clock.displayHour(true), clock.minute)
                                                : QString::asprintf("%02d:%02d", clock.hour, clock.minute);
            const double st = 0.58 * f;
            // The reference line for both texts, half of f below the globe's lower edge since the
            // globe was lifted by that much. For the 200 by 200 example it lies at 170.2, with the
            // time centred at about 167 and "UTC" at about 183.
            const double B = h / 2 + g / 2;
            layer.draw(Text(time).font(mono(st, FontWeight::semibold)).foregroundColor(palette.text),
                       PointF(w / 2, B - 0.12 * st), UnitPoint::center());
            layer.draw(
                Text(u"UTC"_s).font(mono(0.3 * st, FontWeight::regular)).kerning(0.06 * st).foregroundColor(secondary),
                PointF(w / 2, B + 0.52 * st), UnitPoint::center());
            // Leaves the layer's closure, so the date line and the cities are not drawn in the
            // compact layout.
            return;
        }

        layer.draw(timeLine, PointF(w / 2, T - 1.35 * s), UnitPoint::center());
        layer.draw(
            Text(utcDateLine(date)).font(mono(0.26 * s, FontWeight::regular)).kerning(0.04 * s).foregroundColor(secondary),
            PointF(w / 2, T - 0.55 * s), UnitPoint::center());

        const QList<CityTime> times = cityTimes(date);
        const QList<City>& list = cities();
        // Both lists come from cities() in the same order, so index k means the same city in each.
        // The times use the zones kept by cityCalendars(), while offsetString() looks its zone up
        // again by identifier.
        for (int k = 0; k < times.size() && k < list.size(); ++k) {
            // Four to a row, centred on the canvas: the columns lie at -1.5, -0.5, 0.5 and 1.5
            // times P from the middle.
            const double x = w / 2 + ((k % 4) - 1.5) * P;
            // k / 4 is a whole-number division done first, so cities 0 to 3 share the first row
            // and 4 to 7 the one 3.6 J lower.
            const double y = Y0 + (k / 4) * 3.6 * J;
            layer.draw(Text(times[k].name).font(mono(u, FontWeight::regular)).kerning(0.22 * u).foregroundColor(secondary),
                       PointF(x, y), UnitPoint::center());
            layer.draw(Text(times[k].time).font(mono(J, FontWeight::medium)).foregroundColor(palette.text),
                       PointF(x, y + 1.1 * J), UnitPoint::center());
            // The lowest of a city's three lines, 2 J under its name. In the second row it is the
            // last thing on the canvas, and the bottom edge measured for the fit depends on it.
            layer.draw(Text(offsetString(list[k].zoneID, date)).font(offsetFont).foregroundColor(offsetColor),
                       PointF(x, y + 2 * J), UnitPoint::center());
        }
    });
}

} // namespace horvex
