/*
 * Gathers the command-line modes into one list, built anew at each call.
 */
#include "app/Modes.h"

#include "app/SyncModes.h"

namespace tavio::ui {

std::vector<Mode> ProgramModes()
{
    return { ListMode(), IfDueMode(), NotifyMode(), BackgroundMode(), AutostartMode(), ImportMode(),
        ExportMode(), SyncSetupMode(), SyncMode() };
}

} // namespace tavio::ui
