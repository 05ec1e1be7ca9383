#pragma once

#include "core/dates.h"

#include <QString>

namespace tavio::ui {

// --background lives in a module of its own, as the windows do: it needs Qt D-Bus, which the
// terminal modes would pay for at every start, and must not load the windows' Qt Gui and
// Widgets, which would make a process that idles all day many times larger.
inline constexpr char BackgroundModuleFile[] = "anniversaries-background.so";

// What the program hands the module.
struct BackgroundRun
{
    QString dataFilePath;
    // The regional date settings as the program read and normalised them; the module's own
    // copy of core takes them as they are.
    RegionalDateSettings dates;
};

// The module's one entry point: takes the run's date settings, makes the process's
// QCoreApplication and runs RunBackground on the data file. Returns the exit status; nothing is
// thrown across it.
using BackgroundEntry = int (*)(const BackgroundRun *run);
inline constexpr char BackgroundEntryName[] = "anniversaries_run_background";

} // namespace tavio::ui
