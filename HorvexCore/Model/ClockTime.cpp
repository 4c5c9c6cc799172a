#include "Model/ClockTime.h"

#include <cmath>
#include <ctime>

namespace horvex {

QTimeZone ClockTime::calendar(bool useUTC)
{
    if (useUTC) {
        static const QTimeZone utc = [] {
            QTimeZone z(QByteArrayLiteral("UTC"));
            return z.isValid() ? z : QTimeZone::systemTimeZone();
        }();
        return utc;
    }
    // Qt caches the system zone; tzset() makes a changed TZ (or /etc/localtime) count.
    tzset();
    return QTimeZone::systemTimeZone();
}

std::optional<QDateTime> ClockTime::reading(Date date, bool useUTC)
{
    if (!date.isFinite() || std::abs(date.unixSeconds()) > 9.0e12)
        return std::nullopt;
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(date.unixSeconds() * 1000.0)), calendar(useUTC));
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

std::optional<int> ClockTime::secondOfDay(Date date, const QTimeZone& zone)
{
    if (!date.isFinite())
        return std::nullopt;
    const double wholeSeconds = std::floor(date.unixSeconds());
    if (std::abs(wholeSeconds) > 9.0e12)
        return std::nullopt;
    const qint64 secs = qint64(wholeSeconds);
    const int offset =
        zone.isValid() ? zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc())) : 0;
    // Work in whole seconds of wall time so fractional instants floor correctly.
    qint64 secOfDay = (secs + offset) % 86400;
    if (secOfDay < 0)
        secOfDay += 86400;
    return int(secOfDay);
}

ClockTime::ClockTime(Date d, bool utc) : date(d), useUTC(utc)
{
    // An instant without a calendar reading leaves every component 0.
    const std::optional<int> secOfDay = secondOfDay(d, calendar(utc));
    if (!secOfDay)
        return;
    hour = *secOfDay / 3600;
    minute = (*secOfDay / 60) % 60;
    second = *secOfDay % 60;
}

int ClockTime::displayHour(bool twelveHour) const
{
    if (!twelveHour)
        return hour;
    const int h = hour % 12;
    return h == 0 ? 12 : h;
}

QString ClockTime::timeString(bool twelveHour) const
{
    if (twelveHour)
        return QString::asprintf("%d:%02d", displayHour(true), minute);
    return QString::asprintf("%02d:%02d", hour, minute);
}

QString ClockTime::hhmmss() const
{
    return QString::asprintf("%02d:%02d:%02d", hour, minute, second);
}

std::array<int, 6> ClockTime::digits() const
{
    return {hour / 10, hour % 10, minute / 10, minute % 10, second / 10, second % 10};
}

} // namespace horvex
