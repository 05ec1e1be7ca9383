#include "app/CalendarModule.h"
#include "app/Mode.h"

#include "core/calendarexport.h"
#include "core/eventstore.h"
#include "core/listing.h"
#include "core/workflows.h"

namespace tavio::cli {

namespace {

QString LeftOutLine(const QString &description)
{
    return WithoutControls(
        QStringLiteral("Left out, as its date is outside the range this program can export: %1")
            .arg(description));
}

} // namespace

int RunExport(const QString &dataFilePath, const QString &calendar)
{
    EventStore store(dataFilePath);
    // A calendar of part of the list would take the rest out of the user's calendar.
    WithFileName(dataFilePath, [&] { store.loadEvents(); });
    if (calendar == StandardStream) {
        // The calendar alone on standard output, for a pipe; what was left out goes to
        // standard error.
        const CalendarText built = BuildCalendar(store.events());
        const bool written = PrintOut(built.text);
        for (const int position : built.skipped) {
            PrintError(LeftOutLine(store.events().Description(position)));
        }
        return Printed(written);
    }
    // Refusals name the file themselves.
    store.checkCalendarFile(calendar);
    const ExportReport exported
        = WithFileName(calendar, [&] { return ExportEvents(store, calendar); });
    QByteArray report
        = WithoutControls(QStringLiteral("Wrote %1 to %2.")
                              .arg(EventCount(exported.written), exported.calendarFile))
              .toUtf8()
        + '\n';
    for (const QString &description : exported.leftOut) {
        report += LeftOutLine(description).toUtf8() + '\n';
    }
    return Printed(PrintOut(report));
}

} // namespace tavio::cli
