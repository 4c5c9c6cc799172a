/*
 * Draws a daybook page whose entries appear as the day goes on, with a line at the foot that fills
 * with the seconds. The calendar day becomes a seed, the seed picks the texts from fixed tables,
 * and the minute of the day decides which entries are shown. render gathers all of that into a
 * PageKey, from which drawPage paints the page without reading the clock or the environment.
 * Because the page changes at most once a minute, its key is kept per thread and its picture is
 * laid through drawAheadPicture. Only the seconds line is stroked afresh on every frame, and it
 * has to come after the page.
 */
#include "Faces/InkwellLedgerFace.h"
#include "Faces/FaceMath.h"
#include "Faces/AheadPicture.h"

#include "Model/ClockTime.h"
#include "Model/WeatherReading.h"
#include "Platform/ThreadKept.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace horvex {

namespace {

// entries picks from this table with the day's seed modulo 12, so a change of length needs the
// same change in those calls. Reordering the lines changes what a given day shows.
const std::array<QString, 12>& observationTable()
{
    static const std::array<QString, 12> table{
        QStringLiteral("Morning light found the edge of the table first."),
        QStringLiteral("A breeze turned every leaf at a slightly different pace."),
        QStringLiteral("Someone laughed in the hallway and the whole room softened."),
        QStringLiteral("The kettle clicked off exactly when the page became quiet."),
        QStringLiteral("Cloud shadows crossed the buildings without asking anything of them."),
        QStringLiteral("A bird tested three notes, then kept the one it liked."),
        QStringLiteral("The afternoon arrived gradually enough to be mistaken for patience."),
        QStringLiteral("A small task, finished, made room for a larger breath."),
        QStringLiteral("The window held both the room and the sky for a moment."),
        QStringLiteral("Evening gathered in the corners before anyone named it."),
        QStringLiteral("Two strangers made space for each other at the door."),
        QStringLiteral("The long way home offered one more tree in bloom."),
    };
    return table;
}

// Each pair is the title and the detail of the ABOUT TIME entry. The pick is the seed modulo 10,
// which has to stay equal to the table's length.
const std::array<std::pair<QString, QString>, 10>& aboutTimeTable()
{
    static const std::array<std::pair<QString, QString>, 10> table{{
        {QStringLiteral("THE RIGHT TIME"), QStringLiteral("IS NOW")},
        {QStringLiteral("MAKE TIME"), QStringLiteral("FOR THIS")},
        {QStringLiteral("YOU ARE HERE"), QStringLiteral("IN THIS MOMENT")},
        {QStringLiteral("IT ALL WORKS OUT"), QStringLiteral("IN DUE TIME")},
        {QStringLiteral("ONE MOMENT"), QStringLiteral("FOLLOWS ANOTHER")},
        {QStringLiteral("TAKE THE TIME"), QStringLiteral("YOU NEED")},
        {QStringLiteral("KEEP GOING"), QStringLiteral("AND GO GENTLY")},
        {QStringLiteral("LET DAY IN"), QStringLiteral("AND MOVE SLOWLY")},
        {QStringLiteral("TIME WITH YOU"), QStringLiteral("IS TIME WELL SPENT")},
        {QStringLiteral("BEGIN HERE"), QStringLiteral("AND BEGIN NOW")},
    }};
    return table;
}

// Each pair is a headline and its detail. entries takes three of them a day modulo 16, at offsets
// that rely on this length to stay apart.
const std::array<std::pair<QString, QString>, 16>& goodNewsTable()
{
    static const std::array<std::pair<QString, QString>, 16> table{{
        {QStringLiteral("A neighborhood library stays open late"),
         QStringLiteral("Volunteers added a quiet evening hour for students, shift workers, and anyone who needed a warm table.")},
        {QStringLiteral("A wetland begins to sound like itself again"),
         QStringLiteral("Frogs and shorebirds returned after native reeds were replanted along the waterline.")},
        {QStringLiteral("Students make clean water easier to reach"),
         QStringLiteral("A low-cost filter built from familiar materials is now being tested with village wells.")},
        {QStringLiteral("The old orchard has new caretakers"),
         QStringLiteral("Families adopted neglected rows, repaired the irrigation, and shared the first small harvest.")},
        {QStringLiteral("A lost dog finds the long way home"),
         QStringLiteral("Neighbors passed one careful message from block to block until a familiar gate finally opened.")},
        {QStringLiteral("A bus route grows around the people who use it"),
         QStringLiteral("Later service and two new stops now connect night workers with the last train home.")},
        {QStringLiteral("A choir fills the station with harmony"),
         QStringLiteral("The unplanned encore made commuters pause, look up, and miss one train without minding.")},
        {QStringLiteral("A coastal town celebrates a cleaner tide"),
         QStringLiteral("Years of patient shoreline work brought eelgrass, crabs, and clear shallows back to the bay.")},
        {QStringLiteral("The repair table saves another hundred objects"),
         QStringLiteral("Lamps, radios, kettles, and one beloved toy left the community hall working again.")},
        {QStringLiteral("A rooftop becomes a small migration stop"),
         QStringLiteral("Planters chosen for native pollinators now offer water and shelter above the busiest street.")},
        {QStringLiteral("A clinic trades a waiting room for a garden"),
         QStringLiteral("Shade, herbs, and a looping path give patients and families somewhere gentle to be.")},
        {QStringLiteral("The night class graduates together"),
         QStringLiteral("Every student stayed to applaud the last certificate and take one enormous group photograph.")},
        {QStringLiteral("A creek crosses under the road again"),
         QStringLiteral("A rebuilt culvert gives salmon a cool, unobstructed route to upstream spawning beds.")},
        {QStringLiteral("The corner store starts a pay-it-forward shelf"),
         QStringLiteral("Bread, diapers, and pantry staples can now be left quietly for the next neighbor.")},
        {QStringLiteral("A museum opens its drawers"),
         QStringLiteral("Thousands of specimens once kept backstage are becoming free, detailed public reference images.")},
        {QStringLiteral("A vacant lot learns the names of flowers"),
         QStringLiteral("Children mapped each new bloom while gardeners made room for one more bench.")},
    }};
    return table;
}

struct CalendarDay {
    int year = 0, month = 0, day = 0, weekday = 0;  // 0: the calendar gave none
};

// Breaks an instant into calendar fields in UTC or local time. When ClockTime::reading gives
// nothing, all four fields stay 0, so callers have to accept a month, day and weekday of 0.
CalendarDay calendarDay(Date date, bool useUTC)
{
    CalendarDay c;
    const std::optional<QDateTime> wall = ClockTime::reading(date, useUTC);
    if (!wall)
        return c;
    const QDateTime& dt = *wall;
    const QDate d = dt.date();
    c.year = d.year();
    c.month = d.month();
    c.day = d.day();
    // Qt numbers Monday 1 to Sunday 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1 = 7.
    // dateHeading's weekday table starts at Sunday to match.
    c.weekday = d.dayOfWeek() % 7 + 1;  // 1 is Sunday
    return c;
}

// A remainder that is never negative for a positive n, so that it can index a table. In C++ -3 %
// 12 is -3; adding 12 and reducing again gives 9.
int mod(qint64 a, int n)
{
    return int(((a % n) + n) % n);
}

} // namespace

