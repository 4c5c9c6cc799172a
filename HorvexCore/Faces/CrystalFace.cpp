#include "Faces/CrystalFace.h"
#include "Faces/PixelCoverage.h"

#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/ThreadKept.h"

#include <QImage>
#include <QRgba64>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace horvex {

const FaceDescriptor& CrystalFace::descriptor()
{
    static const FaceDescriptor d(
        u"crystal"_s, u"Crystal"_s,
        u"A crystal grows across a hexagonal lattice through the hour, then dissolves and nucleates again."_s, {}, {},
        {FacePalette::ocean(), FacePalette::deepSpace()}, FaceThemeBehavior::custom, FaceCadence::continuous,
        WidgetTier::medium);
    return d;
}

const std::array<CrystalFace::Cell, CrystalFace::cellCount>& CrystalFace::lattice()
{
    static const std::array<Cell, cellCount> cells = [] {
        std::array<Cell, cellCount> list{};
        size_t i = 0;
        list[i++] = Cell{0, 0};
        static constexpr std::array<Cell, 6> directions{{{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}}};
        for (int k = 1; k <= 6; ++k) {
            Cell c{-k, k};
            for (const Cell& d : directions) {
                for (int step = 0; step < k; ++step) {
                    list[i++] = c;
                    c.q += d.q;
                    c.r += d.r;
                }
            }
        }
        return list;
    }();
    return cells;
}

namespace {

using namespace pixels;

struct BackdropLayer;
struct SeedLayer;

constexpr double sqrt3 = 1.7320508075688772;
constexpr double halfSqrt3 = 0.8660254037844387;
constexpr Color gold = Color(0.96, 0.71, 0.25);

// A hexagon with a vertex at the top.
Path hexagon(double x, double y, double rho)
{
    Path p;
    p.move(PointF(x, y - rho));
    p.addLine(PointF(x + halfSqrt3 * rho, y - 0.5 * rho));
    p.addLine(PointF(x + halfSqrt3 * rho, y + 0.5 * rho));
    p.addLine(PointF(x, y + rho));
    p.addLine(PointF(x - halfSqrt3 * rho, y + 0.5 * rho));
    p.addLine(PointF(x - halfSqrt3 * rho, y - 0.5 * rho));
    p.closeSubpath();
    return p;
}

// The lattice of one frame: where it stands, how far it has turned and grown.
struct Lattice {
    double cx = 0, cy = 0, u = 0;
    double cosT = 1, sinT = 0;
    double shimmerPhase = 0;
    double rimWidth = 0;
    int n = 1;       // whole cells grown
    double f = 0;    // how far cell n has come
    Color text, accent;

    static constexpr double cellRadius = 0.96;     // of u
    static constexpr double outlineWidth = 0.7;    // points
    static constexpr double nucleusRadius = 0.12;  // of u

