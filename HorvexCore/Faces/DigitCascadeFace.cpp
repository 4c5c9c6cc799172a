#include "Faces/DigitCascadeFace.h"

#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace horvex {

namespace {

struct Reel {
    int digit;
    int group;
    double period;  // seconds after which this digit changes
};

// How long a reel takes to ease into place after its digit changes.
constexpr double settleSeconds = 0.42;

template <size_t Slot>
struct ReelTag {};
using ReelKey = std::tuple<int, double, QRgb>;
using KeptReel = void (*)(GraphicsContext&, QSizeF, QRectF, const ReelKey&,
                          const std::function<void(GraphicsContext&)>&);
constexpr std::array<KeptReel, 8> keptReel{
    &drawStillLayer<ReelTag<0>, ReelKey>, &drawStillLayer<ReelTag<1>, ReelKey>, &drawStillLayer<ReelTag<2>, ReelKey>,
    &drawStillLayer<ReelTag<3>, ReelKey>, &drawStillLayer<ReelTag<4>, ReelKey>, &drawStillLayer<ReelTag<5>, ReelKey>,
    &drawStillLayer<ReelTag<6>, ReelKey>, &drawStillLayer<ReelTag<7>, ReelKey>,
};

} // namespace

const QList<FacePalette>& DigitCascadeFace::palettes()
{
    static const QList<FacePalette> list{
        FacePalette{QStringLiteral("cascade"), QStringLiteral("Cascade"), Color::rgb255(138, 168, 255), Color::white(),
                    Color::rgb255(7, 6, 12), Color::white(1, 0.16), false},
        FacePalette::mono(),
        FacePalette::bio(),
    };
    return list;
}

const std::array<Color, 3>& DigitCascadeFace::groupColors()
{
    static const std::array<Color, 3> colors{Color::rgb255(255, 122, 138), Color::rgb255(125, 240, 208),
                                             Color::rgb255(138, 168, 255)};
    return colors;
}

const FaceDescriptor& DigitCascadeFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("digit-cascade"), QStringLiteral("Digit Cascade"),
        QStringLiteral("Hours, minutes and seconds as vertical reels: the live digit snaps into a sharp focal band, "
                       "neighbours blur into depth."),
        {}, {}, palettes(), FaceThemeBehavior::custom, FaceCadence::continuous, WidgetTier::medium);
    return d;
}

void DigitCascadeFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double W = size.width();
    const double H = size.height();
    if (!isDrawable(size))
        return;

    const FacePalette& palette = env.palette;
    context.fill(Path(RectF(0, 0, W, H)), Shading::color(palette.background));

    const ClockTime t(date, env.useUTC);
    const double fraction = date.fractionOfSecond();
    // Seconds of the day with their fraction, always on the 24-hour clock: the
    // reels' timing does not depend on how the hour is shown.
    const double T = fraction + t.second + 60.0 * t.minute + 3600.0 * t.hour;

    const int hour = t.displayHour(env.twelveHour);
    const std::array<Reel, 6> reels{{
        {hour / 10, 0, 36000},
        {hour % 10, 0, 3600},
        {t.minute / 10, 1, 600},
        {t.minute % 10, 1, 60},
        {t.second / 10, 2, 10},
        {t.second % 10, 2, 1},
    }};
    // Eight slots: two reels, a colon, two reels, a colon, two reels.
    constexpr std::array<int, 8> slotReels{0, 1, -1, 2, 3, -1, 4, 5};

    const double s = std::min(0.26 * H, W / 9);
    const double c = 1.2 * s;
    const double u = 0.66 * c;
    const double cy = H / 2;
    const double x0 = (W - 8 * s) / 2 + s / 2;

    const Font focalFont = Font::system(u, FontWeight::semibold, FontDesign::serif);
    const Font neighbourFont = Font::system(u, FontWeight::light, FontDesign::serif);
    const Color bandColor = palette.text.withOpacity(0.12);

    for (size_t v = 0; v < slotReels.size(); ++v) {
        const double x = x0 + double(v) * s;
        if (slotReels[v] < 0) {
            // The colons are part of the time read: quieter than the digits, still read.
            context.draw(Text(QStringLiteral(":"))
                             .font(Font::system(0.8 * u, FontWeight::light, FontDesign::serif))
                             .foregroundColor(palette.text.withOpacity(0.4)),
                         PointF(x, cy - 0.06 * c));
            continue;
        }
        const Reel& reel = reels[size_t(slotReels[v])];
        const Color groupColor = groupColors()[size_t(reel.group)];
        const double phase = std::fmod(T, reel.period);
        double settle = 1;
        if (!env.reducedMotion) {
            const double q = std::min(phase / settleSeconds, 1.0);
            settle = 1 - std::pow(1 - q, 3);
        }
        // Right after a change the reel sits one row low and slides up.
        const double offset = (1 - settle) * c;

        const QRectF windowRect(x - 0.62 * c, cy - 1.5 * c, 1.24 * c, 3 * c);
        const auto drawReel = [&](GraphicsContext& target) {
        target.drawLayer([&](GraphicsContext& window) {
            window.clip(Path(windowRect));
            for (int k = -2; k <= 2; ++k) {
                const int digit = ((reel.digit + k) % 10 + 10) % 10;
                const QString label = QString::number(digit);
                const double y = cy + k * c + offset;
                const double dist = std::abs(y - cy);
                if (dist < 0.5 * c) {
                    window.drawLayer([&](GraphicsContext& focal) {
                        focal.addFilter(Filter::shadow(groupColor.withOpacity(0.55), 0.42 * u));
                        focal.draw(Text(label).font(focalFont).foregroundColor(groupColor), PointF(x, y));
                    });
                    continue;
                }
                const double alpha = std::max(0.0, 0.7 * (1 - dist / (1.9 * c)));
                if (alpha <= 0.02)
                    continue;
                // The digits above and below the band only show the reel turning: the time is
                // the digits in the band.
                window.drawLayer([&](GraphicsContext& depth) {
                    depth.addFilter(Filter::blur(std::min(2.6 * dist / c, 3.2)));
                    depth.translateBy(x, y);
                    depth.scaleBy(0.78, 0.78);
                    depth.draw(
                        Text(label).font(neighbourFont).foregroundColor(palette.text.withOpacity(alpha)).ornament(),
                        PointF(0, 0));
                });
            }
        });
        };
        // A reel at rest shows the same picture until its digit changes: kept
        // per slot, and drawn afresh only while it slides (through the same
        // picture, so a sliding reel and a resting one match to the pixel).
        keptReel[v](context, size, windowRect, ReelKey{reel.digit, offset, palette.text.toQColor().rgba()}, drawReel);

        // The focal band's two edges, over the reel.
        Path band;
        for (const double edge : {cy - 0.5 * c, cy + 0.5 * c}) {
            band.move(PointF(x - 0.5 * c, edge));
            band.addLine(PointF(x + 0.5 * c, edge));
        }
        context.stroke(band, Shading::color(bandColor), 1);
    }
}

} // namespace horvex
