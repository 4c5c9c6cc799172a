#include "Faces/SpokenFace.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/ThreadKept.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace horvex {

const FaceDescriptor& SpokenFace::descriptor()
{
    static const FaceDescriptor d(QStringLiteral("spoken"), QStringLiteral("Spoken"),
                                  QStringLiteral("The time written as a spoken phrase."), {}, {},
                                  {FacePalette::paper(), FacePalette::bio(), FacePalette::mono()},
                                  FaceThemeBehavior::custom, FaceCadence::perSecond, WidgetTier::small);
    return d;
}

namespace {

// The smallest type size the fitting loop works towards.
constexpr double minimumSize = 12;
constexpr int maximumReductions = 40;

QString hourWord(int hour)
{
    const int h = ((hour % 12) + 12) % 12;
    return SpokenFace::numberWord(h == 0 ? 12 : h);
}

// ---- Word images ----------------------------------------------------------------
//
// The words are set large, and glyphs that large are filled as outlines on
// every draw, which makes them the whole cost of a frame. The face uses some
// sixty words in all, at a type size that depends only on the canvas, so each
// word is drawn once into an image at the canvas's resolution and copied onto
// whole device pixels afterwards. Its position within the pixel is part of the
// key (in quarters of a pixel), so the copy matches drawing it in place.

struct WordKey {
    QString text;
    bool key;
    double size;
    QRgb color;
    double scale;
    int quarterX;
    int quarterY;
    friend bool operator<(const WordKey& a, const WordKey& b)
    {
        return std::tie(a.text, a.key, a.size, a.color, a.scale, a.quarterX, a.quarterY)
            < std::tie(b.text, b.key, b.size, b.color, b.scale, b.quarterX, b.quarterY);
    }
};

struct WordImage {
    Image image;
    QPoint offset;  // of the image's top-left pixel from the pixel the word's box starts in
};

WordImage renderWord(const WordKey& key, const Text& text, QSizeF box)
{
    // Glyphs may overhang their box; a margin of the type size holds them. It
    // is whole pixels, so the word keeps its place within the pixel.
    // A word larger than any screen (an absurd canvas) has no image to make.
    const double marginPixels = std::ceil(key.size * key.scale);
    const double w = std::ceil(box.width() * key.scale + 2 * marginPixels + 1);
    const double h = std::ceil(box.height() * key.scale + 2 * marginPixels + 1);
    if (!(marginPixels >= 0 && w >= 0 && h >= 0 && w <= 16384 && h <= 16384))
        return {};
    const int margin = int(marginPixels);
    const double fx = key.quarterX / 4.0, fy = key.quarterY / 4.0;
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    {
        GraphicsContext g(image, key.scale);
        g.draw(text, PointF((margin + fx) / key.scale, (margin + fy) / key.scale), UnitPoint::topLeading());
    }
    const QRect ink = alphaInkBounds(image);
    if (ink.isEmpty())
        return {};
    return {Image(image).cropped(ink), ink.topLeft() - QPoint(margin, margin)};
}

// One cache per drawing thread: faces take no locks. Another canvas size
// or palette makes new keys; the old ones are dropped in one go.
std::map<WordKey, WordImage>& wordImages()
{
    thread_local ThreadKept<std::map<WordKey, WordImage>> cacheKept;
    std::map<WordKey, WordImage>& cache = *cacheKept;
    return cache;
}

bool hasWordImage(const WordKey& key)
{
    return wordImages().count(key) > 0;
}

const WordImage& wordImage(const WordKey& key, const Text& text, QSizeF box)
{
    std::map<WordKey, WordImage>& cache = wordImages();
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    if (cache.size() >= 160)
        cache.clear();
    return cache.emplace(key, renderWord(key, text, box)).first->second;
}

// ---- Laid-out phrases ------------------------------------------------------------
//
// Where each word of a phrase goes depends only on the words, the canvas and
// the colours, yet fitting it measures every word at each trial size. The
// layouts of this minute and the coming one are kept (per drawing thread, as
// the word images are), so a running face measures no text between minutes.

struct PhraseKey {
    int hour;
    int minute;
    double width;
    double height;
    double scale;
    QRgb keyColor;
    QRgb linkColor;
    PhraseKey at(int h, int m) const
    {
        PhraseKey key = *this;
        key.hour = h;
        key.minute = m;
        return key;
    }
    friend bool operator<(const PhraseKey& a, const PhraseKey& b)
    {
        return std::tie(a.hour, a.minute, a.width, a.height, a.scale, a.keyColor, a.linkColor)
            < std::tie(b.hour, b.minute, b.width, b.height, b.scale, b.keyColor, b.linkColor);
    }
};

struct PlacedWord {
    WordKey key;
    Text text;
    QSizeF box;
    double pixelX; // the device pixel the word's box starts in
    double pixelY;
};

std::vector<PlacedWord> layOutPhrase(GraphicsContext& context, const PhraseKey& phrase, const Color& keyColor,
                                     const Color& linkColor)
{
    const double W = phrase.width;
    const double H = phrase.height;
    const double m = std::min(W, H);
    const double availableWidth = W - 0.12 * m;
    const double availableHeight = H - 0.12 * m;
    const QList<SpokenFace::Token> tokens = SpokenFace::timeInWords(phrase.hour, phrase.minute);

    struct Placed {
        const SpokenFace::Token* token = nullptr;
        Text text;
        QSizeF size;
    };
    using Line = std::vector<Placed>;

    const auto layOut = [&](double F) {
        const double gap = 0.32 * F;
        std::vector<Line> lines;
        Line current;
        double lineWidth = 0;
        for (const SpokenFace::Token& token : tokens) {
            const Text text = Text(token.text)
                                  .font(Font::system(F, token.key ? FontWeight::semibold : FontWeight::ultraLight))
                                  .foregroundColor(token.key ? keyColor : linkColor);
            Placed placed{&token, text, context.resolve(text).measure(QSizeF(100000, 100000))};
            const double width = placed.size.width();
            if (current.empty()) {
                lineWidth = width;
            } else if (lineWidth + gap + width <= availableWidth) {
                lineWidth += gap + width;
            } else {
                lines.push_back(std::move(current));
                current.clear();
                lineWidth = width;
            }
            current.push_back(std::move(placed));
        }
        if (!current.empty())
            lines.push_back(std::move(current));
        return lines;
    };

    // A line outgrows the width only when one word alone is wider than it.
    const auto widestWord = [](const std::vector<Line>& lines) {
        double widest = 0;
        for (const Line& line : lines)
            for (const Placed& placed : line)
                widest = std::max(widest, placed.size.width());
        return widest;
    };
    double F = std::max(minimumSize, std::min(0.16 * W, 0.18 * H));
    std::vector<Line> lines = layOut(F);
    for (int reduction = 0; reduction < maximumReductions; ++reduction) {
        const double blockHeight = double(lines.size()) * 1.08 * F;
        // Too tall, or a long number word ("twenty-seven") running off both sides.
        const bool fits = !(blockHeight > availableHeight) && !(widestWord(lines) > availableWidth);
        if (fits || !(F > minimumSize))
            break;
        F *= 0.92;
        lines = layOut(F);
    }

    std::vector<PlacedWord> words;
    const double scale = phrase.scale;
    const double gap = 0.32 * F;
    const double lineHeight = 1.08 * F;
    const double blockHeight = double(lines.size()) * lineHeight;
    for (size_t i = 0; i < lines.size(); ++i) {
        const double y = (H - blockHeight) / 2 + lineHeight * (double(i) + 0.5);
        double total = gap * double(lines[i].size() - 1);
        for (const Placed& placed : lines[i])
            total += placed.size.width();
        double x = (W - total) / 2;
        for (const Placed& placed : lines[i]) {
            // The word's box, from (x, y - height / 2), in device pixels.
            const double left = x * scale;
            const double top = (y - placed.size.height() / 2) * scale;
            const double pixelX = std::floor(left), pixelY = std::floor(top);
            const Color color = placed.token->key ? keyColor : linkColor;
            words.push_back({WordKey{placed.token->text, placed.token->key, F, color.toQColor().rgba(), scale,
                                     int(std::lround((left - pixelX) * 4)), int(std::lround((top - pixelY) * 4))},
                             placed.text, placed.size, pixelX, pixelY});
            x += placed.size.width() + gap;
        }
    }
    return words;
}

const std::vector<PlacedWord>& phraseLayout(GraphicsContext& context, const PhraseKey& phrase, const Color& keyColor,
                                            const Color& linkColor)
{
    thread_local ThreadKept<std::map<PhraseKey, std::vector<PlacedWord>>> layoutsKept;
    std::map<PhraseKey, std::vector<PlacedWord>>& layouts = *layoutsKept;
    const auto found = layouts.find(phrase);
    if (found != layouts.end())
        return found->second;
    if (layouts.size() >= 4)
        layouts.clear();
    return layouts.emplace(phrase, layOutPhrase(context, phrase, keyColor, linkColor)).first->second;
}

} // namespace

