/*
 * Describes --import with its --dry-run modifier and turns them into a deferred run. Both values
 * are taken from the parser beforehand and captured by value, so the run does not need the parser
 * any more; the import itself happens in the calendar module, whose exit status is returned.
 */
#include "app/Modes.h"

#include "app/CalendarModule.h"

#include <QCommandLineParser>

namespace tavio::cli {

Mode ImportMode()
{
    const QCommandLineOption option(QStringLiteral("import"),
        QStringLiteral("Adds the birthdays and anniversaries of the contacts in FILE.vcf (vCard "
                       "2.1, 3.0 or 4.0; - reads standard input) that the list does not hold "
                       "yet, saves, and prints one line per event added."),
        QStringLiteral("FILE.vcf"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
        QStringLiteral("With --import: prints what would be added, and saves nothing."));
    return Mode { option, { dryRun },
        [option, dryRun](const QCommandLineParser &parser) -> ModeRun {
            const QString contacts = parser.value(option);
            const bool save = !parser.isSet(dryRun);
            return [contacts, save](Start &start) {
                start.useTerminal();
                // The entry point takes only strings, so the flag travels as a word: "--import
                // a.vcf --dry-run" ends in "import", "a.vcf", "dry-run".
                return start.runModule(CalendarModuleFile, CalendarEntryName,
                    CalendarArguments(start.dataFilePath(),
                        { QStringLiteral("import"), contacts,
                            save ? QStringLiteral("save") : QStringLiteral("dry-run") }));
            };
        } };
}

} // namespace tavio::cli
