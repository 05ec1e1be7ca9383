// Must not compile: the command line and the terminal modes link Qt Core alone, so that they
// load nothing of a window system; the windows are reached through their module, whose
// interface is all they see of them. Its twin, without the include, must.
#include "windows/WindowsModule.h"
#ifdef LAYERING_PROBE_FORBIDDEN
#include "windows/Main.h"
#endif

int layeringProbe()
{
    return static_cast<int>(sizeof tavio::windows::WindowsModuleFile);
}
