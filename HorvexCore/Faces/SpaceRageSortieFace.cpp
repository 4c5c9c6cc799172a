/*
 * Paints a battle around a central Earth whose parts tell the time, recomputing the scene from the
 * date at each call. render takes a unit length u from the canvas, a seed from the calendar hour
 * and a bearing b that turns like an hour hand; the hostiles, tracers, defenders and closing siege
 * all line up on b. It then draws in numbered layers from back to front, so their order decides
 * what covers what. Kept between calls are only the loaded pictures, the sprites cut from the
 * sheet and one sky per thread. Missing pictures do not stop the drawing: sprites become arrow
 * markers, and the backdrop and the Earth map are left out.
 */
#include "Faces/SpaceRageSortieFace.h"

#include "Faces/ArcadeKit.h"
#include "Model/ClockTime.h"
#include "Platform/ThreadKept.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

constexpr Color sceneCyan = Color::rgb255(92, 217, 255);
constexpr Color sceneAmber = Color::rgb255(245, 180, 65);
constexpr Color sceneRed = Color::rgb255(255, 105, 72);
constexpr Color skyTop = Color::rgb255(16, 28, 54);
constexpr Color skyBottom = Color::rgb255(3, 5, 13);
constexpr Color earthNight = Color::rgb255(5, 20, 34);
constexpr Color shade = Color::rgb255(1, 7, 17);
constexpr Color yearMark = Color::rgb255(174, 154, 255);
constexpr Color glowCore = Color::rgb255(3, 5, 12);
constexpr Color glowViolet = Color::rgb255(105, 72, 255);
constexpr Color markerFill = Color::rgb255(8, 18, 32);

using Sprite = SpaceRageSortieFace::Sprite;

// The list that spriteImages() walks. A sprite left out here would not be cut from the sheet and
// would be drawn as a fallback marker.
constexpr std::array<Sprite, 13> allSprites{
    Sprite::allyLeft,    Sprite::allyMiddle,    Sprite::allyRight,    Sprite::hostileLeft, Sprite::hostileMiddle,
    Sprite::hostileRight, Sprite::heavyLeft,    Sprite::heavyMiddle,  Sprite::heavyRight,  Sprite::secondStation,
    Sprite::minuteCannon, Sprite::shipyard,     Sprite::gravityCore,
};

double fract(double x)
{
    // Rounding down rather than towards zero makes negative input wrap as well: -0.25 gives 0.75.
    return x - std::floor(x);
}

// The calendar reading of an instant in the clock's zone (absent components as 0).
struct Reading {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // These defaults hold when the instant has no reading; a year length other than 0 keeps the
    // division for the year marker valid.
    int dayOfYear = 1, daysInYear = 365;
};

Reading reading(Date date, bool useUTC)
{
    Reading r;
    const std::optional<QDateTime> wall = ClockTime::reading(date, useUTC);
    if (!wall)
        return r;
    const QDateTime& dt = *wall;
    r.year = dt.date().year();
    r.month = dt.date().month();
    r.day = dt.date().day();
    r.hour = dt.time().hour();
    r.minute = dt.time().minute();
    r.second = dt.time().second();
    r.dayOfYear = dt.date().dayOfYear();
    r.daysInYear = dt.date().daysInYear();
    return r;
}

// Loaded once from the running program's own resources; absent stays absent.
const std::optional<Image>& backgroundImage()
{
    static const std::optional<Image> image = Image::named(QStringLiteral("space-rage-sortie-bg"), QStringLiteral("png"));
    return image;
}

const std::optional<Image>& earthImage()
{
    static const std::optional<Image> image = Image::named(QStringLiteral("space-rage-sortie-earth"), QStringLiteral("jpg"));
    return image;
}

const std::optional<Image>& spriteSheet()
{
    static const std::optional<Image> image =
        Image::named(QStringLiteral("space-rage-sortie-spritesheet"), QStringLiteral("png"));
    return image;
}

