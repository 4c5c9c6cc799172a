/*
 * Holds the helpers the tests share for child processes, time zones, folders and files, settings
 * and aged sample data. Most stand alone and can be called in any order. setTimeZone and
 * pointServicesAtNowhere change the environment of the whole process and do not put it back, so
 * tests that run later in the same process see the change too. saveDeviceLocationFix goes through
 * the shared settings writer, while settingsOnDisk reads the settings file directly.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "Catalogs/CardSamples.h"
#include "Data/ScreenDataStore.h"
#include "Model/ClockTime.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/FakeLocationSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGeoCoordinate>
#include <QProcess>
#include <cmath>
#include <ctime>

namespace horvex::test {

void stopProcess(QProcess& process, int ms)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(ms))
        process.kill();
    // After a kill this waits for the process to be gone, so the QProcess is not destroyed while
    // it runs. With the default of 3000 ms the two waits take at most about 6 seconds.
    process.waitForFinished(ms);
}

void setTimeZone(const QByteArray& ianaId)
{
    qputenv("TZ", ianaId);
    // The C library has to take in the new TZ before ClockTime is told to read the zone again.
    tzset();
    ClockTime::zoneChanged();
}

QStringList otherFolderSpellings()
{
    return {QStringLiteral("a trailing slash"), QStringLiteral("a '..'"), QStringLiteral("a '..' after a link"),
            QStringLiteral("through a link")};
}

QString spelledFolder(const QString& root, const QString& spelling)
{
    const QString real = root + QStringLiteral("/real");
    QDir().mkpath(real + QStringLiteral("/config"));
    QDir().mkpath(real + QStringLiteral("/sub"));
    if (spelling == QLatin1String("a trailing slash"))
        return real + QStringLiteral("/config/");
    if (spelling == QLatin1String("a '..'"))
        return real + QStringLiteral("/sub/../config");
    if (spelling == QLatin1String("a '..' after a link")) {
        // The kernel goes up from where the link leads (real/sub), not from the link itself: a
        // path cleaned as text would name root/config.
        QFile::link(real + QStringLiteral("/sub"), root + QStringLiteral("/up"));
        return root + QStringLiteral("/up/../config");
    }
    if (spelling == QLatin1String("through a link")) {
        QFile::link(real + QStringLiteral("/config"), root + QStringLiteral("/config-link"));
        return root + QStringLiteral("/config-link");
    }
    // Any other spelling, "plain" among them, gets the direct path.
    return real + QStringLiteral("/config");
}

Date utc(const char* iso)
{
    const std::optional<Date> date = Date::fromISO8601(QString::fromLatin1(iso));
    // The assertion names the bad text in a debug build; where assertions are compiled out, a
    // default Date is returned instead.
    Q_ASSERT_X(date, "utc", iso);
    return date.value_or(Date());
}

qint64 secondTurnsBetween(Date from, Date to)
{
    // Each reading is floored before subtracting, so turns are counted and not elapsed time: 10.9
    // to 11.1 is one turn, 10.1 to 10.9 is none.
    return qint64(std::floor(to.unixSeconds())) - qint64(std::floor(from.unixSeconds()));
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
    // Truncating removes the tail of a longer old file, and comparing the count makes a short
    // write return false.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contents) == contents.size();
}

QStringList keptCopies(const QString& path)
{
    const QFileInfo file(path);
    // Hidden and System entries are included so that copies of dot files and dangling links are
    // listed as well.
    QStringList names = file.dir().entryList({file.fileName() + QStringLiteral(".corrupt*")},
                                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The order is by text, not by number: "x.corrupt.10" comes before "x.corrupt.2".
    names.sort();
    return names;
}

void saveDeviceLocationFix(double lat, double lon)
{
    auto fake = std::make_unique<FakeLocationSource>(LocationAuthorization::authorizedWhenInUse);
    // The plain pointer is taken before the move, since the unique_ptr is empty afterwards and the
    // test still has to make the source report a fix.
    FakeLocationSource* source = fake.get();
    ScreenDataStore store(ScreenDataStore::sharedSettingsProvider(), 1800, ScreenDataStore::sharedSettingsWriter(),
                          std::move(fake));
    store.start();
    source->deliver({QGeoCoordinate(lat, lon)});
}

HorvexSettings settingsOnDisk()
{
    const QJsonObject file = DefaultsStore::readObject(HorvexSettings::sharedDefaults().filePath(), nullptr);
    const auto data = DefaultsStore::dataValue(file.value(HorvexSettings::storageKey()));
    try {
        // A missing value and a record that fails to decode both give the defaults, so a caller
        // cannot tell the two apart from the result.
        return data ? HorvexSettings::decode(*data) : HorvexSettings();
    } catch (const Failure<SettingsDecodingError>&) {
        return HorvexSettings();
    }
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    // processEvents returns as soon as nothing is pending, so the loop keeps polling until the
    // time is up. A slow handler can make it run past `ms`.
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void pointServicesAtNowhere()
{
    for (const char* name : {"RARIRAD_ERUD_FORECAST_HOST", "RARIRAD_ERUD_AIR_QUALITY_HOST", "RARIRAD_ERUD_TIDE_HOST"})
        qputenv(name, "http://127.0.0.1:9");
}

QList<ReadingAgeCase> readingAgeCases()
{
    return {{"fresh", 0, QString(), true},
            {"3 h", 3 * 3600, QStringLiteral("3 H AGO"), true},
            {"25 h", 25 * 3600, QString(), false},
            {"7 days", 7 * 86400, QString(), false}};
}

ScreenData agedSampleData(Date now, double age)
{
    // An age of 10800 gives the sample for three hours before `now`.
    ScreenData data = sampleScreenData(now.addingTimeInterval(-age));
    // At age 0 the status stays as the sample set it.
    if (age > 0)
        data.status = DataStatus::stale;
    return data;
}

} // namespace horvex::test
