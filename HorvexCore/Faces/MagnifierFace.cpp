/*
 * Draws hours, minutes and seconds as three sliding rows of numerals, each with a lens at its
 * middle. The date is turned into one fractional position per tape, which is then eased and used
 * for both the small labels and the enlarged ones, so the two stay in step. Positions may run up
 * to the modulus, and labels wrap there, which makes the passage from 59 to 00 look like any other
 * step. Nothing is carried over from one frame to the next.
 */
#include "Faces/MagnifierFace.h"

#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace horvex {

const QList<FacePalette>& MagnifierFace::palettes()
{
    static const QList<FacePalette> list{FacePalette::paper(), FacePalette::inverse(), FacePalette::sky(),
                                         FacePalette::mono()};
    return list;
}

const FaceDescriptor& MagnifierFace::descriptor()
{
    static const FaceDescriptor d(QStringLiteral("magnifier"), QStringLiteral("Magnifier"),
                                  QStringLiteral("Tiny numeral tapes scroll past magnifying lenses; the live hour, "
                                                 "minute and second ride enlarged under the glass."),
                                  {}, {}, palettes(), FaceThemeBehavior::custom, FaceCadence::continuous,
                                  WidgetTier::medium);
    return d;
}

MagnifierFace::Positions MagnifierFace::positions(Date date, bool useUTC, bool reducedMotion)
{
    // Each tape rests on its value and moves only into the next one, in the
    // closing part of the second in which that value ends: the lens reads the
    // time all the while, rather than drifting off it as the step goes by.
    const ClockTime t(date, useUTC);
    const double f = reducedMotion ? 0.0 : date.fractionOfSecond();
    // At 10:59:59.85 the move is (0.85 - 0.7) / 0.3 = 0.5, so seconds and minutes stand at 59.5
    // and hours at 10.5. Minutes join in only during second 59, and hours only in the last second
    // of the hour. Reduced motion makes f zero, so the tapes jump from value to value.
    const double move = std::clamp((f - (1 - stepLength)) / stepLength, 0.0, 1.0);
    Positions p;
    p.seconds = t.second + move;
    p.minutes = t.minute + (t.second == 59 ? move : 0.0);
    p.hours = t.hour + (t.second == 59 && t.minute == 59 ? move : 0.0);
    return p;
}

// Squares only the fraction: 59.5 becomes 59.25 and 59.8 becomes 59.64. Whole positions are
// unchanged, so tapes at rest stay exactly centred.
double MagnifierFace::eased(double p)
{
    const double whole = std::floor(p);
    const double part = p - whole;
    return whole + part * part;
}

long long MagnifierFace::centreIndex(double q)
{
    return std::llround(q);  // halves away from zero
}

