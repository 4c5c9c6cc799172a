/*
 * Draws a clock that spells the time in words beside a weather panel, with a three-line form for
 * small widgets. render settles the palette and gathers the readings once, then either draws the
 * compact lines and stops or goes on to the split frame. There the sky and the pulsing dot are
 * redrawn each frame, while the rest is drawn through one cached picture whose key must carry what
 * it shows. Readings stay optional until they become text, where a missing one turns into a dash.
 * Without live weather, sample values take their place and are marked as such.
 */
#include "Faces/WordWeatherFace.h"

#include "Model/WeatherReading.h"
#include "Faces/FaceMath.h"
#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace horvex {

namespace {
// The day part and the high are amber, which reads on the dark palettes; on a light one it is
// darkened, keeping its hue, just enough to read.
Color amberInk(const FacePalette& palette)
{
    return shadedToRead(HorvexTheme::amber(), palette.background);
}

// The secondary lines: the text colour faded as far as it still reads on the palette's ground,
// with room for the clouds and the sun's glow that lie over the weather side.
Color dimInk(const FacePalette& palette)
{
    // Contrast is measured on the blended colour, as it will look on the ground, but the
    // translucent colour is what gets returned. The first step from 55 % upwards that reaches 3.6
    // wins; if none does, the full text colour is used.
    for (double opacity = 0.55; opacity < 1; opacity += 0.05)
        if (Color::contrastRatio(palette.text.withOpacity(opacity).over(palette.background), palette.background) >= 3.6)
            return palette.text.withOpacity(opacity);
    return palette.text;
}
} // namespace

namespace {

constexpr double pi = std::numbers::pi;

// Twelve comes first so that the hour modulo 12 is the index, for midnight and noon alike.
const std::array<const char*, 12> kHourWords = {"twelve", "one", "two",   "three", "four",   "five",
                                                "six",    "seven", "eight", "nine", "ten", "eleven"};
const std::array<const char*, 10> kOnes = {"zero", "one", "two", "three", "four",
                                           "five", "six", "seven", "eight", "nine"};
// Indexed by the minute less ten.
const std::array<const char*, 10> kTeens = {"ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                            "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// Indexed by the tens digit. minuteWords comes here from 20 on, so entries 2 to 5 are the ones it
// reads.
const std::array<const char*, 6> kTens = {"", "ten", "twenty", "thirty", "forty", "fifty"};
const std::array<const char*, 7> kWeekdays = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                              "THURSDAY", "FRIDAY", "SATURDAY"};
const std::array<const char*, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Stands for a missing reading and for an unknown weather code.
const QString kDash = QStringLiteral("\u2014");

// Whole-number form of a reading, absent when the reading is not finite or lies
// outside what the instrument can physically report (a broken feed must not
// print a nonsense number, nor overflow the conversion).
std::optional<qint64> wholeNumber(std::optional<double> value, double lowest, double highest)
{
    // The finiteness test is needed beside the range: comparisons with NaN are false, so NaN would
    // pass both limits and reach the integer conversion, where the result is undefined. The limits
    // themselves are accepted.
    if (!value || !std::isfinite(*value) || *value < lowest || *value > highest)
        return std::nullopt;
    return qint64(std::round(*value)); // half away from zero
}

// The limits are tested in Celsius, so a reading is accepted or refused alike in both units.
// Rounding comes last: 21.4 °C is 70.52 and shows 71 °F, whereas rounding to 21 first would give
// 70.
std::optional<qint64> wholeTemperature(std::optional<double> celsius, bool fahrenheit)
{
    // Well beyond any air temperature ever measured, well inside what prints.
    if (!celsius || !std::isfinite(*celsius) || *celsius < -150 || *celsius > 150)
        return std::nullopt;
    const double shown = fahrenheit ? *celsius * 9.0 / 5.0 + 32.0 : *celsius;
    return qint64(std::round(shown));
}

QString numberText(std::optional<qint64> value)
{
    return value ? QString::number(*value) : kDash;
}

// render takes its palette from here and hands it on, so the contrast tests in dimInk and amberInk
// run against the ground that is really painted.
FacePalette effectivePalette(const FaceEnvironment& env)
{
    return env.vibrant ? env.palette.vibrantSafe() : env.palette;
}

Font font(double size, FontWeight weight, FontDesign design = FontDesign::standard)
{
    return Font::system(size, weight, design);
}

// The still part of the split frame: everything that changes once a minute at
// most, kept per drawing thread by what it shows and the palette.
struct StillPanel;
struct StillKey {
    // The joined text that render builds from the time, the title and the readings.
    QString shown;
    FacePalette palette;
    friend bool operator==(const StillKey&, const StillKey&) = default;
};

} // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// variant id fahrenheit is compared as text in shownValues; the two must be changed together.
const FaceDescriptor& WordWeatherFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("wordWeather"), QStringLiteral("Word + Weather"),
        QStringLiteral("A split face: the hour spelled out in words beside a full current-conditions weather panel."),
        {{QStringLiteral("celsius"), QStringLiteral("Celsius")},
         {QStringLiteral("fahrenheit"), QStringLiteral("Fahrenheit")}},
        {}, {FacePalette::storm(), FacePalette::daybreak(), FacePalette::sky()}, FaceThemeBehavior::custom,
        FaceCadence::perSecond, WidgetTier::large);
    return d;
}

