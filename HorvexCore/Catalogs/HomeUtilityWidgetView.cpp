/*
 * Draws a home utility card for a tier and writes the sentences a screen reader speaks for it.
 * Drawing enters at render, which lays down a kept picture or calls drawCard; that paints the
 * ground, passes the inset area to CardPainter and sets the footer. CardPainter measures first and
 * draws later: texts are fitted into boxes, boxes become items of a Stack, and the Stack hands
 * each item its rectangle. Ink does the drawing of texts and symbols and records them when a
 * layout is asked for. Text measurements are shared between threads behind a mutex, while kept
 * pictures and row scales belong to one thread.
 */
#include "Catalogs/HomeUtilityWidgetView.h"

#include "Catalogs/UtilityCharts.h"
#include "Platform/Surface/Symbols.h"
#include "Model/ClockTime.h"
#include "Model/FacePalette.h"
#include "Model/TemperatureUnit.h"
#include "Model/WeatherReading.h"
#include "Platform/ThreadKept.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace horvex {

// ---- CardLayout --------------------------------------------------------------

QList<CardLayout::Item> CardLayout::withRole(const QString& role) const
{
    // The items keep their drawing order. A text of several lines was recorded as one item per
    // line, so one role can return several items for a single text.
    QList<Item> result;
    for (const Item& item : items)
        if (item.role == role)
            result.append(item);
    return result;
}

// For a wrapped text this is its first line, not the whole of it.
std::optional<CardLayout::Item> CardLayout::first(const QString& role) const
{
    for (const Item& item : items)
        if (item.role == role)
            return item;
    return std::nullopt;
}

QStringList CardLayout::texts(const QString& role) const
{
    // For a symbol the text is the symbol's name, and for a chart the number of its values, since
    // that is what the drawing code records.
    QStringList result;
    for (const Item& item : items)
        if (item.role == role)
            result.append(item.text);
    return result;
}

