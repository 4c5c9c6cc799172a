#include "support/FaceRender.h"

#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/GraphicsContextPrivate.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace horvex::test {

QImage renderOnFreshThread(const std::function<QImage()>& draw)
{
    QImage picture;
    std::unique_ptr<QThread> thread(QThread::create([&] { picture = draw(); }));
    thread->start();
    thread->wait();
    return picture;
}

QImage renderFacePart(const ClockFace& face, QSize pixels, SizeF size, Date date, const FaceEnvironment& env,
                      QPoint by, std::optional<QRect> clip, const std::function<void()>& afterDraw)
{
    return renderOnFreshThread([&] {
        QImage target(pixels, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        GraphicsContext context(target, 1);
        context.translateBy(by.x(), by.y());
        if (clip)
            context.clip(Path::rect(RectF(*clip)));
        face.render(context, size, date, env);
        if (afterDraw)
            afterDraw();
        return target;
    });
}

QImage renderDrawing(QSize size, const std::function<void(GraphicsContext&)>& draw, std::optional<Color> background,
                     double scale)
{
    const QSize pixels(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(background ? background->toQColor() : QColor(Qt::transparent));
    {
        GraphicsContext context(image, scale);
        draw(context);
    }
    return image;
}

QImage renderFace(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env,
                  std::optional<Color> background, double scale)
{
    return renderDrawing(
        size,
        [&](GraphicsContext& context) { face.render(context, SizeF(size.width(), size.height()), date, env); },
        background, scale);
}

QImage renderFaceCorner(const ClockFace& face, QSize pixels, SizeF size, double scale, Date date,
                        const FaceEnvironment& env)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        GraphicsContext context(image, scale);
        face.render(context, size, date, env);
    }
    return image;
}

QImage renderFaceOffGrid(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env,
                         std::optional<Color> background, double scale)
{
    return renderDrawing(
        size,
        [&](GraphicsContext& context) {
            context.translateBy(1e-6, 0);
            face.render(context, SizeF(size.width(), size.height()), date, env);
        },
        background, scale);
}

ImageDifference imageDifference(const QImage& a, const QImage& b, int near, int far)
{
    ImageDifference result;
    if (a.size() != b.size() || a.isNull())
        return {255, 1, 1};
    qint64 total = 0, beyondNear = 0, beyondFar = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            const int d = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                    std::abs(p.blue() - q.blue())});
            total += d;
            beyondNear += d > near;
            beyondFar += d > far;
        }
    const double count = double(a.width()) * a.height();
    result.mean = total / count;
    result.beyondNear = beyondNear / count;
    result.beyondFar = beyondFar / count;
    return result;
}

QColor qColorAt(const QImage& image, QPointF point)
{
    const int x = int(std::floor(point.x())), y = int(std::floor(point.y()));
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return QColor(0, 0, 0, 0);
    return image.pixelColor(x, y);  // unpremultiplied
}

Color pixelAt(const QImage& image, QPointF point)
{
    return Color::fromQColor(qColorAt(image, point));
}

