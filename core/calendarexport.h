#pragma once

#include "core/dates.h"
#include "core/events.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

namespace tavio {

class FileLock;

// The year a year-unknown event (stored in 1604) starts from in a calendar: calendars do not
// show a series that starts centuries back. A leap year, so that 29 February has its day, and
// a fixed one, so that the file does not change with the clock.
constexpr int CalendarYearForUnknown = 2000;

// The namespace of every event UID, so that UIDs are ours alone and never change.
extern const QUuid CalendarUidNamespace;

// The UID of an event in the calendar file: a name-based UUID of its description and stored
// day, so that a calendar re-reading the file updates the event instead of adding it again.
// `occurrence` counts the identical events (same description, same day) before this one in
// the list, 0 for the first, so identical events still get distinct UIDs. Needs a date that
// decodes to a valid day; any fraction of a day is ignored.
QString CalendarUid(const QString &description, DayNumber date, int occurrence);

// Writes events one at a time as the VEVENTs of BuildCalendar's calendar, so that a calendar of
// any size is written as it is made (ExportCalendar), and a single event can be sent on its own:
// CalendarBegin() + one AppendEvent + CalendarEnd() is a whole iCalendar object. Building a
// tree for the whole calendar would cost about 7 KB an event until it was written.
class CalendarEventWriter
{
public:
    // Every event is stamped with `stamp` (DTSTAMP).
    explicit CalendarEventWriter(const QDateTime &stamp = QDateTime::currentDateTimeUtc());
    ~CalendarEventWriter();
    CalendarEventWriter(const CalendarEventWriter &) = delete;
    CalendarEventWriter &operator=(const CalendarEventWriter &) = delete;

    // Appends to `out` the VEVENT of an event stored with `description` and `date`, as described
    // at BuildCalendar, with the UID CalendarUid(description, date, occurrence). Returns false,
    // appending nothing, for a date libical cannot write (see CalendarText::skipped).
    // Throws EOutOfResources when the calendar library fails.
    bool AppendEvent(QByteArray &out, const QString &description, DayNumber date, int occurrence);

    // "BEGIN:VCALENDAR" and the calendar's own properties; "END:VCALENDAR". Each line ends CRLF.
    static QByteArray CalendarBegin();
    static QByteArray CalendarEnd();

private:
    struct Template;
    std::unique_ptr<Template> m_template;
};

// Calls `event(position, occurrence)` for each event of the list in order, with the occurrence
// CalendarUid needs: how many identical events (same description, same day) stand before it.
// Needs memory only for the longest run of events that collate equal, which is where identical
// events stand together.
void ForEachCalendarEvent(
    const EventList &events, const std::function<void(int position, int occurrence)> &event);

struct CalendarText
{
    QByteArray text; // one iCalendar object, UTF-8 with CRLF line ends
    // List positions of the events left out, ascending: those whose date is no valid day, and
    // those libical cannot write: 1 January of year 1 (its "no date") and from 31 December 3000
    // on (its last year is 3000, and the event's end is the day after).
    std::vector<int> skipped;
};

// The events as an iCalendar object: per event an all-day VEVENT repeating yearly from its
// stored day (a year-unknown one from CalendarYearForUnknown, with YearUnknownProperty, as a
// sync sends it), lasting one day, shown as free time, with a display alarm at 09:00 on the
// day. One on 29 February falls on the last day of February in common years, the day the
// program reminds of it. Summaries are the descriptions as stored, except that control
// characters other than tab and line feed, which iCalendar text cannot hold, become U+FFFD; a
// blank description gives no summary (a reader would take "SUMMARY: " for a property without
// value) and an alarm that shows "Anniversaries".
// `stamp` is written as every event's DTSTAMP.
// Throws EOutOfResources when the calendar library fails to build the text.
CalendarText BuildCalendar(
    const EventList &events, const QDateTime &stamp = QDateTime::currentDateTimeUtc());

// The name of the program's own property that says an event's year is not known, so that
// another device running the program reads it back as year unknown; its value is "TRUE".
inline constexpr char YearUnknownProperty[] = "X-ANNIVERSARIES-YEAR-UNKNOWN";

// One event as a calendar object of its own (a VCALENDAR holding one VEVENT), in the form
// BuildCalendar writes each event, with `uid` as its UID: what a calendar server stores per
// event. Needs a date that decodes to a valid day; empty when it is no day a calendar can hold
// (BuildCalendar's skipped events). Throws EOutOfResources as BuildCalendar.
QByteArray BuildCalendarObject(
    const QString &uid, const QString &description, DayNumber date, const QDateTime &stamp);

// Writes BuildCalendar's text to `fileName` as SaveList writes the data file: the old file is
// replaced only once the new one is complete, keeping its permissions and symbolic links. Each
// event is written as soon as it is made: the memory needed does not grow with the list. Each
// event is written as soon as it is made: the memory needed does not grow with the list.
// Returns the list positions of the events left out.
// Throws EInOutError when a file operation fails (SaveList's codes and messages), leaving any
// old file as it was; EOutOfResources as BuildCalendar.
// `heldLock` is the caller's lock of the calendar file, as SafeFileWriter takes it.
std::vector<int> ExportCalendar(
    const EventList &events, const QString &fileName, FileLock *heldLock = nullptr);

} // namespace tavio
