#pragma once

#include "ControlCenter/LaunchSwitches.h"

// Brings the stored state into the shape automated tests ask for, before any window exists:
// the reset empties the shared suite and the standard defaults' settings; the face switch
// stores a known face as the selected one.
void applyLaunchSwitches(const horvex::LaunchSwitches& switches);
