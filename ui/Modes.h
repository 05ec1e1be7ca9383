#pragma once

#include "core/listing.h"
#include "ui/CommandLine.h"

#include <optional>
#include <vector>

namespace tavio::ui {

// Every mode the command line can choose besides the window: --list, --if-due, --notify,
// --autostart. A new one is one more entry here.
std::vector<Mode> ProgramModes();

// The window, as the program has always started: the mode when no other is chosen.
int RunWindow(Start &start);

// The events of the data file due within `days` (the stored warning period when not given) and
// missed in the last `past` days, listed as the window lists them, and what failed on the way.
struct DueListing
{
    int period = 0;
    std::vector<ListingEntry> entries;
    // The messages of what failed, without the final "."; what was read before a failure is
    // listed all the same.
    QStringList failures;
    // Whether the window reports a failure itself when it loads: a data file that cannot be read
    // or a date the scan cannot place. It says nothing of an unreadable settings file.
    bool windowReports = false;
};
DueListing ListDue(const QString &dataFilePath, std::optional<int> days, int past);

} // namespace tavio::ui
