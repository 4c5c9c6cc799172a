#include "support/TestSupport.h"

#include <QDir>
#include <ctime>

namespace horvex::test {

void setTimeZone(const QByteArray& ianaId)
{
    qputenv("TZ", ianaId);
    tzset();
}

Date utc(const char* iso)
{
    const std::optional<Date> date = Date::fromISO8601(QString::fromLatin1(iso));
    Q_ASSERT_X(date, "utc", iso);
    return date.value_or(Date());
}

QString serviceFixturePath(const QString& fileName)
{
    return QDir(QStringLiteral(HORVEX_FIXTURES_DIR "/services")).filePath(fileName);
}

} // namespace horvex::test
