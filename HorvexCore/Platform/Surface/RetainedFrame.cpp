#include "Platform/Surface/RetainedFrame.h"

#include "Platform/Surface/GraphicsContextPrivate.h"
#include "Platform/Surface/PixelMath.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace horvex {

// ---- The frame ---------------------------------------------------------------------------

void RetainedFrame::redraw(QSize pixels, double ratio, QColor ground, Holding holding, const Drawing& drawing)
{
    m_spare.clear();
    redrawWith(pixels, ratio, ground, holding, drawing, nullptr);
}

bool RetainedFrame::redrawKeepingBefore(QSize pixels, double ratio, QColor ground, const Drawing& drawing)
{
    // Another size or ground would change every pixel: keeping them all aside spares nothing.
    if (m_image.isNull() || m_image.size() != pixels || m_image.devicePixelRatio() != ratio || ground != m_ground
        || !m_ground.isValid())
        return false;
    dropBefore();
    std::vector<FramePiece> before;
    redrawWith(pixels, ratio, ground, Holding::pictures, drawing, &before);
    m_before = std::move(before);
    // What this turn did not use, the next may: a clock's seconds change one dot at one turn and
    // four at the next. Up to a sixteenth of the frame stays (a label and several dots at any
    // size), the buffers let go of last kept first.
    const qsizetype budget = m_image.sizeInBytes() / 16;
    qsizetype spareBytes = 0;
    auto keepFrom = m_spare.end();
    while (keepFrom != m_spare.begin() && spareBytes + std::prev(keepFrom)->sizeInBytes() <= budget) {
        --keepFrom;
        spareBytes += keepFrom->sizeInBytes();
    }
    m_spare.erase(m_spare.begin(), keepFrom);
    return true;
}

void RetainedFrame::redrawWith(QSize pixels, double ratio, QColor ground, Holding holding, const Drawing& drawing,
                               std::vector<FramePiece>* before)
{
    m_before.clear();
    m_swaps.clear();
    if (m_image.size() != pixels || m_image.isNull()) {
        m_swapChanges.clear();
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_ground = QColor(); // nothing known of its pixels
        m_held.clear();
        m_drawn.clear();
    }
    BeforeCopy keep{&m_image, before, &m_spare};
    QRegion clearLater;
    // On the same ground, only what the last drawing reached is cleared, the pictures it held
    // excepted: they stay for the drawing to find in place (it clears those it does not).
    const bool hold = holding == Holding::pictures && ground == m_ground;
    if (hold) {
        const QRegion cleared = drawnNotHeld();
        if (before)
            keep.keep(cleared);
        fillArea(m_image, cleared, ground);
    } else if (ground == m_ground) {
        // Outside what the last drawing reached the frame holds the ground already: a picture
        // drawn many times a second over a plain ground (lines, a few shapes) clears what it drew,
        // not the whole frame each time. The clear waits for the drawing's first operation, so a
        // face that replaces every pixel of its canvas (a sky) spares it.
        if (before) {
            const QRegion drawn = drawnArea();
            keep.keep(drawn);
            fillArea(m_image, drawn, ground);
        } else {
            clearLater = drawnArea();
        }
        m_held.clear();
    } else {
        m_image.fill(ground);
        m_held.clear();
    }
    m_ground = ground;
    {
        GraphicsContext context(m_image, ratio);
        context.d->clearLater = std::move(clearLater);
        context.d->clearGround = ground;
        if (holding == Holding::pictures && context.d->painter && context.d->painter->isActive()) {
            auto retained = std::make_unique<RetainedDrawing>();
            retained->ground = ground;
            retained->canvas = &m_image;
            retained->keep = before ? &keep : nullptr;
            for (HeldPicture& picture : m_held) {
                const QRect bounds = picture.alone.boundingRect();
                retained->held.push_back({std::move(picture), bounds});
            }
            context.d->retained = std::move(retained);
        }
        m_held.clear();
        if (drawing)
            drawing(context);
        m_drawn = context.d->drawn.rects();
        if (context.d->retained) {
            m_held = context.d->retained->laidAlone();
            for (const PictureSwap& swap : context.d->retained->swaps)
                if (!swap.touched)
                    m_swaps.push_back(swap);
        }
    }
    m_image.setDevicePixelRatio(ratio);
}

QRegion RetainedFrame::drawnArea() const
{
    return unitedAll(m_drawn);
}

QRegion RetainedFrame::drawnNotHeld() const
{
    struct Alone {
        QRect bounds;
        bool rect; // the picture holds all of its bounds
    };
    std::vector<Alone> alone;
    alone.reserve(m_held.size());
    for (const HeldPicture& picture : m_held)
        alone.push_back({picture.alone.boundingRect(), picture.alone.rectCount() == 1});
    std::vector<QRegion> parts;
    for (const QRect& r : m_drawn) {
        // Most of what a drawing of pictures reached is held whole by one of them (a face's dots):
        // that costs a test of rectangles each.
        if (std::any_of(alone.begin(), alone.end(), [&](const Alone& a) { return a.rect && holds(a.bounds, r); }))
            continue;
        QRegion rest(r);
        for (size_t i = 0; i < m_held.size() && !rest.isEmpty(); ++i)
            if (meets(alone[i].bounds, r))
                rest -= m_held[i].alone;
        if (!rest.isEmpty())
            parts.push_back(std::move(rest));
    }
    return unitedAll(std::move(parts));
}

