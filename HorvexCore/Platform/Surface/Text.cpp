#include "Platform/Surface/GraphicsContext.h"

#include "Platform/Surface/GraphicsContextPrivate.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/ThreadKept.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QHash>
#include <QMutex>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>
#include <cstdarg>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace horvex {

double qtPointSize(double points)
{
    const int dpi = qt_defaultDpiY();
    return points * 72.0 / (dpi > 0 ? dpi : 96);
}

namespace {

int cssWeight(FontWeight w)
{
    switch (w) {
    case FontWeight::ultraLight: return 100;
    case FontWeight::thin: return 200;
    case FontWeight::light: return 300;
    case FontWeight::regular: return 400;
    case FontWeight::medium: return 500;
    case FontWeight::semibold: return 600;
    case FontWeight::bold: return 700;
    case FontWeight::heavy: return 800;
    case FontWeight::black: return 900;
    }
    return 400;
}

// The upright weights a family really has, read once per family.
QList<int> familyWeights(const QString& family)
{
    static QMutex mutex;
    static QHash<QString, QList<int>> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(family);
    if (it != cache.constEnd())
        return *it;
    QList<int> weights;
    const QStringList styles = QFontDatabase::styles(family);
    for (const QString& style : styles) {
        if (QFontDatabase::italic(family, style))
            continue;
        const int w = QFontDatabase::weight(family, style);
        if (w > 0 && !weights.contains(w))
            weights.append(w);
    }
    std::sort(weights.begin(), weights.end());
    cache.insert(family, weights);
    return weights;
}

// The weight the family has that is nearest to the one asked for (the lighter on a tie).
int nearestWeight(const QString& family, int wanted)
{
    const QList<int> weights = familyWeights(family);
    if (weights.isEmpty())
        return wanted;
    int best = weights.first();
    for (int w : weights)
        if (std::abs(w - wanted) < std::abs(best - wanted))
            best = w;
    return best;
}

QFont makeFont(const Font& font, bool italic)
{
    const FontDesign design = font.monospacedVariant ? FontDesign::monospaced : font.design;
    const QString family = Font::familyFor(design);
    QFont f(family);
    // Scripts the family lacks come from the packaged Noto fonts first, so the
    // picture does not depend on whatever else fontconfig finds; anything
    // beyond them still falls back through fontconfig.
    switch (design) {
    case FontDesign::serif:
        f.setFamilies({family, QStringLiteral("Noto Naskh Arabic"), QStringLiteral("Noto Serif CJK JP")});
        break;
    case FontDesign::monospaced:
        f.setFamilies({family, QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans Mono CJK JP")});
        break;
    case FontDesign::standard:
    case FontDesign::rounded:
        f.setFamilies({family, QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans CJK JP")});
        break;
    }
    const double size = std::isfinite(font.size) && font.size > 0 ? std::min(font.size, 10000.0) : 17.0;
    f.setPointSizeF(qtPointSize(size));
    f.setWeight(QFont::Weight(nearestWeight(family, cssWeight(font.weight))));
    // Noto Serif also comes in condensed widths at every weight: always the normal one.
    f.setStretch(QFont::Unstretched);
    f.setItalic(italic || font.italicVariant);
    // Unhinted outlines keep a drawing identical at every scale.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

} // namespace

// ---- Font ------------------------------------------------------------------

QString Font::familyFor(FontDesign design)
{
    switch (design) {
    case FontDesign::standard: return QStringLiteral("Inter");
    case FontDesign::monospaced: return QStringLiteral("JetBrains Mono");
    case FontDesign::rounded: return QStringLiteral("Comfortaa");
    case FontDesign::serif: return QStringLiteral("Noto Serif");
    }
    return QStringLiteral("Inter");
}

QFont Font::toQFont() const
{
    return makeFont(*this, false);
}

// ---- Text ------------------------------------------------------------------

Text::Text(const QString& string)
{
    Run run;
    run.string = string;
    runs_.append(run);
}

Text Text::format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString s = QString::vasprintf(format, args);
    va_end(args);
    return Text(s);
}

Text Text::font(const Font& font) const
{
    Text t = *this;
    for (Run& r : t.runs_)
        if (!r.hasFont) {
            r.font = font;
            r.hasFont = true;
        }
    return t;
}

Text Text::foregroundColor(Color color) const
{
    Text t = *this;
    for (Run& r : t.runs_)
        if (!r.hasPaint) {
            r.paint = Shading::color(color);
            r.hasPaint = true;
            r.paintIsUnitGradient = false;
        }
    return t;
}

Text Text::foregroundStyle(const Gradient& gradient, UnitPoint startPoint, UnitPoint endPoint) const
{
    Text t = *this;
    for (Run& r : t.runs_)
        if (!r.hasPaint) {
            r.hasPaint = true;
            r.paintIsUnitGradient = true;
            r.unitGradient = gradient;
            r.gradientStart = startPoint;
            r.gradientEnd = endPoint;
        }
    return t;
}

Text Text::tracking(double points) const
{
    Text t = *this;
    for (Run& r : t.runs_)
        if (!r.hasTracking) {
            r.tracking = finiteOr(points, 0);
            r.hasTracking = true;
        }
    return t;
}

Text Text::kerning(double points) const
{
    Text t = *this;
    for (Run& r : t.runs_)
        if (!r.hasKerning) {
            r.kerning = finiteOr(points, 0);
            r.hasKerning = true;
        }
    return t;
}

Text Text::italic() const
{
    Text t = *this;
    for (Run& r : t.runs_)
        r.italic = true;
    return t;
}

Text Text::ornament(bool isOrnament) const
{
    Text t = *this;
    for (Run& r : t.runs_)
        r.ornament = isOrnament;
    return t;
}

bool Text::isOrnament() const
{
    return !runs_.isEmpty() && std::all_of(runs_.begin(), runs_.end(), [](const Run& r) { return r.ornament; });
}

Text Text::operator+(const Text& other) const
{
    Text t = *this;
    t.runs_ += other.runs_;
    return t;
}

Text& Text::operator+=(const Text& other)
{
    runs_ += other.runs_;
    return *this;
}

QString Text::plainText() const
{
    QString s;
    for (const Run& r : runs_)
        s += r.string;
    return s;
}

// ---- Resolved text -----------------------------------------------------------

ResolvedText::ResolvedText() = default;
ResolvedText::~ResolvedText() = default;
ResolvedText::ResolvedText(const ResolvedText&) = default;
ResolvedText& ResolvedText::operator=(const ResolvedText&) = default;

QSizeF ResolvedText::measure(QSizeF) const
{
    // Text is set on its own lines (explicit line breaks only) and reports its
    // whole box; a caller that proposed less learns that it does not fit.
    return layout ? layout->size : QSizeF(0, 0);
}

namespace {

struct CharStyle {
    int run = 0;
    double spacing = 0;
    int cell = -1;  // an equal-width digit stands alone, so nothing kerns against it
    friend bool operator==(const CharStyle&, const CharStyle&) = default;
};

// `box` and the layout are `magnification` times the text's points.
QBrush runBrush(const Text::Run& run, const QSizeF& box, double magnification)
{
    if (!run.hasPaint)
        return QBrush(Qt::black);
    if (run.paintIsUnitGradient) {
        const QPointF a(run.gradientStart.x * box.width(), run.gradientStart.y * box.height());
        const QPointF b(run.gradientEnd.x * box.width(), run.gradientEnd.y * box.height());
        return brushFor(Shading::linearGradient(run.unitGradient, a, b)).value_or(QBrush(Qt::transparent));
    }
    QBrush brush = brushFor(run.paint).value_or(QBrush(Qt::transparent));
    if (magnification != 1)
        brush.setTransform(QTransform::fromScale(magnification, magnification));
    return brush;
}

// Qt lays out glyphs under a point slowly (it searches every fallback font for
// each character: seconds for a few words), though a large enough scale shows
// them. Text with a run that small is laid out this many times larger, no run
// past the largest font, and drawn smaller by as much.
double layoutMagnification(const QList<Text::Run>& runs)
{
    constexpr double smallestLaidOut = 1.0;
    double smallest = 0, largest = 0;
    for (const Text::Run& run : runs) {
        if (!std::isfinite(run.font.size) || run.font.size <= 0)
            continue;
        const double size = std::min(run.font.size, 10000.0);
        smallest = smallest > 0 ? std::min(smallest, size) : size;
        largest = std::max(largest, size);
    }
    if (!(smallest > 0) || smallest >= smallestLaidOut)
        return 1;
    return std::max(1.0, std::min(smallestLaidOut / smallest, 10000.0 / largest));
}

} // namespace

namespace {

ResolvedText layOut(const Text& text);
// A text's layout, laid out afresh or kept from an alike text.
ResolvedText resolveLayout(const Text& text);

// Whether two runs lay out alike and are painted alike: all a solid colour's layout holds.
bool sameLayout(const Text::Run& a, const Text::Run& b)
{
    const Font& f = a.font;
    const Font& g = b.font;
    return a.string == b.string && f.size == g.size && f.weight == g.weight && f.design == g.design
        && f.monospacedVariant == g.monospacedVariant && f.monospacedDigitVariant == g.monospacedDigitVariant
        && f.italicVariant == g.italicVariant && a.hasPaint == b.hasPaint && a.paint.solidColor() == b.paint.solidColor()
        && a.tracking == b.tracking && a.kerning == b.kerning && a.italic == b.italic;
}

bool solidlyPainted(const Text::Run& run)
{
    return !run.paintIsUnitGradient && (!run.hasPaint || run.paint.kind() == Shading::Kind::color);
}

} // namespace

ResolvedText resolveText(const Text& text)
{
    // The mark of an ornament is not part of the layout: a text and its ornament share one.
    ResolvedText resolved = resolveLayout(text);
    resolved.ornament = text.isOrnament();
    return resolved;
}

namespace {

ResolvedText resolveLayout(const Text& text)
{
    // A face sets the same labels frame after frame, and laying text out (shaping it) costs more
    // than drawing it: text painted in plain colours is laid out once on each thread and kept, a
    // layout being drawn on the thread that made it only. Gradients are laid over the finished
    // box, so such text is laid out afresh.
    const QList<Text::Run>& runs = text.runs();
    if (!std::all_of(runs.begin(), runs.end(), solidlyPainted))
        return layOut(text);
    struct Kept {
        QList<Text::Run> runs;
        ResolvedText resolved;
    };
    struct Layouts {
        QHash<QString, std::vector<Kept>> byText;
        int count = 0;
    };
    thread_local ThreadKept<Layouts> keptHere;
    Layouts& kept = *keptHere;
    const QString plain = text.plainText();
    if (const auto alike = kept.byText.constFind(plain); alike != kept.byText.cend())
        for (const Kept& k : *alike)
            if (k.runs.size() == runs.size() && std::equal(runs.begin(), runs.end(), k.runs.begin(), sameLayout))
                return k.resolved;
    // Kept within bounds: a face that shows ever new strings starts again from none.
    constexpr int keptAtMost = 256;
    if (kept.count >= keptAtMost)
        kept = Layouts();
    ResolvedText resolved = layOut(text);
    kept.byText[plain].push_back({runs, resolved});
    ++kept.count;
    return resolved;
}

ResolvedText layOut(const Text& text)
{
    auto layout = std::make_shared<ResolvedText::Layout>();
    ResolvedText resolved;
    const auto& runs = text.runs();

    QString string;
    QList<CharStyle> styles;
    QList<QFont> fonts;
    double ascent = 0, descent = 0;
    double leadingInset = 0;
    // Everything below is in points times `m` until the layout's sizes are stored.
    const double m = layoutMagnification(runs);
    for (int i = 0; i < runs.size(); ++i) {
        const Text::Run& run = runs[i];
        // A run without a usable size has no glyphs to show.
        const bool usable = std::isfinite(run.font.size) && run.font.size > 0;
        Font laidOut = run.font;
        if (usable)
            laidOut.size = std::min(run.font.size, 10000.0) * m;
        const QFont font = makeFont(laidOut, run.italic);
        fonts.append(font);
        if (!usable)
            continue;
        const QFontMetricsF fm(font);
        ascent = std::max(ascent, fm.ascent());
        descent = std::max(descent, fm.descent());
        layout->fontSizeMax = std::max(layout->fontSizeMax, fm.height() / m);
        const double spacing = (finiteOr(run.tracking, 0) + finiteOr(run.kerning, 0)) * m;
        const qsizetype start = string.size();
        for (QChar c : run.string)
            string += (c == QLatin1Char('\n')) ? QChar(QChar::LineSeparator) : c;
        for (qsizetype k = start; k < string.size(); ++k)
            styles.append({i, spacing});
        if (run.font.monospacedDigitVariant) {
            // Digits take the widest digit's advance, centred in it: half the
            // difference goes after the character before, half after the digit.
            double widest = 0;
            for (char d = '0'; d <= '9'; ++d)
                widest = std::max(widest, fm.horizontalAdvance(QChar(d)));
            for (qsizetype k = start; k < string.size(); ++k) {
                const QChar c = string[k];
                if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                    continue;
                const double half = (widest - fm.horizontalAdvance(c)) / 2;
                styles[k].spacing += half;
                styles[k].cell = int(k);
                if (k == 0)
                    leadingInset += half;
                else {
                    styles[k - 1].spacing += half;
                    if (string[k - 1].isLowSurrogate() && k >= 2)
                        styles[k - 2].spacing += half;
                }
            }
        }
    }
    if (string.isEmpty()) {
        resolved.layout = layout;
        return resolved;
    }

    auto build = [&](const QSizeF& box) {
        auto tl = std::make_shared<QTextLayout>(string, fonts.isEmpty() ? QFont() : fonts.first());
        // A layout is kept and drawn frame after frame: by default Qt lets go of the shaped glyphs
        // once it is laid out, and shapes the text again on every draw.
        tl->setCacheEnabled(true);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setUseDesignMetrics(true);
        tl->setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        for (qsizetype k = 0; k < string.size();) {
            qsizetype end = k + 1;
            while (end < string.size() && styles[end] == styles[k])
                ++end;
            const CharStyle& st = styles[k];
            QTextCharFormat fmt;
            fmt.setFont(fonts[st.run], QTextCharFormat::FontPropertiesAll);
            fmt.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            fmt.setFontLetterSpacing(st.spacing);
            fmt.setForeground(runBrush(runs[st.run], box, m));
            if (st.cell >= 0)
                fmt.setProperty(QTextFormat::UserProperty, st.cell);  // keeps equal formats apart
            formats.append({int(k), int(end - k), fmt});
            k = end;
        }
        tl->setFormats(formats);
        tl->beginLayout();
        double width = 0;
        int lineIndex = 0;
        const double lineHeight = ascent + descent;
        for (;;) {
            QTextLine line = tl->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(1e7);
            line.setPosition(QPointF(0, lineIndex * lineHeight + ascent - line.ascent()));
            width = std::max(width, line.naturalTextWidth());
            ++lineIndex;
        }
        tl->endLayout();
        layout->textLayout = tl;
        layout->size = QSizeF(width + leadingInset, lineIndex * lineHeight) / m;
    };
    build(QSizeF());
    bool unitGradient = false;
    for (const auto& r : runs)
        unitGradient = unitGradient || (r.hasPaint && r.paintIsUnitGradient);
    if (unitGradient)
        build(layout->size * m);  // the gradient spans the finished box
    layout->leadingInset = leadingInset;
    layout->magnification = m;
    layout->empty = false;
    resolved.layout = layout;
    return resolved;
}

} // namespace

namespace {

// Glyphs up to this many pixels come from Qt's glyph cache; larger ones are filled as outlines.
constexpr double cachedGlyphPixels = 64;

// Qt's FreeType fonts share one FreeType face per font file and thread. Rasterising a glyph at a
// fraction of a pixel leaves that offset set on the face, and the outlines of glyphs too large
// for Qt's glyph cache (filled as paths, past 64 pixels) are read through it: large text came out
// shifted by up to a font unit, so by what other text a thread had drawn before. Loading one small
// glyph under a transform of its own makes Qt set the face's transform anew, offset zero, before
// the outlines are read. Qt keeps a font's glyphs for ten transforms: the eleven taken in turn
// are never among them, so the glyph is loaded each time.
void settleOutlines(const QTextLayout& layout, const QTransform& transform)
{
    const double scale = std::sqrt(std::abs(transform.determinant()));
    thread_local int turn = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont font = run.rawFont();
        if (run.glyphIndexes().isEmpty() || !(font.pixelSize() * scale > cachedGlyphPixels))
            continue;
        turn = (turn + 1) % 11;
        const double small = 1.0 / (96 + turn);
        font.alphaMapForGlyph(run.glyphIndexes().first(), QRawFont::PixelAntialiasing,
                              QTransform::fromScale(small, small));
    }
}

} // namespace

void ResolvedText::Layout::draw(QPainter& painter, const QPointF& topLeft) const
{
    if (empty || !textLayout)
        return;
    painter.translate(topLeft);
    if (magnification != 1)
        painter.scale(1 / magnification, 1 / magnification);
    // Only text whose lines reach past the glyph cache's size can hold such glyphs.
    if (fontSizeMax * magnification * std::sqrt(std::abs(painter.combinedTransform().determinant())) > cachedGlyphPixels)
        settleOutlines(*textLayout, painter.combinedTransform());
    textLayout->draw(&painter, QPointF(leadingInset, 0));
}

ResolvedText GraphicsContext::resolve(const Text& text) const
{
    return resolveText(text);
}

std::vector<DrawnText>*& drawnTextLog()
{
    thread_local std::vector<DrawnText>* log = nullptr;
    return log;
}

std::function<bool(const QString&)>*& hiddenTextFilter()
{
    thread_local std::function<bool(const QString&)>* filter = nullptr;
    return filter;
}

std::function<std::optional<QColor>(const QString&)>*& textInkFilter()
{
    thread_local std::function<std::optional<QColor>(const QString&)>* filter = nullptr;
    return filter;
}

namespace {

// Where a layout's glyphs put ink, found by drawing it alone: only for the text log.
DrawnText inkOf(const ResolvedText& text, const QTransform& t, QPointF topLeft, const QRectF& bounds)
{
    const ResolvedText::Layout& layout = *text.layout;
    DrawnText drawn{layout.textLayout->text(), bounds, {}, {}, text.ornament};
    const QRect area = bounds.toAlignedRect();
    constexpr int maxSide = 8192;
    if (area.isEmpty() || area.width() > maxSide || area.height() > maxSide)
        return drawn;
    QImage scratch(area.size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        QPainter p(&scratch);
        prepareSurfacePainter(p);
        p.translate(-area.topLeft());
        p.setTransform(t, true);
        layout.draw(p, topLeft);
    }
    const QRect ink = alphaInkBounds(scratch, faintInk);
    drawn.ink = ink.isEmpty() ? QRectF() : QRectF(ink.translated(area.topLeft()));
    drawn.coverage = scratch;
    drawn.coverageOrigin = area.topLeft();
    return drawn;
}

} // namespace

void GraphicsContext::draw(const Text& text, PointF at, UnitPoint anchor)
{
    // Text that would come out less than a pixel tall is left out below; here it is left out
    // before it is laid out, as laying out glyphs that small is what costs (Qt searches every
    // fallback font for each character: seconds for a few words). No font's line is twice
    // its size, so this leaves out nothing that would show.
    double largest = 0;
    for (const Text::Run& run : text.runs())
        if (std::isfinite(run.font.size) && run.font.size > 0)
            largest = std::max(largest, std::min(run.font.size, 10000.0));
    const QTransform& t = d->state.transform;
    if (!(2 * largest * QLineF(t.map(QPointF(0, 0)), t.map(QPointF(0, 1))).length() >= 1))
        return;
    draw(resolveText(text), at, anchor);
}

void GraphicsContext::draw(const ResolvedText& text, PointF at, UnitPoint anchor)
{
    const auto layout = text.layout;
    const QTransform t = d->state.transform;
    if (!layout || layout->empty || !std::isfinite(at.x()) || !std::isfinite(at.y()) || !std::isfinite(anchor.x)
        || !std::isfinite(anchor.y))
        return;
    // Text whose lines come out less than a pixel tall shows nothing legible,
    // and glyphs that small make Qt search every fallback font for each
    // character: such text is left out.
    const double pixels = layout->fontSizeMax * QLineF(t.map(QPointF(0, 0)), t.map(QPointF(0, 1))).length();
    if (!std::isfinite(pixels) || pixels < 1)
        return;
    const QPointF topLeft = at - QPointF(anchor.x * layout->size.width(), anchor.y * layout->size.height());
    // Ink may overhang the line box (italics, accents, fallback glyphs).
    const double pad = layout->fontSizeMax;
    const QRectF box(topLeft, layout->size);
    const QRectF bounds = t.mapRect(box.adjusted(-pad, -pad, pad, pad));
    if (std::vector<DrawnText>* log = drawnTextLog()) {
        if (d->picture)
            picturetexts::add(d->picture, inkOf(text, t, topLeft, bounds));
        else
            log->push_back(inkOf(text, t, topLeft, bounds));
    }
    if (const auto* hidden = hiddenTextFilter(); hidden && (*hidden)(layout->textLayout->text()))
        return;
    if (const auto* inked = textInkFilter())
        if (const std::optional<QColor> ink = (*inked)(layout->textLayout->text())) {
            DrawnText glyphs = inkOf(text, t, topLeft, bounds);
            if (glyphs.coverage.isNull())
                return;
            {
                QPainter p(&glyphs.coverage);
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(glyphs.coverage.rect(), *ink);
            }
            d->submit(QRectF(QRect(glyphs.coverageOrigin, glyphs.coverage.size())),
                      [image = glyphs.coverage, at = glyphs.coverageOrigin](QPainter& p) { p.drawImage(at, image); });
            return;
        }
    d->submit(bounds, [t, layout, topLeft, pixels](QPainter& p) {
        auto& stats = surfaceStats();
        ++stats.textDrawn;
        stats.smallestText = stats.smallestText > 0 ? std::min(stats.smallestText, pixels) : pixels;
        p.setTransform(t, true);
        layout->draw(p, topLeft);
    });
}

} // namespace horvex
