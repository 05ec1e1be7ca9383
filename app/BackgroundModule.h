#pragma once

namespace tavio::ui {

// --background lives in a module of its own, as the windows do: it needs Qt D-Bus, which the
// terminal modes would pay for at every start, and must not load the windows' Qt Gui and
// Widgets, which would make a process that idles all day many times larger.
inline constexpr char BackgroundModuleFile[] = "anniversaries-background.so";

// The module's one entry point: reads the regional date settings, makes the process's
// QCoreApplication and runs RunBackground on the data file (in UTF-8). Returns the exit status;
// nothing is thrown across it.
using BackgroundEntry = int (*)(const char *dataFilePath);
inline constexpr char BackgroundEntryName[] = "anniversaries_run_background";

} // namespace tavio::ui