    struct Place {
        double x, y;    // the cell's centre
        double dx, dy;  // from the lattice's centre
    };
    Place place(const CrystalFace::Cell& c) const
    {
        const double px = sqrt3 * u * (c.q + c.r / 2.0);
        const double py = 1.5 * u * c.r;
        const double dx = px * cosT - py * sinT;
        const double dy = px * sinT + py * cosT;
        return {cx + dx, cy + dy, dx, dy};
    }
    // Complete cells shine fully, the growing one as far as it has come.
    double strength(int i) const { return i < n ? 1.0 : f; }
    // A grown cell's glass: lit where the light falls on it, fading outward.
    std::array<Color, 3> glass(const Place& p, double a) const
    {
        const double shimmer = std::max(std::sin(shimmerPhase + 2 * std::atan2(p.dy, p.dx)), 0.0) * 0.32;
        return {text.withOpacity((shimmer + 0.3) * a), accent.withOpacity(0.2 * a), accent.withOpacity(0.08 * a)};
    }
    PointF glassCentre(const Place& p) const { return PointF(p.x - 0.3 * u, p.y - 0.35 * u); }
    double glassStart() const { return 0.08 * u; }
    double glassEnd() const { return 1.15 * u; }
    Color rim(int i) const { return i < n ? text.withOpacity(0.38) : gold.withOpacity(0.88 * strength(i)); }
    Color nucleus() const { return text.withOpacity(0.68); }
    Color outline() const { return accent.withOpacity(0.075); }
    // How far from the centre, in cell units, the corners of the outer ring reach.
    static constexpr double spread = 6 * sqrt3 + cellRadius;
    // How far from the centre anything of the lattice reaches, whatever its turn.
    double reach() const { return spread * u + rimWidth; }
};

// The lattice through the surface, shape by shape.
void drawLatticeThroughSurface(GraphicsContext& context, const Lattice& L)
{
    // Cells in growth order are: complete (i < n), the growing one (n), then bare
    // outlines. Complete cells' nuclei never lie under a later cell (neighbours
    // reach no closer than 0.77 u to a centre), and bare outlines come last, so
    // each of those sets is drawn as one path.
    Path nuclei;
    Path outlines;
    const auto& cells = CrystalFace::lattice();
    const double rho = Lattice::cellRadius * L.u;
    const double dot = Lattice::nucleusRadius * L.u;
    for (int i = 0; i < CrystalFace::cellCount; ++i) {
        const Lattice::Place p = L.place(cells[size_t(i)]);
        if (i > L.n) {
            outlines.addPath(hexagon(p.x, p.y, rho));
            continue;
        }
        const Path shape = hexagon(p.x, p.y, rho);
        const auto glass = L.glass(p, L.strength(i));
        context.fill(shape, Shading::radialGradient(Gradient(QList<Color>{glass[0], glass[1], glass[2]}),
                                                    L.glassCentre(p), L.glassStart(), L.glassEnd()));
        const RectF nucleus(p.x - dot, p.y - dot, 2 * dot, 2 * dot);
        if (i < L.n) {
            context.stroke(shape, Shading::color(L.rim(i)), L.rimWidth);
            nuclei.addEllipse(nucleus);
            continue;
        }
        // The growing cell: its complete neighbours' nuclei go down first.
        context.fill(nuclei, Shading::color(L.nucleus()));
        context.stroke(shape, Shading::color(L.rim(i)), L.rimWidth);
        context.fill(Path::ellipse(nucleus), Shading::color(L.rim(i)));
    }
    context.stroke(outlines, Shading::color(L.outline()), Lattice::outlineWidth);
}

// ---- The lattice drawn straight into pixels ----------------------------------
//
// A hundred gradient fills and as many strokes a frame each cover enough rows
// that the surface hands them to worker threads, and the hand-overs cost far
// more than the pixels. So the lattice is drawn here into a picture of its
// own, the way the surface draws it: each outline's exact covered area with
// its corners on a 1/64-pixel grid, the surface's 1024-entry gradient table,
// its rounding of source-over, its one-pixel lines for strokes no wider than
// a pixel and its flattening of circles.



// How the surface steps through three evenly spaced stops: for each table
// entry, the stop it starts from and the later stop's weight in 256ths.
struct TableStep {
    quint8 from = 0;
    quint16 weight = 0;
};

const std::array<TableStep, tableSize>& tableSteps()
{
    static const std::array<TableStep, tableSize> steps = [] {
        std::array<TableStep, tableSize> s{};
        constexpr std::array<double, 3> at{0, 0.5, 1};
        // Entry i stands for the position (i + 0.5) / 1024, weighted to the
        // nearest 256th; the first and last entries are the end stops.
        const double step = 1.0 / tableSize;
        double position = 1.5 * step;
        for (size_t i = 1; i + 1 < tableSize; ++i, position += step) {
            const size_t from = position > at[1] ? 1 : 0;
            const double t = (position - at[from]) * (256 / (at[from + 1] - at[from]));
            s[i] = TableStep{quint8(from), quint16(std::lround(t))};
        }
        s[tableSize - 1] = TableStep{1, 256};
        return s;
    }();
    return steps;
}

// A gradient's table, made again only where its stops have changed: cells
// that are complete share their glass's outer half.
class GlassTable {
public:
    const GradientTable& table() const { return table_; }