QString InkwellLedgerFace::rawValue(EntryKind kind)
{
    switch (kind) {
    case EntryKind::opening: return QStringLiteral("opening");
    case EntryKind::observation: return QStringLiteral("observation");
    case EntryKind::goodNews: return QStringLiteral("goodNews");
    case EntryKind::weather: return QStringLiteral("weather");
    case EntryKind::aboutTime: return QStringLiteral("aboutTime");
    case EntryKind::fieldNote: return QStringLiteral("fieldNote");
    case EntryKind::closing: return QStringLiteral("closing");
    }
    // Reached only by a value that is none of the enumerators; it yields a null string.
    return {};
}

// Searches the kinds by comparing with rawValue, so both directions share one spelling and the
// match is exact, case included. A new kind has to be added to this list as well as to the switch,
// or its name would not be found here.
std::optional<InkwellLedgerFace::EntryKind> InkwellLedgerFace::entryKindFromRawValue(const QString& raw)
{
    for (EntryKind k : {EntryKind::opening, EntryKind::observation, EntryKind::goodNews, EntryKind::weather,
                        EntryKind::aboutTime, EntryKind::fieldNote, EntryKind::closing})
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

const QList<FacePalette>& InkwellLedgerFace::palettes()
{
    static const QList<FacePalette> list = [] {
        const auto palette = [](const char* id, const char* name, Color accent, Color text, Color background,
                                Color faint) {
            return FacePalette{QString::fromLatin1(id), QString::fromLatin1(name), accent, text, background, faint, true};
        };
        const Color blue(0.14, 0.32, 0.48), green(0.20, 0.37, 0.24), rose(0.55, 0.22, 0.23), lavender(0.38, 0.28, 0.50);
        return QList<FacePalette>{
            palette("ledger-ivory", "Ivory Ledger", Color(0.39, 0.20, 0.08), Color(0.29, 0.20, 0.13),
                    Color(0.96, 0.91, 0.79), Color(0.50, 0.37, 0.24, 0.20)),
            palette("ledger-blue", "Blue Notebook", blue, Color(0.11, 0.21, 0.31), Color(0.90, 0.94, 0.94),
                    blue.withOpacity(0.19)),
            palette("ledger-green", "Field Notes", green, Color(0.14, 0.25, 0.17), Color(0.91, 0.93, 0.82),
                    green.withOpacity(0.18)),
            palette("ledger-rose", "Rose Letter", rose, Color(0.31, 0.17, 0.17), Color(0.98, 0.91, 0.87),
                    rose.withOpacity(0.17)),
            palette("ledger-lavender", "Lavender Pages", lavender, Color(0.24, 0.19, 0.31), Color(0.94, 0.91, 0.96),
                    lavender.withOpacity(0.16)),
        };
    }();
    return list;
}

const FaceDescriptor& InkwellLedgerFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("inkwell-ledger"), QStringLiteral("Inkwell Ledger"),
        QStringLiteral("A handwritten daybook that gathers weather, good news, and small observations."), {}, {},
        palettes(), FaceThemeBehavior::custom, FaceCadence::continuous, WidgetTier::large);
    return d;
}

