/*
 * Works out one level from the kernel's thermal zones, the power profile and the battery warning,
 * and keeps it in m_level. While somebody is registered through setNeeded(), a timer reads the
 * zones again and two property watches keep the power flags current; update() combines them and
 * announces a change. With nobody registered the timer and the watches are gone, and level() reads
 * the zones when it is asked.
 */
#include "Platform/Desktop/ThermalState.h"

#include "Platform/Desktop/DesktopBus.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace horvex {

namespace {

// Nothing for a file that cannot be opened or does not hold a number, so that callers can tell
// this from a real 0.
std::optional<long long> readNumber(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const long long value = f.read(64).trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

QByteArray readWord(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(64).trimmed() : QByteArray();
}

// UPower's warning levels: 3 low, 4 critical, 5 action (about to shut down).
constexpr uint kLowBatteryWarning = 3;

} // namespace

ThermalState::ThermalState(const QString& thermalRoot, const QDBusConnection& systemBus, int pollMs, QObject* parent)
    : QObject(parent), m_root(thermalRoot), m_bus(systemBus), m_pollMs(pollMs)
{
    // A machine without zones has nothing to read again.
    m_hasZones = !QDir(m_root).entryList({QStringLiteral("thermal_zone*")}, QDir::Dirs).isEmpty();
    readZones();
    update();
    // The lower bound only keeps the interval valid: with pollMs at 0 or below, follow() does not
    // start the timer.
    m_poll.setInterval(std::max(pollMs, 1));
    connect(&m_poll, &QTimer::timeout, this, [this] {
        readZones();
        update();
    });
}

ThermalState::Level ThermalState::level() const
{
    if (m_needed.isEmpty() && m_hasZones) {
        // Nobody is told of a change meanwhile: the answer is the level as it is now.
        readZones();
        Level level = m_zones;
        if (m_powerSaver || m_lowBattery)
            level = std::max(level, Level::fair);
        // Stored without a signal. The next update() compares with this value, so a change already
        // seen here is not announced later.
        m_level = level;
    }
    return m_level;
}

void ThermalState::readZones() const
{
    ++m_zoneReads;
    m_zones = zoneLevel(m_root);
}

void ThermalState::setNeeded(const void* who, bool needed)
{
    const bool before = following();
    if (needed)
        m_needed.insert(who);
    else
        m_needed.remove(who);
    // Only a change of following() starts or stops the work, so a further listener does not build
    // the watches a second time.
    if (before != following())
        follow(following());
}

void ThermalState::follow(bool on)
{
    if (!on) {
        m_poll.stop();
        // The watches are children of this object and go with it.
        delete m_watches;
        m_watches = nullptr;
        return;
    }
    // What changed while nobody listened counts from now.
    if (m_hasZones) {
        readZones();
        update();
        if (m_pollMs > 0)
            m_poll.start();
    }
    if (!m_bus.isConnected())
        return;
    m_watches = new QObject(this);
    new DesktopPropertyWatch(
        m_bus, QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles"),
        QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("ActiveProfile"),
        [this](const std::optional<QVariant>& value) {
            // A missing value clears the flag, so a profile service that is absent does not hold
            // the level up.
            m_powerSaver = value && value->toString() == QLatin1String("power-saver");
            update();
        },
        m_watches);
    new DesktopPropertyWatch(
        m_bus, QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice"),
        QStringLiteral("org.freedesktop.UPower.Device"), QStringLiteral("WarningLevel"),
        [this](const std::optional<QVariant>& value) {
            // Stays false without a value, so a missing battery warning counts as none. A warning
            // of 2 leaves the flag off; 3 or more sets it.
            bool ok = false;
            const uint warning = value ? value->toUInt(&ok) : 0;
            m_lowBattery = ok && warning >= kLowBatteryWarning;
            update();
        },
        m_watches);
}

namespace {
ThermalState* g_shared = nullptr;
}

ThermalState& ThermalState::shared()
{
    // Made on first use, on the GUI thread, and kept for the life of the process.
    if (!g_shared)
        // Another folder of zones may be named for measurements on a machine without any.
        g_shared = new ThermalState(qEnvironmentVariable("RARIRAD_ERUD_THERMAL_ROOT", QStringLiteral("/sys/class/thermal")),
                                    QDBusConnection::systemBus(), defaultPollMs);
    return *g_shared;
}

// The object set before is not deleted here. After a null pointer, the next shared() makes a new
// one.
void ThermalState::setShared(ThermalState* state) { g_shared = state; }

// The highest level among the trip points reached in any zone. A zone at 85000 with a passive
// point at 80000 and a critical one at 100000 gives serious: the first is reached, the second is
// not.
ThermalState::Level ThermalState::zoneLevel(const QString& thermalRoot)
{
    static const QRegularExpression tripType(QStringLiteral("^trip_point_(\\d+)_type$"));
    Level level = Level::nominal;
    const QDir root(thermalRoot);
    for (const QString& zone : root.entryList({QStringLiteral("thermal_zone*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir dir(root.filePath(zone));
        // A zone switched off, or one whose sensor cannot be read, says nothing.
        if (readWord(dir.filePath(QStringLiteral("mode"))) == "disabled")
            continue;
        const auto temp = readNumber(dir.filePath(QStringLiteral("temp")));
        if (!temp)
            continue;
        for (const QString& file : dir.entryList({QStringLiteral("trip_point_*_type")}, QDir::Files)) {
            // The file filter would also let through names without a number; the number is needed
            // to pair trip_point_2_type with trip_point_2_temp.
            const auto match = tripType.match(file);
            if (!match.hasMatch())
                continue;
            const auto tripTemp =
                readNumber(dir.filePath(QStringLiteral("trip_point_%1_temp").arg(match.captured(1))));
            // Firmware marks trip points it does not use with zero or a negative temperature.
            if (!tripTemp || *tripTemp <= 0 || *temp < *tripTemp)
                continue;
            const QByteArray type = readWord(dir.filePath(file));
            Level reached = Level::nominal;
            if (type == "critical" || type == "hot")
                reached = Level::critical;
            else if (type == "passive")
                reached = Level::serious;
            else if (type == "active")
                reached = Level::fair;
            // std::max relies on the order of Level's values, which must rise from nominal through
            // fair and serious to critical.
            level = std::max(level, reached);
        }
    }
    return level;
}

void ThermalState::update()
{
    Level level = m_zones;
    // Saving power or a low battery raises the level to at least fair but does not lower it:
    // serious stays serious.
    if (m_powerSaver || m_lowBattery)
        level = std::max(level, Level::fair);
    if (level == m_level)
        return;
    // Set before the signal, so that a slot which asks for level() gets the new value.
    m_level = level;
    emit levelChanged(level);
}

} // namespace horvex
