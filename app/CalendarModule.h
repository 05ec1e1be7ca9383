#pragma once

#include "core/dates.h"

#include <QString>
#include <QStringList>

// --import and --export live in a module of their own that the program loads only for them:
// they write the calendar file (--import rewrites the one kept up to date after it saves),
// which takes libical, and loading that library would cost every other start of the program.

// The module's file, beside the windows module (windows/WindowsModule.h).
inline constexpr char CalendarModuleFile[] = "anniversaries-calendar.so";

// The module's one entry point, by the name below, of the form the sync's takes
// (sync/SyncModule.h). Needs the process's QCoreApplication made. `arguments` (UTF-8) are the
// program's short date pattern and date separator as it read and normalised them, the data
// file, and what to run:
//   PATTERN SEPARATOR DATA-FILE "import" CONTACTS-FILE "save"|"dry-run"
//   PATTERN SEPARATOR DATA-FILE "export" CALENDAR-FILE
// Prints its report and its errors itself, as the program words them; returns the exit status.
// Nothing is thrown across it.
using CalendarEntry = int (*)(int count, const char *const *arguments);
inline constexpr char CalendarEntryName[] = "anniversaries_run_calendar";

namespace tavio::cli {

// The entry's arguments for `run` ("import" or "export" and theirs) on `dataFilePath`, with the
// date settings of the process that calls it.
inline QStringList CalendarArguments(const QString &dataFilePath, const QStringList &run)
{
    return QStringList { ShortDatePattern(), QString(DateSeparatorChar()), dataFilePath } + run;
}

// Inside the module. Each throws an Exception for the failure that ends the mode, as the
// program reports it; `contacts` and `calendar` may be "-", standard input or output.
int RunImport(const QString &dataFilePath, const QString &contacts, bool save);
int RunExport(const QString &dataFilePath, const QString &calendar);

} // namespace tavio::cli
