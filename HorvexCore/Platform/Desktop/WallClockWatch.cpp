#include "Platform/Desktop/WallClockWatch.h"
#include "Platform/Desktop/DesktopLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <sys/timerfd.h>
#include <unistd.h>

namespace horvex {

namespace {

// A zone file is a few kilobytes; anything far larger is not one, and is not read whole.
constexpr qint64 maximumZoneFileBytes = 1 << 20;

} // namespace

WallClockWatch::WallClockWatch(const QString& zoneFile, QObject* parent) : QObject(parent), m_zoneFile(zoneFile)
{
    m_timer = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timer >= 0 && armTimer()) {
        m_notifier = new QSocketNotifier(m_timer, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &WallClockWatch::readTimer);
    } else {
        if (m_timer >= 0)
            ::close(m_timer);
        m_timer = -1;
        qCWarning(desktopLog,
                  "the kernel does not tell of clock steps here; a step of the clock is followed at the "
                  "next change of what is shown");
    }

    m_zone = zoneFingerprint();
    const QString folder = QFileInfo(m_zoneFile).absolutePath();
    if (QFileInfo(folder).isDir())
        m_zoneWatch.addPath(folder);
    watchZoneFile();
    connect(&m_zoneWatch, &QFileSystemWatcher::directoryChanged, this, &WallClockWatch::zoneChanged);
    connect(&m_zoneWatch, &QFileSystemWatcher::fileChanged, this, &WallClockWatch::zoneChanged);
}

void WallClockWatch::watchZoneFile()
{
    // The file a link names is the one watched, so it is watched afresh after every change: the
    // link may name another file now, or the file may have been replaced.
    m_zoneWatch.removePath(m_zoneFile);
    if (QFileInfo::exists(m_zoneFile))
        m_zoneWatch.addPath(m_zoneFile);
}

WallClockWatch::~WallClockWatch()
{
    // The notifier goes before the file it watches.
    delete m_notifier;
    if (m_timer >= 0)
        ::close(m_timer);
}

WallClockWatch& WallClockWatch::shared()
{
    // Made on first use, on the GUI thread, and kept for the life of the process.
    static WallClockWatch* watch = new WallClockWatch();
    return *watch;
}

bool WallClockWatch::armTimer()
{
    // An absolute time that never comes: the timer is there only to be cancelled by a step.
    itimerspec never{};
    never.it_value.tv_sec = std::numeric_limits<time_t>::max();
    return ::timerfd_settime(m_timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) == 0;
}

void WallClockWatch::readTimer()
{
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(m_timer, &expirations, sizeof expirations);
    if (n < 0 && errno == EAGAIN)
        return;
    // ECANCELED: the clock was set. The timer must be armed again to hear of the next step.
    if (!armTimer()) {
        m_notifier->setEnabled(false);
        qCWarning(desktopLog, "clock steps can no longer be followed at once");
    }
    emit changed();
}

QByteArray WallClockWatch::zoneFingerprint() const
{
    // Where the link points, and what the zone file says: a zone is replaced by a new link
    // (timedatectl) or, on some systems, by a copied file.
    QByteArray fingerprint = QFile::encodeName(QFile::symLinkTarget(m_zoneFile)) + '\n';
    QFile file(m_zoneFile);
    if (file.open(QIODevice::ReadOnly))
        fingerprint += file.read(maximumZoneFileBytes);
    return fingerprint;
}

void WallClockWatch::zoneChanged()
{
    // Every change in the folder lands here too; only a changed zone is told.
    watchZoneFile();
    QByteArray now = zoneFingerprint();
    if (now == m_zone)
        return;
    m_zone = std::move(now);
    emit changed();
}

} // namespace horvex
