/*
 * Describes --export and turns its value into a deferred run: the file name is read from the
 * parsed command line, while the calendar module is loaded and called only when the returned
 * function runs.
 */
#include "app/Modes.h"

#include "app/CalendarModule.h"

#include <QCommandLineParser>

namespace tavio::cli {

Mode ExportMode()
{
    const QCommandLineOption option(QStringLiteral("export"),
        QStringLiteral("Writes every event to FILE.ics as a yearly all-day event (iCalendar), "
                       "for any calendar to read; - writes it to standard output."),
        QStringLiteral("FILE.ics"));
    return Mode { option, {}, [option](const QCommandLineParser &parser) -> ModeRun {
                     const QString calendar = parser.value(option);
                     return [calendar](Start &start) {
                         // runModule() asserts that an application object exists, so this has to
                         // come first.
                         start.useTerminal();
                         return start.runModule(CalendarModuleFile, CalendarEntryName,
                             CalendarArguments(
                                 start.dataFilePath(), { QStringLiteral("export"), calendar }));
                     };
                 } };
}

} // namespace tavio::cli