// Gives 0 as o'clock, 7 as oh seven, 13 as thirteen, 40 as forty and 47 as forty-seven. A minute
// outside 0 to 59 yields an empty string, which keeps the table lookups in range.
QString WordWeatherFace::minuteWords(int m)
{
    if (m < 0 || m > 59)
        return QString();
    if (m == 0)
        return QStringLiteral("o'clock");
    if (m <= 9)
        return QStringLiteral("oh ") + QLatin1String(kOnes[size_t(m)]);
    if (m <= 19)
        return QLatin1String(kTeens[size_t(m - 10)]);
    QString words = QLatin1String(kTens[size_t(m / 10)]);
    // A round ten takes no hyphen and no zero.
    if (m % 10 != 0)
        words += QLatin1Char('-') + QLatin1String(kOnes[size_t(m % 10)]);
    return words;
}

// Reducing twice keeps the index in 0 to 11 for negative hours too: 15 gives three and -1 gives
// eleven.
QString WordWeatherFace::hourWord(int hour)
{
    return QLatin1String(kHourWords[size_t(((hour % 12) + 12) % 12)]);
}

// Expects the hour on the 24-hour clock. The limits are inclusive, so evening ends with 20:59, and
// 21 to 4 fall through to the night.
QString WordWeatherFace::dayPartPhrase(int hour)
{
    if (hour >= 5 && hour <= 11)
        return QStringLiteral("in the morning");
    if (hour >= 12 && hour <= 16)
        return QStringLiteral("in the afternoon");
    if (hour >= 17 && hour <= 20)
        return QStringLiteral("in the evening");
    return QStringLiteral("at night");
}

// Several codes share a name where they differ in strength alone. A code not listed shows the dash
// instead of a guess.
QString WordWeatherFace::conditionName(qint64 code)
{
    switch (code) {
    case 0: return QStringLiteral("Clear");
    case 1: return QStringLiteral("Mainly Clear");
    case 2: return QStringLiteral("Partly Cloudy");
    case 3: return QStringLiteral("Overcast");
    case 45: case 48: return QStringLiteral("Fog");
    case 51: case 53: case 55: return QStringLiteral("Drizzle");
    case 56: case 57: return QStringLiteral("Freezing Drizzle");
    case 61: case 63: case 65: return QStringLiteral("Rain");
    case 66: case 67: return QStringLiteral("Freezing Rain");
    case 71: case 73: case 75: return QStringLiteral("Snow");
    case 77: return QStringLiteral("Snow Grains");
    case 80: case 81: case 82: return QStringLiteral("Rain Showers");
    case 85: case 86: return QStringLiteral("Snow Showers");
    case 95: return QStringLiteral("Thunderstorm");
    case 96: case 99: return QStringLiteral("Hailstorm");
    default: return kDash;
    }
}

namespace {
// The reading the panel shows, if any: live weather counts only with its hours.
WeatherReading liveReading(const FaceEnvironment& env, Date date)
{
    WeatherReading reading = WeatherReading::of(env.data, date);
    // The whole reading is dropped, not just its weather, so no age from it survives. shownValues
    // and panelTitle both come through here and therefore agree on whether the panel is live.
    if (reading.weather && reading.weather->hourly.isEmpty())
        reading = WeatherReading();
    return reading;
}
} // namespace