    void set(const std::array<QRgba64, 3>& stops)
    {
        const auto& steps = tableSteps();
        for (size_t half = 0; half < 2; ++half) {
            const QRgba64 a = stops[half], b = stops[half + 1];
            if (made_[half] && a == stops_[half] && b == stops_[half + 1])
                continue;
            for (size_t i = 0; i < tableSize; ++i) {
                if (steps[i].from != half)
                    continue;
                const quint32 w = steps[i].weight, v = 256 - w;
                const auto mix = [&](quint32 p, quint32 q) { return ((p * v) >> 8) + ((q * w) >> 8); };
                // To eight bits per channel as the 16-bit colour rounds: x / 257, to nearest.
                const auto narrow = [](quint32 c) { return (c - (c >> 8) + 0x80) >> 8; };
                table_[i] = narrow(mix(a.alpha(), b.alpha())) << 24 | narrow(mix(a.red(), b.red())) << 16
                    | narrow(mix(a.green(), b.green())) << 8 | narrow(mix(a.blue(), b.blue()));
            }
            made_[half] = true;
        }
        stops_ = stops;
    }

private:
    GradientTable table_{};
    std::array<QRgba64, 3> stops_{};
    std::array<bool, 2> made_{};
};


// Closed contours of straight edges in device pixels, their corners on the
// surface's 1/64-pixel grid; filled by the nonzero rule with contours that
// do not overlap, so a contour running the other way cuts a hole.
class Outline {
public:
    struct Edge {
        double x0, y0, x1, y1;  // y0 < y1
        double direction;       // +1 running down, -1 running up
        double dxdy;            // its run along x per row
    };

    void clear()
    {
        edges_.clear();
        top_ = INT_MAX;
        bottom_ = INT_MIN;
    }
    // Corners beyond any picture are left out, with the whole contour.
    void addContour(const PointF* corners, size_t count, bool reversed = false)
    {
        for (size_t k = 0; k < count; ++k)
            if (!(std::abs(corners[k].x()) < 1e7 && std::abs(corners[k].y()) < 1e7))
                return;
        const auto corner = [&](size_t k) {
            const PointF& p = corners[reversed ? count - 1 - k : k];
            return PointF(std::round(p.x() * 64) / 64, std::round(p.y() * 64) / 64);
        };
        for (size_t k = 0; k < count; ++k) {
            const PointF a = corner(k), b = corner((k + 1) % count);
            if (a.y() == b.y())
                continue;
            const bool down = a.y() < b.y();
            const PointF& p = down ? a : b;
            const PointF& q = down ? b : a;
            edges_.push_back(Edge{p.x(), p.y(), q.x(), q.y(), down ? 1.0 : -1.0, (q.x() - p.x()) / (q.y() - p.y())});
            top_ = std::min(top_, int(std::floor(p.y())));
            bottom_ = std::max(bottom_, int(std::ceil(q.y())));
        }
    }
    // The edges by their first row.
    const std::vector<Edge>& sortedEdges()
    {
        std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
        return edges_;
    }
    int top() const { return top_; }        // first row
    int bottom() const { return bottom_; }  // one past the last row

private:
    std::vector<Edge> edges_;
    int top_ = INT_MAX, bottom_ = INT_MIN;
};


// A solid colour over the covered pixels.
struct SolidShade {
    quint32 color;
    void run(quint32* row, int, int x, int end, const quint8* coverage) const
    {
        for (; x < end; ++x)
            blend(row[x], color, coverage[x]);
    }
};

// A radial gradient through its table: the distance from the centre, between
// the radii, picks the entry nearest it. Distances are taken in single
// precision, four pixels at a time where the processor can, as the surface
// takes them.
struct RadialShade {
    const GradientTable& table;
    int* index;  // room for a run's entries
    float cx, cy, r0, perEntry;  // entries per pixel of distance

    void run(quint32* row, int y, int x, int end, const quint8* coverage) const
    {
        const float dy = float(y) + 0.5f - cy;
        const float dy2 = dy * dy;
        const float dx0 = float(x) + 0.5f - cx;
        const int n = end - x;
        int k = 0;
#if defined(__SSE2__)
        const __m128 vdy2 = _mm_set1_ps(dy2), vr0 = _mm_set1_ps(r0), vPer = _mm_set1_ps(perEntry),
                     half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps(), last = _mm_set1_ps(float(tableSize - 1));
        const __m128 vdx0 = _mm_set1_ps(dx0);
        for (; k + 4 <= n; k += 4) {
            const __m128 dx = _mm_add_ps(vdx0, _mm_cvtepi32_ps(_mm_setr_epi32(k, k + 1, k + 2, k + 3)));
            const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), vdy2));
            const __m128 t = _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(d, vr0), vPer), half), zero), last);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(index + k), _mm_cvttps_epi32(t));
        }
#endif
        for (; k < n; ++k) {
            const float dx = dx0 + float(k);
            const float t = (std::sqrt(dx * dx + dy2) - r0) * perEntry + 0.5f;
            // Clamped as the processor's min and max clamp it: what is not a number is the first entry.
            index[k] = t > 0 ? (t < float(tableSize - 1) ? int(t) : tableSize - 1) : 0;
        }
        for (k = 0; k < n; ++k)
            blend(row[x + k], table[size_t(index[k])], coverage[x + k]);
    }
};

