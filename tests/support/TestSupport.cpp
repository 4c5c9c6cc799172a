#include "support/TestSupport.h"

#include <QDir>
#include <ctime>

namespace horvex::test {

void setTimeZone(const QByteArray& ianaId)
{
    qputenv("TZ", ianaId);
    tzset();
}

QString serviceFixturePath(const QString& fileName)
{
    return QDir(QStringLiteral(HORVEX_FIXTURES_DIR "/services")).filePath(fileName);
}

} // namespace horvex::test