WordWeatherFace::Shown WordWeatherFace::shownValues(const FaceEnvironment& env, Date date)
{
    // Either the general setting or the face's own variant is enough. Choosing the celsius variant
    // does not override a setting of Fahrenheit.
    const bool fahrenheit = env.temperatureFahrenheit || env.variantID == QStringLiteral("fahrenheit");
    Shown shown;
    shown.unit = fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C");

    const WeatherReading reading = liveReading(env, date);
    const bool live = reading.weather.has_value();
    shown.sample = !live;
    if (live) {
        // Live readings stand alone: a value the service did not send is shown
        // as missing, never quietly filled in from the sample.
        const WeatherData& w = *reading.weather;
        // The age is filled in on the live path alone; with sample values it stays at its default.
        shown.age = reading.ageLabel();
        shown.temperature = wholeTemperature(w.temperatureC, fahrenheit);
        shown.conditionCode = w.weatherCode;
        shown.high = wholeTemperature(w.tempMaxC, fahrenheit);
        shown.low = wholeTemperature(w.tempMinC, fahrenheit);
        shown.felt = wholeTemperature(w.apparentTemperatureC, fahrenheit);
        // Zero is a valid reading, while a negative or absurdly high speed becomes a missing one.
        shown.wind = wholeNumber(w.windSpeedKph, 0, 1000);
        shown.humidity = wholeNumber(w.humidityPct, 0, 100);
        return shown;
    }

    // Copied once and reused for later calls. The dereference relies on the mock data having
    // weather.
    static const WeatherData sample = *ScreenData::mock().weather;
    const double t = sample.temperatureC;
    shown.temperature = wholeTemperature(t, fahrenheit);
    shown.conditionCode = sample.weatherCode;
    shown.high = wholeTemperature(sample.tempMaxC.value_or(t + 5), fahrenheit);
    shown.low = wholeTemperature(sample.tempMinC.value_or(t - 5), fahrenheit);
    shown.felt = wholeTemperature(sample.apparentTemperatureC.value_or(t), fahrenheit);
    shown.wind = wholeNumber(sample.windSpeedKph.value_or(0), 0, 1000);
    shown.humidity = wholeNumber(sample.humidityPct.value_or(0), 0, 100);
    return shown;
}

QString WordWeatherFace::panelTitle(const FaceEnvironment& env, Date date)
{
    const WeatherReading reading = liveReading(env, date);
    // The place is looked up apart from the weather, since it may be known while no live reading
    // exists. The checks then run from sample through outdated to current, and the first that
    // holds decides the wording.
    const bool hasPlace = env.data && env.data->location;
    // Sample values say so, so that nobody dresses for a made-up sky.
    if (!reading.weather)
        return hasPlace ? env.data->location->label.toUpper() + QStringLiteral(" · SAMPLE")
                        : QStringLiteral("SAMPLE · NOT LIVE");
    // An old reading is not "now": it says when it was.
    if (!reading.isCurrent())
        return hasPlace ? env.data->location->label.toUpper() + QStringLiteral(" · ") + reading.ageLabel()
                        : QStringLiteral("OUTSIDE · ") + reading.ageLabel();
    return hasPlace ? env.data->location->label.toUpper() + QStringLiteral(" · NOW")
                    : QStringLiteral("RIGHT NOW · OUTSIDE");
}

namespace {
// The values are bits, so that wordsPanel can test for each part and all is the two combined.
enum class PanelPart { dot = 1, still = 2, all = 3 };
void wordsPanel(GraphicsContext& context, const FacePalette& palette, Date date, const FaceEnvironment& env,
                const RectF& rect, PanelPart part);
} // namespace

void WordWeatherFace::drawWordsPanel(GraphicsContext& context, const FacePalette& palette, Date date,
                                     const FaceEnvironment& env, const RectF& rect)
{
    // Draws the panel in one go, without the cached picture render uses for its still part.
    wordsPanel(context, palette, date, env, rect, PanelPart::all);
}

