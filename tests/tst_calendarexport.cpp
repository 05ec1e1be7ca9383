/*
 * Checks that a list of anniversaries is turned into an iCalendar file that another program reads
 * the same way. Events are put into an EventList and exported, and libical, as an independent
 * reader, parses the result; the tests then compare properties, recurrences, alarms and UIDs with
 * the dates that went in. The central test walks a span of years day by day and demands that the
 * calendar's next occurrence be the program's own answer. Other tests pin the exact bytes, the
 * range of dates that can be shown, and what is left on disk after a successful or refused export.
 * Tests that write files by relative name need a ScopedWorkspace constructed first; the rest work
 * on the text in memory.
 */
#include "core/calendarexport.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/events.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QTest>

#include <libical/ical.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sys/stat.h>

using namespace tavio;
using tavio::test::readFile;
using tavio::test::ScopedWorkspace;
using tavio::test::writeFile;

namespace {

// Every day of this window is compared between the calendar and the program.
const QDate WindowStart(2024, 1, 1);
// Both ends belong to the window. It spans 17 years, five of them leap years (2024, 2028, 2032,
// 2036 and 2040), so 6210 days in all.
const QDate WindowEnd(2040, 12, 31);

// Freeing the root component also frees what is nested in it, so only the root is owned. Raw
// pointers to events, alarms and properties are borrowed and must not outlive the Component they
// came from.
struct ComponentDeleter
{
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

// libical allocates the iterator apart from the component whose rule it expands, so it needs its
// own release.
struct IteratorDeleter
{
    void operator()(icalrecur_iterator *iterator) const { icalrecur_iterator_free(iterator); }
};

DayNumber dayNumber(const QDate &date)
{
    return EncodeDayNumber(date.year(), date.month(), date.day());
}

// Drops any time of day, so a DATE and a DATE-TIME on the same day compare equal. Tests that care
// about the difference look at is_date themselves.
QDate dateOf(const icaltimetype &time)
{
    return QDate(time.year, time.month, time.day);
}

// Goes through the program's own decoder, so that its day numbers can be compared with libical's
// dates as plain QDate values.
QDate dateOf(DayNumber day)
{
    const DecodedDate date = DecodeDayNumber(day);
    return QDate(date.year, date.month, date.day);
}

// The program's answer to "when does an event dated `date` next come round, seen from `today`".
DayNumber programNext(DayNumber date, DayNumber today)
{
    return NextOccurrence(date, today);
}

// The list decides the order, not the caller: positions in the result can differ from those in
// `events`.
EventList listOf(const QList<std::pair<QString, DayNumber>> &events)
{
    EventList list;
    for (const auto &[description, date] : events) {
        list.Insert(description, TavioItem(date));
    }
    return list;
}

Component parse(const QByteArray &text)
{
    // libical reads a C string, so parsing would stop at a NUL byte in the text. The result is
    // null when nothing could be parsed, which is why callers verify it before use.
    return Component(icalparser_parse_string(text.constData()));
}

// The calendar written to `fileName`, read back by libical.
Component exportAndParse(const EventList &list, const QString &fileName = "calendar.ics")
{
    // The name is relative and therefore lands in the current directory. The list of skipped
    // events that the export returns is dropped here; tests that need it call the export
    // themselves.
    ExportCalendar(list, fileName);
    return parse(readFile(fileName));
}

// Collects the children first because libical keeps the position of such a walk inside the parent.
// Two interleaved walks over one parent would disturb each other, while a finished list can be
// gone through freely.
QList<icalcomponent *> childrenOf(icalcomponent *parent, icalcomponent_kind kind)
{
    QList<icalcomponent *> children;
    for (icalcomponent *child = icalcomponent_get_first_component(parent, kind); child;
         child = icalcomponent_get_next_component(parent, kind)) {
        children.append(child);
    }
    return children;
}

// UIDs in the order of the events in the calendar, which lets two exports be compared position by
// position.
QStringList uidsOf(icalcomponent *calendar)
{
    QStringList uids;
    for (icalcomponent *event : childrenOf(calendar, ICAL_VEVENT_COMPONENT)) {
        uids.append(QString::fromUtf8(icalcomponent_get_uid(event)));
    }
    return uids;
}

// The parser has already undone line folding and backslash escapes, so this is the text as a
// calendar program would show it.
QString summaryOf(icalcomponent *event)
{
    return QString::fromUtf8(icalcomponent_get_summary(event));
}

// Whether none of the rule's BY parts is set but the month and month day given (0: unset).
bool onlyByParts(const icalrecurrencetype &rule, short month, short monthDay)
{
    // libical ends each BY array with ICAL_RECURRENCE_ARRAY_MAX. Finding it at index 0 means the
    // part is absent, and finding it at index 1 means exactly one value is given. For BYMONTH=2
    // the array holds 2 and then the end mark.
    const auto unsetFrom
        = [](const short *parts, int from) { return parts[from] == ICAL_RECURRENCE_ARRAY_MAX; };
    const bool monthRight = month == 0 ? unsetFrom(rule.by_month, 0)
                                       : rule.by_month[0] == month && unsetFrom(rule.by_month, 1);
    const bool dayRight = monthDay == 0
        ? unsetFrom(rule.by_month_day, 0)
        : rule.by_month_day[0] == monthDay && unsetFrom(rule.by_month_day, 1);
    // The remaining parts must all be absent, since any one of them would add or remove days from
    // a yearly rule.
    return monthRight && dayRight && unsetFrom(rule.by_second, 0) && unsetFrom(rule.by_minute, 0)
        && unsetFrom(rule.by_hour, 0) && unsetFrom(rule.by_day, 0) && unsetFrom(rule.by_year_day, 0)
        && unsetFrom(rule.by_week_no, 0) && unsetFrom(rule.by_set_pos, 0);
}

// The event's days from its start up to and including the first after the window, as
// libical's recurrence iterator expands its rule.
QList<QDate> occurrencesOf(icalcomponent *event)
{
    // The rule has no end, so the expansion starts at DTSTART and is cut off once the window is
    // passed. An event of 12 April 1985 gives 57 days, from 1985 to 12 April 2041.
    const icaltimetype start = icalcomponent_get_dtstart(event);
    const icalrecurrencetype rule
        = icalproperty_get_rrule(icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY));
    const std::unique_ptr<icalrecur_iterator, IteratorDeleter> iterator(
        icalrecur_iterator_new(rule, start));
    QList<QDate> days;
    // A rule libical refuses gives an empty list, which the caller reports as a failure.
    if (!iterator) {
        return days;
    }
    // Yearly from no earlier than 1 AD: a few thousand at most.
    for (int guard = 0; guard < 20000; ++guard) {
        // A null time is libical's way of saying that the recurrence has run out.
        const icaltimetype next = icalrecur_iterator_next(iterator.get());
        if (icaltime_is_null_time(next)) {
            break;
        }
        // Appended before the test, so the first day past the window is kept. Without it there
        // would be no next occurrence for the last days of 2040.
        days.append(dateOf(next));
        if (days.last() > WindowEnd) {
            break;
        }
    }
    return days;
}

// The rows both the event properties and the occurrences are checked on.
void addEventRows()
{
    // `stored` is the day number put into the list, `start` and `end` are the expected DTSTART and
    // DTEND. The end of an all-day event is exclusive, hence the day after the start.
    // `leapDayRule` marks events that must recur on the last day of February.
    QTest::addColumn<QString>("description");
    QTest::addColumn<DayNumber>("stored");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<bool>("leapDayRule");

    const auto row = [](const char *name, const QString &description, DayNumber stored, QDate start,
                         QDate end, bool leapDayRule) {
        QTest::newRow(name) << description << stored << start << end << leapDayRule;
    };
    row("ordinary date", "Mum's birthday", EncodeDayNumber(1985, 4, 12), QDate(1985, 4, 12),
        QDate(1985, 4, 13), false);
    // The fraction of a day number is the time of day: 0.75 is 18:00. The expected dates are those
    // of the row above.
    row("time of day ignored", "Mum's birthday", EncodeDayNumber(1985, 4, 12) + 0.75,
        QDate(1985, 4, 12), QDate(1985, 4, 13), false);
    // In common years this event falls on 28 February, so its rule has to differ from a plain
    // yearly one.
    row("leap day", "Leap wedding", EncodeDayNumber(1996, 2, 29), QDate(1996, 2, 29),
        QDate(1996, 3, 1), true);
    // 2000 is divisible by 400 and so is a leap year, unlike other years ending in 00 such as
    // 1900.
    row("leap day in a century leap year", "Leap wedding", EncodeDayNumber(2000, 2, 29),
        QDate(2000, 2, 29), QDate(2000, 3, 1), true);
    // The event has not happened yet when seen from 2024. The calendar starts in 2032, so the
    // program must name 29 February 2032 as well, not an earlier February.
    row("leap day ahead", "Leap wedding", EncodeDayNumber(2032, 2, 29), QDate(2032, 2, 29),
        QDate(2032, 3, 1), true);
    // Must stay on the 28th in leap years too, so it must not get the rule for the last day of
    // February.
    row("28 February", "Day before", EncodeDayNumber(1991, 2, 28), QDate(1991, 2, 28),
        QDate(1991, 3, 1), false);
    // 1 March is day 61 of 1992 but day 60 of a common year. Recurring by day of the year would go
    // wrong here.
    row("1 March after a leap day", "Spring", EncodeDayNumber(1992, 3, 1), QDate(1992, 3, 1),
        QDate(1992, 3, 2), false);
    // The exclusive end crosses into the next year.
    row("31 December", "New Year's Eve", EncodeDayNumber(1970, 12, 31), QDate(1970, 12, 31),
        QDate(1971, 1, 1), false);
    row("1 January", "New Year", EncodeDayNumber(1950, 1, 1), QDate(1950, 1, 1), QDate(1950, 1, 2),
        false);
    // Dates stored in 1604 count as having no known year and are shown from 2000 on, with month
    // and day kept.
    row("year unknown", "Grandad's birthday", EncodeDayNumber(1604, 7, 4), QDate(2000, 7, 4),
        QDate(2000, 7, 5), false);
    // Both 1604 and 2000 are leap years, so 29 February survives the move from one to the other.
    row("year unknown, leap day", "Leap birthday", EncodeDayNumber(1604, 2, 29), QDate(2000, 2, 29),
        QDate(2000, 3, 1), true);
    row("year unknown, 31 December", "Hogmanay", EncodeDayNumber(1604, 12, 31), QDate(2000, 12, 31),
        QDate(2001, 1, 1), false);
    row("year unknown, 1 January", "New Year", EncodeDayNumber(1604, 1, 1), QDate(2000, 1, 1),
        QDate(2000, 1, 2), false);
    // Only 1604 itself stands for an unknown year; 1603 is exported as an ordinary year.
    row("year before the marker", "Old", EncodeDayNumber(1603, 5, 6), QDate(1603, 5, 6),
        QDate(1603, 5, 7), false);
    // QDate applies Gregorian leap year rules to early dates too, and the day numbers have to
    // agree with it.
    row("before the Gregorian reform", "Older", EncodeDayNumber(1500, 3, 15), QDate(1500, 3, 15),
        QDate(1500, 3, 16), false);
    row("date inside the window", "Ahead", EncodeDayNumber(2031, 6, 15), QDate(2031, 6, 15),
        QDate(2031, 6, 16), false);
    // The first occurrence is already past the window, so from each day in it both sides must
    // answer 5 May 2045.
    row("date after the window", "Far ahead", EncodeDayNumber(2045, 5, 5), QDate(2045, 5, 5),
        QDate(2045, 5, 6), false);
    row("non-ASCII description", QString::fromUtf8("Zoë's birthday"), EncodeDayNumber(1988, 8, 8),
        QDate(1988, 8, 8), QDate(1988, 8, 9), false);
    // These characters take two or three bytes each in UTF-8, and together they exceed one 75-byte
    // line, so encoding and folding are tested at once.
    row("Windows-1252 characters",
        QString::fromUtf8("€ ‚ƒ„…†‡ˆ‰Š‹ŒŽ ‘’“”•–—˜™š›œžŸ ¡¢£¤¥¦§¨©ª«¬®¯°±²³´µ¶·¸¹º»¼½¾¿ "
                          "ÀÁÆÇÈÐÑÖ×ØÜÝÞßàáæçèðñö÷øüýþÿ"),
        EncodeDayNumber(2001, 9, 30), QDate(2001, 9, 30), QDate(2001, 10, 1), false);
    // Comma, semicolon and backslash have to be escaped in iCalendar text. The parser must give
    // back the original, with its single backslash.
    row("text escapes", "Tom, Ann; and \\ friends", EncodeDayNumber(1999, 5, 1), QDate(1999, 5, 1),
        QDate(1999, 5, 2), false);
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus `_data`, where there is one. The class has no fields: each test builds its own list and
// calendar, so none depends on another having run.
class TestCalendarExport : public QObject
{
    Q_OBJECT

private slots:
    void eventProperties_data();
    void eventProperties();
    void occurrencesMatchTheProgram_data();
    void occurrencesMatchTheProgram();
    void displayAlarmAtNine();
    void calendarProperties();
    void goldenText();

    void summaryText_data();
    void summaryText();
    void longSummaryFoldedOnCharacters();

    void uidGolden();
    void uidsStable();
    void uidsDistinctForIdenticalEvents();
    void occurrencesAsCountedOverTheList();
    void oneEventOnItsOwn();
    void uidIgnoresTimeOfDay();

    void datesWithoutADay_data();
    void datesWithoutADay();
    void emptyList();

    void exportReplacesOldFile();
    void exportErrors_data();
    void exportErrors();
    void exportRefusedAccess_data();
    void exportRefusedAccess();
};

void TestCalendarExport::eventProperties_data()
{
    addEventRows();
}

// Exports a single event and checks each property of the parsed VEVENT against the row.
void TestCalendarExport::eventProperties()
{
    QFETCH(QString, description);
    QFETCH(DayNumber, stored);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(bool, leapDayRule);
    ScopedWorkspace workspace;
    const Component calendar = exportAndParse(listOf({ { description, stored } }));
    QVERIFY(calendar);
    // libical does not reject a calendar for one bad line but records an error inside the
    // component, so a non-null result alone proves little.
    QCOMPARE(icalcomponent_count_errors(calendar.get()), 0);
    const QList<icalcomponent *> events = childrenOf(calendar.get(), ICAL_VEVENT_COMPONENT);
    QCOMPARE(events.size(), 1);
    icalcomponent *event = events.first();

    const icaltimetype dtstart = icalcomponent_get_dtstart(event);
    // The value must be a DATE. With a time of day it would no longer be an all-day event.
    QVERIFY(dtstart.is_date);
    QCOMPARE(dateOf(dtstart), start);
    const icaltimetype dtend = icalcomponent_get_dtend(event);
    QVERIFY(dtend.is_date);
    QCOMPARE(dateOf(dtend), end);

    QCOMPARE(icalcomponent_count_properties(event, ICAL_RRULE_PROPERTY), 1);
    const icalrecurrencetype rule
        = icalproperty_get_rrule(icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY));
    // Yearly, each year, with neither a count nor an end date: the anniversary recurs for good.
    QCOMPARE(rule.freq, ICAL_YEARLY_RECURRENCE);
    QCOMPARE(rule.interval, short(1));
    QCOMPARE(rule.count, 0);
    QVERIFY(icaltime_is_null_time(rule.until));
    if (leapDayRule) {
        // Month 2 and month day -1 mean the last day of February: the 29th in 2024, the 28th in
        // 2025. A plain yearly rule from 29 February would skip the common years.
        QVERIFY(onlyByParts(rule, 2, -1));
    } else {
        QVERIFY(onlyByParts(rule, 0, 0));
    }

    QCOMPARE(summaryOf(event), description);
    // A missing property is turned into ICAL_TRANSP_NONE, so the comparison fails instead of
    // reading a null property. Transparent means the day is not marked as busy.
    QCOMPARE(icalcomponent_get_first_property(event, ICAL_TRANSP_PROPERTY)
            ? icalproperty_get_transp(icalcomponent_get_first_property(event, ICAL_TRANSP_PROPERTY))
            : ICAL_TRANSP_NONE,
        ICAL_TRANSP_TRANSPARENT);
    // Made from the stored date, not the one shown: for a year-unknown event the two differ. The 0
    // is the number of earlier identical events.
    QCOMPARE(QString::fromUtf8(icalcomponent_get_uid(event)), CalendarUid(description, stored, 0));
    const icaltimetype stamp = icalcomponent_get_dtstamp(event);
    QVERIFY(icaltime_is_utc(stamp));
    QVERIFY(!stamp.is_date);
    // As the sync writes it, so that another device running the program reads the year as
    // unknown whichever way the event reached the calendar.
    QStringList markers;
    // libical files all X- properties under one kind, so they are told apart by name. Collecting
    // the values in a list also reveals a marker written twice.
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        if (qstrcmp(icalproperty_get_x_name(p), YearUnknownProperty) == 0) {
            markers.append(QString::fromUtf8(icalproperty_get_x(p)));
        }
    }
    QCOMPARE(markers, IsYearUnknown(stored) ? QStringList { "TRUE" } : QStringList());
}

