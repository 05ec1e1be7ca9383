/*
 * Plans a contacts import as rows the caller may edit, applies those rows later to the document's
 * events as they stand then, and writes a calendar export with a report of what was left out.
 */
#include "core/workflows.h"

#include "core/eventdocument.h"

#include <QFileInfo>

#include <algorithm>

namespace tavio {

qsizetype ContactsImport::chosenCount() const
{
    return std::count_if(rows.begin(), rows.end(), [](const ImportRow &row) { return row.chosen; });
}

qsizetype ContactsImport::knownCount() const
{
    return static_cast<qsizetype>(rows.size()) - chosenCount();
}

ContactsImport PlanContactsImport(const QString &contactsFile, const EventList &list)
{
    ContactsImport import { contactsFile, ReadVCardFile(contactsFile), {} };
    import.rows = PlanImport(list, import.read.events);
    return import;
}

ImportReport SaveContactsImport(EventDocument &document, const ContactsImport &import)
{
    ImportReport report;
    // Works on a copy, so that a throw from ApplyImport leaves the document's events as they were.
    EventList list = document.events();
    report.added = ApplyImport(list, import.rows);
    if (report.added > 0) {
        report.outcome = document.saveEvents(list);
    }
    return report;
}

ExportReport ExportEvents(const EventStore &store, const QString &calendarFile)
{
    ExportReport report;
    report.calendarFile = QFileInfo(calendarFile).absoluteFilePath();
    const std::vector<int> skipped = store.exportCalendar(calendarFile);
    // exportCalendar gives the positions it left out: of 10 events with 2 such positions, 8 count
    // as written.
    report.written = store.events().Count() - static_cast<qsizetype>(skipped.size());
    for (const int position : skipped) {
        report.leftOut.append(store.events().Description(position));
    }
    return report;
}

} // namespace tavio