// Gives a calendar day its own number: a month takes 31 places and a year 12 * 31 = 372, so two
// different dates never share one. 5 March 2024 is 2024 * 372 + 3 * 31 + 5 = 753026. The number is
// the same all day, which keeps the chosen texts still, but it skips places after a short month:
// 28 February to 1 March of a common year is a step of 4. A date without a reading gives 0.
int InkwellLedgerFace::daySeed(Date date, bool useUTC)
{
    const CalendarDay c = calendarDay(date, useUTC);
    return c.year * 372 + c.month * 31 + c.day;
}

QString InkwellLedgerFace::weatherSummary(const WeatherData& weather, bool fahrenheit)
{
    // The conversion comes before the rounding below, so the half rule applies to the unit shown:
    // 22.5 degrees Celsius is 72.5 Fahrenheit and reads 72.
    const double t = fahrenheit ? weather.temperatureC * 9.0 / 5.0 + 32.0 : weather.temperatureC;
    const qint64 code = weather.weatherCode;
    QString sky;
    if (code == 0)
        sky = QStringLiteral("clear sky");
    else if (code >= 1 && code <= 3)
        sky = QStringLiteral("a partly clouded sky");
    else if (code == 45 || code == 48)
        sky = QStringLiteral("fog moving softly");
    else if ((code >= 51 && code <= 67) || (code >= 80 && code <= 82))
        sky = QStringLiteral("rain in the air");
    else if ((code >= 71 && code <= 77) || code == 85 || code == 86)
        sky = QStringLiteral("snow passing through");
    else if (code >= 95 && code <= 99)
        sky = QStringLiteral("a nearby storm");
    else
        sky = QStringLiteral("changeable weather");
    // The C library's "%.0f": an exact half goes to its even neighbour (22.5
    // reads 22, 23.5 reads 24) and a reading just below zero keeps its sign
    // (-0). Qt's own formatting takes halves away from zero.
    std::array<char, 400> digits{};  // room for the longest double written whole
    std::snprintf(digits.data(), digits.size(), "%.0f", t);
    return QString::fromLatin1(digits.data()) + (fahrenheit ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C"))
        + QStringLiteral(", ") + sky;
}

// Composes the day's nine entries, shown or not. Their minutes must stay in ascending order, from
// 380 (06:20) to 1305 (21:45), because visibleEntries takes the tail of the list as the latest.
// Without weather the entry remains, with a sentence in place of the summary, and age is ignored.
QList<InkwellLedgerFace::JournalEntry> InkwellLedgerFace::entries(Date date, bool useUTC,
                                                                  const std::optional<WeatherData>& weather,
                                                                  bool fahrenheit, const QString& age)
{
    // Held in 64 bits so that 3 * c below is worked out in 64 bits too.
    const qint64 c = daySeed(date, useUTC);
    const auto& obs = observationTable();
    const auto& good = goodNewsTable();
    const auto& about = aboutTimeTable();
    const QString w = weather ? weatherSummary(*weather, fahrenheit)
                              : QStringLiteral("The page is offline; the sky can speak for itself today.");
    // An old reading says when it was taken, where a current one names its source.
    const QString weatherEyebrow = !weather       ? QStringLiteral("WEATHER")
                                   : age.isEmpty() ? QStringLiteral("WEATHER \u00B7 OPEN-METEO")
                                                   : QStringLiteral("WEATHER \u00B7 ") + age;
    // The offsets 1, 5 and 9 differ modulo 16, so a day never repeats a headline. The factor 3
    // moves each pick three places when the seed grows by one, and as 3 and 16 share no factor,
    // sixteen consecutive seeds go through the whole table. For seed 753026 the picks are 7, 11
    // and 15.
    const auto& g1 = good[size_t(mod(3 * c + 1, 16))];
    const auto& g2 = good[size_t(mod(3 * c + 5, 16))];
    const auto& g3 = good[size_t(mod(3 * c + 9, 16))];
    const auto& a = about[size_t(mod(c, 10))];
    // The observations use offsets 0, 2, 7, 9 and 11, all different modulo 12, so no line appears
    // twice on one day. Seed 753026 is 2 modulo 12, and the opening note then shows the table's
    // third line.
    return {
        {380, EntryKind::opening, QStringLiteral("OPENING NOTE"), QStringLiteral("Begin with what is here"),
         obs[size_t(mod(c, 12))]},
        {425, EntryKind::observation, QStringLiteral("OBSERVED"), obs[size_t(mod(c + 2, 12))],
         QStringLiteral("Written down before the day could hurry past it.")},
        {510, EntryKind::goodNews, QStringLiteral("GOOD NEWS"), g1.first, g1.second},
        {655, EntryKind::weather, weatherEyebrow, w,
         QStringLiteral("A local condition, noted without asking it to be a forecast.")},
        {770, EntryKind::aboutTime, QStringLiteral("ABOUT TIME"), a.first, a.second},
        {900, EntryKind::goodNews, QStringLiteral("GOOD NEWS"), g2.first, g2.second},
        {1030, EntryKind::fieldNote, QStringLiteral("FIELD NOTE"), obs[size_t(mod(c + 7, 12))], obs[size_t(mod(c + 9, 12))]},
        {1175, EntryKind::goodNews, QStringLiteral("GOOD NEWS"), g3.first, g3.second},
        {1305, EntryKind::closing, QStringLiteral("CLOSING NOTE"), QStringLiteral("Leave a little room for tomorrow"),
         obs[size_t(mod(c + 11, 12))]},
    };
}

// Keeps the entries whose minute has come and returns the latest of them, still in order of time.
// At minute 800 with a maximum of 4, the entries at 380, 425, 510, 655 and 770 are due and the
// last four are returned.
QList<InkwellLedgerFace::JournalEntry> InkwellLedgerFace::visibleEntries(const QList<JournalEntry>& entries,
                                                                         int minuteOfDay, int maximum)
{
    QList<JournalEntry> due;
    for (const JournalEntry& e : entries)
        if (e.minuteOfDay <= minuteOfDay)
            due.append(e);
    // Between midnight and the first entry's minute nothing is due, so the first entry stands in,
    // shown with its own later time. An empty input is the one case that gives an empty result.
    if (due.isEmpty()) {
        if (entries.isEmpty())
            return {};
        due.append(entries.first());
    }
    // A maximum of zero or less still keeps one entry.
    const qsizetype keep = std::max(1, maximum);
    // With fewer entries due than may be kept the difference is negative; the clamp to 0 then
    // returns them all.
    return due.mid(std::max<qsizetype>(0, due.size() - keep));
}

// Builds a heading such as "Tuesday, March 5, 2024" from fixed English names, whatever the
// system's language.
QString InkwellLedgerFace::dateHeading(Date date, bool useUTC)
{
    static const std::array<const char*, 7> weekdays{"Sunday", "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};
    static const std::array<const char*, 12> months{"January", "February", "March", "April", "May", "June",
                                                    "July", "August", "September", "October", "November", "December"};
    const CalendarDay c = calendarDay(date, useUTC);
    // calendarDay reports 0 for a date it could not read; the heading then falls back to the first
    // weekday, month and day, and the indexes stay inside the tables.
    const int weekday = c.weekday == 0 ? 1 : c.weekday;
    const int month = c.month == 0 ? 1 : c.month;
    const int day = c.day == 0 ? 1 : c.day;
    return QString::fromLatin1(weekdays[size_t(std::clamp(weekday - 1, 0, 6))]) + QStringLiteral(", ")
        + QString::fromLatin1(months[size_t(std::clamp(month - 1, 0, 11))]) + QLatin1Char(' ') + QString::number(day)
        + QStringLiteral(", ") + QString::number(c.year);
}

// ---- Drawing -------------------------------------------------------------------

namespace {

// Lays the rules, the margin line and the paper's specks over a page already filled by the caller;
// no background is painted here.
void drawRuledPaper(GraphicsContext& context, const RectF& P, const FacePalette& palette)
{
    // Twelve spaces to a page, but never closer than 24: a page 600 high is ruled every 50, one
    // 200 high every 24 instead of every 16.7. The rules do not follow the entries' rows, which
    // drawEntries spaces by their number.
    const double g = std::max(24.0, P.height() / 12);
    Path rules;
    for (double y = P.top() + g; y < P.bottom(); y += g) {
        rules.move(PointF(P.left(), y));
        rules.addLine(PointF(P.right(), y));
    }
    context.stroke(rules, Shading::color(palette.faint.withOpacity(0.62)), 1);
    Path margin;
    const double mx = P.left() + 0.055 * P.width();
    margin.move(PointF(mx, P.top() + 0.02 * P.height()));
    margin.addLine(PointF(mx, P.bottom() - 0.02 * P.height()));
    context.stroke(margin, Shading::color(palette.accent.withOpacity(0.34)), 1);
    // Subtracting the floor, rather than truncating, brings negative values into the range from 0
    // to 1 as well: -0.3 gives 0.7. The sines below are negative about half the time.
    const auto frac = [](double v) { return v - std::floor(v); };
    const double r = std::max(0.35, 0.0007 * P.width());
    Path specks;
    // Positions come from a sine hash of the index instead of a random generator, so the 42 specks
    // fall on the same spots of the page each time it is redrawn and do not jump from minute to
    // minute.
    for (int i = 0; i <= 41; ++i) {
        const double fx = frac(std::sin((1.79 * i + 0.3) * 12.9898 + 78.233) * 43758.5453);
        const double fy = frac(std::sin((2.31 * i + 1.7) * 12.9898 + 78.233) * 43758.5453);
        const double x = P.left() + fx * P.width(), y = P.top() + fy * P.height();
        specks.addEllipse(RectF(x - r, y - r, 2 * r, 2 * r));
    }
    context.fill(specks, Shading::color(palette.text.withOpacity(0.035)));
}

// Resolves a text at a starting size, shrinking it in 8 % steps down to a floor
// while it is wider than the column.
ResolvedText fitted(GraphicsContext& context, double start, double floor, double width,
                    const std::function<Text(double)>& style)
{
    double size = start;
    ResolvedText resolved = context.resolve(style(size));
    // The huge box lets the text measure its natural width on one line instead of wrapping. The
    // size falls strictly until it meets the floor, so the loop ends: from 20 with a floor of 12
    // it tries 18.4, 16.9, 15.6, 14.3, 13.2, 12.1 and then 12. A text still too wide at the floor
    // is returned as it is, so the result may overrun the column.
    while (resolved.measure(QSizeF(100000, 100000)).width() > width && size > floor) {
        size = std::max(floor, 0.92 * size);
        resolved = context.resolve(style(size));
    }
    return resolved;
}

// Shares the area's height equally among the entries and sets three lines in each row at fixed
// fractions: the header at 0.12, the title at 0.37 and the detail at 0.69. Fewer entries therefore
// mean taller rows and larger type, until the column's width becomes the limit.
void drawEntries(GraphicsContext& context, const QList<InkwellLedgerFace::JournalEntry>& entries, const RectF& R,
                 const FacePalette& palette)
{
    const qsizetype n = entries.size();
    // Returning here also keeps the row height below from dividing by zero.
    if (n == 0)
        return;
    const double h = R.height() / double(n);
    for (qsizetype i = 0; i < n; ++i) {
        const auto& e = entries[i];
        const double y0 = R.top() + double(i) * h;
        const double headerSize = std::max(7.0, std::min(0.15 * h, 0.021 * R.width()));
        const QString header = QString::asprintf("%02d:%02d", e.minuteOfDay / 60, e.minuteOfDay % 60)
            + QStringLiteral("  \u00B7  ") + e.eyebrow;
        context.draw(Text(header)
                         .font(Font::system(headerSize, FontWeight::bold, FontDesign::rounded))
                         .tracking(0.08 * headerSize)
                         // Faded only as far as still reads where a rule runs under it.
                         .foregroundColor(opaqueEnoughToRead(palette.accent.withOpacity(0.74), palette.background, 4.5)),
                     PointF(R.left(), y0 + 0.12 * h), UnitPoint::topLeading());

        // Starts at a quarter of the row unless the column is narrow: a row of 100 in a column 800
        // wide gives min(25, 28.8) = 25, and fitted may bring it down to 15.
        const double S0 = std::max(9.0, std::min(0.25 * h, 0.036 * R.width()));
        const ResolvedText title = fitted(context, S0, std::max(7.0, 0.6 * S0), R.width(), [&](double size) {
            return Text(e.title)
                .font(Font::system(size, FontWeight::semibold, FontDesign::serif).italic())
                .foregroundColor(palette.text.withOpacity(0.93));
        });
        context.draw(title, PointF(R.left(), y0 + 0.37 * h), UnitPoint::topLeading());

        // Rows of 64 or less show the header and title alone, leaving out the detail.
        if (h > 64) {
            const double D0 = std::max(7.0, std::min(0.15 * h, 0.02 * R.width()));
            const ResolvedText detail = fitted(context, D0, std::max(6.0, 0.7 * D0), R.width(),
                                               [&](double size) {
                                                   return Text(e.detail)
                                                       .font(Font::system(size, FontWeight::regular, FontDesign::serif))
                                                       // Faded only as far as its thin serif
                                                       // strokes still read on the page.
                                                       .foregroundColor(opaqueEnoughToRead(
                                                           palette.text.withOpacity(0.62), palette.background, 6));
                                               });
            context.draw(detail, PointF(R.left(), y0 + 0.69 * h), UnitPoint::topLeading());
        }
    }
}

// Where the page and its parts lie on a canvas.
struct PageLayout {
    double e = 0;  // the desk's margin about the page
    RectF P;       // the page
    double T = 0;  // the heading's band
    double B = 0;  // the foot's band
    RectF C;       // the entries' column(s)
    double Y = 0;  // the foot's line
    bool wide = false;
};

// Works out the geometry from the canvas alone. drawPage and render both call it with the same
// arguments, which is what keeps the seconds line level with the time printed on the page. H must
// not be 0; render has returned before that. A 1000 by 600 canvas is wide (1.67), with a desk
// margin of 27 and a page of 946 by 546.
PageLayout pageLayout(double W, double H, bool widget)
{
    PageLayout L;
    L.wide = W / H > 1.23;
    L.e = std::min(W, H) * (widget ? 0.025 : 0.045);
    L.P = RectF(L.e, L.e, W - 2 * L.e, H - 2 * L.e);
    L.T = L.P.height() * (widget ? 0.12 : 0.105);
    L.B = L.P.height() * (widget ? 0.11 : 0.09);
    // The column starts at 0.075 of the page's width, just right of the margin line that
    // drawRuledPaper puts at 0.055, and ends 0.055 short of the right edge.
    L.C = RectF(L.P.left() + 0.075 * L.P.width(), L.P.top() + L.T, 0.87 * L.P.width(), L.P.height() - L.T - L.B);
    L.Y = L.P.bottom() - 0.48 * L.B;
    return L;
}

// The page as it stands for a minute: everything but the line that fills with the seconds. It
// is drawn from this alone (the coming minute's on a worker), so it holds every text it shows.
struct PageKey {
    FacePalette palette;
    bool widget = false;
    double width = 0, height = 0;
    QString heading;
    QList<InkwellLedgerFace::JournalEntry> shown;
    QString time;
    friend bool operator==(const PageKey&, const PageKey&) = default;
};

// Paints from back to front: desk, page, rules, then texts. It takes everything from the key, so
// it can run on a worker; anything new that the page shows has to become a field of PageKey, or
// two different pages would compare equal.
void drawPage(GraphicsContext& page, const PageKey& key)
{
    const double W = key.width, H = key.height;
    const PageLayout L = pageLayout(W, H, key.widget);
    const FacePalette& palette = key.palette;
    const RectF& P = L.P;
    const RectF& C = L.C;
    page.fill(Path(RectF(0, 0, W, H)), Shading::color(palette.text.withOpacity(0.12)));
    // The layer confines the shadow filter to the page's shape, so the rules and texts drawn later
    // cast none.
    page.drawLayer([&](GraphicsContext& layer) {
        if (!key.widget)
            layer.addFilter(Filter::shadow(Color::black().withOpacity(0.22), 0.8 * L.e, 0, 0.35 * L.e));
        layer.fill(Path::roundedRect(P, 0.2 * L.e), Shading::color(palette.background));
    });
    drawRuledPaper(page, P, palette);

    const double headingSize = std::max(9.0, std::min(0.035 * P.height(), 0.027 * P.width()));
    page.draw(Text(key.heading)
                  .font(Font::system(headingSize, FontWeight::semibold, FontDesign::serif).italic())
                  .foregroundColor(palette.accent.withOpacity(0.84)),
              PointF(C.left(), P.top() + 0.48 * L.T), UnitPoint::leading());

    const QList<InkwellLedgerFace::JournalEntry>& shown = key.shown;
    // Two columns need a wide canvas and at least five entries; four or fewer run across the full
    // width.
    if (L.wide && shown.size() >= 5 && !key.widget) {
        // Rounding up gives an odd entry to the left: seven split into four and three. The earlier
        // entries are on the left, and as each side divides the same height by its own number, the
        // right rows are then the taller ones.
        const qsizetype leftCount = (shown.size() + 1) / 2;
        const double G = 0.055 * C.width();
        const double K = (C.width() - G) / 2;
        drawEntries(page, shown.mid(0, leftCount), RectF(C.left(), C.top(), K, C.height()), palette);
        drawEntries(page, shown.mid(leftCount), RectF(C.left() + K + G, C.top(), K, C.height()), palette);
        Path divider;
        divider.move(PointF(P.center().x(), P.top() + 0.03 * P.height()));
        divider.addLine(PointF(P.center().x(), P.bottom() - 0.03 * P.height()));
        page.stroke(divider, Shading::color(palette.text.withOpacity(0.07)), 1);
    } else {
        drawEntries(page, shown, C, palette);
    }

    const double footSize = std::max(10.0, std::min(0.052 * P.height(), 0.035 * P.width()));
    page.draw(Text(key.time)
                  .font(Font::system(footSize, FontWeight::medium, FontDesign::serif).italic())
                  .foregroundColor(palette.text.withOpacity(0.78)),
              PointF(C.left(), L.Y), UnitPoint::leading());
}

// What decides the page at an instant besides the canvas, the palette and the shape, cheap to
// tell on every frame: the page's texts are worked out only when it changes.
struct PageStamp {
    qint64 day = 0;
    int minuteOfDay = 0;
    QString time;
    // The finished sentence is compared, not the raw reading, so a change that rounds to the same
    // degree under the same sky does not rebuild the page.
    std::optional<QString> weather;
    QString age;
    friend bool operator==(const PageStamp&, const PageStamp&) = default;
};

// The coming minute's page is made in the minute's last seconds, no sooner: made as the minute
// begins, a second picture of the whole canvas would be held all minute long.
constexpr int kComingPageLead = 10;

} // namespace

void InkwellLedgerFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double W = size.width();
    const double H = size.height();
    // A canvas of 2 or less on either side holds no page worth laying out.
    if (W <= 2 || H <= 2)
        return;
    const FacePalette palette = env.vibrant ? env.palette.vibrantSafe() : env.palette;
    const ClockTime clock(date, env.useUTC);
    const PageLayout L = pageLayout(W, H, env.widgetRendering);
    // The eight entries of a wide canvas become two columns of four. The limits are applied when a
    // key is built, so PageKey holds the shortened list.
    const int maximum = env.widgetRendering ? (L.wide ? 4 : 3) : (L.wide ? 8 : 6);

    // The page changes at most once a minute, while the line under it moves every frame: its
    // shadow, rules and a dozen fitted texts are drawn once, not thirty times a second, and a
    // running face has the coming minute's page made on a worker, so the minute's first frame
    // only lays it. The page of an instant, worked out when what decides it changes:
    struct Known {
        // A slot whose lastUse is 0 has never been filled.
        PageStamp stamp;
        PageKey key;
        quint64 lastUse = 0;
    };
    struct KnownPages {
        std::array<Known, 2> pages;  // the minute's and the coming one's
        quint64 uses = 0;
    };
    // One store per thread, so keyAt can look up and replace slots without a lock.
    thread_local ThreadKept<KnownPages> knownKept;
    KnownPages& known = *knownKept;
    // Returns the key for an instant from one of the two slots, building it only when the stamp,
    // widget flag, canvas size or palette differs. The reference points into a slot that a later
    // call may overwrite, so the callers below copy the result.
    const auto keyAt = [&](const ClockTime& wall) -> const PageKey& {
        // A reading a day old or more is none; an older one says its age.
        const WeatherReading reading = WeatherReading::of(env.data, wall.date);
        // Built from the instant asked for, not from the current one, so the coming minute's page
        // gets its own entries, time and weather age.
        const PageStamp stamp{daySeed(wall.date, env.useUTC), 60 * wall.hour + wall.minute,
                              wall.timeString(env.twelveHour),
                              reading.weather ? std::optional(weatherSummary(*reading.weather, env.temperatureFahrenheit))
                                              : std::nullopt,
                              reading.ageLabel()};
        auto found = std::find_if(known.pages.begin(), known.pages.end(), [&](const Known& k) {
            return k.lastUse != 0 && k.stamp == stamp && k.key.widget == env.widgetRendering && k.key.width == W
                && k.key.height == H && k.key.palette == palette;
        });
        if (found == known.pages.end()) {
            // The slot used longest ago gives way. Unused slots count 0 and go first, and since
            // the current minute's key has just been marked as used, building the coming one
            // cannot push it out.
            found = std::min_element(known.pages.begin(), known.pages.end(),
                                     [](const Known& a, const Known& b) { return a.lastUse < b.lastUse; });
            const QList<JournalEntry> shown =
                visibleEntries(entries(wall.date, env.useUTC, reading.weather, env.temperatureFahrenheit, stamp.age),
                               stamp.minuteOfDay, maximum);
            *found = Known{stamp,
                           PageKey{palette, env.widgetRendering, W, H, dateHeading(wall.date, env.useUTC), shown, stamp.time},
                           0};
        }
        // Counting starts at 1, which keeps 0 free to mean an empty slot.
        found->lastUse = ++known.uses;
        return found->key;
    };
    const PageKey now = keyAt(clock);
    // Until the minute's last seconds the coming page is the minute's own: nothing is begun.
    const PageKey next = clock.second >= 60 - kComingPageLead
        ? keyAt(ClockTime(date.addingTimeInterval(60 - clock.second), env.useUTC))
        : now;
    struct StillPage;
    // The page covers the whole canvas with its desk fill, so it has to be laid before the seconds
    // line, which it would otherwise hide.
    drawAheadPicture<StillPage, PageKey>(context, size, now, next, drawPage);

    const RectF& P = L.P;
    const RectF& C = L.C;
    // The share of the minute gone by, with the fraction of the second for smooth movement: 45
    // seconds gives 0.75. Widgets and reduced motion show the full line, which then stays still.
    const double q = (env.widgetRendering || env.reducedMotion) ? 1.0 : (clock.second + date.fractionOfSecond()) / 60.0;
    const double x0 = C.left() + 0.12 * P.width();
    Path minuteLine;
    minuteLine.move(PointF(x0, L.Y));
    // At q = 1 the line ends at the column's right edge, since the 0.12 of the page's width
    // skipped at the start is taken off its length.
    minuteLine.addLine(PointF(x0 + (C.width() - 0.12 * P.width()) * q, L.Y));
    StrokeStyle style;
    style.lineWidth = std::max(1.0, 0.0025 * P.height());
    style.lineCap = LineCap::round;
    style.lineJoin = LineJoin::miter;
    style.miterLimit = 10;
    context.stroke(minuteLine, Shading::color(palette.accent.withOpacity(0.72)), style);
}

} // namespace horvex
