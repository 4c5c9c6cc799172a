#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace horvex {

// Keeps the display from sleeping while something on screen is meant to be watched,
// through the desktop's org.freedesktop.ScreenSaver service on the session bus.
// Without a session bus or the service, inhibiting quietly does nothing.
class DisplaySleepInhibitor {
public:
    DisplaySleepInhibitor() = default;
    ~DisplaySleepInhibitor() { release(); }
    DisplaySleepInhibitor(const DisplaySleepInhibitor&) = delete;
    DisplaySleepInhibitor& operator=(const DisplaySleepInhibitor&) = delete;

    // Asks for an inhibition with the reason shown by the desktop; nothing when one is held.
    void inhibit(const QString& reason);
    // Gives the inhibition back; nothing when none is held.
    void release();
    bool isActive() const { return m_active; }
    // The desktop's cookie, when the service granted one.
    std::optional<std::uint32_t> cookie() const { return m_cookie; }

private:
    bool m_active = false;
    std::optional<std::uint32_t> m_cookie;
};

} // namespace horvex