// Premultiplied pixels drawn into directly, in device pixels.
class Raster {
public:
    // What a raster reuses from one frame to the next.
    struct Scratch {
        std::vector<double> cells;
        std::vector<quint8> coverage;
        std::vector<int> index;
        std::vector<const Outline::Edge*> active;
        std::vector<std::pair<int, int>> touched;
    };

    Raster(QImage& image, Scratch& scratch)
        : bits_(image.bits()), stride_(image.bytesPerLine()), w_(image.width()), h_(image.height()), s_(scratch)
    {
        s_.cells.assign(size_t(w_) + 3, 0.0);
        s_.coverage.assign(size_t(w_) + 3, 0);
        s_.index.assign(size_t(w_) + 8, 0);
    }

    // Room for a run's table entries.
    int* index() { return s_.index.data(); }

    // The rows drawn into from now on, cleared: the picture is drawn a band
    // at a time, so that the rows are at hand while all the band's shapes
    // are drawn into them.
    void beginBand(int top, int bottom)
    {
        top_ = std::clamp(top, 0, h_);
        bottom_ = std::clamp(bottom, top_, h_);
        for (int y = top_; y < bottom_; ++y)
            std::fill_n(rowAt(y), w_, 0u);
    }
    // Whether anything between rows y0 and y1 (device pixels) lies in the band.
    bool reaches(double y0, double y1) const { return y1 > top_ && y0 < bottom_; }

    // An outline, antialiased by the area it covers of each pixel; where its
    // contours overlap, a pixel is covered once.
    template <typename Shade>
    void fill(Outline& outline, const Shade& shade)
    {
        const int y0 = std::max(outline.top(), top_), y1 = std::min(outline.bottom(), bottom_);
        double* const cells = s_.cells.data();
        quint8* const coverage = s_.coverage.data();
        const std::vector<Outline::Edge>& edges = outline.sortedEdges();
        auto& active = s_.active;
        auto& touched = s_.touched;
        active.clear();
        size_t next = 0;
        for (int y = y0; y < y1; ++y) {
            // The edges that reach into this row, taken up as the rows reach them.
            for (; next < edges.size() && edges[next].y0 < y + 1; ++next)
                active.push_back(&edges[next]);
            touched.clear();
            for (size_t k = 0; k < active.size();) {
                const Outline::Edge& e = *active[k];
                if (e.y1 <= y) {
                    active[k] = active.back();
                    active.pop_back();
                    continue;
                }
                ++k;
                touched.push_back(addEdge(e, y));
            }
            if (touched.empty())
                continue;
            std::sort(touched.begin(), touched.end());
            // Each pixel's coverage is a running sum of the cells, which holds
            // between the cells the edges touch. The surface blends a row's
            // touching covered pixels as one run.
            quint32* const row = rowAt(y);
            int run = -1;  // where the current run of covered pixels starts
            const auto cover = [&](int x, int c) {
                if (c && run < 0)
                    run = x;
                else if (!c && run >= 0) {
                    shade.run(row, y, run, std::min(x, w_), coverage);
                    run = -1;
                }
            };
            double sum = 0;
            int x = touched.front().first;
            for (const auto& [left, right] : touched) {
                if (left > x) {
                    const int c = coverageOf(sum);
                    cover(x, c);
                    if (c)
                        std::fill(coverage + x, coverage + left, quint8(c));
                    x = left;
                }
                for (; x <= right; ++x) {
                    sum += cells[x];
                    cells[x] = 0;
                    const int c = coverageOf(sum);
                    coverage[x] = quint8(c);
                    cover(x, c);
                }
            }
            cover(x, 0);
        }
    }

    // A line `width` pixels wide at most: one pixel wide, with its coverage
    // thinned by the share of the pixel it would cover.
    void draw(const Hairline& line, quint32 color, double width)
    {
        const int thinned = std::clamp(int(256 * width), 0, 256);
        line.draw(top_, bottom_, [&](int x, int y, int coverage) {
            if (x >= 0 && x < w_)
                blend(rowAt(y)[x], color, coverage * thinned >> 8);
        });
    }

private:
    quint32* rowAt(int y) const { return reinterpret_cast<quint32*>(bits_ + y * stride_); }

