#include "Faces/TideFace.h"
#include "Faces/FaceMath.h"

#include "Model/ClockTime.h"
#include "Model/WeatherReading.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace horvex {

const FaceDescriptor& TideFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("tide"), QStringLiteral("Tide"),
        QStringLiteral("Harmonic tide level with fluid water, rising/falling, and high/low markers."), {}, {},
        {FacePalette::sky(), FacePalette::bio(), FacePalette::mono()}, FaceThemeBehavior::custom,
        FaceCadence::continuous, WidgetTier::small);
    return d;
}

// ---- Model ---------------------------------------------------------------------

namespace {

constexpr double twoPi = 6.283185307179586;
// Half the model's window for its turning points: seven hours either side.
constexpr double turnReach = 25200;

// The model's phase: the clock's seconds as one continuous count, so the level
// flows on through midnight. The zone's standard offset keeps the local and the
// UTC reading apart without a step at a change to or from summer time. The zone
// is looked up once per frame, as a frame evaluates the model a few hundred times.
double standardOffset(Date date, const QTimeZone& zone)
{
    const double x = date.unixSeconds();
    if (!std::isfinite(x) || std::abs(x) > 9.0e12)
        return 0;
    return zone.standardTimeOffset(QDateTime::fromSecsSinceEpoch(qint64(std::floor(x)), QTimeZone::utc()));
}

double modelPhase(Date date, const QTimeZone& zone)
{
    const double x = date.unixSeconds();
    if (!std::isfinite(x))
        return 0;
    return (x + standardOffset(date, zone)) * twoPi;
}

double levelAt(double theta)
{
    double level = 1.1 * std::sin(theta / 43200.0 + 1.9) + 3.8 * std::sin(theta / 44714.0 + 0.7);
    level += 0.6 * std::sin(theta / 80485.2);
    return level;
}

// The level's rate of change, in the same terms: its sign says rising or falling.
double slopeAt(double theta)
{
    return 1.1 / 43200.0 * std::cos(theta / 43200.0 + 1.9) + 3.8 / 44714.0 * std::cos(theta / 44714.0 + 0.7) +
        0.6 / 80485.2 * std::cos(theta / 80485.2);
}

double modelLevel(Date date, const QTimeZone& zone)
{
    return levelAt(modelPhase(date, zone));
}

// Of the turns after an instant, the most telling: one within six hours gains 2
// on its level's size; on equal scores the earlier stays.
std::optional<TideFace::TideEvent> mostTellingAhead(const QList<TideFace::TideEvent>& turns, Date after)
{
    std::optional<TideFace::TideEvent> best;
    double bestScore = 0;
    for (const TideFace::TideEvent& turn : turns) {
        if (!(turn.time > after) || !(turn.time.timeIntervalSince(after) < turnReach))
            continue;
        const double score = turn.time.timeIntervalSince(after) < 21600 ? std::abs(turn.value) + 2 : std::abs(turn.value);
        if (!best || score > bestScore) {
            best = turn;
            bestScore = score;
        }
    }
    return best;
}

} // namespace

double TideFace::tideHeight(Date date, bool useUTC)
{
    return modelLevel(date, ClockTime::calendar(useUTC));
}

bool TideFace::isRising(Date date, bool useUTC)
{
    return tideHeight(date.addingTimeInterval(60), useUTC) >= tideHeight(date, useUTC);
}

TideFace::Curve TideFace::tideCurve(Date centre, double windowHours, int samples, bool useUTC)
{
    Curve curve;
    const double half = windowHours * 0.5 * 3600.0;
    const double step = 2.0 * half / double(std::max(samples - 1, 1));
    const QTimeZone zone = ClockTime::calendar(useUTC);
    curve.points.reserve(std::max(samples, 0));
    for (int i = 0; i < samples; ++i) {
        const Date t = centre.addingTimeInterval(i * step - half);
        curve.points.append({t, modelLevel(t, zone)});
    }
    curve.current = modelLevel(centre, zone);
    return curve;
}

