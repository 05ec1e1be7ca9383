// Must not compile: core code cannot see the windows. Its twin, without the include, must.
#include "core/events.h"
#ifdef LAYERING_PROBE_FORBIDDEN
#include "windows/Main.h"
#endif

int layeringProbe()
{
    return tavio::EventList().Count();
}
