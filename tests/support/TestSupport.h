#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "Model/HorvexSettings.h"
#include "Model/ScreenData.h"
#include "Platform/Date.h"

#include <QList>

class QProcess;

namespace horvex::test {

// Ends a helper process the test started, unless it has ended: asked first (SIGTERM), killed
// when it has not ended within `ms`.
void stopProcess(QProcess& process, int ms = 3000);

// Sets the process time zone (TZ) for the rest of the test, and tells ClockTime to read it again
// (as the wall-clock watch does when the system's zone changes).
void setTimeZone(const QByteArray& ianaId);

// An instant from ISO 8601 text that the test knows to be valid.
Date utc(const char* iso);

// How many times the wall clock's second turned between two readings of it. A face that draws
// once a second draws at most one frame per turn: counting the turns a wait really spanned
// bounds its frames however long a busy machine stretched the wait.
qint64 secondTurnsBetween(Date from, Date to);

// The fixtures folder of the repository's shared service recordings.
QString serviceFixturePath(const QString& fileName);

// A file's bytes as they stand; empty when it cannot be read.
QByteArray fileBytes(const QString& path);
// Writes the bytes as the whole file, making its folder first; true when all of them were written.
bool writeFileBytes(const QString& path, const QByteArray& contents);

// The copies of a damaged file kept beside it ("<file>.corrupt", "<file>.corrupt.N"), by name.
QStringList keptCopies(const QString& path);

// A device location fix taken the way the application's data store takes one (a location
// source reports it) and saved into the shared settings: the other writer of two-writer tests.
void saveDeviceLocationFix(double lat, double lon);

// The settings record in the shared suite's file as it is on disk, without this process's
// changes that still wait for the lock; the defaults when none is readable.
HorvexSettings settingsOnDisk();

// Ways to spell the path of one folder, `root`/real/config: "plain", and the others listed by
// `otherFolderSpellings` ("a trailing slash", "a '..'", "a '..' after a link", "through a link").
// Makes the folder and whatever folders and links the spelling goes through; the spelled path.
QString spelledFolder(const QString& root, const QString& spelling);
QStringList otherFolderSpellings();

// Runs the event loop for `ms` milliseconds, so that queued work, layouts and timers due in
// that time have run.
void settle(int ms = 200);

// Points the three service hosts at a port on 127.0.0.1 where nothing answers: the views under
// test ask no real service and see the network as down.
void pointServicesAtNowhere();

// The ages a cached reading reaches offline, with the mark a stale one carries ("" for a fresh
// one and for one too old to be shown): fresh, 3 h, 25 h and 7 days.
struct ReadingAgeCase {
    const char* name;
    double seconds;
    QString mark;
    bool shown;
};
QList<ReadingAgeCase> readingAgeCases();

// The sample data as the cache holds it `age` seconds after it was fetched, drawn at `now`:
// fetched at now − age and marked stale, or fresh and fetched now when `age` is 0.
ScreenData agedSampleData(Date now, double age);

} // namespace horvex::test
