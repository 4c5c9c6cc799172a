#include "Faces/SpokenFace.h"

#include "Model/ClockTime.h"
#include "Platform/GraphicsContext.h"

#include <algorithm>
#include <array>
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
    const double m = std::min(W, H);

    const ClockTime time(date, env.useUTC);
    const QList<Token> tokens = timeInWords(time.hour, time.minute);

    const double availableWidth = W - 0.12 * m;
    const double availableHeight = H - 0.12 * m;
    if (!(availableWidth > 0))
        return;

    struct Placed {
        ResolvedText text;
        double width = 0;
    };
    using Line = std::vector<Placed>;

    const Color keyColor = env.palette.accent;
    const Color linkColor = env.palette.text.withOpacity(0.74);
    const auto layOut = [&](double F) {
        const double gap = 0.32 * F;
        std::vector<Line> lines;
        Line current;
        double lineWidth = 0;
        for (const Token& token : tokens) {
            const Text text = Text(token.text)
                                  .font(Font::system(F, token.key ? FontWeight::semibold : FontWeight::ultraLight))
                                  .foregroundColor(token.key ? keyColor : linkColor);
            Placed placed{context.resolve(text), 0};
            placed.width = placed.text.measure(QSizeF(100000, 100000)).width();
            if (current.empty()) {
                lineWidth = placed.width;
            } else if (lineWidth + gap + placed.width <= availableWidth) {
                lineWidth += gap + placed.width;
            } else {
                lines.push_back(std::move(current));
                current.clear();
                lineWidth = placed.width;
            }
            current.push_back(std::move(placed));
        }
        if (!current.empty())
            lines.push_back(std::move(current));
        return lines;
    };

    double F = std::max(minimumSize, std::min(0.16 * W, 0.18 * H));
    std::vector<Line> lines = layOut(F);
    for (int reduction = 0; reduction < maximumReductions; ++reduction) {
        const double blockHeight = double(lines.size()) * 1.08 * F;
        if (!(blockHeight > availableHeight) || !(F > minimumSize))
            break;
        F *= 0.92;
        lines = layOut(F);
    }

    const double gap = 0.32 * F;
    const double lineHeight = 1.08 * F;
    const double blockHeight = double(lines.size()) * lineHeight;
    for (size_t i = 0; i < lines.size(); ++i) {
        const double y = (H - blockHeight) / 2 + lineHeight * (double(i) + 0.5);
        double total = gap * double(lines[i].size() - 1);
        for (const Placed& placed : lines[i])
            total += placed.width;
        double x = (W - total) / 2;
        for (const Placed& placed : lines[i]) {
            context.draw(placed.text, PointF(x + placed.width / 2, y), UnitPoint::center());
            x += placed.width + gap;
        }
    }
}

} // namespace horvex
