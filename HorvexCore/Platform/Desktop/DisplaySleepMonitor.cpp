#include "Platform/Desktop/DisplaySleepMonitor.h"

#include "Platform/Desktop/DesktopBus.h"
#include "Platform/Desktop/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace horvex {

DisplaySleepMonitor::DisplaySleepMonitor(const QDBusConnection& bus, int dpmsPollMs, QObject* parent, DpmsReader dpms)
    : QObject(parent), m_dpms(std::move(dpms))
{
    if (bus.isConnected()) {
        QDBusConnection b = bus;
        // KDE, Xfce and others announce on either path; GNOME on its own name.
        for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"})
            b.connect(QStringLiteral("org.freedesktop.ScreenSaver"), QString::fromLatin1(path),
                      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                      SLOT(screenSaverActiveChanged(bool)));
        b.connect(QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"),
                  QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                  SLOT(screenSaverActiveChanged(bool)));
        m_mutter = new DesktopPropertyWatch(
            bus, QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
            QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("PowerSaveMode"),
            [this](const std::optional<QVariant>& value) {
                // 0 is on; 1 to 3 standby, suspend and off; -1 unknown.
                bool ok = false;
                const int mode = value ? value->toInt(&ok) : 0;
                m_mutterPowerSave = ok && mode > 0;
                m_mutterPresent = ok && mode >= 0;
                if (m_mutterPresent)
                    m_dpmsOff = false; // Mutter's word stands for the power state from now on
                update();
                followDpms();
            },
            this);
    }
    m_dpmsTimer.setInterval(dpmsPollMs);
    connect(&m_dpmsTimer, &QTimer::timeout, this, [this] { readDpms(); });
    // Asked once at the start: screens already off show nothing from the first frame.
    if (dpmsPollMs > 0 && m_dpms) {
        const std::optional<bool> off = m_dpms();
        ++m_dpmsReads;
        m_dpmsAvailable = off.has_value();
        m_dpmsOff = off.value_or(false);
        update();
    }
}

DisplaySleepMonitor::~DisplaySleepMonitor() = default;

DisplaySleepMonitor& DisplaySleepMonitor::shared()
{
    // Made on first use, on the GUI thread, and kept for the life of the process.
    static DisplaySleepMonitor* monitor = new DisplaySleepMonitor(QDBusConnection::sessionBus(), defaultDpmsPollMs);
    return *monitor;
}

void DisplaySleepMonitor::setNeeded(const void* who, bool needed)
{
    const bool before = !m_needed.isEmpty();
    if (needed)
        m_needed.insert(who);
    else
        m_needed.remove(who);
    if (before != !m_needed.isEmpty())
        followDpms();
}

void DisplaySleepMonitor::followDpms()
{
    const bool follow = m_dpmsAvailable && m_dpmsTimer.interval() > 0 && !m_needed.isEmpty() && !m_mutterPresent;
    if (follow == m_dpmsTimer.isActive())
        return;
    if (!follow) {
        m_dpmsTimer.stop();
        return;
    }
    // The screens may have slept or woken while nobody asked.
    readDpms();
    m_dpmsTimer.start();
}

void DisplaySleepMonitor::readDpms()
{
    ++m_dpmsReads;
    m_dpmsOff = m_dpms().value_or(false);
    update();
}

void DisplaySleepMonitor::screenSaverActiveChanged(bool active)
{
    m_screenSaverActive = active;
    update();
}

void DisplaySleepMonitor::update()
{
    const bool asleep = m_screenSaverActive || m_mutterPowerSave || m_dpmsOff;
    if (asleep == m_asleep)
        return;
    m_asleep = asleep;
    emit asleepChanged(asleep);
}

std::optional<bool> DisplaySleepMonitor::x11DisplaysOff()
{
    Display* display = x11Display();
    if (!display)
        return std::nullopt;
    int eventBase = 0, errorBase = 0;
    if (!DPMSQueryExtension(display, &eventBase, &errorBase) || !DPMSCapable(display))
        return std::nullopt;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(display, &level, &enabled))
        return std::nullopt;
    return enabled && level != DPMSModeOn;
}

} // namespace horvex
