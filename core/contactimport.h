#pragma once

#include "core/dates.h"
#include "core/events.h"
#include "core/vcard.h"

#include <QString>

#include <vector>

namespace tavio {

// One event found on the contact cards, as importing it would add it to the list. The preview
// and the command's report show both descriptions.
struct ImportRow
{
    // As the card gives it (ContactEvent::description); may hold characters the data file
    // cannot.
    QString originalDescription;
    // What the list gets: the name passed through TransliterateToStorable, then made a
    // description by ContactEventDescription. Always passes IsStorableDescription and is never
    // empty; equal to originalDescription when the name needed nothing replaced.
    QString storedDescription;
    DayNumber date = 0; // whole and valid, as ContactEvent::date
    ContactEventKind kind = ContactEventKind::Birthday;
    qint64 line = 0; // of the property in the contacts file
    // The list holds an entry with this stored description on this date already (same day,
    // month and year), or an earlier row of the same plan has both.
    bool duplicate = false;
    // Whether ApplyImport adds the row: at first every row that is not a duplicate. The preview
    // ties its check boxes to it.
    bool chosen = false;
};

// One row per found event, in the order of `found`; `list` is only read.
std::vector<ImportRow> PlanImport(const EventList &list, const std::vector<ContactEvent> &found);

// Inserts the rows whose `chosen` is set, by stored description and date, with the result of
// EventList::Insert one by one; returns how many. Throws EOutOfResources, inserting none, when
// the list cannot hold them all.
int ApplyImport(EventList &list, const std::vector<ImportRow> &rows);

} // namespace tavio
