#include "Faces/MarbleRunFace.h"

#include "Faces/FaceMath.h"
#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace horvex {

namespace {

constexpr std::array<const char*, 7> weekdayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> monthNames{"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};

constexpr double stackedRunShare = 0.56;  // of the height
constexpr double sideRunShare = 0.525;    // of the width
constexpr double troughLine = 0.8;        // of the run's height
constexpr double fallShare = 0.85;        // of a second: the marble falls, then rests
constexpr double captionFloor = 6;        // points: the run's caption is never set smaller

// The captions' faded text colour, faded only as far as their small strokes still read.
Color captionInk(const FacePalette& scheme)
{
    return opaqueEnoughToRead(scheme.text.withOpacity(0.55), scheme.background, 6);
}

// The run's sizes for an area.
struct RunSizes {
    double m, pegRadius, marbleRadius, troughY;
    explicit RunSizes(const QRectF& run)
        : m(std::min(run.width(), run.height())), pegRadius(std::max(0.01 * m, 2.0)),
          marbleRadius(std::max(0.016 * m, 3.0)), troughY(run.top() + troughLine * run.height())
    {
    }
};

QPointF mapped(QPointF unit, const QRectF& area)
{
    return QPointF(area.left() + unit.x() * area.width(), area.top() + unit.y() * area.height());
}

double pathHash(double k)
{
    return sineHash(12.9898 * k + 4.137);
}

// The resting place k as a column's landing share of the width and an offset
// from the trough line (the marble's centre sits one radius above it).
struct Place {
    double landingX;
    double offset;
};

Place place(int k, double marbleRadius)
{
    const int c = k % 20, q = k / 20;
    const double g = c / 19.0 - 0.5;
    return {0.12 + 0.76 * c / 19.0, 1.4 * marbleRadius * (1 - 4 * g * g) - 1.6 * marbleRadius * q};
}

std::optional<QDate> calendarDate(Date date, bool useUTC)
{
    const QDateTime utc = date.toQDateTime();
    if (!utc.isValid())
        return std::nullopt;
    const QDate d = utc.toTimeZone(ClockTime::calendar(useUTC)).date();
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// ---- The run ---------------------------------------------------------------------

// A glow in its own additive layer: one fill in a fresh layer composes
// exactly as the fill itself, so it is drawn straight onto the canvas.
void drawRunGlow(GraphicsContext& context, const QRectF& run, const FacePalette& scheme, double m)
{
    const QPointF centre(run.left() + 0.5 * run.width(), run.top() + 0.08 * run.height());
    context.fill(Path::rect(run),
                 Shading::radialGradient(Gradient({{scheme.accent.withOpacity(0.07), 0}, {scheme.accent.withOpacity(0), 1}}),
                                         centre, 0, 0.9 * m));
}

// What does not move in the run: its glow, the pegs, the chute and the trough.
void drawBoard(GraphicsContext& context, const QRectF& run, const FacePalette& scheme)
{
    const RunSizes r(run);
    drawRunGlow(context, run, scheme, r.m);
    const double pr = r.pegRadius;
    for (const QPointF& unit : MarbleRunFace::pegPositions()) {
        const QPointF c = mapped(unit, run);
        context.fill(Path::circle(c, pr),
                     Shading::radialGradient(Gradient({{scheme.text.withOpacity(0.55 * 0.85), 0},
                                                       {scheme.faint.withOpacity(0.7), 1}}),
                                             c - QPointF(0.3 * pr, 0.3 * pr), 0.2 * pr, pr));
    }
    Path chute;
    chute.move(mapped(QPointF(0.42, 0.04), run));
    chute.addLine(mapped(QPointF(0.49, 0.13), run));
    chute.move(mapped(QPointF(0.58, 0.04), run));
    chute.addLine(mapped(QPointF(0.51, 0.13), run));
    context.stroke(chute, Shading::color(scheme.accent.withOpacity(0.2)), StrokeStyle::round(std::max(0.5 * pr, 1.5)));
    const double mr = r.marbleRadius, yT = r.troughY;
    Path trough;
    trough.move(QPointF(run.left() + 0.1 * run.width(), yT - 0.4 * mr));
    trough.addQuadCurve(QPointF(run.left() + 0.9 * run.width(), yT - 0.4 * mr),
                        QPointF(run.left() + 0.5 * run.width(), yT + 2.6 * mr));
    context.stroke(trough, Shading::color(scheme.text.withOpacity(0.55 * 0.35)), StrokeStyle::round(std::max(0.6 * pr, 2.0)));
}

void drawMarble(GraphicsContext& context, QPointF at, double mr, const FacePalette& scheme, bool newest)
{
    const Gradient fill({{(scheme.isLight ? scheme.accent : scheme.text).withOpacity(0.98), 0},
                         {scheme.accent.withOpacity(newest ? 0.95 : 0.8), 0.55},
                         {scheme.accent.withOpacity(0.85), 0.78},
                         {scheme.background.withOpacity(0.55), 1}});
    context.fill(Path::circle(at, mr),
                 Shading::radialGradient(fill, at - QPointF(0.35 * mr, 0.42 * mr), 0.1 * mr, mr));
    if (newest) {
        Path rim;
        rim.addArc(at, 0.96 * mr, -0.9, 1.4, false);
        context.stroke(rim, Shading::color(HorvexTheme::amber().withOpacity(0.6)), std::max(0.14 * mr, 1.0));
    }
}

void drawMarbles(GraphicsContext& context, const QRectF& run, const FacePalette& scheme, const ClockTime& clock,
                 double p, bool reducedMotion)
{
    const int s = clock.second;
    if (s < 1)
        return;
    const bool falling = !reducedMotion && p < fallShare;
    const int resting = falling ? s - 1 : s;
    const double mr = RunSizes(run).marbleRadius;
    for (int k = 0; k < resting; ++k)
        drawMarble(context, MarbleRunFace::restingPlace(k, run), mr, scheme, !falling && k == resting - 1);
    if (falling)
        drawMarble(context, MarbleRunFace::fallingMarble(s, clock.minute, p, run), mr, scheme, true);
}

void drawRunLabel(GraphicsContext& context, const QRectF& run, const FacePalette& scheme)
{
    const double m = RunSizes(run).m;
    const double rl = std::max(0.012 * m, 3.0);
    const QPointF dot(run.left() + 0.12 * run.width(), run.top() + 0.085 * run.height());
    const double size = 0.03 * m;
    const ResolvedText caption = context.resolve(Text(u"ONE MARBLE PER SECOND"_s)
                                                     .font(Font::system(std::max(size, captionFloor), FontWeight::semibold,
                                                                        FontDesign::monospaced))
                                                     .tracking(0.01 * m)
                                                     .foregroundColor(captionInk(scheme)));
    const QPointF at(dot.x() + rl + 0.018 * m, dot.y());
    // Raised to its floor on a small run, the caption could reach the chute: it is
    // then left out, dot and all, rather than set too small to read.
    const double chuteX = run.left() + 0.455 * run.width();  // the chute's left side on the caption's row
    if (size < captionFloor && at.x() + caption.measure().width() > chuteX)
        return;
    context.fill(Path::circle(dot, rl), Shading::color(scheme.accent));
    context.draw(caption, at, UnitPoint::leading());
}

// ---- The panel -------------------------------------------------------------------

struct PanelFrame {
    QRectF area;
    bool stacked;
    double m, x0;
    UnitPoint anchor;
    explicit PanelFrame(const MarbleRunFace::Layout& l)
        : area(l.panel), stacked(l.stacked), m(std::min(l.panel.width(), l.panel.height())),
          x0(l.stacked ? l.panel.left() + 0.5 * l.panel.width() : l.panel.left() + 0.1 * l.panel.width()),
          anchor(l.stacked ? UnitPoint::center() : UnitPoint::leading())
    {
    }
};

void drawPanelGlow(GraphicsContext& context, const PanelFrame& f)
{
    const QRectF& a = f.area;
    const Color amber = HorvexTheme::amber();
    context.fill(Path::rect(a),
                 Shading::radialGradient(Gradient({{amber.withOpacity(0.05), 0}, {amber.withOpacity(0), 1}}),
                                         QPointF(a.left() + 0.82 * a.width(), a.top() + 0.78 * a.height()), 0, f.m));
}

Font mainTimeFont(double m)
{
    return Font::system(0.2 * m, FontWeight::semibold, FontDesign::monospaced);
}

void drawPanelCaption(GraphicsContext& context, const PanelFrame& f, const FacePalette& scheme, bool useUTC)
{
    const ResolvedText caption = context.resolve(Text(useUTC ? u"UTC"_s : u"LOCAL TIME"_s)
                                                     .font(Font::system(0.034 * f.m, FontWeight::semibold,
                                                                        FontDesign::monospaced))
                                                     .tracking(0.012 * f.m)
                                                     .foregroundColor(captionInk(scheme)));
    // Where the panel is as tall as it is wide (stacked, on a square canvas) the
    // caption's place lies inside the time row's line: it then rises to sit just
    // above the row.
    const double H = f.area.height();
    const double rowTop = f.area.top() + 0.4 * H
        - context.resolve(Text(u"0"_s).font(mainTimeFont(f.m))).measure(QSizeF(H, H)).height() / 2;
    const double y = std::min(f.area.top() + 0.3 * H, rowTop - caption.measure(QSizeF(H, H)).height() / 2);
    context.draw(caption, QPointF(f.x0, y), f.anchor);
}

void drawPanel(GraphicsContext& context, const PanelFrame& f, const FacePalette& scheme, const ClockTime& clock,
               bool twelveHour, const std::optional<QDate>& day)
{
    const double m = f.m, W = f.area.width(), H = f.area.height(), Y = f.area.top();
    const Color dim = scheme.text.withOpacity(0.55);
    // The dim lines a few points tall (a large widget's) take the ink that reads as drawn.
    const auto dimToRead = [&](double points) { return fadedInkAt(dim, scheme.background, points); };

    // The time row: main time, seconds and the 12-hour marker. Set as one line so
    // that the three share a baseline (lining up the bottoms of their line boxes hung
    // the smaller seconds below the time's baseline); the gaps between them are
    // spaces of the size that gives their widths in the monospaced design, whose
    // every character is 0.6 em wide.
    const double yR = Y + 0.4 * H;
    const auto spacer = [](double width) {
        return Text(u" "_s).font(Font::system(width / 0.6, FontWeight::regular, FontDesign::monospaced));
    };
    Text row = Text(clock.timeString(twelveHour)).font(mainTimeFont(m)).foregroundColor(scheme.text)
        + spacer(0.02 * m)
        + Text(QString::asprintf("%02d", clock.second))
              .font(Font::system(0.085 * m, FontWeight::semibold, FontDesign::monospaced))
              .foregroundColor(scheme.accent);
    if (twelveHour)
        row += spacer(0.025 * m)
            + Text(clock.hour < 12 ? u"AM"_s : u"PM"_s)
                  .font(Font::system(0.045 * m, FontWeight::regular, FontDesign::monospaced))
                  .foregroundColor(dim);
    const ResolvedText time = context.resolve(row);
    const QSizeF mainSize = time.measure(QSizeF(2 * W, H));
    context.draw(time, QPointF(f.x0, yR), f.anchor);

    // The date, then the year with the 24-hour time.
    const int weekday = day ? day->dayOfWeek() % 7 : 0;  // Sunday first
    const int month = day ? day->month() : 1;
    const int dayOfMonth = day ? day->day() : 1;
    const double dateY = yR + mainSize.height() / 2 + 0.06 * H;
    context.draw(Text(QString::fromLatin1(weekdayNames[std::size_t(weekday)]) + u", "_s
                      + QString::fromLatin1(monthNames[std::size_t(month - 1)]) + u' ' + QString::number(dayOfMonth))
                     .font(Font::system(0.066 * m, FontWeight::bold))
                     .foregroundColor(scheme.text),
                 QPointF(f.x0, dateY), f.anchor);
    const double yearY = dateY + 0.065 * H;
    context.draw(Text(QString::asprintf("%d · %02d:%02d", day ? day->year() : 2026, clock.hour, clock.minute).toUpper())
                     .font(Font::system(0.03 * m, FontWeight::regular, FontDesign::monospaced))
                     .tracking(0.01 * m)
                     .foregroundColor(dimToRead(0.03 * m)),
                 QPointF(f.x0, yearY), f.anchor);

    // The seconds bar with its two labels.
    const double labelY = yearY + 0.085 * H;
    const double Wb = std::min(0.95 * m, 0.8 * W);
    const double xb = f.stacked ? f.x0 - Wb / 2 : f.x0;
    const Font labelFont = Font::system(0.026 * m, FontWeight::regular, FontDesign::monospaced);
    const Color labelInk = dimToRead(labelFont.size);
    context.draw(Text(u"SECONDS"_s).font(labelFont).tracking(0.008 * m).foregroundColor(labelInk), QPointF(xb, labelY),
                 UnitPoint::leading());
    context.draw(Text(QString::asprintf("%d / 60", clock.second)).font(labelFont).tracking(0.008 * m).foregroundColor(labelInk),
                 QPointF(xb + Wb, labelY), UnitPoint::trailing());
    const double yb = labelY + 0.035 * H;
    const double hb = std::max(0.022 * m, 4.0);
    const Path bar = Path::roundedRect(QRectF(xb, yb, Wb, hb), hb / 2);
    context.fill(bar, Shading::color(scheme.faint.withOpacity(scheme.isLight ? 0.5 : 0.4)));
    context.stroke(bar, Shading::color(scheme.faint), 1);
    if (clock.second > 0) {
        // Clipping a layer to the filled part and filling that part is the
        // same as filling it: the gradient runs along the whole bar.
        context.fill(Path::roundedRect(QRectF(xb, yb, std::max(hb, Wb * clock.second / 60.0), hb), hb / 2),
                     Shading::linearGradient(Gradient(QList<Color>{scheme.accent, HorvexTheme::amber()}),
                                             QPointF(xb, yb), QPointF(xb + Wb, yb)));
    }
}

struct StillKey {
    Color accent, text, background, faint;
    bool isLight = false;
    bool useUTC = false;
    bool compact = false;
    bool operator==(const StillKey&) const = default;
};

} // namespace

const FaceDescriptor& MarbleRunFace::descriptor()
{
    static const FaceDescriptor d(
        u"marblerun"_s, u"Marble Run"_s,
        u"A marble drops each second down a pegboard into a trough — the marble count is the seconds, cleared each minute — beside a live time and date."_s,
        {}, {}, {FacePalette::slateGlass(), FacePalette::brass(), FacePalette::paper()}, FaceThemeBehavior::custom,
        FaceCadence::continuous, WidgetTier::medium);
    return d;
}

MarbleRunFace::Layout MarbleRunFace::layout(SizeF size, bool widgetCompact)
{
    const double w = size.width(), h = size.height();
    Layout l;
    l.stacked = widgetCompact || 1.15 * h > w;
    // A compact widget shows no panel: the run takes the whole canvas rather than
    // a strip over an empty lower half, where a medium widget's board came out
    // four times as wide as high, its caption three points tall.
    if (widgetCompact) {
        l.run = QRectF(0, 0, w, h);
        l.panel = QRectF(0, h, w, 0);
    } else if (l.stacked) {
        l.run = QRectF(0, 0, w, stackedRunShare * h);
        l.panel = QRectF(0, stackedRunShare * h, w, (1 - stackedRunShare) * h);
    } else {
        l.run = QRectF(0, 0, sideRunShare * w, h);
        l.panel = QRectF(sideRunShare * w, 0, (1 - sideRunShare) * w, h);
    }
    return l;
}

const std::array<QPointF, 52>& MarbleRunFace::pegPositions()
{
    static const std::array<QPointF, 52> pegs = [] {
        std::array<QPointF, 52> list;
        std::size_t n = 0;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j <= i + 2; ++j)
                list[n++] = QPointF(0.5 + (double(j) / (i + 2) - 0.5) * (0.1 + 0.62 * i / 7.0), 0.16 + 0.5 * i / 7.0);
        return list;
    }();
    return pegs;
}

std::array<QPointF, 4> MarbleRunFace::marblePath(int second, int minute, double landingX)
{
    const double n = minute * 60 + second;
    return {QPointF(0.5 + 0.08 * (pathHash(n) - 0.5), 0.06), QPointF(0.5 + 0.4 * (pathHash(7 * n + 3) - 0.5), 0.41),
            QPointF(0.5 + 0.85 * (landingX - 0.5), 0.7), QPointF(landingX, 0.8)};
}

QPointF MarbleRunFace::restingPlace(int k, const QRectF& run)
{
    const RunSizes r(run);
    const Place pl = place(k, r.marbleRadius);
    return QPointF(run.left() + pl.landingX * run.width(), r.troughY + pl.offset - r.marbleRadius);
}

QPointF MarbleRunFace::fallingMarble(int second, int minute, double p, const QRectF& run)
{
    const RunSizes r(run);
    const double mr = r.marbleRadius, H = run.height();
    const Place pl = place(std::max(second - 1, 0), mr);
    std::array<QPointF, 4> w = marblePath(second, minute, pl.landingX);
    w[3].setY(H < 1 ? troughLine + pl.offset - mr : troughLine + (pl.offset - mr) / H);
    const double f = std::clamp(p / fallShare, 0.0, 0.9999);
    const double K = f * 3;
    const int i = std::clamp(int(K), 0, 2);
    const double t = K - i;
    const QPointF A = w[std::size_t(i)], B = w[std::size_t(i) + 1];
    return mapped(QPointF(A.x() + t * (B.x() - A.x()), A.y() + t * t * (B.y() - A.y())), run);
}

void MarbleRunFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const FacePalette scheme = env.vibrant ? env.palette.vibrantSafe() : env.palette;
    const double w = size.width(), h = size.height();
    if (!isDrawable(size))
        return;
    const ClockTime clock(date, env.useUTC);
    const double p = env.reducedMotion ? 1.0 : date.fractionOfSecond();
    const Layout l = layout(size, env.widgetCompact);
    const PanelFrame panel(l);