    // Adds an edge's share of a row to the cells: each cell gets the change
    // of covered area it makes, so that a running sum along the row gives each
    // pixel's coverage. Returns the cells it changed.
    inline std::pair<int, int> addEdge(const Outline::Edge& e, int row)
    {
        const double top = std::max(e.y0, double(row)), bottom = std::min(e.y1, double(row + 1));
        const double dxdy = e.dxdy;
        // Beyond the sides an edge counts as lying on them.
        const double xa = std::clamp(e.x0 + (top - e.y0) * dxdy, 0.0, double(w_));
        const double xb = std::clamp(e.x0 + (bottom - e.y0) * dxdy, 0.0, double(w_));
        const double d = (bottom - top) * e.direction;
        return addEdgeSpan(s_.cells.data(), xa, xb, d);
    }

    uchar* bits_;
    qsizetype stride_;
    int w_, h_;
    int top_ = 0, bottom_ = 0;
    Scratch& s_;
};

// The corners of a hexagon with a vertex at the top, clockwise on screen.
std::array<PointF, 6> hexagonCorners(PointF c, double rho)
{
    return {PointF(c.x(), c.y() - rho),
            PointF(c.x() + halfSqrt3 * rho, c.y() - 0.5 * rho),
            PointF(c.x() + halfSqrt3 * rho, c.y() + 0.5 * rho),
            PointF(c.x(), c.y() + rho),
            PointF(c.x() - halfSqrt3 * rho, c.y() + 0.5 * rho),
            PointF(c.x() - halfSqrt3 * rho, c.y() - 0.5 * rho)};
}

// The inner side of a hexagon's stroke `width` wide, as the surface's stroker
// makes it: each side's inner edge runs to the corner's own perpendicular,
// then the outline steps to the corner itself and out to the next side's
// inner edge. The little loops this makes at the corners count twice over
// where they overlap the band, which shows in the corners' pixels.
std::array<PointF, 18> innerStrokeSide(PointF c, double rho, double width)
{
    const auto corners = hexagonCorners(c, rho);
    // Each side's inward normal, a half width long.
    std::array<PointF, 6> inward;
    const double apothem = halfSqrt3 * rho;
    for (size_t k = 0; k < 6; ++k) {
        const PointF mid = (corners[k] + corners[(k + 1) % 6]) / 2;
        inward[k] = apothem > 0 ? (c - mid) * (0.5 * width / apothem) : PointF();
    }
    std::array<PointF, 18> side;
    for (size_t k = 0; k < 6; ++k) {
        side[3 * k] = corners[k] + inward[(k + 5) % 6];
        side[3 * k + 1] = corners[k];
        side[3 * k + 2] = corners[k] + inward[k];
    }
    return side;
}

// The corners the surface fills for a circle of radius r (device pixels)
// about the origin, all four quarters.
const std::vector<PointF>& flattenedCircle(double r)
{
    struct Circle {
        double radius = -1;
        std::vector<PointF> corners;
    };
    thread_local ThreadKept<Circle> keptHere;
    Circle& kept = *keptHere;
    std::vector<PointF>& corners = kept.corners;
    if (r == kept.radius)
        return corners;
    kept.radius = r;
    corners.clear();
    std::vector<PointF> quarter{PointF(r, 0)};
    flattenQuarterCircle(r, [&quarter](double x, double y) { quarter.emplace_back(x, y); });
    // The other quarters mirror the first; each quarter's last corner is the next one's first.
    const size_t m = quarter.size() - 1;
    for (size_t k = 0; k < m; ++k)
        corners.push_back(quarter[k]);
    for (size_t k = 0; k < m; ++k)
        corners.emplace_back(-quarter[m - k].x(), quarter[m - k].y());
    for (size_t k = 0; k < m; ++k)
        corners.emplace_back(-quarter[k].x(), -quarter[k].y());
    for (size_t k = 0; k < m; ++k)
        corners.emplace_back(quarter[m - k].x(), -quarter[m - k].y());
    return corners;
}

struct HourLine;
struct LabelLine;
struct CountLine;
struct MassLine;

