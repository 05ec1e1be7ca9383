#pragma once

#include "app/Mode.h"

namespace tavio::cli {

// --sync-setup URL|off and --sync: the calendar server account and one sync with it.
Mode SyncSetupMode();
Mode SyncMode();

} // namespace tavio::cli
