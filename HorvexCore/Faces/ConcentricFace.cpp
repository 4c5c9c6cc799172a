#include "Faces/ConcentricFace.h"

#include "Faces/FaceMath.h"
#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

namespace horvex {

namespace {

constexpr double pi = std::numbers::pi;

// One synodic month, and the tropical year the zodiac ring runs on, in seconds.
constexpr double lunationLength = 2551442.8768992;
constexpr double zodiacYearLength = 31556925.216;

// The calendar readings beyond which an instant is not read as a date at all
// (some 285 000 years either side of 1970); the defaults stand in then.
constexpr double readableSeconds = 9.0e12;

// An instant built in the UTC calendar once, as seconds since 1970; the
// instant of first use when that calendar cannot build it.
double referenceInstant(int year, int month, int day, int hour, int minute)
{
    const QDateTime dt(QDate(year, month, day), QTime(hour, minute), ClockTime::calendar(true));
    if (!dt.isValid())
        return Date::now().unixSeconds();
    return double(dt.toSecsSinceEpoch());
}

// A new moon.
double lunationReference()
{
    static const double t = referenceInstant(2000, 1, 6, 18, 14);
    return t;
}

// A March equinox: the start of Aries.
double zodiacReference()
{
    static const double t = referenceInstant(2025, 3, 20, 9, 1);
    return t;
}

const QStringList& monthNames()
{
    static const QStringList names = [] {
        QStringList list;
        const QLocale locale;
        for (int m = 1; m <= 12; ++m)
            list << locale.monthName(m, QLocale::LongFormat);
        return list;
    }();
    return names;
}

QString monthName(int m)
{
    const QStringList& names = monthNames();
    return (m >= 1 && m <= names.size()) ? names[m - 1] : QString::number(m);
}

QString twoDigits(int n)
{
    return n > 9 ? QString::number(n) : QStringLiteral("0") + QString::number(n);
}

QString ordinal(qint64 n)
{
    static const std::array<const char*, 4> suffixes{"th", "st", "nd", "rd"};
    const qint64 lastTwo = n % 100;
    const qint64 last = n % 10;
    // Years before the first century give zero or negative numbers; they take "th"
    // rather than reaching outside the suffix table.
    const char* suffix = (lastTwo >= 11 && lastTwo <= 13) || last < 0 || last > 3 ? "th" : suffixes[size_t(last)];
    return QString::number(n) + QLatin1String(suffix);
}

// A whole number from a double that may be huge or not a number, for texts.
qint64 whole(double x)
{
    if (std::isnan(x))
        return 0;
    constexpr double limit = 9.0e15;
    return qint64(std::clamp(x, -limit, limit));
}

double elapsed(double t, double s, double e)
{
    const double x = (t - s) / (e - s);
    if (std::isnan(x))
        return 1;  // a span of no length has passed entirely
    return std::max(0.0, std::min(1.0, x));
}

// The calendar components of an instant, with the defaults for any that cannot be read.
struct Components {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 1;  // 1 = Sunday
    double ms = 0;
};

Components componentsOf(double t, const QTimeZone& zone)
{
    Components c;
    if (!std::isfinite(t) || std::abs(t) > readableSeconds)
        return c;
    const double whole = std::floor(t);
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(qint64(whole), zone);
    if (!dt.isValid())
        return c;
    const QDate d = dt.date();
    const QTime time = dt.time();
    c.year = d.year();
    c.month = d.month();
    c.day = d.day();
    c.hour = time.hour();
    c.minute = time.minute();
    c.second = time.second();
    c.weekday = d.dayOfWeek() % 7 + 1;
    c.ms = (t - whole) * 1000;
    return c;
}

} // namespace

const FaceDescriptor& ConcentricFace::descriptor()
{
    static const FaceDescriptor d(
        QStringLiteral("concentric"), QStringLiteral("Concentric"),
        QStringLiteral("Seventeen duration rings, from one minute out to a millennium, around a central regulator."), {},
        {}, {}, FaceThemeBehavior::global, FaceCadence::perSecond, WidgetTier::large);
    return d;
}

QList<ConcentricFace::DurationRing> ConcentricFace::rings(Date date, bool useUTC)
{
    static const std::array<const char*, 7> weekdayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                         "Thursday", "Friday", "Saturday"};
    static const std::array<const char*, 12> signNames{"Aries", "Taurus",  "Gemini",      "Cancer",
                                                       "Leo",   "Virgo",   "Libra",       "Scorpio",
                                                       "Sagittarius", "Capricorn", "Aquarius", "Pisces"};