void TestCalendarExport::occurrencesMatchTheProgram_data()
{
    addEventRows();
}

// Only `description` and `stored` are fetched; the other columns of the shared rows serve
// eventProperties.
void TestCalendarExport::occurrencesMatchTheProgram()
{
    QFETCH(QString, description);
    QFETCH(DayNumber, stored);
    ScopedWorkspace workspace;
    const Component calendar = exportAndParse(listOf({ { description, stored } }));
    QVERIFY(calendar);
    const QList<icalcomponent *> events = childrenOf(calendar.get(), ICAL_VEVENT_COMPONENT);
    QCOMPARE(events.size(), 1);
    const QList<QDate> occurrences = occurrencesOf(events.first());
    QVERIFY(!occurrences.isEmpty());
    // Also guards the loop below: with a last occurrence beyond the window, `next` cannot run off
    // the end of the list.
    QVERIFY(occurrences.last() > WindowEnd);

    // From every day of the window, the calendar's next occurrence is the program's.
    auto next = occurrences.cbegin();
    // `today` only grows, so `next` only moves forward. An occurrence on the day itself still
    // counts as next: an event of 12 April gives 12 April 2024 when seen from that day, and 12
    // April 2025 from the day after.
    for (QDate today = WindowStart; today <= WindowEnd; today = today.addDays(1)) {
        while (*next < today) {
            ++next;
        }
        const QDate program = dateOf(programNext(stored, dayNumber(today)));
        // Compared by hand so that a failure can name the day it was seen from.
        if (*next != program) {
            QFAIL(qPrintable(QStringLiteral("seen from %1: calendar %2, program %3")
                                 .arg(today.toString(Qt::ISODate), next->toString(Qt::ISODate),
                                     program.toString(Qt::ISODate))));
        }
    }
}