QList<TideFace::TideEvent> TideFace::modelTurns(Date from, Date to, bool useUTC)
{
    QList<TideEvent> turns;
    const double length = to.timeIntervalSince(from);
    // A tide turns hours apart; ten minutes between looks misses none. Beyond
    // a few days the question has no use, and is not answered.
    if (!(length > 0) || length > 7 * 86400.0)
        return turns;
    const QTimeZone zone = ClockTime::calendar(useUTC);
    const double offset = standardOffset(from, zone);
    const auto slope = [&](double t) { return slopeAt((t + offset) * twoPi); };
    const double t0 = from.unixSeconds();
    const double t1 = to.unixSeconds();
    double a = t0;
    double slopeA = slope(a);
    while (a < t1) {
        const double b = std::min(a + 600, t1);
        const double slopeB = slope(b);
        if ((slopeA > 0 && slopeB <= 0) || (slopeA < 0 && slopeB >= 0)) {
            // Halve the interval until the turn is pinned to well under a millisecond.
            double lo = a, hi = b;
            for (int i = 0; i < 24; ++i) {
                const double mid = 0.5 * (lo + hi);
                if ((slope(mid) > 0) == (slopeA > 0))
                    lo = mid;
                else
                    hi = mid;
            }
            const double t = 0.5 * (lo + hi);
            const Date when = Date::fromUnix(t);
            if (t > t0 && t < t1)
                turns.append(TideEvent{slopeA > 0 ? QStringLiteral("H") : QStringLiteral("L"), when, modelLevel(when, zone)});
        }
        a = b;
        slopeA = slopeB;
    }
    return turns;
}

std::optional<TideFace::TideEvent> TideFace::nextEvent(Date after, bool useUTC)
{
    return mostTellingAhead(modelTurns(after, after.addingTimeInterval(turnReach), useUTC), after);
}

// ---- Station -------------------------------------------------------------------

std::optional<double> TideFace::interpolatedHeight(Date date, const QList<TideData::Point>& points)
{
    if (points.isEmpty())
        return std::nullopt;
    if (date <= points.first().time)
        return points.first().heightM;
    if (date >= points.last().time)
        return points.last().heightM;
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const TideData::Point& a = points[i];
        const TideData::Point& b = points[i + 1];
        if (a.time <= date && date <= b.time) {
            const double d = b.time.timeIntervalSince(a.time);
            const double fraction = d > 0 ? date.timeIntervalSince(a.time) / d : 0.0;
            return a.heightM + fraction * (b.heightM - a.heightM);
        }
    }
    return points.last().heightM;
}

std::optional<TideFace::TideEvent> TideFace::stationNextEvent(Date after, const QList<TideData::Point>& points)
{
    if (points.size() < 5)
        return std::nullopt;
    for (qsizetype j = 1; j + 1 < points.size(); ++j) {
        if (!(points[j].time > after))
            continue;
        const double previous = points[j - 1].heightM, h = points[j].heightM, next = points[j + 1].heightM;
        if (previous < h && h >= next)
            return TideEvent{QStringLiteral("H"), points[j].time, h};
        if (previous > h && h <= next)
            return TideEvent{QStringLiteral("L"), points[j].time, h};
    }
    return std::nullopt;
}

void TideFace::addChartGridLines(Path& path, double top, double height, double left, double right)
{
    for (int k = 0; k <= 4; ++k) {
        const double y = top + k * height * 0.25;
        path.move(PointF(left, y));
        path.addLine(PointF(right, y));
    }
}

TideFace::Reading TideFace::reading(SizeF size, Date date, const FaceEnvironment& env)
{
    Reading r;
    // A station's predictions by the rule every reading follows: an old one says its age, and one
    // a day old or more is no reading (the model stands in, and says so).
    const TideReading shown = TideReading::of(env.data, date);
    if (shown.tide && shown.tide->points.size() >= 2) {
        const TideData& tide = *shown.tide;
        r.station = true;
        r.stationLabel = tide.stationLabel;
        r.samples.reserve(tide.points.size());
        for (const TideData::Point& p : tide.points)
            r.samples.append({p.time, p.heightM});
        r.level = interpolatedHeight(date, tide.points).value_or(0);
        r.rising = interpolatedHeight(date.addingTimeInterval(60), tide.points).value_or(0) >= r.level;
        r.next = stationNextEvent(date, tide.points);
        // The tide's own fetch says how old it is: new weather beside it does not make it new.
        r.age = shown.ageLabel();
        r.unit = QStringLiteral("M");
        return r;
    }
    const Curve curve = tideCurve(date, 12, size.width() < 560 ? 80 : 110, env.useUTC);
    r.samples = curve.points;
    r.level = curve.current;
    r.rising = tideHeight(date.addingTimeInterval(60), env.useUTC) >= r.level;
    // One search for the turns serves the chart's marks and the reading of the
    // next one, so the two agree to the minute.
    r.turns = modelTurns(date.addingTimeInterval(-turnReach), date.addingTimeInterval(turnReach), env.useUTC);
    r.next = mostTellingAhead(r.turns, date);
    r.unit = QStringLiteral("FT");
    return r;
}

