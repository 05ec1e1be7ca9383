#pragma once

#include "core/dates.h"
#include "core/listing.h"
#include "core/preloadedevents.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tavio::windows {

// The windows and the desktop notification live in a module of their own that the program
// loads only when a mode needs them, so that the terminal modes load Qt Core and nothing of a
// window system: loading Qt Gui, Widgets, D-Bus and what they pull in costs a terminal mode more
// than all its own work.
enum class WindowsMode : int {
    Window = 0, // the main window, as the program has always started
    Notification = 1, // --notify
};

// Whether Qt has a display to show a window on: X11, Wayland, or a platform the user chose.
// Without one, making a QApplication ends the process by abort(), so the program asks first.
inline bool DisplayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// The module's file, beside the program in the build tree; once installed, in
// WindowsModuleDirectory relative to the program's directory (app/CMakeLists.txt).
inline constexpr char WindowsModuleFile[] = "anniversaries-windows.so";

// What the program hands the module: all it read at start-up, so that the module reads none of
// it again. The module is built with the program from the same sources, so plain C++ values
// cross.
struct WindowsRun
{
    WindowsMode mode = WindowsMode::Window;
    QString dataFilePath;
    // The regional date settings as the program read and normalised them; the module's own
    // copy of core takes them as they are.
    RegionalDateSettings dates;
    // --notify: the reminders due, as the program listed them to decide that it needs the
    // module.
    std::optional<DueListing> listing;
    // The window: the data file as read while the module loaded, or null. The program's, and
    // alive until the module returns.
    PreloadedEvents *preloaded = nullptr;
};

// The module's one entry point, by the name below: takes the run's date settings, makes the
// process's application object and runs the mode. Returns the exit status; nothing is thrown
// across it.
using WindowsEntry = int (*)(const WindowsRun *run);
inline constexpr char WindowsEntryName[] = "anniversaries_run_windows";

// Inside the module. Both need the application object made already: RunMainWindow a
// QApplication; RunNotification none yet, as it decides which it needs.
// `preloaded`: what the first load takes instead of reading the file, when it still may; null
// for none.
int RunMainWindow(const QString &dataFilePath, PreloadedEvents *preloaded = nullptr);
int RunNotification(const QString &dataFilePath, const DueListing &listing);

} // namespace tavio::windows