// Covers an event with a known year and one without, since the alarm must follow the date shown in
// either case.
void TestCalendarExport::displayAlarmAtNine()
{
    ScopedWorkspace workspace;
    const QString description = QString::fromUtf8("Zoë's birthday");
    const Component calendar = exportAndParse(listOf({
        { description, EncodeDayNumber(1988, 8, 8) },
        { "Hogmanay", EncodeDayNumber(1604, 12, 31) },
    }));
    QVERIFY(calendar);
    const QList<icalcomponent *> events = childrenOf(calendar.get(), ICAL_VEVENT_COMPONENT);
    QCOMPARE(events.size(), 2);
    for (icalcomponent *event : events) {
        // Alarms are nested in their event, so they are looked up under the event, not the
        // calendar.
        const QList<icalcomponent *> alarms = childrenOf(event, ICAL_VALARM_COMPONENT);
        QCOMPARE(alarms.size(), 1);
        icalcomponent *alarm = alarms.first();
        QCOMPARE(
            icalproperty_get_action(icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY)),
            ICAL_ACTION_DISPLAY);
        QCOMPARE(QString::fromUtf8(icalcomponent_get_description(alarm)), summaryOf(event));

        icalproperty *triggerProperty
            = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        QVERIFY(triggerProperty);
        // Related to the start, which is what no RELATED parameter means.
        QVERIFY(!icalproperty_get_first_parameter(triggerProperty, ICAL_RELATED_PARAMETER));
        const icaltriggertype trigger = icalproperty_get_trigger(triggerProperty);
        // A trigger holds either a fixed moment or a duration. A null time shows that it is the
        // duration, which lets one alarm serve each year's occurrence.
        QVERIFY(icaltime_is_null_time(trigger.time));
        QCOMPARE(icaldurationtype_as_int(trigger.duration), 9 * 60 * 60);

        icaltimetype start = icalcomponent_get_dtstart(event);
        // A DATE has no clock time to add hours to. Clearing the flag makes it midnight of that
        // day, and nine hours later is 09:00 on the same date.
        start.is_date = 0;
        const icaltimetype rings = icaltime_add(start, trigger.duration);
        QCOMPARE(dateOf(rings), dateOf(icalcomponent_get_dtstart(event)));
        QCOMPARE(rings.hour, 9);
        QCOMPARE(rings.minute, 0);
    }
}

