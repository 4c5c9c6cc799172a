#include "Faces/IshiharaFace.h"

#include "Faces/AheadPicture.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <list>
#include <numbers>
#include <tuple>

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

// The numeral's typeface: a heavy grotesque. The packaged system family in bold
// stands in for it, so the mask is the same on every machine.
const QString kMaskFont = QStringLiteral("Inter-Bold");

const Color kPlateBacking(0.067, 0.067, 0.067);

struct Packed {
    double x, y, r;
};

std::vector<Packed> packDots(IshiharaFace::Mulberry32& rng, QPointF c, double R, double rMin, double rMax)
{
    std::vector<Packed> dots;
    const double s = 1.5 * rMin / 1.4142135623730951;
    const int g = int(std::ceil(2 * R / s));
    const double r0 = rMin + rng.next() * (rMax - rMin);
    if (r0 > R - 1 || g <= 0)
        return dots;
    std::vector<int> grid(size_t(g) * size_t(g), -1);
    const auto cellOf = [&](double x, double y) {
        return std::pair<int, int>{int(std::floor((x - c.x() + R) / s)), int(std::floor((y - c.y() + R) / s))};
    };
    dots.push_back({c.x(), c.y(), r0});
    {
        const int k = int(std::floor(R / s));
        if (k >= 0 && k < g)
            grid[size_t(k) * size_t(g) + size_t(k)] = 0;
    }
    std::vector<int> active{0};
    while (!active.empty()) {
        const size_t i = size_t(rng.next() * double(active.size()));
        const Packed p = dots[size_t(active[i])];
        bool placed = false;
        for (int attempt = 0; attempt < 30; ++attempt) {
            const double theta = rng.next() * 2 * pi;
            const double d = 2 * rMin + rng.next() * 2.5 * rMin;
            const double r = rMin + rng.next() * (rMax - rMin);
            const double qx = p.x + d * std::cos(theta);
            const double qy = p.y + d * std::sin(theta);
            if (std::hypot(qx - c.x(), qy - c.y()) + r > R - 1)
                continue;
            const auto [cx, cy] = cellOf(qx, qy);
            if (cx < 0 || cy < 0 || cx >= g || cy >= g)
                continue;
            bool clear = true;
            for (int dy = -3; dy <= 3 && clear; ++dy) {
                for (int dx = -3; dx <= 3 && clear; ++dx) {
                    const int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= g || ny >= g)
                        continue;
                    const int k = grid[size_t(ny) * size_t(g) + size_t(nx)];
                    if (k >= 0) {
                        const Packed& o = dots[size_t(k)];
                        if (std::hypot(qx - o.x, qy - o.y) < o.r + r + 0.8)
                            clear = false;
                    }
                }
            }
            if (!clear)
                continue;
            dots.push_back({qx, qy, r});
            active.push_back(int(dots.size() - 1));
            grid[size_t(cy) * size_t(g) + size_t(cx)] = int(dots.size() - 1);
            placed = true;
            break;
        }
        if (!placed)
            active.erase(active.begin() + std::ptrdiff_t(i));
    }
    return dots;
}

double roundHalfAway(double v)
{
    return std::round(v);  // std::round rounds halves away from zero
}

// The plate depends only on the minute, the canvas, the type asked for and the
// hour it hides, so the frames of one minute share it: the few most recent
// plates are kept process-wide.
struct PlateKey {
    double minute;
    double width, height;
    int type;  // -1 for mixed
    QString number;
    bool operator==(const PlateKey&) const = default;
};

IshiharaFace::Plate cachedPlate(Date date, bool useUTC, std::optional<IshiharaFace::PlateType> type, SizeF size)
{
    static QMutex mutex;
    static std::list<std::pair<PlateKey, IshiharaFace::Plate>> recent;
    const ClockTime time(date, useUTC);
    const int h = time.hour % 12;
    const PlateKey key{std::trunc(date.unixSeconds() / 60), size.width(), size.height(), type ? int(*type) : -1,
                       QString::number(h == 0 ? 12 : h)};
    {
        QMutexLocker lock(&mutex);
        for (auto it = recent.begin(); it != recent.end(); ++it) {
            if (it->first == key) {
                recent.splice(recent.begin(), recent, it);
                return recent.front().second;
            }
        }
    }
    IshiharaFace::Plate plate = IshiharaFace::makePlate(date, useUTC, type, size);
    QMutexLocker lock(&mutex);
    recent.emplace_front(key, plate);
    while (recent.size() > 4)
        recent.pop_back();
    return plate;
}

