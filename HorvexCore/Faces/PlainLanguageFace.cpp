/*
 * Turns a time and a weather reading into two English sentences and paints them as wrapped, styled
 * words. The phrase builders work on plain numbers and return strings; the token functions split
 * those strings again and give each word a role by matching its text, so wording and matching must
 * change together. Layout then turns roles into fonts and colours, breaks lines and shrinks the
 * type until the page fits. Rendering builds the phrases on every call but hands them over as a
 * key, so the page is laid out only when something in that key changes.
 */
#include "Faces/PlainLanguageFace.h"

#include "Model/WeatherReading.h"
#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

namespace horvex {

namespace {

// Indexed by hour modulo 12, which is why "twelve" comes first: hours 0 and 12 both land on index
// 0.
const std::array<const char*, 12>& hourWords()
{
    static const std::array<const char*, 12> words{"twelve", "one", "two", "three", "four", "five",
                                                   "six", "seven", "eight", "nine", "ten", "eleven"};
    return words;
}

const std::array<const char*, 20>& unitWords()
{
    static const std::array<const char*, 20> words{
        "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
        "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    return words;
}

// The two empty entries keep the index equal to the tens digit. numberWords reads this table only
// from 20 up, so they are not shown.
const std::array<const char*, 10>& tensWords()
{
    static const std::array<const char*, 10> words{"", "", "twenty", "thirty", "forty",
                                                   "fifty", "sixty", "seventy", "eighty", "ninety"};
    return words;
}

// Words that timeTokens may mark as keywords. The hour words also occur among the unit words, and
// the set folds the duplicates together.
const QSet<QString>& keywordSet()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char* w : hourWords())
            s.insert(QString::fromLatin1(w));
        for (const char* w : unitWords())
            s.insert(QString::fromLatin1(w));
        s.insert(QStringLiteral("quarter"));
        s.insert(QStringLiteral("half"));
        return s;
    }();
    return set;
}

// Shared by timePhrase, which writes the word, and timeTokens, which searches for it. The
// apostrophe is the curly U+2019, so a literal typed with a straight one would not match.
const QString& oclock()
{
    static const QString text = QStringLiteral("o\u2019clock");
    return text;
}

// Adding 12 before the second modulo keeps the index in 0 to 11 for negative hours too: -1 becomes
// 11, "eleven".
QString hourWord(int h)
{
    return QString::fromLatin1(hourWords()[size_t(((h % 12) + 12) % 12)]);
}

} // namespace

const FaceDescriptor& PlainLanguageFace::descriptor()
{
    static const FaceDescriptor d(QStringLiteral("plainlanguage"), QStringLiteral("In Plain Language"),
                                  QStringLiteral("The time and the weather written out as two plain spoken sentences."),
                                  {}, {}, {FacePalette::paper(), FacePalette::bio(), FacePalette::mono()},
                                  FaceThemeBehavior::custom, FaceCadence::perSecond, WidgetTier::medium);
    return d;
}

// Splits the magnitude by range and puts the sign in front at the end. The recursive call passes a
// remainder of 1 to 99, so it goes one level deep and adds no second "minus".
QString PlainLanguageFace::numberWords(int n)
{
    // Wide enough for the magnitude of every int, the least one included.
    const qint64 m = std::abs(qint64(n));
    QString words;
    if (m <= 19) {
        words = QString::fromLatin1(unitWords()[size_t(m)]);
    } else if (m <= 99) {
        words = QString::fromLatin1(tensWords()[size_t(m / 10)]);
        if (m % 10 != 0)
            words += QLatin1Char('-') + QString::fromLatin1(unitWords()[size_t(m % 10)]);
    } else if (m <= 1999) {
        // Hundreds are counted up to nineteen, with no word for thousand: 1250 gives 12 and 50,
        // "twelve hundred fifty". The limit of 1999 keeps m / 100 inside unitWords.
        words = QString::fromLatin1(unitWords()[size_t(m / 100)]) + QStringLiteral(" hundred");
        if (m % 100 != 0)
            words += QLatin1Char(' ') + numberWords(int(m % 100));
    } else {
        // Beyond any temperature: plain digits.
        words = QString::number(m);
    }
    return n < 0 ? QStringLiteral("minus ") + words : words;
}

