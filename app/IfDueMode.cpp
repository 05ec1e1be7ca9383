#include "app/Modes.h"

#include "core/listing.h"
#include "core/settings.h"

namespace tavio::cli {

Mode IfDueMode()
{
    return Mode { QCommandLineOption(QStringLiteral("if-due"),
                      QStringLiteral("Opens the window only when a reminder is due (or the data "
                                     "file cannot be read, to report it); otherwise exits.")),
        {}, [](const QCommandLineParser &) -> ModeRun {
            return [](Start &start) {
                // Decided before the windows are loaded: with nothing due, the program ends
                // without touching a window system.
                const DueListing listing = ListDue(start.dataFilePath());
                HintIfNothingReminded(listing.period, SettingsFilePath());
                if (listing.entries.empty() && !listing.windowReports) {
                    return int(ExitSuccess);
                }
                if (!windows::DisplayAvailable()) {
                    // As --notify does without a display: the reminders in the terminal.
                    start.useTerminal();
                    for (const QString &failure : listing.failures) {
                        PrintError(failure + u'.');
                    }
                    const bool written
                        = PrintOut(FormatListing(listing.entries, ListingFormat::Human));
                    return listing.failures.isEmpty() ? Printed(written) : int(ExitFailure);
                }
                return start.runWindows(windows::WindowsMode::Window);
            };
        } };
}

} // namespace tavio::cli