namespace {

// Joins titles to their ages and is also what CardPainter::header searches for when it cuts a
// title down to its age, so both must go on using this one constant.
const QString kDot = QStringLiteral(" \u00B7 ");
// Stands in for a figure that is missing or implausible.
const QString kEmDash = QStringLiteral("\u2014");

// A card's title with the age of a reading that is not current ("RAIN \u00B7 3 H AGO").
QString titleWithAge(const QString& title, std::optional<double> age)
{
    // The label's text decides, not the presence of an age: an age that yields no label leaves the
    // title without a dangling dot.
    const QString label = ReadingAge{true, age}.label();
    return label.isEmpty() ? title : title + kDot + label;
}

// The same age as a screen reader says it, after a comma (", from 3 hours ago"); empty for a
// current reading.
QString spokenAge(std::optional<double> age)
{
    return age ? QStringLiteral(", ") + ReadingAge{true, age}.spoken() : QString();
}

// ---- Type and colour ---------------------------------------------------------

// The text styles at the standard reading size.
namespace Style {
constexpr double caption2 = 11;
constexpr double caption = 12;
constexpr double callout = 16;
constexpr double headline = 17;
constexpr double body = 17;
constexpr double title3 = 20;
constexpr double title2 = 22;
constexpr double title = 28;
} // namespace Style

// These text colours stay the same in every rendering mode; the accent and golden colours are the
// ones that change with it.
const Color kPrimary = Color::white();
const Color kSecondary = Color::rgb255(235, 235, 245, 0.6);
// The separator colour of a dark scheme, at the divider's opacity.
const Color kDivider = Color::rgb255(84, 84, 88, 0.6 * 0.25);

Font systemFont(double size, FontWeight weight = FontWeight::regular, FontDesign design = FontDesign::standard)
{
    return Font::system(size, weight, design);
}

Font labelFont()
{
    return systemFont(Style::caption2, FontWeight::semibold, FontDesign::monospaced);
}

// One piece of text as laid out: its lines, their box and the font it ended at.
struct Fitted {
    // Runs in parallel with lineWidths: fit() adds one width per line, and Ink::text reads both by
    // the same index.
    QStringList lines;
    Font font;
    Color color;
    double tracking = 0;
    // One height for each line, taken from the font and not from the letters in the line.
    double lineHeight = 0;
    QList<double> lineWidths;
    // The widest line, which callers use to reserve a column; 0 when there are no lines.
    double width() const { return lineWidths.isEmpty() ? 0 : *std::max_element(lineWidths.begin(), lineWidths.end()); }
    double height() const { return lineHeight * double(lines.size()); }
};

struct TextSpec {
    // Call sites fill this struct by position, so a field inserted in the middle would silently
    // shift their values.
    QString string;
    Font font;
    Color color = kPrimary;
    double tracking = 0;
    // The smallest share of the font size that fit() may go down to; 1 forbids shrinking, so a
    // text that is too wide is elided at once.
    double minScale = 1;
    int maxLines = 1;
};

// Both measuring and drawing build their text here, which keeps the measured box equal to the
// drawn one. Colour has no influence on the size.
Text styled(const QString& s, const Font& font, Color color, double tracking)
{
    Text t = Text(s).font(font).foregroundColor(color);
    return tracking != 0 ? t.tracking(tracking) : t;
}

// Laying text out is the dearest part of a card, and cards measure the same
// few strings at the same sizes on every frame: the boxes are kept (text boxes
// depend only on the string, the font and the tracking, never on the canvas).
QSizeF measured(const GraphicsContext& ctx, const QString& s, const Font& font, double tracking)
{
    // The string is filled in last. QString::arg replaces the lowest marker left in the text, so a
    // string with a percent sign and a digit in it, put in earlier, could swallow a later
    // argument. A new font attribute that changes the width has to join this key, or two fonts
    // would share one box.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                            .arg(font.size, 0, 'g', 12)
                            .arg(int(font.weight))
                            .arg(int(font.design))
                            .arg(int(font.monospacedVariant) * 2 + int(font.monospacedDigitVariant))
                            .arg(tracking, 0, 'g', 12)
                            .arg(int(font.italicVariant))
                            .arg(s);
    // The cache serves every thread that draws. The lock is held for the lookup and again for the
    // insertion, but not for the layout in between, so a slow measurement does not hold up other
    // threads.
    static QMutex mutex;
    static QHash<QString, QSizeF> cache;
    {
        QMutexLocker lock(&mutex);
        // The size is copied out while the lock is still held, because another thread may clear
        // the table as soon as it is released.
        if (const auto it = cache.constFind(key); it != cache.constEnd())
            return *it;
    }
    // An empty string is measured as one space, so it still has the height of a line.
    const QSizeF size = ctx.resolve(styled(s.isEmpty() ? QStringLiteral(" ") : s, font, kPrimary, tracking)).measure();
    // Two threads may have measured the same text meanwhile; the later insertion replaces an equal
    // value.
    QMutexLocker lock(&mutex);
    // Keeps the table from growing without bound where texts change with time. Dropping everything
    // costs no more than measuring again what is still in use.
    if (cache.size() > 8192)
        cache.clear();
    cache.insert(key, size);
    return size;
}

// The longest head of the string that fits with an ellipsis.
QString elided(const GraphicsContext& ctx, const QString& s, const Font& font, double tracking, double width)
{
    // A string that fits comes back untouched, which lets callers detect elision by comparing the
    // result with what they passed in.
    if (measured(ctx, s, font, tracking).width() <= width)
        return s;
    // Binary search over the number of characters kept: lo is the longest head found to fit, hi
    // the longest still possible. It relies on a longer head not being narrower than a shorter
    // one.
    qsizetype lo = 0, hi = s.size();
    while (lo < hi) {
        // Rounds up so that the search ends: with lo 3 and hi 4, rounding down would pick 3 again
        // and lo would stay where it is.
        const qsizetype mid = (lo + hi + 1) / 2;
        // Trimming keeps a space from standing before the ellipsis when the cut falls between two
        // words.
        const QString candidate = s.left(mid).trimmed() + QStringLiteral("\u2026");
        if (measured(ctx, candidate, font, tracking).width() <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    // With no room for a single character the ellipsis stands alone, even if it is itself wider
    // than the space.
    return lo == 0 ? QStringLiteral("\u2026") : s.left(lo).trimmed() + QStringLiteral("\u2026");
}

// Breaks a string into at most `maxLines` lines of at most `width`, the last
// one elided when the words do not fit.
QStringList wrapped(const GraphicsContext& ctx, const QString& s, const Font& font, double tracking, double width,
                    int maxLines)
{
    // One allowed line, or a text that fits as it is, needs no splitting into words and keeps its
    // spaces as written.
    if (maxLines <= 1 || measured(ctx, s, font, tracking).width() <= width)
        return {elided(ctx, s, font, tracking, width)};
    // Empty parts are skipped, so a run of spaces becomes one space once the text is broken.
    const QStringList words = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList lines;
    QString current;
    qsizetype i = 0;
    for (; i < words.size(); ++i) {
        const QString candidate = current.isEmpty() ? words[i] : current + QLatin1Char(' ') + words[i];
        // The first word of a line is accepted without measuring, so the loop moves on even when a
        // single word is wider than the line.
        if (current.isEmpty() || measured(ctx, candidate, font, tracking).width() <= width) {
            current = candidate;
            continue;
        }
        lines.append(current);
        current = words[i];
        // Stops with the last allowed line just begun: current holds word i, and the words after
        // it have not been looked at.
        if (lines.size() == maxLines - 1)
            break;
    }
    // Reached after the break above. All remaining words are joined into the last line and elided
    // together: with two lines allowed, everything after the first overflow ends up in the second.
    if (lines.size() == maxLines - 1) {
        QString rest = current;
        for (qsizetype j = i + 1; j < words.size(); ++j)
            rest += QLatin1Char(' ') + words[j];
        lines.append(elided(ctx, rest, font, tracking, width));
    } else if (!current.isEmpty()) {
        lines.append(elided(ctx, current, font, tracking, width));
    }
    return lines;
}

// Chooses a font size for the text, breaks it into lines at that size and measures them. The scale
// comes from callers that tighten a whole card; shrinking to the width happens here and applies to
// single-line texts alone.
Fitted fit(const GraphicsContext& ctx, const TextSpec& spec, double width, double scale = 1)
{
    Fitted f;
    f.color = spec.color;
    f.tracking = spec.tracking;
    f.font = spec.font;
    // The scale cannot push the size below the spec's own minimum: 42 points with a minimum of
    // 0.58 stops at 24.36, whatever smaller scale is asked for.
    f.font.size = spec.font.size * std::max(scale, spec.minScale);
    // Callers subtract neighbours and gaps from their width and can arrive at zero or less.
    width = std::max(width, 1.0);
    if (spec.maxLines == 1 && spec.minScale < 1) {
        // Shrink toward the smallest size allowed before eliding.
        // Width grows linearly with the size, plus tracking that does not
        // shrink with it: two measurements give the size that fits.
        const double natural = measured(ctx, spec.string, f.font, spec.tracking).width();
        if (natural > width) {
            Font half = f.font;
            half.size = f.font.size / 2;
            // Width is taken as perPoint times size plus a fixed part. With 100 at 40 points and
            // 52 at 20 points, perPoint is 2.4 and the fixed part 4; for a width of 76 that gives
            // 30 points, and 29.94 after the small margin.
            const double halfWidth = measured(ctx, spec.string, half, spec.tracking).width();
            const double perPoint = (natural - halfWidth) / (f.font.size / 2);
            const double fixed = natural - perPoint * f.font.size;
            const double fitting = perPoint > 0 ? (width - fixed) / perPoint * 0.998 : 0;
            // Measured from the spec's size and not from the scaled one, so a tightened card has
            // the same lower limit as a full-sized one.
            const double smallest = spec.font.size * spec.minScale;
            f.font.size = std::max(smallest, std::min(f.font.size, fitting));
            // Glyph advances round, so the line is not quite straight: step down until it fits.
            for (int round = 0; round < 8 && f.font.size > smallest &&
                                measured(ctx, spec.string, f.font, spec.tracking).width() > width;
                 ++round)
                f.font.size = std::max(smallest, f.font.size * 0.97);
        }
    }
    // At the smallest size the text may still be too wide; this is where it then gets its
    // ellipsis.
    f.lines = wrapped(ctx, spec.string, f.font, spec.tracking, width, spec.maxLines);
    for (const QString& line : f.lines)
        f.lineWidths.append(measured(ctx, line, f.font, spec.tracking).width());
    // Measured on letters with an ascender and a descender, so the height depends on the font and
    // not on the words. CardPainter::world relies on this when it reuses a scale for other texts.
    f.lineHeight = measured(ctx, QStringLiteral("Hg"), f.font, 0).height();
    return f;
}

enum class HAlign { leading, center, trailing };

// ---- Drawing with a record ---------------------------------------------------

struct Ink {
    // Borrowed, like the layout below, so an Ink must not outlive the drawing it was made for.
    GraphicsContext& ctx;
    // Null when nobody wants a record; drawing is the same either way.
    CardLayout* layout;

    void note(const QString& role, const QString& text, const RectF& rect, Color color) const
    {
        if (layout)
            layout->items.append(CardLayout::Item{role, text, rect, color});
    }

    // Draws fitted text with its box's top at `top`, aligned in [left, left + width].
    void text(const QString& role, const Fitted& f, double left, double top, double width, HAlign align) const
    {
        // Each line is placed and recorded by itself, so a centred text is centred line by line
        // and leaves as many layout items as it has lines.
        for (qsizetype i = 0; i < f.lines.size(); ++i) {
            const double w = f.lineWidths[i];
            double x = left;
            if (align == HAlign::center)
                x = left + (width - w) / 2;
            else if (align == HAlign::trailing)
                x = left + width - w;
            const double y = top + double(i) * f.lineHeight;
            ctx.draw(styled(f.lines[i], f.font, f.color, f.tracking), PointF(x, y), UnitPoint::topLeading());
            note(role, f.lines[i], RectF(x, y, w, f.lineHeight), f.color);
        }
    }

    void symbol(const QString& role, const QString& name, PointF center, double size, Color color) const
    {
        Symbols::draw(ctx, name, center, size, color);
        // The recorded box is the square asked for, centred on the point, and not the outline of
        // the glyph.
        note(role, name, RectF(center.x() - size / 2, center.y() - size / 2, size, size), color);
    }
};

// ---- A vertical stack --------------------------------------------------------

struct Item {
    // For a flexible item this is its minimum, and Stack::height counts it as such.
    double height = 0;
    // Runs later, from Stack::draw, often after the function that built it has returned. It must
    // therefore hold copies of that function's locals and not references to them.
    std::function<void(const RectF&)> draw;
    bool flexible = false;  // takes what is left, at least `height`
};

struct Stack {
    // Stacks are plain values: they are copied into the closures of other stacks, which is how
    // columns get nested inside rows.
    std::vector<Item> items;
    double spacing = 0;

    void add(double height, std::function<void(const RectF&)> draw) { items.push_back({height, std::move(draw), false}); }
    void addFlexible(double minHeight, std::function<void(const RectF&)> draw)
    {
        items.push_back({minHeight, std::move(draw), true});
    }
    bool hasFlexible() const
    {
        return std::any_of(items.begin(), items.end(), [](const Item& i) { return i.flexible; });
    }
    // The height with flexible items at their minimum. CardPainter::fitted compares it with the
    // area to decide whether the content must shrink.
    double height() const
    {
        double h = 0;
        for (const Item& i : items)
            h += i.height;
        // There is one gap fewer than items. The maximum keeps the unsigned subtraction from
        // wrapping around for an empty stack, which has height 0.
        return h + spacing * double(std::max<size_t>(items.size(), 1) - 1);
    }
    // Lays the items out top to bottom in the area: flexible items share the
    // room left over; without them the stack is centred vertically.
    void draw(const RectF& area) const
    {
        const double natural = height();
        const size_t flexCount =
            size_t(std::count_if(items.begin(), items.end(), [](const Item& i) { return i.flexible; }));
        // Never negative: content taller than its area keeps its size and runs past the bottom
        // instead of being squeezed.
        const double extra = std::max(0.0, area.height() - natural);
        // For an area of 200 and a natural height of 150, a stack without flexible items starts 25
        // lower; with one flexible item it starts at the top and that item grows by 50.
        double y = flexCount ? area.top() : area.top() + extra / 2;
        for (const Item& item : items) {
            const double h = item.height + (item.flexible ? extra / double(flexCount) : 0);
            // An item may come without a drawing function and then just takes up room; calling an
            // empty std::function would throw.
            if (item.draw)
                item.draw(RectF(area.left(), y, area.width(), h));
            y += h + spacing;
        }
    }
};

// ---- Text helpers ------------------------------------------------------------

bool finiteIn(double v, double limit)
{
    // NaN and infinities fail, and the limit itself still passes, on either side of zero.
    return std::isfinite(v) && std::abs(v) <= limit;
}

} // namespace

// ---- The view's texts --------------------------------------------------------

QSizeF HomeUtilityWidgetView::defaultSize(WidgetTier tier)
{
    switch (tier) {
    case WidgetTier::small: return QSizeF(170, 170);
    case WidgetTier::medium: return QSizeF(364, 170);
    case WidgetTier::large: return QSizeF(364, 382);
    case WidgetTier::extraLarge: return QSizeF(768, 382);
    }
    // A value that is none of the four tiers gets the size of the small one.
    return QSizeF(170, 170);
}

Color HomeUtilityWidgetView::accentColor() const
{
    // Full colour is the one mode with a tint; the others draw in white. CardPainter reads this
    // once when it is made, and keptContent puts it in the picture's key.
    return renderingMode == SurfacePreviewRenderingMode::fullColor ? HorvexTheme::cyan() : Color::white();
}

Color HomeUtilityWidgetView::goldenColor() const
{
    // CardPainter uses this for the ring and label of the larger golden hour cards; the small
    // card's header takes the accent colour instead.
    return renderingMode == SurfacePreviewRenderingMode::fullColor ? HorvexTheme::amber() : Color::white();
}

bool HomeUtilityWidgetView::fahrenheit() const
{
    return isFahrenheit(settings.temperatureUnit, QLocale());
}

QString HomeUtilityWidgetView::temperatureText(double celsius) const
{
    // Tested before conversion because the limit is in Celsius, whichever unit is shown in the
    // end.
    if (!finiteIn(celsius, plausibleTemperatureLimitC))
        return kEmDash;
    return QString::number(formattedTemperature(celsius, fahrenheit()).value) + QStringLiteral("\u00B0");
}

QString HomeUtilityWidgetView::utilityTimeText(Date time) const
{
    // Tide events, golden hour ranges and the footer's update time come through here, so they
    // agree on zone and clock style. World moments do not, as each city has its own zone.
    return utilityClockText(time, ClockTime::calendar(settings.useUTC), settings.twelveHour);
}

// The footer's text. drawCard uses its presence to reserve room below the content and splits it at
// the line break into separate lines.
std::optional<QString> HomeUtilityWidgetView::attributionText() const
{
    const auto kind = homeUtilityKind(utilityID);
    if (!kind)
        return std::nullopt;
    switch (*kind) {
    case HomeUtilityKind::temperature:
    case HomeUtilityKind::rain:
    case HomeUtilityKind::sevenDayForecast:
        return QStringLiteral("WEATHER \u00B7 OPEN-METEO");
    case HomeUtilityKind::tide: {
        QString first = QStringLiteral("NOAA PREDICTION \u00B7 MLLW");
        // The small tier leaves the update time out of the footer; accessibilityAttribution speaks
        // it on every tier.
        if (tier != WidgetTier::small)
            if (const auto updated = TideClockWidgetModel(data, date).updatedAt)
                first += QStringLiteral(" \u00B7 UPDATED ") + utilityTimeText(*updated);
        // The line break is what gives this notice a footer line of its own.
        return first + QStringLiteral("\nNOT FOR NAVIGATION");
    }
    // These cards are worked out from the date, the place and the time zones, with no fetched
    // reading to credit.
    case HomeUtilityKind::moonPhase:
    case HomeUtilityKind::goldenHour:
    case HomeUtilityKind::worldMoments:
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {

int moonPercent(const Astro::MoonState& moon)
{
    // Clamped first so that a value slightly above 1 cannot show as 101. Callers make sure the
    // illumination is finite, since clamping lets NaN through and NaN has no defined conversion to
    // int.
    return int(std::round(std::clamp(moon.illumination, 0.0, 1.0) * 100));
}

QString tideMetres(double m)
{
    if (!finiteIn(m, plausibleTideLimitM))
        return kEmDash;
    return QString::asprintf("%.2f m", m);
}

} // namespace

// Answers in stages: an unknown utility, then a missing location, then the kind's own sentence.
// The kinds read the same models as the drawing code, so what is spoken and what is shown rest on
// the same data.
QString HomeUtilityWidgetView::accessibilitySummary() const
{
    const auto kind = homeUtilityKind(utilityID);
    if (!kind)
        return QStringLiteral("Utility widget unavailable");
    // Moon phase and world moments need no place, so they go on to their own sentences even
    // without a location.
    if (data.status == DataStatus::noLocation && *kind != HomeUtilityKind::moonPhase &&
        *kind != HomeUtilityKind::worldMoments) {
        QString name;
        switch (*kind) {
        case HomeUtilityKind::temperature: name = QStringLiteral("Temperature"); break;
        case HomeUtilityKind::rain: name = QStringLiteral("Rain forecast"); break;
        case HomeUtilityKind::goldenHour: name = QStringLiteral("Golden Hour"); break;
        case HomeUtilityKind::tide: name = QStringLiteral("Tide"); break;
        case HomeUtilityKind::sevenDayForecast: name = QStringLiteral("Seven day forecast"); break;
        default: break;
        }
        // Ends in a full stop, which accessibilityLabel has to allow for when it adds the
        // attribution.
        return name + QStringLiteral(" needs a location. Open Rarirad Erud to choose one.");
    }
    switch (*kind) {
    case HomeUtilityKind::temperature: {
        const WeatherReading reading = WeatherReading::of(data, date);
        // A reading that exists but holds an implausible temperature is reported as unavailable,
        // so the dash from temperatureText is not read aloud here.
        if (!reading.weather || !finiteIn(reading.weather->temperatureC, plausibleTemperatureLimitC))
            return QStringLiteral("Temperature unavailable");
        return QStringLiteral("Temperature ") + temperatureText(reading.weather->temperatureC) + spokenAge(reading.age);
    }
    case HomeUtilityKind::rain: {
        const RainWidgetModel model(data, date);
        if (!model.chancePercent)
            return QStringLiteral("Rain forecast unavailable");
        // An old reading is given with its age in place of "this hour", as its chance belongs to
        // an earlier time.
        if (model.age)
            return QStringLiteral("Rain chance %1 percent").arg(*model.chancePercent) + spokenAge(model.age);
        return QStringLiteral("Rain chance %1 percent this hour").arg(*model.chancePercent);
    }
    case HomeUtilityKind::moonPhase: {
        const Astro::MoonState moon = Astro::moonState(date);
        if (!std::isfinite(moon.illumination))
            return QStringLiteral("Moon phase unavailable");
        return moon.name + QStringLiteral(", %1 percent illuminated").arg(moonPercent(moon));
    }
    case HomeUtilityKind::goldenHour:
        // The status can be something other than noLocation while the place is still missing, and
        // the next line dereferences it.
        if (!data.location)
            return QStringLiteral("Golden Hour needs a location");
        return HomeGoldenHourModel::make(date, *data.location).accessibilitySentence();
    case HomeUtilityKind::tide: {
        const TideClockWidgetModel model(data, date);
        if (!model.levelM || !finiteIn(*model.levelM, plausibleTideLimitM))
            return QStringLiteral("Tide unavailable");
        QString s = QStringLiteral("Tide ") + QString::asprintf("%.2f", *model.levelM) + QStringLiteral(" meters, ");
        // An unknown trend is an empty optional and has to be told apart from false, which means
        // falling.
        if (!model.isRising)
            s += QStringLiteral("trend unknown");
        else
            s += *model.isRising ? QStringLiteral("rising") : QStringLiteral("falling");
        if (model.age)
            s += spokenAge(model.age);
        return s;
    }
    case HomeUtilityKind::worldMoments: {
        QStringList parts;
        // Uses the same tier limit as the drawing, so the sentence names exactly the places on the
        // card.
        for (const HomeWorldMomentModel& m : worldMomentCities(date, worldMomentLimit(rawValue(tier)), settings.twelveHour))
            parts.append(m.city + QStringLiteral(", ") + m.time);
        return parts.join(QStringLiteral("; "));
    }
    case HomeUtilityKind::sevenDayForecast: {
        const SevenDayForecastWidgetModel model(data, date);
        if (model.days.isEmpty())
            return QStringLiteral("Seven day forecast unavailable");
        QStringList parts;
        // Speaks every day the model holds, with full weekday names, whereas the card cuts the
        // list to its tier and shortens the names.
        for (const auto& day : model.days)
            parts.append(day.date.weekdaySymbol(WeatherData::LocalDate::WeekdayWidth::wide, QLocale()) +
                         QStringLiteral(", high ") + temperatureText(day.highC) + QStringLiteral(", low ") +
                         temperatureText(day.lowC));
        // The age follows the heading directly, so the listener hears that the figures are old
        // before hearing them.
        const QString age = spokenAge(model.age);
        return QStringLiteral("Seven day forecast") + age + QStringLiteral(". ") + parts.join(QStringLiteral("; "));
    }
    }
    return QStringLiteral("Utility widget unavailable");
}

// Starts with a full stop and a space so that it can close a summary that has none; kinds without
// a source give an empty string.
QString HomeUtilityWidgetView::accessibilityAttribution() const
{
    const auto kind = homeUtilityKind(utilityID);
    if (!kind)
        return {};
    switch (*kind) {
    case HomeUtilityKind::temperature:
    case HomeUtilityKind::rain:
    case HomeUtilityKind::sevenDayForecast:
        return QStringLiteral(". Weather data from Open-Meteo.");
    case HomeUtilityKind::tide: {
        QString s = QStringLiteral(". NOAA tide prediction, MLLW datum");
        if (const auto updated = TideClockWidgetModel(data, date).updatedAt)
            s += QStringLiteral(", updated ") + utilityTimeText(*updated);
        return s + QStringLiteral(". Not for navigation.");
    }
    default:
        return {};
    }
}

QString HomeUtilityWidgetView::accessibilityLabel() const
{
    const QString summary = accessibilitySummary();
    QString attribution = accessibilityAttribution();
    // Keeps two full stops from meeting. A summary ending in "choose one." followed by ". Weather
    // data" loses the second stop and becomes "choose one. Weather data", with the space kept.
    if (summary.endsWith(QLatin1Char('.')) && attribution.startsWith(QLatin1Char('.')))
        attribution = attribution.mid(1);
    return summary + attribution;
}

// Divides the cycle into eight equal parts of 0.125, each centred on its phase: 0.25 is the middle
// of the first quarter, 0.5 of the full moon. Upper bounds are exclusive.
QString moonPhaseSymbolName(double phase)
{
    // The new moon lies across the seam of the cycle, so 0.03 and 0.95 both land here. The negated
    // test sends NaN here as well.
    if (!(phase >= 0.0625) || phase >= 0.9375)
        return QStringLiteral("moonphase.new.moon");
    if (phase < 0.1875)
        return QStringLiteral("moonphase.waxing.crescent");
    if (phase < 0.3125)
        return QStringLiteral("moonphase.first.quarter");
    if (phase < 0.4375)
        return QStringLiteral("moonphase.waxing.gibbous");
    if (phase < 0.5625)
        return QStringLiteral("moonphase.full.moon");
    if (phase < 0.6875)
        return QStringLiteral("moonphase.waning.gibbous");
    if (phase < 0.8125)
        return QStringLiteral("moonphase.last.quarter");
    return QStringLiteral("moonphase.waning.crescent");
}

// ---- Drawing -----------------------------------------------------------------

namespace {

class CardPainter {
public:
    // Keeps references to the view and the context, so a painter is made for one drawing and
    // dropped after it. Its closures capture this, which means stacks must be drawn while the
    // painter is alive.
    CardPainter(const HomeUtilityWidgetView& view, GraphicsContext& ctx, CardLayout* layout)
        : v(view), ink{ctx, layout}, accent(view.accentColor())
    {
    }

    // The entry point: picks one method per kind, and that method builds and draws the whole
    // content area. An id without a kind gets a placeholder rather than an empty card.
    void content(const RectF& area)
    {
        const auto kind = homeUtilityKind(v.utilityID);
        if (!kind) {
            placeholderIn(area, QStringLiteral("questionmark.circle"), QStringLiteral("Utility unavailable"));
            return;
        }
        switch (*kind) {
        case HomeUtilityKind::temperature: temperature(area); break;
        case HomeUtilityKind::rain: rain(area); break;
        case HomeUtilityKind::moonPhase: moon(area); break;
        case HomeUtilityKind::goldenHour: golden(area); break;
        case HomeUtilityKind::tide: tide(area); break;
        case HomeUtilityKind::worldMoments: world(area); break;
        case HomeUtilityKind::sevenDayForecast: forecast(area); break;
        }
    }

private:
    const HomeUtilityWidgetView& v;
    Ink ink;
    Color accent;

    bool small() const { return v.tier == WidgetTier::small; }
    bool largeOrMore() const { return v.tier == WidgetTier::large || v.tier == WidgetTier::extraLarge; }
    const GraphicsContext& ctx() const { return ink.ctx; }

    // -- Building blocks --

    Stack placeholder(const QString& symbol, const QString& title)
    {
        Stack s;
        s.spacing = 8;
        const double symbolSize = Style::title2 * 1.2;
        s.add(symbolSize, [this, symbol, symbolSize](const RectF& r) {
            ink.symbol(QStringLiteral("placeholder-symbol"), symbol, PointF(r.center().x(), r.center().y()),
                       symbolSize, kSecondary);
        });
        // Set by placeholderIn just before; a direct call to placeholder would wrap its title to
        // whatever width was left from earlier, or to 0.
        const double width = availableWidth;
        const Fitted t = fit(ctx(), {title, systemFont(Style::headline, FontWeight::semibold), kPrimary, 0, 1, 3}, width);
        s.add(t.height(), [this, t](const RectF& r) {
            ink.text(QStringLiteral("placeholder-title"), t, r.left(), r.top(), r.width(), HAlign::center);
        });
        // The caption depends on the data's status and not on which title was passed in.
        if (v.data.status == DataStatus::noLocation) {
            const Fitted c = fit(ctx(), {QStringLiteral("Choose a location for local conditions."),
                                         systemFont(Style::caption), kSecondary, 0, 1, 3},
                                 width);
            s.add(c.height(), [this, c](const RectF& r) {
                ink.text(QStringLiteral("placeholder-caption"), c, r.left(), r.top(), r.width(), HAlign::center);
            });
        }
        return s;
    }

    // Carries the width from placeholderIn to placeholder.
    double availableWidth = 0;

    // The label style: caption-2 monospaced semibold, tracking 1.2, one line.
    Fitted label(const QString& text, double width, Color color, double minScale = 1)
    {
        return fit(ctx(), {text, labelFont(), color, 1.2, minScale, 1}, width);
    }

    // Title, at least four points, symbol in the accent colour. Height of the row.
    static constexpr double headerSymbolSize = 17;
    double headerHeight() const { return headerSymbolSize; }
    void header(const RectF& r, const QString& title, const QString& symbol)
    {
        // Leaves the symbol and a gap of four points free. label() first shrinks the title to 0.7
        // and then elides it; the comparison below notices an elision because the line no longer
        // equals the title, and "RAIN · 3 H AGO" is then cut to "3 H AGO".
        const double room = r.width() - headerSymbolSize - 4;
        Fitted t = label(title, room, accent, 0.7);
        // Where a name and an old reading's age do not fit together, the age stays whole: it is
        // what says the figure below is not the present one.
        if (t.lines.value(0) != title && title.contains(kDot))
            t = label(title.section(kDot, -1), room, accent, 0.7);
        ink.text(QStringLiteral("title"), t, r.left(), r.center().y() - t.height() / 2, r.width(), HAlign::leading);
        ink.symbol(QStringLiteral("symbol"), symbol, PointF(r.right() - headerSymbolSize / 2, r.center().y()),
                   headerSymbolSize, accent);
    }

    // Reacts to two limits: the scale lowers the size for cards that are too tall, and fit()
    // lowers it further for text that is too wide. Both stop at 0.58 of the size.
    Fitted bigNumber(const QString& text, double width, double scale)
    {
        return fit(ctx(), {text, systemFont(small() ? 36 : 42, FontWeight::bold, FontDesign::rounded), kPrimary, 0, 0.58, 1},
                   width, scale);
    }

    // Header, big number and a secondary line: the main column of the weather,
    // rain and tide cards.
    Stack mainColumn(double width, const QString& title, const QString& symbol, const QString& big,
                     const QString& caption, double scale)
    {
        // Only the big number follows the scale; header and caption keep their size. A card whose
        // height comes mostly from other parts therefore gains little from a smaller scale.
        Stack s;
        s.spacing = 5;
        s.add(headerHeight(), [this, title, symbol](const RectF& r) { header(r, title, symbol); });
        const Fitted b = bigNumber(big, width, scale);
        s.add(b.height(), [this, b](const RectF& r) {
            ink.text(QStringLiteral("value"), b, r.left(), r.top(), r.width(), HAlign::leading);
        });
        // Two lines are allowed, so the column's height depends on its width: a narrow column can
        // turn the caption into a second line.
        const Fitted c = fit(ctx(), {caption, systemFont(Style::caption), kSecondary, 0, 1, 2}, width);
        s.add(c.height(), [this, c](const RectF& r) {
            ink.text(QStringLiteral("detail"), c, r.left(), r.top(), r.width(), HAlign::leading);
        });
        return s;
    }

    // A label on the left and a bold value on the right.
    double detailRowHeight() const { return measured(ctx(), QStringLiteral("Hg"), systemFont(Style::caption), 0).height(); }
    void detailRow(const RectF& r, const QString& labelText, const QString& value)
    {
        // The value is measured first with the whole row at its disposal; the label gets what is
        // left less a gap of 8, so the label is the first to be elided.
        const Fitted valueText =
            fit(ctx(), {value, systemFont(Style::caption, FontWeight::bold).monospacedDigit(), kPrimary, 0, 1, 1}, r.width());
        const Fitted labelText_ =
            fit(ctx(), {labelText, systemFont(Style::caption), kSecondary, 0, 1, 1}, r.width() - valueText.width() - 8);
        // Both texts hang from the same top, worked out from the value's height, so they stand on
        // one line.
        const double top = r.center().y() - valueText.height() / 2;
        ink.text(QStringLiteral("row-label"), labelText_, r.left(), top, r.width(), HAlign::leading);
        ink.text(QStringLiteral("row-value"), valueText, r.left(), top, r.width(), HAlign::trailing);
    }

    // Tries the content at full size, then with the big figures smaller until
    // it fits the height (the figures allow down to 0.58 of their size).
    template <class Build>
    void fitted(const RectF& area, Build build)
    {
        // Building only measures and collects closures; nothing is painted until the draw below,
        // so discarded attempts leave no trace. A build function may capture by reference since it
        // runs in here, but the items it adds must copy what they need.
        Stack s = build(1.0);
        // Goes down by 0.06 a step from 0.94. Half a point of excess is tolerated so that rounding
        // in the font measurements does not trigger another step.
        for (double scale = 0.94; scale >= 0.58 && s.height() > area.height() + 0.5; scale -= 0.06)
            s = build(scale);
        // If even the smallest attempt was too tall it is drawn all the same and overruns the
        // bottom.
        s.draw(area);
    }

    void placeholderIn(const RectF& area, const QString& symbol, const QString& title)
    {
        availableWidth = area.width();
        placeholder(symbol, title).draw(area);
    }

    // -- Temperature --

    void temperature(const RectF& area)
    {
        // The missing location is tested before the reading, so the user is told what to do
        // instead of that the temperature is unavailable.
        if (v.data.status == DataStatus::noLocation)
            return placeholderIn(area, QStringLiteral("location.slash"), QStringLiteral("Open Rarirad Erud"));
        // A reading a day old or more is none.
        const WeatherReading reading = WeatherReading::of(v.data, v.date);
        if (!reading.weather)
            return placeholderIn(area, QStringLiteral("thermometer.medium"), QStringLiteral("Temperature unavailable"));
        const WeatherData& w = *reading.weather;

        // Collects whichever extras are plausible, giving for instance "Feels 12° · Humidity 65%".
        // With neither, a general phrase keeps the caption from being empty.
        QStringList pieces;
        if (w.apparentTemperatureC && finiteIn(*w.apparentTemperatureC, plausibleTemperatureLimitC))
            pieces.append(QStringLiteral("Feels ") + v.temperatureText(*w.apparentTemperatureC));
        if (w.humidityPct && std::isfinite(*w.humidityPct) && *w.humidityPct >= 0 && *w.humidityPct <= 100)
            pieces.append(QStringLiteral("Humidity %1%").arg(int(std::round(*w.humidityPct))));
        const QString condition = pieces.isEmpty() ? QStringLiteral("Current conditions") : pieces.join(kDot);
        const QString title = titleWithAge(QStringLiteral("TEMPERATURE"), reading.age);
        const QString symbol = WeatherSymbol::symbolName(w.weatherCode);
        const QString big = v.temperatureText(w.temperatureC);

        // Rows without a usable value are left out, so there are between none and three; an empty
        // column has height 0 and the main column alone then sets the height.
        QList<std::pair<QString, QString>> rows;
        auto addRow = [&](const char* name, const std::optional<double>& value) {
            if (value && finiteIn(*value, plausibleTemperatureLimitC))
                rows.append({QString::fromLatin1(name), v.temperatureText(*value)});
        };
        addRow("High", w.tempMaxC);
        addRow("Low", w.tempMinC);
        addRow("Feels", w.apparentTemperatureC);

        auto detailColumn = [this, rows]() {
            Stack d;
            d.spacing = 5;
            for (const auto& [name, value] : rows)
                d.add(detailRowHeight(), [this, name = name, value = value](const RectF& r) { detailRow(r, name, value); });
            return d;
        };

        if (small()) {
            fitted(area, [&](double scale) { return mainColumn(area.width(), title, symbol, big, condition, scale); });
            return;
        }
        if (v.tier == WidgetTier::medium) {
            // Two equal columns with 16 points between them: a default medium card has 332 points
            // of content width, which makes 158 for each.
            const double colWidth = (area.width() - 16) / 2;
            fitted(area, [&](double scale) {
                Stack main = mainColumn(colWidth, title, symbol, big, condition, scale);
                Stack detail = detailColumn();
                // One item as tall as the taller column, so that the fitting sees the true height.
                // Neither column has a flexible item, so the shorter one centres itself beside the
                // other.
                Stack row;
                row.add(std::max(main.height(), detail.height()), [main, detail, colWidth](const RectF& r) {
                    main.draw(RectF(r.left(), r.top(), colWidth, r.height()));
                    detail.draw(RectF(r.right() - colWidth, r.top(), colWidth, r.height()));
                });
                return row;
            });
            return;
        }

        // Large and extra large: the summary row, then the coming hours. The
        // hours start at the current hour, as the rain chart's do, rather than
        // at whatever stale entry leads the list.
        const int wanted = v.tier == WidgetTier::large ? 12 : 18;
        QList<WeatherData::HourPoint> points;
        // The cut lies half an hour back. With entries on the hour, a card at 14:20 begins with
        // 14:00 and one at 14:40 with 15:00.
        const Date from = v.date.addingTimeInterval(-1800);
        for (const auto& p : w.hourly) {
            // Entries are taken in list order without sorting, so the chart and its labels follow
            // the order in which the hours arrive.
            if (points.size() >= wanted)
                break;
            if (p.time >= from)
                points.append(p);
        }
        const double chartMin = v.tier == WidgetTier::large ? 68 : 100;
        // The extra 12 widens the gap between the columns: a width of 332 gives two columns of 152
        // and 28 points between them, as the right one is placed from the right edge.
        const double colWidth = (area.width() - 12 - 16) / 2;
        fitted(area, [&](double scale) {
            Stack s;
            s.spacing = 14;
            Stack main = mainColumn(colWidth, title, symbol, big, condition, scale);
            Stack detail = detailColumn();
            s.add(std::max(main.height(), detail.height()), [main, detail, colWidth](const RectF& r) {
                main.draw(RectF(r.left(), r.top(), colWidth, r.height()));
                detail.draw(RectF(r.right() - colWidth, r.top(), colWidth, r.height()));
            });
            // Counts the points found and not the number wanted, so a short forecast does not
            // promise hours it lacks.
            const Fitted next = label(QStringLiteral("NEXT %1 HOURS").arg(points.size()), area.width(), accent);
            const double hourHeight =
                measured(ctx(), QStringLiteral("12:00"), systemFont(Style::caption2).monospacedDigit(), 0).height();
            // The minimum adds up the same parts that the closure subtracts again: label, two gaps
            // of 5, chart and hour row. A change to one of the two sums has to be made in the
            // other, or the chart gets the wrong height.
            s.addFlexible(next.height() + 5 + chartMin + 5 + hourHeight,
                          [this, next, points, hourHeight](const RectF& r) {
                              ink.text(QStringLiteral("label"), next, r.left(), r.top(), r.width(), HAlign::leading);
                              const RectF chart(r.left(), r.top() + next.height() + 5, r.width(),
                                                r.height() - next.height() - 10 - hourHeight);
                              QList<double> values;
                              for (const auto& p : points)
                                  values.append(p.temperatureC);
                              UtilityLineChart{values, accent}.draw(ink.ctx, chart);
                              ink.note(QStringLiteral("line-chart"), QString::number(values.size()), chart, accent);
                              // Placed from the bottom edge, so room gained by the flexible item
                              // goes to the chart and not to a gap above the hours.
                              hourRow(RectF(r.left(), r.bottom() - hourHeight, r.width(), hourHeight), points);
                          });
            return s;
        });
    }

    void hourRow(const RectF& r, const QList<WeatherData::HourPoint>& points)
    {
        const qsizetype n = points.size();
        // Returning here also protects the arithmetic below, which would otherwise run on an empty
        // list.
        if (n == 0)
            return;
        // Twelve points give a step of 2 and the indices 0, 2, 4, 6, 8, 10 and 11; eighteen give 3
        // and again seven labels. Below five the division would yield 0, and a remainder by 0 is
        // undefined.
        const qsizetype stride = n < 5 ? 1 : n / 5;
        QList<Fitted> labels;
        const QTimeZone zone = ClockTime::calendar(v.settings.useUTC);
        std::optional<bool> lastMorning;
        for (qsizetype i = 0; i < n; ++i) {
            // The last point is labelled even when it falls between steps, so the row states where
            // the chart ends.
            if (i % stride != 0 && i != n - 1)
                continue;
            // In the card's clock, as every other time on a board is; on the 12-hour clock AM or
            // PM is said where the row starts and where it changes, so seven times fit the row.
            const QDateTime local = points[i].time.toQDateTime().toTimeZone(zone);
            const bool morning = local.isValid() && local.time().hour() < 12;
            // Empty before the first label, so that one names its half of the day. From 14:00 with
            // twelve points the row reads 2:00 PM, 4:00, 6:00, 8:00, 10:00, 12:00 AM, 1:00. The
            // 24-hour clock ignores the flag.
            const bool dayPeriod = !lastMorning || *lastMorning != morning;
            lastMorning = morning;
            labels.append(fit(ctx(),
                              {utilityClockText(points[i].time, zone, v.settings.twelveHour, dayPeriod),
                               systemFont(Style::caption2).monospacedDigit(), kSecondary, 0, 1, 1},
                              r.width()));
        }
        double total = 0;
        for (const Fitted& f : labels)
            total += f.width();
        // Spreads the leftover width evenly so that the first label touches the left edge and the
        // last one the right. When the labels are too wide the gap stops at 2 and the row grows
        // past the right edge.
        const double gap = labels.size() > 1 ? std::max(2.0, (r.width() - total) / double(labels.size() - 1)) : 0;
        double x = r.left();
        for (const Fitted& f : labels) {
            ink.text(QStringLiteral("hour"), f, x, r.top(), f.width(), HAlign::leading);
            x += f.width() + gap;
        }
    }

    // -- Rain --

    void rain(const RectF& area)
    {
        const RainWidgetModel model(v.data, v.date);
        // Unavailable data is handled before the missing location; both leave the card with a
        // placeholder and no chart.
        if (model.availability == UtilityAvailability::unavailable)
            return placeholderIn(area, QStringLiteral("cloud.rain"), QStringLiteral("Rain unavailable"));
        if (model.availability == UtilityAvailability::noLocation)
            return placeholderIn(area, QStringLiteral("location.slash"), QStringLiteral("Open Rarirad Erud"));
        const QString big = model.chancePercent ? QStringLiteral("%1%").arg(*model.chancePercent) : kEmDash;
        const QString title = titleWithAge(QStringLiteral("RAIN"), model.age);
        // What an old reading measured was so then, not now: its age is in the title.
        QString caption = model.age ? QStringLiteral("At the last reading") : QStringLiteral("This hour");
        // Rainfall that is missing, negative or implausibly large leaves the caption chosen above
        // in place. For an old reading the word "now" is dropped from the amount.
        if (model.rainfallMM && std::isfinite(*model.rainfallMM) && *model.rainfallMM >= 0 && *model.rainfallMM < 10000)
            caption = QString::asprintf(model.age ? "%.1f mm" : "%.1f mm now", *model.rainfallMM);
        const QString symbol = QStringLiteral("drop.fill");

        if (small()) {
            fitted(area, [&](double scale) { return mainColumn(area.width(), title, symbol, big, caption, scale); });
            return;
        }
        // Measured before the main column, because the column's width is what this label leaves
        // over.
        const Fitted next = label(QStringLiteral("NEXT 24 HOURS"), area.width() / 2, accent);
        // The gap between column and label comes to 18 points.
        const double mainWidth = area.width() - next.width() - 10 - 8;
        const double chartMin = v.tier == WidgetTier::medium ? 50 : 110;
        fitted(area, [&](double scale) {
            Stack s;
            s.spacing = v.tier == WidgetTier::medium ? 8 : 14;
            Stack main = mainColumn(mainWidth, title, symbol, big, caption, scale);
            s.add(main.height(), [this, main, next, mainWidth](const RectF& r) {
                main.draw(RectF(r.left(), r.top(), mainWidth, r.height()));
                ink.text(QStringLiteral("label"), next, r.right() - next.width(), r.center().y() - next.height() / 2,
                         next.width(), HAlign::leading);
            });
            // The chart is the flexible part: it takes the height that the row above leaves, and
            // its minimum is what the fitting counts with. The model is copied into the closure
            // because drawing happens after the build has returned.
            s.addFlexible(chartMin, [this, model](const RectF& r) {
                UtilityBarChart{model.hourlyProbabilities, 100, accent}.draw(ink.ctx, r);
                ink.note(QStringLiteral("bar-chart"), QString::number(model.hourlyProbabilities.size()), r, accent);
            });
            return s;
        });
    }

    // -- Tide --

    void tide(const RectF& area)
    {
        const TideClockWidgetModel model(v.data, v.date);
        if (model.availability == UtilityAvailability::unavailable)
            return placeholderIn(area, QStringLiteral("water.waves"), QStringLiteral("Tide unavailable"));
        if (model.availability == UtilityAvailability::noLocation)
            return placeholderIn(area, QStringLiteral("location.slash"), QStringLiteral("Open Rarirad Erud"));
        const QString big = model.levelM ? tideMetres(*model.levelM) : kEmDash;
        const QString title = titleWithAge(QStringLiteral("TIDE"), model.age);
        // A trend nobody can tell is said to be unknown, not "Falling".
        QString trend = !model.isRising ? QStringLiteral("Trend unknown")
                                        : (*model.isRising ? QStringLiteral("Rising") : QStringLiteral("Falling"));
        // A station without a name adds nothing, so the trend does not end in a dot.
        if (!model.station.isEmpty())
            trend += kDot + model.station;
        const QString symbol = QStringLiteral("water.waves");

        if (small()) {
            fitted(area, [&](double scale) { return mainColumn(area.width(), title, symbol, big, trend, scale); });
            return;
        }
        // The next-event column, when there is an event.
        std::optional<std::array<Fitted, 3>> eventTexts;
        // Each of the three texts may take up to a third of the width. They are fitted once,
        // outside the build function, since the scale does not affect them.
        if (model.nextEvent) {
            eventTexts = std::array<Fitted, 3>{
                label(model.nextEvent->isHigh ? QStringLiteral("NEXT HIGH") : QStringLiteral("NEXT LOW"),
                      area.width() / 3, accent),
                fit(ctx(), {v.utilityTimeText(model.nextEvent->time),
                            systemFont(Style::headline, FontWeight::semibold).monospacedDigit(), kPrimary, 0, 1, 1},
                    area.width() / 3),
                fit(ctx(), {tideMetres(model.nextEvent->heightM), systemFont(Style::caption), kSecondary, 0, 1, 1},
                    area.width() / 3)};
        }
        double eventWidth = 0, eventHeight = 0;
        if (eventTexts) {
            for (const Fitted& f : *eventTexts) {
                eventWidth = std::max(eventWidth, f.width());
                eventHeight += f.height();
            }
            // The two gaps of 3 between the three texts; the drawing loop below steps by the same
            // 3.
            eventHeight += 6;
        }
        // With an event the main column gives up the width of the widest text and 28 points of
        // gap; without one it still stays 20 points short of the area.
        const double mainWidth = area.width() - (eventTexts ? eventWidth + 12 + 16 : 12 + 8);
        const double chartMin = v.tier == WidgetTier::medium ? 48 : 112;
        fitted(area, [&](double scale) {
            Stack s;
            s.spacing = v.tier == WidgetTier::medium ? 8 : 14;
            Stack main = mainColumn(mainWidth, title, symbol, big, trend, scale);
            // As tall as the larger of column and event texts, so neither reaches into the chart
            // below. The texts are captured by value and may be absent.
            s.add(std::max(main.height(), eventHeight), [this, main, mainWidth, eventTexts, eventWidth,
                                                         eventHeight](const RectF& r) {
                main.draw(RectF(r.left(), r.top(), mainWidth, r.height()));
                if (!eventTexts)
                    return;
                // Centres the block of three texts in the row, independently of how tall the main
                // column turned out.
                double y = r.center().y() - eventHeight / 2;
                const char* roles[3] = {"label", "event-time", "event-height"};
                for (int i = 0; i < 3; ++i) {
                    const Fitted& f = (*eventTexts)[size_t(i)];
                    ink.text(QString::fromLatin1(roles[i]), f, r.right() - eventWidth, y, eventWidth, HAlign::trailing);
                    y += f.height() + 3;
                }
            });
            s.addFlexible(chartMin, [this, model](const RectF& r) {
                UtilityLineChart{model.chartLevels, accent}.draw(ink.ctx, r);
                ink.note(QStringLiteral("line-chart"), QString::number(model.chartLevels.size()), r, accent);
            });
            return s;
        });
    }

    // -- Seven-day forecast --

    void forecast(const RectF& area)
    {
        const SevenDayForecastWidgetModel model(v.data, v.date);
        if (model.availability == UtilityAvailability::unavailable)
            return placeholderIn(area, QStringLiteral("calendar.badge.exclamationmark"),
                                 QStringLiteral("Forecast unavailable"));
        if (model.availability == UtilityAvailability::noLocation)
            return placeholderIn(area, QStringLiteral("location.slash"), QStringLiteral("Open Rarirad Erud"));
        const QString titleText = titleWithAge(QStringLiteral("FORECAST"), model.age);
        // Unlike a card header, this title has no symbol beside it and may not shrink, so a title
        // that is too long is elided.
        const Fitted title = label(titleText, area.width(), accent);
        const QLocale locale;
        using Width = WeatherData::LocalDate::WeekdayWidth;

        Stack s;
        s.spacing = small() ? 7 : 12;
        s.add(title.height(), [this, title](const RectF& r) {
            ink.text(QStringLiteral("title"), title, r.left(), r.top(), r.width(), HAlign::leading);
        });
        if (small()) {
            // The day rows form a stack of their own because they need a tighter or wider spacing
            // than the gap under the title; the outer stack takes them as one item.
            Stack rows;
            rows.spacing = 8;
            // The small tier shows at most two days, and fewer when the model holds fewer.
            for (qsizetype i = 0; i < std::min<qsizetype>(2, model.days.size()); ++i) {
                const auto day = model.days[i];
                const Fitted name = fit(ctx(), {day.date.weekdaySymbol(Width::abbreviated, locale),
                                                systemFont(Style::headline, FontWeight::semibold), kPrimary, 0, 1, 1},
                                        area.width() / 2);
                const Fitted temps = fit(ctx(), {v.temperatureText(day.highC) + QStringLiteral(" / ") + v.temperatureText(day.lowC),
                                                 systemFont(Style::caption, FontWeight::bold).monospacedDigit(), kPrimary, 0, 1, 1},
                                         area.width() / 2);
                const double symbolSize = Style::body;
                // The tallest of name, temperatures and symbol sets the row, and each of them is
                // centred in it.
                const double h = std::max({name.height(), temps.height(), symbolSize});
                rows.add(h, [this, name, temps, symbolSize, day](const RectF& r) {
                    ink.text(QStringLiteral("weekday"), name, r.left(), r.center().y() - name.height() / 2, r.width(),
                             HAlign::leading);
                    ink.text(QStringLiteral("temps"), temps, r.left(), r.center().y() - temps.height() / 2, r.width(),
                             HAlign::trailing);
                    // Placed 8 points left of the temperatures by their measured width, so symbols
                    // in different rows need not line up.
                    ink.symbol(QStringLiteral("symbol"), WeatherSymbol::symbolName(day.weatherCode),
                               PointF(r.right() - temps.width() - 8 - symbolSize / 2, r.center().y()), symbolSize,
                               accent);
                });
            }
            s.add(rows.height(), [rows](const RectF& r) { rows.draw(r); });
            s.draw(area);
            return;
        }
        const bool medium = v.tier == WidgetTier::medium;
        // Five days on a medium card and seven above it, or as many as there are.
        const qsizetype count = std::min<qsizetype>(medium ? 5 : 7, model.days.size());
        const double spacing = medium ? 3 : 9;
        const double colSpacing = medium ? 3 : 7;
        // Equal columns after taking out the gaps: five days on 332 points with gaps of 3 give 64
        // each. The test for zero days avoids a division by zero.
        const double colWidth = count > 0 ? (area.width() - spacing * double(count - 1)) / double(count) : area.width();
        const double symbolSize = medium ? Style::body : Style::title2;
        const double captionHeight = measured(ctx(), QStringLiteral("Hg"), systemFont(Style::caption), 0).height();
        const double caption2Height = measured(ctx(), QStringLiteral("Hg"), systemFont(Style::caption2), 0).height();
        // Three lines of text for weekday, high and low, plus the symbol and the gaps between
        // these parts. The closure below steps through the same parts, so a new line in it needs
        // its height added here.
        double columnHeight = captionHeight * 3 + symbolSize + colSpacing * 3;
        bool anyPercent = false;
        // Looks just at the days that will be drawn: a rainy day beyond the visible ones reserves
        // no room.
        for (qsizetype i = 0; i < count; ++i)
            anyPercent = anyPercent || model.days[i].precipitationPercent >= 1;
        // The line for the chance of rain is reserved for all columns as soon as one of them needs
        // it, which keeps the columns at one height.
        if (!medium && anyPercent)
            columnHeight += colSpacing + caption2Height;
        // Copies the model and the measures along with this. The reference to a day inside the
        // loop therefore points into the closure's own copy.
        s.add(columnHeight, [=, this](const RectF& r) {
            for (qsizetype i = 0; i < count; ++i) {
                const auto& day = model.days[i];
                const double x = r.left() + double(i) * (colWidth + spacing);
                double y = r.top();
                // The narrow weekday form is for medium cards, whose columns must also leave room
                // for less type; the wider tiers use the abbreviated form.
                const Fitted name = fit(ctx(), {day.date.weekdaySymbol(medium ? Width::narrow : Width::abbreviated, locale),
                                                systemFont(Style::caption, FontWeight::bold), kPrimary, 0, 1, 1},
                                        colWidth);
                ink.text(QStringLiteral("weekday"), name, x, y, colWidth, HAlign::center);
                y += name.height() + colSpacing;
                ink.symbol(QStringLiteral("symbol"), WeatherSymbol::symbolName(day.weatherCode),
                           PointF(x + colWidth / 2, y + symbolSize / 2), symbolSize, accent);
                y += symbolSize + colSpacing;
                const Fitted high = fit(ctx(), {v.temperatureText(day.highC),
                                                systemFont(Style::caption, FontWeight::bold).monospacedDigit(), kPrimary, 0, 1, 1},
                                        colWidth);
                ink.text(QStringLiteral("high"), high, x, y, colWidth, HAlign::center);
                y += high.height() + colSpacing;
                const Fitted low = fit(ctx(), {v.temperatureText(day.lowC),
                                               systemFont(Style::caption).monospacedDigit(), kSecondary, 0, 1, 1},
                                       colWidth);
                ink.text(QStringLiteral("low"), low, x, y, colWidth, HAlign::center);
                y += low.height() + colSpacing;
                // The same threshold as the one that reserved the line above. If the two differed,
                // a percentage could be drawn outside the column's height.
                if (!medium && day.precipitationPercent >= 1) {
                    const Fitted pct = fit(ctx(), {QStringLiteral("%1%").arg(day.precipitationPercent),
                                                   systemFont(Style::caption2), accent, 0, 1, 1},
                                           colWidth);
                    ink.text(QStringLiteral("percent"), pct, x, y, colWidth, HAlign::center);
                }
            }
        });
        s.draw(area);
    }

    // -- Moon phase --

    void moon(const RectF& area)
    {
        const Astro::MoonState state = Astro::moonState(v.date);
        // Illumination and age must both be finite, because the texts below use one or the other
        // as a number.
        const bool known = std::isfinite(state.illumination) && std::isfinite(state.ageDays);
        const QString percentText = known ? QString::number(moonPercent(state)) : kEmDash;
        const QString name = known ? state.name : QStringLiteral("Moon phase unavailable");
        // An unknown state asks for phase 0 and so shows the new moon symbol.
        const QString symbol = moonPhaseSymbolName(known ? state.phase : 0);
        if (small()) {
            fitted(area, [&](double scale) {
                return mainColumn(area.width(), QStringLiteral("MOON PHASE"), symbol, percentText + QStringLiteral("%"),
                                  name, scale);
            });
            return;
        }
        // Shared by the medium and the larger layouts: a faint circle with the symbol inset by 8
        // points on each side. It copies the symbol's name, as the larger layouts call it from a
        // stack's closure.
        auto disc = [this, symbol](const RectF& r) {
            ink.ctx.fill(Path::ellipse(r), Shading::color(accent.withOpacity(0.13)));
            ink.note(QStringLiteral("disc"), symbol, r, accent.withOpacity(0.13));
            ink.symbol(QStringLiteral("symbol"), symbol, r.center(), r.width() - 16, accent);
        };
        if (v.tier == WidgetTier::medium) {
            const double d = 82;
            // The medium layout is placed by hand: disc on the left, a gap of 18, texts in the
            // rest. At the default width that leaves 232 points.
            const double textWidth = area.width() - d - 18;
            const Fitted l = label(QStringLiteral("MOON PHASE"), textWidth, accent);
            const Fitted n = fit(ctx(), {name, systemFont(Style::title2, FontWeight::bold), kPrimary, 0, 0.7, 1}, textWidth);
            // Zero for an unknown moon, so that a value that is not a number is not converted to
            // an integer.
            const qint64 ageDays = known ? qint64(std::round(state.ageDays)) : 0;
            const Fitted detail = fit(ctx(),
                                      {known ? QStringLiteral("%1% illuminated \u00B7 day %2").arg(moonPercent(state)).arg(ageDays)
                                             : kEmDash,
                                       systemFont(Style::caption), kSecondary, 0, 1, 2},
                                      textWidth);
            // The two gaps of 5 between the three texts, matching the steps taken while drawing
            // them.
            const double textHeight = l.height() + n.height() + detail.height() + 10;
            const double h = std::max(d, textHeight);
            const double top = area.center().y() - h / 2;
            disc(RectF(area.left(), area.center().y() - d / 2, d, d));
            double y = area.center().y() - textHeight / 2;
            const double x = area.left() + d + 18;
            ink.text(QStringLiteral("label"), l, x, y, textWidth, HAlign::leading);
            y += l.height() + 5;
            ink.text(QStringLiteral("name"), n, x, y, textWidth, HAlign::leading);
            y += n.height() + 5;
            ink.text(QStringLiteral("detail"), detail, x, y, textWidth, HAlign::leading);
            (void)top;
            return;
        }
        const double d = v.tier == WidgetTier::large ? 132 : 164;
        const Fitted n = fit(ctx(), {name, systemFont(Style::title, FontWeight::bold), kPrimary, 0, 1, 1}, area.width());
        const Fitted detail = fit(ctx(),
                                  {known ? QStringLiteral("%1% illuminated \u00B7 %2 days old")
                                               .arg(moonPercent(state))
                                               .arg(QString::asprintf("%.1f", state.ageDays))
                                         : kEmDash,
                                   systemFont(Style::callout).monospacedDigit(), kSecondary, 0, 1, 1},
                                  area.width());
        Stack s;
        s.spacing = 16;
        // The disc gives way to the texts: it takes what they and two gaps of 16 leave over, up to
        // its full size. Below 40 it stops shrinking, and the stack may then be taller than the
        // area.
        const double discSize = std::min(d, std::max(40.0, area.height() - n.height() - detail.height() - 32));
        s.add(discSize, [disc, discSize](const RectF& r) {
            // The item spans the whole width, so the square is centred in it by hand.
            disc(RectF(r.center().x() - discSize / 2, r.top(), discSize, discSize));
        });
        s.add(n.height(), [this, n](const RectF& r) {
            ink.text(QStringLiteral("name"), n, r.left(), r.top(), r.width(), HAlign::center);
        });
        s.add(detail.height(), [this, detail](const RectF& r) {
            ink.text(QStringLiteral("detail"), detail, r.left(), r.top(), r.width(), HAlign::center);
        });
        s.draw(area);
    }

    // -- Golden hour --

    void golden(const RectF& area)
    {
        // Checks the place itself and not the status, as the model is built from its coordinates
        // on the next lines.
        if (!v.data.location)
            return placeholderIn(area, QStringLiteral("location.slash"), QStringLiteral("Open Rarirad Erud"));
        const HomeGoldenHourModel model = HomeGoldenHourModel::make(v.date, *v.data.location);
        const auto event = model.event();
        const Color gold = v.goldenColor();

        // The small card uses the common main column, with the countdown as its big number;
        // without an event the reason takes the place of the detail line.
        if (small()) {
            const QString big = event ? event->countdownText() : kEmDash;
            const QString detail = event ? event->detailText() : model.noEventText();
            fitted(area, [&](double scale) {
                return mainColumn(area.width(), QStringLiteral("GOLDEN HOUR"), QStringLiteral("sun.horizon.fill"), big,
                                  detail, scale);
            });
            return;
        }
        // In this computer's zone (or UTC), like every clock beside it, not the place's.
        auto range = [&](const Astro::GoldenHourWindow& w) {
            return v.utilityTimeText(w.start) + QStringLiteral("\u2013") + v.utilityTimeText(w.end);
        };
        // Holds none, one or two rows: on a day with just an extended window neither a morning nor
        // an evening is found, and the column ends after the countdown.
        QList<std::pair<QString, QString>> rows;
        if (const auto m = model.morningWindow())
            rows.append({QStringLiteral("Morning"), range(*m)});
        if (const auto e = model.eveningWindow())
            rows.append({QStringLiteral("Evening"), range(*e)});

        const bool medium = v.tier == WidgetTier::medium;
        const double ringSize = medium ? 84 : (v.tier == WidgetTier::large ? 140 : 174);
        // Beside the ring on a medium card, 230 points at the default width; below the ring on
        // larger ones, where 260 points at most keep labels and values from drifting apart.
        const double columnWidth = medium ? area.width() - ringSize - 18 : std::min(area.width(), 260.0);
        const Fitted l = label(QStringLiteral("GOLDEN HOUR"), columnWidth, gold);
        // Without an event the reason stands here in place of a countdown. It is much longer,
        // hence the permission to shrink to 0.65, or 14.3 points, before it is elided.
        const Fitted count = fit(ctx(), {event ? event->countdownText() : model.noEventText(),
                                         systemFont(Style::title2, FontWeight::bold), kPrimary, 0, 0.65, 1},
                                 columnWidth);
        Stack column;
        column.spacing = 6;
        column.add(l.height(), [this, l](const RectF& r) {
            ink.text(QStringLiteral("label"), l, r.left(), r.top(), r.width(), HAlign::leading);
        });
        column.add(count.height(), [this, count](const RectF& r) {
            ink.text(QStringLiteral("value"), count, r.left(), r.top(), r.width(), HAlign::leading);
        });
        for (const auto& [name, value] : rows)
            column.add(detailRowHeight(), [this, name = name, value = value](const RectF& r) { detailRow(r, name, value); });

        const double progress = model.progress();
        auto ring = [this, gold, progress](const RectF& r) {
            const double lineWidth = 8;
            // The stroke lies half inside and half outside its path, so the radius is reduced by
            // half the line width to stay within the square: 84 points give a radius of 38.
            const double radius = std::min(r.width(), r.height()) / 2 - lineWidth / 2;
            const PointF c = r.center();
            // The faint full circle is drawn first, so the progress arc lies on top of it.
            context().stroke(Path::ellipse(RectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius)),
                             Shading::color(gold.withOpacity(0.18)), lineWidth);
            Path arc;
            // A quarter turn back from angle zero, so the arc begins at the top and not at the
            // side.
            const double start = -std::numbers::pi / 2;
            // At least 0.008 of the circle, about three degrees, is drawn so that a mark stays
            // visible at progress 0. The recorded note holds the true progress.
            arc.addArc(c, radius, start, start + 2 * std::numbers::pi * std::max(progress, 0.008), false);
            StrokeStyle style;
            style.lineWidth = lineWidth;
            style.lineCap = LineCap::round;
            context().stroke(arc, Shading::color(gold), style);
            ink.note(QStringLiteral("ring"), QString::number(progress, 'f', 3), r, gold);
            ink.symbol(QStringLiteral("symbol"), QStringLiteral("sun.max.fill"), c, Style::title2 * 1.1, gold);
        };
        if (medium) {
            // The column gets at least its own height to draw in and, having no flexible item, is
            // centred against the ring.
            const double h = std::max(ringSize, column.height());
            const double top = area.center().y() - h / 2;
            ring(RectF(area.left(), area.center().y() - ringSize / 2, ringSize, ringSize));
            column.draw(RectF(area.left() + ringSize + 18, top, columnWidth, h));
            return;
        }
        Stack s;
        s.spacing = 18;
        // The ring shrinks to what the column and the gap of 18 leave over, but not below 48,
        // where the stack may become taller than the area.
        const double ringShown = std::min(ringSize, std::max(48.0, area.height() - column.height() - 18));
        s.add(ringShown, [ring, ringShown](const RectF& r) {
            ring(RectF(r.center().x() - ringShown / 2, r.top(), ringShown, ringShown));
        });
        s.add(column.height(), [column, columnWidth](const RectF& r) {
            // The column is narrower than the area on wide cards, so it is centred as a block
            // while its texts stay left-aligned within it.
            column.draw(RectF(r.center().x() - columnWidth / 2, r.top(), columnWidth, r.height()));
        });
        s.draw(area);
    }

    // The context for drawing; ctx() hands out the same one as const for measuring.
    GraphicsContext& context() { return ink.ctx; }

    // -- World moments --

    void world(const RectF& area)
    {
        const QList<HomeWorldMomentModel> moments = worldMomentCities(v.date, worldMomentLimit(rawValue(v.tier)), v.settings.twelveHour);
        // Seven places with their phrases are more than some tiers hold at the
        // standard sizes: the rows tighten and their type shrinks (to 0.7 at
        // most) until the list fits, rather than running off the card.
        // Row heights depend on the fonts and the number of rows, never on the words (cities and
        // phrases only shrink sideways), so the scale found for an area and a row count holds for
        // every later frame of it.
        thread_local ThreadKept<QHash<QString, double>> chosenScalesKept;
        QHash<QString, double>& chosenScales = *chosenScalesKept;
        // Area, small or larger layout, and number of rows are what the row heights depend on.
        // Something new that affects them must be added here, or a scale found for another layout
        // would be used.
        const QString key = QStringLiteral("%1x%2/%3/%4")
                                .arg(area.width())
                                .arg(area.height())
                                .arg(int(small()))
                                .arg(moments.size());
        // Resizing a card produces a new key for each size, so the table is emptied once it has
        // grown past 64 entries.
        if (chosenScales.size() > 64)
            chosenScales.clear();
        if (const auto known = chosenScales.constFind(key); known != chosenScales.constEnd()) {
            // A known scale needs one build instead of a search of up to several.
            worldStack(area, moments, *known).draw(area);
            return;
        }
        double scale = 1.0;
        Stack s = worldStack(area, moments, scale);
        // Steps down by 0.05 and stops at the first scale that fits, with half a point of
        // tolerance. If none fits, the last one tried is kept and remembered like the others.
        for (double next = 0.95; next >= 0.7 && s.height() > area.height() + 0.5; next -= 0.05) {
            scale = next;
            s = worldStack(area, moments, scale);
        }
        chosenScales.insert(key, scale);
        s.draw(area);
    }

    Stack worldStack(const RectF& area, const QList<HomeWorldMomentModel>& moments, double scale)
    {
        Stack s;
        const double baseSpacing = small() ? 6 : 10;
        // The square makes gaps close faster than the type shrinks: at 0.8 a spacing of 10 becomes
        // 6.4 while the letters keep four fifths of their size.
        s.spacing = scale < 1 ? baseSpacing * scale * scale : baseSpacing;
        const Fitted l = label(QStringLiteral("WORLD MOMENTS"), area.width(), accent);
        s.add(l.height(), [this, l](const RectF& r) {
            ink.text(QStringLiteral("label"), l, r.left(), r.top(), r.width(), HAlign::leading);
        });
        Font timeFont = systemFont(Style::headline * scale, FontWeight::semibold).monospacedDigit();
        Font cityFont = small() ? systemFont(Style::headline * scale, FontWeight::semibold)
                                : systemFont(Style::title3 * scale, FontWeight::bold);
        for (qsizetype i = 0; i < moments.size(); ++i) {
            const HomeWorldMomentModel m = moments[i];
            // The time is fitted first and may shrink; city and phrase share the width that it
            // leaves, less 14 points, and are elided if they need more.
            const Fitted time = fit(ctx(), {m.time, timeFont, kPrimary, 0, 0.7, 1}, area.width() / 2);
            const double cityWidth = area.width() - time.width() - 6 - 8;
            const Fitted city = fit(ctx(), {m.city, cityFont, kPrimary, 0, 1, 1}, cityWidth);
            // Larger cards add the phrase. Its type stops shrinking at 0.85, or 10.2 points, while
            // the city name goes on down with the scale.
            std::optional<Fitted> description;
            if (!small())
                description = fit(ctx(), {m.description, systemFont(Style::caption * std::max(scale, 0.85)), kSecondary, 0, 1, 1},
                                  cityWidth);
            const double rowHeight = city.height() + (description ? 1 + description->height() : 0);
            // Recognises the last row by its id, which works because the listed cities have
            // different zones.
            const bool last = moments.last().id == m.id;
            const double spacing = s.spacing;
            // A row other than the last also carries the spacing and the 1-point divider below it.
            // The stack then adds its own spacing, so the line has equal room on both sides.
            s.add(rowHeight + (last ? 0 : spacing + 1), [this, time, city, description, last, rowHeight,
                                                          spacing](const RectF& r) {
                ink.text(QStringLiteral("city"), city, r.left(), r.top(), r.width(), HAlign::leading);
                if (description)
                    ink.text(QStringLiteral("description"), *description, r.left(), r.top() + city.height() + 1,
                             r.width(), HAlign::leading);
                // The time sits on the city's first baseline.
                const double baselineTop = r.top() + (city.height() - time.height()) * 0.8;
                // Kept from rising above the row when the time is taller than the city name.
                ink.text(QStringLiteral("time"), time, r.left(), std::max(r.top(), baselineTop), r.width(),
                         HAlign::trailing);
                if (!last) {
                    const RectF line(r.left(), r.top() + rowHeight + spacing, r.width(), 1);
                    ink.ctx.fill(Path::rect(line), Shading::color(kDivider));
                    ink.note(QStringLiteral("divider"), QString(), line, kDivider);
                }
            });
        }
        return s;
    }
};

} // namespace

namespace {

// Paints from back to front: ground, content, footer. It is called straight on the target or on
// the picture that render keeps, and works in the card's own coordinates from 0, 0 in both cases.
void drawCard(const HomeUtilityWidgetView& view, GraphicsContext& context, QSizeF size, CardLayout* layout)
{
    const RectF card(0, 0, size.width(), size.height());
    // In the other modes whatever lies beneath the card shows through, which is why keptContent
    // refuses to keep them.
    if (view.renderingMode == SurfacePreviewRenderingMode::fullColor)
        context.fill(Path::rect(card), Shading::color(HorvexTheme::background()));

    const bool isSmall = view.tier == WidgetTier::small;
    const std::optional<QString> attribution = view.attributionText();
    const double padding = isSmall ? 12 : 16;
    // Extra room for the footer, on top of the normal padding. It does not grow with the number of
    // footer lines.
    const double extraBottom = attribution ? (isSmall ? 12 : 10) : 0;
    // A default medium weather card of 364 by 170 gets a content area of 332 by 128. On a tiny
    // card the size stops at 0 and does not turn negative.
    const RectF content(padding, padding, std::max(0.0, size.width() - 2 * padding),
                        std::max(0.0, size.height() - 2 * padding - extraBottom));
    if (layout)
        layout->contentRect = content;

    CardPainter painter(view, context, layout);
    painter.content(content);

    if (attribution) {
        const double footerPadding = isSmall ? 7 : 9;
        const Font font = Font::system(isSmall ? 6.5 : 7.5, FontWeight::bold, FontDesign::rounded);
        // Without the dark ground of the full-colour mode the footer is drawn more opaque.
        const Color color = Color::white(1, view.renderingMode == SurfacePreviewRenderingMode::fullColor ? 0.48 : 0.78);
        const QStringList lines = attribution->split(QLatin1Char('\n'));
        const double width = size.width() - 2 * footerPadding;
        QList<Fitted> fittedLines;
        double total = 0;
        for (const QString& line : lines) {
            // Lines are fitted one by one, so a long first line is elided without touching the
            // notice under it.
            fittedLines.append(fit(context, {line, font, color, 0.35, 1, 1}, width));
            total += fittedLines.last().height();
        }
        Ink ink{context, layout};
        // Worked out from the bottom edge, so a second line pushes the first one up and the last
        // one keeps its place.
        double y = size.height() - footerPadding - total;
        for (const Fitted& f : fittedLines) {
            ink.text(QStringLiteral("attribution"), f, footerPadding, y, width, HAlign::trailing);
            y += f.height();
        }
    }
}

// What a card shows, as text, for the cards whose drawing is dear (many words
// laid out, see-through dividers and bars) and changes only with that: empty for
// the others.
QString keptContent(const HomeUtilityWidgetView& view)
{
    // The result is the key under which render keeps a picture, and an empty one means draw
    // afresh. Whatever these cards show must be part of it: something drawn but left out would
    // stay on screen unchanged after its value had moved on. Size and pixel scale are compared
    // separately in render.
    const auto kind = homeUtilityKind(view.utilityID);
    // Only a card that lays down its own opaque ground is the same picture kept:
    // text set on a see-through picture and laid over another ground is not.
    if (!kind || view.renderingMode != SurfacePreviewRenderingMode::fullColor)
        return {};
    // A separator that ordinary texts do not hold keeps "ab", "c" apart from "a", "bc", which
    // would be one key if simply joined.
    const QChar unit(0x1f);
    QStringList parts;
    switch (*kind) {
    case HomeUtilityKind::worldMoments:
        // Asks for the same list as the drawing, so the key changes when a shown minute or phrase
        // does and not with each new instant.
        for (const HomeWorldMomentModel& m : worldMomentCities(view.date, worldMomentLimit(rawValue(view.tier)), view.settings.twelveHour))
            parts << m.id << m.city << m.time << m.description;
        break;
    case HomeUtilityKind::rain: {
        const RainWidgetModel model(view.data, view.date);
        // The age goes in as its label, the form in which the card shows it, so an age that grows
        // without changing the label keeps the picture. A missing number becomes a dash and holds
        // its position in the key.
        parts << QString::number(int(model.availability)) << ReadingAge{true, model.age}.label()
              << (model.chancePercent ? QString::number(*model.chancePercent) : QStringLiteral("-"))
              << (model.rainfallMM ? QString::number(*model.rainfallMM, 'g', 17) : QStringLiteral("-"));
        // Seventeen digits are enough to tell two different doubles apart.
        for (double p : model.hourlyProbabilities)
            parts << QString::number(p, 'g', 17);
        break;
    }
    default:
        return {};
    }
    // The accent stands for the theme's tint, so a changed colour gives a new picture. The
    // footer's text is included because it is painted into the same picture.
    const Color accent = view.accentColor();
    parts << view.utilityID << QString::number(int(view.tier)) << QString::number(accent.red, 'g', 17) << QString::number(accent.green, 'g', 17)
          << QString::number(accent.blue, 'g', 17) << QString::number(accent.opacity, 'g', 17)
          << view.attributionText().value_or(QString());
    return parts.join(unit);
}

} // namespace

void HomeUtilityWidgetView::render(GraphicsContext& context, QSizeF size, CardLayout* layout) const
{
    // The negated comparisons also reject NaN. Later steps turn these sizes into pixel counts,
    // which need finite positive numbers.
    if (!(size.width() > 0) || !(size.height() > 0) || !std::isfinite(size.width()) || !std::isfinite(size.height()))
        return;
    // A card drawn again with the same content is laid down as the picture made the
    // first time (one per drawing thread and kind), on whole pixels. A drawing that
    // records its layout is always made afresh.
    const QString key = layout ? QString() : keptContent(*this);
    const std::optional<double> grid = context.pixelGridScale();
    // A context without a pixel grid gives 0, which leads to direct drawing below.
    const double scale = grid.value_or(0);
    // Rounded up to whole pixels: a width of 364.5 at a scale of 1.5 is 546.75 pixels and gets
    // 547.
    const double pw = std::ceil(size.width() * scale), ph = std::ceil(size.height() * scale);
    // Also keeps very large cards from holding memory: past 4096 pixels on a side they are drawn
    // directly.
    if (key.isEmpty() || !(scale > 0) || pw > 4096 || ph > 4096) {
        drawCard(*this, context, size, layout);
        return;
    }
    struct Kept {
        // Key, size and scale together say what the image shows; it is reused when all three match
        // exactly.
        QString key;
        QSizeF size;
        double scale = 0;
        QImage pixels;
        Image image;
    };
    thread_local ThreadKept<std::array<Kept, 8>> keptHere;
    std::array<Kept, 8>& kept = *keptHere;
    // The kind can be dereferenced because a key that is not empty was made from a known one. Two
    // cards of one kind on the same thread share a slot, so if they differ they replace each
    // other's picture.
    Kept& entry = kept[size_t(std::clamp(int(*homeUtilityKind(utilityID)), 0, int(kept.size()) - 1))];
    if (entry.image.isNull() || entry.key != key || entry.size != size || entry.scale != scale) {
        // Let go before the pixels are touched, so the buffer is not repainted under an image
        // still in use. It also leaves the slot without an image if the steps below give up, and
        // the next call tries again.
        entry.image = Image();
        // The buffer is allocated anew when its pixel size changes and is otherwise painted over.
        if (entry.pixels.width() != int(pw) || entry.pixels.height() != int(ph))
            entry.pixels = QImage(int(pw), int(ph), QImage::Format_ARGB32_Premultiplied);
        // QImage is null when its memory could not be had; the card is then drawn directly and
        // nothing is kept.
        if (entry.pixels.isNull()) {
            drawCard(*this, context, size, layout);
            return;
        }
        // New QImage memory is not initialised and a reused one holds the previous picture, so
        // both have to be wiped.
        entry.pixels.fill(Qt::transparent);
        {
            // The block ends this context's life before the pixels are turned into an image.
            GraphicsContext picture(entry.pixels, scale);
            drawCard(*this, picture, size, nullptr);
        }
        entry.image = Image(entry.pixels);
        // The description is stored after the picture is complete, so key and image belong
        // together.
        entry.key = key;
        entry.size = size;
        entry.scale = scale;
    }
    // Uses the rounded pixel size divided by the scale, slightly more than the card where it was
    // rounded up. 547 pixels at 1.5 cover about 364.67 points, so one picture pixel falls on one
    // pixel of the grid without resampling.
    context.draw(entry.image, RectF(0, 0, pw / scale, ph / scale));
}

} // namespace horvex