// Rounds the minute to the nearest five and names that mark, with a qualifier for the one or two
// minutes left over. At 14:06, r is 5 and d is 1; at 14:13, r is 15 and d is -2, which gives
// "nearly quarter past two".
QString PlainLanguageFace::timePhrase(int hour, int minute)
{
    // With whole minutes from 0 to 59, r runs from 0 to 60 and d from -2 to 2. A d of 0 leaves the
    // qualifier empty.
    const int r = int(std::lround(minute / 5.0)) * 5;
    const int d = minute - r;
    QString qualifier;
    if (d == -2 || d == -1)
        qualifier = QStringLiteral("nearly ");
    else if (d == 1 || d == 2)
        qualifier = QStringLiteral("just past ");
    const int h = ((hour % 12) + 12) % 12;
    const int n = (h + 1) % 12;
    QString core;
    switch (r) {
    case 0: core = hourWord(h) + QLatin1Char(' ') + oclock(); break;
    case 15: core = QStringLiteral("quarter past ") + hourWord(h); break;
    case 30: core = QStringLiteral("half past ") + hourWord(h); break;
    case 45: core = QStringLiteral("quarter to ") + hourWord(n); break;
    // Minutes 58 and 59 round up to the next full hour. 23:58 wraps to hour 0 and reads "nearly
    // twelve o'clock at night".
    case 60: core = hourWord(((hour + 1) % 24) % 12) + QLatin1Char(' ') + oclock(); break;
    default:
        if (r < 30)
            core = numberWords(r) + QStringLiteral(" past ") + hourWord(h);
        else
            core = numberWords(60 - r) + QStringLiteral(" to ") + hourWord(n);
    }
    // The part of the day follows the hour passed in, not the hour named: 16:40 is "twenty to five
    // in the afternoon". timeTokens finds this ending by its first word, "in" or "at", within the
    // last three words, so a longer ending needs a change there.
    QString part;
    if (hour < 5)
        part = QStringLiteral("at night");
    else if (hour <= 11)
        part = QStringLiteral("in the morning");
    else if (hour <= 16)
        part = QStringLiteral("in the afternoon");
    else if (hour <= 20)
        part = QStringLiteral("in the evening");
    else
        part = QStringLiteral("at night");
    return qualifier + core + QLatin1Char(' ') + part;
}

// The words are lower case and must read well before " and ", since weatherPhrase joins the warmth
// to them and does the capitalising.
QString PlainLanguageFace::skyWord(int code)
{
    switch (code) {
    case 0: return QStringLiteral("clear");
    case 1: return QStringLiteral("mostly clear");
    case 2: return QStringLiteral("partly cloudy");
    case 3: return QStringLiteral("overcast");
    case 45: case 48: return QStringLiteral("foggy");
    case 51: case 53: case 55: return QStringLiteral("drizzly");
    case 56: case 57: return QStringLiteral("freezing drizzle");
    case 61: case 63: case 65: return QStringLiteral("rainy");
    case 66: case 67: return QStringLiteral("freezing rain");
    case 71: case 73: case 75: case 77: return QStringLiteral("snowy");
    case 80: case 81: case 82: return QStringLiteral("showery");
    case 85: case 86: return QStringLiteral("snow showers");
    case 95: return QStringLiteral("stormy");
    case 96: case 99: return QStringLiteral("thunderstorms");
    default: return QStringLiteral("calm");
    }
}

// Converts before rounding, so the result is rounded once: 22.6 °C gives 23, or 72.68 and then 73
// in Fahrenheit.
int PlainLanguageFace::displayTemperature(double celsius, bool fahrenheit)
{
    const double value = fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
    const double rounded = std::round(value);
    // Readings no thermometer gives are pinned rather than converted out of range.
    if (!std::isfinite(rounded))
        return 0;
    // The bounds match the largest magnitude numberWords spells out, so a temperature never falls
    // through to its digits.
    return int(std::clamp(rounded, -1999.0, 1999.0));
}

// Whole hours are rounded down, so 150 minutes are "Two hours ago" and 119 are still "An hour
// ago". Zero and negative ages read as one minute.
QString PlainLanguageFace::agePhrase(qint64 minutes)
{
    const auto capitalised = [](QString text) {
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    };
    if (minutes < 60)
        return minutes <= 1 ? QStringLiteral("A minute ago")
                            : capitalised(numberWords(int(minutes))) + QStringLiteral(" minutes ago");
    // The cap keeps the narrowing to int in range and the count within what numberWords spells
    // out.
    const qint64 hours = std::min<qint64>(minutes / 60, 1999);
    return hours == 1 ? QStringLiteral("An hour ago") : capitalised(numberWords(int(hours))) + QStringLiteral(" hours ago");
}