void TestCalendarExport::calendarProperties()
{
    const Component calendar
        = parse(BuildCalendar(listOf({ { "Mum", EncodeDayNumber(1985, 4, 12) } })).text);
    QVERIFY(calendar);
    // libical wraps several top-level components in a root of its own, so this also shows that the
    // text holds a single calendar.
    QCOMPARE(icalcomponent_isa(calendar.get()), ICAL_VCALENDAR_COMPONENT);
    icalproperty *version = icalcomponent_get_first_property(calendar.get(), ICAL_VERSION_PROPERTY);
    QVERIFY(version);
    QCOMPARE(QByteArray(icalproperty_get_version(version)), QByteArray("2.0"));
    icalproperty *product = icalcomponent_get_first_property(calendar.get(), ICAL_PRODID_PROPERTY);
    QVERIFY(product);
    QVERIFY(!QByteArray(icalproperty_get_prodid(product)).isEmpty());
    // libical's own check of what RFC 5545 requires of each component (DTSTAMP and UID in an
    // event, DESCRIPTION in a display alarm...).
    QCOMPARE(icalrestriction_check(calendar.get()), 1);
    QCOMPARE(icalcomponent_count_errors(calendar.get()), 0);
}

void TestCalendarExport::goldenText()
{
    // A fixed time stamp makes the output repeatable down to the byte. A year-unknown leap day is
    // used because it brings out both the February rule and the marker property.
    const QDateTime stamp(QDate(2025, 3, 1), QTime(12, 34, 56), Qt::UTC);
    const QString description = QString::fromUtf8("Zoë's birthday");
    const CalendarText calendar = BuildCalendar(listOf({
                                                    { description, EncodeDayNumber(1604, 2, 29) },
                                                }),
        stamp);
    // The UID is computed here, as its value is pinned separately by uidGolden. This test fixes
    // its place in the text.
    const QByteArray uid = CalendarUid(description, EncodeDayNumber(1604, 2, 29), 0).toLatin1();
    // Order of properties, CRLF line ends and the form of each value all count. The ë is spelled
    // out as its two UTF-8 bytes.
    const QByteArray expected = "BEGIN:VCALENDAR\r\n"
                                "PRODID:-//Anniversaries//Anniversaries//EN\r\n"
                                "VERSION:2.0\r\n"
                                "X-WR-CALNAME:Anniversaries\r\n"
                                "BEGIN:VEVENT\r\n"
                                "UID:"
        + uid
        + "\r\n"
          "DTSTAMP:20250301T123456Z\r\n"
          "DTSTART;VALUE=DATE:20000229\r\n"
          "DTEND;VALUE=DATE:20000301\r\n"
          "RRULE:FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2\r\n"
          "SUMMARY:Zo\xC3\xAB's birthday\r\n"
          "TRANSP:TRANSPARENT\r\n"
          "X-ANNIVERSARIES-YEAR-UNKNOWN:TRUE\r\n"
          "BEGIN:VALARM\r\n"
          "ACTION:DISPLAY\r\n"
          "TRIGGER:PT9H\r\n"
          "DESCRIPTION:Zo\xC3\xAB's birthday\r\n"
          "END:VALARM\r\n"
          "END:VEVENT\r\n"
          "END:VCALENDAR\r\n";
    QCOMPARE(calendar.text, expected);
    // Nothing was left out, so no list position is reported.
    QCOMPARE(calendar.skipped, std::vector<int> {});
}

