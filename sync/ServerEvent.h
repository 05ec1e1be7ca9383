#pragma once

#include "core/dates.h"

#include <QByteArray>
#include <QString>

namespace tavio::sync {

// What one calendar object on the server is to the program: an event it keeps, or something
// it leaves alone, saying why.
struct ServerEvent
{
    bool isEvent = false;
    QString uid; // empty when the object has none
    // As the object has it; only for an event.
    QString summary;
    // StorableSummary(summary): never empty, passes IsStorableDescription.
    QString description;
    DayNumber date = 0; // a whole, valid day; its year YearUnknown when the object says so
    // Why the object is left alone, for the report: "a timed event", "a task"...
    QString reason;
};

// Reads one calendar object (an iCalendar text of one VCALENDAR). An event here is an all-day
// VEVENT recurring yearly (interval 1, no COUNT or UNTIL; BYMONTH and BYMONTHDAY, if any,
// agreeing with its DTSTART, or the rule of 29 February on the last day of February), with no
// RECURRENCE-ID, RDATE or EXDATE, alone in its object. The year-unknown form (DTSTART in
// CalendarYearForUnknown with the program's own marker) reads as YearUnknown. Anything else,
// an unreadable text included, is left alone, and so is an event whose summary, empty or
// missing, gives no description ("has no title"). Never throws but EOutOfMemory.
ServerEvent ReadServerEvent(const QByteArray &object);

// The description an event stored with `description` reads back as once it went up in
// BuildCalendarObject's form: control characters iCalendar cannot hold come back as '?', and
// the whole as StorableSummary takes it (empty for one that would read as no title).
// Content comparisons of an event here with one there use it.
QString AsReadBack(const QString &description);

// The summary as the data file can hold it, by the rule of the contacts import: AsOneLine,
// transliterated (TransliterateToStorable), at most 255 characters, trimmed by TrimDescription.
// Not for use from two threads at once (ICU).
QString StorableSummary(const QString &summary);

} // namespace tavio::sync