QString PlainLanguageFace::weatherPhrase(const std::optional<WeatherData>& weather, bool fahrenheit, qint64 ageMinutes)
{
    // Without a reading the sentence says so, rather than a sky, a warmth and
    // a wind nobody measured.
    if (!weather)
        return QStringLiteral("No weather report just now.");
    const double t = weather->temperatureC;
    // The code is clamped before it is narrowed to int. Both ends, -1 and 1000, have no case in
    // skyWord, so codes outside the range read "calm" instead of wrapping onto a real one.
    QString sky = skyWord(int(std::clamp<qint64>(weather->weatherCode, -1, 1000)));
    if (!sky.isEmpty())
        sky[0] = sky[0].toUpper();
    // The warmth is judged in Celsius whichever unit is shown. The first matching bound wins, so 0
    // is "freezing" and exactly 7 is already "cool".
    const QString feel = t <= 0 ? QStringLiteral("freezing")
        : t < 7                 ? QStringLiteral("cold")
        : t < 14                ? QStringLiteral("cool")
        : t < 21                ? QStringLiteral("mild")
        : t < 27                ? QStringLiteral("warm")
        : t < 33                ? QStringLiteral("hot")
                                : QStringLiteral("sweltering");
    // A reading of the past is told in the past, with its age first.
    if (ageMinutes > 0 && !sky.isEmpty()) {
        // The capital moves to the age, which now opens the sentence.
        sky[0] = sky[0].toLower();
        sky = agePhrase(ageMinutes) + QStringLiteral(" it was ") + sky;
    }
    QString phrase = sky + QStringLiteral(" and ") + feel + QStringLiteral(", about ")
        + numberWords(displayTemperature(t, fahrenheit)) + QStringLiteral(" degrees");
    // A reading without the wind says nothing of the wind.
    if (const std::optional<double> w = weather->windSpeedKph) {
        phrase += QStringLiteral(", with ");
        phrase += *w < 3 ? QStringLiteral("the air dead still")
            : *w < 12    ? QStringLiteral("a light breeze")
            : *w < 25    ? QStringLiteral("a steady wind")
                         : QStringLiteral("a brisk wind");
    }
    return phrase + QLatin1Char('.');
}

// Gives each word of a timePhrase its role, after the two fixed words "It is". In "just past five
// past two in the afternoon", "five" and "two" are keywords, the last three words are body and the
// rest connectors.
QList<PlainLanguageFace::PhraseToken> PlainLanguageFace::timeTokens(const QString& phrase)
{
    QList<PhraseToken> tokens{{QStringLiteral("It"), TokenRole::lead}, {QStringLiteral("is"), TokenRole::lead}};
    const QStringList words = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qsizetype k = words.size();
    // Start of the closing part of the day. It stays at k, past the last word, when no such ending
    // is found, and then no word becomes body.
    qsizetype p = k;
    for (qsizetype i = 0; i < k; ++i) {
        if ((words[i] == u"in" || words[i] == u"at") && i >= k - 3) {
            p = i;
            break;
        }
    }
    for (qsizetype i = 0; i < k; ++i) {
        const QString& w = words[i];
        TokenRole role;
        if (i >= p) {
            role = TokenRole::body;
        } else if (w.contains(oclock())) {
            role = TokenRole::connector;
        } else {
            const QString lower = w.toLower();
            const QString head = lower.section(QLatin1Char('-'), 0, 0);
            role = (keywordSet().contains(head) || keywordSet().contains(lower)) ? TokenRole::keyword
                                                                                 : TokenRole::connector;
        }
        tokens.append({w, role});
    }
    // The two lead tokens guarantee a last element even for an empty phrase. The full stop joins
    // the word's own token, so no gap is drawn before it.
    tokens.last().text += QLatin1Char('.');
    return tokens;
}

// Roles come from the words alone, so the report of a missing reading passes through too, all of
// it as body.
QList<PlainLanguageFace::PhraseToken> PlainLanguageFace::weatherTokens(const QString& phrase)
{
    static const QSet<QString> connectors{QStringLiteral("and"), QStringLiteral("with"), QStringLiteral("the"),
                                          QStringLiteral("a"),   QStringLiteral("it"),   QStringLiteral("was")};
    QList<PhraseToken> tokens;
    // Set by "about" and cleared by "degrees": what lies between is the temperature, however many
    // words it takes, as in "minus five" or "one hundred five".
    bool afterAbout = false;
    for (const QString& word : phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString key = word.toLower();
        // Punctuation is stripped only from the key used for matching, so "degrees," still ends
        // the temperature while the token keeps its comma.
        while (!key.isEmpty() && (key.front() == u',' || key.front() == u'.'))
            key.remove(0, 1);
        while (!key.isEmpty() && (key.back() == u',' || key.back() == u'.'))
            key.chop(1);
        TokenRole role;
        if (key == u"about") {
            role = TokenRole::connector;
            afterAbout = true;
        } else if (key == u"degrees") {
            role = TokenRole::temp;
            afterAbout = false;
        } else if (afterAbout) {
            role = TokenRole::temp;
        } else if (connectors.contains(key)) {
            role = TokenRole::connector;
        } else {
            role = TokenRole::body;
        }
        tokens.append({word, role});
    }
    return tokens;
}