    // What changes only with the canvas, the colours and the caption is kept
    // as one picture: the background, the board, the divider, the panel's glow
    // and caption. None of it lies under anything that moves but the board,
    // which moving marbles are drawn over anyway.
    const StillKey key{scheme.accent, scheme.text, scheme.background, scheme.faint, scheme.isLight, env.useUTC,
                       env.widgetCompact};
    drawStillLayer<MarbleRunFace, StillKey>(context, size, key, [&](GraphicsContext& still) {
        still.fill(Path::rect(QRectF(0, 0, w, h)), Shading::color(scheme.background));
        drawBoard(still, l.run, scheme);
        Path divider;
        if (env.widgetCompact) {
            // Nothing to divide.
        } else if (l.stacked) {
            divider.move(QPointF(0, stackedRunShare * h));
            divider.addLine(QPointF(w, stackedRunShare * h));
        } else {
            divider.move(QPointF(sideRunShare * w, 0.08 * h));
            divider.addLine(QPointF(sideRunShare * w, 0.92 * h));
        }
        still.stroke(divider, Shading::color(scheme.faint.withOpacity(0.9)), 1);
        if (!env.widgetCompact) {
            drawPanelGlow(still, panel);
            drawPanelCaption(still, panel, scheme, env.useUTC);
        }
    });
    drawMarbles(context, l.run, scheme, clock, p, env.reducedMotion);
    drawRunLabel(context, l.run, scheme);
    if (!env.widgetCompact)
        drawPanel(context, panel, scheme, clock, env.twelveHour, calendarDate(date, env.useUTC));
}

} // namespace horvex
