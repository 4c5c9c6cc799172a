// Loaded into a program ahead of libXext (LD_PRELOAD) so that an X server without the DPMS
// extension (Xvfb) answers as a desktop's does: DPMS enabled, the monitors on. app-cost uses it
// so that what a program does to follow the screens' power state counts in its figures.
//
// Each question costs what it costs with the real library: the real library's DPMSCapable and
// DPMSInfo each wait for the X server's reply, and its first DPMSQueryExtension on a connection
// asks the server for the extension (later ones are answered from its cache). Here each of those
// makes a round trip to the X server that Xvfb does answer (GetInputFocus, as XSync sends), so
// the program blocks and the server wakes as often as on a desktop. Every round trip is counted:
// with DPMS_ANSWERS_COUNT naming a file, the count so far is written there after each one.

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

unsigned long roundTrips = 0;
Display* queried = nullptr; // the connection whose extension was asked about

void roundTrip(Display* display)
{
    XSync(display, False);
    ++roundTrips;
    static const int countFile = [] {
        const char* path = std::getenv("DPMS_ANSWERS_COUNT");
        return path && *path ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }();
    if (countFile < 0)
        return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lu\n", roundTrips);
    if (length > 0 && ::pwrite(countFile, text, size_t(length), 0) < 0)
        return; // a count lost is a figure missing, not a reason to disturb the program
}

} // namespace

extern "C" {

Bool DPMSQueryExtension(Display* display, int* eventBase, int* errorBase)
{
    if (queried != display) {
        roundTrip(display);
        queried = display;
    }
    *eventBase = 0;
    *errorBase = 0;
    return True;
}

Bool DPMSCapable(Display* display)
{
    roundTrip(display);
    return True;
}

Status DPMSInfo(Display* display, CARD16* powerLevel, BOOL* state)
{
    roundTrip(display);
    *powerLevel = DPMSModeOn;
    *state = True;
    return 1;
}

} // extern "C"