// A line of text centred on a point, on a plate of its own. Its words change
// seldom, a few times a minute at most: laid out once, and the plate with the
// text on it kept as a picture that is laid over the lattice each frame.
template <typename Tag>
void drawPlatedLine(GraphicsContext& context, SizeF size, const Text& words, double fontSize, FontWeight weight,
                    Color color, Color plate, PointF at)
{
    struct Laid {
        QString words;
        double fontSize = 0;
        FontWeight weight = FontWeight::regular;
        Color color;
        ResolvedText text;
        QSizeF box;
    };
    thread_local ThreadKept<std::optional<Laid>> laidKept;
    std::optional<Laid>& laid = *laidKept;
    const QString plain = words.plainText();
    if (!laid || laid->words != plain || laid->fontSize != fontSize || laid->weight != weight
        || !(laid->color == color)) {
        const ResolvedText text =
            context.resolve(words.font(Font::system(fontSize, weight, FontDesign::monospaced)).foregroundColor(color));
        laid = Laid{plain, fontSize, weight, color, text, text.measure()};
    }
    const QSizeF box = laid->box;
    const double pad = 0.3 * fontSize;
    const RectF plateRect(at.x() - box.width() / 2 - pad, at.y() - box.height() / 2 - 0.5 * pad, box.width() + 2 * pad,
                          box.height() + pad);
    const double margin = pad + 2;
    const QString key = plain + QLatin1Char('|') + color.toQColor().name(QColor::HexArgb) + QLatin1Char('|')
        + plate.toQColor().name(QColor::HexArgb) + QLatin1Char('|') + QString::number(fontSize, 'g', 17);
    const ResolvedText& text = laid->text;
    drawStillLayer<Tag, QString>(context, size, plateRect.adjusted(-margin, -margin, margin, margin), key,
                                 [&](GraphicsContext& still) {
                                     still.fill(Path::roundedRect(plateRect, pad), Shading::color(plate));
                                     still.draw(text, at, UnitPoint::center());
                                 });
}

// What the lattice's drawing keeps per thread.
struct LatticePixels {
    QImage pixels;
    Raster::Scratch scratch;
    GlassTable glass;
    Outline outline;
    std::vector<PointF> corners;
};