void TestCalendarExport::summaryText_data()
{
    QTest::addColumn<QString>("description");
    // A null QString, as opposed to an empty one, means that no SUMMARY property is expected at
    // all.
    QTest::addColumn<QString>("summary");
    QTest::newRow("line feed kept") << "one\ntwo"
                                    << "one\ntwo";
    QTest::newRow("tab kept") << "one\ttwo"
                              << "one\ttwo";
    // The length is passed because the NUL would otherwise end the literal after "one".
    QTest::newRow("NUL replaced") << QString::fromLatin1("one\0two", 7)
                                  << QString::fromUtf8("one\uFFFDtwo");
    // Only the carriage return is replaced; the line feed after it stays, so one replacement
    // character and a line break remain.
    QTest::newRow("carriage return replaced")
        << "one\r\ntwo" << QString::fromUtf8("one\uFFFD\ntwo");
    // The z ends the hex escape. A letter from a to f would be read as part of the number.
    QTest::newRow("other C0 control replaced")
        << "a\x01z\x1F" << QString::fromUtf8("a\uFFFDz\uFFFD");
    QTest::newRow("DEL replaced") << "a\x7Fz" << QString::fromUtf8("a\uFFFDz");
    // U+0081 becomes two bytes from 0x80 up in UTF-8, so it also passes the byte check at the end
    // of summaryText.
    QTest::newRow("C1 character kept")
        << QString::fromUtf8("a\u0081z") << QString::fromUtf8("a\u0081z");
    QTest::newRow("blank gives none") << "   " << QString();
    QTest::newRow("empty gives none") << "" << QString();
    // A control character is not blank: it yields a visible replacement character, not a missing
    // summary.
    QTest::newRow("blank after replacing") << "\x01" << QString::fromUtf8("\uFFFD");
}

void TestCalendarExport::summaryText()
{
    QFETCH(QString, description);
    QFETCH(QString, summary);
    const DayNumber date = EncodeDayNumber(1985, 4, 12);
    const CalendarText built = BuildCalendar(listOf({ { description, date } }));
    const Component calendar = parse(built.text);
    QVERIFY(calendar);
    QCOMPARE(icalcomponent_count_errors(calendar.get()), 0);
    const QList<icalcomponent *> events = childrenOf(calendar.get(), ICAL_VEVENT_COMPONENT);
    QCOMPARE(events.size(), 1);
    // isNull() rather than isEmpty(), matching how the rows mark a missing summary.
    if (summary.isNull()) {
        QCOMPARE(icalcomponent_count_properties(events.first(), ICAL_SUMMARY_PROPERTY), 0);
    } else {
        QCOMPARE(summaryOf(events.first()), summary);
    }
    const QList<icalcomponent *> alarms = childrenOf(events.first(), ICAL_VALARM_COMPONENT);
    QCOMPARE(alarms.size(), 1);
    // A display alarm must have a DESCRIPTION, so an event without a summary falls back on a fixed
    // text there.
    QCOMPARE(QString::fromUtf8(icalcomponent_get_description(alarms.first())),
        summary.isNull() ? QStringLiteral("Anniversaries") : summary);
    // Replaced for the calendar only: the UID still tells such descriptions apart.
    QCOMPARE(QString::fromUtf8(icalcomponent_get_uid(events.first())),
        CalendarUid(description, date, 0));
    // No control character but the tab reaches the file itself.
    for (const char c : built.text) {
        // Where char is signed, the UTF-8 byte 0xC3 would be -61 and fail the comparison with
        // 0x20.
        const auto u = static_cast<unsigned char>(c);
        QVERIFY2((u >= 0x20 && u != 0x7F) || c == '\t' || c == '\r' || c == '\n',
            qPrintable(QString::number(u)));
    }
}

void TestCalendarExport::longSummaryFoldedOnCharacters()
{
    // The data file's longest description, every character two or three bytes in UTF-8.
    QString description;
    // Gives 85 characters of three bytes and 170 of two, 595 bytes in all, so the text must be
    // folded several times. Mixing the widths moves the fold points around within characters.
    for (int i = 0; i < 255; ++i) {
        description += i % 3 == 0 ? QString::fromUtf8("€") : QString::fromUtf8("ë");
    }
    const CalendarText built
        = BuildCalendar(listOf({ { description, EncodeDayNumber(1985, 4, 12) } }));
    QVERIFY(built.text.endsWith("\r\n"));
    // Dropping the final line feed keeps split() from adding an empty last line. The carriage
    // returns stay on and are checked one by one.
    const QList<QByteArray> lines = built.text.chopped(1).split('\n');
    QVERIFY(lines.size() > 10);
    for (QByteArray line : lines) {
        QVERIFY(line.endsWith('\r'));
        // The limit of 75 counts bytes, not characters, and leaves out the line break.
        line.chop(1);
        QVERIFY2(line.size() <= 75, line.constData());
        // Each line on its own is whole UTF-8: no character is cut at a fold.
        QStringDecoder decoder(QStringConverter::Utf8);
        // The decoder does its work only when its result is converted to a QString, so this has to
        // come before hasError(). A new decoder for each line carries nothing over: the tail of a
        // cut character is then an error on the line it starts.
        const QString decoded = decoder(line);
        QVERIFY2(!decoder.hasError(), line.constData());
    }
    const Component calendar = parse(built.text);
    QVERIFY(calendar);
    // Unfolding must give back the description unchanged, with no stray space left at a fold.
    QCOMPARE(summaryOf(childrenOf(calendar.get(), ICAL_VEVENT_COMPONENT).first()), description);
}

