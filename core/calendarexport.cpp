#include "core/calendarexport.h"

#include "core/errors.h"
#include "core/safefile.h"

#include <QHash>

#include <libical/ical.h>

#include <memory>
#include <optional>
#include <utility>

namespace tavio {

const QUuid CalendarUidNamespace(QStringLiteral("{ae202b00-303e-4c25-894e-8bd199921a63}"));

namespace {

constexpr int AlarmHour = 9;
const QByteArray CalendarName = QByteArrayLiteral("Anniversaries");

struct ComponentDeleter
{
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

struct BufferDeleter
{
    void operator()(char *buffer) const { icalmemory_free_buffer(buffer); }
};

// libical answers a failed allocation with a null pointer, which it would then quietly ignore.
template<typename T>
T *checked(T *made)
{
    if (!made) {
        throw EOutOfResources();
    }
    return made;
}

void addProperty(icalcomponent *component, icalproperty *property)
{
    icalcomponent_add_property(component, checked(property));
}

icaltimetype icalDate(const DecodedDate &date)
{
    icaltimetype day = icaltime_null_date();
    day.year = date.year;
    day.month = date.month;
    day.day = date.day;
    return day;
}

QString isoDay(const DecodedDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year, 4, 10, QLatin1Char('0'))
        .arg(date.month, 2, 10, QLatin1Char('0'))
        .arg(date.day, 2, 10, QLatin1Char('0'));
}

// iCalendar text may hold no control character but tab; a line feed libical writes as "\n".
// The rest (a NUL would even end libical's C string) cannot be written at all.
QByteArray summaryText(const QString &description)
{
    QString text = description;
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n') || u == 0x7F) {
            c = QChar::ReplacementCharacter;
        }
    }
    return text.toUtf8();
}

// 29 February has no day of its own in common years, where RFC 5545 drops the occurrence;
// the last day of February is where the program reminds of it, so the calendar shows it there.
icalrecurrencetype yearlyRule(const DecodedDate &start)
{
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    rule.freq = ICAL_YEARLY_RECURRENCE;
    if (start.month == 2 && start.day == 29) {
        rule.by_month[0] = 2;
        rule.by_month[1] = ICAL_RECURRENCE_ARRAY_MAX;
        rule.by_month_day[0] = -1;
        rule.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
    }
    return rule;
}