namespace {
void wordsPanel(GraphicsContext& context, const FacePalette& palette, Date date, const FaceEnvironment& env,
                const RectF& rect, PanelPart part)
{
    using WW = WordWeatherFace;
    const bool dotPart = int(part) & int(PanelPart::dot);
    const bool stillPart = int(part) & int(PanelPart::still);
    const ClockTime t(date, env.useUTC);
    const double w = rect.width(), h = rect.height();
    const double S = std::min(w, h);
    const double mx = rect.center().x(), my = rect.center().y();
    // The three type sizes have floors for small panels. With S = 400 they are 54, 18.36 and 21.6;
    // with S = 150 the floors 28, 13 and 15 apply.
    const double K = std::max(0.135 * S, 28.0);
    const double L = std::max(0.34 * K, 13.0);
    const double M = std::max(0.4 * K, 15.0);
    const Color dim = dimInk(palette);

    // Header with its pulsing dot (one pulse every four seconds).
    const double r = std::max(0.012 * S, 3.0);
    const double yh = rect.top() + 0.14 * S;
    const double f = std::max(0.026 * S, 10.0);
    const double T = date.secondsSinceReferenceDate;
    // The sine has a period of four seconds and moves the opacity between 0.45 and 1. Reduced
    // motion holds it at 0.7.
    const double a = env.reducedMotion ? 0.7 : 0.45 + 0.55 * (0.5 + 0.5 * std::sin(T * pi / 2));
    const QString header = QStringLiteral("THE HOUR, IN WORDS");
    // Resolved before the parts separate, because the dot needs the header's width even when the
    // header itself is not drawn.
    const ResolvedText headerText = context.resolve(
        Text(header).font(font(f, FontWeight::semibold, FontDesign::monospaced)).tracking(0.012 * S).foregroundColor(dim));
    // The dot keeps one diameter clear of the header's first letter, however
    // wide the tracking makes the line.
    const double n = double(header.size());
    // Takes whichever left edge lies further out, the measured one or an estimate of 0.66 of the
    // type size per letter. The dot's centre then falls 2 r to the left of that edge.
    const double headerLeft = std::min(mx + r - headerText.measure().width() / 2, mx - n * f * 0.66 * 0.5);
    const double dotLeft = headerLeft - 3 * r;
    if (dotPart)
        context.fill(Path::circle(PointF(dotLeft + r, yh), r), Shading::color(palette.accent.withOpacity(a)));
    // The per-frame call for the dot ends here, so the text below is not laid out again each time.
    if (!stillPart)
        return;
    context.draw(headerText, PointF(mx + r, yh));

    // The lines are stacked around the panel's middle. With K = 54 they lie about 56.7 above it,
    // 7.6 above it and 49.6 below it.
    const double y0 = my - 1.05 * K;
    context.draw(Text(QStringLiteral("It is")).font(font(L, FontWeight::regular)).foregroundColor(dim),
                 PointF(mx, y0));

    const double y1 = y0 + 0.62 * K + 0.85 * L;
    // The longest readings ("twelve forty-seven") would run past the panel into
    // the weather side: such a line is set smaller to fit 92 % of the panel.
    const auto spokenLine = [&](double size) {
        // Hour and minutes share one font but not one colour, so they are two runs joined into a
        // line that is measured and centred as a whole.
        const Font spoken = font(size, FontWeight::bold);
        return context.resolve(Text(WW::hourWord(t.hour)).font(spoken).foregroundColor(palette.accent)
                               + Text(QStringLiteral(" ") + WW::minuteWords(t.minute)).font(spoken)
                                     .foregroundColor(palette.text));
    };
    ResolvedText line = spokenLine(K);
    const double lineWidth = line.measure().width();
    // Width grows about in step with the type size, so one correction is enough: in a panel 300
    // wide, a line of 345 is set at 276 / 345 = 0.8 of K. The day part below keeps its place, as
    // it is positioned from K.
    if (lineWidth > 0.92 * w && w > 0)
        line = spokenLine(K * 0.92 * w / lineWidth);
    context.draw(line, PointF(mx, y1));

    const double y2 = y1 + 0.9 * M + 0.7 * K;
    context.draw(Text(WW::dayPartPhrase(t.hour)).font(font(M, FontWeight::bold)).foregroundColor(amberInk(palette)),
                 PointF(mx, y2));

    // Footer: the time and the date of the same calendar as the words.
    const std::optional<QDateTime> local = ClockTime::reading(date, env.useUTC);
    // Qt counts Monday as 1 and Sunday as 7. The remainder turns Sunday into 1 and Monday into 2,
    // and the table lookup subtracts the one again. Without a calendar reading the footer falls
    // back to Sunday, the first of January.
    const int weekday = local ? local->date().dayOfWeek() % 7 + 1 : 1; // 1 = Sunday
    const int month = local ? local->date().month() : 1;
    const int day = local ? local->date().day() : 1;
    // The wrapping keeps both indexes inside their tables even for an invalid date, whose month Qt
    // reports as 0.
    const QString dateText = QLatin1String(kWeekdays[size_t(((weekday - 1) % 7 + 7) % 7)]) + QStringLiteral(" · ")
        + QLatin1String(kMonths[size_t(((month - 1) % 12 + 12) % 12)]) + QLatin1Char(' ') + QString::number(day);
    context.draw(Text(t.timeString(env.twelveHour) + QStringLiteral("   ") + dateText)
                     .font(font(std::max(0.034 * S, 12.0), FontWeight::semibold, FontDesign::monospaced))
                     .tracking(0.006 * S)
                     .foregroundColor(dim),
                 PointF(mx, rect.bottom() - 0.13 * S));
}
} // namespace

