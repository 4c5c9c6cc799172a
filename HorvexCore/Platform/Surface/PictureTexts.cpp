#include "Platform/Surface/GraphicsContextPrivate.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/ThreadKept.h"

#include <QPainter>

#include <cmath>
#include <unordered_map>

namespace horvex::picturetexts {

namespace {

// The texts of this thread's pictures, for the log they were drawn for: a picture drawn for
// another log (or none) holds none for this one.
struct Held {
    std::vector<DrawnText>* log = nullptr;
    std::unordered_map<qint64, std::vector<DrawnText>> texts;
};

Held& held()
{
    thread_local ThreadKept<Held> hKept;
    Held& h = *hKept;
    return h;
}

// The texts held for the log in use; null while there is none.
std::unordered_map<qint64, std::vector<DrawnText>>* current()
{
    std::vector<DrawnText>* log = drawnTextLog();
    if (!log)
        return nullptr;
    Held& h = held();
    if (h.log != log) {
        h.texts.clear();
        h.log = log;
    }
    return &h.texts;
}

int& openContexts()
{
    thread_local int open = 0;
    return open;
}

qint64 identity(const QImage& image)
{
    // The serial of the image's pixels; their detach count (the low half) changes with each write.
    return image.isNull() ? 0 : image.cacheKey() >> 32;
}

bool whole(double v) { return std::abs(v - std::round(v)) < 1e-9 && std::abs(v) < 1e9; }

// A text of a picture as it lands through `m` (the picture's pixels to the target's): its glyphs'
// coverage drawn through `m` as the picture's pixels are, and the ink found in it as the log finds
// the ink of any text.
DrawnText moved(const DrawnText& text, const QTransform& m)
{
    DrawnText out{text.text, {}, {}, {}, text.ornament};
    if (m.type() <= QTransform::TxTranslate && whole(m.dx()) && whole(m.dy())) {
        const QPoint by(int(std::lround(m.dx())), int(std::lround(m.dy())));
        out.ink = text.ink.isEmpty() ? QRectF() : text.ink.translated(by);
        out.coverage = text.coverage;
        out.coverageOrigin = text.coverageOrigin + by;
        return out;
    }
    if (text.ink.isEmpty() || !m.isInvertible())
        return out;
    out.ink = m.mapRect(text.ink);
    if (text.coverage.isNull())
        return out;
    const QTransform c = QTransform::fromTranslate(text.coverageOrigin.x(), text.coverageOrigin.y()) * m;
    const QRectF mapped = c.mapRect(QRectF(QPointF(0, 0), QSizeF(text.coverage.size())));
    constexpr int maxSide = 8192;
    if (!finiteRect(mapped) || mapped.width() > maxSide || mapped.height() > maxSide
        || std::abs(mapped.left()) > 1e9 || std::abs(mapped.top()) > 1e9)
        return out;
    const QRect area = mapped.toAlignedRect();
    QImage coverage(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (coverage.isNull())
        return out;
    coverage.fill(Qt::transparent);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(c * QTransform::fromTranslate(-area.left(), -area.top()));
        p.drawImage(QPointF(0, 0), text.coverage);
    }
    const QRect ink = alphaInkBounds(coverage, faintInk);
    out.ink = ink.isEmpty() ? QRectF() : QRectF(ink.translated(area.topLeft()));
    out.coverage = coverage;
    out.coverageOrigin = area.topLeft();
    return out;
}

} // namespace

qint64 opened(const QImage& target)
{
    const bool picture = openContexts()++ > 0;
    const qint64 id = picture ? identity(target) : 0;
    // Drawn afresh: what it held before is gone, whether or not a log is set now (a log set
    // again later may be the same one).
    if (id)
        held().texts.erase(id);
    return id;
}

void closed() { --openContexts(); }

void add(qint64 picture, DrawnText text)
{
    if (auto* texts = current())
        (*texts)[picture].push_back(std::move(text));
}

void laid(const QImage& image, const QTransform& toDevice, qint64 picture)
{
    auto* texts = current();
    const qint64 id = identity(image);
    if (!texts || !id || id == picture)
        return;
    const auto found = texts->find(id);
    if (found == texts->end())
        return;
    // Copied first: logging into a picture may grow the table the texts are held in.
    const std::vector<DrawnText> source = found->second;
    for (const DrawnText& text : source) {
        DrawnText landed = moved(text, toDevice);
        if (picture)
            (*texts)[picture].push_back(std::move(landed));
        else
            drawnTextLog()->push_back(std::move(landed));
    }
}

void cropped(const QImage& from, const QRect& area, const QImage& crop)
{
    auto* texts = current();
    const qint64 source = identity(from), target = identity(crop);
    if (!texts || !source || !target || source == target)
        return;
    const auto found = texts->find(source);
    if (found == texts->end())
        return;
    std::vector<DrawnText> kept;
    for (const DrawnText& text : found->second)
        if (text.ink.intersects(QRectF(area))) {
            // Only the glyphs' pixels within the piece come with it.
            DrawnText inCrop = moved(text, QTransform::fromTranslate(-area.left(), -area.top()));
            const QRect piece(QPoint(0, 0), area.size());
            inCrop.ink = inCrop.ink.intersected(QRectF(piece));
            if (!inCrop.coverage.isNull()) {
                const QRect covered = QRect(inCrop.coverageOrigin, inCrop.coverage.size()).intersected(piece);
                inCrop.coverage = inCrop.coverage.copy(covered.translated(-inCrop.coverageOrigin));
                inCrop.coverageOrigin = covered.topLeft();
                const QRect ink = alphaInkBounds(inCrop.coverage, faintInk);
                inCrop.ink = ink.isEmpty() ? QRectF() : QRectF(ink.translated(covered.topLeft()));
            }
            kept.push_back(std::move(inCrop));
        }
    (*texts)[target] = std::move(kept);
}

} // namespace horvex::picturetexts
