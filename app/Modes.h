#pragma once

#include "app/Mode.h"

#include <vector>

namespace tavio::ui {

// Every mode the command line can choose besides the window: --list, --if-due, --notify,
// --background, --autostart, --import, --export. A new one is one more entry here.
std::vector<Mode> ProgramModes();

} // namespace tavio::ui