QString SpokenFace::numberWord(int value)
{
    static const std::array<const char*, 20> ones{
        "zero",    "one",     "two",       "three",    "four",     "five",    "six",
        "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
        "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const std::array<const char*, 4> tens{"twenty", "thirty", "forty", "fifty"};
    if (value < 0 || value > 59)
        return {};
    if (value < 20)
        return QString::fromLatin1(ones[size_t(value)]);
    const QString ten = QString::fromLatin1(tens[size_t(value / 10 - 2)]);
    if (value % 10 == 0)
        return ten;
    return ten + QLatin1Char('-') + QString::fromLatin1(ones[size_t(value % 10)]);
}

QList<SpokenFace::Token> SpokenFace::timeInWords(int hour, int minute)
{
    const QString thisHour = hourWord(hour);
    const QString nextHour = hourWord(hour + 1);
    const QString past = QStringLiteral("past");
    const QString to = QStringLiteral("to");
    const QString quarter = QStringLiteral("quarter");
    if (minute == 0)
        return {{thisHour, true}, {QStringLiteral("o\u2019clock"), false}};
    if (minute == 15)
        return {{quarter, false}, {past, false}, {thisHour, true}};
    if (minute == 30)
        return {{QStringLiteral("half"), false}, {past, false}, {thisHour, true}};
    if (minute == 45)
        return {{quarter, false}, {to, false}, {nextHour, true}};
    if (minute < 30)
        return {{numberWord(minute), true},
                {minute == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"), false},
                {past, false},
                {thisHour, true}};
    return {{numberWord(60 - minute), true},
            {minute == 59 ? QStringLiteral("minute") : QStringLiteral("minutes"), false},
            {to, false},
            {nextHour, true}};
}

QString SpokenFace::phrase(int hour, int minute)
{
    QStringList words;
    for (const Token& token : timeInWords(hour, minute))
        words << token.text;
    return words.join(QLatin1Char(' '));
}

void SpokenFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double W = size.width();
    const double H = size.height();
    // No room for a word between the margins.
    if (!(W - 0.12 * std::min(W, H) > 0))
        return;

    const Color keyColor = env.palette.accent;
    const Color linkColor = env.palette.text.withOpacity(0.74);
    const PhraseKey now{0, 0, W, H, context.pointScale(), keyColor.toQColor().rgba(), linkColor.toQColor().rgba()};

    const ClockTime time(date, env.useUTC);
    bool allKept = true;
    for (const PlacedWord& placed : phraseLayout(context, now.at(time.hour, time.minute), keyColor, linkColor)) {
        allKept = allKept && hasWordImage(placed.key);
        const WordImage& word = wordImage(placed.key, placed.text, placed.box);
        if (!word.image.isNull())
            context.draw(word.image, RectF((placed.pixelX + word.offset.x()) / now.scale,
                                           (placed.pixelY + word.offset.y()) / now.scale,
                                           word.image.width() / now.scale, word.image.height() / now.scale));
    }

    // A new minute brings new words, or old words in new places, and setting
    // large type is the whole cost of a frame. While the face runs (every
    // word of this minute already made), the coming minute's words are made
    // ahead, one a frame, so the minute's first frame only lays them down.
    // Not in the minute's first second, whose first frame may be the one
    // that has just laid the new words down.
    if (allKept && time.second >= 1) {
        const ClockTime coming(date.addingTimeInterval(60), env.useUTC);
        for (const PlacedWord& placed :
             phraseLayout(context, now.at(coming.hour, coming.minute), keyColor, linkColor)) {
            if (!hasWordImage(placed.key)) {
                wordImage(placed.key, placed.text, placed.box);
                break;
            }
        }
    }
}

} // namespace horvex
