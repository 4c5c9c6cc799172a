#pragma once

// The drawing surface every face draws into. Faces see only these types, never
// QPainter. Conventions: origin top-left, y down, lengths in points, angles in
// radians with positive angles turning clockwise on screen. Every fill, stroke
// and clip is antialiased; drawing composes source-over unless the blend mode
// says otherwise.

#include "Platform/Surface/Color.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace horvex {

using PointF = QPointF;
using RectF = QRectF;

// ---- Paths -----------------------------------------------------------------

class Path {
public:
    Path() = default;
    explicit Path(const RectF& rect);                                    // axis-aligned rectangle
    static Path rect(const RectF& rect) { return Path(rect); }
    static Path ellipse(const RectF& rect);                              // inscribed ellipse
    static Path circle(PointF centre, double radius);                    // the ellipse of a square about centre
    static Path roundedRect(const RectF& rect, double cornerRadius);     // continuous corners
    // Built by a closure, as faces often do.
    explicit Path(const std::function<void(Path&)>& build) { build(*this); }

    void move(PointF to);
    void addLine(PointF to);
    void addQuadCurve(PointF to, PointF control);
    void addCurve(PointF to, PointF control1, PointF control2);
    // From startAngle to endAngle about the centre. clockwise == false sweeps toward
    // increasing angles (clockwise on screen); true toward decreasing angles. A line
    // joins the current point to the arc's start when the path is not empty.
    void addArc(PointF center, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const RectF& rect);
    void addEllipse(const RectF& rect);
    void addRoundedRect(const RectF& rect, double cornerRadius);
    void addPath(const Path& other);
    void closeSubpath();

    RectF boundingRect() const;
    bool isEmpty() const { return path_.isEmpty(); }
    std::optional<PointF> currentPoint() const;

    const QPainterPath& qtPath() const { return path_; }

private:
    QPainterPath path_;
};

// ---- Paint -----------------------------------------------------------------

struct Gradient {
    struct Stop {
        Color color;
        double location = 0;
        friend bool operator==(const Stop&, const Stop&) = default;
    };
    QList<Stop> stops;

    Gradient() = default;
    // Colours spaced evenly from 0 to 1.
    explicit Gradient(const QList<Color>& colors);
    explicit Gradient(QList<Stop> stops) : stops(std::move(stops)) {}
};

// A unit point of a rectangle: (0,0) top-leading, (1,1) bottom-trailing.
struct UnitPoint {
    double x = 0.5;
    double y = 0.5;
    static constexpr UnitPoint center() { return {0.5, 0.5}; }
    static constexpr UnitPoint leading() { return {0, 0.5}; }
    static constexpr UnitPoint trailing() { return {1, 0.5}; }
    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }
    static constexpr UnitPoint topLeading() { return {0, 0}; }
    static constexpr UnitPoint topTrailing() { return {1, 0}; }
    static constexpr UnitPoint bottomLeading() { return {0, 1}; }
    static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
    friend constexpr bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

class Shading {
public:
    enum class Kind { color, linearGradient, radialGradient };

    static Shading color(Color c);
    // Colours vary from start to end and stay constant beyond either end.
    static Shading linearGradient(const Gradient& g, PointF startPoint, PointF endPoint);
    // Colours vary with the distance from the centre between the radii, constant beyond.
    static Shading radialGradient(const Gradient& g, PointF center, double startRadius, double endRadius);

    Kind kind() const { return kind_; }
    const Color& solidColor() const { return color_; }
    const Gradient& gradient() const { return gradient_; }
    PointF startPoint() const { return start_; }
    PointF endPoint() const { return end_; }
    double startRadius() const { return startRadius_; }
    double endRadius() const { return endRadius_; }

private:
    Kind kind_ = Kind::color;
    Color color_;
    Gradient gradient_;
    PointF start_, end_;
    double startRadius_ = 0, endRadius_ = 0;
};

enum class LineCap { butt, round };
enum class LineJoin { miter, round };

struct StrokeStyle {
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> dash;  // lengths along the path, in points
    double dashPhase = 0;

    // Round caps (hands, arcs, dotted tracks), miter joins unless asked otherwise.
    static StrokeStyle round(double width, LineJoin join = LineJoin::miter)
    {
        StrokeStyle style;
        style.lineWidth = width;
        style.lineCap = LineCap::round;
        style.lineJoin = join;
        return style;
    }
};

enum class BlendMode { normal, plusLighter };

// A filter acts on every drawing made after it is added, each on its own
// (draw a layer to filter a group as one). A radius is the standard deviation
// of the Gaussian blur, in points; the blur reaches three radii beyond the ink.
// Shadow offsets are in points along the canvas's axes, whatever the current
// transform, and are rounded to whole device pixels. Filters act in the order
// they were added.
struct Filter {
    enum class Kind { shadow, blur };
    Kind kind = Kind::blur;
    Color color;       // shadow only
    double radius = 0;
    double x = 0;      // shadow offset
    double y = 0;

