#pragma once

// Internals of the drawing surface, shared by its source files (not for faces).

#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/RetainedFrame.h"

#include <QPainter>
#include <QRegion>
#include <QTextLayout>
#include <QTransform>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace horvex {

// One drawing operation in device pixels. `paint` draws into a painter whose
// world transform maps device pixels to the painter's image (identity on the
// canvas, a translation on an offscreen layer), with the painter's state
// saved and restored around it by the caller.
struct DrawOp {
    QRectF bounds;  // device pixels the operation may touch
    std::function<void(QPainter&)> paint;
    bool sourceOver = true;  // composes source-over (so it may be replayed straight onto a parent)
    QRegion pieces;          // when not empty: the only device pixels within `bounds` it touches
    // A picture with known ink laid pixel for pixel, unclipped and opaque in source-over: `paint`
    // composes its `pieces` and nothing else, so a canvas that already holds it can spare them.
    struct Picture {
        QImage image;
        QPoint at;  // device pixel of its top left corner
    };
    std::optional<Picture> picture = std::nullopt;
};

struct GraphicsContext::State {
    QTransform transform;          // user points to device pixels
    QList<QPainterPath> clips;     // device pixels, intersected in order
    QRectF clipBounds;             // device pixels; the canvas when unclipped
    double opacity = 1;
    BlendMode blendMode = BlendMode::normal;
    QList<Filter> filters;
};

// The image see-through strokes are drawn into before they are composed, one
// for a whole frame and its layers: an image and a paint engine made afresh
// for every stroke cost more than the stroke itself when a face draws
// thousands of them.
struct StrokeScratch {
    QSize canvas;  // device pixels of the frame's canvas
    QImage image;
    // The image, at least `size` large (its pixels are left as they are); null
    // when it cannot be made.
    QImage& atLeast(QSize size);
};

// What a context's drawing reached, kept as each drawing's rectangle while there are few of them
// (a caller then spares the gaps between), and past that many as one rectangle holding them all,
// so that a frame of thousands of drawings spends next to nothing on it.
struct DrawnArea {
    static constexpr size_t maxPieces = 128;
    std::vector<QRect> pieces;  // cleared once there are too many
    QRect bounds;
    bool whole = false;  // only the bounds are known

    void add(const QRect& r);
    // The drawings' rectangles, or the one round them all.
    std::vector<QRect> rects() const { return whole ? std::vector<QRect>{bounds} : pieces; }
    QRegion region() const;
};

// Whether two rectangles share a pixel, as QRect::intersects says of rectangles that are valid or
// empty: inline, for the loops that test a drawing's every picture against every other, where a
// call into Qt for each pair costs more than the test.
inline bool meets(const QRect& a, const QRect& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom()
        && b.top() <= a.bottom();
}

// Whether `outer` holds every pixel of `inner`, both valid and not empty (inline, as meets()).
inline bool holds(const QRect& outer, const QRect& inner)
{
    return outer.left() <= inner.left() && inner.right() <= outer.right() && outer.top() <= inner.top()
        && inner.bottom() <= outer.bottom();
}

// Copies aside the pixels of an image that a drawing is about to change, each pixel once, as it
// was before the drawing began (RetainedFrame::redrawKeepingBefore).
struct BeforeCopy {
    const QImage* image = nullptr;
    std::vector<FramePiece>* pieces = nullptr; // the pixels copied so far, each once
    std::vector<QImage>* spare = nullptr;      // buffers a piece of their size may be copied into

    // Copies what of `area` is not copied yet.
    void keep(const QRegion& area);
    // The image's pixels `r`, in a spare buffer of that size when there is one.
    QImage copy(const QRect& r);
};

