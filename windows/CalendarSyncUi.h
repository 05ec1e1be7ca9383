#pragma once

#include "windows/SyncUiModule.h"

namespace tavio::windows {

// The SyncUi the sync UI module hands out, over CalendarSync and SyncDialog; linked into tests
// as it is. Stateless, living as long as the process.
SyncUi &CalendarSyncUi();

} // namespace tavio::windows