bool colorNear(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QRect inkBounds(const QImage& image, QColor background, int tolerance)
{
    int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!colorNear(image.pixelColor(x, y), background, tolerance)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0)
        return QRect();
    return QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

bool savePng(const QImage& image, const QString& path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    return image.save(path, "PNG");
}

namespace {

// renderFace with every text drawn added to `log`, on a fresh thread, whose log it is: a
// picture a face keeps from frame to frame would otherwise be laid again without its texts
// being drawn, when an earlier drawing on this thread had made it.
QImage renderFaceLogging(std::vector<DrawnText>& log, const ClockFace& face, QSize size, Date date,
                         const FaceEnvironment& env, std::optional<Color> background, double scale)
{
    return renderOnFreshThread([&] {
        drawnTextLog() = &log;
        QImage picture = renderFace(face, size, date, env, background, scale);
        drawnTextLog() = nullptr;
        return picture;
    });
}

} // namespace

QList<TextInk> renderFaceTexts(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env, double scale,
                               QImage* image)
{
    std::vector<DrawnText> log;
    const QImage drawn = renderFaceLogging(log, face, size, date, env, std::nullopt, scale);
    if (image)
        *image = drawn;
    QList<TextInk> texts;
    for (const DrawnText& t : log)
        texts.append({t.text, t.ink, t.ornament});
    return texts;
}

QList<TextInk> textsDrawnBy(const std::function<QImage()>& draw, QImage* image)
{
    std::vector<DrawnText> log;
    const QImage drawn = renderOnFreshThread([&] {
        drawnTextLog() = &log;
        QImage picture = draw();
        drawnTextLog() = nullptr;
        return picture;
    });
    if (image)
        *image = drawn;
    QList<TextInk> texts;
    for (const DrawnText& t : log) {
        // A text set in a faint colour still has a place: any pixel its glyphs touch.
        QRectF ink = t.ink;
        if (ink.isEmpty() && !t.coverage.isNull()) {
            QRect touched;
            for (int y = 0; y < t.coverage.height(); ++y)
                for (int x = 0; x < t.coverage.width(); ++x)
                    if (qAlpha(t.coverage.pixel(x, y)) > 0)
                        touched |= QRect(x, y, 1, 1);
            if (!touched.isEmpty())
                ink = QRectF(touched.translated(t.coverageOrigin));
        }
        texts.append({t.text, ink, t.ornament});
    }
    return texts;
}

std::optional<QRectF> inkOfText(const QList<TextInk>& texts, const QString& part)
{
    for (const TextInk& t : texts)
        if (t.text.contains(part))
            return t.ink;
    return std::nullopt;
}

QString describeTexts(const QList<TextInk>& texts)
{
    QStringList parts;
    for (const TextInk& t : texts)
        parts << QStringLiteral("%1@%2,%3 %4x%5")
                     .arg(t.text)
                     .arg(t.ink.x(), 0, 'f', 0)
                     .arg(t.ink.y(), 0, 'f', 0)
                     .arg(t.ink.width(), 0, 'f', 0)
                     .arg(t.ink.height(), 0, 'f', 0);
    return parts.join(QStringLiteral("; "));
}

QString crowdedTexts(const QList<TextInk>& texts, const QRectF& canvas)
{
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (!canvas.contains(texts[i].ink))
            return texts[i].text + QStringLiteral(" leaves the canvas: ") + describeTexts(texts);
        for (qsizetype j = i + 1; j < texts.size(); ++j)
            if (texts[i].ink.intersects(texts[j].ink))
                return texts[i].text + QStringLiteral(" meets ") + texts[j].text + QStringLiteral(": ")
                    + describeTexts(texts);
    }
    return {};
}

double contrastRatio(QColor a, QColor b)
{
    return Color::contrastRatio(Color::fromQColor(a), Color::fromQColor(b));
}

QImage renderFaceWithoutText(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env,
                             const QString& text, double scale)
{
    return renderOnFreshThread([&] {
        std::function<bool(const QString&)> hide = [&](const QString& s) { return s == text; };
        hiddenTextFilter() = &hide;
        QImage image = renderFace(face, size, date, env, env.palette.background, scale);
        hiddenTextFilter() = nullptr;
        return image;
    });
}

