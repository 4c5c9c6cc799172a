/*
 * Paints a digital clock in one pass, back to front: the background, three drifting blurred blobs,
 * the time, a capsule that fills over the minute, and the seconds. No frame state is kept;
 * positions follow from the date and the canvas size, and fixed tables supply the base colours.
 * The blobs go into a small image first, and that image is used twice: it is laid on the canvas
 * enlarged, and its pixels are read back to choose text colours that stand out. So the field has
 * to be finished before a text is coloured.
 */
#include "Faces/LuminaFace.h"

#include "Faces/FaceMath.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace horvex {

// The id does more than label a palette: render compares it with "light" to pick its bright set of
// blob, time and fill colours. Renaming that id here alone would pair the light background with
// the dark set.
const QList<FacePalette>& LuminaFace::webPalettes()
{
    static const QList<FacePalette> list{
        FacePalette{QStringLiteral("dark"), QStringLiteral("Dark"), Color::rgb255(92, 217, 255), Color::white(),
                    Color::rgb255(11, 14, 26), Color::white().withOpacity(0.1), false},
        FacePalette{QStringLiteral("light"), QStringLiteral("Light"), Color::rgb255(3, 105, 161),
                    Color::rgb255(15, 23, 42), Color::rgb255(232, 240, 250), Color::white().withOpacity(0.6), true},
    };
    return list;
}

const FaceDescriptor& LuminaFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("lumina"), QStringLiteral("Lumina"),
        QStringLiteral("Gradient-glass type over drifting colour, with a frosted capsule filling across each minute."),
        {}, {}, webPalettes(), FaceThemeBehavior::custom, FaceCadence::continuous, WidgetTier::medium);
    return d;
}

// With 45.5 seconds gone this gives 45.5 / 60 = 0.758 when smooth and 45 / 60 = 0.75 when not. The
// clamp keeps the result a valid share of the capsule's width.
double LuminaFace::fillFraction(Date date, bool useUTC, bool smooth)
{
    const ClockTime t(date, useUTC);
    const double f = smooth ? date.fractionOfSecond() : 0.0;
    return std::clamp((t.second + f) / 60.0, 0.0, 1.0);
}

namespace {

// Position is a share of the canvas's width and height, radius a share of its longer side, so the
// layout scales with the canvas. Period and phase are in seconds; the phase is added to the clock
// before dividing by the period.
struct Blob {
    double x, y, radius, period, phase;
    Color inner, outer;
};

// blobs() takes these in pairs, the first for a blob's middle and the second for its outer part,
// so the order matters.
const std::array<Color, 6>& driftColors()
{
    static const std::array<Color, 6> colors{Color::rgb255(94, 231, 223),  Color::rgb255(59, 130, 246),
                                             Color::rgb255(180, 144, 245), Color::rgb255(236, 72, 153),
                                             Color::rgb255(255, 210, 127), Color::rgb255(247, 168, 196)};
    return colors;
}

const std::array<Blob, 3>& blobs()
{
    // The three periods differ, so the blobs drift in and out of step instead of moving as one.
    // Table order is paint order: a later blob lies over an earlier one.
    static const std::array<Blob, 3> table = [] {
        const auto& c = driftColors();
        return std::array<Blob, 3>{Blob{0.14, 0.10, 0.62, 23, 0, c[0], c[1]},
                                   Blob{0.86, 0.92, 0.54, 18, -8, c[2], c[3]},
                                   Blob{0.62, 0.46, 0.42, 26, -13, c[4], c[5]}};
    }();
    return table;
}

// The colours of a drawing, by whether it is in light mode.
struct Mode {
    // Opacity at a blob's centre; the gradient falls to 0.6 of it at 0.6 of the radius and to
    // nothing at the rim. In dark mode that is 0.55, then 0.33, then 0.
    double blobOpacity;
    std::array<Color, 3> time;
    // Left and right ends of the capsule's filling; the first also tints its shadow.
    std::array<Color, 2> fill;
    Color gloss;
    Color rim;
};

const Mode& modeFor(bool light)
{
    static const Mode dark{0.55,
                           {Color::white(), Color::rgb255(94, 231, 223), Color::rgb255(180, 144, 245)},
                           {Color::rgb255(94, 231, 223), Color::rgb255(180, 144, 245)},
                           Color::white().withOpacity(0.3),
                           Color::white().withOpacity(0.22)};
    static const Mode bright{0.34,
                             {Color::rgb255(15, 23, 42), Color::rgb255(3, 105, 161), Color::rgb255(124, 58, 237)},
                             {Color::rgb255(8, 145, 178), Color::rgb255(109, 40, 217)},
                             Color::white().withOpacity(0.5),
                             Color::black().withOpacity(0.14)};
    return light ? bright : dark;
}

} // namespace

void LuminaFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();
    const double M = std::max(w, h);
    const FacePalette& palette = env.palette;
    const Mode& mode = modeFor(palette.id == QLatin1String("light"));
    const double t = date.unixSeconds();
    const RectF canvas(0, 0, w, h);

    context.fill(Path::rect(canvas), Shading::color(palette.background));

    // The blobs are soft gradients blurred by 6 % of the canvas: a field with
    // no detail finer than a few dozen points. Painting it on a canvas an eighth
    // the size and laying that on smoothly enlarged gives the same picture for a
    // small part of the cost of filling three canvas-sized gradients.
    constexpr double fieldScale = 1.0 / 8;
    // Below the cap, rounding up makes the field reach the far edge: 401 points need 51 cells,
    // which cover 408. The cap holds the image to 2048 pixels a side, and the floor of 1 keeps a
    // tiny canvas from asking for an empty image.
    const int fieldWidth = std::max(1, int(std::ceil(std::min(w, 16384.0) * fieldScale)));
    const int fieldHeight = std::max(1, int(std::ceil(std::min(h, 16384.0) * fieldScale)));
    QImage field(fieldWidth, fieldHeight, QImage::Format_ARGB32_Premultiplied);
    if (!field.isNull()) {
        field.fill(Qt::transparent);
        {
            // The enclosing block ends this context before the image is converted, drawn and read
            // below.
            GraphicsContext fieldContext(field, fieldScale);
            // On the background already, so that the enlarged field is opaque:
            // laying an opaque image down is much cheaper than blending one. The
            // field reaches a little past the canvas, and is clipped when laid on.
            fieldContext.fill(Path::rect(RectF(0, 0, fieldWidth / fieldScale, fieldHeight / fieldScale)),
                              Shading::color(palette.background));
            const double alpha = mode.blobOpacity;
            for (const Blob& blob : blobs()) {
                double cx = blob.x * w;
                double cy = blob.y * h;
                double r = blob.radius * M;
                // Under reduced motion, or with a time that is not finite, the blobs rest at their
                // table positions and sizes.
                if (!env.reducedMotion && std::isfinite(t)) {
                    // One turn of theta takes a period. The vertical swing runs at 0.8 of that
                    // rate and the radius at half, so the first blob's sideways drift repeats
                    // after 23 s, its vertical drift after 28.75 s and its size after 46 s.
                    const double theta = 2 * std::numbers::pi * (t + blob.phase) / blob.period;
                    cx += 0.06 * M * std::sin(theta);
                    cy += 0.05 * M * std::cos(0.8 * theta);
                    r *= 1 + 0.06 * std::sin(0.5 * theta);
                }
                fieldContext.drawLayer([&](GraphicsContext& soft) {
                    soft.addFilter(Filter::blur(0.06 * M));
                    soft.fill(Path::ellipse(RectF(cx - r, cy - r, 2 * r, 2 * r)),
                              Shading::radialGradient(Gradient(QList<Gradient::Stop>{
                                                          {blob.inner.withOpacity(alpha), 0},
                                                          {blob.outer.withOpacity(0.6 * alpha), 0.6},
                                                          {blob.outer.withOpacity(0), 1},
                                                      }),
                                                      PointF(cx, cy), 0, r));
                });
            }
        }
        // Dropping the alpha channel is right only where the ground painted first was opaque; a
        // translucent background has to keep it.
        if (palette.background.opacity >= 1)
            field = field.convertToFormat(QImage::Format_RGB32);
        context.drawLayer([&](GraphicsContext& clipped) {
            clipped.clip(Path::rect(canvas));
            clipped.draw(Image(field), RectF(0, 0, fieldWidth / fieldScale, fieldHeight / fieldScale));
        });
    }

    // Layout: the time over the capsule, the pair centred vertically.
    const bool landscape = w > h;
    const double F = landscape ? std::max(std::min(0.42 * h, 0.2 * w), 64.0)
                               : std::max(std::min(0.3 * h, 0.3 * w), 64.0);
    // In landscape the width always comes out as 0.4 w, since 0.42 w is larger; otherwise it is
    // 0.42 w held between 180 and 440. An 800 by 400 canvas gives F = 160, C = 320, B = 16 and G =
    // 18.
    const double A = landscape ? 0.4 * w : 440;
    const double C = std::min(A, std::max(0.42 * w, 180.0));
    const double B = std::clamp(0.05 * C, 14.0, 22.0);
    const double G = std::clamp(0.04 * h, 18.0, 40.0);
    const double T = 0.86 * F;
    // T is the height allowed for the time. With the numbers above, Y = (400 - 171.6) / 2 = 114.2
    // and the capsule's top is at 269.8. Y turns negative when the pair is taller than the canvas,
    // which then overflows equally above and below.
    const double Y = (h - (G + T + B)) / 2;
    const double x0 = w / 2 - (C + 0.6 * B + 2 * B) / 2;
    const double y0 = Y + T + G;

    // The lightest (on a light palette, the darkest) colour the drifting field lays in a box: the
    // ground a text there must read on.
    const auto hardestGround = [&](const RectF& box) {
        // Starting from the plain background gives an answer even when there is no field or the
        // box lies outside it.
        Color hardest = palette.background;
        if (field.isNull())
            return hardest;
        // Points become cells at an eighth, rounded outwards so that partly touched cells count:
        // 100 to 300 points reads cells 12 to 37. QRect's bottom and right are inclusive, hence
        // the <= in the loops, which do not run for an empty rectangle.
        const QRect cells = QRectF(box.topLeft() * fieldScale, box.size() * fieldScale).toAlignedRect().intersected(field.rect());
        const bool light = palette.background.luminance() > 0.5;
        double extreme = hardest.luminance();
        for (int y = cells.top(); y <= cells.bottom(); ++y)
            for (int x = cells.left(); x <= cells.right(); ++x) {
                const Color c = Color::fromQColor(field.pixelColor(x, y));
                const double l = c.luminance();
                if (light ? l < extreme : l > extreme) {
                    extreme = l;
                    hardest = Color(c.red, c.green, c.blue);
                }
            }
        return hardest;
    };

    const ClockTime time(date, env.useUTC);
    // The time's colours run over the field; where a bright patch of it drifts under the time,
    // each is lightened (darkened on the light palette), keeping its hue, just enough to read.
    const Text timeText = Text(time.timeString(env.twelveHour))
                              .font(Font::system(F, FontWeight::regular, FontDesign::serif).monospacedDigit());
    const QSizeF timeBox = context.resolve(timeText).measure();
    const Color timeGround = hardestGround(RectF(w / 2 - timeBox.width() / 2, Y + T / 2 - timeBox.height() / 2,
                                                 timeBox.width(), timeBox.height()));
    // The three stops are tested against one ground, the hardest in the whole time box, not the
    // patch each happens to cover.
    context.draw(timeText.foregroundStyle(Gradient(QList<Gradient::Stop>{{shadedToRead(mode.time[0], timeGround), 0.2},
                                                                               {shadedToRead(mode.time[1], timeGround), 0.58},
                                                                               {shadedToRead(mode.time[2], timeGround), 1.0}}),
                                                UnitPoint::topLeading(), UnitPoint::bottomTrailing()),
                 PointF(w / 2, Y + T / 2), UnitPoint::center());

    const Path capsule = Path::roundedRect(RectF(x0, y0, C, B), B / 2);
    context.fill(capsule, Shading::color(palette.faint));
    context.drawLayer([&](GraphicsContext& gloss) {
        gloss.clip(capsule);
        gloss.fill(capsule, Shading::linearGradient(Gradient(QList<Gradient::Stop>{{mode.gloss, 0},
                                                                                  {mode.gloss.withOpacity(0), 0.5}}),
                                                    PointF(x0, y0), PointF(x0 + C, y0 + B)));
    });
    // Stroked before the progress is filled, so the filling covers the inner half of the rim as it
    // advances.
    context.stroke(capsule, Shading::color(mode.rim), std::max(0.05 * B, 1.0));

    const double p = fillFraction(date, env.useUTC, !env.reducedMotion);
    // Leaves the capsule empty for the first 6 ms of a minute, when the minimum width below would
    // otherwise show at once.
    if (p > 0.0001) {
        // Never narrower than half the capsule's height: with C = 320 and B = 16 the filling stays
        // 8 wide until 1.5 s, then grows, reaching 240 at 45 s.
        const double Wf = std::max(C * p, B / 2);
        const Path progress = Path::roundedRect(RectF(x0, y0, Wf, B), B / 2);
        context.drawLayer([&](GraphicsContext& fill) {
            // The clip keeps the shadow, and the corners of a very short filling, inside the
            // capsule.
            fill.clip(capsule);
            fill.addFilter(Filter::shadow(mode.fill[0].withOpacity(0.4), 0.7 * B));
            // The gradient spans the full capsule, not the filled part, so a given spot keeps its
            // colour while the filling grows past it.
            fill.fill(progress, Shading::linearGradient(Gradient(QList<Color>{mode.fill[0], mode.fill[1]}),
                                                        PointF(x0, y0), PointF(x0 + C, y0)));
        });
    }

    // The seconds are the text colour faded to 0.55: faded only as far as they still read on the
    // field beside the capsule.
    const Text seconds = Text(QString::asprintf("%02d", time.second))
                             .font(Font::system(std::max(1.3 * B, 16.0), FontWeight::light).monospacedDigit());
    const QSizeF secondsBox = context.resolve(seconds).measure();
    // A gap of 0.6 B, then half of a slot 2 B wide. This must agree with the sum in x0, or capsule
    // and seconds are no longer centred together.
    const PointF secondsAt(x0 + C + 0.6 * B + B, y0 + B / 2);
    const Color secondsGround = hardestGround(RectF(secondsAt.x() - secondsBox.width() / 2, secondsAt.y() - secondsBox.height() / 2,
                                                    secondsBox.width(), secondsBox.height()));
    const Color secondsInk = opaqueEnoughToRead(palette.text.withOpacity(0.55), secondsGround);
    context.draw(seconds.foregroundColor(shadedToRead(secondsInk, secondsGround)), secondsAt, UnitPoint::center());
}

} // namespace horvex