    const QTimeZone zone = ClockTime::calendar(useUTC);
    const double t = date.unixSeconds();
    const Components c = componentsOf(t, zone);
    const int mi = (c.weekday - 1 + 6) % 7;  // Monday 0 ... Sunday 6
    const QString wn = QLatin1String(weekdayNames[size_t(std::clamp(c.weekday - 1, 0, 6))]);
    const QString dot = QStringLiteral(" \u00B7 ");

    // Midnight of a calendar date in the ring's zone. A day whose midnight falls
    // in a daylight-saving gap starts at the first moment it has; a date the
    // calendar cannot build at all takes the instant being drawn.
    const auto dateAt = [&](int year, int month, int day) -> double {
        const QDate d(year, month, day);
        if (!d.isValid())
            return t;
        QDateTime dt(d, QTime(0, 0), zone);
        if (!dt.isValid()) {
            for (int minutes = 1; minutes <= 180 && !dt.isValid(); ++minutes)
                dt = QDateTime(d, QTime(minutes / 60, minutes % 60), zone);
            if (!dt.isValid())
                return t;
        }
        return double(dt.toSecsSinceEpoch());
    };

    QList<DurationRing> out;
    out.reserve(17);
    const auto add = [&](const char* name, double s, double e, const QString& value) {
        out.append(DurationRing{QLatin1String(name), value, elapsed(t, s, e)});
    };
    const auto yearSpan = [&](int a, int length) { return std::pair(dateAt(a, 1, 1), dateAt(a + length, 1, 1)); };

    const double startOfDay = dateAt(c.year, c.month, c.day);

    {
        const double s = t - c.second - c.ms / 1000;
        add("MINUTE", s, s + 60, QStringLiteral("%1.%2 s").arg(c.second).arg(whole(std::floor(c.ms / 100))));
    }
    {
        const double s = startOfDay + c.hour * 3600.0;
        add("HOUR", s, s + 3600, QStringLiteral("%1m %2s").arg(c.minute).arg(c.second));
    }
    {
        const int w = c.hour / 4;
        const double s = startOfDay + w * 14400.0;
        add("WATCH", s, s + 14400, QStringLiteral("watch %1 of 6").arg(w + 1));
    }
    add("DAY", startOfDay, startOfDay + 86400, wn + dot + twoDigits(c.hour) + QLatin1Char(':') + twoDigits(c.minute));
    {
        const double s = startOfDay - 86400.0 * mi;
        add("WEEK", s, s + 604800, wn + dot + QStringLiteral("day %1 of 7").arg(mi + 1));
    }
    {
        const double f0 = dateAt(1970, 1, 5);
        const double s = f0 + std::floor((t - f0) / 86400 / 14) * 14 * 86400;
        add("FORTNIGHT", s, s + 1209600, QStringLiteral("day %1 of 14").arg(whole(std::floor((t - s) / 86400)) + 1));
    }
    {
        const double l0 = lunationReference();
        const double s = l0 + std::floor((t - l0) / lunationLength) * lunationLength;
        add("LUNATION", s, s + lunationLength, QString::asprintf("lunar day %.1f", (t - s) / 86400 + 1));
    }
    {
        const double s = dateAt(c.year, c.month, 1);
        const double e = c.month == 12 ? dateAt(c.year + 1, 1, 1) : dateAt(c.year, c.month + 1, 1);
        add("MONTH", s, e, monthName(c.month) + dot + QStringLiteral("day %1").arg(c.day));
    }
    {
        const int q = (c.month - 1) / 3;
        const double s = dateAt(c.year, 3 * q + 1, 1);
        const double e = c.month >= 10 ? dateAt(c.year + 1, 1, 1) : dateAt(c.year, 3 * q + 4, 1);
        add("QUARTER", s, e, QStringLiteral("Q%1").arg(q + 1) + dot + QStringLiteral("month %1 of 3").arg(c.month - 3 * q));
    }
    {
        const double z0 = zodiacReference();
        const double s = z0 + std::floor((t - z0) / zodiacYearLength) * zodiacYearLength;
        const double x = (t - s) / zodiacYearLength * 12;
        const double k = std::floor(x);
        const qint64 sign = ((whole(k) % 12) + 12) % 12;
        add("ZODIAC", s, s + zodiacYearLength,
            QLatin1String(signNames[size_t(sign)]) + dot + QString::asprintf("%.1f\u00B0", (x - k) * 30));
    }
    {
        const auto [s, e] = yearSpan(c.year, 1);
        add("YEAR", s, e,
            QString::number(c.year) + dot
                + QStringLiteral("day %1 of %2").arg(whole(std::floor((t - s) / 86400)) + 1).arg(whole(std::round((e - s) / 86400))));
    }
    {
        const int a = 2024 + 4 * int(std::floor((c.year - 2024) * 0.25));
        const auto [s, e] = yearSpan(a, 4);
        add("OLYMPIAD", s, e,
            QStringLiteral("%1\u2013%2").arg(a).arg(a + 3) + dot + QStringLiteral("year %1 of 4").arg(c.year - a + 1));
    }
    {
        const int a = 2000 + 10 * int(std::floor((c.year - 2000) / 10.0));
        const auto [s, e] = yearSpan(a, 10);
        add("DECADE", s, e, QStringLiteral("%1s").arg(a) + dot + QStringLiteral("year %1 of 10").arg(c.year - a + 1));
    }
    {
        const int a = 2022 + 15 * int(std::floor((c.year - 2022) / 15.0));
        const auto [s, e] = yearSpan(a, 15);
        add("INDICTION", s, e, QStringLiteral("year %1 of 15").arg(c.year - a + 1));
    }
    {
        const int a = 2000 + 19 * int(std::floor((c.year - 2000) / 19.0));
        const auto [s, e] = yearSpan(a, 19);
        add("METONIC", s, e, QStringLiteral("year %1 of 19").arg(c.year - a + 1));
    }
    {
        const int a = 100 * ((c.year - 1) / 100) + 1;
        const auto [s, e] = yearSpan(a, 100);
        add("CENTURY", s, e,
            ordinal(qint64(std::ceil(c.year / 100.0))) + QStringLiteral(" century") + dot
                + QStringLiteral("year %1").arg(c.year - a + 1));
    }
    {
        const int a = 1000 * ((c.year - 1) / 1000) + 1;
        const auto [s, e] = yearSpan(a, 1000);
        add("MILLENNIUM", s, e,
            ordinal(qint64(std::ceil(c.year / 1000.0))) + QStringLiteral(" millennium") + dot
                + QStringLiteral("year %1").arg(c.year - a + 1));
    }
    return out;
}

void ConcentricFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const double W = size.width();
    const double H = size.height();
    if (!isDrawable(size))
        return;

    const QList<DurationRing> spans = rings(date, env.useUTC);
    const ClockTime clock(date, env.useUTC);
    const FacePalette& palette = env.palette;

    const PointF c(W / 2, H / 2);
    const double r0 = 0.13 * std::min(W, H);
    const double R = std::hypot(W, H) / 2;
    const auto at = [&](double radius, double angle) {
        return PointF(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
    };
    const auto segment = [&](Path& path, double from, double to, double angle) {
        path.move(at(from, angle));
        path.addLine(at(to, angle));
    };

    const qsizetype n = spans.size();
    const double r = r0;
    // What holds still (spokes, the rings' circles, the regulator's dial and
    // its name) lies clear of everything that moves, so it is kept as one
    // picture per canvas, ring count and palette and laid down first.
    struct DialTag;
    using DialKey = std::tuple<qsizetype, QRgb, QRgb, QRgb, bool>;
    const DialKey dialKey{n, palette.text.toQColor().rgba(), palette.faint.toQColor().rgba(),
                          palette.accent.toQColor().rgba(), env.widgetCompact};
    drawStillLayer<DialTag, DialKey>(context, size, dialKey, [&](GraphicsContext& still) {
        // Twelve spokes; the quarters are drawn in full strength.
        {
            Path quarters, others;
            for (int j = 0; j < 12; ++j)
                segment(j % 3 == 0 ? quarters : others, 1.24 * r0, R, j * pi / 6 - pi / 2);
            still.stroke(quarters, Shading::color(palette.faint), 1);
            still.stroke(others, Shading::color(palette.faint.withOpacity(0.5)), 1);
        }

        // Every ring's full circle.
        if (n > 0) {
            const double r1 = 1.6 * r0;
            const double b = (R - r1) / double(n);
            for (qsizetype i = 0; i < n; ++i) {
                const double rho = (double(i) + 0.5) * b + r1;
                const double k = 1 - double(i) / double(n);
                const double u = n >= 2 ? double(i) / double(n - 1) : 0;
                still.stroke(Path([&](Path& p) { p.addArc(c, rho, 0, 2 * pi, false); }),
                             Shading::color(palette.text.withOpacity(0.055 * k + 0.045)), u + 0.8);
            }
        }

        // The regulator: an hour and a minute hand over a sixty-tick dial.
        const Path disc = Path::circle(c, r);
        still.fill(disc, Shading::color(palette.accent.withOpacity(0.05)));
        still.stroke(disc, Shading::color(palette.accent.withOpacity(0.85)), 2.4);
        still.stroke(Path::ellipse(RectF(c.x() - 0.94 * r, c.y() - 0.94 * r, 1.88 * r, 1.88 * r)),
                     Shading::color(palette.accent.withOpacity(0.22)), 1);
        {
            Path fives, ones;
            for (int i = 0; i < 60; ++i) {
                const double angle = i * pi / 30 - pi / 2;
                if (i % 5 == 0)
                    segment(fives, 0.76 * r, 0.92 * r, angle);
                else
                    segment(ones, 0.86 * r, 0.92 * r, angle);
            }
            still.stroke(fives, Shading::color(palette.text.withOpacity(0.5)), 1.6);
            still.stroke(ones, Shading::color(palette.text.withOpacity(0.16)), 0.8);
        }
        if (!env.widgetCompact)
            still.draw(Text(QStringLiteral("MASTER"))
                           .font(Font::system(10, FontWeight::bold, FontDesign::monospaced))
                           // The accent darkened (or lightened) where it is too light to read on
                           // its palette's ground at 10 points.
                           .foregroundColor(shadedToRead(palette.accent.withOpacity(0.9), palette.background, 4.5)),
                       PointF(c.x(), c.y() - r0 - 14));
    });

    if (n > 0) {
        const double r1 = 1.6 * r0;
        const double b = (R - r1) / double(n);
        for (qsizetype i = 0; i < n; ++i) {
            const DurationRing& ring = spans[i];
            const double rho = (double(i) + 0.5) * b + r1;
            const double k = 1 - double(i) / double(n);
            const double u = n >= 2 ? double(i) / double(n - 1) : 0;
            const double head = ring.frac * 2 * pi - pi / 2;

            if (ring.frac > 0.001) {
                const StrokeStyle style = StrokeStyle::round(1.6 * u + 1.1);
                context.stroke(Path([&](Path& p) { p.addArc(c, rho, -pi / 2, head, false); }),
                               Shading::color(palette.accent.withOpacity(0.2 * k + 0.1)), style);
            }
            const double dot = 1.8 * k + 2;
            const PointF h = at(rho, head);
            context.fill(Path::circle(h, dot),
                         Shading::color(palette.accent.withOpacity(0.96)));

            if (!env.widgetCompact) {
                // The labels fade towards the outer rings, there under 3:1 on a light palette:
                // they are faded only as far as still reads (a turned 8-point line loses more
                // to its antialiased edges than an upright one, hence 4:1 for its colour).
                // Successive labels step on by the golden angle so they scatter
                // around the rings instead of stacking in one column.
                const double lambda = double(i) * 2.39996323 - pi / 2;
                const PointF p = at(rho, lambda);
                // The label sits 5 pt off its ring, on the side the left/right
                // split puts it; its glyphs then turn to whichever way along the
                // ring reads upright, so no label ever reads upside down.
                const double side = lambda + pi / 2 + (std::cos(lambda) < 0 ? pi : 0);
                const PointF centre(p.x() + 5 * std::sin(side), p.y() - 5 * std::cos(side));
                const double theta = std::cos(lambda + pi / 2) < -1e-9 ? lambda - pi / 2 : lambda + pi / 2;
                context.drawLayer([&](GraphicsContext& label) {
                    label.translateBy(centre.x(), centre.y());
                    label.rotate(theta);
                    label.draw(Text(ring.name + QLatin1Char(' ') + ring.value)
                                   .font(Font::system(8, FontWeight::bold, FontDesign::monospaced))
                                   // Held above the plain ground by a margin: the rings' strokes lie
                                   // under and beside the letters.
                                   .foregroundColor(opaqueEnoughToRead(palette.text.withOpacity(0.42 * k + 0.32),
                                                                       palette.background, 6)),
                               PointF(0, 0));
                });
            }
        }
    }

    const auto hand = [&](double length, double angle, double width, double opacity) {
        const StrokeStyle style = StrokeStyle::round(width);
        Path p;
        p.move(c);
        p.addLine(at(length, angle));
        context.stroke(p, Shading::color(palette.accent.withOpacity(opacity)), style);
    };
    const double minutes = clock.minute + clock.second / 60.0;
    hand(0.5 * r, (minutes / 60 + clock.hour % 12) * pi / 6 - pi / 2, std::max(0.05 * r, 3.5), 0.92);
    hand(0.72 * r, minutes * pi / 30 - pi / 2, std::max(0.034 * r, 2.4), 0.99);
    const double hub = std::max(0.06 * r, 4.0);
    context.fill(Path::circle(c, hub),
                 Shading::color(palette.accent.withOpacity(0.99)));
    const double pin = std::max(0.022 * r, 1.5);
    context.fill(Path::circle(c, pin),
                 Shading::color(palette.text.withOpacity(0.85)));

}

} // namespace horvex
