#pragma once

#include <QString>

namespace tavio::ui {

// The windows and the desktop notification live in a module of their own that the program
// loads only when a mode needs them, so that the terminal modes load Qt Core and nothing of a
// window system: loading Qt Gui, Widgets, D-Bus and what they pull in costs a terminal mode more
// than all its own work.
enum class WindowsMode : int {
    Window = 0, // the main window, as the program has always started
    Notification = 1, // --notify
};

// The module's file, beside the program in the build tree; once installed, in
// WindowsModuleDirectory relative to the program's directory (app/CMakeLists.txt).
inline constexpr char WindowsModuleFile[] = "anniversaries-windows.so";

// The module's one entry point, by the name below: reads the regional date settings, makes the
// process's application object and runs `mode` on the data file (`dataFilePath` in UTF-8).
// Returns the exit status; nothing is thrown across it.
using WindowsEntry = int (*)(int mode, const char *dataFilePath);
inline constexpr char WindowsEntryName[] = "anniversaries_run_windows";

// Inside the module. Both need the application object made already: RunMainWindow a
// QApplication; RunNotification none yet, as it decides which it needs.
int RunMainWindow(const QString &dataFilePath);
int RunNotification(const QString &dataFilePath);

} // namespace tavio::ui
