#include "Platform/Desktop/DisplaySleepMonitor.h"

#include "Platform/Desktop/DesktopBus.h"
#include "Platform/Desktop/X11Display.h"

#include <QElapsedTimer>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <memory>

namespace horvex {

DisplaySleepMonitor::DisplaySleepMonitor(const QDBusConnection& bus, DpmsReader dpms, DpmsTiming timing, QObject* parent)
    : QObject(parent), m_dpms(std::move(dpms)), m_timing(std::move(timing))
{
    if (!m_timing.clock) {
        auto steady = std::make_shared<QElapsedTimer>();
        steady->start();
        m_timing.clock = [steady] { return steady->elapsed(); };
    }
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
                followWaking();
            },
            this);
    }
    m_asleepPoll.setInterval(m_timing.asleepPollMs);
    connect(&m_asleepPoll, &QTimer::timeout, this, [this] { readDpms(); });
    // Asked once at the start: screens already off show nothing from the first frame.
    if (m_dpms) {
        const std::optional<bool> off = m_dpms();
        ++m_dpmsReads;
        m_lastRead = m_timing.clock();
        m_dpmsAvailable = off.has_value();
        m_dpmsOff = off.value_or(false);
        update();
    }
}

DisplaySleepMonitor::~DisplaySleepMonitor() = default;

DisplaySleepMonitor& DisplaySleepMonitor::shared()
{
    // Made on first use, on the GUI thread, and kept for the life of the process.
    static DisplaySleepMonitor* monitor =
        new DisplaySleepMonitor(QDBusConnection::sessionBus(), &DisplaySleepMonitor::x11DisplaysOff);
    return *monitor;
}

bool DisplaySleepMonitor::asksDpms() const { return m_dpms && m_dpmsAvailable && !m_mutterPresent; }

void DisplaySleepMonitor::refresh()
{
    if (!asksDpms())
        return;
    if (m_lastRead && m_timing.clock() - *m_lastRead < m_timing.freshMs)
        return;
    readDpms();
}

void DisplaySleepMonitor::setNeeded(const void* who, bool needed)
{
    const bool before = !m_needed.isEmpty();
    if (needed)
        m_needed.insert(who);
    else
        m_needed.remove(who);
    if (before == !m_needed.isEmpty())
        return;
    // The screens may have slept or woken while nobody asked; a listener that takes "asleep"
    // for the truth would otherwise wait for the next poll to learn that they woke.
    if (!m_needed.isEmpty())
        refresh();
    followWaking();
}

void DisplaySleepMonitor::followWaking()
{
    const bool poll = asksDpms() && m_dpmsOff && !m_needed.isEmpty() && m_timing.asleepPollMs > 0;
    if (poll == m_asleepPoll.isActive())
        return;
    if (poll)
        m_asleepPoll.start();
    else
        m_asleepPoll.stop();
}

void DisplaySleepMonitor::readDpms()
{
    ++m_dpmsReads;
    m_lastRead = m_timing.clock();
    m_dpmsOff = m_dpms().value_or(false);
    // Before the news goes out: a listener may ask again, or stop needing it.
    followWaking();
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
    // Whether the server can tell does not change while we are connected to it: asked once, so
    // each later question is one round trip.
    static _XDisplay* askedOf = nullptr;
    static bool capable = false;
    if (askedOf != display) {
        int eventBase = 0, errorBase = 0;
        capable = DPMSQueryExtension(display, &eventBase, &errorBase) && DPMSCapable(display);
        askedOf = display;
    }
    if (!capable)
        return std::nullopt;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(display, &level, &enabled))
        return std::nullopt;
    return enabled && level != DPMSModeOn;
}

} // namespace horvex