namespace {

double luminanceOf(QColor c)
{
    return Color::fromQColor(c).luminance();
}

// The median of a list of pixels by their luminance.
QColor medianPixel(std::vector<QColor> pixels)
{
    const auto middle = pixels.begin() + std::ptrdiff_t(pixels.size() / 2);
    std::nth_element(pixels.begin(), middle, pixels.end(),
                     [](QColor a, QColor b) { return luminanceOf(a) < luminanceOf(b); });
    return *middle;
}

// The face drawn as it is but with the texts `which` picks laid in black, and in white: where the
// two differ by less than half the glyphs' own coverage, something drawn over the text hides it.
struct InkedTwice {
    QImage black, white;
};
InkedTwice renderInkedTwice(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env, double scale,
                            const std::function<bool(const QString&)>& which)
{
    const auto inked = [&](QColor colour) {
        return renderOnFreshThread([&] {
            // A copy of its own for each drawing: a filter that counts the texts starts afresh.
            std::function<bool(const QString&)> pick = which;
            std::function<std::optional<QColor>(const QString&)> ink = [&](const QString& s) -> std::optional<QColor> {
                if (pick(s))
                    return colour;
                return std::nullopt;
            };
            textInkFilter() = &ink;
            QImage picture = renderFace(face, size, date, env, env.palette.background, scale);
            textInkFilter() = nullptr;
            return picture;
        });
    };
    return {inked(Qt::black), inked(Qt::white)};
}

// Which of a text's glyph pixels something drawn over it hides. A text whose colour shows nowhere
// is drawn by its shape alone (a mask a face fills, say): there a pixel it left as it was is
// hidden.
std::function<bool(QPoint, int)> coveredPixels(const DrawnText& drawn, const QImage& image, const QImage& under,
                                               const InkedTwice& inked)
{
    const auto shows = [&inked](QPoint p, int cover) {
        if (!inked.black.rect().contains(p))
            return false;
        const QColor b = inked.black.pixelColor(p), w = inked.white.pixelColor(p);
        return 2 * std::max({std::abs(w.red() - b.red()), std::abs(w.green() - b.green()), std::abs(w.blue() - b.blue())})
            >= cover;
    };
    bool colourShows = false;
    for (int y = 0; y < drawn.coverage.height() && !colourShows; ++y)
        for (int x = 0; x < drawn.coverage.width() && !colourShows; ++x)
            if (const int cover = qAlpha(drawn.coverage.pixel(x, y)); cover > 0)
                colourShows = shows(drawn.coverageOrigin + QPoint(x, y), cover);
    if (!colourShows)
        return [&image, &under](QPoint p, int) { return colorNear(image.pixelColor(p), under.pixelColor(p), 2); };
    return [shows](QPoint p, int cover) { return !shows(p, cover); };
}

// How much of a pixel (in the context's pixels) a text's glyphs cover, 0 where they touch none.
int coverAt(const DrawnText& drawn, QPoint p)
{
    const QPoint c = p - drawn.coverageOrigin;
    return drawn.coverage.rect().contains(c) ? qAlpha(drawn.coverage.pixel(c)) : 0;
}

// The ground beside a text's strokes: the pixels of its ink box that no glyph touches and that
// lie among its glyphs (within the hull of the pixels they touch). A text turned on a hand or
// along a ring, or a slanted glyph, leaves corners of its upright ink box far from any stroke,
// where whatever lies there (the dial beyond the hand, a cover beside a numeral) is not what the
// text is read on.
std::vector<QPoint> groundBeside(const DrawnText& drawn, const QImage& image)
{
    // The touched pixels' centres at each row's ends hold the hull of them all.
    std::vector<QPointF> ends;
    for (int y = 0; y < drawn.coverage.height(); ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < drawn.coverage.width(); ++x)
            if (qAlpha(drawn.coverage.pixel(x, y)) > 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        const QPointF origin = QPointF(drawn.coverageOrigin) + QPointF(0.5, 0.5);
        ends.push_back(origin + QPointF(first, y));
        if (last != first)
            ends.push_back(origin + QPointF(last, y));
    }
    std::vector<QPoint> ground;
    if (ends.size() < 3)
        return ground;
    std::sort(ends.begin(), ends.end(), [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    const auto cross = [](QPointF o, QPointF a, QPointF b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    // The hull, counterclockwise in y-down pixels turned up (monotone chain).
    std::vector<QPointF> hull(2 * ends.size());
    size_t k = 0;
    for (const QPointF& p : ends) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    for (size_t i = ends.size() - 1, lower = k + 1; i > 0; --i) {
        const QPointF& p = ends[i - 1];
        while (k >= lower && cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    hull.resize(k - 1);
    if (hull.size() < 3)
        return ground;
    const QRect box = drawn.ink.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            if (coverAt(drawn, QPoint(x, y)) > 0)
                continue;
            const QPointF centre(x + 0.5, y + 0.5);
            bool inside = true;
            for (size_t i = 0; i < hull.size() && inside; ++i)
                inside = cross(hull[i], hull[(i + 1) % hull.size()], centre) >= -1e-9;
            if (inside)
                ground.emplace_back(x, y);
        }
    return ground;
}

// The strokes of a text as drawn against the ground beside them (TextContrast::stroke); a stroke
// pixel the text left as it was (something drawn over it) is not read there.
void measureStrokes(const DrawnText& drawn, int fullest, const QImage& image, const std::function<bool(QPoint, int)>& covered,
                    const std::vector<QPoint>& beside, const QImage& under, TextContrast& result)
{
    std::vector<QColor> strokes, ground;
    const QRect box = drawn.ink.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (const int cover = coverAt(drawn, QPoint(x, y));
                4 * cover >= 3 * fullest && !covered(QPoint(x, y), cover))
                strokes.push_back(image.pixelColor(x, y));
    for (const QPoint& p : beside)
        ground.push_back(under.pixelColor(p));
    if (strokes.empty() || ground.empty())
        return;
    const QColor around = medianPixel(ground);
    std::vector<double> ratios;
    ratios.reserve(strokes.size());
    for (const QColor& pixel : strokes)
        ratios.push_back(contrastRatio(pixel, around));
    std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2), ratios.end());
    result.stroke = ratios[ratios.size() / 2];
    result.strokePixels = int(strokes.size());
}

// Measures one drawing of a text (its glyphs' coverage as logged) on the picture drawn with it
// against the picture drawn without it.
void measureText(const DrawnText& drawn, const QImage& image, const QImage& under, const InkedTwice& inked,
                 TextContrast& result)
{
    int fullest = 0;
    for (int y = 0; y < drawn.coverage.height(); ++y)
        for (int x = 0; x < drawn.coverage.width(); ++x)
            fullest = std::max(fullest, qAlpha(drawn.coverage.pixel(x, y)));
    if (fullest == 0)
        return;
    // A glyph pixel that something drawn over the text hides (a cover a numeral slides under, a
    // hand's bead) shows that part, not the text: it is counted apart rather than as the text
    // reading 1:1 there.
    const std::function<bool(QPoint, int)> covered = coveredPixels(drawn, image, under, inked);
    std::vector<double> ratios;
    int unchanged = 0;
    double red = 0, green = 0, blue = 0; // the glyphs' mean colour as drawn
    for (int y = 0; y < drawn.coverage.height(); ++y)
        for (int x = 0; x < drawn.coverage.width(); ++x) {
            if (10 * qAlpha(drawn.coverage.pixel(x, y)) < 9 * fullest)
                continue;
            const QPoint p = drawn.coverageOrigin + QPoint(x, y);
            if (!image.rect().contains(p))
                continue;
            const QColor ink = image.pixelColor(p), ground = under.pixelColor(p);
            if (covered(p, qAlpha(drawn.coverage.pixel(x, y)))) {
                ++unchanged;
                continue;
            }
            ratios.push_back(contrastRatio(ink, ground));
            red += ink.redF();
            green += ink.greenF();
            blue += ink.blueF();
        }
    const std::vector<QPoint> ground = groundBeside(drawn, image);
    measureStrokes(drawn, fullest, image, covered, ground, under, result);
    if (unchanged > 0)
        result.unchanged = double(unchanged) / double(unchanged + ratios.size());
    if (ratios.empty())
        return;
    std::sort(ratios.begin(), ratios.end());
    result.pixels = int(ratios.size());
    result.low = ratios[ratios.size() / 10];
    result.median = ratios[ratios.size() / 2];
    const double n = double(ratios.size());
    const QColor ink = QColor::fromRgbF(float(red / n), float(green / n), float(blue / n));
    std::vector<double> beside;
    beside.reserve(ground.size());
    for (const QPoint& p : ground)
        beside.push_back(contrastRatio(ink, under.pixelColor(p)));
    if (!beside.empty()) {
        std::sort(beside.begin(), beside.end());
        result.beside = beside[beside.size() / 10];
    }
}

} // namespace

TextContrast textContrast(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env,
                          const QString& text, double scale, const std::function<bool(const QRectF&)>& which)
{
    TextContrast result;
    std::vector<DrawnText> log;
    result.image = renderFaceLogging(log, face, size, date, env, env.palette.background, scale);
    // The drawing measured, counted among the drawings of the same text.
    int picked = -1, count = 0;
    for (const DrawnText& t : log) {
        if (t.text != text)
            continue;
        if (!t.coverage.isNull() && !t.ink.isEmpty() && (!which || which(t.ink)))
            picked = count;
        ++count;
    }
    if (picked < 0)
        return result;
    const DrawnText& drawn = *std::find_if(log.begin(), log.end(), [&, seen = 0](const DrawnText& t) mutable {
        return t.text == text && seen++ == picked;
    });
    // Drawn again without that one drawing: a backing drawn from the same glyphs stays.
    const QImage under = renderOnFreshThread([&] {
        int seen = 0;
        std::function<bool(const QString&)> hide = [&](const QString& s) { return s == text && seen++ == picked; };
        hiddenTextFilter() = &hide;
        QImage image = renderFace(face, size, date, env, env.palette.background, scale);
        hiddenTextFilter() = nullptr;
        return image;
    });
    const InkedTwice inked = renderInkedTwice(face, size, date, env, scale, [&, seen = 0](const QString& s) mutable {
        return s == text && seen++ == picked;
    });
    measureText(drawn, result.image, under, inked, result);
    return result;
}

QList<TextReading> textReadings(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env, double scale,
                                QImage* image)
{
    std::vector<DrawnText> log;
    const QImage drawn = renderFaceLogging(log, face, size, date, env, env.palette.background, scale);
    const QImage bare = renderOnFreshThread([&] {
        std::function<bool(const QString&)> hide = [](const QString&) { return true; };
        hiddenTextFilter() = &hide;
        QImage picture = renderFace(face, size, date, env, env.palette.background, scale);
        hiddenTextFilter() = nullptr;
        return picture;
    });
    const InkedTwice inked = renderInkedTwice(face, size, date, env, scale, [](const QString&) { return true; });
    if (image)
        *image = drawn;
    QList<TextReading> readings;
    for (const DrawnText& t : log) {
        if (t.coverage.isNull() || t.ink.isEmpty())
            continue;
        TextContrast measured;
        measureText(t, drawn, bare, inked, measured);
        readings.append({t.text, t.ink, measured.pixels, measured.low, measured.median, measured.unchanged,
                         measured.beside, measured.stroke, measured.strokePixels, t.ornament});
    }
    return readings;
}

} // namespace horvex::test