std::vector<QRect> RetainedFrame::changedSinceBefore() const
{
    std::vector<QRect> changed;
    for (size_t i = 0; i < m_before.size(); ++i) {
        const FramePiece& piece = m_before[i];
        // Pieces are copied from within the frame, which keeps its size while they are kept.
        const QRect area(piece.at, piece.pixels.size());
        if (!m_image.rect().contains(area))
            return {m_image.rect()};
        const auto swap = std::find_if(m_swaps.begin(), m_swaps.end(), [&](const PictureSwap& s) { return s.piece == i; });
        const bool swapped = swap != m_swaps.end() && swap->area == area;
        if (swapped) {
            const auto known = std::find_if(m_swapChanges.begin(), m_swapChanges.end(),
                                            [&](const SwapChange& c) { return c.key == swap->key; });
            if (known != m_swapChanges.end()) {
                for (const QRect& differs : known->changed)
                    changed.push_back(differs.translated(area.topLeft()));
                continue;
            }
        }
        // The frame's pixels under the piece, read in place.
        const QImage under(m_image.constScanLine(area.top()) + qsizetype(area.left()) * 4, area.width(), area.height(),
                           m_image.bytesPerLine(), m_image.format());
        std::vector<QRect> differing = changedRects(piece.pixels, under, QRect(QPoint(0, 0), area.size()));
        for (const QRect& differs : differing)
            changed.push_back(differs.translated(area.topLeft()));
        if (swapped) {
            // A face's few pictures at their few places make a few dozen changes, a digit's ten
            // or so at each of its places: past that many, the oldest goes.
            constexpr size_t remembered = 256;
            if (m_swapChanges.size() >= remembered)
                m_swapChanges.erase(m_swapChanges.begin());
            m_swapChanges.push_back({swap->key, std::move(differing)});
        }
    }
    return changed;
}

void RetainedFrame::dropBefore()
{
    for (FramePiece& piece : m_before)
        m_spare.push_back(std::move(piece.pixels));
    m_before.clear();
    m_swaps.clear();
}

void RetainedFrame::adopt(QImage memory)
{
    m_image = std::move(memory);
    m_ground = QColor(); // nothing known of its pixels
    m_held.clear();
    m_drawn.clear();
    m_before.clear();
    m_spare.clear();
    m_swaps.clear();
    m_swapChanges.clear();
}

// ---- The drawing's bookkeeping -----------------------------------------------------------

void BeforeCopy::keep(const QRegion& area)
{
    if (area.isEmpty())
        return;
    QRegion fresh = image->rect().contains(area.boundingRect()) ? area : area.intersected(image->rect());
    if (fresh.isEmpty())
        return;
    // What is kept already is taken away piece by piece, and only the pieces that meet the area:
    // a drawing's pieces lie mostly apart (a face's dots), so most cost a test of two rectangles,
    // where one region of all that was kept would be cut again at every row its pieces begin or
    // end, and merged with each new piece.
    const QRect bounds = fresh.boundingRect();
    bool cut = false;
    for (const FramePiece& piece : *pieces) {
        const QRect kept(piece.at, piece.pixels.size());
        if (meets(kept, bounds)) {
            fresh -= kept;
            cut = true;
            if (fresh.isEmpty())
                return;
        }
    }
    // Every pixel a drawing changes is kept aside first, so a pixel that no piece holds has not
    // changed yet: where no piece meets what is left's bounds, those bounds go aside whole, in
    // one copy, where a round shape would take one for each of its rows (and the window one
    // request for each, as what changed is found piece by piece).
    const QRect freshBounds = cut ? fresh.boundingRect() : bounds;
    const bool kept = cut && std::any_of(pieces->begin(), pieces->end(), [&](const FramePiece& piece) {
                          return meets(QRect(piece.at, piece.pixels.size()), freshBounds);
                      });
    if (!kept) {
        pieces->push_back({freshBounds.topLeft(), copy(freshBounds)});
        return;
    }
    for (const QRect& r : fresh)
        pieces->push_back({r.topLeft(), copy(r)});
}

QImage BeforeCopy::copy(const QRect& r)
{
    if (!spare || image->depth() != 32)
        return image->copy(r);
    // A buffer someone else still holds (a piece given out) is theirs: written over, it would be
    // copied first.
    const auto found = std::find_if(spare->begin(), spare->end(), [&](const QImage& buffer) {
        return buffer.size() == r.size() && buffer.format() == image->format() && buffer.isDetached();
    });
    if (found == spare->end())
        return image->copy(r);
    QImage pixels = std::move(*found);
    spare->erase(found);
    uchar* to = pixels.bits();
    const uchar* from = image->constScanLine(r.top()) + qsizetype(r.left()) * 4;
    const qsizetype toLine = pixels.bytesPerLine(), fromLine = image->bytesPerLine();
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(to + y * toLine, from + y * fromLine, size_t(r.width()) * 4);
    pixels.setDevicePixelRatio(image->devicePixelRatio());
    return pixels;
}

