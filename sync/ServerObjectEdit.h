#pragma once

#include "core/dates.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tavio::sync {

// The server's own text of a yearly event, `object` (one ReadServerEvent takes for an event),
// changed to the event `description` on `date` as BuildCalendarObject would write it: its
// SUMMARY, its DTSTART (and DTEND, by as many days), its RRULE when the day of the year moves,
// the program's year-unknown marker added or removed; DTSTAMP set to `stamp`, LAST-MODIFIED as
// well where the object has one, and SEQUENCE counted up where it has one and the date moved.
// Every other line (properties, parameters, alarms, time zones, the folding) stays as the server
// wrote it, where it was; of the alarms only the program's own follows the new title.
// Empty when `object` is no event ReadServerEvent takes, or `date` no day BuildCalendarObject
// writes. Throws EOutOfResources when the calendar library fails.
QByteArray EditServerObject(
    const QByteArray &object, const QString &description, DayNumber date, const QDateTime &stamp);

} // namespace tavio::sync
