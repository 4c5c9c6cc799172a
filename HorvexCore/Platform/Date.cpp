#include "Platform/Date.h"

#include <QTimeZone>

namespace horvex {

std::optional<Date> Date::fromISO8601(const QString& text)
{
    QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!dt.isValid())
        return std::nullopt;
    return fromQDateTime(dt);
}

QDateTime Date::toQDateTime() const
{
    const double ms = std::floor(unixSeconds() * 1000.0);
    // Beyond what QDateTime can hold (or not a number) there is no calendar date.
    if (!std::isfinite(ms) || std::abs(ms) > 9.0e15)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), QTimeZone::utc());
}

} // namespace horvex