// Draws the lattice into a picture of its own and lays it on the canvas
// pixel for pixel; false, having drawn nothing, when the canvas is not on the
// pixel grid or the picture would be too large to keep.
bool drawLatticeAsPixels(GraphicsContext& context, SizeF size, const Lattice& L)
{
    const std::optional<double> grid = context.pixelGridScale();
    if (!grid || context.opacity() < 1 || context.blendMode() != BlendMode::normal)
        return false;
    const double scale = *grid;
    const double wide = std::ceil(size.width() * scale), high = std::ceil(size.height() * scale);
    const double reach = L.reach() * scale + 2;
    const double X = L.cx * scale, Y = L.cy * scale;
    if (!(wide > 0 && high > 0 && wide <= 16384 && high <= 16384) || !(reach < 1e6))
        return false;
    const double x0 = std::max(std::floor(X - reach), 0.0), y0 = std::max(std::floor(Y - reach), 0.0);
    const double x1 = std::min(std::ceil(X + reach), wide), y1 = std::min(std::ceil(Y + reach), high);
    if (!(x1 > x0 && y1 > y0))
        return true;
    const QRect area(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    if (double(area.width()) * area.height() > 64.0 * 1024 * 1024)
        return false;

    thread_local ThreadKept<LatticePixels> keptHere;
    LatticePixels& kept = *keptHere;
    QImage& pixels = kept.pixels;
    if (pixels.size() != area.size())
        pixels = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        return false;
    // Writing detaches the pixels from a picture of an earlier frame that is still held.
    Raster raster(pixels, kept.scratch);
    Outline& outline = kept.outline;
    const QRectF canvas(-area.x(), -area.y(), wide, high);
    const auto device = [&](double x, double y) { return PointF(x * scale - area.x(), y * scale - area.y()); };
    const double rho = Lattice::cellRadius * L.u * scale;
    const double dot = Lattice::nucleusRadius * L.u * scale;
    const auto& cells = CrystalFace::lattice();
    std::array<Lattice::Place, CrystalFace::cellCount> places;
    std::array<PointF, CrystalFace::cellCount> centres;
    for (size_t i = 0; i < cells.size(); ++i) {
        places[i] = L.place(cells[i]);
        centres[i] = device(places[i].x, places[i].y);
    }
    const auto reaches = [&](int i, double extent) {
        return raster.reaches(centres[size_t(i)].y() - extent, centres[size_t(i)].y() + extent);
    };

    // Hexagons' strokes: one-pixel lines along them where the strokes are no
    // wider than a pixel, each line laid on its own; else the bands between
    // their mitred sides, filled as one shape.
    const auto strokeHexagons = [&](int first, int last, double width, const Color& color) {
        const quint32 pixel = premultiplied(color).toArgb32();
        const double extent = rho + width + 2;
        if (width <= 1) {
            for (int i = first; i <= last; ++i) {
                if (!reaches(i, extent))
                    continue;
                const auto corners = hexagonCorners(centres[size_t(i)], rho);
                for (size_t k = 0; k < corners.size(); ++k)
                    raster.draw(Hairline(corners[k], corners[(k + 1) % corners.size()], canvas), pixel, width);
            }
            return;
        }
        outline.clear();
        for (int i = first; i <= last; ++i) {
            if (!reaches(i, extent))
                continue;
            const PointF c = centres[size_t(i)];
            outline.addContour(hexagonCorners(c, rho + width / sqrt3).data(), 6);
            const auto inner = innerStrokeSide(c, rho, width);
            outline.addContour(inner.data(), inner.size(), true);
        }
        raster.fill(outline, SolidShade{pixel});
    };
    const auto fillNucleus = [&](int i, const Color& color) {
        if (!reaches(i, dot + 2))
            return;
        const std::vector<PointF>& circle = flattenedCircle(dot);
        kept.corners.resize(circle.size());
        for (size_t k = 0; k < circle.size(); ++k)
            kept.corners[k] = centres[size_t(i)] + circle[k];
        outline.clear();
        outline.addContour(kept.corners.data(), kept.corners.size());
        raster.fill(outline, SolidShade{premultiplied(color).toArgb32()});
    };

    const int bandRows = std::max(8, (192 << 10) / (area.width() * 4));
    for (int top = 0; top < area.height(); top += bandRows) {
        raster.beginBand(top, top + bandRows);
        // In the order the surface would draw them: the grown cells' glass and
        // rims, the complete cells' nuclei, the growing cell's rim and nucleus,
        // then the bare outlines.
        for (int i = 0; i <= L.n; ++i) {
            if (!reaches(i, rho + L.rimWidth * scale + 2))
                continue;
            const Lattice::Place& p = places[size_t(i)];
            const auto glass = L.glass(p, L.strength(i));
            kept.glass.set({premultiplied(glass[0]), premultiplied(glass[1]), premultiplied(glass[2])});
            const PointF g = device(L.glassCentre(p).x(), L.glassCentre(p).y());
            const double r0 = L.glassStart() * scale, r1 = L.glassEnd() * scale;
            outline.clear();
            outline.addContour(hexagonCorners(centres[size_t(i)], rho).data(), 6);
            raster.fill(outline, RadialShade{kept.glass.table(), raster.index(), float(g.x()), float(g.y()),
                                             float(r0), float((tableSize - 1) / (r1 - r0))});
            if (i < L.n)
                strokeHexagons(i, i, L.rimWidth * scale, L.rim(i));
        }
        for (int i = 0; i < L.n; ++i)
            fillNucleus(i, L.nucleus());
        strokeHexagons(L.n, L.n, L.rimWidth * scale, L.rim(L.n));
        fillNucleus(L.n, L.rim(L.n));
        strokeHexagons(L.n + 1, CrystalFace::cellCount - 1, Lattice::outlineWidth * scale, L.outline());
    }

    context.draw(Image(pixels), QRectF(area.x() / scale, area.y() / scale, area.width() / scale,
                                       area.height() / scale));
    return true;
}

} // namespace

void CrystalFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double W = size.width();
    const double H = size.height();
    if (!isDrawable(size))
        return;
    const double D = std::min(W, H);

    const FacePalette palette = env.vibrant ? env.palette.vibrantSafe() : env.palette;

    // How far through the hour we are, to the nanosecond, in the face's calendar.
    const ClockTime clock(date, env.useUTC);
    const double fraction = date.fractionOfSecond();
    const double x = (clock.minute + (clock.second + fraction) / 60.0) / 60.0;
    const double grown = (cellCount - 1) * x + 1;
    Lattice L;
    // Whole cells grown (the seed always is), and how far the next one has come.
    L.n = std::clamp(int(std::floor(grown)), 1, cellCount - 1);
    L.f = std::clamp(grown - L.n, 0.0, 1.0);

    // The backdrop depends on the canvas and the palette alone: kept as a
    // picture, it is a copy each frame rather than a gradient over every pixel.
    drawStillLayer<BackdropLayer>(context, size, palette.background, [&](GraphicsContext& still) {
        still.fill(Path(RectF(0, 0, W, H)),
                   Shading::linearGradient(Gradient(QList<Color>{palette.background.withOpacity(0.84),
                                                                 palette.background, Color::black().withOpacity(0.95)}),
                                           PointF(0, 0), PointF(0, H)));
    });

    const double cy = env.widgetCompact ? 0.5 * H : 0.47 * H;
    const double k = env.widgetCompact ? 0.42 : 0.34;
    const double cx = 0.5 * W;
    // The lattice reaches 1.58 R from its centre (corner cells of the sixth ring), so on
    // most canvases min(k H, 0.42 W) ran its outer rings off the edges as they grew late
    // in the hour. R shrinks where needed to keep the whole turning lattice, rims
    // included, inside the canvas with a small margin.
    const double room = std::min({cx, W - cx, cy, H - cy}) - 0.01 * D;
    const double fitU = std::max(std::min(room / (Lattice::spread + 0.055), (room - 0.8) / Lattice::spread), 0.0);
    const double R = std::min({k * H, 0.42 * W, 7.2 * fitU});
    const double u = R / 7.2;
    L.cx = cx;
    L.cy = cy;
    L.u = u;
    L.text = palette.text;
    L.accent = palette.accent;

    const double T = date.secondsSinceReferenceDate;
    // About one turn every 126 seconds; reduced to a turn first so huge instants keep their precision.
    const double theta = env.reducedMotion || !std::isfinite(T) ? 0.0 : std::fmod(0.05 * T, 2 * std::numbers::pi);
    L.cosT = std::cos(theta);
    L.sinT = std::sin(theta);
    L.shimmerPhase = std::isfinite(T) ? std::fmod(0.6 * T, 2 * std::numbers::pi) : 0.0;
    L.rimWidth = std::max(0.055 * u, 0.8);

    if (!drawLatticeAsPixels(context, size, L))
        drawLatticeThroughSurface(context, L);

    // The seed and its glow stand still at the centre: kept as a picture.
    const double glow = 0.22 * u + 3 * 0.55 * u + 2;
    drawStillLayer<SeedLayer>(context, size, RectF(cx - glow, cy - glow, 2 * glow, 2 * glow), env.widgetCompact,
                              [&](GraphicsContext& still) {
                                  still.drawLayer([&](GraphicsContext& layer) {
                                      layer.addFilter(Filter::shadow(gold.withOpacity(0.8), 0.55 * u));
                                      layer.fill(Path::ellipse(RectF(cx - 0.22 * u, cy - 0.22 * u, 0.44 * u, 0.44 * u)),
                                                 Shading::color(gold));
                                  });
                              });

    if (env.widgetCompact)
        return;

    // The turning lattice reaches under the text lines on most canvases; each
    // line sits on a plate of the background so that it stays readable.
    const Color plate = palette.background.withOpacity(0.92);
    const double hourSize = std::max(0.1 * D, 24.0);
    drawPlatedLine<HourLine>(context, size, Text::format("%02d", clock.displayHour(env.twelveHour)), hourSize,
                             FontWeight::bold, palette.text.withOpacity(0.92), plate, PointF(cx, 0.08 * H));
    drawPlatedLine<LabelLine>(context, size, Text(u"HOUR"_s), std::max(0.021 * D, 8.0), FontWeight::semibold,
                              palette.accent.withOpacity(0.64), plate, PointF(cx, 0.13 * H));
    const double yc = std::min(cy + R + 0.035 * D, 0.88 * H);
    drawPlatedLine<CountLine>(context, size,
                              Text::format("%lld / %lld CELLS", static_cast<long long>(std::min(L.n, cellCount)),
                                           static_cast<long long>(cellCount)),
                              std::max(0.024 * D, 9.0), FontWeight::bold, gold.withOpacity(0.9), plate, PointF(cx, yc));
    // The mass always counts the 24-hour day, whatever the hour shown.
    const double mass = cellCount * (clock.hour + clock.minute / 60.0 + clock.second / 3600.0) * 0.0146;
    drawPlatedLine<MassLine>(context, size, Text::format("MASS %.3f MG", mass), std::max(0.02 * D, 8.0),
                             FontWeight::semibold, palette.accent.withOpacity(0.72), plate, PointF(cx, yc + 0.04 * D));
}

} // namespace horvex
