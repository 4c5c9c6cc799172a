/*
 * Supplies arcade faces with repeatable pseudo-random numbers, a date line and small drawing
 * helpers. The functions keep no state between calls: equal inputs give equal numbers, which lets
 * a face recompute its scatter for each frame instead of storing it.
 */
#include "Faces/ArcadeKit.h"

#include "Faces/FaceMath.h"
#include "Model/ClockTime.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>

namespace horvex::arcade {

double arcadeHash(long long i, double a, double b)
{
    return sineHash((double(i) * a + b) * 12.9898 + 78.233);
}

std::uint64_t splitmix(std::uint64_t x)
{
    // Adding the constant first keeps an input of 0 from passing through the shifts and
    // multiplications as 0.
    std::uint64_t z = x + splitmixGamma;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double unitValue(std::uint64_t z)
{
    // The shift leaves 53 bits, which a double holds exactly, so the result stops at 1 - 2^-53 and
    // never rounds up to 1. For z = 2^63 it is 0.5.
    return double(z >> 11) * 0x1.0p-53;
}

QString arcadeDateLine(Date date, bool useUTC)
{
    static const std::array<const char*, 7> weekdays{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    static const std::array<const char*, 12> months{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Without a calendar reading the components fall back to weekday 1, month 1, day 1, year 0.
    int weekday = 1, month = 1, day = 1, year = 0;
    const double unix = date.unixSeconds();
    // Tested before the cast below, since converting a NaN or an out-of-range double to an integer
    // is undefined.
    if (std::isfinite(unix) && std::abs(unix) < 9.0e12) {
        // Rounding down matters before 1970: -0.5 becomes -1 and stays in 1969, where truncation
        // would give 0.
        const QDateTime dt = QDateTime::fromSecsSinceEpoch(qint64(std::floor(unix)), ClockTime::calendar(useUTC));
        const QDate d = dt.date();
        if (d.isValid()) {
            weekday = d.dayOfWeek() % 7 + 1;  // Qt counts Monday = 1 ... Sunday = 7
            month = d.month();
            day = d.day();
            year = d.year();
        }
    }
    const int wi = std::clamp(weekday - 1, 0, 6);
    const int mi = std::clamp(month - 1, 0, 11);
    return QString::asprintf("%s %02d %s %04d", weekdays[size_t(wi)], day, months[size_t(mi)], year);
}

double t1970(Date date)
{
    return date.unixSeconds();
}

void glowLayer(GraphicsContext& context, const std::function<void(GraphicsContext&)>& content)
{
    // The caller's blend mode is put back afterwards, so later drawing does not add light as well.
    const BlendMode previous = context.blendMode();
    context.setBlendMode(BlendMode::plusLighter);
    context.drawLayer(content);
    context.setBlendMode(previous);
}

void radialGlow(GraphicsContext& context, PointF p, double r, const QList<Color>& colors)
{
    context.fill(Path::circle(p, r), Shading::radialGradient(Gradient(colors), p, 0, r));
}

void strokeSegment(GraphicsContext& context, PointF from, PointF to, const Shading& shading, double width)
{
    Path segment;
    segment.move(from);
    segment.addLine(to);
    const StrokeStyle style = StrokeStyle::round(width);
    context.stroke(segment, shading, style);
}

void drawText(GraphicsContext& context, const QString& text, double size, FontWeight weight, double tracking,
              Color color, PointF at)
{
    context.draw(Text(text).font(Font::system(size, weight, FontDesign::monospaced)).tracking(tracking)
                     .foregroundColor(color),
                 at, UnitPoint::center());
}

} // namespace horvex::arcade