void TestCalendarExport::uidGolden()
{
    // Fixed for good: a changed UID makes every subscribed calendar show each event twice.
    // Worked out apart from Qt, with Python's uuid.uuid5.
    const QString zoe = QString::fromUtf8("Zoë's birthday");
    QCOMPARE(CalendarUid(zoe, EncodeDayNumber(1985, 4, 12), 0),
        QStringLiteral("bd47cfbd-dca3-5406-a122-7e6824294816"));
    // Same text and day as above; only the occurrence number differs, and that alone must change
    // the UID.
    QCOMPARE(CalendarUid(zoe, EncodeDayNumber(1985, 4, 12), 1),
        QStringLiteral("4c8716f2-1fca-5e44-9743-f0bd030b74da"));
    QCOMPARE(CalendarUid(QString::fromUtf8("€uro day"), EncodeDayNumber(1604, 2, 29), 0),
        QStringLiteral("06beb09a-b35c-503f-b9ca-67c77d8651c1"));
}

void TestCalendarExport::uidsStable()
{
    // Exports the same events at two different times, then once more with an event added.
    const QList<std::pair<QString, DayNumber>> events {
        { "Mum", EncodeDayNumber(1985, 4, 12) },
        { QString::fromUtf8("Zoë"), EncodeDayNumber(1604, 2, 29) },
        { "Wedding", EncodeDayNumber(2010, 12, 31) },
    };
    const QDateTime first(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    const QDateTime later(QDate(2026, 6, 1), QTime(20, 0), Qt::UTC);
    const Component once = parse(BuildCalendar(listOf(events), first).text);
    const Component again = parse(BuildCalendar(listOf(events), later).text);
    QVERIFY(once && again);
    const QStringList uids = uidsOf(once.get());
    QCOMPARE(uids.size(), 3);
    // Compared in order. The time stamp differs between the two calendars and must not enter into
    // the UID.
    QCOMPARE(uidsOf(again.get()), uids);

    // Another event, sorted in among them, leaves their UIDs as they were.
    QList<std::pair<QString, DayNumber>> more = events;
    more.append({ "Nan", EncodeDayNumber(1940, 1, 1) });
    const Component grown = parse(BuildCalendar(listOf(more), later).text);
    QVERIFY(grown);
    const QStringList grownUids = uidsOf(grown.get());
    QCOMPARE(grownUids.size(), 4);
    // Looked up by value, because the added event may shift the positions of the others.
    for (const QString &uid : uids) {
        QVERIFY(grownUids.contains(uid));
    }
}

// Events with the same text and day are numbered 0, 1, 2, and that number keeps their UIDs apart.
// A different day or a different case starts again from 0.
void TestCalendarExport::uidsDistinctForIdenticalEvents()
{
    const DayNumber day = EncodeDayNumber(1985, 4, 12);
    const EventList list = listOf({
        { "Mum", day },
        { "Mum", day },
        { "Mum", day },
        { "Mum", day + 1 },
        { "mum", day },
        { "Dad", day },
    });
    const Component calendar = parse(BuildCalendar(list).text);
    QVERIFY(calendar);
    const QStringList uids = uidsOf(calendar.get());
    QCOMPARE(uids.size(), 6);
    // A set drops duplicates, so its size equals the number of events only if no two UIDs match.
    QCOMPARE(QSet<QString>(uids.begin(), uids.end()).size(), 6);
    QVERIFY(uids.contains(CalendarUid("Mum", day, 0)));
    QVERIFY(uids.contains(CalendarUid("Mum", day, 1)));
    QVERIFY(uids.contains(CalendarUid("Mum", day, 2)));
    QVERIFY(uids.contains(CalendarUid("Mum", day + 1, 0)));
}

// Identical events counted as a count over the whole list would: in list order, over case
// variants, texts collation ignores, times of day, and days no calendar can show.
void TestCalendarExport::occurrencesAsCountedOverTheList()
{
    const QStringList texts { "Mum", "mum", "MUM", "M\u00FCm", "", "\x01", "\x01\x01", "Dad" };
    // The first two entries are the same calendar day at different times and must be counted
    // together. The last two are days that no calendar can show.
    const DayNumber days[] { EncodeDayNumber(1985, 4, 12), EncodeDayNumber(1985, 4, 12) + 0.5,
        EncodeDayNumber(1985, 4, 13), EncodeDayNumber(1, 1, 1), 0 };
    // A fixed seed gives the same list on each run, so a failure can be repeated.
    QRandomGenerator random(1997);
    std::vector<EventEntry> entries;
    // Eight texts and five days make 40 combinations, so each turns up about 50 times among 2000
    // entries.
    for (int i = 0; i < 2000; ++i) {
        entries.push_back(EventEntry { texts[random.bounded(texts.size())],
            TavioItem(days[random.bounded(int(std::size(days)))]) });
    }
    EventList list;
    list.InsertAll(entries);

    QHash<std::pair<QString, int>, int> seen;
    std::vector<int> expected;
    for (int i = 0; i < list.Count(); ++i) {
        const DecodedDate day = DecodeDayNumber(list.Item(i).GetDate());
        // The date is packed into one number; a month is below 16 and a day below 32, so dates
        // cannot collide. 12 April 1985 gives (1985 * 16 + 4) * 32 + 12 = 1016460. The
        // post-increment yields how many equal events came before, starting at 0.
        expected.push_back(
            seen[{ list.Description(i), (day.year * 16 + day.month) * 32 + day.day }]++);
    }
    std::vector<int> counted;
    ForEachCalendarEvent(list, [&](int position, int occurrence) {
        // Requires positions to come in list order with none left out, including events whose day
        // cannot be shown. A failed comparison leaves only the lambda; the final comparison still
        // runs.
        QCOMPARE(position, int(counted.size()));
        counted.push_back(occurrence);
    });
    QCOMPARE(counted, expected);
}

// What a server is sent for one event: the calendar's lines around that event's VEVENT, the
// same bytes as the calendar of a list holding that event alone.
void TestCalendarExport::oneEventOnItsOwn()
{
    const QDateTime stamp(QDate(2024, 2, 27), QTime(12, 34, 56), Qt::UTC);
    // An ordinary event, a blank description on a leap day, and an unknown year: the cases in
    // which the VEVENT gains, loses or changes lines.
    for (const auto &[description, date] : QList<std::pair<QString, DayNumber>> {
             { "Mum", EncodeDayNumber(1985, 4, 12) }, { " ", EncodeDayNumber(2000, 2, 29) },
             { "Unknown year", EncodeDayNumber(YearUnknown, 7, 1) } }) {
        CalendarEventWriter writer(stamp);
        QByteArray object = CalendarEventWriter::CalendarBegin();
        QVERIFY(writer.AppendEvent(object, description, date, 0));
        object += CalendarEventWriter::CalendarEnd();
        QCOMPARE(object, BuildCalendar(listOf({ { description, date } }), stamp).text);
        // The object a server is sent holds the same VEVENT.
        QByteArray event;
        // The same writer is used a second time, so what it wrote before must not affect the bytes
        // it writes now.
        QVERIFY(writer.AppendEvent(event, description, date, 0));
        QCOMPARE(BuildCalendarObject(CalendarUid(description, date, 0), description, date, stamp),
            "BEGIN:VCALENDAR\r\nPRODID:-//Anniversaries//Anniversaries//EN\r\nVERSION:2.0\r\n"
                + event + "END:VCALENDAR\r\n");
    }
    CalendarEventWriter writer(stamp);
    QByteArray unchanged("kept");
    // Refused dates return false and must leave the buffer as it was, so a caller can go on
    // appending to it. 31 December 3000 is refused because its exclusive end falls in 3001.
    QVERIFY(!writer.AppendEvent(unchanged, "Too early", EncodeDayNumber(1, 1, 1), 0));
    QVERIFY(!writer.AppendEvent(unchanged, "Too late", EncodeDayNumber(3000, 12, 31), 0));
    QCOMPARE(unchanged, QByteArray("kept"));
}

void TestCalendarExport::uidIgnoresTimeOfDay()
{
    const DayNumber day = EncodeDayNumber(1985, 4, 12);
    // 0.5 is noon of the same day, and only the whole day enters into the UID.
    QCOMPARE(CalendarUid("Mum", day + 0.5, 0), CalendarUid("Mum", day, 0));
    QVERIFY(CalendarUid("Mum", day + 1, 0) != CalendarUid("Mum", day, 0));
    // A year-unknown event is named by the day it is stored on, not the one it is shown from.
    QVERIFY(CalendarUid("Mum", EncodeDayNumber(1604, 4, 12), 0)
        != CalendarUid("Mum", EncodeDayNumber(CalendarYearForUnknown, 4, 12), 0));
}

void TestCalendarExport::datesWithoutADay_data()
{
    // The rows stand on both sides of each limit: the first day that can be shown is 2 January of
    // year 1, the last is 30 December 3000.
    QTest::addColumn<DayNumber>("date");
    QTest::addColumn<bool>("skipped");
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("NaN") << std::nan("") << true;
    QTest::newRow("infinity") << infinity << true;
    QTest::newRow("minus infinity") << -infinity << true;
    QTest::newRow("day 0") << 0.0 << true;
    QTest::newRow("negative") << -5.0 << true;
    // Day numbers count from 1 on 1 January of year 1, so 1.0 and 2.0 are the first two days of
    // that year.
    QTest::newRow("1 January of year 1, libical's no date") << 1.0 << true;
    QTest::newRow("2 January of year 1") << 2.0 << false;
    QTest::newRow("30 December 3000") << EncodeDayNumber(3000, 12, 30) << false;
    QTest::newRow("31 December 3000, its end in 3001") << EncodeDayNumber(3000, 12, 31) << true;
    QTest::newRow("year 3001") << EncodeDayNumber(3001, 6, 1) << true;
    QTest::newRow("31 December 9999") << EncodeDayNumber(9999, 12, 31) << true;
    QTest::newRow("past 9999") << EncodeDayNumber(9999, 12, 31) + 1 << true;
}

void TestCalendarExport::datesWithoutADay()
{
    QFETCH(DayNumber, date);
    QFETCH(bool, skipped);
    // The descriptions keep the odd event in the middle, at position 1, whatever its date.
    const EventList list = listOf({
        { "A first", EncodeDayNumber(1985, 4, 12) },
        { "B odd", date },
        { "C last", EncodeDayNumber(1990, 1, 2) },
    });
    const CalendarText built = BuildCalendar(list);
    // `skipped` holds positions in the list, not in the calendar. One bad date must not cost the
    // events around it.
    QCOMPARE(built.skipped, skipped ? std::vector<int> { 1 } : std::vector<int> {});
    const Component calendar = parse(built.text);
    QVERIFY(calendar);
    QCOMPARE(icalcomponent_count_errors(calendar.get()), 0);
    QStringList summaries;
    for (icalcomponent *event : childrenOf(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        summaries.append(summaryOf(event));
    }
    const QStringList expected = skipped ? QStringList { "A first", "C last" }
                                         : QStringList { "A first", "B odd", "C last" };
    QCOMPARE(summaries, expected);
    if (!skipped) {
        icalcomponent *odd = childrenOf(calendar.get(), ICAL_VEVENT_COMPONENT).at(1);
        // Shows that a date close to a limit is written as itself, not moved into range.
        QCOMPARE(dateOf(icalcomponent_get_dtstart(odd)), dateOf(date));
    }
}

void TestCalendarExport::emptyList()
{
    // An empty list must still give a complete calendar with nothing in it, not an empty text.
    const CalendarText built = BuildCalendar(EventList());
    const Component calendar = parse(built.text);
    QVERIFY(calendar);
    QCOMPARE(icalcomponent_isa(calendar.get()), ICAL_VCALENDAR_COMPONENT);
    QCOMPARE(icalcomponent_count_components(calendar.get(), ICAL_ANY_COMPONENT), 0);
    QCOMPARE(icalrestriction_check(calendar.get()), 1);
}

void TestCalendarExport::exportReplacesOldFile()
{
    ScopedWorkspace workspace;
    writeFile(QStringLiteral("calendar.ics"), "old");
    // An unusual mode, so that its survival can be told from the default of a newly created file.
    QCOMPARE(::chmod("calendar.ics", 0640), 0);
    const EventList list = listOf({ { "Mum", EncodeDayNumber(1985, 4, 12) },
        { "Bad", std::nan("") }, { "Dad", EncodeDayNumber(1950, 6, 1) } });
    // "Bad" comes first in the list, so the skipped position is 0. Its date is left out while the
    // other two events are still exported.
    QCOMPARE(ExportCalendar(list, QStringLiteral("calendar.ics")), std::vector<int> { 0 });
    const Component calendar = parse(readFile(QStringLiteral("calendar.ics")));
    QVERIFY(calendar);
    QCOMPARE(icalcomponent_count_components(calendar.get(), ICAL_VEVENT_COMPONENT), 2);
    // Qt reports the owner's rights twice, as Owner and as User, because the test runs as the
    // owner. Together the flags stand for 0640.
    QCOMPARE(QFileInfo(QStringLiteral("calendar.ics")).permissions(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
            | QFile::ReadGroup);
    // Hidden entries are listed too, so a temporary or backup file left behind by the export would
    // show up.
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ "calendar.ics", "config" }));
}

