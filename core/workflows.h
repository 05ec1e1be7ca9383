#pragma once

#include "core/contactimport.h"
#include "core/eventstore.h"
#include "core/vcard.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tavio {

class EventDocument;

// The import from contacts and the export to a calendar, written once for the terminal and the
// windows: each step gives a value, which the terminal words in English and the windows
// through tr().

// What a contacts file offers the list: the file as read, and one row per event found, planned
// against the list. A preview may change the rows' `chosen`.
struct ContactsImport
{
    QString contactsFile;
    VCardRead read;
    std::vector<ImportRow> rows;

    // The rows to be added, and those the list holds already.
    qsizetype chosenCount() const;
    qsizetype knownCount() const;
};

// Reads `contactsFile` and plans its events against `list`, which is only read. Throws what
// ReadVCardFile throws.
ContactsImport PlanContactsImport(const QString &contactsFile, const EventList &list);

struct ImportReport
{
    // How many events were added and saved.
    qsizetype added = 0;
    // What the save did beyond writing them; as default when nothing was saved.
    SaveOutcome outcome;
};

// Adds the chosen rows to the document's saved events and saves the result, as the setup
// dialog's OK saves; saves nothing when none is chosen. Throws EOutOfResources when the list
// cannot hold them, and what the save throws; nothing is saved then.
ImportReport SaveContactsImport(EventDocument &document, const ContactsImport &import);

struct ExportReport
{
    // Absolute.
    QString calendarFile;
    // How many events the calendar holds, and the descriptions of those left out, as their
    // dates are outside what a calendar file can hold.
    qsizetype written = 0;
    QStringList leftOut;
};

// Writes every event of `store` to `calendarFile` as EventStore::exportCalendar does. Throws
// what it throws.
ExportReport ExportEvents(const EventStore &store, const QString &calendarFile);

} // namespace tavio