Path circle(QPointF c, double r)
{
    return Path::ellipse(RectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
}

// What the plate's picture depends on: the minute, the hour it hides, the type
// asked for and the ground it lies on, for a canvas.
struct PlateLayerKey {
    double minute = 0;  // whole minutes since 1970, toward zero
    int hour = 0;
    int type = -1;      // -1 for mixed
    Color background;
    bool useUTC = false;
    double width = 0, height = 0;
    bool operator==(const PlateLayerKey&) const = default;
};

std::optional<IshiharaFace::PlateType> plateType(int type)
{
    if (type < 0)
        return std::nullopt;
    return IshiharaFace::PlateType(type);
}

void drawPlatePicture(GraphicsContext& still, const PlateLayerKey& key)
{
    const double w = key.width, h = key.height;
    // An instant inside the key's minute (minutes are counted toward zero).
    const Date date = Date::fromUnix(key.minute * 60 + (key.minute < 0 ? -30 : 30));
    const IshiharaFace::Plate plate = cachedPlate(date, key.useUTC, plateType(key.type), SizeF(w, h));
    const QPointF c = plate.center;
    const double R = plate.radius;
    still.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(key.background));
    const Path backing = circle(c, 1.02 * R);
    still.fill(backing, Shading::color(kPlateBacking));
    // Every dot lies within R - 1 of the centre, inside the clip of the plate,
    // so the dots are drawn straight onto the canvas (opaque, they compose the
    // same as in a layer); only the vignette square needs the disc's clip.
    for (const IshiharaFace::Dot& dot : plate.dots)
        still.fill(Path::ellipse(RectF(dot.x - dot.r, dot.y - dot.r, 2 * dot.r, 2 * dot.r)),
                   Shading::color(Color(dot.red, dot.green, dot.blue)));
    still.drawLayer([&](GraphicsContext& layer) {
        layer.clip(backing);
        const Gradient vignette({Gradient::Stop{Color::black().withOpacity(0), 0.5},
                                 Gradient::Stop{Color::black().withOpacity(0.22), 1.0}});
        layer.fill(Path::rect(RectF(c.x() - R, c.y() - R, 2 * R, 2 * R)), Shading::radialGradient(vignette, c, 0, R));
    });
}

} // namespace

double IshiharaFace::Mulberry32::next()
{
    a += 0x6D2B79F5u;
    std::uint32_t t = a;
    t = (t ^ (t >> 15)) * (t | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    return double(t ^ (t >> 14)) / 4294967296.0;
}

const FaceDescriptor& IshiharaFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("ishihara"), QStringLiteral("Ishihara"),
        QStringLiteral("The hour hidden in a regenerating colourblindness plate; analogue hands keep it readable."),
        {{QStringLiteral("mixed"), QStringLiteral("Mixed")},
         {QStringLiteral("protan"), QStringLiteral("Protan")},
         {QStringLiteral("deutan"), QStringLiteral("Deutan")},
         {QStringLiteral("tritan"), QStringLiteral("Tritan")}},
        {}, {FacePalette::vermilionPlate(), FacePalette::botanicalPlate(), FacePalette::paper()},
        FaceThemeBehavior::custom, FaceCadence::perSecond, WidgetTier::small);
    return d;
}

const IshiharaFace::Pair& IshiharaFace::pair(PlateType type)
{
    static const Pair protan{{65, 10, -39, 6, -3, 8}, {65, 10, 45, 6, 5, 8}};
    static const Pair deutan{{65, 10, -23, 6, 9, 8}, {65, 10, 53, 6, -3, 8}};
    static const Pair tritan{{50, 12, -23, 8, 53, 8}, {50, 12, 41, 8, -55, 8}};
    switch (type) {
    case PlateType::protan: return protan;
    case PlateType::deutan: return deutan;
    case PlateType::tritan: break;
    }
    return tritan;
}