QString TideFace::compactTime(Date date)
{
    // The system zone as ClockTime reads it, so a changed zone is followed at once.
    const std::optional<QDateTime> wall = ClockTime::reading(date, false);
    if (!wall)
        return QStringLiteral("--");
    const QDateTime& local = *wall;
    // A short time style reads hours and minutes; some locales (C, POSIX) put seconds
    // into theirs, which would crowd the chart labels.
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    format.remove(seconds);
    QString text = locale.toString(local.time(), format);
    text.remove(QLatin1Char(' '));
    return text;
}

// ---- Drawing -------------------------------------------------------------------

namespace {

Text label(const QString& string, double size, FontWeight weight, Color color)
{
    return Text(string).font(Font::system(size, weight, FontDesign::rounded)).foregroundColor(color);
}

// The age of old station data: amber, darkened just enough to read on a light ground.
Color staleInk(const Color& ground)
{
    return shadedToRead(HorvexTheme::amber().withOpacity(0.85), ground);
}

// The box a laid-out text fills when drawn at `at` with `anchor`.
RectF boxAt(const ResolvedText& text, PointF at, UnitPoint anchor)
{
    const QSizeF size = text.measure();
    return RectF(at.x() - anchor.x * size.width(), at.y() - anchor.y * size.height(), size.width(), size.height());
}

// A reading's value at its size, or smaller where it would be wider than `room`.
ResolvedText fitted(GraphicsContext& context, const QString& string, double size, Color color, double room)
{
    ResolvedText text = context.resolve(label(string, size, FontWeight::semibold, color));
    const double width = text.measure().width();
    if (width > room && room > 0)
        text = context.resolve(label(string, size * room / width, FontWeight::semibold, color));
    return text;
}

Path polyline(const QList<PointF>& points)
{
    Path path;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i == 0)
            path.move(points[i]);
        else
            path.addLine(points[i]);
    }
    return path;
}

// Whether a polyline runs through a box. Each segment is straight, so over the box's width it
// spans the heights between those at the ends of that stretch.
bool runsThrough(const QList<PointF>& points, const RectF& box)
{
    for (qsizetype i = 1; i < points.size(); ++i) {
        const PointF a = points[i - 1].x() <= points[i].x() ? points[i - 1] : points[i];
        const PointF b = points[i - 1].x() <= points[i].x() ? points[i] : points[i - 1];
        const double left = std::max(a.x(), box.left()), right = std::min(b.x(), box.right());
        if (left > right)
            continue;
        const auto yAt = [&](double x) { return a.y() + (x - a.x()) / (b.x() - a.x()) * (b.y() - a.y()); };
        const double y0 = b.x() > a.x() ? yAt(left) : a.y(), y1 = b.x() > a.x() ? yAt(right) : b.y();
        if (std::max(y0, y1) >= box.top() && std::min(y0, y1) <= box.bottom())
            return true;
    }
    return false;
}

