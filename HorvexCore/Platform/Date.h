#pragma once

#include <QDateTime>
#include <optional>
#include <cmath>
#include <compare>

namespace horvex {

// An instant, held as seconds since 2001-01-01T00:00:00Z. The stored JSON forms
// (settings, caches, configurations) use this reference, so it is the native one.
struct Date {
    double secondsSinceReferenceDate = 0;

    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double referenceOffsetFromUnix = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(double seconds) : secondsSinceReferenceDate(seconds) {}

    static Date now() { return fromQDateTime(QDateTime::currentDateTimeUtc()); }
    static constexpr Date fromUnix(double unixSeconds) { return Date(unixSeconds - referenceOffsetFromUnix); }
    static Date fromQDateTime(const QDateTime& dt) { return fromUnix(double(dt.toMSecsSinceEpoch()) / 1000.0); }
    // ISO 8601 ("2024-06-21T12:00:00Z", with an offset, or a local time); absent when unreadable.
    static std::optional<Date> fromISO8601(const QString& text);

    constexpr double unixSeconds() const { return secondsSinceReferenceDate + referenceOffsetFromUnix; }
    bool isFinite() const { return std::isfinite(secondsSinceReferenceDate); }
    // How far into its second the instant is, 0 ≤ f < 1, before 1970 too; 0 for an
    // instant that is not finite. A hair below a whole second rounds up to exactly
    // 1 when lifted by floor, and that counts as the start of the next second.
    double fractionOfSecond() const
    {
        const double t = unixSeconds();
        if (!std::isfinite(t))
            return 0.0;
        const double f = t - std::floor(t);
        return f < 1.0 ? f : 0.0;
    }
    // The instant as a UTC QDateTime (milliseconds truncated toward negative infinity).
    QDateTime toQDateTime() const;

    constexpr Date addingTimeInterval(double seconds) const { return Date(secondsSinceReferenceDate + seconds); }
    constexpr double timeIntervalSince(Date other) const { return secondsSinceReferenceDate - other.secondsSinceReferenceDate; }

    friend constexpr bool operator==(Date, Date) = default;
    friend constexpr auto operator<=>(Date a, Date b) { return a.secondsSinceReferenceDate <=> b.secondsSinceReferenceDate; }
};

} // namespace horvex