// The bookkeeping of a drawing into a retained frame (RetainedFrame.cpp): the pictures the frame
// holds from before and what becomes of each, and what the drawing lays alone for the next one.
// Only such a drawing keeps it; every other drawing (a 30 fps face, a layer, a preview) spends
// nothing on it.
struct RetainedDrawing {
    struct Held {
        HeldPicture picture;
        QRect bounds;  // of its pixels held
        enum class State { held, drawnAgain, cleared } state = State::held;
    };
    std::vector<Held> held;
    QColor ground;
    // What was drawn on the canvas, parted into the pictures laid plainly and the rest.
    struct Laid {
        qint64 picture;
        QPoint at;
        QRegion pixels;
        QRect bounds;  // of its pixels
    };
    std::vector<Laid> laid;
    DrawnArea others;
    QImage* canvas = nullptr;   // the frame, cleared in place where a held picture goes
    BeforeCopy* keep = nullptr; // where what the drawing changes is copied aside first, if asked
    // Held pictures replaced by another at their place, while the pixels are kept aside.
    std::vector<PictureSwap> swaps;
    int ops = 0; // operations landed so far

    // The device pixels `op` may change as it lands at `reach`: its pieces there, or all of
    // `reach`. A picture's pieces lie within its reach (off the canvas's edge aside), and are
    // then given back as they are, with no region made.
    static QRegion landing(const DrawOp& op, const QRect& reach);
    // Before `op` lands on `pixels` (within `reach`): clears every held picture it reaches but
    // itself; returns the held picture it draws again at its place, if it does.
    Held* before(const DrawOp& op, const QRect& reach, const QRegion& pixels);
    // Composes what of `again`, drawn again by `op` on `pixels`, is not held (nothing, when the
    // frame still holds all of it), after copying that aside if asked.
    void composeAgain(QPainter& painter, Held& again, const DrawOp& op, const QRegion& pixels);
    // After `op` landed on `pixels` at `reach`.
    void after(const DrawOp& op, const QRect& reach, QRegion pixels);
    // When the drawing ends: clears what is held but was not drawn again.
    void finish();
    // Every picture laid so that some of it lies alone.
    std::vector<HeldPicture> laidAlone() const;
    void clear(Held& h) const;
};

struct GraphicsContext::Impl {
    QImage* target = nullptr;                // the canvas (root context only)
    std::unique_ptr<QPainter> painter;       // open on the canvas (root context only)
    std::vector<DrawOp>* recording = nullptr;  // where a layer's operations go
    double pointScale = 1;
    QRectF canvas;                           // device pixels
    State state;
    std::shared_ptr<StrokeScratch> scratch;  // shared by the frame's layers
    DrawnArea drawn;                         // device pixels the painter may have changed
    std::unique_ptr<RetainedDrawing> retained; // a retained frame's drawing only (root context)
    // A retained frame's clear, made only as the first drawing comes (root context): an area
    // whose every pixel a face replaces through canvasPixels() is spared it.
    QRegion clearLater;
    QColor clearGround;
    qint64 picture = 0;                      // the picture drawn into (picturetexts), 0 for the canvas

    // Sends content drawn in device pixels through this context's clip,
    // opacity, blend mode and filters. `bounds` is where the content may put ink.
    // Isolated content (a layer) is composed as one finished image.
    // Content known to touch only a few `pieces` of its bounds (drawn as it is) counts only them
    // as drawn.
    // A picture laid plainly is marked as such when the context's state leaves it plain.
    void submit(const QRectF& bounds, std::function<void(QPainter&)> content, bool isolated = false,
                const QRegion& pieces = QRegion(), std::optional<DrawOp::Picture> picture = std::nullopt);
    void sink(DrawOp op);
    // Makes the clear that waits, if any.
    void clearNow();
    // Fills a path given in device pixels with a brush given in user points.
    void fillInDevice(QPainterPath path, QBrush brush, const QTransform& toDevice);
    // Device pixels around the canvas whose ink can show: the canvas widened
    // by the reach of this context's filters (a layer keeps no ink beyond the
    // canvas for the filters of the context it is drawn into).
    QRectF reachableArea() const;
};

// ---- Geometry far beyond the canvas (FarGeometry.cpp) -------------------------