PointF polar(PointF c, double radius, double angle)
{
    // Angle 0 points right and, as y grows downwards, angles increase clockwise. That is why clock
    // angles in this file subtract pi / 2 to start at twelve.
    return PointF(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
}

void drawFallbackMarker(GraphicsContext& context, PointF p, double rotation, double s, Color color)
{
    context.drawLayer([&](GraphicsContext& layer) {
        layer.translateBy(p.x(), p.y());
        layer.rotate(rotation);
        Path arrow;
        // Unturned, the arrow points up, with its tip at -0.5 * s and a notch in its tail.
        arrow.move(PointF(0, -0.5 * s));
        arrow.addLine(PointF(0.3 * s, 0.38 * s));
        arrow.addLine(PointF(0, 0.22 * s));
        arrow.addLine(PointF(-0.3 * s, 0.38 * s));
        arrow.closeSubpath();
        layer.fill(arrow, Shading::color(markerFill));
        layer.stroke(arrow, Shading::color(color.withOpacity(0.9)), std::max(0.04 * s, 1.0));
    });
}

// Draws the sprite in a square of side s centred on p. Unturned art is taken to point up while a
// bearing of 0 points right, so callers add pi / 2 to the direction a sprite should face. The
// fallback colour matters only when the sprite could not be cut.
void drawSprite(GraphicsContext& context, Sprite sprite, PointF p, double rotation, double s, Color fallback)
{
    const auto& images = SpaceRageSortieFace::spriteImages();
    const auto found = images.constFind(sprite);
    if (found == images.constEnd()) {
        drawFallbackMarker(context, p, rotation, s, fallback);
        return;
    }
    const Image& image = *found;
    context.drawLayer([&](GraphicsContext& layer) {
        layer.translateBy(p.x(), p.y());
        layer.rotate(rotation);
        layer.draw(image, RectF(-s / 2, -s / 2, s, s));
    });
}

// The sky gradient with the backdrop picture at 16 % over it, for one canvas size.
void drawSky(GraphicsContext& context, double W, double H)
{
    context.fill(Path(RectF(0, 0, W, H)), Shading::radialGradient(Gradient(QList<Color>{skyTop, skyBottom}),
                                                                  PointF(0.72 * W, 0.16 * H), 0, 0.9 * std::max(W, H)));
    if (const auto& bg = backgroundImage()) {
        // The larger ratio makes the picture cover the whole canvas, with the excess hanging over
        // equally on both sides. A picture of 800 by 800 on a canvas of 1000 by 500 is scaled by
        // 1.25 and starts at y = -250.
        const double k = std::max(W / bg->width(), H / bg->height());
        const double w = bg->width() * k, h = bg->height() * k;
        // One drawing at 16 % is the same picture as a layer of it composed at 16 %.
        context.setOpacity(0.16);
        context.draw(*bg, RectF((W - w) / 2, (H - h) / 2, w, h));
        // Opacity belongs to the context, so it is put back for whatever is drawn with it next.
        context.setOpacity(1);
    }
}

// The result refers to the thread's kept picture, which the next call with another size replaces,
// so it should be used at once, as render does.
const Image& skyFor(double W, double H)
{
    // Per thread, so that concurrent renderers never share it and take no lock.
    struct Sky {
        QSizeF size;
        Image image;
    };
    thread_local ThreadKept<Sky> keptHere;
    Sky& kept = *keptHere;
    if (kept.size != QSizeF(W, H) || kept.image.isNull()) {
        // A canvas larger than any screen has no cached sky.
        const bool makeable = W > 0 && H > 0 && W <= 16384 && H <= 16384;
        const double scale = 1.0;
        // Part pixels are rounded up, so a width of 800.5 gets 801 pixels and the edge is not cut
        // off.
        QImage pixels(makeable ? int(std::ceil(W)) : 0, makeable ? int(std::ceil(H)) : 0,
                      QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it is cleared before anything is painted on it.
        pixels.fill(Qt::transparent);
        {
            // The inner block ends the context's life before the pixels it paints on are moved
            // away.
            GraphicsContext sky(pixels, scale);
            drawSky(sky, W, H);
        }
        kept.image = Image(std::move(pixels));
        kept.size = QSizeF(W, H);
    }
    return kept.image;
}

StrokeStyle roundStroke(double width)
{
    StrokeStyle style;
    style.lineWidth = width;
    style.lineCap = LineCap::round;
    style.lineJoin = LineJoin::miter;
    style.miterLimit = 10;
    return style;
}

} // namespace

const FaceDescriptor& SpaceRageSortieFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("space-rage-sortie"), QStringLiteral("Rurav Uvav Ozurez"),
        QStringLiteral("Earth's orbital defense turns hours into theaters, minutes into doctrine, and seconds into "
                       "command pulses."),
        {}, {}, {}, FaceThemeBehavior::fixed, FaceCadence::continuous, WidgetTier::small);
    return d;
}