void TestCalendarExport::exportErrors_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Each row is a path that cannot be written, with the error code and the message the user is
    // to see.
    QTest::newRow("missing directory") << "nowhere/calendar.ics" << 2 << "File not found";
    QTest::newRow("a directory") << "adir" << 3 << "adir is a directory";
    QTest::newRow("through a file") << "afile/calendar.ics" << 3 << "Invalid filename";
}

void TestCalendarExport::exportErrors()
{
    QFETCH(QString, fileName);
    QFETCH(int, code);
    QFETCH(QString, message);
    ScopedWorkspace workspace;
    QVERIFY(QDir().mkdir(QStringLiteral("adir")));
    writeFile(QStringLiteral("afile"), "keep");
    // Reaching QFAIL means that the export did not throw. Only EInOutError is caught, so an
    // exception of another type fails the test as well.
    try {
        ExportCalendar(listOf({ { "Mum", EncodeDayNumber(1985, 4, 12) } }), fileName);
        QFAIL("exported");
    } catch (const EInOutError &error) {
        QCOMPARE(error.errorCode(), code);
        QCOMPARE(error.message(), message);
    }
    // A failed export must leave the existing file, the directory and its surroundings as they
    // were.
    QCOMPARE(readFile(QStringLiteral("afile")), QByteArray("keep"));
    QCOMPARE(QDir(QStringLiteral("adir"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {});
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ "adir", "afile", "config" }));
}

