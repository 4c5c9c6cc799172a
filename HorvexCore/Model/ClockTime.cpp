#include "Model/ClockTime.h"

#include "Platform/Desktop/WallClockWatch.h"
#include "Platform/ThreadKept.h"
#include "Platform/WorkerPools.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <array>
#include <cmath>
#include <ctime>
#include <limits>

namespace horvex {

namespace {

// The system's zone, read once and read again only when the wall-clock watch tells of a change:
// read per call, every face's every frame would look at the system's zone files several times.
struct SystemZone {
    QMutex lock;
    std::optional<QTimeZone> zone;
    bool followed = false;  // the watch's reports reach here
    bool asked = false;     // following was asked of the GUI thread
};

SystemZone& systemZone()
{
    static SystemZone zone;
    return zone;
}

// On the GUI thread, where the watch lives.
void followZoneChanges()
{
    SystemZone& s = systemZone();
    {
        QMutexLocker locked(&s.lock);
        if (s.followed)
            return;
    }
    // Heard before anything is kept, so no change goes by between.
    QObject::connect(&WallClockWatch::shared(), &WallClockWatch::changed, &ClockTime::zoneChanged);
    QMutexLocker locked(&s.lock);
    s.followed = true;
}

// A zone's offset from UTC and the span of instants it holds over: from the zone's last transition
// at or before an instant to its next one after it. Qt searches the zone's transitions (and past
// them reads its rule) on every call, while every face asks once a frame, of one zone, for an
// instant close to the one before.
struct HeldOffset {
    QTimeZone zone; // none while invalid
    qint64 fromMSecs = 0;
    qint64 untilMSecs = 0; // the first instant the offset no longer holds at
    int offset = 0;

    // Two zones are one when their ids are (QTimeZone's equality, and Qt keeps one table per id):
    // a changed system zone comes under another id.
    bool holds(const QTimeZone& z, qint64 msecs) const { return zone == z && fromMSecs <= msecs && msecs < untilMSecs; }
};

int offsetAt(const QTimeZone& zone, qint64 secs)
{
    if (!zone.isValid())
        return 0;
    // One pair per thread, let go with the rest of what a drawing thread keeps: the drawing threads
    // and the GUI thread ask at once, and none waits on another. Two, the zone asked last first, as
    // a thread may draw a face in UTC beside one in local time, and a miss costs three questions to
    // Qt where there was one.
    thread_local ThreadKept<std::array<HeldOffset, 2>> kept;
    std::array<HeldOffset, 2>& held = *kept;
    const qint64 msecs = secs * 1000;
    for (const HeldOffset& h : held) {
        if (h.holds(zone, msecs))
            return h.offset;
    }
    const QDateTime at = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    // Without a transition on a side, the offset holds for ever on that side.
    const QDateTime from = zone.previousTransition(at.addMSecs(1)).atUtc;
    const QDateTime until = zone.nextTransition(at).atUtc;
    held[1] = std::move(held[0]);
    held[0] = {zone, from.isValid() ? from.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(),
               until.isValid() ? until.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max(),
               zone.offsetFromUtc(at)};
    return held[0].offset;
}

} // namespace

void ClockTime::zoneChanged()
{
    SystemZone& s = systemZone();
    QMutexLocker locked(&s.lock);
    s.zone.reset();
}

QTimeZone ClockTime::calendar(bool useUTC)
{
    if (useUTC) {
        static const QTimeZone utc = [] {
            QTimeZone z(QByteArrayLiteral("UTC"));
            return z.isValid() ? z : QTimeZone::systemTimeZone();
        }();
        return utc;
    }
    SystemZone& s = systemZone();
    QMutexLocker locked(&s.lock);
    if (s.zone)
        return *s.zone;
    // Without a GUI thread to hear the watch on (a tool drawing one picture), nothing is kept.
    if (!s.followed && !s.asked) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            s.asked = true;
            if (QThread::currentThread() != app->thread()) {
                // Through the hand-over the race checker is told of: what the call reads on the
                // GUI thread was made on this one.
                workers::onGuiThread(&followZoneChanges);
            } else {
                locked.unlock();
                followZoneChanges();
                locked.relock();
            }
        }
    }
    // Read under the lock: rarely now, and never by two threads at once. Qt caches the system
    // zone; tzset() makes a changed TZ (or /etc/localtime) count.
    tzset();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (s.followed)
        s.zone = zone;
    return zone;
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
    // Work in whole seconds of wall time so fractional instants floor correctly.
    qint64 secOfDay = (secs + offsetAt(zone, secs)) % 86400;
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
