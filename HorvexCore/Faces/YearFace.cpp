#include "Faces/YearFace.h"

#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QDateTime>

#include <algorithm>
#include <vector>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

const QString labeledVariant = u"labeled"_s;

// What the rings read of the calendar, with the fallbacks for an instant the
// calendar cannot place.
struct CalendarReading {
    int weekday = 1;      // 1 = Sunday ... 7 = Saturday
    int day = 1;
    int daysInMonth = 30;
    int week = 1;         // week of the calendar year, Monday to Sunday, 1 January in week 1
    int weeksInYear = 53;
    int month = 1;
    int dayOfYear = 1;
    int daysInYear = 365;
    int year = 0;
};

CalendarReading readCalendar(Date date, bool useUTC)
{
    CalendarReading r;
    const double unix = date.unixSeconds();
    // Beyond a few million years QDateTime gives up; the fallbacks stand then.
    if (!std::isfinite(unix) || std::abs(unix) > 1e14)
        return r;
    const QDate d = QDateTime::fromSecsSinceEpoch(qint64(std::floor(unix)), ClockTime::calendar(useUTC)).date();
    if (!d.isValid())
        return r;
    r.weekday = d.dayOfWeek() % 7 + 1;
    r.day = d.day();
    r.daysInMonth = d.daysInMonth();
    r.month = d.month();
    r.dayOfYear = d.dayOfYear();
    r.daysInYear = d.daysInYear();
    r.year = d.year();
    // Weeks of the calendar year, not of the ISO week-based year: that one
    // still counts late December's week 1 or early January's week 53 to the
    // neighbouring year, which would show a full ring on 1 January.
    const int firstWeekday = QDate(r.year, 1, 1).dayOfWeek();  // 1 = Monday
    if (firstWeekday >= 1) {
        r.week = (r.dayOfYear - 1 + firstWeekday - 1) / 7 + 1;
        r.weeksInYear = (r.daysInYear - 1 + firstWeekday - 1) / 7 + 1;
    }
    return r;
}

struct SlowRings {
    FacePalette palette;
    double week = 0, month = 0, decade = 0;
    friend bool operator==(const SlowRings&, const SlowRings&) = default;
};
struct SlowRingLayer;

int roundedPercent(double progress)
{
    return int(std::round(progress * 100));
}

} // namespace

const FaceDescriptor& YearFace::descriptor()
{
    static const FaceDescriptor d(u"year"_s, u"Year"_s, u"Ten concentric rings, from seconds out to the year."_s,
                                  {FaceVariant{u"minimal"_s, u"Minimal"_s}, FaceVariant{u"labeled"_s, u"Labeled"_s}},
                                  {},
                                  {FacePalette::daybreak(), FacePalette::bio(), FacePalette::ultraviolet(),
                                   FacePalette::sky()},
                                  FaceThemeBehavior::custom, FaceCadence::perSecond, WidgetTier::medium);
    return d;
}