QRegion RetainedDrawing::landing(const DrawOp& op, const QRect& reach)
{
    if (op.pieces.isEmpty())
        return QRegion(reach);
    if (reach.contains(op.pieces.boundingRect()))
        return op.pieces;
    return QRegion(reach).intersected(op.pieces);
}

RetainedDrawing::Held* RetainedDrawing::before(const DrawOp& op, const QRect& reach, const QRegion& pixels)
{
    // A held picture is cleared before anything but itself lands on it; drawn again at its place,
    // first, it is already there.
    Held* again = nullptr;
    const qint64 picture = op.picture ? op.picture->image.cacheKey() : 0;
    for (Held& h : held) {
        if (h.state != Held::State::held)
            continue;
        if (!again && op.picture && picture == h.picture.picture && op.picture->at == h.picture.at) {
            again = &h;
        } else if (meets(h.bounds, reach) && h.picture.alone.intersects(pixels)) {
            const size_t kept = keep ? keep->pieces->size() : 0;
            clear(h);
            // Another picture laid where this one lay alone in a rectangle, kept aside whole.
            if (keep && op.picture && op.picture->at == h.picture.at && h.picture.alone.rectCount() == 1
                && keep->pieces->size() == kept + 1) {
                const FramePiece& piece = keep->pieces->back();
                if (QRect(piece.at, piece.pixels.size()) == h.bounds) {
                    const QPoint at = op.picture->at;
                    swaps.push_back({kept, h.bounds,
                                     {h.picture.picture, picture, ground.rgba(), h.bounds.translated(-at),
                                      pixels.translated(-at)},
                                     ops});
                }
            }
        }
    }
    return again;
}

void RetainedDrawing::composeAgain(QPainter& painter, Held& again, const DrawOp& op, const QRegion& pixels)
{
    again.state = Held::State::drawnAgain;
    // Held whole, as a picture laid alone the last time is, it is there already.
    if (pixels == again.picture.alone)
        return;
    const QRegion area = pixels - again.picture.alone;
    if (keep)
        keep->keep(area);
    // The painter is as the drawing began (each drawing restores it), and composes source-over.
    for (const QRect& piece : area)
        painter.drawImage(piece.topLeft(), op.picture->image, piece.translated(-op.picture->at));
}

void RetainedDrawing::after(const DrawOp& op, const QRect& reach, QRegion pixels)
{
    // A picture's change at its place is known only while nothing else reaches it after.
    for (PictureSwap& swap : swaps)
        if (!swap.touched && swap.op != ops && meets(swap.area, reach) && pixels.intersects(swap.area))
            swap.touched = true;
    ++ops;
    if (op.pieces.isEmpty()) {
        others.add(reach);
        return;
    }
    if (!op.picture) {
        for (const QRect& piece : op.pieces)
            others.add(piece.intersected(reach));
        return;
    }
    const QRect pixelBounds = pixels.boundingRect();
    laid.push_back({op.picture->image.cacheKey(), op.picture->at, std::move(pixels), pixelBounds});
}

void RetainedDrawing::finish()
{
    for (Held& h : held)
        if (h.state == Held::State::held)
            clear(h);
}

std::vector<HeldPicture> RetainedDrawing::laidAlone() const
{
    // What two pictures or a picture and any other drawing share lies alone for none of them.
    // Only what meets a picture's bounds is taken from it: pictures side by side (a face's dots)
    // cost a test of two rectangles each, read from one array.
    const std::vector<QRect> rest = others.rects();
    std::vector<QRect> bounds;
    bounds.reserve(laid.size());
    for (const Laid& l : laid)
        bounds.push_back(l.bounds);
    std::vector<HeldPicture> pictures;
    for (size_t i = 0; i < laid.size(); ++i) {
        if (bounds[i].isEmpty())
            continue;
        QRegion alone = laid[i].pixels;
        for (const QRect& r : rest)
            if (meets(r, bounds[i]))
                alone -= r;
        for (size_t j = 0; j < laid.size(); ++j)
            if (j != i && meets(bounds[j], bounds[i])) {
                alone -= laid[j].pixels;
                if (alone.isEmpty())
                    break;
            }
        if (!alone.isEmpty())
            pictures.push_back({laid[i].picture, laid[i].at, std::move(alone)});
    }
    return pictures;
}

void RetainedDrawing::clear(Held& h) const
{
    h.state = Held::State::cleared;
    if (keep)
        keep->keep(h.picture.alone);
    // The canvas is not shared while it is painted (see GraphicsContext::Impl::clearNow): this
    // fills the painter's own pixels, as a fill through it in source mode would, at less cost.
    fillArea(*canvas, h.picture.alone, ground);
}

} // namespace horvex
