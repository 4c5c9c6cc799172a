/*
 * Decides whether a countdown to the local sunset can start, and draws its two views, a text
 * countdown and a sun on an arc. Making a plan takes a moment and a place, checks the place and
 * its time zone, works out daylight windows from solar terms, and returns either a plan or the
 * reason there is none. The views hold their own copies of the times and take the current moment
 * as an argument, so nothing here keeps a clock or state between calls. The progress view turns
 * that moment into a fraction from 0 to 1, which the style then draws.
 */
#include "Catalogs/SunsetArcActivity.h"

#include "Model/Astro.h"
#include "Model/ClockTime.h"
#include "Model/FacePalette.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

namespace {

// Slightly below zero because sunrise and sunset are counted with the sun's centre 0.833° under
// the horizon, which allows for refraction and the sun's radius.
constexpr double kSinRefraction = -0.01453808050249695;  // sin(−0.833°)

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

} // namespace

// The checks run from the place to the sky, so the first failure names the reason. A time zone is
// required even though the solar maths runs in UTC, because the plan and the messages show local
// times.
std::variant<SunsetArcActivityPlan, SunsetArcActivityPlan::Unavailability>
SunsetArcActivityPlan::make(Date now, const std::optional<GeoLocation>& location)
{
    using Kind = Unavailability::Kind;
    if (!location)
        return Unavailability{Kind::locationUnavailable, std::nullopt, {}};
    const double lat = location->lat, lon = location->lon;
    if (!std::isfinite(lat) || lat < -90 || lat > 90 || !std::isfinite(lon) || lon < -180 || lon > 180)
        return Unavailability{Kind::locationUnavailable, std::nullopt, {}};
    if (!location->timeZoneIdentifier || !QTimeZone(location->timeZoneIdentifier->toUtf8()).isValid())
        return Unavailability{Kind::locationTimeZoneUnavailable, std::nullopt, {}};
    const QString zone = *location->timeZoneIdentifier;

    // Three UTC days are tried because local daylight can straddle UTC midnight. At longitude 150
    // with H = 90 and no equation of time, sunrise falls at minute -240, which is 20:00 UTC the
    // day before, and sunset at minute 480, 08:00 UTC.
    QList<Astro::DaylightWindow> windows;
    const QDateTime nowUTC = now.toQDateTime();
    if (now.isFinite() && nowUTC.isValid()) {
        const QDate day0 = nowUTC.toUTC().date();
        for (int offset = -1; offset <= 1; ++offset) {
            const QDate day = day0.addDays(offset);
            if (!day.isValid())
                continue;
            const Date d0 = Date::fromQDateTime(day.startOfDay(QTimeZone::utc()));
            const Date noon = d0.addingTimeInterval(43200);
            const Astro::SolarTerms terms = Astro::solarTerms(noon);
            // Cosine of the hour angle at which the sun meets the horizon. Above 1 the sun stays
            // down that day, below -1 it stays up.
            const double cosH = (kSinRefraction - std::sin(radians(lat)) * std::sin(radians(terms.declination))) /
                                (std::cos(radians(lat)) * std::cos(radians(terms.declination)));
            // Written as a negation so that NaN is skipped too.
            if (!(std::abs(cosH) <= 1))
                continue;
            const double H = std::acos(cosH) * 180.0 / std::numbers::pi;
            // Minutes from UTC midnight: 720 is noon, and each degree of longitude or hour angle
            // is worth 4 minutes, with east earlier. The factor 60 turns them into seconds.
            const Date rise = d0.addingTimeInterval((720 - 4 * lon - terms.equationOfTime - 4 * H) * 60);
            const Date set = d0.addingTimeInterval((720 - 4 * lon - terms.equationOfTime + 4 * H) * 60);
            if (set > rise)
                windows.append({rise, set});
        }
    }
    // Also reached when now is not finite, since no day is tried then.
    if (windows.isEmpty())
        return Unavailability{Kind::noHorizonCrossing, std::nullopt, {}};
    for (const Astro::DaylightWindow& w : windows) {
        // Half-open, so the moment of sunset already counts as outside daylight.
        if (w.sunrise <= now && now < w.sunset) {
            // With sunset at 20:00 the plan is available from 12:00, and 11:59 gives tooEarly with
            // 12:00 as its date. On a day shorter than eight hours this lies before sunrise, so
            // the plan is available from sunrise on.
            const Date availableAt = w.sunset.addingTimeInterval(-maximumDuration);
            if (now >= availableAt)
                return SunsetArcActivityPlan{now, w.sunrise, w.sunset, *location, zone};
            return Unavailability{Kind::tooEarly, availableAt, zone};
        }
    }
    // Stays empty when none of the three days has a later sunrise; the message then names no time.
    std::optional<Date> next;
    for (const Astro::DaylightWindow& w : windows)
        if (w.sunrise > now && (!next || w.sunrise < *next))
            next = w.sunrise;
    return Unavailability{Kind::outsideDaylight, next, zone};
}

