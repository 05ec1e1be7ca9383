#include "core/calendarexport.h"

#include "core/errors.h"
#include "core/icalsupport.h"
#include "core/safefile.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

namespace tavio {

const QUuid CalendarUidNamespace(QStringLiteral("{ae202b00-303e-4c25-894e-8bd199921a63}"));

namespace {

constexpr int AlarmHour = 9;
const QByteArray CalendarName = QByteArrayLiteral("Anniversaries");

using ical::checked;
using ical::Component;
using ical::Property;
using ical::Text;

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

// Another device running the program reads the series' first year as the stand-in it is.
icalproperty *yearUnknownMarker()
{
    icalproperty *unknown = checked(icalproperty_new_x("TRUE"));
    icalproperty_set_x_name(unknown, YearUnknownProperty);
    return unknown;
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

// A property's lines as libical writes them within its component.
void appendProperty(QByteArray &out, icalproperty *property)
{
    const Text text(checked(icalproperty_as_ical_string_r(property)));
    out += text.get();
}

// "BEGIN:<name>" and "END:<name>" lines of an empty component, as libical writes them around
// the properties of a full one.
std::pair<QByteArray, QByteArray> componentLines(Component component)
{
    const Text text(checked(icalcomponent_as_ical_string_r(component.get())));
    const QByteArray lines(text.get());
    const qsizetype split = lines.indexOf("\r\n") + 2;
    return { lines.left(split), lines.mid(split) };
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
    const Text text(checked(icalcomponent_as_ical_string_r(calendar)));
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

// One VEVENT with its alarm, as libical would write a component made afresh for each event:
// the lines that are the same in every event are written once, and the others are set on
// properties kept from one event to the next, so that no tree is built and freed per event.
struct CalendarEventWriter::Template
{
    QByteArray beginEvent;
    QByteArray stamp; // DTSTAMP
    QByteArray yearly; // RRULE
    QByteArray yearlyFromLeapDay;
    QByteArray transparent; // TRANSP
    QByteArray yearUnknown; // the marker, YearUnknownProperty
    QByteArray alarmStart; // the alarm up to its DESCRIPTION
    QByteArray blankAlarmText; // the DESCRIPTION of an event without summary
    QByteArray endAlarmAndEvent;
    Property uid;
    Property start;
    Property end;
    Property summary;
    Property alarmText;
};

CalendarEventWriter::CalendarEventWriter(const QDateTime &stamp)
    : m_template(std::make_unique<Template>())
{
    Template &t = *m_template;
    const auto [beginEvent, endEvent]
        = componentLines(Component(checked(icalcomponent_new_vevent())));
    const auto [beginAlarm, endAlarm]
        = componentLines(Component(checked(icalcomponent_new_valarm())));
    t.beginEvent = beginEvent;
    t.endAlarmAndEvent = endAlarm + endEvent;

    appendProperty(t.stamp, Property(checked(icalproperty_new_dtstamp(utcTime(stamp)))).get());
    const DecodedDate anyDay { 2001, 4, 12 };
    const DecodedDate leapDay { 2000, 2, 29 };
    appendProperty(t.yearly, Property(checked(icalproperty_new_rrule(yearlyRule(anyDay)))).get());
    appendProperty(
        t.yearlyFromLeapDay, Property(checked(icalproperty_new_rrule(yearlyRule(leapDay)))).get());

    appendProperty(
        t.transparent, Property(checked(icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT))).get());
    appendProperty(t.yearUnknown, Property(yearUnknownMarker()).get());
    t.alarmStart = beginAlarm;
    appendProperty(
        t.alarmStart, Property(checked(icalproperty_new_action(ICAL_ACTION_DISPLAY))).get());
    // An absolute DATE-TIME trigger would fire once, not every year; a duration relative to the
    // start follows each occurrence. The start of an all-day event is midnight wherever the
    // calendar is, so "TRIGGER:PT9H" rings at 09:00 local time: the form libical writes for a
    // positive duration, and the one Thunderbird, Evolution and KOrganizer read for all-day events.
    icaltriggertype trigger {};
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_int(AlarmHour * 60 * 60);
    appendProperty(t.alarmStart, Property(checked(icalproperty_new_trigger(trigger))).get());
    appendProperty(t.blankAlarmText,
        Property(checked(icalproperty_new_description(CalendarName.constData()))).get());

    t.uid.reset(checked(icalproperty_new_uid("")));
    t.start.reset(checked(icalproperty_new_dtstart(icalDate(anyDay))));
    t.end.reset(checked(icalproperty_new_dtend(icalDate(anyDay))));
    t.summary.reset(checked(icalproperty_new_summary("")));
    t.alarmText.reset(checked(icalproperty_new_description("")));
}

CalendarEventWriter::~CalendarEventWriter() = default;

bool CalendarEventWriter::AppendEvent(
    QByteArray &out, const QString &description, DayNumber date, int occurrence)
{
    const auto series = seriesStart(date);
    if (!series) {
        return false;
    }
    const auto &[start, end] = *series;
    Template &t = *m_template;
    const QByteArray summary = summaryText(description);
    // Readers strip the spaces around a value, which leaves a blank one without any.
    const bool blank = summary.trimmed().isEmpty();

    out += t.beginEvent;
    icalproperty_set_uid(
        t.uid.get(), CalendarUid(description, date, occurrence).toUtf8().constData());
    appendProperty(out, t.uid.get());
    out += t.stamp;
    icalproperty_set_dtstart(t.start.get(), icalDate(start));
    appendProperty(out, t.start.get());
    icalproperty_set_dtend(t.end.get(), icalDate(end));
    appendProperty(out, t.end.get());
    out += start.month == 2 && start.day == 29 ? t.yearlyFromLeapDay : t.yearly;
    if (!blank) {
        icalproperty_set_summary(t.summary.get(), summary.constData());
        appendProperty(out, t.summary.get());
    }
    out += t.transparent;
    if (IsYearUnknown(date)) {
        out += t.yearUnknown;
    }
    out += t.alarmStart;
    if (blank) {
        out += t.blankAlarmText;
    } else {
        // A display alarm must say what it displays.
        icalproperty_set_description(t.alarmText.get(), summary.constData());
        appendProperty(out, t.alarmText.get());
    }
    out += t.endAlarmAndEvent;
    return true;
}

QByteArray CalendarEventWriter::CalendarBegin()
{
    Component calendar = newCalendar();
    // The name a calendar that subscribes to the file offers for it.
    icalproperty *name = checked(icalproperty_new_x(CalendarName.constData()));
    icalproperty_set_x_name(name, "X-WR-CALNAME");
    icalcomponent_add_property(calendar.get(), name);
    QByteArray lines = textOf(calendar.get());
    lines.chop(CalendarEnd().size());
    return lines;
}

QByteArray CalendarEventWriter::CalendarEnd()
{
    return componentLines(Component(checked(icalcomponent_new_vcalendar()))).second;
}

void ForEachCalendarEvent(
    const EventList &events, const std::function<void(int position, int occurrence)> &event)
{
    // An event's day as a number that two events share exactly when their days are the same;
    // a date that decodes to no day gives 0.
    const auto dayOf = [&events](int position) {
        const DecodedDate day = DecodeDayNumber(events.Item(position).GetDate());
        return (day.year * 16 + day.month) * 32 + day.day;
    };
    std::vector<int> run;
    std::vector<int> occurrences;
    for (int first = 0; first < events.Count();) {
        int next = first + 1;
        while (next < events.Count() && events.CollatesWithPrevious(next)) {
            ++next;
        }
        if (next == first + 1) {
            event(first, 0);
            first = next;
            continue;
        }
        // Identical events in list order within the run: ordered by text, day and position.
        run.resize(static_cast<std::size_t>(next - first));
        std::iota(run.begin(), run.end(), first);
        std::sort(run.begin(), run.end(), [&](int a, int b) {
            const QString &textA = events.Description(a);
            const QString &textB = events.Description(b);
            if (textA != textB) {
                return textA < textB;
            }
            const int dayA = dayOf(a);
            const int dayB = dayOf(b);
            return dayA != dayB ? dayA < dayB : a < b;
        });
        occurrences.assign(run.size(), 0);
        for (std::size_t i = 1; i < run.size(); ++i) {
            if (events.Description(run[i]) == events.Description(run[i - 1])
                && dayOf(run[i]) == dayOf(run[i - 1])) {
                occurrences[static_cast<std::size_t>(run[i] - first)]
                    = occurrences[static_cast<std::size_t>(run[i - 1] - first)] + 1;
            }
        }
        for (int position = first; position < next; ++position) {
            event(position, occurrences[static_cast<std::size_t>(position - first)]);
        }
        first = next;
    }
}

CalendarText BuildCalendar(const EventList &events, const QDateTime &stamp)
{
    CalendarEventWriter writer(stamp);
    CalendarText result;
    result.text = CalendarEventWriter::CalendarBegin();
    ForEachCalendarEvent(events, [&](int position, int occurrence) {
        if (!writer.AppendEvent(result.text, events.Description(position),
                events.Item(position).GetDate(), occurrence)) {
            result.skipped.push_back(position);
        }
    });
    result.text += CalendarEventWriter::CalendarEnd();
    return result;
}

QByteArray BuildCalendarObject(
    const QString &uid, const QString &description, DayNumber date, const QDateTime &stamp)
{
    const auto series = seriesStart(date);
    if (!series) {
        return {};
    }
    Component event = yearlyEvent(uid, description, series->first, series->second, utcTime(stamp));
    if (IsYearUnknown(date)) {
        icalcomponent_add_property(event.get(), yearUnknownMarker());
    }
    Component calendar = newCalendar();
    icalcomponent_add_component(calendar.get(), event.release());
    return textOf(calendar.get());
}

std::vector<int> ExportCalendar(
    const EventList &events, const QString &fileName, FileLock *heldLock)
{
    // Written in chunks of about this size, so that the calendar is never held whole.
    constexpr qsizetype ChunkSize = 256 * 1024;
    CalendarEventWriter writer;
    std::vector<int> skipped;
    SafeFileWriter file(fileName, heldLock);
    QByteArray chunk = CalendarEventWriter::CalendarBegin();
    chunk.reserve(ChunkSize + 4096);
    const auto flush = [&] {
        file.write(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        chunk.resize(0);
    };
    ForEachCalendarEvent(events, [&](int position, int occurrence) {
        if (!writer.AppendEvent(
                chunk, events.Description(position), events.Item(position).GetDate(), occurrence)) {
            skipped.push_back(position);
        }
        if (chunk.size() >= ChunkSize) {
            flush();
        }
    });
    chunk += CalendarEventWriter::CalendarEnd();
    flush();
    file.commit();
    return skipped;
}

} // namespace tavio