namespace {
// Each cloud keeps its shape and only drifts sideways: it is drawn once as a
// picture (per drawing thread) and laid each frame on the nearest whole pixel,
// its height kept exact, instead of six radial gradients a frame.
template <int Index>
struct CloudSprite;
// Holds what drawPuffs needs for the shape. The sideways position is left out on purpose: it
// changes with each frame and would make the kept picture useless.
struct CloudKey {
    double radius = 0;
    double opacity = 0;
    double rise = 0; // from the whole-pixel row it is laid on to the cloud's centre
    Color colour;
    friend bool operator==(const CloudKey&, const CloudKey&) = default;
};
using CloudDrawer = void (*)(GraphicsContext&, QSizeF, QRectF, QPointF, const CloudKey&,
                             const std::function<void(GraphicsContext&)>&);
// Each cloud has its own template instance, so that clouds of different shape do not compete for
// one kept picture. A template argument must be a constant, so the loop in drawClouds reaches the
// instances through this table, and its length has to match the loop's count.
constexpr std::array<CloudDrawer, 6> kCloudDrawers = {
    &drawStillSprite<CloudSprite<0>, CloudKey>, &drawStillSprite<CloudSprite<1>, CloudKey>,
    &drawStillSprite<CloudSprite<2>, CloudKey>, &drawStillSprite<CloudSprite<3>, CloudKey>,
    &drawStillSprite<CloudSprite<4>, CloudKey>, &drawStillSprite<CloudSprite<5>, CloudKey>};

// Six puffs about (x, y), each a soft disc fading out to its rim.
void drawPuffs(GraphicsContext& context, const Color& colour, double x, double y, double r, double o)
{
    // Each row is centre x, centre y, radius and opacity. The offsets set the cloud's outline, so
    // a change here also needs a change of the extent in drawClouds.
    const std::array<std::array<double, 4>, 6> puffs = {{{x, y, r, o},
                                                         {x + 0.9 * r, y + 0.18 * r, 0.82 * r, o},
                                                         {x - 0.95 * r, y + 0.22 * r, 0.78 * r, o},
                                                         {x + 1.7 * r, y + 0.34 * r, 0.6 * r, 0.85 * o},
                                                         {x - 1.7 * r, y + 0.34 * r, 0.6 * r, 0.85 * o},
                                                         {x + 0.2 * r, y - 0.5 * r, 0.7 * r, 0.9 * o}}};
    for (const auto& puff : puffs) {
        const double pr = puff[2], p = puff[3];
        // Written as a negation so that NaN is skipped as well as zero and negative radii.
        if (!(pr > 0))
            continue;
        const PointF c(puff[0], puff[1]);
        const Gradient g(QList<Gradient::Stop>{{colour.withOpacity(p), 0},
                                               {colour.withOpacity(0.55 * p), 0.55},
                                               {colour.withOpacity(0), 1}});
        context.fill(Path::circle(c, pr), Shading::radialGradient(g, c, 0, pr));
    }
}
} // namespace

void WordWeatherFace::drawClouds(GraphicsContext& context, const FacePalette& palette, Date date,
                                 const FaceEnvironment& env, const RectF& R)
{
    const double rw = R.width(), rh = R.height();
    // The seeds depend on the cloud's index alone, so height, size, speed and opacity come out the
    // same in each frame without being stored.
    const auto hash = [](double n) { return sineHash(n * 12.9898); };
    const Color colour = palette.isLight ? Color(0.62, 0.70, 0.82) : Color(0.78, 0.86, 0.96);
    const double scale = palette.isLight ? 0.7 : 1.0;
    // Reduced motion freezes the clouds at their starting places; it does not hide them.
    const double T = env.reducedMotion ? 0.0 : date.secondsSinceReferenceDate;
    const std::optional<double> grid = context.pixelGridScale();

    for (int i = 0; i < 6; ++i) {
        const double y = R.top() + rh * (hash(1 + 2 * i) * 0.55 + 0.12);
        // Scaled to the panel's width: at 720 wide, a hash from 0 to 1 gives radii between 33 and
        // 87.
        const double r = rw / 720 * 60 * (hash(7 + 2 * i) * 0.9 + 0.55);
        const double v = hash(3 + 3 * i) * 0.01 + 0.004;
        const double o = (hash(2 + 5 * i) * 0.1 + 0.05) * scale;
        // The position runs from -0.35 to 1.35 panel widths, so a cloud enters from beyond the
        // left edge and leaves beyond the right one before it wraps. At a speed of 0.01 a full
        // pass takes 170 seconds.
        double u = std::fmod(hash(5 + 7 * i) + v * T, 1.7) - 0.35;
        // fmod keeps the sign of its argument, so a time before the reference date can give a
        // value too far left. One period added brings it back, for example from -0.5 to 1.2.
        if (u < -0.35)
            u += 1.7;
        const double x = R.left() + rw * u;
        // Also covers a panel of zero width, where the radius is zero.
        if (!(r > 0) || !std::isfinite(x) || !std::isfinite(y))
            continue;
        // The row the picture is laid on, and the cloud's centre below it.
        const double row = grid && *grid > 0 ? std::round(y * *grid) / *grid : y;
        // With a grid of 2 and y = 40.3 the row is 40.5 and the rise -0.2. The picture thus lands
        // on a whole pixel while the cloud inside it keeps its exact height. Without a grid the
        // rise is 0.
        const double rise = y - row;
        // Sideways the reach is 2.3 r, from the outer puffs at 1.7 r with a radius of 0.6 r.
        // Upwards it is 1.2 r, from the top puff at 0.5 r with 0.7 r. One unit is added as a
        // margin.
        const RectF extent(-2.3 * r - 1, rise - 1.2 * r - 1, 4.6 * r + 2, 2.14 * r + 2);
        // The puffs are drawn about x = 0 and the sprite is placed at the current x, which is what
        // lets one picture serve for the whole drift.
        kCloudDrawers[size_t(i)](context, context.size(), extent, PointF(x, row), CloudKey{r, o, rise, colour},
                                 [&](GraphicsContext& c) { drawPuffs(c, colour, 0, rise, r, o); });
    }
}