double SunsetArcActivityPlan::progress(Date at) const
{
    // At least one second, so that equal or reversed times cannot divide by zero or flip the sign.
    const double span = std::max(sunset.timeIntervalSince(sunrise), 1.0);
    const double p = at.timeIntervalSince(sunrise) / span;
    // Tested before the clamp, because std::clamp would let NaN through.
    if (std::isnan(p))
        return 0;
    return std::clamp(p, 0.0, 1.0);
}

double SunsetArcActivityPlan::remaining(Date at) const
{
    const double r = sunset.timeIntervalSince(at);
    return r > 0 ? r : 0;
}

QString SunsetArcActivityPlan::timeString(Date date, bool twelveHour, const QString& timeZoneIdentifier)
{
    const QTimeZone zone(timeZoneIdentifier.toUtf8());
    if (!zone.isValid() || !date.isFinite())
        return QStringLiteral("\u2014");
    const QDateTime local = date.toQDateTime().toTimeZone(zone);
    // The pattern fixes the 12 or 24 hour form; the default locale supplies the AM/PM wording.
    return QLocale().toString(local, twelveHour ? QStringLiteral("h:mm AP") : QStringLiteral("HH:mm"));
}

QString SunsetArcActivityPlan::Unavailability::message(bool twelveHour) const
{
    switch (kind) {
    case Kind::outsideDaylight:
        if (date)
            return QStringLiteral("Sunset Arc can start after sunrise at ") +
                   SunsetArcActivityPlan::timeString(*date, twelveHour, timeZoneIdentifier) + QStringLiteral(".");
        return QStringLiteral("Sunset Arc can start after the next sunrise.");
    case Kind::tooEarly:
        // make() sets the date for this kind; the fallback covers a value built by hand. The
        // "eight hours" in the text must agree with maximumDuration.
        return QStringLiteral("Sunset Arc becomes available at ") +
               SunsetArcActivityPlan::timeString(date.value_or(Date()), twelveHour, timeZoneIdentifier) +
               QStringLiteral(", eight hours before sunset.");
    case Kind::locationUnavailable:
        return QStringLiteral("Choose or resolve a location before starting Sunset Arc.");
    case Kind::locationTimeZoneUnavailable:
        return QStringLiteral("Sunset Arc currently requires Current Location so its sunset time uses the location\u2019s "
                              "time zone.");
    case Kind::noHorizonCrossing:
        return QStringLiteral("Sunrise and sunset cannot be resolved here today.");
    }
    return {};
}

