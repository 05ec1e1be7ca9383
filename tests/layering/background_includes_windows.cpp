// Must not compile: the background reminder runs all day on Qt Core, Qt D-Bus and core alone,
// and shows nothing but a notification over D-Bus. Its twin, without the include, must.
#include "app/Background.h"
#ifdef LAYERING_PROBE_FORBIDDEN
#include "windows/Main.h"
#endif

int layeringProbe()
{
    return static_cast<int>(sizeof(tavio::cli::BackgroundReminder *));
}
