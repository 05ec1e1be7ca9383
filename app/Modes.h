#pragma once

#include "app/Mode.h"

#include <vector>

namespace tavio::cli {

// Every mode the command line can choose besides the window: --list, --if-due, --notify,
// --background, --autostart, --import, --export, --sync-setup, --sync. A new one is one more
// entry here, in a file of its own.
std::vector<Mode> ProgramModes();

Mode ListMode(); // --list, with --tsv, --days and --past
Mode IfDueMode(); // --if-due
Mode NotifyMode(); // --notify
Mode BackgroundMode(); // --background
Mode AutostartMode(); // --autostart on|off
Mode ImportMode(); // --import FILE.vcf, with --dry-run
Mode ExportMode(); // --export FILE.ics

} // namespace tavio::cli