// An absolute DATE-TIME trigger would fire once, not every year; a duration relative to the
// start follows each occurrence. The start of an all-day event is midnight wherever the
// calendar is, so "TRIGGER:PT9H" rings at 09:00 local time: the form libical writes for a
// positive duration, and the one Thunderbird, Evolution and KOrganizer read for all-day events.
Component displayAlarm(const QByteArray &text)
{
    Component alarm(checked(icalcomponent_new_valarm()));
    addProperty(alarm.get(), icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icaltriggertype trigger {};
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_int(AlarmHour * 60 * 60);
    addProperty(alarm.get(), icalproperty_new_trigger(trigger));
    // A display alarm must say what it displays.
    addProperty(alarm.get(), icalproperty_new_description(text.constData()));
    return alarm;
}

// libical writes the days from 2 January of year 1 (1 January is its "no date") to the end of
// the year 3000; the program's dates go on to 9999.
bool isWritableDay(const DecodedDate &date)
{
    return date.year >= 1 && date.year <= 3000
        && !(date.year == 1 && date.month == 1 && date.day == 1);
}

Component yearlyEvent(const QString &uid, const QString &description, const DecodedDate &start,
    const DecodedDate &end, const icaltimetype &stamp)
{
    const QByteArray summary = summaryText(description);
    // Readers strip the spaces around a value, which leaves a blank one without any.
    const bool blank = summary.trimmed().isEmpty();
    Component event(checked(icalcomponent_new_vevent()));
    addProperty(event.get(), icalproperty_new_uid(uid.toUtf8().constData()));
    addProperty(event.get(), icalproperty_new_dtstamp(stamp));
    addProperty(event.get(), icalproperty_new_dtstart(icalDate(start)));
    addProperty(event.get(), icalproperty_new_dtend(icalDate(end)));
    addProperty(event.get(), icalproperty_new_rrule(yearlyRule(start)));
    if (!blank) {
        addProperty(event.get(), icalproperty_new_summary(summary.constData()));
    }
    addProperty(event.get(), icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    icalcomponent_add_component(
        event.get(), displayAlarm(blank ? CalendarName : summary).release());
    return event;
}

// The first day of the series of an event stored on `stored` and the day after it, or nothing
// when libical cannot write them.
std::optional<std::pair<DecodedDate, DecodedDate>> seriesStart(DayNumber stored)
{
    DecodedDate start = DecodeDayNumber(stored);
    if (IsYearUnknown(stored)) {
        start.year = CalendarYearForUnknown;
    }
    if (start.year == 0 || !isWritableDay(start)) {
        return std::nullopt;
    }
    const DecodedDate end
        = DecodeDayNumber(EncodeDayNumber(start.year, start.month, start.day) + 1);
    if (!isWritableDay(end)) {
        return std::nullopt;
    }
    return std::pair(start, end);
}

Component newCalendar()
{
    Component calendar(checked(icalcomponent_new_vcalendar()));
    addProperty(calendar.get(), icalproperty_new_prodid("-//Anniversaries//Anniversaries//EN"));
    addProperty(calendar.get(), icalproperty_new_version("2.0"));
    return calendar;
}

icaltimetype utcTime(const QDateTime &stamp)
{
    return icaltime_from_timet_with_zone(
        static_cast<time_t>(stamp.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
}

QByteArray textOf(icalcomponent *calendar)
{
    const std::unique_ptr<char, BufferDeleter> text(
        checked(icalcomponent_as_ical_string_r(calendar)));
    return QByteArray(text.get());
}

} // namespace

QString CalendarUid(const QString &description, DayNumber date, int occurrence)
{
    // The day has a fixed width and the count no space, so no two inputs share a name.
    const QString name
        = isoDay(DecodeDayNumber(date)) + u' ' + QString::number(occurrence) + u' ' + description;
    return QUuid::createUuidV5(CalendarUidNamespace, name).toString(QUuid::WithoutBraces);
}

CalendarText BuildCalendar(const EventList &events, const QDateTime &stamp)
{
    Component calendar(checked(icalcomponent_new_vcalendar()));
    addProperty(calendar.get(), icalproperty_new_prodid("-//Anniversaries//Anniversaries//EN"));
    addProperty(calendar.get(), icalproperty_new_version("2.0"));
    // The name a calendar that subscribes to the file offers for it.
    icalproperty *name = checked(icalproperty_new_x(CalendarName.constData()));
    icalproperty_set_x_name(name, "X-WR-CALNAME");
    icalcomponent_add_property(calendar.get(), name);

    const icaltimetype stampTime = icaltime_from_timet_with_zone(
        static_cast<time_t>(stamp.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());

    CalendarText result;
    QHash<std::pair<QString, int>, int> seen;
    for (int i = 0; i < events.Count(); ++i) {
        const DayNumber stored = events.Item(i).GetDate();
        const DecodedDate day = DecodeDayNumber(stored);
        const auto series = seriesStart(stored);
        if (!series) {
            result.skipped.push_back(i);
            continue;
        }
        const auto &[start, end] = *series;
        const QString description = events.Description(i);
        const std::pair key(description, int(EncodeDayNumber(day.year, day.month, day.day)));
        const int occurrence = seen[key]++;
        icalcomponent_add_component(calendar.get(),
            yearlyEvent(
                CalendarUid(description, stored, occurrence), description, start, end, stampTime)
                .release());
    }

    const std::unique_ptr<char, BufferDeleter> text(
        checked(icalcomponent_as_ical_string_r(calendar.get())));
    result.text = QByteArray(text.get());
    return result;
}

QByteArray BuildCalendarObject(const QString &uid, const QString &description, DayNumber date,
    const QDateTime &stamp, YearUnknownMarker marker)
{
    const auto series = seriesStart(date);
    if (!series) {
        return {};
    }
    Component event
        = yearlyEvent(uid, description, series->first, series->second, utcTime(stamp));
    if (marker == YearUnknownMarker::Include && IsYearUnknown(date)) {
        icalproperty *unknown = checked(icalproperty_new_x("TRUE"));
        icalproperty_set_x_name(unknown, YearUnknownProperty);
        icalcomponent_add_property(event.get(), unknown);
    }
    Component calendar = newCalendar();
    icalcomponent_add_component(calendar.get(), event.release());
    return textOf(calendar.get());
}

std::vector<int> ExportCalendar(
    const EventList &events, const QString &fileName, FileLock *heldLock)
{
    CalendarText calendar = BuildCalendar(events);
    SafeFileWriter file(fileName, heldLock);
    file.write(calendar.text.constData(), static_cast<std::size_t>(calendar.text.size()));
    file.commit();
    return std::move(calendar.skipped);
}

} // namespace tavio
