/*
 * Turns the autostart option into a mode in two stages. While the command line is parsed, the
 * outer function checks the value and keeps it as a flag; the function it returns later does the
 * work on the `Start` it is given. That work switches the login entry on or off first and reports
 * it afterwards, so a failed print changes the exit status but not the entry.
 */
#include "app/Modes.h"

#include "core/autostart.h"
#include "core/settings.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavio::cli {

Mode AutostartMode()
{
    const QCommandLineOption option(QStringLiteral("autostart"),
        QStringLiteral(
            "on: runs 'anniversaries --background' at every login, with the data file in "
            "use (an XDG autostart entry); off: no longer."),
        QStringLiteral("on|off"));
    return Mode { option, {},
        [option](const QCommandLineParser &parser) -> ModeRun {
            const QString value = parser.value(option);
            // Refused while parsing, so a wrong value ends as a usage error before any entry is
            // touched. The match is exact: 'On' or an empty value is refused too.
            if (value != u"on" && value != u"off") {
                throw EUsageError(
                    QStringLiteral("--autostart takes 'on' or 'off', not '%1'.").arg(value));
            }
            // Only the flag is captured, since the parser does not outlive the parsing.
            const bool on = value == u"on";
            return [on](Start &start) {
                start.useTerminal();
                const QString entry = AutostartFilePath();
                bool written = true;
                if (on) {
                    EnableAutostart(start.dataFilePath());
                    written = PrintOut(
                        QStringLiteral("Anniversaries will start at login with the "
                                       "events of %1 (wrote %2).\n")
                            .arg(QFileInfo(start.dataFilePath()).absoluteFilePath(), entry)
                            .toUtf8());
                    HintIfNothingReminded(SettingsFilePath());
                    // The entry stays written and the exit status is unaffected: this is a note,
                    // not a failure.
                    if (QStandardPaths::findExecutable(ProgramName()).isEmpty()) {
                        PrintError(QStringLiteral("note: no program '%1' is on PATH, "
                                                  "so the login cannot start it until "
                                                  "it is installed.")
                                       .arg(ProgramName()));
                    }
                } else if (IsAutostartEnabled()) {
                    DisableAutostart();
                    written = PrintOut(QStringLiteral(
                        "Anniversaries will no longer start at login (removed %1).\n")
                                           .arg(entry)
                                           .toUtf8());
                } else {
                    DisableAutostart();
                    written = PrintOut(QStringLiteral("Anniversaries was not set to start at login "
                                                      "(there is no %1).\n")
                                           .arg(entry)
                                           .toUtf8());
                }
                return Printed(written);
            };
        } };
}

} // namespace tavio::cli