void WordWeatherFace::drawWeatherBackdrop(GraphicsContext& context, const FacePalette& palette,
                                          const FaceEnvironment& env, Date date, const RectF& R)
{
    // The clip stays on the context after this method returns, so render calls it inside a layer
    // of its own. Without the clip the sun and the clouds would spill over the words.
    context.clip(Path(R));
    // The faint accent wash is for dark palettes alone; it fades out at 60 % of the diagonal.
    if (!palette.isLight) {
        const Gradient g(QList<Gradient::Stop>{{palette.accent.withOpacity(0.05), 0},
                                               {palette.accent.withOpacity(0), 0.6}});
        context.fill(Path(R), Shading::linearGradient(g, R.topLeft(), R.bottomRight()));
    }

    // The sun just above the top right corner, breathing once every 11 seconds.
    const double rw = R.width(), rh = R.height();
    const double T = date.secondsSinceReferenceDate;
    // Swings between 0.94 and 1.06 of the radius, or stays at 1 with reduced motion.
    const double k = env.reducedMotion ? 1.0 : 1.0 + 0.06 * std::sin(T * 2 * pi / 11);
    const double q = k * 0.42 * rh;
    // A panel without height has no radius to build the gradient on.
    if (q > 0) {
        const PointF c(R.right() - 0.06 * rw, R.top() - 0.04 * rh);
        const Color amber = HorvexTheme::amber();
        const Gradient g(QList<Gradient::Stop>{{amber.withOpacity(palette.isLight ? 0.35 : 0.5), 0},
                                               {amber.withOpacity(0.18), 0.34},
                                               {amber.withOpacity(0.05), 0.58},
                                               {amber.withOpacity(0), 0.74}});
        // Past 0.74 q the glow is fully clear: only the lit disc is filled.
        context.fill(Path::circle(c, 0.74 * q), Shading::radialGradient(g, c, 0, q));
    }
    // Drawn after the sun so that the clouds pass in front of its glow.
    drawClouds(context, palette, date, env, R);
}

void WordWeatherFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width(), h = size.height();
    const FacePalette palette = effectivePalette(env);
    context.fill(Path(RectF(0, 0, w, h)), Shading::color(palette.background));

    // Read once, so the drawing and the cache key further down work from the same values.
    const Shown shown = shownValues(env, date);
    const QString temperature = numberText(shown.temperature);

    if (env.widgetCompact) {
        const ClockTime t(date, env.useUTC);
        const double m = 0.88 * w;
        // Limited by height and width alike: a 300 by 300 widget gives min(72, 51) = 51.
        const double s0 = std::min(0.24 * h, 0.17 * w);
        QString third = dayPartPhrase(t.hour) + QStringLiteral(" · ") + temperature + shown.unit;
        // The sample mark and the age exclude each other, as the age is set for live readings
        // alone.
        if (shown.sample)
            third += QStringLiteral(" (sample)");
        else if (!shown.age.isEmpty())
            third += QStringLiteral(" · ") + shown.age.toLower();
        struct Line {
            QString text;
            FontWeight weight;
            Color colour;
            double size;
        };
        std::array<Line, 3> lines = {{{hourWord(t.hour), FontWeight::bold, palette.accent, s0},
                                      {minuteWords(t.minute), FontWeight::bold, palette.text, s0},
                                      {third, FontWeight::semibold, amberInk(palette), std::max(0.38 * s0, 11.0)}}};
        std::array<ResolvedText, 3> resolved;
        for (size_t i = 0; i < lines.size(); ++i) {
            Line& line = lines[i];
            const auto build = [&] {
                return context.resolve(Text(line.text).font(font(line.size, line.weight)).foregroundColor(line.colour));
            };
            resolved[i] = build();
            // The very large box lets the line report its full width instead of one fitted to the
            // widget.
            const double width = resolved[i].measure(QSizeF(100000, 100000)).width();
            if (width > m && width > 0) {
                // Each line shrinks on its own: 330 wide against a limit of 264 gives 0.8 of its
                // size. The new size is stored back because the vertical layout reads it.
                line.size = line.size * m / width;
                resolved[i] = build();
            }
        }
        // Read after the shrinking, so that the block is centred by the sizes really drawn.
        const double A = lines[0].size, B = lines[1].size, E = lines[2].size;
        const double g = 0.28 * A;
        // The gap before the third line is 1.4 times the first gap. Sizes 50, 50 and 20 give g =
        // 14 and a block of 153.6, with the line centres at -51.8, 12.2 and 66.8 from the middle.
        const double block = A + g + B + 1.4 * g + E;
        const double y1 = h / 2 - block / 2 + A / 2;
        const double y2 = y1 + A / 2 + g + B / 2;
        const double y3 = y2 + B / 2 + 1.4 * g + E / 2;
        context.draw(resolved[0], PointF(w / 2, y1));
        context.draw(resolved[1], PointF(w / 2, y2));
        context.draw(resolved[2], PointF(w / 2, y3));
        return;
    }

    // A tall canvas stacks the panels too: side by side they became two tall columns
    // of small type.
    const bool stacked = w < 700 || h > w;
    // The share of 0.525 is repeated in the weather rectangle and in the dividing line below; all
    // three must change together.
    const RectF words = stacked ? RectF(0, 0, w, h / 2) : RectF(0, 0, 0.525 * w, h);
    const RectF R = stacked ? RectF(0, h / 2, w, h / 2) : RectF(0.525 * w, 0, 0.475 * w, h);

    const double S = std::min(R.width(), R.height());
    const double pad = 0.1 * S;
    const double left = R.left() + pad;
    const Color dim = dimInk(palette);
    const UnitPoint leading = UnitPoint::leading();

    // The layer confines the clip set by the backdrop, so the still picture and the dot can draw
    // over the whole canvas afterwards.
    context.drawLayer([&](GraphicsContext& layer) { drawWeatherBackdrop(layer, palette, env, date, R); });

    // Everything but the sky and the pulsing dot changes once a minute at most:
    // it is kept as one picture until the minute, the readings, the palette or
    // the canvas change.
    const ClockTime now(date, env.useUTC);
    // Whatever this lambda draws from must show up in the key, the palette or the canvas size. A
    // value used here but left out of them would stay on screen outdated.
    const auto drawStill = [&](GraphicsContext& still) {
        still.draw(Text(panelTitle(env, date))
                         .font(font(std::max(0.024 * S, 10.0), FontWeight::semibold, FontDesign::monospaced))
                         .tracking(0.01 * S)
                         .foregroundColor(palette.text),
                     PointF(left, R.top() + 0.12 * S), leading);

        const double T = std::max(0.3 * S, 56.0);
        const double yT = R.center().y() - 0.08 * S;
        still.draw(Text(temperature).font(font(T, FontWeight::semibold, FontDesign::monospaced))
                         .foregroundColor(palette.text),
                     PointF(left, yT), leading);
        // The unit is placed by counting characters at 0.6 of the type size, the advance assumed
        // for the monospaced digits. For 21 at T = 120 it starts 144 + 7.2 = 151.2 from the left
        // edge. A minus sign or the dash counts as one character too.
        const double n = double(temperature.size());
        still.draw(Text(shown.unit).font(font(0.34 * T, FontWeight::regular, FontDesign::monospaced))
                         .foregroundColor(palette.accent),
                     PointF(left + n * T * 0.6 + 0.06 * T, yT - 0.26 * T), leading);
        // Sample values are marked where they are read, beside the temperature and as large as
        // its unit, not only in the small title line: nobody takes them for the sky outside.
        if (shown.sample)
            still.draw(Text(QStringLiteral("SAMPLE")).font(font(0.34 * T, FontWeight::bold, FontDesign::monospaced))
                             .foregroundColor(amberInk(palette)),
                         PointF(left + n * T * 0.6 + 0.06 * T, yT + 0.16 * T), leading);

        // Where the type's floors outgrow the panel's proportions (a large widget)
        // a line and the one under it are set apart by at least half their two
        // line heights, so that a descender never touches the line below: the
        // upper line rises and the lower one drops by half of what is missing.
        const auto spread = [](const ResolvedText& upper, const ResolvedText& lower, double gap) {
            // Returns the shift for one of the two lines: heights of 24 and 20 need 22, so a gap
            // of 14 is short by 8 and each line moves 4. Where the gap suffices, the result is 0.
            return std::max(0.0, (upper.measure().height() + lower.measure().height()) / 2 - gap) / 2;
        };
        const double yC = yT + 0.62 * T;
        const ResolvedText condition = still.resolve(
            Text(conditionName(shown.conditionCode)).font(font(std::max(0.062 * S, 18.0), FontWeight::bold))
                .foregroundColor(palette.text));

        const double hl = std::max(0.03 * S, 12.0);
        const Font hlPlain = font(hl, FontWeight::regular, FontDesign::monospaced);
        const Font hlStrong = font(hl, FontWeight::semibold, FontDesign::monospaced);
        // High and low carry a bare degree sign, since the unit already stands beside the large
        // temperature and applies to them too.
        const ResolvedText highLow = still.resolve(
            Text(QStringLiteral("HIGH ")).font(hlPlain).foregroundColor(dim)
            + Text(numberText(shown.high) + QStringLiteral("°")).font(hlStrong).foregroundColor(amberInk(palette))
            + Text(QStringLiteral("    LOW ")).font(hlPlain).foregroundColor(dim)
            + Text(numberText(shown.low) + QStringLiteral("°")).font(hlStrong).foregroundColor(palette.accent));
        // The gap given here must equal the offset used when the lines are drawn, or the
        // correction is computed for the wrong distance.
        const double conditionSpread = spread(condition, highLow, 0.072 * S);
        still.draw(condition, PointF(left, yC - conditionSpread), leading);
        still.draw(highLow, PointF(left, yC + 0.072 * S + conditionSpread), leading);

        // The baseline for the three columns; the rule above and the values below are placed
        // relative to it.
        const double ys = R.bottom() - 0.16 * S;
        const double right = R.right() - pad;
        still.stroke(Path([&](Path& p) {
                           p.move(PointF(left, ys - 0.085 * S));
                           p.addLine(PointF(right, ys - 0.085 * S));
                       }),
                       Shading::color(palette.accent.withOpacity(0.2)), 1.0);

        const double c = (right - left) / 3;
        // The felt temperature follows the chosen unit, while the wind stays in kph whichever
        // temperature unit is set.
        const std::array<std::tuple<QString, std::optional<qint64>, QString>, 3> columns = {{
            {QStringLiteral("WIND"), shown.wind, QStringLiteral("kph")},
            {QStringLiteral("HUMIDITY"), shown.humidity, QStringLiteral("%")},
            {QStringLiteral("FEELS LIKE"), shown.felt, shown.unit},
        }};
        const Font labelFont = font(std::max(0.022 * S, 9.0), FontWeight::regular, FontDesign::monospaced);
        const Font valueFont = font(std::max(0.046 * S, 16.0), FontWeight::semibold, FontDesign::monospaced);
        const Font unitFont = font(std::max(0.028 * S, 10.0), FontWeight::regular, FontDesign::monospaced);
        for (size_t i = 0; i < columns.size(); ++i) {
            const auto& [label, value, unit] = columns[i];
            const double x = left + double(i) * c;
            const ResolvedText name = still.resolve(Text(label).font(labelFont).tracking(0.006 * S).foregroundColor(dim));
            const ResolvedText reading = still.resolve(Text(numberText(value)).font(valueFont).foregroundColor(palette.text)
                                                       + Text(QStringLiteral(" ") + unit).font(unitFont).foregroundColor(dim));
            // Worked out for each column, but with the same fonts and gap throughout, which keeps
            // the three in line.
            const double apart = spread(name, reading, 0.046 * S);
            still.draw(name, PointF(x, ys - apart), leading);
            still.draw(reading, PointF(x, ys + 0.046 * S + apart), leading);
        }

        const Color sep = palette.accent.withOpacity(palette.isLight ? 0.18 : 0.22);
        if (stacked) {
            still.stroke(Path([&](Path& p) {
                               p.move(PointF(0, h / 2));
                               p.addLine(PointF(w, h / 2));
                           }),
                           Shading::color(sep), 1.0);
        } else {
            const double x = 0.525 * w;
            // The upright line fades in over its first 18 % and out over its last, so that it has
            // no hard ends.
            const Gradient g(QList<Gradient::Stop>{{sep.withOpacity(0), 0}, {sep, 0.18}, {sep, 0.82}, {sep.withOpacity(0), 1}});
            still.stroke(Path([&](Path& p) {
                               p.move(PointF(x, 0.12 * h));
                               p.addLine(PointF(x, 0.88 * h));
                           }),
                           Shading::linearGradient(g, PointF(x, 0.12 * h), PointF(x, 0.88 * h)), 1.0);
        }
        // The still half of the words goes into the same picture, although it lies outside the
        // weather panel; the key therefore carries the time as well as the readings.
        wordsPanel(still, palette, date, env, words, PanelPart::still);
    };
    // The hour count tells equal clock times on different days apart; without it the date in the
    // footer could stay on yesterday's. The sample mark and the age reach the key through the
    // panel title. The control character between the fields keeps pairs such as 1, 12 and 11, 2
    // from joining into the same text.
    const QString key = QStringList{now.timeString(false), QString::number(env.twelveHour),
                                    QString::number(std::floor(date.secondsSinceReferenceDate / 3600), 'f', 0),
                                    panelTitle(env, date), temperature, shown.unit, QString::number(shown.conditionCode),
                                    numberText(shown.high), numberText(shown.low), numberText(shown.felt),
                                    numberText(shown.wind), numberText(shown.humidity)}
                            .join(QChar(0x1f));
    drawStillLayer<StillPanel>(context, size, StillKey{key, palette}, drawStill);
    // Drawn last and outside the kept picture, so the dot can pulse without that picture being
    // rebuilt.
    wordsPanel(context, palette, date, env, words, PanelPart::dot);
}

} // namespace horvex