QList<YearFace::Ring> YearFace::rings(Date date, bool useUTC)
{
    const ClockTime t(date, useUTC);
    const CalendarReading c = readCalendar(date, useUTC);
    const double d = double(t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
    // The week ring fills through the weeks the year touches, 53 or 54, and is
    // full only in the last of them: near empty on 1 January beside the year.
    const double week = std::min(double(c.week) / double(c.weeksInYear), 1.0);
    return {
        {u"SEC"_s, t.second / 60.0},
        {u"MIN"_s, (t.minute + t.second / 60.0) / 60.0},
        {u"HOUR"_s, (t.minute * 60.0 + t.second) / 3600.0},
        {u"DAY"_s, d},
        {u"WEEKDAY"_s, (c.weekday - 1 + d) / 7.0},
        {u"MONTH DAY"_s, (c.day - 1 + d) / c.daysInMonth},
        {u"WEEK"_s, week},
        {u"MONTH"_s, (double(c.day - 1) / c.daysInMonth + (c.month - 1)) / 12.0},
        {u"YEAR"_s, (c.dayOfYear - 1 + d) / c.daysInYear},
        {u"DECADE"_s, (double(c.dayOfYear - 1) / c.daysInYear) / 10.0 + double(((c.year % 10) + 10) % 10) / 10.0},
    };
}

void YearFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const FacePalette& palette = env.palette;
    const PointF c(size.width() / 2, size.height() / 2);
    const double R = 0.46 * std::min(size.width(), size.height());
    const double inner = 0.22 * R;
    const QList<Ring> list = rings(date, env.useUTC);
    const int n = int(list.size());
    const double step = (R - inner) / n;
    const double lw = 0.52 * step;
    constexpr double pi = std::numbers::pi;
    auto radius = [&](int i) { return (i + 0.5) * step + inner; };

    auto ringArc = [&](GraphicsContext& g, int i) {
        const double progress = list[i].progress;
        if (progress <= 0.0005)
            return;  // only the track
        Path arc;
        arc.addArc(c, radius(i), -pi / 2, (progress * 360 - 90) * pi / 180, false);
        g.stroke(arc, Shading::color(palette.accent.withOpacity(i % 2 ? 0.65 : 1.0)), StrokeStyle::round(lw));
    };
    // The tracks and the rings that move once a day (week, month, decade)
    // are kept as one picture; the rings do not overlap, so drawing the
    // others over it gives the same frame.
    const SlowRings slow{palette, list[6].progress, list[7].progress, list[9].progress};
    const double reach = R + lw;
    drawStillLayer<SlowRingLayer>(context, size, RectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach), slow,
                                  [&](GraphicsContext& g) {
        const Shading track = Shading::color(palette.text.withOpacity(0.07));
        for (int i = 0; i < n; ++i) {
            Path circle;
            circle.addArc(c, radius(i), 0, 2 * pi, false);
            g.stroke(circle, track, lw);
        }
        for (int i : {6, 7, 9})
            ringArc(g, i);
    });
    for (int i = 0; i < n; ++i)
        if (i != 6 && i != 7 && i != 9)
            ringArc(context, i);

    const ClockTime t(date, env.useUTC);
    const QString time = env.twelveHour
                             ? QString::asprintf("%d:%02d", t.displayHour(true), t.minute)
                             : QString::asprintf("%02d:%02d:%02d", t.hour, t.minute, t.second);
    context.draw(Text(time)
                     .font(Font::system(0.42 * inner, FontWeight::bold, FontDesign::monospaced))
                     .foregroundColor(palette.text.withOpacity(0.85)),
                 c, UnitPoint::center());

    if (env.variantID != labeledVariant)
        return;
    const Font labelFont = Font::system(std::max(0.42 * step, 9.0), FontWeight::semibold, FontDesign::monospaced);
    const Shading plate = Shading::color(palette.background.withOpacity(0.82));
    std::vector<ResolvedText> labels(static_cast<size_t>(n));
    double plateHeight = 0;
    for (int i = 0; i < n; ++i) {
        labels[size_t(i)] = context.resolve(
            Text(list[i].label + u' ' + QString::number(roundedPercent(list[i].progress)) + u'%')
                .font(labelFont)
                .foregroundColor(palette.text.withOpacity(0.55)));
        plateHeight = std::max(plateHeight, std::min(labels[size_t(i)].measure(QSizeF(400, 100)).height(), 100.0) + 2);
    }
    // On a small canvas the label size floor outgrows the ring step and the ten labels
    // would pile into one unreadable stack: only every k-th ring keeps its label,
    // counted from the decade inwards, so that the plates stand clear of each other.
    // Counted in floating point: on a canvas a hair wide the rings per plate pass any int.
    const double rings = step > 0 ? std::ceil(plateHeight / step - 1e-9) : n;
    const int stride = rings < n ? int(std::max(rings, 1.0)) : n;
    for (int i = n - 1; i >= 0; i -= stride) {
        const ResolvedText& label = labels[size_t(i)];
        const PointF at(c.x(), c.y() - radius(i));
        const QSizeF box = label.measure(QSizeF(400, 100));
        const double tw = std::min(box.width(), 400.0);
        const double th = std::min(box.height(), 100.0);
        context.fill(Path::roundedRect(RectF(at.x() - tw / 2 - 3, at.y() - th / 2 - 1, tw + 6, th + 2), 3), plate);
        context.draw(label, at, UnitPoint::center());
    }
}

} // namespace horvex