std::uint32_t IshiharaFace::plateSeed(Date date, double radius)
{
    // Dates and radii beyond any real canvas or calendar are held to the 64-bit range.
    const auto whole = [](double v) { return std::isfinite(v) ? std::int64_t(std::clamp(v, -9.2e18, 9.2e18)) : 0; };
    const auto m = whole(std::trunc(date.unixSeconds() / 60));
    const auto k = whole(roundHalfAway(radius));
    const std::uint32_t product = std::uint32_t(std::uint64_t(k)) * 131u;
    return (product ^ std::uint32_t(std::uint64_t(m))) ^ 0x9E37u;
}

void IshiharaFace::labToSRGB(double l, double a, double b, double& red, double& green, double& blue)
{
    const double fy = (l + 16) / 116;
    const double fx = fy + a / 500;
    const double fz = fy - b / 200;
    const auto inv = [](double t) {
        return t > 0.20689655172413793 ? t * t * t : 0.12841854934601665 * (t - 0.13793103448275862);
    };
    const double X = 0.95047 * inv(fx), Y = inv(fy), Z = 1.08883 * inv(fz);
    const auto encode = [](double c) {
        c = std::clamp(c, 0.0, 1.0);
        return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    };
    red = encode(3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z);
    green = encode(-0.969266 * X + 1.8760108 * Y + 0.041556 * Z);
    blue = encode(0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z);
}

std::vector<bool> IshiharaFace::digitMask(int n, const QString& text)
{
    n = std::max(n, 1);
    std::vector<bool> mask(size_t(n) * size_t(n), false);
    const double pointSize = (text.size() >= 2 ? 0.42 : 0.62) * n;
    const QRectF ink = TextMask::lineImageBounds(text, kMaskFont, pointSize);
    // Centred by its ink: the bounds are relative to the baseline origin, y down.
    const PointF origin((n - ink.width()) / 2 - ink.left(), (n - ink.height()) / 2 - ink.top());
    const TextMask bitmap = TextMask::render(text, kMaskFont, pointSize, n, n, origin);
    if (bitmap.width != n || bitmap.height != n)
        return mask;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            mask[size_t(i) * size_t(n) + size_t(j)] = bitmap.at(j, i) > 128;
    return mask;
}

IshiharaFace::Plate IshiharaFace::makePlate(Date date, bool useUTC, std::optional<PlateType> type, SizeF size)
{
    Plate plate;
    const double R = 0.46 * std::min(size.width(), size.height());
    const QPointF c(size.width() / 2, size.height() / 2);
    plate.center = c;
    plate.radius = R;

    const ClockTime time(date, useUTC);
    const int h = time.hour % 12;
    plate.number = QString::number(h == 0 ? 12 : h);

    Mulberry32 rng(plateSeed(date, R));
    const double u = rng.next();
    if (type)
        plate.type = *type;
    else
        plate.type = u < 0.45 ? PlateType::deutan : (u < 0.82 ? PlateType::protan : PlateType::tritan);
    const Pair& colours = pair(plate.type);

    const int n = int(std::min(roundHalfAway(2 * R), 1e9));
    // The mask is read at one cell per point; beyond any screen's size it is read
    // coarser instead, so a huge canvas cannot ask for terabytes.
    constexpr int maxMaskSide = 4096;
    const int side = std::clamp(n, 1, maxMaskSide);
    const std::vector<bool> mask = digitMask(side, plate.number);
    const double maskScale = n > side ? double(side) / n : 1.0;

    const double rMin = std::max(0.014 * R, 2.0);
    const double rMax = std::max(0.036 * R, 4.5);
    const std::vector<Packed> packed = packDots(rng, c, R, rMin, rMax);
    plate.dots.reserve(packed.size());
    for (const Packed& p : packed) {
        const double x = std::trunc(p.x - (c.x() - R)) * maskScale;
        const double y = std::trunc(p.y - (c.y() - R)) * maskScale;
        const bool figure = x >= 0 && y >= 0 && x < side && y < side &&
                            mask[size_t(y) * size_t(side) + size_t(x)];
        const LabBox& box = figure ? colours.fg : colours.bg;
        const double L = box.L + (rng.next() - 0.5) * box.LR;
        const double a = box.a + (rng.next() - 0.5) * box.aR;
        const double b = box.b + (rng.next() - 0.5) * box.bR;
        Dot dot{p.x, p.y, p.r, 0, 0, 0, figure};
        labToSRGB(L, a, b, dot.red, dot.green, dot.blue);
        plate.dots.push_back(dot);
    }
    return plate;
}

void IshiharaFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();

    std::optional<PlateType> type;
    if (env.variantID == QStringLiteral("protan"))
        type = PlateType::protan;
    else if (env.variantID == QStringLiteral("deutan"))
        type = PlateType::deutan;
    else if (env.variantID == QStringLiteral("tritan"))
        type = PlateType::tritan;

    const Color accent = env.vibrant ? Color::white() : env.palette.accent;
    const Color text = env.vibrant ? Color::white() : env.palette.text;
    const Color background = env.vibrant ? Color::black() : env.palette.background;

    // Where makePlate sets the plate: the hands need no more of it.
    const QPointF c(w / 2, h / 2);
    const double R = 0.46 * std::min(w, h);

    // The plate (thousands of dots) changes once a minute: kept as a picture,
    // with the hands drawn over it. A running face has the coming minute's
    // plate made on a worker, so the minute's first frame costs no more than
    // the others.
    struct PlateTag;
    const auto keyAt = [&](Date at) {
        const ClockTime shown(at, env.useUTC);
        return PlateLayerKey{std::trunc(at.unixSeconds() / 60), shown.hour % 12, type ? int(*type) : -1,
                             background, env.useUTC, size.width(), size.height()};
    };
    drawAheadPicture<PlateTag, PlateLayerKey>(context, size, keyAt(date), keyAt(date.addingTimeInterval(60)),
                                               drawPlatePicture);

    const ClockTime time(date, env.useUTC);
    const double minutes = time.minute + time.second / 60.0;
    const double hourAngle = 2 * pi * (time.hour % 12) / 12 + 2 * pi * minutes / 720;
    const double minuteAngle = 2 * pi * minutes / 60;
    const double secondAngle = 2 * pi * time.second / 60;
    // The plates' own palettes have dark text, which vanishes over the near-black
    // backing between the dots. No single colour reads against both the backing and
    // the mid-toned dots, so such hands (and the hub) get a casing in the light
    // ground colour: the casing reads on the backing, the dark core on the dots.
    const bool cased = Color::contrastRatio(text, kPlateBacking) < 3;
    const auto edgeFor = [](double width) { return std::max(0.25 * width, 1.0); };
    const auto hand = [&](double angle, double length, double width, Color colour, bool withCasing) {
        Path line;
        line.move(QPointF(c.x() - 0.6 * width * std::sin(angle), c.y() + 0.6 * width * std::cos(angle)));
        line.addLine(QPointF(c.x() + length * std::sin(angle), c.y() - length * std::cos(angle)));
        StrokeStyle style;
        style.lineCap = LineCap::round;
        if (withCasing) {
            style.lineWidth = width + 2 * edgeFor(width);
            context.stroke(line, Shading::color(background), style);
        }
        style.lineWidth = width;
        context.stroke(line, Shading::color(colour), style);
    };
    hand(hourAngle, 0.52 * R, std::max(0.045 * R, 3.0), text, cased);
    hand(minuteAngle, 0.8 * R, std::max(0.031 * R, 2.0), text, cased);
    if (!env.reducedMotion)
        hand(secondAngle, 0.86 * R, std::max(0.012 * R, 1.2), accent, false);
    const double hub = std::max(0.035 * R, 4.0);
    if (cased)
        context.fill(circle(c, hub + edgeFor(2 * hub)), Shading::color(background));
    context.fill(circle(c, hub), Shading::color(text));
    context.fill(circle(c, std::max(0.013 * R, 1.4)), Shading::color(accent));
}

} // namespace horvex
