#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFileBytes(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contents) == contents.size();
}

} // namespace horvex::test
