#pragma once

#include "ControlCenter/ControlCenterRoute.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <optional>

namespace horvex {

// The switches automated interface tests start the application with. They are
// honoured only when RARIRAD_ERUD_TEST_SWITCHES=1 is set as well, so that a stray
// variable or launcher argument can never wipe a user's settings or change what
// the window opens on; otherwise they are ignored with one line on standard error.
struct LaunchSwitches {
    bool enabled = false;
    bool reset = false;                  // UITEST_RESET (argument, or environment "1")
    std::optional<QString> face;         // UITEST_FACE
    bool open = false;                   // UITEST_OPEN = "1"
    bool tour = true;                    // false with UITEST_OPEN = "1" or UITEST_SKIP_TOUR = "1"
    std::optional<QString> dashboard;    // UITEST_DASHBOARD, as given
    std::optional<ControlCenterRoute> route; // UITEST_ROUTE
    bool singlePage = false;             // MAC_STORE_ASSETS_MODE = "1"
    bool plainPixels = false;            // UITEST_PLAIN_PIXELS = "1": no shared memory with the X server

    static QString gateVariable() { return QStringLiteral("RARIRAD_ERUD_TEST_SWITCHES"); }
    static const QStringList& switchNames();

    // Reads the switches. When some are present but the gate is not open, they are
    // all off and `ignoredWarning` (when given) receives the line to print.
    static LaunchSwitches read(const QProcessEnvironment& environment, const QStringList& arguments,
                               QString* ignoredWarning = nullptr);
    // The switches of this process, read once; prints the warning once.
    static const LaunchSwitches& current();
};

} // namespace horvex