namespace {

// The ink is fixed, not taken from the palette, because the glass is pale on dark palettes too.
const Color& lensInk()
{
    static const Color c = Color::rgb255(34, 32, 24);
    return c;
}

const Color& lensRim()
{
    static const Color c = Color::rgb255(122, 106, 72);
    return c;
}

QString label(long long index, int modulus)
{
    // The remainder of a negative number is negative in C++, so the modulus is added and taken
    // again: -3 on a tape of 60 gives "57", and 61 gives "01".
    return QString::asprintf("%02lld", ((index % modulus) + modulus) % modulus);
}

Path circle(PointF centre, double radius)
{
    return Path::ellipse(RectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
}

// Layers go down in order: small labels, the faint track line, the glass with its large labels,
// then the rim. Sizes follow the shorter side: at 400 points the pitch is 54 and the lens radius
// 35.2.
void drawTape(GraphicsContext& context, SizeF size, int modulus, double y, double position, Color text)
{
    const double w = size.width();
    const double M = std::min(w, size.height());
    const double q = MagnifierFace::eased(position);
    const long long c0 = MagnifierFace::centreIndex(q);
    const double d = 0.135 * M;
    const double R = 0.088 * M;
    const double fadeLength = 0.14 * M;
    const double x0 = w / 2;

    const Font tapeFont = Font::system(0.03 * M, FontWeight::semibold, FontDesign::monospaced);
    // Labels away from the edges share one opacity and never overlap (the
    // pitch is several label widths), so they are drawn opaque on one layer
    // laid down at that opacity, which costs far less than translucent type.
    // The fading ones near the edges are drawn one by one.
    struct Label {
        long long index;
        double x;
        double fade;
    };
    std::vector<Label> steady, fading;
    for (long long c = c0 - 8; c <= c0 + 8; ++c) {
        const double x = x0 + (double(c) - q) * d;
        // Small labels under the lens are left out because the glass is slightly translucent and
        // they would show through behind the large ones.
        if (x < -d || x > w + d || std::abs(x - x0) < 0.95 * R)
            continue;
        // Share of full opacity by distance to the nearer side: with M = 400, a label 28 points in
        // gets 28 / 56 = 0.5 and is drawn at 0.21.
        const double e = std::min(std::min(x, w - x) / fadeLength, 1.0);
        if (e <= 0.02)
            continue;
        (e >= 1 ? steady : fading).push_back({c, x, e});
    }
    if (!steady.empty()) {
        const Color full = text.withOpacity(0.42);
        context.drawLayer([&](GraphicsContext& group) {
            // Set on the outer context so that it applies to the inner layer as a whole; the
            // labels inside drop their own opacity, or it would count twice.
            group.setOpacity(full.opacity);
            group.drawLayer([&](GraphicsContext& layer) {
                for (const Label& l : steady)
                    layer.draw(Text(label(l.index, modulus))
                                   .font(tapeFont)
                                   .foregroundColor(Color(full.red, full.green, full.blue)),
                               PointF(l.x, y), UnitPoint::center());
            });
        });
    }
    for (const Label& l : fading)
        context.draw(Text(label(l.index, modulus)).font(tapeFont).foregroundColor(text.withOpacity(0.42 * l.fade)),
                     PointF(l.x, y), UnitPoint::center());

    Path track;
    track.move(PointF(0, y));
    track.addLine(PointF(w, y));
    context.stroke(track, Shading::color(text.withOpacity(0.06)), 1);

    const PointF centre(x0, y);
    const Path lens = circle(centre, R);
    context.drawLayer([&](GraphicsContext& glass) {
        glass.clip(lens);
        glass.fill(Path::rect(RectF(x0 - R, y - R, 2 * R, 2 * R)),
                   Shading::radialGradient(Gradient(QList<Gradient::Stop>{
                                               {Color::white().withOpacity(0.95), 0},
                                               {Color::rgb255(236, 240, 238, 0.9), 0.7},
                                               {Color::rgb255(205, 214, 212, 0.85), 1},
                                           }),
                                           PointF(x0 - 0.3 * R, y - 0.35 * R), 0.1 * R, R));
        const Font lensFont = Font::system(0.92 * R, FontWeight::bold, FontDesign::monospaced);
        for (long long c = c0 - 2; c <= c0 + 2; ++c) {
            // The pitch under the glass is 1.9 R against d outside, about 1.24 times as wide, so
            // the large labels also slide faster. Halfway through a step, two of them sit 0.95 R
            // either side of the centre.
            const double x = x0 + (double(c) - q) * 1.9 * R;
            const ResolvedText text = glass.resolve(Text(label(c, modulus)).font(lensFont).foregroundColor(lensInk()));
            // A label wholly beyond the glass is clipped away: skip laying out
            // its large glyphs at all.
            if (std::abs(x - x0) - text.measure().width() / 2 >= R)
                continue;
            glass.draw(text, PointF(x, y), UnitPoint::center());
        }
    });
    // Drawn outside the clipped layer, so the full width shows, from 0.92 R to 1.08 R. The pale
    // ring that follows overlaps its inner edge.
    context.stroke(lens, Shading::color(lensRim()), 0.16 * R);
    context.stroke(circle(centre, 0.92 * R), Shading::color(Color::white().withOpacity(0.6)), 0.06 * R);
}

} // namespace

void MagnifierFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double w = size.width();
    const double h = size.height();
    const FacePalette& palette = env.palette;
    context.fill(Path::rect(RectF(0, 0, w, h)), Shading::color(palette.background));

    const Positions p = positions(date, env.useUTC, env.reducedMotion);
    // Rows are 0.2 h apart, while a lens with its rim is at most 0.19 h across, so neighbouring
    // lenses do not touch.
    drawTape(context, size, 24, 0.3 * h, p.hours, palette.text);
    drawTape(context, size, 60, 0.5 * h, p.minutes, palette.text);
    drawTape(context, size, 60, 0.7 * h, p.seconds, palette.text);
}

} // namespace horvex
