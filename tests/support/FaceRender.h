#pragma once

// Rendering faces and drawings to images for tests, and probing their pixels.

// Qt headers first: moc cannot read the standard <compare> header when it
// comes before any Qt header, and the face contract's headers begin with it.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include "Model/ClockFace.h"
#include "Platform/Surface/Color.h"
#include "Platform/Date.h"

#include <functional>
#include <optional>

namespace horvex {
class GraphicsContext;
}

namespace horvex::test {

// Renders one frame of a face on a canvas of `size` points at `scale` pixels per
// point (the image is size × scale pixels), on a background when one is given
// (transparent otherwise).
QImage renderFace(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env,
                  std::optional<Color> background = std::nullopt, double scale = 1.0);

// Renders the same way a millionth of a point off the pixel grid: a face that draws its own
// pixels while the canvas lies on whole pixels then draws through the surface instead, so
// tests can hold the two ways against each other.
QImage renderFaceOffGrid(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env,
                         std::optional<Color> background = std::nullopt, double scale = 1.0);

// The top-left corner, `pixels` large, of a face drawn on a canvas of any size in points at any
// scale (sizes and scales no image could hold included), on a transparent image.
QImage renderFaceCorner(const ClockFace& face, QSize pixels, SizeF size, double scale, Date date,
                        const FaceEnvironment& env);

// Runs `draw` on a thread of its own and returns its picture: a face drawn there
// starts from nothing it kept on other threads (the pictures faces keep are per
// drawing thread), so it shows what a face drawing only that instant shows.
QImage renderOnFreshThread(const std::function<QImage()>& draw);

// A face `size` points large drawn at scale 1 on a fresh thread into a transparent image of
// `pixels`, moved by `by` and, when `clip` is given, clipped to it: the part of a large canvas a
// window shows. `afterDraw` runs on the drawing thread once the face is drawn (to read what the
// face counts per thread).
QImage renderFacePart(const ClockFace& face, QSize pixels, SizeF size, Date date, const FaceEnvironment& env,
                      QPoint by, std::optional<QRect> clip, const std::function<void()>& afterDraw = {});

// Runs a drawing on a fresh canvas the same way.
QImage renderDrawing(QSize size, const std::function<void(GraphicsContext&)>& draw,
                     std::optional<Color> background = std::nullopt, double scale = 1.0);

// The colour (not premultiplied) of the pixel that holds a point in pixels.
Color pixelAt(const QImage& image, QPointF point);
// The QColor of the pixel that holds a point, not premultiplied.
QColor qColorAt(const QImage& image, QPointF point);

// Whether every channel, alpha included, differs by at most `tolerance` (0...255).
bool colorNear(QColor a, QColor b, int tolerance);

// The smallest rectangle holding every pixel that is not near the background.
// Empty when there is none.
QRect inkBounds(const QImage& image, QColor background, int tolerance);

// How far two images of one size lie apart, colour channels only: the mean over all pixels of
// each pixel's largest channel difference, and the shares of pixels off by more than `near`
// and by more than `far` levels.
struct ImageDifference {
    double mean = 0;
    double beyondNear = 0;
    double beyondFar = 0;
};
ImageDifference imageDifference(const QImage& a, const QImage& b, int near = 8, int far = 48);

// A text that a drawing set, and the box of its ink in the canvas's pixels; the box is
// not clipped to the canvas, so text that runs off it shows as such. Text drawn into a
// picture a face keeps is logged where, and as often as, the picture is laid, when the
// picture was drawn under the same log: a picture kept from before the log carries none.
struct TextInk {
    QString text;
    QRectF ink;
    bool ornament = false;  // marked by the face as an ornament, not something read (Text::ornament)
};
// Renders like renderFace, on a fresh thread so that every picture the face keeps is drawn
// afresh, and lists every text drawn, in drawing order.
QList<TextInk> renderFaceTexts(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env,
                               double scale = 1.0, QImage* image = nullptr);
// Runs any drawing (a widget's, a page's) the same way, on a fresh thread, and lists every
// text it drew with its ink box in the pixels of the context it was drawn in; a text too
// faint to count as ink there is boxed by every pixel its glyphs touch.
QList<TextInk> textsDrawnBy(const std::function<QImage()>& draw, QImage* image = nullptr);
// The ink box of the first text that contains `part`; absent when none does.
std::optional<QRectF> inkOfText(const QList<TextInk>& texts, const QString& part);
// Describes the texts for a failure message ("TEXT@x,y wxh; …").
QString describeTexts(const QList<TextInk>& texts);
// Empty when every text's ink lies on the canvas and no two meet; otherwise says which
// text leaves it or which two meet, for a failure message.
QString crowdedTexts(const QList<TextInk>& texts, const QRectF& canvas);

// The contrast ratio of two pixels' colours (1 … 21), alpha ignored.
double contrastRatio(QColor a, QColor b);

// How a text reads against what lies under it, measured on pixels: the face is drawn on its
// palette's background, as hosts lay it, once as it is and once with that one drawing of the
// text left out (each time on a fresh thread, so that no kept picture carries it over), and
// each pixel its glyphs cover nearly fully (three quarters of their fullest coverage or more)
// is held against the same pixel drawn without them. A glyph pixel that something drawn over the
// text hides (where the text drawn in black and in white differs by less than half its coverage;
// for a text whose colour shows nowhere, where it left the pixel as it was) is counted in
// `unchanged`, not measured.
struct TextContrast {
    int pixels = 0;       // glyph pixels measured; 0 when the text was not drawn or is covered whole
    double low = 0;       // the ratio a tenth of those pixels fall below
    double median = 0;
    double unchanged = 0; // share of the glyph pixels the text left as they were (covered)
    // The glyphs' mean colour against the ground beside their strokes (the pixels of the text's
    // ink box that no glyph touches, among its glyphs: within the hull of the pixels they touch,
    // so that a turned or slanted text is not held against what lies off its corners): the ratio
    // a tenth of those fall below; 0 when there are none.
    double beside = 0;
    // The text as a reader sees it at the size drawn: the median of its strokes' pixels (those its
    // glyphs cover at least three quarters as fully as their fullest), each as drawn, against the ground
    // beside them (the median of those pixels). Type a few pixels tall, whose strokes are thinner
    // than a pixel, reads fainter than its colour; it has too few whole pixels for `low`, and is
    // measured here. 0 when there is no ground beside.
    double stroke = 0;
    int strokePixels = 0;
    QImage image;         // the face as drawn, for a failure picture
};
// When the text is drawn more than once (a shadow first, say), the last drawing is measured
// whose ink box `which` accepts (any, when none is given).
TextContrast textContrast(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env,
                          const QString& text, double scale = 1.0,
                          const std::function<bool(const QRectF&)>& which = {});

// How every text a face draws reads, from two drawings only (on the palette's background, each on
// a fresh thread): as it is, and with no text at all. Each drawing of a text is measured as
// textContrast measures one, against the face without any text; a text laid on another text (a
// shade of its own glyphs, say) is measured there against the bare face, so a low reading is to
// be confirmed with textContrast.
struct TextReading {
    QString text;
    QRectF ink;
    int pixels = 0;
    double low = 0;
    double median = 0;
    double unchanged = 0;
    double beside = 0;
    double stroke = 0;
    int strokePixels = 0;
    bool ornament = false;  // marked by the face as an ornament, not something read (Text::ornament)
};
QList<TextReading> textReadings(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env,
                                double scale = 1.0, QImage* image = nullptr);

// Renders like renderFace, on the palette's background and on a fresh thread, with every drawing
// of `text` left out: what lies under and around that text.
QImage renderFaceWithoutText(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env,
                             const QString& text, double scale = 1.0);

// Writes a PNG, creating the folder; false when it cannot.
bool savePng(const QImage& image, const QString& path);

} // namespace horvex::test