void drawCompactPanel(GraphicsContext& context, double W, double H, const TideFace::Reading& r,
                      const FacePalette& palette)
{
    const double pad = std::max(0.055 * W, 18.0);
    const QString title = !r.next ? QStringLiteral("NEXT TIDE")
        : r.next->type == u"H"    ? QStringLiteral("NEXT HIGH")
        : r.next->type == u"L"    ? QStringLiteral("NEXT LOW")
                                  : QStringLiteral("NEXT TIDE");
    // The title is faded only as far as its thin strokes still read on the ground.
    const Color titleInk = opaqueEnoughToRead(palette.text.withOpacity(0.55), palette.background, 6);
    context.draw(label(title, 10, FontWeight::medium, titleInk), PointF(pad, 20), UnitPoint::leading());
    context.draw(label(r.next ? TideFace::compactTime(r.next->time) : QStringLiteral("--"), 22, FontWeight::semibold,
                       palette.text.withOpacity(0.94)),
                 PointF(pad, 45), UnitPoint::leading());
    context.draw(label(QString::asprintf("%.2f ", r.level) + r.unit, 15, FontWeight::semibold,
                       palette.accent.withOpacity(0.94)),
                 PointF(W - pad, 45), UnitPoint::trailing());
    if (!r.age.isEmpty())
        context.draw(label(r.age, 9, FontWeight::semibold, staleInk(palette.background)),
                     PointF(W - pad, 20), UnitPoint::trailing());
    // Values of the built-in model are no station's: they say so here as the full chart's
    // readings do, in its colours, so a small panel never passes them off as a prediction for a
    // real place.
    if (!r.station)
        context.draw(label(QStringLiteral("MODEL HARMONIC"), 10, FontWeight::semibold, palette.text.withOpacity(0.7)),
                     PointF(W - pad, 20), UnitPoint::trailing());
    if (r.samples.isEmpty())
        return;

    const double bottom = std::max(0.09 * H, 14.0);
    const double top = std::min(0.5 * H, 76.0);
    const double baseline = H - bottom;
    const double height = std::max(baseline - top, 24.0);
    double lo = r.samples.first().v, hi = lo;
    for (const auto& s : r.samples) {
        lo = std::min(lo, s.v);
        hi = std::max(hi, s.v);
    }
    const double range = std::max(hi - lo, 0.5);
    const Date first = r.samples.first().t;
    const double span = std::max(r.samples.last().t.timeIntervalSince(first), 1.0);
    QList<PointF> points;
    points.reserve(r.samples.size());
    for (const auto& s : r.samples)
        points.append(PointF(pad + s.t.timeIntervalSince(first) / span * (W - 2 * pad),
                             baseline - (s.v - lo) / range * height));
    context.stroke(polyline(points), Shading::color(palette.accent.withOpacity(0.94)), 2.4);
}

struct Layout {
    bool narrow;
    double bottomMargin, info, labelSize, valueSize, firstRow, rowPitch, inset, valueOffset, turnSize, turnFactor;
    int columns;
};

Layout layoutFor(double W, bool showReadings)
{
    const bool narrow = W < 560;
    Layout l{};
    l.narrow = narrow;
    l.bottomMargin = narrow ? 32 : 38;
    l.info = showReadings ? (narrow ? 78 : 58) : 16;
    l.columns = narrow ? 2 : 4;
    l.labelSize = narrow ? 9 : 10.5;
    l.valueSize = narrow ? 13 : 16;
    l.firstRow = narrow ? 22 : 18;
    l.rowPitch = narrow ? 28 : 32;
    l.inset = narrow ? 8 : 12;
    l.valueOffset = narrow ? 14 : 18;
    l.turnSize = narrow ? 9 : 10.5;
    l.turnFactor = narrow ? 0.9 : 1.0;
    return l;
}