// Gives the left, top and side of a sprite's square on the sheet, in pixels. The numbers are tied
// to the layout of that sheet and must change with it.
SpaceRageSortieFace::Cell SpaceRageSortieFace::cell(Sprite sprite)
{
    switch (sprite) {
    case Sprite::allyLeft: return {164, 411, 64};
    case Sprite::allyMiddle: return {296, 411, 64};
    case Sprite::allyRight: return {362, 411, 64};
    case Sprite::hostileLeft: return {200, 543, 64};
    case Sprite::hostileMiddle: return {266, 477, 64};
    case Sprite::hostileRight: return {2, 543, 64};
    case Sprite::heavyLeft: return {2, 873, 64};
    case Sprite::heavyMiddle: return {68, 741, 64};
    case Sprite::heavyRight: return {2, 741, 64};
    case Sprite::secondStation: return {102, 202, 48};
    case Sprite::minuteCannon: return {75, 2, 48};
    case Sprite::shipyard: return {52, 252, 48};
    case Sprite::gravityCore: return {452, 152, 48};
    }
    // Reached only for a value outside the enumeration. The empty cell then fails the containment
    // test in spriteImages().
    return {0, 0, 0};
}

const QHash<SpaceRageSortieFace::Sprite, Image>& SpaceRageSortieFace::spriteImages()
{
    // The lambda runs once, on the first call, and its result is kept. Without a sheet the table
    // stays empty for the life of the program, and drawSprite uses the marker for every sprite.
    static const QHash<Sprite, Image> images = [] {
        QHash<Sprite, Image> cut;
        const std::optional<Image>& sheet = spriteSheet();
        if (!sheet)
            return cut;
        for (Sprite s : allSprites) {
            const Cell c = cell(s);
            const QRect rect(c.x, c.y, c.size, c.size);
            // A cell that does not lie wholly on the sheet cannot be cut.
            if (!sheet->qtImage().rect().contains(rect))
                continue;
            // A failed cut is left out of the table rather than stored as a null image, because
            // drawSprite decides by presence alone.
            const Image sprite = sheet->cropped(rect);
            if (!sprite.isNull())
                cut.insert(s, sprite);
        }
        return cut;
    }();
    return images;
}

// Turns a number into a scattered value between 0 and 1. The same input gives the same output, so
// stars and ships keep their traits from frame to frame without being stored.
double SpaceRageSortieFace::unitHash(double v)
{
    return fract(std::sin(12.9898 * v + 78.233) * 43758.5453);
}

double SpaceRageSortieFace::hostileBearing(Date date, bool useUTC)
{
    const ClockTime t(date, useUTC);
    // The direction of an hour hand with 0 pointing right: twelve o'clock gives -pi / 2, three
    // gives 0 and six gives pi / 2. It counts whole seconds only.
    return ((t.second / 60.0 + t.minute) / 60.0 + (t.hour % 12)) / 12.0 * 2 * pi - pi / 2;
}

double SpaceRageSortieFace::dayRemainingFraction(Date date, bool useUTC)
{
    const Reading r = reading(date, useUTC);
    const double d = 3600.0 * r.hour + 60.0 * r.minute + r.second;
    // Falls from 1 at midnight towards 0 at the day's end: at 18:00 it is 1 - 64800 / 86400 =
    // 0.25.
    return std::clamp(1 - d / 86400.0, 0.0, 1.0);
}