    static Filter shadow(Color color, double radius, double x = 0, double y = 0)
    {
        return Filter{Kind::shadow, color, radius, x, y};
    }
    static Filter blur(double radius) { return Filter{Kind::blur, Color(), radius, 0, 0}; }

    // How far, in points, the filter carries ink beyond what it is given: the blur's
    // reach and a shadow's offset.
    double reach() const;
};

// ---- Text ------------------------------------------------------------------

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class FontDesign { standard, monospaced, rounded, serif };

// A font of the packaged families: standard "Inter", monospaced "JetBrains
// Mono", rounded "Comfortaa", serif "Noto Serif"; a weight the family lacks
// becomes its nearest weight. Characters the family lacks come from the Noto
// fonts (Arabic, CJK) and then from whatever fontconfig finds.
struct Font {
    double size = 17;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;
    bool monospacedVariant = false;   // whole font monospaced
    bool monospacedDigitVariant = false;  // digits of equal width
    bool italicVariant = false;

    static Font system(double size, FontWeight weight = FontWeight::regular,
                       FontDesign design = FontDesign::standard)
    {
        Font f;
        f.size = size;
        f.weight = weight;
        f.design = design;
        return f;
    }
    Font monospaced() const { Font f = *this; f.monospacedVariant = true; return f; }
    Font monospacedDigit() const { Font f = *this; f.monospacedDigitVariant = true; return f; }
    Font italic() const { Font f = *this; f.italicVariant = true; return f; }

    // The family a design resolves to (the packaged fonts), and the QFont for this font.
    static QString familyFor(FontDesign design);
    QFont toQFont() const;
};

// A styled string made of runs; concatenation keeps each run's attributes.
class Text {
public:
    struct Run {
        QString string;
        Font font;
        Shading paint = Shading::color(Color::black());
        bool hasPaint = false;      // unset runs take the context's default (black)
        // A linear gradient laid over the text's bounds between two unit points.
        bool paintIsUnitGradient = false;
        UnitPoint gradientStart, gradientEnd;
        Gradient unitGradient;
        double tracking = 0;        // extra points between characters
        double kerning = 0;
        bool italic = false;
        // Whether the run chose these itself; a modifier applied to a concatenation
        // only fills in what a run has not chosen.
        bool hasFont = false;
        bool hasTracking = false;
        bool hasKerning = false;
        bool ornament = false;      // see Text::ornament
    };

    Text() = default;
    explicit Text(const QString& string);
    // printf-style interpolation of numbers.
    static Text format(const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);

    Text font(const Font& font) const;
    Text foregroundColor(Color color) const;
    Text foregroundStyle(Color color) const { return foregroundColor(color); }
    Text foregroundStyle(const Gradient& gradient, UnitPoint startPoint, UnitPoint endPoint) const;
    Text tracking(double points) const;
    Text kerning(double points) const;
    Text italic() const;
    // Marks the text as an ornament of the face, not something a person reads there (the unlit
    // letters of a word grid, say, set faint on purpose). It changes nothing drawn: the mark only
    // tells the checks that hold what is read to a contrast to leave it out. A text joined from
    // several is an ornament only where all of them are.
    Text ornament(bool isOrnament = true) const;
    bool isOrnament() const;

    Text operator+(const Text& other) const;
    Text& operator+=(const Text& other);

    const QList<Run>& runs() const { return runs_; }
    QString plainText() const;

private:
    QList<Run> runs_;
};

class GraphicsContext;

// Text laid out once for a context; measured and drawn without laying it out again.
class ResolvedText {
public:
    ResolvedText();
    ~ResolvedText();
    ResolvedText(const ResolvedText&);
    ResolvedText& operator=(const ResolvedText&);

    // The size of the text's bounding box (see GraphicsContext::draw). Text is
    // set on one line per explicit line break and never wrapped, so a box
    // larger than the proposal tells the caller that the text does not fit.
    QSizeF measure(QSizeF proposed = QSizeF(1e9, 1e9)) const;

    struct Layout;
    std::shared_ptr<const Layout> layout;
    bool ornament = false;  // resolved from a text marked as an ornament (Text::ornament)
};

// ---- Images ----------------------------------------------------------------

class Image {
public:
    Image() = default;
    explicit Image(QImage image) : image_(std::move(image)) {}
    // An image transparent everywhere outside `ink` (its own pixels): laid 1:1 on the pixel
    // grid, only those rectangles are composed, and only they count as drawn.
    Image(QImage image, const QRegion& ink) : image_(std::move(image)), ink_(ink.intersected(image_.rect())) {}
    // The first image of the file ":/images/<name>.<extension>" that the running
    // program carries in its Qt resources; absent when there is none or it
    // cannot be decoded.
    static std::optional<Image> named(const QString& name, const QString& extension);

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    bool isNull() const { return image_.isNull(); }
    // A sprite cut out of a sheet by pixel rectangle.
    Image cropped(const QRect& pixelRect) const;
    const QImage& qtImage() const { return image_; }
    // Where the image may hold ink; absent when that is not known (the whole image may).
    const std::optional<QRegion>& ink() const { return ink_; }

private:
    QImage image_;
    std::optional<QRegion> ink_;
};