QString SunsetArcCountdownView::text(Date now) const
{
    if (complete)
        return compact ? QStringLiteral("Done") : QStringLiteral("Sunset");
    // Counting down to sunset, never past it nor before the start.
    double left = sunset.timeIntervalSince(std::max(now, startedAt));
    // The negated test turns NaN into 0 as well.
    if (!(left > 0))
        left = 0;
    // Rounding up keeps 0:00:01 on show until sunset itself. The cap keeps an infinite time within
    // the range of the cast. 7509 seconds give 2:05:09, with the hours unpadded.
    const qint64 seconds = qint64(std::min(std::ceil(left), 1e12));
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString SunsetArcCountdownView::accessibilityValue(Date now) const
{
    // Spoken as "Sunset" even in the compact form, whose visible text is "Done".
    return complete ? QStringLiteral("Sunset") : text(now);
}

void SunsetArcCountdownView::render(GraphicsContext& context, QSizeF size, Date now, const Font& font, Color color) const
{
    if (!(size.width() > 0) || !(size.height() > 0))
        return;
    // Digits of equal width keep the centred text from shifting every second.
    context.draw(Text(text(now)).font(font.monospacedDigit()).foregroundColor(color),
                 PointF(size.width() / 2, size.height() / 2), UnitPoint::center());
}

double SunsetArcProgressView::fraction(Date now) const
{
    const double span = sunset.timeIntervalSince(sunrise);
    // Without a usable span the fraction jumps from 0 to 1 at sunset.
    if (!(span > 0))
        return now >= sunset ? 1.0 : 0.0;
    const double f = now.timeIntervalSince(sunrise) / span;
    return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
}

void SunsetArcProgressView::render(GraphicsContext& context, QSizeF size, Date now, bool isLuminanceReduced) const
{
    SunsetArcProgressStyle{isLuminanceReduced, compact}.draw(context, size, fraction(now));
}

PointF SunsetArcProgressStyle::point(double t, double W, double H) const
{
    const double e = compact ? 5 : 8;
    const double m = compact ? 5 : std::max(0.1 * H, 8.0);
    // A half sine between ends inset by e, peaking m below the top. For W = 200 and H = 44 in the
    // full size, e and m are both 8: the arc starts at (8, 36), peaks at (100, 8) and ends at
    // (192, 36).
    return PointF(e + t * (W - 2 * e), (H - e) + std::sin(std::numbers::pi * t) * (e - H + m));
}

void SunsetArcProgressStyle::draw(GraphicsContext& context, QSizeF size, double fraction) const
{
    const double W = size.width();
    // The drawing asks for at least its minimum height, centred in what it is given.
    const double minimum = compact ? 25 : 44;
    // A height of 30 in the full size is drawn as 44 and shifted by -7, so it overhangs equally
    // above and below. The minimum must match SunsetArcProgressView::minimumHeight().
    const double H = std::max(size.height(), minimum);
    if (!(W > 0) || !std::isfinite(W) || !std::isfinite(H))
        return;
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    context.drawLayer([&](GraphicsContext& c) {
        c.translateBy(0, (size.height() - H) / 2);
        auto arc = [&](double p) {
            p = std::clamp(p, 0.0, 1.0);
            // Segments grow with the length, 60 for the whole arc and 30 for half, so the curve
            // stays equally smooth.
            const int n = std::max(2, int(std::floor(60 * p)));
            Path path;
            path.move(point(0, W, H));
            for (int i = 1; i <= n; ++i)
                path.addLine(point(std::clamp(double(i) * p / n, 0.0, 1.0), W, H));
            return path;
        };
        StrokeStyle track;
        track.lineWidth = compact ? 1.5 : 2;
        track.lineCap = LineCap::round;
        track.lineJoin = LineJoin::miter;
        track.dash = {2, 6};
        // The whole dashed track goes down first, so the travelled part covers it.
        c.stroke(arc(1), Shading::color(Color::white(1, isLuminanceReduced ? 0.18 : 0.24)), track);

        StrokeStyle progress;
        progress.lineWidth = compact ? 2.5 : 4;
        progress.lineCap = LineCap::round;
        progress.lineJoin = LineJoin::miter;
        const Gradient gradient({HorvexTheme::amber(), HorvexTheme::cyan()});
        // The gradient spans the full width, not the travelled part, so a place on the arc keeps
        // its colour as the sun moves on.
        c.stroke(arc(f), Shading::linearGradient(gradient, PointF(0, H / 2), PointF(W, H / 2)), progress);

        const double d = compact ? 7 : 11;
        const PointF sun = point(f, W, H);
        // A layer of its own confines the shadow to the sun. With reduced luminance the glow is
        // dropped and the disc is a dimmed white.
        c.drawLayer([&](GraphicsContext& glow) {
            if (!isLuminanceReduced)
                glow.addFilter(Filter::shadow(HorvexTheme::amber().withOpacity(0.75), 7));
            glow.fill(Path::ellipse(RectF(sun.x() - d / 2, sun.y() - d / 2, d, d)),
                      Shading::color(isLuminanceReduced ? Color::white(1, 0.75) : HorvexTheme::amber()));
        });
    });
}

} // namespace horvex
