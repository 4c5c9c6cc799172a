#pragma once

// A frame kept from one drawing to the next, so that drawing the next one and finding what
// changed cost only what a face changes.
//
// Words, each with one meaning here:
// - frame: the pixels of one drawing of a face, ARGB32 premultiplied, at a device pixel ratio.
// - ground: the opaque colour a frame holds before anything is drawn on it (the palette's
//   background); "cleared" means filled with the ground.
// - drawn area: the device pixels a drawing may have changed (every drawing's reach, not its exact
//   ink); outside it the frame is plain ground.
// - kept picture: an image with known ink that a face keeps from frame to frame and draws again
//   (`Image(QImage, QRegion)`, as a still layer or a sprite gives it).
// - laid: a kept picture drawn pixel for pixel, unclipped, opaque and in plain source-over, so that
//   where it lands the frame holds exactly its pixels over what lay beneath.
// - alone: the pixels of a laid picture that nothing else the drawing made reached.
// - held: a picture the frame still shows alone from its last drawing. The next drawing into the
//   frame leaves a held picture's pixels as they are when it lays the same picture at the same
//   place before anything else reaches it; otherwise they are cleared first.
// - before: the pixels a drawing changed, as they were just before it changed them; laid back
//   over the frame, they give the picture it held before that drawing.
//
// Faces never see this type: they draw into a GraphicsContext. The hosts that show faces keep
// their frames as these.

#include "Platform/Surface/GraphicsContext.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSize>

#include <functional>
#include <vector>

namespace horvex {

// A picture the frame holds alone (see the words above).
struct HeldPicture {
    qint64 picture = 0; // the image's QImage::cacheKey()
    QPoint at;          // the device pixel its top left corner lands on
    QRegion alone;
};

// A rectangle of a frame's pixels as they were before a drawing changed them.
struct FramePiece {
    QPoint at; // device pixel of its top left corner
    QImage pixels;
};

// A held picture replaced at its place by another (a dot lit or not, a digit), where the one lay
// alone over the ground in a rectangle: the piece kept aside for it, and what the change depends
// on. Where nothing else reached that rectangle after, it changed from the one picture over the
// ground to the other, exactly as it did the last time the same two took turns there.
struct PictureSwap {
    struct Key {
        qint64 was = 0, now = 0; // the pictures' QImage::cacheKey()
        QRgb ground = 0;
        QRect area;   // the rectangle, from the pictures' top left
        QRegion laid; // where the picture coming was laid, from its top left
        friend bool operator==(const Key&, const Key&) = default;
    };
    size_t piece = 0; // of the pieces kept aside: the rectangle, whole
    QRect area;       // device pixels of the frame
    Key key;
    int op = 0;           // the drawing's operation that laid the picture coming
    bool touched = false; // something else landed on the rectangle after it
};

class RetainedFrame {
public:
    // Whether a drawing records what it laid alone, for the next drawing to hold: worth it for a
    // face drawn once a turn of the clock; a face drawn 30 times a second changes everything.
    enum class Holding { none, pictures };
    using Drawing = std::function<void(GraphicsContext&)>;

    // Redraw into me, holding what I held: the frame becomes `drawing` on `ground` at `pixels`
    // (device pixels, `ratio` of them to a point), exactly as the same drawing on a frame filled
    // with the ground. A frame of another size or ground is cleared whole; otherwise only its drawn
    // area is cleared, and the pictures it held stay for the drawing to find in place (holding
    // none, they are cleared with the rest of the drawn area).
    void redraw(QSize pixels, double ratio, QColor ground, Holding holding, const Drawing& drawing);

    // Redraws in place as redraw() does, holding pictures, after copying aside every pixel the
    // drawing is about to change (before()), so that the picture held until now can still be
    // shown while this one waits for its turn. What is copied is only what the drawing changes, to
    // the bounds of each shape where nothing copied before meets them: a picture that changes
    // little keeps little beside it. Refused, with nothing drawn, unless the
    // frame already holds a drawing of that size, ratio and ground.
    bool redrawKeepingBefore(QSize pixels, double ratio, QColor ground, const Drawing& drawing);
    // The pixels the last redrawKeepingBefore() changed, as they were; empty after any other
    // redraw and after dropBefore().
    const std::vector<FramePiece>& before() const { return m_before; }
    // The device pixels where the frame differs from the picture before() gives back, as few
    // rectangles as hold them with at most a sixteenth more, or a few hundred pixels, each
    // (changedRects): the shapes that changed, not the rectangles round them. Kept as rectangles
    // rather than a region, which would cut them again at every row where another begins or ends.
    // Empty when nothing differs.
    std::vector<QRect> changedSinceBefore() const;
    // The picture held before is no longer wanted: its pieces go (their buffers are kept until the
    // next drawing, which copies pieces of the same sizes into them).
    void dropBefore();
    // Draws from now on into `memory` (ARGB32 premultiplied), taken as it is: nothing is known of
    // its pixels, and a drawing of its size draws there rather than in an image of its own.
    void adopt(QImage memory);

    const QImage& image() const { return m_image; }
    bool isNull() const { return m_image.isNull(); }
    QSize size() const { return m_image.size(); }
    double devicePixelRatio() const { return m_image.devicePixelRatio(); }
    // Invalid while nothing is known of the pixels (a frame never drawn).
    QColor ground() const { return m_ground; }
    QRegion drawnArea() const;
    const std::vector<HeldPicture>& held() const { return m_held; }

private:
    void redrawWith(QSize pixels, double ratio, QColor ground, Holding holding, const Drawing& drawing,
                    std::vector<FramePiece>* before);
    // What the last drawing reached that the pictures held do not hold alone.
    QRegion drawnNotHeld() const;

    QImage m_image;
    QColor m_ground;
    std::vector<QRect> m_drawn; // the drawn area, as the rectangles of its drawings (or one round them)
    std::vector<HeldPicture> m_held;
    std::vector<FramePiece> m_before;
    // The pictures replaced at their place by the last redrawKeepingBefore(), none touched after.
    std::vector<PictureSwap> m_swaps;
    // Where such a change made the rectangle differ, from its top left, for the last few changes
    // met: a once-a-second face changes the same pictures at the same places over and over, and
    // reading both pictures' pixels to find it again costs more than drawing them.
    struct SwapChange {
        PictureSwap::Key key;
        std::vector<QRect> changed;
    };
    mutable std::vector<SwapChange> m_swapChanges;
    // The buffers of the pieces let go of, for the next redrawKeepingBefore() to copy into: a
    // once-a-second face changes the same shapes each second (a dot lit or not, a label), and a
    // buffer made afresh each time costs an allocation, the first touch of its pages and its
    // freeing a second later. Freed by any other drawing; what that one did not use stays, up to a
    // sixteenth of the frame.
    std::vector<QImage> m_spare;
};

} // namespace horvex
