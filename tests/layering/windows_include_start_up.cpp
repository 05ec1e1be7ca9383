// Must not compile: the windows module is loaded by the start-up layer and does not reach back
// into it. Its twin, without the include, must.
#include "windows/Main.h"
#ifdef LAYERING_PROBE_FORBIDDEN
#include "app/CommandLine.h"
#endif

int layeringProbe()
{
    return static_cast<int>(sizeof(tavio::windows::TReminderFrm));
}