void drawFullChart(GraphicsContext& context, double W, double H, Date date, const TideFace::Reading& r,
                   const FacePalette& palette, bool showReadings)
{
    const Layout l = layoutFor(W, showReadings);
    const double pad = std::max(0.04 * W, 18.0);
    const double chartWidth = W - 2 * pad;
    const double right = W - pad;
    const double info = l.info;
    const double baseline = H - l.bottomMargin;
    const double chartHeight = std::max(baseline - info, 60.0);
    const Color accent = palette.accent;
    const Color text = palette.text;

    // 1. The band behind the readings.
    const Color readingsBand = text.withOpacity(0.035);
    context.fill(Path(RectF(0, 0, W, 0.6 * chartHeight + info)), Shading::color(readingsBand));
    // The readings' names are the text colour faded to 0.5, which reads under 3:1 on the light
    // palette: faded only as far as still reads on the band.
    // The labels are small and thin: held a margin above the band, so their strokes still read.
    const Color labelInk = opaqueEnoughToRead(text.withOpacity(0.5), readingsBand.over(palette.background), 7);

    // 2. Readings. Their boxes are kept, so that the turning-point labels can
    // keep clear of them.
    QList<RectF> taken;
    if (showReadings) {
        const double columnWidth = (W - 2 * pad) / l.columns;
        // Characters of the station's name that fit its column (no name is
        // longer than a few hundred, whatever the canvas).
        const double fits = (columnWidth - 24) / (0.62 * l.valueSize);
        const int n = std::max(6, int(std::clamp(std::isfinite(fits) ? fits : 0.0, 0.0, 1000.0)));
        QString stationValue = r.stationLabel.left(n).toUpper();
        if (stationValue.isEmpty())
            stationValue = QStringLiteral("NOAA");
        const QString labels[4] = {r.station ? QStringLiteral("STATION") : QStringLiteral("MODEL"),
                                   QStringLiteral("LEVEL"), QStringLiteral("STATE"), QStringLiteral("NEXT")};
        const QString values[4] = {
            r.station ? stationValue : QStringLiteral("HARMONIC"),
            QString::asprintf("%.2f ", r.level) + r.unit,
            r.rising ? QStringLiteral("RISING") : QStringLiteral("FALLING"),
            r.next ? r.next->type + QLatin1Char(' ') + TideFace::compactTime(r.next->time) : QStringLiteral("--"),
        };
        // A value keeps half an inset clear of the next column's text: in a small
        // widget "HARMONIC" at full size ran into the level beside it, so a value
        // too wide for its cell is set smaller until it fits.
        const double room = columnWidth - 1.5 * l.inset;
        for (int k = 0; k < 4; ++k) {
            const int column = k % l.columns, row = k / l.columns;
            const double x = pad + column * columnWidth + l.inset;
            const double y = l.firstRow + row * l.rowPitch;
            const ResolvedText name =
                context.resolve(label(labels[k], l.labelSize, FontWeight::medium, labelInk));
            context.draw(name, PointF(x, y), UnitPoint::leading());
            taken.append(boxAt(name, PointF(x, y), UnitPoint::leading()));
            const Color valueColor = (k == 1 || k == 2) ? accent.withOpacity(0.92) : text.withOpacity(0.9);
            const ResolvedText value = fitted(context, values[k], l.valueSize, valueColor, room);
            context.draw(value, PointF(x, y + l.valueOffset), UnitPoint::leading());
            taken.append(boxAt(value, PointF(x, y + l.valueOffset), UnitPoint::leading()));
        }
        // 3. Old station data says how old. Where its place at the end of the first row
        // meets that row's last label (two columns of a small widget), it rises
        // just above the row instead.
        if (r.station && !r.age.isEmpty()) {
            // It lies on the readings' band.
            const ResolvedText stale = context.resolve(label(r.age, l.labelSize + 1,
                                                             FontWeight::semibold,
                                                             staleInk(readingsBand.over(palette.background))));
            PointF at(right, l.firstRow);
            const RectF lastLabel = taken[2 * (l.columns - 1)];
            if (boxAt(stale, at, UnitPoint::trailing()).intersects(lastLabel))
                at.setY(std::max(lastLabel.top() - stale.measure().height() / 2, stale.measure().height() / 2));
            context.draw(stale, at, UnitPoint::trailing());
            taken.append(boxAt(stale, at, UnitPoint::trailing()));
        }
    }

    // 4. Chart ground.
    context.fill(Path(RectF(pad, info, chartWidth, chartHeight)), Shading::color(text.withOpacity(0.025)));

    // A chart narrower than nothing would run backwards off the canvas.
    if (r.samples.isEmpty() || chartWidth <= 0)
        return;

    double lo = r.samples.first().v, hi = lo;
    for (const auto& s : r.samples) {
        lo = std::min(lo, s.v);
        hi = std::max(hi, s.v);
    }
    const double range = std::max(hi - lo, 0.5);
    const Date first = r.samples.first().t;
    const double span = r.samples.last().t.timeIntervalSince(first);
    const auto xOf = [&](Date t) { return pad + t.timeIntervalSince(first) / (span + 1) * chartWidth; };
    const auto yOf = [&](double v) { return baseline - 0.06 * chartHeight - 0.82 * chartHeight * (v - lo) / range; };

    QList<PointF> points;
    points.reserve(r.samples.size());
    for (const auto& s : r.samples)
        points.append(PointF(xOf(s.t), yOf(s.v)));
    const Path line = polyline(points);

    // 5. Water.
    Path water = line;
    water.addLine(PointF(points.last().x(), baseline));
    water.addLine(PointF(points.first().x(), baseline));
    water.closeSubpath();
    context.fill(water, Shading::linearGradient(Gradient(QList<Gradient::Stop>{{accent.withOpacity(0.18), 0},
                                                                               {accent.withOpacity(0.42), 1}}),
                                                PointF(0, info), PointF(0, baseline)));
    // 6, 7. The level line and its glow.
    context.stroke(line, Shading::color(accent.withOpacity(0.92)), 2.2);
    context.stroke(line, Shading::color(accent.withOpacity(0.35)), 5.5);

    // 8, 9. Now.
    double nowX = W / 2;
    if (r.station) {
        const Date clamped = std::min(std::max(date, first), r.samples.last().t);
        nowX = xOf(clamped);
    }
    const double nowY = yOf(r.level);
    Path nowLine;
    nowLine.move(PointF(nowX, info));
    nowLine.addLine(PointF(nowX, baseline));
    context.stroke(nowLine, Shading::color(accent.withOpacity(0.92 * 0.35)), 1);
    const Path nowDot = Path::ellipse(RectF(nowX - 5.5, nowY - 5.5, 11, 11));
    context.fill(nowDot, Shading::color(accent.withOpacity(0.92)));
    context.fill(nowDot, Shading::color(accent.withOpacity(0.3)));

    // 10. Turning points.
    const Color dotColor = text.withOpacity(0.85);
    // Faded only as far as the turning points' times still read on a light palette, in the
    // deepest water, where a low's time lies.
    const Color deepWater = accent.withOpacity(0.42).over(text.withOpacity(0.025).over(palette.background));
    const Color turnColor = shadedToRead(opaqueEnoughToRead(text.withOpacity(0.72), deepWater, 4.5), deepWater, 4.5);
    // A label goes on its own side of the dot (above a high, below a low); where it
    // would meet a reading, an earlier label, the canvas's edge or the level line it takes
    // the other side, then beside the dot on its own side (a small chart's turns are too
    // sharp for a label across them), and where all are taken only the dot is shown.
    const RectF canvas(0, 0, W, H);
    const double glow = 5.5 / 2;
    const auto mark = [&](PointF p, bool high, Date t) {
        context.fill(Path::ellipse(RectF(p.x() - 3.5, p.y() - 3.5, 7, 7)), Shading::color(dotColor));
        if (!showReadings)
            return;
        const QString type = high ? QStringLiteral("H") : QStringLiteral("L");
        const ResolvedText turn = context.resolve(
            label(type + QLatin1Char(' ') + TideFace::compactTime(t), l.turnSize, FontWeight::semibold, turnColor));
        const double own = l.turnFactor * (high ? -16.0 : 22.0);
        const double other = l.turnFactor * (high ? 22.0 : -16.0);
        // Beside the dot, a label clears its own side of it, and steps further out to clear the line.
        const QSizeF size = turn.measure();
        QList<PointF> places{PointF(0, own), PointF(0, other)};
        for (const double gap : {1.0, 3.0, 5.0})
            for (const double side : {1.0, -1.0})
                places.append(PointF(side * (6 + size.width() / 2), (high ? -1 : 1) * (size.height() / 2 + gap)));
        for (const PointF& dp : places) {
            const PointF at = p + dp;
            const RectF box = boxAt(turn, at, UnitPoint::center());
            const bool clear = canvas.contains(box)
                && std::none_of(taken.cbegin(), taken.cend(), [&](const RectF& t) { return t.intersects(box); })
                && !runsThrough(points, box.adjusted(-glow, -glow, glow, glow));
            if (clear) {
                context.draw(turn, at, UnitPoint::center());
                taken.append(box);
                return;
            }
        }
    };
    if (r.station) {
        for (qsizetype i = 1; i + 1 < r.samples.size(); ++i) {
            const double v = r.samples[i].v, previous = r.samples[i - 1].v, next = r.samples[i + 1].v;
            if ((v > previous && v >= next) || (v < previous && v <= next))
                mark(points[i], v > previous, r.samples[i].t);
        }
    } else {
        // The model's turns where they truly fall, inside the drawn curve.
        for (const TideFace::TideEvent& turn : r.turns)
            if (turn.time > first && turn.time < r.samples.last().t)
                mark(PointF(xOf(turn.time), yOf(turn.value)), turn.type == u"H", turn.time);
    }

    // 11. Grid.
    Path grid;
    TideFace::addChartGridLines(grid, info, chartHeight, pad, right);
    context.stroke(grid, Shading::color(text.withOpacity(0.08)), 0.7);
}

} // namespace

void TideFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    if (!isDrawable(size))
        return;
    const double W = size.width();
    const double H = size.height();
    const Reading r = reading(size, date, env);
    if (env.widgetRendering && env.widgetCompact && W / H >= 1.5) {
        drawCompactPanel(context, W, H, r, env.palette);
        return;
    }
    drawFullChart(context, W, H, date, r, env.palette, env.widgetRendering || !env.widgetCompact);
}

} // namespace horvex