namespace {

struct Placed {
    ResolvedText text;
    QSizeF size;
};
using Lines = QList<QList<Placed>>;

// Fills lines greedily: a word joins the line while the width so far, one gap and the word fit in
// lineWidth. With 80 used, a gap of 5 and a limit of 100, a word of 15 stays and one of 16 moves
// down. The gap stands in for the spaces lost when the phrase was split.
Lines layOut(GraphicsContext& context, const QList<PlainLanguageFace::PhraseToken>& tokens, double size, double gap,
             double lineWidth, const FacePalette& palette)
{
    Lines lines;
    QList<Placed> line;
    double width = 0;
    for (const auto& token : tokens) {
        FontWeight weight = FontWeight::regular;
        Color color = palette.text;
        switch (token.role) {
        case PlainLanguageFace::TokenRole::lead: color = palette.text.withOpacity(0.55); break;
        case PlainLanguageFace::TokenRole::keyword: weight = FontWeight::bold; color = palette.accent; break;
        case PlainLanguageFace::TokenRole::body: weight = FontWeight::bold; break;
        case PlainLanguageFace::TokenRole::connector: color = palette.text.withOpacity(0.72); break;
        case PlainLanguageFace::TokenRole::temp: weight = FontWeight::bold; color = palette.accent; break;
        }
        Placed placed;
        placed.text = context.resolve(Text(token.text).font(Font::system(size, weight)).foregroundColor(color));
        // The bounds are far larger than any page, so each word is measured at its natural width.
        placed.size = placed.text.measure(QSizeF(100000, 100000));
        const double w = placed.size.width();
        // A line's first word is taken without a width check, so a word wider than the page gets a
        // line of its own and no empty line is produced.
        if (line.isEmpty()) {
            line.append(placed);
            width = w;
        } else if (width + gap + w > lineWidth) {
            lines.append(line);
            line = {placed};
            width = w;
        } else {
            line.append(placed);
            width += gap + w;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// x is the dot's left edge and y its centre. The blend mode is left set on the context, so
// drawPage calls this inside a layer. The gradient reaches zero at R, the ellipse's own edge,
// which hides the outline.
void drawGlow(GraphicsContext& context, const FacePalette& palette, double r, double x, double y)
{
    context.setBlendMode(BlendMode::plusLighter);
    const double R = 3.2 * r;
    const PointF centre(x + r, y);
    context.fill(Path::ellipse(RectF(centre.x() - R, centre.y() - R, 2 * R, 2 * R)),
                 Shading::radialGradient(Gradient(QList<Gradient::Stop>{{palette.accent.withOpacity(0.7), 0},
                                                                        {palette.accent.withOpacity(0), 1}}),
                                         centre, 0, R));
}

// Each word is centred on its own box and each row on its line height. The gap must be the one
// given to layOut, or lines run past the width they were broken for.
void drawLines(GraphicsContext& context, const Lines& lines, double top, double lineHeight, double left, double gap)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double y = top + (double(i) + 0.5) * lineHeight;
        double x = left;
        for (const Placed& word : lines[i]) {
            const double w = word.size.width();
            context.draw(word.text, PointF(x + w / 2, y), UnitPoint::center());
            x += w + gap;
        }
    }
}

} // namespace

namespace {

// Only declared, as it serves merely as the template argument to drawStillLayer.
struct PageLayer;
// Holds what the page's look depends on besides its size. Anything new that drawPage reads must be
// added here, or a change in it would leave the old picture showing. The unit and the time zone
// are covered through the phrases. render fills the fields by position, so their order matters.
struct PageKey {
    QString timePhrase;
    QString weatherPhrase;
    bool current = true;
    FacePalette palette;
    bool compact = false;
    friend bool operator==(const PageKey&, const PageKey&) = default;
};

// Stacks heading, time and weather as one block centred on the height. Without its heading, the
// compact form sets Q and E to 0, so the same sums serve both.
void drawPage(GraphicsContext& context, double W, double H, const QList<PlainLanguageFace::PhraseToken>& time,
              const QList<PlainLanguageFace::PhraseToken>& sky, const FacePalette& palette, bool compact, bool current)
{
    const double M = std::min(W, H) * (compact ? 0.07 : 0.085);
    const double A = W - 2 * M;
    if (A <= 0)
        return;
    // The smaller of the width and height shares sets the size. On a full page of 400 by 200, F is
    // min(34, 27) = 27 and S is 15.12.
    double F = std::max(13.0, std::min(0.085 * W, 0.135 * H));
    double S = std::max(11.0, 0.56 * F);
    Lines timeLines = layOut(context, time, F, 0.3 * F, A, palette);
    Lines skyLines = layOut(context, sky, S, 0.3 * S, A, palette);
    const double Q = compact ? 0 : 0.45 * F;
    const double E = compact ? 0 : std::max(10.0, 0.24 * F);
    const double G = 0.55 * F;
    // Captures by reference, so each call sees the current sizes and lines. For that 400 by 200
    // page with two lines in each sentence it gives about 134.7, within the 166 between the
    // margins.
    const auto total = [&] {
        return Q + E + double(timeLines.size()) * 1.16 * F + G + double(skyLines.size()) * 1.16 * S;
    };
    double T = total();
    // Each pass takes 7% off and breaks the lines anew, since smaller words may need fewer lines.
    // Q, E and G keep their first values. The test on F comes before the cut, so the last pass can
    // end a little under 13.
    for (int i = 0; i < 48 && T > H - 2 * M && F > 13; ++i) {
        F *= 0.93;
        S = std::max(11.0, 0.56 * F);
        timeLines = layOut(context, time, F, 0.3 * F, A, palette);
        skyLines = layOut(context, sky, S, 0.3 * S, A, palette);
        T = total();
    }
    const double Y0 = (H - T) / 2;
    double Y1 = Y0;
    if (!compact) {
        const double cy = Y0 + E / 2;
        const double U = 0.34 * E;
        // The glow goes first, so that the solid dot is painted over it.
        context.drawLayer([&](GraphicsContext& layer) { drawGlow(layer, palette, U, M, cy); });
        context.fill(Path::ellipse(RectF(M, cy - U, 2 * U, 2 * U)), Shading::color(palette.accent));
        // An old reading is not "right now"; its sentence says how old it is.
        context.draw(Text(current ? QStringLiteral("RIGHT NOW") : QStringLiteral("EARLIER"))
                         .font(Font::system(E, FontWeight::semibold, FontDesign::monospaced))
                         .tracking(0.28 * E)
                         .foregroundColor(palette.text.withOpacity(0.55)),
                     PointF(M + 2 * U + 0.9 * E, cy), UnitPoint::leading());
        Y1 = Y0 + Q + E;
    }
    // These must use the same 1.16 as total(), or the block would no longer be centred.
    const double LT = 1.16 * F, LW = 1.16 * S;
    drawLines(context, timeLines, Y1, LT, M, 0.3 * F);
    drawLines(context, skyLines, Y1 + double(timeLines.size()) * LT + G, LW, M, 0.3 * S);
}

} // namespace

// The phrases are built first and serve both as the key and as the text to draw, so the words
// compared are the words shown. With no reading the page counts as current and keeps the "RIGHT
// NOW" heading.
void PlainLanguageFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double W = size.width();
    const double H = size.height();
    const FacePalette palette = env.vibrant ? env.palette.vibrantSafe() : env.palette;
    const ClockTime clock(date, env.useUTC);
    // A stale reading is told with its age; one too old to mean anything is no reading.
    const WeatherReading reading = WeatherReading::of(env.data, date);
    // The words change once a minute at most: the page is laid out and drawn then,
    // and every other frame shows it as it is.
    const PageKey key{timePhrase(clock.hour, clock.minute),
                      weatherPhrase(reading.weather, env.temperatureFahrenheit, reading.ageMinutes()),
                      !reading.weather || reading.isCurrent(), palette, env.widgetCompact};
    // The background is part of the still picture, so the callback paints the whole page and
    // should depend on nothing beyond the size and the key.
    drawStillLayer<PageLayer>(context, size, key, [&](GraphicsContext& g) {
        g.fill(Path(RectF(0, 0, W, H)), Shading::color(palette.background));
        drawPage(g, W, H, timeTokens(key.timePhrase), weatherTokens(key.weatherPhrase), palette,
                 env.widgetCompact, key.current);
    });
}

} // namespace horvex
