/*
 * Turns a switch into a run that lists what is due and either passes the listing on to be shown or
 * ends successfully with nothing sent.
 */
#include "app/Modes.h"

#include "core/listing.h"
#include "core/settings.h"

#include <utility>

namespace tavio::cli {

Mode NotifyMode()
{
    return Mode { QCommandLineOption(QStringLiteral("notify"),
                      QStringLiteral("Sends a desktop notification of the reminders due, which "
                                     "opens the window when clicked; sends nothing when none is "
                                     "due.")),
        {}, [](const QCommandLineParser &) -> ModeRun {
            return [](Start &start) {
                DueListing listing = ListDue(start.dataFilePath());
                // Comes before the early return, so it also happens on a run that sends nothing.
                HintIfNothingReminded(listing.period, SettingsFilePath());
                // Failures without entries still go on to the notification rather than ending
                // silently.
                if (listing.entries.empty() && listing.failures.isEmpty()) {
                    return int(ExitSuccess);
                }
                return start.runWindows(windows::WindowsMode::Notification, std::move(listing));
            };
        } };
}

} // namespace tavio::cli