// One line of text rendered into an 8-bit grey bitmap (255 = ink), to use glyph
// shapes as a mask.
struct TextMask {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    QByteArray pixels;
    // Bounds of the ink within the bitmap, in pixels.
    QRectF imageBounds;

    // `fontFamily` is a family ("Inter") or a family with a style ("Inter-Bold");
    // `baselineOrigin` is where the line's baseline starts, in pixels from the
    // bitmap's top-left corner (y down, like everything else here).
    static TextMask render(const QString& line, const QString& fontFamily, double pointSize, int width, int height,
                           PointF baselineOrigin);
    // The ink bounds of the line set at the origin on its baseline (y down), in
    // pixels, before rendering it: to place a line by its ink.
    static QRectF lineImageBounds(const QString& line, const QString& fontFamily, double pointSize);
    int at(int x, int y) const
    {
        return (x < 0 || y < 0 || x >= width || y >= height) ? 0 : quint8(pixels[y * bytesPerRow + x]);
    }
};

// ---- The context -----------------------------------------------------------

class GraphicsContext {
public:
    // Draws into an ARGB32-premultiplied image (another format is converted in
    // place); `pointScale` pixels per point. The image is being painted until
    // the context is destroyed.
    explicit GraphicsContext(QImage& target, double pointScale = 1.0);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    QSizeF size() const;  // canvas size in points
    // Device pixels per point, so that a face can keep images it has drawn
    // once at the canvas's own resolution.
    double pointScale() const;

    // Device pixels per point when the current transform maps points onto the
    // pixel grid by a plain scale and a whole-pixel shift; absent otherwise. A
    // face that keeps a picture as pixels uses it to draw the picture 1:1.
    std::optional<double> pixelGridScale() const;
    // Where a drawing can still show on the pixel grid: the canvas, within the clip unless a filter
    // may spread ink into it from outside, in the grid's own pixels (the point (0, 0) lands on
    // pixel (0, 0)). A face that makes a picture of its own pixels makes only this much of it.
    // Absent off the pixel grid.
    std::optional<QRect> pixelGridShown() const;

    // The device pixels of the canvas that what was drawn so far may have changed: a few
    // rectangles holding them all (every drawing's reach, not its exact ink); empty while nothing
    // was drawn. Outside it the canvas is as it was before the context was made.
    QRegion drawnArea() const;

    // The canvas's own device pixels under `rect` (points), for a face that makes a finished
    // picture of its own: written straight into them, it costs no picture's copy or blend onto
    // the canvas, nor the memory a picture of the whole canvas takes. An ARGB32-premultiplied image
    // sharing the canvas's memory, its pixel (0, 0) the device pixel `rect`'s top left lands on;
    // it stays valid while this context lives. Given only where writing a pixel there is what
    // drawing it would show: on the canvas itself (not in a layer), unclipped, at full opacity,
    // in normal blending, with no filter, on the pixel grid, `rect` on whole device pixels within
    // the canvas; absent otherwise. The area counts as drawn. Writes into it and this context's
    // drawings land in the order they are made. With `replaceAll` the face writes every pixel of
    // the area before it reads any: what lay there is then not made at all (a retained frame's
    // clear, say, waits for the first drawing and spares the area).
    enum class CanvasUse { drawOver, replaceAll };
    std::optional<QImage> canvasPixels(const RectF& rect, CanvasUse use = CanvasUse::drawOver);

    // Drawing state: applies to everything drawn afterwards in this context or layer.
    void translateBy(double x, double y);
    void rotate(double radians);
    void scaleBy(double x, double y);
    void clip(const Path& path);

    double opacity() const;
    void setOpacity(double opacity);
    BlendMode blendMode() const;
    void setBlendMode(BlendMode mode);
    void addFilter(const Filter& filter);

    // A nested drawing on a copy of the state; composed onto this context once,
    // under this context's opacity, blend mode and filters. The layer starts with
    // this context's transform and clip, at full opacity, normal blending and
    // no filters (those are applied once, to the finished layer).
    void drawLayer(const std::function<void(GraphicsContext&)>& content);

    void fill(const Path& path, const Shading& shading);
    void stroke(const Path& path, const Shading& shading, double lineWidth);
    void stroke(const Path& path, const Shading& shading, const StrokeStyle& style);

    ResolvedText resolve(const Text& text) const;
    // Places the anchor (a unit point of the text's bounding box) on the point.
    // The bounding box is the typographic line box: the advance width (tracking
    // included) by the fonts' ascent plus descent, the same for any string in
    // the same fonts; glyphs may overhang it (accents, italics, fallback scripts).
    void draw(const Text& text, PointF at, UnitPoint anchor = UnitPoint::center());
    void draw(const ResolvedText& text, PointF at, UnitPoint anchor = UnitPoint::center());
    // The image scaled into a rectangle.
    void draw(const Image& image, const RectF& rect);

    struct State;
    struct Impl;

private:
    friend class RetainedFrame; // draws its frames holding what they held
    GraphicsContext(Impl* parent);
    std::unique_ptr<Impl> d;
};

} // namespace horvex
