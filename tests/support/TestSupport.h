#pragma once

#include <QByteArray>
#include <QString>

namespace horvex::test {

// Sets the process time zone (TZ) for the rest of the test and re-reads it.
void setTimeZone(const QByteArray& ianaId);

// The fixtures folder of the repository's shared service recordings.
QString serviceFixturePath(const QString& fileName);

} // namespace horvex::test
