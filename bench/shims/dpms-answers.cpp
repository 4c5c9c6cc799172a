// Loaded into a program ahead of libXext (LD_PRELOAD) so that an X server without the DPMS
// extension (Xvfb) answers as a desktop's does: DPMS enabled, the monitors on. app-cost uses it
// so that what a program does to follow the screens' power state counts in its figures.

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

extern "C" {

Bool DPMSQueryExtension(Display*, int* eventBase, int* errorBase)
{
    *eventBase = 0;
    *errorBase = 0;
    return True;
}

Bool DPMSCapable(Display*) { return True; }

Status DPMSInfo(Display*, CARD16* powerLevel, BOOL* state)
{
    *powerLevel = DPMSModeOn;
    *state = True;
    return 1;
}

} // extern "C"