QString SpaceRageSortieFace::doctrine(int minute)
{
    // The tests run in rising order, each relying on the ones before it, so minute 15 is already
    // INTERCEPT. The last band starts at 58, the same minute at which render begins the siege.
    if (minute < 15)
        return QStringLiteral("PATROL");
    if (minute < 30)
        return QStringLiteral("INTERCEPT");
    if (minute < 45)
        return QStringLiteral("FLEET ENGAGEMENT");
    if (minute < 50)
        return QStringLiteral("CAPITAL ARRIVAL");
    if (minute < 58)
        return QStringLiteral("SIEGE CLIMAX");
    return QStringLiteral("GRAVITY SIEGE");
}

double SpaceRageSortieFace::theaterSeed(Date date, bool useUTC)
{
    const Reading r = reading(date, useUTC);
    // Each part has its own decimal places, so every hour of the calendar has its own number:
    // month 3, day 5, hour 14 adds 30514 to the year's millions. The arrangement of the wave
    // therefore changes on the hour.
    return 1000000.0 * r.year + 10000.0 * r.month + 100.0 * r.day + r.hour;
}

SpaceRageSortieFace::Fleet SpaceRageSortieFace::fleet(double W, double H)
{
    const double m = std::min(W, H);
    int total = 48;
    // Both limits must be met for a larger fleet: 1920 by 1080 gets 72 ships, 2400 by 1000 gets 96
    // for its wide shape, and smaller canvases keep 48.
    if (m >= 620 && W >= 760)
        total = W / H > 2.15 ? 96 : 72;
    const int tracers = (m >= 620 && W >= 760) ? 48 : 32;
    // Taking the larger share as the remainder makes the two add up to the total: 48 splits into
    // 16 and 32.
    return {total / 3, total - total / 3, tracers};
}

double SpaceRageSortieFace::spriteUnit(double W, double H)
{
    // One twentieth of the shorter side, held at 22 below a side of 440 and at 52 above 1040.
    // Nearly every radius and sprite size in render is a multiple of it.
    return std::clamp(0.05 * std::min(W, H), 22.0, 52.0);
}

double SpaceRageSortieFace::edgeDistance(double a, double W, double H)
{
    // Measures from the centre to a frame 30 outside the canvas. The ray leaves through whichever
    // wall it meets first, hence the smaller of two distances; on 1000 by 600, angle 0 gives 530.
    const double X = W / 2 + 30, Y = H / 2 + 30;
    const double ca = std::abs(std::cos(a)), sa = std::abs(std::sin(a));
    double d = std::numeric_limits<double>::infinity();
    // Skips a wall the ray runs almost parallel to, where the division would blow up. Sine and
    // cosine cannot both be this small, so a finite distance results.
    if (ca > 0.0001)
        d = std::min(d, X / ca);
    if (sa > 0.0001)
        d = std::min(d, Y / sa);
    return d;
}

void SpaceRageSortieFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double W = size.width();
    const double H = size.height();
    if (W <= 1 || H <= 1)
        return;
    const double m = std::min(W, H);
    const PointF c(W / 2, H / 2);
    const double u = spriteUnit(W, H);
    const double seed = theaterSeed(date, env.useUTC);
    const Fleet f = fleet(W, H);
    const ClockTime clock(date, env.useUTC);
    const int hour = clock.hour, mi = clock.minute, s = clock.second;
    const double shield = dayRemainingFraction(date, env.useUTC);
    const bool still = env.reducedMotion;

    const double t = still ? 0 : date.secondsSinceReferenceDate;
    const double phi = still ? 0 : date.fractionOfSecond();
    // With reduced motion the bearing leaves out the seconds, so the wave holds still for a whole
    // minute.
    const double b = still ? (mi / 60.0 + hour % 12) / 12.0 * 2 * pi - pi / 2 : hostileBearing(date, env.useUTC);
    // The part of the current minute gone by; it drives the station, the cannon and its arc.
    const double sigma = (phi + s) / 60.0;

    // 1, 2. Sky and backdrop picture. Both depend on the canvas size alone, so each
    // drawing thread keeps the last size's picture and lays it down in one go.
    context.draw(skyFor(W, H), RectF(0, 0, W, H));
    // 3. Stars.
    for (int j = 0; j < 90; ++j) {
        const double r = 0.35 + 1.35 * unitHash(11.9 * j);
        const PointF p(unitHash(2.17 * j + 4.1) * W, unitHash(7.31 * j + 8.7) * H);
        const double twinkle = still ? 0.55 : 0.55 + 0.45 * std::sin(j + 0.0008 * t);
        context.fill(Path::circle(p, r), Shading::color(sceneCyan.withOpacity(0.12 + 0.28 * std::max(twinkle, 0.0))));
    }
    // 4. The hostile wave.
    for (int k = 0; k < f.hostiles; ++k) {
        const double q = unitHash(3.17 * k + 0.001 * seed);
        // Scatters the ships up to 0.675 radians to either side of the bearing.
        const double theta = b + 1.35 * (unitHash(8.3 * k + seed) - 0.5);
        const double E = edgeDistance(theta, W, H) + 2.4 * u;
        // Where the approach ends: seven distances from 2.25 to 3.81 units, so that ships arriving
        // do not pile up on one ring.
        const double R = (2.25 + 0.26 * (k % 7)) * u;
        // Progress from the edge (0) to the final ring (1), after which the ship starts again
        // outside. The rates make one approach last between about 208 and 455 seconds.
        const double g = still ? q : fract(q + (0.0022 + 0.0026 * unitHash(5.9 * k)) * t);
        // Eases the approach at both ends: a progress of 0.25 becomes about 0.16, while 0.5 stays
        // 0.5.
        const double S = g * g * (3 - 2 * g);
        const double rho = E + (R - E) * S;
        const double w = still ? 0 : 0.22 * u * std::sin(0.91 * k + 0.002 * t);
        // The sway is applied at right angles to the line of approach, so it does not alter the
        // ship's progress. The heading is taken afterwards, from the swayed position, so that the
        // nose still points at Earth.
        const PointF p = polar(polar(c, rho, theta), w, theta + pi / 2);
        const double psi = std::atan2(c.y() - p.y(), c.x() - p.x());
        const bool heavy = k % 11 == 0;
        int frame = 0;  // -1 left, 0 middle, +1 right
        if (!still) {
            // A slow sine picks the banked frames; between -0.35 and 0.35 the level one is used.
            const double beta = std::sin(1.7 * k + 0.004 * t);
            frame = beta < -0.35 ? -1 : beta > 0.35 ? 1 : 0;
        }
        const Sprite sprite = heavy ? (frame < 0 ? Sprite::heavyLeft : frame > 0 ? Sprite::heavyRight : Sprite::heavyMiddle)
                                    : (frame < 0 ? Sprite::hostileLeft
                                                 : frame > 0 ? Sprite::hostileRight : Sprite::hostileMiddle);
        // Ships grow from 0.48 of their size to full size as they close in.
        drawSprite(context, sprite, p, psi + pi / 2, (0.48 + 0.52 * S) * (heavy ? 1.05 : 0.62) * u,
                   heavy ? Color::systemRed() : Color::systemGreen());
    }
    // 5. Tracers.
    if (!still) {
        arcade::glowLayer(context, [&](GraphicsContext& layer) {
            for (int i = 0; i < f.tracers; ++i) {
                const double a = b + 1.5 * (unitHash(4.7 * i) - 0.5);
                // A crossing takes between about 3.3 and 7.1 seconds and then repeats from its
                // start.
                const double p = fract(unitHash(9.73 * i + seed) + (0.14 + 0.16 * unitHash(2.7 * i)) * t);
                const double Et = edgeDistance(a, W, H);
                double d, sign;
                Color colour;
                // Two tracers in three fly inwards and stop 1.35 units from the centre; the third
                // starts at 2 units and flies out. The sign puts the tail behind the head in
                // either case: for an inward shot it lies farther out.
                if (i % 3 != 0) {
                    d = Et + (1.35 * u - Et) * p;
                    sign = -1;
                    colour = sceneRed;
                } else {
                    d = 2 * u + (Et - 2 * u) * p;
                    sign = 1;
                    colour = i % 2 == 0 ? sceneCyan : sceneAmber;
                }
                const PointF head = polar(c, d, a);
                const PointF tail = polar(head, -sign * 0.52 * u, a);
                arcade::strokeSegment(layer, tail, head,
                                      Shading::linearGradient(Gradient(QList<Color>{colour.withOpacity(0),
                                                                                    colour.withOpacity(0.82),
                                                                                    Color::white()}),
                                                              tail, head),
                                      i % 7 == 0 ? 3.5 : 1.5);
            }
        });
    }
    // 6. Orbit rings.
    const double ringWidth = std::max(0.02 * u, 1.0);
    // The rings double as tracks: the second station runs on 2 units, the minute cannon and
    // shipyard on 3, and the shield arc lies on 4.
    context.stroke(Path::circle(c, 2 * u), Shading::color(sceneCyan.withOpacity(0.12)), ringWidth);
    context.stroke(Path::circle(c, 3 * u), Shading::color(sceneAmber.withOpacity(0.12)), ringWidth);
    context.stroke(Path::circle(c, 4 * u), Shading::color(sceneCyan.withOpacity(0.08)), ringWidth);
    // 7. Shield.
    {
        // With the shield equal to the part of the day left, the colour changes to amber shortly
        // after 08:00 and to red shortly after 16:00.
        const Color colour = shield > 0.66 ? sceneCyan : shield > 0.33 ? sceneAmber : sceneRed;
        Path arc;
        // The arc starts at twelve and spans the remaining part of the day, so at noon it covers
        // half the ring.
        arc.addArc(c, 4 * u, -pi / 2, 2 * pi * shield - pi / 2, false);
        context.stroke(arc, Shading::color(colour.withOpacity(0.82)), roundStroke(std::max(0.045 * u, 1.6)));
    }
    // 8. Command pulse.
    const double alphaS = 2 * pi * sigma - pi / 2;
    // Goes round once a minute, facing outwards.
    drawSprite(context, Sprite::secondStation, polar(c, 2 * u, alphaS), alphaS + pi / 2, 0.58 * u, sceneCyan);
    // 9. Minute cannon and its seconds arc.
    const double alphaM = 2 * pi * (mi + sigma) / 60 - pi / 2;
    // Adding sigma lets the cannon creep between minutes instead of jumping. The point is kept
    // because the small arc below is centred on it.
    const PointF pm = polar(c, 3 * u, alphaM);
    drawSprite(context, Sprite::minuteCannon, pm, alphaM + pi / 2, 0.7 * u, sceneAmber);
    {
        Path arc;
        arc.addArc(pm, 0.24 * u, -pi / 2, 2 * pi * sigma - pi / 2, false);
        context.stroke(arc, Shading::color(sceneAmber.withOpacity(0.72)), std::max(0.025 * u, 1.0));
    }
    // 10. Shipyard, opposite the cannon.
    const double alphaY = alphaM + pi;
    drawSprite(context, Sprite::shipyard, polar(c, 3 * u, alphaY), alphaY + pi / 2, 0.62 * u, sceneCyan.withOpacity(0.8));
    // 11. Earth.
    const Path earth = Path::circle(c, u);
    // Filled first so that there is a globe even when no map picture is available.
    context.fill(earth, Shading::color(earthNight));
    if (const auto& map = earthImage()) {
        const Reading r = reading(date, env.useUTC);
        const double ds = 3600.0 * r.hour + 60.0 * r.minute + r.second;
        // In motion the globe turns once in 180 seconds, plus one turn a day; with reduced motion
        // only the time of day places it, to the minute.
        const double Phi = still ? (60.0 * r.hour + r.minute) / 1440.0 : t / 180.0 + ds / 86400.0;
        const double o = fract(Phi) * 4 * u;
        context.drawLayer([&](GraphicsContext& layer) {
            layer.clip(earth);
            // The map is 4 units wide and slides left by up to that much. The second copy joins on
            // at the right, so the 2 unit wide disc stays covered at any offset and the wrap shows
            // no gap.
            const RectF rect(c.x() - 2 * u - o, c.y() - u, 4 * u, 2 * u);
            layer.draw(*map, rect);
            layer.draw(*map, rect.translated(4 * u, 0));
        });
    }
    context.fill(earth, Shading::radialGradient(
                            Gradient(QList<Gradient::Stop>{{Color::white().withOpacity(0.17), 0},
                                                           {shade.withOpacity(0.2), 0.48},
                                                           {Color::black().withOpacity(0.92), 1}}),
                            PointF(c.x() - 0.38 * u, c.y() - 0.38 * u), 0.04 * u, 1.35 * u));
    context.stroke(earth, Shading::color(Color::cyan().withOpacity(0.38)), std::max(0.025 * u, 1.0));
    // 12. Year marker.
    {
        const Reading r = reading(date, env.useUTC);
        // Subtracting 1 puts the first day of the year at twelve o'clock.
        const double alphaD = 2 * pi * (r.dayOfYear - 1) / r.daysInYear - pi / 2;
        Path marks;
        const double w = 0.036 * u, h = 0.07 * u;
        // Three small marks form a shallow V, the middle one lying 0.08 units nearer to Earth.
        for (const auto& [radius, offset] : {std::pair{4.5, -0.035}, std::pair{4.42, 0.0}, std::pair{4.5, 0.035}}) {
            const PointF p = polar(c, radius * u, alphaD + offset);
            marks.addRect(RectF(p.x() - w / 2, p.y() - h / 2, w, h));
        }
        context.fill(marks, Shading::color(yearMark.withOpacity(0.62)));
    }
    // 13. Defenders, all facing the wave.
    {
        // The share of the way each defender is pulled towards the bearing, rising from 0.34 on
        // the hour to 0.48 at half past, so the fleet gathers as the hour goes on.
        const double spread = 0.34 + 0.28 * mi / 60.0;
        for (int k = 0; k < f.defenders; ++k) {
            const int ring = k % 3 + 2;
            // Odd and even ships drift in opposite directions, and more slowly on the outer rings.
            const double drift = still ? 0 : (k % 2 == 1 ? 1 : -1) * 0.018 * t / ring;
            const double base = 2 * pi * k / f.defenders + drift;
            // Works out the shorter signed turn from base to b, between -pi and pi. fmod keeps the
            // sign of its input, hence the correction: with b = -pi / 2 and base = pi it gives -pi
            // / 2, then 3 * pi / 2, and finally pi / 2.
            double delta = std::fmod(b - base + pi, 2 * pi);
            if (delta < 0)
                delta += 2 * pi;
            delta -= pi;
            const double angle = base + spread * delta;
            // Shifts successive groups of three in, not at all or out by 0.08 units to loosen the
            // rings.
            const double radius = ring * u + 0.08 * u * ((k / 3) % 3 - 1);
            Sprite sprite = Sprite::allyMiddle;
            if (!still) {
                const double beta = std::sin(1.3 * k + 0.006 * t);
                sprite = beta < -0.35 ? Sprite::allyLeft : beta > 0.35 ? Sprite::allyRight : Sprite::allyMiddle;
            }
            drawSprite(context, sprite, polar(c, radius, angle), b + pi / 2, (k % 9 == 0 ? 0.78 : 0.5) * u,
                       Color::systemBlue());
        }
    }
    // 14. The gravity siege of the hour's last two minutes.
    if (mi >= 58) {
        // Runs from 0 at minute 58 to 1 at the full hour: 59:30 gives 0.75. With reduced motion it
        // takes only the values 0 and 0.5.
        const double h = std::clamp(0.5 * (mi - 58 + (still ? 0.0 : (s + phi) / 60.0)), 0.0, 1.0);
        const double S = h * h * (3 - 2 * h);
        const double start = edgeDistance(b, W, H) + 2.8 * u;
        // The eased progress brings the formation from beyond the edge to 5.7 units from Earth,
        // along the bearing.
        const PointF P = polar(c, start + (5.7 * u - start) * S, b);
        const double g = still ? std::min(std::floor(4 * h) / 4, 1.0) : h;
        const double rho = (2.2 + 1.25 * g) * u;
        arcade::glowLayer(context, [&](GraphicsContext& layer) {
            arcade::radialGlow(layer, P, rho, {glowCore.withOpacity(0.95), glowViolet.withOpacity(0.18 * g),
                                               Color::cyan().withOpacity(0)});
        });
        const double F = (1.2 + 1.25 * S) * u;
        // Subtracting pi / 2 turns the ship to face inwards, against the defenders, which face b.
        // The two flankers below sit at right angles to the bearing on either side.
        drawSprite(context, Sprite::heavyMiddle, P, b - pi / 2, F, Color::systemRed());
        for (int side : {-1, 1})
            drawSprite(context, side < 0 ? Sprite::heavyLeft : Sprite::heavyRight, polar(P, side * 0.72 * u, b + pi / 2),
                       b - pi / 2, 0.62 * F, Color::systemRed().withOpacity(0.88));
        // Sits behind the large ship as seen from Earth and makes six turns during the two
        // minutes.
        drawSprite(context, Sprite::gravityCore, polar(P, 0.44 * u, b), still ? 2 * pi * h : 12 * pi * h, 0.38 * F,
                   Color::purple());
        if (mi == 59 && s >= 50 && !still) {
            const double e = (phi + s - 50) / 10.0;
            // The beam swells and fades over the last ten seconds of the hour: nothing at 59:50,
            // full strength at 59:55 and gone again on the hour. This value sets both the beam's
            // width and the size of the flash over Earth.
            const double A = std::sin(pi * std::min(e, 1.0));
            if (A > 0) {
                arcade::glowLayer(context, [&](GraphicsContext& layer) {
                    arcade::strokeSegment(layer, P, c,
                                          Shading::linearGradient(Gradient(QList<Color>{Color::purple().withOpacity(0),
                                                                                        Color::white(), Color::cyan()}),
                                                                  P, c),
                                          (0.08 + 0.16 * A) * u);
                    layer.fill(Path::circle(c, A * u), Shading::color(Color::white().withOpacity(0.34 * A)));
                });
            }
        }
    }
    // 15. Heads-up display.
    const double pad = std::max(0.025 * m, 14.0);
    // Text sizes follow the shorter side within limits that keep them readable: a side of 720
    // gives 12.24 here and 25.92 for the time.
    const double small = std::clamp(0.017 * m, 11.0, 16.0);
    const double big = std::clamp(0.036 * m, 20.0, 30.0);
    context.draw(Text(clock.timeString(env.twelveHour))
                     .font(Font::system(big, FontWeight::bold, FontDesign::monospaced))
                     .foregroundColor(sceneCyan),
                 PointF(pad, H - pad - small - 0.45 * big), UnitPoint::leading());
    const int n = int(std::round(100 * shield));
    QString status = doctrine(mi) + QStringLiteral(" \u00B7 SHIELD ") + QString::number(n) + QLatin1Char('%');
    // A narrow canvas leaves out the fleet counts to keep the line short.
    if (W >= 620)
        status += QStringLiteral(" \u00B7 BLUE ") + QString::number(f.defenders) + QStringLiteral(" / RED ")
            + QString::number(f.hostiles);
    context.draw(Text(status)
                     .font(Font::system(small, FontWeight::semibold, FontDesign::monospaced))
                     .tracking(0.08 * small)
                     .foregroundColor(sceneCyan.withOpacity(0.66)),
                 PointF(pad, H - pad), UnitPoint::leading());
    // The art here is our own: the sprites, backdrop and Earth map are drawn by a
    // tool in this repository, so the credit says so.
    const QString credit = W < 720 ? QStringLiteral("ORIGINAL ART \u00B7 GENERATED EARTH")
                                   : QStringLiteral("ORIGINAL SPRITE AND BACKDROP ART \u00B7 GENERATED EARTH MAP");
    // Anchored by its top right corner, so a longer text grows to the left and stays inside the
    // margin.
    context.draw(Text(credit)
                     .font(Font::system(std::max(0.7 * small, 8.0), FontWeight::medium, FontDesign::monospaced))
                     .tracking(0.7)
                     .foregroundColor(Color::white().withOpacity(0.42)),
                 PointF(W - pad, pad), UnitPoint::topTrailing());
}

} // namespace horvex
