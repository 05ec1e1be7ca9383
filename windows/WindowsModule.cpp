#include "windows/WindowsModule.h"

#include "core/dates.h"
#include "core/terminal.h"

#include <QApplication>

extern "C" Q_DECL_EXPORT int anniversaries_run_windows(const tavio::windows::WindowsRun *run)
{
    using namespace tavio;
    using namespace tavio::windows;
    // The module has a core of its own: it takes the settings the program read.
    SetShortDatePattern(run->dates.shortDatePattern);
    SetDateSeparatorChar(run->dates.dateSeparator);
    const QString &path = run->dataFilePath;
    return RunReportingFailure([&] {
        if (run->mode == WindowsMode::Notification) {
            return RunNotification(path, run->listing.value_or(DueListing()));
        }
        // Qt keeps a reference to the count.
        int argc = 1;
        char name[] = "anniversaries";
        char *argv[] = { name, nullptr };
        QApplication application(argc, argv);
        return RunMainWindow(path, run->preloaded);
    });
}