void TestCalendarExport::exportRefusedAccess_data()
{
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<uint>("fileMode");
    QTest::addColumn<uint>("directoryMode");
    // `fileMode` has no effect here, as there is no old file to set it on.
    QTest::newRow("read-only directory, no file yet") << false << 0644u << 0555u;
    // A writable old file in a read-only directory is written in place (tst_safefile).
    QTest::newRow("read-only directory, read-only old file") << true << 0444u << 0555u;
    // In a writable directory the system would allow a read-only file to be replaced by renaming
    // another over it. The refusal therefore has to come from the mode of the file itself.
    QTest::newRow("read-only file") << true << 0444u << 0755u;
}

void TestCalendarExport::exportRefusedAccess()
{
    QFETCH(bool, oldFile);
    QFETCH(uint, fileMode);
    QFETCH(uint, directoryMode);
    ScopedWorkspace workspace;
    const QString directory = workspace.filePath(QStringLiteral("calendars"));
    const QString name = directory + QStringLiteral("/calendar.ics");
    QVERIFY(QDir().mkdir(directory));
    // The directories and the file are handed over so that the child owns them after giving up its
    // rights. Only the permission bits can then stand in its way.
    QVERIFY(test::handToUnprivileged(workspace.path()));
    QVERIFY(test::handToUnprivileged(directory));
    // The old file is created and given its mode before the directory becomes read-only, since
    // afterwards an ordinary user could not create it.
    if (oldFile) {
        writeFile(name, "old");
        QVERIFY(test::handToUnprivileged(name));
        QCOMPARE(::chmod(QFile::encodeName(name).constData(), fileMode), 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(directory).constData(), directoryMode), 0);

    const EventList list = listOf({ { "Mum", EncodeDayNumber(1985, 4, 12) } });
    // Root is not held back by permission bits, so the export runs in a child process that gives
    // up its privileges. The parent keeps its own, and the outcome comes back as bytes: the error
    // code, a space and the message.
    const auto report = test::runInChild([&]() -> QByteArray {
        if (!test::dropPrivileges()) {
            return "cannot drop privileges";
        }
        try {
            ExportCalendar(list, name);
        } catch (const EInOutError &error) {
            return QByteArray::number(error.errorCode()) + ' ' + error.message().toUtf8();
        }
        return "exported";
    });
    // Made writable again before any check, because a failing check leaves the function at once
    // and the workspace could then not be cleared by an ordinary user.
    QCOMPARE(::chmod(QFile::encodeName(directory).constData(), 0755), 0);
    QVERIFY(report);
    if (*report == "cannot drop privileges") {
        QSKIP("running as root without the right to become another user");
    }
    QCOMPARE(*report, QByteArray("5 File access denied"));
    // Neither a new calendar nor a partly written file may remain after the refusal.
    QCOMPARE(QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        oldFile ? QStringList { "calendar.ics" } : QStringList {});
    if (oldFile) {
        QCOMPARE(readFile(name), QByteArray("old"));
    }
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc output is included
// afterwards because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestCalendarExport)
#include "tst_calendarexport.moc"