inline bool finiteRect(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Whether a drawing of these device bounds reaches so far beyond `area` (device pixels) that it
// is brought near first.
bool reachesFar(const QRectF& deviceBounds, const QRectF& area);

// Qt's raster works a radial gradient out from the squares of its distances, and from the
// squares of those: with a centre or radius past about 1e38 device pixels they overflow into a
// colour index that is not a number, and it reads far outside its colour table. A gradient that
// far off changes by less than a step of colour across any canvas an image can hold, so there it
// is laid as its one colour at the canvas's middle: that colour, or nothing when the gradient is
// near enough. `stops` run from `r0` to `r1` (r0 <= r1) around `c`, in user points.
std::optional<QColor> farRadialColor(const QGradientStops& stops, QPointF c, double r0, double r1,
                                     const QTransform& toDevice, QPointF deviceMiddle);

// A filled path (winding rule, user points drawn through `toDevice`) that
// reaches far beyond `area` (device pixels), brought within reach of it, in
// device pixels: the parts far outside are laid along the edges of `area`,
// which leaves the winding of every point inside `area` as it was. Qt's
// raster flattens and walks a curve thousands of times the canvas's size for
// seconds, or loses the part of it that crosses the canvas; what comes back
// is drawn like any other path. Absent when the path is near enough to draw
// as it is; empty when none of it can show or the transform has no inverse
// (nothing then has any area).
std::optional<QPainterPath> boundedFill(const QPainterPath& path, const QTransform& toDevice, const QRectF& area);

// Text is laid out in points: a font's size is set so that one point of ours
// is one unit of the layout, and only the context's transform decides the
// pixels. Qt sizes fonts by its default resolution; binding fonts to a device
// of another resolution would make it drop absolute letter spacing. This is the
// size to give Qt for `points` of ours.
double qtPointSize(double points);

// Sets the render hints every painter of the surface uses.
void prepareSurfacePainter(QPainter& painter);

// Before an image of `source` pixels is drawn into `target` (painter
// coordinates): where it lands pixel for pixel, on whole device pixels at its
// own size, smoothing is turned off. The pixels are the same either way, and
// the painter's smoothing path costs several times as much.
void keepPixelForPixel(QPainter& painter, const QRectF& target, QSizeF source);
// Where an image of `source` pixels drawn into `target` through `t` lands pixel for pixel: the
// device pixel of its top left; absent when it is resampled, turned or mirrored.
std::optional<QPoint> pixelForPixel(const QTransform& t, const QRectF& target, QSizeF source);

// A brush in user points for a shading, drawn through `toDevice` on a canvas whose
// middle is the device pixel `deviceMiddle`.
std::optional<QBrush> brushFor(const Shading& shading, const QTransform& toDevice = QTransform(),
                               QPointF deviceMiddle = QPointF());

struct ResolvedText::Layout {
    std::shared_ptr<QTextLayout> textLayout;
    QSizeF size{0, 0};   // the line box: advance width x lines of (ascent + descent)
    double leadingInset = 0;  // room before the first digit of an equal-width digit run, laid out
    double fontSizeMax = 0;
    double magnification = 1;  // the text layout's units per point
    bool empty = true;

    void draw(QPainter& painter, const QPointF& topLeft) const;
};

ResolvedText resolveText(const Text& text);

// What the surface spent on offscreen images in this thread, for tests and
// benchmarks that check layers and filters stay small.
struct SurfaceStats {
    qint64 offscreenImages = 0;
    qint64 offscreenPixels = 0;
    qint64 largestOffscreen = 0;  // pixels of the largest single image
    qint64 textDrawn = 0;         // text layouts handed to the painter
    double smallestText = 0;      // device pixels of the smallest of them (0: none yet)
};
SurfaceStats& surfaceStats();

// Each text drawn in this thread while a log is set, with the box of its ink in the
// drawing context's pixels (unclipped, so ink that leaves the canvas shows as such):
// tests use it to check that a face's texts stay apart and on the canvas.
struct DrawnText {
    QString text;
    QRectF ink;  // empty when no pixel of the text would be inked
    // The text's glyphs drawn alone (their alpha is how much of each pixel they
    // cover), the top left pixel standing for `coverageOrigin` of the context.
    QImage coverage;
    QPoint coverageOrigin;
    bool ornament = false;  // drawn from a text marked as an ornament (Text::ornament)
};
// Coverage below this (of 255) is a faint fringe of antialiasing, not ink a reader sees.
constexpr int faintInk = 32;
// The log in use in this thread; null (the default) records nothing.
std::vector<DrawnText>*& drawnTextLog();

// Text drawn into a picture (a context on an image made while another context of this thread is
// open: a face's kept or coming picture, a word's image) lands on the canvas only where, and each
// time, the picture is drawn. While a log is set its texts are held with the picture, in the
// picture's pixels, and logged where the picture is drawn (PictureTexts.cpp). Pictures are told
// apart by their pixels' identity (the serial of QImage::cacheKey), which copies and moves keep.
namespace picturetexts {
// The picture a context draws into, or 0 for the canvas: called by a context on an image as it opens.
qint64 opened(const QImage& target);
void closed();
// A text drawn in the picture.
void add(qint64 picture, DrawnText text);
// `image` is drawn through `toDevice` (its pixels to the drawing context's device pixels) into
// `picture` (0: the canvas): its texts are logged there.
void laid(const QImage& image, const QTransform& toDevice, qint64 picture);
// `crop` is `from`'s pixels `area`: it holds the texts of those pixels.
void cropped(const QImage& from, const QRect& area, const QImage& crop);
} // namespace picturetexts
// Texts this thread leaves out of its drawings while the filter is set (they are
// still laid out and logged), so that tests can see what lies under a text;
// null (the default) leaves out nothing.
std::function<bool(const QString&)>*& hiddenTextFilter();
// Texts this thread draws in one colour while the filter is set (their glyphs' coverage, the
// text's own opacity kept, laid in the colour the filter gives), so that tests drawing a text
// once in black and once in white can see how much of it shows where something lies over it;
// null (the default) changes nothing.
std::function<std::optional<QColor>(const QString&)>*& textInkFilter();

// Lets the pool of offscreen pixels keep enough for a canvas of this size.
void sizeOffscreenPoolFor(QSize canvas);
// Frees the offscreen pixels the pool keeps for reuse (none are in use by an image).
void emptyOffscreenPool();

// An empty, transparent offscreen image of a size, counted in the stats
// (null when it cannot be made).
QImage makeOffscreen(QSize size, bool cleared = true);

// ---- Filters (SurfaceFilters.cpp) ---------------------------------------------

// Draws a blurred copy of the image's ink in the shadow colour behind it,
// finishing only the pixels inside `need`.
void applyShadow(QImage& image, const Filter& f, double scale, double cap, const QRect& need);
// Turns an image's ink into its blurred shadow in one colour, in place.
void tintedShadow(QImage& image, const Color& color, double sigma);
// A filter's blur in device pixels, bounded by the canvas (`cap`, its longer side).
double blurSigma(const Filter& f, double scale, double cap);
// How far a filter moves ink beyond what it is given, in device pixels.
double filterReach(const Filter& f, double scale, double cap);

// ---- See-through strokes (SeeThroughStrokes.cpp) ------------------------------

// Below this many device pixels a see-through stroke is cheaper drawn as it is
// than through an image of its own.
inline constexpr double minimumOpaqueStrokeArea = 24 * 24;
// The alpha every colour of a brush shares, if they share one.
std::optional<double> uniformAlpha(const QBrush& brush);
// The brush with every colour made opaque.
QBrush opaqueBrush(const QBrush& brush);
// Draws a stroke made opaque into an image of its own and composes it at
// `alpha`; `pad` is how far ink reaches from the path, in the stroke's units.
void drawOpaqueAndCompose(QPainter& p, const QTransform& t, const QPainterPath& path, const QPen& pen, double alpha,
                          double pad, StrokeScratch& scratch);

} // namespace horvex
