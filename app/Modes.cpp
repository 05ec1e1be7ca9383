/*
 * Builds the list afresh on each call by calling one factory function per mode.
 */
#include "app/Modes.h"

#include "app/SyncModes.h"

namespace tavio::cli {

std::vector<Mode> ProgramModes()
{
    return { ListMode(), IfDueMode(), NotifyMode(), BackgroundMode(), AutostartMode(), ImportMode(),
        ExportMode(), SyncSetupMode(), SyncMode() };
}

} // namespace tavio::cli
