/*
 * Defines the command-line modes that can replace the plain window start. Each Mode pairs its
 * option, and any options that refine it, with a function that works in two stages. The first
 * stage reads the parser and rejects bad values; it returns a ModeRun holding only the values it
 * needs, so nothing has been printed or changed when a usage error is thrown. The second stage
 * does the work with Start and returns the exit status. The listing and the two reminder modes all
 * decide from what ListDue returns.
 */
#include "ui/Modes.h"

#include "core/autostart.h"
#include "core/dates.h"
#include "core/eventstore.h"
#include "core/listing.h"
#include "core/settings.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavio::ui {

namespace {

// Builds --list. For example, "--list --past 7" leaves the period empty and sets missed to 7, so
// the stored warning period applies and the last seven days are listed first.
Mode listMode()
{
    const QCommandLineOption tsv(QStringLiteral("tsv"),
        QStringLiteral("With --list: machine-readable lines without a header, "
                       "YYYY-MM-DD<TAB>days<TAB>years<TAB>description."));
    const QCommandLineOption days(QStringLiteral("days"),
        QStringLiteral("With --list: lists what is due within N days (0 to 365) instead of the "
                       "stored warning period, which stays as it is."),
        QStringLiteral("N"));
    const QCommandLineOption past(QStringLiteral("past"),
        QStringLiteral("With --list: first lists the events of the last N days (1 to 31)."),
        QStringLiteral("N"));
    return Mode { QCommandLineOption(QStringLiteral("list"),
                      QStringLiteral("Prints the reminders due within the warning period, one a "
                                     "line, in the window's order, and exits.")),
        { tsv, days, past }, [tsv, days, past](const QCommandLineParser &parser) -> ModeRun {
            // Stays empty without --days, which differs from "--days 0": 0 is a valid period and
            // must not be taken for "not given".
            std::optional<int> period;
            if (parser.isSet(days)) {
                period = NumberOption(QStringLiteral("days"), parser.value(days), 0, 365);
            }
            // 0 can only mean that --past is absent, because the option itself accepts nothing
            // below 1.
            const int missed = parser.isSet(past)
                ? NumberOption(QStringLiteral("past"), parser.value(past), 1, 31)
                : 0;
            const ListingFormat format
                = parser.isSet(tsv) ? ListingFormat::Tsv : ListingFormat::Human;
            // Captures plain values and not the parser, so the run does not depend on how long the
            // parser lives.
            return [period, missed, format](Start &start) {
                start.useTerminal();
                // As the window's setup dialog does when it is made, so that the dates read as
                // the window's entries do.
                NormaliseDatePattern();
                const DueListing listing = ListDue(start.dataFilePath(), period, missed);
                // The entries go out before the failures, so a partial listing still reaches the
                // reader. The result of the write is kept until the failures have been reported.
                const bool written = PrintOut(FormatListing(listing.entries, format));
                for (const QString &failure : listing.failures) {
                    PrintError(failure + u'.');
                }
                // A failed read decides the exit status even though entries may have been printed,
                // so a script can tell a partial listing from a full one. If the write failed as
                // well, only the read failures are reported.
                if (!listing.failures.isEmpty()) {
                    return ExitFailure;
                }
                if (!written) {
                    PrintError(QStringLiteral("Unable to write to standard output."));
                    return ExitFailure;
                }
                return ExitSuccess;
            };
        } };
}

Mode ifDueMode()
{
    return Mode { QCommandLineOption(QStringLiteral("if-due"),
                      QStringLiteral("Opens the window only when a reminder is due (or the data "
                                     "file cannot be read, to report it); otherwise exits.")),
        {}, [](const QCommandLineParser &) -> ModeRun {
            return [](Start &start) {
                // Decided before the windows are loaded: with nothing due, the program ends
                // without touching a window system.
                const DueListing listing = ListDue(start.dataFilePath());
                // Only failures that the window will report itself are a reason to open it. With
                // nothing due and just an unreadable settings file, the program exits quietly, as
                // the window would have nothing to show for it.
                if (listing.entries.empty() && !listing.windowReports) {
                    return int(ExitSuccess);
                }
                return start.runWindows(WindowsMode::Window);
            };
        } };
}

// Builds --notify, which follows the same pattern as --if-due but hands over to the notification.
Mode notifyMode()
{
    return Mode { QCommandLineOption(QStringLiteral("notify"),
                      QStringLiteral("Sends a desktop notification of the reminders due, which "
                                     "opens the window when clicked; sends nothing when none is "
                                     "due. What --autostart runs at login.")),
        {}, [](const QCommandLineParser &) -> ModeRun {
            return [](Start &start) {
                const DueListing listing = ListDue(start.dataFilePath());
                // Stricter than the test in --if-due: any failure at all goes on to runWindows,
                // including one that the window would not report itself.
                if (listing.entries.empty() && listing.failures.isEmpty()) {
                    return int(ExitSuccess);
                }
                return start.runWindows(WindowsMode::Notification);
            };
        } };
}

Mode autostartMode()
{
    const QCommandLineOption option(QStringLiteral("autostart"),
        QStringLiteral("on: runs 'anniversaries --notify' at every login, with the data file in "
                       "use (an XDG autostart entry); off: no longer."),
        QStringLiteral("on|off"));
    // The option is captured by copy because its value is looked up later, when the parser is
    // handed in.
    return Mode { option, {},
        [option](const QCommandLineParser &parser) -> ModeRun {
            const QString value = parser.value(option);
            // The match is exact and case-sensitive: "On" or an empty value is a usage error.
            if (value != u"on" && value != u"off") {
                throw EUsageError(
                    QStringLiteral("--autostart takes 'on' or 'off', not '%1'.").arg(value));
            }
            const bool on = value == u"on";
            return [on](Start &start) {
                start.useTerminal();
                const QString entry = AutostartFilePath();
                if (on) {
                    EnableAutostart(start.dataFilePath());
                    // Both paths go through one arg() call, which substitutes in a single pass, so
                    // a path that contains "%2" is printed unchanged.
                    PrintOut(QStringLiteral("Anniversaries will start at login with the "
                                            "events of %1 (wrote %2).\n")
                                 .arg(QFileInfo(start.dataFilePath()).absoluteFilePath(), entry)
                                 .toUtf8());
                    // Only a note: the entry has been written by now and the mode still succeeds,
                    // since the program may be installed later.
                    if (QStandardPaths::findExecutable(ProgramName()).isEmpty()) {
                        PrintError(QStringLiteral("note: no program '%1' is on PATH, "
                                                  "so the login cannot start it until "
                                                  "it is installed.")
                                       .arg(ProgramName()));
                    }
                } else if (IsAutostartEnabled()) {
                    DisableAutostart();
                    PrintOut(QStringLiteral(
                        "Anniversaries will no longer start at login (removed %1).\n")
                                 .arg(entry)
                                 .toUtf8());
                } else {
                    DisableAutostart();
                    PrintOut(QStringLiteral("Anniversaries was not set to start at login "
                                            "(there is no %1).\n")
                                 .arg(entry)
                                 .toUtf8());
                }
                // Turning autostart off when it was not on also counts as success, so the command
                // can be repeated.
                return int(ExitSuccess);
            };
        } };
}

} // namespace

std::vector<Mode> ProgramModes()
{
    return { listMode(), ifDueMode(), notifyMode(), autostartMode() };
}

} // namespace tavio::ui
